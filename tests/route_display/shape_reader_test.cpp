// The shape reader's own rules on a drawn route: arguments, the cache of the
// last entry, reversal with swapped heights, and cuts without cut records.
#include <gtest/gtest.h>

#include <vector>

#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"

namespace {

using road_data::DrawnEngine;

// The data engine's link shapes, counted, with heights 5 at the digitised
// start and -3 at the end.
int g_calls = 0;
int CountedShape(int32_t link, int32_t cell, int32_t kind, TmqMapPoint* points, int32_t* count, int16_t* sh,
                 int16_t* eh) {
  ++g_calls;
  const int rc = tmq_tile_DalLinkShape(link, cell, kind, points, count, sh, eh);
  if (sh) *sh = 5;
  if (eh) *eh = -3;
  return rc;
}

class ReaderOnDrawnRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    // The route runs c -> a against the digitised direction of a-b-c.
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a--------b--------c
    )"));
    ASSERT_TRUE(d->engine);
    const mapc::MapPoint a = d->set.at('a'), c = d->set.at('c');
    ASSERT_EQ(route.Plan({c.x, c.y}, {{a.x, a.y}}), 0);
    route.display.linkShape = CountedShape;
    g_calls = 0;
  }
  std::unique_ptr<DrawnEngine> d;
  route_test::PlannedRoute route;
};

TEST_F(ReaderOnDrawnRoute, ArgumentsAreChecked) {
  TmqMapPoint out[4];
  int32_t n = 1;
  EXPECT_EQ(tmq_tile_GetRouteLinkShape(&route.display, 0, out, &n, route.area.data(), nullptr), -10);
  EXPECT_EQ(n, 1);
  n = 4;
  EXPECT_EQ(tmq_tile_GetRouteLinkShape(&route.display, 0, nullptr, &n, route.area.data(), nullptr), -10);
  EXPECT_EQ(tmq_tile_GetRouteLinkShape(&route.display, -1, out, &n, route.area.data(), nullptr), -7);
  EXPECT_EQ(tmq_tile_GetRouteLinkShape(&route.display, route.ShapeLinks(), out, &n, nullptr, nullptr), -7);
  route.holder.state = 0;
  EXPECT_EQ(tmq_tile_GetRouteLinkShape(&route.display, 0, out, &n, route.area.data(), nullptr), -1);
  EXPECT_EQ(g_calls, 0);
}

// A persistent reader reads the same entry once; the points come reversed
// (travel order) and the heights swapped.
TEST_F(ReaderOnDrawnRoute, ReversedLinkWithSwappedHeightsReadOnce) {
  TmqRouteShapeReader rd;
  const int32_t n = tmq_tile_GetRouteLinkShape(&route.display, 0, nullptr, nullptr, route.area.data(), &rd);
  ASSERT_GE(n, 2);
  const int calls = g_calls;
  EXPECT_EQ(tmq_tile_GetRouteLinkShape(&route.display, 0, nullptr, nullptr, route.area.data(), &rd), n);
  EXPECT_EQ(g_calls, calls);
  const TmqShapeRecord& r = route.Record(0);
  ASSERT_NE(r.word1 & kShapeDirectionBits, 0u);
  EXPECT_EQ(rd.startHeight, -3);
  EXPECT_EQ(rd.endHeight, 5);
  // Travel order: from c towards a, x falling.
  EXPECT_GT(rd.points[0].x, rd.points[n - 1].x);

  // Uncut points in digitised order unless reversal is allowed.
  std::vector<TmqMapPoint> plain(64), travel(64);
  int8_t sh = 0, eh = 0;
  const int32_t k = tmq_tile_GetShapeLinkPoints(&route.display, 0, plain.data(), 64, 0, 0, &sh, &eh);
  ASSERT_EQ(tmq_tile_GetShapeLinkPoints(&route.display, 0, travel.data(), 64, 0, 1, nullptr, nullptr), k);
  EXPECT_EQ(sh, 5);
  EXPECT_EQ(eh, -3);
  EXPECT_EQ(plain[0].x, travel[static_cast<size_t>(k - 1)].x);
  EXPECT_LT(plain[0].x, plain[static_cast<size_t>(k - 1)].x);
}

// Without a point buffer the call takes its own: the points are cut at the
// leg's ends but nothing is recorded.
TEST_F(ReaderOnDrawnRoute, OwnBufferCutsWithoutRecording) {
  std::vector<TmqMapPoint> out(64);
  int32_t n = 64;
  ASSERT_EQ(tmq_tile_GetRouteLinkShape(&route.display, 0, out.data(), &n, nullptr, nullptr), 0);
  ASSERT_GE(n, 2);
  const mapc::MapPoint c = d->set.at('c');
  EXPECT_LE(std::abs(out[0].x - c.x), 5);
  const TmqRouteCutRecord* cuts = tmq_tile_GetRouteCutRecords(route.area.data());
  EXPECT_EQ(cuts[0].flags, 0u);
}

}  // namespace
