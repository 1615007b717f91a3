// Road chains ahead of a junction and the junction list, over drawn networks: a
// grid crossing, a Y junction and a roundabout entry; and the lookups over them.
#include "loc/match/chains_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "loc/engine/loc_state.h"
#include "loc/match/chain_lookups.h"
#include "loc/match/link_reader.h"

#ifdef NAVI_HAVE_MAPC
#include "drawn_paths.h"
#include "road_data_util.h"
#include "route_stand_in.h"

namespace {

using road_data::DrawnEngine;

struct Ahead {
  const DrawnEngine& net;
  std::unique_ptr<TmqLocChainsAhead> c = std::make_unique<TmqLocChainsAhead>();
  // Arriving at node `at` from node `from`.
  Ahead(const DrawnEngine& n, char from, char at) : net(n) {
    tmq_loc_ChainsAheadInit(c.get());
    const mapc::MapPoint p = net.set.at(at);
    TmqLocState s{};
    tmq_loc_UpdateLatScale(&s, p.x, p.y);
    c->units_x = s.units_per_metre_x;
    c->units_y = s.units_per_metre_y;
    const DrawnEngine::Link l = net.link(from, at);
    TmqLocLinkInfo info;
    int32_t none = 0;
    EXPECT_EQ(tmq_loc_ReadLinkShape(l.cell, static_cast<int16_t>(l.link), &info, 0, nullptr, &none), 0);
    const bool at_end = std::abs(info.end.x - p.x) + std::abs(info.end.y - p.y) <
                        std::abs(info.start.x - p.x) + std::abs(info.start.y - p.y);
    c->junction_rec = {at_end ? info.endNode : info.startNode, {p.x, p.y}, l.cell, static_cast<int16_t>(l.link)};
    c->current_cell = l.cell;
    c->current_link = static_cast<int16_t>(l.link);
    c->reference = {static_cast<uint32_t>(l.link), l.cell};
  }
  int Item(char a, char b) const {
    const DrawnEngine::Link l = net.link(a, b);
    return tmq_loc_FindJunctionItem(c.get(), static_cast<int16_t>(l.link), l.cell);
  }
  int Candidate(char a, char b) const {
    const DrawnEngine::Link l = net.link(a, b);
    for (int32_t i = 0; i < c->candidate_count; ++i)
      if (c->candidates[i].cell_id == l.cell && (c->candidates[i].code & 0xFFFF) == static_cast<uint32_t>(l.link))
        return i;
    return -1;
  }
};

using drawn_paths::kGrid;

// Arriving eastwards at the grid's middle crossing: three chains, one item for the
// road arrived by and one for each way on, with the side of each turn.
TEST(ChainsAhead, GridCrossingSidesAndLookups) {
  DrawnEngine net{drawn::DrawnMap(kGrid)};
  ASSERT_NE(net.engine, nullptr);
  Ahead a(net, 'd', 'e');
  ASSERT_EQ(tmq_loc_AnalyseChainsAhead(a.c.get()), 0);
  EXPECT_EQ(a.c->junction.count, 3);
  EXPECT_EQ(a.c->multi_chain, 1);
  struct Case {
    char from, to;
    int16_t side, branch_side;
    int angle_sign;
  } cases[] = {
      {'d', 'e', 0, 0, 0},   // the common part
      {'e', 'b', 1, 1, -1},  // north: left
      {'e', 'h', 2, 2, 1},   // south: right
      {'e', 'f', 0, 0, 0},   // straight on
  };
  for (const Case& k : cases) {
    const int i = a.Item(k.from, k.to);
    ASSERT_GE(i, 0) << k.from << k.to;
    const TmqLocJunctionItem& it = a.c->items[i];
    EXPECT_EQ(it.side, k.side) << k.from << k.to;
    EXPECT_EQ(it.branchSide, k.branch_side) << k.from << k.to;
    EXPECT_EQ((it.angle > 10) - (it.angle < -10), k.angle_sign) << k.from << k.to << " angle " << it.angle;
    EXPECT_GE(a.Candidate(k.from, k.to), 0) << k.from << k.to;
  }
  EXPECT_EQ(a.c->items[a.Item('d', 'e')].block, 0);
  // Chain lookups.
  const auto de = net.link('d', 'e'), ef = net.link('e', 'f'), eb = net.link('e', 'b');
  const TmqLocChainSet& set = a.c->junction;
  EXPECT_EQ(tmq_loc_InAllChains(set.blocks, set.count, static_cast<int16_t>(de.link), de.cell), 1);
  EXPECT_EQ(tmq_loc_InAllChains(set.blocks, set.count, static_cast<int16_t>(ef.link), ef.cell), 0);
  EXPECT_EQ(tmq_loc_ChainOrder(set.blocks, set.count, static_cast<int16_t>(de.link), de.cell,
                               static_cast<int16_t>(ef.link), ef.cell),
            1);
  EXPECT_GE(tmq_loc_FindCandidateBlockEnd(a.c.get(), a.Candidate('e', 'f')), 0);
  EXPECT_EQ(tmq_loc_FindCandidateBlockEnd(a.c.get(), -1), -1);
  EXPECT_GE(tmq_loc_FindJunctionItemDirected(a.c.get(), a.Candidate('e', 'b')), 0);
  // Right-angle branches turn more than 30 degrees; straight on does not.
  EXPECT_GE(tmq_loc_FindSharpJunctionItem(a.c.get(), a.Candidate('e', 'b')), 0);
  EXPECT_EQ(tmq_loc_FindSharpJunctionItem(a.c.get(), a.Candidate('e', 'f')), -1);
  // Followers of the current link: one block holds e-f, so it is marked once.
  EXPECT_EQ(tmq_loc_IsMarkedFollower(a.c.get(), static_cast<int16_t>(ef.link), ef.cell), 0);
  EXPECT_EQ(tmq_loc_MarkFollowerBlock(a.c.get(), static_cast<int16_t>(ef.link), ef.cell), 1);
  EXPECT_EQ(tmq_loc_MarkFollowerBlock(a.c.get(), static_cast<int16_t>(ef.link), ef.cell), 0);
  EXPECT_EQ(tmq_loc_IsMarkedFollower(a.c.get(), static_cast<int16_t>(ef.link), ef.cell), 1);
  EXPECT_EQ(tmq_loc_IsMarkedFollower(a.c.get(), static_cast<int16_t>(eb.link), eb.cell), 0);
  // The current link itself is no follower of itself.
  EXPECT_EQ(tmq_loc_MarkFollowerBlock(a.c.get(), static_cast<int16_t>(de.link), de.cell), 0);
  // The branch to the north leaves where the road arrived by ends: at e.
  int32_t x = 0, y = 0;
  const mapc::MapPoint e = net.set.at('e');
  EXPECT_EQ(tmq_loc_BranchEntryPoint(a.c.get(), a.Candidate('e', 'b'), &x, &y), 1);
  EXPECT_NEAR(x, e.x, 3);  // the stored shape's end point
  EXPECT_NEAR(y, e.y, 3);
  // The road arrived by is on every chain: no branch point.
  EXPECT_EQ(tmq_loc_BranchEntryPoint(a.c.get(), a.Candidate('d', 'e'), &x, &y), 0);

  // The same junction at the next fix: the list stays, only candidates are added.
  const int32_t items = a.c->item_count;
  const TmqLocJunctionItem first = a.c->items[0];
  a.c->candidate_count = 1;
  ASSERT_EQ(tmq_loc_AnalyseChainsAhead(a.c.get()), 0);
  EXPECT_EQ(a.c->item_count, items);
  EXPECT_EQ(a.c->items[0].ref.code, first.ref.code);
  EXPECT_GE(a.Candidate('e', 'h'), 0);

  // A form-10 flag still set (no link of form 10 ahead) with right-angle branches
  // becomes 2, and the motion-history test is skipped.
  Ahead f(net, 'd', 'e');
  f.c->form_ten_flag = 1;
  const double motion[] = {3, 3};
  f.c->motion = motion;
  f.c->motion_count = 2;
  ASSERT_EQ(tmq_loc_AnalyseChainsAhead(f.c.get()), 0);
  EXPECT_EQ(f.c->form_ten_flag, 2);
  EXPECT_EQ(f.c->match_param_a, 3);
}

// At a Y junction both arms lead on: the arm bending off to the right is a branch to
// the right, the arm running straight on is no turn.
TEST(ChainsAhead, YJunctionArms) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a---------------b---------------c
                     \
                      \
                       \
                        d-----------e
  )")};
  ASSERT_NE(net.engine, nullptr);
  Ahead a(net, 'a', 'b');
  ASSERT_EQ(tmq_loc_AnalyseChainsAhead(a.c.get()), 0);
  EXPECT_EQ(a.c->junction.count, 2);
  const int bc = a.Item('b', 'c'), bd = a.Item('b', 'd');
  ASSERT_GE(bc, 0);
  ASSERT_GE(bd, 0);
  EXPECT_EQ(a.c->items[bc].side, 0);
  EXPECT_EQ(a.c->items[bd].side, 2);
  EXPECT_GT(a.c->items[bd].angle, 10);
  EXPECT_EQ(a.c->items[bd].branchSide, 2);
  // Neither arm carries link attribute 3 or 4: no junction state.
  EXPECT_EQ(a.c->jstate.state, 0);
  EXPECT_EQ(tmq_loc_ClearJunctionIfNoBranch(a.c.get()), 0);
}

// Entering a one-way roundabout from the north: the only way on is round to the
// right, so the chains run on round the ring (the unbranched length widens the
// box) and fork at its exits; the link back to the entry is met only at the end of
// that walk. The motion history's turn relaxes the matcher.
TEST(ChainsAhead, RoundaboutEntryAndMotionTurn) {
  DrawnEngine net{drawn::DrawnMap(R"(
             a
             |
             |
             |
       b-----c-----d
       |           |
  e----f           g----h
       |           |
       i-----j-----k
  )",
                                  R"(
    | nodes | oneway |
    | cb    | yes    |
    | bf    | yes    |
    | fi    | yes    |
    | ij    | yes    |
    | jk    | yes    |
    | kg    | yes    |
    | gd    | yes    |
    | dc    | yes    |
  )")};
  ASSERT_NE(net.engine, nullptr);
  Ahead a(net, 'a', 'c');
  const double motion[] = {0, 0, 0, 2, 2, 1.5};
  a.c->motion = motion;
  a.c->motion_count = 6;
  a.c->search_radius = 30;
  ASSERT_EQ(tmq_loc_AnalyseChainsAhead(a.c.get()), 0);
  const int cb = a.Item('c', 'b');
  ASSERT_GE(cb, 0);
  EXPECT_EQ(a.c->items[cb].entry, 1);
  const int dc = a.Item('d', 'c');
  if (dc >= 0) {
    EXPECT_GT(a.c->items[dc].entry, 3);  // never straight from the entry against the one way
  }
  EXPECT_EQ(a.c->multi_chain, 1);
  EXPECT_GE(a.Item('f', 'e'), 0);  // an exit
  // The turn of 5.5 degrees over the newest steps: radii 60, parameters 1 and 0.
  EXPECT_EQ(a.c->search_radius, 60);
  EXPECT_EQ(a.c->second_radius, 60);
  EXPECT_EQ(a.c->match_param_a, 1);
  EXPECT_EQ(a.c->match_param_b, 0);
}

// A junction link of 20 m whose far node has a way on along the route: the chains
// grow from that way on; without the route they grow from the junction link.
TEST(ChainsAhead, ShortJunctionLinkGrowsFromItsRouteExit) {
  DrawnEngine net{drawn::DrawnMap(R"(
    a-----------b-c-----------d
                  |
                  |
                  e-----------f
  )")};
  ASSERT_NE(net.engine, nullptr);
  const auto bc = net.link('b', 'c'), ce = net.link('c', 'e');
  {
    Ahead a(net, 'c', 'b');
    ASSERT_GT(tmq_loc_BuildJunctionChains(a.c.get(), 200), 0);
    const TmqLocChainEntry& first = a.c->junction.blocks[0].entries[0];
    EXPECT_EQ(first.linkIndex, bc.link);
  }
  const RouteStandIn route{ce};
  Ahead a(net, 'c', 'b');
  ASSERT_GT(tmq_loc_BuildJunctionChains(a.c.get(), 200), 0);
  const TmqLocChainSet& set = a.c->junction;
  EXPECT_EQ(set.blocks[0].entries[0].linkIndex, ce.link);
  EXPECT_EQ(set.blocks[0].entries[0].cellId, ce.cell);
  // Grown onward from e: no chain runs back over the short link.
  for (int32_t b = 0; b < set.count; ++b)
    EXPECT_EQ(tmq_loc_BlockHasLink(bc.cell, static_cast<int16_t>(bc.link), &set.blocks[b]), 0) << b;
}

// Beyond a link entered with a turn of more than 90 degrees and longer than 20 m,
// the rest of the chain lies behind a sharp turn: its items carry branch side -1
// and no turn or offset; the sharp link keeps its own.
TEST(ChainsAhead, ItemsBeyondASharpTurnLoseTheirBranchFields) {
  DrawnEngine net{drawn::DrawnMap(R"(
  d--------c
            \
  a----------b-----e
  )")};
  ASSERT_NE(net.engine, nullptr);
  Ahead a(net, 'a', 'b');
  ASSERT_EQ(tmq_loc_AnalyseChainsAhead(a.c.get()), 0);
  const int bc = a.Item('b', 'c'), cd = a.Item('c', 'd'), be = a.Item('b', 'e');
  ASSERT_GE(bc, 0);
  ASSERT_GE(cd, 0);
  ASSERT_GE(be, 0);
  const TmqLocJunctionItem& sharp = a.c->items[bc];
  EXPECT_LT(sharp.angle, -90);  // a left turn back, more than a right angle
  EXPECT_EQ(sharp.side, 1);
  EXPECT_NE(sharp.branchTurn, 0);
  const TmqLocJunctionItem& behind = a.c->items[cd];
  EXPECT_EQ(behind.branchSide, -1);
  EXPECT_EQ(behind.branchTurn, 0);
  EXPECT_EQ(behind.branchOffset, 0);
  EXPECT_EQ(behind.block, sharp.block);
  EXPECT_EQ(behind.blockEnd, 1);
  // The straight way on keeps its fields.
  EXPECT_NE(a.c->items[be].branchSide, -1);
}

// Junction snapshots: a ring of the last three, and the chains grown from the
// oldest one near the vehicle as far as it drove since, plus 50 m.
TEST(ChainsAhead, SnapshotChainsReachAsFarAsTheDriveSince) {
  DrawnEngine net{drawn::DrawnMap(kGrid)};
  ASSERT_NE(net.engine, nullptr);
  Ahead a(net, 'd', 'e');
  TmqLocTrack history;
  tmq_loc_TrackInit(&history);
  a.c->history = &history;
  const mapc::MapPoint e = net.set.at('e'), f = net.set.at('f');
  a.c->position = {e.x, e.y};
  // Without a snapshot there is nothing to grow from.
  EXPECT_EQ(tmq_loc_BuildSnapshotChains(a.c.get()), 0);
  tmq_loc_TrackPush(&history, e.x, e.y, 0, 0, 0, false);
  ASSERT_EQ(tmq_loc_PushJunctionSnapshot(a.c.get()), 1);
  EXPECT_EQ(a.c->snapshots[0].history_index, history.writeIndex);
  EXPECT_EQ(a.c->snapshots[0].link, a.c->current_link);
  // At the junction itself: one link on from e on each way (the limit is 50 m).
  const auto longest = [&] {
    int most = 0;
    for (int32_t b = 0; b < a.c->snapshot.count; ++b) most = std::max<int>(most, a.c->snapshot.blocks[b].count);
    return most;
  };
  ASSERT_EQ(tmq_loc_BuildSnapshotChains(a.c.get()), 3);
  EXPECT_EQ(longest(), 2);
  // 120 m driven east to f since: the chains reach past the next crossing.
  for (int i = 1; i <= 12; ++i) tmq_loc_TrackPush(&history, e.x + (f.x - e.x) * i / 12, e.y, 0, 0, 0, false);
  a.c->position = {f.x, f.y};
  ASSERT_GT(tmq_loc_BuildSnapshotChains(a.c.get()), 3);
  EXPECT_GE(longest(), 3);
  // The candidate lookup finds the chains' links there, and tells the direction.
  const auto ef = net.link('e', 'f');
  a.c->candidates[0] = {static_cast<uint32_t>(ef.link), ef.cell};
  a.c->candidate_count = 1;
  TmqLocTrail trail{};
  const int hit = tmq_loc_FindInSnapshotChainsOrTrail(a.c.get(), trail, 0, 0);
  EXPECT_EQ(hit, -2);  // e-f is driven from its first point: its entry is not reversed
  EXPECT_GE(tmq_loc_FindInSnapshotChainsOrTrail(a.c.get(), trail, 0, 1), 0);
  // Far from the vehicle a snapshot is not used.
  a.c->position = {e.x + 40000, e.y};
  EXPECT_EQ(tmq_loc_BuildSnapshotChains(a.c.get()), 0);
  EXPECT_EQ(a.c->snapshot.count, 0);
  // A full ring drops its oldest.
  for (int i = 0; i < 3; ++i) {
    a.c->junction_rec.node = static_cast<int16_t>(100 + i);
    EXPECT_EQ(tmq_loc_PushJunctionSnapshot(a.c.get()), std::min(i + 2, kLocJunctionSnapshotMax));
  }
  EXPECT_EQ(a.c->snapshots[0].node, 100);
  EXPECT_EQ(a.c->snapshots[2].node, 102);
}

TEST(ChainsAhead, NoChainWithoutAReadableJunctionLink) {
  auto c = std::make_unique<TmqLocChainsAhead>();
  tmq_loc_ChainsAheadInit(c.get());
  c->junction_rec = {1, {0, 0}, 12345, 999};
  EXPECT_EQ(tmq_loc_AnalyseChainsAhead(c.get()), -1);
  EXPECT_EQ(c->candidate_count, 0);
  // Lookups over nothing.
  EXPECT_EQ(tmq_loc_InAllChains(c->junction.blocks, 0, 1, 1), 1);
  EXPECT_EQ(tmq_loc_ChainOrder(c->junction.blocks, 0, 1, 1, 2, 1), -1);
  int32_t x = 7, y = 7;
  EXPECT_EQ(tmq_loc_BranchEntryPoint(c.get(), 0, &x, &y), 0);
  EXPECT_EQ(x, 0);
}

}  // namespace

#endif  // NAVI_HAVE_MAPC
