// The pose pull and its gains, the systematic heading error, the road-offset and
// GPS-track pulls of the dead-reckoned pose, and the bending and shifting of the
// reference track, on poses and tracks drawn near Sha Tin.
#include "loc/dr/pose_pull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "loc/dr/calibration_types.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kX0 = 114 * 3600000 + 700000, kY0 = 22 * 3600000 + 1400000;  // Sha Tin

struct Pull : ::testing::Test {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  void SetUp() override {
    tmq_loc_Init(s.get());
    tmq_loc_UpdateLatScale(s.get(), kX0, kY0);
    s->cal.odo_metres_per_pulse = 0.2;
  }
  // A point e metres east and n metres north of the origin.
  int32_t X(double e) const { return static_cast<int32_t>(std::lround(kX0 + e * s->units_per_metre_x)); }
  int32_t Y(double n) const { return static_cast<int32_t>(std::lround(kY0 + n * s->units_per_metre_y)); }
  TmqLocPose Pose(double e, double n, double dir) const {
    TmqLocPose p{};
    p.x = p.baseX = X(e);
    p.y = p.baseY = Y(n);
    p.heading = p.bearing = dir;
    p.moveX = 3;
    p.moveY = 4;
    return p;
  }
  // Steps of the history with the given pulses each; the newest is the last.
  void Steps(std::initializer_list<int16_t> pulses) {
    int16_t i = 1;
    for (int16_t p : pulses) s->steps.entries[i++].pulses = p;
    s->steps.stepCount = static_cast<int16_t>(i - 1);
  }
  double Metres(const TmqLocPose& p, int32_t x, int32_t y) const {
    return tmq_geo_MapDistance(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), x, y);
  }
};

// The angle step: (1 - exp(-|d| / 2)) x base toward the target, never past it, the
// short way round north; the bearing and the heading each by their own difference.
TEST_F(Pull, AngleStepTurnsTheShortWayAndNeverOvershoots) {
  struct Case {
    double base, from, to, expect;
  } cases[] = {
      {0.4, 0, 10, (1 - std::exp(-5.0)) * 0.4},
      {0.4, 0, 0.5, (1 - std::exp(-0.25)) * 0.4},
      {0.4, 10, 0, 10 - (1 - std::exp(-5.0)) * 0.4},
      {0.4, 359, 1, 359 + (1 - std::exp(-1.0)) * 0.4},
      {0.4, 1, 359, 1 - (1 - std::exp(-1.0)) * 0.4},
      {10.0, 0, 1, 1},  // the step would pass the target: it stops there
      {0.4, 45, 45, 45},
  };
  for (const Case& c : cases) {
    s->gainAngleBase = c.base;
    TmqLocPose p = Pose(0, 0, c.from);
    double along = -1;
    tmq_loc_PullPose(s.get(), &p, c.to, c.to, kLocNoTarget, kLocNoTarget, &along);
    EXPECT_NEAR(p.bearing, c.expect, 1e-9) << c.from << " -> " << c.to;
    EXPECT_NEAR(p.heading, c.expect, 1e-9) << c.from << " -> " << c.to;
    EXPECT_EQ(along, 0);
    // Without a target point the position stays and the pose is not re-seeded.
    EXPECT_EQ(p.x, X(0));
    EXPECT_EQ(p.moveX, 3);
  }
}

// The position moves by KP = sin(a) x D / r + base (at most the limit) of the way
// to the target and the pose is re-seeded there; the along-track correction is
// (1 - cos a) x D unless the schedule lowered the gains.
TEST_F(Pull, PositionGainGrowsWithTheSidewaysErrorPerMetre) {
  Steps({50, 50});  // the newest step: 10 m
  struct Case {
    double bearing_diff;  // target bearing - pose bearing, degrees
    double pos_max;
    uint16_t reduced;
  } cases[] = {{0, 0.5, 0}, {3, 0.5, 0}, {30, 0.5, 0}, {30, 0.045, 0}, {3, 0.5, 1}};
  for (const Case& c : cases) {
    s->gainAngleBase = 0.4;
    s->gainPosBase = 0.04;
    s->gainPosMax = c.pos_max;
    s->gainsReduced = c.reduced;
    TmqLocPose p = Pose(100, 0, 90);
    const double target_bearing = 90 + c.bearing_diff;
    double along = -1;
    tmq_loc_PullPose(s.get(), &p, target_bearing, target_bearing, X(0), Y(0), &along);
    const double a = std::min(std::fabs(target_bearing - p.bearing), 5.0) * kPi / 180;
    const double kp = std::min(std::sin(a) * 10 / 100 + 0.04, c.pos_max);
    EXPECT_NEAR(p.x, X(100) + kp * (X(0) - X(100)), 1.0) << c.bearing_diff;
    EXPECT_EQ(p.baseX, p.x);
    EXPECT_EQ(p.moveX, 0);
    EXPECT_EQ(p.moveY, 0);
    EXPECT_NEAR(along, c.reduced ? 0 : (1 - std::cos(a)) * 10, 1e-9) << c.bearing_diff;
  }
  // A step shorter than 1 m counts as 1 m, and a pose on the target does not divide by 0.
  Steps({50, 2});
  TmqLocPose p = Pose(0, 0, 90);
  tmq_loc_PullPose(s.get(), &p, 95, 95, X(0), Y(0), nullptr);
  EXPECT_TRUE(std::isfinite(p.x));
  EXPECT_NEAR(p.x, X(0), 1.0);
}

// The windowed pull needs one of its two flags; it measures the window (steps after
// the pull mark + 1) or the newest step; the position gain stays in 0.04 .. 1.0; the
// angle gain has a floor at speed and grows with the systematic error.
TEST_F(Pull, WindowedPullMeasuresItsWindowAndBoundsItsGains) {
  Steps({10, 20, 30, 40, 50});
  s->steps.marks[kMarkPullFrom] = 1;  // steps 3..5: 120 pulses, 24 m
  TmqLocPose p = Pose(100, 0, 90);
  const TmqLocPose before = p;
  double along = -1;
  tmq_loc_PullPoseWindow(s.get(), &p, 95, 95, X(0), Y(0), &along);
  EXPECT_EQ(along, 0);
  EXPECT_EQ(p.x, before.x);
  EXPECT_EQ(p.bearing, before.bearing);

  struct Case {
    uint16_t single, window;
    double metres;
  } cases[] = {{1, 0, 10}, {0, 1, 24}, {1, 1, 10}};
  for (const Case& c : cases) {
    s->pullSingleStep = c.single;
    s->pullWindowOpen = c.window;
    s->gainsReduced = 0;
    s->gainPosBase = 0.01;
    s->gainPosMax = 0.5;
    p = Pose(100, 0, 90);
    tmq_loc_PullPoseWindow(s.get(), &p, 93, 93, X(0), Y(0), &along);
    // a is the remaining bearing difference, raised to the systematic error (2).
    const double a = std::max(std::fabs(93 - p.bearing), 2.0) * kPi / 180;
    EXPECT_NEAR(along, (1 - std::cos(a)) * c.metres, 1e-9);
    const double kp = std::max(std::sin(a) * c.metres / 100, 0.04);
    EXPECT_NEAR(p.x, X(100) + kp * (X(0) - X(100)), 1.0);
  }
  // The position gain never exceeds 1: a pose 1 m off after a 24 m window lands on the target.
  s->pullSingleStep = 0;
  s->pullWindowOpen = 1;
  s->gainPosMax = 5;
  p = Pose(1, 0, 90);
  tmq_loc_PullPoseWindow(s.get(), &p, 100, 100, X(0), Y(0), &along);
  EXPECT_EQ(p.x, X(0));

  // Angle gain: 0.2 above 29999 m/h, 0.4 above 50000, then x (error - 1).
  struct Gain {
    int32_t mph;
    double err, expect;
  } gains[] = {{20000, 2.0, (1 - std::exp(-0.5)) * 0.01},
               {30000, 2.0, 0.2},
               {50001, 2.0, 0.4},
               {20000, 3.0, (1 - std::exp(-0.5)) * 0.01 * 2.0}};
  for (const Gain& g : gains) {
    s->gainAngleBase = 0.01;
    s->speed_mph = g.mph;
    s->drift_angle = g.err;
    p = Pose(0, 0, 90);
    tmq_loc_PullPoseWindow(s.get(), &p, 91, 91, kLocNoTarget, kLocNoTarget, nullptr);
    EXPECT_NEAR(p.bearing, 90 + g.expect, 1e-9) << g.mph;
    EXPECT_NEAR(s->lastAngleStep, g.expect, 1e-9) << g.mph;
  }
}

TEST_F(Pull, GainScheduleFollowsSpeedMatchAndDistanceSinceMatch) {
  struct Case {
    int32_t mph;
    int16_t seg_value, heading_diff;
    int32_t since;
    double turns;
    double angle_base, pos_base, pos_max;
    uint16_t reduced;
  } cases[] = {
      {40000, 1, 30, 0, 0, 0.4, 0.04, 0.5, 0},      // fast: untouched
      {20000, 3, 0, 100, 0, 0.4, 0.04, 0.5, 0},     // on the segment, long since the match
      {20000, 1, 0, 100, 0, 0.1, 0.01, 0.5, 0},     // beyond the segment: lower bases
      {20000, 3, 21, 100, 0, 0.01, 0.04, 0.01, 1},  // large heading difference
      {20000, 3, 0, 20, 0, 0.01, 0.04, 0.01, 1},    // 20 m since the match
      {20000, 3, 0, 25, 0, 0.4, 0.04, 0.05, 1},     // 21..29 m: x 0.1
      {20000, 3, 0, 35, 0, 0.4, 0.04, 0.1, 1},      // 30..39 m: x 0.2
      {20000, 3, 15, 100, 6, 0.4, 0.04, 0.1, 0},    // turning with a 15 degree difference: / 5
      {20000, 3, 15, 100, 5, 0.4, 0.04, 0.5, 0},    // 5 degrees of turning is no turn
  };
  for (const Case& c : cases) {
    s->gainAngleBase = 0.4;
    s->gainPosBase = 0.04;
    s->gainPosMax = 0.5;
    s->gainsReduced = 7;
    s->speed_mph = c.mph;
    s->match_seg_value = c.seg_value;
    s->match_heading_diff = c.heading_diff;
    s->dist_total_c = c.since;
    s->abs_turn_sum = c.turns;
    tmq_loc_ScheduleGains(s.get());
    const auto where = ::testing::Message() << c.mph << "/" << c.seg_value << "/" << c.heading_diff << "/" << c.since;
    EXPECT_DOUBLE_EQ(s->gainAngleBase, c.angle_base) << where;
    EXPECT_DOUBLE_EQ(s->gainPosBase, c.pos_base) << where;
    EXPECT_NEAR(s->gainPosMax, c.pos_max, 1e-12) << where;
    EXPECT_EQ(s->gainsReduced, c.reduced) << where;
  }
}

// The error grows by 1 % of the turning and, on straights, by 0.1 degree per second
// of moving time less 0.01 per km/h; a matched road without turning only resets the
// sums; it never falls below 2 degrees.
TEST_F(Pull, SystematicHeadingErrorGrowsWithTurningAndSlowStraights) {
  struct Case {
    int32_t pos_mode;
    bool matched;
    double err, turns;
    int32_t moving_ms, mph;
    double expect;
  } cases[] = {
      {4, false, 2.0, 100, 1000, 10000, 3.0},  // turning: + 1.0
      {4, false, 2.0, 3, 10000, 5000, 2.98},   // slow straight: + 0.03 + 1.0 - 0.05
      {4, false, 2.0, 0, 1000, 20000, 2.0},    // faster than 10 km/h: no growth
      {4, true, 4.0, 3, 10000, 5000, 4.0},     // matched and straight: unchanged
      {4, true, 2.0, 10, 0, 20000, 2.1},       // matched but turning
      {4, false, 1.2, 0, 0, 20000, 2.0},       // raised to 2
      {1, false, 2.0, 100, 1000, 0, 2.0},      // GPS-only mode: nothing
  };
  for (const Case& c : cases) {
    s->pos_mode = c.pos_mode;
    s->match_cell = c.matched ? 5 : -1;
    s->match_link = c.matched ? 2 : -1;
    s->drift_angle = c.err;
    s->abs_turn_sum = c.turns;
    s->moving_time_total = c.moving_ms;
    s->speed_mph = c.mph;
    tmq_loc_UpdateGyroSysErr(s.get());
    EXPECT_NEAR(s->drift_angle, c.expect, 1e-9) << c.turns << "/" << c.moving_ms;
    if (c.pos_mode != 1) {
      EXPECT_EQ(s->abs_turn_sum, 0);
      EXPECT_EQ(s->moving_time_total, 0);
    }
  }
}

// The road-offset pull runs at once on the first call, then after each 5 m of
// committed points; it turns the dead-reckoned pose toward the road's direction and
// hands the along-track correction to the pose advance.
TEST_F(Pull, RoadOffsetPullRunsEveryFiveMetres) {
  TmqLocMatchSeam seam;
  static double road_bearing = 90;
  seam.road_local_direction = [](void*, const TmqLocState*, double* b, double* d) {
    if (road_bearing < 0) return -1;
    *b = *d = road_bearing;
    return 0;
  };
  s->seam = &seam;
  Steps({50, 50});
  s->matching_state = kMatchLocked;
  s->match_cell = 5;
  s->match_link = 2;
  s->match_seg_value = 3;
  s->dist_total_c = 100;
  s->speed_mph = 30000;
  s->steps.marks[kMarkPullFrom] = 0;  // the window: step 2, 10 m
  TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
  dr = Pose(0, 20, 80);  // 20 m off a road running east through the origin
  struct Move {
    double east;
    bool pulls;
  } moves[] = {{0, true}, {3, false}, {6, true}, {8, false}, {11, true}};
  for (const Move& m : moves) {
    s->latest_raw_x = X(m.east);
    s->latest_raw_y = Y(0);
    const double before = dr.bearing;
    s->detail.road_bearing = 0;
    tmq_loc_RoadOffsetAdjust(s.get());
    EXPECT_EQ(dr.bearing != before, m.pulls) << m.east;
    if (m.pulls) {
      EXPECT_EQ(s->detail.road_bearing, 90);
      EXPECT_EQ(s->lastOffsetX, X(m.east));
      EXPECT_EQ(s->offsetDist, 0);
      EXPECT_GT(s->step_snapshot.dr.distCorrection, 0);
    }
  }
  EXPECT_GT(dr.bearing, 80);
  EXPECT_LT(dr.y, Y(20));
  // Not while the match is lost or searching, nor without a road direction.
  for (int32_t state : {kMatchLost, kMatchStart, kMatchUnlocked}) {
    s->matching_state = state;
    s->lastOffsetX = s->lastOffsetY = -1;
    const TmqLocPose before = dr;
    tmq_loc_RoadOffsetAdjust(s.get());
    EXPECT_EQ(dr.x, before.x) << state;
    EXPECT_EQ(s->lastOffsetX, -1) << state;
  }
  s->matching_state = kMatchLocked;
  road_bearing = -1;
  const TmqLocPose before = dr;
  tmq_loc_RoadOffsetAdjust(s.get());
  EXPECT_EQ(dr.bearing, before.bearing);
  EXPECT_EQ(s->detail.road_bearing, -1.0);
  road_bearing = 90;
}

// The GPS-track pull draws a dead-reckoned pose that drifted 20 m off a straight GPS
// track, heading 10 degrees wrong, back onto it within a minute; the backed-up pose
// follows.
TEST_F(Pull, GpsTrackPullConvergesOnTheTrack) {
  tmq_loc_TrackInit(&s->gps_track);
  s->speed_mph = 43200;  // 12 m/s
  TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
  dr = Pose(0, 20, 10);  // 20 m north of a track running east, heading 10 degrees left of it
  double worst_start = Metres(dr, X(0), Y(0));
  for (int k = 0; k <= 60; ++k) {
    const double e = 12.0 * k;
    tmq_loc_TrackPush(&s->gps_track, X(e), Y(0), 43200, k * 1000, 0, true);
    Steps({60, 60});
    if (k > 0) {
      // Dead reckoning advances the pose 12 m along its own bearing.
      dr.x += 12 * std::cos(dr.bearing * kPi / 180) * s->units_per_metre_x;
      dr.y += 12 * std::sin(dr.bearing * kPi / 180) * s->units_per_metre_y;
    }
    tmq_loc_GpsTrackAdjust(s.get());
    EXPECT_EQ(s->pullSingleStep, 0);
    if (k == 0) continue;  // one point: nothing to pull toward
    const TmqLocPose& bak = s->step_snapshot.dr.poses[kPoseBak];
    EXPECT_EQ(bak.x, dr.x);
    EXPECT_EQ(bak.bearing, dr.bearing);
  }
  const double off = Metres(dr, X(720), Y(0));
  EXPECT_LT(off, 5.0) << "from " << worst_start;
  EXPECT_LT(std::fabs(tmq_loc_AngleDiffD(dr.bearing, 0)), 2.0);
}

// A reference track: 10 m steps east, then 10 m steps along `turn` degrees.
struct RefTrack {
  static void Build(Pull* t, int east, int after, double turn) {
    TmqLocStepHistory& h = t->s->steps;
    double e = 0, n = 0;
    int i = 1;
    h.entries[i].refX = t->X(0);
    h.entries[i].refY = t->Y(0);
    for (int k = 0; k < east + after; ++k) {
      const double a = (k < east ? 0 : turn) * kPi / 180;
      e += 10 * std::cos(a);
      n += 10 * std::sin(a);
      ++i;
      h.entries[i].refX = t->X(e);
      h.entries[i].refY = t->Y(n);
      h.entries[i].refHeading = static_cast<int16_t>(k < east ? 0 : turn);
    }
    h.stepCount = static_cast<int16_t>(i);
  }
};

// Bending: the straight section behind the newest step is rotated so that its
// direction agrees with the dead-reckoned heading, and shifted so that its newest
// point lies on the pose; the corrected pose starts there.
TEST_F(Pull, BendingTurnsTheStraightSectionOntoThePose) {
  RefTrack::Build(this, 5, 6, 90);  // 50 m east, then 60 m north
  s->steps.marks[kMarkAdjustFrom] = 0;
  TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
  dr = Pose(60, 55, 80);  // the pose says 80 degrees
  tmq_loc_BendTurnTrack(s.get());
  const TmqLocStepHistory& h = s->steps;
  const int n = h.stepCount;
  const int from = h.marks[kMarkAdjustFrom];
  EXPECT_EQ(from, 5);  // the straight north section starts at the corner, step 6
  EXPECT_EQ(h.marks[kMarkAdjustTo], from);
  EXPECT_EQ(h.entries[n].refX, static_cast<int32_t>(dr.x));
  EXPECT_EQ(h.entries[n].refY, static_cast<int32_t>(dr.y));
  const double dir = tmq_loc_ProjectedDirection(h.entries[from + 1].refX, h.entries[from + 1].refY, h.entries[n].refX,
                                                h.entries[n].refY);
  EXPECT_NEAR(dir, 80, 1.0);
  EXPECT_EQ(h.entries[n].refHeading, 80);
  // The section's length is kept (a rotation and a shift).
  EXPECT_NEAR(
      tmq_geo_MapDistance(h.entries[from + 1].refX, h.entries[from + 1].refY, h.entries[n].refX, h.entries[n].refY), 60,
      0.5);
  // Older steps stay where they were.
  EXPECT_EQ(h.entries[from].refX, X(40));
  const TmqLocPose& corr = s->step_snapshot.dr.poses[kPoseCorr];
  EXPECT_EQ(corr.x, h.entries[n].refX);
  EXPECT_EQ(corr.heading, dr.heading);
  // Outside the history nothing happens.
  s->steps.marks[kMarkAdjustFrom] = static_cast<int16_t>(n);
  const int32_t x = h.entries[n].refX;
  dr.x += 1000;
  tmq_loc_BendTurnTrack(s.get());
  EXPECT_EQ(h.entries[n].refX, x);
}

TEST_F(Pull, ShiftHalfwayMovesTheSectionTowardTheMatch) {
  RefTrack::Build(this, 8, 0, 0);
  s->steps.marks[kMarkAdjustFrom] = 3;
  const int n = s->steps.stepCount;
  const int32_t newest_x = s->steps.entries[n].refX, newest_y = s->steps.entries[n].refY;
  s->cur_x = newest_x + 40;
  s->cur_y = newest_y - 20;
  tmq_loc_ShiftTrackHalfway(s.get());
  for (int i = 4; i <= n; ++i) EXPECT_EQ(s->steps.entries[i].refY, Y(0) - 10) << i;
  EXPECT_EQ(s->steps.entries[n].refX, newest_x + 20);
  EXPECT_EQ(s->steps.entries[3].refY, Y(0));
  const TmqLocPose& corr = s->step_snapshot.dr.poses[kPoseCorr];
  EXPECT_EQ(corr.x, newest_x + 20);
  EXPECT_EQ(corr.baseY, newest_y - 10);
  EXPECT_EQ(corr.moveX, 0);
}

}  // namespace
