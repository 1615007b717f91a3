// Route flags and passed marks over the route service's shape buffer.
#include "loc/match/route_check.h"

#include <algorithm>
#include <cmath>

#include "core/routes.h"
#include "dal/road_network.h"
#include "loc/match/catalog_links.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"

namespace {

// Answers where a link stands on the planned route by scanning the route service's shape buffer in
// route order. The scans start from Entries, which fetches the buffer and clears the passed count
// when the route has changed, so even a plain query can write to the matcher. A candidate's flag
// and position come from a lookup, then go to the end tests, which may turn the flag into -1. The
// marking functions only raise the passed count, and the unpassed lookup skips what they marked.
constexpr uint32_t kPassedMark = 2;
constexpr double kRouteEndMetres = 20;  // how far before the route's start a route link still counts
constexpr uint32_t kLeadingKind = 1;    // a segment kind whose links are passed as matching starts
// Bits 19 to 21 of a link word, just above the three direction bits 16 to 18.
constexpr uint32_t kLevelBits = 7u << 19;
constexpr int32_t kRouteBoxMargin = 300;  // map units a route link's box is widened by

// Fetches the entries and their count, 0 when there is no service, getter or buffer. A route is
// recognised by buffer address and count together; when either differs from the remembered pair,
// the passed count restarts at 0.
int32_t Entries(TmqLocMatcher* m, const TmqDalRouteShapeEntry** list) {
  const TmqDalRouteService* svc = tmq_dal_route_service();
  *list = nullptr;
  if (svc == nullptr || svc->get_shape_buffer == nullptr) return 0;
  const int32_t n = svc->get_shape_buffer(svc->self, list);
  if (n <= 0 || *list == nullptr) return 0;
  // A new route starts with no entry passed.
  if (*list != m->route_entries || n != m->route_count) {
    m->route_entries = *list;
    m->route_count = n;
    m->route_passed = 0;
  }
  return n;
}

// An entry is passed by its place among the leading entries or by a 2 in the top three bits of its
// own word.
bool Passed(const TmqLocMatcher* m, const TmqDalRouteShapeEntry& e, int32_t i) {
  return i < m->route_passed || (e.link_word >> 29) == kPassedMark;
}

int Bits(const TmqDalRouteShapeEntry& e) { return static_cast<int>((e.link_word >> 16) & 7); }

void Find(TmqLocMatcher* m, int32_t cell, int16_t link, int16_t direction, bool skip_passed, int16_t* flag,
          int16_t* position) {
  *flag = -1;
  *position = -1;
  if (direction == -1 || link < 1) return;
  const TmqDalRouteShapeEntry* list;
  const int32_t n = Entries(m, &list);
  for (int32_t i = 0; i < n; ++i) {
    const TmqDalRouteShapeEntry& e = list[i];
    if (skip_passed && Passed(m, e, i)) continue;
    // The low 16 bits hold the link number; the cell must match too, as the pair names the link.
    if (e.cell_id != cell || static_cast<int16_t>(e.link_word & 0xFFFF) != link) continue;
    *position = static_cast<int16_t>(i);
    // Differing bits end the search, equal bits only note the entry and go on. With the link at
    // entries 3 and 7, both with bits 1, direction 0 gives flag 1 at 3, while direction 1 gives
    // flag 0 at 7.
    if (Bits(e) != direction) {
      *flag = 1;
      return;
    }
    *flag = 0;
  }
}

}  // namespace

void tmq_loc_CheckCandidateOnRoute(TmqLocMatcher* m, int32_t cell, int16_t link, int16_t direction, int16_t* flag,
                                   int16_t* position) {
  Find(m, cell, link, direction, true, flag, position);
}

void tmq_loc_FindOnRoute(TmqLocMatcher* m, int32_t cell, int16_t link, int16_t direction, int16_t* flag,
                         int16_t* position) {
  Find(m, cell, link, direction, false, flag, position);
}

void tmq_loc_MarkRoutePassed(TmqLocMatcher* m, int32_t cell, int16_t link, int16_t direction) {
  if (direction == -1) return;
  const TmqDalRouteShapeEntry* list;
  const int32_t n = Entries(m, &list);
  for (int32_t i = 0; i < n; ++i) {
    const TmqDalRouteShapeEntry& e = list[i];
    if (Passed(m, e, i) || e.cell_id != cell || static_cast<int16_t>(e.link_word & 0xFFFF) != link) continue;
    if (Bits(e) == direction) continue;
    // The found entry itself stays unpassed: a hit at index 5 sets the count to 5, which covers
    // entries 0 to 4.
    if (i > m->route_passed) m->route_passed = i;
    return;
  }
}

namespace {

// Direction bits and the passed mark are left out of the comparison, so a link driven the other
// way is still the same link.
bool SameRouteLink(const TmqDalRouteShapeEntry& c, const TmqDalRouteLink& l) {
  return c.cell_id == l.cell_id && (c.link_word & 0xFFFF) == (l.word & 0xFFFF) &&
         (c.link_word & kLevelBits) == (l.word & kLevelBits);
}

bool SameRouteLink(const TmqDalRouteLink& a, const TmqDalRouteLink& b) {
  return a.cell_id == b.cell_id && (a.word & 0xFFFF) == (b.word & 0xFFFF) &&
         (a.word & kLevelBits) == (b.word & kLevelBits);
}

double MapUnits(TmqMapPoint a, TmqMapPoint b) {
  // Widening to double before subtracting keeps far apart coordinates from overflowing.
  return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// Whether point (on shape segment `segment`, whose first point is vertex) lies
// more than limit outside the route's end `at` (on shape segment `at_segment` of a
// link driven along its points when `along`): before it for the route's start,
// past it (`beyond`) for the route's end.
bool OutsideRouteEnd(TmqMapPoint point, int32_t segment, TmqMapPoint vertex, TmqMapPoint at, int32_t at_segment,
                     bool along, bool beyond, double limit) {
  const bool forward = along != beyond;  // outside lies towards the shape's first point
  const bool outside = forward ? segment < at_segment : segment > at_segment;
  if (outside && MapUnits(point, at) > limit) return true;
  if (segment != at_segment) return false;
  // Within one segment, distances from its first point give the order. With the end 50 units from
  // the vertex and the point 20, lead is 30: outside by 30 when outside lies towards the first
  // point, inside otherwise.
  const double lead = MapUnits(vertex, at) - MapUnits(vertex, point);
  return (forward ? lead : -lead) > limit;
}

}  // namespace

int16_t tmq_loc_RouteEndTests(TmqLocMatcher* m, int16_t flag, int16_t pos, const TmqMapPoint* shape, int32_t count,
                              int16_t segment, TmqMapPoint point, double units_x, double units_y) {
  // A candidate already off the route, or without a full shape segment under its point, keeps its
  // flag.
  if (flag == -1 || pos < 0 || shape == nullptr || segment < 0 || segment + 1 >= count) return flag;
  const TmqDalRouteShapeEntry* list;
  const int32_t n = Entries(m, &list);
  const TmqDalRouteService* svc = tmq_dal_route_service();
  const TmqDalRouteSegment* segs = nullptr;
  const int32_t k = svc->get_route != nullptr ? svc->get_route(svc->self, &segs) : 0;
  if (pos >= n || k <= 0 || segs == nullptr || tmq_hc_GetCatalogMode() != 0) return flag;
  // Only the first entry and the last one are tested.
  if (pos != 0 && pos != n - 1) return flag;
  const TmqDalRouteSegment& first = segs[0];
  const TmqDalRouteSegment& last = segs[k - 1];
  const int32_t last_links = tmq_route_segment_links(last);
  if (tmq_route_segment_links(first) < 1 || first.links == nullptr || last_links < 1 || last.links == nullptr)
    return flag;
  const TmqDalRouteLink& f = first.links[0];
  const TmqDalRouteLink& l = last.links[last_links - 1];
  const TmqDalRouteShapeEntry& c = list[pos];
  // The link comparison matters where a route leaves and returns over one link: a candidate at the
  // last entry with flag 0 is also tested against the start if that entry is the first link.
  bool start_test = pos == 0 || (flag == 0 && SameRouteLink(c, f));
  bool end_test = pos == n - 1 || (flag == 1 && SameRouteLink(c, l));
  // A route on one link: the nearer of its ends is tested.
  if (SameRouteLink(f, l)) {
    const double to_start = MapUnits(point, first.start), to_end = MapUnits(point, last.end);
    // With 30 units to the start and 80 to the end only the start test remains; at equal distances
    // both do.
    if (to_start > to_end) start_test = false;
    if (to_start < to_end) end_test = false;
  }
  // The mean of both axis scales turns metres into map units: scales 8 and 10 give 9 * 20 = 180.
  const double limit = (units_x + units_y) / 2 * kRouteEndMetres;
  const TmqMapPoint vertex = shape[segment];
  if (start_test && OutsideRouteEnd(point, segment, vertex, first.start, first.shape_index,
                                    tmq_route_link_direction(f) == 0, false, limit))
    return -1;
  if (end_test && OutsideRouteEnd(point, segment, vertex, last.end, last.end_shape_index,
                                  tmq_route_link_direction(l) == 0, true, limit))
    return -1;
  return flag;
}

int32_t tmq_loc_RouteEnd(TmqLocMatcher* m, TmqMapPoint* end, int32_t* end_segment) {
  const TmqDalRouteShapeEntry* list;
  const int32_t n = Entries(m, &list);
  const TmqDalRouteService* svc = tmq_dal_route_service();
  const TmqDalRouteSegment* segs = nullptr;
  // A count above 0 proves that the service exists, so it is tested before svc is used. On failure
  // the outputs are left unwritten.
  const int32_t k = n > 0 && svc->get_route != nullptr ? svc->get_route(svc->self, &segs) : 0;
  if (k <= 0 || segs == nullptr) return -1;
  *end = segs[k - 1].end;
  *end_segment = segs[k - 1].end_shape_index;
  return n - 1;
}

void tmq_loc_MarkRouteStartPassed(TmqLocMatcher* m) {
  const TmqDalRouteShapeEntry* list;
  // Entries has to run before the mark is raised, since its reset for a new route would otherwise
  // wipe the mark.
  const int32_t n = Entries(m, &list);
  const TmqDalRouteService* svc = tmq_dal_route_service();
  const TmqDalRouteSegment* segs = nullptr;
  const int32_t k = svc->get_route != nullptr ? svc->get_route(svc->self, &segs) : 0;
  if (n <= 0 || k <= 0 || segs == nullptr) return;
  int32_t total = 0;
  // Stops at the first segment of another kind. Kinds 1, 1, 0, 1 with 2, 3, 4 and 5 links give 5,
  // as the later kind 1 segment does not lead.
  for (int32_t i = 0; i < k && ((segs[i].status >> 16) & 3) == kLeadingKind; ++i)
    total += tmq_route_segment_links(segs[i]);
  // The count indexes the shape buffer, so it may not exceed the number of entries there.
  if (total > n) total = n;
  if (total > m->route_passed) m->route_passed = total;
}

int32_t tmq_loc_RouteEntryCount(TmqLocMatcher* m) {
  const TmqDalRouteShapeEntry* list;
  return Entries(m, &list);
}

int tmq_loc_FetchRouteLinksNear(TmqLocMatcher* m, int32_t x, int32_t y, int32_t half, int32_t capacity, int32_t* count,
                                TmqLinkRef* refs) {
  *count = 0;
  const TmqDalRouteShapeEntry* list;
  const int32_t n = Entries(m, &list);
  if (n <= 0) return 1;
  // A stored route's links are read from its own records.
  if (tmq_hc_GetCatalogMode() != 0) {
    const int rc = tmq_loc_CollectCatalogLinksInBox(x, y, half, capacity, count, refs);
    // These three codes are reported as having no route; any other result gives 0.
    return rc == kLocCatNoRoute || rc == kLocCatEmptyRoute || rc == kLocCatBoxNoCells ? 1 : 0;
  }
  // 64-bit sums keep a square near the limits of the coordinate range from wrapping round.
  const int64_t x0 = static_cast<int64_t>(x) - half, x1 = static_cast<int64_t>(x) + half;
  const int64_t y0 = static_cast<int64_t>(y) - half, y1 = static_cast<int64_t>(y) + half;
  TmqMapPoint pts[kLocShapeMax];
  for (int32_t i = 0; i < n && *count < capacity; ++i) {
    const TmqLinkRef ref{list[i].link_word & 0xFFFFu, list[i].cell_id};
    bool known = false;
    // A route may use a link twice, so each entry is compared with the links already kept.
    for (int32_t k = 0; k < *count && !known; ++k) known = tmq_loc_SameLink(refs[k], ref);
    if (known) continue;
    const int32_t np = tmq_loc_ReadShapePoints(ref.cell_id, static_cast<int16_t>(ref.code), pts, kLocShapeMax);
    if (np < 1) continue;
    int64_t bx0 = pts[0].x, bx1 = pts[0].x, by0 = pts[0].y, by1 = pts[0].y;
    for (int32_t k = 1; k < np; ++k) {
      bx0 = std::min<int64_t>(bx0, pts[k].x), bx1 = std::max<int64_t>(bx1, pts[k].x);
      by0 = std::min<int64_t>(by0, pts[k].y), by1 = std::max<int64_t>(by1, pts[k].y);
    }
    // Compares boxes, not the shape itself, so a link can be kept although its line misses the
    // square. Touching counts: a box starting at x 1000 is widened to 700 and still meets a square
    // ending at 700.
    if (bx0 - kRouteBoxMargin > x1 || bx1 + kRouteBoxMargin < x0 || by0 - kRouteBoxMargin > y1 ||
        by1 + kRouteBoxMargin < y0)
      continue;
    TmqLinkRef out = ref;
    uint32_t attr = 0;
    // Travel comes from attribute bits 4 and 5. If they can't be read the link is still returned,
    // without travel set here.
    if (tmq_loc_ReadLinkAttr(ref.cell_id, static_cast<int16_t>(ref.code), &attr) == 0)
      tmq_loc_SetRefTravel(&out, static_cast<int>((attr >> 4) & 3));
    refs[(*count)++] = out;
  }
  return 0;
}
