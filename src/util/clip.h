// Clipping of segments (Liang-Barsky, parameter in 1/1024 steps for the
// integer form), visible runs of polylines and Sutherland-Hodgman clipping of
// closed polygons. Rectangles are inclusive.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

int tmq_geo_ClipTest(int32_t p, int32_t q, int32_t* t0, int32_t* t1);
int tmq_geo_ClipTestD(double p, double q, double* t0, double* t1);
int tmq_geo_ClipSegmentToRect(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2, int32_t xmin, int32_t ymin,
                              int32_t xmax, int32_t ymax);
int tmq_geo_ClipSegmentToRectD(double* x1, double* y1, double* x2, double* y2, double xmin, double ymin,
                               double xmax, double ymax);
int32_t tmq_geo_ClipPolylineRun(const TmqMapPoint* src, int32_t count, const TmqMapRect* rect, TmqMapPoint* dst,
                                int32_t* size);
void tmq_geo_CrossHorizontal(int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* out_x,
                             int32_t* out_y);
void tmq_geo_CrossVertical(int32_t x, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* out_x,
                           int32_t* out_y);
int tmq_geo_InsideY(int32_t limit, int32_t v, int32_t flag);
int tmq_geo_InsideX(int32_t limit, int32_t v, int32_t flag);
int tmq_geo_EdgeCodeY(int32_t limit, int32_t a, int32_t b, int32_t flag);
int tmq_geo_EdgeCodeX(int32_t limit, int32_t a, int32_t b, int32_t flag);
// work and out must each hold the largest result (each boundary can add one
// point per crossing).
int32_t tmq_geo_ClipPolygonToRect(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, TmqMapPoint* work,
                                  int32_t unused, int32_t count, const TmqMapPoint* src, TmqMapPoint* out);
// The same four passes over the closed ring in `ring` (overwritten between
// passes), each written into `out`; 0 when a pass would fill `room` points of
// either buffer.
int32_t tmq_geo_ClipPolygonToRectBounded(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, TmqMapPoint* ring,
                                         int32_t count, TmqMapPoint* out, int32_t room);
int32_t tmq_geo_ClipPolygonAbove(int32_t unused1, int32_t unused2, int32_t ylim, int32_t count,
                                 const TmqMapPoint* src, TmqMapPoint* out);
