/*
 * Gives the map pages shared tests for presses and place names, and thin calls that bind tables
 * row by row or switch visibility; nothing here keeps state between calls.
 */
#include "hmi/pages/map_pages/page_common.h"

#include "ui/pages.h"
#include "ui/shared.h"

namespace map_pages {

bool IsTouchPress(const TmqUiEvent* e) {
  return e != nullptr && e->kind == TMQ_UI_EV_TOUCH && e->state == TMQ_UI_TOUCH_PRESS;
}
// Touches and keys have separate press states, so kind and state are tested together; a null event
// is no press.
bool IsPress(const TmqUiEvent* e) {
  return IsTouchPress(e) || (e != nullptr && e->kind == TMQ_UI_EV_KEY && e->state == TMQ_UI_KEY_DOWN);
}

bool SameNames(const TmqMapPointInfo& a, const TmqMapPointInfo& b) {
  return tmq_hmi_SamePlaceName(a.province, b.province) && tmq_hmi_SamePlaceName(a.city, b.city) &&
         tmq_hmi_SamePlaceName(a.district, b.district) && tmq_hmi_SamePlaceName(a.road, b.road);
}

void BindLayers(TmqUiHandle page, const LayerRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) tmq_ui_BindLayer(rows[i].id, page, rows[i].name, rows[i].visible);
}
void BindWidgets(TmqUiHandle page, TmqUiClickFn handler, const WidgetRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i)
    tmq_ui_BindWidget(rows[i].id, page, rows[i].name, handler, rows[i].visible, rows[i].enabled);
}

void Show(uint32_t id, const char* name, bool on) { tmq_ui_SetWidgetVisible(id, name, on ? 1 : 0); }
// A given name wins, and the id is then ignored.
void ShowLayer(uint32_t id, const char* name, bool on) {
  if (name != nullptr)
    shared_ui::ShowLayerNamed(name, on);
  else
    shared_ui::ShowLayerId(id, on);
}

// Both 2-D kinds, 0 and 1, share one saved level.
int ZoomSetting(int32_t viewKind) { return viewKind == 2 ? shared_set::kZoom3d : shared_set::kZoom2d; }

}  // namespace map_pages
