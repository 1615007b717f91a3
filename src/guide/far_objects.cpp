// Far objects from the route record: the route links beyond the ring are
// walked while they stay on the fast road; the first one ending at a toll
// point, a split or an exit, or the segment's end, is the object.
#include "guide/far_objects.h"

#include "dal/road_network.h"
#include "guide/link_info.h"
#include "guide/object_scan.h"
#include "guide/object_upkeep.h"
#include "guide/route_facilities.h"
#include "guide/route_follow.h"
#include "guide/route_ring.h"
#include "guide/waypoint_objects.h"
#include "rp/module.h"

namespace {

// These codes go into the type byte of an object. place stores the first as the waypoint type,
// with sub-kind 0 for the destination and segment index plus one for a via point.
constexpr uint8_t kWaypointType = 7;
constexpr uint8_t kTollType = 6;
constexpr uint8_t kSplitType = 10;
constexpr uint32_t kClassCopy = 7;
constexpr int kFastLevel = 4;
constexpr int kSpecialKind = 4;
// End-node types of a route link.
constexpr int kNodeSplit = 3;
constexpr int kNodeExit = 5;
constexpr int kNodeToll = 7;
constexpr int32_t kNodeLinks = 32;

// The kind sits in bits 23-26 of word2, so it ranges from 0 to 15.
int link_kind(const TmqRouteLink& l) { return static_cast<int>((l.word2 >> 23) & 0xF); }
bool exit_kind(int k) { return k == 3 || k == 5 || k == 7; }

const TmqRouteLink* route_link(TmqGuideEngine* e, int32_t s, int32_t k) { return tmq_gd_RouteLinkAt(e, s, k); }
// Travel time of the first or last `metres` of a link, taken in proportion to its length: 300 m of
// a 1200 m link that takes 400 gives 100. A link of length 0 yields 0 instead of a division by
// zero, and the 64-bit product cannot overflow.
int64_t share(const TmqRouteLink& l, int64_t metres) {
  const int32_t len = tmq_rp_LinkLength(l);
  return len > 0 ? metres * tmq_rp_LinkTravelTime(l) / len : 0;
}
// The destination object, whether a route object or a far one (which is
// never valid).
bool is_destination(const TmqGuideObject& o) {
  return o.common.type == kWaypointType && guide_object::sub_kind(o.common) == 0;
}
int32_t from_segment(const TmqGuideObject& o) { return static_cast<int32_t>((o.tail >> 8) & 0xFF); }

// Besides filling the object, this leaves the position from which the next call resumes: the
// segment in bits 8-15 of the tail and the link index in to.word. Segment 2 gives the tail
// 0x020207. Sign text and coordinates are left alone, so they may be written before or after.
void place(TmqGuideObject* o, uint8_t type, int sub, int32_t s, int32_t k, int32_t to, int64_t d, int64_t t) {
  o->common.type = type;
  guide_object::set_sub_kind(o->common, sub);
  o->common.maneuver = 0;
  o->common.valid = 0;
  o->common.direction = 7;
  o->common.gap = 0;
  o->common.distanceAhead = static_cast<int32_t>(d);
  o->common.timeAhead = static_cast<int32_t>(t);
  o->tail = kClassCopy | ((static_cast<uint32_t>(s) & 0xFF) << 8) | ((static_cast<uint32_t>(s) & 0xFF) << 16);
  o->from.word = o->via.word = static_cast<uint16_t>(k);
  o->to.word = static_cast<uint16_t>(to);
  o->fromRing = o->viaRing = static_cast<int16_t>(k);
  o->toRing = static_cast<int16_t>(to);
}

// The sign text of a split or exit at the end of route link k: the exit
// road's own text when the route takes it, else the text of the road that
// leaves there. False when there is none.
bool split_text(TmqGuideEngine* engine, int32_t s, int32_t k, const TmqRouteLink& l, TmqGuideObject* o) {
  // The caller has already dealt with the last link of a segment, so k + 1 is still in segment s.
  const TmqRouteLink* next = route_link(engine, s, k + 1);
  if (next == nullptr || link_kind(l) == kSpecialKind) return false;
  TmqGuideLinkInfo here, after;
  if (tmq_gd_ReadLinkInfo(l.cellId, l.linkIndex, &here) != 0 ||
      tmq_gd_ReadLinkInfo(next->cellId, next->linkIndex, &after) != 0)
    return false;
  char16_t* text = o->common.signText;
  const int32_t size = sizeof o->common.signText;
  // Emptied first, so that a read that writes nothing counts as "no text" below.
  text[0] = 0;
  if (exit_kind(link_kind(*next))) {
    tmq_gd_ReadLinkText(next->cellId, next->linkIndex, 0, text, size);
    return text[0] != 0;
  }
  TmqLinkRef refs[kNodeLinks];
  int32_t count = 0;
  // A failed call is still accepted when it filled all 32 references: a full list is enough to
  // look for the branch.
  if (tmq_dal_get_connected_links(static_cast<int32_t>(l.cellId), l.nodeIndex, kNodeLinks, &count, refs) != 0 &&
      count < kNodeLinks)
    return false;
  for (int32_t i = 0; i < count && i < kNodeLinks; ++i) {
    const uint32_t cell = static_cast<uint32_t>(refs[i].cell_id);
    const int32_t link = tmq_link_ref_link(refs[i]);
    // Skips the link the route arrives on and the one it continues on; what remains is a road the
    // route does not take.
    if ((cell == l.cellId && link == l.linkIndex) || (cell == next->cellId && link == next->linkIndex)) continue;
    TmqGuideLinkInfo info;
    if (tmq_gd_ReadLinkInfo(cell, link, &info) != 0) continue;
    // Part 0 is read when the branch starts at this node, part 1 when the node is not its start.
    const int part = info.startNode == l.nodeIndex ? 0 : 1;
    tmq_gd_ReadLinkText(cell, link, part, text, size);
    // The first branch whose record can be read decides, even when its text is empty; later
    // branches are not tried.
    return text[0] != 0;
  }
  return false;
}

}  // namespace

// Finds a starting link, with d and t measured from the vehicle to that link's end, then walks the
// route record link by link until an object or a reason to stop turns up. Calling it again after
// the result has been added to the slots and counted yields the next object behind it.
int tmq_gd_BuildFarObject(TmqGuideEngine* engine, int mode, TmqGuideObject* o) {
  if (engine == nullptr || engine->work == nullptr || o == nullptr || !tmq_gd_HasRoute(engine)) return -1;
  // Cleared before the slots are read, so `o` must not be the slot the walk resumes from.
  tmq_gd_ClearObject(o);
  TmqGuideWork& w = *engine->work;
  TmqRouteRing& ring = w.ring;
  TmqGuideObjects& objects = w.objects;
  int32_t s = 0, k = 0;
  int64_t d = 0, t = 0;
  // Equal counts mean that no far object is held yet, so the walk starts from where the object
  // scan stopped in the ring. Otherwise it resumes behind the last far object.
  if (objects.routeCount == objects.count) {
    const TmqGuideObject& q =
        objects.routeCount > 0 ? objects.slots[objects.routeCount - 1] : objects.slots[kGuideScanSlot];
    if (tmq_gd_IsType7Sub0(&q)) return -1;  // the scan marker is never valid
    for (int16_t i = 0; i < ring.objectsIndex; ++i) {
      const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, i);
      if (e == nullptr) return -1;
      d += ring_entry::length(*e), t += ring_entry::time(*e);
    }
    const TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, ring.objectsIndex);
    if (e == nullptr) return -1;
    s = ring_entry::segment(*e), k = ring_entry::route_link(*e);
    // One route link can span several ring entries; all of them are added so that d and t reach
    // the end of the link.
    for (; e != nullptr && ring_entry::segment(*e) == s && ring_entry::route_link(*e) == k;
         e = tmq_gd_RingNext(&ring, e))
      d += ring_entry::length(*e), t += ring_entry::time(*e);
    // The ring ended inside this route link. Its remaining metres are in tailLength, and their
    // time is the proportional share.
    if (e == nullptr) {
      const TmqRouteLink* l = route_link(engine, s, k);
      if (l == nullptr) return -1;
      d += ring.tailLength, t += share(*l, ring.tailLength);
    }
  } else {
    const TmqGuideObject& p = objects.slots[objects.count - 1];
    if (is_destination(p)) return -1;
    d = p.common.distanceAhead + p.innerLength, t = p.common.timeAhead + p.innerTime;
    // A via point closes its segment, so the walk goes on with link 0 of the next one. Only the
    // driven part of that link is added, because the route starts partway along it.
    if (tmq_gd_IsType7WithSub(&p)) {
      s = from_segment(p) + 1, k = 0;
      const TmqRouteLink* first = route_link(engine, s, 0);
      if (first == nullptr) return -1;
      const int32_t offset = tmq_gd_RouteSegment(engine, s).firstLinkDriven;
      d += offset, t += share(*first, offset);
    } else {
      // For a toll point or split at the end of link 12, to.word is 13. The stored distance ends
      // where link 13 begins, so the whole of link 13 is added.
      s = from_segment(p), k = p.to.word;
      const TmqRouteLink* l = route_link(engine, s, k);
      if (l == nullptr) return -1;
      d += tmq_rp_LinkLength(*l), t += tmq_rp_LinkTravelTime(*l);
    }
  }
  // d and t run to the end of route link k.
  const int32_t segments = tmq_gd_RouteSegmentCount(engine);
  // d and t already include the starting link, hence `first`. The `continue` below also runs the
  // loop step, so a skipped split keeps the sums right.
  for (bool first = true;; first = false, ++k) {
    const TmqRouteLink* l = route_link(engine, s, k);
    if (l == nullptr) return -1;
    if (!first) d += tmq_rp_LinkLength(*l), t += tmq_rp_LinkTravelTime(*l);
    const TmqRouteSegment& seg = tmq_gd_RouteSegment(engine, s);
    // Tested before the road level, so a via point or the destination is found even when the last
    // link is not a fast road.
    if (k == tmq_rp_SegLinkCount(seg) - 1) {
      const bool destination = s == segments - 1;
      if (mode == kFarToll && destination) return -1;
      // The route stops partway along its last link, so the undriven rest is taken off again: with
      // a 500 m link, 120 m of it driven and d at 10000, the object lies at 9620 m.
      const int64_t back = tmq_rp_LinkLength(*l) - seg.lastLinkDriven;
      place(o, kWaypointType, destination ? 0 : s + 1, s, k, k, d - back, t - share(*l, back));
      o->common.x = seg.endX, o->common.y = seg.endY;
      tmq_gd_SetPointName(o, s);
      return 0;
    }
    const int level = tmq_gd_RouteLinkLevel(l);
    const int node = tmq_rp_LinkEndNodeType(*l);
    const bool wanted =
        mode == kFarToll ? node == kNodeToll : (node == kNodeSplit || node == kNodeExit || node == kNodeToll);
    if (level == kFastLevel && wanted) {
      if (node == kNodeToll) {
        place(o, kTollType, 0, s, k, k + 1, d, t);
        tmq_gd_ReadNodeNameAt(l->cellId, l->nodeIndex, o->common.signText, sizeof o->common.signText);
      } else {
        // A split or exit without sign text is passed over and the walk goes on.
        if (!split_text(engine, s, k, *l, o)) continue;
        place(o, kSplitType, node, s, k, k + 1, d, t);
      }
      o->common.x = l->nodeX, o->common.y = l->nodeY;
      return 0;
    }
    // Leaving the fast road ends the search. Links of kind 4 are the exception: they are walked
    // through at whatever level they have.
    if (level != kFastLevel && link_kind(*l) != kSpecialKind) return -1;
  }
}
