// The planner frame: the planner's state, its settings and the plan run that
// turns a route request into the route record leg by leg, with progress
// codes to a host callback and a cancel request.
//
// The request copy holds at most W + 1 points (W the waypoint limit): a
// request with more is refused before anything is copied. A plan builds the
// new route beside the stored one and replaces it only when every leg has
// been found and stored; a failed or cancelled plan leaves the previous route
// as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "rp/plan/search_areas.h"
#include "rp/record/route_record.h"
#include "rp/search/search_run.h"
#include "util/geo_types.h"

// Progress codes of a plan.
inline constexpr int32_t kRpProgressFailed = 0;
inline constexpr int32_t kRpProgressStarted = 1;
inline constexpr int32_t kRpProgressDone = 2;
inline constexpr int32_t kRpProgressLegStarted = 3;
inline constexpr int32_t kRpProgressLegFinished = 4;
inline constexpr int32_t kRpProgressCancelled = 10;
// Stage codes of a leg, sent between "leg started" and "leg finished".
inline constexpr int32_t kRpProgressPathFound = 5;
inline constexpr int32_t kRpProgressEndsSet = 6;
inline constexpr int32_t kRpProgressDescent = 7;
inline constexpr int32_t kRpProgressMainRun = 8;
inline constexpr int32_t kRpProgressLevelSearch = 9;

// The part of a route request the planner reads: start, the points of the
// legs (waypoints, then the destination), preference and option words,
// vehicle flags and the avoid word.
struct TmqRpRequest {
  TmqMapPoint start{};
  std::vector<TmqMapPoint> points;
  uint32_t preferenceFlags = 0;
  uint32_t option1 = 0, option2 = 0;
  uint32_t vehicleFlags = 0;
  uint32_t avoid = 0;
  uint16_t routeSetRequest = 0;
  bool plannerAvoidList = false;  // links to avoid come as a planner list (no area items)
  // Avoid records as an outside route service gets them: kind 1 a point
  // (x, y), kind 2 a link (id, cell id); other kinds are passed as empty.
  struct AvoidRecord {
    uint8_t kind = 0;
    int32_t word1 = 0, word2 = 0;
  };
  std::vector<AvoidRecord> avoidRecords;
};

// Vehicle record: four dimensions, vehicle flags, vehicle kind.
struct TmqRpVehicle {
  int16_t dims[4] = {};
  uint32_t flags = 0;
  uint16_t kind = 0;
};

using TmqRpProgressFn = void (*)(void* context, int32_t code);

struct TmqRpRouteService;

// The vehicle's matched position as re-planning reads it.
struct TmqRpMatchedPos {
  int32_t x = 0, y = 0;
  int32_t linkId = 0, cellId = 0;
  int16_t heading = -1;
  uint8_t matchClass = 0;  // 1: matched on the route (no re-plan needed)
  bool against = false;    // driving against the link's digitised direction
};

// Links put aside by detours from the route ahead; the search avoids them.
inline constexpr int32_t kRpDetourCapacity = 8;
struct TmqRpDetourList {
  uint8_t count = 0;
  uint8_t active = 0;
  int16_t junctionLink = 0;
  int32_t junctionCell = 0;
  TmqRpLinkMark entries[kRpDetourCapacity];
};

struct TmqRpPlanner {
  TmqRpSearch search;
  TmqRouteStore* store = nullptr;
  int32_t waypointLimit = 0;
  TmqRpRequest copy;            // points bounded by W + 1
  TmqRpVehicle vehicle;         // dimensions stored x 100
  int64_t heapBytes = 8 << 20;  // data engine heap the node pool is a fifth of
  int32_t level = 2;            // road-cell level the leg ends are searched on
  uint32_t summaryFlags = 0;
  TmqRpProgressFn progress = nullptr;
  void* progressContext = nullptr;
  // Leg calculation: factor f (sixteenths), target-reach limit, the flags of
  // retries, the area table and its widening, the end-list capacity.
  int16_t factor = 20;
  int16_t targetReach = 12;
  bool smallBudget = false;
  bool wide = false;
  // The retry of a leg that found no route places its ends on the main car
  // network (the data's car-reach marks); `carReachOrigin` is the leg whose
  // origin, a via point so moved by the leg before, keeps to it as well.
  bool carReach = false;
  int32_t carReachOrigin = -1;
  bool carReachUsed = false;  // a leg of the last plan was placed so
  int16_t areaWidening = 4;
  int16_t endListCapacity = 32;
  uint8_t capacityClass = 0;
  TmqRpAreaTable areas;
  int32_t lastStrategy = 0;  // strategy of the last leg search run
  // Re-planning.
  uint32_t replanMode = 0;
  TmqRpMatchedPos position;
  TmqRpDetourList detours;
  const char* dataRoot = nullptr;  // folder of the backup work file (small memory class)
  // Outside route service, or null.
  TmqRpRouteService* service = nullptr;
};

// Binds the planner to the engine's route store and sets the defaults. 0; -1
// without a store.
int32_t tmq_rp_Init(TmqRpPlanner* planner, TmqRouteStore* store);
// Copies a request into the planner's copy: 0; -1 on a null argument or more
// than W + 1 points.
int32_t tmq_rp_CopyRequest(TmqRpPlanner* planner, const TmqRpRequest* request);
// Plans the request. 0; 0x80041103 without a request; -1 for a request the
// copy cannot hold; 3 when the node pool cannot be had; 4/5 no link near the
// destination/origin of a leg; the first failing leg's status (26 cancelled).
int32_t tmq_rp_Plan(TmqRpPlanner* planner, const TmqRpRequest* request);
void tmq_rp_RequestCancel(TmqRpPlanner* planner);
int32_t tmq_rp_SetTurnSide(TmqRpPlanner* planner, int16_t side);
// Stores half the value as the transition penalty: 1, or 0 for a negative value.
int32_t tmq_rp_SetTransitionPenalty(TmqRpPlanner* planner, int32_t value);
// Truck mode: vehicle kind 8 with a positive dimension. 0; -1 on a null record.
int32_t tmq_rp_SetVehicle(TmqRpPlanner* planner, const TmqRpVehicle* vehicle);
// The truck-restriction exemption mask; the plan's date (valid when year,
// month and day are all non-zero: only then are time records tested); the
// time-restriction switch (on by default: the time records are loaded and
// their windows bar). 0, -1 without a planner or date.
int32_t tmq_rp_SetTruckCheckMask(TmqRpPlanner* planner, uint32_t mask);
int32_t tmq_rp_SetDate(TmqRpPlanner* planner, const TmqRpDate* date);
int32_t tmq_rp_SetTimeRestrictions(TmqRpPlanner* planner, uint8_t on);
// Class 1: end lists of 24, memory class 1; class 2: 16 and 2; else 32 and 0.
// Resets the area table.
void tmq_rp_SetCapacityClass(TmqRpPlanner* planner, int32_t cls);
// The memory class the leg calculation works with: the larger of the class
// set above and the one the node pool's size gave.
int32_t tmq_rp_MemoryClass(const TmqRpPlanner* planner);
// The search's costs and rules for a plan with these preference flags and
// the request copy's options (turn side, transition penalty and truck mode kept).
void tmq_rp_SetPlanCosts(TmqRpPlanner* planner, uint32_t preference_flags);
// Sends a progress code to the host callback, when one is set.
void tmq_rp_Report(const TmqRpPlanner* planner, int32_t code);
