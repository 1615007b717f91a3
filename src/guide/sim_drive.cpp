// The simulated vehicle moved along the route record.
#include "guide/sim_drive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dal/data_path.h"
#include "guide/guide_params.h"
#include "guide/guide_update.h"
#include "guide/link_info.h"
#include "guide/object_upkeep.h"
#include "guide/route_follow.h"
#include "guide/route_ring.h"
#include "guide/upcoming_maneuvers.h"
#include "util/geodesy.h"

namespace {

// Moves a virtual vehicle along the planned route and feeds guidance with its position. Start
// clears the drive state in the engine's work area and keeps the real position there. Each step
// then picks a segment, a route link and the metres into it, turns that place into a map point on
// a base link, writes it into the matched output and runs the guidance update. Stop writes the
// kept position back and clears the state, so every start needs its own stop before the next one.
constexpr int32_t kMaxSpeed = 600;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr uint32_t kGpsValid = 2, kGpsNone = 3;

// 29 km/h gives 0, 30 gives 1, 99 gives 2 and 100 gives 3. Only class 3 changes how a step moves;
// the others are just reported.
int speed_class(int32_t speed) { return speed < 30 ? 0 : speed < 50 ? 1 : speed < 100 ? 2 : 3; }

// The metres of route link k of segment s the route drives: from its start
// point (first link) to its end point (last link).
void span(const TmqGuideEngine* e, int32_t s, int32_t k, int32_t* lo, int32_t* hi) {
  const TmqRouteSegment& seg = tmq_gd_RouteSegment(e, s);
  const int32_t last = tmq_rp_SegLinkCount(seg) - 1;
  const TmqRouteLink* l = tmq_gd_RouteLinkAt(const_cast<TmqGuideEngine*>(e), s, k);
  // A link that cannot be had counts as 0 metres, so the step loop passes over it. A first link of
  // 500 m with 120 m driven starts at 380.
  const int32_t len = l != nullptr ? tmq_rp_LinkLength(*l) : 0;
  *lo = k == 0 ? std::max(0, len - seg.firstLinkDriven) : 0;
  *hi = k == last ? std::min(len, seg.lastLinkDriven) : len;
  // On a route with a single link the start can lie past the end: 380 and 200 become the empty
  // stretch 380 to 380.
  if (*hi < *lo) *hi = *lo;
}

struct Place {
  int32_t x = 0, y = 0;
  uint32_t cell = 0;
  int32_t link = 0;
  int against = 0;
  int16_t piece = 0;
  int16_t heading = 0;
};

// The point `along` metres into route link k of segment s, on its base links.
bool locate(TmqGuideEngine* e, int32_t s, int32_t k, int32_t along, Place* out) {
  TmqGuideExpansion list;
  int32_t first = 0, count = 0;
  if (!tmq_gd_GetExpansion(&list) || tmq_gd_RouteLinkEntries(e, s, k, &first, &count) != 0) return false;
  int32_t entry = first + count - 1;
  int32_t offset = along;
  // With base links of 120 m and 80 m, 150 m along falls 30 m into the second. The last entry
  // takes whatever is left, so lengths that do not add up exactly still give a place.
  for (int32_t i = first; i < first + count; ++i) {
    TmqGuideLinkInfo info;
    const int32_t len = tmq_gd_ReadListLinkInfo(&list, i, &info) == 0 ? link_info::length(info) : 0;
    if (offset <= len || i == first + count - 1) {
      entry = i;
      break;
    }
    offset -= len;
  }
  TmqMapPoint* p = nullptr;
  const int32_t n = tmq_gd_ReadEntryShape(&list, entry, &p);
  if (p == nullptr || n < 2) {
    // The shape buffer belongs to this function once read, so each way out from here has to free
    // it.
    if (p != nullptr) tmq_dal_free(p);
    return false;
  }
  const TmqShapeRecord& r = list.entries[entry];
  out->cell = static_cast<uint32_t>(tmq_gd_EntryCell(r));
  out->link = tmq_gd_EntryLink(r);
  out->against = tmq_gd_EntryAgainst(r);
  // Walk the shape in travel direction; pieces count in the link's order.
  double left = std::max(0, offset);
  int32_t j = 0;
  for (; j + 1 < n; ++j) {
    // Driven against the link's order, the points are taken from the back: with 5 points the first
    // piece runs from point 4 to point 3 and is stored as piece 3.
    const TmqMapPoint a = out->against ? p[n - 1 - j] : p[j];
    const TmqMapPoint b = out->against ? p[n - 2 - j] : p[j + 1];
    const double piece = tmq_geo_MapDistance(a.x, a.y, b.x, b.y);
    if (left <= piece || j + 2 == n) {
      // Repeated points make a piece of length 0, which must not be divided by; the limit of 1
      // keeps a remainder beyond the last piece at its end point.
      const double f = piece > 0 ? std::min(1.0, left / piece) : 0;
      out->x = a.x + static_cast<int32_t>(std::lround((b.x - a.x) * f));
      out->y = a.y + static_cast<int32_t>(std::lround((b.y - a.y) * f));
      out->piece = static_cast<int16_t>(out->against ? n - 2 - j : j);
      // The remainder turns a heading that rounds up to 360 into 0.
      out->heading =
          static_cast<int16_t>(std::lround(tmq_gd_Atan2Heading(b.x - a.x, b.y - a.y) * kDegreesPerRadian) % 360);
      break;
    }
    left -= piece;
  }
  tmq_dal_free(p);
  return true;
}

// The simulated fix into the matched position, and guidance updated on it.
int set_position(TmqGuideEngine* e, const Place& at, int32_t speed) {
  TmqLocOutput& o = e->matched->output;
  o.x = at.x, o.y = at.y;
  o.cellId = static_cast<int32_t>(at.cell);
  o.linkId = static_cast<int16_t>(at.link);
  o.segment = at.piece;
  o.heading = at.heading;
  o.speed = speed * 1000;
  // Stays -1 when the link is not found in the route ring.
  o.roadClass = -1;
  o.status = (o.status & ~(kOutHoldMask | kOutKindMask | kOutStateMask | kOutAlongLink)) | (1u << kOutKindShift) |
             (kGpsValid << kOutStateShift) | kOutLinkOk | (at.against ? 0u : kOutAlongLink);
  const TmqRouteRingEntry* r = nullptr;
  TmqRouteRing& ring = e->work->ring;
  const int32_t i = tmq_gd_RingFind(&ring, 0, o.cellId, o.linkId, at.against);
  if (i >= 0) r = tmq_gd_RingAt(&ring, static_cast<int16_t>(i));
  if (r != nullptr) o.roadClass = static_cast<int16_t>(tmq_gd_RingEntryRoadClass(r));
  // Guidance works on the matched output, so all its fields have to be filled before this call.
  return tmq_gd_Update(e);
}

}  // namespace

int tmq_gd_RingEntryRoadClass(const TmqRouteRingEntry* r) {
  if (r == nullptr || ring_entry::level4(*r)) return 0;
  // The two flag bits come before the stored class: bit 25 wins over bit 26, and either wins over
  // the class below.
  if ((r->w[3] >> 25) & 1) return 5;
  if ((r->w[3] >> 26) & 1) return 3;
  const int c = ring_entry::road_class(*r);
  return c == 0 ? 0 : c == 1 ? 3 : 7;
}

int tmq_gd_SimStart(TmqGuideEngine* e) {
  if (e == nullptr || e->work == nullptr || e->matched == nullptr) return -1;
  if (!tmq_gd_HasRoute(e) || tmq_gd_RouteSegmentCount(e) == 0) return kSimRouteEnd;
  TmqSimState& s = e->work->sim;
  std::memset(&s, 0, sizeof s);
  s.speedClass = -1;
  // A segment of -1 means the vehicle is not placed yet; the first step below 100 km/h tests for
  // it.
  s.segment = s.link = -1;
  // Must be read before the first step overwrites the matched output, and after the clearing
  // above, which would wipe it.
  s.savedX = e->matched->output.x;
  s.savedY = e->matched->output.y;
  s.savedHeading = e->matched->output.heading;
  s.maneuver = 1;
  TmqManeuverList* list = nullptr;
  TmqManeuverItem item;
  if (tmq_gd_OpenManeuverList(e, 1, &list) == 0) tmq_gd_GetManeuverItem(list, 0, &item);
  tmq_gd_SetArrived(0);
  return 0;
}

int tmq_gd_SimStep(TmqGuideEngine* e, int32_t speed, int32_t distance, int32_t* classOut) {
  if (e == nullptr || e->work == nullptr || e->matched == nullptr || classOut == nullptr || speed < 1 ||
      speed > kMaxSpeed)
    return -1;
  TmqSimState& s = e->work->sim;
  // Guidance ends the route once the vehicle reaches its end.
  if (s.ended || (e->work->flags2 & kGuideArrived)) return kSimRouteEnd;
  if (!tmq_gd_HasRoute(e)) return -1;
  const int c = speed_class(speed);
  s.speedClass = c;
  int result = 0;
  if (c == 3) {
    // Maneuver jumps: on to the exit link of the next maneuver.
    TmqManeuverItem item;
    TmqManeuverList& list = e->work->maneuvers;
    const int r = tmq_gd_GetManeuverItem(&list, s.maneuver, &item);
    if (r != 0 && r != 4) return -1;
    // The slots hold a window of the list, shifted by one: maneuver 6 with a window starting at 5
    // is in slot 2.
    const TmqManeuverRecord& m = list.slots[s.maneuver - list.first + 1];
    ++s.maneuver;
    s.segment = m.firstSegment;
    s.link = m.firstLink;
    int32_t lo = 0, hi = 0;
    span(e, s.segment, s.link, &lo, &hi);
    // The jump ends at the far end of the driven part of the link; the distance argument plays no
    // part here.
    s.along = hi;
    if (item.type == kManeuverRoutePoint && item.subKind == 0) result = kSimRouteEnd;
  } else if (s.segment < 0) {
    // The first step only places the vehicle at the route's start, without adding the distance.
    s.segment = 0, s.link = 0;
    int32_t hi = 0;
    span(e, 0, 0, &s.along, &hi);
  } else {
    int32_t lo = 0, hi = 0;
    span(e, s.segment, s.link, &lo, &hi);
    s.along += std::max(0, distance);
    // At 90 m on a 100 m link, a step of 50 m leaves 40 m for the next link, and further if that
    // one is shorter. Exactly 100 m stays on the link's end.
    while (s.along > hi) {
      const int32_t rest = s.along - hi;
      const int32_t last = tmq_rp_SegLinkCount(tmq_gd_RouteSegment(e, s.segment)) - 1;
      if (s.link < last) {
        ++s.link;
      } else if (s.segment + 1 < tmq_gd_RouteSegmentCount(e)) {
        ++s.segment;
        s.link = 0;
      } else {
        s.along = hi;
        result = kSimRouteEnd;
        break;
      }
      span(e, s.segment, s.link, &lo, &hi);
      s.along = lo + rest;
    }
  }
  Place at;
  // On failure the class is not handed out and the matched output is untouched, but the place in
  // the drive state has already moved on.
  if (!locate(e, s.segment, s.link, s.along, &at)) return -1;
  *classOut = c;
  set_position(e, at, speed);
  // The update just made can report arrival before the metres run out, so the flag is read again.
  // Once ended is set, later steps return the route end without moving.
  if (e->work->flags2 & kGuideArrived) result = kSimRouteEnd;
  if (result == kSimRouteEnd) s.ended = 1;
  return result;
}

int tmq_gd_SimStop(TmqGuideEngine* e) {
  if (e == nullptr || e->work == nullptr || e->matched == nullptr) return -1;
  TmqSimState& s = e->work->sim;
  TmqLocOutput& o = e->matched->output;
  // Only the point and heading go back; cell, link, piece and road class keep the last step's
  // values. The saved values are wiped below, so this has to come first and needs a start before
  // it.
  o.x = s.savedX, o.y = s.savedY;
  o.heading = s.savedHeading;
  o.speed = 0;
  // Marks the output as having no fix, so the restored point does not pass for a valid one.
  o.status = (o.status & ~(kOutKindMask | kOutStateMask)) | (kGpsNone << kOutStateShift);
  std::memset(&s, 0, sizeof s);
  s.speedClass = -1;
  s.segment = s.link = -1;
  tmq_gd_ResetManeuverList(&e->work->maneuvers);
  tmq_gd_ResetUpcomingList(e);
  tmq_gd_ResetExitList();
  tmq_gd_SetArrived(0);
  return 0;
}

int tmq_gd_GetSimPosition(TmqGuideEngine* e, int32_t* classOut, int32_t* segmentOut, int32_t* linkOut) {
  if (e == nullptr || e->work == nullptr || classOut == nullptr || segmentOut == nullptr || linkOut == nullptr)
    return -1;
  *classOut = e->work->sim.speedClass;
  *segmentOut = e->work->sim.segment;
  *linkOut = e->work->sim.link;
  // Before the first step all three values are -1.
  return 0;
}
