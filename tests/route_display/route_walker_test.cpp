// The route walker on a drawn route: runs per shape link, one run over touching
// ranges of one display kind, the passed count at the vehicle, hidden legs and
// the callback's result ending the walk.
#include "tile/route/route_walker.h"

#include <gtest/gtest.h>

#include <vector>

#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "tile/route/route_ahead.h"

namespace {

using road_data::DrawnEngine;

// One call of the walker's callback, held as a copy so that a test can inspect the run after the
// walk has returned.
struct WalkedRun {
  std::vector<TmqShapePoint> points;
  // Number of leading points up to and including the vehicle, so points[passed - 1] is the
  // vehicle's place; 0 when nothing has been driven.
  int32_t passed;
  int32_t kind;  // display kind of the range, -1 none
};
// Record only appends here, so a test that walks again clears the list first to count just the new
// runs.
std::vector<WalkedRun> g_runs;
// Number of recorded runs at which Record ends the walk; -1 can never equal a size, so the walk
// runs to its end.
int g_stop_after = -1;
int Record(TmqRouteDisplay*, void*, TmqShapePoint* run, int32_t count, int32_t passed, int32_t*, int32_t,
           const TmqRouteSegmentStyle* style) {
  // The kind is the low four bits of the style word, 0 to 15, so -1 cannot be mistaken for a kind.
  g_runs.push_back({std::vector<TmqShapePoint>(run, run + count), passed,
                    style != nullptr ? static_cast<int32_t>(style->style & 0xF) : -1});
  // The size is compared after the push, so the run that triggers the stop is recorded too.
  return static_cast<int>(g_runs.size()) == g_stop_after ? 5 : 0;
}

// Walks a route of four shape links in two legs: a-b and b-c (0 and 1) lead to the waypoint c, c-e
// and e-f (2 and 3) to the end.
class WalkedRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a--------b--------c--------e
                                   |
                                   f
    )"));
    ASSERT_TRUE(d->engine);
    ASSERT_EQ(route.Plan(at('a'), {at('c'), at('f')}), 0);
    ASSERT_EQ(route.ShapeLinks(), 4);
    // The globals outlive each fixture object, so what an earlier test left behind is dropped
    // here.
    g_runs.clear();
    g_stop_after = -1;
  }
  TmqMapPoint at(char node) const {
    const mapc::MapPoint p = d->set.at(node);
    return {p.x, p.y};
  }
  const TmqMapRect everywhere{0, 0, INT32_MAX, INT32_MAX};
  std::unique_ptr<DrawnEngine> d;
  route_test::PlannedRoute route;
};

// Without flags even the two legs come as a single run; the per-link flag breaks the same route
// into its four shape links.
TEST_F(WalkedRoute, OneRunWholeOrPerShapeLink) {
  ASSERT_EQ(tmq_tile_RenderRoute(&route.display, &everywhere, Record, nullptr, 0), 0);
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0].points.front().x, at('a').x);
  EXPECT_LE(std::abs(g_runs[0].points.back().y - at('f').y), 5);
  EXPECT_EQ(g_runs[0].passed, 0);
  g_runs.clear();
  ASSERT_EQ(tmq_tile_RenderRoute(&route.display, &everywhere, Record, nullptr, kRouteSplitPerLink), 0);
  ASSERT_EQ(g_runs.size(), 4u);
  for (const WalkedRun& r : g_runs) EXPECT_GE(r.points.size(), 2u);
  // A map rectangle away from the route hands nothing over.
  g_runs.clear();
  const TmqMapRect away{1, 1, 2, 2};
  ASSERT_EQ(tmq_tile_RenderRoute(&route.display, &away, Record, nullptr, 0), 0);
  EXPECT_TRUE(g_runs.empty());
}

TEST_F(WalkedRoute, RangesOfOneKindJoinOfTwoKindsSplit) {
  // Kind 3 on shape links 0 to 1 and again on 2 to 3: different keys, but touching ranges of the
  // same kind, so one run is expected.
  TmqRouteSegmentStyle styles[2] = {{1, 0, 1, 0, 3}, {2, 2, 3, 0, 3}};
  route.display.styles = styles;
  route.display.styleCount = 2;
  ASSERT_EQ(tmq_tile_RenderRoute(&route.display, &everywhere, Record, nullptr, kRouteSplitByStyle), 0);
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0].kind, 3);
  g_runs.clear();
  // The display refers to this local array, so the change reaches the next walk without setting
  // styles again.
  styles[1].style = 4;
  ASSERT_EQ(tmq_tile_RenderRoute(&route.display, &everywhere, Record, nullptr, kRouteSplitByStyle), 0);
  ASSERT_EQ(g_runs.size(), 2u);
  EXPECT_EQ(g_runs[0].kind, 3);
  EXPECT_EQ(g_runs[1].kind, 4);
  // The ranges meet at the waypoint c, cut from each leg (within rounding).
  EXPECT_LE(std::abs(g_runs[0].points.back().x - g_runs[1].points.front().x), 5);
  EXPECT_LE(std::abs(g_runs[0].points.back().y - g_runs[1].points.front().y), 5);
}

TEST_F(WalkedRoute, PassedCountHiddenLegsAndStop) {
  // The vehicle half-way along b-c (shape link 1).
  route.display.drawingMode = 2u << 4;
  const TmqMapPoint b = at('b'), c = at('c');
  // b and c are drawn on one row, so b.y serves for the midpoint.
  route.PutVehicleOn(1, {b.x / 2 + c.x / 2, b.y});
  ASSERT_EQ(tmq_tile_RenderRoute(&route.display, &everywhere, Record, nullptr, 0), 0);
  ASSERT_EQ(g_runs.size(), 1u);
  const WalkedRun& r = g_runs[0];
  ASSERT_GE(r.passed, 3);  // a, b and the vehicle
  // With no inner shape points passed is 3: index 2 is the vehicle and index 1 is b.
  EXPECT_LE(std::abs(r.points[static_cast<size_t>(r.passed - 1)].x - (b.x / 2 + c.x / 2)), 5);
  EXPECT_LE(std::abs(r.points[static_cast<size_t>(r.passed - 2)].x - b.x), 2);

  // The first leg completed: walked but not handed over.
  g_runs.clear();
  route.legs[0].linkWord |= 1u << 16;
  // Drops the vehicle's match to b-c, which belongs to the leg just marked completed.
  route.display.vehicle.state = 0;
  ASSERT_EQ(tmq_tile_RenderRoute(&route.display, &everywhere, Record, nullptr, 0), 0);
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_LE(std::abs(g_runs[0].points.front().x - c.x), 5);

  // A callback's result ends the walk.
  g_runs.clear();
  // Clears both state bits of the leg and keeps the rest of the word, which also holds its link
  // count.
  route.legs[0].linkWord &= ~(3u << 16);
  g_stop_after = 2;
  // Unstopped, this split hands over four runs, so two runs and the callback's own 5 show that the
  // walk ended early.
  EXPECT_EQ(tmq_tile_RenderRoute(&route.display, &everywhere, Record, nullptr, kRouteSplitPerLink), 5);
  EXPECT_EQ(g_runs.size(), 2u);
  EXPECT_EQ(tmq_tile_RenderRoute(&route.display, &everywhere, nullptr, nullptr, 0), -2);
}

TEST(RouteStyleDescriptors, BuiltInTable) {
  // An id without an entry gives null, so a caller has to check before reading slots.
  EXPECT_EQ(tmq_tile_FindRouteStyleDesc(10006), nullptr);
  const TmqRouteStyleDesc* third = tmq_tile_FindRouteStyleDesc(10099);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->slots[1], -1);
  EXPECT_EQ(third->slots[2], 11044);
  EXPECT_EQ(third->slots[16], 11059);
  EXPECT_EQ(third->slots[17], 0);
  // 10001 and 10050 are the same pair of ids the pixel tests pass when drawing a route in a
  // window.
  EXPECT_EQ(tmq_tile_FindRouteStyleDesc(10001)->slots[1], 10050);
}

}  // namespace

namespace {

TEST_F(WalkedRoute, RouteAheadRequestsAndLinkLookup) {
  const TmqMapPoint b = at('b'), c = at('c');
  route.display.drawingMode = 2u << 4;
  route.PutVehicleOn(1, {b.x / 2 + c.x / 2, b.y});
  EXPECT_EQ(
      tmq_tile_CollectRouteAhead(&route.display, kRouteAheadRoads | kRouteAheadBaseMap, 500, 0, route.area.data()), 0);
  EXPECT_EQ(tmq_tile_CollectRouteAhead(&route.display, kRouteAheadRoads, 0, 4, route.area.data()), 0);
  EXPECT_EQ(tmq_tile_CollectRouteAhead(&route.display, kRouteAheadRoads, 0, 4, nullptr), -2);
  // No request bits set is refused with the same code as a missing work area.
  EXPECT_EQ(tmq_tile_CollectRouteAhead(&route.display, 0, 0, 4, route.area.data()), -2);

  // The second shape link's own link is found there; its end in its own
  // direction is one of the drawn nodes.
  const TmqShapeRecord& r = route.Record(1);
  TmqMapPoint end{};
  // A link is identified by linkRef together with the low 16 bits of word1; the result is the
  // shape link's index, here 1.
  EXPECT_EQ(tmq_tile_FindShapeLinkOfLink(&route.display, static_cast<int32_t>(r.linkRef),
                                         static_cast<int32_t>(r.word1 & 0xFFFF), &end),
            1);
  // The link's own direction may run against the travel, so the end may be either node of b-c; the
  // check accepts any drawn node.
  bool atNode = false;
  for (char node : {'a', 'b', 'c', 'e', 'f'})
    atNode = atNode || (std::abs(end.x - at(node).x) <= 5 && std::abs(end.y - at(node).y) <= 5);
  EXPECT_TRUE(atNode) << end.x << "," << end.y;
  // The right linkRef with another low word does not match, and the end point output may be null.
  EXPECT_EQ(tmq_tile_FindShapeLinkOfLink(&route.display, static_cast<int32_t>(r.linkRef), 999, nullptr), -1);
  // State 0 means no route is present; the lookup answers this with -2, the collection with -3.
  route.holder.state = 0;
  EXPECT_EQ(tmq_tile_FindShapeLinkOfLink(&route.display, 1, 1, nullptr), -2);
  EXPECT_EQ(tmq_tile_CollectRouteAhead(&route.display, kRouteAheadRoads, 0, 4, route.area.data()), -3);
}

}  // namespace
