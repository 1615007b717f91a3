// The system pages' common steps and their state and services records.
#include "hmi/pages/system_pages/page_kit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hmi/pages/system_pages/text_codec.h"
#include "ui/model.h"
#include "ui/pages.h"

namespace {
// Keeps the one state record and the one services record that the system pages share, and the
// small steps built on them. Pages reach the rest of the program through the function pointers in
// the services record, so a step whose service isn't installed does nothing or yields its
// fallback. PageOf and JoinPage put a page's handlers in the page table, and Bind readies its
// widgets at init. Navigation records a transition before it changes the page; PlayTransition
// plays it later, for instance from PlayAfterDraw.
TmqSysPagesState g_state{};
TmqSysPagesServices g_services{};
}  // namespace

TmqSysPagesState& tmq_hmi_SysPagesState() { return g_state; }
TmqSysPagesServices& tmq_hmi_SysPagesServices() { return g_services; }
// Both records are overwritten in place, so references handed out earlier stay usable, but the
// services must be installed again afterwards.
void tmq_hmi_ResetSysPages() {
  g_state = TmqSysPagesState{};
  g_services = TmqSysPagesServices{};
}

namespace sys_page {

// The result points into the widget's item rather than to a copy, so it must not outlive the item.
const char* NameOf(TmqUiHandle widget) {
  TmqUiItem* item = widget != nullptr ? tmq_ui_Item(widget) : nullptr;
  return item != nullptr ? item->name : "";
}

void PullRecords() { Call(g_services.pullRecords); }

// The records are pulled first, so an init handler that reads State() after Bind sees fresh
// values. An init that binds in another way, such as d4_init, calls PullRecords itself.
void Bind(TmqUiHandle page, TmqUiClickFn handler, const BindEntry* entries, size_t count) {
  PullRecords();
  shared_ui::BindAll(page, handler, entries, count);
}

TmqPageDescriptor PageOf(const char* (*layout)(), void (*init)(TmqUiHandle), void (*activate)(TmqUiHandle),
                         int32_t (*input)(TmqUiHandle, const TmqUiEvent*), int32_t (*beforeDraw)(TmqUiHandle),
                         void (*afterDraw)(TmqUiHandle), void (*exit)(TmqUiHandle), const char* (*pageName)()) {
  TmqPageDescriptor d{};
  d.GetLayoutName = layout;
  d.OnInit = init;
  d.OnActivate = activate;
  d.OnInput = input;
  d.OnBeforeDraw = beforeDraw;
  d.OnAfterDraw = afterDraw;
  d.OnExit = exit;
  d.GetPageName = pageName;
  return d;
}

void JoinPage(int entry, const TmqPageDescriptor& d, TmqUiClickFn command) {
  // The initializer is positional: the click command goes third, between OnInit and OnActivate,
  // and must follow the field order of TmqPageEntry.
  const TmqPageEntry handlers{d.GetLayoutName, d.OnInit,      command,  d.OnActivate, d.OnInput,
                              d.OnBeforeDraw,  d.OnAfterDraw, d.OnExit, d.GetPageName};
  tmq_ui_SetPageHandlers(entry, &handlers);
}

void Open(const char* name, int32_t transition) {
  // The transition has to be recorded before the page changes. With 0 no call is made, so one
  // recorded earlier stays as it is.
  if (transition != 0) Call(g_services.setTransition, transition);
  Ask(g_services.openPage, 0, name);
}
void Back(int32_t transition) {
  if (transition != 0) Call(g_services.setTransition, transition);
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_Back(m);
}
void Home(int32_t transition) {
  if (transition != 0) Call(g_services.setTransition, transition);
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_Home(m);
}
void PlayTransition() { Call(g_services.playTransition); }
void CloseProgram() { Call(g_services.closeProgram); }
void SaveSettings() { Call(g_services.saveSettings); }

void SaveArea(TmqUiHandle page) { tmq_ui_CopyWidgetArea(page, kSysScreenWindow, kSysSavedWindow); }
void RestoreArea(TmqUiHandle page) { tmq_ui_RestoreWidgetArea(page); }
void FullRedraw(TmqUiHandle page) {
  if (page != nullptr) tmq_ui_PageOps(page)->SetFullRedraw(page, 1);
}

void Activate(TmqUiHandle page) { RefreshCaches(page); }
int32_t NoInput(TmqUiHandle, const TmqUiEvent*) { return 0; }
int32_t NoDraw(TmqUiHandle) { return 0; }
void NoStep(TmqUiHandle) {}
void PlayAfterDraw(TmqUiHandle) { PlayTransition(); }
int32_t RestoreBeforeDraw(TmqUiHandle page) {
  RestoreArea(page);
  return 0;
}
int32_t RestoreAndRedraw(TmqUiHandle page) {
  RestoreArea(page);
  FullRedraw(page);
  return 0;
}
void RestoreAtExit(TmqUiHandle page) { RestoreArea(page); }

bool ReturnOrExit(int32_t id, int32_t backTransition) {
  return tmq_hmi_ReturnOrExit(id, [=] { Back(backTransition); }, [] { Home(3); });
}

bool IsPress(const TmqUiEvent* e) {
  return e != nullptr && ((e->kind == TMQ_UI_EV_TOUCH && e->state == TMQ_UI_TOUCH_PRESS) ||
                          (e->kind == TMQ_UI_EV_KEY && e->state == TMQ_UI_KEY_DOWN));
}

const char* NameBelowTop() {
  TmqPageManager* m = tmq_ui_GetPageManager();
  TmqUiHandle top = m != nullptr ? tmq_ui_GetTopPage(m) : nullptr;
  if (top == nullptr) return "";
  char name[sizeof(TmqUiItem::name)];
  // The buffer has the size of the name field itself, so the copy is never cut short.
  std::snprintf(name, sizeof name, "%s", tmq_ui_Item(top)->name);
  TmqUiHandle below = tmq_ui_FindPageBelow(m, name);
  return below != nullptr ? tmq_ui_Item(below)->name : "";
}

TmqUiHandle Named(const char* name) { return shared_ui::WidgetByName(name); }
void ShowNamed(const char* name, bool visible) { shared_ui::Show(Named(name), visible); }
void EnableNamed(const char* name, bool enabled) { shared_ui::Enable(Named(name), enabled); }
void SetTextNamed(const char* name, const char16_t* text) { shared_ui::SetText(Named(name), text); }

const char16_t* Text(int32_t number) {
  const char16_t* t = Ask(Services().loadString, static_cast<const char16_t*>(nullptr), number);
  // Covers a missing service as well as a service that returns null; callers never get a null
  // text.
  return t != nullptr ? t : u"";
}

void NoteText(int32_t icon, const char16_t* text) {
  tmq_ui_ShowMessageBox(icon, 0, 0, nullptr, text, 1, tmq_ui_GoBack, nullptr, nullptr, nullptr);
}

bool Same(const char16_t* a, const char16_t* b) {
  // With at least one null, a == b holds only when both are null.
  if (a == nullptr || b == nullptr) return a == b;
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    // The units are equal here, so a zero ends both texts at once: "ab" and "abc" already differ
    // at index 2, zero against c.
    if (*a == 0) return true;
  }
}

// The buffer needs most + 1 units: with most 4, a text of six units fills out[0] to out[3] and the
// terminator goes to out[4].
void CopyName(char16_t* out, const char16_t* text, int32_t most) {
  int32_t k = 0;
  for (; text != nullptr && k < most && text[k] != 0; ++k) out[k] = text[k];
  out[k] = 0;
}

void Widen(const char* text, char16_t* out, int32_t capacity) { sys_text::FromUtf8(text, out, capacity); }

// Formats in 8-bit first and converts afterwards, so a %s argument must be UTF-8, not UTF-16. The
// 8-bit result is cut at 511 bytes, whatever the capacity, which counts UTF-16 units.
void Format(char16_t* out, int32_t capacity, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  sys_text::FromUtf8(buffer, out, capacity);
}

}  // namespace sys_page
