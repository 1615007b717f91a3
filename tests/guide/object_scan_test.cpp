// The object scan over the ring of routes planned on drawn maps: a turn at
// a crossing, nothing for going straight on (the scan marker keeps where the
// scan stopped), and a sharp bend where no other road branches off.
#include "guide/object_scan.h"

#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

const char* kCross = R"(
        n
        |
    w---x---e---f
        |
        s
)";
const char* kCrossRoads =
    "| nodes | name | class |\n| wxe | Main | |\n| ef | Main East | |\n| nxs | Cross | primary |\n";

TEST(ObjectScan, TurnAtACrossing) {
  GuideRig g{drawn::DrawnMap(kCross, kCrossRoads)};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("wn"));
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  TmqGuideObject o;
  ASSERT_EQ(tmq_gd_BuildNextObject(&g.engine, &o), 0);
  EXPECT_EQ(o.common.type, 0);
  EXPECT_EQ(guide_object::sub_kind(o.common), 0);
  EXPECT_EQ(o.common.direction, kTurnLeft);
  EXPECT_EQ(o.common.valid, 1);
  EXPECT_EQ(o.common.maneuver, 1);
  EXPECT_NEAR(o.common.distanceAhead, 40, 2);
  EXPECT_EQ(o.fromRing, 0);
  EXPECT_EQ(o.toRing, 1);
  EXPECT_EQ(g.work->ring.objectsIndex, 1);
  // The object stands at the crossing node and names the main road beyond it.
  const mapc::MapPoint x = g.d.set.at('x');
  EXPECT_LE(std::abs(o.common.x - x.x), 20);
  EXPECT_LE(std::abs(o.common.y - x.y), 20);
  EXPECT_EQ(std::u16string(o.common.roadName), u"Cross");
  EXPECT_EQ((o.tail >> 8) & 0xFF, 0u);
}

TEST(ObjectScan, StraightOnLeavesTheScanMarker) {
  const char* map = R"(
        n
        |
    w---x---e---f
        |   |
        s   t
  )";
  GuideRig g{drawn::DrawnMap(map, "| nodes | name |\n| wxef | Main |\n| nxs | Cross |\n| et | Side |\n")};
  ASSERT_TRUE(g.d.engine);
  // A window that ends before the destination.
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 4, 60), 0);
  ASSERT_TRUE(g.plan("wf"));
  ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
  ASSERT_GE(g.work->ring.count, 3);
  TmqGuideObject o;
  EXPECT_EQ(tmq_gd_BuildNextObject(&g.engine, &o), -1);
  const TmqGuideObject& marker = g.work->objects.slots[kGuideScanSlot];
  EXPECT_EQ(marker.common.type, kGuideEmptyType);
  EXPECT_EQ(marker.common.valid, 0);
  EXPECT_TRUE(g.entry_is(tmq_gd_RingAt(&g.work->ring, marker.toRing), 'x', 'e'));
  // The distance runs to the start of the entry where the scan stopped.
  EXPECT_EQ(marker.common.distanceAhead, ring_entry::length(*tmq_gd_RingAt(&g.work->ring, 0)));
}

TEST(ObjectScan, SharpBendWithoutBranches) {
  const char* bend = R"(
      a-----b
            |
            |
            c
  )";
  const char* roads = "| nodes | name |\n| ab | One |\n| bc | Two |\n";
  for (int param108 : {1, 0}) {
    SCOPED_TRACE(param108);
    GuideRig g{drawn::DrawnMap(bend, roads)};
    ASSERT_TRUE(g.d.engine);
    ASSERT_EQ(tmq_gd_SetParam(&g.engine, 108, param108), 0);
    ASSERT_TRUE(g.plan("ac"));
    ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
    TmqGuideObject o;
    const int r = tmq_gd_BuildNextObject(&g.engine, &o);
    if (param108 == 0) {
      // Without the bend's object the scan goes on to the destination.
      ASSERT_EQ(r, 0);
      EXPECT_EQ(tmq_gd_IsType7Sub0(&o), 1);
      continue;
    }
    ASSERT_EQ(r, 0);
    EXPECT_EQ(o.common.type, 8);
    EXPECT_EQ(guide_object::sub_kind(o.common), 0);
    EXPECT_EQ(o.common.direction, kTurnRight);
    EXPECT_EQ(o.tail & (1u << 27), 0u);
  }
}

}  // namespace
#endif
