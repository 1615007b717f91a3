// The centre the map opens on: the middle of the open data set's roads. The cells
// that hold display units are found coarse to fine over the whole map grid; the boxes of the road records in those cells then give the extent of
// the data itself, which may fill only part of its cells.
#include <algorithm>
#include <climits>
#include <vector>

#include "dal/base.h"
#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/feature_records.h"
#include "tile/module/map_module.h"

namespace {

constexpr int32_t kDisplayLayers = 4;
constexpr int kRoadLayer = 2;
constexpr int16_t kRoadGroupKind = 5;
constexpr int64_t kBrowseRegion[4] = {kTmqWorldMinX, kTmqWorldMinY, kTmqWorldMaxX, kTmqWorldMaxY};
// The road-layer cells read for the extent; a larger set keeps the cell box.
constexpr int kMaxExtentCells = 1024;

struct Box {
  int64_t v[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  bool empty() const { return v[0] > v[2] || v[1] > v[3]; }
  void add(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    v[0] = std::min(v[0], x0);
    v[1] = std::min(v[1], y0);
    v[2] = std::max(v[2], x1);
    v[3] = std::max(v[3], y1);
  }
};

// Whether a cell holds a unit of one of the display layers.
bool CellHasData(TmqDalWork* work, int32_t id) {
  for (int32_t layer = 0; layer < kDisplayLayers; ++layer)
    if (tmq_dal_find_cell_unit(work, id, layer) > 0) return true;
  return false;
}

// Calls visit(cell id, x0, y0) for every cell of a level whose origin lies within a box.
template <typename Visit>
void ForCells(int level, const int64_t* within, Visit visit) {
  int32_t w = 0, h = 0;
  tmq_dal_get_level_cell_size(level, &w, &h);
  if (w <= 0 || h <= 0) return;
  const int64_t x0 = within[0] - (within[0] - kTmqWorldMinX) % w;
  const int64_t y0 = within[1] - (within[1] - kTmqWorldMinY) % h;
  for (int64_t cx = x0; cx < within[2]; cx += w)
    for (int64_t cy = y0; cy < within[3]; cy += h) {
      int32_t id = -1;
      tmq_dal_cell_id_at(level, static_cast<int32_t>(cx), static_cast<int32_t>(cy), &id);
      if (id >= 0) visit(id, cx, cy, w, h);
    }
}

// The box of the cells of a level that hold data within a box, and their ids.
Box CellsWithData(TmqDalWork* work, int level, const int64_t* within, int32_t* ids, int* idCount) {
  Box out;
  int n = 0;
  ForCells(level, within, [&](int32_t id, int64_t cx, int64_t cy, int32_t w, int32_t h) {
    if (!CellHasData(work, id)) return;
    out.add(cx, cy, cx + w, cy + h);
    if (ids && n < kMaxExtentCells) ids[n] = id;
    ++n;
  });
  if (idCount) *idCount = n;
  return out;
}

// Widens box by the road records of a cell's road layer.
void AddRoadBoxes(int32_t id, Box* box) {
  TmqDalCell cell;
  int status = 0;
  if (tmq_tile_OpenPassCell(id, kRoadLayer, &cell, &status) != 1) return;
  for (int g = 0; g < cell.group_count; ++g) {
    if (tmq_dal_select_group(g, &cell) != 0 || cell.group.count <= 0 || cell.group.type != kRoadGroupKind) continue;
    while (tmq_dal_next_record(&cell) != nullptr) {
      const ByteSpan record = tmq_tile_CurrentRecord(&cell);
      if (!record.has(road_record::kBox, 8)) continue;
      int32_t r[4];
      tmq_tile_TransformRect(&cell, record, road_record::kBox, r);
      if (r[0] <= r[2] && r[1] <= r[3]) box->add(r[0], r[1], r[2], r[3]);
    }
  }
  tmq_dal_free_cell(&cell);
}

}  // namespace

int tmq_hc_map_DataSetCentre(int32_t* x, int32_t* y) {
  TmqDalWork* work = tmq_dal_current();
  if (!work || !x || !y) return kMapNoData;
  const Box coarse = CellsWithData(work, 3, kBrowseRegion, nullptr, nullptr);
  if (coarse.empty()) return kMapNoData;
  std::vector<int32_t> ids(kMaxExtentCells);
  int count = 0;
  const Box fine = CellsWithData(work, 2, coarse.v, ids.data(), &count);
  Box cells = fine.empty() ? coarse : fine;
  Box roads;
  if (!fine.empty() && count <= kMaxExtentCells)
    for (int i = 0; i < count; ++i) AddRoadBoxes(ids[i], &roads);
  const Box& box = roads.empty() ? cells : roads;
  *x = static_cast<int32_t>((box.v[0] + box.v[2]) / 2);
  *y = static_cast<int32_t>((box.v[1] + box.v[3]) / 2);
  return kMapOk;
}
