// The route's distance and time figures on a route planned on a drawn map:
// the total, what is left to each waypoint and to the destination, whole
// seconds by the driving time or the walking speed.
#include "guide/route_distances.h"

#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include "guide/guide_update.h"
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

const char* kStreet = R"(
    a-----------b-----------c
                |
                s
)";

TEST(RouteDistances, TotalsAndWhatIsLeft) {
  GuideRig g{drawn::DrawnMap(kStreet, "")};
  ASSERT_TRUE(g.d.engine);
  int32_t d = -1, t = -1;
  EXPECT_EQ(tmq_gd_GetRouteDistTime(&d, &t), -1);  // no route yet
  ASSERT_TRUE(g.plan("abc"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  TmqGuideWork& w = *g.work;
  ASSERT_EQ(tmq_gd_GetRouteDistTime(&d, &t), 0);
  EXPECT_EQ(d, guide_test::route_metres(g.store));
  EXPECT_NEAR(d, 240, 3);
  EXPECT_EQ(t, (w.routeTime + 5) / 10);
  EXPECT_EQ(tmq_gd_GetRouteDistTime(nullptr, nullptr), 0);
  // The via point at b, then the destination.
  int32_t via = 0, dest = 0, dest_t = 0, last = 0;
  ASSERT_EQ(tmq_gd_GetWaypointDistTime(0, &via, nullptr), 0);
  EXPECT_NEAR(via, 120, 3);
  ASSERT_EQ(tmq_gd_GetDestDistTime(&dest, &dest_t), 0);
  EXPECT_NEAR(dest, 240, 3);
  ASSERT_EQ(tmq_gd_GetWaypointDistTime(-1, &last, nullptr), 0);
  EXPECT_EQ(last, w.segmentDistances[1]);
  EXPECT_EQ(tmq_gd_GetWaypointDistTime(2, &last, nullptr), -1);
  EXPECT_EQ(tmq_gd_GetWaypointDistTime(-2, &last, nullptr), -1);
  // Driving on: what is left shrinks.
  g.place('a', 'b', 100);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  ASSERT_EQ(tmq_gd_GetWaypointDistTime(0, &via, nullptr), 0);
  EXPECT_NEAR(via, 20, 3);
  ASSERT_EQ(tmq_gd_GetDestDistTime(&dest, nullptr), 0);
  EXPECT_NEAR(dest, 140, 3);
  // A table left above the total is reported as the total.
  w.segmentDistances[1] = d + 500;
  ASSERT_EQ(tmq_gd_GetDestDistTime(&dest, nullptr), 0);
  EXPECT_EQ(dest, d);
}

TEST(RouteDistances, SecondsByDrivingTimeOrWalkingSpeed) {
  GuideRig g{drawn::DrawnMap(kStreet, "")};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ac"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  TmqGuideWork& w = *g.work;
  int32_t d = 0, t = 0;
  for (auto [tenths, secs] : {std::pair{14, 1}, {15, 2}}) {
    w.segmentDistances[0] = 100;
    w.segmentTimes[0] = tenths;
    ASSERT_EQ(tmq_gd_GetWaypointDistTime(0, &d, &t), 0);
    EXPECT_EQ(t, secs) << tenths;
  }
  // Walking at the default speed (parameter 421 of 0 counts as 60 m/min).
  w.runMode = 1;
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 421, 0), 0);
  w.segmentDistances[0] = 1200;
  ASSERT_EQ(tmq_gd_GetWaypointDistTime(0, &d, &t), 0);
  EXPECT_EQ(t, 1200);
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 421, 80), 0);
  ASSERT_EQ(tmq_gd_GetWaypointDistTime(0, &d, &t), 0);
  EXPECT_EQ(t, 900);
}

}  // namespace
#endif
