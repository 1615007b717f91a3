// Re-planning in the planner: the leg the vehicle is on is planned anew from
// its matched position and the later legs are kept.
//
// Mode 1 plans to the end of the current leg; mode 2 plans back to a link of
// the current leg near the vehicle and keeps the rest of that leg; a detour
// puts the link behind the next junction ahead on the detour list and runs
// mode 1. The new route is built beside the held one and replaces it only
// when complete: a failed search, a cancel or a failed splice leaves the held
// route (and the request copy) exactly as they were.
#pragma once

#include <cstdint>

#include "rp/plan/planner.h"

// 0 without action when the vehicle is matched on the route (match class 1);
// -1 without a planner; else tmq_rp_Replan(1) or (2).
int32_t tmq_rp_ReplanMode1(TmqRpPlanner* planner);
int32_t tmq_rp_ReplanMode2(TmqRpPlanner* planner);
// 0; 0x80041103 without a request copy; 0 without a valid route; -1 when every
// leg has been passed; 3 when the backup or the node pool cannot be had; a
// search or splice status (26 cancelled); with a route service attached, the
// service's status. Progress 1, the leg's codes, then 2, 10 or 0.
int32_t tmq_rp_Replan(TmqRpPlanner* planner, int32_t mode);
// The detour: -1 when the vehicle is not matched on the route, the route is
// empty, the vehicle's link is not on it or no junction follows; else the
// status of the mode 1 re-plan. A detour list holding 8 entries is emptied
// before a ninth is added.
int32_t tmq_rp_ReplanFromRoute(TmqRpPlanner* planner);
