// Crossing choice over the ways on, the locked road and the junction chains.
#include "loc/match/crossing_choice.h"

#include <algorithm>
#include <cstdlib>

#include "core/routes.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/engine/match_thresholds.h"
#include "loc/match/candidate_choice.h"
#include "loc/match/chain_lookups.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"

namespace {

constexpr int32_t kSuccessorMax = 20;
constexpr double kNodeNearMetres = 10.0;      // b by the crossing node
constexpr double kNodeNearWideMetres = 20.0;  // the same when b's heading is off by 20 degrees or more
constexpr int16_t kNodeWideHeading = 20;
constexpr int32_t kLockedHeadingLimit = 29;  // a record on the locked road turned further is refused
constexpr double kRouteRateLimit = 0.2;
constexpr double kRouteRateLimitSensors = 5.0;
// History mode ends only this far (metres) from its crossing: near with enough
// fixes on the best road, far with a few.
constexpr double kSwitchNearMetres = 60.0;
constexpr double kSwitchFarMetres = 100.0;
constexpr double kSwitchFarRouteMetres = 80.0;
constexpr double kSwitchMarginPlain = 0.05;
constexpr double kSwitchMarginRoute = 0.25;
constexpr double kSwitchRivalMetres = 20.0;
constexpr int16_t kSwitchFewFixes = 3;
constexpr int16_t kSwitchFixes = 5;
// The same distances under a side hint without a side distance, and how far past
// the side distance the far one lies.
constexpr double kSideNearMetres = 200.0;
constexpr double kSideFarMetres = 250.0;
constexpr double kSideFarMoreMetres = 40.0;

bool Usable(const TmqLocCandidateRecord& r) { return r.beyond == 0; }

int16_t LinkOf(const TmqLinkRef& ref) { return static_cast<int16_t>(ref.code & 0xFFFF); }

bool OnLocked(const TmqLocMatcher* m, const TmqLinkRef& ref) {
  return ref.cell_id == m->locked_cell && LinkOf(ref) == m->locked_link;
}

bool HasLocked(const TmqLocMatcher* m) { return m->locked_cell > 0 && m->locked_link >= 0; }

// The roads the last locked road leads on to; their number.
int32_t LockedSuccessors(const TmqLocMatcher* m, TmqLinkRef* next) {
  int32_t count = kSuccessorMax;
  if (!HasLocked(m) || tmq_loc_GetLinkEndConnections(m->locked_link, m->locked_cell, 1, next, &count, nullptr) != 0)
    return 0;
  return count;
}

bool InList(const TmqLinkRef& ref, const TmqLinkRef* list, int32_t count) {
  for (int32_t k = 0; k < count; ++k)
    if (tmq_loc_SameLink(ref, list[k])) return true;
  return false;
}

// The record's segment heading in its travel direction, ground degrees.
int32_t TravelHeading(const TmqLocMatcher* m, const TmqLocCandidateRecord& r) {
  const int32_t h = m->segments[r.segment].heading;
  return r.direction == 1 ? h : (h + 180) % 360;
}

int32_t HeadingGap(int32_t a, int32_t b) {
  const int32_t d = std::abs(((a - b) % 360 + 360) % 360);
  return d > 180 ? 360 - d : d;
}

// Best-rated (p1), nearest (p2) and best-rated on the route (p3) among the records
// `admit` lets in.
template <typename Admit>
int PickOfThree(const TmqLocMatcher* m, Admit admit, double* rate, int* best_rated) {
  int p1 = -1, p2 = -1, p3 = -1;
  for (int i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& r = m->records[i];
    if (!Usable(r) || !admit(i)) continue;
    if (p1 < 0 || r.rate > m->records[p1].rate) p1 = i;
    if (p2 < 0 || r.distance < m->records[p2].distance) p2 = i;
    if (r.route_flag != -1 && (p3 < 0 || r.rate > m->records[p3].rate)) p3 = i;
  }
  if (best_rated != nullptr) *best_rated = p1;
  const int pick = m->road_env == kLocEnvKindTen ? p2 : p3 >= 0 ? p3 : p1;
  if (rate != nullptr) *rate = pick >= 0 ? m->records[pick].rate : 0.0;
  return pick;
}

// With the confirmation rule: a result that leaves the route being driven, or turns
// sharply away from the road arrived by, must hold over a few fixes and metres (the
// crossing counter) before it is taken; until then the current match stands.
int Confirm(TmqLocMatcher* m, TmqLocState* s, int result) {
  if (result < 0 || (m->choice_rules & kLocRuleCrossingConfirm) == 0) return result;
  const bool leaves_route = m->records[result].route_flag != 1 && s->match_kind == kMatchKindRoute;
  if (!leaves_route && tmq_loc_IsHeadingReversal(m, s, result) == 0) return result;
  tmq_loc_UpdateCrossingCounter(m, s, result);
  if ((m->crossing.counter < s->required_match_count || m->crossing.distance < s->required_lock_distance) &&
      m->untrusted_heading == 0 && tmq_hc_GetCatalogMode() == 0 && tmq_loc_IsFarFromMatched(m, s, result) == 0)
    return kLocKeepMatch;
  m->chosen = static_cast<int16_t>(result);
  s->steps.marks[kMarkMatchTo] = static_cast<int16_t>(s->steps.stepCount - 1);
  return result;
}

}  // namespace

int tmq_loc_PickReachableBest(const TmqLocMatcher* m, double* rate) {
  if (rate != nullptr) *rate = 0.0;
  if (m->record_count <= 0) return -1;
  if (m->record_count == 1) return 0;
  TmqLinkRef next[kSuccessorMax];
  const int32_t count = LockedSuccessors(m, next);
  return PickOfThree(
      m,
      [&](int i) {
        const TmqLinkRef& ref = m->candidates[m->records[i].candidate];
        return OnLocked(m, ref) || InList(ref, next, count);
      },
      rate, nullptr);
}

int tmq_loc_PickBranchCandidate(const TmqLocMatcher* m, double* rate) {
  if (rate != nullptr) *rate = 0.0;
  if (m->record_count <= 0 || !HasLocked(m)) return -1;
  TmqLinkRef next[kSuccessorMax];
  const int32_t count = LockedSuccessors(m, next);
  const TmqLocChainSet& chains = m->chains.junction;
  int x1 = -1, x2 = -1, x3 = -1;
  for (int i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& r = m->records[i];
    if (!Usable(r)) continue;
    const TmqLinkRef& ref = m->candidates[r.candidate];
    if (!OnLocked(m, ref) && !InList(ref, next, count) &&
        tmq_loc_ChainOrder(chains.blocks, chains.count, m->locked_link, m->locked_cell, LinkOf(ref), ref.cell_id) != 1)
      continue;
    if (x1 < 0 || r.rate > m->records[x1].rate) x1 = i;
    if (x3 < 0 || r.distance < m->records[x3].distance) x3 = i;
    if (r.route_flag != -1 && tmq_loc_RecordBehindRoad(m, i) == 0 && (x2 < 0 || r.rate > m->records[x2].rate)) x2 = i;
  }
  int pick = -1;
  if (m->road_env == kLocEnvKindTen) {
    pick = x3;
  } else if (x2 >= 0) {
    pick = x2;
  } else {
    return tmq_loc_PickConnectedBest(m, x1, rate);
  }
  if (rate != nullptr && pick >= 0) *rate = m->records[pick].rate;
  return pick;
}

int tmq_loc_PickConnectedBest(const TmqLocMatcher* m, int r, double* rate) {
  if (r >= 0 && rate != nullptr) *rate = m->records[r].rate;
  if (r < 0 || r >= m->record_count || m->anchor.valid == 0) return r;
  const TmqLocChainSet& chains = m->chains.junction;
  if (chains.count <= 0) return r;
  const TmqLinkRef& own = m->candidates[m->records[r].candidate];
  int best = -1;
  for (int i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& rec = m->records[i];
    if (!Usable(rec)) continue;
    const TmqLinkRef& ref = m->candidates[rec.candidate];
    if (!InList(ref, m->chains.candidates, m->chains.candidate_count)) continue;
    if (tmq_loc_InAllChains(chains.blocks, chains.count, LinkOf(ref), ref.cell_id) == 1) continue;
    if (tmq_loc_ChainOrder(chains.blocks, chains.count, LinkOf(own), own.cell_id, LinkOf(ref), ref.cell_id) == -1)
      continue;
    if (best < 0 || rec.distance < m->records[best].distance) best = i;
  }
  if (best < 0) return r;
  if (rate != nullptr) *rate = m->records[best].rate;
  return best;
}

int tmq_loc_PickOnLockedRoad(const TmqLocMatcher* m, const TmqLocState* s, int b, TmqMapPoint* at) {
  if (m->anchor.valid == 0 || b < 0 || b >= m->record_count || m->record_count < 2 || !HasLocked(m)) return -1;
  const TmqLocCandidateRecord& rb = m->records[b];
  if (rb.route_flag != -1) return -1;
  // b must lie by the crossing node.
  const double near = rb.heading_diff >= kNodeWideHeading ? kNodeNearWideMetres : kNodeNearMetres;
  if (tmq_loc_MetresBetween(m->anchor.point, rb.raw, s->units_per_metre_x, s->units_per_metre_y) > near) return -1;
  int d = -1, c = -1, r = -1;
  for (int i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& rec = m->records[i];
    if (!Usable(rec) || (m->ahead_count > 0 && rec.candidate >= m->ahead_count)) continue;
    if (d < 0 || rec.distance < m->records[d].distance) d = i;
    if (rec.route_flag != -1 && (c < 0 || rec.distance < m->records[c].distance)) c = i;
    if (OnLocked(m, m->candidates[rec.candidate]) && (r < 0 || rec.distance < m->records[r].distance)) r = i;
  }
  if (r < 0) return -1;
  if (at != nullptr) *at = m->records[c >= 0 ? c : d].raw;
  return r;
}

int tmq_loc_ChooseAtCrossing(TmqLocMatcher* m, TmqLocState* s, int b, int a, int br, int h) {
  if (b < 0 || a < 0) return -1;
  const TmqLocCandidateRecord* rec = m->records;
  const double margin = m->rate_margin;
  // Where a split road's levels part, history mode starts at the node: the side
  // hint of the fixes that follow may then choose the level.
  if (m->side_mode != 0 && m->history == 0) {
    m->history = 1;
    m->history_count = 0;
    tmq_loc_ClearJoinTrail(m);
    m->history_anchor = m->anchor.point;
    m->lock.counter = 0;
    m->lock.distance = 0;
  }
  // By the node, off the route, the locked road's record carries the position on
  // unless it turns away from the heading locked.
  if ((m->choice_rules & kLocRuleLockedRoad) != 0 && rec[b].candidate != rec[a].candidate) {
    TmqMapPoint at{};
    const int l = tmq_loc_PickOnLockedRoad(m, s, b, &at);
    if (l >= 0) {
      if (rec[l].route_flag != 1 && s->route_segments == 1) return kLocKeepMatch;
      if (HeadingGap(TravelHeading(m, rec[l]), m->locked_heading) > kLockedHeadingLimit) return kLocKeepMatch;
      m->records[l].point = at;
      m->records[l].raw = at;
      m->chosen = static_cast<int16_t>(l);
      return l;
    }
  }
  double p_rate = 0.0;
  const int p = tmq_loc_PickBranchCandidate(m, &p_rate);
  if ((p < 0 || (OnLocked(m, m->candidates[rec[p].candidate]) && rec[p].route_flag != 1)) &&
      rec[b].rate - rec[a].rate >= margin)
    return Confirm(m, s, b);
  // A route record close in rate wins when it does not lie behind; with the branch
  // rule a branch pick on the route's way on wins otherwise.
  if (br >= 0) {
    const double limit = (s->flags & kLocFlagSensorsUsable) != 0 ? kRouteRateLimitSensors : kRouteRateLimit;
    const bool close = rec[b].rate - rec[br].rate <= limit && tmq_loc_RecordBehindRoad(m, br) == 0;
    const bool route_way_on =
        p >= 0 && rec[p].route_flag == 1 && (m->ahead_count == 0 || rec[p].candidate < m->ahead_count);
    if (p < 0 || route_way_on) {
      if (close) return br;
      if (p >= 0 && (m->choice_rules & kLocRuleBranch) != 0 && tmq_loc_RecordBehindRoad(m, p) == 0) return p;
    }
  }
  int result = rec[b].rate >= m->rate_threshold ? b : h;
  if ((m->choice_rules & kLocRuleBranch) != 0 && result >= 0 && m->anchor.valid != 0 && p >= 0) result = p;
  return Confirm(m, s, result);
}

int tmq_loc_CheckLockSwitch(TmqLocMatcher* m, const TmqLocState* s, int b, int a, int br, int* out) {
  if (m->history == 0 || b < 0 || a < 0) return 0;
  const TmqLocCandidateRecord* rec = m->records;
  const double margin = br >= 0 ? kSwitchMarginRoute : kSwitchMarginPlain;
  double near = kSwitchNearMetres;
  double far = br >= 0 || (s->flags & kLocFlagSensorsUsable) != 0 ? kSwitchFarRouteMetres : kSwitchFarMetres;
  // Under a side hint at a split road the history holds farther, by the side distance.
  if (m->side_mode != 0 && s->side_hint > 0) {
    if (s->stop_hold < 1) {
      near = kSideNearMetres;
      far = kSideFarMetres;
    } else {
      near = std::max<double>(near, s->stop_hold);
      far = std::max<double>(far, s->stop_hold + kSideFarMoreMetres);
    }
  }
  double z_rate = 0.0;
  const int z = tmq_loc_PickReachableBest(m, &z_rate);
  const double d = tmq_loc_MetresBetween(m->fused, m->history_anchor, s->units_per_metre_x, s->units_per_metre_y);
  bool count = false;
  if (rec[b].rate >= m->rate_threshold) {
    if (br >= 0) {
      m->lock.counter = 0;
      m->lock.distance = 0;
    } else if (b != a) {
      const TmqLinkRef& rb = m->candidates[rec[b].candidate];
      const TmqLinkRef& ra = m->candidates[rec[a].candidate];
      if (z >= 0 && rec[b].rate - z_rate >= margin) {
        count = true;
      } else if (rec[b].rate - rec[a].rate < margin && rec[a].distance - rec[b].distance < kSwitchRivalMetres &&
                 tmq_loc_LinkRelation(rb.cell_id, LinkOf(rb), ra.cell_id, LinkOf(ra), nullptr) == 0) {
        m->lock.counter = 0;
        m->lock.distance = 0;
      } else {
        count = true;
      }
    } else {
      count = true;
    }
  }
  if (count) {
    tmq_loc_UpdateLockCounter(m, s, b);
    const bool hold = s->matching_state == kMatchAtEnd ||
                      ((m->lock.counter < kSwitchFixes || d < near) && (d < far || m->lock.counter < kSwitchFewFixes));
    if (!hold) {
      // The best record has led long enough away from the crossing: history ends.
      m->lock.counter = 0;
      m->lock.distance = 0;
      m->history = 0;
      m->history_count = 0;
      tmq_loc_ClearJoinTrail(m);
      m->history_quiet = 0;
      tmq_loc_ClearRoadHistory(m);
      m->side_sum[0] = m->side_sum[1] = 0;
      m->side_mode = 0;
      *out = b;
      return 1;
    }
  }
  tmq_loc_RecordRoadHistory(m, b);
  if (s->matching_state != kMatchLocked || z < 0) return 0;
  // Far from the crossing, or long on a road entered from it, the history starts
  // afresh.
  const double half = far * (s->units_per_metre_x + s->units_per_metre_y) / 2;
  const bool near_anchor =
      std::abs(m->fused.x - m->history_anchor.x) <= half && std::abs(m->fused.y - m->history_anchor.y) <= half;
  if (!near_anchor || (tmq_loc_GetRoadHistoryCount(m, b) > 10 && d > far)) tmq_loc_ClearRoadHistory(m);
  m->chosen = static_cast<int16_t>(z);
  *out = z;
  return 1;
}
