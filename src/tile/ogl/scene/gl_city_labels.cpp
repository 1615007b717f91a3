// The building POIs the 3-D city kept in its frame, handed to the renderer's
// label lists as building POI labels over the buildings' tops.
#include <algorithm>

#include "core/core_block.h"
#include "tile/dyna/dyna.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/scene/gl_city.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/textconv.h"

int tmq_gl_AddBuildPoiToDynaText(TmqEngine* engine, const TmqTileView* v, TmqGlCity* city) {
  auto* r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  const TmqGlState* g = tmq_gl_StateOf(engine);
  if (r == nullptr || g == nullptr || v == nullptr || city == nullptr) return 0;
  tmq_tile_StartFrameDynaText(r, v);
  city->namesLabelled = 0;
  const int32_t left = v->screenRect.left, right = v->screenRect.right, bottom = v->screenRect.bottom;
  const int32_t top = std::max(v->screenRect.top + r->dynaText.settings.perspectiveMargin, 0);
  auto inside = [&](int32_t x, int32_t y) { return x >= left && x <= right && y >= top && y <= bottom; };
  for (int i = 0; i < city->poiCount && i < kGlBuildingPois; ++i) {
    const TmqGlBuildingPoi& p = city->pois[i];
    // A top behind the camera has no screen point.
    if (!p.onScreen) continue;
    const int32_t x = p.screenX;
    int32_t y = p.screenY;
    if (!inside(x, y)) y = g->control.labelRowLimit;
    if (!inside(x, y)) continue;
    char16_t name[kGlBuildingNameBytes + 1];
    tmq_port_Utf8ToWcsN(p.name, kGlBuildingNameBytes + 1, name);
    const int32_t cls = static_cast<int8_t>(p.buildingClass) + kBuildingClassBase;
    if (tmq_gl_MakePoiLabel(r, v, cls, 1, x, y, p.x, p.y, name) == kDynaListFull) break;
    // Placed when a record of the POI list now labels the building's centre.
    const TmqDynaTextLists& d = r->dynaText;
    for (int k = 0; k < d.counts[kDynaPoiList] && k < kDynaListCapacity; ++k) {
      const TmqDynaText& t = d.records[kDynaPoiList][k];
      if (t.anchorX == p.x && t.anchorY == p.y) {
        ++city->namesLabelled;
        break;
      }
    }
  }
  return city->namesLabelled;
}
