// The guidance objects kept in step with the ring.
#include "guide/object_upkeep.h"

#include <algorithm>
#include <cstring>

#include "guide/far_objects.h"
#include "guide/link_info.h"
#include "guide/name_change_object.h"
#include "guide/object_scan.h"
#include "guide/prompt_events.h"
#include "guide/route_follow.h"
#include "guide/route_ring.h"

namespace {

// Switches on the name-change object in slot 6, both when the objects are rebuilt and when they
// advance.
constexpr uint32_t kParam105 = 1u << 13;
// Held by pointDistance after a reset, when there is no point object to measure to.
constexpr int32_t kNoPointDistance = 0x0FFFFFFF;
// A destination or via point this close behind the object before it takes
// its place.
constexpr int32_t kDestinationMergeGap = 30;
// Both merge gaps are exclusive: a destination 29 behind the last object replaces it, and one 30
// behind does not.
constexpr int32_t kViaMergeGap = 25;
// Objects this close are joined; farther than the second they stay apart.
constexpr int32_t kJoinGap = 10;
// Gaps of 11 to 60 are joined just for a matching pair of turns onto and off a ramp; see
// tmq_gd_DecideMerge.
constexpr int32_t kJoinRangeGap = 60;
// Early retirement of exits and toll points close ahead of the next object.
constexpr int32_t kEarlyRetireAhead = 100;
constexpr int32_t kEarlyRetireNextGap = 200;
constexpr int32_t kEarlyRetireGapExtra = 60;
// The far point: at least this far ahead, plus a margin.
constexpr int32_t kFarPointMinimum = 2300;
constexpr int32_t kFarPointMargin = 100;
// A retirement step never takes more new objects than this (joined and
// replaced objects do not count against the retirement they stand for).
constexpr int kMaxTakes = 64;

// Each hook may be missing. The wrappers below then do nothing, and the object upkeep runs the
// same without prompts.
const TmqGuidePromptEvents& events() { return tmq_gd_GetPromptEvents(); }
void schedule(int slot, int level) {
  if (events().schedule) events().schedule(slot, level);
}
void retire_events(int slot) {
  if (events().retire) events().retire(slot);
}
void remove_events(int slot) {
  if (events().remove) events().remove(slot);
}
void clear_events() {
  if (events().clear) events().clear();
}
bool event_marked(int slot, int sub) { return events().isMarked != nullptr && events().isMarked(slot, sub) != 0; }

bool is(const TmqGuideObject& o, int type, int sub) {
  return o.common.type == type && guide_object::sub_kind(o.common) == sub;
}
// The sub-entry array and startRing are used just for objects that pass this test.
bool has_subs(const TmqGuideObject& o) { return tmq_gd_IsType8Sub1(&o) != 0; }
bool is_destination(const TmqGuideObject& o) { return tmq_gd_IsType7Sub0(&o) != 0; }

// The ring index whose road level an object's prompts are scheduled for.
int16_t level_index(const TmqGuideObject& o) { return has_subs(o) ? o.startRing : o.fromRing; }

// Schedules the prompts of a slot for the level of its object's ring entry:
// false when that entry is not in the ring.
bool schedule_slot(TmqGuideWork& w, int slot) {
  // A junction view may begin before its from link, so its level is read at its start entry.
  const TmqRouteRingEntry* e = tmq_gd_RingAt(&w.ring, level_index(w.objects.slots[slot]));
  if (e == nullptr) return false;
  schedule(slot, tmq_gd_RingEntryLevel(e));
  return true;
}

// Looks for the next change of road name into slot 6 (already marked as the
// name-change slot): its prompts are scheduled when one is found.
void refresh_name_change(TmqGuideEngine* engine) {
  TmqGuideWork& w = *engine->work;
  TmqGuideObject& n = w.objects.slots[kGuideNameChangeSlot];
  // The slot counts as valid when a name change was built and its prompts were scheduled as well.
  // Callers retire the old prompts beforehand if the slot was valid.
  if (tmq_gd_BuildNameChange(engine, &n) == 0 && schedule_slot(w, kGuideNameChangeSlot))
    n.common.valid = 1;
  else
    n.common.valid = 0;
}
// A view object placed ahead may hide the current name change behind it.
bool is_view_start(const TmqGuideObject& o) {
  if (is(o, 8, 5)) return true;
  return has_subs(o) && o.subCount > 0 && o.subs[0].common.type == 8 && guide_object::sub_kind(o.subs[0].common) == 5;
}

// tmq_gd_AdvanceObjectsWith counts before and after taking new objects; a higher number makes it
// look for the name change again.
int count_views(const TmqGuideObjects& objects) {
  int n = 0;
  for (int i = 0; i < objects.routeCount; ++i) n += is_view_start(objects.slots[i]) ? 1 : 0;
  return n;
}

// The two kind groups serve tmq_gd_DecideMerge, which looks for a turn from the first group onto
// the second and back.
bool is_name_kind(int k) { return k == 1 || k == 2 || k == 15; }
bool is_ramp_kind(int k) { return k == 3 || k == 5 || k == 13; }

// Links of all segments lie in one array: link 3 of a segment whose firstLink is 40 is links[43].
// Null comes back for a segment or link out of range, including link -1 of an empty segment, which
// callers rely on when they ask for the last link.
const TmqRouteLink* route_link(const TmqGuideEngine* e, int32_t s, int32_t k) {
  if (s < 0 || s >= tmq_gd_RouteSegmentCount(e) || k < 0 || k >= tmq_rp_SegLinkCount(tmq_gd_RouteSegment(e, s)))
    return nullptr;
  const size_t at = static_cast<size_t>(tmq_gd_RouteSegment(e, s).firstLink + k);
  return at < e->route->links.size() ? &e->route->links[at] : nullptr;
}
// A length's share of a route link's travel time.
int32_t time_share(const TmqRouteLink& l, int32_t metres) {
  // 150 metres of a 600 metre link with travel time 40 give 10. The product is formed in 64 bits
  // so that it cannot overflow, and a link without length gives 0.
  const int32_t len = tmq_rp_LinkLength(l);
  return len > 0 ? static_cast<int32_t>(static_cast<int64_t>(metres) * tmq_rp_LinkTravelTime(l) / len) : 0;
}

// Moves slots [from + 1, end) down by one over `from`.
void take_out(TmqGuideObjects& objects, int from, int end) {
  // The end is exclusive, and the freed last slot is cleared. Counts are left to the caller, as
  // some lower both routeCount and count and others just count.
  for (int i = from; i + 1 < end; ++i) objects.slots[i] = objects.slots[i + 1];
  if (end > from) tmq_gd_ClearObject(&objects.slots[end - 1]);
}

// Lowers the ring indices and counts of an object by what was driven.
void count_down(TmqGuideObject& o, int32_t a, int32_t b, int32_t c) {
  // Here a is the number of ring entries driven off, b the distance and c the time. fromRing may
  // go below 0 and must not be clamped here, since tmq_gd_AdvanceObjectsWith recognizes a passed
  // object by it. Indices that are later used as places to look from are held at 0.
  o.fromRing = static_cast<int16_t>(o.fromRing - a);
  o.toRing = static_cast<int16_t>(o.toRing - a);
  o.viaRing = static_cast<int16_t>(o.viaRing - a);
  o.common.timeAhead -= c;
  o.common.distanceAhead -= b;
  if (has_subs(o)) {
    o.startRing = static_cast<int16_t>(std::max(0, o.startRing - a));
    for (int k = 0; k < std::min<int>(o.subCount, kGuideSubEntries); ++k) {
      TmqGuideEntry& s = o.subs[k];
      s.fromRing = static_cast<int16_t>(std::max(0, s.fromRing - a));
      s.toRing = static_cast<int16_t>(std::max(0, s.toRing - a));
      s.viaRing = static_cast<int16_t>(s.viaRing - a);
      s.common.timeAhead -= c;
      s.common.distanceAhead -= b;
    }
  }
  if (o.toRing < 0) o.toRing = 0;
}

// The next object behind the last one, with its merge decision against the
// last route object.
struct Next {
  TmqGuideObject object;
  int merge = 0;
};
bool take_next(TmqGuideEngine* engine, const TmqObjectPipeline& p, Next* next) {
  TmqGuideObjects& objects = engine->work->objects;
  // The gap has to be rebased before the merge decision, which is based on it. The gap is measured
  // from the last object marked as a maneuver, while the decision is made against the last route
  // object, marked or not.
  if (p.build(engine, &next->object) != 0) return false;
  tmq_gd_RebaseObjectDistance(engine, &next->object, tmq_gd_LastMarkedObject(engine));
  const TmqGuideObject* last = objects.routeCount > 0 ? &objects.slots[objects.routeCount - 1] : nullptr;
  next->merge = p.merge(engine, &next->object, last);
  return true;
}

// Joins a new object into the last route object.
void join(TmqGuideObjects& objects, const TmqGuideObject& o) {
  // The last object keeps its type and position and merely reaches further. With it at 500 and the
  // new one at 508, innerLength grows by 8; an object at 700 then gets a gap of 192, because the
  // next gap is measured from the end of the joined pair.
  TmqGuideObject& last = objects.slots[objects.routeCount - 1];
  last.toRing = o.toRing;
  last.innerLength = static_cast<uint16_t>(last.innerLength + std::max(0, o.common.gap));
  last.innerTime = static_cast<uint16_t>(last.innerTime + std::max(0, o.common.timeAhead - last.common.timeAhead));
}

// Drops the last route object in favour of `o`, whose gap grows by it.
void drop_last(TmqGuideObjects& objects, TmqGuideObject& o) {
  // Prompts are tied to slot numbers, so they are removed before the slots shift. If the dropped
  // object had a gap of 300 and the new one 8, the new gap is 308, measured from the object before
  // both.
  const int at = objects.routeCount - 1;
  remove_events(at);
  o.common.gap += objects.slots[at].common.gap;
  take_out(objects, at, objects.count);
  --objects.routeCount;
  --objects.count;
}

// Appends `o` after the last route object (a far object in that slot goes).
bool append(TmqGuideWork& w, const TmqGuideObject& o) {
  TmqGuideObjects& objects = w.objects;
  // Refuses a fourth route object. False also means that the prompts could not be scheduled; the
  // object is in its slot by then.
  if (objects.routeCount >= kGuideAheadSlots) return false;
  // Route objects come first and far objects behind them, so the far object in the wanted slot has
  // to go.
  if (objects.count > objects.routeCount) take_out(objects, objects.routeCount, objects.count), --objects.count;
  objects.slots[objects.routeCount] = o;
  ++objects.routeCount;
  ++objects.count;
  // Nothing is shown beyond the destination, so far objects after it are cut off.
  if (is_destination(o)) objects.count = objects.routeCount;
  return schedule_slot(w, objects.routeCount - 1);
}

// The front route object leaves: slots move down.
void leave_front(TmqGuideObjects& objects) {
  // The prompts of slot 0 are retired before the next object moves into it.
  retire_events(0);
  take_out(objects, 0, objects.count);
  --objects.routeCount;
  --objects.count;
}

// Takes objects until three route objects exist or the destination is in.
int fill_up(TmqGuideEngine* engine, const TmqObjectPipeline& p) {
  TmqGuideWork& w = *engine->work;
  TmqGuideObjects& objects = w.objects;
  // Joined and replaced objects do not raise routeCount, so the number of takes needs its own
  // limit. Finding no further object is not a failure; -1 comes just from append.
  for (int takes = 0; takes < kMaxTakes && objects.routeCount < kGuideAheadSlots; ++takes) {
    if (objects.routeCount > 0 && is_destination(objects.slots[objects.routeCount - 1])) break;
    Next n;
    if (!take_next(engine, p, &n)) break;
    if (n.merge == 1 && objects.routeCount > 0) {
      join(objects, n.object);
      continue;
    }
    if (n.merge == -1 && objects.routeCount > 0) drop_last(objects, n.object);
    if (!append(w, n.object)) return -1;
  }
  return 0;
}

int32_t param1(TmqGuideWork& w) { return w.params.param1; }

// Looks at far objects too, and at the first sub-entry of a junction view.
bool type6_among(const TmqGuideObjects& objects) {
  for (int i = 0; i < objects.count; ++i) {
    const TmqGuideObject& o = objects.slots[i];
    if (o.common.type == 6) return true;
    if (has_subs(o) && o.subCount > 0 && o.subs[0].common.type == 6) return true;
  }
  return false;
}

// The far objects behind the route objects while the vehicle is on a fast
// road: the next toll points, splits and exits beyond the ring, then the
// next toll point, which takes the third slot from a route object if need
// be.
void add_far_objects(TmqGuideEngine* engine) {
  TmqGuideWork& w = *engine->work;
  TmqGuideObjects& objects = w.objects;
  if (w.ring.first == nullptr || tmq_gd_RingEntryLevel(w.ring.first) != 4) return;
  // The far objects are built anew each time, directly behind the route objects.
  objects.count = objects.routeCount;
  // Unlike tmq_gd_RebaseObjectDistance, this measures from the slot before, marked or not, and
  // leaves its inner length out.
  auto gap_of = [&](TmqGuideObject& f, int at) {
    f.common.gap = f.common.distanceAhead - (at > 0 ? objects.slots[at - 1].common.distanceAhead : 0);
  };
  TmqGuideObject f;
  while (objects.count < kGuideAheadSlots && tmq_gd_BuildFarObject(engine, kFarAny, &f) == 0) {
    gap_of(f, objects.count);
    objects.slots[objects.count++] = f;
  }
  if (type6_among(objects) || tmq_gd_BuildFarObject(engine, kFarToll, &f) != 0) return;
  if (objects.count < kGuideAheadSlots) {
    gap_of(f, objects.count);
    objects.slots[objects.count++] = f;
  } else if (objects.routeCount == kGuideAheadSlots) {
    const int last = kGuideAheadSlots - 1;
    remove_events(last);
    // Sets the scan back to the beginning of the displaced route object, so that it can be built
    // again once there is room. count stays at three: two route objects and the toll point.
    w.ring.objectsIndex = level_index(objects.slots[last]);
    --objects.routeCount;
    gap_of(f, last);
    objects.slots[last] = f;
  }
}

// Far objects whose route link the ring has reached are dropped.
void drop_reached_far_objects(TmqGuideWork& w) {
  TmqGuideObjects& objects = w.objects;
  const TmqRouteRingEntry* last = tmq_gd_RingLast(&w.ring);
  if (last == nullptr) return;
  const int32_t s = ring_entry::segment(*last), k = ring_entry::route_link(*last);
  for (int i = objects.routeCount; i < objects.count;) {
    const TmqGuideObject& o = objects.slots[i];
    const int32_t os = static_cast<int32_t>((o.tail >> 8) & 0xFF), ok = o.from.word;
    // With the ring ending on link 12 of a segment, an object on link 11 is dropped but one on
    // link 12 stays, as the ring may hold just part of that link. If the last entry ends the
    // segment, the whole segment has been reached.
    if (os < s || (os == s && (ok < k || ring_entry::segment_end(*last)))) {
      // The index is not raised, because the next object has moved into this slot.
      take_out(objects, i, objects.count);
      --objects.count;
    } else {
      ++i;
    }
  }
}

// The last value turns on the name change and the far objects. A pipeline without it gets route
// objects and the point objects alone.
const TmqObjectPipeline kDriving{tmq_gd_BuildNextObject, tmq_gd_DecideMerge, true};

}  // namespace

int tmq_gd_ResetObjects(TmqGuideEngine* engine) {
  if (engine == nullptr || engine->work == nullptr) return -1;
  TmqGuideWork& w = *engine->work;
  tmq_gd_ResetObjects(&w.objects);
  w.pointDistance = kNoPointDistance;
  w.pointExpired = 0;
  w.approachX = w.approachY = w.approachDistance = 0;
  // One table entry for each segment: via points split the route into one more segment than their
  // number.
  const int32_t n = engine->maxViaPoints + 1;
  if (w.segmentDistances != nullptr) std::fill(w.segmentDistances, w.segmentDistances + n, 0);
  if (w.segmentTimes != nullptr) std::fill(w.segmentTimes, w.segmentTimes + n, 0);
  w.roadName[0] = w.roadName[1] = 0;
  w.routeDistance = w.routeTime = 0;
  w.lastFixX = w.lastFixY = 0;
  w.lastFixDirection = 255;
  return 0;
}

// Searched from the back, since the result is the base for the gap of a new object. Far objects
// are not considered.
TmqGuideObject* tmq_gd_LastMarkedObject(TmqGuideEngine* engine) {
  if (engine == nullptr || engine->work == nullptr) return nullptr;
  TmqGuideObjects& objects = engine->work->objects;
  for (int i = objects.routeCount - 1; i >= 0; --i)
    if (objects.slots[i].common.maneuver) return &objects.slots[i];
  return nullptr;
}

// With the marked object at 400 and an inner length of 50, an object at 620 gets a gap of 170.
// Without a marked object the gap is the distance from the vehicle. The first sub-entry of a
// junction view gets its own gap from the same base.
void tmq_gd_RebaseObjectDistance(TmqGuideEngine*, TmqGuideObject* o, const TmqGuideObject* marked) {
  if (o == nullptr) return;
  const int32_t base = marked != nullptr ? marked->common.distanceAhead + marked->innerLength : 0;
  o->common.gap = o->common.distanceAhead - base;
  if (has_subs(*o) && o->subCount > 0) o->subs[0].common.gap = o->subs[0].common.distanceAhead - base;
}

// Returns 0 while there is room and -1 when three route objects or the destination are in, so a
// test for 0 means that more can be taken.
int tmq_gd_ObjectsFull(TmqGuideEngine* engine) {
  const TmqGuideObjects& objects = engine->work->objects;
  if (objects.routeCount >= kGuideAheadSlots) return -1;
  if (objects.routeCount > 0 && is_destination(objects.slots[objects.routeCount - 1])) return -1;
  return 0;
}

// The slot is set to 0 on failure as well, so the return value alone tells whether slot 0 is
// meant.
int tmq_gd_FindActiveObject(TmqGuideEngine* engine, int16_t* slot) {
  if (slot != nullptr) *slot = 0;
  if (engine == nullptr || engine->work == nullptr) return -1;
  const TmqGuideObjects& objects = engine->work->objects;
  if (objects.count == 0) return -1;
  for (int i = 0; i < objects.routeCount; ++i)
    if (objects.slots[i].common.maneuver) {
      if (slot != nullptr) *slot = static_cast<int16_t>(i);
      return 0;
    }
  return -1;
}

const TmqRouteLink* tmq_gd_RouteLinkAt(TmqGuideEngine* engine, int32_t segment, int32_t routeLink) {
  return tmq_gd_HasRoute(engine) ? route_link(engine, segment, routeLink) : nullptr;
}

int tmq_gd_RouteLinkEntries(TmqGuideEngine* engine, int32_t segment, int32_t routeLink, int32_t* first,
                            int32_t* count) {
  TmqGuideExpansion list;
  if (!tmq_gd_HasRoute(engine) || !tmq_gd_GetExpansion(&list) || route_link(engine, segment, routeLink) == nullptr)
    return -1;
  // The expansion list numbers the route links through all segments: link 4 of a segment with base
  // 30 is entry 34. A link without records, or whose records run past the list, gives -1 and
  // leaves both outputs as they were.
  const int32_t global = tmq_gd_RouteLinkBase(engine, segment) + routeLink;
  if (global >= list.linkCount || list.links[global].recordCount == 0) return -1;
  const TmqShapeLinkEntry& l = list.links[global];
  if (l.firstRecord + l.recordCount > list.entryCount) return -1;
  *first = l.firstRecord;
  *count = l.recordCount;
  return 0;
}

int32_t tmq_gd_RouteLinkEntryIndex(TmqGuideEngine* engine, int32_t segment, int32_t routeLink) {
  int32_t first = 0, count = 0;
  return tmq_gd_RouteLinkEntries(engine, segment, routeLink, &first, &count) == 0 ? first : -1;
}

// Returns 0 when the kind cannot be read, so callers cannot tell this from a kind 0.
int tmq_gd_RouteLinkKind(TmqGuideEngine* engine, int32_t segment, int32_t routeLink) {
  TmqGuideExpansion list;
  const int32_t entry = tmq_gd_RouteLinkEntryIndex(engine, segment, routeLink);
  TmqGuideLinkInfo info;
  if (entry < 0 || !tmq_gd_GetExpansion(&list) || tmq_gd_ReadListLinkInfo(&list, entry, &info) != 0) return 0;
  return link_info::kind(info);
}

void tmq_gd_ObjectLinkKinds(TmqGuideEngine* engine, const TmqGuideObject* o, int* fromKind, int* toKind) {
  TmqRouteRing& ring = engine->work->ring;
  // When the ring has no entry at the index, the kind is read through the route record, using the
  // segment number in the tail and the route link in the slot.
  auto kind_of = [&](int16_t index, const TmqGuideLinkSlot& slot, int segment) {
    if (const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, index)) return ring_entry::kind(*e);
    return tmq_gd_RouteLinkKind(engine, segment, slot.word);
  };
  if (fromKind) *fromKind = kind_of(o->fromRing, o->from, static_cast<int>((o->tail >> 8) & 0xFF));
  if (toKind) *toKind = kind_of(o->toRing, o->to, static_cast<int>((o->tail >> 16) & 0xFF));
}

// Returns 1 to join the new object into the previous one, -1 to let it replace the previous one
// and 0 to keep both. The order of the tests counts: replacing is checked before joining, so a
// destination 5 behind a turn takes its place instead of being swallowed by it.
int tmq_gd_DecideMerge(TmqGuideEngine* engine, const TmqGuideObject* n, const TmqGuideObject* p) {
  if (p == nullptr || n == nullptr) return 0;
  const int32_t gap = n->common.gap;
  // A point object just before a junction gives way to the junction.
  const TmqRouteRingEntry* from = tmq_gd_RingAt(&engine->work->ring, n->fromRing);
  const int level = from != nullptr ? tmq_gd_RingEntryLevel(from) : 0;
  // A junction view with a single sub-entry is judged by that sub-entry.
  const TmqGuideCommon& pc = p->subCount == 1 && has_subs(*p) ? p->subs[0].common : p->common;
  const int psub = guide_object::sub_kind(pc);
  if (gap <= tmq_gd_GapBefore(level) && pc.type == 8 && (psub == 0 || psub == 2 || psub == 7)) return -1;
  if (is(*n, 7, 0) && gap < kDestinationMergeGap) return -1;
  if (tmq_gd_IsType7WithSub(n) && gap < kViaMergeGap) return -1;
  // A junction view is not joined into another object, however close it lies.
  if (has_subs(*n)) return 0;
  if (gap <= kJoinGap) return 1;
  if (gap > kJoinRangeGap) return 0;
  // Two turns close together onto and off a ramp are one maneuver.
  int pf = 0, pt = 0, nf = 0, nt = 0;
  tmq_gd_ObjectLinkKinds(engine, p, &pf, &pt);
  tmq_gd_ObjectLinkKinds(engine, n, &nf, &nt);
  if (!is_name_kind(pf) || !is_ramp_kind(pt) || !is_ramp_kind(nf) || !(is_name_kind(nt) || nt == 6)) return 0;
  if (p->common.type != n->common.type) return 0;
  const int pd = p->common.direction, nd = n->common.direction;
  // The second turn may be straight on (0) or keep to the side of the first. At a gap of 40,
  // directions 1 and 2 are joined, while 1 and 5 stay two maneuvers.
  const bool right = (pd == 1 || pd == 2) && (nd == 0 || nd == 1 || nd == 2);
  const bool left = (pd == 5 || pd == 6) && (nd == 0 || nd == 5 || nd == 6);
  return right || left ? 1 : 0;
}

void tmq_gd_BuildFarPoint(TmqGuideEngine* engine, TmqGuideObject* o) {
  tmq_gd_ClearObject(o);
  o->common.type = 8;
  guide_object::set_sub_kind(o->common, 4);
  o->common.maneuver = 1;
  o->common.valid = 0;
  o->common.direction = 0;
  const int32_t p1 = engine != nullptr && engine->work != nullptr ? param1(*engine->work) : 2;
  const int32_t d = std::max(1000 * p1 + 210, kFarPointMinimum) + kFarPointMargin;
  o->common.distanceAhead = o->common.gap = d;
}

int tmq_gd_RebuildObjects(TmqGuideEngine* engine) { return tmq_gd_RebuildObjectsWith(engine, &kDriving); }

int tmq_gd_AdvanceObjects(TmqGuideEngine* engine, int32_t a, int32_t b, int32_t c) {
  return tmq_gd_AdvanceObjectsWith(engine, &kDriving, a, b, c);
}

int tmq_gd_RebuildObjectsWith(TmqGuideEngine* engine, const TmqObjectPipeline* p) {
  if (engine == nullptr || engine->work == nullptr || p == nullptr) return -1;
  TmqGuideWork& w = *engine->work;
  TmqGuideObjects& objects = w.objects;
  // Old slots are not cleared, just no longer counted, and their prompts go before new ones are
  // scheduled on the same slot numbers. The far objects come last, as they fill what the route
  // objects leave free.
  objects.routeCount = objects.count = 0;
  objects.fresh = 1;
  clear_events();
  if (fill_up(engine, *p) != 0) return -1;
  if (p->driving && (w.params.flags & kParam105)) {
    TmqGuideObject& n = objects.slots[kGuideNameChangeSlot];
    tmq_gd_ClearObject(&n);
    n.common.type = 8;
    guide_object::set_sub_kind(n.common, 2);
    n.toRing = 0;
    refresh_name_change(engine);
  }
  if (p->driving) add_far_objects(engine);
  return 0;
}

// First the stored objects are lowered by a ring entries, b distance and c time, and the passed
// ones are counted. Then each passed object leaves the front while the scan supplies a new one
// behind. Last come the destination, the name change, the far point and the far objects, which
// depend on the final list. -1 means that a prompt could not be scheduled or an object not be
// placed.
int tmq_gd_AdvanceObjectsWith(TmqGuideEngine* engine, const TmqObjectPipeline* p, int32_t a, int32_t b, int32_t c) {
  if (engine == nullptr || engine->work == nullptr || p == nullptr) return -1;
  TmqGuideWork& w = *engine->work;
  TmqGuideObjects& objects = w.objects;
  TmqRouteRing& ring = w.ring;
  // Taken before the list changes: the merge with the destination further down must run just in
  // the advance that brings the destination in.
  const bool was_ending = objects.routeCount > 0 && is_destination(objects.slots[objects.routeCount - 1]);
  // The ring has lost a entries at its front, so the place where the scan resumes moves with it.
  ring.objectsIndex = static_cast<int16_t>(std::max(0, ring.objectsIndex - a));
  for (int i = 0; i < objects.routeCount; ++i) count_down(objects.slots[i], a, b, c);
  int passed = 0;
  for (int i = 0; i < objects.routeCount; ++i) {
    TmqGuideObject& o = objects.slots[i];
    const bool early_kind = tmq_gd_IsType8Sub5OrMarked(&o) || is(o, 10, 4) || o.common.type == 3;
    if (early_kind && i + 1 < objects.routeCount) {
      TmqGuideObject& next = objects.slots[i + 1];
      if (o.common.distanceAhead < kEarlyRetireAhead && next.common.gap < kEarlyRetireNextGap) {
        // An object 80 ahead whose follower has a gap of 150 is retired now, and the follower's
        // gap becomes 80 + 60 = 140. This leaves room to announce the follower in time.
        next.common.gap = o.common.distanceAhead + kEarlyRetireGapExtra;
        o.fromRing = 0;
        ++passed;
        continue;
      }
    }
    // The from link has left the ring, so the junction is passed. The index returns to 0 because
    // ring lookups need a valid one until the object is taken out.
    if (o.fromRing < 0) {
      o.fromRing = 0;
      ++passed;
    }
  }
  for (int i = objects.routeCount; i < objects.count; ++i) {
    objects.slots[i].common.timeAhead -= c;
    objects.slots[i].common.distanceAhead -= b;
  }
  // The scan marker.
  if (objects.routeCount < kGuideAheadSlots && !was_ending) {
    TmqGuideObject& m = objects.slots[kGuideScanSlot];
    m.fromRing = static_cast<int16_t>(std::max(0, m.fromRing - a));
    m.toRing = static_cast<int16_t>(m.toRing - a);
    m.common.timeAhead -= c;
    m.common.distanceAhead -= b;
    // The ring has moved beyond the marker, so it starts again at the front with nothing ahead of
    // it.
    if (m.toRing < 0) m.toRing = 0, m.common.timeAhead = 0, m.common.distanceAhead = 0;
  }
  // The point object.
  TmqGuideObject& point = objects.slots[kGuidePointSlot];
  if (is(point, 8, 3)) {
    point.fromRing = static_cast<int16_t>(std::max(0, point.fromRing - a));
    point.toRing = static_cast<int16_t>(point.toRing - a);
    point.common.distanceAhead -= b;
    point.common.timeAhead -= c;
    w.pointDistance -= b;
    // The point ends when it is reached or when its event 3 is marked. pointExpired keeps this
    // visible after the slot is cleared.
    if (point.common.distanceAhead < 1 || event_marked(kGuidePointSlot, 3)) {
      retire_events(kGuidePointSlot);
      tmq_gd_ClearObject(&point);
      w.pointExpired = 1;
    }
  }
  // The far point.
  TmqGuideObject& far = objects.slots[kGuideFarPointSlot];
  if (is(far, 8, 4) && far.common.distanceAhead > 0) {
    far.common.distanceAhead -= b;
    far.common.timeAhead -= c;
    if (far.common.distanceAhead < 1) {
      retire_events(kGuideFarPointSlot);
      // A distance of 0 is the sign, tested further down, that a new far point may be built.
      far.common.distanceAhead = 0;
    }
  }
  // The name change: when it was passed the next one is looked for.
  TmqGuideObject& name = objects.slots[kGuideNameChangeSlot];
  const bool names = p->driving && (w.params.flags & kParam105) && is(name, 8, 2);
  if (names) {
    name.fromRing = static_cast<int16_t>(name.fromRing - a);
    name.toRing = static_cast<int16_t>(name.toRing - a);
    name.common.timeAhead -= c;
    name.common.distanceAhead -= b;
    if (name.common.distanceAhead < 1 || name.fromRing < 0) {
      name.common.timeAhead = name.common.distanceAhead = 0;
      // An invalid slot has no prompts to retire, since refresh_name_change marks it valid just
      // after scheduling them.
      if (name.common.valid) retire_events(kGuideNameChangeSlot);
      if (name.toRing < 0) name.toRing = 0;
      refresh_name_change(engine);
    }
  }
  // Whether a view object comes in during this advance.
  const int before_views = count_views(objects);
  // Two or more objects passed within more than 100 set fresh again, as a rebuild does. Other
  // passes clear it, and an advance without a pass leaves it alone.
  if (passed >= 2 && b > 100)
    objects.fresh = 1;
  else if (passed >= 1)
    objects.fresh = 0;

  // Each retired object leaves the front; a new one comes in behind.
  for (int r = 0; r < passed && objects.routeCount > 0; ++r) {
    // With the destination in the list there is nothing to take, so the list merely gets shorter.
    // When it is empty the route is done, and the far point is not set up.
    if (is_destination(objects.slots[objects.routeCount - 1])) {
      leave_front(objects);
      if (objects.count <= 0) return 0;
      continue;
    }
    bool placed = false;
    for (int takes = 0; takes < kMaxTakes && !placed; ++takes) {
      Next n;
      if (!take_next(engine, *p, &n)) break;
      // A joined object fills no slot, so the search goes on for one that does.
      if (n.merge == 1) {
        join(objects, n.object);
        continue;
      }
      // The new object takes over the slot of the last one and its gap, 300 and 8 giving 308. This
      // does not count as the replacement for the retired object, so another is taken.
      if (n.merge == -1 && !is_destination(n.object)) {
        const int at = objects.routeCount - 1;
        remove_events(at);
        n.object.common.gap += objects.slots[at].common.gap;
        objects.slots[at] = n.object;
        if (!schedule_slot(w, at)) return -1;
        continue;
      }
      // A destination removes the object before it and then goes in through append, which also
      // cuts off far objects behind it. The front has to leave first, as append refuses a fourth
      // object.
      if (n.merge == -1) drop_last(objects, n.object);
      // The front one leaves; the new one goes in last.
      if (objects.routeCount > 0) leave_front(objects);
      if (!append(w, n.object)) return -1;
      placed = true;
    }
    if (!placed) {
      // Nothing more ahead: the retired ones leave one by one.
      for (; r < passed && objects.routeCount > 0; ++r) leave_front(objects);
      // The inner loop has used up the remaining retirements.
      break;
    }
  }
  if (p->driving) drop_reached_far_objects(w);
  // Fills slots that were free before this advance or stayed empty in it.
  if (tmq_gd_ObjectsFull(engine) == 0 && objects.routeCount < kGuideAheadSlots && fill_up(engine, *p) != 0) return -1;

  // Objects just before the destination give way to it.
  if (!was_ending && objects.routeCount > 1 && is_destination(objects.slots[objects.routeCount - 1])) {
    w.restart = 0;
    // The destination may move to a lower slot, so its prompts are removed first and scheduled
    // again after the loop.
    remove_events(objects.routeCount - 1);
    for (int j = objects.routeCount - 2; j >= 0; --j) {
      TmqGuideObject& dest = objects.slots[objects.routeCount - 1];
      // The gap grows with each object taken out: a destination gap of 20 and a previous gap of 5
      // give 25, so the object before that goes too. With a previous gap of 200 it becomes 220 and
      // the rest stay.
      if (dest.common.gap >= kDestinationMergeGap) continue;
      remove_events(j);
      dest.common.gap += objects.slots[j].common.gap;
      take_out(objects, j, objects.count);
      --objects.routeCount;
      --objects.count;
    }
    if (!schedule_slot(w, objects.routeCount - 1)) return -1;
  }

  // A view object that came in may stand over the name change: look again.
  if (names && count_views(objects) > before_views) {
    // Both steps apply just to a valid name change; toRing is set back to its from entry before
    // the new search.
    if (name.common.valid) retire_events(kGuideNameChangeSlot), name.toRing = name.fromRing;
    refresh_name_change(engine);
  }

  // The far point stands in while no object lies ahead.
  int16_t active = 0;
  if (tmq_gd_FindActiveObject(engine, &active) != 0) {
    // A far point still ahead is kept, so its prompts are not scheduled again on each advance.
    if (!(is(far, 8, 4) && far.common.distanceAhead > 0)) {
      // A param1 of 0 is raised to 2 while the far point is built and scheduled, then put back.
      const uint8_t saved = w.params.param1;
      if (saved < 1) w.params.param1 = 2;
      tmq_gd_BuildFarPoint(engine, &far);
      if (ring.first != nullptr) schedule(kGuideFarPointSlot, tmq_gd_RingEntryLevel(ring.first));
      w.params.param1 = saved;
    }
  } else if (is(far, 8, 4)) {
    retire_events(kGuideFarPointSlot);
    tmq_gd_ClearObject(&far);
  }
  if (p->driving && (objects.routeCount == 0 || !is_destination(objects.slots[objects.routeCount - 1])))
    add_far_objects(engine);
  return 0;
}

// Adds the driven part of the first and last link of each segment and the full links between. An
// end link that is missing or has no length sets both totals to 0 instead of leaving a partial
// sum.
void tmq_gd_ComputeRouteTotals(TmqGuideEngine* engine) {
  if (engine == nullptr || engine->work == nullptr) return;
  TmqGuideWork& w = *engine->work;
  int64_t d = 0, t = 0;
  for (int32_t s = 0; s < tmq_gd_RouteSegmentCount(engine); ++s) {
    const TmqRouteSegment& seg = tmq_gd_RouteSegment(engine, s);
    const int32_t n = tmq_rp_SegLinkCount(seg);
    const TmqRouteLink* first = route_link(engine, s, 0);
    const TmqRouteLink* last = route_link(engine, s, n - 1);
    if (first == nullptr || last == nullptr || tmq_rp_LinkLength(*first) == 0 || tmq_rp_LinkLength(*last) == 0) {
      w.routeDistance = w.routeTime = 0;
      return;
    }
    d += seg.firstLinkDriven;
    t += time_share(*first, seg.firstLinkDriven);
    for (int32_t k = 1; k + 1 < n; ++k) {
      d += tmq_rp_LinkLength(*route_link(engine, s, k));
      t += tmq_rp_LinkTravelTime(*route_link(engine, s, k));
    }
    d += seg.lastLinkDriven;
    t += time_share(*last, seg.lastLinkDriven);
    // With a single link, both parts lie on it and overlap. For a link of 500 with parts of 400
    // and 300, 400 + 300 - 500 = 200 is driven.
    if (n == 1) d -= tmq_rp_LinkLength(*first), t -= tmq_rp_LinkTravelTime(*first);
  }
  w.routeDistance = static_cast<int32_t>(std::clamp<int64_t>(d, 0, INT32_MAX));
  w.routeTime = static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
}

// Each table entry holds the distance or time from the front of the ring to the end of that
// segment, so the values include the segments before. The tables are zeroed first; a segment whose
// links cannot be used stays 0, along with those after it.
void tmq_gd_ComputeSegmentTables(TmqGuideEngine* engine) {
  if (engine == nullptr || engine->work == nullptr) return;
  TmqGuideWork& w = *engine->work;
  TmqRouteRing& ring = w.ring;
  if (w.segmentDistances == nullptr || w.segmentTimes == nullptr) return;
  const int32_t n = std::min<int32_t>(std::min<int32_t>(ring.segmentCount, tmq_gd_RouteSegmentCount(engine)),
                                      engine->maxViaPoints + 1);
  std::fill(w.segmentDistances, w.segmentDistances + engine->maxViaPoints + 1, 0);
  std::fill(w.segmentTimes, w.segmentTimes + engine->maxViaPoints + 1, 0);
  const TmqRouteRingEntry* last = tmq_gd_RingLast(&ring);
  if (last == nullptr) return;
  // Segments that end in the ring: the ring up to their end.
  int64_t d = 0, t = 0;
  for (const TmqRouteRingEntry* e = ring.first; e != nullptr; e = tmq_gd_RingNext(&ring, e)) {
    d += ring_entry::length(*e);
    t += ring_entry::time(*e);
    const int32_t s = ring_entry::segment(*e);
    // Entries of a segment outside the tables still add to the sums but are not stored.
    if (ring_entry::segment_end(*e) && s < n) {
      w.segmentDistances[s] = static_cast<int32_t>(d);
      w.segmentTimes[s] = static_cast<int32_t>(t);
    }
  }
  int32_t s = ring_entry::segment(*last);
  if (!ring_entry::segment_end(*last)) {
    // The rest of the last entry's segment: its route link beyond the ring,
    // the route links after it and the last one up to the end point.
    if (s >= n) return;
    const int32_t k = ring_entry::route_link(*last);
    const int32_t links = tmq_rp_SegLinkCount(tmq_gd_RouteSegment(engine, s));
    const TmqRouteLink* cur = route_link(engine, s, k);
    const TmqRouteLink* end = route_link(engine, s, links - 1);
    if (cur == nullptr || end == nullptr || tmq_rp_LinkLength(*end) == 0) return;
    const int32_t end_offset = static_cast<int32_t>(ring.segments[s].endOffset);
    if (k == links - 1) {
      // tailLength runs to the end of the link, but the route stops at endOffset. On a link of 400
      // with endOffset 300, the last 100 are not driven, so a tail of 250 leaves 150.
      const int32_t beyond = std::max(0, ring.tailLength - (tmq_rp_LinkLength(*cur) - end_offset));
      d += beyond, t += time_share(*cur, beyond);
    } else {
      d += ring.tailLength, t += time_share(*cur, ring.tailLength);
      for (int32_t j = k + 1; j + 1 < links; ++j) {
        d += tmq_rp_LinkLength(*route_link(engine, s, j));
        t += tmq_rp_LinkTravelTime(*route_link(engine, s, j));
      }
      d += end_offset, t += time_share(*end, end_offset);
    }
    w.segmentDistances[s] = static_cast<int32_t>(d);
    w.segmentTimes[s] = static_cast<int32_t>(t);
  }
  // Later segments from the route record.
  for (++s; s < n; ++s) {
    const int32_t links = tmq_rp_SegLinkCount(tmq_gd_RouteSegment(engine, s));
    const TmqRouteLink* first = route_link(engine, s, 0);
    const TmqRouteLink* end = route_link(engine, s, links - 1);
    if (first == nullptr || end == nullptr || tmq_rp_LinkLength(*first) == 0 || tmq_rp_LinkLength(*end) == 0) return;
    const int32_t start_offset = static_cast<int32_t>(ring.segments[s].startOffset);
    const int32_t end_offset = static_cast<int32_t>(ring.segments[s].endOffset);
    d += start_offset, t += time_share(*first, start_offset);
    for (int32_t j = 1; j + 1 < links; ++j) {
      d += tmq_rp_LinkLength(*route_link(engine, s, j));
      t += tmq_rp_LinkTravelTime(*route_link(engine, s, j));
    }
    d += end_offset, t += time_share(*end, end_offset);
    // The same correction for a single link as in tmq_gd_ComputeRouteTotals: its start and end
    // parts together count the link once too often.
    if (links == 1) d -= tmq_rp_LinkLength(*first), t -= tmq_rp_LinkTravelTime(*first);
    w.segmentDistances[s] = static_cast<int32_t>(std::max<int64_t>(d, 0));
    w.segmentTimes[s] = static_cast<int32_t>(std::max<int64_t>(t, 0));
  }
}
