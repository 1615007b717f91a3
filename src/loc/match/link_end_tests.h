// Tests at the ends of a link: whether a node ahead forks, whether a node behind
// has an exit, and whether the matched road can serve the turn calibration.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "util/geo_types.h"

struct TmqLocState;
struct TmqLocLinkInfo;

// 1 when the link can be arrived along at the node and at least two other links
// can be entered there.
int tmq_loc_HasForkAhead(int32_t cell, int16_t link, int16_t node);
// 1 when the link can be left along from the node and at least one other link
// can be entered there.
int tmq_loc_HasExitBehind(int32_t cell, int16_t link, int16_t node);
// 0 for a link that cannot be read, a dead end at either node, form 4, or form 3
// shorter than 60 m; else 1.
int tmq_loc_MatchedLinkQualifies(int32_t cell, int16_t link, double units_x, double units_y);
// 1 or 2 when the link (or, for forms 3 and 5, a link at the node ahead in the
// travel direction) carries link attribute 3 or 4; else 0.
int tmq_loc_BranchKindAhead(const TmqLocLinkInfo& link, int16_t travel);
// 1 when the link has at most one link (itself) at either of its nodes, or cannot
// be read; else 0.
int tmq_loc_IsDeadEndLink(int32_t cell, int16_t link);
// Whether the matched point is near a junction of the matched link: 1 when the
// node ahead lies within 50 m and forks, or the node behind does and has an exit;
// 0 when the fork ahead is farther; -1 otherwise (also for an unfit link). Writes
// the points ahead and behind and the node ahead.
int tmq_loc_NearJunction(const TmqLocState* s, TmqMapPoint* ahead, TmqMapPoint* behind, int16_t* ahead_node);
// The first way on from the node (at most 5 looked at) that lies on the route's
// link list: 1 with its cell and link, else 0.
int tmq_loc_FindRouteExit(int32_t cell, int16_t link, int16_t node, int32_t* out_cell, int16_t* out_link);
// Metres of road following the link from the node without a fork, up to the limit:
// the walk takes the only way on at each node while whole links fit.
int32_t tmq_loc_UnbranchedLength(int32_t cell, int16_t link, int16_t node, int32_t limit, double units_x,
                                 double units_y);

struct TmqLocTrail;
// The link through which the vehicle entered the candidate's node behind it (the
// start node for travel 1, else the end node): among the links that can bring
// traffic into that node, the last one, when another way meets there and the
// match trail holds it in that direction. 1 with the node, its point and the
// entry link (its cell, index, direction of travel in bits 19-20 and travel
// direction in bits 16-18); 0 when the candidate cannot be read or is closed,
// touches the reference junction point `behind` with either end, its node has
// at most two links, or no such entry link is on the trail.
int tmq_loc_FindEntryLinkBehind(int32_t cell, int16_t link, int16_t travel, const TmqLocTrail& match_trail,
                                TmqMapPoint behind, int16_t* node, TmqMapPoint* point, TmqLinkRef* entry);
