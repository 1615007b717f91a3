// The GPS credibility test of dead reckoning: the same-road count, the plausibility
// of a GPS point list, the GPS track test with its resets, and the along-track
// distance correction, on tracks drawn near Sha Tin.
#include "loc/dr/gps_credit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "loc/dr/calibration_types.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "util/geodesy.h"

namespace {

constexpr int32_t kX0 = 114 * 3600000 + 700000, kY0 = 22 * 3600000 + 1400000;  // Sha Tin
constexpr double kKnotsX3600PerMph = 1 / 0.5144444444444444;

struct Credit : ::testing::Test {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  TmqLocMatchSeam seam;
  static inline int roads_scored = 0;
  void SetUp() override {
    tmq_loc_Init(s.get());
    tmq_loc_UpdateLatScale(s.get(), kX0, kY0);
    roads_scored = 0;
    seam.score_roads = [](void*, TmqLocState*, const TmqLocRefFix*, TmqLocRoadScore*) {
      ++roads_scored;
      return -1;
    };
    seam.links_connected = [](void*, int16_t a, int32_t, int16_t b, int32_t) { return std::abs(a - b) == 1 ? 1 : 0; };
    s->seam = &seam;
    // A calibrated odometer, driving forward, a GPS filter settled for 30 fixes.
    s->odo_cal_started = 1;
    s->odo_stats[0] = 5000;
    s->cal.odo_metres_per_pulse = 0.2;
    s->fusion.batchDirection = 1;
    s->gps_ready = 1;
    s->kf.gpsFilter.updates = 30;
    s->fusionActive = 1;
    s->steps.stepCount = 3;
  }
  int32_t X(double e) const { return static_cast<int32_t>(std::lround(kX0 + e * s->units_per_metre_x)); }
  int32_t Y(double n) const { return static_cast<int32_t>(std::lround(kY0 + n * s->units_per_metre_y)); }
  // A GPS track east along y = 0 at 12 m/s, one point a second; the last point is
  // the reference fix. extra: metres added to the spacing of the newest pair.
  void Track(int points, double extra = 0) {
    tmq_loc_TrackInit(&s->gps_track);
    double e = 0;
    for (int k = 0; k < points; ++k) {
      if (k > 0) e += 12 + (k == points - 1 ? extra : 0);
      tmq_loc_TrackPush(&s->gps_track, X(e), Y(0), 43200, k * 1000, 0, true);
    }
    s->fix_x = X(e);
    s->fix_y = Y(0);
    s->sum_speed = static_cast<int32_t>(std::ceil(43200 * kKnotsX3600PerMph));
    s->fix_course = 0;
  }
  TmqLocPose& Dr() { return s->step_snapshot.dr.poses[kPoseDr]; }
  void PlaceDr(double e, double n) {
    Dr() = TmqLocPose{};
    Dr().x = Dr().baseX = X(e);
    Dr().y = Dr().baseY = Y(n);
  }
};

TEST_F(Credit, SameRoadCountRunsOnConnectedRoads) {
  struct Step {
    int32_t cell;
    int16_t link;
    int16_t count;
  } steps[] = {{5, 10, 1}, {5, 10, 2}, {5, 11, 3}, {5, 11, 4}, {5, 20, 1}, {0, 0, 1}, {5, 20, 1}};
  for (const Step& st : steps) {
    tmq_loc_CountSameRoad(s.get(), st.cell, st.link);
    EXPECT_EQ(s->sameRoadCount, st.count) << st.cell << "/" << st.link;
  }
}

TEST_F(Credit, GpsPointListPlausibility) {
  auto pts = [&](std::vector<std::pair<double, double>> en) {
    std::vector<TmqMapPoint> v;
    for (auto [e, n] : en) v.push_back({X(e), Y(n)});
    return v;
  };
  struct Case {
    std::vector<TmqMapPoint> points;
    int plausible;
  } cases[] = {
      {pts({{0, 0}, {12, 0}}), 1},
      {pts({{0, 0}, {12, 0}, {24, 0}, {36, 0}, {48, 0}}), 1},
      {pts({{0, 0}, {12, 0}, {24, 2}, {36, 4}, {48, 6}}), 1},     // a gentle bend
      {pts({{0, 0}, {12, 0}, {12, 12}, {24, 12}, {24, 24}}), 0},  // a zig-zag of right angles
      {pts({{0, 0}, {12, 0}, {24, 0}, {36, 0}, {90, 0}}), 0},     // the oldest step too long
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_loc_GpsTrackPlausible(c.points.data(), static_cast<int32_t>(c.points.size())), c.plausible);
}

// Below 5000 m/h nothing is corrected and the last reference point follows the fix.
TEST_F(Credit, SlowFixesCorrectNothing) {
  Track(8);
  s->sum_speed = static_cast<int32_t>(4999 * kKnotsX3600PerMph) + 1;
  PlaceDr(0, 300);
  EXPECT_EQ(tmq_loc_CreditGPSAdjustDR(s.get()), -1);
  EXPECT_EQ(s->creditRefX, s->fix_x);
  EXPECT_EQ(Dr().y, Y(300));
  EXPECT_EQ(roads_scored, 0);
}

// A dead-reckoned pose more than 200 m from a credible GPS fix (after the GPS-track
// pull, which moves it 4 % of the way here) is reset to it; at 200 m it is only
// pulled. A pair of track points 11 m further apart than the speed
// explains fails the track test and restarts the 60 m accumulation.
TEST_F(Credit, FarPoseIsResetToACredibleFix) {
  struct Case {
    double off;  // metres north of the fix
    double extra;
    bool reset;
    int32_t accumulator_after;  // -1: not checked
  } cases[] = {{210, 0, true, -1}, {208, 0, false, -1}, {300, 11, false, 0}, {300, 9, true, -1}};
  for (const Case& c : cases) {
    SetUp();
    Track(8, c.extra);
    s->matching_state = kMatchLocked;
    const double e_fix = 7 * 12 + c.extra;
    PlaceDr(e_fix, c.off);
    const int r = tmq_loc_CreditGPSAdjustDR(s.get());
    const auto where = ::testing::Message() << c.off << " m off, pair +" << c.extra;
    EXPECT_EQ(r, -1) << where;
    if (c.reset) {
      EXPECT_EQ(Dr().x, s->fix_x) << where;
      EXPECT_EQ(Dr().y, s->fix_y) << where;
      EXPECT_EQ(s->matching_state, kMatchUnlocked) << where;
      EXPECT_EQ(s->step_snapshot.dr.poses[kPoseSmooth].x, Dr().x) << where;
      EXPECT_EQ(s->smoothCount, 3) << where;
      EXPECT_EQ(s->steps.marks[kMarkGpsAnchor], s->steps.stepCount) << where;
      EXPECT_EQ(roads_scored, 0) << where;
    } else {
      EXPECT_NE(Dr().y, s->fix_y) << where;
      EXPECT_EQ(s->matching_state, kMatchLocked) << where;
    }
    if (c.accumulator_after >= 0) {
      EXPECT_EQ(s->creditGpsDistance, c.accumulator_after) << where;
      EXPECT_EQ(roads_scored, 0) << where;
    }
  }
  // With the abnormal-lock watch in state 3 and no candidate chosen, 51 m is enough.
  for (uint8_t state : {0, 3}) {
    SetUp();
    Track(8);
    s->abnorm_lock_state = state;
    PlaceDr(84, 55);
    tmq_loc_CreditGPSAdjustDR(s.get());
    EXPECT_EQ(Dr().y == Y(0), state == 3);
  }
}

// With the reference fix within 10 m of the previous step the drift figures are
// cleared; the distance correction handed to the pose advance is the gap times
// min(v x 2e-6, 0.05).
TEST_F(Credit, AlongTrackGapCorrection) {
  struct Case {
    double ahead;
    int32_t mph;
    bool drift_cleared;
    double factor;
  } cases[] = {
      {9.9, 25000, true, 0.05}, {10.5, 25000, false, 0.05}, {-8, 12500, true, 0.025}, {20, 43200, false, 0.05}};
  for (const Case& c : cases) {
    SetUp();
    // A road right under the fix, so that the pass goes through.
    seam.score_roads = [](void*, TmqLocState* st, const TmqLocRefFix* r, TmqLocRoadScore* out) {
      *out = TmqLocRoadScore{};
      out->cell = 5;
      out->link = 10;
      out->kind = 3;
      out->point = {r->x, r->y};
      (void)st;
      return 0;
    };
    Track(8);
    const double e_fix = 84;
    s->sum_speed = static_cast<int32_t>(std::ceil(c.mph * kKnotsX3600PerMph));
    s->steps.entries[2].x = X(e_fix - c.ahead);
    s->steps.entries[2].y = Y(0);
    s->steps.entries[2].heading = 0;
    PlaceDr(e_fix, 12);  // far enough that the track test itself does not clear the drift
    s->lateral_drift = 3;
    s->dist_total_a = 40;
    s->step_snapshot.dr.distCorrection = 0;
    tmq_loc_GpsDrAdjust(s.get());
    const auto where = ::testing::Message() << c.ahead << " m ahead at " << c.mph;
    EXPECT_EQ(s->lateral_drift == 0 && s->dist_total_a == 0, c.drift_cleared) << where;
    EXPECT_NEAR(s->step_snapshot.dr.distCorrection, c.ahead * c.factor, 0.2 * c.factor) << where;
  }
  // Fewer than 2 steps: no gap.
  s->steps.stepCount = 1;
  double gap = 0;
  EXPECT_EQ(tmq_loc_AlongTrackGap(s.get(), &gap), -1);
}

}  // namespace
