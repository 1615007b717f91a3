// Queries on the held route that need no projection service: the route link
// cursor, the extent of the route, and how far along the route a map link
// starts.
#pragma once

#include <cstdint>

#include "dal/road_network/link_records.h"
#include "rp/record/route_record.h"
#include "util/geo_types.h"

inline constexpr int32_t kRouteQueryNotFound = 1;

// Advances the cursor (segment, link) to the next route link: (-2, -2) stands
// before the first. The link, or null after the last.
const TmqRouteLink* tmq_hc_rp_NextRouteLink(const TmqRouteStore& route, int16_t* segment, int16_t* link);
// Grows the caller's box by every segment's start and end and the node of
// every link except each segment's last. -1 when the box is empty afterwards,
// else the highest level among those links.
int32_t tmq_hc_rp_GetRouteExtent(const TmqRouteStore& route, TmqMapRect* box);
// Metres along the route from its start to the start of the map link. 0; 22
// null arguments; 1002 no route; 1 the link is not on the route.
int32_t tmq_hc_rp_GetLinkRouteDistance(const TmqLinkRef* link, int32_t* along);  // slot 76
