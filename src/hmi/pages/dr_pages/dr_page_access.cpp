// The dead-reckoning pages' road to the engine through the plug-in's context.
#include "hmi/pages/dr_pages/dr_page_access.h"

#include "core/context.h"
#include "core/startup_links.h"
#include "hmi/pages/dr_pages/dr_pages.h"
#include "plugin/dead_reckoning.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_variant.h"
#include "ui/controls.h"

namespace drp {

namespace {

// Turns slots of the engine's tables into typed calls for the plug-in's pages. Services and
// page-manager operations are looked up anew on each call, and a missing table or empty slot makes
// the helper do nothing or return a neutral value. Widget helpers work on the handle itself, which
// serves as its own operation table. Since they accept null, the result of Widget can be passed
// straight on even when the name is not found.
TmqFn service(int slot) {
  auto* t = static_cast<TmqHmiServiceApi*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_SERVICES));
  return t ? t->slot[slot] : nullptr;
}

// The slot number is not checked against the table's size, so callers must pass one of the known
// operation positions.
TmqFn pm_op(int slot) {
  auto* pm = static_cast<TmqPageManagerOps*>(tmq_plugin_GetInterface(TMQ_ID_PAGE_MANAGER));
  return pm ? pm->op[slot] : nullptr;
}

// Position of the operation that Back calls in the page manager's table.
constexpr int kPmBack = 6;

}  // namespace

void BindWidget(uint32_t id, TmqUiHandle page, const char* name, TmqUiClickFn click, int32_t visible,
                int32_t enabled) {
  using Fn = int32_t (*)(uint32_t, TmqUiHandle, const char*, TmqUiClickFn, int32_t, int32_t);
  // Slots hold untyped function pointers, so Fn must match the stored function's signature
  // exactly; the compiler cannot notice a difference. The same holds for the other casts of this
  // kind below.
  if (auto fn = reinterpret_cast<Fn>(service(kDrServiceBindWidget))) fn(id, page, name, click, visible, enabled);
}

void SetEnabled(uint32_t id, const char* name, int32_t flag) {
  using Fn = int32_t (*)(uint32_t, const char*, int32_t);
  if (auto fn = reinterpret_cast<Fn>(service(kDrServiceWidgetEnabled))) fn(id, name, flag);
}

void SetImages(uint32_t id, const char* name, uint32_t picture) {
  using Fn = int32_t (*)(uint32_t, const char*, uint32_t);
  if (auto fn = reinterpret_cast<Fn>(service(kDrServiceButtonImages))) fn(id, name, picture);
}

void SaveParams(uint32_t parts) {
  // Builds without dead reckoning never withhold saves: a plain save.
  if (!tmq_plugin_Variant().deadReckoning) {
    tmq_plugin_SaveNaviParams(parts);
    return;
  }
  // The setter returns the earlier flag, and that value is put back instead of a plain 0: a flag
  // that was already 1 before the save is still 1 after it.
  const uint8_t before = tmq_plugin_SetDrFlag(1);
  tmq_plugin_SaveNaviParams(parts);
  tmq_plugin_SetDrFlag(before);
}

void Ask(int32_t icon, int32_t kind, const char16_t* text, TmqUiClickFn first, TmqUiClickFn second) {
  using Fn = int32_t (*)(int32_t, uint32_t, int32_t, const char16_t*, const char16_t*, int32_t, TmqUiClickFn,
                         TmqUiClickFn, TmqUiClickFn, TmqUiClickFn);
  if (auto fn = reinterpret_cast<Fn>(service(kDrServiceMessageBox)))
    fn(icon, 0, kind, nullptr, text, 1, first, second, nullptr, nullptr);
}

// Accepts 0 to TMQ_PAGE_TABLE_ENTRIES - 1 and returns a pointer into the engine's own table, not a
// copy.
const TmqPageTableEntry* Entry(int n) {
  auto* table = static_cast<const TmqPageTable*>(tmq_plugin_GetBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  if (!table || n < 0 || n >= TMQ_PAGE_TABLE_ENTRIES) return nullptr;
  return &table->entry[n];
}

// Returns -1 both when the entry or its handler is missing and when the handler itself answers -1,
// so the two cannot be told apart.
int32_t CallOnCommand(int entry, TmqUiHandle widget) {
  const TmqPageTableEntry* e = Entry(entry);
  return e && e->onCommand ? reinterpret_cast<TmqUiClickFn>(e->onCommand)(widget) : -1;
}

bool EntryDescriptor(int entry, TmqPageDescriptor* out) {
  const TmqPageTableEntry* e = Entry(entry);
  // The layout name decides whether an entry counts as filled. On false, out is left untouched; on
  // true, handlers the entry lacks arrive as null, so callers must test them.
  if (!out || !e || !e->layoutName) return false;
  *out = TmqPageDescriptor{};
  out->GetLayoutName = reinterpret_cast<const char* (*)()>(e->layoutName);
  out->OnInit = reinterpret_cast<void (*)(TmqUiHandle)>(e->onInit);
  out->OnActivate = reinterpret_cast<void (*)(TmqUiHandle)>(e->onActivate);
  out->OnInput = reinterpret_cast<int32_t (*)(TmqUiHandle, const TmqUiEvent*)>(e->onInput);
  out->OnBeforeDraw = reinterpret_cast<int32_t (*)(TmqUiHandle)>(e->onBeforeDraw);
  out->OnAfterDraw = reinterpret_cast<void (*)(TmqUiHandle)>(e->onAfterDraw);
  out->OnExit = reinterpret_cast<void (*)(TmqUiHandle)>(e->onExit);
  out->GetPageName = reinterpret_cast<const char* (*)()>(e->pageName);
  return true;
}

TmqUiHandle TopPage() {
  auto fn = reinterpret_cast<TmqUiHandle (*)()>(pm_op(TMQ_PM_TOP_PAGE));
  return fn ? fn() : nullptr;
}

// The handle of the opened page is dropped; TopPage can be asked for the page on top.
void OpenPage(const TmqPageDescriptor* descriptor) {
  if (auto fn = reinterpret_cast<TmqUiHandle (*)(const TmqPageDescriptor*)>(pm_op(TMQ_PM_OPEN_PAGE))) fn(descriptor);
}

void Back() {
  if (auto fn = reinterpret_cast<TmqUiHandle (*)()>(pm_op(kPmBack))) fn();
}

void Home() {
  if (auto fn = reinterpret_cast<TmqUiHandle (*)()>(pm_op(TMQ_PM_HOME))) fn();
}

TmqUiHandle Widget(TmqUiHandle page, const char* name) {
  return page && name ? tmq_ui_PageOps(page)->FindWidgetByName(page, name) : nullptr;
}

// The 0 for a null widget matches none of the ids the pages bind, which start at 101, so their
// switches fall to the default case.
uint32_t IdOf(TmqUiHandle widget) { return widget ? widget->GetUserValue(widget) : 0; }

bool Visible(TmqUiHandle widget) { return widget && tmq_ui_Ops(widget)->IsVisible(widget) != 0; }

void Show(TmqUiHandle widget, bool visible) {
  if (widget) tmq_ui_Ops(widget)->SetVisible(widget, visible ? 1 : 0);
}

// The cast does not check the widget's kind: the handle must belong to a text element, or a wrong
// table entry would be called. Checked, SetChecked and SetBar need a matching widget in the same
// way.
void SetText(TmqUiHandle widget, const char16_t* text) {
  if (widget) reinterpret_cast<TmqTextElementOps*>(widget)->SetText(widget, text);
}

bool Checked(TmqUiHandle box) {
  return box && reinterpret_cast<TmqToggleButtonOps*>(box)->GetChecked(box) != 0;
}

void SetChecked(TmqUiHandle box, bool checked) {
  if (box) reinterpret_cast<TmqToggleButtonOps*>(box)->SetChecked(box, checked ? 1 : 0);
}

void SetBar(TmqUiHandle bar, uint32_t value, uint32_t maximum) {
  if (!bar) return;
  auto* ops = reinterpret_cast<TmqProgressBarOps*>(bar);
  // The maximum goes in first, so the value is set against the new range and not the bar's former
  // one.
  ops->SetBarMax(bar, maximum);
  ops->SetBarValue(bar, value);
}

}  // namespace drp
