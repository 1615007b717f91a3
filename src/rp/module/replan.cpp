// Re-planning requests.
#include "rp/module/replan.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/core_block.h"
#include "core/routes.h"
#include "loc/module.h"
#include "rp/module/avoid_items.h"
#include "rp/module/catalog_routes.h"
#include "rp/module/params_file.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "rp/module/route_notices.h"
#include "rp/module/route_queries.h"
#include "rp/module/route_traffic.h"
#include "rp/module/stored_forms.h"
#include "rp/plan/replan.h"

namespace {

constexpr int32_t kNoGpsOrDetourFailed = 47;

// Two items are the same when their stored forms are byte for byte equal.
bool same_item(const TmqAvoidItem& a, const TmqAvoidItem& b) {
  uint8_t x[avoid_item_form::kSize], y[avoid_item_form::kSize];
  tmq_hc_rp_WriteAvoidItem(x, a);
  tmq_hc_rp_WriteAvoidItem(y, b);
  return std::memcmp(x, y, sizeof x) == 0;
}

// The vehicle's matched position, as positioning last published it, into
// the module (when positioning runs and has placed the vehicle) and the
// planner.
void take_matched_position(TmqHcRpState* s) {
  if (const TmqHcLocState* L = tmq_hc_loc_GetState(); L != nullptr) {
    const TmqLocOutput& o = L->matched.output;
    if (o.x != 0 || o.y != 0) {
      s->matchedPos = {o.x, o.y};
      s->matchedHeading = o.heading;
      s->matchedCell = o.cellId;
      s->matchedLink = o.linkId > 0 ? o.linkId : 0;
      s->matchedAgainst = (o.status & kOutAlongLink) == 0;
      s->matchClass = static_cast<uint8_t>((o.status & kOutKindMask) >> kOutKindShift);
    }
  }
  TmqRpMatchedPos& p = s->planner.position;
  p.x = s->matchedPos.x, p.y = s->matchedPos.y;
  p.linkId = s->matchedLink > 0 ? s->matchedLink : 0;
  p.cellId = p.linkId > 0 ? s->matchedCell : 0;
  p.heading = static_cast<int16_t>(s->matchedHeading);
  p.matchClass = s->matchClass;
  p.against = s->matchedAgainst;
}

// The kinds of re-plan the planner offers.
enum class Replan { kToLegEnd, kRejoin, kDetour };

// Re-plans the leg the vehicle is on from its matched position (taken
// before) and keeps the legs behind it: to the leg's end, back to the held
// leg near the vehicle (the rest of that leg kept as it was), or around the
// road behind the next junction ahead. A failure leaves the held route as it
// was.
int32_t replan(TmqHcRpState* s, Replan kind) {
  if (tmq_hc_rp_PlanCancelled(s)) return kRpCancelled;
  tmq_hc_rp_PushPlanSettings(s);
  tmq_rp_SetTurnSide(&s->planner, static_cast<int16_t>(s->lastTurnSide));
  // The planner re-plans the held route against its copy of the route's
  // request: the held route may have been taken back from the parameters file
  // (or chosen among alternatives) since the planner last ran, so the copy is
  // made again from the held route's legs, each leg's end a point.
  TmqRpRequest r;
  r.start = s->matchedPos;
  for (int32_t i = 0; i < s->store.head.segmentCount; ++i)
    r.points.push_back({s->store.segments[i].endX, s->store.segments[i].endY});
  r.preferenceFlags = s->request.preferenceFlags;
  r.option1 = s->request.option1;
  r.option2 = s->request.option2;
  r.vehicleFlags = s->request.vehicle.flags;
  if (tmq_rp_CopyRequest(&s->planner, &r) != 0) return kRpNoRequest;
  const int32_t st = kind == Replan::kDetour   ? tmq_rp_ReplanFromRoute(&s->planner)
                     : kind == Replan::kRejoin ? tmq_rp_ReplanMode2(&s->planner)
                                               : tmq_rp_ReplanMode1(&s->planner);
  if (st == 0) {
    // The route now starts where the vehicle is.
    s->request.startX = s->matchedPos.x;
    s->request.startY = s->matchedPos.y;
  }
  return st == 0 && tmq_hc_rp_PlanCancelled(s) ? kRpCancelled : st;
}

}  // namespace

int32_t tmq_hc_rp_IsReplanDue(uint32_t status) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->store.valid != 1 || s->store.head.segmentCount <= 0) return 0;
  if ((status & kOutputRerouteBit) == 0 || ((status >> 24) & 7) == 1) return 0;
  if (tmq_rp_SegLegState(s->store.segments[s->store.head.segmentCount - 1]) == 1) return 0;
  if (s->replanTick != 0 && tmq_hc_rp_Now(s) - s->replanTick <= kReplanSpacingMs) return 0;
  return 1;
}

int32_t tmq_hc_rp_ReplanWithSwitch(int32_t road_switched) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  tmq_hc_rp_GuidanceLock();
  tmq_hc_rp_BeginPlanRequest(s);
  const bool catalog = tmq_hc_GetCatalogMode() != 0;
  take_matched_position(s);
  s->heldHeading = s->matchedHeading;
  if (catalog) {
    s->request.startX = s->matchedPos.x;
    s->request.startY = s->matchedPos.y;
    tmq_hc_rp_BuildRequestPoints(s);
  }
  s->announcedWaypoint = -1;
  tmq_hc_rp_RequestDigest(s->request, s->requestDigest);
  tmq_hc_rp_StopRouteTraffic(s);
  s->replanCount = (s->replanCount + 1) & 15;
  const bool full = road_switched != 0 || s->replanCount > 3;
  s->lastReplanMode = full ? kReplanFull : kReplanRejoin;
  int32_t st = 0;
  if (catalog) {
    // The catalogue's route comes from the data file of the request's kind:
    // it is backed up first and put back, with the plan of the parameters
    // file, when the run fails.
    tmq_hc_rp_BackupDataFile(s, true);
    st = tmq_hc_rp_RunPlanner(s);
    if (st != 0) {
      tmq_hc_rp_BackupDataFile(s, false);
      tmq_hc_rp_LoadParamsFile(s, 1);
    }
  } else {
    st = replan(s, full ? Replan::kToLegEnd : Replan::kRejoin);
  }
  if (full) s->replanCount = 0;
  s->replanTick = tmq_hc_rp_Now(s);
  if (s->replanTick == 0) s->replanTick = 1;
  int32_t result = st;
  if (st == 0) {
    tmq_hc_rp_OnRouteChanged(s);
    tmq_hc_rp_JournalRoute(s->store);
  }
  tmq_hc_rp_TrafficAlongRouteUpdate();
  if (st == 0) {
    const int32_t saved = tmq_hc_rp_SaveParamsFile(s);
    if (saved != kRpParamsNoFile) result = saved;
    tmq_hc_rp_SpeakReplanPrompt(s);
  }
  tmq_hc_rp_ResetRouteNotices(1);
  tmq_hc_rp_GuidanceUnlock();
  return result;
}

int32_t tmq_hc_rp_ReplanFromPosition(int16_t choice) {
  if (tmq_hc_rp_GetState() == nullptr) return kRpmNoHmiState;
  // Positioning moves to the chosen one of two parallel roads (or the online
  // side does, in catalogue mode); a switch, like a position on a road of
  // level 2, asks for the full re-plan.
  const int catalog = tmq_hc_GetCatalogMode() != 0 ? 1 : 0;
  const bool switched = tmq_hc_loc_SwitchRoad(tmq_hc_GetCore(), choice, catalog) == 0;
  const TmqHcLocState* L = tmq_hc_loc_GetState();
  const bool level2 = L != nullptr && tmq_hc_loc_GetRoadClass(&L->matched, 1, nullptr) == kReplanFullRoadLevel;
  return tmq_hc_rp_ReplanWithSwitch(switched || level2 ? 1 : 0);
}

int32_t tmq_hc_rp_ReplanDue(void*, const TmqLocOutput* output) {
  return output != nullptr ? tmq_hc_rp_IsReplanDue(output->status) : 0;
}

void tmq_hc_rp_InstallReplanTest(bool on) {
  TmqLocUpdateHooks h = tmq_hc_loc_GetUpdateHooks();
  h.replan_due = on ? tmq_hc_rp_ReplanDue : nullptr;
  tmq_hc_loc_SetUpdateHooks(&h);
}

int32_t tmq_hc_rp_AvoidRouteLink(uint32_t, int32_t cell_id, int16_t link) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  TmqRouteRequest& r = s->request;
  if (r.avoidCount >= s->avoidItemCapacity) return kRpmFull;
  tmq_hc_rp_GuidanceLock();
  tmq_hc_rp_BeginPlanRequest(s);
  s->heldHeading = -1;
  TmqAvoidItem item;
  if (tmq_hc_rp_GetLinkSegment(s, cell_id, link, &item) != 0) {
    tmq_hc_rp_GuidanceUnlock();
    return -1;
  }
  // What a failed run puts back: the items, the queue and the count.
  const std::vector<TmqAvoidItem> items_before = r.items;
  const int16_t count_before = r.avoidCount, extra_before = s->extraAvoidItems;
  const uint32_t flags_before = s->flags;
  auto restore_items = [&] {
    r.items = items_before;
    r.avoidCount = count_before;
    s->extraAvoidItems = extra_before;
    s->flags = (s->flags & ~kRpfAvoidCountMask) | (flags_before & kRpfAvoidCountMask);
  };
  // The queued extra items join the request's (an item equal to one there
  // once), leaving room for the new one.
  const int32_t cap = s->avoidItemCapacity;
  for (const TmqAvoidItem& e : tmq_hc_rp_TakeExtraItems(s)) {
    if (std::any_of(r.items.begin(), r.items.begin() + r.avoidCount,
                    [&](const TmqAvoidItem& x) { return same_item(x, e); }))
      continue;
    if (r.avoidCount >= cap - 1) {
      restore_items();
      tmq_hc_rp_GuidanceUnlock();
      return kRpmFull;
    }
    r.items[r.avoidCount++] = e;
  }
  // The new item goes right after the items of the last plan, or at the end.
  const int32_t at = std::min<int32_t>(static_cast<int32_t>(flags_before & kRpfAvoidCountMask), r.avoidCount);
  r.items.insert(r.items.begin() + at, item);
  r.items.resize(static_cast<size_t>(cap));
  ++r.avoidCount;
  s->flags = (s->flags & ~kRpfAvoidCountMask) | (static_cast<uint32_t>(r.avoidCount) & kRpfAvoidCountMask);
  TmqRouteStore before = s->store;
  s->request.startX = s->matchedPos.x != 0 ? s->matchedPos.x : s->request.startX;
  s->request.startY = s->matchedPos.y != 0 ? s->matchedPos.y : s->request.startY;
  tmq_hc_rp_StopRouteTraffic(s);
  tmq_hc_rp_PushPlanSettings(s);
  int32_t st = tmq_hc_rp_RunPlanner(s);
  if (st == 0 && tmq_hc_rp_AvoidItemOffRoute(&s->store, item) == 0) st = kAvoidLinkStillOnRoute;
  int32_t result = 0;
  if (st == 0) {
    s->flags &= ~(kRpfPassedSecond | kRpfHidePassed);
    tmq_hc_rp_RequestDigest(s->request, s->requestDigest);
    tmq_hc_rp_ResetRouteNotices(0);
    tmq_hc_rp_OnRouteChanged(s);
    tmq_hc_rp_JournalRoute(s->store);
    tmq_hc_rp_TrafficAlongRouteUpdate();
    TmqPlanPoint from;
    from.x = s->request.startX, from.y = s->request.startY;
    tmq_hc_rp_RestartRouteStartPromptAt(from);
    const int32_t saved = tmq_hc_rp_SaveParamsFile(s);
    result = saved == kRpParamsNoFile ? 0 : saved;
  } else {
    // The avoided link stays out of the request; the previous route comes back.
    restore_items();
    std::swap(s->store, before);
    tmq_rp_NotifyRouteChanged(&s->store);
    tmq_hc_rp_CancelRoutePrompts(0);
    result = st == kAvoidLinkStillOnRoute ? st : kAvoidLinkPlanFailed;
  }
  tmq_hc_rp_GuidanceUnlock();
  return result;
}

int32_t tmq_hc_rp_SwapEnds(uint32_t type) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if (!tmq_hc_rp_PointSet(s->start) || !tmq_hc_rp_PointSet(s->destination)) return kRpmNotSet;
  std::swap(s->start, s->destination);
  s->waypointCount = 0;
  s->avoidCount = 0;
  s->flags |= kRpfPointsChanged;
  return tmq_hc_rp_Plan(type, 0);
}

int32_t tmq_hc_rp_DetourAhead() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  take_matched_position(s);
  if (s->matchedPos.x == 0 && s->matchedPos.y == 0) return kNoGpsOrDetourFailed;
  if (s->store.valid == 0) return kRpmNoHeldRoute;
  tmq_hc_rp_GuidanceLock();
  tmq_hc_rp_BeginPlanRequest(s);
  const int32_t st = replan(s, Replan::kDetour);
  int32_t result = kNoGpsOrDetourFailed;
  if (st == 0) {
    tmq_hc_rp_StopRouteTraffic(s);
    tmq_hc_rp_OnRouteChanged(s);
    tmq_hc_rp_JournalRoute(s->store);
    tmq_hc_rp_TrafficAlongRouteUpdate();
    const int32_t saved = tmq_hc_rp_SaveParamsFile(s);
    result = saved == kRpParamsNoFile ? 0 : saved;
  }
  tmq_hc_rp_GuidanceUnlock();
  return result;
}
