// The plan request driver: checks the plan points, builds the route request
// (border crossings, avoid points, extra items, route points, kind), decides
// between re-using the held route, a route set, alternatives or one plan,
// runs the planner and publishes the route; a failure leaves no half-planned
// route and, for a tentative plan, brings the previous plan back from the
// route parameters file.
#pragma once

#include <cstdint>
#include <vector>

#include "rp/module/module_state.h"

// Plan request flags.
inline constexpr uint32_t kPlanTentative = 0x01;
inline constexpr uint32_t kPlanFromHeld = 0x02;
inline constexpr uint32_t kPlanCheckRoute = 0x04;
inline constexpr uint32_t kPlanSet = 0x08;
inline constexpr uint32_t kPlanOption10 = 0x10;
inline constexpr uint32_t kPlanOption20 = 0x20;
inline constexpr uint32_t kPlanCollectDistricts = 0x40;
inline constexpr uint32_t kPlanFromVehicle = 0x80;

inline constexpr uint32_t kPlanTypeFixedSet = 27;
inline constexpr uint32_t kPlanTypeAlone = 32;
inline constexpr int32_t kBorderItemCount = 14;

int32_t tmq_hc_rp_Plan(uint32_t type, uint32_t flags);  // slot 28
// The map's navigation state for a plan: walking (1) for a walking route,
// else back to ordinary when it was walking (a simulated drive keeps its
// own). Map matching and guidance take their run mode from it.
void tmq_hc_rp_SetWalkingState(bool walking);
// Copies the plan result record; with a null target it only answers the state.
TmqHcRpState* tmq_hc_rp_GetPlanResult(TmqPlanResult* out);  // slot 30
int32_t tmq_hc_rp_CancelPlan();                              // slot 29

// Steps shared with route sets, alternatives and re-planning.
int32_t tmq_hc_rp_FinishPlan(TmqHcRpState* state, int32_t code);
// One planner run on the current request: 0 or the planner's status.
int32_t tmq_hc_rp_RunPlanner(TmqHcRpState* state);
void tmq_hc_rp_SetRequestKind(TmqHcRpState* state, uint32_t type);
int32_t tmq_hc_rp_FillBorderItems(TmqHcRpState* state, uint8_t macau, uint8_t hong_kong);
// Region flags of the plan points' districts (a district belongs to Hong Kong
// when its code lies under 852000, to Macau under 853000): 0 none in the
// region, 255 all, 1 some.
void tmq_hc_rp_MarkBorderRegions(const std::vector<int32_t>& codes, uint8_t* macau, uint8_t* hong_kong);
// Turn side of the points' districts by the driving-side rules: 0 every point
// drives on the right, 1 every point on the left, 3 mixed.
int16_t tmq_hc_rp_TurnSideOf(const TmqHcRpState* state, const std::vector<int32_t>& codes);
// District codes of the plan points (start, destination, usable waypoints)
// through the state's district lookup; points without one are left out.
std::vector<int32_t> tmq_hc_rp_PointDistrictCodes(const TmqHcRpState* state);
