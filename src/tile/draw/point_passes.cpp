// Point passes: named point features of layer 3, the marks of layer 8 handed to the
// host, and the POIs of layer 1 drawn as their class symbols.
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/status.h"
#include "tile/draw/draw.h"

namespace {

constexpr int kPointLayer = 3;
constexpr int kMarkLayer = 8;
constexpr int kPoiLayer = 1;

bool ValidWindow(const TmqTileRenderer* r, int window) {
  return r != nullptr && window >= 0 && window < kMapWindowCount && r->windows[window].workArea != nullptr &&
         r->windows[window].workArea->cellList != nullptr;
}

}  // namespace

int tmq_tile_DrawPointFeaturePass(TmqTileRenderer* r, TmqTileView* v, int window) {
  if (!ValidWindow(r, window) || v == nullptr) return kDrawNoWorkArea;
  int32_t count = kWorkCellCount;
  int32_t* cells = r->windows[window].workArea->cellList;
  const int rc = tmq_tile_ListViewCells(r, kCellKindPoints, v, cells, &count);
  if (rc != 0) return rc;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  for (int32_t i = 0; i < count; ++i) {
    TmqDalCell cell;
    int status = 0;
    const int open = tmq_tile_OpenPassCell(cells[i], kPointLayer, &cell, &status);
    if (open < 0) return status;
    if (open == 0) continue;
    for (int g = 0; g < cell.group_count; ++g) {
      if (tmq_dal_select_group(g, &cell) != 0 || cell.group.count <= 0) continue;
      const int32_t cls = cell.group.word;
      if (tmq_tile_IsPointClassShown(r, cls) == 0 || tmq_tile_IsClassShown(r, cell.group.type, cls) == 0) continue;
      if (cell.group.type == 11) {
        while (tmq_dal_next_record(&cell) != nullptr)
          tmq_tile_DrawPointSymbol(r, window, &cell, v, 0, (s.clipFlags >> 30) & 1u);
      }
      if (tmq_tile_DrawCancelled(r)) {
        tmq_dal_free_cell(&cell);
        return kDrawCancelled;
      }
    }
    tmq_dal_free_cell(&cell);
  }
  return 0;
}

int tmq_tile_DrawMarkPass(TmqTileRenderer* r, TmqTileView* v, int window) {
  if (!ValidWindow(r, window) || v == nullptr) return kDrawNoWorkArea;
  int32_t count = kWorkCellCount;
  int32_t* cells = r->windows[window].workArea->cellList;
  const int rc = tmq_tile_ListViewCells(r, kCellKindPoints, v, cells, &count);
  if (rc != 0) return rc;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  for (int32_t i = 0; i < count; ++i) {
    TmqDalCell cell;
    int status = 0;  // marks go without cells whose data is missing
    if (tmq_tile_OpenPassCell(cells[i], kMarkLayer, &cell, &status) <= 0) continue;
    for (int g = 0; g < cell.group_count; ++g) {
      if (tmq_dal_select_group(g, &cell) != 0 || cell.group.count <= 0) continue;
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
      if (tmq_tile_DrawCancelled(r)) {
        tmq_dal_free_cell(&cell);
        return kDrawCancelled;
      }
    }
    tmq_dal_free_cell(&cell);
  }
  return 0;
}

int tmq_tile_DrawPointFeaturesClassic(TmqTileRenderer* r, TmqTileView* v, int window) {
  if (!ValidWindow(r, window) || v == nullptr) return kDrawNoWorkArea;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if ((s.layerFlags & kLayerNoPointNames) != 0) return 0;
  int32_t count = kWorkCellCount;
  int32_t* cells = r->windows[window].workArea->cellList;
  const int rc = tmq_tile_ListViewCells(r, kCellKindAreas, v, cells, &count);
  if (rc != 0) return rc;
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
    for (int g = 0; g < cell.group_count; ++g) {
      if (tmq_dal_select_group(g, &cell) != 0 || cell.group.count <= 0) continue;
      const int32_t cls = cell.group.word;
      if (cell.group.type == 4 && tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32), scale) != 0 &&
          tmq_tile_IsClassShown(r, cell.group.type, cls) != 0) {
        while (tmq_dal_next_record(&cell) != nullptr) tmq_tile_DrawPoiName(r, window, &cell, v);
      }
      if (tmq_tile_DrawCancelled(r)) {
        tmq_dal_free_cell(&cell);
        return kDrawCancelled;
      }
    }
    tmq_dal_free_cell(&cell);
  }
  return 0;
}
