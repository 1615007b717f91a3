// Dead-reckoning steps of the sensor run modes: the step length and direction on
// the ground in every direction, the pulse and turn gates, the odometer speed check
// and the gyro heading's agreement with the GPS course across north.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "loc/dr/dr_steps.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/run_mode.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

constexpr int32_t kX = 418680000;  // 116.3 degrees east
constexpr int32_t kY = 216000000;  // 60 degrees north: an x map unit is half a y unit on the ground

// A state with both sensors calibrated (0.2 m per pulse), a dead-reckoning track
// that holds a point and the reference point at (kX, kY) one second ago.
std::unique_ptr<TmqLocState> Calibrated() {
  auto s = std::make_unique<TmqLocState>();
  tmq_loc_Init(s.get());
  tmq_loc_UpdateLatScale(s.get(), kX, kY);
  s->odo_cal_started = 1;
  s->odo_cal_trusted = 1;
  s->cal.odo_metres_per_pulse = 0.2;
  s->cal.odo_units_per_pulse = 0.2 * s->units_per_metre_y;
  s->gyro_cal_started = 1;
  s->fix_time = 120001 * 1000;
  tmq_loc_SetReference(s.get(), kX, kY, 120000 * 1000, 0, 0);
  tmq_loc_TrackPush(&s->dr_track, kX, kY, 0, 0, 0, false);
  return s;
}

const TmqLocTrackPoint& NewestDrPoint(const TmqLocState* s) {
  return *tmq_loc_TrackGetEntry(&s->dr_track, s->dr_track.writeIndex);
}

// 50 pulses are 10 m on the ground whichever way the vehicle heads; the heading is
// in degrees and the step lands in that direction.
TEST(DeadReckonSensor, StepIsTenMetresOnTheGroundInEveryDirection) {
  for (double heading : {0.0, 45.0, 90.0, 180.0, 250.0, 359.0}) {
    auto s = Calibrated();
    s->dr_heading = heading;
    TmqGpsFix fix{};
    fix.stepWord2 = 50;
    ASSERT_EQ(tmq_loc_DeadReckonSensor(s.get(), &fix), 1);
    const TmqLocTrackPoint& p = NewestDrPoint(s.get());
    EXPECT_NEAR(tmq_geo_MapDistance(kX, kY, p.x, p.y), 10.0, 0.1) << heading;
    const double ground = tmq_loc_ProjectedDirection(kX, kY, p.x, p.y);
    EXPECT_NEAR(std::fabs(tmq_loc_AngleDiffD(ground, heading)), 0.0, 0.5) << heading;
  }
}

TEST(DeadReckonSensor, PulseAndTurnGates) {
  struct Case {
    int32_t gyro;  // x 0.01 degree
    int result;
  } cases[] = {{100, 0}, {101, 1}};
  for (const Case& c : cases) {
    auto s = Calibrated();
    TmqGpsFix fix{};
    fix.stepWord1 = c.gyro;
    EXPECT_EQ(tmq_loc_DeadReckonSensor(s.get(), &fix), c.result) << c.gyro;
    if (c.result == 1) {
      EXPECT_NEAR(s->dr_heading, 1.01, 1e-9);
      EXPECT_EQ(NewestDrPoint(s.get()).x, kX) << "no pulses: the point stays at the reference";
      EXPECT_EQ(NewestDrPoint(s.get()).y, kY);
    }
  }
  // Mode 4 keeps the heading within 0..360; mode 5 integrates it as it comes.
  auto s = Calibrated();
  s->dr_heading = 359.5;
  TmqGpsFix fix{};
  fix.stepWord1 = 200;
  tmq_loc_DeadReckonSensor(s.get(), &fix);
  EXPECT_NEAR(s->dr_heading, 1.5, 1e-9);
  s->dr_heading = 359.5;
  tmq_loc_DeadReckonSensorFix(s.get(), &fix);
  EXPECT_NEAR(s->dr_heading, 361.5, 1e-9);
}

// At 55 m/s over one second, 275 pulses (55 m) pass; 276 are replaced by the
// reference point's pulses.
TEST(DeadReckonSensor, OdometerSpeedCheck) {
  for (int32_t pulses : {275, 276}) {
    auto s = Calibrated();
    s->ref_pulses = 40;
    s->straight_count = 7;
    TmqGpsFix fix{};
    fix.stepWord2 = pulses;
    ASSERT_EQ(tmq_loc_DeadReckonSensor(s.get(), &fix), 1);
    EXPECT_EQ(fix.stepWord2, pulses == 275 ? 275 : 40);
    EXPECT_EQ(s->straight_count, pulses == 275 ? 7 : 0);
  }
}

// The integrated gyro heading is kept while it lies within 45 degrees of the GPS
// course, measured across north.
TEST(DeadReckonGyro, HeadingAgreesWithTheCourseAcrossNorth) {
  struct Case {
    double dr_heading;
    int16_t course;
    bool kept;
    int16_t fitted;
  } cases[] = {
      {44.0, 0, true, 44}, {45.0, 0, false, 0}, {359.6, 0, true, 0}, {10.0, 340, true, 10}, {300.0, 10, false, 10},
  };
  for (const Case& c : cases) {
    auto s = Calibrated();
    s->dr_heading = c.dr_heading;
    TmqGpsFix fix{};
    fix.x = kX;
    fix.y = kY;
    fix.course = c.course;
    tmq_loc_DeadReckonGyro(s.get(), &fix);
    EXPECT_DOUBLE_EQ(s->dr_heading, c.kept ? c.dr_heading : c.course) << c.dr_heading;
    EXPECT_EQ(s->fitted_heading, c.fitted) << c.dr_heading;
  }
}

// Without an accepted fix the position is carried from the last commit along the
// gyro heading at the fix's speed: 10 m/s for two seconds, due north, is 20 m north.
TEST(DeadReckonGyro, CarriesThePositionAlongTheHeading) {
  auto s = Calibrated();
  s->cur_x = kX;
  s->cur_y = kY;
  s->dr_heading = 90.0;
  s->fix_time = 120002 * 1000;
  TmqGpsFix fix{};
  fix.x = kX + 5000;
  fix.y = kY;
  fix.course = 90;
  fix.speed = static_cast<int32_t>(std::ceil(36000 / 0.5144444444444444));
  ASSERT_EQ(tmq_loc_DeadReckonGyro(s.get(), &fix), 1);
  EXPECT_EQ(s->last_valid_x, kX);
  EXPECT_NEAR(tmq_geo_MapDistance(kX, kY, s->last_valid_x, s->last_valid_y), 20.0, 0.1);
  EXPECT_EQ(s->ref_x, s->last_valid_x);
  EXPECT_EQ(s->ref_y, s->last_valid_y);
}

// Mode 3 puts the odometer speed back into the fix in the fix's own unit.
TEST(OdometerSpeedFix, SpeedKeepsItsUnit) {
  auto s = Calibrated();
  s->speed_mph = 36000;
  TmqGpsFix fix{};
  fix.stepWord2 = 50;
  ASSERT_EQ(tmq_loc_OdometerSpeedFix(s.get(), &fix), 1);
  EXPECT_NEAR(tmq_loc_GetSpeedMph(&fix), 36000, 1);
  fix.stepWord2 = 0;
  EXPECT_EQ(tmq_loc_OdometerSpeedFix(s.get(), &fix), 0);
}

}  // namespace
