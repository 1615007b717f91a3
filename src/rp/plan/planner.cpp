// The plan run.
#include "rp/plan/planner.h"

#include <algorithm>

#include "rp/plan/leg_calc.h"
#include "rp/plan/leg_ends.h"
#include "rp/plan/leg_store.h"
#include "rp/plan/route_service.h"

void tmq_rp_Report(const TmqRpPlanner* p, int32_t code) {
  if (p->progress != nullptr) p->progress(p->progressContext, code);
}

void tmq_rp_SetCapacityClass(TmqRpPlanner* p, int32_t cls) {
  if (p == nullptr) return;
  p->capacityClass = static_cast<uint8_t>(cls == 1 || cls == 2 ? cls : 0);
  p->endListCapacity = static_cast<int16_t>(cls == 1 ? 24 : cls == 2 ? 16 : 32);
  tmq_rp_ResetAreaTable(&p->areas, p->factor, p->capacityClass);
}

void tmq_rp_SetPlanCosts(TmqRpPlanner* p, uint32_t preference_flags) {
  TmqRpSearch& s = p->search;
  const TmqRpRequest& r = p->copy;
  const uint8_t truck = s.cost.truck;
  const int16_t side = s.cost.turnSide;
  const int32_t penalty = s.cost.transitionPenalty;
  tmq_rp_InitCostParams(&s.cost, preference_flags);
  s.cost.truck = truck, s.cost.turnSide = side, s.cost.transitionPenalty = penalty;
  s.cost.secondFlags = r.option1;
  s.cost.vehicleFlags = r.vehicleFlags;
  s.rules.vehicleFlags = r.vehicleFlags;
  s.rules.avoid = r.avoid;
  // The truck records are read in truck mode, the time records with the switch on.
  s.sublayerMask = (truck ? 1 : 0) | (s.timeRestrictions ? 2 : 0);
}

int32_t tmq_rp_MemoryClass(const TmqRpPlanner* p) {
  return std::max<int32_t>(p->capacityClass, p->search.storage.pool.empty() ? 0 : p->search.storage.memoryClass);
}

int32_t tmq_rp_Init(TmqRpPlanner* planner, TmqRouteStore* store) {
  if (planner == nullptr || store == nullptr) return -1;
  planner->store = store;
  planner->waypointLimit = store->waypointLimit;
  planner->copy = TmqRpRequest{};
  planner->copy.points.reserve(static_cast<size_t>(store->waypointLimit) + 1);
  tmq_rp_InitCostParams(&planner->search.cost, 0);
  planner->search.cost.transitionPenalty = 30000 / 2;
  planner->search.cost.tripPenalty = 0;
  planner->search.budgetFactor = 20;
  planner->factor = 20;
  planner->targetReach = 12;
  planner->areaWidening = 4;
  tmq_rp_SetCapacityClass(planner, 0);
  return 0;
}

int32_t tmq_rp_CopyRequest(TmqRpPlanner* planner, const TmqRpRequest* request) {
  if (planner == nullptr || request == nullptr) return -1;
  if (request->points.size() > static_cast<size_t>(planner->waypointLimit) + 1) return -1;
  planner->copy.start = request->start;
  planner->copy.points.assign(request->points.begin(), request->points.end());
  planner->copy.preferenceFlags = request->preferenceFlags;
  planner->copy.option1 = request->option1;
  planner->copy.option2 = request->option2;
  planner->copy.vehicleFlags = request->vehicleFlags;
  planner->copy.avoid = request->avoid;
  planner->copy.routeSetRequest = request->routeSetRequest;
  planner->copy.plannerAvoidList = request->plannerAvoidList;
  planner->copy.avoidRecords = request->avoidRecords;
  if (planner->store != nullptr)
    planner->store->planOptions = {request->preferenceFlags, request->option1, request->option2, planner->vehicle.kind};
  return 0;
}

int32_t tmq_rp_Plan(TmqRpPlanner* planner, const TmqRpRequest* request) {
  if (planner == nullptr || request == nullptr) return kRpNoRequest;
  if (planner->store == nullptr) return -1;
  planner->summaryFlags = 0;
  if (tmq_rp_CopyRequest(planner, request) != 0) return -1;
  if (planner->service != nullptr)
    return tmq_rp_DelegatePlan(planner, &planner->copy, 1, -1, 0, kRpServiceCodePlan, &tmq_rp_ServiceRelay);
  const TmqRpRequest& r = planner->copy;
  TmqRpSearch& s = planner->search;
  // Cancel requests belong to the plan that runs: one left from before is dropped.
  s.cancel = 0;
  tmq_rp_Report(planner, kRpProgressStarted);
  if (tmq_rp_AllocNodePool(&s.storage, planner->heapBytes, r.preferenceFlags) == 0) return 3;
  planner->replanMode = 0;
  tmq_rp_SetPlanCosts(planner, r.preferenceFlags);
  if (!r.points.empty()) tmq_rp_SetTripPenalty(&s.cost, r.start.x, r.start.y, r.points.back().x, r.points.back().y);
  planner->store->stateFlags &= ~6u;

  tmq_rp_BeginStagedRoute(planner->store, r.preferenceFlags);
  int32_t status = r.points.empty() ? kRpNoRequest : 0;
  TmqMapPoint previous = r.start;
  for (size_t i = 0; i < r.points.size() && status == 0; ++i) {
    status = tmq_rp_CalcLeg(planner, static_cast<int32_t>(i), previous, r.points[i]);
    previous = r.points[i];
  }
  tmq_rp_FreeNodePool(&s.storage);
  if (status != 0) {
    tmq_rp_Report(planner, status == kRpCancelled ? kRpProgressCancelled : kRpProgressFailed);
    return status;
  }
  for (int32_t k = 0; k < planner->store->stageLinksUsed; ++k)
    if (tmq_rp_LinkFlagged(planner->store->stageLinks[k])) planner->summaryFlags |= 1;
  tmq_rp_Report(planner, kRpProgressDone);
  tmq_rp_CommitStagedRoute(planner->store);
  if (planner->store->head.segmentCount > 0) tmq_rp_SetLegEndOffsets(planner->store, -1);
  return 0;
}

void tmq_rp_RequestCancel(TmqRpPlanner* planner) {
  if (planner != nullptr) planner->search.cancel = 1;
}

int32_t tmq_rp_SetTurnSide(TmqRpPlanner* planner, int16_t side) {
  if (planner == nullptr) return -1;
  planner->search.cost.turnSide = side;
  return 0;
}

int32_t tmq_rp_SetTransitionPenalty(TmqRpPlanner* planner, int32_t value) {
  if (planner == nullptr || value < 0) return 0;
  planner->search.cost.transitionPenalty = value / 2;
  return 1;
}

int32_t tmq_rp_SetVehicle(TmqRpPlanner* planner, const TmqRpVehicle* vehicle) {
  if (planner == nullptr) return -1;
  planner->search.cost.truck = 0;
  if (vehicle == nullptr) return -1;
  planner->vehicle = *vehicle;
  bool positive = false;
  for (int k = 0; k < 4; ++k) {
    positive = positive || vehicle->dims[k] > 0;
    // Dimensions beyond the 16-bit field saturate instead of wrapping to a small or negative limit.
    planner->vehicle.dims[k] = static_cast<int16_t>(std::clamp(vehicle->dims[k] * 100, -32768, 32767));
  }
  planner->search.cost.vehicleFlags = vehicle->flags;
  if (positive && vehicle->kind == 8) planner->search.cost.truck = 1;
  TmqRpVehicleValues& v = planner->search.vehicle;
  for (int k = 0; k < 4; ++k) v.value[k] = planner->vehicle.dims[k];
  v.flags = vehicle->flags, v.kind = vehicle->kind;
  return 0;
}

int32_t tmq_rp_SetTruckCheckMask(TmqRpPlanner* planner, uint32_t mask) {
  if (planner == nullptr) return -1;
  planner->search.truckCheckMask = mask;
  return 0;
}

int32_t tmq_rp_SetDate(TmqRpPlanner* planner, const TmqRpDate* date) {
  if (planner == nullptr || date == nullptr) return -1;
  planner->search.date = *date;
  return 0;
}

int32_t tmq_rp_SetTimeRestrictions(TmqRpPlanner* planner, uint8_t on) {
  if (planner == nullptr) return -1;
  planner->search.timeRestrictions = on != 0;
  return 0;
}
