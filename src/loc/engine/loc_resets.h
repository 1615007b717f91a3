// Putting the road side of positioning back into a known state: the route state of
// the output, the whole road lock, the normal search limits, and the lock onto a road
// the user picked from the nearby-road list.
#pragma once

#include <cstdint>

#include "loc/engine/loc_output.h"

struct TmqLocState;

// One road of the nearby-road answer.
struct TmqLocNearbyRoad {
  int32_t cell;
  char16_t name[20];
  int16_t link;
  uint8_t road_class;  // bits 12-15 of the link's attribute word
  uint8_t link_kind;   // bits 0-3
  uint8_t dir_bits;    // bits 4-5
  uint8_t attr2;       // bits 8-11
  int16_t list_index;  // position in the nearby-road list, 0..4
};

inline constexpr int kLocNearbyAnswerMax = 5;

struct TmqLocNearbyRoads {
  TmqLocNearbyRoad roads[kLocNearbyAnswerMax];
  int16_t count;
};

// The matched-position copy of the output's status word and guidance distance are
// reset with the output's (matched may be null). route_held: the route record holds
// a route, so the off-route distance restarts. 1.
int tmq_loc_ResetRouteState(TmqLocState* s, TmqLocOutput* matched, int route_held);
// The same, and the road lock itself: matching restarts in state 4 with no road. 1.
int tmq_loc_ResetRoadLock(TmqLocState* s, TmqLocOutput* matched, int route_held);
// value's low 16 bits 0: the normal search limits come back. Non-zero: the user
// chose road r of the nearby list; the limits widen by half on the first choice
// after a restore and positioning locks onto r unless it is already on it (the
// matched position takes r's point, cell and link). 1; 0 for a choice without a road.
int tmq_loc_Reset(TmqLocState* s, int32_t value, const TmqLocNearbyRoad* r, TmqLocOutput* matched);

// The roads around the vehicle, nearest first, the road positioning is locked to
// first: the count written (0 without a match). distance_limit metres and
// angle_limit degrees, 0 for the defaults (half the normal acceptance distance, 30).
int tmq_loc_GetNearbyRoads(TmqLocState* s, TmqLocNearbyRoads* answer, int refetch, int32_t distance_limit,
                           int32_t angle_limit);
