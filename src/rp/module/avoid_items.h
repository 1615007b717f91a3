// Avoid items of the route request: links, points and roads the search must
// avoid. Extra items chosen at run time (slots 17 and 18) are kept from the top
// of the item area down until a planning run merges them behind the request's
// items; before every run the items become link marks of the search.
#pragma once

#include <cstdint>
#include <vector>

#include "rp/module/module_state.h"

// The route-search level whose cells and links the planner's link items name.
inline constexpr int32_t kAvoidSearchLevelSlot = 1;  // index of level 2 in the item's four levels

struct TmqRoadPair {
  int32_t cellId;
  int32_t roadId;
};

// Room for extra items: G - P - 14 - the request's item count.
int32_t tmq_hc_rp_ExtraItemRoom(const TmqHcRpState* state);

// The queued extra items in the order they were added; the queue is left
// empty. Taken out before they are written anywhere in the item area, since
// the request's items may grow into the slots they occupied.
std::vector<TmqAvoidItem> tmq_hc_rp_TakeExtraItems(TmqHcRpState* state);

// Fills a link item for a link of a routing cell: 0, or -1 when the link is
// not in the cell.
int32_t tmq_hc_rp_GetLinkSegment(const TmqHcRpState* state, int32_t cell_id, int32_t link, TmqAvoidItem* item);
void tmq_hc_rp_MakeRoadItem(const TmqRoadPair& pair, TmqAvoidItem* item, int16_t penalty);

int32_t tmq_hc_rp_AvoidRoads(const TmqRoadPair* pairs, uint16_t count, int32_t flag);   // slot 17
int32_t tmq_hc_rp_AvoidLink(int32_t cell_id, int32_t link, int32_t flag);             // slot 18
// The roads the request's items avoid, each once: a link item's road, the one
// road within 20 metres of a point item, a road item's own.
int32_t tmq_hc_rp_GetAvoidRoadIds(TmqRoadPair* pairs, int32_t* count);               // slot 61

// Hands the request's items to the search as link marks: link items become
// avoided links, point items the link nearest to the point. 0.
int32_t tmq_hc_rp_PushPlanSettings(TmqHcRpState* state);
// The request's vehicle record in the planner's form, and handed to it.
TmqRpVehicle tmq_hc_rp_PlannerVehicle(const TmqRouteVehicleProfile& vehicle);
void tmq_hc_rp_HandVehicleToPlanner(TmqHcRpState* state);

// 1 when the held route does not meet the item, 0 when it does: a link item
// by its link, a point item by the road nearest to it (one road within 20
// metres, else 1) and a road item by its road id, against the roads under
// the route's links.
int32_t tmq_hc_rp_AvoidItemOffRoute(const TmqRouteStore* store, const TmqAvoidItem& item);
