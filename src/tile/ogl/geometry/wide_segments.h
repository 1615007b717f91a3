// Float geometry of wide lines drawn as quads: the outline of one thick segment
// with round caps and a width at each end, the intersection of two segments, and
// the corners of one segment of a wide polyline mitred to the next. Angles are
// radians, the tolerance 1e-7 throughout. Pure functions.
//
// Corners of a segment quad: 0 = start + offset, 1 = start - offset, 2 = end -
// offset, 3 = end + offset, the offset being half the width along the segment's
// left normal (direction + pi/2).
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/float_point.h"

// Results of the segment intersection.
inline constexpr int kTmqSegmentsApart = 0;
inline constexpr int kTmqSegmentsCross = 1;
inline constexpr int kTmqSegmentsTouch = 2;
inline constexpr int kTmqSegmentsOverlap = -1;

// Outline of the segment with round caps (bit 0 start, bit 1 end) in steps of
// about `chord` along the rim. Without `out`, *count receives the points needed.
// Points (x, y floats) are written `stride` bytes apart, *count receives the
// number written; `direction` (may be null) the segment's angle in 0..2pi.
// 0, -2 missing argument, -3 bad chord or widths, -7 too small an output.
int tmq_gl_LineSegmentVertices(float x0, float y0, float x1, float y1, float* direction, float startWidth,
                               float endWidth, float chord, int32_t caps, void* out, int32_t* count, int32_t stride);
// Intersection of A-B with C-D: 1 crossing (out = the point, z 0), 2 touching at
// an end point (out = that point with its z), 0 none, -1 collinear overlap.
int tmq_gl_IntersectSegmentsF(const TmqGlFloatPoint* a, const TmqGlFloatPoint* b, const TmqGlFloatPoint* c,
                              const TmqGlFloatPoint* d, TmqGlFloatPoint* out);

// The caller's inputs of the wide polyline for `tmq_gl_BuildSegmentQuad`.
struct TmqGlWidePolyline {
  const TmqGlFloatPoint* points = nullptr;
  int32_t count = 0;
  const float* widths = nullptr;  // one a point, or null for `width`
  float width = 0;
  const float* endWidths = nullptr;   // start and end widths, or null
  const float* endNormals = nullptr;  // start and end normal angles, or null
  float extension = 0;                // ends moved out along the line (with widths and normals)
};

// Corners of the segment from point i - 1 to point i (1 <= i < count) into `quad`
// (4 points `stride` bytes apart), mitred at point i to the next segment. A caller
// walks i = 1 .. count - 1 passing each call's `nextPair` and `nextDirection` on
// as the following call's `carriedPair` and `direction`. 0, or -1 when the line
// turns back or bends too sharply for a short segment.
int tmq_gl_BuildSegmentQuad(const TmqGlWidePolyline* line, int32_t i, const TmqGlFloatPoint* carriedPair,
                            float* direction, void* quad, int32_t stride, TmqGlFloatPoint* nextPair,
                            float* nextDirection);

// The walk of the wide-line edges along a wide polyline, one segment after the
// other as the line mesh builds them (the state the segments hand on).
struct TmqGlEdgeWalk {
  TmqGlFloatPoint quad[4];
  TmqGlFloatPoint carried[2];
  float direction = 0;
  bool haveCarried = false;
};

// The edges of segment i (point i - 1 to point i, called for i = 1 .. count - 1
// in order) on the side of the line's left normal, mitred to the segments
// around it as the mesh joins them: edge[0] at point i - 1, edge[1] at point
// i, each with the z of its centre point. 1 when the strip breaks there (the
// mesh leaves the segment out), else 0.
int tmq_gl_WideLineEdges(const TmqGlWidePolyline* line, int32_t i, TmqGlEdgeWalk* walk, TmqGlFloatPoint edge[2]);
