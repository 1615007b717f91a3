// Clipping of integer segments to a convex polygon (the view of a tilted map),
// parametric in floats or doubles, and the clipped wide-line segment that carries
// a value (offset, width) at each end. Pure functions.
//
// The polygon is a closed ring (last point = first). The float clip takes the
// edges point i -> i + 1 and keeps the right-hand side of each (a clockwise ring
// with y up); the double clip walks the edges from the end and so keeps the
// left-hand side. A segment lying on an edge's line is outside.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// 1 with A and B moved to the kept part, 0 when the segment is outside (A and B
// unchanged). Fewer than two polygon points keep the segment as it is.
int tmq_gl_ClipSegmentToPolygonF(const TmqMapPoint* polygon, int32_t count, TmqMapPoint* a, TmqMapPoint* b);
int tmq_gl_ClipPolylineToView(const TmqMapPoint* polygon, int32_t count, TmqMapPoint* a, TmqMapPoint* b);
// Clips (x0, y0)-(x1, y1) with the float clip and moves the end values with the
// cut (rounded to the nearest integer). 1 kept (all six written back), 0 outside
// (nothing written).
int tmq_tile_WideLineOffsets(const TmqMapPoint* polygon, int32_t count, int32_t* x0, int32_t* y0, int32_t* value0,
                             int32_t* x1, int32_t* y1, int32_t* value1);
