// The data engine's tests on map coordinates, used by the road-network readers
// and searches: distances in metres through a latitude scale (sx, sy), box and
// segment-outline tests, collinearity and perpendicularity within the data
// format's tolerances, polyline sides and turn anchors. They keep the data
// format's 32-bit arithmetic. Generic geometry (trigonometry, bearings, the
// integer square roots, rectangles, rotation) is in util/geometry.h.
#pragma once

#include <cstdint>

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

// Which side of the polyline (count (x, y) pairs) the point lies on, judged at
// its nearest segment: 2 left, 1 right, 0 on it, -1 for fewer than two points
// or a latitude without a scale.
int tmq_dal_polyline_side(int32_t x, int32_t y, int count, const int32_t* points);
// Direction of a vector in whole degrees 0..359 counter-clockwise from +x.
int32_t tmq_dal_direction(int32_t dx, int32_t dy);
// A difference of directions brought into 0..359.
int32_t tmq_dal_turn_angle(int32_t to, int32_t from);
// A clear turn at the start of the polyline seen from (x, y): 1 with the side
// (0 left, 1 right), the anchor and the index (of the x word) of the point after
// the turn's corner; else 0.
int tmq_dal_find_turn_anchor(int32_t x, int32_t y, int32_t half, int32_t tolerance, const int32_t* points, int count,
                             int* side, int32_t* px, int32_t* py, int* index);
// A U-turn of two right-angle turns to the same side. points[0] is the first
// point; `before` points of the same list lie before it and may be read (at
// most 10), never more.
int tmq_dal_find_uturn_anchors(int32_t x, int32_t y, int32_t half, const int32_t* points, int count, int before,
                               int* side, int32_t* cx, int32_t* cy, int32_t* ex, int32_t* ey, int32_t* gx, int32_t* gy,
                               int* index);
