// Reading the held route record by record (links, segments, shape items and
// their counts) and the small settings pages hand to the module: the date,
// plan options, the online reference position, the planner callbacks, and
// where the vehicle stands on the route.
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"
#include "rp/record/route_record.h"
#include "util/geo_types.h"

inline constexpr int32_t kRouteInfoNoRoute = -3;
inline constexpr int32_t kRouteInfoNoItems = 17;

// One shape item as pages read it: the link index word and the cell id.
struct TmqShapeItem {
  uint32_t linkRef = 0;
  int32_t cellId = 0;
};
static_assert(sizeof(TmqShapeItem) == 8);

// 0; 22 null out; -1 segment outside; -3 no route; -2 link outside the
// segment (out untouched on every failure).
int32_t tmq_hc_rp_GetRouteLink(int16_t segment, int16_t link, TmqRouteLink* out);  // slot 72
// The segment with its link position cleared: 0; 22; -1; -3.
int32_t tmq_hc_rp_GetRouteSegment(int32_t segment, TmqRouteSegment* out);  // slot 74
// Shape item `index` (an entry of the route link list): 0; 22; -1; -3.
int32_t tmq_hc_rp_GetShapeItem(int32_t index, TmqShapeItem* out);  // slot 75
// The numbers of shape items and segments (either out may be null): 0, or 17
// when no route is held (the counts are written anyway).
int32_t tmq_hc_rp_GetRouteCounts(int32_t* items, int32_t* segments);  // slot 101
// The shape items of a link on the route: with `out`, copies at most *count
// and writes the number copied; without, writes the number of its entries.
// 0; 22 null count or a non-positive count with an array; 17 no shape items;
// 1 the link is not on the route.
int32_t tmq_hc_rp_FindShapeItems(int32_t cell, int16_t link, TmqShapeItem* out, int32_t* count);  // slot 113

// The 16-byte date record (null: zeros), stored and handed to the planner.
// 0; 33 no state.
int32_t tmq_hc_rp_SetDate(const uint8_t* record);  // slot 58
// Time restrictions on (1) or off (0): flag bit 29 and the planner's
// switch. 0; 33 no state.
int32_t tmq_hc_rp_SetTimeRestrictions(int32_t on);  // slot 94
// The truck-check mask in force, stored and handed to the planner (a mask
// of -2 or below is kept from the planner). 0; 33 no state.
int32_t tmq_hc_rp_SetTruckCheckMask(int32_t mask);  // slot 98
// Hands the settings every run takes to the planner: the time-restriction
// switch, the truck-check mask in force when above -2 and the date.
void tmq_hc_rp_HandSettingsToPlanner(TmqHcRpState* state);
// Plan option `type` (0-13): 0, or -1 for any other type.
int32_t tmq_hc_rp_SetPlanOption(int32_t type, intptr_t value);  // slot 99
// The online reference position: 0, or -1 when flag is non-zero.
int32_t tmq_hc_rp_GetReferencePosition(int32_t flag, TmqMapPoint* out);  // slot 100
// The three planner callback words, under the core lock: 0, or 22 for a
// null record. Setting hands the progress callback to the planner, or, before
// the module has started, keeps them for its start.
int32_t tmq_hc_rp_GetPlanCallbacks(void** out);           // slot 56
int32_t tmq_hc_rp_SetPlanCallbacks(void* const* record);  // slot 57
// Gives a starting module the callbacks set so far.
void tmq_hc_rp_ApplyPlanCallbacks(TmqHcRpState* state);
