// Via-point and destination objects on routes planned on drawn maps: the
// scan stops at a via point with its object, then at the destination, and
// nothing is scanned behind the destination.
#include "guide/waypoint_objects.h"

#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include "guide/object_scan.h"
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

const char* kStreet = R"(
    a-------b-------c-------d
            |
            s
)";
const char* kStreetRoads = "| nodes | name |\n| abcd | Long Street |\n| bs | Side Street |\n";

void expect_near_node(const GuideRig& g, const TmqGuideObject& o, char node) {
  const mapc::MapPoint p = g.d.set.at(node);
  EXPECT_LE(std::abs(o.common.x - p.x), 20) << node;
  EXPECT_LE(std::abs(o.common.y - p.y), 20) << node;
}

// Keeps the via object in the first slot and builds the next object, which
// must be the destination at the end of the second segment, at node d.
void build_destination_after(GuideRig& g, const TmqGuideObject& via, TmqGuideObject* dest) {
  TmqGuideObjects& slots = g.work->objects;
  slots.slots[0] = via;
  slots.routeCount = slots.count = 1;
  ASSERT_EQ(tmq_gd_BuildNextObject(&g.engine, dest), 0);
  EXPECT_EQ(tmq_gd_IsType7Sub0(dest), 1);
  EXPECT_EQ(dest->common.distanceAhead, g.work->segmentDistances[1]);
  EXPECT_EQ(dest->common.timeAhead, g.work->segmentTimes[1]);
  expect_near_node(g, *dest, 'd');
}

TEST(WaypointObjects, ViaPointThenDestination) {
  GuideRig g{drawn::DrawnMap(kStreet, kStreetRoads)};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("abd"));
  ASSERT_EQ(g.store.head.segmentCount, 2);
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqGuideObjects& slots = g.work->objects;

  TmqGuideObject via;
  ASSERT_EQ(tmq_gd_BuildNextObject(&g.engine, &via), 0);
  EXPECT_EQ(via.common.type, 7);
  EXPECT_EQ(guide_object::sub_kind(via.common), 1);
  EXPECT_EQ(via.common.valid, 1);
  EXPECT_EQ(via.common.maneuver, 1);
  EXPECT_EQ(via.common.direction, 7);
  EXPECT_EQ(via.innerLength, 0);
  EXPECT_EQ(via.common.distanceAhead, g.work->segmentDistances[0]);
  EXPECT_NEAR(via.common.distanceAhead, 80, 3);
  EXPECT_EQ(via.common.timeAhead, g.work->segmentTimes[0]);
  expect_near_node(g, via, 'b');
  // From the segment's last entry to the first entry of the next segment.
  EXPECT_EQ(via.toRing, via.fromRing + 1);
  EXPECT_EQ(via.viaRing, via.fromRing);
  EXPECT_EQ(g.work->ring.objectsIndex, via.toRing);
  EXPECT_EQ((via.tail >> 8) & 0xFF, 0u);
  EXPECT_EQ((via.tail >> 16) & 0xFF, 1u);
  EXPECT_EQ(via.tail & 0xFF, 7u);

  TmqGuideObject dest;
  ASSERT_NO_FATAL_FAILURE(build_destination_after(g, via, &dest));
  EXPECT_NEAR(dest.common.distanceAhead, 240, 5);
  EXPECT_EQ(dest.toRing, dest.fromRing);
  EXPECT_EQ(dest.fromRing, g.work->ring.count - 1);
  EXPECT_EQ((dest.tail >> 8) & 0xFF, 1u);
  slots.slots[1] = dest;
  slots.routeCount = slots.count = 2;

  // Nothing lies behind the destination.
  TmqGuideObject after;
  EXPECT_EQ(tmq_gd_BuildNextObject(&g.engine, &after), -1);
}

TEST(WaypointObjects, OnlyASegmentEndBuilds) {
  GuideRig g{drawn::DrawnMap(kStreet, kStreetRoads)};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ad"));
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqRouteRing& ring = g.work->ring;
  ASSERT_GE(ring.count, 2);
  for (int16_t i = 0; i < ring.count; ++i) {
    SCOPED_TRACE(i);
    TmqGuideObject o;
    tmq_gd_ClearObject(&o);
    o.common.distanceAhead = 1000;
    o.innerLength = 30;
    TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, i);
    const int r = tmq_gd_BuildWaypointObject(&g.engine, e, &o);
    if (i + 1 < ring.count) {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(o.common.type, kGuideEmptyType);
      continue;
    }
    // The destination's distance adds the entry and the inner length, which
    // then becomes 0.
    ASSERT_EQ(r, 0);
    EXPECT_EQ(tmq_gd_IsType7Sub0(&o), 1);
    EXPECT_EQ(o.common.distanceAhead, 1000 + ring_entry::length(*e) + 30);
    EXPECT_EQ(o.innerLength, 0);
  }
  TmqGuideObject o;
  EXPECT_EQ(tmq_gd_BuildWaypointObject(&g.engine, nullptr, &o), -1);
}

// A via point where no other road meets lies inside one link, so both
// segments run on it: the second segment's first entry holds only the part
// of the link after the via point.
TEST(WaypointObjects, ViaPointInsideOneLink) {
  GuideRig g{drawn::DrawnMap("a-------b-------c-------d", "| nodes | name |\n| abcd | Long Street |\n")};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("abd"));
  ASSERT_EQ(g.store.head.segmentCount, 2);
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqRouteRing& ring = g.work->ring;
  // Both segments' parts of the link add up to the route: 80 m and 160 m.
  const int32_t total = guide_test::route_metres(g.store);
  EXPECT_NEAR(total, 240, 5);
  const int32_t first = g.work->segmentDistances[0];
  const int32_t second = g.work->segmentDistances[1] - first;
  EXPECT_NEAR(first, 80, 3);
  EXPECT_NEAR(second, 160, 3);
  EXPECT_NEAR(first + second, total, 3);
  EXPECT_EQ(g.work->segmentDistances[1], ring.length);
  ASSERT_EQ(ring.count, 2);
  EXPECT_EQ(ring_entry::length(*tmq_gd_RingAt(&ring, 1)), second);
  EXPECT_TRUE(ring_entry::segment_end(*tmq_gd_RingAt(&ring, 1)));

  TmqGuideObject via;
  ASSERT_EQ(tmq_gd_BuildNextObject(&g.engine, &via), 0);
  EXPECT_EQ(via.common.type, 7);
  EXPECT_EQ(guide_object::sub_kind(via.common), 1);
  EXPECT_EQ(via.common.distanceAhead, first);
  EXPECT_NEAR(via.common.distanceAhead, 80, 3);
  expect_near_node(g, via, 'b');

  TmqGuideObject dest;
  ASSERT_NO_FATAL_FAILURE(build_destination_after(g, via, &dest));
  EXPECT_NEAR(dest.common.distanceAhead, total, 3);
}

}  // namespace
#endif
