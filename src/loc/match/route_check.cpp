// Route flags and passed marks over the route service's shape buffer.
#include "loc/match/route_check.h"

#include "dal/road_network/route_service.h"
#include "loc/match/match_context.h"

namespace {

constexpr uint32_t kPassedMark = 2;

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
    if (e.cell_id != cell || static_cast<int16_t>(e.link_word & 0xFFFF) != link) continue;
    *position = static_cast<int16_t>(i);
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
    if (i > m->route_passed) m->route_passed = i;
    return;
  }
}

int32_t tmq_loc_RouteEntryCount(TmqLocMatcher* m) {
  const TmqDalRouteShapeEntry* list;
  return Entries(m, &list);
}
