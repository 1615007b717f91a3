// Area polygons the host hands the map: the module keeps its own copy and fills
// them into each map window before the renderer draws it, clipped to the main
// window's map rectangle, with the area class style of the view kind.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "tile/draw/line_styles.h"
#include "tile/fill/polygon_fill.h"
#include "tile/module/map_layers.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"
#include "tile/style/style_lookup.h"
#include "util/clip.h"

struct TmqHcMapAreaPolygons {
  std::vector<std::vector<TmqMapPoint>> polygons;
};

namespace {

constexpr uint32_t kAreaClass3d = 12000000;
constexpr uint32_t kAreaClass2d = 12000001;
// Each of the clipper's four passes grows a ring by at most half: 1.5^4 < 6.
constexpr int32_t kClipGrowth = 6;

bool ThreeD(const TmqHcMapState* s) { return ((s->mode1 >> kMode1ViewKindShift) & 3u) >= 2; }

}  // namespace

void tmq_hc_map_FreeAreaPolygons(TmqHcMapState* s) {
  if (!s) return;
  delete s->areaPolygons;
  s->areaPolygons = nullptr;
}

int32_t tmq_hc_map_AreaPolygonCount() {
  const TmqHcMapState* s = tmq_hc_map_GetState();
  return s && s->areaPolygons ? static_cast<int32_t>(s->areaPolygons->polygons.size()) : 0;
}

int tmq_hc_map_SetAreaPolygons(const TmqHcMapAreaPolygon* list, int32_t count) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (count < 0 || (count > 0 && !list)) return kMapBadArgument;
  for (int32_t i = 0; i < count; ++i)
    if (!list[i].points || list[i].count < 1 || list[i].count > kFillMaxPoints) return kMapBadArgument;
  auto* copy = new (std::nothrow) TmqHcMapAreaPolygons;
  if (!copy) return kMapNoMemory;
  try {
    copy->polygons.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      auto& p = copy->polygons[static_cast<size_t>(i)];
      p.resize(static_cast<size_t>(list[i].count));
      for (int32_t k = 0; k < list[i].count; ++k)
        p[static_cast<size_t>(k)] = {list[i].points[2 * k], list[i].points[2 * k + 1]};
    }
  } catch (const std::bad_alloc&) {
    delete copy;
    return kMapNoMemory;
  }
  tmq_hc_map_FreeAreaPolygons(s);
  s->areaPolygons = copy;
  return kMapOk;
}

int tmq_hc_map_DrawAreaPolygons(TmqHcMapState* s, int window) {
  if (!s || !s->renderer || !s->areaPolygons || s->areaPolygons->polygons.empty()) return 0;
  if (!(s->redraw & kRedrawAreaPolygons)) return 0;
  TmqTileRenderer* r = s->renderer;
  if (tmq_tile_CheckWindow(r, window) != 0) return 0;
  const TmqFillStyle* style = tmq_tile_GetClassStyle(r->style, ThreeD(s) ? kAreaClass3d : kAreaClass2d);
  if (!style) return 0;
  const uint32_t fill = tmq_tile_GetColour(style->colour, r->style);
  const int32_t borderWidth = std::max<int32_t>(tmq_tile_ClassOutlineWidth(style), 0);
  const uint32_t border = borderWidth > 0 ? tmq_tile_GetColour(tmq_tile_ClassOutlineIndex(style), r->style) : fill;
  int32_t m[4];
  if (tmq_tile_GetWindowMapRect(r, r->mainWindow, m) != 0) return 0;
  const int32_t width = r->windows[window].width, height = r->windows[window].height;
  int drawn = 0;
  for (const auto& polygon : s->areaPolygons->polygons) {
    const int32_t n = static_cast<int32_t>(polygon.size());
    const size_t room = static_cast<size_t>(kClipGrowth * n + 8);
    // One work buffer a polygon: the clipper's two rings, then the screen points.
    auto* work = static_cast<TmqMapPoint*>(std::malloc(3 * room * sizeof(TmqMapPoint)));
    if (!work) continue;
    TmqMapPoint* clipped = work + room;
    TmqMapPoint* screen = work + 2 * room;
    // The clipper takes and gives closed rings (the first point repeated at the end).
    std::copy(polygon.begin(), polygon.end(), clipped);
    clipped[n] = polygon.front();
    const int32_t ring = tmq_geo_ClipPolygonToRect(std::min(m[0], m[2]), std::min(m[1], m[3]), std::max(m[0], m[2]),
                                                   std::max(m[1], m[3]), work, 0, n + 1, clipped, clipped);
    const int32_t kept = ring - 1;
    if (kept > 2 && kept <= 2 * n) {
      int32_t count = 0;
      bool inside = true;
      for (int32_t i = 0; i < ring; ++i) {
        int32_t x = 0, y = 0;
        if (tmq_tile_MapToScreenSimple(r, clipped[i].x, clipped[i].y, &x, &y, window) != 0) continue;
        inside = inside && x >= 0 && y >= 0 && x < width && y < height;
        screen[count++] = {x, y};
      }
      // Points of a rotated view's rectangle corners may fall outside the window:
      // only points all inside skip the fill's own clipping.
      if (count >= 4 && tmq_tile_FillPolygon(r, screen, inside ? -count : count, borderWidth, border, fill, 0, 0, 4,
                                             nullptr, nullptr, window) == 0)
        ++drawn;
    }
    std::free(work);
  }
  return drawn;
}
