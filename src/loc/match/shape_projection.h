// Projection of a point onto a road shape and the straight pieces of a shape. All
// measures are ground metres: each axis is divided by its own units-per-metre
// factor before any angle or distance is formed.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

struct TmqLocProjection {
  TmqMapPoint point;
  int16_t segment;  // shape segment holding the foot (its first point's index)
  int16_t kind;     // 1 before the range's first point, 2 beyond its last, 3 on the shape
  double metres;    // from the point to the foot
};

// Nearest point of the shape between points first and last (inclusive). 1, or 0
// when the range holds fewer than two points.
int tmq_loc_ProjectOnShape(TmqMapPoint p, const TmqMapPoint* points, int32_t first, int32_t last, double units_x,
                           double units_y, TmqLocProjection* out);

// A run of shape segments whose ground headings stay within the tolerance of the
// run's first segment.
struct TmqLocStraightPiece {
  int16_t first, last;  // point range
  int16_t heading;      // whole degrees 0..359 along the digitised direction
};
// Cuts the shape into straight pieces; their number (at most capacity).
int32_t tmq_loc_BuildStraightPieces(const TmqMapPoint* points, int32_t n, int32_t tolerance, double units_x,
                                    double units_y, TmqLocStraightPiece* pieces, int32_t capacity);
// The point `metres` along the shape from the foot (segment, point), towards the
// shape's end when forward, else towards its start; stops at the end point.
// *rest gets the metres left over past the end.
TmqMapPoint tmq_loc_WalkShape(const TmqMapPoint* points, int32_t n, int32_t segment, TmqMapPoint from, bool forward,
                              double metres, double units_x, double units_y, int32_t* out_segment, double* rest);
