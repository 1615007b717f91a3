// The landmark estimate of quickest car runs on drawn networks: its bounds
// never exceed the least cost, routes planned with it cost what they cost
// without it, it is left out where its costs do not hold, and a table worked
// out on one data set is never taken for another.
#include "rp/search/landmarks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rp/plan/leg_ends.h"
#include "rp/plan/leg_store.h"
#include "rp/search/search_run.h"

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "support/shared_data.h"

namespace {

using road_data::DrawnEngine;

struct Planner {
  TmqRpSearch search;
  TmqRouteStore store;
  enum Estimate { kLandmarks, kStraightLine, kNone };
  explicit Planner(uint32_t flags, bool landmarks = true) : Planner(flags, landmarks ? kLandmarks : kStraightLine) {}
  Planner(uint32_t flags, Estimate estimate) {
    tmq_rp_InitCostParams(&search.cost, flags);
    search.useLandmarks = estimate == kLandmarks;
    search.useEstimate = estimate != kNone;
    EXPECT_GT(tmq_rp_AllocNodePool(&search.storage, 8 << 20, flags), 0u);
    tmq_rp_InitRouteStore(&store, 3);
  }
};

// Streets on both sides of a cell border (longitude 113.25 lies between
// column a and column b), of several classes, some one-way.
drawn::DrawnMap town() {
  return drawn::DrawnMap(R"(
      a--------------------b--------------------c
      |                    |                    |
      d--------------------e--------------------f
      |                    |                    |
      g--------------------h--------------------i
  )",
                         R"(
      | nodes | name   | class     | oneway |
      | abc   | Top    | primary   | yes    |
      | def   | Centre |           |        |
      | ghi   | Bottom | trunk     | -1     |
      | adg   | West   |           |        |
      | beh   | Middle | secondary | yes    |
      | cfi   | East   | tertiary  |        |
  )")
      .at_origin(113.2498, 23.05);
}

// A leg end at each drawn node, on the link along its column.
TmqRpLegEnd at_node(const DrawnEngine& d, char node) {
  static const std::string kToward = "defabcdef";
  const DrawnEngine::Link l = d.link(node, kToward[static_cast<size_t>(node - 'a')]);
  const mapc::MapPoint p = d.set.at(node);
  return TmqRpLegEnd{l.cell, l.link, p.x, p.y};
}

// The landmark bound at every link end of a route planned without landmarks
// never exceeds what the route costs from there on (its cost less the link
// end's search cost, turns included); how many steps had a bound above 0.
int bounds_along(const TmqRpSearch& plain, const TmqRpLandmarks& lm, const TmqRpEndPlace& dest,
                 const TmqRpLegEnd& dest_end) {
  std::vector<const uint32_t*> targets;
  if (dest.atNode) {
    for (uint32_t r : lm.arriving(dest.nodeX, dest.nodeY)) targets.push_back(lm.row_at(r));
  } else {
    const int32_t at = lm.cell_index(dest_end.cellId);
    for (int32_t own : {dest.along, dest.against})
      if (const uint32_t* v = lm.row(at, own)) targets.push_back(v);
  }
  EXPECT_FALSE(targets.empty());
  int positive = 0;
  for (const TmqRpPathStep& step : plain.path) {
    const TmqSearchNode* node = tmq_rp_SearchNodeAt(const_cast<TmqSearchStorage*>(&plain.storage),
                                                    tmq_rp_FindSearchCell(&plain.storage, step.cellId), step.linkEnd);
    const uint32_t* v = lm.row(lm.cell_index(step.cellId), step.linkEnd);
    EXPECT_NE(node, nullptr);
    EXPECT_NE(v, nullptr) << "a link end the route drives is in the table";
    if (node == nullptr || v == nullptr) continue;
    const int64_t bound = tmq_rp_LandmarkBound(lm, v, targets.data(), static_cast<int32_t>(targets.size()));
    EXPECT_LE(bound, plain.reachedCost - int64_t{node->cost}) << "link end " << step.linkEnd;
    positive += bound > 0 ? 1 : 0;
  }
  return positive;
}

// Every ordered pair of the town's nodes: the bound along the route planned
// without landmarks never exceeds the rest of its cost, and the route planned
// with them costs the same (within the 1/128 both estimates may overshoot).
TEST(LandmarkEstimate, BoundsHoldAndRoutesCostTheSame) {
  DrawnEngine d(town());
  ASSERT_TRUE(d.engine);
  Planner with(kRpFlagFastest), without(kRpFlagFastest, false);
  int pairs = 0, steps = 0, positive = 0;
  for (char from = 'a'; from <= 'i'; ++from) {
    for (char to = 'a'; to <= 'i'; ++to) {
      if (from == to) continue;
      SCOPED_TRACE(std::string(1, from) + " to " + to);
      const std::vector<TmqRpLegEnd> pts = {at_node(d, from), at_node(d, to)};
      ASSERT_EQ(tmq_rp_PlanRoute(&without.search, &without.store, pts), 0);
      ASSERT_EQ(tmq_rp_PlanRoute(&with.search, &with.store, pts), 0);
      const int64_t plain = without.search.reachedCost, guided = with.search.reachedCost;
      EXPECT_LE(guided, plain + plain / 128 + 1);
      EXPECT_LE(plain, guided + guided / 128 + 1);
      const TmqRpLandmarks& lm = with.search.landmarks;
      ASSERT_EQ(lm.state, TmqRpLandmarks::kBuilt);
      TmqRpEndPlace t;
      ASSERT_EQ(tmq_rp_PlaceLegEnd(pts[1], &t), 0);
      ASSERT_TRUE(t.atNode);
      positive += bounds_along(without.search, lm, t, pts[1]);
      steps += static_cast<int>(without.search.path.size());
      ++pairs;
    }
  }
  EXPECT_EQ(pairs, 72);
  EXPECT_GT(positive, steps / 2) << "the bounds tell";
  EXPECT_EQ(with.search.landmarks.builds, 1);
  EXPECT_GE(with.search.landmarks.cellIds.size(), 2u) << "the table reaches across the border";
  EXPECT_EQ(without.search.landmarks.builds, 0);
}

// A town across a cell border (between columns a and b) with what makes turn
// costs matter: one-way streets, turn restrictions, a dead end, streets of
// several classes, a service road ik (a special link, kind 4) that the route
// from h to l turns into and out of, which together charge no turn, and a
// special link of kind 10 leaving f, where no turn between the other streets
// is charged.
drawn::DrawnMap turning_town() {
  return drawn::DrawnMap(R"(
      a--------------------b--------------------c
      |                    |                    |
      d--------------------e--------------------f----------g
      |                    |                    |
      h--------------------i--------------------j
                           |
                           k--------------------l
  )",
                         R"(
      | nodes | name    | class     | oneway | kind |
      | abc   | Top     | primary   | yes    |      |
      | def   | Centre  |           |        |      |
      | fg    | Ramp    | service   |        | 10   |
      | hij   | Bottom  | trunk     |        |      |
      | adh   | West    |           |        |      |
      | bei   | Middle  | secondary | -1     |      |
      | cfj   | East    | tertiary  |        |      |
      | ik    | Yard    | service   |        | 4    |
      | kl    | South   |           |        |      |
      no_right_turn a-b-e
      no_left_turn h-d-e
      only_straight_on i-e-b
  )")
      .at_origin(113.2498, 23.05);
}

// A leg end at a drawn node, on a street that leaves it without crossing the
// cell border.
TmqRpLegEnd at_any_node(const DrawnEngine& d, char node) {
  static const char kNeighbour[] = "dcbabcfdeilk";
  const char to = kNeighbour[node - 'a'];
  const DrawnEngine::Link l = d.link(node, to);
  const mapc::MapPoint p = d.set.at(node);
  return TmqRpLegEnd{l.cell, l.link, p.x, p.y};
}

// The drawn nodes a route passes, in order.
std::string route_nodes(const DrawnEngine& d, const TmqRouteStore& s) {
  std::string out;
  for (int32_t i = 0; i < s.linksUsed; ++i) {
    const TmqRouteLink& l = s.links[i];
    const TmqNodeRec n{l.nodeX, l.nodeY, 0, 0};
    for (char letter = 'a'; letter <= 'l'; ++letter)
      if (d.is(static_cast<int32_t>(l.cellId), n, letter) && (out.empty() || out.back() != letter)) out += letter;
  }
  return out;
}

// Every ordered pair of the town's nodes, and ends in the middle of some of
// its streets: the bound along the least-cost route (a search without an
// estimate) never exceeds the rest of its cost, turns included; the route
// planned with landmarks costs the same within the allowance and takes no
// forbidden turn.
TEST(LandmarkEstimate, TurnCostsInTheBoundsHoldOnOneWaysRestrictionsAndSpecialLinks) {
  DrawnEngine d(turning_town());
  ASSERT_TRUE(d.engine);
  Planner with(kRpFlagFastest), exact(kRpFlagFastest, Planner::kNone);
  std::vector<TmqRpLegEnd> ends;
  for (char n = 'a'; n <= 'l'; ++n) ends.push_back(at_any_node(d, n));
  for (const auto& [from, to] : {std::pair{'h', 'd'}, {'e', 'f'}, {'b', 'c'}, {'i', 'j'}, {'f', 'g'}, {'i', 'k'}, {'k', 'l'}}) {
    const DrawnEngine::Link l = d.link(from, to);
    const mapc::MapPoint p = d.set.at(from), q = d.set.at(to);
    ends.push_back(TmqRpLegEnd{l.cell, l.link, (p.x + q.x) / 2, (p.y + q.y) / 2});
  }
  int routes = 0, steps = 0, positive = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    for (size_t j = 0; j < ends.size(); ++j) {
      if (i == j) continue;
      SCOPED_TRACE(std::to_string(i) + " to " + std::to_string(j));
      const std::vector<TmqRpLegEnd> pts = {ends[i], ends[j]};
      const int32_t st = tmq_rp_PlanRoute(&exact.search, &exact.store, pts);
      ASSERT_EQ(tmq_rp_PlanRoute(&with.search, &with.store, pts), st);
      if (st != 0) continue;
      const int64_t least = exact.search.reachedCost, guided = with.search.reachedCost;
      EXPECT_LE(guided, least + least / 128 + 1);
      EXPECT_GE(guided, least);
      const std::string nodes = route_nodes(d, with.store);
      for (const char* turn : {"abe", "hde", "ied", "ief"}) EXPECT_EQ(nodes.find(turn), std::string::npos) << nodes;
      ASSERT_EQ(with.search.landmarks.state, TmqRpLandmarks::kBuilt);
      TmqRpEndPlace t;
      ASSERT_EQ(tmq_rp_PlaceLegEnd(pts[1], &t), 0);
      // A node on the cell border keeps the straight line: no bound to check.
      if (t.atNode && with.search.landmarks.on_border(t.nodeX, t.nodeY)) continue;
      positive += bounds_along(exact.search, with.search.landmarks, t, pts[1]);
      steps += static_cast<int>(exact.search.path.size());
      ++routes;
    }
  }
  EXPECT_GT(routes, 150) << "of " << ends.size() * (ends.size() - 1);
  EXPECT_GT(positive, steps / 2) << "the bounds tell";
  EXPECT_EQ(with.search.landmarks.builds, 1);
  EXPECT_GE(with.search.landmarks.cellIds.size(), 2u) << "the table reaches across the border";
}

// The table holds the turn costs of one side band: plans of the other band
// keep the straight line until the table has served long enough, and it is
// then built for their band. Their routes cost what the least-cost routes do.
TEST(LandmarkEstimate, OtherSideBandKeepsTheStraightLineUntilRebuilt) {
  DrawnEngine d(turning_town());
  ASSERT_TRUE(d.engine);
  Planner p(kRpFlagFastest), exact(kRpFlagFastest, Planner::kNone);
  exact.search.cost.turnSide = 1;
  const std::vector<TmqRpLegEnd> pts = {at_any_node(d, 'a'), at_any_node(d, 'l')};
  const auto plan_band_1 = [&]() {
    p.search.cost.turnSide = 1;
    ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, pts), 0);
    ASSERT_EQ(tmq_rp_PlanRoute(&exact.search, &exact.store, pts), 0);
    EXPECT_LE(p.search.reachedCost, exact.search.reachedCost + exact.search.reachedCost / 128 + 1);
    EXPECT_GE(p.search.reachedCost, exact.search.reachedCost);
  };
  ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, pts), 0);
  EXPECT_EQ(p.search.landmarks.turnSide, 0);
  const int32_t served = p.search.landmarks.runs;
  plan_band_1();
  EXPECT_EQ(p.search.landmarks.turnSide, 0);
  EXPECT_EQ(p.search.landmarks.runs, served) << "the band-0 table served no band-1 run";
  p.search.cost.turnSide = 0;
  for (int32_t i = 0; i < kRpLandmarkRebuildRuns; ++i) ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, pts), 0);
  plan_band_1();
  EXPECT_EQ(p.search.landmarks.turnSide, 1);
  EXPECT_EQ(p.search.landmarks.builds, 2);
  EXPECT_EQ(p.search.landmarks.runs, 1);
}

// Streets with a trap: the one-way street fg leads into gh, which has no
// way out, and ij can only be left by the one-way street jf. With `open`
// both streets are two-way.
drawn::DrawnMap trap_town(bool open) {
  const std::string oneway = open ? "" : "yes";
  return drawn::DrawnMap(R"(
      a---------b---------c
      |         |         |
      d---------e---------f---------g---------h
                          |
                i---------j
  )",
                         "| nodes | name | oneway |\n| abc | Top | |\n| adefc | Loop | |\n| be | Cross | |\n"
                         "| fg | Into | " + oneway + " |\n| gh | Trap | |\n| ij | Island | |\n| jf | Out | " + oneway +
                             " |\n");
}

TmqRpLegEnd on_street(const DrawnEngine& d, char node, char toward) {
  const DrawnEngine::Link l = d.link(node, toward);
  const mapc::MapPoint p = d.set.at(node);
  return TmqRpLegEnd{l.cell, l.link, p.x, p.y};
}

// Where no route leads, the table proves it without a search: the run ends
// at once with "no route", as the search without an estimate does after
// searching every street it can reach; where one does, the route is found.
TEST(LandmarkEstimate, NoRouteIsProvedWithoutASearch) {
  DrawnEngine d(trap_town(false));
  ASSERT_TRUE(d.engine);
  const struct {
    char from, from_toward, to, to_toward;
    bool route;
  } cases[] = {
      {'h', 'g', 'a', 'b', false},  // out of the trap
      {'g', 'h', 'e', 'b', false},
      {'a', 'b', 'i', 'j', false},  // into the island
      {'e', 'b', 'j', 'i', false},
      {'a', 'b', 'h', 'g', true},   // into the trap
      {'g', 'h', 'h', 'g', true},   // inside it
      {'i', 'j', 'a', 'b', true},   // out of the island
      {'j', 'i', 'i', 'j', true},
  };
  Planner with(kRpFlagFastest), exact(kRpFlagFastest, Planner::kNone);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.from) + " to " + c.to);
    const std::vector<TmqRpLegEnd> pts = {on_street(d, c.from, c.from_toward), on_street(d, c.to, c.to_toward)};
    const int32_t proofs = with.search.noRouteProofs;
    const int32_t st = tmq_rp_PlanRoute(&with.search, &with.store, pts);
    EXPECT_EQ(tmq_rp_PlanRoute(&exact.search, &exact.store, pts), st);
    if (c.route) {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(with.search.noRouteProofs, proofs);
      EXPECT_EQ(with.search.reachedCost, exact.search.reachedCost);
    } else {
      EXPECT_EQ(st, kRpNoRoute);
      EXPECT_EQ(with.search.noRouteProofs, proofs + 1) << "proved";
      EXPECT_EQ(with.search.nodesPopped, 0);
      EXPECT_GT(exact.search.nodesPopped, 0) << "the search without an estimate searched";
    }
  }
  EXPECT_EQ(with.search.landmarks.builds, 1);
}

// A turn restriction binds every plan the table holds for, so it proves no
// route where the one way in is a forbidden turn: the one-way street abc
// ends at c, and the turn from a at b into d is forbidden. With the turn
// allowed, the route is found.
TEST(LandmarkEstimate, ForbiddenTurnProvesNoRoute) {
  for (const bool forbidden : {true, false}) {
    SCOPED_TRACE(forbidden);
    DrawnEngine d(drawn::DrawnMap(R"(
      a---------b---------c
                |
                d
    )",
                                  std::string("| nodes | name | oneway |\n| abc | Top | yes |\n| bd | Side | |\n") +
                                      (forbidden ? "no_right_turn a-b-d\n" : "")));
    ASSERT_TRUE(d.engine);
    Planner with(kRpFlagFastest), exact(kRpFlagFastest, Planner::kNone);
    const std::vector<TmqRpLegEnd> pts = {on_street(d, 'a', 'b'), on_street(d, 'd', 'b')};
    const int32_t st = tmq_rp_PlanRoute(&with.search, &with.store, pts);
    EXPECT_EQ(tmq_rp_PlanRoute(&exact.search, &exact.store, pts), st);
    EXPECT_EQ(st, forbidden ? kRpNoRoute : 0);
    EXPECT_EQ(with.search.noRouteProofs, forbidden ? 1 : 0);
  }
}

// A table worked out where the trap has no way out proves nothing once the
// data set has one: the route out is found.
TEST(LandmarkEstimate, NoRouteProofOfAnotherDataSetIsNotTaken) {
  for (const int32_t runs : {1, kRpLandmarkRebuildRuns}) {
    SCOPED_TRACE(runs);
    Planner p(kRpFlagFastest);
    const auto plan = [&](bool open, int32_t times) {
      DrawnEngine d(trap_town(open));
      EXPECT_TRUE(d.engine);
      const std::vector<TmqRpLegEnd> pts = {on_street(d, 'h', 'g'), on_street(d, 'a', 'b')};
      int32_t st = 0;
      for (int32_t i = 0; i < times; ++i) st = tmq_rp_PlanRoute(&p.search, &p.store, pts);
      return st;
    };
    EXPECT_EQ(plan(false, runs), kRpNoRoute);
    EXPECT_EQ(p.search.noRouteProofs, runs);
    EXPECT_EQ(plan(true, 1), 0);
    EXPECT_EQ(plan(false, 1), kRpNoRoute);
    EXPECT_EQ(plan(true, 1), 0);
  }
}

// Streets closed to cars but open to lorries (vehicle class 4): the top
// street abc, the short way from a to c, and the side street eg, the one
// way into the yard gh.
drawn::DrawnMap lorry_town() {
  return drawn::DrawnMap(R"(
      a----b----c
      |         |
      d----e----f
           |
           g----h
  )",
                         "| nodes | name | access | hgv |\n| abc | Top | no | yes |\n| adefc | Loop | | |\n"
                         "| eg | Side | no | yes |\n| gh | Yard | | |\n");
}

// A table worked out for cars leaves the streets open only to lorries out,
// so it proves the yard out of a car's reach; a lorry's plan never takes it
// (its bounds and its proof do not hold there), and once it served long
// enough the table is built again with those streets, which serves both.
TEST(LandmarkEstimate, TableWithoutLorryStreetsServesNoLorry) {
  DrawnEngine d(lorry_town());
  ASSERT_TRUE(d.engine);
  constexpr uint32_t kLorry = 0x01000000u;
  ASSERT_TRUE(tmq_rp_VehicleClass4Open(kLorry));
  Planner p(kRpFlagFastest), car(kRpFlagFastest, Planner::kNone), lorry(kRpFlagFastest, Planner::kNone);
  lorry.search.rules.vehicleFlags = lorry.search.cost.vehicleFlags = kLorry;
  // From a on the loop's link ae: to the yard, and to c on the loop's link ec.
  const std::vector<TmqRpLegEnd> to_yard = {on_street(d, 'a', 'e'), on_street(d, 'h', 'g')};
  const std::vector<TmqRpLegEnd> across = {on_street(d, 'a', 'e'), on_street(d, 'c', 'e')};
  // Plans both legs as a car or a lorry; each costs what the search without
  // an estimate finds (within its 1/128), the yard out of a car's reach.
  const auto plan = [&](bool as_lorry) {
    p.search.rules.vehicleFlags = p.search.cost.vehicleFlags = as_lorry ? kLorry : 0;
    Planner& exact = as_lorry ? lorry : car;
    for (const auto* pts : {&to_yard, &across}) {
      const int32_t st = tmq_rp_PlanRoute(&p.search, &p.store, *pts);
      ASSERT_EQ(tmq_rp_PlanRoute(&exact.search, &exact.store, *pts), st);
      ASSERT_EQ(st, as_lorry || pts == &across ? 0 : kRpNoRoute);
      if (st != 0) continue;
      EXPECT_GE(p.search.reachedCost, exact.search.reachedCost);
      EXPECT_LE(p.search.reachedCost, exact.search.reachedCost + exact.search.reachedCost / 128 + 1);
    }
  };
  plan(false);
  EXPECT_EQ(p.search.noRouteProofs, 1) << "the yard is proved out of a car's reach";
  EXPECT_FALSE(p.search.landmarks.class4Open);
  const int32_t served = p.search.landmarks.runs;
  plan(true);
  EXPECT_EQ(p.search.noRouteProofs, 1);
  EXPECT_EQ(p.search.landmarks.runs, served) << "the car table served no lorry run";
  for (int32_t i = 0; i < kRpLandmarkRebuildRuns; ++i) plan(false);
  plan(true);
  EXPECT_EQ(p.search.landmarks.builds, 2);
  EXPECT_TRUE(p.search.landmarks.class4Open);
  EXPECT_GT(p.search.landmarks.runs, 0) << "the table with the lorry streets serves lorries";
  const int32_t runs = p.search.landmarks.runs;
  plan(false);
  EXPECT_EQ(p.search.landmarks.builds, 2) << "and cars";
  EXPECT_GT(p.search.landmarks.runs, runs);
}

// Plans whose link costs may fall below a plain quickest car plan's keep the
// straight-line estimate: the table is not even built.
TEST(LandmarkEstimate, LeftOutWhereItsCostsDoNotHold) {
  DrawnEngine d(town());
  ASSERT_TRUE(d.engine);
  const struct {
    const char* what;
    uint32_t flags;
    bool truck;
    bool preferred;
  } cases[] = {
      {"shortest distance", kRpFlagShortest, false, false},
      {"plain length", kRpFlagPlainLength, false, false},
      {"walking", kRpFlagWalk, false, false},
      {"quickest for a truck", kRpFlagFastest, true, false},
      {"quickest with a preferred link", kRpFlagFastest, false, true},
  };
  for (const auto& c : cases) {
    Planner p(c.flags);
    p.search.cost.truck = c.truck ? 1 : 0;
    if (c.preferred) {
      const DrawnEngine::Link l = d.link('e', 'f');
      p.search.marks.push_back({l.cell, l.link, kRpMarkPreferred, 2});
    }
    const int32_t st = tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a'), at_node(d, 'i')});
    EXPECT_EQ(st, 0) << c.what;
    EXPECT_EQ(p.search.landmarks.builds, 0) << c.what;
  }
  Planner quickest(kRpFlagFastest);
  EXPECT_EQ(tmq_rp_PlanRoute(&quickest.search, &quickest.store, {at_node(d, 'a'), at_node(d, 'i')}), 0);
  EXPECT_EQ(quickest.search.landmarks.builds, 1);
}

// A block of streets: the top street abc and the loop adefc, 100 m straight
// and 180 m round, the top street with the one-way rule given.
drawn::DrawnMap block_of_streets(const std::string& top_oneway) {
  return drawn::DrawnMap(R"(
      a----b----c
      |         |
      d----e----f
  )",
                         "| nodes | name | oneway |\n| abc | Top | " + top_oneway + " |\n| adefc | Loop | |\n");
}

int32_t route_length(const TmqRouteStore& s) {
  int32_t total = 0;
  for (int32_t i = 0; i < s.linksUsed; ++i) total += tmq_rp_LinkLength(s.links[i]);
  return total;
}

// One search plans on a data set and then on others with the same cells but
// other rules: the table of the first is never taken for the others. Served
// for long, it is built again for the new data set; served only briefly, the
// search keeps to the straight-line estimate from then on.
TEST(LandmarkEstimate, TableOfAnotherDataSetIsNotTaken) {
  for (const int32_t runs : {1, kRpLandmarkRebuildRuns}) {
    SCOPED_TRACE(runs);
    Planner p(kRpFlagFastest);
    const auto plan = [&](const char* oneway, int32_t times) {
      DrawnEngine d(block_of_streets(oneway));
      EXPECT_TRUE(d.engine);
      const std::vector<TmqRpLegEnd> pts = {
          TmqRpLegEnd{d.link('a', 'c').cell, d.link('a', 'c').link, d.set.at('a').x, d.set.at('a').y},
          TmqRpLegEnd{d.link('c', 'a').cell, d.link('c', 'a').link, d.set.at('c').x, d.set.at('c').y}};
      for (int32_t i = 0; i < times; ++i) EXPECT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, pts), 0) << oneway;
      return route_length(p.store);
    };
    EXPECT_NEAR(plan("", runs), 100, 2);
    EXPECT_EQ(p.search.landmarks.state, TmqRpLandmarks::kBuilt);
    EXPECT_NEAR(plan("-1", 1), 180, 2);
    EXPECT_NEAR(plan("", 1), 100, 2);
    EXPECT_NEAR(plan("-1", 1), 180, 2);
    if (runs < kRpLandmarkRebuildRuns) {
      EXPECT_EQ(p.search.landmarks.state, TmqRpLandmarks::kRefused);
      EXPECT_EQ(p.search.landmarks.builds, 1);
    } else {
      EXPECT_GE(p.search.landmarks.builds, 2);
    }
  }
}

// Quickest car routes between random road points of a compiled region cost
// the same with the landmark estimate as the least-cost routes of a search
// without an estimate (within the 1/128 the estimate may overshoot), and are
// found for the same pairs.
void compare_on_region(const mapc::MapModel& model, const std::string& tag, int pairs) {
  const std::string dir = road_data::compile_network(model, tag);
  engine_test::Engine engine(dir, 48 << 20);
  Planner with(kRpFlagFastest), without(kRpFlagFastest, Planner::kNone);
  ASSERT_GT(tmq_rp_AllocNodePool(&with.search.storage, 40 << 20, kRpFlagFastest), 0u);
  ASSERT_GT(tmq_rp_AllocNodePool(&without.search.storage, 40 << 20, kRpFlagFastest), 0u);
  std::mt19937 rng(20261220);
  const auto point = [&]() {
    const auto& r = model.roads[rng() % model.roads.size()];
    return r.points[rng() % r.points.size()];
  };
  int routes = 0;
  for (int i = 0; i < pairs; ++i) {
    const auto a = point(), b = point();
    TmqRpLegEnd o, d;
    if (tmq_rp_FindLegEnd(2, a.x, a.y, 0, 0, &o) != 0 || tmq_rp_FindLegEnd(2, b.x, b.y, 0, 0, &d) != 0) continue;
    const int32_t plain = tmq_rp_PlanRoute(&without.search, &without.store, {o, d});
    const int32_t guided = tmq_rp_PlanRoute(&with.search, &with.store, {o, d});
    ASSERT_EQ(guided, plain) << tag << " pair " << i;
    if (plain != 0) continue;
    const int64_t p = without.search.reachedCost, g = with.search.reachedCost;
    EXPECT_LE(g, p + p / 128 + 1) << tag << " pair " << i;
    EXPECT_LE(p, g) << tag << " pair " << i << ": no route is cheaper than the least-cost one";
    ++routes;
  }
  EXPECT_GT(routes, pairs / 2) << tag;
  EXPECT_EQ(with.search.landmarks.state, TmqRpLandmarks::kBuilt) << tag;
  EXPECT_GT(with.search.landmarks.runs, routes / 2) << tag << ": the table served the runs";
}

TEST(LandmarkEstimate, MonacoRoutesCostTheSame) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  compare_on_region(model, "lm_monaco", 300);
}

TEST(LandmarkEstimate, ShaTinRoutesCostTheSame) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  compare_on_region(model, "lm_shatin", 300);
}

}  // namespace
#endif
