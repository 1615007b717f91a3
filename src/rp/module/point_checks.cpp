// Plan point checks and district coverage.
#include "rp/module/point_checks.h"

#include "rp/plan/leg_ends.h"
#include "util/geodesy.h"

namespace {

// Tests the points of a plan before planning, and the districts along a route once it is held. The
// combined point check runs the distance and same-link tests first, and goes on to the district
// lookups only when those pass and the state is not online. The point checks stop at the first
// failure and return its code, while the kind and indexes left in the shared result record tell
// which point it was. The route check uses the same district test on link nodes and can also
// gather the missing districts.
int32_t min_distance(const TmqHcRpState* s) { return static_cast<int32_t>(s->options & 0x3FF); }

// A distance equal to the minimum already counts as too close. The minimum is the low ten bits of
// the options, so it lies between 0 and 1023.
bool too_close(const TmqHcRpState* s, const TmqPlanPoint& a, const TmqPlanPoint& b) {
  return tmq_geo_UnitsToDegrees(a.x, a.y, b.x, b.y) <= min_distance(s);
}

bool same_link(const TmqPlanPoint& a, const TmqPlanPoint& b) {
  return tmq_rp_SameLinkNear(a.x, a.y, b.x, b.y) == 1;
}

// One point's district: found, and its data installed.
int32_t check_district(TmqHcRpState* s, const TmqPlanPoint& p, uint8_t kind, TmqPointDistrict* out) {
  TmqPointDistrict d;
  // Set before the lookups, so a failure leaves the kind of the failing point in the result
  // record.
  s->result.pointKind = kind;
  if (s->districtAt == nullptr || s->districtAt(p.x, p.y, &d) != 1) return kCheckNoDistrict;
  // Without the installed callback the district's own hasData mark decides alone; with it, both
  // must agree.
  const bool installed = d.hasData != 0 && (s->districtInstalled == nullptr || s->districtInstalled(d.code) != 0);
  if (!installed) {
    // The last of the 33 places is overwritten with 0 afterwards, so a name that fills the array
    // is cut but still ends.
    for (int i = 0; i < 33; ++i) s->result.districtName[i] = d.name[i];
    s->result.districtName[32] = 0;
    return kCheckNoDistrictData;
  }
  if (out != nullptr) *out = d;
  return 0;
}

}  // namespace

int32_t tmq_rp_SameLinkNear(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  TmqRpLegEnd a, b;
  // A point for which no link is found gives 0, so the same-link tests let it pass.
  if (tmq_rp_FindLegEnd(2, x1, y1, 0, 0, &a) != 0 || tmq_rp_FindLegEnd(2, x2, y2, 0, 0, &b) != 0) return 0;
  return a.cellId == b.cellId && a.link == b.link ? 1 : 0;
}

int32_t tmq_hc_rp_CheckPointDistances(TmqHcRpState* s) {
  if (s->navMode == 1) return 0;
  // Both stay -1 without a usable waypoint. With waypoints 0 to 3 and 0 unusable they become 1 and
  // 3: only 1 is tested against the start and only 3 against the destination. A single usable
  // waypoint gets both tests.
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < s->waypointCount; ++i) {
    if (!tmq_hc_rp_WaypointUsable(s->waypoints[i])) continue;
    if (first < 0) first = i;
    last = i;
  }
  TmqPlanResult& r = s->result;
  for (int32_t i = 0; i < s->waypointCount; ++i) {
    const TmqPlanPoint& w = s->waypoints[i];
    if (!tmq_hc_rp_WaypointUsable(w)) continue;
    r.waypointIndex = static_cast<int16_t>(i);
    if (i == first) {
      if (too_close(s, w, s->start)) return kCheckWaypointNearStart;
      if (same_link(w, s->start)) return kCheckWaypointOnStartLink;
    }
    // Walks back over the earlier waypoints, so each usable pair is tested once: 2 against 1, then
    // 2 against 0.
    for (int32_t j = i - 1; j >= 0; --j) {
      if (!tmq_hc_rp_WaypointUsable(s->waypoints[j])) continue;
      r.earlierIndex = static_cast<int16_t>(j);
      if (too_close(s, w, s->waypoints[j])) return kCheckWaypointsNear;
      if (same_link(w, s->waypoints[j])) return kCheckWaypointsSameLink;
    }
    if (i == last) {
      if (too_close(s, w, s->destination)) return kCheckWaypointNearDestination;
      if (same_link(w, s->destination)) return kCheckWaypointOnDestinationLink;
    }
  }
  if (first < 0) {
    // Measured only for a plan without usable waypoints; otherwise straightDistance keeps its
    // former value.
    s->straightDistance = static_cast<int32_t>(
        tmq_geo_UnitsToDegrees(s->start.x, s->start.y, s->destination.x, s->destination.y));
    if (s->straightDistance <= min_distance(s)) return kCheckStartNearDestination;
  }
  for (int32_t k = 0; k < s->avoidCount; ++k) {
    const TmqPlanPoint& a = s->avoidPoints[k];
    r.avoidIndex = static_cast<int16_t>(k);
    if (too_close(s, a, s->start)) return kCheckAvoidNearStart;
    if (same_link(a, s->start)) return kCheckAvoidOnStartLink;
    for (int32_t i = 0; i < s->waypointCount; ++i) {
      if (!tmq_hc_rp_WaypointUsable(s->waypoints[i])) continue;
      r.waypointIndex = static_cast<int16_t>(i);
      if (too_close(s, a, s->waypoints[i])) return kCheckAvoidNearWaypoint;
      if (same_link(a, s->waypoints[i])) return kCheckAvoidOnWaypointLink;
    }
    if (too_close(s, a, s->destination)) return kCheckAvoidNearDestination;
    if (same_link(a, s->destination)) return kCheckAvoidOnDestinationLink;
  }
  return 0;
}

int32_t tmq_hc_rp_CheckPointDistricts(TmqHcRpState* s, std::vector<TmqPointDistrict>* districts) {
  // Place 0 is the start, 1 the destination and i + 2 waypoint i, so three waypoints give five
  // places. Unusable waypoints keep an empty entry. Sizing comes before the flag test, so a
  // skipped check still hands back a full-length list.
  if (districts != nullptr) districts->assign(static_cast<size_t>(s->waypointCount) + 2, TmqPointDistrict{});
  if (s->flags & kRpfNoDistrictCheck) return 0;
  auto slot = [&](size_t i) { return districts != nullptr ? &(*districts)[i] : nullptr; };
  // The destination goes first and the start last, so when several points fail the destination is
  // the one reported.
  if (int32_t r = check_district(s, s->destination, kPointKindDestination, slot(1)); r != 0) return r;
  for (int32_t i = 0; i < s->waypointCount; ++i) {
    if (!tmq_hc_rp_WaypointUsable(s->waypoints[i])) continue;
    s->result.waypointIndex = static_cast<int16_t>(i);
    if (int32_t r = check_district(s, s->waypoints[i], kPointKindWaypoint, slot(i + 2)); r != 0) return r;
  }
  return check_district(s, s->start, kPointKindStart, slot(0));
}

int32_t tmq_hc_rp_CheckPlanPoints(TmqHcRpState* s, std::vector<TmqPointDistrict>* districts) {
  int32_t code = tmq_hc_rp_CheckPointDistances(s);
  s->result.resultCode = code;
  if (code != 0) return code;
  // Online, the district list is not even sized, so a 0 from here does not mean that it has
  // entries.
  if (s->flags & kRpfOnline) return 0;
  code = tmq_hc_rp_CheckPointDistricts(s, districts);
  s->result.resultCode = code;
  return code;
}

int32_t tmq_hc_rp_CheckPlan() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmBadArgument;
  return tmq_hc_rp_CheckPlanPoints(s, nullptr);
}

int32_t tmq_hc_rp_CheckRouteDistricts(TmqHcRpState* s) {
  s->result.pointKind = kPointKindRouteLink;
  s->result.missingCount = 0;
  const TmqRouteStore& st = s->store;
  auto check_level = [&](auto pick) -> int32_t {
    for (int32_t g = 0; g < st.head.segmentCount; ++g) {
      const TmqRouteSegment& seg = st.segments[g];
      for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) {
        const TmqRouteLink& l = st.links[seg.firstLink + k];
        if (!pick(tmq_rp_LinkLevel(l))) continue;
        TmqPlanPoint at;
        at.x = l.nodeX, at.y = l.nodeY;
        if (check_district(s, at, kPointKindRouteLink, nullptr) != 0) return 1;
      }
    }
    return 0;
  };
  // The whole route is searched for levels 4 and up before level 2 is tried, and the second pass
  // runs only when the first finds nothing missing.
  const bool failed = check_level([](int32_t v) { return v >= 4; }) || check_level([](int32_t v) { return v == 2; });
  if (!failed) return 0;
  s->flags &= ~kRpfCheckRoute;
  // The check stopped at its first failing link, so listing all the districts takes a second walk
  // over the route.
  if (s->options & (1u << 29)) {
    for (int32_t g = 0; g < st.head.segmentCount && s->result.missingCount < 255; ++g) {
      const TmqRouteSegment& seg = st.segments[g];
      for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg) && s->result.missingCount < 255; ++k) {
        const TmqRouteLink& l = st.links[seg.firstLink + k];
        const int32_t v = tmq_rp_LinkLevel(l);
        if (v != 2 && v != 4 && v != 5) continue;
        TmqPointDistrict d;
        // A node without a district fails the check but has no code to list, so 74 can come back
        // with an empty list.
        if (s->districtAt == nullptr || s->districtAt(l.nodeX, l.nodeY, &d) != 1) continue;
        if (d.hasData != 0 && (s->districtInstalled == nullptr || s->districtInstalled(d.code) != 0)) continue;
        bool listed = false;
        // A code is added only once: links with list codes 7, 9, 7 give two entries.
        for (int32_t i = 0; i < s->result.missingCount; ++i) listed = listed || s->districtCodes[i] == d.listCode;
        if (!listed) s->districtCodes[s->result.missingCount++] = d.listCode;
      }
    }
  }
  return kRpmDistrictsMissing;
}
