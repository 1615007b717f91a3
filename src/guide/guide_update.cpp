// The per-fix guidance update, the restart and the rebuild after an options
// change.
#include "guide/guide_update.h"

#include <algorithm>
#include <cstdlib>

#include "guide/link_info.h"
#include "guide/object_upkeep.h"
#include "guide/prompt_events.h"
#include "guide/road_stretch.h"
#include "guide/route_follow.h"
#include "guide/route_ring.h"
#include "guide/walking_objects.h"
#include "util/geodesy.h"

namespace {

// Fixes closer than this to the last one (map units, both axes) in the same
// travel direction are not processed.
constexpr int32_t kMoveGate = 50;
// Floor in metres: tmq_gd_Update writes it into the parameter block itself, so a smaller
// look-ahead set by the host is replaced at the next on-route fix.
constexpr int32_t kMinLookAhead = 3000;
// An options change rebuilds the objects from this far behind the vehicle,
// so that an object just passed is seen again.
constexpr int32_t kOptionsBackUp = 310;
constexpr int32_t kApproachMargin = 60;
// Lower than any measured approach distance can get, since kApproachMargin already puts 60 on a
// measured distance of 0.
constexpr int32_t kApproachReached = 25;
constexpr uint32_t kGpsValid = 2;

// Selects the path in tmq_gd_Update: 0 drops the fix, 1 follows the route ring, any other value
// serves only the approach point.
int match_class(const TmqLocOutput& o) { return static_cast<int>((o.status & kOutKindMask) >> kOutKindShift); }
int along(const TmqLocOutput& o) { return (o.status & kOutAlongLink) ? 1 : 0; }

// Moves the reference of the movement gate. A failed update leaves the old reference, so the same
// position gets past the gate again on the next call.
void store_fix(TmqGuideWork& w, const TmqLocOutput& o) {
  w.lastFixX = o.x;
  w.lastFixY = o.y;
  w.lastFixDirection = along(o);
}

int fail(TmqGuideEngine* engine) {
  tmq_gd_ResetObjects(engine);
  return -1;
}

void clear_events() {
  if (const auto clear = tmq_gd_GetPromptEvents().clear) clear();
}
int approach_check() {
  const auto check = tmq_gd_GetPromptEvents().checkApproachPoint;
  return check != nullptr ? check() : 0;
}

// The expansion list is addressed by the entry's own index; without a list the name is looked up
// by cell and link instead.
void copy_road_name(TmqGuideWork& w, const TmqRouteRingEntry& e) {
  TmqGuideExpansion list;
  if (tmq_gd_GetExpansion(&list))
    tmq_gd_GetEntryFieldName(&list, ring_entry::expansion(e), w.roadName, sizeof w.roadName);
  else
    tmq_gd_GetLinkFieldName(static_cast<uint32_t>(ring_entry::cell(e)), ring_entry::link(e), w.roadName,
                            sizeof w.roadName);
}

// Walking routes keep their objects with the walking pipeline.
constexpr int8_t kRunModeWalking = 1;
bool walking(const TmqGuideWork& w) { return w.runMode == kRunModeWalking; }
int rebuild_objects(TmqGuideEngine* engine) {
  return walking(*engine->work) ? tmq_voice_ReloadGuideObjects(engine) : tmq_gd_RebuildObjects(engine);
}
int advance_objects(TmqGuideEngine* engine, int32_t pops, int32_t distance, int32_t time) {
  return walking(*engine->work) ? tmq_voice_AdvanceWalkObjects(engine, pops, distance, time)
                                : tmq_gd_AdvanceObjects(engine, pops, distance, time);
}

// Rebuilds the objects and the route sums on the ring as it stands.
int rebuild(TmqGuideEngine* engine) {
  // The sums come after the objects: when these cannot be built, the totals and the segment tables
  // are left as they were.
  engine->work->resynchronised = 0;
  if (rebuild_objects(engine) != 0) return -1;
  tmq_gd_ComputeRouteTotals(engine);
  tmq_gd_ComputeSegmentTables(engine);
  return 0;
}

bool is_route_start(const TmqGuideWork& w, const TmqRouteRingEntry& e) {
  return w.ring.segmentCount > 0 && ring_entry::expansion(e) <= w.ring.segments[0].firstEntry;
}

// Gives the ring back up to `back` metres behind the vehicle: first the
// driven part of the current entry, then the passed entries behind it.
void back_up(TmqGuideWork& w, int32_t back) {
  TmqRouteRing& ring = w.ring;
  TmqRouteRingEntry* cur = ring.first;
  // The route's first link is never widened here, because its full length also covers the part
  // before the start point.
  if (cur == nullptr || is_route_start(w, *cur)) return;
  const auto give = [&ring](TmqRouteRingEntry& e, int32_t length) {
    // The difference must be taken before set_length overwrites the old length; it keeps the
    // ring's length and time equal to the sum over its live entries.
    const int32_t more = length - ring_entry::length(e);
    ring_entry::set_length(e, length);
    ring.length += more;
    ring.time += ring_entry::time_of(e, more);
  };
  const int32_t full = ring_entry::full_length(*cur);
  const int32_t driven = full - ring_entry::length(*cur);
  // Link info word A bits 0-3 of value 1: the link is always taken whole.
  const auto taken_whole = [](const TmqRouteRingEntry& e) { return ring_entry::link_class(e) == 1; };
  // With back 310, a link of 500 m with 100 m left has 400 m driven, so it grows to 410 m and no
  // passed entry is needed.
  if (driven > back && !taken_whole(*cur)) {
    give(*cur, ring_entry::length(*cur) + back);
    return;
  }
  give(*cur, full);
  // With 100 m driven, 210 m remain to be found: a passed link of 150 m comes back whole, and the
  // 400 m link behind it gives the last 60 m. The value turns negative when a link taken whole was
  // driven further than back; the next ordinary entry is then given whole and ends the walk.
  int32_t rest = back - driven;
  for (TmqRouteRingEntry* e = tmq_gd_RingPrev(&ring, cur); e != nullptr; e = tmq_gd_RingPrev(&ring, e)) {
    ring.first = e;
    ++ring.count;
    const int32_t s = ring_entry::segment(*e);
    // Segment positions count from ring.first, so an entry put in front shifts them. Segments at
    // 0-4 and 5-9 become 0-5 and 6-10 when an entry of the former returns: its own segment grows,
    // later ones move. The two high flag bits are carried over unchanged.
    for (int32_t k = s; k < ring.segmentCount; ++k) {
      TmqGuideSegment& g = ring.segments[k];
      if (k == s)
        seg_ring::set(g, seg_ring::first(g), seg_ring::last(g) + 1, g.ringPositions >> 30);
      else
        seg_ring::set(g, seg_ring::first(g) + 1, seg_ring::last(g) + 1, g.ringPositions >> 30);
    }
    const int32_t f = ring_entry::full_length(*e);
    if (is_route_start(w, *e)) {
      // Only startOffset metres of the first link belong to the route: with 80 m there and 210 m
      // still wanted, 80 m are given.
      const int32_t start = static_cast<int32_t>(ring.segments[0].startOffset);
      give(*e, rest < 0 ? start : std::min(start, rest));
      break;
    }
    if (f <= rest || taken_whole(*e)) {
      give(*e, f);
      rest -= f;
      continue;
    }
    give(*e, rest < 0 ? f : rest);
    break;
  }
}

}  // namespace

int tmq_gd_Update(TmqGuideEngine* engine) {
  if (engine == nullptr || engine->work == nullptr || engine->matched == nullptr) return -1;
  TmqGuideWork& w = *engine->work;
  const TmqLocOutput& o = engine->matched->output;
  const int cls = match_class(o);
  if (cls == 0 || o.linkId == -1) return -1;
  // The distance is measured from the last stored fix, not the last received one, so slow movement
  // adds up: steps of 20 units on one axis are dropped at 20 and 40 and processed at 60. A change
  // of direction passes at once.
  if (w.lastFixDirection == along(o) && std::abs(o.x - w.lastFixX) < kMoveGate &&
      std::abs(o.y - w.lastFixY) < kMoveGate)
    return -1;
  TmqGuideObject& point = w.objects.slots[kGuidePointSlot];
  if (cls != 1) {
    if (tmq_gd_HasRoute(engine)) {
      store_fix(w, o);
      return 0;
    }
    const int reached = approach_check();
    store_fix(w, o);
    const auto marked = tmq_gd_GetPromptEvents().isMarked;
    // Without an isMarked hook the point counts as not marked.
    if (reached == 1 && (marked == nullptr || marked(kGuidePointSlot, 0) == 0)) {
      point.common.distanceAhead = kApproachReached;
    } else if (tmq_gd_IsType8Sub3(&point)) {
      const int32_t d = static_cast<int32_t>(tmq_geo_MapDistance(o.x, o.y, w.approachX, w.approachY)) + kApproachMargin;
      point.common.distanceAhead = w.approachDistance = d;
    }
    return 0;
  }
  if (w.params.lookAhead < kMinLookAhead) w.params.lookAhead = kMinLookAhead;
  w.resynchronised = 0;
  if (!tmq_gd_HasRoute(engine)) return -1;
  TmqRouteRing& ring = w.ring;
  int32_t s = 0;
  // The route record and the ring's segment table each have their own count; the smaller one keeps
  // the index valid in both.
  const int32_t segments = std::min<int32_t>(engine->route->head.segmentCount, ring.segmentCount);
  while (s < segments && tmq_rp_SegLegState(engine->route->segments[static_cast<size_t>(s)]) != 0) ++s;
  if (s >= segments) return -1;
  // Searching from the first segment not yet passed keeps a link that also occurs in a passed
  // segment from matching there.
  const int32_t from = seg_ring::first(ring.segments[s]);
  int32_t at = tmq_gd_RingFind(&ring, from, o.cellId, o.linkId, along(o) ? 0 : 1);
  if (at < 0 || (w.flags2 & kGuideResync)) {
    // The vehicle left the ring (or a resync was asked for): refill from it.
    clear_events();
    if (tmq_gd_RefillRing(engine, 0) != 0) return fail(engine);
    if (tmq_gd_RingFind(&ring, from, o.cellId, o.linkId, -1) >= 0) w.resynchronised = 1;
    if (rebuild_objects(engine) != 0) return fail(engine);
    tmq_gd_ComputeSegmentTables(engine);
    // Cleared only once refill and rebuild have succeeded; the failure returns above do not reach
    // this line.
    w.flags2 &= ~kGuideResync;
    return 0;
  }
  const TmqRouteRingEntry* found = tmq_gd_RingAt(&ring, static_cast<int16_t>(at));
  const int k = ring_entry::kind(*found);
  // The name is copied before tmq_gd_AdvanceRing changes the ring that found points into.
  if (tmq_gd_IsNameKind(k) || k == 6) copy_road_name(w, *found);
  // The index found is also the number of entries in front of the vehicle's link: at 2, two
  // entries are to be popped.
  int32_t pops = at, distance = 0, time = 0;
  if (tmq_gd_AdvanceRing(engine, &pops, &distance, &time) != 0) return fail(engine);
  const TmqGuideSegment& last = ring.segments[ring.segmentCount - 1];
  // Checked after the advance, which shortens the ring. Once the last segment's end is in the ring
  // there is nothing left to add, however short it is.
  if (ring.length < w.params.lookAhead + kGuideTopUpMargin && (last.ringPositions >> 30) == 0 &&
      tmq_gd_TopUpRing(engine) != 0)
    return fail(engine);
  if (advance_objects(engine, pops, distance, time) != 0) return fail(engine);
  approach_check();
  w.restart = 0;
  tmq_gd_ComputeSegmentTables(engine);
  store_fix(w, o);
  return 0;
}

int tmq_gd_Restart(TmqGuideEngine* engine) {
  if (engine == nullptr || engine->work == nullptr) return -1;
  TmqGuideWork& w = *engine->work;
  w.restart = 1;
  tmq_gd_ResetObjects(engine);
  clear_events();
  w.flags2 &= ~kGuideResync;
  bool at_vehicle = false;
  if (engine->matched != nullptr) {
    const TmqLocOutput& o = engine->matched->output;
    const uint32_t gps = (o.status & kOutStateMask) >> kOutStateShift;
    // Only a valid GPS fix matched with class 1, outside simulation, lets the refill start in the
    // mode tmq_gd_Update uses; otherwise mode 1 is passed.
    at_vehicle = engine->matched->navMode != kNavModeSimulated && gps == kGpsValid && match_class(o) == 1;
  }
  w.flags2 &= ~kGuideArrived;
  if (tmq_gd_RefillRing(engine, at_vehicle ? 0 : 1) != 0) return -1;
  return rebuild(engine);
}

int tmq_gd_ApplyOptions(TmqGuideEngine* engine) {
  if (engine == nullptr || engine->work == nullptr) return -1;
  if (!tmq_gd_HasRoute(engine)) return kGuideNoRoute;
  TmqGuideWork& w = *engine->work;
  TmqRouteRing& ring = w.ring;
  if (ring.count == 0) return -1;
  int16_t slot = 0;
  const bool had_active = tmq_gd_FindActiveObject(engine, &slot) == 0;
  int32_t cell = 0, link = 0;
  if (had_active) {
    // The active object is remembered by cell and link, read before the reset, because slots and
    // ring indexes do not survive the rebuild.
    const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, w.objects.slots[slot].fromRing);
    if (e == nullptr) return -1;
    cell = ring_entry::cell(*e), link = ring_entry::link(*e);
  }
  tmq_gd_ResetObjects(engine);
  back_up(w, kOptionsBackUp);
  // Zero makes the object build start at the ring's new front, which back_up has just moved.
  ring.objectsIndex = 0;
  rebuild(engine);
  tmq_gd_Update(engine);
  // Prompts of an active object on the same link go on; one that moved to
  // another link is scheduled afresh.
  int16_t now = 0;
  if (tmq_gd_FindActiveObject(engine, &now) != 0) return 0;
  const TmqGuideObject& a = w.objects.slots[now];
  const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, a.fromRing);
  if (e != nullptr && ring_entry::cell(*e) == cell && ring_entry::link(*e) == link) return 0;
  const TmqGuidePromptEvents& ev = tmq_gd_GetPromptEvents();
  // Removal comes first, as both calls address the same slot. If the ring entry is missing, the
  // old prompts still go but none are scheduled, since the level is read from that entry.
  if (ev.remove) ev.remove(now);
  if (ev.schedule && e != nullptr) ev.schedule(now, tmq_gd_RingEntryLevel(e));
  return 0;
}
