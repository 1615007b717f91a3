// Queries on the held route that need no projection service: the route link
// cursor, the extent of the route, how far along the route a map link starts,
// and the route's totals with what a scripted run hears of them.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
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

// Length, travel time and link count of a route, over its links in travel
// order: of each leg's first and last link the part driven between the leg's
// start and end points.
struct TmqRouteTotals {
  int64_t lengthMetres = 0;
  int64_t timeSeconds = 0;
  int32_t links = 0;
};
// False (totals left zero) without a valid route.
bool tmq_hc_rp_GetRouteTotals(const TmqRouteStore& route, TmqRouteTotals* out);
// Journals the route just planned ("route": length_m, time_s, links) while a
// scripted run keeps a journal.
void tmq_hc_rp_JournalRoute(const TmqRouteStore& route);
// Installs the route probe of scripted runs: the held route's length.
void tmq_hc_rp_InstallScriptProbes();
