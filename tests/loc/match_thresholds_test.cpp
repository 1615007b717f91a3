// Per-fix matching thresholds by road environment, sensors and drift; the start of
// matching; the movement tests and the signal distance accumulator.
#include "loc/engine/match_thresholds.h"

#include <gtest/gtest.h>

#include <memory>

#include "loc/engine/loc_resets.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"

namespace {

struct Thresholds : ::testing::Test {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  TmqLocMatchSeam seam;
  static inline uint32_t attr = 0;
  void SetUp() override {
    tmq_loc_Init(s.get());
    attr = 0;
    seam.link_attr = [](void*, int32_t, int16_t, uint32_t* a) {
      *a = attr;
      return 0;
    };
    s->seam = &seam;
    s->match_cell = 10;
    s->match_link = 3;
  }
  // Calibrated odometer and gyro in sensor mode 4.
  void Sensors() {
    s->odo_cal_started = 1;
    s->odo_stats[0] = 5000;
    s->cal.odo_metres_per_pulse = 0.2;
    s->gyro_cal_started = 1;
    s->gyro_quality = 1;
    s->pos_mode = 4;
  }
};

TEST_F(Thresholds, RoadEnvironments) {
  struct Case {
    uint32_t attr;
    int env;
  } cases[] = {{10, kLocEnvKindTen}, {0x100 | 2, kLocEnvAttributeOne}, {7, kLocEnvKindSeven}, {2, kLocEnvNone}};
  for (const Case& c : cases) {
    attr = c.attr;
    EXPECT_EQ(tmq_loc_RoadEnvironment(s.get(), 10, 3), c.env) << c.attr;
  }
  s->seam = nullptr;
  EXPECT_EQ(tmq_loc_RoadEnvironment(s.get(), 10, 3), kLocEnvNone);
}

TEST_F(Thresholds, GpsOnlyLimitsByEnvironment) {
  // Environment 1 with an environment distance limit of 100: 120.
  attr = 0x100;
  s->limit_a = 100;
  s->limit_b = 40;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->accept_distance_factor, 120);
  EXPECT_EQ(s->match_angle_limit, 60);
  EXPECT_EQ(s->search_radius, 120);
  // Elsewhere the normal limits come back.
  attr = 2;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->accept_distance_factor, s->gps_accept_factor);
  EXPECT_EQ(s->match_angle_limit, 60);
  EXPECT_EQ(s->search_radius, 80);
  // While guidance runs the position nothing changes.
  s->run_mode_byte = 1;
  s->search_radius = 33;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->search_radius, 33);
}

// A manual road choice widens the search by half; the per-fix thresholds keep the
// widening (fix after fix) until a reset with value 0 restores the normal limits.
TEST_F(Thresholds, ManualChoiceWideningSurvivesTheNextFixes) {
  attr = 2;
  TmqLocNearbyRoad road{};
  road.cell = s->match_cell;
  road.link = s->match_link;
  road.list_index = 0;
  ASSERT_EQ(tmq_loc_Reset(s.get(), 1, &road, nullptr), 1);
  for (int fix = 0; fix < 3; ++fix) {
    tmq_loc_SetMatchThresholds(s.get());
    EXPECT_EQ(s->search_radius, 120) << fix;
    EXPECT_EQ(s->accept_distance_factor, 90) << fix;
  }
  // A second choice does not widen further.
  ASSERT_EQ(tmq_loc_Reset(s.get(), 2, &road, nullptr), 1);
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->search_radius, 120);
  ASSERT_EQ(tmq_loc_Reset(s.get(), 0, nullptr, nullptr), 1);
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->search_radius, 80);
  EXPECT_EQ(s->accept_distance_factor, 60);
}

TEST_F(Thresholds, SensorBranchFollowsTheDrift) {
  Sensors();
  attr = 2;
  // No matched road: 1500 m of drift distance at 20000 m/h gives 20 + 4 (4.5 rounds
  // down) + the truncated lateral drift.
  s->match_link = -1;
  s->dist_total_a = 1500;
  s->speed_mph = 20000;
  s->drift_angle = 0;
  s->lateral_drift = 2.7;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->accept_distance_factor, 20 + 4 + 2);
  EXPECT_EQ(s->gps_accept_factor, s->accept_distance_factor);
  EXPECT_EQ(s->required_match_count, 5);
  EXPECT_EQ(s->required_lock_distance, 20);
  EXPECT_EQ(s->match_angle_limit, 15);
  EXPECT_EQ(s->dist_total_c, 0);
  // Slower: k = 5; 7.5 rounds down as well, 7.6 up.
  s->speed_mph = 5000;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->accept_distance_factor, 20 + 7 + 2);
  s->dist_total_a = 1520;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->accept_distance_factor, 20 + 8 + 2);

  // A matched road of class 1: the class bonus; a small heading difference clears
  // the lateral drift.
  s->match_link = 3;
  s->road_class = 1;
  s->match_heading_diff = 3;
  s->dist_total_a = 0;
  s->dist_total_b = 70;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->accept_distance_factor, 20 + 15);
  EXPECT_EQ(s->lateral_drift, 0.0);
  EXPECT_EQ(s->dist_total_b, 0);
  EXPECT_EQ(s->last_sensor_limit, 35);

  // The drift angle acts over the last batch: 100 m at 30 degrees adds 50 m of drift.
  s->match_heading_diff = 20;
  s->drift_angle = 30;
  s->last_batch_distance = 100;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_NEAR(s->lateral_drift, 50.0, 1e-6);
  EXPECT_EQ(s->accept_distance_factor, 20 + 15 + 50);
  EXPECT_EQ(s->match_angle_limit, 60 + 30);
  // Flag bit 1 caps both at 60.
  s->flags |= kLocFlagCapLimits;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->accept_distance_factor, 60);
  EXPECT_EQ(s->match_angle_limit, 60);
}

TEST_F(Thresholds, AbnormalLockRelaxes) {
  Sensors();
  attr = 2;
  s->road_class = 5;
  s->match_heading_diff = 20;
  s->drift_angle = 0;
  s->last_sensor_limit = 90;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->abnorm_lock_state, 0);  // a matched road clears it
  s->match_link = -1;
  s->abnorm_lock_state = 2;
  s->last_sensor_limit = 90;
  tmq_loc_SetMatchThresholds(s.get());
  EXPECT_EQ(s->required_match_count, 1);
  EXPECT_EQ(s->required_lock_distance, 0);
  EXPECT_EQ(s->accept_distance_factor, 90);
  EXPECT_EQ(s->match_angle_limit, 60);
}

TEST_F(Thresholds, StartMatching) {
  TmqGpsFix fix{};
  fix.satellites = 3;
  fix.course = 123;
  s->matching_state = 0;
  EXPECT_EQ(tmq_loc_StartMatching(s.get(), &fix, 0), 0);  // no valid heading
  fix.satellites = 2;
  EXPECT_EQ(tmq_loc_StartMatching(s.get(), &fix, 1), 0);  // too few satellites
  fix.satellites = 3;
  EXPECT_EQ(tmq_loc_StartMatching(s.get(), &fix, 1), 1);
  EXPECT_EQ(s->matching_state, kMatchStart);
  EXPECT_EQ(tmq_loc_StartMatching(s.get(), &fix, 1), 0);  // already started
  s->flags |= kLocFlagSensorsUsable;
  s->pos_mode = 4;
  EXPECT_EQ(tmq_loc_StartMatching(s.get(), &fix, 0), 1);  // sensors: always
  EXPECT_EQ(s->fitted_heading, 123);
}

TEST_F(Thresholds, SignalDistanceAndMovement) {
  // Steps of 3.7 m: 1 four times (3, 6, 9, 12), 0 at the fifth (15).
  s->step_distance = 3.7;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tmq_loc_AccumulateSignalDist(s.get()), 1) << i;
  EXPECT_EQ(tmq_loc_AccumulateSignalDist(s.get()), 0);
  EXPECT_EQ(s->signal_distance, 0);

  // Without usable sensors the vehicle always counts as moved.
  EXPECT_EQ(tmq_loc_MovedSinceWindow(s.get()), 1);
  Sensors();
  s->odo_ok = s->gyro_ok = 1;
  s->flags |= kLocFlagSensorsUsable;
  s->steps.stepCount = 4;
  s->steps.marks[kMarkMatchFrom] = 1;
  s->steps.marks[kMarkMatchTo] = 3;
  for (int i = 1; i <= 4; ++i) s->steps.entries[i].pulses = 10;  // 2 m a step
  EXPECT_EQ(tmq_loc_MovedSinceWindow(s.get()), 1);               // steps 2-4: 6 m
  EXPECT_EQ(tmq_loc_MovedSinceLockWindow(s.get()), 0);           // step 4: 2 m
}

}  // namespace
