// Service facilities ahead on the expressway.
#include "guide/facility_list.h"

#include <algorithm>
#include <cstring>

#include "dal/data_path.h"
#include "guide/guide_work.h"
#include "guide/link_info.h"
#include "guide/route_facilities.h"
#include "guide/route_ring.h"

namespace {

constexpr uint32_t kGpsValid = 2;
constexpr int kExpressway = 4;
constexpr int kConnectorKind = 4;
constexpr int kFacilityNodeType = 7;
constexpr uint8_t kFacilityType = 6;
constexpr uint8_t kFacilityDirection = 7;
// These bits and bit 31 are cleared from the head that a found facility takes over from the item
// before it; the remaining bits pass down the list unchanged.
constexpr uint32_t kSubKindMask = 0x1FF;
constexpr uint32_t kRefsBit = 1u << 31;

// A place on the route: segment and route link within it.
struct RoutePlace {
  int32_t segment, link;
};

// The route helpers below dereference e->route without a check, so a public call must pass this
// test before it uses them.
bool ready(const TmqGuideEngine* e) { return e != nullptr && e->work != nullptr && tmq_gd_HasRoute(e); }

// Turns a place into its link in the store, or null when it lies off the route. A segment's links
// sit together from firstLink on: with firstLink 40, link 3 is stored at 43. The last test also
// keeps the result within the used part of the store.
const TmqRouteLink* link_at(const TmqGuideEngine* e, RoutePlace p) {
  const TmqRouteStore& s = *e->route;
  if (p.segment < 0 || p.segment >= s.head.segmentCount || p.link < 0) return nullptr;
  const TmqRouteSegment& seg = s.segments[static_cast<size_t>(p.segment)];
  if (p.link >= tmq_rp_SegLinkCount(seg)) return nullptr;
  const int32_t at = seg.firstLink + p.link;
  return at >= 0 && at < s.linksUsed ? &s.links[static_cast<size_t>(at)] : nullptr;
}

// Indexes the segment unchecked, so p must already name a link that exists.
bool is_last(const TmqGuideEngine* e, RoutePlace p) {
  const TmqRouteStore& s = *e->route;
  return p.segment == s.head.segmentCount - 1 &&
         p.link == tmq_rp_SegLinkCount(s.segments[static_cast<size_t>(p.segment)]) - 1;
}

// The route link after p; a later segment's first link continues the last
// one's unless the segment starts on a node. False at the route's end.
bool step(const TmqGuideEngine* e, RoutePlace* p) {
  // p must name an existing segment. It is changed only when true is returned. Segments that add
  // no new link are passed over, such as a one-link segment that does not start on a node.
  const TmqRouteStore& s = *e->route;
  if (p->link + 1 < tmq_rp_SegLinkCount(s.segments[static_cast<size_t>(p->segment)])) {
    ++p->link;
    return true;
  }
  for (int32_t n = p->segment + 1; n < s.head.segmentCount; ++n) {
    const TmqRouteSegment& seg = s.segments[static_cast<size_t>(n)];
    const int32_t first = seg.startsAtNode ? 0 : 1;
    if (first < tmq_rp_SegLinkCount(seg)) {
      *p = RoutePlace{n, first};
      return true;
    }
  }
  return false;
}

// A place a valid index names that lies on the route.
bool resolve(const TmqGuideEngine* e, RoutePlace* p) {
  if (link_at(e, *p) != nullptr) return true;
  // An index one past a segment's last link is accepted, because a found facility stores its link
  // plus one. In a segment of 5 links, link 5 is retried as link 4 and stepped on, which gives
  // link 0 or 1 of the following segment.
  RoutePlace q{p->segment, p->link - 1};
  if (link_at(e, q) == nullptr || !step(e, &q)) return false;
  *p = q;
  return true;
}

bool connector(const TmqRouteLink& l) {
  TmqGuideLinkInfo info{};
  // A link whose record cannot be read does not count as a connector, so the walk ends there.
  return tmq_gd_ReadLinkInfo(l.cellId, l.linkIndex, &info) == 0 && link_info::kind(info) == kConnectorKind;
}

bool on_expressway(TmqGuideEngine* e) {
  if (!ready(e) || e->matched == nullptr) return false;
  const TmqLocOutput& o = e->matched->output;
  if (((o.status & kOutStateMask) >> kOutStateShift) != kGpsValid) return false;
  if (((o.status & kOutKindMask) >> kOutKindShift) != 1) return false;
  const TmqRouteRingEntry* r = e->work->ring.first;
  return r != nullptr && e->work->ring.count > 0 && tmq_gd_RingEntryLevel(r) == kExpressway;
}

// The seed: the last guidance object.
void seed_from_last_object(const TmqGuideWork& w, TmqFacilityItem* s) {
  *s = TmqFacilityItem{};
  // Without an object the seed keeps its default values, and the search starts from those.
  if (w.objects.count <= 0) return;
  const TmqGuideObject& o = w.objects.slots[w.objects.count - 1];
  s->head = o.common.head;
  s->x = o.common.x;
  s->y = o.common.y;
  s->timeAhead = o.common.timeAhead;
  s->distanceAhead = o.common.distanceAhead;
  s->innerLength = o.innerLength;
  s->innerTime = o.innerTime;
  s->fromRouteLink = static_cast<int16_t>(o.from.word);
  s->toRouteLink = static_cast<int16_t>(o.to.word);
  // The segment is in bits 8-15 of the tail: 0x0312 gives 3.
  s->segment = static_cast<uint8_t>((o.tail >> 8) & 0xFF);
  s->inRing = o.common.valid;
  s->direction = o.common.direction;
  s->type = o.common.type;
}

// Distance and time from the vehicle to the end of the previous item's to
// link, through the ring where it holds that link. False when it does not.
bool start_from_ring(const TmqGuideWork& w, const TmqFacilityItem& prev, RoutePlace* at, int64_t* metres,
                     int64_t* time) {
  const TmqRouteRing& ring = w.ring;
  if (ring.first == nullptr || ring.count <= 0) return false;
  const TmqRouteRingEntry* found = nullptr;
  int64_t add_m = 0, add_t = 0;
  for (const TmqRouteRingEntry* r = ring.first; r != ring.end; ++r) {
    // Link numbers start again in each segment, so the number alone does not identify a link;
    // entries of earlier segments are ruled out.
    const bool match = ring_entry::segment(*r) >= prev.segment && ring_entry::route_link(*r) == prev.toRouteLink;
    // One route link may span several ring entries. The sum covers one unbroken run of them and
    // stops at the first entry outside it.
    if (found != nullptr && !(match && ring_entry::segment(*r) == ring_entry::segment(*found))) break;
    if (!match) continue;
    if (found == nullptr) found = r;
    add_m += ring_entry::length(*r);
    add_t += ring_entry::time(*r);
    // When the run reaches the ring's last entry, the tail length is added, timed by that entry.
    // Entries of 120 and 80 with a tail of 50 add 250.
    if (r + 1 == ring.end) {
      add_m += ring.tailLength;
      add_t += ring_entry::time_of(*r, ring.tailLength);
    }
  }
  if (found == nullptr) return false;
  *at = RoutePlace{ring_entry::segment(*found), prev.toRouteLink};
  *metres = static_cast<int64_t>(prev.distanceAhead) + add_m;
  *time = static_cast<int64_t>(prev.timeAhead) + add_t;
  return true;
}

TmqFacilityItem* list_of(TmqGuideWork& w) { return static_cast<TmqFacilityItem*>(w.facilities); }

}  // namespace

int tmq_gd_ReadFacilityFromStream(TmqGuideEngine* engine, const TmqFacilityItem*, TmqFacilityItem*) {
  // The guidance object stream is not opened by this system: the route's
  // links are walked instead.
  (void)engine;
  return -1;
}

int tmq_gd_NextFacility(TmqGuideEngine* e, const TmqFacilityItem* prev, TmqFacilityItem* out) {
  if (out == nullptr) return -1;
  *out = TmqFacilityItem{};
  if (!ready(e) || prev == nullptr) return -1;
  const int stream = tmq_gd_ReadFacilityFromStream(e, prev, out);
  if (stream == 0) return 0;
  // 0 means the item has been filled in and 1 ends the search; other results, such as the -1
  // returned above, lead on to the walk over the route.
  if (stream == 1) return -1;
  RoutePlace at{};
  int64_t metres = 0, time = 0;
  // Items found by the walk leave inRing at its default, so the ring serves a seed taken from an
  // object marked valid.
  if (!(prev->inRing && start_from_ring(*e->work, *prev, &at, &metres, &time))) {
    at = RoutePlace{prev->segment, prev->toRouteLink};
    if (!resolve(e, &at)) return -1;
    const TmqRouteLink& l = *link_at(e, at);
    // The sum runs to the end of the starting link. From 1000 with no inner length, a starting
    // link of 300 gives 1300, and a next link of 500 gives 1800.
    metres = static_cast<int64_t>(prev->distanceAhead) + prev->innerLength + tmq_rp_LinkLength(l);
    time = static_cast<int64_t>(prev->timeAhead) + prev->innerTime + tmq_rp_LinkTravelTime(l);
  }
  // The starting link is looked at too; its length is counted already.
  for (bool first = true;; first = false) {
    if (!first && !step(e, &at)) return -1;
    // The route's last link ends the search before its end node is looked at.
    if (is_last(e, at)) return -1;
    const TmqRouteLink& l = *link_at(e, at);
    if (!first) {
      metres += tmq_rp_LinkLength(l);
      time += tmq_rp_LinkTravelTime(l);
    }
    const bool expressway = tmq_gd_RouteLinkLevel(&l) == kExpressway;
    if (expressway && tmq_rp_LinkEndNodeType(l) == kFacilityNodeType) {
      TmqGuideNode node{};
      // If the node record cannot be read, the walk goes on to later links.
      if (tmq_gd_ReadNodeRecord(l.cellId, l.nodeIndex, &node) == 0) {
        out->type = kFacilityType;
        out->direction = kFacilityDirection;
        out->head = prev->head & ~(kSubKindMask | kRefsBit);
        tmq_gd_ReadNodeNameAt(l.cellId, l.nodeIndex, out->name, kFacilityItemNameBytes);
        // The sums are kept in 64 bits and capped here, so a long route cannot wrap to a negative
        // distance.
        out->distanceAhead = static_cast<int32_t>(std::min<int64_t>(metres, INT32_MAX));
        out->timeAhead = static_cast<int32_t>(std::min<int64_t>(time, INT32_MAX));
        out->x = l.nodeX;
        out->y = l.nodeY;
        out->fromRouteLink = static_cast<int16_t>(at.link);
        // This may be one past the segment's last link; resolve() carries it into the next segment
        // when the search continues from this item.
        out->toRouteLink = static_cast<int16_t>(at.link + 1);
        out->segment = static_cast<uint8_t>(at.segment);
        return 0;
      }
    }
    // Links off the expressway are crossed only while they are connectors, so the search does not
    // follow the route onto other roads.
    if (!expressway && !connector(l)) return -1;
  }
}

int tmq_gd_FreeFacilityList(TmqGuideEngine* e) {
  if (e == nullptr || e->work == nullptr) return 0;
  if (e->work->facilities != nullptr) tmq_dal_free(e->work->facilities);
  e->work->facilities = nullptr;
  // Pointer and count are reset together, so a repeated call frees nothing and tmq_gd_GetFacility
  // refuses every index.
  e->work->facilityCount = 0;
  return 0;
}

int32_t tmq_gd_BuildFacilityList(TmqGuideEngine* e, int32_t, int32_t count) {
  // The old list goes first, so a failed build leaves no list rather than an outdated one.
  tmq_gd_FreeFacilityList(e);
  // The upper limit exists because the count is stored in an int8_t.
  if (!on_expressway(e) || count < 0 || count > INT8_MAX) return -1;
  // The extra slot at the end holds the seed. With count 3, items[3] leads to items[0], which
  // leads to items[1]. The seed lies beyond the stored count, so it is never handed out.
  const int32_t bytes = (count + 1) * static_cast<int32_t>(sizeof(TmqFacilityItem));
  auto* items = static_cast<TmqFacilityItem*>(tmq_dal_alloc(bytes));
  if (items == nullptr) return -1;
  for (int32_t i = 0; i <= count; ++i) items[i] = TmqFacilityItem{};
  TmqFacilityItem& seed = items[count];
  seed_from_last_object(*e->work, &seed);
  int32_t found = 0;
  while (found < count && tmq_gd_NextFacility(e, found == 0 ? &seed : &items[found - 1], &items[found]) == 0) ++found;
  // The work area owns the array from here on, even when nothing was found;
  // tmq_gd_FreeFacilityList releases it.
  e->work->facilities = items;
  e->work->facilityCount = static_cast<int8_t>(found);
  return found;
}

int tmq_gd_GetFacility(TmqGuideEngine* e, int32_t index, TmqGuideEntry* out) {
  if (e == nullptr || e->work == nullptr || out == nullptr || index < 0 || index >= e->work->facilityCount ||
      e->work->facilities == nullptr)
    return -1;
  const TmqFacilityItem& f = list_of(*e->work)[index];
  *out = TmqGuideEntry{};
  out->common.type = f.type;
  out->common.direction = f.direction;
  out->common.valid = f.inRing;
  out->common.gap = f.gap;
  out->common.distanceAhead = f.distanceAhead;
  // Divides by ten, rounding to nearest: 1234 becomes 123 and 1235 becomes 124.
  out->common.timeAhead = (f.timeAhead + 5) / 10;
  out->common.x = f.x;
  out->common.y = f.y;
  out->common.head = f.head;
  tmq_gd_CopyMapText(out->common.signText, f.name, sizeof out->common.signText);
  return 0;
}

// Returns 0 when a facility lies ahead and -1 otherwise. It follows the same stopping rules as
// tmq_gd_NextFacility but neither sums distances nor reads the node record.
int tmq_gd_HasFacilityAhead(TmqGuideEngine* e) {
  if (!on_expressway(e)) return -1;
  const TmqGuideWork& w = *e->work;
  if (w.objects.count <= 0) return -1;
  const TmqGuideObject& o = w.objects.slots[w.objects.count - 1];
  RoutePlace at{static_cast<int32_t>((o.tail >> 8) & 0xFF), static_cast<int16_t>(o.to.word)};
  if (o.common.valid) {
    const TmqRouteRingEntry* r = tmq_gd_RingAt(&e->work->ring, o.toRing);
    // When the object's ring entry is found, its segment and link replace the ones stored in the
    // object.
    if (r != nullptr) at = RoutePlace{ring_entry::segment(*r), ring_entry::route_link(*r)};
  }
  if (!resolve(e, &at)) return -1;
  while (true) {
    if (is_last(e, at)) return -1;
    const TmqRouteLink& l = *link_at(e, at);
    const bool expressway = tmq_gd_RouteLinkLevel(&l) == kExpressway;
    if (expressway && tmq_rp_LinkEndNodeType(l) == kFacilityNodeType) return 0;
    if (!expressway && !connector(l)) return -1;
    if (!step(e, &at)) return -1;
  }
}
