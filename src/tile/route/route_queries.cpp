// Where a point lies on the route, the cumulative distance from the route's
// start to the end of a shape link (cached in a sliding window), the route
// links in order, and the shape link at a given distance along the route.
#include <algorithm>
#include <climits>
#include <cmath>

#include "dal/data_path.h"
#include "tile/route/route.h"
#include "util/clamped_int.h"
#include "util/geodesy.h"
#include "util/geometry.h"

namespace {

// Relates places, links and distances along a route by reading its shape buffer. The position
// search picks a shape link, by the vehicle's link or by nearness to a point, and derives the
// route link and leg from it. The distance calculation adds stored link lengths up to a route link
// and measured shapes within it, keeping results in a window for later calls.
// tmq_tile_ProjectPointOnRoute and tmq_tile_FindShapeLinkAtDistance take the route lock and bind a
// reader themselves; the search and the distance calculation work on a reader already bound.
constexpr int32_t kStartRadius = 10;
constexpr int32_t kBoxMarginX = 3400;
constexpr int32_t kBoxMarginY = 3200;
// Links still looked at after the first hit within the radius. A nearer one among them replaces
// the hit, while a much later stretch of the route through the same place is not reached.
constexpr int32_t kLinksAfterHit = 15;

int32_t ShapeCount(const TmqShapeBufferHeader* b) { return static_cast<int32_t>(b->recordCount); }
// Distances of damaged shapes may be anything: rounded, they stay in range.
int32_t Round(double v) { return tmq_util_ClampedInt<int32_t>(v + 0.5); }
// a + d kept inside the 32-bit range (map points of damaged data may lie at its ends).
int32_t Widen(int32_t a, int64_t d) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + d, INT32_MIN, INT32_MAX));
}

int32_t Read(TmqRouteShapeReader* rd, int32_t s, TmqRouteCutRecord* cuts) {
  return tmq_tile_ReadShapeLink(rd, tmq_tile_ShapeRecordsOf(rd->shapes) + s, cuts, 1);
}

double Length(const TmqShapePoint* p, int32_t n) {
  double sum = 0;
  for (int32_t i = 0; i + 1 < n; ++i) sum += tmq_geo_MapDistance(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
  return sum;
}

// Projects `at` onto the reader's current points into the position.
void ProjectOnto(TmqRouteShapeReader* rd, const TmqMapPoint& at, TmqRoutePosition* pos) {
  TmqMapPoint foot{};
  int32_t j = -1;
  // On failure the position keeps its state bits and so is not marked found.
  if (tmq_geo_NearestOnPolyline2(rd->count, reinterpret_cast<const TmqMapPoint3*>(rd->points), &at, &foot, &j) != 0)
    return;
  pos->x = foot.x;
  pos->y = foot.y;
  pos->pointIndex = j;
  pos->distance = Round(tmq_geo_MapDistance(at.x, at.y, foot.x, foot.y));
  pos->flags = (pos->flags & ~kRoutePositionStateMask) | kRoutePositionFound;
}

}  // namespace

// Reads p[0] unconditionally, so n must be at least 1.
TmqMapRect tmq_tile_ShapePointsBox(const TmqShapePoint* p, int32_t n) {
  TmqMapRect box{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int32_t i = 1; i < n; ++i) {
    box.xmin = std::min(box.xmin, p[i].x);
    box.ymin = std::min(box.ymin, p[i].y);
    box.xmax = std::max(box.xmax, p[i].x);
    box.ymax = std::max(box.ymax, p[i].y);
  }
  return box;
}

// Point and radius choose the target: radius -1 means the start of the first leg; a null point
// means the display's vehicle, matched by link when it is on the route; a null point with radius
// -2 and the vehicle off the route means the first readable shape link; otherwise the nearest
// segment is searched. 0 comes back even when the final projection fails, so the found state has
// to be checked too. 1 means no hit, -9 a reader on another route than the vehicle's.
int32_t tmq_tile_FindRoutePosition(TmqRouteDisplay* d, TmqRouteShapeReader* rd, const TmqMapPoint* point,
                                   int32_t radius, int locate, TmqRoutePosition* pos, TmqRouteCutRecord* cuts) {
  if (d == nullptr || rd == nullptr || pos == nullptr || rd->service == nullptr || rd->route == nullptr ||
      rd->shapes == nullptr || rd->boundLength == 0)
    return -10;
  if (static_cast<int8_t>(rd->shapes->built) < 1) {
    const int rc = d->buildShapes != nullptr ? d->buildShapes(d) : -1;
    if (rc != 0) return rc;
  }
  const TmqShapeBufferHeader* b = rd->shapes;
  const int32_t n = ShapeCount(b);
  const TmqRouteHolderView* route = rd->route;
  if (route->segments == nullptr || route->segmentCount < 1) return -1;
  pos->flags &= ~kRoutePositionStateMask;
  TmqMapPoint at{};
  if (radius == -1) {
    at = {route->segments[0].startX, route->segments[0].startY};
    point = &at;
    radius = kStartRadius;
  }
  bool searched = false;
  if (point == nullptr) {
    if (rd->route != d->route || rd->shapes != d->shapes) return -9;
    const TmqRouteVehicle& v = d->vehicle;
    at = {v.x, v.y};
    if (v.OnRoute()) {
      const TmqShapeRecord* recs = tmq_tile_ShapeRecordsOf(b);
      auto matches = [&](int32_t s) { return tmq_tile_IsVehicleShapeLink(v, recs[s]); };
      const bool resume = (pos->flags & kRoutePositionResume) != 0;
      // Resuming starts at the link found last and wraps round: with n = 10 and a last link of 6,
      // links 6 to 9 are tried, then 0 to 5. If the vehicle's link matches at both 3 and 8, this
      // picks 8 instead of jumping back to 3.
      const int32_t from = resume && pos->shapeLink > 0 && pos->shapeLink < n ? pos->shapeLink : 0;
      int32_t found = -1;
      for (int32_t s = from; s < n && found < 0; ++s)
        if (matches(s)) found = s;
      if (resume)
        for (int32_t s = 0; s < from && found < 0; ++s)
          if (matches(s)) found = s;
      if (found < 0) return -1;
      pos->shapeLink = found;
    } else if (radius == -2) {
      int32_t s = 0;
      while (s < n && Read(rd, s, cuts) < 1) ++s;
      if (s >= n) return -1;
      pos->shapeLink = s;
      at = {route->segments[0].startX, route->segments[0].startY};
    } else {
      searched = true;
    }
  } else {
    at = *point;
    searched = true;
  }
  if (searched) {
    int32_t ux = 0, uy = 0;
    if (tmq_geo_LatScale(at.x, at.y, &ux, &uy) != 0) return 1;
    const int64_t r = radius == 0 ? 1 : radius;
    const int64_t dx = ux * r, dy = uy * r;
    const int64_t sq = dx * dx + dy * dy;
    // Half the side of the search square is the diagonal of the scaled radius: factors 3 and 4
    // with radius 10 give 30 and 40, hence 50. The cap for the 32-bit root limits it to 46340.
    const int32_t half = tmq_geo_ISqrt(static_cast<int32_t>(sq > INT32_MAX ? INT32_MAX : sq));
    const TmqMapRect box{Widen(at.x, -half), Widen(at.y, -half), Widen(at.x, half), Widen(at.y, half)};
    int32_t start = 0;
    // Starting at the vehicle's place keeps stretches of the route before it from winning.
    if (locate) tmq_tile_LocateVehicleOnRoute(d, route, &start, nullptr, nullptr, nullptr);
    pos->distance = -1;
    bool haveBest = false, accepted = false;
    double best = 0;
    int32_t after = 0;
    for (int32_t s = start < 0 ? 0 : start; s < n; ++s) {
      if (accepted && ++after > kLinksAfterHit) break;
      const int32_t count = Read(rd, s, cuts);
      if (count < 2) continue;
      TmqMapRect lb = tmq_tile_ShapePointsBox(rd->points, count);
      lb = {Widen(lb.xmin, -kBoxMarginX), Widen(lb.ymin, -kBoxMarginY), Widen(lb.xmax, kBoxMarginX),
            Widen(lb.ymax, kBoxMarginY)};
      if (!tmq_geo_RectsOverlap(&lb, &box)) continue;
      for (int32_t i = 0; i + 1 < count; ++i) {
        const TmqShapePoint &a = rd->points[i], &c = rd->points[i + 1];
        if (!tmq_geo_RectIntersectsSegment(box.xmin, box.ymin, box.xmax, box.ymax, a.x, a.y, c.x, c.y)) continue;
        int32_t fx = 0, fy = 0;
        double dist = 0;
        tmq_geo_NearestOnSegment(at.x, at.y, a.x, a.y, c.x, c.y, &fx, &fy, &dist);
        // Of equal distances the earlier segment stays. `best` also takes in segments that then
        // fail the radius test.
        if (haveBest && !(dist < best)) continue;
        haveBest = true;
        best = dist;
        const double metres = tmq_geo_MapDistance(at.x, at.y, fx, fy);
        // With a radius of 10, a foot 9.5 metres away still counts and one at 9.6 does not.
        if (metres + 0.5 <= radius) {
          accepted = true;
          pos->shapeLink = s;
          pos->x = fx;
          pos->y = fy;
          pos->pointIndex = i;
          pos->distance = Round(metres);
          pos->flags = (pos->flags & ~kRoutePositionStateMask) | kRoutePositionFound;
        }
      }
    }
    if (!accepted) return 1;
  }
  // A position chosen by link instead of by search has no foot point yet.
  if ((pos->flags & kRoutePositionStateMask) != kRoutePositionFound) {
    if (pos->shapeLink < 0 || pos->shapeLink >= n) return -1;
    if (Read(rd, pos->shapeLink, cuts) >= 2) ProjectOnto(rd, at, pos);
  }
  tmq_tile_RouteLinkOfShapeLink(b, pos->shapeLink, &pos->routeLink);
  tmq_tile_SegmentOfRouteLink(route, pos->routeLink, &pos->segment, &pos->linkInSegment);
  return 0;
}

// Building, binding and searching happen under one lock, so the reader works on the buffer just
// checked. Without an area a temporary block serves the reader and no cut records are passed on.
// The returns before the lock leave *pos untouched.
int32_t tmq_tile_ProjectPointOnRoute(TmqRouteDisplay* d, const TmqMapPoint* point, int32_t radius, int locate,
                                     TmqRoutePosition* pos, void* area) {
  if (pos == nullptr || d == nullptr || d->shapes == nullptr || d->shapes->size == 0) return -10;
  if (d->route == nullptr || d->route->state != 1) return -1;
  void* block = area;
  const bool own = block == nullptr;
  if (own && (block = tmq_dal_alloc(kRoutePointBufferBytes)) == nullptr) return 3;
  tmq_tile_RouteLock(d);
  *pos = TmqRoutePosition{};
  TmqRouteShapeReader rd;
  int32_t rc = 0;
  if (static_cast<int8_t>(d->shapes->built) < 1 && d->buildShapes != nullptr) rc = d->buildShapes(d);
  if (rc == 0 && d->shapes->recordCount == 0) rc = -1;
  if (rc == 0) rc = tmq_tile_BindShapeReader(d, &rd, 0, block, false);
  if (rc == 0)
    rc = tmq_tile_FindRoutePosition(d, &rd, point, radius, locate, pos,
                                    own ? nullptr : tmq_tile_GetRouteCutRecords(area));
  tmq_tile_RouteUnlock(d);
  if (own) tmq_dal_free(block);
  return rc;
}

// Steps to the link after (*segment, *link) and returns its index counted over all legs; -2 in
// both starts the walk. Legs without links are skipped: with legs of 2, 0 and 3 links, (0, 1)
// leads to (2, 0) and index 2.
int32_t tmq_tile_NextRouteLink(const TmqRouteHolderView* route, int16_t* segment, int16_t* link) {
  if (route == nullptr || route->segments == nullptr || segment == nullptr || link == nullptr) return -1;
  if (*segment == -2) *segment = 0;
  if (*link == -2) *link = -1;
  int32_t seg = *segment, l = *link + 1;
  while (seg < route->segmentCount && l >= route->segments[seg].LinkCount()) {
    ++seg;
    l = 0;
  }
  if (seg >= route->segmentCount) return -1;
  *segment = static_cast<int16_t>(seg);
  *link = static_cast<int16_t>(l);
  int32_t index = l;
  for (int32_t i = 0; i < seg; ++i) index += route->segments[i].LinkCount();
  // If the legs count more links than the route holds, the walk ends here, with the place already
  // moved on.
  return index < route->linkCount ? index : -1;
}

// Gives the distance to the end of shape link k. Slot 0 of the window belongs to shape link
// `first`; -1 marks a slot not computed yet, -2 one that failed and is not tried again while it
// stays in the window.
int32_t tmq_tile_CalcRouteDistance(TmqRouteShapeReader* rd, TmqRouteCutRecord* cuts, TmqRouteDistanceCache* window,
                                   int32_t k) {
  if (rd == nullptr || window == nullptr || rd->shapes == nullptr || k < 0) return -2;
  int32_t* w = window->words;
  int32_t& first = w[kRouteDistanceFirst];
  int32_t& last = w[kRouteDistanceLast];
  if (first == -1 || last == -1) {
    for (int32_t i = 0; i < kRouteDistanceSpan; ++i) w[i] = -1;
    first = k;
    last = k + kRouteDistanceSpan - 1;
  } else if (k < first) {
    const int32_t d = first - k;
    if (d >= kRouteDistanceSpan) {
      for (int32_t i = 0; i < kRouteDistanceSpan; ++i) w[i] = -1;
    } else {
      // Copies from the top down because source and target overlap. If the span were 4, with first
      // 10 and k 8, the values of 10 and 11 would move from slots 0 and 1 to 2 and 3.
      for (int32_t i = kRouteDistanceSpan - 1; i >= d; --i) w[i] = w[i - d];
      for (int32_t i = 0; i < d; ++i) w[i] = -1;
    }
    first = k;
    last = k + kRouteDistanceSpan - 1;
  } else if (k > last) {
    const int32_t d = k - last;
    if (d >= kRouteDistanceSpan) {
      for (int32_t i = 0; i < kRouteDistanceSpan; ++i) w[i] = -1;
    } else {
      for (int32_t i = 0; i + d < kRouteDistanceSpan; ++i) w[i] = w[i + d];
      for (int32_t i = kRouteDistanceSpan - d; i < kRouteDistanceSpan; ++i) w[i] = -1;
    }
    // k takes the last slot, so on a forward walk its predecessors stay at hand for the shortcut
    // below.
    first = k - (kRouteDistanceSpan - 1);
    last = k;
  }
  int32_t& slot = w[k - first];
  if (slot != -1) return slot;
  const TmqShapeLinkEntry* parts = tmq_tile_RoutePartsOf(rd->shapes);
  const bool holds = rd->routeLink >= 0 && rd->routeLink < rd->shapes->linkEntries &&
                     k >= parts[rd->routeLink].firstRecord &&
                     k < parts[rd->routeLink].firstRecord + parts[rd->routeLink].recordCount;
  if (!holds) {
    tmq_tile_RouteLinkOfShapeLink(rd->shapes, k, &rd->routeLink);
    tmq_tile_SegmentOfRouteLink(rd->route, rd->routeLink, &rd->segment, &rd->linkInSegment);
  }
  if (rd->routeLink < 0 || rd->segment < 0 || rd->linkInSegment < 0) {
    slot = -2;
    return -2;
  }
  // The reader's place may move while shape links are read: keep the target's.
  const int32_t targetLink = rd->routeLink;
  const int16_t targetSegment = rd->segment, targetInSegment = rd->linkInSegment;
  int64_t sum = 0;
  int16_t seg = -2, l = -2;
  for (int32_t index = tmq_tile_NextRouteLink(rd->route, &seg, &l); index >= 0;
       index = tmq_tile_NextRouteLink(rd->route, &seg, &l)) {
    if (seg > targetSegment || (seg == targetSegment && l >= targetInSegment)) break;
    int64_t len = rd->route->linkLengths != nullptr && index < rd->route->linkCount ? rd->route->linkLengths[index] : 0;
    if (cuts != nullptr) {
      // Parts of a link outside the leg do not count: links of 100 and 200 metres with 30 cut off
      // at the start of the first add up to 270.
      const TmqRouteCutRecord& c = cuts[seg];
      if ((c.flags & kCutStartValid) != 0 && c.startLink == index) len -= c.startMetres;
      if ((c.flags & kCutEndValid) != 0 && c.endLink == index) len -= c.endMetres;
    }
    sum += len;
  }
  const int32_t firstShape = parts[targetLink].firstRecord;
  double measured = 0;
  int32_t from = firstShape;
  // Within a route link the cached end of k - 1 replaces the sum and only k is measured. The first
  // shape link of a route link uses the stored lengths instead, so measuring errors do not build
  // up from link to link. Rounding happens per step: 270 with shapes of 40.2 and 50.4 gives 310,
  // then 360, but 361 when both are measured in one go.
  if (k > firstShape && k - 1 >= first && w[k - 1 - first] >= 0) {
    sum = w[k - 1 - first];
    from = k;
  }
  for (int32_t s = from; s <= k; ++s) {
    const int32_t n = Read(rd, s, cuts);
    if (n >= 2) measured += Length(rd->points, n);
  }
  const int32_t value = static_cast<int32_t>(sum + Round(measured));
  w[k - first] = value;
  return value;
}

int32_t tmq_tile_GetRouteDistance(TmqRouteShapeReader* rd, TmqRouteCutRecord* cuts, TmqRouteDistanceCache* window,
                                  int32_t shapeLink) {
  return tmq_tile_CalcRouteDistance(rd, cuts, window, shapeLink);
}

// Returns 0 in every case; *shapeLink of -1 tells that nothing was found, and *distance is then
// unchanged. The first shape link ending at or past the distance wins: with ends at 40, 90 and
// 150, a distance of 100 gives link 2, *distance 150 and *length 60.
int32_t tmq_tile_FindShapeLinkAtDistance(TmqRouteDisplay* d, int32_t* distance, int32_t* shapeLink, int32_t* length,
                                         void* area) {
  if (shapeLink) *shapeLink = -1;
  if (d == nullptr || distance == nullptr || area == nullptr || d->shapes == nullptr) return 0;
  tmq_tile_RouteLock(d);
  TmqRouteShapeReader rd;
  if (tmq_tile_BindShapeReader(d, &rd, 0, area, false) == 0) {
    TmqRouteCutRecord* cuts = tmq_tile_GetRouteCutRecords(area);
    TmqRouteDistanceCache* window = tmq_tile_GetRouteDistanceCache(area);
    const int32_t n = ShapeCount(d->shapes);
    int32_t previous = 0;
    for (int32_t s = 0; s < n; ++s) {
      const int32_t at = tmq_tile_CalcRouteDistance(&rd, cuts, window, s);
      // A link without a distance is passed over and `previous` kept, so the next link's length
      // covers both.
      if (at < 0) continue;
      if (at >= *distance) {
        *distance = at;
        if (shapeLink) *shapeLink = s;
        if (length) *length = at - previous;
        break;
      }
      previous = at;
    }
  }
  tmq_tile_RouteUnlock(d);
  return 0;
}
