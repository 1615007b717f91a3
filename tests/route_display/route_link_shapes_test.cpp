// Route links turned into run points on a drawn route: a link cut at its
// leg's start and end, travelled either way, with the vehicle's point put in
// once; the view's cells of either level; and links expanded to lower levels.
#include "tile/route/route_link_shapes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/routes/cell_items.h"
#include "dal/base/grid.h"
#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "tile/route/route_walker.h"
#include "tile/route/route_window.h"

namespace {

using road_data::DrawnEngine;

constexpr char kStraight[] = R"(
    a------------b------------c
)";

TmqMapPoint Mid(TmqMapPoint p, TmqMapPoint q) { return {p.x / 2 + q.x / 2, p.y / 2 + q.y / 2}; }

class LinkShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(kStraight));
    ASSERT_TRUE(d->engine);
  }
  TmqMapPoint at(char node) const {
    const mapc::MapPoint p = d->set.at(node);
    return {p.x, p.y};
  }
  // The link ref of shape link s of the planned route.
  TmqLinkRef Ref(int32_t s) const {
    const TmqShapeRecord& r = route.Record(s);
    return TmqLinkRef{r.word1, static_cast<int32_t>(r.linkRef)};
  }
  // Appends shape link s (its index in the leg) to the run.
  int32_t Append(int32_t s, int vehicle, TmqLinkRef link) {
    int32_t shapeCount = kRouteScratchSlots;
    return tmq_tile_AppendLinkShape(&route.display, &route.legs[0], &everywhere, &link, scratch.data(), run.data(),
                                    &runCount, &passed, kShapeLayerKind, vehicle, s, nullptr, nullptr, &shapeCount,
                                    &segmentEnd);
  }
  std::unique_ptr<DrawnEngine> d;
  route_test::PlannedRoute route;
  std::vector<TmqMapPoint> scratch = std::vector<TmqMapPoint>(kRouteScratchSlots + 3);
  std::vector<TmqShapePoint> run = std::vector<TmqShapePoint>(kRouteRunCapacity);
  int32_t runCount = 0, passed = 0;
  uint8_t segmentEnd = 0;
  const TmqMapRect everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
};

TEST_F(LinkShapes, CutAtTheLegEndsWithTheVehicleOnce) {
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  // A leg from a quarter of a-b to three quarters of b-c.
  const TmqMapPoint start = Mid(a, Mid(a, b)), end = Mid(Mid(b, c), c);
  ASSERT_EQ(route.Plan(start, {end}), 0);
  ASSERT_EQ(route.ShapeLinks(), 2);
  route.display.vehicle.x = Mid(a, b).x;
  route.display.vehicle.y = Mid(a, b).y;
  ASSERT_EQ(Append(0, 1, Ref(0)), 0);
  EXPECT_EQ(segmentEnd, 0);
  ASSERT_EQ(Append(1, 0, Ref(1)), 0);
  EXPECT_EQ(segmentEnd, 1);
  // The run starts at the leg's start and ends at its end, not at a or c.
  ASSERT_GE(runCount, 4);
  EXPECT_NEAR(run[0].x, route.legs[0].startX, 2);
  EXPECT_NEAR(run[runCount - 1].x, route.legs[0].endX, 2);
  int vehicleSeen = 0;
  for (int32_t i = 0; i < runCount; ++i) {
    if (std::abs(run[i].x - Mid(a, b).x) <= 1 && std::abs(run[i].y - Mid(a, b).y) <= 1) {
      ++vehicleSeen;
      EXPECT_EQ(passed, i + 1);
    }
  }
  EXPECT_EQ(vehicleSeen, 1);
}

TEST_F(LinkShapes, ReversedLinkFromItsEndAndInvisibleOrEmptyParts) {
  ASSERT_EQ(route.Plan(at('a'), {at('c')}), 0);
  // A link in the middle of a leg (no cuts) taken against the route's way
  // runs from the far end of its travel to the near one.
  TmqRouteLegView middle = route.legs[0];
  middle.linkWord = 3u << kRouteLegCountShift;
  TmqLinkRef reversed = Ref(0);
  const bool wasReversed = (reversed.code & (7u << 16)) != 0;
  reversed.code ^= 1u << 16;
  int32_t count = kRouteScratchSlots;
  ASSERT_EQ(tmq_tile_AppendLinkShape(&route.display, &middle, &everywhere, &reversed, scratch.data(), run.data(),
                                     &runCount, &passed, kShapeLayerKind, 0, 1, nullptr, nullptr, &count, nullptr),
            0);
  const TmqMapPoint a = at('a'), b = at('b');
  EXPECT_NEAR(run[0].x, (wasReversed ? a : b).x, 5);
  EXPECT_NEAR(run[runCount - 1].x, (wasReversed ? b : a).x, 5);
  // A map rectangle away from the link: nothing joins the run.
  runCount = 0;
  const TmqMapRect away{1, 1, 2, 2};
  TmqLinkRef link = Ref(1);
  int32_t shapeCount = kRouteScratchSlots;
  EXPECT_EQ(tmq_tile_AppendLinkShape(&route.display, &route.legs[0], &away, &link, scratch.data(), run.data(),
                                     &runCount, &passed, kShapeLayerKind, 0, 1, nullptr, nullptr, &shapeCount, nullptr),
            1);
  EXPECT_EQ(runCount, 0);
  EXPECT_EQ(shapeCount, 0);
  // A run too full for the shape: flush first, then the shape read before is appended.
  runCount = kRouteRunCapacity - 1;
  for (int32_t i = 0; i < runCount; ++i) run[i] = TmqShapePoint{i, 0, 0};
  shapeCount = kRouteScratchSlots;
  EXPECT_EQ(tmq_tile_AppendLinkShape(&route.display, &route.legs[0], &everywhere, &link, scratch.data(), run.data(),
                                     &runCount, &passed, kShapeLayerKind, 0, 1, nullptr, nullptr, &shapeCount, nullptr),
            2);
  EXPECT_GE(shapeCount, 2);
  runCount = 0;
  EXPECT_EQ(tmq_tile_AppendLinkShape(&route.display, &route.legs[0], &everywhere, &link, scratch.data(), run.data(),
                                     &runCount, &passed, kShapeLayerKind, 0, 1, nullptr, nullptr, &shapeCount, nullptr),
            0);
  EXPECT_GE(runCount, 2);
}

TEST_F(LinkShapes, CellsOfEitherLevel) {
  ASSERT_EQ(route.Plan(at('a'), {at('c')}), 0);
  const TmqLinkRef link = Ref(0);
  int32_t coarser = 0;
  tmq_hc_CellAtLevel(tmq_dal_get_cell_level(link.cell_id) + 1, link.cell_id, &coarser);
  const int32_t same[1] = {link.cell_id}, other[1] = {link.cell_id + 1}, up[1] = {coarser};
  EXPECT_EQ(tmq_tile_RouteLinkInCells(&link, same, 1), 1);
  EXPECT_EQ(tmq_tile_RouteLinkInCells(&link, other, 1), 0);
  if (coarser != 0 && coarser != link.cell_id) {
    EXPECT_EQ(tmq_tile_RouteLinkInCells(&link, up, 1), 1);
  }
}

// A level-2 expansion service that splits every link into two finer ones.
int SplitInTwo(int32_t cell, int32_t link, TmqLinkRef* out, int32_t capacity, int32_t* count) {
  if (capacity < 2) return -1;
  out[0] = TmqLinkRef{static_cast<uint32_t>(2 * link), cell};
  out[1] = TmqLinkRef{static_cast<uint32_t>(2 * link + 1) | (1u << 16), cell};
  *count = 2;
  return 0;
}

TEST(ExpandLinks, LowerLinksInTravelOrder) {
  TmqTileRenderer r;
  r.layerOps.slots[kLayerOpLinkName + 1] = reinterpret_cast<void*>(SplitInTwo);
  const TmqLinkRef in[2] = {{5, 100}, {7 | (1u << 16), 100}};
  TmqLinkRef out[8];
  int32_t n = 0;
  // Not above the target level: the input as it is.
  EXPECT_EQ(tmq_tile_ExpandLinks(&r, in, 2, 2, out, 8, &n, 2), in);
  EXPECT_EQ(n, 2);
  // No room for the input: as it is.
  EXPECT_EQ(tmq_tile_ExpandLinks(&r, in, 2, 3, out, 1, &n, 2), in);
  const TmqLinkRef* got = tmq_tile_ExpandLinks(&r, in, 2, 3, out, 8, &n, 2);
  ASSERT_EQ(got, out);
  ASSERT_EQ(n, 4);
  const uint32_t expected[4] = {10, 11 | (1u << 16), 15, 14 | (1u << 16)};  // the reversed link's parts reversed
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i].code, expected[i]) << i;
  // Without a service nothing is expanded.
  r.layerOps.slots[kLayerOpLinkName + 1] = nullptr;
  EXPECT_EQ(tmq_tile_ExpandLinks(&r, in, 2, 3, out, 8, &n, 2), in);
}

}  // namespace
