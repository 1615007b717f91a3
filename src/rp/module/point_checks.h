// Checks of the plan points before planning: minimum distances, points on the
// same link, and the districts of the points (their map data installed); and
// the districts along a planned route.
#pragma once

#include <cstdint>
#include <vector>

#include "rp/module/module_state.h"

// Point kinds of the result record.
inline constexpr uint8_t kPointKindStart = 1;
inline constexpr uint8_t kPointKindDestination = 2;
inline constexpr uint8_t kPointKindWaypoint = 8;
inline constexpr uint8_t kPointKindRouteLink = 16;

// Result codes of the point checks.
enum : int32_t {
  kCheckWaypointNearStart = 7,
  kCheckStartNearDestination = 8,
  kCheckAvoidNearStart = 9,
  kCheckAvoidNearWaypoint = 10,
  kCheckAvoidNearDestination = 11,
  kCheckAvoidOnStartLink = 12,
  kCheckAvoidOnWaypointLink = 13,
  kCheckAvoidOnDestinationLink = 14,
  kCheckNoDistrictData = 15,
  kCheckNoDistrict = 19,
  kCheckWaypointOnStartLink = 66,
  kCheckWaypointsNear = 67,
  kCheckWaypointsSameLink = 68,
  kCheckWaypointNearDestination = 69,
  kCheckWaypointOnDestinationLink = 70,
};

// 1 when the two points have the same nearest road link.
int32_t tmq_rp_SameLinkNear(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

int32_t tmq_hc_rp_CheckPointDistances(TmqHcRpState* state);
// The districts of the points (start, destination, then one per waypoint index)
// when `districts` is given. 0, 15 or 19.
int32_t tmq_hc_rp_CheckPointDistricts(TmqHcRpState* state, std::vector<TmqPointDistrict>* districts);
int32_t tmq_hc_rp_CheckPlanPoints(TmqHcRpState* state, std::vector<TmqPointDistrict>* districts);
int32_t tmq_hc_rp_CheckPlan();  // slot 27
// 0, or 74 when a district along the held route has no installed data.
int32_t tmq_hc_rp_CheckRouteDistricts(TmqHcRpState* state);
