// The route-link ring over routes the planner made on drawn maps: the refill
// from the route's start and from the vehicle, the advance as the vehicle
// drives, via points inside a link, the look-ahead top-up and the arrival.
#include "guide/route_follow.h"

#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;
using guide_test::route_metres;

const char* kStreet = R"(
    a-----b-----c-----d
          |     |
          e     f
)";

TEST(RouteFollow, RefillFromTheStartHoldsTheWholeShortRoute) {
  GuideRig g{drawn::DrawnMap(kStreet)};
  ASSERT_TRUE(g.d.engine);
  EXPECT_EQ(tmq_gd_RefillRing(&g.engine, 1), kGuideNoRoute);
  ASSERT_TRUE(g.plan("ad"));
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqRouteRing& ring = g.work->ring;
  ASSERT_EQ(ring.count, 3);
  EXPECT_TRUE(g.entry_is(tmq_gd_RingAt(&ring, 0), 'a', 'b'));
  EXPECT_TRUE(g.entry_is(tmq_gd_RingAt(&ring, 1), 'b', 'c'));
  EXPECT_TRUE(g.entry_is(tmq_gd_RingAt(&ring, 2), 'c', 'd'));
  for (int16_t i = 0; i < 2; ++i) EXPECT_FALSE(ring_entry::segment_end(*tmq_gd_RingAt(&ring, i)));
  EXPECT_TRUE(ring_entry::segment_end(*tmq_gd_RingLast(&ring)));
  int32_t sum = 0;
  for (int16_t i = 0; i < ring.count; ++i) {
    const TmqRouteRingEntry& e = *tmq_gd_RingAt(&ring, i);
    sum += ring_entry::length(e);
    EXPECT_EQ(ring_entry::segment(e), 0);
    EXPECT_EQ(ring_entry::route_link(e), i);
    EXPECT_EQ(ring_entry::expansion(e), i);
    EXPECT_GT(ring_entry::speed(e), 0);
  }
  EXPECT_EQ(ring.length, sum);
  EXPECT_NEAR(ring.length, route_metres(g.store), 2);
  EXPECT_NEAR(ring.length, 180, 5);
  EXPECT_EQ(g.work->segmentDistances[0], ring.length);
  EXPECT_EQ(g.work->segmentTimes[0], ring.time);
  EXPECT_TRUE(seg_ring::end_in_ring(ring.segments[0]));
  EXPECT_EQ(seg_ring::last(ring.segments[0]), 2);
  EXPECT_EQ(ring.tailLength, 0);
}

TEST(RouteFollow, AdvanceFollowsTheVehicleAndRefillStartsAtIt) {
  GuideRig g{drawn::DrawnMap(kStreet)};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ad"));
  g.place('a', 'b', 0);
  ASSERT_EQ(g.step(), 0);  // not in the empty ring: refilled at the vehicle
  TmqRouteRing& ring = g.work->ring;
  const int32_t whole = ring.length;
  const int32_t ab = ring_entry::length(*ring.first);
  g.place('b', 'c', 20);
  int32_t driven = 0;
  ASSERT_EQ(g.step(&driven), 0);
  EXPECT_TRUE(g.entry_is(ring.first, 'b', 'c'));
  EXPECT_EQ(ring.count, 2);
  EXPECT_NEAR(driven, ab + 20, 2);
  EXPECT_EQ(ring.length, whole - driven);
  EXPECT_NEAR(ring_entry::length(*ring.first), 40, 2);
  EXPECT_EQ(ring.passedLength, ab);
  // The popped link is still there behind the vehicle.
  EXPECT_TRUE(g.entry_is(tmq_gd_RingPrev(&ring, ring.first), 'a', 'b'));

  // A refill at the vehicle starts with what is left of its link.
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 0), 0);
  EXPECT_EQ(ring.count, 2);
  EXPECT_TRUE(g.entry_is(ring.first, 'b', 'c'));
  EXPECT_NEAR(ring_entry::length(*ring.first), 40, 2);
  EXPECT_EQ(ring.passedLength, 0);

  // A vehicle on a road off the route is not found on it.
  g.place('b', 'e', 10);
  EXPECT_EQ(tmq_gd_RefillRing(&g.engine, 0), -1);
  EXPECT_EQ(ring.count, 0);
}

TEST(RouteFollow, ViaPointInsideALinkSplitsItsEntries) {
  GuideRig g{drawn::DrawnMap(kStreet)};
  ASSERT_TRUE(g.d.engine);
  const mapc::MapPoint b = g.d.set.at('b'), c = g.d.set.at('c'), a = g.d.set.at('a'), d = g.d.set.at('d');
  TmqRpRequest r;
  r.start = {a.x, a.y};
  r.points = {{(b.x + c.x) / 2, (b.y + c.y) / 2}, {d.x, d.y}};
  r.preferenceFlags = kRpFlagPlainLength;
  ASSERT_EQ(tmq_rp_Plan(&g.planner, &r), 0);
  tmq_hc_ResetShapeBuffer(nullptr);
  ASSERT_EQ(g.store.head.segmentCount, 2);
  static std::vector<std::pair<int32_t, int32_t>> passed;
  passed.clear();
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 306, reinterpret_cast<intptr_t>(+[](int32_t s, int32_t last) {
              passed.push_back({s, last});
            })),
            0);
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqRouteRing& ring = g.work->ring;
  ASSERT_EQ(ring.count, 4);
  const TmqRouteRingEntry* first_half = tmq_gd_RingAt(&ring, 1);
  const TmqRouteRingEntry* second_half = tmq_gd_RingAt(&ring, 2);
  EXPECT_TRUE(g.entry_is(first_half, 'b', 'c'));
  EXPECT_TRUE(g.entry_is(second_half, 'b', 'c'));
  EXPECT_TRUE(ring_entry::segment_end(*first_half));
  EXPECT_NEAR(ring_entry::length(*first_half), 30, 2);
  EXPECT_EQ(ring_entry::segment(*second_half), 1);
  // The second segment starts at the via point: its first entry is the rest
  // of the link after it.
  EXPECT_NEAR(ring_entry::length(*second_half), 30, 2);
  EXPECT_NEAR(g.work->segmentDistances[0], 90, 3);
  EXPECT_NEAR(g.work->segmentDistances[1] - g.work->segmentDistances[0], 30 + 60, 3);
  EXPECT_NEAR(g.work->segmentDistances[1], route_metres(g.store), 3);

  // Before the via point nothing is passed.
  g.place('b', 'c', 20);
  ASSERT_EQ(g.step(), 0);
  EXPECT_EQ(ring_entry::segment(*ring.first), 0);
  EXPECT_NEAR(ring_entry::length(*ring.first), 10, 2);
  EXPECT_TRUE(passed.empty());
  // Beyond it the first segment's end is popped and the segment passed once.
  g.place('b', 'c', 40);
  int32_t driven = 0;
  ASSERT_EQ(g.step(&driven), 0);
  EXPECT_EQ(ring_entry::segment(*ring.first), 1);
  EXPECT_NEAR(ring_entry::length(*ring.first), 20, 2);
  EXPECT_EQ(tmq_rp_SegLegState(g.store.segments[0]), 1);
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_EQ(passed[0], std::make_pair(0, 1));
  EXPECT_EQ(seg_ring::first(ring.segments[1]), 0);
  g.place('b', 'c', 50);
  ASSERT_EQ(g.step(), 0);
  EXPECT_EQ(passed.size(), 1u);

  // Past the destination the ring runs empty and the route ends, once.
  g.place('c', 'd', 100);  // at d
  EXPECT_EQ(g.step(), -1);
  EXPECT_EQ(ring.count, 0);
  EXPECT_EQ(tmq_gd_IsArrived(), 1);
  EXPECT_EQ(g.cancels, 1);
  EXPECT_EQ(g.store.valid, 0);
  g.store.valid = 1;
  int32_t none = 0;
  EXPECT_EQ(tmq_gd_AdvanceRing(&g.engine, &none, nullptr, nullptr), -1);
  EXPECT_EQ(g.cancels, 1);
}

TEST(RouteFollow, RouteShorterThanOneLinkIsTrimmedToItsEnd) {
  GuideRig g(drawn::DrawnMap(R"(
      a----------b
  )"));
  ASSERT_TRUE(g.d.engine);
  const mapc::MapPoint a = g.d.set.at('a'), b = g.d.set.at('b');
  TmqRpRequest r;
  r.start = {a.x + (b.x - a.x) / 10, a.y};
  r.points = {{a.x + (b.x - a.x) * 6 / 10, a.y}};
  r.preferenceFlags = kRpFlagPlainLength;
  ASSERT_EQ(tmq_rp_Plan(&g.planner, &r), 0);
  tmq_hc_ResetShapeBuffer(nullptr);
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqRouteRing& ring = g.work->ring;
  ASSERT_EQ(ring.count, 1);
  EXPECT_TRUE(ring_entry::segment_end(*ring.first));
  EXPECT_NEAR(ring.length, 55, 2);
  EXPECT_EQ(g.work->segmentDistances[0], ring.length);
}

TEST(RouteFollow, TopUpStopsBeyondTheLookAheadDistance) {
  drawn::Options wide;
  wide.metres_x = 400;
  GuideRig g(drawn::DrawnMap(R"(
      a----------b----------c----------d
  )",
                             "| nodes | name |\n| ab | Long Road |\n| bc | Long Road |\n| cd | Long Road |\n", wide));
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ad"));
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqRouteRing& ring = g.work->ring;
  EXPECT_GT(ring.length, 7500);
  EXPECT_LT(ring.length, 7500 + 4000);
  EXPECT_FALSE(ring_entry::segment_end(*tmq_gd_RingLast(&ring)));
  EXPECT_FALSE(seg_ring::end_in_ring(ring.segments[0]));
  // The rest of the route comes in when the look-ahead grows.
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 4, 20000), 0);
  ASSERT_EQ(tmq_gd_TopUpRing(&g.engine), 0);
  EXPECT_TRUE(ring_entry::segment_end(*tmq_gd_RingLast(&ring)));
  EXPECT_NEAR(ring.length, route_metres(g.store), 2);
  EXPECT_NEAR(ring.length, 13200, 60);
}

}  // namespace
#endif
