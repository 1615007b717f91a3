// Point passes: named point features of layer 3, the marks of layer 8 handed to the
// host, and the POIs of layer 1 drawn as their class symbols.
#include <algorithm>
#include <vector>

#include "core/routes.h"
#include "dal/data_path.h"
#include "dal/status.h"
#include "tile/draw/draw.h"

namespace {

constexpr int kPointLayer = 3;
constexpr int kMarkLayer = 8;
constexpr int kPoiLayer = 1;
constexpr int kNearCellKind = 3;
constexpr int kNearCellUnit = 20;
constexpr int32_t kNearCellsSorted = 32;  // at this many near cells the listed cells are taken as they are
constexpr uint32_t kClipNoNearCells = 1u << 16;
constexpr uint32_t kRendererSkipNearPoints = 1u << 12;

// The level and rectangle of a cell in the active numbering; -1 for an invalid id.
int CellRect(int32_t id, TmqViewMapRect* rect) {
  return tmq_dal_cell_rect(id, &rect->minX, &rect->minY, &rect->maxX, &rect->maxY);
}

bool Contains(const TmqViewMapRect& outer, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return outer.minX <= x0 && outer.minY <= y0 && outer.maxX >= x1 && outer.maxY >= y1;
}

bool ValidWindow(const TmqTileRenderer* r, int window) {
  return r != nullptr && window >= 0 && window < kMapWindowCount && r->windows[window].workArea != nullptr &&
         r->windows[window].workArea->cellList != nullptr;
}

// The view's cells of a kind, listed into the window's work area: 0, else
// the lister's failure.
int ListWindowCells(TmqTileRenderer* r, TmqTileView* v, int window, int kind, int32_t** cells, int32_t* count) {
  *count = kWorkCellCount;
  *cells = r->windows[window].workArea->cellList;
  return tmq_tile_ListViewCells(r, kind, v, *cells, count);
}

}  // namespace

int32_t tmq_tile_ListNearPointCells(const TmqTileRenderer* r, const TmqTileView* v, int32_t* cells, int32_t capacity) {
  if (r == nullptr || v == nullptr || cells == nullptr || capacity < 1) return 0;
  if (v->Kind() != kViewKindPerspective || (tmq_tile_DrawSettings(r).clipFlags & kClipNoNearCells) != 0) return 0;
  if (r->scaleSteps2d == nullptr || v->scaleStep < 0 || v->scaleStep >= r->scaleSteps2dCount) return 0;
  if (tmq_dal_scale_to_level(r->scaleSteps2d[v->scaleStep], nullptr) != 1) return 0;
  TmqMapPoint quad[5];
  for (int i = 0; i < 5; ++i) quad[i] = {v->groundQuad[i].x, v->groundQuad[i].y};
  int32_t count = capacity;
  if (tmq_hc_CellsInPolygon(kNearCellKind, 1, 5, quad, &count, cells) < 0) return 0;
  count = std::clamp<int32_t>(count, 0, capacity);
  for (int32_t i = 0; i < count; ++i)
    if (tmq_dal_lookup_cell_unit(cells[i], kNearCellUnit) < 1) cells[i] = 0;
  return count;
}

bool tmq_tile_DrawsPointCell(const int32_t* cells, int32_t listed, int32_t near, int32_t i) {
  if (cells == nullptr || i < 0 || i >= listed + near || cells[i] == 0) return false;
  const int32_t* nearBegin = cells + listed;
  const int32_t* nearEnd = nearBegin + near;
  if (i < listed) {
    // A listed cell of level 1 that is also a near cell is drawn with the near cells.
    TmqViewMapRect rect;
    return near >= kNearCellsSorted || CellRect(cells[i], &rect) != 1 ||
           std::find(nearBegin, nearEnd, cells[i]) == nearEnd;
  }
  // A near cell is drawn unless the listed cells drew it already, or an earlier
  // near entry names it too.
  if (near >= kNearCellsSorted && std::find(cells, cells + listed, cells[i]) != cells + listed) return false;
  return std::find(nearBegin, cells + i, cells[i]) == cells + i;
}

int tmq_tile_DrawPointFeaturePass(TmqTileRenderer* r, TmqTileView* v, int window) {
  if (!ValidWindow(r, window) || v == nullptr) return kDrawNoWorkArea;
  int32_t count = 0;
  int32_t* cells = nullptr;
  if (const int rc = ListWindowCells(r, v, window, kCellKindPoints, &cells, &count); rc != 0) return rc;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  // Near cells: in a tilted view at the finest level the point cells under the
  // ground quadrilateral are listed behind the view's cells and drawn too, so that
  // the points near the camera come from the finest data.
  const int32_t near = tmq_tile_ListNearPointCells(r, v, cells + count, kWorkCellCount - count);
  const bool sorted = near > 0 && near < kNearCellsSorted;
  int32_t nearLive = 0;
  for (int32_t i = count; i < count + near; ++i) nearLive += cells[i] != 0;
  std::vector<TmqViewMapRect> kept;
  for (int32_t i = 0; i < count + near; ++i) {
    if (!tmq_tile_DrawsPointCell(cells, count, near, i)) continue;
    TmqDalCell cell;
    int status = 0;
    const int open = tmq_tile_OpenPassCell(cells[i], kPointLayer, &cell, &status);
    if (open < 0) return status;
    if (open == 0) continue;
    kept.clear();
    TmqViewMapRect own;
    if (sorted && i < count && CellRect(cells[i], &own) == 2) {
      // A coarser cell whose block lies inside near cells: those near cells draw its
      // points; inside every one of them the cell is left out.
      for (int32_t j = count; j < count + near; ++j) {
        TmqViewMapRect rect;
        if (cells[j] != 0 && CellRect(cells[j], &rect) >= 0 && Contains(rect, cell.x0, cell.y0, cell.x1, cell.y1))
          kept.push_back(rect);
      }
      if (nearLive > 0 && static_cast<int32_t>(kept.size()) == nearLive) {
        tmq_dal_free_cell(&cell);
        continue;
      }
    }
    const bool skipNear = !kept.empty() && (r->flagWord & kRendererSkipNearPoints) != 0;
    const int drawn = tmq_tile_DrawCellGroups(r, &cell, [&](TmqDalCell&) {
      const int32_t cls = cell.group.word;
      if (tmq_tile_IsPointClassShown(r, cls) == 0 || tmq_tile_IsClassShown(r, cell.group.type, cls) == 0) return false;
      if (cell.group.type == 11) {
        while (tmq_dal_next_record(&cell) != nullptr) {
          if (skipNear) {
            const ByteSpan rec = tmq_tile_CurrentRecord(&cell);
            if (!rec.has(0, point_record::kY + 4)) continue;
            const int32_t x = rec.i32(point_record::kX), y = rec.i32(point_record::kY);
            if (std::any_of(kept.begin(), kept.end(), [&](const TmqViewMapRect& k) { return Contains(k, x, y, x, y); }))
              continue;
          }
          tmq_tile_DrawPointSymbol(r, window, &cell, v, 0, (s.clipFlags >> 30) & 1u);
        }
      }
      return true;
    });
    if (drawn == kDrawCancelled) return kDrawCancelled;
  }
  return 0;
}

int tmq_tile_DrawMarkPass(TmqTileRenderer* r, TmqTileView* v, int window) {
  if (!ValidWindow(r, window) || v == nullptr) return kDrawNoWorkArea;
  int32_t count = 0;
  int32_t* cells = nullptr;
  if (const int rc = ListWindowCells(r, v, window, kCellKindPoints, &cells, &count); rc != 0) return rc;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  for (int32_t i = 0; i < count; ++i) {
    TmqDalCell cell;
    int status = 0;  // marks go without cells whose data is missing
    if (tmq_tile_OpenPassCell(cells[i], kMarkLayer, &cell, &status) <= 0) continue;
    const int drawn = tmq_tile_DrawCellGroups(r, &cell, [&](TmqDalCell&) {
      if (cell.group.type == 12) {
        while (tmq_dal_next_record(&cell) != nullptr) {
          const ByteSpan rec = tmq_tile_CurrentRecord(&cell);
          if (!rec.has(0, mark_record::kY + 4)) continue;
          const int32_t map[2] = {rec.i32(mark_record::kX), rec.i32(mark_record::kY)};
          int32_t screen[2];
          if (tmq_tile_ProjectIfVisible(v, map, screen) != 0 && s.pointMarkHook != nullptr)
            s.pointMarkHook(s.host, v, screen[0], screen[1], rec.i32(mark_record::kFlags), -1, window);
        }
      }
      return true;
    });
    if (drawn == kDrawCancelled) return kDrawCancelled;
  }
  return 0;
}

int tmq_tile_DrawPointFeaturesClassic(TmqTileRenderer* r, TmqTileView* v, int window) {
  if (!ValidWindow(r, window) || v == nullptr) return kDrawNoWorkArea;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if ((s.layerFlags & kLayerNoPointNames) != 0) return 0;
  int32_t count = 0;
  int32_t* cells = nullptr;
  if (const int rc = ListWindowCells(r, v, window, kCellKindAreas, &cells, &count); rc != 0) return rc;
  TmqFillAreaHold fill(r);
  const int32_t scale = tmq_tile_FilterScale(r, v);
  int32_t previous = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (cells[i] == previous) continue;
    previous = cells[i];
    TmqDalCell cell;
    int status = 0;
    const int open = tmq_tile_OpenPassCell(cells[i], kPoiLayer, &cell, &status);
    if (open < 0) return status;
    if (open == 0) continue;
    const int drawn = tmq_tile_DrawCellGroups(r, &cell, [&](TmqDalCell&) {
      const int32_t cls = cell.group.word;
      if (cell.group.type == 4 && tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32), scale) != 0 &&
          tmq_tile_IsClassShown(r, cell.group.type, cls) != 0) {
        while (tmq_dal_next_record(&cell) != nullptr) tmq_tile_DrawPoiName(r, window, &cell, v);
      }
      return true;
    });
    if (drawn == kDrawCancelled) return kDrawCancelled;
  }
  return 0;
}
