// Cells covering a rectangle.
#include "loc/geometry/cell_cover.h"

#include "dal/base.h"

// Walks the level's grid in steps of one cell, from the cell holding the lower corner, and looks
// up the id at each cell origin until the rectangle, the world or the caller's array ends.
int32_t tmq_loc_ListCellsInRect(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max, int level,
                                int32_t* ids, int32_t* count) {
  if (ids == nullptr || count == nullptr || *count <= 0) return 0;
  if (level < 0 || level >= kTmqLevelCount) {
    *count = 0;
    return 0;
  }
  const int32_t capacity = *count;
  int32_t wx0, wy0, wx1, wy1, w, h;
  tmq_dal_get_world_rect(&wx0, &wy0, &wx1, &wy1);
  tmq_dal_get_level_cell_size(level, &w, &h);
  int32_t n = 0;
  if (w > 0 && h > 0) {
    // 64-bit origins: a rectangle beyond the world must not wrap.
    int64_t x0 = wx0 + static_cast<int64_t>(w) * ((static_cast<int64_t>(x_min) - wx0) / w);
    // With the world starting at 0 and h at 100, a y_min of 250 snaps down to 200, the origin of
    // its row.
    int64_t y0 = wy0 + static_cast<int64_t>(h) * ((static_cast<int64_t>(y_min) - wy0) / h);
    if (x0 < wx0) x0 = wx0;
    if (y0 < wy0) y0 = wy0;
    for (int64_t x = x0; x < x_max && x < wx1 && n < capacity; x += w) {
      for (int64_t y = y0; y < y_max && y < wy1 && n < capacity; y += h) {
        const int32_t id = tmq_dal_point_to_cell(level, static_cast<int32_t>(x), static_cast<int32_t>(y));
        // A negative id takes no slot, so the list stays dense.
        if (id >= 0) ids[n++] = id;
      }
    }
  }
  *count = n;
  return n;
}
