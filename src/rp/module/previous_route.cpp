// The previous route.
#include "rp/module/previous_route.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/routes.h"
#include "rp/module/avoid_items.h"
#include "rp/module/catalog_routes.h"
#include "rp/module/params_file.h"
#include "rp/module/stored_forms.h"
#include "rp/record/route_layout.h"
#include "userdata/route.h"
#include "util/byte_io.h"

namespace {

// Keeps one earlier route in memory and in a file, so that it can be compared with the current
// route, shown in its place or brought back. Saving copies the route, request and plan points out
// of the module state and writes them as a reference record; the other operations first load that
// record when nothing is held in memory. Showing and restoring exchange routes with the live store
// under the guidance lock and then announce the change. While the earlier route is shown, the new
// one waits in this object, so the comparison has to pick its source by the shown mark. Restoring
// ends by dropping both the object and its file.
TmqPreviousRoute g_previous;

// A link is identified by cell and link together; the node position serves only to grow the
// difference box.
struct LinkRef {
  uint32_t cell;
  int16_t link;
  int32_t x, y;
};

// Lists the links in driving order by walking the segments, so that two routes can be compared
// link by link whatever their segment division.
std::vector<LinkRef> links_of(const TmqRouteStore& r) {
  std::vector<LinkRef> out;
  for (int32_t g = 0; g < r.head.segmentCount; ++g) {
    const TmqRouteSegment& seg = r.segments[g];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) {
      const TmqRouteLink& l = r.links[seg.firstLink + k];
      out.push_back({l.cellId, l.linkIndex, l.nodeX, l.nodeY});
    }
  }
  return out;
}

// The tenths are summed first and divided once, so rounding does not build up: three links of 15
// give 45 / 10 = 4 seconds, where dividing each would give 3. The sums are 64-bit and narrowed at
// the end.
void measure(const TmqRouteStore& r, int32_t* metres, int32_t* seconds) {
  int64_t m = 0, t = 0;
  for (int32_t i = 0; i < r.linksUsed; ++i) {
    m += tmq_rp_LinkLength(r.links[i]);
    t += tmq_rp_LinkTravelTime(r.links[i]);
  }
  *metres = static_cast<int32_t>(m);
  *seconds = static_cast<int32_t>(t / 10);
}

// The catalogue kind sits in the record's two route-option bits.
constexpr int kRefKindShift = 23;
// Two bits, so kinds 0 to 3 fit. Kind 2 is stored as 2 << 23 = 0x1000000 and read back by the same
// shift and mask.
constexpr uint32_t kRefKindMask = 3;

// Writes the kept route to its file; a route the file cannot take leaves no
// older one behind to come back in its place.
void write_previous_file() {
  TmqReferenceRoute record;
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  // The null test must stay first, as the save reads the point limit from the state. Any of the
  // three failures leads to the removal of the file.
  if (s == nullptr || !tmq_hc_rp_PreviousToReference(g_previous, &record) ||
      tmq_ud_or_SaveParams(record, s->pointLimit) != 0)
    tmq_ud_or_Remove();
}

// The array starts zeroed, so bytes the writer does not set are stored as 0.
template <size_t N>
std::array<uint8_t, N> plan_point_bytes(const TmqPlanPoint& p, bool marks) {
  std::array<uint8_t, N> out{};
  tmq_hc_rp_WritePlanPoint(out.data(), p, marks);
  return out;
}

// The live store's callbacks are copied to the incoming route before the swap; otherwise the
// listeners would leave with the outgoing route.
void swap_route(TmqHcRpState* s, TmqRouteStore* other) {
  for (int k = 0; k < 4; ++k) other->changedCallbacks[k] = s->store.changedCallbacks[k];
  std::swap(s->store, *other);
}

}  // namespace

TmqPreviousRoute* tmq_hc_rp_GetPrevious() { return &g_previous; }

void tmq_hc_rp_ResetPrevious() {
  g_previous = TmqPreviousRoute{};
  tmq_ud_or_Remove();
}

// Builds the record in a local and moves it out at the very end, so a false return leaves the
// target untouched.
bool tmq_hc_rp_PreviousToReference(const TmqPreviousRoute& p, TmqReferenceRoute* out) {
  if (out == nullptr || !p.saved) return false;
  TmqReferenceRoute r;
  r.flags = kRefValid | kRefPointListsKept | (p.planType & kRefSchemeMask);
  if (p.catalog) r.flags |= kRefCatalogRoute | ((uint32_t{p.catalogKind} & kRefKindMask) << kRefKindShift);
  if (tmq_rp_HasFlaggedLinkAhead(&p.route)) r.flags |= kRefMarkedLink;
  r.distance = p.savedDistance;
  r.time = p.savedTime;
  r.value1 = p.waypointCount;
  r.value2 = p.avoidCount;
  tmq_hc_rp_WriteRequestHead(r.request.data(), p.request);
  // Bounded by the item array as well as the count, so a count above the array's size cannot read
  // past it.
  for (int32_t i = 0; i < p.request.avoidCount && i < static_cast<int32_t>(p.request.items.size()); ++i) {
    r.entries.emplace_back();
    tmq_hc_rp_WriteAvoidItem(r.entries.back().data(), p.request.items[i]);
  }
  for (const TmqRequestPoint& q : p.request.points) {
    r.points.emplace_back();
    tmq_hc_rp_WriteRequestPoint(r.points.back().data(), q);
  }
  for (const TmqLinkPenalty& q : p.request.penalties) {
    r.items.emplace_back();
    tmq_hc_rp_WriteLinkPenalty(r.items.back().data(), q);
  }
  // All waypoint slots are written, used or not, and the count goes separately in value1. Slot
  // positions therefore survive the round trip.
  for (const TmqPlanPoint& w : p.waypoints) r.list1.push_back(plan_point_bytes<kRefListRecordSize>(w, true));
  for (const TmqPlanPoint& a : p.avoidPoints) r.list2.push_back(plan_point_bytes<kRefListRecordSize>(a, false));
  r.ends = {plan_point_bytes<kRefListRecordSize>(p.start, false),
            plan_point_bytes<kRefListRecordSize>(p.destination, false)};
  // A catalogue route lives in the backed-up data file of its kind.
  if (!p.catalog) {
    if (p.route.valid == 0) return false;
    // The size is asked for first, and a route above the capacity is refused here, because the
    // loader offers a buffer of just that capacity.
    const int64_t need = tmq_rp_ExportSize(p.route.head.segmentCount, p.route.linksUsed);
    if (need <= 0 || need > kPreviousExportCapacity) return false;
    r.exportArea.assign(static_cast<size_t>(need), 0);
    TmqRoute head;
    if (tmq_rp_ExportRoute(&p.route, &head, r.exportArea.data(), need) != kRpOk) return false;
    // The export area does not hold these four head fields; they go to the record's route head,
    // from which the import rebuilds its head.
    uint8_t* h = r.routeHead.data();
    wr_i16(h + route_head::kSegmentCount, head.segmentCount);
    wr_i16(h + route_head::kReserved2, head.reserved2);
    wr_u32(h + route_head::kPlanFlags, head.planFlags);
    wr_u32(h + route_head::kReserved8, head.reserved8);
  }
  *out = std::move(r);
  return true;
}

// Everything is read into a local that replaces the target only at the end, so each unreadable
// return leaves the target as it was.
int32_t tmq_hc_rp_PreviousFromReference(const TmqReferenceRoute& r, TmqPreviousRoute* p) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || p == nullptr || (r.flags & kRefValid) == 0) return kPreviousUnreadable;
  TmqPreviousRoute q;
  q.saved = true;
  q.planType = static_cast<uint8_t>(r.flags & kRefSchemeMask);
  q.catalog = (r.flags & kRefCatalogRoute) != 0;
  q.catalogKind = static_cast<uint8_t>((r.flags >> kRefKindShift) & kRefKindMask);
  q.savedDistance = r.distance;
  q.savedTime = r.time;
  // The request, its counts against what was read and what this module holds.
  q.request = s->request;
  int16_t points = 0, avoids = 0, penalties = 0;
  tmq_hc_rp_ReadRequestHead(r.request.data(), &q.request, &points, &avoids, &penalties);
  // Each count must fit both the records actually read and this module's limit: a head that claims
  // 5 points with 4 point records is refused before any indexing.
  if (points < 0 || points > static_cast<int32_t>(r.points.size()) || points > s->pointLimit || avoids < 0 ||
      avoids > static_cast<int32_t>(r.entries.size()) || avoids > static_cast<int32_t>(q.request.items.size()) ||
      penalties < 0 || penalties > static_cast<int32_t>(r.items.size()) || penalties > kLinkPenaltyCapacity)
    return kPreviousUnreadable;
  std::fill(q.request.items.begin(), q.request.items.end(), TmqAvoidItem{});
  for (int16_t i = 0; i < avoids; ++i) q.request.items[i] = tmq_hc_rp_ReadAvoidItem(r.entries[i].data(), false);
  q.request.avoidCount = avoids;
  q.request.points.clear();
  for (int16_t i = 0; i < points; ++i) q.request.points.push_back(tmq_hc_rp_ReadRequestPoint(r.points[i].data()));
  q.request.penalties.clear();
  for (int16_t i = 0; i < penalties; ++i) q.request.penalties.push_back(tmq_hc_rp_ReadLinkPenalty(r.items[i].data()));
  // The plan points: both lists in this module's slots, the start and the
  // destination with their names (from the request when the file has none).
  if (r.list1.size() > s->waypoints.size() || r.list2.size() > s->avoidPoints.size() || r.value1 < 0 ||
      r.value1 > static_cast<int16_t>(r.list1.size()) || r.value2 < 0 ||
      r.value2 > static_cast<int16_t>(r.list2.size()))
    return kPreviousUnreadable;
  // The lists get the module's full slot count, as restoring assigns them whole to the state; a
  // shorter stored list leaves empty slots at the end.
  q.waypoints.assign(s->waypoints.size(), TmqPlanPoint{});
  q.avoidPoints.assign(s->avoidPoints.size(), TmqPlanPoint{});
  for (size_t i = 0; i < r.list1.size(); ++i) q.waypoints[i] = tmq_hc_rp_ReadPlanPoint(r.list1[i].data(), true);
  for (size_t i = 0; i < r.list2.size(); ++i) q.avoidPoints[i] = tmq_hc_rp_ReadPlanPoint(r.list2[i].data(), false);
  q.waypointCount = r.value1;
  q.avoidCount = r.value2;
  if (r.ends.size() == kRefEndCount) {
    q.start = tmq_hc_rp_ReadPlanPoint(r.ends[0].data(), false);
    q.destination = tmq_hc_rp_ReadPlanPoint(r.ends[1].data(), false);
  } else {
    // The fallback takes positions only: the start from the request head and the destination from
    // the last request point. With no request points the destination keeps its default.
    q.start.x = q.request.startX, q.start.y = q.request.startY;
    if (!q.request.points.empty()) q.destination.x = q.request.points.back().x, q.destination.y = q.request.points.back().y;
  }
  if (!q.catalog) {
    const uint8_t* h = r.routeHead.data();
    TmqRoute head;
    head.segmentCount = rd_i16(h + route_head::kSegmentCount);
    head.reserved2 = rd_i16(h + route_head::kReserved2);
    head.planFlags = rd_u32(h + route_head::kPlanFlags);
    head.reserved8 = rd_u32(h + route_head::kReserved8);
    // The store must be set up with this module's waypoint limit before the import fills it.
    tmq_rp_InitRouteStore(&q.route, s->store.waypointLimit);
    if (tmq_rp_ImportRoute(&q.route, &head, r.exportArea.data(), static_cast<int64_t>(r.exportArea.size())) != kRpOk ||
        q.route.valid == 0)
      return kPreviousUnreadable;
  }
  *p = std::move(q);
  return 0;
}

int32_t tmq_hc_rp_LoadPreviousRoute() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return -1;
  // A route held in memory wins, and the file is not read again.
  if (g_previous.saved) return 0;
  TmqReferenceRoute record;
  record.exportArea.assign(static_cast<size_t>(kPreviousExportCapacity), 0);
  record.list2Capacity = static_cast<int32_t>(s->avoidPoints.size());
  // Asked before the load, so a failed load can be told apart: 202 when a file was there, -1 when
  // there was none.
  const bool present = tmq_ud_or_Exists();
  if (tmq_ud_or_LoadParams(&record, static_cast<int32_t>(s->request.items.size()), s->pointLimit) != 1)
    return present ? kPreviousUnreadable : -1;
  return tmq_hc_rp_PreviousFromReference(record, &g_previous);
}

bool tmq_hc_rp_DifferenceBox(const TmqRouteStore& saved, const TmqRouteStore& current, TmqMapRect* box,
                             TmqMapPoint* centre) {
  if (saved.valid == 0 || current.valid == 0) return false;
  const std::vector<LinkRef> a = links_of(saved), b = links_of(current);
  if (a.empty() || b.empty()) return false;
  // Starts inside out, so the first point grown sets all four sides.
  TmqMapRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  auto grow = [&r](int32_t x, int32_t y) {
    r.xmin = std::min(r.xmin, x), r.ymin = std::min(r.ymin, y);
    r.xmax = std::max(r.xmax, x), r.ymax = std::max(r.ymax, y);
  };
  auto same = [](const LinkRef& p, const LinkRef& q) { return p.cell == q.cell && p.link == q.link; };
  size_t front = 0;
  while (front < a.size() && front < b.size() && same(a[front], b[front])) ++front;
  if (front >= a.size() || front >= b.size()) {
    // One route is the other with a tail: the whole current route.
    for (const LinkRef& l : b) grow(l.x, l.y);
  } else {
    // Trims the shared tail but leaves at least one link of each route. With saved A B C D and
    // current A X Y D, front is 1 and both ends drop to 3, leaving B C and X Y.
    size_t ea = a.size(), eb = b.size();
    while (ea > front + 1 && eb > front + 1 && same(a[ea - 1], b[eb - 1])) --ea, --eb;
    for (size_t i = front; i < ea; ++i) grow(a[i].x, a[i].y);
    // Goes one link past the differing part of the current route where there is one, so the box
    // takes in the first link after the routes rejoin, D in the example.
    for (size_t i = front; i < std::min(eb + 1, b.size()); ++i) grow(b[i].x, b[i].y);
  }
  // The eighth itself, not the full width, is compared with one degree, and each axis is decided
  // alone. A width of 800 units gives 100 on each side, so 1000 in all. The 64-bit difference
  // cannot overflow for far-apart points.
  const int64_t ex = (int64_t{r.xmax} - r.xmin) >> 3, ey = (int64_t{r.ymax} - r.ymin) >> 3;
  if (ex < kTmqUnitsPerDegree) r.xmin = static_cast<int32_t>(r.xmin - ex), r.xmax = static_cast<int32_t>(r.xmax + ex);
  if (ey < kTmqUnitsPerDegree) r.ymin = static_cast<int32_t>(r.ymin - ey), r.ymax = static_cast<int32_t>(r.ymax + ey);
  *box = r;
  *centre = {static_cast<int32_t>((int64_t{r.xmin} + r.xmax) >> 1), static_cast<int32_t>((int64_t{r.ymin} + r.ymax) >> 1)};
  return true;
}

int32_t tmq_hc_rp_SavePreviousRoute() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if (s->store.valid != 1) {
    // No route is active but a set of alternatives is held: the set goes to
    // the multi-route backup instead.
    const bool held = std::any_of(s->schemes.begin(), s->schemes.end(),
                                  [](const TmqMultiRouteItem& r) { return (r.attributes & kSchemeValid) != 0; });
    return held || s->heldPlanType != 0 ? tmq_ud_mr_SaveBackup(s) : kPreviousNoRoute;
  }
  TmqPreviousRoute& p = g_previous;
  // Clearing first also drops the shown mark, the waiting route and the computed box, which
  // belonged to the former pair.
  p = TmqPreviousRoute{};
  p.planType = s->planType;
  p.route = s->store;
  p.request = s->request;
  p.start = s->start;
  p.destination = s->destination;
  p.waypoints = s->waypoints;
  p.avoidPoints = s->avoidPoints;
  p.waypointCount = s->waypointCount;
  p.avoidCount = s->avoidCount;
  measure(s->store, &p.savedDistance, &p.savedTime);
  // In catalogue mode the data file of the route's kind is kept beside it.
  p.catalogKind = static_cast<uint8_t>((s->avoidKind >> 6) & 3);
  p.catalog = (tmq_hc_GetCatalogMode() & 1) != 0;
  if (p.catalog) tmq_hc_rp_BackupDataFile(s, true);
  // Must be set before the file is written, since the conversion refuses an unsaved route. The
  // file's outcome is not returned: if it cannot be written, the route is still held in memory for
  // this run.
  p.saved = true;
  write_previous_file();
  return 0;
}

int32_t tmq_hc_rp_RestorePreviousRoute() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  TmqPreviousRoute& p = g_previous;
  if (const int32_t r = tmq_hc_rp_LoadPreviousRoute(); r != 0) return r;
  tmq_hc_rp_GuidanceLock();
  // A catalogue route read back from its file comes from the backed-up data
  // file of its kind; when that cannot be had, the current route stays.
  const bool fromCatalog = p.catalog && p.route.valid == 0;
  // The steps depend on their order: the file name is worked out first, then the backup is brought
  // back, then the route is read. The first failure skips the rest, drops the kept route and
  // releases the lock.
  if (fromCatalog && (tmq_hc_rp_GetDataFileName(p.request, p.catalogKind, s->dataFileName) != 0 ||
                      tmq_hc_rp_BackupDataFile(s, false) != 0 || tmq_hc_rp_ReloadCatalogRoute(s, p.request) != 0)) {
    tmq_hc_rp_ResetPrevious();
    tmq_hc_rp_GuidanceUnlock();
    return kPreviousUnreadable;
  }
  s->request = p.request;
  s->start = p.start;
  s->destination = p.destination;
  s->waypoints = p.waypoints;
  s->avoidPoints = p.avoidPoints;
  s->waypointCount = p.waypointCount;
  s->avoidCount = p.avoidCount;
  s->planType = s->heldPlanType = p.planType;
  if (!fromCatalog) {
    // A working copy, because the swap leaves the outgoing route in whatever it is given.
    TmqRouteStore route = p.route;
    swap_route(s, &route);
  }
  s->flags |= kRpfPointsChanged;
  // Comes after the request, points and route are all in place, so that listeners see one
  // consistent state.
  tmq_hc_rp_OnRouteChanged(s);
  tmq_hc_rp_SaveParamsFile(s);
  tmq_hc_rp_PushPlanSettings(s);
  tmq_hc_rp_RequestDigest(s->request, s->requestDigest);
  // Last use of the kept route, still under the lock. Its file goes too, so a second restore finds
  // nothing to bring back.
  tmq_hc_rp_ResetPrevious();
  tmq_hc_rp_GuidanceUnlock();
  return 0;
}

int32_t tmq_hc_rp_ShowPreviousRoute(int16_t show, uint8_t option) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  TmqPreviousRoute& p = g_previous;
  p.previousFirst = option != 0;
  // Asking for the state already in force ends here, before the lock; a second show would
  // otherwise overwrite the waiting new route with the emptied store.
  if (p.shown == (show != 0)) return kRpmNoChoice;
  if (tmq_hc_rp_LoadPreviousRoute() != 0) return kPreviousNothingSaved;
  tmq_hc_rp_GuidanceLock();
  if (show == 0) {
    // The new route returns with the live store's callbacks, and what the store held meanwhile is
    // dropped.
    swap_route(s, &p.current);
    p.current = TmqRouteStore{};
    p.shown = false;
  } else {
    // The copy must come before the clearing, as it is then the only place that holds the new
    // route.
    p.current = s->store;
    tmq_rp_ClearRoute(&s->store);
    p.shown = true;
  }
  tmq_hc_rp_OnRouteChanged(s);
  tmq_hc_rp_GuidanceUnlock();
  return 0;
}

int32_t tmq_hc_rp_IsPreviousShown() { return g_previous.shown ? 1 : 0; }

int32_t tmq_hc_rp_CompareWithPrevious(int32_t* d_dist, int32_t* d_time, int32_t* attrs, TmqMapRect* box,
                                      TmqMapPoint* centre) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  TmqPreviousRoute& p = g_previous;
  // The -1 default of savedDistance marks a route that was not measured, so no difference is
  // worked out from it.
  if (tmq_hc_rp_LoadPreviousRoute() != 0 || p.savedDistance < 0) return kPreviousNothingSaved;
  const TmqRouteStore& current = p.shown ? p.current : s->store;
  int32_t metres = 0, seconds = 0;
  measure(current, &metres, &seconds);
  // New minus kept, so a negative value means that the new route is shorter: 11500 against 12000
  // gives -500.
  if (d_dist != nullptr) *d_dist = metres - p.savedDistance;
  if (d_time != nullptr) *d_time = seconds - p.savedTime;
  // Bit 0 stands for the kept route and bit 1 for the new one, so 3 means that both have a flagged
  // link ahead.
  if (attrs != nullptr)
    *attrs = (tmq_rp_HasFlaggedLinkAhead(&p.route) ? 1 : 0) | (tmq_rp_HasFlaggedLinkAhead(&current) ? 2 : 0);
  if (box == nullptr || centre == nullptr) return 0;
  // A box once computed is kept by its own mark: a centre west of Greenwich
  // or south of the equator is as valid as any other.
  if (!p.boxComputed) {
    // Without two usable routes the call still answers 0 with the differences filled in, but box
    // and centre are not written. The mark stays unset, so a later call tries again.
    if (!tmq_hc_rp_DifferenceBox(p.route, current, &p.box, &p.centre)) return 0;
    p.boxComputed = true;
  }
  *box = p.box;
  *centre = p.centre;
  return 0;
}
