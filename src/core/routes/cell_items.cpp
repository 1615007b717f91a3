// Cell operations of the engine instance over the data engine's readers.
#include "core/routes/cell_items.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dal/data_path.h"
#include "dal/base.h"
#include "core/base_api_roads.h"
#include "dal/road_network.h"
#include "util/byte_io.h"
#include "util/polyline.h"

namespace record_block {
inline constexpr int kHeaderSize = 32;
inline constexpr int kKind = 4;    // uint32
inline constexpr int kCount = 24;  // uint32
inline constexpr int kRecordSize = 28;  // uint32
inline constexpr uint32_t kKindValue = 11;
}  // namespace record_block

namespace {

// Room for one finer link's shape while its ends are read.
constexpr int32_t kFinerShapeCapacity = 4096;

// The junctions of a chain of finer links in travel order: where the first
// begins, then where each ends (a link with direction bits is travelled
// against its digitised direction). Up to `capacity` points; false when a
// link's shape cannot be read.
bool ChainJunctions(const std::vector<TmqLinkRef>& refs, int32_t capacity, TmqMapPoint* points) {
  std::vector<TmqMapPoint> shape(kFinerShapeCapacity);
  const int32_t n = static_cast<int32_t>(refs.size());
  // Point 0 is the first link's start; point k (k >= 1) the end of link k - 1.
  for (int32_t k = 0; k <= n && k < capacity; ++k) {
    const TmqLinkRef& ref = refs[static_cast<size_t>(k == 0 ? 0 : k - 1)];
    const TmqLinkRef plain{ref.code & 0xFFFFu, ref.cell_id};
    int32_t got = kFinerShapeCapacity;
    if (tmq_hc_GetLinkShape(&plain, 1, shape.data(), &got) != 0 || got <= 0) return false;
    const bool against = tmq_link_ref_direction(ref) != 0;
    const bool start = k == 0;
    points[k] = start != against ? shape[0] : shape[static_cast<size_t>(got - 1)];
  }
  return true;
}

}  // namespace

int32_t tmq_hc_ParseItemList(int32_t cell, int32_t group, int32_t* itemCapacity, TmqCellLinkItem* items,
                             int32_t* pointCapacity, TmqMapPoint* points) {
  const int32_t itemCap = itemCapacity && items ? std::max(*itemCapacity, 0) : 0;
  const int32_t pointCap = pointCapacity && points ? std::max(*pointCapacity, 0) : 0;
  if (itemCap > 0) std::memset(items, 0, sizeof(*items) * itemCap);
  if (pointCap > 0) std::memset(points, 0, sizeof(*points) * pointCap);
  if (itemCapacity) *itemCapacity = 0;
  if (pointCapacity) *pointCapacity = 0;
  if (group < 1) return -1;
  // The group's item count first, then all its references: the points need
  // every finer link even when fewer items are asked for. The count is checked
  // against the block by the reader, so the list is bounded by the cell.
  const int r = tmq_dal_parse_item_list(cell, group, nullptr, nullptr);
  if (r < 0) return -1;
  const int32_t n = r > 0 ? r - 1 : 0;
  std::vector<TmqLinkRef> refs(static_cast<size_t>(n));
  int32_t count = n;
  if (n > 0 && (tmq_dal_parse_item_list(cell, group, &count, refs.data()) != r || count != n)) return -1;
  for (int32_t i = 0; i < n && i < itemCap; ++i) {
    items[i].directionWord = refs[i].code & 0x7FFFFu;
    items[i].value = static_cast<uint32_t>(refs[i].cell_id);
  }
  // The group's n + 1 points: the junctions of its finer links, from the data
  // engine's link shapes.
  if (n > 0 && pointCap > 0 && !ChainJunctions(refs, pointCap, points)) {
    if (itemCap > 0) std::memset(items, 0, sizeof(*items) * itemCap);
    std::memset(points, 0, sizeof(*points) * pointCap);
    return -1;
  }
  if (itemCapacity) *itemCapacity = n;
  if (pointCapacity) *pointCapacity = n > 0 ? n + 1 : 0;
  return r;
}

int tmq_hc_CellHasData(int32_t cell, int* flag) { return tmq_dal_cell_has_data(cell, flag); }

int32_t tmq_hc_CellAtLevel(int32_t level, int32_t cell, int32_t* out) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const int own = tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1);
  int32_t id = cell;
  if (own != level) id = tmq_dal_cell_id_at(level, x0, y0, nullptr);
  if (out) *out = id;
  return id;
}

int32_t tmq_hc_ParseRecordBlock(const void* block, int32_t blockSize, int32_t capacity, void* items) {
  if (block == nullptr || blockSize < record_block::kHeaderSize) return 0;
  ByteSpan s(static_cast<const uint8_t*>(block), static_cast<size_t>(blockSize));
  if (s.u32(record_block::kKind) != record_block::kKindValue) return 0;
  const uint32_t count = s.u32(record_block::kCount);
  const uint32_t size = s.u32(record_block::kRecordSize);
  if (uint64_t{count} * size > s.size - record_block::kHeaderSize) return 0;
  if (items == nullptr) return static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
  const uint32_t n = capacity > 0 ? std::min(static_cast<uint32_t>(capacity), count) : 0;
  auto* out = static_cast<uint8_t*>(items);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* item = out + size_t{i} * kTmqRecordBlockItemSize;
    std::memset(item, 0, kTmqRecordBlockItemSize);
    std::memcpy(item, s.data + record_block::kHeaderSize + size_t{i} * size,
                std::min<uint32_t>(size, kTmqRecordBlockItemSize));
  }
  return static_cast<int32_t>(n);
}

namespace {

// Whether the rectangle and the polygon share a point: a polygon point in the
// rectangle, a rectangle corner in the polygon, or an edge crossing it.
bool RectTouchesPolygon(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t count, const TmqMapPoint* p) {
  for (int32_t i = 0; i < count; ++i)
    if (p[i].x >= x0 && p[i].x <= x1 && p[i].y >= y0 && p[i].y <= y1) return true;
  const TmqMapPoint corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (const TmqMapPoint& c : corners)
    if (tmq_geo_PointInPolygon(c.x, c.y, count, p)) return true;
  for (int32_t i = 0; i < count; ++i) {
    const TmqMapPoint& a = p[i];
    const TmqMapPoint& b = p[(i + 1) % count];
    if (tmq_geo_RectIntersectsSegment(x0, y0, x1, y1, a.x, a.y, b.x, b.y)) return true;
  }
  return false;
}

}  // namespace

int32_t tmq_hc_CellsInPolygon(int32_t kind, int32_t level, int32_t count, const TmqMapPoint* points,
                              int32_t* capacity, int32_t* cells) {
  int32_t cap = 0;
  if (cells != nullptr) {
    if (capacity == nullptr || *capacity < 1) return -1;
    cap = *capacity;
    std::memset(cells, 0, sizeof(*cells) * static_cast<size_t>(cap));
    *capacity = 0;
  }
  if (kind == 2 && level == 2) level = 1;
  if (points == nullptr || count < 3 || count > 4000) return -1;
  int32_t minx = points[0].x, maxx = minx, miny = points[0].y, maxy = miny;
  for (int32_t i = 1; i < count; ++i) {
    minx = std::min(minx, points[i].x), maxx = std::max(maxx, points[i].x);
    miny = std::min(miny, points[i].y), maxy = std::max(maxy, points[i].y);
  }
  if (minx == maxx || miny == maxy) return -1;
  int32_t w = 0, h = 0, wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;
  tmq_dal_get_level_cell_size(level, &w, &h);
  tmq_dal_get_world_rect(&wx0, &wy0, &wx1, &wy1);
  if (w <= 0 || h <= 0) return -1;
  // The first column and row of the cells holding the box's minimum.
  const int64_t col0 = (int64_t{std::max(minx, wx0)} - wx0) / w;
  const int64_t row0 = (int64_t{std::max(miny, wy0)} - wy0) / h;
  int32_t found = 0;
  for (int64_t cx = int64_t{wx0} + col0 * w; cx <= int64_t{maxx} - 3 && cx < wx1; cx += w) {
    for (int64_t cy = int64_t{wy0} + row0 * h; cy <= int64_t{maxy} - 3 && cy < wy1; cy += h) {
      const int32_t x0 = static_cast<int32_t>(cx), y0 = static_cast<int32_t>(cy);
      const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(cx + w, wx1)),
                    y1 = static_cast<int32_t>(std::min<int64_t>(cy + h, wy1));
      if (!RectTouchesPolygon(x0, y0, x1, y1, count, points)) continue;
      if (cells == nullptr) {
        ++found;
        continue;
      }
      if (found >= cap) {
        *capacity = found;
        return found;
      }
      // The cells the data lists for this grid cell: where the level-2 cell
      // holds the detail of its area, the fine cells under the polygon all
      // answer with it, and it is listed once.
      int listed = found;
      if (tmq_dal_add_cells_at(kind, level, x0, y0, cells, cap, &listed) < 0) return -1;
      found = listed;
    }
  }
  if (cells != nullptr) *capacity = found;
  return found;
}
