// Ear clipping of one simple polygon, given as a run of vertices in a GL
// vertex buffer, into 16-bit triangle indices. The caller supplies the output
// and the work list; nothing is allocated.
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/float_point.h"

struct TmqTileRenderer;

enum : int32_t {
  TMQ_TRIANGULATE_NOT_SIMPLE = -1,  // no ear within the budget: not simple or clockwise
  TMQ_TRIANGULATE_FULL = -4,        // the work list, the output or the 16-bit indices are too small
};

// Writes base + position for each corner of each triangle (3 per triangle, k - 2
// triangles for a simple counter-clockwise polygon, y up) and answers the count
// of indices written, or an error above; the indices written before an error
// stay in the output. Errors are recorded in the renderer's error record when
// one is given.
int32_t tmq_tile_TriangulatePolygon(const TmqGlFloatPoint* vertices, int32_t count, uint16_t base, uint16_t* out,
                                    int32_t outCapacity, int16_t* work, int32_t workCapacity,
                                    TmqTileRenderer* renderer = nullptr);
// 0 when the corner at v (neighbours u and w, positions in the work list) is an
// ear: convex by more than the tolerance with no other remaining vertex inside
// or on its triangle; -1 otherwise.
int tmq_tile_IsEar(const TmqGlFloatPoint* vertices, int32_t u, int32_t v, int32_t w, const int16_t* work,
                   int32_t count);
