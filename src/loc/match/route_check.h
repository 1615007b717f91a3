// Candidates against the planned route: whether a link is an unpassed route link
// and in which direction, and the passed marks. The route's link list is the route
// service's shape buffer (dal/road_network/route_service.h); until route planning
// installs its record there is no route and every link is off it. Passed marks
// are kept here, as the number of leading entries passed, since the buffer belongs
// to the route module.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "util/geo_types.h"

struct TmqLocMatcher;

// Route flag (1 on the route: an unpassed entry whose direction bits differ from
// direction; 0 an unpassed entry with equal bits; -1 none) and the entry's index.
void tmq_loc_CheckCandidateOnRoute(TmqLocMatcher* m, int32_t cell, int16_t link, int16_t direction, int16_t* flag,
                                   int16_t* position);
// Plain membership, passed entries included: the same outputs.
void tmq_loc_FindOnRoute(TmqLocMatcher* m, int32_t cell, int16_t link, int16_t direction, int16_t* flag,
                         int16_t* position);
// Marks the entries before the first unpassed entry of the link (direction bits
// differing from direction) as passed.
void tmq_loc_MarkRoutePassed(TmqLocMatcher* m, int32_t cell, int16_t link, int16_t direction);
// The end tests of a candidate on the first or the last route link: a point more
// than 20 m before the route's start, or beyond its end, along that link is off
// the route. flag and pos are the candidate's route flag and position; shape the
// candidate link's points, segment the shape segment of point. The route flag
// after the tests (-1 when rejected).
int16_t tmq_loc_RouteEndTests(TmqLocMatcher* m, int16_t flag, int16_t pos, const TmqMapPoint* shape, int32_t count,
                              int16_t segment, TmqMapPoint point, double units_x, double units_y);
// Marks the entries of the route's leading segments of kind 1 as passed (called as
// matching starts).
void tmq_loc_MarkRouteStartPassed(TmqLocMatcher* m);
// The route's links whose shape box, widened by 300 map units, meets the square
// x +- half, y +- half (map units), in route order, at most capacity, each once. 0
// when the route answered (*count may be 0), 1 without a route.
int tmq_loc_FetchRouteLinksNear(TmqLocMatcher* m, int32_t x, int32_t y, int32_t half, int32_t capacity, int32_t* count,
                                TmqLinkRef* refs);
// The route's end point and the shape segment of its last link that holds it; the
// index of the last route entry, or -1 without a route or its segments.
int32_t tmq_loc_RouteEnd(TmqLocMatcher* m, TmqMapPoint* end, int32_t* end_segment);
// Number of route entries, 0 without a route.
int32_t tmq_loc_RouteEntryCount(TmqLocMatcher* m);
