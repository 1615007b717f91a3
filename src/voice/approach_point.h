// The approach point: a map point ahead of the vehicle, with or without a
// route, followed in guidance object slot 4 until it is passed, and the
// distance along the route ahead to a point beside it.
#pragma once

#include <cstdint>

#include "voice/prompt_events.h"

// Host hook of guidance parameter 300 (host word 0): non-zero accepts a record.
using TmqPointFilterHook = int (*)(const TmqNearRecord* record);

int tmq_voice_CheckApproachPoint(TmqVoiceGuide* vg);
int tmq_voice_RouteDistanceToPoint(TmqVoiceGuide* vg, int32_t x, int32_t y, int32_t widthMetres, int32_t limitMetres,
                                   int32_t* distanceOut);
int tmq_voice_LoadPointRecords(TmqVoiceGuide* vg, int32_t x, int32_t y, int32_t radius);
int tmq_voice_FindPointNearSegment(TmqVoiceGuide* vg, int32_t x, int32_t y, int32_t radius, int32_t x1, int32_t y1,
                                   int32_t x2, int32_t y2, int32_t width, int32_t count);
int tmq_voice_PointNearSegment(const TmqNearRecord* record, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t width);
// 1 when (x, y) is near the segment with the width; *reach gets L + w/2.
int tmq_voice_NearSegmentAlong(int32_t width, int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t* reach);
int tmq_voice_BearingInRange(int32_t x, int32_t y, int32_t centre, int32_t halfWidth, const TmqNearRecord* record);
int tmq_voice_AngleInRange(int32_t angle, int32_t centre, int32_t halfWidth);
// Bearing of a vector: degrees 0..359 from the angle towards y, less 90.
int32_t tmq_voice_VectorBearing(double dx, double dy);
