// The abnormal road-lock watch: a road lost on a straight or in a turn, weighed
// against the side roads; the freeze of state 1 for 100 m; the unlocked track
// crossing a main road.
#include "loc/dr/abnorm_lock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"

namespace {

constexpr int32_t kX0 = 114 * 3600000 + 700000, kY0 = 22 * 3600000 + 1400000;  // Sha Tin

struct Abnorm : ::testing::Test {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  TmqLocMatchSeam seam;
  static inline std::vector<TmqLocSideRoad> roads;
  static inline bool crossed = false;
  void SetUp() override {
    tmq_loc_Init(s.get());
    tmq_loc_UpdateLatScale(s.get(), kX0, kY0);
    roads.clear();
    crossed = false;
    seam.side_roads = [](void*, const TmqLocState*, TmqLocSideRoad* out, int max) {
      int n = 0;
      for (const TmqLocSideRoad& r : roads)
        if (n < max) out[n++] = r;
      return n;
    };
    seam.main_road_crossed = [](void*, const TmqLocState*, TmqMapPoint, TmqMapPoint, int32_t) {
      return crossed ? 1 : 0;
    };
    s->seam = &seam;
    s->pos_mode = 4;
    s->odo_cal_started = 1;
    s->odo_stats[0] = 5000;
    s->cal.odo_metres_per_pulse = 0.2;
    s->fusion.batchDirection = 1;
    s->cur_x = X(0);
    s->cur_y = Y(0);
  }
  int32_t X(double e) const { return static_cast<int32_t>(std::lround(kX0 + e * s->units_per_metre_x)); }
  int32_t Y(double n) const { return static_cast<int32_t>(std::lround(kY0 + n * s->units_per_metre_y)); }
  // Ten 5 m steps east; the four newest turn `turn` degrees in total.
  void Steps(double turn) {
    for (int i = 1; i <= 10; ++i) {
      TmqLocStepEntry& e = s->steps.entries[i];
      e.pulses = 25;
      e.x = X(5 * (i - 1));
      e.y = Y(0);
      e.gyroTurn = i > 6 ? turn / 4 : 0;
    }
    s->steps.stepCount = 10;
  }
  void LoseRoad() {
    s->prev_match_kind = 48;
    s->match_kind = 0;
  }
};

TEST_F(Abnorm, LostRoadWeighedAgainstTheSideRoads) {
  struct Case {
    double turn;
    TmqLocSideRoad road;
    uint8_t state;
  } cases[] = {
      {14, {1, 30, 59}, 0},    // straight, a qualifying side road near: it explains nothing to fix
      {14, {1, 30, 60}, 1},    // straight, the side road 60 m off
      {14, {0, 30, 20}, 1},    // straight, a side road that does not qualify
      {20, {1, 45, 40}, 2},    // a left turn toward a side road on the left
      {20, {1, -45, 40}, 0},   // a side road on the other side
      {20, {1, 45, 60}, 0},    // too far
      {-20, {1, -30, 10}, 2},  // a right turn toward a side road on the right
  };
  for (const Case& c : cases) {
    SetUp();
    Steps(c.turn);
    roads = {c.road};
    LoseRoad();
    EXPECT_EQ(AbnormLockRoad(s.get()), -1);
    EXPECT_EQ(s->abnorm_lock_state, c.state) << c.turn << " / " << c.road.turn << " at " << c.road.distance;
    if (c.state == 2) { EXPECT_EQ(s->abnormLockIndex, 0); }
  }
}

// State 1 freezes the watch until 100 m of position change (whole metres per fix)
// have been summed; then the state ends.
TEST_F(Abnorm, StateOneHoldsForAHundredMetres) {
  Steps(0);
  roads = {{0, 10, 10}};
  LoseRoad();
  AbnormLockRoad(s.get());
  ASSERT_EQ(s->abnorm_lock_state, 1);
  s->prev_match_kind = s->match_kind = 0;
  crossed = true;  // would set state 3 if the watch were not frozen
  for (int fix = 1; fix <= 11; ++fix) {
    s->cur_x = X(9.6 * fix);  // 9 whole metres a fix
    const int r = AbnormLockRoad(s.get());
    EXPECT_EQ(r, 0) << fix;
    EXPECT_EQ(s->abnorm_lock_state, 1) << fix;
  }
  s->cur_x = X(9.6 * 12);
  AbnormLockRoad(s.get());
  EXPECT_NE(s->abnorm_lock_state, 1);
}

// Unlocked, with GPS updates running, a track whose last 20 m cross a main road
// sets state 3; a matched road or a quiet map does not.
TEST_F(Abnorm, UnlockedTrackCrossingAMainRoad) {
  struct Case {
    bool matched, crossing;
    uint32_t flags;
    uint8_t state;
  } cases[] = {{false, true, kKfGpsUpdates, 3},
               {false, false, kKfGpsUpdates, 0},
               {true, true, kKfGpsUpdates, 0},
               {false, true, 0, 0}};
  for (const Case& c : cases) {
    SetUp();
    Steps(0);
    s->kf.flags = c.flags;
    crossed = c.crossing;
    if (c.matched) {
      s->match_cell = 5;
      s->match_link = 6;
      s->match_kind = 48;
      s->prev_match_kind = 48;
    } else {
      s->match_cell = s->match_link = -1;
    }
    AbnormLockRoad(s.get());
    EXPECT_EQ(s->abnorm_lock_state, c.state) << c.matched << c.crossing << c.flags;
  }
}

}  // namespace
