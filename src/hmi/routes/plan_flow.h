// The planning flow behind the "set as destination", "set as start" and "add
// via point" buttons of the result, browse and detail pages: the planning
// method of the settings decides whether the route is planned at once (the
// four-route set or the default preference) or the method page B05 comes
// first; a planned route opens the route choice B03, the overview B04 or the
// map itself, a failure shows its message and leaves the previous plan.
#pragma once

#include <cstdint>

#include "rp/module.h"

// Planning methods (settings byte 0).
inline constexpr uint8_t kHmiMethodFourRoutes = 0;  // plan and show the four routes
inline constexpr uint8_t kHmiMethodAsk = 1;         // the method page B05 plans
inline constexpr uint8_t kHmiMethodDefault = 2;     // plan with the default preference
inline constexpr int kHmiFourRouteSet = 27;
inline constexpr int kHmiMsgNewStartPlan = 57;  // "plan with the new start?"

// Set as destination, with the point-on-road question.
void tmq_ui_PlanRouteFromResult(const TmqPlanPoint* point, const char16_t* name);
// The same without the question (its answers continue here).
void tmq_hmi_SetDestinationAndPlan(const TmqPlanPoint* point, const char16_t* name);
// Set as via point, with the point-on-road question.
void tmq_ui_SetViaPointAndPlan(const TmqPlanPoint* point, const char16_t* name);
// Set as start: plans when a destination is set and the driver agrees.
void tmq_ui_SetStartAndPlan(const TmqPlanPoint* point, const char16_t* name);
// Yes and no to the new-start question.
void tmq_ui_PlanWithPresentPoints();
void tmq_ui_KeepNewStartOnly();
// Plans with the present points (after the via points changed) and shows the result.
void tmq_ui_PlanRouteAndShow();
// The page after a successful run: B03 (four routes), B04 or the map.
void tmq_hmi_OpenRouteChoice();
// The planned-route view: the overview B04, or the map when the settings
// skip the overview.
void tmq_hmi_ShowPlannedRouteView();
// The two answers of the closure question of the destination flow.
void tmq_hmi_OnClosureAvoidThenShow();
void tmq_hmi_OnClosureKeepThenShow();

// Gives the result, browse and thematic pages and the route commands' point
// questions the flow.
void tmq_hmi_JoinPlanFlow();
