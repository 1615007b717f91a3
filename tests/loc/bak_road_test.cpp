// The backed-up road of dead reckoning without GPS: take-over of a road that stays
// the best, the firm pull onto the matched road after ten fixes at speed, and the
// fall-back after five fixes without any road.
#include "loc/dr/bak_road.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "loc/dr/calibration_types.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/engine/match_seam.h"

namespace {

constexpr int32_t kX0 = 114 * 3600000 + 700000, kY0 = 22 * 3600000 + 1400000;  // Sha Tin

struct BakRoad : ::testing::Test {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  TmqLocMatchSeam seam;
  static inline bool road_near = true;  // the followed roads offer a backed-up road
  static inline bool matched_followed = false;
  static inline int32_t road_x = 0, road_y = 0;
  void SetUp() override {
    tmq_loc_Init(s.get());
    tmq_loc_UpdateLatScale(s.get(), kX0, kY0);
    road_near = true;
    matched_followed = false;
    road_x = X(0);
    road_y = Y(15);
    seam.followed_count = [](void*) { return 4; };
    seam.score_followed = [](void*, TmqLocState*, TmqMapPoint, int32_t, int32_t* count, TmqLocRoadScore* out) {
      *count = 3;
      if (!road_near) return -1;
      *out = TmqLocRoadScore{};
      out->cell = 9;
      out->link = 33;
      out->direction = 1;
      out->segment = 2;
      out->kind = 3;
      out->point = {road_x, road_y};
      return 0;
    };
    seam.road_followed = [](void*, const TmqLocState*, int32_t, int16_t) { return matched_followed ? 1 : 0; };
    seam.road_local_direction = [](void*, const TmqLocState*, double* b, double* d) {
      *b = *d = 0;
      return 0;
    };
    s->seam = &seam;
    s->odo_cal_started = 1;
    s->odo_stats[0] = 5000;
    s->cal.odo_metres_per_pulse = 0.2;
    s->gyro_cal_started = 1;
    s->gyro_quality = 1;
    s->required_match_count = 3;
    s->speed_mph = 20000;
    s->match_cell = 7;
    s->match_link = 4;
    s->latest_raw_x = X(0);
    s->latest_raw_y = Y(0);
    s->dist_total_c = 100;
    s->match_seg_value = 3;
    Place(kPoseDr, 0, 10);
    Place(kPoseBak, 0, 12);
  }
  int32_t X(double e) const { return static_cast<int32_t>(std::lround(kX0 + e * s->units_per_metre_x)); }
  int32_t Y(double n) const { return static_cast<int32_t>(std::lround(kY0 + n * s->units_per_metre_y)); }
  TmqLocPose& Pose(int role) { return s->step_snapshot.dr.poses[role]; }
  void Place(int role, double e, double n) {
    TmqLocPose& p = Pose(role);
    p = TmqLocPose{};
    p.x = p.baseX = X(e);
    p.y = p.baseY = Y(n);
  }
};

// With a required match count of 3 the backed-up road is taken over at the fourth
// fix in a row in which it is the best while the matched road is not followed.
TEST_F(BakRoad, BestRoadIsTakenOverAtTheFourthFix) {
  for (int fix = 1; fix <= 4; ++fix) {
    DRBakCurrRoadAdjust(s.get());
    EXPECT_EQ(s->bakRoadCell, 9);
    EXPECT_EQ(s->bakRoadUse, 4);
    EXPECT_EQ(s->match_link == 33, fix == 4) << fix;
  }
  EXPECT_EQ(s->match_cell, 9);
  EXPECT_EQ(s->match_kind, kMatchKindOffRoute);
  EXPECT_EQ(s->cur_y, Y(15));
  EXPECT_EQ(s->match_segment, 2);
  EXPECT_EQ(Pose(kPoseDr).x, Pose(kPoseBak).x);
  EXPECT_EQ(s->bakTakeOverCount, 0);
  // While the matched road is followed, the backed-up road is only followed.
  SetUp();
  matched_followed = true;
  for (int fix = 1; fix <= 6; ++fix) DRBakCurrRoadAdjust(s.get());
  EXPECT_EQ(s->match_link, 4);
  EXPECT_EQ(s->bakRoadLink, 33);
}

// Ten fixes on the matched road at 20000 m/h do not yet pull the dead-reckoned pose;
// the eleventh does. The backed-up pose follows the matched road all along.
TEST_F(BakRoad, FirmPullOntoTheMatchedRoadAfterTenFixes) {
  road_near = false;
  s->pullWindowOpen = 1;
  for (int fix = 1; fix <= 11; ++fix) {
    const double before = Pose(kPoseDr).y;
    DRBakCurrRoadAdjust(s.get());
    EXPECT_EQ(s->bakRoadUse, 1);
    EXPECT_EQ(s->bakRoadCell, 7);
    EXPECT_EQ(Pose(kPoseDr).y < before, fix == 11) << fix;
  }
  EXPECT_EQ(s->bakMatchedCount, 0);
  EXPECT_LT(Pose(kPoseBak).y, Y(12));
  // Below 20000 m/h the count does not grow.
  SetUp();
  road_near = false;
  s->speed_mph = 19999;
  for (int fix = 1; fix <= 12; ++fix) DRBakCurrRoadAdjust(s.get());
  EXPECT_EQ(s->bakMatchedCount, 0);
  EXPECT_EQ(Pose(kPoseDr).y, Y(10));
}

// Without any road, matched or backed up, for five fixes the backed-up pose falls
// back to the dead-reckoned one.
TEST_F(BakRoad, FallsBackAfterFiveLostFixes) {
  road_near = false;
  s->match_cell = s->match_link = -1;
  for (int fix = 1; fix <= 5; ++fix) {
    DRBakCurrRoadAdjust(s.get());
    EXPECT_EQ(Pose(kPoseBak).y == Pose(kPoseDr).y, fix == 5) << fix;
  }
  EXPECT_EQ(s->bakRoadUse, 0);
  EXPECT_EQ(s->bakMatchedCount, -1);
  EXPECT_EQ(s->bakLostCount, 0);
}

}  // namespace
