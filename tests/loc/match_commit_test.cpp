// Match commit: the speed history, the backward-step refusal on the same road in
// both directions of travel, and the distance accumulated off the route.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/engine/match_seam.h"
#include "util/geodesy.h"

namespace {

constexpr int32_t kX = 418680000;
constexpr int32_t kY = 143640000;

std::unique_ptr<TmqLocState> NewState() {
  auto s = std::make_unique<TmqLocState>();
  tmq_loc_Init(s.get());
  tmq_loc_UpdateLatScale(s.get(), kX, kY);
  return s;
}

// Ten metres east of kX at kY, in map units.
int32_t TenMetresEast(const TmqLocState* s) { return kX + static_cast<int32_t>(std::lround(10 * s->units_per_metre_x)); }

TEST(SpeedHistory, SpeedAndRestarts) {
  auto s = NewState();
  const int32_t x10 = TenMetresEast(s.get());
  const double metres = tmq_geo_MapDistance(kX, kY, x10, kY);
  tmq_loc_PushSpeedPoint(s.get(), kX, kY, 100000);
  tmq_loc_PushSpeedPoint(s.get(), x10, kY, 101000);
  EXPECT_EQ(tmq_loc_GetCurrentSpeed(s.get()), static_cast<int32_t>(metres * 3600));
  EXPECT_NEAR(tmq_loc_GetCurrentSpeed(s.get()), 36000, 40);
  struct Case {
    int32_t gap;
    int16_t count;
  } cases[] = {{5000, 3}, {5001, 1}, {-1, 1}};
  for (const Case& c : cases) {
    auto t = NewState();
    tmq_loc_PushSpeedPoint(t.get(), kX, kY, 100000);
    tmq_loc_PushSpeedPoint(t.get(), x10, kY, 101000);
    const int32_t before = tmq_loc_GetCurrentSpeed(t.get());
    tmq_loc_PushSpeedPoint(t.get(), x10, kY, 101000 + c.gap);
    EXPECT_EQ(t->speed_count, c.count) << c.gap;
    if (c.count == 1) { EXPECT_EQ(tmq_loc_GetCurrentSpeed(t.get()), before) << "a restart keeps the last speed"; }
  }
}

// A road of one straight segment along the x axis, 200 m long.
struct OneRoad {
  TmqLocMatchSeam seam;
  static int32_t end_x;
  OneRoad() {
    seam.read_link_shape = [](void*, int32_t, int16_t, TmqMapPoint* p, int max) {
      if (max < 2) return -1;
      p[0] = {kX, kY};
      p[1] = {end_x, kY};
      return 2;
    };
  }
};
int32_t OneRoad::end_x = kX + 200 * 43;

TmqLocMatchCommit OnRoad(int32_t x, int16_t direction) {
  TmqLocMatchCommit m;
  m.link = 7;
  m.cell = 3;
  m.segment = 0;
  m.projection_kind = 3;
  m.direction = direction;
  m.match_kind = kMatchKindOffRoute;
  m.heading = direction == 1 ? 0 : 180;
  m.x = m.x2 = x;
  m.y = m.y2 = kY;
  return m;
}

// Along the road a point nearer its first point lies behind; against the road, a
// point farther from the first point does.
TEST(MatchCommit, RefusesStepsBackwardsInBothDirections) {
  OneRoad road;
  struct Case {
    int16_t direction;
    int32_t from, to;
    bool refused;
  } cases[] = {
      {1, kX + 2000, kX + 2500, false},
      {1, kX + 2500, kX + 2000, true},
      {0, kX + 2500, kX + 2000, false},
      {0, kX + 2000, kX + 2500, true},
  };
  for (const Case& c : cases) {
    auto s = NewState();
    s->seam = &road.seam;
    ASSERT_EQ(tmq_loc_CommitMatch(s.get(), OnRoad(c.from, c.direction)), 0);
    EXPECT_EQ(tmq_loc_CommitMatch(s.get(), OnRoad(c.to, c.direction)), c.refused ? -1 : 0);
    EXPECT_EQ(s->cur_x, c.refused ? c.from : c.to) << c.direction << " " << c.to;
    EXPECT_EQ(s->latest_raw_x, c.to) << "the raw point is kept either way";
    EXPECT_EQ(s->prev_match.x, s->cur_x);
  }
}

// Leaving the route starts the distance driven off it; while a route exists every
// further off-route commit adds to it, and returning to the route clears it.
TEST(MatchCommit, DistanceOffTheRoute) {
  auto s = NewState();
  s->route_segments = 1;
  TmqLocMatchCommit m = OnRoad(kX, 1);
  m.match_kind = kMatchKindRoute;
  tmq_loc_CommitMatch(s.get(), m);
  m = OnRoad(kX + 1000, 1);
  tmq_loc_CommitMatch(s.get(), m);
  EXPECT_EQ(s->kind_start_x, kX);
  EXPECT_DOUBLE_EQ(s->kind_distance, 1000);
  m = OnRoad(kX + 1600, 1);
  tmq_loc_CommitMatch(s.get(), m);
  EXPECT_DOUBLE_EQ(s->kind_distance, 1600);
  m.match_kind = kMatchKindRoute;
  tmq_loc_CommitMatch(s.get(), m);
  EXPECT_DOUBLE_EQ(s->kind_distance, 0);
  EXPECT_EQ(s->kind_start_link, -1);
  m.match_kind = kMatchKindNone;
  m.x = m.x2 = kX + 1700;
  tmq_loc_CommitMatch(s.get(), m);
  EXPECT_DOUBLE_EQ(s->kind_distance, 100);
}

}  // namespace
