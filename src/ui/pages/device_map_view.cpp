// The device's map under its pages. A page's blank area is its map viewport:
// drawing it draws the map module's main window afresh, the page's controls
// are then drawn over the map in the same window, and presenting copies that
// window onto the screen. Touches and keys on the area go to the host's map
// input. A page that leaves part of the screen uncovered (a dialog) is drawn
// over the page below it.
#include <array>
#include <vector>

#include "tile/module.h"
#include "tile/tile.h"
#include "ui/controls/control_classes.h"
#include "ui/draw/gfx.h"
#include "ui/model/ui_model.h"
#include "ui/model/ui_services.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"

// The host's map input: taps, holds, drags and gestures on the map area.
int tmq_sys_OnMapInput(const TmqUiEvent* event);

namespace {

int32_t map_input(const TmqUiEvent* event) { return tmq_sys_OnMapInput(event); }

// Control types that draw nothing over the map: layers (14) hold the others,
// a blank area (21) and a custom area are map views themselves.
constexpr int32_t kTypeLayer = 14, kTypeBlankArea = 21;

// The shown controls of the page on top, whose faces lie over the map: the
// map's labels are kept off them (a name under a button cannot be read). A
// control over a quarter of the screen or more is a backdrop or a panel of a
// page with its own map beside it, or a touch area, and is left out.
void keep_labels_off_controls() {
  std::vector<std::array<int32_t, 4>> boxes;
  if (TmqUiHandle page = tmq_ui_TopPage()) {
    TmqPageOps* ops = tmq_ui_PageOps(page);
    const TmqUiRect& screen = tmq_ui_Item(page)->bounds;
    const int64_t quarter = int64_t{screen.width} * screen.height / 4;
    for (uint32_t i = 0, n = ops->GetWidgetCount(page); i < n; ++i) {
      TmqUiHandle w = ops->GetWidgetByIndex(page, i);
      if (w == nullptr) continue;
      const int32_t type = tmq_ui_TypeOf(w) & static_cast<int32_t>(TMQ_UI_TYPE_ID_MASK);
      if (type == kTypeLayer || type == kTypeBlankArea || type == TMQ_CTL_CUSTOM_AREA) continue;
      bool shown = true;
      for (TmqUiHandle at = w; at != nullptr && shown; at = tmq_ui_Ops(at)->GetParent(at))
        shown = tmq_ui_Ops(at)->IsVisible(at) != 0;
      TmqUiRect b{};
      if (!shown || tmq_ui_Ops(w)->item.GetBounds(w, &b) != 0 || b.width <= 0 || b.height <= 0) continue;
      if (quarter > 0 && int64_t{b.width} * b.height >= quarter) continue;
      boxes.push_back({b.x, b.y, b.x + b.width - 1, b.y + b.height - 1});
    }
  }
  // Other controls than the frame's labels kept off: the map is drawn afresh.
  if (tmq_tile_SetLabelKeepOut(tmq_ui_Renderer(), reinterpret_cast<const int32_t(*)[4]>(boxes.data()),
                               static_cast<int>(boxes.size())))
    tmq_hc_map_RequestRedrawAll(1, 0);
}

// The map is drawn whole on every page draw, so that nothing a control left
// behind when it was hidden or moved stays on the map. The controls are drawn
// over it even when the map could not be drawn.
int32_t draw_map() {
  keep_labels_off_controls();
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
