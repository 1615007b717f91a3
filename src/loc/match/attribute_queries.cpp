// Candidate and road attribute queries.
#include "loc/match/attribute_queries.h"

#include <cmath>

#include "dal/road_network.h"
#include "loc/engine/loc_state.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"

namespace {

// Answers questions about links from their packed attribute word and from the current route's
// shape list. Candidate lists are filtered in place by road class or form, and single links are
// classified or checked for how many roads meet at their ends. The route functions work as a pair:
// one finds the entry for a link and direction, and the spot it fills is the starting point for
// stepping to the next link.
constexpr int kFormTen = 10;
constexpr int kFormSeven = 7;
constexpr int kFormFour = 4;
constexpr int kConnections = 100;

// A missing service, a null list or a non-positive count all become 0, so callers can loop without
// further checks.
int32_t RouteList(const TmqDalRouteShapeEntry** list) {
  const TmqDalRouteService* svc = tmq_dal_route_service();
  *list = nullptr;
  if (svc == nullptr || svc->get_shape_buffer == nullptr) return 0;
  const int32_t n = svc->get_shape_buffer(svc->self, list);
  return *list != nullptr && n > 0 ? n : 0;
}

// For a link_word of 0x00010005 the low half is link 5 and these bits are 1.
int Bits(const TmqDalRouteShapeEntry& e) { return static_cast<int>((e.link_word >> 16) & 7); }

TmqLocRouteSpot SpotOf(const TmqDalRouteShapeEntry* list, int32_t n, int32_t i, int16_t direction) {
  uint32_t attr = 0;
  // The result is not checked: attr starts at 0, so unless a failing read changes it, the bits 4-5
  // field of the spot is 0.
  tmq_loc_ReadLinkAttr(list[i].cell_id, static_cast<int16_t>(list[i].link_word & 0xFFFF), &attr);
  return {static_cast<int16_t>(list[i].link_word & 0xFFFF),
          direction,
          static_cast<int16_t>((attr >> 4) & 3),
          static_cast<int16_t>(i == n - 1 ? 1 : 0),
          0,
          static_cast<int16_t>(i),
          list[i].cell_id};
}

// Links at a node whose road class is not 1.
int OtherClassAt(int32_t cell, int16_t node) {
  TmqLinkRef refs[kConnections];
  int32_t n = 0;
  tmq_loc_FetchConnectedLinks(cell, node, kConnections, &n, refs);
  int k = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t attr = 0;
    // An unreadable link is left out of the count.
    if (tmq_loc_ReadLinkAttr(refs[i].cell_id, static_cast<int16_t>(refs[i].code & 0xFFFF), &attr) != 0) continue;
    if (((attr >> 12) & 0xF) != 1) ++k;
  }
  return k;
}

// Compacts the list in place, keeping its order; out never passes i, so no unread entry is
// overwritten. An empty list returns 0 and leaves *count as it was.
template <class Keep>
int32_t Filter(TmqLinkRef* list, int32_t* count, Keep keep) {
  if (list == nullptr || count == nullptr || *count <= 0) return 0;
  int32_t out = 0;
  for (int32_t i = 0; i < *count; ++i) {
    uint32_t attr = 0;
    const bool readable =
        tmq_loc_ReadLinkAttr(list[i].cell_id, static_cast<int16_t>(list[i].code & 0xFFFF), &attr) == 0;
    // A link whose attributes cannot be read stays in the list, so a failed read never removes a
    // candidate.
    if (!readable || keep(attr)) list[out++] = list[i];
  }
  *count = out;
  return out;
}

}  // namespace

// The tests run in order of precedence: 0x10A has form 10 and bits 8-11 equal to 1, and yields 0;
// 0x107 yields 1 and 0x007 yields 4. Failure and no match share -1.
int tmq_loc_LinkFormClass(int32_t cell, int16_t link) {
  uint32_t attr = 0;
  if (cell <= 0 || link <= 0 || tmq_loc_ReadLinkAttr(cell, link, &attr) != 0) return -1;
  const int form = static_cast<int>(attr & 0xF);
  if (form == kFormTen) return 0;
  if (((attr >> 8) & 0xF) == 1) return 1;
  if (form == kFormSeven) return 4;
  return -1;
}

// An end counts when at most one link of a class other than 1 meets there. An unreadable link also
// answers 1. No point buffer is passed, since only the two node numbers are used.
int tmq_loc_HasSingleWayEnd(int32_t cell, int16_t link) {
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, nullptr, nullptr) != 0) return 1;
  return (OtherClassAt(cell, info.startNode) <= 1 || OtherClassAt(cell, info.endNode) < 2) ? 1 : 0;
}

// Class 1 links survive only with form 4: 0x1004 stays, 0x1003 goes.
int32_t tmq_loc_DropClassOneLinks(TmqLinkRef* list, int32_t* count) {
  return Filter(list, count, [](uint32_t attr) { return ((attr >> 12) & 0xF) != 1 || (attr & 0xF) == kFormFour; });
}

int32_t tmq_loc_KeepFormSevenLinks(TmqLinkRef* list, int32_t* count) {
  return Filter(list, count, [](uint32_t attr) { return (attr & 0xF) == kFormSeven; });
}

// The return value is 0 on every path; a length of -1 is what tells the caller that no segment was
// measured and the heading is the state's own.
int tmq_loc_MatchedSegmentHeading(const TmqLocState* s, double* length, double* heading) {
  *heading = s->heading;
  *length = -1.0;
  if (s->match_cell < 1 || s->match_link < 1) return 0;
  TmqMapPoint pts[kLocShapeMax];
  const int32_t n = tmq_loc_ReadShapePoints(s->match_cell, s->match_link, pts, kLocShapeMax);
  const int32_t e = s->match_segment;
  // At least two points are needed because the last index falls back on the point before it.
  if (n < 2 || e < 0 || e >= n) return 0;
  TmqMapPoint a, b;
  // a and b are put in travel order, so driving against the shape's order turns the heading round.
  if (s->match_dir == 1) {
    a = e == n - 1 ? pts[e - 1] : pts[e];
    b = e == n - 1 ? pts[e] : pts[e + 1];
  } else {
    a = e == n - 1 ? pts[e] : pts[e + 1];
    b = e == n - 1 ? pts[e - 1] : pts[e];
  }
  const int32_t h = tmq_loc_GroundHeading(a, b, s->units_per_metre_x, s->units_per_metre_y);
  // A negative heading means none could be formed, so the state's heading stays.
  if (h >= 0) *heading = h;
  *length = tmq_loc_MetresBetween(a, b, s->units_per_metre_x, s->units_per_metre_y);
  return 0;
}

int tmq_loc_FindRouteLinkEntry(int16_t link, int32_t cell, int16_t direction, TmqLocRouteSpot* spot) {
  const TmqDalRouteShapeEntry* list;
  const int32_t n = RouteList(&list);
  for (int32_t i = 0; i < n; ++i) {
    if (list[i].cell_id != cell || static_cast<int16_t>(list[i].link_word & 0xFFFF) != link) continue;
    // The entry's bits run opposite to direction: an entry is skipped when they are equal, and the
    // step to the next link maps bits 0 to direction 1.
    if (Bits(list[i]) == direction) continue;
    *spot = SpotOf(list, n, i, direction);
    return 0;
  }
  return -1;
}

int tmq_loc_NextRouteLinkEntry(const TmqLocRouteSpot& spot, TmqLocRouteSpot* next) {
  *next = {-1, 0, 0, 0, 0, -1, -1};
  const TmqDalRouteShapeEntry* list;
  const int32_t n = RouteList(&list);
  const int32_t i = spot.index;
  // The spot must still describe the entry at its index; if the list has changed since, the step
  // fails instead of continuing from an unrelated link.
  if (i < 0 || i >= n - 1 || list[i].cell_id != spot.cell ||
      static_cast<int16_t>(list[i].link_word & 0xFFFF) != spot.link)
    return -1;
  for (int32_t j = i + 1; j < n; ++j) {
    // Consecutive entries for the same link and bits are passed over, so the result is a real
    // change of link or direction.
    if (list[j].cell_id == list[i].cell_id && list[j].link_word == list[i].link_word) continue;
    *next = SpotOf(list, n, j, static_cast<int16_t>(Bits(list[j]) == 0 ? 1 : 0));
    return 0;
  }
  return -1;
}
