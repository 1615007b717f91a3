// Segments, polylines and polygons in map units: nearest points, distances,
// points along a line, sub-polylines, crossing tests and point-in-polygon.
// Polygons are passed closed (first point repeated at the end).
#pragma once

#include <cstdint>

#include "util/geo_types.h"

int tmq_geo_ProjectOnSegment(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py,
                             int32_t* out_x, int32_t* out_y);
int tmq_geo_NearestOnSegment(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                             int32_t* out_x, int32_t* out_y, double* out_dist);
int tmq_geo_NearestOnPolyline(int32_t count, const TmqMapPoint* points, const TmqMapPoint* p,
                              TmqMapPoint* out_point, int32_t* out_segment);
// Points in 12-byte records: x, y and one further word that geometry ignores.
struct TmqMapPoint3 {
  int32_t x;
  int32_t y;
  int32_t extra;
};
static_assert(sizeof(TmqMapPoint3) == 12);
int tmq_geo_NearestOnPolyline2(int32_t count, const TmqMapPoint3* points, const TmqMapPoint* p,
                               TmqMapPoint* out_point, int32_t* out_segment);
double tmq_geo_PlaneToGeo(double px, double py, double sx, double sy, double ex, double ey);
int32_t tmq_geo_PointPolylineDistance(int32_t x, int32_t y, int32_t limit, const TmqMapPoint* points,
                                      int32_t count);
void tmq_geo_OffsetPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t d, int32_t* out_x,
                         int32_t* out_y);
int tmq_geo_NearestOnPolylineEx(TmqMapPoint* a, TmqMapPoint* b, TmqMapPoint* points, int32_t* count);
int tmq_geo_SegmentsCross(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                          int32_t y4);
int tmq_geo_SegmentsCrossD(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                           int32_t y4);
int tmq_geo_RectIntersectsSegment(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, int32_t x1,
                                  int32_t y1, int32_t x2, int32_t y2);
int tmq_geo_PointInPolygon(int32_t x, int32_t y, int32_t count, const TmqMapPoint* points);
int tmq_geo_PointInQuad(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, int32_t count,
                        const TmqMapPoint* points);

// Side of a point against the polyline segment nearest to it: 2 left, 1 right,
// 0 on the line, -1 for fewer than two points or a latitude without a scale.
int32_t tmq_dal_find_near_segment(int32_t x, int32_t y, int32_t count, const TmqMapPoint* points);
