// Run modes with sensors: which handler serves the fix, what it leaves as the
// run-mode position and heading, the tracks it feeds and the GPS motion class.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "loc/dr/dr_steps.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/run_mode.h"

namespace {

constexpr int32_t kX = 418680000;
constexpr int32_t kY = 143640000;

std::unique_ptr<TmqLocState> Calibrated() {
  auto s = std::make_unique<TmqLocState>();
  tmq_loc_Init(s.get());
  tmq_loc_UpdateLatScale(s.get(), kX, kY);
  s->odo_cal_started = 1;
  s->odo_cal_trusted = 1;
  s->cal.odo_metres_per_pulse = 0.2;
  s->gyro_cal_started = 1;
  s->gps_ready = 1;
  s->fix_time = 120001 * 1000;
  s->fix_x = kX;
  s->fix_y = kY;
  tmq_loc_SetReference(s.get(), kX, kY, 120000 * 1000, 0, 0);
  tmq_loc_TrackPush(&s->dr_track, kX, kY, 0, 0, 0, false);
  return s;
}

TmqGpsFix Fix(int32_t pulses, int32_t gyro) {
  TmqGpsFix fix{};
  fix.x = kX + 300;
  fix.y = kY;
  fix.course = 0;
  fix.satellites = 8;
  fix.speed = static_cast<int32_t>(36000 / 0.5144444444444444);
  fix.stepWord1 = gyro;
  fix.stepWord2 = pulses;
  fix.flags = kFixGps | kFixGyro | kFixOdometer;
  return fix;
}

// Mode 4 with both sensors calibrated: the dead-reckoning point goes to its track,
// the fix to the sensor GPS track, and the reference point to the fix's position.
TEST(RunModeSensors, FullDeadReckoning) {
  auto s = Calibrated();
  s->pos_mode = 4;
  const TmqGpsFix fix = Fix(50, 0);
  EXPECT_EQ(tmq_loc_RunMode(s.get(), &fix), 1);
  EXPECT_EQ(s->handled_mode, 4);
  EXPECT_EQ(s->dr_track.writeIndex, 1);
  EXPECT_EQ(s->sensor_gps_track.writeIndex, 0);
  EXPECT_EQ(s->last_valid_x, fix.x);
  EXPECT_EQ(s->ref_x, fix.x);
  EXPECT_EQ(s->ref_time, s->fix_time);
  EXPECT_EQ(s->gps_heading_class, 0);
}

// Mode 4 with a calibrated odometer and a fix without pulses ends early: the motion
// class is not touched.
TEST(RunModeSensors, StandingFixEndsEarly) {
  auto s = Calibrated();
  s->pos_mode = 4;
  s->gps_heading_class = 7;
  const TmqGpsFix fix = Fix(0, 0);
  EXPECT_EQ(tmq_loc_RunMode(s.get(), &fix), 0);
  EXPECT_EQ(s->fitted_heading, fix.course);
  EXPECT_EQ(s->gps_heading_class, 7);
}

// Mode 5 takes the sensor position as it is and integrates the heading.
TEST(RunModeSensors, SensorPositionsWithoutGps) {
  auto s = Calibrated();
  s->pos_mode = 5;
  s->gps_ready = 0;
  TmqGpsFix fix = Fix(50, 250);
  fix.flags = kFixGyro | kFixOdometer;
  EXPECT_EQ(tmq_loc_RunMode(s.get(), &fix), 1);
  EXPECT_EQ(s->handled_mode, 5);
  EXPECT_EQ(s->last_valid_x, fix.x);
  EXPECT_NEAR(s->dr_heading, 2.5, 1e-9);
  EXPECT_EQ(s->ref_x, fix.x);
}

// Modes 2 and 3 answer for the GPS position; the handler is the GPS one.
TEST(RunModeSensors, GyroAndOdometerAlone) {
  for (int32_t mode : {2, 3}) {
    auto s = Calibrated();
    s->pos_mode = mode;
    s->speed_mph = 36000;  // the odometer's speed, which mode 3 puts into the fix
    const TmqGpsFix fix = Fix(50, 0);
    EXPECT_EQ(tmq_loc_RunMode(s.get(), &fix), 1) << mode;
    EXPECT_EQ(s->handled_mode, 1);
    EXPECT_EQ(s->gps_track.writeIndex, 0) << "the accepted fix enters the GPS track, mode " << mode;
  }
}

}  // namespace
