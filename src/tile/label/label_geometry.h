// Geometry helpers of the labels: a binary search with a context compare, the
// bounds of a point list, sideways offsets of points, segments and polylines,
// segment crossings and line intersections, and the lookup2 byte hash.
#pragma once

#include <cstdint>

using TmqLabelCompareFn = int (*)(void* context, const void* a, const void* b);

const void* tmq_tile_BinarySearch(const void* key, const void* base, int count, int width, TmqLabelCompareFn compare,
                                  void* context);
// form nonzero: unsigned 16-bit pairs; 0: signed 32-bit pairs. -1 for no points.
int tmq_tile_PolylineBounds(const void* points, int count, int form, int32_t rect[4]);

struct TmqLabelPoint {
  int32_t x, y;
};
void tmq_tile_OffsetPoint(TmqLabelPoint* out, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t along,
                          int32_t across);
void tmq_tile_OffsetSegment(int32_t distance, int32_t ax, int32_t ay, int32_t bx, int32_t by, TmqLabelPoint* a,
                            TmqLabelPoint* b);
int tmq_tile_SegmentsCross(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx,
                           int32_t dy);
// -1 with the point; 1 parallel; 0 degenerate.
int tmq_tile_IntersectLines(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx,
                            int32_t dy, TmqLabelPoint* out);
int tmq_tile_IntersectSegments(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx,
                               int32_t dy, TmqLabelPoint* out);
// Writes at most `room` points; 0 when count is below 2.
int tmq_tile_OffsetPolyline(int32_t distance, const TmqLabelPoint* points, int count, TmqLabelPoint* out,
                            int* outCount, int room);
uint32_t tmq_tile_HashLookup2(const uint8_t* key, uint32_t length, uint32_t initial);
