// Measures of the reference track of the step history that the dead-reckoning
// corrections use: the straight stretches behind the newest step and after a given
// one, the largest sideways deviation of the track from its chord, the length of
// its turning steps, and the turn detector (has the vehicle just turned, and is the
// turn over).
#pragma once

#include <cstdint>

#include "util/geo_types.h"

struct TmqLocState;

// Metres of the straight stretch that ends at the newest step (0 with fewer than 3
// steps); *start receives the index where it begins.
int32_t tmq_loc_StraightBack(const TmqLocState* s, int32_t* start);
// Metres of the straight stretch after step *index (0 with fewer than 3 steps);
// *index receives the index of its end.
int32_t tmq_loc_StraightAhead(const TmqLocState* s, int32_t* index);
// The largest distance (map units, truncated) of ref(a + 2) .. ref(newest - 1) from
// the chord ref(a + 1) - ref(newest); 0 for a outside the history or no inner point.
int32_t tmq_loc_MaxChordDeviation(const TmqLocState* s, int32_t a);
// Metres (truncated) of the steps after a whose direction differs by more than 9
// degrees from the step ref(a + 1) -> ref(a + 2); 0 for a outside the history.
int32_t tmq_loc_TurningLength(const TmqLocState* s, int32_t a);
// -1 no usable turn; 0 a turn seen but not finished; 1 a turn finished and the track
// straight again. *oldest: the oldest step examined.
int tmq_loc_DetectTurn(const TmqLocState* s, int32_t* oldest);
// The turn (whole degrees, counter-clockwise positive like the gyro) of the road
// shape the vehicle drove over the last 30 m and more of the reference track: the
// roads of the road history that lead to the matched road, joined in driving order,
// clipped to the box of the track. *step receives the step before the oldest
// track position used, *x, *y the newest position projected on the shape. 0, or
// -1 when the shape or the track is too short to tell.
int tmq_loc_RoadTurnAhead(TmqLocState* s, int32_t* x, int32_t* y, int32_t* turn, int32_t* step);
// The roads of the road history ending with the matched road joined in driving
// order into at most max points (a road not meeting the next one starts the
// shape afresh); the point count, or -1 without a matched road.
int32_t tmq_loc_JoinDrivenRoads(const TmqLocState* s, TmqMapPoint* points, int32_t max);
