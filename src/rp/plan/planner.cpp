// The plan run.
#include "rp/plan/planner.h"

#include "rp/plan/leg_ends.h"
#include "rp/plan/leg_store.h"

namespace {

void report(const TmqRpPlanner* p, int32_t code) {
  if (p->progress != nullptr) p->progress(p->progressContext, code);
}

}  // namespace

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
  if (planner->store != nullptr)
    planner->store->planOptions = {request->preferenceFlags, request->option1, request->option2, planner->vehicle.kind};
  return 0;
}

int32_t tmq_rp_Plan(TmqRpPlanner* planner, const TmqRpRequest* request) {
  if (planner == nullptr || request == nullptr) return kRpNoRequest;
  if (planner->store == nullptr) return -1;
  planner->summaryFlags = 0;
  if (tmq_rp_CopyRequest(planner, request) != 0) return -1;
  const TmqRpRequest& r = planner->copy;
  TmqRpSearch& s = planner->search;
  report(planner, kRpProgressStarted);
  if (tmq_rp_AllocNodePool(&s.storage, planner->heapBytes, r.preferenceFlags) == 0) return 3;
  const uint8_t truck = s.cost.truck;
  const int16_t side = s.cost.turnSide;
  const int32_t penalty = s.cost.transitionPenalty;
  tmq_rp_InitCostParams(&s.cost, r.preferenceFlags);
  s.cost.truck = truck, s.cost.turnSide = side, s.cost.transitionPenalty = penalty;
  s.cost.secondFlags = r.option1;
  s.cost.vehicleFlags = r.vehicleFlags;
  s.rules.vehicleFlags = r.vehicleFlags;
  s.rules.avoid = r.avoid;
  if (!r.points.empty()) tmq_rp_SetTripPenalty(&s.cost, r.start.x, r.start.y, r.points.back().x, r.points.back().y);
  planner->store->stateFlags &= ~6u;

  tmq_rp_BeginStagedRoute(planner->store, r.preferenceFlags);
  int32_t status = r.points.empty() ? kRpNoRequest : 0;
  TmqMapPoint previous = r.start;
  for (size_t i = 0; i < r.points.size() && status == 0; ++i) {
    report(planner, kRpProgressLegStarted);
    TmqRpLegEnd from, to;
    if (tmq_rp_FindLegEnd(planner->level, previous.x, previous.y, r.vehicleFlags, r.preferenceFlags, &from) != 0) {
      status = kRpNoLinkNearOrigin;
    } else if (tmq_rp_FindLegEnd(planner->level, r.points[i].x, r.points[i].y, r.vehicleFlags, r.preferenceFlags,
                                 &to) != 0) {
      status = kRpNoLinkNearDestination;
    } else {
      status = tmq_rp_RunLegSearch(&s, from, to);
      if (status == 0) status = tmq_rp_StoreLegPath(planner->store, s, from, to);
    }
    if (status == 0) report(planner, kRpProgressLegFinished);
    previous = r.points[i];
  }
  tmq_rp_FreeNodePool(&s.storage);
  if (status != 0) {
    report(planner, status == kRpCancelled ? kRpProgressCancelled : kRpProgressFailed);
    return status;
  }
  for (int32_t k = 0; k < planner->store->stageLinksUsed; ++k)
    if (tmq_rp_LinkFlagged(planner->store->stageLinks[k])) planner->summaryFlags |= 1;
  report(planner, kRpProgressDone);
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
    planner->vehicle.dims[k] = static_cast<int16_t>(vehicle->dims[k] * 100);
  }
  planner->search.cost.vehicleFlags = vehicle->flags;
  if (positive && vehicle->kind == 8) planner->search.cost.truck = 1;
  return 0;
}
