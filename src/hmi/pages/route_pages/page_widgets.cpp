/*
 * Finds widgets by name or id on the page that is on top at the moment of the call, so a page must
 * be on top before it uses these helpers. A missing page or widget yields null, zero or false,
 * which lets pages share steps although their layouts differ. The map helpers keep state between
 * calls: the narrowed-area flags and drag word in the route pages' state, and two file-level
 * pointers to the current page's drag steps. The countdown helpers share a single timer.
 */
#include "hmi/pages/route_pages/page_widgets.h"

#include <cstdio>
#include <cstring>

#include "core/shell.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/params/param_files.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace route_pages {

namespace {
// One id serves every countdown started here, so starting a second one replaces the first.
constexpr uintptr_t kCountdownTimer = 9;
constexpr uint32_t kCountdownMs = 1000;
}  // namespace

TmqUiHandle Widget(const char* name) {
  TmqUiHandle page = tmq_ui_TopPage();
  return page != nullptr ? tmq_ui_FindWidgetByName(page, name) : nullptr;
}
bool Exists(const char* name) { return Widget(name) != nullptr; }

void SetText(const char* name, const std::u16string& text) {
  if (Exists(name)) tmq_ui_SetWidgetText(0, name, text.c_str());
}
void Show(const char* name, bool visible) { tmq_ui_SetWidgetVisible(0, name, visible ? 1 : 0); }

namespace {
// The type test must come before the cast, because the colour table is reached through the text
// element's own operations.
TmqTextElementOps* text_of(const char* name) {
  TmqUiHandle w = Widget(name);
  return w != nullptr && tmq_ui_IsTextElement(w) ? reinterpret_cast<TmqTextElementOps*>(w) : nullptr;
}
}  // namespace

// A result of 0 can also mean that the label is missing, so it does not prove that a colour was
// read.
uint32_t NormalColour(const char* name) {
  TmqTextElementOps* t = text_of(name);
  return t != nullptr ? t->colours[0].get(reinterpret_cast<TmqUiHandle>(t)) : 0;
}
uint32_t FocusColour(const char* name) {
  TmqTextElementOps* t = text_of(name);
  return t != nullptr ? t->colours[2].get(reinterpret_cast<TmqUiHandle>(t)) : 0;
}
void SetNormalColour(const char* name, uint32_t colour) {
  if (TmqTextElementOps* t = text_of(name)) t->colours[0].set(reinterpret_cast<TmqUiHandle>(t), colour);
}

// The mask leaves only the control type of typeBits; a missing widget or another control type
// counts as not ticked.
bool Ticked(const char* name) {
  TmqUiHandle w = Widget(name);
  if (w == nullptr || (tmq_ui_Item(w)->typeBits & TMQ_UI_TYPE_ID_MASK) != TMQ_CTL_CHECK_BOX) return false;
  return reinterpret_cast<TmqToggleButtonOps*>(w)->GetChecked(w) != 0;
}

int32_t WidthOf(uint32_t id) {
  TmqUiHandle page = tmq_ui_TopPage();
  TmqUiHandle w = page != nullptr ? tmq_ui_FindWidgetById(page, id) : nullptr;
  return w != nullptr ? tmq_ui_Item(w)->bounds.width : 0;
}

namespace {
// The value is copied bytewise, so the offset need not be aligned for a 16-bit read.
uint16_t config_u16(int offset) {
  const uint8_t* c = tmq_ui_HmiConfig();
  if (c == nullptr) return 0;
  uint16_t v = 0;
  std::memcpy(&v, c + offset, sizeof v);
  return v;
}
}  // namespace
int32_t ScreenWidth() { return config_u16(hmi_cfg::kScreenWidth); }
int32_t ScreenHeight() { return config_u16(hmi_cfg::kScreenHeight); }

// The -1 for a null widget matches no positive button id, so command handlers fall through.
int32_t IdOf(TmqUiHandle widget) {
  return widget != nullptr ? static_cast<int32_t>(tmq_ui_Item(widget)->userValue) : -1;
}

uint8_t Setting(int offset) { return tmq_hmi_Params().settings[offset]; }
void SetSetting(int offset, uint8_t value) { tmq_hmi_Params().settings[offset] = value; }

bool IsPress(const TmqUiEvent* event) {
  return event != nullptr && ((event->kind == TMQ_UI_EV_KEY && event->state == TMQ_UI_KEY_DOWN) ||
                              (event->kind == TMQ_UI_EV_TOUCH && event->state == TMQ_UI_TOUCH_PRESS));
}

void NarrowMap(uint8_t bit) {
  constexpr uint32_t kPanelBackground = 2012141;
  TmqRoutePagesState& st = tmq_hmi_RoutePagesState();
  const int32_t panel = WidthOf(kPanelBackground);
  // Only the first caller sets the area and records its bit; while any flag is set, later calls
  // just refresh the zoom widgets. For example, a screen 800 wide with a panel of 300 leaves the
  // map 500, and without the panel all 800.
  if (st.mapAreaFlags == 0) {
    if (tmq_hmi_RoutePageServices().setMapArea)
      tmq_hmi_RoutePageServices().setMapArea(ScreenWidth() - panel, ScreenHeight());
    st.mapAreaFlags |= bit;
  }
  tmq_ui_RefreshZoomWidgets();
}

namespace {
void (*g_afterDragStart)() = nullptr;
void (*g_afterDragEnd)() = nullptr;
int32_t drag_start(int32_t) {
  tmq_ui_SetMapDisplayFlag(0);
  tmq_hmi_RoutePagesState().mapDrag = 1;
  // The page's step runs last, so it already sees mapDrag set.
  if (g_afterDragStart) g_afterDragStart();
  return 0;
}
int32_t drag_end(int32_t, int32_t, int32_t, int32_t) {
  tmq_ui_SetMapDisplayFlag(1);
  tmq_hmi_RoutePagesState().mapDrag = 0;
  if (g_afterDragEnd) g_afterDragEnd();
  return 0;
}
}  // namespace

void InstallMapHooks(void* tap, void* touch, void (*onStart)(), void (*onEnd)()) {
  // Both steps are replaced on each install, even by null, so a former page's steps do not run
  // during the new page's drags.
  g_afterDragStart = onStart;
  g_afterDragEnd = onEnd;
  // The void pointers hide the signatures from the compiler, so tap and touch must match what the
  // host calls.
  tmq_ui_SetHostCallbacks(0, 0, tap, nullptr, nullptr, touch, reinterpret_cast<void*>(&drag_end),
                          reinterpret_cast<void*>(&drag_start));
}
void InstallDragHooks(void (*onStart)(), void (*onEnd)()) { InstallMapHooks(nullptr, nullptr, onStart, onEnd); }

void BeforeRouteDraw() {
  constexpr uint32_t kTimedDayNightButton = 2012015;
  if (tmq_ui_IsTimedDayNightMode()) tmq_ui_SetWidgetEnabled(kTimedDayNightButton, nullptr, 0);
  tmq_ui_RefreshBottomBar();
}

void ShowCount(const char* label, int32_t n) {
  // The longest int text, "(-2147483648)", takes 14 bytes with its terminator and fits.
  char text[16];
  std::snprintf(text, sizeof text, "(%d)", n);
  SetText(label, std::u16string(text, text + std::strlen(text)));
}

void StartCountdown(const char* label, void (*tick)()) {
  // This text must agree with kCountdownSeconds. No remaining count is kept here, so the tick has
  // to track it and can show it through ShowCount.
  SetText(label, u"(10)");
  shared_ui::KillTimer(kCountdownTimer);
  shared_ui::StartTimer(kCountdownTimer, kCountdownMs, tick);
}

void StopCountdown(const char* label) {
  SetText(label, u" ");
  shared_ui::KillTimer(kCountdownTimer);
}

}  // namespace route_pages
