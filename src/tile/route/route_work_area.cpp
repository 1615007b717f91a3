// The route work area (point buffer, route position, distance window, segment
// cut records), its clearing under the host lock, and the vehicle's place on
// the route: shape link, route link, segment and link in the segment.
#include <cstring>

#include "dal/road_network.h"
#include "tile/renderer.h"
#include "tile/route/route.h"

namespace {

// The three services count as one set: if one is missing, no lock is created or taken.
bool HasLockServices(const TmqRouteDisplay* d) {
  const TmqTileRenderer* r = d != nullptr ? d->renderer : nullptr;
  return r != nullptr && r->services.createLock != nullptr && r->services.enterLock != nullptr &&
         r->services.leaveLock != nullptr;
}

uint8_t* Bytes(void* area) { return static_cast<uint8_t*>(area); }

// The route link at which the current leg starts, and the number of completed
// leading legs.
void CurrentLeg(const TmqRouteHolderView* route, int32_t* firstLink, int32_t* doneLegs) {
  // The count stops at the first leg not completed. With legs of 4, 3 and 5 links and the first
  // two completed, the results are link 7 and 2 legs. When all are completed, the link is one past
  // the route's last.
  int32_t c = 0, i = 0;
  if (route != nullptr && route->segments != nullptr)
    for (; i < route->segmentCount && route->segments[i].Completed(); ++i) c += route->segments[i].LinkCount();
  *firstLink = c;
  *doneLegs = i;
}

// A link outside the table gives 0, which covers the one-past-the-end link that CurrentLeg returns
// for a finished route.
int32_t FirstShapeOf(const TmqShapeBufferHeader* b, int32_t routeLink) {
  if (routeLink < 0 || routeLink >= b->linkEntries) return 0;
  return tmq_tile_RoutePartsOf(b)[routeLink].firstRecord;
}

}  // namespace

// With null points the engine gets a count of 0 instead of the caller's, so the heights can be
// asked for alone and the caller's count stays untouched.
int tmq_tile_DalLinkShape(int32_t link, int32_t cellId, int32_t kind, TmqMapPoint* points, int32_t* count,
                          int16_t* startHeight, int16_t* endHeight) {
  int32_t none = 0;
  return tmq_dal_get_link_shape(link, cellId, kind, points, points != nullptr ? count : &none, startHeight, endHeight,
                                nullptr, nullptr, nullptr, nullptr);
}

// The XOR must leave something over, so the directions have to differ in this encoding. With the
// vehicle's bit set, a record whose direction bits are exactly bit 16 does not match; with it
// clear, the record needs some direction bit set.
bool tmq_tile_IsVehicleShapeLink(const TmqRouteVehicle& v, const TmqShapeRecord& r) {
  const uint32_t vehicleDir = (v.state & kVehicleDirectionBit) != 0 ? 1u << 16 : 0u;
  return static_cast<int32_t>(r.linkRef) == v.cellId && (r.word1 & 0xFFFFu) == v.link &&
         ((r.word1 & kShapeDirectionBits) ^ vehicleDir) != 0;
}

// Does nothing without a lock or its services. The unlock repeats the same test, so neither
// hostLock nor the services may change between the two calls.
void tmq_tile_RouteLock(TmqRouteDisplay* d) {
  if (HasLockServices(d) && d->hostLock != nullptr) d->renderer->services.enterLock(d->hostLock);
}
void tmq_tile_RouteUnlock(TmqRouteDisplay* d) {
  if (HasLockServices(d) && d->hostLock != nullptr) d->renderer->services.leaveLock(d->hostLock);
}

// The cut records come last, so the fixed part ends at kRouteCutOffset and just the tail grows
// with count. A negative count gives the fixed part alone.
size_t tmq_tile_RouteWorkAreaSize(int32_t count) {
  return static_cast<size_t>(count < 0 ? 0 : count) * sizeof(TmqRouteCutRecord) + kRouteCutOffset;
}

// The area must hold at least tmq_tile_RouteWorkAreaSize(count) bytes. With a null display it is
// still cleared, but without a lock.
void tmq_tile_InitRouteWorkArea(TmqRouteDisplay* d, void* area, int32_t count) {
  if (area == nullptr) return;
  if (d != nullptr) {
    d->workArea = area;
    // The lock is made before it is first taken below, and a later call keeps the existing one.
    if (d->hostLock == nullptr && HasLockServices(d)) d->hostLock = d->renderer->services.createLock();
  }
  tmq_tile_RouteLock(d);
  std::memset(area, 0, tmq_tile_RouteWorkAreaSize(count));
  int32_t* words = tmq_tile_GetRouteDistanceCache(area)->words;
  // This must follow the memset, which would turn the -1 marks back into 0.
  for (int32_t i = 0; i < kRouteDistanceWords; ++i) words[i] = -1;
  tmq_tile_RouteUnlock(d);
}

// With a null record the caller gets a pointer into the area itself and no lock is taken;
// otherwise it gets a copy made under the lock.
TmqRoutePosition* tmq_tile_GetRoutePartRecord(TmqRouteDisplay* d, void* area, TmqRoutePosition* record) {
  if (area == nullptr) return nullptr;
  auto* own = reinterpret_cast<TmqRoutePosition*>(Bytes(area) + kRoutePositionOffset);
  if (record == nullptr) return own;
  tmq_tile_RouteLock(d);
  std::memcpy(record, own, sizeof(*record));
  tmq_tile_RouteUnlock(d);
  return record;
}

TmqRouteDistanceCache* tmq_tile_GetRouteDistanceCache(void* area) {
  return area != nullptr ? reinterpret_cast<TmqRouteDistanceCache*>(Bytes(area) + kRouteDistanceOffset) : nullptr;
}

TmqRouteCutRecord* tmq_tile_GetRouteCutRecords(void* area) {
  return area != nullptr ? reinterpret_cast<TmqRouteCutRecord*>(Bytes(area) + kRouteCutOffset) : nullptr;
}

void tmq_tile_RouteLinkOfShapeLink(const TmqShapeBufferHeader* b, int32_t s, int32_t* routeLink) {
  if (routeLink == nullptr) return;
  *routeLink = -1;
  if (b == nullptr) return;
  const int32_t n = b->linkEntries;
  const TmqShapeLinkEntry* parts = tmq_tile_RoutePartsOf(b);
  for (int32_t i = 0; i < n; ++i) {
    // The last entry is tested first, so parts[i + 1] is never read past the table. With first
    // records 0, 4 and 9, shape link 6 belongs to route link 1, and 30 falls to the last one, 2.
    if (i == n - 1 || s < parts[i + 1].firstRecord) {
      *routeLink = i;
      return;
    }
  }
}

void tmq_tile_SegmentOfRouteLink(const TmqRouteHolderView* route, int32_t r, int16_t* segment, int16_t* linkInSegment) {
  if (segment) *segment = -1;
  if (linkInSegment) *linkInSegment = -1;
  if (route == nullptr || route->segments == nullptr || r < 0) return;
  int64_t before = 0;
  for (int32_t i = 0; i < route->segmentCount; ++i) {
    const int64_t after = before + route->segments[i].LinkCount();
    // With segments of 4, 3 and 5 links, route link 5 is link 1 of segment 1. A segment without
    // links can never match, and a link past the end leaves both outputs at -1.
    if (r < after) {
      if (segment) *segment = static_cast<int16_t>(i);
      if (linkInSegment) *linkInSegment = static_cast<int16_t>(r - before);
      return;
    }
    before = after;
  }
}

// The return value is 0 on every path; the answer is in the outputs, which start at 0 and stay
// there when no place is found.
int32_t tmq_tile_LocateVehicleOnRoute(TmqRouteDisplay* d, const TmqRouteHolderView* route, int32_t* shapeLink,
                                      int32_t* routeLink, int16_t* segment, int16_t* linkInSegment) {
  if (shapeLink) *shapeLink = 0;
  if (routeLink) *routeLink = 0;
  const bool legOut = segment != nullptr && linkInSegment != nullptr;
  if (legOut) *segment = *linkInSegment = 0;
  if (d == nullptr) return 0;
  if (d->PassedMode() == 0 && shapeLink == nullptr) return 0;
  // This takes the lock itself, so the search below, which already holds it, writes the field
  // directly.
  auto store = [&](int32_t value) {
    tmq_tile_RouteLock(d);
    d->vehicleShapeLink = value;
    tmq_tile_RouteUnlock(d);
  };
  const TmqRouteVehicle& v = d->vehicle;
  if (route != nullptr && route->segments != nullptr && route->segmentCount > 0 && v.x == route->segments[0].startX &&
      v.y == route->segments[0].startY) {
    store(0);
    return 0;
  }
  const TmqShapeBufferHeader* b = d->shapes;
  if (b == nullptr || static_cast<int8_t>(b->built) < 1) {
    store(0);
    return 0;
  }
  int32_t legLink = 0, doneLegs = 0;
  CurrentLeg(route, &legLink, &doneLegs);
  if (v.OnRoute()) {
    tmq_tile_RouteLock(d);
    int32_t e = d->vehicleShapeLink;
    const int32_t legStart = FirstShapeOf(b, legLink);
    // The search starts at the last known place, but not before the current leg, so a road the
    // route uses twice is found at its later pass. With e = 12 and 40 records it tries 12 to 39,
    // then 0 to 11.
    if (e < legStart) e = legStart;
    const int32_t n = static_cast<int32_t>(b->recordCount);
    const TmqShapeRecord* recs = tmq_tile_ShapeRecordsOf(b);
    auto matches = [&](int32_t s) { return tmq_tile_IsVehicleShapeLink(v, recs[s]); };
    int32_t found = -1;
    if (recs != nullptr) {
      for (int32_t s = e < 0 ? 0 : e; s < n && found < 0; ++s)
        if (matches(s)) found = s;
      for (int32_t s = 0; s < e && s < n && found < 0; ++s)
        if (matches(s)) found = s;
    }
    d->vehicleShapeLink = found < 0 ? 0 : found;
    tmq_tile_RouteUnlock(d);
    if (found < 0) return 0;
    if (shapeLink) *shapeLink = found;
    int32_t r = -1;
    tmq_tile_RouteLinkOfShapeLink(b, found, &r);
    if (routeLink) *routeLink = r;
    if (legOut) tmq_tile_SegmentOfRouteLink(route, r, segment, linkInSegment);
    return 0;
  }
  // Off the route in this mode, the vehicle is put at the start of the current leg, so the
  // completed legs still count as passed.
  if (d->PassedMode() == 2) {
    if (segment) *segment = static_cast<int16_t>(doneLegs);
    const int32_t first = FirstShapeOf(b, legLink);
    store(first);
    if (shapeLink) *shapeLink = first;
    if (routeLink) *routeLink = legLink;
    return 0;
  }
  store(0);
  return 0;
}
