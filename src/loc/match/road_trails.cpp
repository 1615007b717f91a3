// Road trails and the branch stack.
#include "loc/match/road_trails.h"

#include <algorithm>
#include <cstdlib>

#include "loc/engine/loc_state.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/match_context.h"

namespace {

// Keeps lists of links that continue the road driven so far, and a bounded stack of branch
// records. At each fix the nearby roads are fetched and carried over the recent and the match
// trail, where a road stays if it is on the trail, is the matched link, or has a predecessor
// there. The join trail gathers the match trail and the links tested against it, merged once per
// fix by comparing the memo's stamp. Predecessor lookups made while carrying go through that memo,
// so the stamp must advance before the trails are carried.
constexpr int kPredecessors = 20;

// On a full trail the other 99 entries move down one place, so indices taken before the call are
// then one too high.
void Append(TmqLocTrail* t, const TmqLinkRef& r) {
  if (t->count >= kLocTrailMax) {
    std::move(t->refs + 1, t->refs + t->count, t->refs);
    t->count = kLocTrailMax - 1;
  }
  t->refs[t->count++] = r;
}

// Only the low 16 bits of ref survive, so old travel and code bits cannot mix with the new ones.
// Link 5 with travel 1 and code 1 becomes 5 + 65536 + 524288 = 589829.
TmqLinkRef Entry(const TmqLinkRef& ref, int travel, int code) {
  return {
      (ref.code & 0xFFFFu) | (static_cast<uint32_t>(travel & 7) << 16) | (static_cast<uint32_t>(code & 0x3FF) << 19),
      ref.cell_id};
}

// The travel direction a link gets when it continues a trail: by its code, and for
// a two-way link by which of its ends its predecessors were found at.
int TravelOf(int code, int16_t self_end) {
  if (code == kLocTravelForward) return 1;
  if (code == kLocTravelBackward) return 0;
  // Predecessors at end 0 mean the link is entered at its start and so driven start to end, travel
  // 1; at end 1 the reverse.
  if (code == kLocTravelBoth) return self_end == 0 ? 1 : self_end == 1 ? 0 : 2;
  return 2;
}

// The newest trail entry among the candidate's predecessors, -1 none; the travel
// direction for the candidate in *travel.
// The predecessors of c (from the memo when it was looked up at this fix or the one
// before); false when the lookup fails.
bool Predecessors(const TmqLinkRef& c, TmqLocPredecessorMemo* memo, const TmqLinkRef** refs, int32_t* n,
                  int16_t* self_end, TmqLinkRef* scratch) {
  const auto link = static_cast<int16_t>(c.code & 0xFFFF);
  TmqLocPredecessorMemo::Entry* slot = nullptr;
  if (memo != nullptr) {
    const uint32_t h = (static_cast<uint32_t>(c.cell_id) * 2654435761u) ^ static_cast<uint16_t>(link);
    for (uint32_t k = 0; k < 4; ++k) {
      // Four neighbouring slots are tried, wrapping at the end of the table. A free slot does not
      // end the search, since the link may sit in a later one.
      TmqLocPredecessorMemo::Entry& e = memo->slots[(h + k) % kLocMemoSlots];
      // With the memo at stamp 7, entries of 6 and 7 are live and one of 5 may be overwritten. A
      // hit does not renew the stamp.
      const bool live = e.stamp != 0 && e.stamp + 1 >= memo->stamp;
      if (live && e.cell == c.cell_id && e.link == link) {
        if (e.count < 0) return false;
        *refs = e.refs;
        *n = e.count;
        *self_end = e.self_end;
        return true;
      }
      if (slot == nullptr && !live) slot = &e;
    }
    // All four are live with other links: the first gives way.
    if (slot == nullptr) slot = &memo->slots[h % kLocMemoSlots];
  }
  // The lookup writes straight into the slot, so kPredecessors must not exceed kLocMemoRefs. The
  // returned list is valid only until the slot is used again.
  TmqLinkRef* out = slot != nullptr ? slot->refs : scratch;
  int32_t count = kPredecessors;
  int16_t end = -1;
  const bool ok = tmq_loc_GetLinkEndConnections(link, c.cell_id, 0, out, &count, &end) == 0;
  if (slot != nullptr) {
    slot->stamp = memo->stamp;
    slot->cell = c.cell_id;
    slot->link = link;
    slot->self_end = end;
    // A failure is remembered as well, so the link is not looked up again while the entry lives.
    slot->count = ok ? count : -1;
  }
  if (!ok) return false;
  *refs = out;
  *n = count;
  *self_end = end;
  return true;
}

int32_t PredecessorOnTrail(const TmqLocTrail& t, const TmqLinkRef& c, int* travel, TmqLocPredecessorMemo* memo) {
  TmqLinkRef scratch[kPredecessors];
  const TmqLinkRef* pred = nullptr;
  int32_t n = 0;
  int16_t self_end = -1;
  if (!Predecessors(c, memo, &pred, &n, &self_end, scratch) || n == 0) return -1;
  // Newest entries first, so the link is attached to the latest road it can follow. Without a hit,
  // travel keeps the caller's value.
  for (int32_t i = t.count - 1; i >= 0; --i)
    for (int32_t k = 0; k < n; ++k)
      if (tmq_loc_SameLink(t.refs[i], pred[k])) {
        *travel = TravelOf(tmq_loc_RefTravel(c), self_end);
        return i;
      }
  return -1;
}

}  // namespace

int32_t tmq_loc_CarryTrail(TmqLocTrail* trail, const TmqLocMatchedLink& matched, const TmqLinkRef* candidates,
                           int32_t count, TmqLocPredecessorMemo* memo) {
  const bool have_matched = matched.cell > 0 && matched.link > 0;
  const TmqLinkRef matched_ref{static_cast<uint32_t>(static_cast<uint16_t>(matched.link)), matched.cell};
  if (trail->count == 0 && have_matched) Append(trail, Entry(matched_ref, matched.travel, matched.code & 0xFF));
  int32_t appended = 0;
  for (int32_t c = 0; c < count; ++c) {
    const TmqLinkRef& cand = candidates[c];
    int32_t at = tmq_loc_FindInTrail(*trail, cand.cell_id, static_cast<int16_t>(cand.code & 0xFFFF));
    if (at >= 0) {
      // A copy, because Append may shift the array before it stores, and a reference into it would
      // then show the neighbouring entry.
      const TmqLinkRef copy = trail->refs[at];
      const bool was_oldest = at == 0 && trail->count >= kLocTrailMax;
      if (!was_oldest) {
        Append(trail, copy);
        ++appended;
        continue;
      }
      Append(trail, copy);  // room made: the oldest (this entry) is gone
      // Takes the copy off again. The trail is left with 99 entries and without this link, which
      // must now qualify through the tests below.
      --trail->count;
    }
    if (have_matched && tmq_loc_SameLink(cand, matched_ref)) {
      Append(trail, Entry(cand, matched.travel, tmq_loc_RefTravel(cand)));
      ++appended;
      continue;
    }
    int travel = 2;
    // Links kept earlier in this loop are already on the trail, as are the old entries until the
    // final cut, so a candidate may connect through either.
    if (PredecessorOnTrail(*trail, cand, &travel, memo) >= 0) {
      Append(trail, Entry(cand, travel, tmq_loc_RefTravel(cand)));
      ++appended;
    }
  }
  // Kept links sit at the tail: three old entries and two kept ones make 5, and the last two move
  // to the front. With nothing kept the trail becomes empty and is seeded anew at the next matched
  // fix.
  if (trail->count > appended) {
    std::move(trail->refs + (trail->count - appended), trail->refs + trail->count, trail->refs);
    trail->count = appended;
  }
  return trail->count;
}

int32_t tmq_loc_UpdateTrails(TmqLocMatcher* m, const TmqLocState* s) {
  const bool have_matched = s->match_cell > 0 && s->match_link > 0;
  if (m->recent_trail.count == 0 && !have_matched) return 0;
  const auto r = static_cast<int32_t>((s->units_per_metre_x + s->units_per_metre_y) / 2 * s->search_radius);
  int32_t n = 0, more = 0;
  // The two estimates lie a few metres apart as a rule: one square around the
  // current position, widened to take in the fused one's, fetches both at once.
  const int32_t apart = std::max(std::abs(m->fused.x - s->cur_x), std::abs(m->fused.y - s->cur_y));
  // With r = 150 and the estimates 40 units apart, one fetch of 190 covers both squares; at 80
  // apart two fetches are made, and the second gets only the room left by the first.
  const bool one = apart <= r / 2;
  tmq_loc_FetchNearbyLinks(s->cur_x, s->cur_y, one ? r + apart : r, kLocCandidateMax, &n, m->trail_candidates);
  if (!one && n < kLocCandidateMax)
    tmq_loc_FetchNearbyLinks(m->fused.x, m->fused.y, r, kLocCandidateMax - n, &more, m->trail_candidates + n);
  // Repeats must go before carrying: a link listed twice would be found on the trail the second
  // time and kept twice.
  m->trail_candidate_count = tmq_loc_DedupLinkRefs(m->trail_candidates, n + more);
  const TmqLocMatchedLink matched{have_matched ? s->match_cell : 0, have_matched ? s->match_link : int16_t{0},
                                  static_cast<int16_t>(s->match_dir == 1 ? 1 : 0), s->match_oneway};
  // The two trails follow the same rule: while they hold the same links (until the
  // match trail is emptied on its own) one carry serves both.
  const bool same =
      m->match_trail.count == m->recent_trail.count &&
      std::equal(m->match_trail.refs, m->match_trail.refs + m->match_trail.count, m->recent_trail.refs,
                 [](const TmqLinkRef& a, const TmqLinkRef& b) { return a.code == b.code && a.cell_id == b.cell_id; });
  ++m->predecessor_memo.stamp;
  tmq_loc_CarryTrail(&m->recent_trail, matched, m->trail_candidates, m->trail_candidate_count, &m->predecessor_memo);
  if (same)
    m->match_trail = m->recent_trail;
  else
    tmq_loc_CarryTrail(&m->match_trail, matched, m->trail_candidates, m->trail_candidate_count, &m->predecessor_memo);
  return m->recent_trail.count;
}

void tmq_loc_ClearTrails(TmqLocMatcher* m) {
  m->recent_trail.count = 0;
  m->match_trail.count = 0;
  // The slots are emptied but the memo's own stamp runs on, so tmq_loc_JoinLink still recognises a
  // new fix.
  for (auto& e : m->predecessor_memo.slots) e.stamp = 0;
}

int32_t tmq_loc_FindInTrail(const TmqLocTrail& trail, int32_t cell, int16_t link) {
  for (int32_t i = 0; i < trail.count; ++i)
    if (trail.refs[i].cell_id == cell && static_cast<int16_t>(trail.refs[i].code & 0xFFFF) == link) return i;
  return -1;
}

int32_t tmq_loc_FindInTrailDir(const TmqLocTrail& trail, int32_t cell, int16_t link, int16_t dir) {
  for (int32_t i = 0; i < trail.count; ++i) {
    const TmqLinkRef& r = trail.refs[i];
    if (r.cell_id != cell || static_cast<int16_t>(r.code & 0xFFFF) != link) continue;
    // An entry of the same link with another direction does not end the search, since a trail may
    // hold both.
    if (dir == -1 || static_cast<int16_t>((r.code >> 16) & 7) == dir) return i;
  }
  return -1;
}

int32_t tmq_loc_MergeTrail(TmqLocTrail* into, const TmqLocTrail& from) {
  for (int32_t i = 0; i < from.count; ++i) Append(into, from.refs[i]);
  // Repeats go only after all entries are in, so they take up room for a moment: 90 entries plus
  // 20 push out the oldest 10 even if some of the 20 were already there.
  into->count = tmq_loc_DedupLinkRefs(into->refs, into->count);
  return into->count;
}

int32_t tmq_loc_JoinTrail(TmqLocTrail* trail, const TmqLinkRef& candidate) {
  const int32_t at = tmq_loc_FindInTrail(*trail, candidate.cell_id, static_cast<int16_t>(candidate.code & 0xFFFF));
  if (at >= 0) return at;
  int travel = 2;
  if (PredecessorOnTrail(*trail, candidate, &travel, nullptr) < 0) return -1;
  Append(trail, Entry(candidate, travel, tmq_loc_RefTravel(candidate)));
  return trail->count - 1;
}

int32_t tmq_loc_PruneJoinTrail(TmqLocMatcher* m) {
  TmqLocTrail& join = m->join_trail;
  const TmqLinkRef& cur = m->candidates[kLocCandidateMax];
  // A code of 0 in the locked slot, or no locked road at all, leaves the trail as it is, as does a
  // failed lookup below.
  if (cur.cell_id <= 0 || ((cur.code >> 19) & 0x3FF) == 0) return join.count;
  TmqLinkRef pred[kPredecessors];
  int32_t n = kPredecessors;
  if (tmq_loc_GetLinkEndConnections(static_cast<int16_t>(cur.code & 0xFFFF), cur.cell_id, 0, pred, &n, nullptr) != 0)
    return join.count;
  const auto is_pred = [&](const TmqLinkRef& e) {
    for (int32_t k = 0; k < n; ++k)
      if (pred[k].cell_id == e.cell_id && (pred[k].code & 0xFFFF) == (e.code & 0xFFFF)) return true;
    return false;
  };
  join.count = static_cast<int32_t>(std::remove_if(join.refs, join.refs + join.count, is_pred) - join.refs);
  return join.count;
}

void tmq_loc_ClearJoinTrail(TmqLocMatcher* m) {
  m->join_trail.count = 0;
  // Makes the next tmq_loc_JoinLink merge the match trail again, even within the same fix.
  m->join_merged_at = 0;
}

int32_t tmq_loc_JoinLink(TmqLocMatcher* m, const TmqLocState* s, const TmqLinkRef& link) {
  // The match trail changes once a fix: merged again only at a new fix.
  const uint32_t stamp = m->predecessor_memo.stamp;
  // Links joined earlier in the same fix stay on the trail, so a later one can continue through
  // them. At stamp 0 no carry has taken place yet, and each call merges.
  if (stamp == 0 || m->join_merged_at != stamp) {
    tmq_loc_MergeTrail(&m->join_trail, m->match_trail);
    m->join_merged_at = stamp;
  }
  // Runs after the merge, which may have brought the predecessors back.
  if (s->matching_state == kMatchAtEnd) tmq_loc_PruneJoinTrail(m);
  return tmq_loc_JoinTrail(&m->join_trail, link);
}

int32_t tmq_loc_JoinCandidate(TmqLocMatcher* m, const TmqLocState* s, int32_t candidate) {
  if (candidate < 0 || candidate >= m->candidate_count) return -1;
  return tmq_loc_JoinLink(m, s, m->candidates[candidate]);
}

int32_t tmq_loc_FindInJoinTrail(const TmqLocMatcher* m, int32_t candidate) {
  if (candidate < 0 || candidate >= m->candidate_count) return -1;
  const TmqLinkRef& c = m->candidates[candidate];
  return tmq_loc_FindInTrail(m->join_trail, c.cell_id, static_cast<int16_t>(c.code & 0xFFFF));
}

int32_t tmq_loc_PushBranch(TmqLocBranchStack* stack, const TmqLocBranchRecord* record) {
  if (record == nullptr) return 0;
  // At most 49 of the 50 places are used: at 49 records the oldest is dropped, 48 remain and the
  // new one makes 49 again.
  if (stack->count >= kLocBranchRecords - 1) {
    std::move(stack->records + 1, stack->records + stack->count, stack->records);
    stack->count = kLocBranchRecords - 2;
  }
  stack->records[stack->count++] = *record;
  return stack->count;
}

int32_t tmq_loc_PopBranch(TmqLocBranchStack* stack, TmqLocBranchRecord* record) {
  // Leaves record unwritten. A result of 0 is still a success: it was the last record.
  if (stack->count <= 0) return -1;
  *record = stack->records[--stack->count];
  return stack->count;
}
