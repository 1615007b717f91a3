// Turn measures of the reference track: straight stretches, the chord deviation,
// the turning length and the turn detector over drawn tracks.
#include "loc/dr/turn_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "loc/engine/loc_state.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/track/step_history.h"
#include "util/geodesy.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kX0 = 114 * 3600000 + 700000, kY0 = 22 * 3600000 + 1400000;  // Sha Tin

// A track of 10 m steps with the given headings (degrees, counter-clockwise from
// east) and gyro turns, as the step history keeps it: step i ends at ref(i).
struct Track {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  Track(const std::vector<double>& headings, const std::vector<double>& turns) {
    tmq_loc_Init(s.get());
    tmq_loc_UpdateLatScale(s.get(), kX0, kY0);
    double x = kX0, y = kY0;
    s->steps.entries[1].refX = kX0;
    s->steps.entries[1].refY = kY0;
    for (size_t i = 0; i < headings.size(); ++i) {
      x += 10 * std::cos(headings[i] * kPi / 180) * s->units_per_metre_x;
      y += 10 * std::sin(headings[i] * kPi / 180) * s->units_per_metre_y;
      TmqLocStepEntry& e = s->steps.entries[i + 2];
      e.refX = static_cast<int32_t>(std::lround(x));
      e.refY = static_cast<int32_t>(std::lround(y));
      e.gyroTurn = turns[i];
    }
    s->steps.stepCount = static_cast<int16_t>(headings.size() + 1);
    s->steps.marks[kMarkAdjustFrom] = 0;
    s->steps.marks[kMarkAdjustTo] = 0;
  }
};

// 12 steps east, a left turn over 4 steps, then 8 steps north: 240 m.
Track LTurn(int north_steps = 8) {
  std::vector<double> h, t;
  for (int i = 0; i < 12; ++i) h.push_back(0), t.push_back(0);
  for (double a : {22.5, 45.0, 67.5}) h.push_back(a), t.push_back(22.5);
  h.push_back(90), t.push_back(22.5);
  for (int i = 1; i < north_steps; ++i) h.push_back(90), t.push_back(0);
  return Track(h, t);
}

TEST(TurnMeasures, StraightStretches) {
  Track t = LTurn();
  TmqLocState* s = t.s.get();
  int32_t start = -1;
  // Back from the newest step: the 8 north steps (80 m) until the turn.
  const int32_t back = tmq_loc_StraightBack(s, &start);
  EXPECT_NEAR(back, 80, 11);
  EXPECT_GT(start, 12);
  // Ahead of step 0: the 12 east steps.
  int32_t index = 0;
  EXPECT_NEAR(tmq_loc_StraightAhead(s, &index), 110, 11);
  EXPECT_GE(index, 11);
  Track tiny({0}, {0});
  EXPECT_EQ(tmq_loc_StraightBack(tiny.s.get(), &start), 0);
}

TEST(TurnMeasures, ChordDeviationAndTurningLength) {
  Track l = LTurn();
  TmqLocState* s = l.s.get();
  const double unit = (s->units_per_metre_x + s->units_per_metre_y) / 2;
  // The corner lies far off the chord from the first to the newest point.
  EXPECT_GT(tmq_loc_MaxChordDeviation(s, 0), 40 * unit);
  EXPECT_EQ(tmq_loc_MaxChordDeviation(s, -1), 0);
  EXPECT_EQ(tmq_loc_MaxChordDeviation(s, s->steps.stepCount), 0);
  // Steps turned more than 9 degrees from east: the last 3 turning steps and 8 north.
  EXPECT_NEAR(tmq_loc_TurningLength(s, 0), 110, 2);
  Track straight({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(tmq_loc_TurningLength(straight.s.get(), 0), 0);
  EXPECT_EQ(tmq_loc_MaxChordDeviation(straight.s.get(), 0), 0);
}

TEST(TurnMeasures, DetectTurn) {
  int32_t oldest = -1;
  // A finished left turn with a straight run after it.
  Track done = LTurn();
  EXPECT_EQ(tmq_loc_DetectTurn(done.s.get(), &oldest), 1);
  EXPECT_GE(oldest, 0);
  // A straight track never shows a turn.
  std::vector<double> h(24, 0.0), t(24, 0.0);
  Track straight(h, t);
  EXPECT_EQ(tmq_loc_DetectTurn(straight.s.get(), &oldest), -1);
  // The lock window ends 20 m before the newest step: less than 30 m since: -1 at once.
  Track recent = LTurn();
  recent.s->steps.marks[kMarkAdjustTo] = static_cast<int16_t>(recent.s->steps.stepCount - 2);
  EXPECT_EQ(tmq_loc_DetectTurn(recent.s.get(), &oldest), -1);
  // Still turning in the newest steps: not finished.
  Track turning = LTurn(1);
  EXPECT_NE(tmq_loc_DetectTurn(turning.s.get(), &oldest), 1);
}

// A track through points given in metres east and north of the first, scaled so
// that its steps sum to `metres`; the gyro turns alternate +3 and -3 degrees, so
// that every step counts as turning and the newest five together as straight.
Track Through(std::vector<std::pair<double, double>> pts, double metres) {
  Track t({}, {});
  TmqLocState* s = t.s.get();
  const auto place = [&](double f) {
    double total = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      TmqLocStepEntry& e = s->steps.entries[i + 1];
      e.refX = kX0 + static_cast<int32_t>(std::lround(pts[i].first * f * s->units_per_metre_x));
      e.refY = kY0 + static_cast<int32_t>(std::lround(pts[i].second * f * s->units_per_metre_y));
      e.gyroTurn = i % 2 == 0 ? 3 : -3;
      if (i > 0) total += tmq_geo_MapDistance(s->steps.entries[i].refX, s->steps.entries[i].refY, e.refX, e.refY);
    }
    return total;
  };
  place(metres / place(1));
  s->steps.stepCount = static_cast<int16_t>(pts.size());
  return t;
}

// The detector's limits: at least 60 m of track, a chord deviation of at least 10 m
// (in mean map units), the newest five steps turning at most 5 degrees in all.
TEST(TurnMeasures, DetectTurnLimits) {
  int32_t oldest = -1;
  // A steep step up, then five gentle steps down to the level of the start.
  const std::vector<std::pair<double, double>> hook = {{0, 0}, {10, 15}, {20, 12}, {30, 9}, {40, 6}, {50, 3}, {60, 0}};
  struct Length {
    double metres;
    int want;
  } lengths[] = {{60.3, 1}, {59.7, -1}};
  for (const Length& c : lengths) {
    Track t = Through(hook, c.metres);
    EXPECT_EQ(tmq_loc_DetectTurn(t.s.get(), &oldest), c.want) << c.metres << " m";
  }
  // A bulge up and back over six 10 m steps east; its peak in map units.
  struct Deviation {
    int32_t below;  // map units below 10 m
    int want;
  } deviations[] = {{0, 1}, {4, -1}};
  for (const Deviation& c : deviations) {
    Track t({}, {});
    TmqLocState* s = t.s.get();
    const auto unit = static_cast<int32_t>((s->units_per_metre_x + s->units_per_metre_y) / 2);
    const int32_t peak = unit * 10 - c.below;
    for (int k = 0; k <= 6; ++k) {
      TmqLocStepEntry& e = s->steps.entries[k + 1];
      e.refX = kX0 + static_cast<int32_t>(std::lround(k * 10 * s->units_per_metre_x));
      e.refY = kY0 + (k <= 3 ? peak * k / 3 : peak * (6 - k) / 3);
      e.gyroTurn = k % 2 == 0 ? 3 : -3;
    }
    s->steps.stepCount = 7;
    ASSERT_EQ(tmq_loc_MaxChordDeviation(s, 0), peak);
    EXPECT_EQ(tmq_loc_DetectTurn(s, &oldest), c.want) << c.below;
  }
  // The newest five steps of a finished turn turning 5.0 degrees count as straight;
  // 5.1 do not.
  struct Straight {
    double each;  // gyro turn of each of the newest five steps
    int want;
  } straights[] = {{1.0, 1}, {1.02, -1}};
  for (const Straight& c : straights) {
    Track t = LTurn();
    TmqLocState* s = t.s.get();
    for (int k = 0; k < 5; ++k) s->steps.entries[s->steps.stepCount - k].gyroTurn = c.each;
    EXPECT_EQ(tmq_loc_DetectTurn(s, &oldest), c.want) << c.each;
  }
}

}  // namespace
