// Plan points.
#include "rp/module/plan_points.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "guide/guide_work.h"
#include "rp/module/params_file.h"

namespace {

// Edits and hands out the start, destination, waypoints and avoid points that the next plan reads,
// all held in the one state from tmq_hc_rp_GetState. Points are stored through store_point, which
// raises kRpfPointsChanged and starts no planning. Both lists keep fixed slots, and only those
// below waypointCount or avoidCount are live. At planning time tmq_hc_rp_BuildRequestPoints turns
// waypoints and destination into the request list that tmq_hc_rp_GetRoutePoint reads. Copy
// functions fill the caller's record, while functions returning a pointer point into the state.
TmqDescribePositionFn g_describe = nullptr;

bool in_list(int32_t index, int32_t count) { return index >= 0 && index < count; }

// A name into the point's field: one longer than the field is cut at the end
// of its last whole word, as the prompts and labels that read it speak it.
void store_name(TmqPlanPoint* p, const char16_t* name) {
  // The whole field is cleared so that no tail of a longer old name can remain behind a shorter
  // one.
  std::fill(std::begin(p->name), std::end(p->name), u'\0');
  tmq_gd_FitRoadName(p->name, name, kPlanPointNameChars);
}

// Stores a point and its name: a given name is copied, an empty or missing one
// is looked up for a set point; a missing name for an unset point keeps the old.
void store_point(TmqHcRpState* s, TmqPlanPoint* p, const TmqMapPoint* at, const char16_t* name) {
  p->x = at->x;
  p->y = at->y;
  // A point written over a passed or dropped entry counts as ahead again.
  p->mark = kWaypointAhead;
  if (name != nullptr && name[0] != 0) {
    store_name(p, name);
  } else if (at->x != 0 && at->y != 0) {
    // Zeroed, so without a describer an empty name is stored; the extra unit holds the terminator.
    char16_t whole[kGuideFitSourceUnits + 1] = {};
    if (g_describe != nullptr) g_describe(at, 500, whole, kGuideFitSourceUnits + 1);
    whole[kGuideFitSourceUnits] = 0;
    store_name(p, whole);
  } else if (name != nullptr) {
    std::fill(std::begin(p->name), std::end(p->name), u'\0');
  }
  s->flags |= kRpfPointsChanged;
}

// The start or the destination (`end`) set to a point.
int32_t set_end(TmqPlanPoint TmqHcRpState::*end, const TmqMapPoint* point, const char16_t* name) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || point == nullptr) return kRpmBadArgument;
  // The member pointer picks which end of the state is written, so both setters share these
  // checks.
  store_point(s, &(s->*end), point, name);
  return kRpmOk;
}

// The start or the destination copied out.
int32_t copy_end(TmqPlanPoint TmqHcRpState::*end, TmqPlanPoint* out) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || out == nullptr) return kRpmBadArgument;
  *out = s->*end;
  return kRpmOk;
}

// Entries a and b of the waypoints or the avoided points swapped.
int32_t swap_entries(std::vector<TmqPlanPoint> TmqHcRpState::*list, int16_t TmqHcRpState::*count, int16_t a,
                     int16_t b) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || !in_list(a, s->*count) || !in_list(b, s->*count)) return kRpmFull;
  // Whole records change places, so name and mark travel with the position. Equal indexes pass and
  // change nothing.
  std::swap((s->*list)[a], (s->*list)[b]);
  s->flags |= kRpfPointsChanged;
  return kRpmOk;
}

}  // namespace

// Applies to points stored from now on; names already stored stay.
void tmq_hc_rp_SetDescriber(TmqDescribePositionFn fn) { g_describe = fn; }

int32_t tmq_hc_rp_SetStart(const TmqMapPoint* point, const char16_t* name) {
  return set_end(&TmqHcRpState::start, point, name);
}

int32_t tmq_hc_rp_SetDestination(const TmqMapPoint* point, const char16_t* name) {
  return set_end(&TmqHcRpState::destination, point, name);
}

int32_t tmq_hc_rp_AddAvoidPoint(const TmqMapPoint* point, const char16_t* name) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || point == nullptr) return kRpmBadArgument;
  if (s->avoidCount >= s->avoidCapacity) return kRpmFull;
  // The old count is the first free slot, so the count rises only after the capacity check and the
  // write.
  store_point(s, &s->avoidPoints[s->avoidCount], point, name);
  ++s->avoidCount;
  return kRpmOk;
}

int32_t tmq_hc_rp_InsertWaypoint(int16_t index, int16_t before, const TmqMapPoint* point, const char16_t* name) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || point == nullptr) return kRpmBadArgument;
  const int32_t count = s->waypointCount;
  if (count >= static_cast<int32_t>(s->waypoints.size())) return kRpmFull;
  // In an empty list the new point goes to slot 0 and `index` is not looked at.
  int32_t at = 0;
  if (count > 0) {
    if (!in_list(index, count)) return kRpmBadArgument;
    // With three waypoints and index 1, before = 0 gives slot 2 (after entry 1), and any other
    // value gives slot 1.
    at = before == 0 ? index + 1 : index;
  }
  // Runs from the back so that each entry is copied before it is overwritten. The size check above
  // guarantees that slot `count` exists.
  for (int32_t i = count; i > at; --i) s->waypoints[i] = s->waypoints[i - 1];
  // The slot still holds the entry that moved up. Without this, an unset point with a null name
  // would keep that neighbour's name.
  s->waypoints[at] = TmqPlanPoint{};
  store_point(s, &s->waypoints[at], point, name);
  ++s->waypointCount;
  return kRpmOk;
}

int32_t tmq_hc_rp_AppendWaypoint(const TmqMapPoint* point, const char16_t* name) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmBadArgument;
  // Three waypoints give index 2 and slot 3, so nothing shifts. An empty list gives -1, which the
  // insert ignores. A null point is refused there.
  return tmq_hc_rp_InsertWaypoint(static_cast<int16_t>(s->waypointCount - 1), 0, point, name);
}

int32_t tmq_hc_rp_SetWaypoint(int16_t index, const TmqMapPoint* point, const char16_t* name) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmBadArgument;
  // Replaces live entries only: index equal to the count is refused, not appended.
  if (!in_list(index, s->waypointCount)) return kRpmFull;
  if (point == nullptr) return kRpmBadArgument;
  store_point(s, &s->waypoints[index], point, name);
  return kRpmOk;
}

int32_t tmq_hc_rp_ClearPlanPoints(uint32_t mask) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmBadArgument;
  // The mask bits combine: 5 clears the start and the avoid points. Only the coordinates of an end
  // are zeroed.
  if (mask & 1) s->start.x = s->start.y = 0;
  if (mask & 2) s->destination.x = s->destination.y = 0;
  if (mask & 4) {
    s->avoidCount = 0;
    s->request.avoidCount = 0;
    s->extraAvoidItems = 0;
    s->planner.search.marks.clear();
    // The flags carry a copy of the request's avoid count, so it must go together with the count.
    s->flags &= ~(kRpfAvoidCountMask | kRpfMirrorCount);
  }
  if (mask & 8) {
    // Entries are blanked, not removed, because the vector's size is the capacity that the insert
    // checks.
    std::fill(s->waypoints.begin(), s->waypoints.end(), TmqPlanPoint{});
    s->waypointCount = 0;
  }
  s->flags |= kRpfPointsChanged;
  return kRpmOk;
}

int32_t tmq_hc_rp_DiscardRoute() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmBadArgument;
  tmq_hc_rp_GuidanceLock();
  s->planMode = 0;
  tmq_hc_rp_ResetRoute(s);
  tmq_hc_rp_GuidanceUnlock();
  return kRpmOk;
}

int32_t tmq_hc_rp_ReloadParams() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmBadArgument;
  tmq_hc_rp_GuidanceLock();
  // The result is held so that the lock is released on failure as well.
  const int32_t r = tmq_hc_rp_LoadParamsFile(s, 0);
  tmq_hc_rp_GuidanceUnlock();
  return r;
}

int32_t tmq_hc_rp_CopyStart(TmqPlanPoint* out) { return copy_end(&TmqHcRpState::start, out); }

int32_t tmq_hc_rp_CopyDestination(TmqPlanPoint* out) { return copy_end(&TmqHcRpState::destination, out); }

int16_t tmq_hc_rp_GetWaypointCount() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  return s != nullptr ? s->waypointCount : 0;
}

// A dropped waypoint is handed out as an empty point; a passed one as it lies.
int32_t tmq_hc_rp_CopyWaypoint(int16_t index, TmqPlanPoint* out) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || out == nullptr || !in_list(index, s->waypointCount)) return kRpmBadArgument;
  *out = s->waypoints[index];
  // The mark must be tested before the next line overwrites it. Only the caller's copy changes.
  if (out->mark == kWaypointDropped) out->x = out->y = 0;
  out->mark = kWaypointAhead;
  return kRpmOk;
}

int32_t tmq_hc_rp_SwapWaypoints(int16_t a, int16_t b) {
  return swap_entries(&TmqHcRpState::waypoints, &TmqHcRpState::waypointCount, a, b);
}

int16_t tmq_hc_rp_GetPointCount() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  // Counts the avoid points only, not the waypoints.
  return s != nullptr ? s->avoidCount : 0;
}

int32_t tmq_hc_rp_CopyAvoidPoint(int16_t index, TmqPlanPoint* out) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || out == nullptr || !in_list(index, s->avoidCount)) return kRpmBadArgument;
  *out = s->avoidPoints[index];
  return kRpmOk;
}

int32_t tmq_hc_rp_SwapAvoidPoints(int16_t a, int16_t b) {
  return swap_entries(&TmqHcRpState::avoidPoints, &TmqHcRpState::avoidCount, a, b);
}

const TmqPlanPoint* tmq_hc_rp_GetPlanStart() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || (s->flags & kRpfSuspended) || !tmq_hc_rp_PointSet(s->start)) return nullptr;
  return &s->start;
}

const TmqPlanPoint* tmq_hc_rp_GetPlanDestination() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || (s->flags & kRpfSuspended) || !tmq_hc_rp_PointSet(s->destination)) return nullptr;
  return &s->destination;
}

const TmqPlanPoint* tmq_hc_rp_GetAvoidPointRecord(int32_t index) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || (s->flags & kRpfSuspended) || !in_list(index, s->avoidCount)) return nullptr;
  // Points at the slot, not at a fixed point: after a delete or swap the same address can show
  // another one.
  return &s->avoidPoints[index];
}

int32_t tmq_hc_rp_DeleteAvoidPoint(int32_t index) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || index >= s->avoidCount) return kRpmFull;
  // Any negative index empties the list.
  if (index < 0) {
    s->avoidCount = 0;
    return kRpmOk;
  }
  // Deleting index 1 of four moves entries 2 and 3 down to 1 and 2, and the count becomes 3.
  for (int32_t i = index; i + 1 < s->avoidCount; ++i) s->avoidPoints[i] = s->avoidPoints[i + 1];
  --s->avoidCount;
  return kRpmOk;
}

const TmqMapPoint* tmq_hc_rp_GetWaypointPos(int32_t index, int32_t skip_passed) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || (s->flags & kRpfSuspended) || !in_list(index, s->waypointCount)) return nullptr;
  const TmqPlanPoint& p = s->waypoints[index];
  if (!tmq_hc_rp_WaypointUsable(p)) return nullptr;
  // Hiding needs both the caller's wish and the plan's flag, which a successful plan clears.
  if (p.mark == kWaypointPassed && skip_passed != 0 && (s->flags & kRpfHidePassed)) return nullptr;
  // tmq_hc_rp_GetRoutePoint uses the same scratch point, so the next successful call of either
  // overwrites this result.
  s->scratchPoint = {p.x, p.y};
  return &s->scratchPoint;
}

const TmqMapPoint* tmq_hc_rp_GetRoutePoint(int32_t n, int32_t skip_passed) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  // Here n counts request entries, not waypoints: if waypoint 0 was unusable and waypoint 1
  // usable, waypoint 1 is route point 0.
  if (s == nullptr || (s->flags & kRpfSuspended) || n < 0 || n >= static_cast<int32_t>(s->request.points.size()))
    return nullptr;
  const TmqRequestPoint& p = s->request.points[static_cast<size_t>(n)];
  if (p.x == 0 && p.y == 0) return nullptr;  // an empty entry
  if (p.passed != 0 && skip_passed != 0 && (s->flags & kRpfHidePassed)) return nullptr;
  s->scratchPoint = {p.x, p.y};
  return &s->scratchPoint;
}

void tmq_hc_rp_BuildRequestPoints(TmqHcRpState* s) {
  if (s == nullptr) return;
  s->request.points.clear();
  for (int32_t i = 0; i < s->waypointCount; ++i) {
    const TmqPlanPoint& p = s->waypoints[i];
    // Passed waypoints stay in the list with their mark, so queries can still show them while
    // planner_request leaves them out.
    if (tmq_hc_rp_WaypointUsable(p))
      s->request.points.push_back({p.x, p.y, static_cast<uint8_t>(p.mark == kWaypointPassed ? 1 : 0)});
  }
  // The destination is added last, so without usable waypoints the list holds just this entry.
  s->request.points.push_back({s->destination.x, s->destination.y, 0});
}
