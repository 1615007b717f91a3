// The route search over drawn road networks: one-way streets, turn costs,
// leg ends on nodes and on links, cell-border crossings, several legs, and a
// failed leg that must leave the stored route as it was.
#include "rp/plan/leg_store.h"
#include "rp/plan/leg_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/car_reach_marks.h"
#include "rp/plan/planner.h"
#include "rp/search/search_run.h"

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"
#include "support/drawn_map.h"

namespace {

using road_data::DrawnEngine;

// A search set up for one plan.
struct Planner {
  TmqRpSearch search;
  TmqRouteStore store;
  explicit Planner(uint32_t flags, int32_t waypoints = 3) {
    tmq_rp_InitCostParams(&search.cost, flags);
    EXPECT_GT(tmq_rp_AllocNodePool(&search.storage, 8 << 20, flags), 0u);
    tmq_rp_InitRouteStore(&store, waypoints);
  }
};

// A leg end at a drawn node, on the link from `node` to `toward`.
TmqRpLegEnd at_node(const DrawnEngine& d, char node, char toward) {
  const DrawnEngine::Link l = d.link(node, toward);
  const mapc::MapPoint p = d.set.at(node);
  return TmqRpLegEnd{l.cell, l.link, p.x, p.y};
}

// The drawn nodes the route passes, in order ('*' for border nodes dropped),
// each leg after a '|'.
std::string route_nodes(const DrawnEngine& d, const TmqRouteStore& s) {
  std::string out;
  for (int32_t i = 0; i < s.head.segmentCount; ++i) {
    if (i > 0) out += '|';
    const TmqRouteSegment& seg = s.segments[i];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) {
      const TmqRouteLink& l = s.links[seg.firstLink + k];
      TmqNodeRec n{l.nodeX, l.nodeY, 0, 0};
      for (const auto& [letter, unused] : d.set.map.nodes) {
        (void)unused;
        if (d.is(static_cast<int32_t>(l.cellId), n, letter)) out += letter;
      }
    }
  }
  return out;
}

int32_t route_length(const TmqRouteStore& s) {
  int32_t total = 0;
  for (int32_t i = 0; i < s.linksUsed; ++i) total += tmq_rp_LinkLength(s.links[i]);
  return total;
}

// A block of streets: the top street abc and the loop adefc, one link each,
// 100 m straight and 180 m round, the top street with the one-way rule given.
drawn::DrawnMap block_of_streets(const std::string& top_oneway) {
  return drawn::DrawnMap(R"(
      a----b----c
      |         |
      d----e----f
  )",
                         "| nodes | name | oneway |\n| abc | Top | " + top_oneway + " |\n| adefc | Loop | |\n");
}

// One-way rules change which way round the block the route goes.
TEST(RouteSearch, OneWayStreets) {
  const struct {
    const char* what;
    const char* abc;  // one-way rule of the top street
    char from, to;
    int32_t metres;
  } cases[] = {
      {"two-way: straight along the top", "", 'a', 'c', 100},
      {"top street one-way against: round the block", "-1", 'a', 'c', 180},
      {"top street one-way along: taken", "yes", 'a', 'c', 100},
      {"one-way along, the other way: round the block", "yes", 'c', 'a', 180},
      {"one-way against, the other way: taken", "-1", 'c', 'a', 100},
  };
  for (const auto& c : cases) {
    DrawnEngine d(block_of_streets(c.abc));
    ASSERT_TRUE(d.engine) << c.what;
    Planner p(kRpFlagPlainLength);
    const std::vector<TmqRpLegEnd> pts = {at_node(d, c.from, c.to), at_node(d, c.to, c.from)};
    ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, pts), 0) << c.what;
    EXPECT_EQ(p.store.linksUsed, 1) << c.what;
    EXPECT_NEAR(route_length(p.store), c.metres, 2) << c.what;
    EXPECT_EQ(route_nodes(d, p.store), std::string(1, c.to)) << c.what;
  }
}

// One search plans on a data set and then on another with the same cells but
// other rules: the cells' tables kept from the first are read afresh, and
// kept again for the next plan on the second.
TEST(RouteSearch, KeptCellTablesFollowTheDataSet) {
  Planner p(kRpFlagPlainLength);
  const auto plan = [&](const char* oneway) {
    DrawnEngine d(block_of_streets(oneway));
    EXPECT_TRUE(d.engine);
    const std::vector<TmqRpLegEnd> pts = {at_node(d, 'a', 'c'), at_node(d, 'c', 'a')};
    EXPECT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, pts), 0) << oneway;
    const int32_t first = route_length(p.store), reads = p.search.cellTables.reads;
    EXPECT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, pts), 0) << oneway;
    EXPECT_EQ(route_length(p.store), first) << oneway;
    EXPECT_EQ(p.search.cellTables.reads, reads) << oneway << ": the second plan reads no table again";
    return first;
  };
  EXPECT_NEAR(plan(""), 100, 2);
  const int32_t reads = p.search.cellTables.reads;
  EXPECT_NEAR(plan("-1"), 180, 2);
  EXPECT_GT(p.search.cellTables.reads, reads);
  EXPECT_NEAR(plan("yes"), 100, 2);
}

// The same with the byte check off, so that the network blocks' contents
// stamps alone decide whether kept tables still hold: a data set opened anew
// (a new engine, most likely over the same memory) and blocks evicted and
// filled again (at the same places, with the same bytes) are read afresh;
// tables kept while the blocks stay are taken again. With the check on, no
// stamp matches other bytes.
TEST(RouteSearch, KeptCellTablesFollowTheBlocksContentsStamps) {
  for (const bool check : {false, true}) {
    SCOPED_TRACE(check ? "byte check on" : "byte check off");
    Planner p(kRpFlagPlainLength);
    p.search.cellTables.checkStamps = check;
    // Plans the route a-c twice: its length, and whether the first plan read
    // tables afresh and the second none.
    const auto plan_twice = [&](const DrawnEngine& d, const char* oneway) {
      const std::vector<TmqRpLegEnd> pts = {at_node(d, 'a', 'c'), at_node(d, 'c', 'a')};
      const int32_t reads = p.search.cellTables.reads;
      EXPECT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, pts), 0) << oneway;
      const int32_t metres = route_length(p.store), first_reads = p.search.cellTables.reads;
      EXPECT_GT(first_reads, reads) << oneway << ": read afresh";
      EXPECT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, pts), 0) << oneway;
      EXPECT_EQ(route_length(p.store), metres) << oneway;
      EXPECT_EQ(p.search.cellTables.reads, first_reads) << oneway << ": blocks that stayed keep their tables";
      return metres;
    };
    for (const char* oneway : {"", "-1", "yes", "-1"}) {
      DrawnEngine d(block_of_streets(oneway));
      ASSERT_TRUE(d.engine);
      EXPECT_NEAR(plan_twice(d, oneway), std::string(oneway) == "-1" ? 180 : 100, 2) << oneway;
    }
    DrawnEngine d(block_of_streets("yes"));
    ASSERT_TRUE(d.engine);
    EXPECT_NEAR(plan_twice(d, "yes"), 100, 2);
    tmq_dal_make_room(&d.engine->work->cache, 1 << 30);  // every block not held gives way
    EXPECT_NEAR(plan_twice(d, "yes"), 100, 2);
    EXPECT_EQ(p.search.cellTables.staleStamps, 0);
  }
}

// The quickest route weighs a link by its own speed, not by its highway value:
// a straight 310 m slip road at 50 km/h (22.3 s) loses to a 430 m trunk road
// round it at 80 km/h (19.4 s), and so does a living street, or a main road
// with a limit of its own; at the trunk road's speed the straight way wins.
TEST(RouteSearch, QuickestRouteWeighsALinkByItsOwnSpeed) {
  const char* drawing = R"(
      a------------------------------b
      |                              |
      |                              |
      d------------------------------e
  )";
  const struct {
    const char* what;
    const char* top;  // class and speed of the straight way
    int32_t metres;   // 310 straight, 430 round
  } cases[] = {
      {"slip road at its default speed", "motorway_link | ", 430},
      {"living street", "living_street | ", 430},
      {"primary road limited to 30 km/h", "primary | 30", 430},
      {"slip road at 80 km/h", "motorway_link | 80", 310},
      {"trunk road", "trunk | ", 310},
  };
  for (const auto& c : cases) {
    const std::string table = std::string("| nodes | name | class | speed |\n| ab | Top | ") + c.top +
                              " |\n| adeb | Round | trunk | 80 |\n";
    DrawnEngine d(drawn::DrawnMap(drawing, table));
    ASSERT_TRUE(d.engine) << c.what;
    Planner p(kRpFlagFastest);
    const std::vector<TmqRpLegEnd> pts = {at_node(d, 'a', 'b'), at_node(d, 'b', 'a')};
    ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, pts), 0) << c.what;
    EXPECT_NEAR(route_length(p.store), c.metres, 3) << c.what;
  }
}

// The costs a search keeps across plans hold for the cost parameters they
// were worked out with: one search planning with changing parameters finds
// the routes a fresh search finds with each.
TEST(RouteSearch, KeptCostsFollowTheCostParameters) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a--------------c---------------b
      |              |               |
      |              |               |
      d--------------h---------------e
  )",
                                "| nodes | name | class | speed |\n| acb | Top | motorway_link | |\n"
                                "| adheb | Round | trunk | 80 |\n| ch | Middle | residential | |\n"));
  ASSERT_TRUE(d.engine);
  const struct {
    const char* what;
    uint32_t flags;
    int16_t turnSide;
  } cases[] = {
      {"quickest", kRpFlagFastest, 0},
      {"plain length", kRpFlagPlainLength, 0},
      {"quickest again", kRpFlagFastest, 0},
      {"shortest", kRpFlagShortest, 0},
      {"quickest without turn penalties", kRpFlagFastest, 3},
      {"recommended", 0, 1},
  };
  Planner kept(kRpFlagFastest);
  for (const auto& c : cases) {
    Planner fresh(c.flags);
    fresh.search.cost.turnSide = c.turnSide;
    tmq_rp_InitCostParams(&kept.search.cost, c.flags);
    kept.search.cost.turnSide = c.turnSide;
    for (const char* leg : {"acbc", "bhhc", "hcac"}) {  // from, toward, to, toward
      const char from = leg[0], to = leg[2];
      const std::vector<TmqRpLegEnd> pts = {at_node(d, from, leg[1]), at_node(d, to, leg[3])};
      ASSERT_EQ(tmq_rp_PlanRoute(&fresh.search, &fresh.store, pts), 0) << c.what;
      ASSERT_EQ(tmq_rp_PlanRoute(&kept.search, &kept.store, pts), 0) << c.what;
      EXPECT_EQ(kept.search.reachedCost, fresh.search.reachedCost) << c.what << " " << from << to;
      EXPECT_EQ(route_nodes(d, kept.store), route_nodes(d, fresh.store)) << c.what << " " << from << to;
      EXPECT_EQ(route_length(kept.store), route_length(fresh.store)) << c.what << " " << from << to;
    }
  }
}

// The search leaves a link end it does not improve before working out the
// turn onto it only while no turn can cost less than 0.
TEST(RouteSearch, TurnCostsBelowZeroAreNoticed) {
  const struct {
    const char* what;
    uint32_t flags;
    int32_t transition, trip, truckAdjust;
    bool nonNegative;
  } cases[] = {
      {"quickest", kRpFlagFastest, 15000, 2000, 0, true},
      {"shortest", kRpFlagShortest, 15000, 2000, 0, true},
      {"recommended", 0, 15000, 0, 0, true},
      {"transition bonus", kRpFlagFastest, -1, 2000, 0, false},
      {"short-trip bonus", kRpFlagFastest, 15000, -1, 0, false},
      {"truck weight raised", kRpFlagFastest, 15000, 2000, 40, true},
      {"truck weight below 0", kRpFlagFastest, 15000, 2000, -100000, false},
  };
  for (const auto& c : cases) {
    TmqRpCostParams p;
    tmq_rp_InitCostParams(&p, c.flags);
    p.transitionPenalty = c.transition, p.tripPenalty = c.trip;
    if (c.truckAdjust != 0) {
      p.truck = 1;
      for (auto& row : p.adjust)
        for (int32_t& a : row) a = c.truckAdjust;
    }
    EXPECT_EQ(tmq_rp_TurnCostsNonNegative(p), c.nonNegative) << c.what;
  }
}

// Link marks of the request: avoided and forbidden links are left for a
// detour, preferred ones attract the route; a mark for one direction leaves
// the other alone.
TEST(RouteSearch, LinkMarks) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c
      |         |
      d----e----f
  )",
                                "| nodes | name |\n| abc | Top |\n| ad | West |\n| defc | Loop |\n"));
  ASSERT_TRUE(d.engine);
  const DrawnEngine::Link top = d.link('a', 'c'), west = d.link('a', 'd'), loop = d.link('d', 'c');
  const int16_t along_ac = static_cast<int16_t>(top.direction);  // direction of a-to-c travel on the top link
  const struct {
    const char* what;
    std::vector<DrawnEngine::Link> links;
    int16_t mark, direction;
    int32_t metres;
  } cases[] = {
      {"no mark", {}, 0, 2, 100},
      {"top avoided", {top}, kRpMarkAvoided, 2, 180},
      {"top forbidden", {top}, kRpMarkForbidden, 2, 180},
      {"loop preferred", {west, loop}, kRpMarkPreferred, 2, 180},
      {"most of the loop preferred: 40 + 140 / 4 beats 100", {loop}, kRpMarkPreferred, 2, 180},
      {"top forbidden the other way only", {top}, kRpMarkForbidden, static_cast<int16_t>(1 - along_ac), 100},
      {"top forbidden this way", {top}, kRpMarkForbidden, along_ac, 180},
  };
  for (const auto& c : cases) {
    Planner p(kRpFlagPlainLength);
    for (const DrawnEngine::Link& l : c.links) p.search.marks.push_back({l.cell, l.link, c.mark, c.direction});
    ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'c'), at_node(d, 'c', 'a')}), 0) << c.what;
    EXPECT_NEAR(route_length(p.store), c.metres, 2) << c.what;
  }
}

// Leg ends found from map points off the road, and the route's ends placed
// on its first and last links: the metres driven on them.
TEST(RouteSearch, LegEndsFromPointsAndOffsets) {
  DrawnEngine d(drawn::DrawnMap(R"(
                 h
                 |
      a----------b----------c
  )"));
  ASSERT_TRUE(d.engine);
  const mapc::MapPoint a = d.set.at('a'), b = d.set.at('b'), c = d.set.at('c');
  // A quarter along a-b and three quarters along b-c (links of 110 m), a few
  // metres off the road.
  const int32_t off = (b.y - d.set.at('h').y) / 8;
  TmqRpLegEnd from, to;
  ASSERT_EQ(tmq_rp_FindLegEnd(2, a.x + (b.x - a.x) / 4, a.y + off, 0, kRpFlagPlainLength, &from), 0);
  ASSERT_EQ(tmq_rp_FindLegEnd(2, b.x + 3 * (c.x - b.x) / 4, b.y - off, 0, kRpFlagPlainLength, &to), 0);
  EXPECT_EQ(from.link, d.link('a', 'b').link);
  EXPECT_EQ(to.link, d.link('b', 'c').link);
  TmqRpLegEnd nowhere;
  EXPECT_EQ(tmq_rp_FindLegEnd(2, a.x - 2 * kRpLegEndRadius, a.y, 0, kRpFlagPlainLength, &nowhere), 1);

  Planner p(kRpFlagPlainLength);
  ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {from, to}), 0);
  EXPECT_EQ(route_nodes(d, p.store), "bc");
  ASSERT_EQ(tmq_rp_SetLegEndOffsets(&p.store, -1), 0);
  const TmqRouteSegment& seg = p.store.segments[0];
  EXPECT_NEAR(seg.firstLinkDriven, 82.5, 2);
  EXPECT_NEAR(seg.lastLinkDriven, 82.5, 2);
  EXPECT_NEAR(seg.startOnLinkY, a.y, 2);  // projected onto the road
  EXPECT_NEAR(seg.endOnLinkY, b.y, 2);
  // The same the other way: both links driven against their digitising.
  Planner q(kRpFlagPlainLength);
  ASSERT_EQ(tmq_rp_PlanRoute(&q.search, &q.store, {to, from}), 0);
  EXPECT_EQ(route_nodes(d, q.store), "ba");
  ASSERT_EQ(tmq_rp_SetLegEndOffsets(&q.store, 0), 0);
  EXPECT_NEAR(q.store.segments[0].firstLinkDriven, 82.5, 2);
  EXPECT_NEAR(q.store.segments[0].lastLinkDriven, 82.5, 2);
}

// Origin and destination on one one-way link (both farther than 1000 map
// units from its nodes): ahead, the route is that link; behind, it goes round
// the block and comes back onto the link.
TEST(RouteSearch, DestinationBehindOriginOnOneLink) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a------------------------------b
      |                              |
      d------------------------------c
  )",
                                "| nodes | name | oneway |\n| ab | Top | yes |\n"));
  ASSERT_TRUE(d.engine);
  const DrawnEngine::Link ab = d.link('a', 'b');
  const mapc::MapPoint a = d.set.at('a'), b = d.set.at('b');
  const TmqRpLegEnd early{ab.cell, ab.link, a.x + (b.x - a.x) / 4, a.y};
  const TmqRpLegEnd late{ab.cell, ab.link, a.x + 3 * (b.x - a.x) / 4, a.y};
  const struct {
    const char* what;
    TmqRpLegEnd from, to;
    const char* nodes;
  } cases[] = {
      {"destination ahead", early, late, "b"},
      {"destination behind", late, early, "bcdab"},
  };
  for (const auto& c : cases) {
    Planner p(kRpFlagPlainLength);
    ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {c.from, c.to}), 0) << c.what;
    EXPECT_EQ(route_nodes(d, p.store), c.nodes) << c.what;
  }
}

// Three routes of equal length: with turn costs the one with a single turn
// wins over the one with two; with the plain-length plan all are equal.
TEST(RouteSearch, TurnCostsPreferFewerTurns) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c
      |    |    |
      d----e----f
  )"));
  ASSERT_TRUE(d.engine);
  for (uint32_t flags : {0u, kRpFlagFastest}) {
    Planner p(flags);
    ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'b'), at_node(d, 'f', 'e')}), 0);
    const std::string nodes = route_nodes(d, p.store);
    EXPECT_TRUE(nodes == "bcf" || nodes == "def") << flags << ": " << nodes;
  }
}

// Leg ends in the middle of a link take the whole link; a destination link
// that is one-way is entered in its own direction.
TEST(RouteSearch, LegEndsOnLinks) {
  DrawnEngine d(drawn::DrawnMap(R"(
                 h
                 |
      a----------b----------c
      |                     |
      d---------------------e
  )",
                                "| nodes | name | oneway |\n| abc | Top | yes |\n| adec | Loop | |\n"));
  ASSERT_TRUE(d.engine);
  Planner p(kRpFlagPlainLength);
  const DrawnEngine::Link ab = d.link('a', 'b'), bc = d.link('b', 'c');
  const mapc::MapPoint a = d.set.at('a'), b = d.set.at('b'), c = d.set.at('c');
  // Origin halfway along a-b, destination halfway along b-c.
  const TmqRpLegEnd from{ab.cell, ab.link, (a.x + b.x) / 2, a.y}, to{bc.cell, bc.link, (b.x + c.x) / 2, b.y};
  ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {from, to}), 0);
  EXPECT_EQ(route_nodes(d, p.store), "bc");
  // Back again: the top street is one-way, so the route drives on to c, goes
  // round the loop (one link) to a and enters a-b there.
  Planner q(kRpFlagPlainLength);
  ASSERT_EQ(tmq_rp_PlanRoute(&q.search, &q.store, {to, from}), 0);
  EXPECT_EQ(route_nodes(d, q.store), "cab");
}

// A road across a level-2 cell border is cut into a link on each side; the
// route runs through both cells and its length is the road's.
TEST(RouteSearch, CrossesCellBorders) {
  const drawn::DrawnMap map = drawn::DrawnMap(R"(
      a--------------------b--------------------c
      |                                         |
      d-----------------------------------------e
  )").at_origin(113.2498, 23.05);
  DrawnEngine d(map);
  ASSERT_TRUE(d.engine);
  Planner p(kRpFlagPlainLength);
  ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', '*'), at_node(d, 'c', 'b')}), 0);
  EXPECT_EQ(route_nodes(d, p.store), "bc");
  std::vector<uint32_t> cells;
  for (int32_t i = 0; i < p.store.linksUsed; ++i)
    if (cells.empty() || cells.back() != p.store.links[i].cellId) cells.push_back(p.store.links[i].cellId);
  EXPECT_GE(cells.size(), 2u);
  EXPECT_NEAR(route_length(p.store), 420, 5);
  EXPECT_GT(p.search.cellsLoaded, 1);
  // The same back, from the eastern cell.
  Planner q(kRpFlagPlainLength);
  ASSERT_EQ(tmq_rp_PlanRoute(&q.search, &q.store, {at_node(d, 'c', 'b'), at_node(d, 'a', '*')}), 0);
  EXPECT_EQ(route_nodes(d, q.store), "ba");
}

// A run keeps to its area: it crosses into a neighbouring cell only when the
// cell overlaps the area scaled by widening / 4 about its centre.
TEST(RouteSearch, KeepsToItsArea) {
  const TmqRpSearchBounds area{true, 1000, 1000, 2000, 1400, 2};
  const struct {
    const char* what;
    int32_t widening;
    int32_t x0, y0, x1, y1;
    bool within;
  } rects[] = {
      {"inside", 2, 1200, 1100, 1300, 1200, true},
      {"touching the east side", 2, 2000, 1000, 2500, 1400, true},
      {"just east", 2, 2001, 1000, 2500, 1400, false},
      {"just east, widened by 4: twice the reach", 4, 2001, 1000, 2500, 1400, true},
      {"beyond twice the reach", 4, 2501, 1000, 3000, 1400, false},
      {"north, widened", 4, 1000, 1601, 2000, 1800, false},
  };
  for (const auto& r : rects) {
    TmqRpSearchBounds b = area;
    b.widening = r.widening;
    EXPECT_EQ(tmq_rp_CellWithinBounds(b, r.x0, r.y0, r.x1, r.y1), r.within) << r.what;
  }

  const drawn::DrawnMap map = drawn::DrawnMap(R"(
      a--------------------b--------------------c
  )").at_origin(113.2498, 23.05);
  DrawnEngine d(map);
  ASSERT_TRUE(d.engine);
  const mapc::MapPoint a = d.set.at('a'), c = d.set.at('c');
  const struct {
    const char* what;
    TmqRpSearchBounds bounds;
    bool found;
  } runs[] = {
      {"no area", {}, true},
      {"area over both ends", {true, std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y), 2},
       true},
      {"area round the origin only", {true, a.x - 100, a.y - 100, a.x + 100, a.y + 100, 2}, false},
  };
  for (const auto& r : runs) {
    Planner p(kRpFlagPlainLength);
    p.search.bounds = r.bounds;
    const int32_t st = tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', '*'), at_node(d, 'c', 'b')});
    EXPECT_EQ(st == 0, r.found) << r.what << " " << st;
    EXPECT_EQ(p.search.crossingsRefused > 0, !r.found) << r.what;
    if (r.found) {
      EXPECT_NEAR(route_length(p.store), 420, 5) << r.what;
    }
  }
}

// Several legs make one segment each; a leg that cannot be found leaves the
// route of the previous plan whole.
TEST(RouteSearch, LegsAndFailedPlanKeepsRoute) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c    g----h
      |         |
      d----e----f
  )"));
  ASSERT_TRUE(d.engine);
  Planner p(kRpFlagPlainLength);
  ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'b'), at_node(d, 'c', 'b'), at_node(d, 'e', 'f')}),
            0);
  EXPECT_EQ(p.store.head.segmentCount, 2);
  EXPECT_EQ(route_nodes(d, p.store), "bc|fe");
  const std::string before = route_nodes(d, p.store);
  const int16_t links = p.store.linksUsed;
  // g-h is not connected: the second leg fails after the first one succeeded.
  EXPECT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'b'), at_node(d, 'c', 'b'), at_node(d, 'g', 'h')}),
            kRpNoRoute);
  EXPECT_EQ(p.store.valid, 1);
  EXPECT_EQ(route_nodes(d, p.store), before);
  EXPECT_EQ(p.store.linksUsed, links);
}

// A cancel request ends the run with 26 at the next popped node, clears the
// flag and leaves the stored route alone.
TEST(RouteSearch, CancelEndsRun) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c
      |         |
      d----e----f
  )"));
  ASSERT_TRUE(d.engine);
  Planner p(kRpFlagPlainLength);
  ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'b'), at_node(d, 'c', 'b')}), 0);
  const std::string before = route_nodes(d, p.store);
  p.search.cancel = 1;
  EXPECT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'd'), at_node(d, 'f', 'e')}), kRpCancelled);
  EXPECT_EQ(p.search.cancel, 0);
  EXPECT_EQ(p.search.nodesPopped, 0);
  EXPECT_EQ(route_nodes(d, p.store), before);
}

// An open list too small for the region: the run reports it instead of
// quietly giving no route or a worse one.
TEST(RouteSearch, FullOpenListIsReported) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c----d
      |    |    |    |
      e----f----g----h
      |    |    |    |
      i----j----k----l
  )"));
  ASSERT_TRUE(d.engine);
  Planner p(kRpFlagPlainLength);
  p.search.storage.heapCapacity = 2;
  ASSERT_GT(tmq_rp_AllocNodePool(&p.search.storage, 8 << 20, kRpFlagPlainLength), 0u);
  EXPECT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'b'), at_node(d, 'l', 'k')}), kRpOpenListFull);
  EXPECT_EQ(p.store.valid, 0);
}

// Service roads are special links (kind 4): while the search runs over them
// no turn is charged between them, and the turn out of them is charged from
// the link the search entered them by, as one turn. Here the route turns
// right into the middle street and left out of it, which adds up to going
// straight on: through a special service road no turn is charged, through an
// ordinary street the right turn is. Special links go to heap B (popped
// first), and the route is still the cheapest.
TEST(RouteSearch, SpecialLinksAreOneTurn) {
  const char* drawing = R"(
      a----b
           |
           c----d
  )";
  for (const char* middle : {"service", "residential"}) {
    // The middle street is a special link (kind 4) when it is the service road.
    const std::string kind = std::string(middle) == "service" ? "4" : "";
    const std::string table = std::string("| nodes | name | class | kind |\n| ab | A | residential | |\n| bc | B | ") +
                              middle + " | " + kind + " |\n| cd | C | residential | |\n";
    DrawnEngine d(drawn::DrawnMap(drawing, table));
    ASSERT_TRUE(d.engine) << middle;
    Planner p(kRpFlagFastest);
    ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'b'), at_node(d, 'd', 'c')}), 0) << middle;
    EXPECT_EQ(route_nodes(d, p.store), "bcd") << middle;
    int64_t links = 0;
    for (const auto& [from, to] : {std::pair{'a', 'b'}, {'b', 'c'}, {'c', 'd'}}) {
      const DrawnEngine::Link l = d.link(from, to);
      TmqRpCell cell;
      ASSERT_EQ(tmq_rp_LoadRoutingCell(l.cell, 0, &cell), 0);
      TmqRpLink link;
      ASSERT_TRUE(tmq_rp_CellLink(cell, l.link, &link));
      EXPECT_EQ(tmq_rp_LinkSpecial(link), std::string(middle) == "service" && from == 'b') << middle;
      links += tmq_rp_LinkCost(p.search.cost, &link, 0, nullptr);
      tmq_rp_ReleaseRoutingCell(&cell);
    }
    const int64_t right_turn = tmq_rp_ClassCost(p.search.cost, 60, 4, 2, 0);
    EXPECT_EQ(p.search.reachedCost, std::string(middle) == "service" ? links : links + right_turn) << middle;
    EXPECT_EQ(p.search.storage.heapB.dropped, 0) << middle;
  }
}

// Nodes of heap B are popped before cheaper ones of heap A: an arrival at
// the destination through a run of service roads (the long way round) must
// not end the search while the straight way is still open. The destination
// lies in the middle of a service road.
TEST(RouteSearch, ArrivalThroughSpecialLinksWaitsForCheaperOnes) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c---------d
           |              |
           e----f----g----h
  )",
                                "| nodes | name | class | kind |\n| abc | Top | residential | |\n"
                                "| cd | End | service | 4 |\n| befghd | Round | service | 4 |\n"));
  ASSERT_TRUE(d.engine);
  for (const uint32_t flags : {kRpFlagPlainLength, kRpFlagFastest}) {
    Planner p(flags);
    const DrawnEngine::Link cd = d.link('c', 'd');
    const mapc::MapPoint c = d.set.at('c'), dd = d.set.at('d');
    const TmqRpLegEnd middle{cd.cell, cd.link, (c.x + dd.x) / 2, (c.y + dd.y) / 2};
    ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'b'), middle}), 0) << flags;
    EXPECT_EQ(route_nodes(d, p.store).substr(0, 2), "bc") << flags;
    EXPECT_NEAR(route_length(p.store), 200, 3) << flags;  // the route record holds the whole of its last link
  }
}

drawn::Options wide_columns() {
  drawn::Options o;
  o.metres_x = 200;
  return o;
}

// Travel times: speed byte or class speed, saturated in 16 bits.
TEST(RouteSearch, TravelTimeSaturates) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a-------------------------------------------------b
  )",
                                "| nodes | name | speed |\n| ab | Slow | 1 |\n", wide_columns()));
  ASSERT_TRUE(d.engine);
  Planner p(kRpFlagPlainLength);
  ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'b'), at_node(d, 'b', 'a')}), 0);
  ASSERT_EQ(p.store.linksUsed, 1);
  const TmqRouteLink& l = p.store.links[0];
  // About 10 km at 1 km/h: 36,000 s, far beyond what 16 bits of tenths hold.
  EXPECT_GT(tmq_rp_LinkLength(l), 9000);
  EXPECT_EQ(tmq_rp_LinkTravelTime(l), 0xFFFF);
}

// Traffic words from an outside provider: a jam sends the route round the
// block when the request weighs traffic, a closure is refused at the route's
// start or under the avoid option, words of the wrong count are ignored, and
// the stored travel time follows the traffic.
struct TrafficSource {
  int32_t cell = 0;
  std::vector<uint32_t> words;
  int32_t asked = 0;
  static void fetch(void* context, int32_t cell_id, const uint32_t** words, int32_t* count, int32_t* success) {
    auto* t = static_cast<TrafficSource*>(context);
    ++t->asked;
    if (cell_id != t->cell) return;
    *words = t->words.data(), *count = static_cast<int32_t>(t->words.size()), *success = 1;
  }
};

TEST(RouteSearch, TrafficWeighsAndCloses) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c
      |         |
      d----e----f
  )",
                                "| nodes | name |\n| abc | Top |\n| ad | West |\n| defc | Loop |\n"));
  ASSERT_TRUE(d.engine);
  const DrawnEngine::Link top = d.link('a', 'c'), loop = d.link('a', 'd');
  ASSERT_EQ(top.cell, loop.cell);
  TmqRpCell cell;
  ASSERT_EQ(tmq_rp_LoadRoutingCell(top.cell, 0, &cell), 0);
  const int32_t links = cell.rc.link_count;
  TmqRpLink top_link;
  ASSERT_TRUE(tmq_rp_CellLink(cell, top.link, &top_link));
  tmq_rp_ReleaseRoutingCell(&cell);
  const uint32_t cls = static_cast<uint32_t>(tmq_rp_LinkClass(top_link));
  const uint32_t jam = 4 | 5u << 7 | cls << 29;       // state 5 at a crawl: 17 times the cost
  const uint32_t slow = 30 | 1u << 7 | cls << 29;      // state 1: twice the cost
  const uint32_t closed = 3u << 7 | cls << 29;
  int32_t free_tenths = 0;
  const struct {
    const char* what;
    bool active;
    uint32_t second_flags, avoid;
    uint32_t top_word, loop_word;
    int32_t extra_words;
    int32_t metres;
    bool doubled;  // the top's travel time twice the free one
  } cases[] = {
      {"no provider", false, kRpSecondTraffic, 0, jam, 0, 0, 100, false},
      {"jam, traffic not weighed", true, 0, 0, jam, 0, 0, 100, false},
      {"jam weighed: round the block", true, kRpSecondTraffic, 0, jam, 0, 0, 180, false},
      {"jam, words one short: ignored", true, kRpSecondTraffic, 0, jam, 0, -1, 100, false},
      {"closed at the start, weighed", true, kRpSecondTraffic, 0, closed, 0, 0, 180, false},
      {"closed, avoid option", true, 0, kRpAvoidClosedTraffic, closed, 0, 0, 180, false},
      {"closed, neither", true, 0, 0, closed, 0, 0, 100, false},
      {"slow top, loop closed: top at half speed", true, kRpSecondTraffic, kRpAvoidClosedTraffic, slow, closed, 0,
       100, true},
  };
  for (const auto& c : cases) {
    Planner p(kRpFlagShortest);  // traffic factors apply (not to plain lengths)
    p.search.cost.secondFlags = c.second_flags;
    p.search.rules.avoid = c.avoid;
    TrafficSource source;
    source.cell = top.cell;
    source.words.assign(static_cast<size_t>(links + 1 + c.extra_words), 0);
    source.words[static_cast<size_t>(top.link)] = c.top_word;
    source.words[static_cast<size_t>(loop.link)] = c.loop_word;
    p.search.traffic = {&TrafficSource::fetch, &source, c.active};
    ASSERT_EQ(tmq_rp_PlanRoute(&p.search, &p.store, {at_node(d, 'a', 'c'), at_node(d, 'c', 'a')}), 0) << c.what;
    EXPECT_NEAR(route_length(p.store), c.metres, 2) << c.what;
    EXPECT_EQ(source.asked > 0, c.active) << c.what;
    if (c.metres == 100 && !c.doubled && free_tenths == 0) free_tenths = tmq_rp_LinkTravelTime(p.store.links[0]);
    if (c.doubled) {
      EXPECT_NEAR(tmq_rp_LinkTravelTime(p.store.links[0]), 2 * free_tenths, 2) << c.what;
    }
  }
}

// ---- leg ends off the main car network ----

// A town whose ring abcd-ghc is the main car network, with a station yard
// reached over a bus-only road be and left by the one-way street efg; a
// one-way street ck into the cul-de-sac kl; a road qr behind a bollard at q;
// and a road mn that meets nothing.
drawn::DrawnMap station_town() {
  return drawn::DrawnMap(
      R"(
      a----------b----------c----k----l
      |          |          |
      |          e-----f    |
      |                |    |
      d----------------g----h----q----r

      m----n
  )",
      "| nodes | oneway | motor_vehicle |\n| abc | | |\n| ad | | |\n| dgh | | |\n| ch | | |\n"
      "| be | | no |\n| ef | yes | |\n| fg | yes | |\n| ck | yes | |\n| kl | | |\n| hqr | | |\n| mn | | |\n"
      "node q barrier=bollard\n");
}

// The car-reach marks of a link (network word 2 bits 8-9, shifted down).
uint32_t reach_marks(const DrawnEngine& d, int32_t cell, int link) {
  uint32_t marks = ~0u;
  road_data::for_each_road_cell(
      road_data::model_box(d.set.map.model), [&](int32_t id, const TmqDalCell&, const TmqRoadCell& rc) {
        if (id != cell) return;
        if (const uint8_t* net = tmq_dal_link_net(&rc, link))
          marks = (net_entry::word2(net) & (kCarUnreachedBit | kCarStrandedBit)) >> kCarReachShift;
      });
  return marks;
}

// The compiler marks the links a car cannot reach from, or leave to, the
// main network, and car plan ends pass over them: a destination in the
// station yard is placed on the ring (the yard's street cannot be driven to),
// an origin in the cul-de-sac on a road that leads out.
TEST(RouteSearch, PlanEndsKeepToTheMainCarNetwork) {
  DrawnEngine d(station_town());
  ASSERT_TRUE(d.engine);
  const struct {
    char from, to;
    uint32_t marks;
  } links[] = {{'a', 'b', 0}, {'b', 'c', 0}, {'a', 'd', 0}, {'d', 'g', 0}, {'g', 'h', 0}, {'c', 'h', 0}, {'b', 'e', 0},
               {'e', 'f', 1}, {'f', 'g', 1}, {'c', 'k', 0}, {'k', 'l', 2}, {'h', 'q', 0}, {'q', 'r', 3}, {'m', 'n', 3}};
  for (const auto& l : links) {
    const DrawnEngine::Link link = d.link(l.from, l.to);
    EXPECT_EQ(reach_marks(d, link.cell, link.link), l.marks) << l.from << l.to;
  }

  // Points 5 m off the middle of a link.
  auto beside = [&](char from, char to) {
    const mapc::MapPoint a = d.set.at(from), b = d.set.at(to);
    const int32_t five_m = (d.set.at('d').y - d.set.at('a').y) / 16;
    return mapc::MapPoint{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2 + five_m};
  };
  auto leg_end = [&](const mapc::MapPoint& p, uint32_t vehicle, uint32_t flags, TmqRpLegRole role) {
    TmqRpLegEnd e;
    EXPECT_EQ(tmq_rp_FindLegEnd(2, p.x, p.y, vehicle, flags, &e, role), 0);
    return DrawnEngine::Link{e.cellId, e.link, 0};
  };
  auto same = [](DrawnEngine::Link a, DrawnEngine::Link b) { return a.cell == b.cell && a.link == b.link; };
  const DrawnEngine::Link yard = d.link('e', 'f'), lane = d.link('k', 'l'), behind = d.link('q', 'r'),
                          alone = d.link('m', 'n');
  const mapc::MapPoint in_yard = beside('e', 'f');
  EXPECT_TRUE(same(leg_end(in_yard, 0, 0, kRpLegDestination), d.link('d', 'g')));
  EXPECT_TRUE(same(leg_end(in_yard, 0, 0, kRpLegOrigin), yard)) << "the yard's street leads out";
  EXPECT_TRUE(same(leg_end(in_yard, 0, 0, kRpLegAnyRole), yard));
  EXPECT_TRUE(same(leg_end(in_yard, kRpVehicleClass4Open, 0, kRpLegDestination), yard)) << "lorries";
  EXPECT_TRUE(same(leg_end(in_yard, 0, kRpFlagIgnoreRules, kRpLegDestination), yard)) << "rules ignored";
  EXPECT_TRUE(same(leg_end(beside('k', 'l'), 0, 0, kRpLegDestination), lane)) << "the cul-de-sac is reached";
  EXPECT_TRUE(same(leg_end(beside('c', 'k'), 0, 0, kRpLegOrigin), d.link('c', 'k'))) << "left by its start";
  const struct {
    const char* what;
    mapc::MapPoint at;
    TmqRpLegRole role;
    DrawnEngine::Link passed;
  } elsewhere[] = {{"origin in the cul-de-sac", beside('k', 'l'), kRpLegOrigin, lane},
                   {"via point in the cul-de-sac", beside('k', 'l'), kRpLegVia, lane},
                   {"via point in the yard", in_yard, kRpLegVia, yard},
                   {"origin behind the bollard", beside('q', 'r'), kRpLegOrigin, behind},
                   {"destination behind the bollard", beside('q', 'r'), kRpLegDestination, behind},
                   {"origin on the lone road", beside('m', 'n'), kRpLegOrigin, alone},
                   {"destination on the lone road", beside('m', 'n'), kRpLegDestination, alone}};
  for (const auto& c : elsewhere) {
    const DrawnEngine::Link got = leg_end(c.at, 0, 0, c.role);
    EXPECT_FALSE(same(got, c.passed)) << c.what;
    EXPECT_EQ(reach_marks(d, got.cell, got.link), 0u) << c.what;
  }

  // Planned from a: to the yard's street no route exists; to the end placed
  // on the ring it does.
  TmqRpLegEnd to_yard, to_ring;
  ASSERT_EQ(tmq_rp_FindLegEnd(2, in_yard.x, in_yard.y, 0, kRpFlagPlainLength, &to_yard), 0);
  ASSERT_EQ(tmq_rp_FindLegEnd(2, in_yard.x, in_yard.y, 0, kRpFlagPlainLength, &to_ring, kRpLegDestination), 0);
  Planner fails(kRpFlagPlainLength), plans(kRpFlagPlainLength);
  EXPECT_NE(tmq_rp_PlanRoute(&fails.search, &fails.store, {at_node(d, 'a', 'b'), to_yard}), 0);
  ASSERT_EQ(tmq_rp_PlanRoute(&plans.search, &plans.store, {at_node(d, 'a', 'b'), to_ring}), 0);
  EXPECT_EQ(route_nodes(d, plans.store), "dg");  // the links driven, by their end nodes

  // The planner: a leg that finds no route between the nearest roads is
  // tried once more on the main car network; a via point so moved ends one
  // leg and starts the next on the same link; plans that work keep their
  // nearest roads.
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 3);
  TmqRpPlanner planner;
  ASSERT_EQ(tmq_rp_Init(&planner, &store), 0);
  auto plan = [&](std::vector<mapc::MapPoint> pts) {
    TmqRpRequest r;
    r.start = {pts[0].x, pts[0].y};
    for (size_t i = 1; i < pts.size(); ++i) r.points.push_back({pts[i].x, pts[i].y});
    r.preferenceFlags = kRpFlagPlainLength;
    return tmq_rp_Plan(&planner, &r);
  };
  const mapc::MapPoint from_a = d.set.at('a');
  ASSERT_EQ(plan({from_a, in_yard}), 0);
  EXPECT_TRUE(planner.carReachUsed);
  const TmqRouteLink& last = store.links[store.linksUsed - 1];
  EXPECT_TRUE(same({static_cast<int32_t>(last.cellId), last.linkIndex, 0}, d.link('d', 'g')));
  ASSERT_EQ(plan({from_a, beside('k', 'l')}), 0);
  EXPECT_FALSE(planner.carReachUsed) << "the cul-de-sac is driven into";
  ASSERT_EQ(plan({from_a, in_yard, beside('k', 'l')}), 0);
  EXPECT_TRUE(planner.carReachUsed);
  ASSERT_EQ(store.head.segmentCount, 2);
  const TmqRouteSegment &leg1 = store.segments[0], &leg2 = store.segments[1];
  const TmqRouteLink& via_in = store.links[leg1.firstLink + tmq_rp_SegLinkCount(leg1) - 1];
  const TmqRouteLink& via_out = store.links[leg2.firstLink];
  EXPECT_EQ(via_in.cellId, via_out.cellId);
  EXPECT_EQ(via_in.linkIndex, via_out.linkIndex);
  EXPECT_EQ(plan({beside('m', 'n'), beside('q', 'r')}), 0) << "both ends moved";
}

}  // namespace
#endif
