// The device's map under its pages. A page's blank area is its map viewport:
// drawing it draws the map module's main window afresh, the page's controls
// are then drawn over the map in the same window, and presenting copies that
// window onto the screen. Touches and keys on the area go to the host's map
// input. A page that leaves part of the screen uncovered (a dialog) is drawn
// over the page below it.
#include "tile/module.h"
#include "ui/draw/gfx.h"
#include "ui/model/ui_services.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"

// The host's map input: taps, holds, drags and gestures on the map area.
int tmq_sys_OnMapInput(const TmqUiEvent* event);

namespace {

int32_t map_input(const TmqUiEvent* event) { return tmq_sys_OnMapInput(event); }

// The map is drawn whole on every page draw, so that nothing a control left
// behind when it was hidden or moved stays on the map. The controls are drawn
// over it even when the map could not be drawn.
int32_t draw_map() {
  tmq_hc_map_UpdateLocked();
  return 0;
}
int32_t map_needs_redraw() { return 1; }

const TmqUiViewServices kMapView{map_input, draw_map, map_needs_redraw, tmq_ui_SetAreaClip};

// A page that leaves part of the screen to the page below it (a message box
// host, a dialog) is drawn over that page, with its map and its controls.
int32_t draw_under_overlay(TmqPageManager* manager, TmqUiHandle top) {
  const TmqPageManagerState& s = manager->state;
  if (s.pageCount >= 2 && !tmq_ui_PageCoversScreen(top)) {
    tmq_ui_DrawPageWidgets(s.pages[s.pageCount - 2]);
    tmq_ui_PageOps(top)->SetFullRedraw(top, 1);
  }
  return 0;
}

// The whole window, whatever the clip was left at.
int32_t present_window(int16_t source, int16_t target) {
  constexpr int16_t kWhole = 0x7FFF;
  const TmqRect16 all{0, 0, kWhole, kWhole};
  return tmq_ui_CopyWindowRect(source, &all, target, &all);
}

}  // namespace

void tmq_ui_InstallDeviceMapView(TmqPageManager* manager) {
  TmqUiServices s = *tmq_ui_Services();
  s.view = &kMapView;
  tmq_ui_SetServices(&s);
  tmq_ui_SetPresenter(manager, present_window);
  tmq_ui_SetUnderlay(manager, draw_under_overlay);
}
