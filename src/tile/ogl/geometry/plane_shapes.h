// Small plane operations of the tile renderer: the nearest point of a polyline
// with its interpolated value, the outline of a segment drawn with a round pen,
// bounds and intersection of rectangles, and the orientation of a float ring.
// Pure functions.
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/float_point.h"
#include "util/geo_types.h"
#include "util/polyline.h"

// Status codes of the outline operations.
inline constexpr int32_t kTmqGeomMissingArgument = -2;
inline constexpr int32_t kTmqGeomOutOfRange = -3;
inline constexpr int32_t kTmqGeomBufferTooSmall = -7;

// Nearest point of the polyline (x, y, value in `extra`) to `query`, with the
// value interpolated along its segment; `segment` receives the segment index.
// 0, or the error of the nearest-point search.
int tmq_tile_NearestOnPolylineValue(int32_t count, const TmqMapPoint3* points, const TmqMapPoint* query,
                                    TmqMapPoint3* result, int32_t* segment);
// Outline of the segment drawn with a pen `width` wide, round caps at the start
// (caps bit 0) and end (bit 1) in whole-degree steps near `step` in length. Without
// `out`, *count receives the points needed. Points (x, y as int32) are written
// `stride` bytes apart; *count receives the number written. 0, -2, -3, -7.
int tmq_tile_CapsuleOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t step, int32_t caps,
                            void* out, int32_t* count, int32_t stride);
// Bounding box of `count` points; 0, or -2 without points.
int tmq_tile_ShapeBounds(const TmqMapPoint3* points, int32_t count, TmqMapRect* bounds);
// Intersection of two rectangles (a shared edge counts): 1 non-empty, 0 empty or
// bad arguments (`out` must be neither input).
int tmq_tile_IntersectRects(const TmqMapRect* a, const TmqMapRect* b, TmqMapRect* out);
// 1 when the signed area of the ring (x, y) is 0 or more (counter-clockwise with
// y up), else 0.
int tmq_gl_PolygonAreaSign(const TmqGlFloatPoint* points, int32_t count);
