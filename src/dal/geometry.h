// Integer and floating-point routines on map coordinates used by the road-network
// readers and searches: scaled distances, box tests, segment outlines.
#pragma once

#include <cstdint>

// Integer square root (floor) of a non-negative 64-bit value.
uint32_t tmq_dal_isqrt(uint64_t v);

int32_t tmq_dal_scaled_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx, int32_t sy);
int32_t tmq_dal_box_distance(int32_t x, int32_t y, int32_t minx, int32_t miny, int32_t maxx, int32_t maxy, int32_t sx,
                             int32_t sy);
int tmq_dal_is_near_box(int32_t x, int32_t y, int32_t distance, int32_t minx, int32_t miny, int32_t maxx, int32_t maxy,
                        int32_t sx, int32_t sy);
int32_t tmq_dal_approx_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// points: count (x, y) pairs.
double tmq_dal_distance_to_polyline(int32_t x, int32_t y, int32_t margin, int32_t limit, const int32_t* points,
                                    int count, int32_t sx, int32_t sy);
int tmq_dal_is_outside_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t margin);

struct TmqPoint32 {
  int32_t x;
  int32_t y;
};
// Direction code 0..8 of the segment and the outline P0..P5 widened by margin.
int tmq_dal_box_segment_test(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t margin, TmqPoint32 out[6]);
int32_t tmq_dal_cross_product(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py);
int tmq_dal_offset_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t distance, int from_start, int32_t* x,
                         int32_t* y);
int tmq_dal_is_collinear(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by);
int tmq_dal_near_points_test(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by);
int tmq_dal_is_perpendicular(int32_t vx, int32_t vy, int32_t ax, int32_t ay, int32_t bx, int32_t by);
