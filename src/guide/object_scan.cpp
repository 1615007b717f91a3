// The object scan and the junction recognizers.
#include "guide/object_scan.h"

#include <cstdlib>

#include "guide/branch_decisions.h"
#include "guide/junction_analysis.h"
#include "guide/lane_info.h"
#include "guide/link_info.h"
#include "guide/route_ring.h"
#include "guide/waypoint_objects.h"

namespace {

// The first four bits each switch on a case of the recognizers below: 100 the type 10 object, 103
// type 3, 107 type 8 sub-kind 6 and 108 the sharp turn. In the second word, 422 lets the scan set
// the simple-turn mark, while 428 keeps it from setting the district mark.
constexpr uint32_t kParam100 = 1u << 8;
constexpr uint32_t kParam103 = 1u << 11;
constexpr uint32_t kParam107 = 1u << 15;
constexpr uint32_t kParam108 = 1u << 16;
constexpr uint32_t kParam422 = 1u << 8;   // second word
constexpr uint32_t kParam428 = 1u << 14;  // second word

// These lie above the tail bits that tmq_gd_LinkTail writes (8 to 26). The scan sets the competing
// and simple-turn marks before a recognizer runs and the district mark after it has succeeded.
constexpr uint32_t kTailCompeting = 1u << 27;
constexpr uint32_t kTailDistrict = 1u << 28;
constexpr uint32_t kTailSimpleTurn = 1u << 29;

int form(const TmqRouteRingEntry& e) { return ring_entry::link_class(e); }
// Reads the lowest bit of the entry's fourth word. A change from 0 to 1 makes a link-change
// object, and both turn recognizers refuse a junction reached on an entry that has it set.
bool bit10(const TmqRouteRingEntry& e) { return (e.w[3] & 1u) != 0; }

// The size counts bytes, not characters: callers pass the sizeof of a char16_t array.
void entry_name(const TmqRouteRingEntry& e, char16_t* out, int32_t size) {
  tmq_gd_GetLinkFieldName(static_cast<uint32_t>(ring_entry::cell(e)), ring_entry::link(e), out, size);
}

}  // namespace

// A link driven against its direction ends, for the vehicle, at its start node. The index is
// written before the node record is read, so it may be set even when the result is false.
bool tmq_gd_EndNode(const TmqRouteRingEntry& e, TmqGuideNode* node, int32_t* index) {
  TmqGuideLinkInfo info;
  if (tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(e)), ring_entry::link(e), &info) != 0) return false;
  const int32_t at = ring_entry::against(e) ? info.startNode : info.endNode;
  if (index != nullptr) *index = at;
  return tmq_gd_ReadNodeRecord(info.cellId, at, node) == 0;
}

// The end node is read first, so a false result leaves the object untouched. The distances are not
// filled here: the scan has put them in already. The gap starts at 0 and gets its value in
// tmq_gd_RebaseObjectDistance. A missing road name or lane record does not stop the object from
// being built.
bool tmq_gd_FillObjectCommon(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqGuideObject* o) {
  TmqRouteRing& ring = engine->work->ring;
  TmqGuideNode node;
  if (!tmq_gd_EndNode(*e, &node)) return false;
  o->common.x = node.x, o->common.y = node.y;
  o->common.valid = 1;
  o->common.maneuver = 1;
  o->common.gap = 0;
  o->from = o->via = tmq_gd_RingSlot(*e);
  o->to = tmq_gd_RingSlot(*f);
  o->fromRing = o->viaRing = static_cast<int16_t>(tmq_gd_RingIndexOf(&ring, e));
  o->toRing = static_cast<int16_t>(tmq_gd_RingIndexOf(&ring, f));
  // The competing and simple-turn marks survive because the scan set them for this junction
  // beforehand. The other old tail bits, the district mark among them, are dropped.
  o->tail = (o->tail & (kTailCompeting | kTailSimpleTurn)) | 7u | tmq_gd_LinkTail(*e, *f);
  o->detail1 = o->detail2 = o->detail3 = 0;
  tmq_gd_NextRoadName(engine->work, f, o->common.roadName, sizeof o->common.roadName);
  tmq_gd_FindLaneInfo(engine, e, f, &o->common.lanes, nullptr);
  return true;
}

void tmq_gd_SetObjectType(TmqGuideObject* o, uint8_t type, int sub, uint8_t direction) {
  o->common.type = type;
  guide_object::set_sub_kind(o->common, sub);
  o->common.direction = direction;
}

TmqGuideLinkSlot tmq_gd_RingSlot(const TmqRouteRingEntry& e) {
  return {static_cast<uint32_t>(ring_entry::cell(e)), static_cast<int16_t>(ring_entry::link(e)),
          static_cast<uint16_t>(ring_entry::route_link(e))};
}

// The from and via links are both E here, so its direction fills bits 24 and 25. With E in segment
// 2 driven against its direction and F in segment 3 along it, the result is 0x03030200. Segment
// numbers keep their low eight bits.
uint32_t tmq_gd_LinkTail(const TmqRouteRingEntry& e, const TmqRouteRingEntry& f) {
  return ((static_cast<uint32_t>(ring_entry::segment(e)) & 0xFF) << 8) |
         ((static_cast<uint32_t>(ring_entry::segment(f)) & 0xFF) << 16) |
         (static_cast<uint32_t>(ring_entry::against(e)) << 24) | (static_cast<uint32_t>(ring_entry::against(e)) << 25) |
         (static_cast<uint32_t>(ring_entry::against(f)) << 26);
}

// The search ends at the first entry of a fitting kind, even if its name cannot be read, and still
// returns 0. The buffer is emptied first, so -1 from the search leaves an empty name. At most 64
// bytes, 32 characters with the terminator, are offered to the reader.
int tmq_gd_NextRoadName(TmqGuideWork* work, const TmqRouteRingEntry* entry, char16_t* buffer, int32_t size) {
  if (work == nullptr || buffer == nullptr || size < 2) return -1;
  buffer[0] = 0;
  for (const TmqRouteRingEntry* e = entry; e != nullptr; e = tmq_gd_RingNext(&work->ring, e)) {
    const int k = ring_entry::kind(*e);
    if (tmq_gd_IsNameKind(k) || k == 6) {
      entry_name(*e, buffer, size < 64 ? size : 64);
      return 0;
    }
  }
  return -1;
}

// The cases are tried in a fixed order: F of form 1, then an end node of type 4, then the bit that
// turns on. A case that applies but is switched off by its parameter ends the attempt; the later
// ones are not tried.
int tmq_gd_BuildLinkChange(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqGuideObject* o) {
  if (ring_entry::kind(*e) == 10) return -1;
  const uint32_t flags = engine->work->params.flags;
  if (form(*e) == 1 && form(*f) != 1) return -1;
  TmqGuideNode node;
  if (form(*f) == 1) {
    if (!(flags & kParam103) || !tmq_gd_FillObjectCommon(engine, e, f, o)) return -1;
    tmq_gd_SetObjectType(o, 3, 1, 7);
    // Replaces the name that tmq_gd_FillObjectCommon found, which may come from an entry further
    // along, with that of F itself.
    entry_name(*f, o->common.roadName, sizeof o->common.roadName);
    return 0;
  }
  if (tmq_gd_EndNode(*e, &node) && tmq_gd_NodeType(node) == 4) {
    if (!(flags & kParam100) || !tmq_gd_FillObjectCommon(engine, e, f, o)) return -1;
    tmq_gd_SetObjectType(o, 10, 4, 7);
    return 0;
  }
  if (!bit10(*e) && bit10(*f)) {
    if (!(flags & kParam107) || !tmq_gd_FillObjectCommon(engine, e, f, o)) return -1;
    tmq_gd_SetObjectType(o, 8, 6, 7);
    entry_name(*f, o->common.roadName, sizeof o->common.roadName);
    return 0;
  }
  return -1;
}

// The direction is settled in one of three ways. A roundabout (F of kind 8) takes it from the side
// on which F leaves E, and a junction with fewer than three branches is straight on (4) and
// accepted just for branch 0. Otherwise the chosen branch gives its announced class, unless
// tmq_gd_BranchCompetes refuses the junction.
int tmq_gd_BuildTurn(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqRoadStretch* br,
                     int32_t count, int32_t chosen, TmqGuideObject* o) {
  if (ring_entry::kind(*e) == 10 || bit10(*e)) return -1;
  TmqRouteRing& ring = engine->work->ring;
  const bool roundabout = ring_entry::kind(*f) == 8;
  uint8_t direction;
  int sub = 0;
  if (roundabout || count < 3) {
    if (!roundabout && chosen != 0) return -1;
    if (count >= 3 || roundabout) {
      TmqGuideLinkInfo a, b;
      int side = -1;
      if (tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(*e)), ring_entry::link(*e), &a) == 0 &&
          tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(*f)), ring_entry::link(*f), &b) == 0)
        tmq_gd_LinkSide(&a, ring_entry::against(*e), &b, ring_entry::against(*f), &side);
      // Side stays -1 when either link cannot be read, which gives 7, unknown.
      direction = static_cast<uint8_t>(side == 0 ? 4 : side == 1 ? 3 : 7);
    } else {
      direction = 4;
    }
  } else {
    if (tmq_gd_BranchCompetes(0, br, count, chosen) == -1) return -1;
    direction = br[chosen].announcedClass;
  }
  if (!tmq_gd_FillObjectCommon(engine, e, f, o)) return -1;
  if (roundabout) {
    // The roundabout's exit count is not carried in the data sets of this
    // system: the exit number stays 0.
    sub = 8;
    o->common.head = (o->common.head & ~(0x7Fu << 16)) | ((static_cast<uint32_t>(count) & 0x7F) << 16);
    // Moving the to link one entry past the roundabout link makes the next scan resume behind it,
    // since the scan continues from toRing. When F is the last ring entry, the to link stays on F.
    if (TmqRouteRingEntry* after = tmq_gd_RingNext(&ring, f)) {
      o->to = tmq_gd_RingSlot(*after);
      o->toRing = static_cast<int16_t>(tmq_gd_RingIndexOf(&ring, after));
    }
  } else if (count >= 3) {
    // A two-way fork with named directions is written with its links.
    char16_t t1[20], t2[20];
    // The chosen branch is paired with the one after it: of three branches, choice 1 pairs with 2,
    // while choice 2 has no partner and gets no fork links. One readable sign text on either of
    // the two is enough.
    const int32_t next = chosen + 1 < count ? chosen + 1 : -1;
    if (next > 0 && tmq_gd_IsPassable(&br[chosen]) && tmq_gd_IsPassable(&br[next]) && br[chosen].announcedClass != 4) {
      const bool a =
          tmq_gd_ReadLinkText(br[chosen].subs[0].cellId, tmq_gd_SubLink(br[chosen].subs[0]), 0, t1, sizeof t1) == 0 &&
          t1[0] != 0;
      const bool b =
          tmq_gd_ReadLinkText(br[next].subs[0].cellId, tmq_gd_SubLink(br[next].subs[0]), 0, t2, sizeof t2) == 0 &&
          t2[0] != 0;
      if (a || b) tmq_gd_FillForkObject(br, count, chosen, o);
    }
  }
  if ((direction == 3 || direction == 4) && stretch::oneway(br[0]) == 0 && chosen == 0) sub = 1;
  tmq_gd_SetObjectType(o, 0, sub, direction);
  // Must follow tmq_gd_SetObjectType, which writes the direction outright.
  tmq_gd_DirectionFromLanes(o);
  return 0;
}

// Takes turns that tmq_gd_BuildTurn left. The turn angle must be from 46 to 314, so 45 and 315
// still count as straight on. The direction comes from the branch state, not from the announced
// class, and the competing mark is taken off again.
int tmq_gd_BuildSharpTurn(TmqGuideEngine* engine, TmqRouteRingEntry* e, TmqRouteRingEntry* f, TmqRoadStretch* br,
                          int32_t, int32_t chosen, TmqGuideObject* o) {
  if (!(engine->work->params.flags & kParam108) || ring_entry::kind(*e) == 10 || bit10(*e)) return -1;
  const int32_t angle = br[chosen].turnAngle;
  if (angle < 46 || angle > 314 || !tmq_gd_FillObjectCommon(engine, e, f, o)) return -1;
  tmq_gd_SetObjectType(o, 8, 0, br[chosen].branchState);
  o->tail &= ~kTailCompeting;
  return 0;
}

// The distance and time summed up to the resume point grow with each entry passed, E being the
// link before the junction and F the one tried behind it. Whatever ends the scan,
// ring.objectsIndex is left where the next call has to go on.
int tmq_gd_BuildNextObject(TmqGuideEngine* engine, TmqGuideObject* o) {
  if (engine == nullptr || engine->work == nullptr || o == nullptr) return -1;
  TmqGuideWork& w = *engine->work;
  TmqRouteRing& ring = w.ring;
  tmq_gd_ClearObject(o);
  TmqGuideObjects& objects = w.objects;
  // Looks at what the last scan left behind: the last route object if no far object follows it,
  // otherwise the scan marker. Behind the destination there is nothing more to find.
  const TmqGuideObject& q = objects.routeCount > 0 && objects.count == objects.routeCount
                                ? objects.slots[objects.routeCount - 1]
                                : objects.slots[kGuideScanSlot];
  if (tmq_gd_IsType7Sub0(&q)) return -1;
  // The ring up to where the last scan stopped.
  int32_t distance = 0, time = 0;
  for (int16_t i = 0; i < ring.objectsIndex; ++i) {
    const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, i);
    if (e == nullptr) return -1;
    distance += ring_entry::length(*e);
    time += ring_entry::time(*e);
  }
  TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, ring.objectsIndex);
  if (e == nullptr) return -1;
  const int32_t window = w.params.lookAhead + (objects.routeCount > 0 ? w.params.param2 : 0);
  // The resume entry must end inside the window. With a look-ahead of 1000, param2 of 200 and a
  // route object present, an entry ending at 1150 is scanned; without a route object it is not.
  if (distance + ring_entry::length(*e) > window) return -1;
  // A via point or the destination on the entry where the scan resumes.
  auto waypoint_on = [&](TmqRouteRingEntry* at) {
    o->common.distanceAhead = distance;
    o->common.timeAhead = time;
    if (tmq_gd_BuildWaypointObject(engine, at, o) != 0) return false;
    ring.objectsIndex = o->toRing;
    return true;
  };
  if (waypoint_on(e)) return 0;
  // Short connectors are passed; then the first junction of the route.
  while (e != nullptr && tmq_gd_IsShortConnector(ring_entry::kind(*e), ring_entry::length(*e)) &&
         !ring_entry::segment_end(*e)) {
    // The two top bits are cleared on entries that are passed over, here and in the loops below.
    e->w[3] &= ~(3u << 30);
    distance += ring_entry::length(*e), time += ring_entry::time(*e);
    e = tmq_gd_RingNext(&ring, e);
  }
  TmqRoadStretch branches[kJunctionMaxBranches];
  int32_t count = 0, chosen = -1;
  TmqRouteRingEntry* exit = nullptr;
  int compete = 0;
  int analysed = -1;
  // Runs on until the analysis finds a junction on the route. Entries without one are still tried
  // for a waypoint, which would otherwise be driven past unannounced.
  while (e != nullptr) {
    analysed = tmq_gd_AnalyseJunction(engine, e, kJunctionMaxBranches, branches, &count, &chosen, &exit, &compete);
    if (analysed != kJunctionNotOnRoute) break;
    if (waypoint_on(e)) return 0;
    e->w[3] &= ~(3u << 30);
    distance += ring_entry::length(*e), time += ring_entry::time(*e);
    e = tmq_gd_RingNext(&ring, e);
  }
  if (e == nullptr) return -1;
  // From here on the distance reaches to the end of E, where the junction lies.
  distance += ring_entry::length(*e), time += ring_entry::time(*e);
  auto set_analysis_bits = [&] {
    o->tail &= ~(kTailCompeting | kTailSimpleTurn);
    if (analysed != 0) return;
    if ((w.params.second & kParam422) && tmq_gd_IsSimpleTurn(branches, count, chosen)) o->tail |= kTailSimpleTurn;
    if (compete) o->tail |= kTailCompeting;
  };
  set_analysis_bits();
  TmqRouteRingEntry* f = tmq_gd_RingNext(&ring, e);
  // Set before anything is built, so that a scan without a result does not look at E again.
  if (f != nullptr) ring.objectsIndex = static_cast<int16_t>(tmq_gd_RingIndexOf(&ring, f));
  int32_t inner = 0, inner_time = 0;
  bool built = false;
  while (f != nullptr && !built) {
    o->innerLength = static_cast<uint16_t>(inner);
    o->innerTime = static_cast<uint16_t>(inner_time);
    o->common.distanceAhead = distance;
    o->common.timeAhead = time;
    // Entries before the exit lie inside the junction: they are tried for a waypoint and their
    // length is gathered in inner. Without a usable analysis the remaining entries are handled the
    // same way.
    if (analysed != 0 || f != exit) {
      f->w[3] &= ~(3u << 30);
      if (tmq_gd_BuildWaypointObject(engine, f, o) == 0) {
        built = true;
        break;
      }
      inner += ring_entry::length(*f), inner_time += ring_entry::time(*f);
      f = tmq_gd_RingNext(&ring, f);
      continue;
    }
    if (w.runMode == 1) {
      // Walking: no fast-road objects and no lane hints; a junction view
      // only after the plain turns.
      built = tmq_gd_BuildLinkChange(engine, e, f, o) == 0 ||
              tmq_gd_BuildTurn(engine, e, f, branches, count, chosen, o) == 0 ||
              tmq_gd_BuildSharpTurn(engine, e, f, branches, count, chosen, o) == 0 ||
              tmq_gd_BuildFormChange(engine, e, f, branches, count, chosen, o) == 0 ||
              tmq_gd_BuildJunctionView(engine, e, f, o) == 0 || tmq_gd_BuildWaypointObject(engine, f, o) == 0;
    } else {
      // The first recognizer that returns 0 wins, so the order ranks the objects: a junction view
      // beats a plain turn, and a lane hint comes up when no turn was built. The comparison with 0
      // matters, as the junction view also returns 15.
      built = tmq_gd_BuildJunctionView(engine, e, f, o) == 0 ||
              tmq_gd_BuildFastRoadObject(engine, e, f, branches, count, chosen, o) == 0 ||
              tmq_gd_BuildSameNameReturn(engine, e, f, o) == 0 ||
              tmq_gd_BuildFormChange(engine, e, f, branches, count, chosen, o) == 0 ||
              tmq_gd_BuildCompositeJunction(engine, e, f, branches, count, chosen, o) == 0 ||
              tmq_gd_BuildLinkChange(engine, e, f, o) == 0 ||
              tmq_gd_BuildTurn(engine, e, f, branches, count, chosen, o) == 0 ||
              tmq_gd_BuildSharpTurn(engine, e, f, branches, count, chosen, o) == 0 ||
              tmq_gd_BuildLaneHint(engine, e, f, o) == 0 || tmq_gd_BuildWaypointObject(engine, f, o) == 0;
    }
    if (built) break;
    ring.objectsIndex = static_cast<int16_t>(tmq_gd_RingIndexOf(&ring, f));
    // With E ending at 800, 20 inside the junction and an F of 200, F ends at 1020 and a
    // look-ahead of 1000 stops the scan. A short connector is crossed all the same.
    const int32_t f_end = distance + inner + ring_entry::length(*f);
    if (f_end > w.params.lookAhead && !tmq_gd_IsShortConnector(ring_entry::kind(*f), ring_entry::length(*f))) break;
    analysed = tmq_gd_AnalyseJunction(engine, f, kJunctionMaxBranches, branches, &count, &chosen, &exit, &compete);
    if (analysed == -1) break;
    // The junction just refused is left behind: F becomes the new E, and the distance moves on to
    // its end.
    distance += inner + ring_entry::length(*f), time += inner_time + ring_entry::time(*f);
    set_analysis_bits();
    inner = inner_time = 0;
    e = f;
    f = tmq_gd_RingNext(&ring, f);
  }
  if (built) {
    // Added last, because tmq_gd_FillObjectCommon clears this bit.
    if (!(w.params.second & kParam428) && tmq_gd_IsDistrictCrossing(o)) o->tail |= kTailDistrict;
    ring.objectsIndex = o->toRing;
    return 0;
  }
  // Nothing within the window: the scan marker keeps where the scan stopped.
  distance += inner, time += inner_time;
  // After the ring has run out, the marker goes on its last entry.
  if (f == nullptr) f = tmq_gd_RingLast(&ring);
  if (f == nullptr) return -1;
  TmqGuideObject& marker = objects.slots[kGuideScanSlot];
  tmq_gd_ClearObject(&marker);
  const int16_t at = static_cast<int16_t>(tmq_gd_RingIndexOf(&ring, f));
  marker.fromRing = marker.viaRing = marker.toRing = at;
  // The segment sits in the same bits as the from segment of a real object. The result is -1
  // although the marker was written.
  marker.tail = (static_cast<uint32_t>(ring_entry::segment(*f)) & 0xFF) << 8;
  marker.common.distanceAhead = distance;
  marker.common.timeAhead = time;
  return -1;
}
