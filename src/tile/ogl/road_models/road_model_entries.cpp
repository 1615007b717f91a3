// Road-model entries of kind-17 cells.
#include "tile/ogl/road_models/road_model_entries.h"

#include <algorithm>
#include <cstdint>

#include "dal/base.h"
#include "tile/draw/draw.h"

// Finds a link's entry in a cell's block, turns it into a view of its points, and copies those
// points out, moved and in either direction. The reader clears the result first and sets the view
// after entry and points have passed the bounds checks, so a refused model stays empty. The copier
// relies on those checks and on the cell's data still being there.
int tmq_gl_ReadRoadModel(const TmqDalCell* cell, int32_t link, TmqRoadModel* out) {
  *out = TmqRoadModel{};
  const uint8_t* entry = nullptr;
  if (cell == nullptr || tmq_tile_FindMeshEntry(cell, link, &entry) != 0 || entry == nullptr)
    return kTmqRoadModelNone;
  const ByteSpan block(cell->data, static_cast<size_t>(std::max(cell->size, 0)));
  const int64_t at = entry - block.data;
  if (!block.has(at, kRoadModelEntrySize)) return kTmqRoadModelBad;
  const int32_t count = block.u16(at + kRoadModelPointCount);
  const int64_t points = at + block.i32(at + kRoadModelPointOffset);
  if (!block.has(points, kRoadModelPointSize * count)) return kTmqRoadModelBad;
  out->count = count;
  out->blockId = block.u32(at + kRoadModelBlockId);
  out->points = block.sub(points, kRoadModelPointSize * count);
  // The two ends may come in either order: with 5 points, 4 and 2 become the range 2 to 4, while 2
  // and 5 leave it at none.
  int16_t a = block.i16(at + kRoadModelRangeFirst), b = block.i16(at + kRoadModelRangeLast);
  if (a > b) std::swap(a, b);
  if (a >= 0 && b < count) {
    out->first = a;
    out->last = b;
  }
  return 0;
}

namespace {

// A point of map data moved by an offset: held at the ends of the 32-bit
// range rather than wrapping round to the far side of the scene.
int32_t Moved(int32_t v, int32_t d) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t tmq_gl_CopyRoadModel(const TmqRoadModel* m, bool forward, int32_t dx, int32_t dy, TmqScenePoint* out,
                             int32_t capacity) {
  const int32_t n = std::min(m->count, capacity);
  for (int32_t i = 0; i < n; ++i) {
    TmqScenePoint p = m->Point(forward ? i : m->count - 1 - i);
    p.x = Moved(p.x, dx);
    p.y = Moved(p.y, dy);
    out[i] = p;
  }
  // A capacity of 0 or less copies nothing, and the answer is then 0.
  return std::max(n, 0);
}

int tmq_gl_RoadModelCellLevel(int32_t cellId) { return tmq_dal_get_cell_level(cellId); }
