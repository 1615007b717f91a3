// Route links as the route walker turns them into run points: whether a link
// lies in the view's cells, a link of a higher map level replaced by the
// lower-level links that make it up (in travel order), and one link's shape
// cut at its leg's ends, with the vehicle's point put in, appended to a run.
#include "tile/route/route_link_shapes.h"

#include <algorithm>
#include <vector>

#include "core/routes.h"
#include "dal/road_network.h"
#include "tile/route/route_walker.h"
#include "tile/route/route_window.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

// Turns route links into points of a run in two separate steps. tmq_tile_ExpandLinks swaps coarse
// links for finer ones, pass after pass within one output array, and keeps the coarse link
// wherever no finer ones are found. tmq_tile_AppendLinkShape takes a single link, reads its points
// into the caller's scratch, cuts them in place and copies them to the run in travel order. Its
// caller drives it by return code and through *shapeCount, which tells whether the scratch already
// holds a shape.
constexpr int kLayerOpExpandLevel2 = kLayerOpLinkName + 1;
constexpr int kLayerOpExpandHigher = kLayerOpLinkName + 2;
constexpr uint32_t kLinkDirectionBits = 7u << 16;

using ExpandFn = int (*)(int32_t cellId, int32_t link, TmqLinkRef* out, int32_t capacity, int32_t* count);

// The finer links of one link by the service of the target level: their count.
int32_t ExpandOne(const TmqTileRenderer* r, const TmqLinkRef& link, int32_t target, TmqLinkRef* out, int32_t capacity) {
  if (capacity < 1) return 0;
  const int32_t cell = link.cell_id, number = tmq_link_ref_link(link);
  if (target == 1) {
    std::vector<TmqCellLinkItem> items(static_cast<size_t>(capacity));
    int32_t n = capacity;
    // A failed lookup gives 0, as does a missing service below; the caller then keeps the coarse
    // link, so the route gets no gap.
    if (tmq_hc_ParseItemList(cell, number, &n, items.data(), nullptr, nullptr) < 0) return 0;
    n = std::clamp<int32_t>(n, 0, capacity);
    for (int32_t i = 0; i < n; ++i)
      out[i] = TmqLinkRef{items[static_cast<size_t>(i)].directionWord, static_cast<int32_t>(items[i].value)};
    return n;
  }
  if (r == nullptr) return 0;
  const auto fn =
      reinterpret_cast<ExpandFn>(r->layerOps.slots[target == 2 ? kLayerOpExpandLevel2 : kLayerOpExpandHigher]);
  if (fn == nullptr) return 0;
  int32_t n = capacity;
  if (fn(cell, number, out, capacity, &n) != 0) return 0;
  // Clamped to the space offered, the count keeps the caller's `used` within the output array
  // whatever the service reports.
  return std::clamp<int32_t>(n, 0, capacity);
}

bool Same(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

int32_t tmq_tile_RouteLinkInCells(const TmqLinkRef* link, const int32_t* cells, int32_t count) {
  return link != nullptr && tmq_tile_FindLinkInList(link->cell_id, cells, count) != 0 ? 1 : 0;
}

const TmqLinkRef* tmq_tile_ExpandLinks(const TmqTileRenderer* r, const TmqLinkRef* links, int32_t count,
                                       int32_t linkLevel, TmqLinkRef* output, int32_t capacity, int32_t* outCount,
                                       int32_t targetLevel) {
  if (outCount != nullptr) *outCount = count;
  if (links == nullptr || output == nullptr || outCount == nullptr || count < 0) return links;
  // The output must have room for at least one entry per input link. *outCount already holds the
  // input count here, so the returned pointer and count agree.
  if (linkLevel <= targetLevel || capacity < count) return links;
  int32_t used = 0;
  bool expanded = false;
  for (int32_t i = 0; i < count && used < capacity; ++i) {
    const TmqLinkRef& in = links[i];
    int32_t n = ExpandOne(r, in, targetLevel, output + used, capacity - used);
    if (n < 1) {
      output[used++] = in;
      continue;
    }
    expanded = true;
    const uint32_t flip = in.code & kLinkDirectionBits;
    // A link travelled backwards consists of its pieces backwards: A, B, C become C, B, A. The XOR
    // turns each piece relative to the link: with a flip of 1 << 16, a piece whose bits are 0 gets
    // 1 << 16, and one that already has it gets 0.
    if (flip != 0) {
      std::reverse(output + used, output + used + n);
      for (int32_t k = 0; k < n; ++k) output[used + k].code ^= flip;
    }
    used += n;
  }
  if (!expanded) return links;
  *outCount = used;
  // The next pass reads the first `used` entries and writes behind them, so it does not overwrite
  // its own input. Target level 3 thus means one pass for 3 and one for 2, and the returned
  // pointer may lie in the middle of the output array.
  if (targetLevel > 2) {
    int32_t again = used;
    const TmqLinkRef* next =
        tmq_tile_ExpandLinks(r, output, used, linkLevel - 1, output + used, capacity - used, &again, targetLevel - 1);
    if (next != output) {
      *outCount = again;
      return next;
    }
  }
  return output;
}

int32_t tmq_tile_AppendLinkShape(TmqRouteDisplay* d, const TmqRouteLegView* segment, const TmqMapRect* mapRect,
                                 const TmqLinkRef* link, TmqMapPoint* scratch, TmqShapePoint* run, int32_t* runCount,
                                 int32_t* passed, int32_t cellKind, int vehicle, int32_t linkInSegment,
                                 int16_t* startHeight, int16_t* endHeight, int32_t* shapeCount, uint8_t* segmentEnd) {
  if (d == nullptr || segment == nullptr || mapRect == nullptr || link == nullptr || scratch == nullptr ||
      run == nullptr || runCount == nullptr || passed == nullptr || shapeCount == nullptr)
    return -1;
  // Only kRouteScratchSlots asks for a read; another count means the scratch still holds the shape
  // left by a return of 2. The count is zeroed below, so it has to be set again before the next
  // link.
  if (*shapeCount == kRouteScratchSlots) {
    int32_t n = kRouteScratchSlots;
    int16_t h0 = 0, h1 = 0;
    if (d->linkShape == nullptr ||
        d->linkShape(tmq_link_ref_link(*link), link->cell_id, cellKind, scratch, &n, &h0, &h1) != 0 || n < 1) {
      *shapeCount = 0;
      return 1;
    }
    if (startHeight != nullptr) *startHeight = h0;
    if (endHeight != nullptr) *endHeight = h1;
    *shapeCount = std::min(n, kRouteScratchSlots);
    if (*runCount > 1 && *runCount + *shapeCount > kRouteRunCapacity) return 2;
  }
  const int32_t n = *shapeCount;
  *shapeCount = 0;
  if (n + *runCount > kRouteRunCapacity || n < 1) return -1;
  TmqMapPoint* p = scratch;
  const bool first = linkInSegment == 0, last = linkInSegment + 1 == segment->LinkCount();
  TmqMapPoint s{}, e{}, w{};
  int32_t sPiece = -1, ePiece = -1, wPiece = -1;
  // All three feet are looked up before a cut changes any point, so their piece numbers refer to
  // the same uncut shape. Piece i runs from point i to i + 1, hence the clamp to n - 2.
  if (first && n >= 2) {
    const TmqMapPoint at{segment->startX, segment->startY};
    if (tmq_geo_NearestOnPolyline(n, p, &at, &s, &sPiece) != 0) return -1;
    sPiece = std::clamp(sPiece, 0, n - 2);
  }
  if (last && n >= 2) {
    const TmqMapPoint at{segment->endX, segment->endY};
    if (tmq_geo_NearestOnPolyline(n, p, &at, &e, &ePiece) != 0) return -1;
    ePiece = std::clamp(ePiece, 0, n - 2);
    if (segmentEnd != nullptr) *segmentEnd = 1;
  }
  if (vehicle != 0 && n >= 2) {
    const TmqMapPoint at{d->vehicle.x, d->vehicle.y};
    if (tmq_geo_NearestOnPolyline(n, p, &at, &w, &wPiece) != 0) wPiece = -1;
    if (wPiece >= 0) wPiece = std::clamp(wPiece, 0, n - 2);
  }
  const bool reversed = (link->code & kLinkDirectionBits) != 0;
  int32_t from = 0, to = n - 1, step = 1, vehicleAfter = -1;
  if (!reversed) {
    if ((sPiece >= 0 && sPiece == n - 2 && Same(s, p[n - 1])) || (ePiece >= 0 && ePiece == 0 && Same(e, p[0])))
      return -1;
    // Each cut overwrites the shape point just outside the kept part. With n = 5, a start on piece
    // 1 and an end on piece 2, p[3] becomes the end, p[1] the start, and points 1 to 3 are put.
    if (ePiece >= 0) p[ePiece + 1] = e, to = ePiece + 1;
    if (sPiece >= 0) p[sPiece] = s, from = sPiece;
    if (from > to) return -1;
    vehicleAfter = wPiece;
  } else {
    if ((sPiece >= 0 && sPiece == 0 && Same(s, p[0])) || (ePiece >= 0 && ePiece == n - 2 && Same(e, p[n - 1])))
      return -1;
    from = n - 1, to = 0, step = -1;
    // Travel runs down the indices, so the cuts swap sides: with n = 5, a start on piece 2 goes
    // into p[3], an end on piece 0 into p[0], and points 3, 2, 1, 0 are put.
    if (sPiece >= 0) p[sPiece + 1] = s, from = sPiece + 1;
    if (ePiece >= 0) p[ePiece] = e, to = ePiece;
    if (from < to) return -1;
    vehicleAfter = wPiece >= 0 ? wPiece + 1 : -1;
  }
  const int32_t start = *runCount, passedBefore = *passed;
  int32_t count = start;
  auto put = [&](const TmqMapPoint& q) {
    // This also compares with the last point of the link before, so the joint of two links is held
    // once.
    if (count > 0 && run[count - 1].x == q.x && run[count - 1].y == q.y) return;
    if (count >= kRouteRunCapacity) return;
    run[count++] = TmqShapePoint{q.x, q.y, 0};
  };
  for (int32_t i = from;; i += step) {
    put(p[i]);
    // *passed becomes the number of run points up to and including the vehicle's, or 0 when the
    // vehicle opens the run. If the loop does not visit vehicleAfter, *passed stays as it was.
    if (i == vehicleAfter) {
      put(w);
      *passed = count == 1 ? 0 : count;
    }
    if (i == to) break;
  }
  if (count > start) {
    // Only the new points are tested. *runCount moves on after the test, so the points of a link
    // out of view stay beyond the count and are overwritten later.
    TmqMapRect box{run[start].x, run[start].y, run[start].x, run[start].y};
    for (int32_t i = start; i < count; ++i) {
      box.xmin = std::min(box.xmin, run[i].x);
      box.ymin = std::min(box.ymin, run[i].y);
      box.xmax = std::max(box.xmax, run[i].x);
      box.ymax = std::max(box.ymax, run[i].y);
    }
    if (tmq_geo_RectsOverlap(&box, mapRect)) {
      *runCount = count;
      return 0;
    }
  }
  *passed = passedBefore;
  return 1;
}
