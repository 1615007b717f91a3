// The object model's services record as the page manager fills it: the direct
// input reader and the modal-input hooks for press tracking, the repeat
// interval, the after-click hook, the scaling of directly read touch points
// the day/night ids of the selected package, and the platform's clock and
// window timers.
#include "core/port_api.h"
#include "core/startup.h"
#include "ui/draw/service_pictures.h"
#include "ui/model/ui_services.h"
#include "ui/pages/page_manager.h"

namespace {

int32_t read_input(TmqUiEvent* out) {
  TmqPmInputReaderFn reader = tmq_ui_GetInputReader(tmq_ui_GetPageManager());
  return reader != nullptr ? reader(out) : 0;
}

void begin_modal() {
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (m != nullptr && m->state.beginModal != nullptr) m->state.beginModal();
}

void end_modal() {
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (m != nullptr && m->state.endModal != nullptr) m->state.endModal();
}

void after_click(TmqUiHandle widget) {
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (m != nullptr && m->state.afterClick != nullptr) m->state.afterClick(widget);
}

void unscale_point(int16_t* x, int16_t* y) {
  double sx = 1.0, sy = 1.0;
  if (tmq_ui_GetScale(tmq_ui_GetPageManager(), &sx, &sy) == 0) return;
  *x = static_cast<int16_t>(*x / sx);
  *y = static_cast<int16_t>(*y / sy);
}

int32_t map_themed(uint32_t* id) { return tmq_ui_MapThemedIdCurrent(tmq_ui_GetPageManager(), id); }

int32_t char_spacing() { return tmq_ui_GetCharSpacing(tmq_ui_GetPageManager()); }
int32_t focus_highlight() { return tmq_ui_GetFocusHighlight(tmq_ui_GetPageManager()); }
int32_t checked_highlight() { return tmq_ui_GetCheckedHighlight(tmq_ui_GetPageManager()); }
int32_t key_focus_mode() { return tmq_ui_IsKeyFocusMode(tmq_ui_GetPageManager()); }
int32_t full_last_page() { return tmq_ui_GetFullLastPage(tmq_ui_GetPageManager()); }
int32_t blank_area_draw(const TmqUiViewServices* view) {
  return tmq_ui_CallBlankAreaDrawHook(tmq_ui_GetPageManager(), const_cast<TmqUiViewServices*>(view));
}

// Timers of the text scrollers on the platform's window timers: one tick
// function serves them all, called with the scroller as the timer id.
void (*g_tick)(uintptr_t id) = nullptr;
void port_timer(TmqWnd, uint32_t, uintptr_t id, uint32_t) {
  if (g_tick != nullptr) g_tick(id);
}
uintptr_t set_timer(uintptr_t window, uintptr_t id, uint32_t ms, void (*tick)(uintptr_t id)) {
  TmqPortApi* port = tmq_sys_Port();
  if (port == nullptr || port->setTimer == nullptr) return 0;
  g_tick = tick;
  return port->setTimer(reinterpret_cast<TmqWnd>(window), id, ms, port_timer);
}
void kill_timer(uintptr_t window, uintptr_t timer) {
  TmqPortApi* port = tmq_sys_Port();
  if (port != nullptr && port->killTimer != nullptr) port->killTimer(reinterpret_cast<TmqWnd>(window), 0, timer);
}
uintptr_t host_window() { return tmq_ui_GetHostObject(tmq_ui_GetPageManager()); }
int32_t screen_area(TmqUiArea* out) { return tmq_ui_GetScreenArea(tmq_ui_GetPageManager(), out); }
int32_t callout_style() { return tmq_ui_GetLabelVariantStyle(tmq_ui_GetPageManager()); }
int32_t top_page_on_alternate() { return tmq_ui_TopPageUsesAlternateWindow(tmq_ui_GetPageManager()); }
int32_t main_window_id() { return tmq_ui_GetMainWindowId(tmq_ui_GetPageManager()); }

}  // namespace

void tmq_ui_InstallPageManagerServices(TmqPageManager* m) {
  // A clock already installed stays; else the platform's tick count.
  TmqUiServices s = *tmq_ui_Services();
  if (s.tickCount == nullptr) s.tickCount = tmq_sys_PortTick;
  s.readInput = m != nullptr && m->state.inputReader != nullptr ? read_input : nullptr;
  s.beginModalInput = begin_modal;
  s.endModalInput = end_modal;
  s.pressInterval = tmq_ui_GetRepeatInterval(m);
  s.afterClick = after_click;
  s.unscalePoint = unscale_point;
  s.mapThemedId = map_themed;
  s.charSpacing = char_spacing;
  s.focusHighlight = focus_highlight;
  s.checkedHighlight = checked_highlight;
  s.keyFocusMode = key_focus_mode;
  s.fullLastPage = full_last_page;
  s.blankAreaDrawHook = blank_area_draw;
  // The controls' pictures come from the picture service unless a host drawer is installed.
  if (s.drawPicture == nullptr) {
    s.drawPicture = tmq_ui_DrawServicePicture;
    s.pictureHit = tmq_ui_ServicePictureHit;
  }
  if (s.setTimer == nullptr) {
    s.setTimer = set_timer;
    s.killTimer = kill_timer;
  }
  s.hostWindow = host_window;
  s.screenArea = screen_area;
  s.calloutStyle = callout_style;
  s.topPageOnAlternate = top_page_on_alternate;
  s.mainWindowId = main_window_id;
  tmq_ui_SetServices(&s);
}
