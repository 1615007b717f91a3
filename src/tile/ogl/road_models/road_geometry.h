// Geometry shared by the route slab, the road arrows and the vehicle placement
// on the 3-D road models: sideways offsets, line intersection, the left and
// right outlines of a polyline, the fraction of a polyline's length at a point
// and the point at a fraction, a screen-box overlap test and the 16-point round
// cap that closes every slab section.
//
// Scene points are x, y, z in 16.16 fixed-point metres relative to an origin the
// caller chooses; the GL state's unit factor (1/65536) turns them into metres.
#pragma once

#include <cstdint>

#include "tile/ogl/core/gl_state.h"
#include "util/geo_types.h"

struct TmqEngine;

struct TmqScenePoint {
  int32_t x = 0, y = 0, z = 0;
};
static_assert(sizeof(TmqScenePoint) == 12);

// 0.3 m in 16.16: the slab's thickness and the lift of route sections over the models.
inline constexpr int32_t kTmqSlabLift = 19660;
// Offset sides.
inline constexpr int32_t kTmqSideRight = 0;
inline constexpr int32_t kTmqSideLeft = 1;

inline constexpr int kTmqRoundCapPoints = 16;
inline constexpr int kTmqRoundCapStep = 22;  // degrees between cap points (the last gap is 30)
struct TmqRoundCap {
  int32_t valid = 0;
  float radius = 0;
  int16_t angles[kTmqRoundCapPoints] = {};
  TmqScenePoint points[kTmqRoundCapPoints];
};

// Screen box: x0, y0, x1, y1.
struct TmqScreenBox16 {
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The point at distance d (16.16) beside p, perpendicular to a -> b in the x-y
// plane (y up): side kTmqSideLeft is a -> b turned by +90 degrees, any other
// side the opposite. z is p's. Always 0.
int tmq_gl_OffsetPoint(const TmqGlState* state, const TmqScenePoint* a, const TmqScenePoint* b,
                       const TmqScenePoint* p, int32_t d, int32_t side, TmqScenePoint* out);

// Intersection in x, y of the line a1-a2 with the line b1-b2 (z of a2); b1 or
// b2 when it lies on the first line or b1 meets a1 or a2 within 0.1 m. 0, or -3
// (recorded) for parallel lines.
int tmq_gl_GetXYIntersectPoint(TmqGlState* state, const TmqScenePoint* a1, const TmqScenePoint* a2,
                               const TmqScenePoint* b1, const TmqScenePoint* b2, TmqScenePoint* out);

// The left outline (vertex records 0 .. m-1) and right outline (m .. 2m-1) of a
// polyline at half the width (metres), mitred at each inner point, written into
// the first 12 bytes of 32-byte vertex records at `out`. 0; -3 (recorded) for
// fewer than 2 points; the intersection's failure (outputs written so far stay).
int tmq_gl_GetRoadPolygonPoint(TmqGlState* state, const TmqScenePoint* points, int32_t count, float width,
                               uint8_t* out);

// 1 when the boxes overlap, edges included.
int tmq_gl_ScreenBoxesOverlap(const TmqScreenBox16* a, const TmqScreenBox16* b);

// Fraction of the polyline's length (map points) from its start (direction 1)
// or from its end (any other direction) to the point's foot on it; -1.0 when
// the point cannot be projected; 1.0 for a polyline of no length.
float tmq_gl_PolylineFraction(const TmqMapPoint* points, int32_t count, const TmqMapPoint* p, int32_t direction);

// The point at fraction f of a scene polyline's horizontal length, heights
// interpolated; total gets the length in metres (0 when f lies beyond the end).
// The index of the segment holding the point: count - 2 (the last point given)
// when f lies beyond the end; -1 for a polyline of fewer than two points.
int32_t tmq_gl_PointAtFraction(const TmqEngine* engine, const TmqScenePoint* points, int32_t count, float f,
                               TmqScenePoint* out, float* total);
// The same with the unit factor given directly.
int32_t tmq_gl_PointAtFractionUnit(float unit, const TmqScenePoint* points, int32_t count, float f,
                                   TmqScenePoint* out, float* total);

// The round cap of a radius in metres. 0; -2 (recorded) null record; -3
// (recorded) a negative or vanishing radius.
int tmq_gl_CreatePolyRound(TmqGlState* state, TmqRoundCap* cap, float radius);
