// Turn geometry along road shapes: the turn at a point of three, and the turn
// accumulated along a shape up to a distance. Headings are whole degrees
// counter-clockwise from east; turns are folded into -180..180 (across east a turn
// from 350 to 10 degrees is +20).
#pragma once

#include <cstdint>

#include "util/geo_types.h"

inline constexpr int kTurnRight = 2;
inline constexpr int kTurnLeft = 1;
inline constexpr int kTurnNone = 0;

// Whole-degree heading of the vector (dx, dy), 0..359.
int32_t tmq_loc_HeadingDegrees(double dx, double dy);
// Turn at B on the way A, B, C: *angle = heading(A->B) - heading(B->C) (positive to
// the right); 2 right, 1 left when it exceeds 10 degrees, else 0.
int tmq_loc_TurnAtPoint(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t* angle);
// Turn accumulated walking the shape (backwards when reversed) until the walked
// distance exceeds limit metres (-1: no limit); positive to the left.
int32_t tmq_loc_TurnSum(const TmqMapPoint* points, int count, int16_t reversed, int32_t limit);
// The same, stopping before a turn to the other side than the sum so far.
int32_t tmq_loc_TurnSumOneSide(const TmqMapPoint* points, int count, int16_t reversed, int32_t limit);
