// The route's distance and time figures: the total from the route's start,
// and what is left from the vehicle to each waypoint and to the destination.
// Times are handed out in whole seconds (walking routes: by the walking
// speed of parameter 421). Each answers 0, or -1 without an engine, a route
// or a work area.
#pragma once

#include <cstdint>

int tmq_gd_GetRouteDistTime(int32_t* distOut, int32_t* timeOut);
// No larger than the route totals.
int tmq_gd_GetDestDistTime(int32_t* distOut, int32_t* timeOut);
// To the end of segment `index` (waypoint index + 1); -1 the destination.
// -1 also for an index below -1 or not below the segment count.
int tmq_gd_GetWaypointDistTime(int32_t index, int32_t* distOut, int32_t* timeOut);
