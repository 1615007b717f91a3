// Dead-reckoning pose advance: turning, moving, the pending distance correction and
// drives far from the equator.
#include <gtest/gtest.h>

#include <cmath>

#include "loc/dr/dr_pose.h"
#include "util/geodesy.h"

namespace {

constexpr double kX = 114.0 * 3600000, kY60 = 60.0 * 3600000, kY22 = 22.6 * 3600000;

TmqLocDrPoses seeded(double y, double heading) {
  TmqLocDrPoses dr;
  for (TmqLocPose& p : dr.poses) tmq_loc_PoseSeed(&p, kX, y, heading);
  return dr;
}

TEST(DrPose, CalibrationGatesTurningAndMoving) {
  TmqLocDrPoses dr = seeded(kY22, 90);
  tmq_loc_DrAdvancePoses(&dr, false, true, 10, 5, 1000, 1);
  EXPECT_EQ(dr.poses[0].heading, 90);
  EXPECT_EQ(dr.poses[0].y, kY22);
  tmq_loc_DrAdvancePoses(&dr, true, false, 10, 5, 1000, 1);
  EXPECT_EQ(dr.poses[3].heading, 100);
  EXPECT_EQ(dr.poses[3].y, kY22);  // turned, not moved
  tmq_loc_DrAdvancePoses(&dr, true, true, -110, 0, 1000, 1);
  EXPECT_EQ(dr.poses[5].bearing, 350);
  EXPECT_EQ(dr.poses[5].x, kX);
}

// The pending correction: applied whole up to 10 m, else spread over 3 seconds.
TEST(DrPose, PendingCorrection) {
  struct Case {
    double pending, distance, interval;
    double step, left;
  } cases[] = {
      {10, 2, 1000, 12, 0},     {-10, 20, 1000, 10, 0},    {10.5, 2, 1000, 5.5, 7},
      {30, 2, 5000, 32, 0},     {-4, 2, 1000, 2, 0},       {-40, 8, 1000, 2, -40 + 40.0 / 3},
      {5, 0, 1000, 0, 5},
  };
  for (const Case& c : cases) {
    TmqLocDrPoses dr = seeded(kY22, 0);  // east
    dr.distCorrection = c.pending;
    tmq_loc_DrAdvancePoses(&dr, true, true, 0, c.distance, c.interval, 1);
    EXPECT_NEAR(dr.poses[0].moveX, c.step, 1e-9) << c.pending << " " << c.distance;
    EXPECT_NEAR(dr.distCorrection, c.left, 1e-9) << c.pending << " " << c.distance;
  }
}

TEST(DrPose, ReverseMovesBackwards) {
  TmqLocDrPoses dr = seeded(kY22, 90);
  tmq_loc_DrAdvancePoses(&dr, true, true, 0, 10, 1000, -1);
  EXPECT_LT(dr.poses[0].y, kY22);
  EXPECT_EQ(dr.poses[0].heading, 90);
  EXPECT_NEAR(tmq_geo_MapDistance(static_cast<int32_t>(kX), static_cast<int32_t>(kY22),
                                  static_cast<int32_t>(dr.poses[0].x), static_cast<int32_t>(dr.poses[0].y)),
              10, 0.2);
}

// A kilometre driven north-east at 60 degrees north: the distance on the ground is a
// kilometre and the direction stays north-east, because x and y are scaled apart.
TEST(DrPose, DrivingFarFromTheEquator) {
  for (double heading : {0.0, 45.0, 90.0, 135.0, 270.0}) {
    TmqLocDrPoses dr = seeded(kY60, heading);
    for (int i = 0; i < 100; ++i) tmq_loc_DrAdvancePoses(&dr, true, true, 0, 10, 1000, 1);
    const TmqLocPose& p = dr.poses[0];
    double mx = 0, my = 0;
    tmq_geo_LatScaleD(static_cast<int32_t>(kX), static_cast<int32_t>(kY60), &mx, &my);
    const double east = (p.x - kX) * mx, north = (p.y - kY60) * my;
    EXPECT_NEAR(std::hypot(east, north), 1000, 1) << heading;
    EXPECT_NEAR(std::atan2(north, east) * 180 / M_PI, heading > 180 ? heading - 360 : heading, 0.1) << heading;
  }
}

// A square drive with gyro turns closes on itself.
TEST(DrPose, SquareDriveCloses) {
  TmqLocDrPoses dr = seeded(kY22, 0);
  for (int side = 0; side < 4; ++side) {
    for (int i = 0; i < 50; ++i) tmq_loc_DrAdvancePoses(&dr, true, true, 0, 4, 500, 1);
    for (int i = 0; i < 9; ++i) tmq_loc_DrAdvancePoses(&dr, true, true, 10, 0, 100, 1);
  }
  EXPECT_NEAR(dr.poses[0].heading, 0, 1e-9);
  EXPECT_NEAR(dr.poses[0].x, kX, 0.01);
  EXPECT_NEAR(dr.poses[0].y, kY22, 0.01);
}

}  // namespace
