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
  explicit Planner(uint32_t flags, bool landmarks = true) {
    tmq_rp_InitCostParams(&search.cost, flags);
    search.useLandmarks = landmarks;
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

// Every ordered pair of the town's nodes: the bound from the origin's row
// never exceeds the route's cost without landmarks, and the route planned
// with them costs the same (within the 1/128 both estimates may overshoot).
TEST(LandmarkEstimate, BoundsHoldAndRoutesCostTheSame) {
  DrawnEngine d(town());
  ASSERT_TRUE(d.engine);
  Planner with(kRpFlagFastest), without(kRpFlagFastest, false);
  int pairs = 0, positive = 0;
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
      // The bound at the origin's node towards the destination's node.
      const TmqRpLandmarks& lm = with.search.landmarks;
      ASSERT_EQ(lm.state, TmqRpLandmarks::kBuilt);
      TmqRpEndPlace o, t;
      ASSERT_EQ(tmq_rp_PlaceLegEnd(pts[0], &o), 0);
      ASSERT_EQ(tmq_rp_PlaceLegEnd(pts[1], &t), 0);
      ASSERT_TRUE(o.atNode && t.atNode);
      const uint32_t* v = lm.row(lm.cell_index(pts[0].cellId), o.node);
      const uint32_t* target = lm.row(lm.cell_index(pts[1].cellId), t.node);
      ASSERT_NE(v, nullptr);
      ASSERT_NE(target, nullptr);
      const int64_t bound = tmq_rp_LandmarkBound(lm, v, &target, 1);
      EXPECT_LE(bound, plain);
      positive += bound > 0 ? 1 : 0;
      ++pairs;
    }
  }
  EXPECT_EQ(pairs, 72);
  EXPECT_GT(positive, pairs / 2) << "the bounds tell";
  EXPECT_EQ(with.search.landmarks.builds, 1);
  EXPECT_GE(with.search.landmarks.cellIds.size(), 2u) << "the table reaches across the border";
  EXPECT_EQ(without.search.landmarks.builds, 0);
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
// the same with the landmark estimate as without it (within the 1/128 both
// estimates may overshoot), and find a route for the same pairs.
void compare_on_region(const mapc::MapModel& model, const std::string& tag, int pairs) {
  const std::string dir = road_data::compile_network(model, tag);
  engine_test::Engine engine(dir, 48 << 20);
  Planner with(kRpFlagFastest), without(kRpFlagFastest, false);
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
    EXPECT_LE(p, g + g / 128 + 1) << tag << " pair " << i;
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
