// Road stretches on drawn maps and the branch decisions at real junctions,
// with the branches built the way junction analysis builds them: the
// arriving road and every other road at the node as stretches leaving it,
// each with its turn angle and class, ordered by angle.
#include "guide/road_stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "guide/branch_decisions.h"

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"
#endif

namespace {

TEST(RoadStretch, MidAngles) {
  EXPECT_EQ(tmq_gd_MidAngle(350, 10), 0);
  EXPECT_EQ(tmq_gd_MidAngle(10, 350), 0);
  EXPECT_EQ(tmq_gd_MidAngle(0, 180), 90);
  EXPECT_EQ(tmq_gd_MidAngle(90, 100), 95);
  EXPECT_EQ(tmq_gd_MidAngle(300, 0), 330);
}

TEST(RoadStretch, SmallTests) {
  EXPECT_EQ(tmq_gd_IsShortConnector(4, 100), 1);
  EXPECT_EQ(tmq_gd_IsShortConnector(3, 9), 1);
  EXPECT_EQ(tmq_gd_IsShortConnector(3, 10), 0);
  EXPECT_EQ(tmq_gd_IsShortConnector(10, 1), 0);
  EXPECT_EQ(tmq_gd_IsNameKind(15), 1);
  EXPECT_EQ(tmq_gd_IsNameKind(3), 0);
  EXPECT_EQ(tmq_gd_IsKind3513(13), 1);
  EXPECT_EQ(tmq_gd_DigitAfterStar(u"Exit*4*B", 1), 4);
  EXPECT_EQ(tmq_gd_DigitAfterStar(u"Exit*4*B", 2), 7);
  EXPECT_EQ(tmq_gd_DigitAfterStar(u"3rd", 0), 3);
  EXPECT_EQ(tmq_gd_DigitAfterStar(u"Exit", 1), 7);
  EXPECT_EQ(tmq_gd_SegmentNearPoint(0, 0, -100, 5, 100, 5, 10), 1);
  EXPECT_EQ(tmq_gd_SegmentNearPoint(0, 0, -100, 50, 100, 50, 10), 0);
  TmqRoadStretch s{};
  s.s0 = 1u << 20;  // one way along the link
  EXPECT_EQ(tmq_gd_IsPassable(&s), 1);
  s.s2 = 1u << 5;  // driven against it
  EXPECT_EQ(tmq_gd_IsPassable(&s), 0);
  const TmqLinkRef a{5, 9}, b{5 | (1u << 16), 9}, c{6, 9};
  EXPECT_EQ(tmq_gd_SameRef(&a, &b), 1);
  const TmqLinkRef list[] = {c, b};
  EXPECT_EQ(tmq_gd_RefInList(&a, 2, list), 1);
  EXPECT_EQ(tmq_gd_RefInList(&a, 1, list), 0);
}

// Branches of state `state` at angle `angle` for the decisions alone.
TmqRoadStretch branch(int32_t angle, int state, int kind = 3) {
  TmqRoadStretch s{};
  s.turnAngle = static_cast<int16_t>(angle);
  s.branchState = static_cast<uint8_t>(state);
  s.s1 = static_cast<uint32_t>(kind);
  s.subCount = 1;
  return s;
}

TEST(BranchDecisions, SlightTurnsAndSides) {
  // A slight left with nothing within 90 degrees to its left keeps its class
  // without an announcement of its own.
  std::vector<TmqRoadStretch> b = {branch(180, 4), branch(30, kTurnSlightLeft), branch(300, kTurnRight)};
  int announce = -1;
  ASSERT_EQ(tmq_gd_RefineSlightTurn(b.data(), 3, 1, &announce), 0);
  EXPECT_EQ(b[1].announcedClass, kTurnSlightLeft);
  EXPECT_EQ(announce, 0);
  // With roads close on both sides the rule cannot decide.
  b.push_back(branch(70, kTurnLeft));
  EXPECT_EQ(tmq_gd_RefineSlightTurn(b.data(), 4, 1, &announce), -1);
  EXPECT_EQ(tmq_gd_RefineSlightTurn(b.data(), 4, 2, &announce), -1);  // not a slight turn
  // Nearly straight with a road close on its left and none on its right:
  // announced as straight on.
  std::vector<TmqRoadStretch> d = {branch(180, 4), branch(15, kTurnSlightLeft), branch(70, kTurnLeft),
                                   branch(200, kTurnSharpRight)};
  ASSERT_EQ(tmq_gd_RefineSlightTurn(d.data(), 4, 1, &announce), 0);
  EXPECT_EQ(d[1].announcedClass, kTurnStraight);
  EXPECT_EQ(announce, 1);
  // Sides of the later branches.
  std::vector<TmqRoadStretch> c = {branch(180, 4), branch(0, 0), branch(90, 5), branch(270, 2)};
  EXPECT_EQ(tmq_gd_BranchSides(c.data(), 4, 1), 0);
  EXPECT_EQ(tmq_gd_BranchSides(c.data(), 3, 1), 1);
  EXPECT_EQ(tmq_gd_BranchSides(c.data(), 4, 2), -1);
  EXPECT_EQ(tmq_gd_BranchSides(c.data(), 2, 1), -1);  // none after it
  // Simple turns: the chosen turns by 65..157 degrees, the later ones by 65..179.
  std::vector<TmqRoadStretch> t = {branch(180, 4), branch(90, 5), branch(270, 2)};
  EXPECT_EQ(tmq_gd_IsSimpleTurn(t.data(), 3, 1), 1);
  t[2].turnAngle = 0;
  EXPECT_EQ(tmq_gd_IsSimpleTurn(t.data(), 3, 1), 0);
  EXPECT_EQ(tmq_gd_IsSimpleTurn(t.data(), 0, 0), 0);
}

#ifdef NAVI_HAVE_MAPC
using guide_test::GuideRig;

struct Junction {
  std::vector<TmqRoadStretch> branches;  // [0] the arriving road
  int32_t chosen = -1;
};

// The branches at node `at`, arriving from `from`, the route leaving to `to`.
Junction junction_at(GuideRig& g, char from, char at, char to, const std::string& others) {
  Junction j;
  auto stretch_of = [&](char a, char b) {
    const auto l = g.d.link(a, b);
    TmqRoadStretch s{};
    EXPECT_EQ(tmq_gd_BuildRoadStretch(&g.engine, 0, &s, static_cast<uint32_t>(l.cell), l.link, l.direction, nullptr),
              0);
    return s;
  };
  TmqRoadStretch arriving = stretch_of(at, from);
  arriving.turnAngle = 180;
  arriving.branchState = kTurnU;
  j.branches.push_back(arriving);
  std::vector<std::pair<char, TmqRoadStretch>> rest;
  for (char o : others + std::string(1, to)) {
    TmqRoadStretch s = stretch_of(at, o);
    // Arriving heading: the reverse of the arriving road's heading out of the node.
    const int32_t in = (stretch::heading(arriving) + 180) % 360;
    s.turnAngle = static_cast<int16_t>(((stretch::heading(s) - in) % 360 + 360) % 360);
    s.branchState = static_cast<uint8_t>(tmq_gd_TurnClass(s.turnAngle));
    rest.push_back({o, s});
  }
  std::sort(rest.begin(), rest.end(),
            [](const auto& a, const auto& b) { return a.second.turnAngle < b.second.turnAngle; });
  for (const auto& [o, s] : rest) {
    if (o == to) j.chosen = static_cast<int32_t>(j.branches.size());
    j.branches.push_back(s);
  }
  return j;
}

TEST(RoadStretch, ShortLinksMergeThroughTwoLinkNodes) {
  const char* bend = R"(
      a--b
          \
           c
  )";
  const char* roads = "| nodes | name |\n| ab | One |\n| bc | Two |\n";
  drawn::Options gentle;  // the diagonal turns by 40 degrees
  gentle.metres_y = 8.39;
  const struct {
    const char* what;
    drawn::Options options;
    int links;
  } cases[] = {{"a 40 degree bend merges", gentle, 2}, {"a 63 degree bend ends the stretch", {}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GuideRig g{drawn::DrawnMap(bend, roads, c.options)};
    ASSERT_TRUE(g.d.engine);
    const auto ab = g.d.link('a', 'b');
    TmqRoadStretch s{};
    TmqStretchNode far{};
    ASSERT_EQ(tmq_gd_BuildRoadStretch(&g.engine, 0, &s, static_cast<uint32_t>(ab.cell), ab.link, ab.direction, &far),
              0);
    EXPECT_EQ(s.subCount, c.links);
    const auto bc = g.d.link('b', 'c');
    const char end = c.links == 2 ? 'c' : 'b';
    EXPECT_EQ(far.node, static_cast<uint32_t>(g.d.node(end, bc.cell)));
    EXPECT_EQ(tmq_gd_LinkInStretch(static_cast<uint32_t>(bc.cell), bc.link, &s), c.links == 2 ? 1 : 0);
    if (c.links == 2) {
      EXPECT_NEAR(stretch::length(s), 30 + 26, 2);
      // The stretch's far heading lies between the two links' headings.
      const int32_t out = s.subs[0].endHeading;
      EXPECT_NE(ab.direction == 0 ? s.endHeading : s.startHeading, out);
    }
  }
}

TEST(RoadStretch, LongLinksJunctionsAndServiceRoads) {
  GuideRig g{drawn::DrawnMap(R"(
      a--------b---c
               |
               d
      e---------f---------g---------h---------i---------j---------k---------l
  )",
                             "| nodes | class | name | kind |\n| ab | primary | One | |\n| bc | primary | Two | |\n"
                             "| bd | primary | Three | |\n| ef | service | | 4 |\n| fg | service | | 4 |\n"
                             "| gh | service | | 4 |\n| hi | service | | 4 |\n| ij | service | | 4 |\n"
                             "| jk | service | | 4 |\n| kl | service | | 4 |\n")};
  ASSERT_TRUE(g.d.engine);
  const struct {
    const char* what;
    char from, to;
    int links;
  } cases[] = {
      {"an 90 m main road is a stretch of its own", 'a', 'b', 1},
      {"a short link ends at a junction of three", 'c', 'b', 1},
      {"special links (kind 4) merge up to six links", 'e', 'f', 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto l = g.d.link(c.from, c.to);
    TmqRoadStretch s{};
    ASSERT_EQ(tmq_gd_BuildRoadStretch(&g.engine, 0, &s, static_cast<uint32_t>(l.cell), l.link, l.direction, nullptr),
              0);
    EXPECT_EQ(s.subCount, c.links);
    EXPECT_EQ(stretch::against(s), l.direction);
  }
  TmqRoadStretch s{};
  EXPECT_EQ(tmq_gd_BuildRoadStretch(&g.engine, 0, &s, static_cast<uint32_t>(g.d.link('a', 'b').cell), 0, 0, nullptr),
            -1);
}

TEST(RoadStretch, BorderNodeContinuesInTheNeighbouringCell) {
  // Longitude 113.25 is a cell border: the road is cut there.
  GuideRig g{drawn::DrawnMap(R"(
      a---b
  )",
                             "| nodes | name |\n| ab | Border Road |\n")
                 .at_origin(113.25 - 0.0002, 23.05)};
  ASSERT_TRUE(g.d.engine);
  const auto first = g.d.link('a', '*');
  TmqRoadStretch s{};
  TmqStretchNode far{};
  ASSERT_EQ(
      tmq_gd_BuildRoadStretch(&g.engine, 0, &s, static_cast<uint32_t>(first.cell), first.link, first.direction, &far),
      0);
  ASSERT_EQ(s.subCount, 2);
  EXPECT_NE(s.subs[1].cellId, s.subs[0].cellId);
  EXPECT_EQ(far.cellId, static_cast<uint32_t>(g.d.road_cell('b')));
  EXPECT_NEAR(stretch::length(s), 40, 2);
}

TEST(RoadStretch, CarriagewaysOfOneRoad) {
  GuideRig g{drawn::DrawnMap(R"(
      a----------b
      c----------d
      e----------f
  )",
                             "| nodes | name | oneway |\n| ab | Main | yes |\n| cd | Main | -1 |\n| ef | Other | |\n")};
  ASSERT_TRUE(g.d.engine);
  auto stretch_of = [&](char a, char b) {
    const auto l = g.d.link(a, b);
    TmqRoadStretch s{};
    EXPECT_EQ(tmq_gd_BuildRoadStretch(&g.engine, 0, &s, static_cast<uint32_t>(l.cell), l.link, l.direction, nullptr),
              0);
    return s;
  };
  const TmqRoadStretch ab = stretch_of('a', 'b'), cd = stretch_of('c', 'd'), ef = stretch_of('e', 'f');
  EXPECT_EQ(tmq_gd_SameRoad(&ab, &cd, 20, 0), 1);
  EXPECT_EQ(tmq_gd_SameRoad(&ab, &cd, 20, 1), 1);  // strict: the names decide
  EXPECT_EQ(tmq_gd_SameRoad(&ab, &ef, 20, 0), 0);  // a two-way road
  EXPECT_EQ(tmq_gd_IsPassable(&ab), 1);
  EXPECT_EQ(tmq_gd_IsPassable(&cd), 0);
}

const char* kCross = R"(
        n
        |
    w---x---e
        |
        s
)";

TEST(BranchDecisions, AtADrawnCrossing) {
  GuideRig g{drawn::DrawnMap(kCross, "| nodes | name |\n| wxe | Main |\n| nxs | Cross |\n")};
  ASSERT_TRUE(g.d.engine);
  // Straight on over a right-angled crossing: nothing competes, no announcement.
  Junction j = junction_at(g, 'w', 'x', 'e', "ns");
  ASSERT_EQ(j.branches.size(), 4u);
  EXPECT_EQ(j.branches[static_cast<size_t>(j.chosen)].branchState, kTurnStraight);
  EXPECT_EQ(tmq_gd_BranchCompetes(0, j.branches.data(), 4, j.chosen), -1);
  int announce = -1;
  ASSERT_EQ(tmq_gd_DecideBranchClass(&g.engine, j.branches.data(), 4, j.chosen, nullptr, nullptr, &announce), 0);
  EXPECT_EQ(j.branches[static_cast<size_t>(j.chosen)].announcedClass, kTurnStraight);
  EXPECT_EQ(announce, 0);
  // Turning left: announced as a left turn.
  j = junction_at(g, 'w', 'x', 'n', "es");
  EXPECT_EQ(j.branches[static_cast<size_t>(j.chosen)].branchState, kTurnLeft);
  EXPECT_EQ(tmq_gd_BranchCompetes(0, j.branches.data(), 4, j.chosen), 0);
  ASSERT_EQ(tmq_gd_DecideBranchClass(&g.engine, j.branches.data(), 4, j.chosen, nullptr, nullptr, &announce), 0);
  EXPECT_EQ(j.branches[static_cast<size_t>(j.chosen)].announcedClass, kTurnLeft);
  EXPECT_EQ(tmq_gd_BranchSides(j.branches.data(), 4, j.chosen), -1);  // the road south is on its right
  EXPECT_EQ(tmq_gd_IsSimpleTurn(j.branches.data(), 4, j.chosen), 1);
}

TEST(BranchDecisions, AtADrawnFork) {
  drawn::Options flat;  // the branch leaves at 30 degrees
  flat.metres_y = 5.77;
  GuideRig g{drawn::DrawnMap(R"(
      a----b----c
            \
             d
  )",
                             "| nodes | name |\n| ab | Main |\n| bc | Main East |\n| bd | Side |\n", flat)};
  ASSERT_TRUE(g.d.engine);
  Junction j = junction_at(g, 'a', 'b', 'c', "d");
  ASSERT_EQ(j.branches.size(), 3u);
  ASSERT_EQ(j.chosen, 1);  // the way on comes first by angle, the fork after it
  const TmqRoadStretch& side = j.branches[2];
  EXPECT_NEAR(side.turnAngle, 330, 3);
  EXPECT_EQ(side.branchState, kTurnSlightRight);
  // Straight on with a road forking off close by: the road competes; with
  // the fork on the right the way on is kept as a slight left.
  EXPECT_EQ(tmq_gd_BranchSides(j.branches.data(), 3, j.chosen), -1);
  EXPECT_EQ(tmq_gd_BranchCompetes(0, j.branches.data(), 3, j.chosen), 0);
  int announce = -1;
  ASSERT_EQ(tmq_gd_DecideBranchClass(&g.engine, j.branches.data(), 3, j.chosen, nullptr, nullptr, &announce), 0);
  EXPECT_EQ(j.branches[static_cast<size_t>(j.chosen)].announcedClass, kTurnSlightLeft);
  EXPECT_EQ(announce, 0);
  // The two roads at the fork are read side against side from the shapes too.
  TmqGuideLinkInfo main_info, side_info;
  const auto bc = g.d.link('b', 'c'), bd = g.d.link('b', 'd');
  ASSERT_EQ(tmq_gd_ReadLinkInfo(static_cast<uint32_t>(bc.cell), bc.link, &main_info), 0);
  ASSERT_EQ(tmq_gd_ReadLinkInfo(static_cast<uint32_t>(bd.cell), bd.link, &side_info), 0);
  int s = -1;
  ASSERT_EQ(tmq_gd_LinkSide(&main_info, bc.direction == 0, &side_info, bd.direction == 1, &s), 0);
  EXPECT_EQ(s, 0);  // right
  ASSERT_EQ(tmq_gd_LinkSide(&side_info, bd.direction == 0, &main_info, bc.direction == 1, &s), 0);
  EXPECT_EQ(s, 1);  // left
}

TEST(BranchDecisions, SameNamedRoadOnNeedsNoFork) {
  drawn::Options flat;
  flat.metres_y = 5.77;
  // Where the arriving road goes on under its own name and the fork is not
  // straight on, nothing competes with the way on.
  GuideRig same{drawn::DrawnMap(R"(
      a----b----c
            \
             d
  )",
                                "| nodes | name |\n| abc | Main |\n| bd | Side |\n", flat)};
  ASSERT_TRUE(same.d.engine);
  Junction k = junction_at(same, 'a', 'b', 'c', "d");
  ASSERT_EQ(k.branches.size(), 3u);
  EXPECT_EQ(tmq_gd_BranchCompetes(0, k.branches.data(), 3, k.chosen), -1);
}
#endif

}  // namespace
