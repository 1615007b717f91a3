// The shared widgets' road to the page on top, the records they read and the
// main window's timers.
#include "ui/shared/page_access.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/port_api.h"
#include "core/startup.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/pages/widget_cache.h"
#include "ui/text/text_utils.h"

namespace {

// Keeps the installed services record and gives the widgets access to the page on top, resolved
// anew on each lookup so that no page pointer is stored here. Lookups by id or name feed the show,
// enable, focus and bind helpers, most of which accept a null widget and do nothing. Timers share
// one port callback that finds the proc by timer id. Settings, configuration and the timers'
// window come from the record, so it has to be installed before they are of use.
TmqSharedServices g_services{};

// One proc per timer id: the port's timer procedure is told the id. The
// pages' timers of the main window run up to id 30.
constexpr int kTimerSlots = 32;
shared_ui::TimerProc g_procs[kTimerSlots] = {};

// Ids outside the table and slots without a proc are ignored.
void port_timer(TmqWnd, uint32_t, uintptr_t id, uint32_t) {
  if (id < kTimerSlots && g_procs[id] != nullptr) g_procs[id]();
}

TmqPageOps* page_ops(TmqUiHandle page) { return page != nullptr ? tmq_ui_PageOps(page) : nullptr; }

}  // namespace

TmqSharedServices* tmq_ui_SharedServices() { return &g_services; }
void tmq_ui_SetSharedServices(const TmqSharedServices* services) {
  // The record is copied, so later changes to the caller's struct have no effect until it is
  // installed again, while the buffers it points to stay shared. Null resets every member to null.
  g_services = services != nullptr ? *services : TmqSharedServices{};
}

namespace shared_ui {

TmqUiHandle TopPage() {
  TmqPageManager* m = tmq_ui_GetPageManager();
  return m != nullptr ? tmq_ui_GetTopPage(m) : nullptr;
}

const char* TopName() {
  TmqUiItem* item = tmq_ui_Item(TopPage());
  // An empty name instead of null lets TopIs compare without a check of its own.
  return item != nullptr ? item->name : "";
}

bool TopIs(const char* name) { return std::strcmp(TopName(), name) == 0; }

namespace {
// One of the top page's finders (slots 9, 10, 12, 13) with its key.
template <typename Key>
TmqUiHandle find_on_top(TmqUiHandle (*TmqPageOps::*finder)(TmqUiHandle, Key), Key key) {
  TmqUiHandle p = TopPage();
  return p != nullptr ? (page_ops(p)->*finder)(p, key) : nullptr;
}
}  // namespace

TmqUiHandle WidgetById(uint32_t id) { return find_on_top(&TmqPageOps::FindWidgetById, id); }
TmqUiHandle WidgetByName(const char* name) { return find_on_top(&TmqPageOps::FindWidgetByName, name); }
TmqUiHandle LayerById(uint32_t id) { return find_on_top(&TmqPageOps::FindLayerById, id); }
TmqUiHandle LayerByName(const char* name) { return find_on_top(&TmqPageOps::FindLayerByName, name); }

bool IsVisible(TmqUiHandle w) { return w != nullptr && tmq_ui_Ops(w)->IsVisible(w) != 0; }
void Show(TmqUiHandle w, bool visible) {
  if (w != nullptr) tmq_ui_Ops(w)->SetVisible(w, visible ? 1 : 0);
}
void Enable(TmqUiHandle w, bool enabled) {
  if (w != nullptr) tmq_ui_Ops(w)->SetEnabled(w, enabled ? 1 : 0);
}
void ShowNamed(const char* name, bool visible) { Show(WidgetByName(name), visible); }
void ShowLayerNamed(const char* name, bool visible) { Show(LayerByName(name), visible); }
void ShowLayerId(uint32_t id, bool visible) { Show(LayerById(id), visible); }
bool LayerIdVisible(uint32_t id) { return IsVisible(LayerById(id)); }

void Focus(TmqUiHandle w) {
  TmqUiHandle p = TopPage();
  // The focus is set through the top page, so the widget should belong to that page.
  if (p != nullptr && w != nullptr) page_ops(p)->SetFocus(p, w);
}
void FocusId(uint32_t id) { Focus(WidgetById(id)); }
void Focus(TmqUiHandle page, const char* name) { tmq_ui_FocusWidget(page, 0, name); }
void RefreshCaches(TmqUiHandle page) {
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
}
// An id released by release_id is 0xFFFFFFFF and reads as -1 here, the same as no widget.
int32_t IdOf(TmqUiHandle widget) { return widget != nullptr ? static_cast<int32_t>(widget->GetUserValue(widget)) : -1; }

void RestrictFocus(TmqUiHandle layer, TmqUiHandle start) {
  TmqUiHandle p = TopPage();
  if (p != nullptr && layer != nullptr) page_ops(p)->SetFocusScope(p, layer, start);
}
void LiftFocusRestriction() {
  // Clears the scope in the page's data directly, so the current focus does not move.
  TmqPageData* d = tmq_ui_Page(TopPage());
  if (d != nullptr) {
    d->focusScope = nullptr;
    d->focusAnchor = nullptr;
  }
}

namespace {
// Takes the id from its current holder so that a lookup by id cannot find two widgets. Widgets and
// layers are searched separately, so a layer with the same number keeps it.
void release_id(uint32_t id, bool layer) {
  TmqUiHandle p = TopPage();
  if (p == nullptr) return;
  TmqUiHandle holder = layer ? page_ops(p)->FindLayerById(p, id) : page_ops(p)->FindWidgetById(p, id);
  if (holder != nullptr) holder->SetUserValue(holder, 0xFFFFFFFFu);
}
}  // namespace

TmqUiHandle BindWidget(uint32_t id, TmqUiHandle page, const char* name, TmqUiClickFn handler, bool visible,
                       bool enabled) {
  TmqUiHandle w = page != nullptr ? page_ops(page)->FindWidgetByName(page, name) : nullptr;
  // The old holder must lose the id before the new widget gets it; in the other order the search
  // could find the new widget and strip it. The id is released even when no widget has the name.
  release_id(id, false);
  if (w == nullptr) return nullptr;
  w->SetUserValue(w, id);
  Show(w, visible);
  Enable(w, enabled);
  tmq_ui_Ops(w)->SetClickHandler(w, handler);
  return w;
}

void BindAll(TmqUiHandle page, TmqUiClickFn handler, const BindEntry* entries, size_t count) {
  // The hidden and disabled flags are negated, so flags of 0 mean visible and enabled without a
  // handler. Flags of 5, kHandler with kDisabled, give a visible, disabled widget with the handler
  // set.
  for (size_t i = 0; i < count; ++i)
    BindWidget(entries[i].id, page, entries[i].name, (entries[i].flags & kHandler) != 0 ? handler : nullptr,
               (entries[i].flags & kHidden) == 0, (entries[i].flags & kDisabled) == 0);
}

TmqUiHandle BindLayer(uint32_t id, TmqUiHandle page, const char* name, bool visible) {
  TmqUiHandle l = page != nullptr ? page_ops(page)->FindLayerByName(page, name) : nullptr;
  // Released first for the same reason as in BindWidget, but among the layers.
  release_id(id, true);
  if (l == nullptr) return nullptr;
  l->SetUserValue(l, id);
  Show(l, visible);
  return l;
}

namespace {
bool is_button(TmqUiHandle w) { return tmq_ui_IsButtonType(tmq_ui_TypeOf(w)); }
TmqImageRef picture_ref(TmqUiHandle w, uint32_t picture) {
  TmqImageRef r{};
  // Starts from the widget's current reference, so that fields other than the flag and the picture
  // number keep their values.
  tmq_ui_Ops(w)->GetImageRef(w, &r);
  r.flags |= TMQ_UI_IMAGE_PICTURE;
  r.picture = picture;
  return r;
}
}  // namespace

void SetPicture(TmqUiHandle w, uint32_t picture) {
  if (w == nullptr) return;
  const TmqImageRef r = picture_ref(w, picture);
  tmq_ui_Ops(w)->SetImageRef(w, &r);
}

uint32_t PictureOf(TmqUiHandle w) {
  TmqImageRef r{};
  // A null widget and a failed read both give 0, so 0 cannot be told apart from a picture number
  // of 0.
  if (w == nullptr || tmq_ui_Ops(w)->GetImageRef(w, &r) != 0) return 0;
  return r.picture;
}

void SetButtonImages(TmqUiHandle w, uint32_t base) { tmq_ui_SetWidgetImages(w, base); }

void SetFocusedPicture(TmqUiHandle w, uint32_t picture) {
  // Other control types have no focus image in their operations, so the cast below is limited to
  // buttons.
  if (!is_button(w)) return;
  const TmqImageRef focused = picture_ref(w, picture);
  reinterpret_cast<TmqButtonOps*>(w)->focusImage.set(w, &focused);
}

void SetText(TmqUiHandle w, const char16_t* text) {
  static const char16_t kEmpty[1] = {0};
  const int32_t t = tmq_ui_TypeOf(w);
  // The cast is valid for these text controls alone; other types are left untouched. A null text
  // clears the control.
  if (t == TMQ_CTL_BUTTON || t == TMQ_CTL_RADIO_BUTTON || t == TMQ_CTL_CHECK_BOX || t == TMQ_CTL_LABEL ||
      t == TMQ_CTL_EDIT_BOX || t == TMQ_CTL_STATE_BUTTON)
    reinterpret_cast<TmqTextElementOps*>(w)->SetText(w, text != nullptr ? text : kEmpty);
}

void SetGbkText(TmqUiHandle w, const char* format, ...) {
  if (w == nullptr) return;
  char gbk[256] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(gbk, sizeof gbk, format, args);
  va_end(args);
  char16_t wide[64] = {};
  // The formatted text is passed as an argument, not as the format, so percent signs in it are not
  // interpreted again. The first step cuts at 255 bytes, and the wide buffer holds 64 elements.
  tmq_ui_FormatToWide(wide, 64, "%s", gbk);
  SetText(w, wide);
}

// Reads as 0 without a record, so callers get mode or option 0 by default. The offset must lie
// within the record.
uint8_t Setting(int offset) { return g_services.settings != nullptr ? g_services.settings[offset] : 0; }
void SetSetting(int offset, uint8_t value) {
  if (g_services.settings != nullptr) g_services.settings[offset] = value;
}
uint8_t Config(int offset) { return g_services.config != nullptr ? g_services.config[offset] : 0; }
uint16_t ConfigU16(int offset) {
  if (g_services.config == nullptr) return 0;
  uint16_t v = 0;
  // Copied bytewise because the offset need not be aligned for a 16-bit read.
  std::memcpy(&v, g_services.config + offset, sizeof v);
  return v;
}
bool KeyFocus() { return Config(shared_cfg::kKeyFocus) == 1; }
void MarkSettings() {
  if (g_services.markSettings != nullptr) g_services.markSettings(1);
}

uintptr_t StartTimer(uintptr_t id, uint32_t ms, TimerProc proc) {
  // Stopping the old timer first makes a restart begin a full new period.
  KillTimer(id);
  TmqPortApi* port = tmq_sys_Port();
  if (port == nullptr || port->setTimer == nullptr || id >= kTimerSlots) return 0;
  // Stored before the timer starts, so that the first tick finds its proc. Ids from 32 up have no
  // slot and were refused above with 0.
  g_procs[id] = proc;
  return port->setTimer(reinterpret_cast<TmqWnd>(g_services.mainWindow), id, ms, port_timer);
}

void KillTimer(uintptr_t id) {
  TmqPortApi* port = tmq_sys_Port();
  if (port != nullptr && port->killTimer != nullptr)
    port->killTimer(reinterpret_cast<TmqWnd>(g_services.mainWindow), 0, id);
}

void RedrawTop(int32_t full) {
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (m != nullptr) tmq_ui_RedrawAndPresent(m, full);
}

}  // namespace shared_ui
