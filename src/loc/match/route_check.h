// Candidates against the planned route: whether a link is an unpassed route link
// and in which direction, and the passed marks. The route's link list is the route
// service's shape buffer (dal/road_network/route_service.h); until route planning
// installs its record there is no route and every link is off it. Passed marks
// are kept here, as the number of leading entries passed, since the buffer belongs
// to the route module.
#pragma once

#include <cstdint>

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
// Number of route entries, 0 without a route.
int32_t tmq_loc_RouteEntryCount(TmqLocMatcher* m);
