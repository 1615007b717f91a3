// The simulated drive on a route planned on a drawn map: the vehicle moves
// the step distance along the route, guidance follows it fix by fix, the
// drive ends once at the destination, and at 100 km/h it jumps from
// maneuver to maneuver.
#include "guide/sim_drive.h"

#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include "guide/guide_update.h"
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

struct SimRig : GuideRig {
  SimRig() : GuideRig(drawn::DrawnMap(guide_test::kDogLeg, guide_test::kDogLegRoads)) { matched.output.status = 0; }
  int32_t left() const { return work->segmentDistances[store.head.segmentCount - 1]; }
};

TEST(SimDrive, SpeedClasses) {
  SimRig g;
  ASSERT_TRUE(g.d.engine);
  int32_t c = -1;
  EXPECT_EQ(tmq_gd_SimStart(&g.engine), kSimRouteEnd);  // no route
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_EQ(tmq_gd_SimStart(&g.engine), 0);
  for (auto [speed, expect] : {std::pair{29, 0}, {30, 1}, {99, 2}}) {
    ASSERT_EQ(tmq_gd_SimStep(&g.engine, speed, 1, &c), 0) << speed;
    EXPECT_EQ(c, expect) << speed;
  }
  for (int32_t bad : {0, 601}) EXPECT_EQ(tmq_gd_SimStep(&g.engine, bad, 15, &c), -1) << bad;
  EXPECT_EQ(tmq_gd_SimStep(&g.engine, 40, 15, nullptr), -1);
}

TEST(SimDrive, DrivesTheRouteStepByStep) {
  SimRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_EQ(tmq_gd_SimStart(&g.engine), 0);
  const int32_t whole = g.left();
  int32_t c = -1, steps = 0, previous = whole;
  int r = 0;
  // The first step puts the vehicle at the route's start.
  ASSERT_EQ(tmq_gd_SimStep(&g.engine, 40, 15, &c), 0);
  EXPECT_TRUE(g.entry_is(g.work->ring.first, 'a', 'b'));
  while ((r = tmq_gd_SimStep(&g.engine, 40, 15, &c)) == 0 && steps < 100) {
    ++steps;
    EXPECT_EQ(c, 1);
    // What is left shrinks by the step.
    EXPECT_NEAR(g.left(), previous - 15, 2) << steps;
    previous = g.left();
    int32_t cls = 0, seg = 0, link = 0;
    ASSERT_EQ(tmq_gd_GetSimPosition(&g.engine, &cls, &seg, &link), 0);
    EXPECT_EQ(seg, 0);
  }
  EXPECT_EQ(r, kSimRouteEnd);
  EXPECT_NEAR(steps, whole / 15, 1);
  EXPECT_EQ(g.cancels, 1);
  EXPECT_EQ(g.work->objects.routeCount, 0);
  EXPECT_EQ(tmq_gd_SimStep(&g.engine, 40, 15, &c), kSimRouteEnd);
  // The stop puts the position from before the drive back.
  const int32_t x = g.matched.output.x;
  ASSERT_EQ(tmq_gd_SimStop(&g.engine), 0);
  EXPECT_NE(g.matched.output.x, x);
  EXPECT_EQ(g.work->sim.segment, -1);
  EXPECT_EQ(tmq_gd_IsArrived(), 0);
}

TEST(SimDrive, FastDriveJumpsFromManeuverToManeuver) {
  SimRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_EQ(tmq_gd_SimStart(&g.engine), 0);
  int32_t c = -1;
  // At the turn at b, then at the turn at d, then at the destination.
  ASSERT_EQ(tmq_gd_SimStep(&g.engine, 120, 0, &c), 0);
  EXPECT_EQ(c, 3);
  EXPECT_TRUE(g.entry_is(g.work->ring.first, 'a', 'b'));
  EXPECT_LE(g.work->objects.slots[0].common.distanceAhead, 2);
  ASSERT_EQ(tmq_gd_SimStep(&g.engine, 120, 0, &c), 0);
  EXPECT_TRUE(g.entry_is(g.work->ring.first, 'b', 'd'));
  EXPECT_EQ(tmq_gd_SimStep(&g.engine, 120, 0, &c), kSimRouteEnd);
}

}  // namespace
#endif
