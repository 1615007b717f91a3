// Route kinds, route keys and route selection: how a held route is named (the
// route key), how a kind goes into the route request, how pages pick one
// route of a held set, switch between the kinds of a set and suspend and
// resume the current route, and the catalogue key of a kind's data file.
//
// Route key: bits 0-7 a plan type; outside vehicle-class mode bits 8-10 the
// selected route + 1 (0 none), in vehicle-class mode bits 11-17 the selected
// vehicle class (4 or 8).
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"

// Catalogue key of a kind's data file: bits 0-7 the kind code (type 1 -> 1,
// 2 -> 2, 8 -> 3, 16 with option bit 0 -> 4, 32 -> 5), bits 8-15 `kind`, bit
// 29 option bit 4, bit 30 bit 3 of the vehicle value.
uint32_t tmq_hc_rp_CatalogKey(uint32_t type, uint32_t option, uint32_t vehicle, uint32_t kind);
// The planner's transition penalty for a plan type: 60000 for 1 and 2, 30000
// for 8 and 16, else 0.
int32_t tmq_hc_rp_KindTransitionValue(uint32_t type);
// Vehicle-class mode: a vehicle kind in the request, its route-set request
// not 2 and the plan type not the fixed set.
bool tmq_hc_rp_VehicleClassMode(const TmqHcRpState& state);
// Index of the scheme record a route key names, or -1.
int32_t tmq_hc_rp_FindHeldRoute(const TmqHcRpState& state, uint32_t key);

int16_t tmq_hc_rp_GetRouteStatus();                   // slot 19
uint32_t tmq_hc_rp_GetRouteKey();                     // slot 20
int32_t tmq_hc_rp_SelectRoute(uint32_t key);          // slot 21
uint32_t tmq_hc_rp_GetShownRouteKey();                // slot 22
int32_t tmq_hc_rp_SwitchRouteKind(uint32_t key);      // slot 23
int32_t tmq_hc_rp_RouteHasFlaggedLink(uint32_t key);  // slot 24
// Plan type, first and second option words and transition value of the
// request (each out may be null). 0.
int32_t tmq_hc_rp_GetRequestKind(uint32_t* type, uint32_t* option1, uint32_t* option2,
                                 int32_t* transition);  // slot 62
// Plan type and option word of held route i (from 1). 0; -3 i outside the
// held routes; -1 no type-set table, no scheme records or record not valid.
int32_t tmq_hc_rp_GetHeldRouteKind(int32_t i, uint32_t* type, uint32_t* option);  // slot 83
// Length and time of the held route a key names: 0, or 1 when it names none.
int32_t tmq_hc_rp_GetHeldRouteDistTime(uint32_t key, int32_t* distance, int32_t* time);
// Charge total (which = 1) or charge count (which = 0) of scheme record
// `index` (0-3). 0; 22 on a null output or an index outside the records.
int32_t tmq_hc_rp_GetHeldRouteCharges(int32_t index, int32_t* out, int32_t which);
// The held route's plan type and the kind chosen inside a held set.
void tmq_hc_rp_GetPlanTypes(uint8_t* type, uint8_t* chosen);
int32_t tmq_hc_rp_GetBrowseMode();  // always 0
int32_t tmq_hc_rp_IsOnlineIdle();   // 1 while no online request is in flight
