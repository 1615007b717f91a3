// Long legs through the upper network levels: data sets compiled with the
// networks of levels 4 and 5, a leg that goes up to the coarse level and
// comes back down, and the stored route made of road-cell links that join
// end to end and obey the road cells' rules.
#include "rp/plan/level_chain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rp/plan/leg_calc.h"
#include "rp/plan/planner.h"

#ifdef NAVI_HAVE_MAPC
#include <random>

#include "dal/road_network/link_layout.h"
#include "engine_test_util.h"
#include "mapc/dataset_writer.h"
#include "road_data_util.h"
#include "route_graph.h"
#include "support/drawn_map.h"
#include "support/shared_data.h"
#include "util/geodesy.h"

namespace {

namespace fs = std::filesystem;

// A drawn map compiled with the coarse networks, opened in an engine.
struct CoarseEngine {
  mapc::SketchMap map;
  std::string dir;
  std::unique_ptr<engine_test::Engine> engine;

  explicit CoarseEngine(const drawn::DrawnMap& drawn, bool coarse = true)
      : map(drawn.parse()), dir(engine_test::fresh_dir(coarse ? "rp_chain_coarse" : "rp_chain_detailed")) {
    mapc::WriteOptions opt;
    opt.version = map.model.version;
    opt.road_network = true;
    opt.coarse_networks = coarse;
    mapc::CompileStats stats;
    std::string err;
    if (!mapc::compile_model(map.model, dir, opt, stats, err)) {
      ADD_FAILURE() << err;
      return;
    }
    engine = std::make_unique<engine_test::Engine>(dir, 8 << 20);
  }
  ~CoarseEngine() {
    engine.reset();
    fs::remove_all(dir);
  }
  TmqMapPoint at(char c) const {
    const auto it = map.nodes.find(c);
    EXPECT_NE(it, map.nodes.end()) << c;
    return it == map.nodes.end() ? TmqMapPoint{} : TmqMapPoint{it->second.x, it->second.y};
  }
};

struct Recorder {
  std::vector<int32_t> codes;
  static void record(void* self, int32_t code) { static_cast<Recorder*>(self)->codes.push_back(code); }
};

struct Planned {
  int32_t status = -1;
  int32_t strategy = 0;
  std::vector<int32_t> codes;
  std::vector<TmqRouteLink> links;
};

Planned plan(const TmqMapPoint& from, const TmqMapPoint& to, uint32_t flags, int32_t capacity_class = 0) {
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner p;
  EXPECT_EQ(tmq_rp_Init(&p, &store), 0);
  tmq_rp_SetCapacityClass(&p, capacity_class);
  Recorder rec;
  p.progress = &Recorder::record;
  p.progressContext = &rec;
  TmqRpRequest r;
  r.start = from;
  r.points = {to};
  r.preferenceFlags = flags;
  Planned out;
  out.status = tmq_rp_Plan(&p, &r);
  out.strategy = p.lastStrategy;
  out.codes = rec.codes;
  out.links.assign(store.links.begin(), store.links.begin() + store.linksUsed);
  return out;
}

int64_t metres(const std::vector<TmqRouteLink>& links) {
  int64_t m = 0;
  for (const TmqRouteLink& l : links) m += tmq_rp_LinkLength(l);
  return m;
}

// Every stored link lies in a road cell, and each starts where the one before
// it ended (the node it was left at): the route is drivable end to end.
void expect_joined_road_links(const std::vector<TmqRouteLink>& links) {
  ASSERT_FALSE(links.empty());
  for (size_t i = 0; i < links.size(); ++i) {
    const TmqRouteLink& l = links[i];
    const int level = tmq_dal_get_cell_level(static_cast<int32_t>(l.cellId));
    EXPECT_TRUE(level == 1 || level == 2) << "link " << i << " in a cell of level " << level;
    if (i == 0) continue;
    TmqRpCell cell;
    ASSERT_EQ(tmq_rp_LoadRoutingCell(static_cast<int32_t>(l.cellId), 0, &cell), 0);
    // The link's other node: where it started.
    int32_t start_x = 0, start_y = 0;
    bool found = false;
    for (int32_t e = 1; e <= tmq_rp_CellLinkEndCount(cell) && !found; ++e) {
      TmqRpLinkEnd end;
      TmqNodeRec rec;
      if (!tmq_rp_CellLinkEnd(cell, e, &end) || end.link != l.linkIndex || end.endNode != l.nodeIndex) continue;
      if (tmq_rp_CellNode(cell, end.startNode, &rec)) start_x = rec.x, start_y = rec.y, found = true;
    }
    tmq_rp_ReleaseRoutingCell(&cell);
    ASSERT_TRUE(found) << "link " << i;
    EXPECT_TRUE(tmq_rp_SamePlace(start_x, start_y, links[i - 1].nodeX, links[i - 1].nodeY)) << "link " << i;
  }
}

// A motorway of about 140 km between two towns; each end of the leg lies on
// a side street, and a slower secondary road runs beside the motorway. The
// leg goes to level 4: up from a over b, along the motorway, down over c to
// e; the stored route is the detailed network's quickest route.
//   a--b=====...=====c--e
//      |             |
//      f-----...-----g
const char* const kMotorwayDrawing = R"(
      a--b----------------------------------------------c--e
         |                                              |
         f----------------------------------------------g
  )";
const char* const kMotorwayRoads =
    "| nodes | name | class |\n| ab | West Street | residential |\n| bc | Motorway | motorway |\n"
    "| ce | East Street | residential |\n| bfgc | Old Road | secondary |\n";

drawn::DrawnMap motorway_map(const char* roads = kMotorwayRoads) {
  drawn::Options opt;
  opt.metres_x = 3000;
  opt.metres_y = 3000;
  return drawn::DrawnMap(kMotorwayDrawing, roads, opt);
}

TEST(LevelChain, LongLegGoesUpToLevelFourAndComesDown) {
  const struct {
    uint32_t flags;
    const char* what;
  } cases[] = {{kRpFlagFastest, "quickest"}, {kRpFlagPlainLength, "shortest distance"}};
  int64_t coarse_metres[2] = {0, 0};
  {
    CoarseEngine d(motorway_map());
    ASSERT_TRUE(d.engine);
    for (size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(cases[k].what);
      const Planned r = plan(d.at('a'), d.at('e'), cases[k].flags);
      ASSERT_EQ(r.status, 0);
      EXPECT_EQ(r.strategy, kRpStrategyLevel4);
      EXPECT_EQ(r.codes, (std::vector<int32_t>{1, 3, 9, 6, 8, 5, 4, 2}));
      expect_joined_road_links(r.links);
      // The route ends where the leg does and drives the motorway (the old
      // road is some 6 km longer).
      EXPECT_TRUE(tmq_rp_SamePlace(r.links.back().nodeX, r.links.back().nodeY, d.at('e').x, d.at('e').y));
      coarse_metres[k] = metres(r.links);
      EXPECT_LT(static_cast<double>(coarse_metres[k]),
                tmq_geo_MapDistance(d.at('a').x, d.at('a').y, d.at('e').x, d.at('e').y) + 1000);
    }
  }
  // The same legs on data without coarse networks run on the detailed
  // network alone, and drive as far.
  CoarseEngine flat(motorway_map(), false);
  ASSERT_TRUE(flat.engine);
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(cases[k].what);
    const Planned r = plan(flat.at('a'), flat.at('e'), cases[k].flags);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.strategy, kRpStrategyDetailed);
    EXPECT_NEAR(static_cast<double>(coarse_metres[k]), static_cast<double>(metres(r.links)), 50.0);
  }
}

// A leg of some 630 km in memory class 2 goes through level 5: up to level 4,
// over level 5 and down by level 4, with the stage codes of each run.
TEST(LevelChain, VeryLongLegGoesThroughLevelFive) {
  drawn::Options opt;
  opt.metres_x = 10000;
  opt.metres_y = 10000;
  CoarseEngine d(drawn::DrawnMap(R"(
      a--b------------------------------------------------------c--e
         |                                                      |
         f------------------------------------------------------g
  )",
                                 kMotorwayRoads, opt));
  ASSERT_TRUE(d.engine);
  const Planned r = plan(d.at('a'), d.at('e'), kRpFlagFastest, 2);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.strategy, kRpStrategyLevel5);
  EXPECT_EQ(r.codes, (std::vector<int32_t>{1, 3, 9, 6, 8, 7, 5, 4, 2}));
  expect_joined_road_links(r.links);
  EXPECT_TRUE(tmq_rp_SamePlace(r.links.back().nodeX, r.links.back().nodeY, d.at('e').x, d.at('e').y));
}

// A one-way motorway the leg would have to drive against: the level-4 run
// keeps to the one-way rule as the detailed run does, and the leg takes the
// old road.
TEST(LevelChain, OneWayCoarseLinkIsNotDrivenAgainst) {
  const char* roads =
      "| nodes | name | class | oneway |\n| ab | West Street | residential | |\n"
      "| cb | Motorway | motorway | yes |\n| ce | East Street | residential | |\n"
      "| bfgc | Old Road | secondary | |\n";
  CoarseEngine d(motorway_map(roads));
  ASSERT_TRUE(d.engine);
  const Planned r = plan(d.at('a'), d.at('e'), kRpFlagFastest);
  ASSERT_EQ(r.status, 0);
  expect_joined_road_links(r.links);
  const double straight = tmq_geo_MapDistance(d.at('a').x, d.at('a').y, d.at('e').x, d.at('e').y);
  EXPECT_GT(static_cast<double>(metres(r.links)), straight + 5000);  // down to f and back up from g
}

// A restriction at the motorway's end, on the road cells only: the coarse
// level cannot see it, so the path it gives breaks the rule; that path is
// refused and the leg is found on the detailed network.
TEST(LevelChain, PathBreakingATurnRestrictionIsRefused) {
  std::string roads = std::string(kMotorwayRoads) + "no_left_turn b-c-e\nno_straight_on b-c-e\n";
  CoarseEngine d(motorway_map(roads.c_str()));
  ASSERT_TRUE(d.engine);
  const Planned r = plan(d.at('a'), d.at('e'), kRpFlagFastest);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.strategy, kRpStrategyDetailed);
  expect_joined_road_links(r.links);
}

// The expansion of a coarse link end: driven along, its road-cell link ends
// in order; driven against, the reverse chain, each link end the other way.
TEST(LevelChain, CoarseStepExpandsIntoRoadCellLinkEnds) {
  // A one-way trunk road in the motorway's place: ignoring the rules never
  // opens a fast road (a motorway's links carry the fast-road mark).
  CoarseEngine d(motorway_map(
      "| nodes | name | class | oneway |\n| ab | West Street | residential | no |\n| bc | Motorway | trunk | yes |\n"
      "| ce | East Street | residential | no |\n| bfgc | Old Road | secondary | no |\n"));
  ASSERT_TRUE(d.engine);
  TmqRpAreaTable t;
  tmq_rp_ResetAreaTable(&t, 20, 0);
  TmqRpEntryList list;
  const TmqMapPoint a = d.at('a'), e = d.at('e');
  ASSERT_EQ(tmq_rp_CollectEntryPoints(&t, 0, 4, 3, a.x, a.y, e.x, e.y, &list), 0);
  ASSERT_FALSE(list.entries.empty());
  const TmqRpEntryPoint& entry = list.entries.front();
  std::vector<TmqRpPathStep> along, back;
  ASSERT_EQ(tmq_rp_ExpandCoarseStep({entry.cellId, entry.own}, &along), 0);
  ASSERT_FALSE(along.empty());
  // The other link end of the same coarse link.
  TmqRpCell cell;
  ASSERT_EQ(tmq_rp_LoadRoutingCell(entry.cellId, 0, &cell), 0);
  int32_t other = 0;
  for (int32_t i = 1; i <= tmq_rp_CellLinkEndCount(cell); ++i) {
    TmqRpLinkEnd x;
    if (tmq_rp_CellLinkEnd(cell, i, &x) && x.link == entry.link && i != entry.own) other = i;
  }
  tmq_rp_ReleaseRoutingCell(&cell);
  ASSERT_NE(other, 0);
  ASSERT_EQ(tmq_rp_ExpandCoarseStep({entry.cellId, other}, &back), 0);
  ASSERT_EQ(back.size(), along.size());
  // The road is one way: its chain driven back breaks the rule at once, and
  // joins when the rules are ignored.
  TmqRpSearch s;
  tmq_rp_InitCostParams(&s.cost, kRpFlagPlainLength);
  EXPECT_EQ(tmq_rp_FirstBrokenStep(s, along), -1);
  EXPECT_EQ(tmq_rp_FirstBrokenStep(s, back), 0);
  s.cost.requestFlags |= kRpFlagIgnoreRules;
  EXPECT_EQ(tmq_rp_FirstBrokenStep(s, back), -1);
  // The chain read backwards is the same links.
  for (size_t i = 0; i < along.size(); ++i) {
    const TmqRpPathStep& f = along[i];
    const TmqRpPathStep& b = back[back.size() - 1 - i];
    EXPECT_EQ(f.cellId, b.cellId);
    TmqRpCell c;
    ASSERT_EQ(tmq_rp_LoadRoutingCell(f.cellId, 0, &c), 0);
    TmqRpLinkEnd fe, be;
    ASSERT_TRUE(tmq_rp_CellLinkEnd(c, f.linkEnd, &fe));
    ASSERT_TRUE(tmq_rp_CellLinkEnd(c, b.linkEnd, &be));
    tmq_rp_ReleaseRoutingCell(&c);
    EXPECT_EQ(fe.link, be.link);
    EXPECT_NE(fe.against, be.against);
  }
  // Out of order, the steps no longer join.
  if (along.size() >= 2) {
    std::vector<TmqRpPathStep> swapped = along;
    std::swap(swapped[0], swapped[1]);
    EXPECT_GE(tmq_rp_FirstBrokenStep(s, swapped), 0);
  }
}

// One leg planned by the given strategy alone, as the leg calculation runs
// it, with the origin and destination areas of the level chain set to
// `area` map units each way: 0 and the leg's cost and links, or a status.
struct LegResult {
  int32_t status = -1;
  int64_t cost = 0;
  std::vector<TmqRouteLink> links;
};
LegResult plan_leg(int32_t strategy, TmqMapPoint from, TmqMapPoint to, int32_t area) {
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner p;
  EXPECT_EQ(tmq_rp_Init(&p, &store), 0);
  TmqRpRequest r;
  r.start = from;
  r.points = {to};
  r.preferenceFlags = kRpFlagFastest;
  LegResult out;
  EXPECT_EQ(tmq_rp_CopyRequest(&p, &r), 0);
  EXPECT_GT(tmq_rp_AllocNodePool(&p.search.storage, p.heapBytes, r.preferenceFlags), 0u);
  tmq_rp_SetPlanCosts(&p, r.preferenceFlags);
  tmq_rp_SetTripPenalty(&p.search.cost, from.x, from.y, to.x, to.y);
  tmq_rp_BeginStagedRoute(&store, r.preferenceFlags);
  tmq_rp_ResetAreaTable(&p.areas, p.factor, 0);
  tmq_rp_SetArea(&p.areas, 3, area, area);
  tmq_rp_SetArea(&p.areas, 4, area, area);
  out.status = strategy == kRpStrategyDetailed ? tmq_rp_SearchLeg(&p, 0, from, to)
                                               : tmq_rp_SearchLegAlt(&p, strategy, 0, from, to);
  out.cost = p.search.reachedCost;
  out.links.assign(store.stageLinks.begin(), store.stageLinks.begin() + store.stageLinksUsed);
  tmq_rp_FreeNodePool(&p.search.storage);
  return out;
}

// Sha Tin compiled with the coarse networks: legs of 2.5 km and more (the extract spans about 4 km) through
// level 4 between random road nodes, against the same legs on the detailed
// network. Every leg the chain finds is made of road-cell links that join end
// to end, is never cheaper than the detailed search's route (beyond its
// estimate's 1/128) and costs at most twice as much.
TEST(LevelChain, ShaTinLegsThroughLevelFour) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, rs, err)) << err;
  const std::string dir = engine_test::fresh_dir("rp_chain_shatin");
  {
    mapc::WriteOptions opt;
    opt.version = model.version;
    opt.road_network = true;
    opt.coarse_networks = true;
    mapc::CompileStats stats;
    ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
  }
  engine_test::Engine engine(dir, 48 << 20);
  route_graph::Graph g;
  ASSERT_NO_FATAL_FAILURE(route_graph::read_graph(
      model, [](const uint8_t* net) { return int64_t{net_entry::length(net)}; }, &g));
  const std::vector<int32_t> nodes = g.ends();
  ASSERT_GT(nodes.size(), 100u);
  std::mt19937 rng(20261219);
  std::uniform_int_distribution<size_t> pick(0, nodes.size() - 1);
  int tried = 0, found = 0, close = 0;
  const int32_t area = 20000;  // about 600 m
  for (int draws = 0; tried < 60 && draws < 100000; ++draws) {
    const int32_t a = nodes[pick(rng)], b = nodes[pick(rng)];
    const TmqMapPoint from{g.at[a].x, g.at[a].y}, to{g.at[b].x, g.at[b].y};
    if (tmq_geo_MapDistance(from.x, from.y, to.x, to.y) < 2500) continue;
    const LegResult flat = plan_leg(kRpStrategyDetailed, from, to, area);
    if (flat.status != 0) continue;
    ++tried;
    const LegResult up = plan_leg(kRpStrategyLevel4, from, to, area);
    if (up.status != 0) continue;
    ++found;
    SCOPED_TRACE("pair " + std::to_string(tried));
    expect_joined_road_links(up.links);
    EXPECT_GE(up.cost, flat.cost - flat.cost / 128 - 1);
    EXPECT_LE(up.cost, 2 * flat.cost);
    if (up.cost * 10 <= flat.cost * 11) ++close;
  }
  EXPECT_GT(tried, 20);
  EXPECT_GT(found, tried / 2);
  // Legs this short in a town are no use of the upper level: a third of them
  // come out as cheap as the detailed route, the rest 30-65% dearer.
  EXPECT_GT(close, found / 5);
  fs::remove_all(dir);
}

}  // namespace
#endif
