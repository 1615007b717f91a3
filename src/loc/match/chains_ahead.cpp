// Road chains ahead of a junction, the junction list and their lookups.
#include "loc/match/chains_ahead.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "loc/geometry/loc_geometry.h"
#include "loc/geometry/turn_geometry.h"
#include "loc/match/chain_lookups.h"
#include "loc/match/link_end_tests.h"
#include "loc/match/link_reader.h"
#include "util/geodesy.h"

namespace {

constexpr int32_t kShortJunctionLink = 30;  // metres: a shorter junction link grows from its route exit
constexpr int32_t kCurrentTurnMetres = 100;
// The two pairs work together: a turn over 90 degrees counts as sharp past 20 metres, one over 60
// only past 30 metres.
constexpr int32_t kSharpLongMetres = 30, kSharpShortMetres = 20;
constexpr int32_t kSharpLongAngle = 60, kSharpShortAngle = 90;
constexpr int32_t kSharpBranchTurn = 30;
constexpr double kMotionTurn = 5.0;
// Number of latest motion values that Finish adds up.
constexpr int kMotionSteps = 6;
constexpr int16_t kRelaxedRadius = 60;
constexpr int kFormFour = 4, kFormTen = 10;
constexpr int32_t kSnapshotBox = 32000;      // map units each way round the vehicle
constexpr int32_t kSnapshotMoreMetres = 50;  // the snapshot chains reach this far past the vehicle

int16_t Low(const TmqLinkRef& r) { return static_cast<int16_t>(r.code & 0xFFFF); }
// Raw bits 16-18. Their meaning depends on the maker of the word: RefOf sets bit 16 for a reversed
// entry, ItemRef stores a kLocItem value.
uint32_t TravelOf(const TmqLinkRef& r) { return (r.code >> 16) & 7; }

bool SameEntry(const TmqLocChainEntry& e, int32_t cell, int16_t link) {
  return e.cellId == cell && e.linkIndex == link;
}

// The link index goes through uint16_t so that a negative one does not spread ones over the upper
// bits. The travel code is cut to 10 bits and placed at 19-28, clear of the direction bits.
TmqLinkRef RefOf(const TmqLocChainEntry& e) {
  return {static_cast<uint16_t>(e.linkIndex) | (static_cast<uint32_t>(e.travelCode & 0x3FF) << 19) |
              (static_cast<uint32_t>(e.reversed != 0 ? 1 : 0) << 16),
          e.cellId};
}

// The item's link word: travel direction 0 against, 1 along the digitised order.
TmqLinkRef ItemRef(const TmqLocChainEntry& e) {
  // The direction bits of RefOf are replaced, so a candidate and an item for the same link may
  // differ in their code. Lookups between the two therefore compare Low and cell_id, not the whole
  // word.
  TmqLinkRef r = RefOf(e);
  r.code &= ~(7u << 16);
  r.code |= (e.reversed != 0 ? kLocItemAgainst : kLocItemAlong) << 16;
  return r;
}

// A reversed entry is read from its far end: with 5 points, i 0 gives points[4] and i 4 gives
// points[0]. i must lie below pointCount.
const TmqMapPoint& TravelPoint(const TmqLocChainEntry& e, int i) {
  return e.reversed != 0 ? e.points[e.pointCount - 1 - i] : e.points[i];
}

bool HasCandidate(const TmqLocChainsAhead* c, int32_t cell, int16_t link) {
  for (int32_t i = 0; i < c->candidate_count; ++i)
    if (c->candidates[i].cell_id == cell && Low(c->candidates[i]) == link) return true;
  return false;
}

// Adds the links of all junction blocks in block order. A link shared by several blocks goes in
// once, with the direction of its first entry, and running this again over the same chains adds no
// repeats.
void AddChainCandidates(TmqLocChainsAhead* c) {
  const TmqLocChainSet& set = c->junction;
  for (int32_t b = 0; b < set.count; ++b) {
    const TmqLocChainBlock& blk = set.blocks[b];
    for (int i = 0; i < blk.count && i < kLocChainEntries; ++i) {
      if (c->candidate_count >= kLocChainCandidateMax) return;
      const TmqLocChainEntry& e = blk.entries[i];
      if (!HasCandidate(c, e.cellId, e.linkIndex)) c->candidates[c->candidate_count++] = RefOf(e);
    }
  }
}

// Appends an entry's points in travel order to the polyline, once for a point it
// shares with the last one; stops when the buffer is full.
void AppendPoints(const TmqLocChainEntry& e, TmqMapPoint* out, int32_t* n, int32_t max) {
  if (e.points == nullptr) return;
  for (int i = 0; i < e.pointCount && *n < max; ++i) {
    const TmqMapPoint& p = TravelPoint(e, i);
    // Only an entry's first point is compared, because that is where consecutive links join; equal
    // points inside one shape are kept.
    if (*n > 0 && i == 0 && out[*n - 1].x == p.x && out[*n - 1].y == p.y) continue;
    out[(*n)++] = p;
  }
}

// n is the capacity of pts going in and the number of points coming out.
bool ReadInfo(int32_t cell, int16_t link, TmqLocLinkInfo* info, TmqMapPoint* pts, int32_t* n) {
  return tmq_loc_ReadLinkShape(cell, link, info, 0, pts, n) == 0;
}

// Remembers the newest motion value and its index as the reference for a turn measured from here
// on. Without motion values the index becomes -1 and the value 0.
void HoldTurnReference(TmqLocChainsAhead* c) {
  c->held_turn_index = c->motion_count - 1;
  c->held_turn_value = c->motion_count > 0 && c->motion != nullptr ? c->motion[c->motion_count - 1] : 0;
}

// Hands out the next item with all fields zero, so what the caller leaves unset, such as
// branchTurn in the common part, reads as 0. Gives null when the list is full.
TmqLocJunctionItem* Append(TmqLocChainsAhead* c) {
  if (c->item_count >= kLocJunctionItemMax) return nullptr;
  TmqLocJunctionItem* it = &c->items[c->item_count++];
  *it = {};
  return it;
}

// Removes later items repeating an earlier one's link, cell and branch side; the
// earlier one then carries both travel directions when theirs differed.
void MergeItems(TmqLocChainsAhead* c) {
  // Compacts in place: kept never passes i, so a write does not reach an item that is still to be
  // looked at.
  int32_t kept = 0;
  for (int32_t i = 0; i < c->item_count; ++i) {
    TmqLocJunctionItem& it = c->items[i];
    bool merged = false;
    for (int32_t k = 0; k < kept && !merged; ++k) {
      TmqLocJunctionItem& e = c->items[k];
      // The branch side is part of the key, so a link reached on two different sides keeps two
      // items.
      if (e.ref.cell_id != it.ref.cell_id || Low(e.ref) != Low(it.ref) || e.branchSide != it.branchSide) continue;
      // Once an item holds kLocItemBoth, a later repeat with a single direction differs again and
      // leaves it at both.
      if (TravelOf(e.ref) != TravelOf(it.ref)) e.ref.code = (e.ref.code & ~(7u << 16)) | (kLocItemBoth << 16);
      merged = true;
    }
    if (!merged) c->items[kept++] = it;
  }
  c->item_count = kept;
}

// The end of the analysis after the junction list: the multi-chain flag, merged
// items, and the two relaxations.
int Finish(TmqLocChainsAhead* c) {
  // Only ever raised here; tmq_loc_AnalyseChainsAhead sets it back to 0 when it rebuilds the
  // chains.
  if (c->junction.count > 1) c->multi_chain = 1;
  MergeItems(c);
  // A non-zero flag ends the work here, so the motion test below is reached only with the flag at
  // 0.
  if (c->form_ten_flag != 0) {
    for (int32_t i = 0; i < c->item_count; ++i) {
      const TmqLocJunctionItem& it = c->items[i];
      // Items past a sharp turn carry branchSide -1 and are left out, because their branchTurn of
      // 0 is not a measured turn.
      if (it.branchSide != -1 && std::abs(it.branchTurn) > kSharpBranchTurn) c->form_ten_flag = 2;
    }
    return 0;
  }
  // Signed sum from the newest value back, so opposite turns cancel: 3, -3, 3, -3 gives 0, while
  // six values of 1 give 6 and exceed the limit of 5.
  double sum = 0;
  for (int32_t i = c->motion_count - 1, k = 0; c->motion != nullptr && i >= 0 && k < kMotionSteps; --i, ++k)
    sum += c->motion[i];
  if (std::fabs(sum) > kMotionTurn) {
    c->match_param_a = 1;
    c->match_param_b = 0;
    // The radii are only raised to 60; a larger value already set stays.
    c->search_radius = std::max(c->search_radius, kRelaxedRadius);
    c->second_radius = std::max(c->second_radius, kRelaxedRadius);
  }
  return 0;
}

}  // namespace

// Zeroes the whole structure and then sets the fields whose resting value is not 0. The zeroed
// cached flag makes the first analysis build its chains.
void tmq_loc_ChainsAheadInit(TmqLocChainsAhead* c) {
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  c->chain_length_base = 45;
  c->chain_length = c->chain_length_copy = 45;
  c->match_param_a = 3;
  c->match_param_b = 10;
  c->branch_tracking = 100;
  // -1 means that no turn reference is held, since 0 would be a real index into the motion values.
  c->held_turn_index = -1;
  c->second_radius = kRelaxedRadius;
  // The units scale the box of tmq_loc_BuildJunctionChains; left at 0 they would shrink it to a
  // single point.
  c->units_x = c->units_y = 1;
}

// Grows the chains from the junction inside a square box and returns the number of blocks, 0 when
// the expansion fails.
int tmq_loc_BuildJunctionChains(TmqLocChainsAhead* c, int16_t length) {
  TmqLocChainSet& set = c->junction;
  // Half the box side in map units: the mean of both scales times the length. With units of 1 and
  // length 45 the box spans 90 units.
  const auto half = static_cast<int32_t>((c->units_x + c->units_y) / 2 * length);
  const TmqLocJunctionRecord& j = c->junction_rec;
  const TmqLocBox box{j.point.x - half, j.point.x + half, j.point.y - half, j.point.y + half};
  // Emptied before the expansion, so a failure leaves a set without blocks. This also wipes the
  // marks set by tmq_loc_MarkFollowerBlock.
  std::memset(static_cast<void*>(set.blocks), 0, sizeof set.blocks);
  set.count = 0;
  set.point_count = 0;
  int32_t cell = j.cell;
  int16_t link = j.link, node = j.node;
  TmqLocLinkInfo info;
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  // The limit is tested on the straight distance between the link's end points, not on the length
  // along its shape. Exactly 30 still counts as short.
  if (ReadInfo(cell, link, &info, pts, &n) && n >= 2 &&
      tmq_geo_MapDistance(pts[0].x, pts[0].y, pts[n - 1].x, pts[n - 1].y) <= kShortJunctionLink) {
    // A short junction link: grow from its way on along the route at its other node.
    const int16_t other = info.startNode == node ? info.endNode : info.startNode;
    int32_t exit_cell = 0;
    int16_t exit_link = 0;
    TmqLocLinkInfo exit_info;
    int32_t m = 0;
    // Both steps must succeed. If no exit is found or its record does not read, cell, link and
    // node stay those of the junction.
    if (tmq_loc_FindRouteExit(cell, link, other, &exit_cell, &exit_link) == 1 &&
        tmq_loc_ReadLinkShape(exit_cell, exit_link, &exit_info, 0, nullptr, &m) == 0) {
      cell = exit_cell;
      link = exit_link;
      // The growth goes on from the far node of the exit link, the one not shared with the short
      // link.
      node = exit_info.startNode == other ? exit_info.endNode : exit_info.startNode;
    }
  }
  // Goes in as the number of blocks that fit and comes out as the number made.
  int32_t blocks = kLocChainBlockMax;
  int32_t points = 0;
  if (tmq_loc_ExpandRoadPaths(cell, link, node, box, -1, set.blocks, &blocks, set.store, &points, c->units_x,
                              c->units_y) != 0)
    return 0;
  set.count = blocks;
  set.point_count = points;
  return blocks;
}

// Stores the current junction as the newest snapshot and returns how many are held.
int tmq_loc_PushJunctionSnapshot(TmqLocChainsAhead* c) {
  if (c->snapshot_count >= kLocJunctionSnapshotMax) {
    // A full list drops its oldest snapshot and moves the rest down, so the order stays oldest
    // first.
    std::memmove(&c->snapshots[0], &c->snapshots[1], sizeof c->snapshots[0] * (kLocJunctionSnapshotMax - 1));
    c->snapshot_count = kLocJunctionSnapshotMax - 1;
  }
  TmqLocJunctionSnapshot& snap = c->snapshots[c->snapshot_count++];
  snap.node = c->junction_rec.node;
  // -1 records that there was no history; tmq_loc_BuildSnapshotChains then counts no metres
  // driven.
  snap.history_index = c->history != nullptr ? c->history->writeIndex : -1;
  snap.link = c->current_link;
  snap.point = c->junction_rec.point;
  snap.cell = c->junction_rec.cell;
  return c->snapshot_count;
}

// Grows chains from an earlier junction far enough to reach past the vehicle's present position.
// Returns the number of blocks; 0 when no snapshot is near or the expansion fails.
int tmq_loc_BuildSnapshotChains(TmqLocChainsAhead* c) {
  TmqLocChainSet& set = c->snapshot;
  std::memset(static_cast<void*>(set.blocks), 0, sizeof set.blocks);
  set.count = 0;
  set.point_count = 0;
  const TmqLocBox box{c->position.x - kSnapshotBox, c->position.x + kSnapshotBox, c->position.y - kSnapshotBox,
                      c->position.y + kSnapshotBox};
  const TmqLocJunctionSnapshot* snap = nullptr;
  // Snapshots are stored oldest first, so this picks the oldest one whose point lies in the box,
  // not the nearest.
  for (int32_t i = 0; i < c->snapshot_count && snap == nullptr; ++i) {
    const TmqMapPoint& p = c->snapshots[i].point;
    if (p.x >= box.xmin && p.x <= box.xmax && p.y >= box.ymin && p.y <= box.ymax) snap = &c->snapshots[i];
  }
  if (snap == nullptr) return 0;
  // Metres driven since the snapshot along the position history.
  double driven = 0;
  if (c->history != nullptr && c->history->writeIndex >= 0 && snap->history_index >= 0) {
    int16_t from = snap->history_index, to = c->history->writeIndex;
    // Both indices are passed by address and may be changed, so the loop below has to use them and
    // not the stored ones.
    tmq_loc_RingSpan(&from, &to);
    // Each step measures from point i to i + 1, which is why i stops before to: from 3 to 7 gives
    // four steps.
    for (int32_t i = from; i < to; ++i) {
      int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      tmq_loc_TrackGetPoint(c->history, i, &x0, &y0);
      tmq_loc_TrackGetPoint(c->history, i + 1, &x1, &y1);
      driven += tmq_geo_MapDistance(x0, y0, x1, y1);
    }
  }
  int32_t blocks = kLocChainBlockMax;
  int32_t points = 0;
  // The reach is the distance driven plus 50, with the fraction dropped: 120.6 metres driven gives
  // 170.
  if (tmq_loc_ExpandRoadPaths(snap->cell, static_cast<int16_t>(snap->link), snap->node, box,
                              static_cast<int32_t>(driven + kSnapshotMoreMetres), set.blocks, &blocks, set.store,
                              &points, c->units_x, c->units_y) != 0)
    return 0;
  set.count = blocks;
  set.point_count = points;
  return blocks;
}

// Builds the chains, lists the part common to them all, then lists each branch with its turn
// against the common part, and ends in Finish. Returns -1 when there are no chains or the current
// link does not read with at least two points.
int tmq_loc_AnalyseChainsAhead(TmqLocChainsAhead* c) {
  const TmqLocJunctionRecord& j = c->junction_rec;
  // For the same junction the chains and items are kept. Candidates are topped up and Finish runs
  // again, because the motion values it weighs may have changed since.
  if (c->cached != 0 && c->cached_point.x == j.point.x && c->cached_point.y == j.point.y && c->cached_cell == j.cell &&
      c->cached_link == j.link) {
    AddChainCandidates(c);
    return Finish(c);
  }
  c->cached = 1;
  c->cached_point = j.point;
  c->cached_cell = j.cell;
  c->cached_link = j.link;
  c->item_count = 0;
  c->multi_chain = 0;
  // The unbranched length is added to the base: 200 on a base of 45 makes a chain length of 245.
  c->chain_length =
      c->chain_length_base + tmq_loc_UnbranchedLength(j.cell, j.link, j.node, 1000, c->units_x, c->units_y);
  c->chain_length_copy = c->chain_length;
  c->candidate_count = 0;
  // Capped because the parameter is 16 bits wide; a longer length would wrap, possibly to a
  // negative box size.
  if (tmq_loc_BuildJunctionChains(c, static_cast<int16_t>(std::min<int32_t>(c->chain_length, INT16_MAX))) <= 0)
    return -1;
  AddChainCandidates(c);
  const TmqLocChainSet& set = c->junction;
  // The part common to every chain.
  c->branch_count = 0;
  // Number of leading entries taken as common. The branch loops below start at this index, so an
  // entry is listed either here or there.
  int common = 0;
  const TmqLocChainBlock& first = set.blocks[0];
  for (int i = 0; i < first.count && i < kLocChainEntries; ++i) {
    const TmqLocChainEntry& e = first.entries[i];
    const bool current = SameEntry(e, c->current_cell, c->current_link);
    // The current link is accepted even when some chain lacks it. The first other entry not on all
    // chains ends the common part.
    if (tmq_loc_InAllChains(set.blocks, set.count, e.linkIndex, e.cellId) == 0 && !current) break;
    TmqLocJunctionItem* it = Append(c);
    if (it == nullptr) return 0;
    it->ref = ItemRef(e);
    it->formFour = e.form == kFormFour ? 1 : 0;
    it->blockEnd = i == first.count - 1 ? 1 : 0;
    // A common entry is filed once, under block 0, although the other blocks hold it too.
    it->block = 0;
    it->entry = static_cast<int16_t>(i);
    AppendPoints(e, c->branch_shape, &c->branch_count, kLocBranchShapeMax);
    common = i + 1;
  }
  // The turn of the road behind the branches.
  const int32_t t = tmq_loc_TurnSum(c->branch_shape, c->branch_count, 1, c->chain_length);
  // The sign is turned for chain_turn only; tmq_loc_BranchOffset below gets t as it was measured.
  c->chain_turn = -t;
  TmqLocLinkInfo cur;
  TmqMapPoint cur_pts[kLocShapeMax];
  int32_t cur_n = kLocShapeMax;
  if (!ReadInfo(c->current_cell, c->current_link, &cur, cur_pts, &cur_n) || cur_n < 2) return -1;
  // Form 10 on the current link, or on a branch entry below, clears the flag and so opens the
  // motion test in Finish.
  if (tmq_loc_LinkForm(cur) == kFormTen) c->form_ten_flag = 0;
  // Tells which end of the current link lies at the junction: an exact match with the first point
  // means end 0, otherwise end 1 is assumed.
  const bool at_first = cur_pts[0].x == j.point.x && cur_pts[0].y == j.point.y;
  // When the common part shows no turn, the last 100 metres of the current link at the junction
  // end are measured instead.
  if (c->chain_turn == 0) c->chain_turn = -tmq_loc_TurnSumOneSide(cur_pts, cur_n, at_first ? 0 : 1, kCurrentTurnMetres);
  bool tracking = c->branch_tracking >= 1;
  // Stays 0 with tracking off, and also at the junction that jstate already holds.
  int k = 0;
  if (tracking && (j.point.x != c->jstate.point.x || j.point.y != c->jstate.point.y))
    k = tmq_loc_BranchKindAhead(cur, at_first ? 0 : 1);
  // A and B: the last two points of the common part in travel order.
  TmqMapPoint a{}, b{};
  // One point gives no direction, so with fewer than two the branches are handled with an angle of
  // 0.
  const bool have_ab = c->branch_count >= 2;
  if (have_ab) {
    a = c->branch_shape[c->branch_count - 2];
    b = c->branch_shape[c->branch_count - 1];
  }
  for (int32_t bi = 0; bi < set.count; ++bi) {
    const TmqLocChainBlock& blk = set.blocks[bi];
    TmqMapPoint line[kLocBranchShapeMax];
    int32_t ln = 0;
    // Starting at b lets the length include the stretch from the common part into the branch;
    // AppendPoints then drops the branch's first point if it repeats b.
    if (have_ab) line[ln++] = b;
    for (int i = common; i < blk.count && i < kLocChainEntries; ++i)
      AppendPoints(blk.entries[i], line, &ln, kLocBranchShapeMax);
    // At least one point beyond b is needed. A block that ends with the common part yields no
    // branch items.
    if (ln < (have_ab ? 2 : 1)) continue;
    int32_t len = 0;
    for (int32_t i = 0; i + 1 < ln; ++i)
      len += static_cast<int32_t>(tmq_loc_MetresBetween(line[i], line[i + 1], c->units_x, c->units_y));
    int32_t angle = 0;
    // The turn at b goes to the last point of the branch, so it describes where the branch leads
    // overall and not its first bend.
    if (have_ab) tmq_loc_TurnAtPoint(a.x, a.y, b.x, b.y, line[ln - 1].x, line[ln - 1].y, &angle);
    int32_t total = 0, offset = 0;
    int16_t branch_side =
        static_cast<int16_t>(tmq_loc_BranchOffset(static_cast<int16_t>(cur.roadKind), t, angle, len, &total, &offset));
    // One branch side, turn and offset hold for the whole block until a sharp turn is met. From
    // there on they no longer describe the road, and items get -1, 0 and 0.
    bool sharp = false;
    for (int i = common; i < blk.count && i < kLocChainEntries; ++i) {
      const TmqLocChainEntry& e = blk.entries[i];
      int32_t e_angle = 0, e_len = 0;
      const int side = tmq_loc_ChainJunctionTurn(&blk, static_cast<int16_t>(i), &e_angle, &e_len);
      TmqLocJunctionItem* it = Append(c);
      if (it == nullptr) return 0;
      it->ref = ItemRef(e);
      it->side = static_cast<int16_t>(side < 0 ? 0 : side);
      it->angle = static_cast<int16_t>(e_angle);
      it->branchSide = sharp ? -1 : branch_side;
      it->branchTurn = static_cast<int16_t>(sharp ? 0 : total);
      it->branchOffset = static_cast<int16_t>(sharp ? 0 : offset);
      it->formFour = e.form == kFormFour ? 1 : 0;
      it->blockEnd = i == blk.count - 1 ? 1 : 0;
      it->block = static_cast<int16_t>(bi);
      it->entry = static_cast<int16_t>(i);
      // Tested after the item is filled, so the entry with the sharp turn keeps its values and
      // only the following ones lose them. A turn of 70 degrees over 25 metres does not count,
      // over 35 metres it does.
      if ((e_len > kSharpShortMetres && std::abs(e_angle) > kSharpShortAngle) ||
          (e_len > kSharpLongMetres && std::abs(e_angle) > kSharpLongAngle))
        sharp = true;
      if (e.form == kFormTen) c->form_ten_flag = 0;
      if (c->item_count >= kLocJunctionItemMax) return 0;
      if (tracking) {
        TmqLocLinkInfo info;
        int32_t none = 0;
        if (tmq_loc_ReadLinkShape(e.cellId, e.linkIndex, &info, 0, nullptr, &none) != 0) continue;
        // Looks at the end where travel leaves the entry: the digitised start (0) when reversed,
        // else the digitised end (1).
        const int kind = tmq_loc_BranchKindAhead(info, e.reversed != 0 ? 0 : 1);
        int16_t state = 0;
        // State 1 means a kind appears ahead that the current link lacks, state 2 that kind 1 of
        // the current link comes to an end. Other values of k change no state.
        if (k == 0 && kind != 0) state = 1;
        if (k == 1 && kind == 0) state = 2;
        if (state != 0) {
          HoldTurnReference(c);
          c->jstate = {state, j.node, j.point, j.cell, 0, 0};
          // The first change found decides for all blocks; later entries are not read for it any
          // more.
          tracking = false;
        }
      }
    }
  }
  // Works on the list as built, before Finish merges repeated items. A cached call does not pass
  // here.
  tmq_loc_ClearJunctionIfNoBranch(c);
  return Finish(c);
}

// Drops the held junction state when even the closest pair of an entry with branchAttribute 3 or 4
// and a branch without it differs by 30 degrees or more. Returns 1 when it did so.
int tmq_loc_ClearJunctionIfNoBranch(TmqLocChainsAhead* c) {
  const TmqLocChainSet& set = c->junction;
  if (c->jstate.state == 0 || set.count <= 0) return 0;
  int best = -1;
  for (int32_t bi = 0; bi < set.count; ++bi) {
    const TmqLocChainBlock& blk = set.blocks[bi];
    for (int i = 0; i < blk.count && i < kLocChainEntries; ++i) {
      const TmqLocChainEntry& e = blk.entries[i];
      if (e.branchAttribute != 3 && e.branchAttribute != 4) continue;
      // A link on every chain does not tell the branches apart, so it has no say here.
      if (tmq_loc_InAllChains(set.blocks, set.count, e.linkIndex, e.cellId) != 0) continue;
      const int item = tmq_loc_FindJunctionItem(c, e.linkIndex, e.cellId);
      if (item < 0) continue;
      const int d = tmq_loc_MinBranchTurnDiff(c, static_cast<int16_t>(item), static_cast<int16_t>(bi));
      if (d >= 0 && (best < 0 || d < best)) best = d;
    }
  }
  // best is still -1 when no pair could be compared, which also falls below the limit and keeps
  // the state.
  if (best < kSharpBranchTurn) return 0;
  c->jstate = {};
  c->held_turn_index = -1;
  // The newest motion value is kept even though the index says that no reference is held.
  c->held_turn_value =
      c->motion != nullptr && c->motion_count > 0 ? static_cast<int32_t>(c->motion[c->motion_count - 1]) : 0;
  return 1;
}

// Compares the item's branchTurn with those of links found only outside the given block, leaving
// out branchAttribute 3 and 4, and returns the smallest difference. Differences of 35 and 60 give
// 35; -1 means a bad index or nothing to compare with.
int tmq_loc_MinBranchTurnDiff(const TmqLocChainsAhead* c, int16_t item, int16_t block) {
  const TmqLocChainSet& set = c->junction;
  if (item < 0 || item >= c->item_count || block < 0 || block >= set.count) return -1;
  int best = -1;
  for (int32_t bi = 0; bi < set.count; ++bi) {
    if (bi == block) continue;
    const TmqLocChainBlock& blk = set.blocks[bi];
    for (int i = 0; i < blk.count && i < kLocChainEntries; ++i) {
      const TmqLocChainEntry& e = blk.entries[i];
      // A link that the item's own block also holds is no alternative to it.
      if (tmq_loc_FindInChainBlock(&set.blocks[block], e.linkIndex, e.cellId) >= 0) continue;
      if (e.branchAttribute == 3 || e.branchAttribute == 4) continue;
      const int other = tmq_loc_FindJunctionItem(c, e.linkIndex, e.cellId);
      if (other < 0) continue;
      const int d = std::abs(tmq_loc_AngleDiff(static_cast<int16_t>(c->items[item].branchTurn),
                                               static_cast<int16_t>(c->items[other].branchTurn)));
      if (best < 0 || d < best) best = d;
    }
  }
  return best;
}

// Gives the first match only, so a second item of the link with another branch side is not
// reached. The index holds until MergeItems compacts the list.
int tmq_loc_FindJunctionItem(const TmqLocChainsAhead* c, int16_t link, int32_t cell) {
  for (int32_t i = 0; i < c->item_count; ++i)
    if (c->items[i].ref.cell_id == cell && Low(c->items[i].ref) == link) return i;
  return -1;
}

namespace {

// Shared search of the three lookups below: from a candidate index to the index of the first item
// with the same link and cell that meets the condition. -1 covers a bad index as well as no match.
template <typename Pred>
int FindItemOfCandidate(const TmqLocChainsAhead* c, int32_t index, Pred pred) {
  if (index < 0 || index >= c->candidate_count) return -1;
  const TmqLinkRef& r = c->candidates[index];
  for (int32_t i = 0; i < c->item_count; ++i) {
    const TmqLocJunctionItem& it = c->items[i];
    if (it.ref.cell_id == r.cell_id && Low(it.ref) == Low(r) && pred(it)) return i;
  }
  return -1;
}

// Entry index of the link after the current link in the block, -1 when it does not
// come after it.
int AfterCurrent(const TmqLocChainsAhead* c, const TmqLocChainBlock& blk, int16_t link, int32_t cell) {
  // In a block A, C, L with C as the current link, L gives 2 and A gives -1. The current link
  // itself is never the answer, as its entries are skipped.
  int current = -1;
  for (int i = 0; i < blk.count && i < kLocChainEntries; ++i) {
    const TmqLocChainEntry& e = blk.entries[i];
    if (SameEntry(e, c->current_cell, c->current_link)) {
      if (current < 0) current = i;
      continue;
    }
    if (current >= 0 && SameEntry(e, cell, link)) return i;
  }
  return -1;
}

}  // namespace

// The result is an item index; the block itself is in that item's block field.
int tmq_loc_FindCandidateBlockEnd(const TmqLocChainsAhead* c, int32_t index) {
  return FindItemOfCandidate(c, index, [](const TmqLocJunctionItem& it) { return it.blockEnd == 1; });
}

// Passes over items that MergeItems gave both directions, since these no longer tell which way the
// link is driven.
int tmq_loc_FindJunctionItemDirected(const TmqLocChainsAhead* c, int32_t index) {
  return FindItemOfCandidate(c, index, [](const TmqLocJunctionItem& it) { return TravelOf(it.ref) != kLocItemBoth; });
}

// The turn counts by size alone, so -40 and 40 both pass the limit of 30.
int tmq_loc_FindSharpJunctionItem(const TmqLocChainsAhead* c, int32_t index) {
  return FindItemOfCandidate(c, index, [](const TmqLocJunctionItem& it) {
    return TravelOf(it.ref) != kLocItemBoth && it.formFour != 1 && std::abs(it.branchTurn) > kSharpBranchTurn;
  });
}

int tmq_loc_IsMarkedFollower(const TmqLocChainsAhead* c, int16_t link, int32_t cell) {
  for (int32_t b = 0; b < c->junction.count; ++b)
    if (c->junction.blocks[b].mark == 1 && AfterCurrent(c, c->junction.blocks[b], link, cell) >= 0) return 1;
  return 0;
}

// Marks one block per call, the first unmarked one that has the link after the current one.
// Repeated calls go on to further blocks until 0 says none is left.
int tmq_loc_MarkFollowerBlock(TmqLocChainsAhead* c, int16_t link, int32_t cell) {
  for (int32_t b = 0; b < c->junction.count; ++b) {
    TmqLocChainBlock& blk = c->junction.blocks[b];
    if (blk.mark == 1 || AfterCurrent(c, blk, link, cell) < 0) continue;
    blk.mark = 1;
    return 1;
  }
  return 0;
}

// Gives the point where the candidate's link leaves the road before it. On a return of 0 the
// outputs hold the junction point, so they can be read either way.
int tmq_loc_BranchEntryPoint(const TmqLocChainsAhead* c, int32_t index, int32_t* x, int32_t* y) {
  *x = c->junction_rec.point.x;
  *y = c->junction_rec.point.y;
  if (index < 0 || index >= c->candidate_count || c->multi_chain == 0) return 0;
  const TmqLocChainSet& set = c->junction;
  const TmqLinkRef& r = c->candidates[index];
  const int16_t link = Low(r);
  // A link on all chains has no branching point of its own.
  if (tmq_loc_InAllChains(set.blocks, set.count, link, r.cell_id) != 0) return 0;
  TmqMapPoint branch{};
  bool found = false;
  for (int32_t b = 0; b < set.count && !found; ++b) {
    const TmqLocChainBlock& blk = set.blocks[b];
    const int at = tmq_loc_FindInChainBlock(&blk, link, r.cell_id);
    // At index 0 there is no entry before the link whose end could serve; a later block may still
    // have one.
    if (at <= 0) continue;
    const TmqLocChainEntry& before = blk.entries[at - 1];
    if (before.points == nullptr || before.pointCount < 1) continue;
    // The end of the preceding entry in travel order, which is its first stored point when it is
    // driven in reverse.
    branch = before.reversed != 0 ? before.points[0] : before.points[before.pointCount - 1];
    found = true;
  }
  if (!found) return 0;
  // Occurrences of the reference link less those of the candidate, over all blocks. A reference in
  // three blocks and a candidate in one give 2 and pass; equal numbers give 0 and fail, as does a
  // candidate that is the reference itself.
  int count = 0;
  bool ordered = false;
  const int16_t ref_link = Low(c->reference);
  for (int32_t b = 0; b < set.count; ++b) {
    const TmqLocChainBlock& blk = set.blocks[b];
    int last_ref = -1, last_cand = -1;
    for (int i = 0; i < blk.count && i < kLocChainEntries; ++i) {
      const TmqLocChainEntry& e = blk.entries[i];
      if (SameEntry(e, c->reference.cell_id, ref_link)) {
        ++count;
        last_ref = i;
      }
      if (SameEntry(e, r.cell_id, link)) {
        --count;
        last_cand = i;
      }
    }
    // One block with the reference before the candidate is enough. The last occurrence of each in
    // the block counts.
    if (last_ref >= 0 && last_cand >= 0 && last_ref < last_cand) ordered = true;
  }
  if (count < 1 || !ordered) return 0;
  *x = branch.x;
  *y = branch.y;
  return 1;
}

int tmq_loc_FindInSnapshotChainsOrTrail(const TmqLocChainsAhead* c, const TmqLocTrail& trail, int32_t index,
                                        int16_t dir) {
  // A bad index gives the same -1 as a link that is not found.
  if (index < 0 || index >= c->candidate_count) return -1;
  return tmq_loc_FindRefInSnapshotChainsOrTrail(c, trail, c->candidates[index], dir);
}

// The snapshot chains come first, the trail only when no chain holds the link. A result of 0 or
// more is a block index or a trail index, and the value alone does not tell which.
int tmq_loc_FindRefInSnapshotChainsOrTrail(const TmqLocChainsAhead* c, const TmqLocTrail& trail, const TmqLinkRef& r,
                                           int16_t dir) {
  const int16_t link = Low(r);
  const TmqLocChainSet& set = c->snapshot;
  for (int32_t b = 0; b < set.count; ++b) {
    const int at = tmq_loc_FindInChainBlock(&set.blocks[b], link, r.cell_id);
    if (at < 0) continue;
    // The first block with the link decides: -2 when its reversed flag equals dir, else the
    // block's index. Later blocks and the trail are not consulted.
    return set.blocks[b].entries[at].reversed == dir ? -2 : b;
  }
  for (int32_t i = 0; i < trail.count; ++i) {
    const TmqLinkRef& t = trail.refs[i];
    const uint32_t d = TravelOf(t);
    // Unlike in the chains, a trail link with the wrong direction is passed over and the search
    // goes on; kLocItemBoth matches either direction.
    if (t.cell_id == r.cell_id && Low(t) == link && (d == static_cast<uint32_t>(dir) || d == kLocItemBoth)) return i;
  }
  return -1;
}
