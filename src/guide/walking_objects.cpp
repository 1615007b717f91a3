// The walking pipeline over the shared object upkeep: the object scan of
// driving, with a facility the route enters ahead of the next junction
// object taking its place, and the walking merge rules.
#include "guide/walking_objects.h"

#include "guide/link_info.h"
#include "guide/object_scan.h"
#include "guide/object_upkeep.h"
#include "guide/route_ring.h"

namespace {

constexpr uint8_t kFacilityType = 11;
constexpr int kNoLinkKind = 10;
constexpr uint32_t kWordABit10 = 1u << 10;
// Walkway word: bits 0-1 the walkway class, 2-5 the facility kind.
constexpr uint32_t kWalkwayClassMask = 3;
constexpr uint32_t kWalkwayFacility = 1;
constexpr int kWalkwayKindShift = 2;
constexpr uint32_t kWalkwayKindMask = 0xF;
constexpr int32_t kDestinationMergeGap = 30;
constexpr int32_t kViaMergeGap = 25;
constexpr int32_t kJoinGap = 10;

// The distance before an object within which a point object before it
// gives way to it, by road level, in walking.
int32_t walk_gap_before(int level) { return level == 1 ? 3 : level >= 3 ? 7 : 4; }

bool read_info(const TmqRouteRingEntry& e, TmqGuideLinkInfo* info) {
  return tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(e)), ring_entry::link(e), info) == 0;
}

// The walking steps handed to the shared upkeep. The rebuild and the advance below both use this
// table, so objects are built and merged by the same rules in either case.
const TmqObjectPipeline kWalking{tmq_voice_BuildNextWalkObject, tmq_voice_WalkMergeTest, false};

}  // namespace

// The rules are tried in order and the first that fits decides. At road level 3 the close gap is
// 7: with a gap of 6 and p of type 8 with sub-kind 0 the answer is -1, while with a gap of 8 an x
// without a special rule gives 1. A ring entry that can't be found counts as level 0, with a gap
// of 4.
int tmq_voice_WalkMergeTest(TmqGuideEngine* engine, const TmqGuideObject* x, const TmqGuideObject* p) {
  if (engine == nullptr || engine->work == nullptr || x == nullptr || p == nullptr) return 0;
  const TmqRouteRingEntry* at = tmq_gd_RingAt(&engine->work->ring, x->fromRing);
  const int32_t g = walk_gap_before(at != nullptr ? tmq_gd_RingEntryLevel(at) : 0);
  const bool subs = tmq_gd_IsType8Sub1(p) != 0;
  // An object with exactly one sub-object is judged by that sub-object.
  const TmqGuideCommon& pc = subs && p->subCount == 1 ? p->subs[0].common : p->common;
  const int psub = guide_object::sub_kind(pc);
  if (g >= x->common.gap && pc.type == 8 && (psub == 0 || psub == 2 || psub == 7)) return -1;
  if (tmq_gd_IsType7Sub0(x) && x->common.gap < kDestinationMergeGap) return -1;
  if (tmq_gd_IsType7WithSub(x) && x->common.gap < kViaMergeGap) return -1;
  // This has to come after the rules for type 7, whose limits of 30 and 25 include gaps of up to
  // 10.
  if (tmq_gd_IsType8Sub1(x) == 0 && x->common.gap <= kJoinGap) return 1;
  return 0;
}

// Expects the distance and time to the node between the two links already in `o`. Answers -1 with
// `o` untouched unless the step from `entry` to `facility` enters a facility.
int tmq_voice_BuildFacilityObject(TmqGuideEngine* engine, TmqRouteRingEntry* entry, TmqRouteRingEntry* facility,
                                  TmqGuideObject* o) {
  if (engine == nullptr || engine->work == nullptr || entry == nullptr || facility == nullptr || o == nullptr)
    return -1;
  TmqGuideLinkInfo in, fac;
  if (!read_info(*entry, &in) || !read_info(*facility, &fac)) return -1;
  // The entry link must have walkway class 0 and the next one class 1. A step between two links
  // inside a facility therefore gives no second object.
  if (link_info::kind(in) == kNoLinkKind || (in.wordA & kWordABit10) || (in.specialRoad & kWalkwayClassMask) != 0)
    return -1;
  if ((fac.specialRoad & kWalkwayClassMask) != kWalkwayFacility) return -1;
  TmqRouteRing& ring = engine->work->ring;
  // Saved here because clearing the object wipes them.
  const int32_t distance = o->common.distanceAhead, time = o->common.timeAhead;
  tmq_gd_ClearObject(o);
  o->common.type = kFacilityType;
  // The word 0x0D, for example, has class 1 in its low two bits and kind 3 above them.
  guide_object::set_sub_kind(o->common, static_cast<int>((fac.specialRoad >> kWalkwayKindShift) & kWalkwayKindMask));
  o->common.direction = 7;
  o->common.maneuver = 1;
  o->common.valid = 1;
  // The node between the two links: where the entry link ends in travel
  // direction.
  const bool against = ring_entry::against(*entry) != 0;
  o->common.x = against ? in.startX : in.endX;
  o->common.y = against ? in.startY : in.endY;
  o->common.distanceAhead = distance;
  o->common.timeAhead = time;
  o->common.gap = 0;
  tmq_gd_GetLinkFieldName(fac.cellId, ring_entry::link(*facility), o->common.roadName, sizeof o->common.roadName);
  // There is no link between the two, so the entry link stands for both from and via.
  o->from = o->via = tmq_gd_RingSlot(*entry);
  o->to = tmq_gd_RingSlot(*facility);
  o->fromRing = o->viaRing = static_cast<int16_t>(tmq_gd_RingIndexOf(&ring, entry));
  o->toRing = static_cast<int16_t>(tmq_gd_RingIndexOf(&ring, facility));
  o->tail = tmq_gd_LinkTail(*entry, *facility);
  return 0;
}

// Runs the driving scan first and then looks for a facility that comes earlier. The ring position
// and the marker slot are noted before and after the scan, so that they can be left to match
// whichever object is returned.
int tmq_voice_BuildNextWalkObject(TmqGuideEngine* engine, TmqGuideObject* o) {
  if (engine == nullptr || engine->work == nullptr || o == nullptr) return -1;
  TmqGuideWork& w = *engine->work;
  TmqRouteRing& ring = w.ring;
  TmqGuideObjects& objects = w.objects;
  const int16_t from = ring.objectsIndex;
  const TmqGuideObject marker = objects.slots[kGuideScanSlot];
  TmqGuideObject next;
  const int scanned = tmq_gd_BuildNextObject(engine, &next);
  const int16_t scanEnd = ring.objectsIndex;
  const TmqGuideObject scanMarker = objects.slots[kGuideScanSlot];
  // The last route object counts when no other objects follow it; otherwise the marker from before
  // the scan stands in.
  const TmqGuideObject& last =
      objects.routeCount > 0 && objects.count == objects.routeCount ? objects.slots[objects.routeCount - 1] : marker;
  if (tmq_gd_IsType7Sub0(&last)) return -1;
  // A facility the route enters before the junction of the next object.
  int32_t distance = 0, time = 0;
  // Distances count from the start of the ring, so the entries before the search start are added
  // up first.
  for (int16_t i = 0; i < from; ++i) {
    const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, i);
    if (e == nullptr) return -1;
    distance += ring_entry::length(*e), time += ring_entry::time(*e);
  }
  const int32_t window = w.params.lookAhead + (objects.routeCount > 0 ? w.params.param2 : 0);
  for (TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, from); e != nullptr; e = tmq_gd_RingNext(&ring, e)) {
    TmqRouteRingEntry* f = tmq_gd_RingNext(&ring, e);
    // The node at the end of the entry must lie within the window: with 120 m behind it, a 40 m
    // entry reaches 160, which a window of 150 excludes.
    if (f == nullptr || distance + ring_entry::length(*e) > window) break;
    // A facility beyond the link the scanned object leads onto comes too late to replace it. This
    // holds just when the scan succeeded, as `next` is not filled in otherwise.
    if (scanned == 0 && tmq_gd_RingIndexOf(&ring, f) > next.toRing) break;
    distance += ring_entry::length(*e), time += ring_entry::time(*e);
    // BuildFacilityObject takes both values from `o`, so they must be set before the call.
    o->common.distanceAhead = distance, o->common.timeAhead = time;
    if (tmq_voice_BuildFacilityObject(engine, e, f, o) == 0) {
      // The next search starts at the facility link. The marker goes back to its value from before
      // the scan, because the scanned object is not used.
      ring.objectsIndex = o->toRing;
      objects.slots[kGuideScanSlot] = marker;
      return 0;
    }
    // The search does not go past the end of a route segment.
    if (ring_entry::segment_end(*e)) break;
  }
  // No facility was found, so the scan's own position and marker apply, even when the scan gave no
  // object.
  ring.objectsIndex = scanEnd;
  objects.slots[kGuideScanSlot] = scanMarker;
  if (scanned != 0) return -1;
  *o = next;
  return 0;
}

int tmq_voice_ReloadGuideObjects(TmqGuideEngine* engine) { return tmq_gd_RebuildObjectsWith(engine, &kWalking); }

int tmq_voice_AdvanceWalkObjects(TmqGuideEngine* engine, int32_t a, int32_t b, int32_t c) {
  return tmq_gd_AdvanceObjectsWith(engine, &kWalking, a, b, c);
}
