// The dead-reckoning adjustment dispatcher, the unlocked track, the lock smoothing
// and the GPS heading adjustment, on poses drawn near Sha Tin.
#include "loc/dr/dr_adjust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "loc/dr/calibration_types.h"
#include "loc/dr/lock_smoothing.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kX0 = 114 * 3600000 + 700000, kY0 = 22 * 3600000 + 1400000;  // Sha Tin

struct Adjust : ::testing::Test {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  void SetUp() override {
    tmq_loc_Init(s.get());
    tmq_loc_UpdateLatScale(s.get(), kX0, kY0);
    s->cal.odo_metres_per_pulse = 0.2;
    s->pos_mode = 4;
    s->speed_mph = 36000;
    s->kf.flags |= kKfPartner;
  }
  int32_t X(double e) const { return static_cast<int32_t>(std::lround(kX0 + e * s->units_per_metre_x)); }
  int32_t Y(double n) const { return static_cast<int32_t>(std::lround(kY0 + n * s->units_per_metre_y)); }
  TmqLocPose& Pose(int role) { return s->step_snapshot.dr.poses[role]; }
  void Place(int role, double e, double n, double dir) {
    TmqLocPose& p = Pose(role);
    p = TmqLocPose{};
    p.x = p.baseX = X(e);
    p.y = p.baseY = Y(n);
    p.heading = p.bearing = dir;
  }
  void Match(double e, double n, int16_t seg_value = 3) {
    s->match_cell = 7;
    s->match_link = 4;
    s->match_dir = 1;
    s->match_x = s->cur_x = X(e);
    s->match_y = s->cur_y = Y(n);
    s->heading = 0;
    s->match_seg_value = seg_value;
  }
};

// Unlocked, the first fix only counts, the second and third ease the free pose
// toward the dead-reckoned one, from the fourth it follows it; locked, the free pose
// sits on the matched point.
TEST_F(Adjust, UnlockedTrackEasesInThenFollows) {
  s->match_cell = s->match_link = -1;
  Place(kPoseFree, 0, 0, 0);
  Place(kPoseDr, 0, 30, 20);
  struct Step {
    int count_after;
    bool moved, equal;
  } steps[] = {{1, false, false}, {2, true, false}, {3, true, false}, {3, false, true}, {3, false, true}};
  for (const Step& st : steps) {
    const double before = Pose(kPoseFree).y;
    EXPECT_EQ(tmq_loc_getUnLockRoadDR(s.get()), 0);
    EXPECT_EQ(s->freeCount, st.count_after);
    if (st.moved) { EXPECT_GT(Pose(kPoseFree).y, before); }
    if (st.equal) {
      EXPECT_EQ(Pose(kPoseFree).x, Pose(kPoseDr).x);
      EXPECT_EQ(Pose(kPoseFree).heading, Pose(kPoseDr).heading);
    } else {
      EXPECT_NE(Pose(kPoseFree).y, Pose(kPoseDr).y);
    }
  }
  Match(50, 0);
  EXPECT_EQ(tmq_loc_getUnLockRoadDR(s.get()), -1);
  EXPECT_EQ(s->freeCount, 0);
  EXPECT_EQ(Pose(kPoseFree).x, X(50));
  EXPECT_EQ(Pose(kPoseFree).heading, Pose(kPoseDr).heading);
  // Not in GPS-only mode, without dead reckoning, or standing still.
  s->match_cell = -1;
  for (int which = 0; which < 3; ++which) {
    SetUp();
    s->match_cell = s->match_link = -1;
    if (which == 0) s->pos_mode = 1;
    if (which == 1) s->kf.flags &= ~kKfPartner;
    if (which == 2) s->speed_mph = 0;
    EXPECT_EQ(tmq_loc_getUnLockRoadDR(s.get()), -1) << which;
    EXPECT_EQ(s->freeCount, 0) << which;
  }
}

// After a lock the smoothed pose moves toward the matched point for three fixes and
// is offered instead of the raw match while the match lies on its segment; a lock
// too far off (50 m) or too far behind (5 m) is not smoothed.
TEST_F(Adjust, LockSmoothingEasesTheFirstThreeFixes) {
  struct Case {
    double match_e, match_n;  // the matched point; the smoothed pose sits at the origin heading east
    int16_t seg_value;
    bool smoothed;  // the smoothing pulls the pose
    bool offered;   // and its position replaces the match
  } cases[] = {
      {0, 48.9, 3, true, true}, {0, 50.5, 3, false, false},  // 49 m (truncated) is smoothed; 50 m is not
      {-4.5, 0, 3, true, true}, {-5.5, 0, 3, false, false},  // 4 m behind is smoothed; 5 m is not
      {20, 5, 1, true, false},  {20, 5, 2, true, false},     // off the segment: pulled, not offered
  };
  for (const Case& c : cases) {
    SetUp();
    s->smoothCell = -1;
    Place(kPoseSmooth, 0, 0, 0);
    Match(c.match_e, c.match_n, c.seg_value);
    int32_t x = -7, y = -7, h = -7;
    const int r = tmq_loc_getLockRoadSmooth(s.get(), &x, &y, &h);
    const auto where = ::testing::Message() << c.match_e << "," << c.match_n << " kind " << c.seg_value;
    EXPECT_EQ(r, c.offered ? 0 : -1) << where;
    EXPECT_EQ(s->smoothCount, c.smoothed ? 1 : 3) << where;
    if (c.offered) {
      EXPECT_EQ(x, static_cast<int32_t>(Pose(kPoseSmooth).x)) << where;
      EXPECT_NE(static_cast<int64_t>(x) * 1000000007 + y, static_cast<int64_t>(X(0)) * 1000000007 + Y(0)) << where;
    } else {
      EXPECT_EQ(x, -7) << where;
    }
  }
  // Three smoothed fixes, then the road is noted and the smoothing stays off until
  // the road is lost.
  SetUp();
  s->smoothCell = -1;
  Place(kPoseSmooth, 0, 0, 0);
  Match(10, 10);
  int32_t x, y, h;
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(tmq_loc_getLockRoadSmooth(s.get(), &x, &y, &h), 0) << k;
    EXPECT_EQ(s->smoothCount, k);
  }
  const double d = tmq_geo_MapDistance(x, y, X(10), Y(10));
  EXPECT_LT(d, 5.0);
  EXPECT_EQ(tmq_loc_getLockRoadSmooth(s.get(), &x, &y, &h), -1);
  EXPECT_EQ(s->smoothCell, 7);
  EXPECT_EQ(tmq_loc_getLockRoadSmooth(s.get(), &x, &y, &h), -1);
  EXPECT_EQ(s->smoothCount, 0);
  s->match_cell = s->match_link = -1;
  Place(kPoseFree, 3, 3, 45);
  EXPECT_EQ(tmq_loc_getLockRoadSmooth(s.get(), &x, &y, &h), -1);
  EXPECT_EQ(s->smoothCell, -1);
  EXPECT_EQ(Pose(kPoseSmooth).x, Pose(kPoseFree).x);
}

// Only the GPS bit: the GPS heading adjustment runs (the dead-reckoned pose is pulled
// onto the GPS track), the early sensor flag and the sensor faults are cleared. Both
// bits clear: only the error update (and the quick re-lock) run.
TEST_F(Adjust, DispatcherChoosesByTheFilterBits) {
  struct Case {
    uint32_t bits;
    bool gps_pull;
    bool faults_cleared;
    bool free_follows;
  } cases[] = {{0, false, false, false},
               {kKfGpsUpdates, true, true, false},
               {kKfPartner, false, false, true},
               {kKfPartner | kKfGpsUpdates, false, true, true}};
  for (const Case& c : cases) {
    SetUp();
    s->kf.flags = c.bits;
    s->gps_ready = 1;
    s->gyro_cal_started = 1;
    s->gyro_quality = 1;
    s->odo_fault = 1;  // a gyro fault would stop the GPS heading adjustment
    s->early_sensor_flag = 1;
    s->match_cell = s->match_link = -1;
    s->freeCount = 3;
    s->drift_angle = 1.0;
    s->abs_turn_sum = 50;
    tmq_loc_TrackInit(&s->gps_track);
    tmq_loc_TrackPush(&s->gps_track, X(0), Y(0), 36000, 0, 0, true);
    tmq_loc_TrackPush(&s->gps_track, X(10), Y(0), 36000, 1000, 0, true);
    s->steps.stepCount = 2;
    s->steps.entries[2].pulses = 50;
    Place(kPoseDr, 10, 20, 30);
    tmq_loc_DRAdjust(s.get());
    const auto where = ::testing::Message() << "bits " << c.bits;
    // The error update always runs (it also clamps to 2 degrees)...
    EXPECT_EQ(s->abs_turn_sum, 0) << where;
    // ...and the GPS-track pull takes its bearing turn back off the error.
    EXPECT_EQ(Pose(kPoseDr).bearing < 30, c.gps_pull) << where;
    EXPECT_EQ(Pose(kPoseDr).y < Y(20), c.gps_pull) << where;
    EXPECT_EQ(s->early_sensor_flag == 0, c.gps_pull) << where;
    EXPECT_EQ(s->odo_fault == 0, c.faults_cleared) << where;
    EXPECT_EQ(Pose(kPoseFree).x == Pose(kPoseDr).x, c.free_follows) << where;
    EXPECT_EQ(s->pullSingleStep, 0) << where;
  }
}

// A windowed pull in the dispatch moves the pull mark to the step before the newest.
TEST_F(Adjust, PullMarkFollowsTheNewestStepAfterAWindowedPull) {
  TmqLocMatchSeam seam;
  seam.road_local_direction = [](void*, const TmqLocState*, double* b, double* d) {
    *b = *d = 0;
    return 0;
  };
  s->seam = &seam;
  s->kf.flags = kKfGpsUpdates;
  s->gps_ready = 1;
  s->gyro_cal_started = 1;
  s->gyro_quality = 1;
  Match(0, 0);
  s->matching_state = kMatchLocked;
  s->latest_raw_x = X(0);
  s->latest_raw_y = Y(0);
  s->dist_total_c = 100;
  s->steps.stepCount = 9;
  s->steps.marks[kMarkPullFrom] = 2;
  Place(kPoseDr, 0, 10, 10);
  tmq_loc_DRAdjust(s.get());
  EXPECT_EQ(s->steps.marks[kMarkPullFrom], 8);
  // Without a road direction no windowed pull runs and the mark stays.
  seam.road_local_direction = nullptr;
  s->lastOffsetX = s->lastOffsetY = -1;
  s->steps.stepCount = 12;
  tmq_loc_DRAdjust(s.get());
  EXPECT_EQ(s->steps.marks[kMarkPullFrom], 8);
}

}  // namespace
