// Candidate choice and the lock counter.
#include "loc/match/candidate_choice.h"

#include <algorithm>
#include <cstdlib>

#include "core/routes.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_thresholds.h"
#include "loc/match/carry_forward.h"
#include "loc/match/chain_lookups.h"
#include "loc/match/crossing_choice.h"
#include "loc/match/link_end_tests.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"
#include "util/geodesy.h"

namespace {

constexpr double kRouteRateLimit = 0.2;
constexpr int32_t kSuccessorMax = 20;
constexpr double kFarFromMatchedMetres = 199.0;
// The lost state's branch switch: degrees the candidate's heading must fit better
// than the continuing roads (wide when the continuing road is on the route), and
// the fixes in a row it must do so when it fits less than 15 degrees better.
constexpr int32_t kSwitchMargin = 10;
constexpr int32_t kSwitchMarginWide = 20;
constexpr int32_t kSwitchCloseDiff = 15;
constexpr int16_t kSwitchFixesClose = 3;
constexpr int32_t kReversalDegrees = 60;  // a way on turned this far from the road locked needs confirming
constexpr double kNearerMetres = 5.0;     // on kind-10 roads a record this much nearer wins over the best rate

bool Usable(const TmqLocCandidateRecord& r) { return r.beyond == 0; }

bool SameAs(const TmqLinkRef& ref, int32_t cell, int16_t link) {
  return ref.cell_id == cell && static_cast<int16_t>(ref.code & 0xFFFF) == link;
}

// The best-rated usable record on a road other than b's that neither leads into
// b's road nor lies on a junction chain with it; b when there is none.
int BestRival(const TmqLocMatcher* m, int b, bool at_end) {
  const TmqLinkRef& own = m->candidates[m->records[b].candidate];
  TmqLinkRef next[kSuccessorMax];
  int32_t count = kSuccessorMax;
  if (tmq_loc_GetLinkEndConnections(static_cast<int16_t>(own.code & 0xFFFF), own.cell_id, -1, next, &count, nullptr) !=
      0)
    count = 0;
  const TmqLocChainSet& chains = m->chains.junction;
  int a = -1;
  for (int i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& r = m->records[i];
    if (i == b || !Usable(r) || (at_end && r.candidate >= m->ahead_count)) continue;
    const TmqLinkRef& ref = m->candidates[r.candidate];
    if (tmq_loc_SameLink(ref, own)) continue;
    bool linked = false;
    for (int32_t k = 0; k < count && !linked; ++k) linked = tmq_loc_SameLink(ref, next[k]);
    if (linked || tmq_loc_ChainOrder(chains.blocks, chains.count, static_cast<int16_t>(own.code & 0xFFFF), own.cell_id,
                                     static_cast<int16_t>(ref.code & 0xFFFF), ref.cell_id) != -1)
      continue;
    if (a < 0 || r.rate > m->records[a].rate) a = i;
  }
  return a < 0 ? b : a;
}

}  // namespace

int tmq_loc_CheckBranchSwitch(TmqLocMatcher* m, const TmqLocState* s, int r) {
  if (r < 0 || r >= m->record_count) return -1;
  // The last locked road and the roads it leads on to.
  TmqLinkRef next[kSuccessorMax];
  int32_t count = kSuccessorMax;
  if (tmq_loc_GetLinkEndConnections(m->locked_link, m->locked_cell, 1, next, &count, nullptr) != 0) count = 0;
  int best = -1;
  for (int i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& rec = m->records[i];
    if (!Usable(rec)) continue;
    const TmqLinkRef& ref = m->candidates[rec.candidate];
    bool continuing = SameAs(ref, m->locked_cell, m->locked_link);
    for (int32_t k = 0; k < count && !continuing; ++k) continuing = tmq_loc_SameLink(ref, next[k]);
    if (continuing && (best < 0 || rec.heading_diff < m->records[best].heading_diff)) best = i;
  }
  if (best < 0) {
    m->switch_ref = {static_cast<uint32_t>(static_cast<uint16_t>(m->locked_link)), m->locked_cell};
    m->switch_counter = 0;
    return -1;
  }
  const TmqLinkRef& best_ref = m->candidates[m->records[best].candidate];
  if (tmq_loc_SameLink(best_ref, m->candidates[m->records[r].candidate])) return -1;
  // The candidate must fit the heading clearly better than every continuing road.
  const int32_t diff = m->records[best].heading_diff - m->records[r].heading_diff;
  int32_t margin = m->records[best].route_flag != -1 ? kSwitchMarginWide : kSwitchMargin;
  int32_t need = diff < kSwitchCloseDiff ? kSwitchFixesClose : 1;
  if (s->branch_lock != 0) {
    margin = kSwitchMargin;
    need = 1;
  }
  if (diff <= margin) {
    m->switch_counter = 0;
    return -1;
  }
  m->switch_counter = static_cast<int16_t>(m->switch_counter + 1);
  if (m->switch_counter < need) return -1;
  m->switch_ref = best_ref;
  m->switch_counter = 0;
  return r;
}

int tmq_loc_IsFarFromMatched(const TmqLocMatcher* m, const TmqLocState* s, int r) {
  if (r < 0 || r >= m->record_count || (s->cur_x == 0 && s->cur_y == 0)) return 0;
  return tmq_geo_MapDistance(m->fused.x, m->fused.y, s->cur_x, s->cur_y) > kFarFromMatchedMetres ? 1 : 0;
}

int tmq_loc_RecordBehindRoad(const TmqLocMatcher* m, int r) {
  const TmqLocCandidateRecord& rec = m->records[r];
  const int32_t last_piece = m->shapes[rec.candidate].count - 2;
  return (rec.direction == 1 && rec.kind == 2 && rec.shape_segment >= last_piece) ||
                 (rec.direction == 0 && rec.kind == 1 && rec.shape_segment == 0)
             ? 1
             : 0;
}

namespace {
// A continuity count starts again at the record: one fix on its link.
int restart_continuity(TmqLocContinuity& c, const TmqLinkRef& cand, const TmqLocCandidateRecord& rec) {
  c.last = cand;
  c.last_point = rec.raw;
  c.counter = 1;
  c.distance = 0;
  return 1;
}
}  // namespace

int tmq_loc_UpdateLockCounter(TmqLocMatcher* m, const TmqLocState* s, int r) {
  TmqLocContinuity& c = m->lock;
  if (r < 0 || r >= m->record_count) return 0;
  if (c.guard_time == s->fix_time && c.counter != 0) return c.counter;
  c.guard_time = s->fix_time;
  const TmqLocCandidateRecord& rec = m->records[r];
  const TmqLinkRef cand = m->candidates[rec.candidate];
  const bool close = rec.route_flag != -1 || (rec.heading_diff < 30 && rec.distance < 30.0);
  if (c.counter != 0 && close) {
    const int rel = tmq_loc_LinkRelation(c.last.cell_id, static_cast<int16_t>(c.last.code & 0xFFFF), cand.cell_id,
                                         static_cast<int16_t>(cand.code & 0xFFFF), nullptr);
    if (rel == 0) return restart_continuity(c, cand, rec);
    c.last = cand;
    c.counter = static_cast<int16_t>(c.counter + 1);
    const auto moved =
        static_cast<int32_t>(tmq_loc_MetresBetween(c.last_point, rec.raw, s->units_per_metre_x, s->units_per_metre_y));
    c.last_point = rec.raw;
    const int32_t cap = std::max<int32_t>(30, 5 + s->speed_mph / 3600);
    if (moved < cap) {
      c.distance += moved;
    } else {
      c.counter = 1;
      c.distance = 0;
    }
    return c.counter;
  }
  return restart_continuity(c, cand, rec);
}

int tmq_loc_UpdateCrossingCounter(TmqLocMatcher* m, const TmqLocState* s, int r) {
  TmqLocContinuity& c = m->crossing;
  if (r < 0 || r >= m->record_count) return 0;
  if (c.guard_time == s->fix_time && c.counter != 0) return c.counter;
  c.guard_time = s->fix_time;
  const TmqLocCandidateRecord& rec = m->records[r];
  const TmqLinkRef cand = m->candidates[rec.candidate];
  if (c.counter != 0) {
    const auto last_link = static_cast<int16_t>(c.last.code & 0xFFFF);
    const auto link = static_cast<int16_t>(cand.code & 0xFFFF);
    const TmqLocChainSet& chains = m->chains.junction;
    const bool continues =
        tmq_loc_SameLink(c.last, cand) ||
        (tmq_loc_LinkRelation(c.last.cell_id, last_link, cand.cell_id, link, nullptr) != 0 &&
         tmq_loc_ChainOrder(chains.blocks, chains.count, last_link, c.last.cell_id, link, cand.cell_id) == 1);
    if (continues) {
      const auto moved = static_cast<int32_t>(
          tmq_loc_MetresBetween(c.last_point, rec.raw, s->units_per_metre_x, s->units_per_metre_y));
      if (moved < std::max<int32_t>(30, 5 + s->speed_mph / 3600)) {
        c.last_point = rec.raw;
        c.last = cand;
        c.counter = static_cast<int16_t>(c.counter + 1);
        c.distance += moved == 0 && rec.kind != 3 ? 1 : moved;
        return c.counter;
      }
    }
  }
  return restart_continuity(c, cand, rec);
}

void tmq_loc_RecordRoadHistory(TmqLocMatcher* m, int r) {
  if (r < 0 || r >= m->record_count) return;
  TmqLocMatchHistory& h = m->road_history;
  const TmqLinkRef& ref = m->candidates[m->records[r].candidate];
  const int32_t cell = ref.cell_id;
  const auto link = static_cast<int16_t>(ref.code & 0xFFFF);
  for (int32_t i = 0; i < h.count; ++i) {
    if (h.entries[i].cell == cell && h.entries[i].link == link) {
      ++h.entries[i].hits;
      ++h.entries[i].uses;
      return;
    }
  }
  TmqLocMatchHistoryEntry entry{};
  bool entered = false;
  for (int32_t i = 0; i < h.count && !entered; ++i) {
    const TmqLocMatchHistoryEntry& from = h.entries[i];
    if (tmq_loc_LinkRelation(from.cell, from.link, cell, link, nullptr) != 1) continue;
    entry = from;  // copied before the history may drop its oldest road
    if (entry.predecessor_count >= kLocRoadPredecessorMax) {
      std::copy(entry.predecessors + 1, entry.predecessors + kLocRoadPredecessorMax, entry.predecessors);
      --entry.predecessor_count;
    }
    entry.predecessors[entry.predecessor_count++] = {from.cell, from.link, from.hits};
    entry.uses = static_cast<int16_t>(from.uses + 1);
    entered = true;
  }
  if (!entered) entry.uses = 1;
  entry.cell = cell;
  entry.link = link;
  entry.hits = 1;
  if (h.count >= kLocMatchHistoryMax) {
    std::copy(h.entries + 1, h.entries + kLocMatchHistoryMax, h.entries);
    h.count = kLocMatchHistoryMax - 1;
  }
  h.entries[h.count++] = entry;
}

int tmq_loc_GetRoadHistoryCount(const TmqLocMatcher* m, int r) {
  if (r < 0 || r >= m->record_count) return 0;
  const TmqLinkRef& ref = m->candidates[m->records[r].candidate];
  const TmqLocMatchHistory& h = m->road_history;
  for (int32_t i = 0; i < h.count; ++i)
    if (h.entries[i].cell == ref.cell_id && h.entries[i].link == static_cast<int16_t>(ref.code & 0xFFFF))
      return h.entries[i].uses;
  return 0;
}

void tmq_loc_ClearRoadHistory(TmqLocMatcher* m) { m->road_history.count = 0; }

int tmq_loc_PickBySide(TmqLocMatcher* m, const TmqLocState* s, int side) {
  if (m->record_count <= 0 || s->stop_hold < 1) return -1;
  // At a crossing only the ways on are picked from.
  const bool at_end = s->matching_state == kMatchAtEnd && m->ahead_count > 0;
  int s1 = -1, s2 = -1;
  for (int i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& r = m->records[i];
    if (!Usable(r) || (at_end && r.candidate >= m->ahead_count)) continue;
    const TmqLinkRef& ref = m->candidates[r.candidate];
    TmqLocLinkInfo info;
    int32_t none = 0;
    if (tmq_loc_ReadLinkShape(ref.cell_id, static_cast<int16_t>(ref.code & 0xFFFF), &info, 0, nullptr, &none) != 0)
      continue;
    const int link_side = tmq_loc_BranchKindAhead(info, r.direction);
    const bool considered =
        (m->side_mode == 1 && link_side == side) || (m->side_mode == 2 && link_side == 0 && side == 2);
    if (!considered) continue;
    if (SameAs(ref, s->match_cell, s->match_link)) {
      s1 = i;
      break;
    }
    if (s1 < 0 || r.rate > m->records[s1].rate) s1 = i;
    if (r.route_flag != -1 && (s2 < 0 || r.rate > m->records[s2].rate)) s2 = i;
  }
  if (s2 >= 0 && s1 >= 0 && m->records[s1].rate - m->records[s2].rate < 0.5) return s2;
  return s1;
}

int tmq_loc_PickBySideHint(TmqLocMatcher* m, const TmqLocState* s) {
  if (m->side_mode == 0 || m->history == 0 || s->side_hint <= 0) return -1;
  return tmq_loc_PickBySide(m, s, s->side_hint == 1 ? 1 : 2);
}

int tmq_loc_IsHeadingReversal(const TmqLocMatcher* m, const TmqLocState* s, int r) {
  if (s->anchor_flag == 0 || r < 0 || r >= m->record_count) return 0;
  const TmqLocCandidateRecord& rec = m->records[r];
  if (rec.route_flag == 1 || m->locked_cell <= 0 || m->locked_link <= 0) return 0;
  if (SameAs(m->candidates[rec.candidate], m->locked_cell, m->locked_link)) return 0;
  const int32_t h = m->segments[rec.segment].heading;
  const int32_t travel = rec.direction == 1 ? h : (h + 180) % 360;
  int32_t d = std::abs(((travel - m->locked_heading) % 360 + 360) % 360);
  if (d > 180) d = 360 - d;
  return d >= kReversalDegrees ? 1 : 0;
}

int tmq_loc_ChooseCandidate(TmqLocMatcher* m, TmqLocState* s) {
  m->chosen = -1;
  m->force_lock = 0;
  if (m->record_count <= 0) return -1;
  int b = -1, nr = -1, br = -1, nrr = -1, h = -1;
  // At a crossing only the ways on are chosen from (a count of 0: no such split).
  const bool at_end = s->matching_state == kMatchAtEnd && m->ahead_count > 0;
  for (int i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& r = m->records[i];
    if (!Usable(r) || (at_end && r.candidate >= m->ahead_count)) continue;
    if (b < 0 || r.rate > m->records[b].rate) b = i;
    if (nr < 0 || r.distance < m->records[nr].distance) nr = i;
    if (h < 0 || r.heading_diff < m->records[h].heading_diff) h = i;
    if (r.route_flag != -1 && (br < 0 || r.rate > m->records[br].rate)) br = i;
    if (r.route_flag != -1 && (nrr < 0 || r.distance < m->records[nrr].distance)) nrr = i;
  }
  if (b < 0) return -1;
  // A slow vehicle's course tests no road (every heading difference is 0): the
  // nearest record stands in for the best-heading one.
  if (m->untrusted_heading) h = nr;
  // Among the roads of environment 0 the nearest record wins once it is clearly
  // nearer than the best-rated one, among all records and among route records.
  if (m->road_env == kLocEnvKindTen) {
    if (m->records[b].distance - m->records[nr].distance >= kNearerMetres) b = nr;
    if (br >= 0 && nrr >= 0 && m->records[br].distance - m->records[nrr].distance >= kNearerMetres) br = nrr;
  }
  // A side hint forces the branch leaving to that side; history mode ends with it.
  const int side = tmq_loc_PickBySideHint(m, s);
  if (side >= 0) {
    m->lock.counter = 0;
    m->lock.distance = 0;
    m->history = 0;
    m->history_count = 0;
    tmq_loc_ClearJoinTrail(m);
    tmq_loc_ClearRoadHistory(m);
    m->side_sum[0] = m->side_sum[1] = 0;
    m->side_mode = 0;
    m->side_hold = 5;
    m->force_lock = 1;
    m->chosen = static_cast<int16_t>(side);
    return side;
  }
  const double threshold = m->rate_threshold;
  int result = -1;
  if (m->history != 0 && (m->choice_rules & kLocRuleLockSwitch) != 0) {
    const int a = BestRival(m, b, at_end);
    if (tmq_loc_CheckLockSwitch(m, s, b, a, br, &result) == 1) {
      m->chosen = static_cast<int16_t>(result);
      return result;
    }
  }
  switch (s->matching_state) {
    case kMatchStart:
    case kMatchUnlocked:
    case kMatchLost: {
      // Confirmation over consecutive fixes on connected roads before a lock.
      int cand = m->records[b].rate >= 0.5 * threshold ? b : nr;
      // A route link close in rate is preferred.
      if (br >= 0 && br != cand && m->records[cand].rate - m->records[br].rate <= kRouteRateLimit) cand = br;
      tmq_loc_UpdateLockCounter(m, s, cand);
      const int16_t need_count = m->quick_lock ? 1 : s->required_match_count;
      const int32_t need_distance = m->quick_lock ? 0 : s->required_lock_distance;
      // Far from the matched position (after a long gap) the candidate is
      // published at once; the lock itself still waits for the counters.
      const bool far = tmq_loc_IsFarFromMatched(m, s, cand) == 1;
      // While the fixes are counted the last locked position is carried along its
      // road (a slow vehicle's candidate or a stored route's is taken at once).
      if ((m->lock.counter < need_count || m->lock.distance < need_distance) && !far && !m->untrusted_heading &&
          tmq_hc_GetCatalogMode() == 0) {
        tmq_loc_CarryForward(m, s);
        return -1;
      }
      // Lost from a locked road: a switch to another road needs its heading to fit
      // clearly better than the roads the locked one leads on to.
      if (s->matching_state == kMatchLost && m->locked_cell > 0 && m->locked_link > 0) {
        cand = tmq_loc_CheckBranchSwitch(m, s, cand);
        if (cand < 0) return -1;
      }
      result = cand;
      break;
    }
    case kMatchAtEnd: {
      result = tmq_loc_ChooseAtCrossing(m, s, b, BestRival(m, b, at_end), br, h);
      if (result < 0) return result;
      break;
    }
    default:
      result = m->records[b].rate >= threshold ? b : nr;
      break;
  }
  m->chosen = static_cast<int16_t>(result);
  return result;
}
