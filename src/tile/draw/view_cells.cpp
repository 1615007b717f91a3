// Cells of a view: the data level of the view's scale, the cells of its rectangles
// (or of its ground quadrilateral) merged without duplicates.
#include <algorithm>
#include <climits>

#include "dal/data_path.h"
#include "core/routes.h"
#include "dal/road_events.h"
#include "tile/draw/draw.h"
#include "tile/traffic/traffic_lines.h"

namespace {

constexpr uint32_t kLevelFinestOnly = 1u << 1;

// Lists the cells of a map rectangle into cells[0..capacity); the count, or -1.
int ListRect(int kind, int level, const TmqViewMapRect& r, int32_t* cells, int capacity) {
  if (capacity < 1) return -1;
  int count = capacity;
  const int result = tmq_dal_list_cells(kind, level, r.minX, r.minY, r.maxX, r.maxY, &count, cells, 1);
  return result < 0 ? -1 : count;
}

// Lists the cells under the view's closed ground quadrilateral; the count (0 when
// the engine refuses).
int ListGround(int kind, int level, const TmqTileView* v, int32_t* cells, int capacity) {
  if (capacity < 1) return 0;
  TmqMapPoint quad[5];
  for (int i = 0; i < 5; ++i) quad[i] = {v->groundQuad[i].x, v->groundQuad[i].y};
  int32_t count = capacity;
  return tmq_hc_CellsInPolygon(kind, level, 5, quad, &count, cells) < 0 ? 0 : count;
}

}  // namespace

int tmq_tile_ListViewCells(const TmqTileRenderer* r, int kind, const TmqTileView* view, int32_t* cells,
                           int32_t* count) {
  if (view == nullptr || cells == nullptr || count == nullptr) return kDrawCellListFailed;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  kind = static_cast<int16_t>(kind);
  const int capacity = *count;
  int level = tmq_dal_scale_to_level(view->scale, nullptr);
  // Road network data at level 1 exist only in maps of a non-zero kind (no toll data here).
  if (kind == kCellKindRoadNet && level == 1 && tmq_dal_get_map_kind() == 0) level = 2;
  if (kind == kCellKindTraffic) {
    // Traffic data lie some levels below the map's, never below level 1.
    if (s.traffic != nullptr && s.traffic->settings != nullptr) level = std::max(level - s.traffic->settings->levelOffset, 1);
    kind = kCellKindOverlay;
    if (view->Kind() == kViewKindPerspective) {
      *count = ListGround(kind, level, view, cells, capacity);
      return 0;
    }
  }
  if (kind == 25) kind = kCellKindRoads, level = 1;
  if (kind == 26) kind = kCellKindOverlay, level = 1;
  if (view->Kind() == kViewKindPerspective) {
    int l = level;
    if (((s.modeFlags >> 28) & 7u) == 0) {
      if ((s.levelFlags & kLevelFinestOnly) != 0) {
        l = 1;
      } else if (r != nullptr && r->scaleSteps2d != nullptr && view->scaleStep >= 0 &&
                 view->scaleStep < r->scaleSteps2dCount) {
        l = tmq_dal_scale_to_level(r->scaleSteps2d[view->scaleStep], nullptr);
      }
    }
    *count = ListGround(kind, l, view, cells, capacity);
    return 0;
  }
  int k = 0;
  if (((view->flags >> kViewStripCountShift) & 7u) != 0) {
    k = ListRect(kind, level, view->stripMapRect, cells, capacity);
    if (k < 0) {
      *count = k;
      return kDrawCellListFailed;
    }
  }
  const int mainLevel = (s.levelFlags & kLevelFinestOnly) != 0 ? 1 : level;
  const int n = ListRect(kind, mainLevel, view->drawMapRect, cells + k, capacity - k);
  if (n < 0) {
    *count = k > 0 ? k : -1;
    return k > 0 ? 0 : kDrawCellListFailed;
  }
  if (k == 0) {
    *count = n;
    return 0;
  }
  int kept = k;
  for (int i = 0; i < n; ++i) {
    const int32_t id = cells[k + i];
    if (std::find(cells, cells + k, id) == cells + k) cells[kept++] = id;
  }
  *count = kept;
  return 0;
}

int tmq_tile_ListPassCells(TmqTileRenderer* r, const TmqTileView* v, int window, int kind, int32_t** cells,
                           int32_t* count) {
  if (r == nullptr || v == nullptr || window < 0 || window >= kMapWindowCount) return kDrawBadWindow;
  TmqDrawWorkArea* work = r->windows[window].workArea;
  if (work == nullptr || work->cellList == nullptr) return kDrawNoWorkArea;
  *cells = work->cellList;
  *count = kWorkCellCount;
  return tmq_tile_ListViewCells(r, kind, v, *cells, count);
}
