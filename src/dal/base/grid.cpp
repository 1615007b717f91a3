#include "dal/base/grid.h"

#include <algorithm>

#include "dal/base/geometry.h"

const int32_t kTmqCellWidth[kTmqLevelCount] = {28125, 112500, 450000, 1800000, 7200000, 28800000, 144000000, 1296000000};
const int32_t kTmqCellHeight[kTmqLevelCount] = {18750, 75000, 300000, 1200000, 4800000, 19200000, 96000000, 576000000};
const int32_t kTmqLevelColumns[kTmqLevelCount] = {46080, 11520, 2880, 720, 180, 45, 9, 1};
const int32_t kTmqLevelRows[kTmqLevelCount] = {30720, 7680, 1920, 480, 120, 30, 6, 1};
const int32_t kTmqLevelBase[kTmqLevelCount] = {94371806, 5898206, 368606, 23006, 1406, 56, 2, 1};
const int32_t kTmqLevelBaseShifted[kTmqLevelCount] = {94371805, 5898205, 368605, 23005, 1405, 55, 1, 1};

namespace {

const int32_t kGridKeyWidth[kTmqLevelCount] = {900000, 3600000, 14400000, 54000000, 216000000, 432000000, 1296000000, 1296000000};
const int32_t kGridKeyHeight[kTmqLevelCount] = {600000, 2400000, 9600000, 36000000, 144000000, 288000000, 576000000, 576000000};

bool in_world(int32_t x, int32_t y) {
  return x >= kTmqWorldMinX && x <= kTmqWorldMaxX && y >= kTmqWorldMinY && y <= kTmqWorldMaxY;
}

int32_t point_to_cell(int level, int32_t x, int32_t y, const int32_t* base) {
  if (level < 0 || level >= kTmqLevelCount || !in_world(x, y)) return -1;
  int64_t col = (static_cast<int64_t>(x) - kTmqWorldMinX) / kTmqCellWidth[level];
  int64_t row = (static_cast<int64_t>(y) - kTmqWorldMinY) / kTmqCellHeight[level];
  if (col >= kTmqLevelColumns[level]) col = kTmqLevelColumns[level] - 1;
  if (row >= kTmqLevelRows[level]) row = kTmqLevelRows[level] - 1;
  return static_cast<int32_t>(col + row * kTmqLevelColumns[level] + base[level]);
}

void world_rect(int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy) {
  if (minx) *minx = kTmqWorldMinX;
  if (miny) *miny = kTmqWorldMinY;
  if (maxx) *maxx = kTmqWorldMaxX;
  if (maxy) *maxy = kTmqWorldMaxY;
}

int cell_rect(int level, int64_t k, int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy) {
  if (level < 0 || k < 0 || k >= static_cast<int64_t>(kTmqLevelColumns[level]) * kTmqLevelRows[level]) {
    world_rect(minx, miny, maxx, maxy);
    return -1;
  }
  int64_t row = k / kTmqLevelColumns[level];
  int64_t col = k - row * kTmqLevelColumns[level];
  int64_t x0 = col * kTmqCellWidth[level] + kTmqWorldMinX;
  int64_t y0 = row * kTmqCellHeight[level] + kTmqWorldMinY;
  if (minx) *minx = static_cast<int32_t>(x0);
  if (miny) *miny = static_cast<int32_t>(y0);
  if (maxx) *maxx = static_cast<int32_t>(x0 + kTmqCellWidth[level]);
  if (maxy) *maxy = static_cast<int32_t>(y0 + kTmqCellHeight[level]);
  return level;
}

// The rectangle of cell id at level, its ids counted from base (no level: the world, -1).
int id_rect(int32_t id, int level, const int32_t* base, int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy) {
  return cell_rect(level, level < 0 ? -1 : static_cast<int64_t>(id) - base[level], minx, miny, maxx, maxy);
}

}  // namespace

int tmq_dal_get_max_level() { return 7; }

void tmq_dal_get_level_cell_size(int level, int32_t* width, int32_t* height) {
  if (level < 0 || level >= kTmqLevelCount) level = 7;
  if (width) *width = kTmqCellWidth[level];
  if (height) *height = kTmqCellHeight[level];
}

void tmq_dal_get_grid_key_cell_size(int level, int32_t* width, int32_t* height) {
  if (level < 0 || level >= kTmqLevelCount) level = 7;
  if (width) *width = kGridKeyWidth[level];
  if (height) *height = kGridKeyHeight[level];
}

int32_t tmq_dal_point_to_cell(int level, int32_t x, int32_t y) { return point_to_cell(level, x, y, kTmqLevelBase); }

int32_t tmq_dal_point_to_cell_shifted(int level, int32_t x, int32_t y) {
  return point_to_cell(level, x, y, kTmqLevelBaseShifted);
}

int tmq_dal_get_cell_level(int32_t id) {
  if (id <= 0) return -1;
  for (int level = 0; level < kTmqLevelCount; ++level)
    if (id >= kTmqLevelBase[level]) return level;
  return -1;
}

int tmq_dal_get_cell_level_shifted(int32_t id) {
  if (id == 1) return 7;
  int level = tmq_dal_get_cell_level(id);
  if (level <= 0) return level;
  // The corner cell of a level sits one past the end of the next coarser level.
  int64_t k = static_cast<int64_t>(id) - kTmqLevelBaseShifted[level];
  if (k == static_cast<int64_t>(kTmqLevelColumns[level]) * kTmqLevelRows[level]) return level - 1;
  return level;
}

int tmq_dal_cell_to_rect(int32_t id, int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy) {
  return id_rect(id, tmq_dal_get_cell_level(id), kTmqLevelBase, minx, miny, maxx, maxy);
}

int tmq_dal_cell_to_rect_shifted(int32_t id, int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy) {
  return id_rect(id, tmq_dal_get_cell_level_shifted(id), kTmqLevelBaseShifted, minx, miny, maxx, maxy);
}

int32_t tmq_dal_grid_key(int level, int32_t x, int32_t y) {
  int l = (level < 0 || level >= kTmqLevelCount) ? 7 : level;  // widths are only defined for 0..7
  int64_t col = (static_cast<int64_t>(x) - kTmqWorldMinX) / kGridKeyWidth[l];
  int64_t row = (static_cast<int64_t>(y) - kTmqWorldMinY) / kGridKeyHeight[l];
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(level) * 100000000 + col * 10000 + row));
}

int32_t tmq_dal_get_neighbour_cell(int32_t id, int direction) {
  if (direction == 8) return id;
  if (direction < 0 || direction > 8) return -1;
  int32_t minx, miny, maxx, maxy;
  int level = tmq_dal_cell_to_rect(id, &minx, &miny, &maxx, &maxy);
  if (level < 0) return -1;
  int64_t px = 0, py = 0;
  switch (direction) {
    case 0: px = int64_t{minx} + 3; py = int64_t{maxy} + 3; break;
    case 1: px = int64_t{maxx} + 3; py = int64_t{maxy} + 3; break;
    case 2: px = int64_t{maxx} + 3; py = int64_t{miny} + 3; break;
    case 3: px = int64_t{maxx} + 3; py = int64_t{miny} - 3; break;
    case 4: px = int64_t{minx} + 3; py = int64_t{miny} - 3; break;
    case 5: px = int64_t{minx} - 3; py = int64_t{miny} - 3; break;
    case 6: px = int64_t{minx} - 3; py = int64_t{miny} + 3; break;
    case 7: px = int64_t{minx} - 3; py = int64_t{maxy} + 3; break;
  }
  // A probe beyond the world edge has no neighbour; the edge itself is the
  // last cell, so probes that land exactly 3 units past it are refused too.
  if (px < kTmqWorldMinX || px >= kTmqWorldMaxX || py < kTmqWorldMinY || py >= kTmqWorldMaxY) return -1;
  return tmq_dal_point_to_cell(level, static_cast<int32_t>(px), static_cast<int32_t>(py));
}

void tmq_dal_get_world_rect(int32_t* minx, int32_t* miny, int32_t* maxx, int32_t* maxy) {
  world_rect(minx, miny, maxx, maxy);
}

void tmq_dal_get_coarse_cell_size(int32_t* width, int32_t* height) {
  if (width) *width = kTmqCoarseCellWidth;
  if (height) *height = kTmqCoarseCellHeight;
}

void tmq_dal_grid_col_row(int32_t x, int32_t y, int32_t* column, int32_t* row) {
  int32_t c = -1, r = -1;
  if (in_world(x, y)) {
    c = static_cast<int32_t>((static_cast<int64_t>(x) - kTmqWorldMinX) / kTmqCoarseCellWidth);
    r = static_cast<int32_t>((static_cast<int64_t>(y) - kTmqWorldMinY) / kTmqCoarseCellHeight);
    if (c > 8) c = 8;
    if (r > 5) r = 5;
  }
  if (column) *column = c;
  if (row) *row = r;
}

void tmq_dal_sort_cells_by_distance(int32_t x, int32_t y, int32_t* ids, int count, TmqCellRectFn rect) {
  if (ids == nullptr || count < 2) return;
  if (rect == nullptr) rect = tmq_dal_cell_to_rect;
  auto dist = [&](int32_t id) {
    int32_t minx, miny, maxx, maxy;
    rect(id, &minx, &miny, &maxx, &maxy);
    int32_t cx = static_cast<int32_t>((int64_t{minx} + maxx) >> 1);
    int32_t cy = static_cast<int32_t>((int64_t{miny} + maxy) >> 1);
    return tmq_dal_approx_distance(x, y, cx, cy);
  };
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 0; i + 1 < count; ++i) {
      if (dist(ids[i + 1]) < dist(ids[i])) {
        int32_t t = ids[i];
        ids[i] = ids[i + 1];
        ids[i + 1] = t;
        swapped = true;
      }
    }
  }
}

void tmq_dal_order_cells_cached_first(const std::function<bool(int32_t)>& is_cached, int32_t* ids, int count) {
  if (!is_cached || ids == nullptr || count < 2) return;
  std::stable_partition(ids, ids + count, [&](int32_t id) { return is_cached(id); });
}
