// Plan points: start, destination, the ordered waypoints and the avoid points
// that the next planning run uses (interface slots 0-16). Setting a point only
// marks the plan points changed; it never plans or clears a route.
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"
#include "util/geo_types.h"

// Names a point that was given none: the nearest road or place within a
// radius (the search module's describer). Null: the name stays empty.
using TmqDescribePositionFn = void (*)(const TmqMapPoint* point, int32_t radius, char16_t* name, int32_t capacity);
void tmq_hc_rp_SetDescriber(TmqDescribePositionFn fn);

int32_t tmq_hc_rp_SetStart(const TmqMapPoint* point, const char16_t* name);             // 0
int32_t tmq_hc_rp_SetDestination(const TmqMapPoint* point, const char16_t* name);       // 1
int32_t tmq_hc_rp_AddAvoidPoint(const TmqMapPoint* point, const char16_t* name);        // 2
int32_t tmq_hc_rp_AppendWaypoint(const TmqMapPoint* point, const char16_t* name);       // 3
int32_t tmq_hc_rp_ClearPlanPoints(uint32_t mask);                                       // 4
int32_t tmq_hc_rp_DiscardRoute();                                                       // 5
int32_t tmq_hc_rp_ReloadParams();                                                       // 6
int32_t tmq_hc_rp_CopyStart(TmqPlanPoint* out);                                         // 7
int32_t tmq_hc_rp_CopyDestination(TmqPlanPoint* out);                                   // 8
int16_t tmq_hc_rp_GetWaypointCount();                                                   // 9
int32_t tmq_hc_rp_CopyWaypoint(int16_t index, TmqPlanPoint* out);                       // 10
int32_t tmq_hc_rp_SwapWaypoints(int16_t a, int16_t b);                                  // 11
int32_t tmq_hc_rp_SetWaypoint(int16_t index, const TmqMapPoint* point, const char16_t* name);  // 12
int32_t tmq_hc_rp_InsertWaypoint(int16_t index, int16_t before, const TmqMapPoint* point,
                                 const char16_t* name);                                 // 13
int16_t tmq_hc_rp_GetPointCount();                                                      // 14
int32_t tmq_hc_rp_CopyAvoidPoint(int16_t index, TmqPlanPoint* out);                     // 15
int32_t tmq_hc_rp_SwapAvoidPoints(int16_t a, int16_t b);                                // 16

// Direct operations of the map module, the avoided-roads store and the planning run.
const TmqPlanPoint* tmq_hc_rp_GetPlanStart();
const TmqPlanPoint* tmq_hc_rp_GetPlanDestination();
const TmqPlanPoint* tmq_hc_rp_GetAvoidPointRecord(int32_t index);
int32_t tmq_hc_rp_DeleteAvoidPoint(int32_t index);
const TmqMapPoint* tmq_hc_rp_GetWaypointPos(int32_t index, int32_t skip_passed);
// Route point n of the plan's point list (the waypoints, then the
// destination, as the last plan asked for them); null for an empty or
// missing entry, and for a passed point when `skip_passed` is set and the
// plan hides passed points.
const TmqMapPoint* tmq_hc_rp_GetRoutePoint(int32_t n, int32_t skip_passed);
void tmq_hc_rp_BuildRequestPoints(TmqHcRpState* state);
