// The turning and current-road adjustment: the well-matched branch and its bend,
// agreement with GPS, the distance and turn gates, and the filter re-seed, on step
// histories drawn near Sha Tin.
#include "loc/dr/turning_adjust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "loc/dr/calibration_types.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"

namespace {

constexpr int32_t kX0 = 114 * 3600000 + 700000, kY0 = 22 * 3600000 + 1400000;  // Sha Tin

struct Turning : ::testing::Test {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  TmqLocMatchSeam seam;
  static inline int16_t lock_diff = 0;
  static inline bool have_lock = false;
  void SetUp() override {
    tmq_loc_Init(s.get());
    tmq_loc_UpdateLatScale(s.get(), kX0, kY0);
    have_lock = false;
    seam.last_lock_record = [](void*, const TmqLocState*, int16_t* diff, double* distance) {
      if (!have_lock) return -1;
      *diff = lock_diff;
      *distance = 2;
      return 0;
    };
    s->seam = &seam;
    s->matching_state = kMatchLocked;
    s->kf.flags = kKfPartner;
    for (TmqKfFilter* f : {&s->kf.partner, &s->kf.gpsFilter}) {
      f->x.rows = 6;
      f->x.cols = 1;
      for (int i = 0; i < 6; ++i) f->x.e[i] = -1;
    }
    s->fusion.sensorSpeed = 36000;
    TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
    dr.x = dr.baseX = X(500);
    dr.y = dr.baseY = Y(0);
  }
  int32_t X(double e) const { return static_cast<int32_t>(std::lround(kX0 + e * s->units_per_metre_x)); }
  int32_t Y(double n) const { return static_cast<int32_t>(std::lround(kY0 + n * s->units_per_metre_y)); }
  // Steps east of `metres` each (positions and reference positions), the newest
  // `turning` of them turning `turn` degrees in total; the GPS anchor at step 1.
  void Steps(int count, double metres, int turning = 0, double turn = 0) {
    TmqLocStepHistory& h = s->steps;
    for (int i = 1; i <= count; ++i) {
      TmqLocStepEntry& e = h.entries[i];
      e.x = e.refX = X(metres * (i - 1));
      e.y = e.refY = Y(0);
      e.gyroTurn = i > count - turning ? turn / turning : 0;
    }
    h.stepCount = static_cast<int16_t>(count);
    h.marks[kMarkGpsAnchor] = 1;
  }
  bool Reseeded() const { return s->kf.partner.x.e[0] != -1; }
};

// The filters follow dead reckoning once 30 m were driven since the GPS anchor; the
// GPS filter only while GPS updates are not running.
TEST_F(Turning, FiltersFollowTheDeadReckonedPoseAfterThirtyMetres) {
  struct Case {
    double step_metres;
    uint32_t flags;
    bool partner, gps;
  } cases[] = {{29.0 / 6, kKfPartner, false, false},  // six steps after the anchor
               {31.0 / 6, kKfPartner, true, true},
               {31.0 / 6, kKfPartner | kKfGpsUpdates, true, false}};
  for (const Case& c : cases) {
    SetUp();
    s->kf.flags = c.flags;
    Steps(8, c.step_metres);
    tmq_loc_DRTurningAdjust(s.get());
    EXPECT_EQ(Reseeded(), c.partner) << c.step_metres;
    EXPECT_EQ(s->kf.gpsFilter.x.e[0] != -1, c.gps) << c.step_metres;
    if (c.partner) {
      EXPECT_EQ(s->kf.partner.x.e[0], X(500));
      EXPECT_NEAR(s->kf.partner.x.e[1], 10 * s->units_per_metre_x, 1e-6);  // 36 km/h east
      EXPECT_NEAR(s->kf.partner.x.e[4], 0, 1e-6);
    }
  }
}

// Twenty degrees of turning over the six newest steps (after at least five steps)
// start the turn detection; 19.9 do not. A detection that finds no usable turn
// holds the bend off for three fixes.
TEST_F(Turning, TwentyDegreesStartTheTurnDetection) {
  for (double turn : {19.9, 20.0}) {
    SetUp();
    Steps(10, 10, 6, turn);
    tmq_loc_DRTurningAdjust(s.get());
    EXPECT_EQ(s->turnSettleCount, turn >= 20 ? 3 : 0) << turn;
  }
}

// Well matched (the last lock's record at most 5 degrees off): the bend waits for 10
// fixes and then bends the reference track onto the pose; a record 6 degrees off
// skips this branch and the turn logic runs instead.
TEST_F(Turning, WellMatchedFixesBendTheTrackAfterTenFixes) {
  have_lock = true;
  lock_diff = 5;
  Steps(10, 10);
  s->steps.marks[kMarkAdjustFrom] = 1;
  TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
  dr.heading = 10;  // the track runs east, the pose says 10 degrees
  for (int fix = 1; fix <= 9; ++fix) {
    tmq_loc_DRTurningAdjust(s.get());
    EXPECT_EQ(s->turnAdjustCount, fix);
  }
  tmq_loc_DRTurningAdjust(s.get());
  EXPECT_EQ(s->turnAdjustCount, 0);
  EXPECT_EQ(s->steps.entries[10].refX, static_cast<int32_t>(dr.x));
  EXPECT_FALSE(Reseeded());  // the well-matched branch ends the adjustment

  SetUp();
  have_lock = true;
  lock_diff = 6;
  Steps(10, 10, 6, 30);
  s->turnAdjustCount = 20;
  tmq_loc_DRTurningAdjust(s.get());
  EXPECT_EQ(s->turnSettleCount, 3);
  EXPECT_TRUE(Reseeded());
}

// GPS that agrees with the pose (within 20 m and 15 degrees) re-anchors the track
// at the newest step and ends the adjustment.
TEST_F(Turning, AgreeingGpsReanchors) {
  s->kf.flags = kKfPartner | kKfGpsUpdates;
  Steps(10, 10, 6, 30);
  s->gps_ready = 1;
  s->fix_x = X(510);
  s->fix_y = Y(0);
  s->fix_course = 0;
  s->turnSettleCount = 2;
  tmq_loc_DRTurningAdjust(s.get());
  EXPECT_EQ(s->steps.marks[kMarkGpsAnchor], 10);
  EXPECT_EQ(s->steps.marks[kMarkAdjustTo], 10);
  EXPECT_EQ(s->turnSettleCount, 0);
  EXPECT_FALSE(Reseeded());
}

}  // namespace
