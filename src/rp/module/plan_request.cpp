// The plan request driver.
#include "rp/module/plan_request.h"

#include <algorithm>
#include <cstring>

#include "core/module_hooks.h"
#include "core/routes.h"
#include "dal/base.h"
#include "dal/road_network.h"
#include "rp/module/alternatives.h"
#include "rp/module/avoid_items.h"
#include "rp/module/route_traffic.h"
#include "rp/module/catalog_routes.h"
#include "rp/module/online_import.h"
#include "rp/module/online_plan.h"
#include "rp/module/params_file.h"
#include "rp/module/plan_points.h"
#include "rp/module/point_checks.h"
#include "rp/module/previous_route.h"
#include "rp/module/route_info.h"
#include "rp/module/route_kinds.h"
#include "rp/module/route_notices.h"
#include "rp/module/route_queries.h"
#include "rp/module/route_sets.h"
#include "rp/module/stored_forms.h"
#include "tile/module.h"
#include "userdata/history.h"

namespace {

constexpr int32_t kMacauCode = 853000;
constexpr int32_t kHongKongCode = 852000;
constexpr int32_t kBorderRadius = 20;
constexpr uint8_t kBorderPenalty = 6;

// Crossing positions toward Macau (items 0-3) and Hong Kong (items 4-13).
constexpr TmqMapPoint kCrossings[kBorderItemCount] = {
    {409132497, 79930799}, {409134577, 79929791}, {409126337, 80207503}, {409131649, 80207621},
    {410557800, 81187900}, {410557184, 81187650}, {411006500, 81292300}, {411005968, 81292215},
    {411007400, 81293000}, {411006944, 81292890}, {411210400, 81369800}, {411209904, 81369765},
    {411555200, 81412200}, {411553120, 81412080},
};

int accept_any(const void*, const uint8_t*) { return 1; }

// The link nearest to a point within a radius on the search level: true with it.
bool link_near(int32_t x, int32_t y, int32_t radius, int32_t* cell, int16_t* link) {
  const TmqNearLinkRule rule{true, false, accept_any, nullptr};
  return tmq_dal_find_link_near_by_rule(2, x, y, radius, &rule, link, cell) == 0 && *link > 0 && *cell != 0 &&
         *cell != -1;
}

bool digest_set(const uint8_t d[16]) {
  for (int i = 0; i < 16; ++i)
    if (d[i] != 0) return true;
  return false;
}

bool online(const TmqHcRpState* s) { return (s->flags & kRpfOnline) != 0; }

uint32_t alt_mode(const TmqHcRpState* s) { return s->options >> 30; }

void init_request(TmqRouteRequest* r) {
  r->startX = r->startY = 0;
  r->points.clear();
  r->avoidCount = 0;
  r->preferenceFlags = r->option1 = r->option2 = r->reserved = 0;
  r->routeSetRequest = 0;
  r->penalties.clear();
  r->firstRouteLength = r->firstRouteRef = 0;
  r->currentKind = 0;
}

// Moves the extra items queued at the top of the item area behind the request's.
void merge_extra_items(TmqHcRpState* s) {
  const int32_t k = s->extraAvoidItems;
  const int32_t cap = s->avoidItemCapacity;
  if (k > 0 && s->request.avoidCount + k < cap) {
    const std::vector<TmqAvoidItem> extra = tmq_hc_rp_TakeExtraItems(s);
    std::vector<TmqAvoidItem>& items = s->request.items;
    for (size_t e = 0; e < extra.size(); ++e) items[s->request.avoidCount + e] = extra[e];
    s->request.avoidCount = static_cast<int16_t>(s->request.avoidCount + extra.size());
    if (s->flags & kRpfMirrorCount)
      s->flags = (s->flags & ~kRpfAvoidCountMask) | (static_cast<uint32_t>(s->request.avoidCount) & kRpfAvoidCountMask);
  }
  s->extraAvoidItems = 0;
}

// The planner's form of the request: passed waypoints are behind the vehicle
// and are not driven to again.
TmqRpRequest planner_request(const TmqHcRpState* s) {
  TmqRpRequest r;
  r.start = {s->request.startX, s->request.startY};
  for (const TmqRequestPoint& p : s->request.points)
    if (!p.passed) r.points.push_back({p.x, p.y});
  r.preferenceFlags = s->request.preferenceFlags;
  r.option1 = s->request.option1;
  r.option2 = s->request.option2;
  r.vehicleFlags = s->request.vehicle.flags;
  // A plan that weighs the traffic also keeps off the links it reports closed.
  if (r.option1 & kRpSecondTraffic) r.avoid |= kRpAvoidClosedTraffic;
  return r;
}

int32_t single_run(TmqHcRpState* s, uint32_t flags) {
  TmqRouteRequest& r = s->request;
  r.routeSetRequest = (flags & kPlanSet) ? (r.vehicle.kind != 0 ? 2 : 1) : 0;
  uint8_t digest[16];
  tmq_hc_rp_RequestDigest(r, digest);
  // A route planned with the time restrictions (closed roads avoided) is not
  // the route of the same request without them: with the switch on, the
  // planner always runs, and what it plans is never taken back for a request.
  const bool time_rules = (s->flags & kRpfTimeRules) != 0;
  // The same request as the held route's: the route is taken back from the
  // parameters file, but only when the file's request, data set and route
  // block all verify.
  if (!time_rules && r.routeSetRequest == 0 && digest_set(s->requestDigest) &&
      std::memcmp(digest, s->requestDigest, sizeof digest) == 0) {
    s->result.runStatus = -1;
    if (tmq_hc_rp_LoadStoredRoute(s, digest) == 0 && s->store.valid != 0) {
      s->result.runStatus = 0;
      return 0;
    }
  }
  const int32_t st = tmq_hc_rp_RunPlanner(s);
  s->result.runStatus = st;
  if (st == 0 && !time_rules) std::memcpy(s->requestDigest, digest, sizeof digest);
  else std::fill(std::begin(s->requestDigest), std::end(s->requestDigest), 0);
  if (r.routeSetRequest != 0) {
    std::memcpy(s->setDigest, digest, sizeof digest);
    for (TmqMultiRouteItem& sc : s->schemes) sc.attributes &= ~kSchemeValid;
  }
  if (st == 0 && !online(s) && s->store.linksUsed < 1) return kRpmDistrictsMissing;
  // An answer of the online service whose route the catalogue could not give
  // leaves no route: not a plan.
  if (st == 0 && online(s) && r.routeSetRequest == 0 && s->store.valid == 0) return kRpmNoRoute;
  return st;
}

}  // namespace

std::vector<int32_t> tmq_hc_rp_PointDistrictCodes(const TmqHcRpState* s) {
  std::vector<int32_t> codes;
  if (s->districtAt == nullptr) return codes;
  auto add = [&](const TmqPlanPoint& p) {
    TmqPointDistrict d;
    if (s->districtAt(p.x, p.y, &d) == 1) codes.push_back(d.code);
  };
  add(s->start);
  add(s->destination);
  for (int32_t i = 0; i < s->waypointCount; ++i)
    if (tmq_hc_rp_WaypointUsable(s->waypoints[i])) add(s->waypoints[i]);
  return codes;
}

void tmq_hc_rp_MarkBorderRegions(const std::vector<int32_t>& codes, uint8_t* macau, uint8_t* hong_kong) {
  int32_t m = 0, h = 0;
  // A region's code stands for every district code under it (852000 for
  // 852000-852999), as district lists match codes.
  for (int32_t c : codes) {
    m += tmq_dal_district_code_matches(kMacauCode, c);
    h += tmq_dal_district_code_matches(kHongKongCode, c);
  }
  const int32_t n = static_cast<int32_t>(codes.size());
  *macau = static_cast<uint8_t>(m == 0 ? 0 : m == n ? 255 : 1);
  *hong_kong = static_cast<uint8_t>(h == 0 ? 0 : h == n ? 255 : 1);
}

int16_t tmq_hc_rp_TurnSideOf(const TmqHcRpState* s, const std::vector<int32_t>& codes) {
  int32_t left = 0;
  for (int32_t c : codes) {
    bool on_left = false;
    for (const TmqDriveSideRule& r : s->leftHandRules) on_left = on_left || (c >= r.from && c <= r.to);
    left += on_left ? 1 : 0;
  }
  if (left == 0) return 0;
  return left == static_cast<int32_t>(codes.size()) ? 1 : 3;
}

int32_t tmq_hc_rp_FillBorderItems(TmqHcRpState* s, uint8_t macau, uint8_t hong_kong) {
  std::vector<TmqAvoidItem>& items = s->request.items;
  for (int32_t i = 0; i < kBorderItemCount; ++i) {
    const uint8_t side = i < 4 ? macau : hong_kong;
    const int16_t penalty = (side == 0 || side == 255) && !online(s) ? kBorderPenalty : 0;
    TmqAvoidItem& item = items[i];
    if (item.filled == kAvoidFilled && item.kind == kAvoidLink) {
      item.penalty = penalty;
      continue;
    }
    item = TmqAvoidItem{};
    int32_t cell = 0;
    int16_t link = 0;
    if (link_near(kCrossings[i].x, kCrossings[i].y, kBorderRadius, &cell, &link) &&
        tmq_hc_rp_GetLinkSegment(s, cell, link, &item) == 0)
      item.penalty = penalty;
  }
  int32_t added = 0;
  for (int32_t k = 0; k < s->avoidCount && kBorderItemCount + added < s->avoidItemCapacity; ++k) {
    const TmqPlanPoint& p = s->avoidPoints[k];
    TmqAvoidItem& item = items[kBorderItemCount + added];
    if (online(s)) {
      item = TmqAvoidItem{};
      item.kind = kAvoidPoint;
      item.filled = kAvoidFilled;
      item.penalty = static_cast<int16_t>(s->avoidKind & 31);
      item.x = p.x, item.y = p.y;
      std::memcpy(item.name, p.name, sizeof item.name);
      ++added;
      continue;
    }
    int32_t cell = 0;
    int16_t link = 0;
    if (link_near(p.x, p.y, kBorderRadius, &cell, &link) && tmq_hc_rp_GetLinkSegment(s, cell, link, &item) == 0)
      ++added;
  }
  s->request.avoidCount = static_cast<int16_t>(kBorderItemCount + added);
  s->result.resultCode = 0;
  return 0;
}

void tmq_hc_rp_SetRequestKind(TmqHcRpState* s, uint32_t type) {
  s->request.preferenceFlags = type;
  s->request.option1 = (s->request.option1 & ~1u) | (type == 16 ? 1u : 0u) | 2u;
  s->request.currentKind = type;
  tmq_rp_SetTransitionPenalty(&s->planner, tmq_hc_rp_KindTransitionValue(type));
}

namespace {

// Vehicle kinds of the truck fallback, and the list value that asks for the
// second.
constexpr uint16_t kTruckKind = 8;
constexpr uint16_t kLorryKind = 4;
constexpr int32_t kFallbackAsLorry = -2;

// A truck that finds no route under the truck-check mask in force tries the
// masks listed after it in turn (all of them when it is not listed); -2
// plans it as a vehicle of kind 4 instead. The first that succeeds becomes
// the mask in force. When none does, the vehicle and the mask in force stay
// as they were.
int32_t plan_with_fallback_masks(TmqHcRpState* s, const TmqRpRequest& r, int32_t failed) {
  const std::vector<int32_t>& list = s->fallbackMasks;
  auto next = std::find(list.begin(), list.end(), s->truckMask);
  next = next == list.end() ? list.begin() : next + 1;
  const uint16_t kind = s->request.vehicle.kind;
  int32_t st = failed;
  for (; next != list.end(); ++next) {
    if (tmq_hc_rp_PlanCancelled(s)) return kRpCancelled;
    s->request.vehicle.kind = *next == kFallbackAsLorry ? kLorryKind : kind;
    tmq_hc_rp_HandVehicleToPlanner(s);
    if (*next != kFallbackAsLorry) tmq_rp_SetTruckCheckMask(&s->planner, static_cast<uint32_t>(*next));
    st = tmq_rp_Plan(&s->planner, &r);
    if (st == 0 || st == kRpCancelled) break;
  }
  if (st == 0) {
    s->truckMask = *next;
    return 0;
  }
  s->request.vehicle.kind = kind;
  tmq_hc_rp_HandVehicleToPlanner(s);
  tmq_hc_rp_HandSettingsToPlanner(s);
  return st;
}

}  // namespace

int32_t tmq_hc_rp_RunPlanner(TmqHcRpState* s) {
  // A cancelled request starts no further run: the planner drops a cancel
  // that came before its run began.
  if (tmq_hc_rp_PlanCancelled(s)) return kRpCancelled;
  tmq_hc_rp_PushPlanSettings(s);
  tmq_rp_SetTurnSide(&s->planner, static_cast<int16_t>(s->lastTurnSide));
  if (online(s)) return tmq_hc_rp_RunOnlinePlan(s, true);
  const TmqRpRequest r = planner_request(s);
  int32_t st = tmq_rp_Plan(&s->planner, &r);
  if (st != 0 && st != kRpCancelled && s->request.vehicle.kind == kTruckKind && !s->fallbackMasks.empty())
    st = plan_with_fallback_masks(s, r, st);
  s->result.truckMask = s->truckMask;
  // A cancel that came while the run was starting, or after its search ended,
  // still cancels the request.
  if (st == 0 && tmq_hc_rp_PlanCancelled(s)) st = kRpCancelled;
  return st;
}

void tmq_hc_rp_SetWalkingState(bool walking) {
  int state = -1;
  if (walking)
    state = 1;
  else if (tmq_hc_map_GetNaviState() == 1)
    state = 0;
  if (state < 0) return;
  tmq_hc_map_SetNaviState(state);
  // The matched position's mode byte follows, through the sink map matching
  // gave the map module.
  if (const TmqHcMapNaviStateSink sink = tmq_hc_map_NaviStateSink()) sink(static_cast<int8_t>(state));
}

int32_t tmq_hc_rp_FinishPlan(TmqHcRpState* s, int32_t code) {
  // A walking plan that failed leaves walking navigation.
  if (code != 0) {
    if (s->navMode == 1) s->navMode = 0;
    tmq_hc_rp_SetWalkingState(false);
  }
  s->result.resultCode = code;
  if (code != 0 && s->result.runStatus == 0) s->result.runStatus = code;
  tmq_hc_rp_GuidanceUnlock();
  return code;
}

int32_t tmq_hc_rp_Plan(uint32_t type, uint32_t flags) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  tmq_hc_rp_GuidanceLock();
  tmq_hc_rp_BeginPlanRequest(s);
  // A held set is refused before anything is released: its routes stay
  // choosable.
  if (s->result.routeCount != 0 || (s->heldPlanType != 0 && !tmq_hc_rp_IsSingleType(s->heldPlanType)))
    return tmq_hc_rp_FinishPlan(s, kRpmSetHeld);
  tmq_hc_rp_ClearSchemes(s);
  s->result.runStatus = 0;
  s->straightDistance = -1;
  s->currentTypeSet = nullptr;
  s->result.routeCount = 0;
  s->navMode = type == kPlanTypeAlone ? 1 : (s->navMode == 1 ? 0 : s->navMode);
  tmq_hc_rp_SetWalkingState(type == kPlanTypeAlone);
  s->flags &= ~kRpfSuspended;
  tmq_hc_rp_ResetPrevious();
  s->heldHeading = -1;

  const bool single = tmq_hc_rp_IsSingleType(type) != 0;
  const bool skip_route_check = online(s) || (s->flags & kRpfNoDistrictCheck);
  if (!single || (flags & kPlanSet)) {
    if ((s->stateFlags & 1) == 0) return tmq_hc_rp_FinishPlan(s, kRpmBadArgument);
    if (flags & kPlanSet) {
      if (!single) return tmq_hc_rp_FinishPlan(s, kRpmBadArgument);
      if (!online(s) && alt_mode(s) == 0) {
        for (int32_t i = 0; i < s->typeSetCount && s->currentTypeSet == nullptr; ++i)
          if ((s->typeSetTable[i].head & 0xFF) == type) s->currentTypeSet = &s->typeSetTable[i];
        if (s->currentTypeSet == nullptr) return tmq_hc_rp_FinishPlan(s, kRpmBadArgument);
      }
    } else if (type != kPlanTypeFixedSet) {
      return tmq_hc_rp_FinishPlan(s, kRpmBadArgument);
    }
    if (flags & kPlanFromHeld) return tmq_hc_rp_FinishPlan(s, kRpmBadArgument);
    s->flags = (!skip_route_check && (flags & kPlanCheckRoute)) ? (s->flags | kRpfCheckRoute)
                                                                : (s->flags & ~kRpfCheckRoute);
  } else {
    if (s->request.vehicle.kind == 12) return tmq_hc_rp_FinishPlan(s, kRpmRefused);
    s->flags = !skip_route_check ? (s->flags | kRpfCheckRoute) : (s->flags & ~kRpfCheckRoute);
  }
  s->options = (flags & kPlanCollectDistricts) ? (s->options | (1u << 29)) : (s->options & ~(1u << 29));

  if ((flags & kPlanFromHeld) && s->store.valid == 0) return tmq_hc_rp_FinishPlan(s, kRpmNoHeldRoute);
  if (!tmq_hc_rp_PointSet(s->start) || !tmq_hc_rp_PointSet(s->destination))
    return tmq_hc_rp_FinishPlan(s, kRpmNotSet);

  std::vector<TmqPointDistrict> districts;
  if (int32_t code = tmq_hc_rp_CheckPlanPoints(s, &districts); code != 0) return tmq_hc_rp_FinishPlan(s, code);
  // Planning again from the held route keeps it as the previous route first.
  // A tentative catalogue plan keeps the data file of the held kind to put back.
  const bool catalog = tmq_hc_GetCatalogMode() != 0;
  if (flags & kPlanFromHeld) {
    if (int32_t r = tmq_hc_rp_SavePreviousRoute(); r != 0) return tmq_hc_rp_FinishPlan(s, r);
  } else if ((flags & kPlanTentative) && catalog) {
    if (int32_t r = tmq_hc_rp_BackupDataFile(s, true); r != 0) return tmq_hc_rp_FinishPlan(s, r);
  }
  // The driving side and the border crossings follow the districts of the points.
  const std::vector<int32_t> codes = tmq_hc_rp_PointDistrictCodes(s);
  uint8_t macau = 0, hong_kong = 0;
  tmq_hc_rp_MarkBorderRegions(codes, &macau, &hong_kong);
  s->lastTurnSide = tmq_hc_rp_TurnSideOf(s, codes);

  init_request(&s->request);
  tmq_hc_rp_FillBorderItems(s, macau, hong_kong);
  // The user's avoided roads follow. They leave the items that re-planning
  // queued at the top of the item area in place, and room for them to join
  // the request (they do while the count stays below the capacity).
  int32_t first_pending_road = -1;
  if (const auto fill = tmq_hc_Hooks()->avoidedRoadsFillPlan) {
    const int32_t queued = std::max<int32_t>(s->extraAvoidItems, 0);
    first_pending_road = fill(&s->request, s->avoidItemCapacity - queued - (queued > 0 ? 1 : 0));
  }
  s->flags = (s->flags & ~kRpfAvoidCountMask) | (static_cast<uint32_t>(s->request.avoidCount) & kRpfAvoidCountMask);
  merge_extra_items(s);

  if ((flags & kPlanFromVehicle) && (s->matchedPos.x != 0 || s->matchedPos.y != 0)) {
    s->request.startX = s->matchedPos.x;
    s->request.startY = s->matchedPos.y;
    s->heldHeading = s->matchedHeading;
  } else {
    s->request.startX = s->start.x;
    s->request.startY = s->start.y;
  }
  tmq_hc_rp_BuildRequestPoints(s);
  uint8_t held[16];
  std::memcpy(held, s->requestDigest, sizeof held);
  tmq_hc_rp_ResetRoute(s);
  std::memcpy(s->requestDigest, held, sizeof held);
  tmq_hc_rp_SetRequestKind(s, type);
  if ((flags & kPlanOption10) || tmq_hc_rp_TrafficRouting()) s->request.option1 |= 0x10;
  s->flags = (flags & kPlanOption20) ? (s->flags | kRpfOption20) : (s->flags & ~kRpfOption20);

  int32_t st = 0;
  bool set_run = false;
  if (s->currentTypeSet != nullptr) {
    st = tmq_hc_rp_RunTypeSet(s);
    set_run = true;
  } else if (!single) {
    st = tmq_hc_rp_RunFixedSet(s);
    set_run = true;
  } else if (!online(s) && alt_mode(s) != 0) {
    st = tmq_hc_rp_RunAlternatives(s);
    set_run = true;
  } else {
    st = single_run(s, flags);
  }
  // An online route set: the answer's routes go into the held set.
  if (st == 0 && !set_run && online(s) && s->request.routeSetRequest != 0)
    st = tmq_hc_rp_ImportOnlineRoutes(s, nullptr);
  if (st == 0 && (s->flags & kRpfCheckRoute) && s->store.valid != 0) st = tmq_hc_rp_CheckRouteDistricts(s);

  if (st != 0) {
    int32_t code = -1;
    if (st == kRpmNoMemory || st == 4 || st == 5 || st == kRpmDistrictsMissing || st == kRpmNoClassRow) code = st;
    if (s->result.runStatus == 0) s->result.runStatus = st;
    tmq_hc_rp_ResetRoute(s);
    if (flags & kPlanTentative) {
      if (catalog) tmq_hc_rp_BackupDataFile(s, false);
      if (tmq_hc_rp_LoadParamsFile(s, 0) != 0) s->store.valid = 0;
      // The held plan is back, points and all: the kept copy, taken with the
      // points of the failed request, must not be restored over it.
      if (flags & kPlanFromHeld) tmq_hc_rp_ResetPrevious();
    } else {
      s->flags |= kRpfRouteChanged;
      tmq_hc_rp_SaveParamsFile(s);
    }
    return tmq_hc_rp_FinishPlan(s, code);
  }
  s->heldPlanType = s->planType = static_cast<uint8_t>(type);
  s->flags &= ~(kRpfPassedSecond | kRpfHidePassed);
  tmq_hc_rp_OnRouteChanged(s);
  tmq_hc_rp_ResetRouteNotices(0);
  // The places driven to go into the history positions: the waypoints by number, then the destination.
  for (int32_t i = 0; i < s->waypointCount; ++i) {
    const TmqPlanPoint& w = s->waypoints[i];
    const TmqHisPosPoint at{w.x, w.y};
    if (tmq_hc_rp_PointSet(w)) tmq_ud_hispos_AddDestination(kHisPosWaypoint, w.name, i, &at);
  }
  const TmqHisPosPoint to{s->destination.x, s->destination.y};
  tmq_ud_hispos_AddDestination(kHisPosDestination, s->destination.name, 0, &to);
  tmq_ud_hispos_Save();
  if (single && !set_run && s->request.routeSetRequest == 0) {
    tmq_hc_rp_TrafficAlongRouteUpdate();
    tmq_hc_rp_SaveParamsFile(s);
    tmq_hc_rp_RestartRouteStartPromptAt(s->start);
    if (const auto apply = tmq_hc_Hooks()->avoidedRoadsApplyToPlan) apply(&s->store, &s->request, first_pending_road);
  }
  tmq_hc_rp_JournalRoute(s->store);
  return tmq_hc_rp_FinishPlan(s, 0);
}

TmqHcRpState* tmq_hc_rp_GetPlanResult(TmqPlanResult* out) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s != nullptr && out != nullptr) *out = s->result;
  return s;
}

int32_t tmq_hc_rp_CancelPlan() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  // Any thread may cancel: the request's flag first, then the planner's,
  // which the running search reads at its next step.
  s->cancelRequested.store(true);
  tmq_rp_RequestCancel(&s->planner);
  // An online plan waits for the service's answer: the wait ends too.
  tmq_hc_rp_CancelOnlinePlan();
  return 0;
}
