#include "hmi/pages/map_pages/page_common.h"

#include "ui/pages.h"
#include "ui/shared.h"

namespace map_pages {

namespace {
bool same_text(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < kTmqPlaceUnits; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}
}  // namespace

bool IsTouchPress(const TmqUiEvent* e) {
  return e != nullptr && e->kind == TMQ_UI_EV_TOUCH && e->state == TMQ_UI_TOUCH_PRESS;
}
bool IsPress(const TmqUiEvent* e) {
  return IsTouchPress(e) || (e != nullptr && e->kind == TMQ_UI_EV_KEY && e->state == TMQ_UI_KEY_DOWN);
}

bool SameNames(const TmqMapPointInfo& a, const TmqMapPointInfo& b) {
  return same_text(a.province, b.province) && same_text(a.city, b.city) && same_text(a.district, b.district) &&
         same_text(a.road, b.road);
}

void BindLayers(TmqUiHandle page, const LayerRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) tmq_ui_BindLayer(rows[i].id, page, rows[i].name, rows[i].visible);
}
void BindWidgets(TmqUiHandle page, TmqUiClickFn handler, const WidgetRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i)
    tmq_ui_BindWidget(rows[i].id, page, rows[i].name, handler, rows[i].visible, rows[i].enabled);
}

void Show(uint32_t id, const char* name, bool on) { tmq_ui_SetWidgetVisible(id, name, on ? 1 : 0); }
void ShowLayer(uint32_t id, const char* name, bool on) {
  if (name != nullptr)
    shared_ui::ShowLayerNamed(name, on);
  else
    shared_ui::ShowLayerId(id, on);
}

int ZoomSetting(int32_t viewKind) { return viewKind == 2 ? shared_set::kZoom3d : shared_set::kZoom2d; }

}  // namespace map_pages
