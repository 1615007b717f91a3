// Carrying the matched position along the road when a fix yields no acceptable
// candidate: the last locked position moves on along its road by the distance
// driven, through nodes that leave only one way on, measured in ground metres.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

struct TmqLocMatcher;
struct TmqLocState;

// Where an advance ends.
struct TmqLocAdvance {
  TmqMapPoint point;
  int32_t cell;
  int16_t link;
  int16_t direction;  // 1 along the digitised direction, 0 against
  int16_t segment;
  int32_t heading;  // ground degrees along the travel direction
};

// Advances `metres` from (cell, link, direction, segment, point); 0, or -1 when
// the link cannot be read or may not be driven in that direction.
int tmq_loc_AdvanceOnRoad(const TmqLocState* s, int32_t cell, int16_t link, int16_t direction, int16_t segment,
                          TmqMapPoint point, double metres, TmqLocAdvance* out);
// Advances `metres` along the planned route from a point on one of its unpassed
// links, from link to link of the route; never past the route's end point. From a
// link off the route (while less than 600 map units were driven off it) the walk
// starts on the route link the route join finds. 0, or -1 when neither applies.
int tmq_loc_AdvanceOnRoute(TmqLocMatcher* m, const TmqLocState* s, int32_t cell, int16_t link, int16_t direction,
                           int16_t segment, TmqMapPoint point, double metres, TmqLocAdvance* out);
// From a link off the route (driven in `direction`): the route link reached from
// the end by which the link was entered, within five links and 600 map units of the
// last locked position, with that position projected onto it (*out; its direction
// the route's). 1 found; 0 the link cannot be read or is closed; -1 none.
int tmq_loc_JoinRoute(TmqLocMatcher* m, const TmqLocState* s, int32_t cell, int16_t link, int16_t direction,
                      TmqLocAdvance* out);
// Moves the last locked position on by the distance of this fix and publishes it;
// 0 moved and published, -1 not possible.
int tmq_loc_CarryForward(TmqLocMatcher* m, TmqLocState* s);
// Without a GPS fix: moves the last locked position on by `metres` driven (wheel
// pulses) and publishes it. heading: the dead-reckoned heading (degrees, the
// mathematical sense); turn: the gyro turn of the samples. 0 published; 1 nothing
// moved; -1 no locked road or the road turns away from the dead-reckoned heading
// (more than 29 degrees), which ends the step.
int tmq_loc_CarryAlongLocked(TmqLocMatcher* m, TmqLocState* s, double metres, double heading, double turn);
