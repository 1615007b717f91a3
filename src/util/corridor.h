// Corridor polygon around a polyline: the closed ring (first point repeated
// at the end, clockwise with y up) that contains every point within a
// half-width of the polyline, built by merging a rectangle per segment.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// count: in the outline's capacity, out the outline's points. Returns the
// count; 0 when there is nothing to do; -1 for a half-width below 20 m (or a
// first point outside the covered latitudes); -3 for a null outline or short
// memory. The whole capacity serves; when it fills up, the outline is thinned
// and the merge tried again, so the corridor follows the whole polyline while
// no write passes the capacity. Thinning moves the boundary by at most a sixth
// of the half-width.
int32_t tmq_geo_BuildCorridor(TmqMapPoint* outline, int32_t* count, const TmqMapPoint* points, int32_t np,
                              int32_t half_width_m, int32_t min_len_m);
int32_t tmq_geo_AddCorridorSegment(TmqMapPoint* outline, int32_t* count, TmqMapPoint* work, int32_t capacity,
                                   const TmqMapPoint* points, int32_t anchor, int32_t index, int32_t half_width_m,
                                   int32_t min_len_m, int32_t units_per_metre);
void tmq_geo_SegmentBufferRect(TmqMapPoint out[5], int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t half_width);
// Replaces the outline by the outer boundary of its union with the
// rectangle; -3 (outline unchanged) when the result would not fit.
int32_t tmq_geo_MergeRectIntoOutline(TmqMapPoint* outline, int32_t* count, TmqMapPoint* work, int32_t capacity,
                                     const TmqMapPoint rect[5]);
int32_t tmq_geo_SimplifyOutline(TmqMapPoint* outline, int32_t* count, TmqMapPoint* work, int32_t min_edge_m);
int tmq_geo_SegmentBoxesOverlap(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                                int32_t y4);
double tmq_geo_AngleBetween(const TmqMapPoint* a, const TmqMapPoint* b, const TmqMapPoint* c, const TmqMapPoint* d);

struct TmqSegmentPair {
  int32_t x1, y1, x2, y2;  // segment 1
  int32_t x3, y3, x4, y4;  // segment 2
};
int tmq_geo_SegmentCrossing(const TmqSegmentPair* s, int reverse, TmqMapPoint* out);
void tmq_geo_StepToSide(TmqMapPoint* out, const TmqMapPoint* p, const TmqMapPoint* a, const TmqMapPoint* b,
                        int32_t side, int32_t distance);
