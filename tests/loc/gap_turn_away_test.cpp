// The pause of matching after a GPS gap, fix by fix; the turn of the driven road
// shape over the last 30 m; and the turn-away check that releases a locked road
// when the gyro disagrees with that turn, on a drawn bend.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "loc/dr/calibration_types.h"
#include "loc/dr/turn_measures.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_thresholds.h"
#include "loc/track/step_history.h"
#include "match_drive.h"

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"
#endif

namespace {

constexpr int32_t kX0 = 114 * 3600000 + 700000, kY0 = 22 * 3600000 + 1400000;  // Sha Tin

// Calibrated odometer and gyro in sensor mode 4.
void Sensors(TmqLocState* s) {
  s->odo_cal_started = 1;
  s->odo_stats[0] = 5000;
  s->cal.odo_metres_per_pulse = 0.2;
  s->gyro_cal_started = 1;
  s->gyro_quality = 1;
  s->pos_mode = 4;
}

// Opens the next step 10.4 m east of the last one.
void StepEast(TmqLocState* s) {
  TmqLocStepHistory& h = s->steps;
  const TmqLocStepEntry& last = h.entries[h.stepCount];
  tmq_loc_StepPush(&h);
  TmqLocStepEntry& e = h.entries[h.stepCount];
  e.refX = last.refX + static_cast<int32_t>(std::lround(10.4 * s->units_per_metre_x));
  e.refY = last.refY;
}

struct GapHold : ::testing::Test {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  void SetUp() override {
    tmq_loc_Init(s.get());
    tmq_loc_UpdateLatScale(s.get(), kX0, kY0);
    Sensors(s.get());
    s->steps.entries[1].refX = kX0;
    s->steps.entries[1].refY = kY0;
    s->speed_mph = 36000;
    s->match_cell = 7;
    s->match_link = 3;
    // The matched road runs east 300 units north of the pose; its matched point
    // lies behind the pose (the previous fix's).
    s->heading = 0;
    s->match_x = kX0 - 500;
    s->match_y = kY0 + 300;
    TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
    dr = {};
    dr.x = dr.baseX = kX0;
    dr.y = dr.baseY = kY0;
    dr.heading = dr.bearing = 0;
  }
  // One fix: `gps` whether it carries a position; the vehicle drives 10 m first.
  int Fix(bool gps) {
    StepEast(s.get());
    s->gps_ready = gps ? 1 : 0;
    return tmq_loc_HoldAfterGpsGap(s.get());
  }
};

// No hold at start; a fix without GPS at speed holds, saves the pose and puts it
// on the matched road (sideways only: the distance driven since the match stays); after GPS returns the hold lasts until 30 m are driven;
// then the pose is pulled toward the saved one for 10 fixes and given it back.
TEST_F(GapHold, HoldsUntil30MetresThenPullsTenFixes) {
  EXPECT_EQ(Fix(true), 0);
  EXPECT_EQ(s->gap_distance, -1);
  const TmqLocPose before = s->step_snapshot.dr.poses[kPoseDr];
  EXPECT_EQ(Fix(false), 1);
  const TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
  EXPECT_EQ(static_cast<int32_t>(dr.x), static_cast<int32_t>(before.x));
  EXPECT_EQ(static_cast<int32_t>(dr.y), s->match_y);
  EXPECT_EQ(s->last_valid_x, static_cast<int32_t>(before.x));
  EXPECT_EQ(s->last_valid_y, s->match_y);
  EXPECT_EQ(s->step_snapshot.dr.poses[5].x, before.x);  // the saved pose
  EXPECT_EQ(s->reseed_mark, 1);
  EXPECT_EQ(s->gap_distance, 0);
  // A second missing fix saves the pose again (now the one put on the road).
  EXPECT_EQ(Fix(false), 1);
  EXPECT_EQ(static_cast<int32_t>(s->step_snapshot.dr.poses[5].y), s->match_y);
  // GPS back: 10, 20 m driven hold; 30 m ends the hold and starts the pull.
  struct Case {
    int want, gap, reseed;
  } cases[] = {{1, 10, 0}, {1, 20, 0}, {0, -1, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(Fix(true), c.want) << c.gap;
    EXPECT_EQ(s->gap_distance, c.gap);
    EXPECT_EQ(s->reseed_count, c.reseed);
    EXPECT_EQ(s->gap_hold, c.want);
  }
  EXPECT_DOUBLE_EQ(s->gainAngleBase, 0.2);
  EXPECT_DOUBLE_EQ(s->gainPosBase, 0.1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Fix(true), 0);
  EXPECT_EQ(s->reseed_count, 0);
  // The tenth pull gives the saved pose back.
  EXPECT_EQ(s->step_snapshot.dr.poses[kPoseDr].x, s->step_snapshot.dr.poses[5].x);
  EXPECT_EQ(s->step_snapshot.dr.poses[kPoseDr].y, s->step_snapshot.dr.poses[5].y);
  EXPECT_EQ(Fix(true), 0);
}

TEST_F(GapHold, CasesWithoutHoldOrWithoutPull) {
  struct Case {
    const char* what;
    uint16_t option;
    bool sensors;
    int32_t speed;
    bool matched;
    int gap_fix;  // the answer at the missing fix
    int32_t gap_after;
    int16_t reseed_after_30m;
  } cases[] = {
      {"option bit 0: never", 1, true, 36000, true, 0, -1, 0},
      {"uncalibrated sensors: never", 0, false, 36000, true, 0, -1, 0},
      {"standing still: hold, nothing else", 0, true, 0, true, 1, -1, 0},
      {"no matched road: hold without the pull", 0, true, 36000, false, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    s->option_word = c.option;
    if (!c.sensors) s->odo_cal_started = s->gyro_cal_started = 0;
    s->speed_mph = c.speed;
    if (!c.matched) s->match_link = -1;
    EXPECT_EQ(Fix(false), c.gap_fix) << c.what;
    EXPECT_EQ(s->gap_distance, c.gap_after) << c.what;
    EXPECT_EQ(s->reseed_mark, 0) << c.what;
    s->speed_mph = 36000;
    for (int i = 0; i < 3; ++i) Fix(true);
    EXPECT_EQ(s->reseed_count, c.reseed_after_30m) << c.what;
    EXPECT_EQ(s->gap_hold, 0) << c.what;
  }
}

#ifdef NAVI_HAVE_MAPC

using road_data::DrawnEngine;

// A road east to b, then south to c: a right-angle right turn at b.
struct Bend : ::testing::Test {
  DrawnEngine net{drawn::DrawnMap(R"(
    a--------------b
                   |
                   |
                   |
                   |
                   c
  )",
                                  R"(
    | nodes | name  | oneway |
    | ab    | East  |        |
    | bc    | South |        |
  )")};
  match_drive::Matching m;
  TmqLocState* s = m.state.get();

  // The vehicle drove along the road from 40 m before b to 30 m past it in 10 m
  // steps; the gyro turned by `gyro` degrees at b.
  void Drive(double gyro) {
    const mapc::MapPoint a = net.set.at('a'), b = net.set.at('b'), c = net.set.at('c');
    tmq_loc_UpdateLatScale(s, b.x, b.y);
    Sensors(s);
    const double ux = s->units_per_metre_x, uy = s->units_per_metre_y;
    const double ex = a.x < b.x ? 1 : -1, sy = c.y < b.y ? -1 : 1;
    std::vector<TmqMapPoint> refs;
    for (int d = -40; d <= 30; d += 10) {
      if (d <= 0) refs.push_back({static_cast<int32_t>(b.x + ex * d * ux), b.y});
      else refs.push_back({b.x, static_cast<int32_t>(b.y + sy * d * uy)});
    }
    s->steps = TmqLocStepHistory{};
    for (size_t i = 0; i < refs.size(); ++i) {
      TmqLocStepEntry& e = s->steps.entries[i + 1];
      e.refX = refs[i].x;
      e.refY = refs[i].y;
      e.gyroTurn = refs[i].x == b.x && refs[i].y == b.y ? gyro : 0;
    }
    s->steps.stepCount = static_cast<int16_t>(refs.size());
    const DrawnEngine::Link ab = net.link('a', 'b'), bc = net.link('b', 'c');
    s->roadHistoryCount = 1;
    s->roadHistory[0] = {};
    s->roadHistory[0].cell = ab.cell;
    s->roadHistory[0].link = static_cast<int16_t>(ab.link);
    s->roadHistory[0].dir = static_cast<int8_t>(ab.direction == 0 ? 1 : 0);
    s->match_cell = bc.cell;
    s->match_link = static_cast<int16_t>(bc.link);
    s->match_dir = static_cast<int16_t>(bc.direction == 0 ? 1 : 0);
    s->matching_state = kMatchLocked;
  }
};

TEST_F(Bend, RoadTurnOverTheLast30Metres) {
  ASSERT_NE(net.engine, nullptr);
  Drive(-90);
  int32_t x = 0, y = 0, turn = 0, step = -1;
  ASSERT_EQ(tmq_loc_RoadTurnAhead(s, &x, &y, &turn, &step), 0);
  EXPECT_NEAR(turn, -90, 2);  // a right turn, clockwise like the gyro's
  // The oldest position more than 30 m back is 10 m before b (step 4).
  EXPECT_EQ(step, 3);
  const mapc::MapPoint b = net.set.at('b');
  EXPECT_NEAR(x, b.x, 2);  // the newest position on the south road
  // Without a matched road, or with the track too short, nothing is measured.
  s->steps.stepCount = 3;
  EXPECT_EQ(tmq_loc_RoadTurnAhead(s, &x, &y, &turn, &step), -1);
  Drive(-90);
  s->match_link = -1;
  EXPECT_EQ(tmq_loc_RoadTurnAhead(s, &x, &y, &turn, &step), -1);
}

TEST_F(Bend, TurnAwayReleasesTheRoadWhenTheGyroDisagrees) {
  ASSERT_NE(net.engine, nullptr);
  struct Case {
    const char* what;
    double gyro;
    int32_t pose_heading;  // the dead-reckoned heading; the road heads 270
    int16_t crossing_links;
    int want;
    int16_t branch_lock;
  } cases[] = {
      {"gyro turned with the road", -90, 240, 3, 0, -1},
      {"same side, 10 degrees apart", -80, 240, 3, 0, -1},
      {"same side, 20 degrees apart: released, no branch lock", -70, 240, 3, 1, 0},
      {"no gyro turn: released with the branch lock", 0, 240, 3, 1, 1},
      {"gyro turned the other way", 90, 240, 3, 1, 1},
      {"headings agree within 10 degrees", 0, 262, 3, 0, -1},
      {"one link at the crossing", 0, 240, 1, 0, -1},
  };
  for (const Case& c : cases) {
    Drive(c.gyro);
    s->heading = 270;
    s->step_snapshot.dr.poses[kPoseDr].heading = c.pose_heading;
    s->crossing_link_count = c.crossing_links;
    s->branch_lock = -1;
    EXPECT_EQ(tmq_loc_CheckTurnAway(s), c.want) << c.what;
    EXPECT_EQ(s->matching_state, c.want == 1 ? kMatchLost : kMatchLocked) << c.what;
    EXPECT_EQ(s->branch_lock, c.branch_lock) << c.what;
    if (c.want == 1) {
      EXPECT_EQ(s->prev_matching_state, kMatchLocked) << c.what;
    }
  }
}

#endif  // NAVI_HAVE_MAPC

}  // namespace
