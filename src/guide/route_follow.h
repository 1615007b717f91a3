// The route-link ring against the planned route: the per-segment table, where
// the vehicle is on the route, the refill of the ring from the route, its
// top-up to the look-ahead distance and its advance along the route.
#pragma once

#include <cstdint>

#include "guide/guide_work.h"

inline constexpr int kGuideNoRoute = 2;
// The ring is topped up to the look-ahead distance plus this many metres.
inline constexpr int32_t kGuideTopUpMargin = 1500;

int tmq_gd_RefillRing(TmqGuideEngine* engine, int fromStart);
int tmq_gd_TopUpRing(TmqGuideEngine* engine);
// Pops *popCount entries, moves the current entry to the vehicle and reports
// the metres and tenths of a second driven. Passed via points raise the pop
// count. -1 when the ring ran empty (the route is finished).
int tmq_gd_AdvanceRing(TmqGuideEngine* engine, int32_t* popCount, int32_t* distanceOut, int32_t* timeOut);
int tmq_gd_BuildSegmentTable(TmqGuideEngine* engine);
// The start and end places of the route's segments (maxViaPoints + 1 records
// at most) into `segments`, without touching the ring: 0 with the count, or
// kGuideNoRoute / -1 like the table build.
int tmq_gd_PlaceSegments(TmqGuideEngine* engine, TmqGuideSegment* segments, int32_t* countOut);
int tmq_gd_LocateOnRoute(TmqGuideEngine* engine, int fromStart, int32_t* segmentOut, int32_t* entryOut,
                         int32_t* offsetOut);
// The entry of route link `routeLinkIndex` (counted over the whole route)
// whose shape passes within 550 map units of the point; -1 when none does.
int32_t tmq_gd_FindEntryNearPoint(TmqGuideEngine* engine, int32_t x, int32_t y, int32_t routeLinkIndex);
// The route record's segment `s`; its segment count (0 without a route); the
// index of a segment's first route link counted over the whole route.
const TmqRouteSegment& tmq_gd_RouteSegment(const TmqGuideEngine* engine, int32_t s);
int32_t tmq_gd_RouteSegmentCount(const TmqGuideEngine* engine);
int32_t tmq_gd_RouteLinkBase(const TmqGuideEngine* engine, int32_t s);
// The route link within `segment` whose expansion holds entry `entry`; -1.
int32_t tmq_gd_RouteLinkOfEntry(TmqGuideEngine* engine, int32_t segment, int32_t entry);
