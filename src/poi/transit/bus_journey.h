// Public transit journeys: the planning request, its prepared form, the
// labels of the round-based search over the city's stops (rides along lines
// and walks between nearby stops), their costs and order, and the plans
// handed out.
#pragma once

#include <cstdint>

#include "poi/transit/bus_context.h"

inline constexpr int kBusMaxCandidates = 100;
inline constexpr int kBusMaxLegs = 5;
inline constexpr int kBusMaxWalks = kBusMaxLegs + 1;
inline constexpr int kBusStopLabels = 5;
inline constexpr int kBusRideLabels = 5;
inline constexpr int kBusResultLabels = 20;
inline constexpr int kBusMaxPlans = 5;
inline constexpr int kBusLineChoices = 20;
inline constexpr int kBusBadRequest = -7;

struct TmqBusPlanRequest {
  int32_t originIds[kBusMaxCandidates];
  int32_t destinationIds[kBusMaxCandidates];
  int16_t originCount, destinationCount;  // 0: from / to the point
  int32_t originX, originY, destinationX, destinationY;
  int32_t walkLimit;      // metres to and from stops, 0: 2000
  int32_t transferLimit;  // metres, 0: 500
  int16_t startMinute;
  int16_t noStartTime;
  int16_t mode;        // 0 all stops, 1-5 stops of that kind only
  int16_t preference;  // 0 rides, 1 time, 2 walking, 3 cost, 4 rail first
  float weights[4];    // kind-1 ride, walking, stop, waiting; 0 keeps the default
};

struct TmqBusCandidate {
  int16_t stop;
  int16_t distance;
};
struct TmqBusPrepared {
  TmqBusCandidate origins[kBusMaxCandidates];
  TmqBusCandidate destinations[kBusMaxCandidates];
  int16_t originCount, destinationCount;
  int32_t originX, originY, destinationX, destinationY;
  int32_t walkLimit, transferLimit;
  int16_t startMinute, noStartTime, mode, preference;
  int32_t rideWeight, walkWeight, stopWeight, waitWeight;  // per mille
};

struct TmqBusWalk {
  int16_t distance, cost;
};
struct TmqBusLeg {
  int32_t distance;
  int16_t stops;
  int32_t cost;  // seconds: ride, stops and waiting
  int16_t line;
  int16_t boardStop, boardPlatform, alightStop, alightPlatform;
};
// A partial or complete journey. Totals are kept wide: two walks of 30 km
// and weights of 100 overflow the narrow forms.
struct TmqBusLabel {
  TmqBusWalk walks[kBusMaxWalks];
  TmqBusLeg legs[kBusMaxLegs];
  int16_t singleKind;
  int16_t legCount;
  int32_t totalCost;
  int64_t weightedCost;
  int32_t walkTotal;
  int16_t serviceState;
};
struct TmqBusLabelList {
  TmqBusLabel* labels;
  int16_t count;
  int16_t kind1;  // labels of single kind 1
  int16_t capacity;
};

struct TmqBusPlanLeg {
  int32_t distance;
  int16_t minutes;
  int16_t stops;
  int16_t lineCount;
  int32_t lineIds[kBusLineChoices];
  int32_t boardStop, boardPlatform, alightStop, alightPlatform;
};
struct TmqBusPlanWalk {
  int16_t minutes;
  int16_t distance;
  int16_t count;
  uint8_t extra[4096];  // left as the caller had it
};
struct TmqBusPlan {
  int16_t legCount;
  int16_t serviceState;
  TmqBusPlanLeg legs[kBusMaxLegs];
  TmqBusPlanWalk walks[kBusMaxWalks];
};

int tmq_bus_PreparePlan(const TmqBusPlanRequest* request, TmqBusPrepared* out);
// The complete journeys, at most 20, in label order.
int tmq_bus_SearchJourneys(const TmqBusPrepared* prepared, TmqBusLabel* journeys, int16_t* count);
int tmq_bus_PlanJourney(const TmqBusPlanRequest* request, TmqBusPlan* plans, int16_t* count);

int32_t tmq_bus_RideCost(int32_t distance, int kind);
int32_t tmq_bus_StopCost(int32_t stops, int kind);
int32_t tmq_bus_WaitCost(int kind);
int64_t tmq_bus_RideCostWeighted(const TmqBusPrepared* p, int32_t distance, int kind);
int64_t tmq_bus_StopCostWeighted(const TmqBusPrepared* p, int32_t stops, int kind);
int64_t tmq_bus_WaitCostWeighted(const TmqBusPrepared* p, int kind);
// Service state of a line at the request's start time (0 runs, 1 starts
// within 30 minutes, 2 ends within 5 minutes, 3 not running).
int tmq_bus_LineServiceState(const TmqBusPrepared* p, int32_t line, int16_t* state);
// Negative when a comes before b.
int tmq_bus_CompareLabels(const TmqBusLabel* a, const TmqBusLabel* b, int preference);
// The service-state rule that leads every order of labels and plans.
int tmq_bus_CompareServiceStates(int a, int b);
// 1 when inserted.
int tmq_bus_InsertLabel(const TmqBusLabel* label, TmqBusLabelList* list, const TmqBusPrepared* p);
// A line's stop references (at most 128) with the last one set aside when it
// repeats the first stop.
int tmq_bus_LineRefs(int32_t line, TmqBusStopRef* refs, int32_t* count, bool* circular, TmqBusStopRef* aside);
