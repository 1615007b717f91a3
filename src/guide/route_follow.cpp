// Refill, top-up and advance of the route-link ring.
#include "guide/route_follow.h"

#include <algorithm>
#include <cmath>

#include "dal/data_path.h"
#include "guide/link_info.h"
#include "guide/route_ring.h"
#include "rp/record.h"
#include "util/geodesy.h"
#include "util/polyline.h"

namespace {

// The square around a point within which a route link's shape is taken to
// pass it, map units.
constexpr int32_t kNearPointMargin = 550;

// The cast truncates toward zero, so adding 0.5 first rounds lengths of zero or more to the
// nearest metre: 12.4 gives 12 and 12.5 gives 13.
int32_t round_metres(double m) { return static_cast<int32_t>(m + 0.5); }

double dist(const TmqMapPoint& a, int32_t x, int32_t y) { return tmq_geo_MapDistance(a.x, a.y, x, y); }

// An entry's shape, given back when it goes out of scope.
struct Shape {
  TmqMapPoint* p = nullptr;
  int32_t n = 0;
  // The shape buffer comes back through p and belongs to this object from here on; the destructor
  // returns it with tmq_dal_free on every way out of a scope, early returns from loops included.
  Shape(const TmqGuideExpansion& list, int32_t entry) { n = tmq_gd_ReadEntryShape(&list, entry, &p); }
  ~Shape() {
    if (p != nullptr) tmq_dal_free(p);
  }
  // A copy would free the same buffer a second time, so copying is ruled out.
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;
  // Two points are the least that form a piece. Callers index points n - 2 and piece + 1 on the
  // strength of this test.
  bool ok() const { return p != nullptr && n > 1; }
};

// k counts within segment s, while the record keeps the links of all segments in one array, hence
// the firstLink offset. Nothing is range checked here: k must lie below the segment's link count.
const TmqRouteLink& route_link(const TmqGuideEngine* e, int32_t s, int32_t k) {
  return e->route->links[static_cast<size_t>(tmq_gd_RouteSegment(e, s).firstLink + k)];
}

// Tells whether an expansion entry is the route link itself, in the same travel direction, or
// another link that stands in for it. Only the low 16 bits of the link index are compared.
bool same_link(const TmqShapeRecord& r, const TmqRouteLink& l) {
  return tmq_gd_EntryCell(r) == static_cast<int32_t>(l.cellId) && tmq_gd_EntryLink(r) == (l.linkIndex & 0xFFFF) &&
         tmq_gd_EntryAgainst(r) == (tmq_rp_LinkReverse(l) ? 1 : 0);
}

// Builds the ring entry of expansion entry `entry` of segment `segment` with
// the given length; false when its link cannot be read.
bool make_entry(TmqGuideEngine* engine, const TmqGuideExpansion& list, int32_t segment, int32_t entry, int32_t length,
                TmqRouteRingEntry* out) {
  // -1 when no route link of the segment holds the entry; the packing below then stores route link
  // 0.
  const int32_t rl = tmq_gd_RouteLinkOfEntry(engine, segment, entry);
  TmqGuideLinkInfo info;
  if (tmq_gd_ReadEntryInfo(engine, segment, rl, entry, &info) != 0) return false;
  const TmqShapeRecord& r = list.entries[entry];
  const uint32_t a = info.wordA, c = info.wordC;
  TmqRouteRingEntry& e = *out;
  // Cleared before the packing, and only after the link was read, so a failed call leaves the
  // caller's entry as it was.
  e = TmqRouteRingEntry{};
  e.w[0] = info.cellId;
  // Bits 0-15 hold the link, bit 16 the direction, bits 17-31 the route link within the segment.
  // Link 5 driven against its shape in route link 2 gives 5 + 65536 + 262144 = 327685.
  e.w[1] = static_cast<uint32_t>(tmq_gd_EntryLink(r)) | (static_cast<uint32_t>(tmq_gd_EntryAgainst(r)) << 16) |
           ((static_cast<uint32_t>(rl < 0 ? 0 : rl) & 0x7FFF) << 17);
  // The length in bits 6-21 is the part still to be driven, which trimming and advancing rewrite.
  // It is clamped to 65535 because a larger value would spill into the speed at bit 22.
  e.w[2] = static_cast<uint32_t>(link_info::kind(info)) | ((link_info::level4(info) ? 1u : 0u) << 5) |
           ((static_cast<uint32_t>(std::clamp(length, 0, 0xFFFF))) << 6) |
           ((static_cast<uint32_t>(link_info::speed(info)) & 0xFF) << 22) | (((a >> 7) & 3) << 30);
  // The link's full length sits in bits 1-17, apart from the drivable length in word 2: the end
  // trimming and the advance need both to convert between offsets.
  e.w[3] = ((a >> 10) & 1) | ((static_cast<uint32_t>(link_info::length(info)) & 0x1FFFF) << 1) |
           (static_cast<uint32_t>(link_info::road_class(info)) << 18) |
           (static_cast<uint32_t>(link_info::link_class(info)) << 21) | (((c >> 26) & 3) << 25);
  // Expansion entry in the low half, segment in the high half; entry 40 of segment 1 gives 65576.
  // The top-up reads both back from the last ring entry to know where to go on.
  e.w[4] = (static_cast<uint32_t>(entry) & 0xFFFF) | (static_cast<uint32_t>(segment) << 16);
  return true;
}

// Full length of an entry's link; 0 when it cannot be read.
int32_t full_length(TmqGuideEngine* engine, int32_t entry) {
  TmqGuideLinkInfo info;
  // Segment and route link are passed as -1, since only the entry's own length is wanted.
  return tmq_gd_ReadEntryInfo(engine, -1, -1, entry, &info) == 0 ? link_info::length(info) : 0;
}

// Length of a segment's first entry: only the part of its link after the
// segment's start point (a via point inside a link starts the next segment
// part-way along it), never more than the link's full length.
int32_t head_length(TmqGuideEngine* engine, const TmqGuideSegment& g) {
  const int32_t full = full_length(engine, g.firstEntry);
  // The unsigned offset is capped at INT32_MAX before the cast so that it cannot turn negative. An
  // offset of 240 on a 900 m link gives 240, one of 901 gives 900.
  return std::min(static_cast<int32_t>(std::min<uint32_t>(g.startOffset, INT32_MAX)), full);
}

// Metres of the entries of the route link holding `entry` that follow it.
int32_t tail_after(TmqGuideEngine* engine, const TmqGuideExpansion& list, int32_t segment, int32_t entry) {
  const int32_t rl = tmq_gd_RouteLinkOfEntry(engine, segment, entry);
  if (rl < 0) return 0;
  // The expansion's link table is counted over the whole route, so the index within the segment is
  // moved up by the links of the segments before it.
  const int32_t global = tmq_gd_RouteLinkBase(engine, segment) + rl;
  if (global >= list.linkCount) return 0;
  const TmqShapeLinkEntry& l = list.links[global];
  int32_t sum = 0;
  // Stops at the last entry of this route link. With firstRecord 10 and recordCount 4, entry 11
  // adds up entries 12 and 13; entry 13 gives 0.
  for (int32_t k = entry + 1; k < l.firstRecord + l.recordCount && k < list.entryCount; ++k)
    sum += full_length(engine, k);
  return sum;
}

// Projects a point onto an entry's shape: the projected point and its piece,
// with the metres to the link's end (to_end) or from its start (from_start)
// in travel direction.
bool project(const TmqGuideExpansion& list, int32_t entry, int32_t x, int32_t y, TmqMapPoint* on, int32_t* piece,
             int32_t* to_end, int32_t* from_start) {
  Shape s(list, entry);
  if (!s.ok()) return false;
  const TmqMapPoint p{x, y};
  if (tmq_geo_NearestOnPolyline(s.n, s.p, &p, on, piece) < 0) return false;
  // Keeps k + 1 a valid point even if the reported piece is the last point.
  const int32_t k = std::clamp(*piece, 0, s.n - 2);
  const bool against = tmq_gd_EntryAgainst(list.entries[entry]) != 0;
  // Ahead and behind follow the order of the shape's points. For a link driven against that order
  // they swap: 300 m ahead and 200 m behind give 200 to the end and 300 from the start.
  const double ahead = dist(s.p[k + 1], on->x, on->y) + tmq_gd_PolylineLength(s.n, s.p, k + 1, -1);
  const double behind = tmq_gd_PolylineLength(s.n, s.p, 0, k) + dist(s.p[k], on->x, on->y);
  *to_end = round_metres(against ? behind : ahead);
  *from_start = round_metres(against ? ahead : behind);
  return true;
}

// Segment and expansion entry are left out on purpose of the comparison: where a via point splits
// a link, the entries on either side of it count as the same link.
bool same_ring_link(const TmqRouteRingEntry& a, const TmqRouteRingEntry& b) {
  return ring_entry::cell(a) == ring_entry::cell(b) && ring_entry::link(a) == ring_entry::link(b) &&
         ring_entry::against(a) == ring_entry::against(b);
}

// A segment's start or end point as the route record gives it.
struct Place {
  int32_t x, y;
  int32_t piece;
  int32_t driven;  // metres of the link after the start, or up to the end
  bool atNode;
  // Picks the offset of a projected point: metres to the link's end for a start point, metres from
  // the link's start for an end point.
  bool start;
};

// Matches the point to the expansion of route link `routeLink` (counted
// over the whole route): its entry, and the point, piece and offset on it.
bool place_point(TmqGuideEngine* engine, const TmqGuideExpansion& list, const Place& p, int32_t routeLink,
                 const TmqRouteLink& link, int32_t* x, int32_t* y, int16_t* piece, uint32_t* offset,
                 int32_t* entryOut) {
  const int32_t entry = tmq_gd_FindEntryNearPoint(engine, p.x, p.y, routeLink);
  if (entry < 0) return false;
  *entryOut = entry;
  // The entry is the route link itself, so the record's point, piece and metres fit its shape and
  // are taken over without projection.
  if (same_link(list.entries[entry], link)) {
    *x = p.x, *y = p.y;
    *piece = static_cast<int16_t>(p.piece);
    *offset = static_cast<uint32_t>(std::max(p.driven, 0));
    // At a node the index may name the last shape point, from which no piece begins. With 5 points
    // the pieces are 0 to 3, so index 4 becomes 3.
    if (p.atNode) {
      Shape sh(list, entry);
      if (sh.ok() && *piece == sh.n - 1) --*piece;
    }
    return true;
  }
  // The entry is a different link from the one the record describes, so the record's piece and
  // metres do not apply to its shape; all three values are measured anew by projecting the point.
  TmqMapPoint on;
  int32_t k = 0, to_end = 0, from_start = 0;
  if (!project(list, entry, p.x, p.y, &on, &k, &to_end, &from_start)) return false;
  *x = on.x, *y = on.y, *piece = static_cast<int16_t>(k);
  *offset = static_cast<uint32_t>(p.start ? to_end : from_start);
  return true;
}

// Hands out a pointer into the engine's matched position, not a copy; false, with the pointer
// untouched, while there is no match.
bool vehicle(const TmqGuideEngine* e, const TmqLocOutput** out) {
  if (e->matched == nullptr) return false;
  *out = &e->matched->output;
  return true;
}

}  // namespace

// Unchecked access: the caller must have made sure that there is a route and that s is below the
// segment count.
const TmqRouteSegment& tmq_gd_RouteSegment(const TmqGuideEngine* e, int32_t s) {
  return e->route->segments[static_cast<size_t>(s)];
}
int32_t tmq_gd_RouteSegmentCount(const TmqGuideEngine* e) {
  return tmq_gd_HasRoute(e) ? e->route->head.segmentCount : 0;
}
// Adds up the link counts of the segments before s, so segment 0 gives 0; with 3, 4 and 5 links,
// segment 2 starts at route link 7.
int32_t tmq_gd_RouteLinkBase(const TmqGuideEngine* e, int32_t s) {
  int32_t sum = 0;
  for (int32_t i = 0; i < s; ++i) sum += tmq_rp_SegLinkCount(tmq_gd_RouteSegment(e, i));
  return sum;
}

int32_t tmq_gd_RouteLinkOfEntry(TmqGuideEngine* engine, int32_t segment, int32_t entry) {
  TmqGuideExpansion list;
  if (!tmq_gd_HasRoute(engine) || !tmq_gd_GetExpansion(&list) || segment < 0 ||
      segment >= tmq_gd_RouteSegmentCount(engine))
    return -1;
  const int32_t base = tmq_gd_RouteLinkBase(engine, segment),
                n = tmq_rp_SegLinkCount(tmq_gd_RouteSegment(engine, segment));
  for (int32_t k = 0; k < n && base + k < list.linkCount; ++k) {
    const TmqShapeLinkEntry& l = list.links[base + k];
    // Each route link covers a half-open run of entries: firstRecord 10 with recordCount 3 holds
    // entries 10 to 12.
    if (entry >= l.firstRecord && entry < l.firstRecord + l.recordCount) return k;
  }
  return -1;
}

int32_t tmq_gd_FindEntryNearPoint(TmqGuideEngine*, int32_t x, int32_t y, int32_t routeLinkIndex) {
  TmqGuideExpansion list;
  if (!tmq_gd_GetExpansion(&list) || routeLinkIndex < 0 || routeLinkIndex >= list.linkCount) return -1;
  const TmqShapeLinkEntry& l = list.links[routeLinkIndex];
  // With a single entry there is nothing to choose, so it is returned without any distance test; a
  // route link without entries gives -1.
  if (l.recordCount < 2) return l.recordCount == 1 ? l.firstRecord : -1;
  // Entries are tried in list order and the first hit wins, even if a later one passes closer. An
  // entry whose shape cannot be read is skipped.
  for (int32_t k = l.firstRecord; k < l.firstRecord + l.recordCount && k < list.entryCount; ++k) {
    Shape s(list, k);
    if (!s.ok()) continue;
    // Whole pieces are tested against the square, not just shape points, so a long straight piece
    // that crosses it counts although both its ends lie outside.
    for (int32_t i = 0; i + 1 < s.n; ++i)
      if (tmq_geo_RectIntersectsSegment(x - kNearPointMargin, y - kNearPointMargin, x + kNearPointMargin,
                                        y + kNearPointMargin, s.p[i].x, s.p[i].y, s.p[i + 1].x, s.p[i + 1].y))
        return k;
  }
  return -1;
}

int tmq_gd_BuildSegmentTable(TmqGuideEngine* engine) {
  if (!tmq_gd_HasRoute(engine) || engine->work == nullptr) return kGuideNoRoute;
  TmqRouteRing& ring = engine->work->ring;
  // Zeroed first and set again only on success: after a failed build tmq_gd_LocateOnRoute finds no
  // segments and refuses to work on a half-filled table.
  ring.segmentCount = 0;
  if (ring.segments == nullptr) return -1;
  int32_t count = 0;
  if (const int r = tmq_gd_PlaceSegments(engine, ring.segments, &count); r != 0) return r;
  ring.segmentCount = static_cast<uint16_t>(count);
  return 0;
}

int tmq_gd_PlaceSegments(TmqGuideEngine* engine, TmqGuideSegment* segments, int32_t* countOut) {
  TmqGuideExpansion list;
  *countOut = 0;
  if (!tmq_gd_HasRoute(engine)) return kGuideNoRoute;
  if (!tmq_gd_GetExpansion(&list)) return -1;
  const int32_t count = tmq_gd_RouteSegmentCount(engine);
  // The caller's array has room for maxViaPoints + 1 records; a longer route is refused before
  // anything is written to it.
  if (count > engine->maxViaPoints + 1) return -1;
  // Route links of the segments already placed. With 3 and 4 links, the first segment is placed on
  // route links 0 and 2, the second on 3 and 6.
  int32_t sum = 0;
  for (int32_t s = 0; s < count; ++s) {
    const TmqRouteSegment& rs = tmq_gd_RouteSegment(engine, s);
    TmqGuideSegment& g = segments[s];
    g = TmqGuideSegment{};
    const int32_t n = tmq_rp_SegLinkCount(rs);
    // Without links there is no first or last route link to place the points on.
    if (n <= 0) return -1;
    // Start and end: on the segment's first and last route links, or on the
    // base link of their expansion that passes the point.
    const Place head{rs.startOnLinkX,    rs.startOnLinkY,      rs.startShapeIndex,
                     rs.firstLinkDriven, rs.startsAtNode != 0, true};
    const Place tail{rs.endOnLinkX, rs.endOnLinkY, rs.endShapeIndex, rs.lastLinkDriven, rs.endsAtNode != 0, false};
    int32_t first = -1, last = -1;
    if (!place_point(engine, list, head, sum, route_link(engine, s, 0), &g.startX, &g.startY, &g.startPiece,
                     &g.startOffset, &first) ||
        !place_point(engine, list, tail, sum + n - 1, route_link(engine, s, n - 1), &g.endX, &g.endY, &g.endPiece,
                     &g.endOffset, &last))
      return -1;
    g.firstEntry = static_cast<int16_t>(first);
    g.lastEntry = static_cast<int16_t>(last);
    sum += n;
  }
  *countOut = count;
  return 0;
}

// The offset reported is the metres left to the link's end in travel direction, the same sense as
// a segment's startOffset, so the refill can use it as the entry's length. From the start it comes
// straight from the segment table and needs no vehicle position.
int tmq_gd_LocateOnRoute(TmqGuideEngine* engine, int fromStart, int32_t* segmentOut, int32_t* entryOut,
                         int32_t* offsetOut) {
  if (engine == nullptr || engine->work == nullptr || engine->work->ring.segmentCount == 0) return -1;
  const TmqRouteRing& ring = engine->work->ring;
  if (fromStart) {
    *segmentOut = 0;
    *entryOut = ring.segments[0].firstEntry;
    *offsetOut = static_cast<int32_t>(ring.segments[0].startOffset);
    return 0;
  }
  const TmqLocOutput* v = nullptr;
  TmqGuideExpansion list;
  if (!vehicle(engine, &v) || !tmq_gd_GetExpansion(&list)) return -1;
  int32_t s = 0;
  while (s < ring.segmentCount && tmq_rp_SegLegState(tmq_gd_RouteSegment(engine, s)) != 0) ++s;
  // Same coding as tmq_gd_EntryAgainst: 0 along the shape, 1 against it.
  const int direction = (v->status & kOutAlongLink) ? 0 : 1;
  // The search begins at the first segment not yet marked as passed, so a link that the route uses
  // twice is not found again in a part already driven.
  for (; s < ring.segmentCount; ++s) {
    const TmqGuideSegment& g = ring.segments[s];
    for (int32_t k = g.firstEntry; k <= g.lastEntry && k < list.entryCount; ++k) {
      const TmqShapeRecord& r = list.entries[k];
      // Direction has to agree as well: a vehicle on a route link but heading the other way does
      // not match that entry.
      if (tmq_gd_EntryCell(r) != v->cellId || tmq_gd_EntryLink(r) != (v->linkId & 0xFFFF) ||
          tmq_gd_EntryAgainst(r) != direction)
        continue;
      Shape sh(list, k);
      if (!sh.ok()) return -1;
      int32_t piece = std::clamp<int32_t>(v->segment, 0, sh.n - 1);
      double metres;
      // Against the shape the rest of the link runs back to point 0; along it, to the last point.
      // A vehicle 30 m before point piece + 1 with 200 m of shape after that point has 230 m left.
      if (direction == 1)
        metres = tmq_gd_PolylineLength(sh.n, sh.p, 0, piece) + dist(sh.p[piece], v->x, v->y);
      else if (piece >= sh.n - 1)
        metres = dist(sh.p[sh.n - 1], v->x, v->y);
      else
        metres = dist(sh.p[piece + 1], v->x, v->y) + tmq_gd_PolylineLength(sh.n, sh.p, piece + 1, -1);
      *segmentOut = s, *entryOut = k, *offsetOut = round_metres(metres);
      return 0;
    }
  }
  return -1;
}

int tmq_gd_RefillRing(TmqGuideEngine* engine, int fromStart) {
  TmqGuideExpansion list;
  if (!tmq_gd_HasRoute(engine) || engine->work == nullptr || !tmq_gd_GetExpansion(&list)) return kGuideNoRoute;
  // Must come before the table build, because clearing the ring also resets the segment records.
  tmq_gd_RingClear(engine);
  if (tmq_gd_BuildSegmentTable(engine) != 0) return -1;
  int32_t segment = 0, entry = 0, offset = 0;
  if (tmq_gd_LocateOnRoute(engine, fromStart, &segment, &entry, &offset) != 0) return -1;
  TmqRouteRing& ring = engine->work->ring;
  TmqRouteRingEntry e;
  // The first entry holds only the metres still ahead, not the whole link, so the ring's length
  // counts from the located place.
  if (!make_entry(engine, list, segment, entry, offset, &e) || tmq_gd_RingPush(&ring, &e) != 0) return -1;
  // This entry is the only one in the ring, so the segment's first and last positions are both 0,
  // with the end not yet reached.
  ring.segments[segment].ringPositions = 0;
  ring.tailLength = tail_after(engine, list, segment, entry);
  return tmq_gd_TopUpRing(engine) == 0 ? 0 : -1;
}

int tmq_gd_TopUpRing(TmqGuideEngine* engine) {
  TmqGuideExpansion list;
  if (engine == nullptr || engine->work == nullptr || !tmq_gd_GetExpansion(&list)) return -1;
  TmqRouteRing& ring = engine->work->ring;
  const TmqRouteRingEntry* last = tmq_gd_RingLast(&ring);
  if (last == nullptr || ring.segmentCount == 0) return -1;
  // Filling goes on after the last entry pushed, whichever call pushed it; no other progress is
  // kept.
  int32_t segment = ring_entry::segment(*last), entry = ring_entry::expansion(*last);
  // With a look-ahead of 5000 m the ring is filled until it exceeds 6500 m.
  const int32_t limit = engine->work->params.lookAhead + kGuideTopUpMargin;
  int result = 0;
  for (;;) {
    if (segment >= ring.segmentCount) break;
    TmqGuideSegment& g = ring.segments[segment];
    if (entry == g.lastEntry) {
      // The segment ends on this link: the entry runs only to its end point.
      TmqRouteRingEntry& tail = *tmq_gd_RingLast(&ring);
      // The flag makes the trimming happen once. A later top-up may find the same closed entry
      // last in the ring and must not shorten it again.
      if (!ring_entry::segment_end(tail)) {
        const int32_t len = ring_entry::length(tail);
        // The end offset is measured on the shape, the full length is the
        // network's: the entry never grows by their difference.
        const int32_t kept =
            std::clamp(len + static_cast<int32_t>(g.endOffset) - ring_entry::full_length(tail), 0, len);
        // If a segment starts 300 m into a 900 m link and ends at 700 m, the entry came in with
        // 600 m; 600 + 700 - 900 keeps 400 and takes 200 off the ring.
        const int32_t removed = std::max(0, len - kept);
        ring.length = std::max(0, ring.length - removed);
        ring.time = std::max(0, ring.time - ring_entry::time_of(tail, removed));
        ring_entry::set_length(tail, kept);
        ring_entry::set_segment_end(tail, true);
      }
      // Taken after the trimming, when the ring's length and time stop exactly at the segment's
      // end point.
      engine->work->segmentDistances[segment] = ring.length;
      engine->work->segmentTimes[segment] = ring.time;
      // The last argument marks the segment's end as being in the ring; it is 0 while the segment
      // is still being filled.
      seg_ring::set(g, seg_ring::first(g), ring.count - 1, 1);
      if (segment + 1 >= ring.segmentCount) break;
      ++segment;
      entry = ring.segments[segment].firstEntry;
      TmqRouteRingEntry e;
      if (!make_entry(engine, list, segment, entry, head_length(engine, ring.segments[segment]), &e)) {
        result = -1;
        break;
      }
      // A full ring is no error: the result stays 0, and the next call goes on from the last entry
      // that did fit.
      if (tmq_gd_RingPush(&ring, &e) != 0) break;
      seg_ring::set(ring.segments[segment], ring.count - 1, ring.count - 1, 0);
      // Goes round without the limit test, since the new segment may consist of this one entry,
      // which then has to be trimmed and closed first.
      continue;
    }
    ++entry;
    if (entry > g.lastEntry) {
      if (segment + 1 >= ring.segmentCount) {
        result = -1;
        break;
      }
      ++segment;
      entry = ring.segments[segment].firstEntry;
    }
    const int32_t length = entry == ring.segments[segment].firstEntry ? head_length(engine, ring.segments[segment])
                                                                      : full_length(engine, entry);
    TmqRouteRingEntry e;
    if (entry >= list.entryCount || !make_entry(engine, list, segment, entry, length, &e)) {
      result = -1;
      break;
    }
    if (tmq_gd_RingPush(&ring, &e) != 0) break;
    TmqGuideSegment& now = ring.segments[segment];
    // The first position stays while the last one follows each push.
    seg_ring::set(now, seg_ring::first(now), ring.count - 1, 0);
    // Does not stop on a segment's last entry even beyond the limit: one more round cuts it to the
    // end point, otherwise the ring would count metres past it.
    if (ring.length > limit && entry != now.lastEntry) break;
  }
  const TmqRouteRingEntry* end = tmq_gd_RingLast(&ring);
  // Nothing of the route link is counted after an entry that ends its segment; otherwise the tail
  // is the rest of the expansion behind the last entry.
  ring.tailLength = end == nullptr || ring_entry::segment_end(*end)
                        ? 0
                        : tail_after(engine, list, ring_entry::segment(*end), ring_entry::expansion(*end));
  return result;
}

int tmq_gd_AdvanceRing(TmqGuideEngine* engine, int32_t* popCount, int32_t* distanceOut, int32_t* timeOut) {
  TmqGuideExpansion list;
  const TmqLocOutput* v = nullptr;
  if (engine == nullptr || engine->work == nullptr || !tmq_gd_GetExpansion(&list)) return -1;
  TmqGuideWork& w = *engine->work;
  TmqRouteRing& ring = w.ring;
  int32_t popped_length = 0, popped_time = 0;
  const int32_t asked = popCount != nullptr ? *popCount : 0;
  int32_t pops = 0;
  // Length and time are added up before each pop, because the pop moves ring.first on. Fewer
  // entries than asked are popped if the ring runs out.
  for (; pops < asked && ring.count > 0; ++pops) {
    popped_length += ring_entry::length(*ring.first);
    popped_time += ring_entry::time(*ring.first);
    tmq_gd_RingPop(&ring);
  }
  if (ring.count == 0 || !vehicle(engine, &v)) return -1;
  TmqRouteRingEntry* cur = ring.first;
  Shape sh(list, ring_entry::expansion(*cur));
  if (!sh.ok()) return -1;
  const bool against = ring_entry::against(*cur) != 0;
  const int32_t full = ring_entry::full_length(*cur);
  // Copied because the loop below moves the front on and compares each new front with the link the
  // vehicle was found on.
  const TmqRouteRingEntry at = *cur;
  // -1 means not yet known; the loop below sets it only when a segment end still lies ahead on
  // this link.
  int32_t remaining = -1;
  // The end point may lie part-way along the link, so the vehicle can have passed it without
  // leaving the link.
  if (ring_entry::segment_end(*cur)) {
    int32_t piece = std::clamp<int32_t>(v->segment, 0, sh.n - 1);
    if (piece == sh.n - 1) --piece;
    double rem = dist(sh.p[piece + 1], v->x, v->y) + tmq_gd_PolylineLength(sh.n, sh.p, piece + 1, -1);
    // rem runs to the last shape point; against the shape, the metres to the link's end are what
    // remains of the full length.
    if (against) rem = full - rem;
    const int32_t to_link_end = round_metres(rem);
    // Several via points can lie on one link, each closing an entry of its own, so every one that
    // is reached is popped in turn.
    while (ring.count > 0) {
      TmqRouteRingEntry* e = ring.first;
      if (!ring_entry::segment_end(*e) || !same_ring_link(*e, at)) break;
      const int32_t s = ring_entry::segment(*e);
      // An end offset measured on the shape may pass the network's length by
      // a metre; the end point then still lies on the link.
      const int32_t left = to_link_end + std::min(static_cast<int32_t>(ring.segments[s].endOffset), full) - full;
      // On a 900 m link with the end point at 400, a vehicle 700 m before the link's end has 700 +
      // 400 - 900 = 200 m left. At 450 m the result is -50 and the entry is popped. Under one
      // metre counts as reached.
      if (left >= 1) {
        remaining = left;
        break;
      }
      // This segment's end point lies behind the vehicle.
      popped_length += ring_entry::length(*e);
      popped_time += ring_entry::time(*e);
      tmq_gd_RingPop(&ring);
      ++pops;
    }
    if (ring.count == 0) {
      if (popCount) *popCount = pops;
      // The flag lets the route be ended once, however often the advance is called with the last
      // end point behind the vehicle. In simulated mode the route record stays valid.
      if ((w.flags2 & kGuideArrived) == 0) {
        w.flags2 |= kGuideArrived;
        if (engine->cancelRoute != nullptr) engine->cancelRoute();
        if ((engine->matched == nullptr || engine->matched->navMode != kNavModeSimulated) && engine->route != nullptr)
          engine->route->valid = 0;
      }
      return -1;
    }
    cur = ring.first;
  }
  if (remaining < 0) {
    // Still on the link the vehicle was measured on. If the pops led to another link, the
    // vehicle's piece does not fit its shape, and the entry keeps its whole length.
    if (same_ring_link(*cur, at)) {
      // What is left of the link ahead of the vehicle.
      const int32_t piece = std::clamp<int32_t>(v->segment, 0, sh.n - 1);
      double rem;
      if (against)
        rem = tmq_gd_PolylineLength(sh.n, sh.p, 0, piece) + dist(sh.p[piece], v->x, v->y);
      else
        rem = tmq_gd_PolylineLength(sh.n, sh.p, piece, -1) - dist(sh.p[piece], v->x, v->y);
      // Along the shape, 500 m from the piece's start less 120 m already driven on it leaves 380.
      // A position beyond the end would give a negative rest, hence the floor of 0.
      remaining = std::max(0, round_metres(rem));
    } else {
      remaining = ring_entry::length(*cur);
    }
  }
  if (popCount) *popCount = pops;
  // Segments before the vehicle's are passed.
  const int32_t current_segment = ring_entry::segment(*cur);
  if (tmq_gd_HasRoute(engine) && (v->status & kOutHoldMask) == 0) {
    // Found in a pass of its own so that the callback can be told which of the newly passed
    // segments is the last one.
    int32_t last_marked = -1;
    for (int32_t s = 0; s < current_segment && s < tmq_gd_RouteSegmentCount(engine); ++s)
      if (tmq_rp_SegLegState(tmq_gd_RouteSegment(engine, s)) == 0) last_marked = s;
    const auto passed = reinterpret_cast<TmqGuideSegmentPassedFn>(w.hostWords[6]);
    for (int32_t s = 0; s <= last_marked; ++s) {
      if (tmq_rp_SegLegState(tmq_gd_RouteSegment(engine, s)) != 0) continue;
      // Marked before the callback runs. The mark also makes later calls skip the segment here and
      // in tmq_gd_LocateOnRoute.
      tmq_rp_MarkSegmentState(engine->route, s, 1);
      if (passed != nullptr) passed(s, s == last_marked ? 1 : 0);
    }
  }
  const int32_t len = ring_entry::length(*cur);
  // Never negative: if the vehicle is measured further back than before, the entry keeps its
  // length and the ring does not grow.
  const int32_t driven = std::max(0, len - remaining);
  ring.length -= driven;
  ring.time -= ring_entry::time_of(*cur, driven);
  ring_entry::set_length(*cur, len - driven);
  if (pops > 0) {
    // Positions count from the front of the ring, so each pop moves them down by one: 3 to 7
    // become 1 to 5 after two pops. The floor of 0 covers a segment whose first entries are gone;
    // the end mark in the top bits is kept.
    for (int32_t s = current_segment; s < ring.segmentCount; ++s) {
      TmqGuideSegment& g = ring.segments[s];
      seg_ring::set(g, std::max(0, seg_ring::first(g) - pops), std::max(0, seg_ring::last(g) - pops),
                    g.ringPositions >> 30);
    }
  }
  // Two popped entries of 80 and 40 m and 25 m driven on the current one report 145.
  if (distanceOut) *distanceOut = driven + popped_length;
  if (timeOut) *timeOut = ring_entry::time_of(*cur, driven) + popped_time;
  return 0;
}
