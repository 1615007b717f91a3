// The route commands: every planning run of the user interface goes through
// tmq_hmi_PlanRoute; beside it the return trip, planning between two fixed
// points, and the return point and route-planned flag they keep.
#pragma once

#include <cstdint>

#include "hmi/routes/route_services.h"

// Kinds of planning run.
inline constexpr int kHmiPlanFromStart = 0;       // start := the given point
inline constexpr int kHmiPlanAgain = 1;           // start := vehicle
inline constexpr int kHmiPlanAvoidChanged = 5;    // start := vehicle, no trip-length check
inline constexpr int kHmiPlanNewDestination = 6;  // start := vehicle, plan cleared, destination := point
inline constexpr int kHmiPlanAvoidGivenUp = 7;    // start := vehicle
inline constexpr int kHmiPlanAvoidClosures = 8;   // the pending closure re-plan, then as -1
inline constexpr int kHmiPlanPresentPoints = -1;  // nothing changes before the planner

// The route preference that asks for the four-route set.
inline constexpr int kFourRouteSet = 27;

// Results beside the message numbers.
inline constexpr int kHmiPlanClosedRoads = 126;  // planned; the route passes closed roads
inline constexpr int kHmiMsgTripTooLong = 73;
inline constexpr int kHmiMsgPlanFailed = 75;
inline constexpr int kHmiMsgReturnTooClose = 141;
inline constexpr int kHmiMsgClosureAvoidFailed = 146;
// The longest straight trip through the via points, metres.
inline constexpr int64_t kHmiViaTripLimit = 5000000;
// Radius word of the place descriptions: roads within 20, places within 500.
inline constexpr int32_t kHmiDescribeRadius = 20 * 65536 + 500;

// 0 planned; 126 planned over closed roads; else the message number.
// `point` and `name` are used by kinds 0 and 6 (a null point refuses them).
int tmq_hmi_PlanRoute(int kind, int flags, int mode, const TmqPlanPoint* point, const char16_t* name);
int tmq_hmi_PlanErrorMessageId(int code);
// From the present position back to the return point: the planner's result.
int tmq_hmi_PlanReturnTrip();
// 0, or the message number of a failure other than 126.
int tmq_hmi_PlanBetweenPoints(const TmqPlanPoint* start, const char16_t* startName, const TmqPlanPoint* dest,
                              const char16_t* destName);
// Stores the return point (a null argument keeps that part).
void tmq_hmi_SetTargetPoint(const TmqPlanPoint* point, const char16_t* name);
// The return point of the settings record.
TmqPlanPoint tmq_hmi_GetTargetPoint();
void tmq_hmi_StartFromVehicle();
void tmq_hmi_SetRoutePlannedFlag(int value);
int tmq_hmi_GetRoutePlannedFlag();
// 1 when start and destination are both set.
int tmq_hmi_HasRouteEnds();
void tmq_hmi_ClearAvoidedRoads();
// Before a new plan: the settings' avoid-roads word cleared and the avoided
// roads handed over (the store emptied and saved).
void tmq_hmi_PrepareAvoidRoads();
// Before a route pages' plan: the settings' avoid-roads word cleared; the
// avoided roads stay in their store, which the planner reads for the plan
// (the driver's saved avoided roads are not lost to planning).
void tmq_hmi_HandOverAvoidRoads();
// The planning part of the run state cleared before a route pages' plan.
void tmq_hmi_ClearPlanRunState();
void tmq_hmi_ClearRecalcFlag();
// The closure question's answers: avoid the closed roads (a re-plan that
// keeps the route on failure), or keep the route; both end on the home page.
void tmq_hmi_OnClosureAvoid();
void tmq_hmi_OnClosureKeep();
// Shows the timed closure question with those answers.
void tmq_hmi_AskClosureQuestion();
// A point counts as unset when its x or y is below 1.
inline bool tmq_hmi_PointUnset(const TmqPlanPoint& p) { return p.x < 1 || p.y < 1; }
