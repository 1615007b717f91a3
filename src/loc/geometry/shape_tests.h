// Shape tests of the dead-reckoning corrections: whether a short run of positions is
// a smooth track and whether a segment crosses a track. Products are formed in 64
// bits, so that tracks of any length stay exact.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

struct TmqSegment {
  int32_t x1, y1, x2, y2;
};

// Integer distance in map units.
int32_t tmq_loc_PointDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Direction of from -> to in whole degrees counter-clockwise from east (1..360 for
// the directions just below east).
int32_t tmq_loc_SegmentAngle(TmqMapPoint from, TmqMapPoint to);
int tmq_loc_IsSmoothTrack(const TmqMapPoint* points, int count);
int tmq_loc_SegmentsIntersect(const TmqSegment& segment, int32_t a, int32_t b, int32_t c, int32_t d);
int tmq_loc_SegmentCrossesPolyline(const TmqSegment& segment, const TmqMapPoint* points, int count);
