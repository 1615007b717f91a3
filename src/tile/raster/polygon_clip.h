// Clipping of a segment with heights to a convex polygon (the visible ground of a
// perspective view).
#pragma once

#include <cstdint>

#include "tile/view/view.h"

// polygon: pointCount points, the last repeating the first. Clips in place; an end
// that moved takes the height interpolated along the unclipped segment. 1 when a
// part lies inside, else 0.
int tmq_tile_ClipSegmentToPolygonZ(const TmqViewPoint* polygon, int32_t pointCount, int32_t* x0, int32_t* y0,
                                   int32_t* z0, int32_t* x1, int32_t* y1, int32_t* z1);
