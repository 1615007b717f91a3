// Leg calculation and search strategy.
#include "rp/plan/leg_calc.h"

#include "dal/road_network.h"
#include "rp/plan/leg_ends.h"
#include "rp/plan/leg_store.h"
#include "rp/plan/level_chain.h"
#include "util/geometry.h"

namespace {

constexpr int32_t kWideReach = 32;
constexpr int64_t kDenseData = 0x400000;

bool walking_option(const TmqRpPlanner* p) {
  return (p->copy.preferenceFlags & kRpFlagWalk) && (p->copy.option2 & 1);
}

// The roles of a leg's ends: what they must offer a car. Plain leg ends are
// the links nearest the points; the car-reach retry keeps the origin (a
// re-plan's vehicle position excepted) and the destination to the main car
// network, and a via point it moved stays moved for the next leg, so that
// both legs meet on one link. The marks describe cars' network: a lorry's
// ends are placed on any road it may use.
struct LegRoles {
  TmqRpLegRole from = kRpLegAnyRole, to = kRpLegAnyRole;
};
LegRoles leg_roles(const TmqRpPlanner* p, int32_t leg) {
  LegRoles roles;
  if (p->search.cost.truck != 0) return roles;
  const bool via_after = static_cast<size_t>(leg) + 1 < p->copy.points.size();
  if (leg == p->carReachOrigin) roles.from = kRpLegVia;
  if (p->carReach) {
    if (leg == 0 && p->replanMode == 0) roles.from = kRpLegOrigin;
    roles.to = via_after ? kRpLegVia : kRpLegDestination;
  }
  return roles;
}

// The leg ends: the origin is the matched link during a re-plan's first leg.
int32_t leg_ends(TmqRpPlanner* p, int32_t leg, TmqMapPoint from, TmqMapPoint to, TmqRpLegEnd* o, TmqRpLegEnd* d) {
  const TmqRpRequest& r = p->copy;
  const LegRoles roles = leg_roles(p, leg);
  if (p->replanMode != 0 && leg == 0 && p->position.cellId != 0 && p->position.linkId > 0) {
    *o = TmqRpLegEnd{p->position.cellId, p->position.linkId, from.x, from.y};
  } else if (tmq_rp_FindLegEnd(p->level, from.x, from.y, r.vehicleFlags, r.preferenceFlags, o, roles.from) != 0) {
    return kRpNoLinkNearOrigin;
  }
  if (tmq_rp_FindLegEnd(p->level, to.x, to.y, r.vehicleFlags, r.preferenceFlags, d, roles.to) != 0)
    return kRpNoLinkNearDestination;
  return 0;
}

// Whether keeping to the main car network moves an end of the leg.
bool car_reach_moves_ends(TmqRpPlanner* p, int32_t leg, TmqMapPoint from, TmqMapPoint to, bool* destination) {
  TmqRpLegEnd o1, d1, o2, d2;
  if (leg_ends(p, leg, from, to, &o1, &d1) != 0) return false;
  p->carReach = true;
  const int32_t st = leg_ends(p, leg, from, to, &o2, &d2);
  p->carReach = false;
  if (st != 0) return false;
  *destination = d1.cellId != d2.cellId || d1.link != d2.link;
  return *destination || o1.cellId != o2.cellId || o1.link != o2.link;
}

}  // namespace

int32_t tmq_rp_SearchLeg(TmqRpPlanner* p, int32_t leg, TmqMapPoint from, TmqMapPoint to) {
  p->lastStrategy = kRpStrategyDetailed;
  TmqRpLegEnd o, d;
  int32_t st = leg_ends(p, leg, from, to, &o, &d);
  if (st != 0) return st;
  TmqRpSearch& s = p->search;
  s.smallBudget = p->smallBudget || (p->copy.preferenceFlags & kRpFlagIgnoreRules);
  s.budgetFactor = p->factor;
  // The run keeps to the leg's area unless it runs on the small budget.
  TmqRpRect area;
  s.bounds = TmqRpSearchBounds{};
  if (!s.smallBudget && tmq_rp_SearchArea(&p->areas, tmq_rp_MemoryClass(p), true, 0, o.x, o.y, d.x, d.y, &area) != 0)
    s.bounds = {true, area.x0, area.y0, area.x1, area.y1,
                tmq_rp_AreaWidening(p->wide, 0, p->copy.option2, p->areaWidening)};
  st = tmq_rp_RunLegSearch(&s, o, d);
  s.smallBudget = false;
  s.bounds = TmqRpSearchBounds{};
  if (st != 0) return st;
  tmq_rp_Report(p, kRpProgressPathFound);
  return tmq_rp_StoreLegPath(p->store, s, o, d);
}

// Strategies 4 and 5: the leg ends, the entry points of level 4 around both
// ends (and of level 5 for strategy 5), then the runs up, over the upper
// levels and down. A data set without upper networks ends the chain at the
// entry-point collection with its status.
int32_t tmq_rp_SearchLegAlt(TmqRpPlanner* p, int32_t strategy, int32_t leg, TmqMapPoint from, TmqMapPoint to) {
  p->lastStrategy = strategy;
  tmq_rp_Report(p, kRpProgressLevelSearch);
  TmqRpLegEnd o, d;
  int32_t st = leg_ends(p, leg, from, to, &o, &d);
  if (st != 0) return st;
  tmq_rp_Report(p, kRpProgressEndsSet);
  const int32_t m = tmq_rp_MemoryClass(p);
  TmqRpChainLists lists;
  for (TmqRpEntryList* l : {&lists.level4Origin, &lists.level4Destination, &lists.level5Origin,
                            &lists.level5Destination})
    l->capacity = p->endListCapacity;
  st = tmq_rp_CollectEntryPoints(&p->areas, m, 4, 3, from.x, from.y, to.x, to.y, &lists.level4Origin);
  if (st != 0) return st;
  st = tmq_rp_CollectEntryPoints(&p->areas, m, 4, 4, from.x, from.y, to.x, to.y, &lists.level4Destination);
  if (st != 0) return st;
  if (strategy == kRpStrategyLevel5) {
    st = tmq_rp_CollectEntryPoints(&p->areas, m, 5, 5, from.x, from.y, to.x, to.y, &lists.level5Origin);
    if (st == 0)
      st = tmq_rp_CollectEntryPoints(&p->areas, m, 5, 6, from.x, from.y, to.x, to.y, &lists.level5Destination);
    if (st != 0) return st;
  }
  st = tmq_rp_RunLevelChain(p, strategy, o, d, lists);
  if (st != 0) return st;
  tmq_rp_Report(p, kRpProgressPathFound);
  return tmq_rp_StoreLegPath(p->store, p->search, o, d);
}

namespace {

int32_t search(TmqRpPlanner* p, int32_t strategy, int32_t leg, TmqMapPoint from, TmqMapPoint to) {
  return strategy == kRpStrategyDetailed ? tmq_rp_SearchLeg(p, leg, from, to)
                                         : tmq_rp_SearchLegAlt(p, strategy, leg, from, to);
}

bool final_status(int32_t r) { return r == 0 || r == kRpCancelled; }

// A search with the target-reach limit raised for its duration.
int32_t search_wide_reach(TmqRpPlanner* p, int32_t strategy, int32_t leg, TmqMapPoint from, TmqMapPoint to) {
  const int16_t saved = p->targetReach;
  p->targetReach = kWideReach;
  const int32_t r = search(p, strategy, leg, from, to);
  p->targetReach = saved;
  return r;
}

// Level 4, then level 5, with the narrow widening.
int32_t search_upper_wide(TmqRpPlanner* p, int32_t leg, TmqMapPoint from, TmqMapPoint to) {
  p->wide = true;
  int32_t r = search(p, kRpStrategyLevel4, leg, from, to);
  if (!final_status(r)) r = search(p, kRpStrategyLevel5, leg, from, to);
  p->wide = false;
  return r;
}

}  // namespace

int64_t tmq_rp_LevelDistanceLimit(const TmqRpPlanner* p) {
  const int32_t m = tmq_rp_MemoryClass(p);
  const int64_t base = m == 1 ? 2400000 : m == 2 ? 1500000 : 3000000;
  return (base * p->factor) >> 4;
}

bool tmq_rp_IsShortLeg(const TmqRpPlanner* p, int64_t d) {
  if (p->copy.preferenceFlags & kRpFlagIgnoreRules) return true;
  if (d < ((int64_t{150000} * p->factor) >> 4)) return true;
  return walking_option(p) && d < 187500;
}

int32_t tmq_rp_ChooseSearchLevel(TmqRpPlanner* p, int64_t d, TmqMapPoint o, TmqMapPoint e) {
  if (p->copy.preferenceFlags & kRpFlagIgnoreRules) return kRpStrategyDetailed;
  const int32_t m = tmq_rp_MemoryClass(p);
  const int64_t f = p->factor;
  if (m == 1 || m == 2) {
    const int64_t top = m == 1 ? 26000000 : 15000000, mid = m == 1 ? 2400000 : 1500000;
    if (d > ((top * f) >> 4)) return kRpStrategyLevel5;
    if (d > ((mid * f) >> 4)) return kRpStrategyLevel4;
    return kRpStrategyDetailed;
  }
  if (d > ((int64_t{30000000} * f) >> 4)) return kRpStrategyLevel5;
  if (d > ((int64_t{3000000} * f) >> 4)) return kRpStrategyLevel4;
  const int64_t limit = tmq_rp_LevelDistanceLimit(p);
  if (d <= limit / 3) return kRpStrategyDetailed;
  TmqRpRect area;
  if (tmq_rp_SearchArea(&p->areas, m, true, 0, o.x, o.y, e.x, e.y, &area) == 0) return kRpStrategyDetailed;
  int32_t total = 0, cells = 0;
  if (tmq_dal_list_cells_ex(2, area.x0, area.y0, area.x1, area.y1, &total, &cells) != 0) return kRpStrategyDetailed;
  if (cells >= 1 && total >= kDenseData) {
    p->factor = 16;
    return kRpStrategyLevel4;
  }
  return kRpStrategyDetailed;
}

namespace {

// One run of the leg's strategies.
int32_t calc_leg_once(TmqRpPlanner* p, int32_t leg, TmqMapPoint from, TmqMapPoint to) {
  const int16_t saved_factor = p->factor;
  tmq_rp_ResetAreaTable(&p->areas, p->factor, tmq_rp_MemoryClass(p));
  const int64_t d = tmq_geo_Distance(from.x, from.y, to.x, to.y);
  int32_t s = tmq_rp_ChooseSearchLevel(p, d, from, to);
  if (p->copy.preferenceFlags & kRpFlagIgnoreRules) s = kRpStrategyDetailed;
  if (walking_option(p)) p->factor = 16;
  int32_t r = 0;
  if (s == kRpStrategyLevel4) {
    r = search(p, kRpStrategyLevel4, leg, from, to);
    if (!final_status(r) && p->targetReach < kWideReach) r = search_wide_reach(p, kRpStrategyLevel4, leg, from, to);
    if (!final_status(r)) {
      p->wide = true;
      r = search(p, kRpStrategyLevel5, leg, from, to);
      p->wide = false;
    }
  } else if (s == kRpStrategyLevel5) {
    r = search(p, kRpStrategyLevel5, leg, from, to);
    if (!final_status(r)) r = search_wide_reach(p, kRpStrategyLevel5, leg, from, to);
  } else if (p->copy.preferenceFlags & kRpFlagIgnoreRules) {
    p->smallBudget = true;
    r = search(p, kRpStrategyDetailed, leg, from, to);
    p->smallBudget = false;
  } else {
    r = search(p, kRpStrategyDetailed, leg, from, to);
    const int64_t limit = tmq_rp_LevelDistanceLimit(p);
    // No link near an end is final: no wider search finds one.
    const bool ends_missing = r == kRpNoLinkNearOrigin || r == kRpNoLinkNearDestination;
    if (!final_status(r) && !ends_missing) {
      if (d < limit / 2) {
        p->smallBudget = true;
        r = search(p, kRpStrategyDetailed, leg, from, to);
        p->smallBudget = false;
        if (!final_status(r) && d >= limit / 8) r = search_upper_wide(p, leg, from, to);
      } else {
        const int16_t saved = p->targetReach;
        p->targetReach = kWideReach;
        r = search_upper_wide(p, leg, from, to);
        p->targetReach = saved;
      }
    }
  }
  // The upper levels failed (or are missing from the data set): the detailed
  // network once more, with the wide flag.
  if (!final_status(r) && p->lastStrategy != kRpStrategyDetailed && r != kRpNoLinkNearOrigin &&
      r != kRpNoLinkNearDestination) {
    p->wide = true;
    r = search(p, kRpStrategyDetailed, leg, from, to);
    p->wide = false;
  }
  p->factor = saved_factor;
  return r;
}

}  // namespace

int32_t tmq_rp_CalcLeg(TmqRpPlanner* p, int32_t leg, TmqMapPoint from, TmqMapPoint to) {
  if (p == nullptr || p->store == nullptr) return -1;
  tmq_rp_Report(p, kRpProgressLegStarted);
  if (leg == 0) p->carReachOrigin = -1, p->carReachUsed = false;
  int32_t r = calc_leg_once(p, leg, from, to);
  // No route between the nearest roads: an end may lie on a road cars cannot
  // be routed to or from (a yard reached over a bus lane, a one-way street
  // into a dead end). Once more with the ends on the main car network.
  bool moved_destination = false;
  if (!final_status(r) && r != kRpNoLinkNearOrigin && r != kRpNoLinkNearDestination &&
      car_reach_moves_ends(p, leg, from, to, &moved_destination)) {
    p->carReach = true;
    r = calc_leg_once(p, leg, from, to);
    p->carReach = false;
    if (r == 0) p->carReachUsed = true;
    if (r == 0 && moved_destination) p->carReachOrigin = leg + 1;
  }
  tmq_rp_Report(p, r == kRpCancelled ? kRpProgressCancelled : kRpProgressLegFinished);
  return r;
}
