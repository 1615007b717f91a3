// Odometer and gyro calibration: the straight-window odometer estimate with its
// gates and gains, and the gyro scale update, including the windows that measure
// nothing (no pulses, no turn) and would otherwise divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "loc/dr/calibration.h"
#include "loc/dr/dr_pose.h"
#include "loc/engine/loc_state.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

constexpr int32_t kX = 418680000;  // 116.3 degrees east
constexpr int32_t kY = 143640000;  // 39.9 degrees north

std::unique_ptr<TmqLocState> NewState() {
  auto s = std::make_unique<TmqLocState>();
  tmq_loc_Init(s.get());
  tmq_loc_UpdateLatScale(s.get(), kX, kY);
  return s;
}

// A straight window of n samples `step` metres apart eastwards, `pulses` each;
// returns the metres the calibration measures over it.
double FillWindow(TmqLocState* s, int n, double step, int32_t pulses) {
  for (int i = 0; i < n; ++i) {
    TmqLocCalSample& c = s->straight_window[i];
    c = {};
    c.x = kX + static_cast<int32_t>(std::lround(i * step * s->units_per_metre_x));
    c.y = kY;
    c.pulses = pulses;
    c.speed = 50000;
  }
  s->straight_count = n;
  double metres = 0;
  for (int i = 1; i < n; ++i) {
    metres += tmq_geo_MapDistance(s->straight_window[i - 1].x, kY, s->straight_window[i].x, kY);
  }
  return metres;
}

TEST(OdometerCalibration, NeedsThreeHundredMetres) {
  struct Case {
    double step;
    bool calibrates;
  } cases[] = {{14.90, false}, {15.05, true}};  // 20 steps: just under and just over 300 m
  for (const Case& c : cases) {
    auto s = NewState();
    const double metres = FillWindow(s.get(), 21, c.step, 75);
    ASSERT_EQ(metres >= 300, c.calibrates) << metres;
    tmq_loc_CalibrateOdometer(s.get());
    if (c.calibrates) {
      EXPECT_NEAR(s->cal.odo_metres_per_pulse, metres / (20 * 75.0), 1e-12) << "the first window sets the factor";
      EXPECT_DOUBLE_EQ(s->odo_stats[kOdoCalCount], 1);
    } else {
      EXPECT_EQ(s->cal.odo_metres_per_pulse, 0);
      EXPECT_EQ(s->odo_stats[kOdoCalCount], 0);
    }
  }
}

// A window driven without pulses (a dead odometer line) has no factor to give: the
// calibration stays as it was instead of turning infinite.
TEST(OdometerCalibration, WindowWithoutPulsesChangesNothing) {
  auto s = NewState();
  tmq_loc_SetOdometerFactors(s.get(), 5.0, 0.2);
  s->odo_est_metres = 0.2;
  FillWindow(s.get(), 30, 15, 0);
  EXPECT_DOUBLE_EQ(tmq_loc_CalibrateOdometer(s.get()), 5.0);
  EXPECT_DOUBLE_EQ(s->cal.odo_metres_per_pulse, 0.2);
  EXPECT_DOUBLE_EQ(s->odo_stats[kOdoSumPulses], 0);
}

// The relative error against the factor in use damps the gain from 11 per mille on;
// before the first calibration there is no factor in use and no error to divide by.
TEST(OdometerCalibration, GainIsDampedFromElevenPerMille) {
  struct Case {
    double error;
    double gain;
  } cases[] = {{0.0105, 0.05}, {0.0115, 0.025}};
  for (const Case& c : cases) {
    auto s = NewState();
    s->odo_cal_trusted = 1;
    const double metres = FillWindow(s.get(), 31, 15, 75);
    const double measured = metres / (30 * 75.0);
    const double in_use = measured / (1 + c.error);
    tmq_loc_SetOdometerFactors(s.get(), 0, in_use);
    s->odo_est_metres = in_use;
    tmq_loc_CalibrateOdometer(s.get());
    EXPECT_NEAR(s->cal.odo_metres_per_pulse, in_use + c.gain * (measured - in_use), 1e-12) << c.error;
  }
}

TEST(GyroScale, UpdateGates) {
  auto s = NewState();
  // Half a degree apart: h = 0, the first update takes the ratio whole.
  EXPECT_DOUBLE_EQ(tmq_loc_UpdateGyroScale(s.get(), 90.5, 90.0), 90.5 / 90.0);
  EXPECT_DOUBLE_EQ(s->gyro_quality, 1);
  // A silent gyro (no measured turn) leaves the estimate alone.
  const double before = s->gyro_scale_est;
  EXPECT_DOUBLE_EQ(tmq_loc_UpdateGyroScale(s.get(), 90.0, 0.0), before);
  EXPECT_TRUE(std::isfinite(s->gyro_scale_est));
  // 40 degrees apart: only the slow drift toward the ratio.
  const double slow = tmq_loc_UpdateGyroScale(s.get(), 130.0, 90.0);
  EXPECT_NEAR(slow, before + 0.001 * (130.0 / 90.0 - before), 1e-12);
  EXPECT_DOUBLE_EQ(s->gyro_quality, 1);
}

// The straight window takes a sample only strictly above 30,000 metres per hour.
TEST(StraightWindow, SpeedGate) {
  for (int32_t mph : {30000, 30001}) {
    auto s = NewState();
    s->gps_ready = 1;
    s->straight_ref_heading = 0;
    s->gps_track.fit.heading = 0;
    TmqGpsFix fix{};
    fix.x = kX;
    fix.y = kY;
    fix.stepWord2 = 50;
    fix.speed = static_cast<int32_t>(std::ceil(mph / 0.5144444444444444));
    while (static_cast<int32_t>(fix.speed * 0.5144444444444444) > mph) --fix.speed;
    tmq_loc_CollectStraightWindow(s.get(), &fix);
    EXPECT_EQ(s->straight_count, mph > 30000 ? 1 : 0) << mph;
  }
}

// Ten straight samples northwards re-anchor the pose: its heading and bearing take
// the direction of the last step and it is re-seeded at the last sample.
TEST(HeadingAnchor, TenStraightSamplesReanchorThePose) {
  auto s = NewState();
  s->gps_ready = 1;
  s->gps_track.fit.heading = 90;
  TmqGpsFix fix{};
  fix.x = kX;
  fix.speed = static_cast<int32_t>(50000 / 0.5144444444444444);
  fix.y = kY;
  EXPECT_EQ(tmq_loc_AnchorHeadingOnStraight(s.get(), &fix), 0) << "the first call opens the window";
  int anchored = 0;
  for (int i = 0; i < 10; ++i) {
    fix.y = kY + i * 450;
    anchored = tmq_loc_AnchorHeadingOnStraight(s.get(), &fix);
    EXPECT_EQ(anchored, i == 9 ? 1 : 0) << i;
  }
  const TmqLocPose* pose = tmq_loc_CalPose(s.get(), kPoseDr);
  EXPECT_NEAR(pose->heading, 90.0, 1e-6);
  EXPECT_NEAR(pose->bearing, 90.0, 1e-3);
  EXPECT_DOUBLE_EQ(pose->y, kY + 9 * 450);
  EXPECT_EQ(s->gyro_cal_started, 1);
  EXPECT_EQ(s->anchor_count, 0);
  // A turning sample empties the window.
  fix.stepWord1 = 400;
  EXPECT_EQ(tmq_loc_AnchorHeadingOnStraight(s.get(), &fix), 0);
  EXPECT_EQ(s->anchor_count, 0);
}

}  // namespace
