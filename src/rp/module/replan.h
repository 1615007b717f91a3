// Re-planning requests: the due test of the per-fix update, the re-plan from
// the vehicle's position, avoiding one link of the route and swapping start
// and destination.
#pragma once

#include <cstdint>

#include "loc/engine.h"
#include "rp/module/module_state.h"

inline constexpr uint32_t kReplanSpacingMs = 5000;
inline constexpr uint32_t kOutputRerouteBit = 1u << 23;
inline constexpr int32_t kAvoidLinkStillOnRoute = 81;
inline constexpr int32_t kAvoidLinkPlanFailed = 18;

// Re-plan modes: 1 plans the remaining legs afresh; 2 first tries to rejoin
// the held route (its links are preferred by the search).
inline constexpr int32_t kReplanFull = 1;
inline constexpr int32_t kReplanRejoin = 2;

// 1 when a route is held, the positioning status word asks for a re-route
// (bit 23) with a match class (bits 24-26) other than 1, the last leg is not
// passed, and no re-plan from position ran in the last 5000 ms.
int32_t tmq_hc_rp_IsReplanDue(uint32_t output_status);
// Re-plans from the matched position; `road_switched` says whether
// positioning moved to another road. The fourth consecutive re-plan (and any
// after a road switch) uses mode 1 and resets the counter. 0 or the planner's
// status.
int32_t tmq_hc_rp_ReplanFromPosition(int16_t choice);  // slot 32
// The road level of the matched position on which a re-plan is always full.
inline constexpr int32_t kReplanFullRoadLevel = 2;
// The location update's re-plan test on its matched output, installed into
// its hooks while the module runs.
int32_t tmq_hc_rp_ReplanDue(void* context, const TmqLocOutput* output);
void tmq_hc_rp_InstallReplanTest(bool on);
int32_t tmq_hc_rp_ReplanWithSwitch(int32_t road_switched);
int32_t tmq_hc_rp_AvoidRouteLink(uint32_t ignored, int32_t cell_id, int16_t link);
int32_t tmq_hc_rp_SwapEnds(uint32_t type);  // slot 33
int32_t tmq_hc_rp_DetourAhead();            // slot 31
