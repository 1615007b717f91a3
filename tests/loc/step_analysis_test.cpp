// Step-history analysis: circular means across north, the heading change against
// the reference, the entries a fix opens or drops, the 60 m reference stretch and
// the turn evidence around a crossing.
#include <gtest/gtest.h>

#include <memory>

#include "loc/engine/loc_state.h"
#include "loc/track/step_analysis.h"

namespace {

constexpr int32_t kX = 418680000;
constexpr int32_t kY = 143640000;

std::unique_ptr<TmqLocState> NewState() {
  auto s = std::make_unique<TmqLocState>();
  tmq_loc_Init(s.get());
  tmq_loc_UpdateLatScale(s.get(), kX, kY);
  return s;
}

TEST(StepAnalysis, CircularMeanAcrossNorth) {
  struct Case {
    std::vector<double> headings;
    int32_t mean;
  } cases[] = {
      {{3590, 10}, 0}, {{10, 3590}, 0}, {{3500, 100}, 0}, {{900, 1100}, 1000}, {{3580, 3590, 20}, 3596},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tmq_loc_CircularMeanTenths(c.headings.data(), static_cast<int>(c.headings.size())), c.mean)
        << c.headings[0];
  }
}

TEST(StepAnalysis, HeadingChangeWrapsAtHalfATurn) {
  struct Case {
    int32_t heading;  // tenths
    int32_t change;   // degrees
  } cases[] = {{1799, 179}, {1801, -179}, {3550, -5}, {50, 5}};
  for (const Case& c : cases) {
    auto s = NewState();
    s->steps.stepCount = 5;
    s->steps.marks[kMarkHeadingRef] = 2;
    s->step_ref_heading = 0;
    EXPECT_EQ(tmq_loc_StepHeadingChange(s.get(), c.heading), c.change) << c.heading;
  }
}

// A fix without pulses opens an entry only when it turns more than 1 degree.
TEST(StepAnalysis, FillDropsStillSteps) {
  struct Case {
    int32_t pulses, gyro;
    bool kept;
  } cases[] = {{0, 100, false}, {0, 101, true}, {0, 0, false}, {3, 0, true}, {INT32_MIN, INT32_MIN, false}};
  for (const Case& c : cases) {
    auto s = NewState();
    s->steps.stepCount = 4;
    TmqGpsFix fix{};
    fix.stepWord2 = c.pulses;
    fix.stepWord1 = c.gyro;
    tmq_loc_StepFill(s.get(), &fix);
    EXPECT_EQ(s->steps.stepCount, c.kept ? 4 : 3) << c.pulses << " " << c.gyro;
  }
}

// The reference stretch needs both 60 m and more than four entries.
TEST(StepAnalysis, ReferenceStretch) {
  auto s = NewState();
  s->cal.odo_metres_per_pulse = 0.2;
  s->steps.stepCount = 10;
  for (int i = 1; i <= 10; ++i) {
    s->steps.entries[i].pulses = 200;  // 40 m each
    s->steps.entries[i].sensorA = i <= 5 ? 100 : 3500;
  }
  tmq_loc_StepRefHeading(s.get());
  EXPECT_EQ(s->steps.marks[kMarkHeadingRef], 9);
  // Five entries were walked (6..10): the mean over the four after the stop.
  EXPECT_EQ(s->step_ref_heading, 3500);
  s->cal.odo_metres_per_pulse = 0;
  s->steps.entries[10].sensorA = 1234;
  tmq_loc_StepRefHeading(s.get());
  EXPECT_EQ(s->step_ref_heading, 1234) << "without a distance the newest heading stands";
}

// A 90-degree left turn at a crossing, between straights: the evidence is the turn
// and the sideways offset over the window (the sine of the turn in degrees).
TEST(StepAnalysis, TurnEvidenceOfALeftTurn) {
  auto s = NewState();
  s->cal.odo_metres_per_pulse = 0.2;
  s->odo_cal_started = 1;
  s->odo_cal_trusted = 1;
  s->crossing_x = kX;
  s->crossing_y = kY;
  s->steps.stepCount = 10;
  s->steps.marks[kMarkLockedRoad] = 1;
  for (int i = 1; i <= 10; ++i) {
    TmqLocStepEntry& e = s->steps.entries[i];
    e.x = kX;
    e.y = kY;
    const bool turning = i >= 5 && i <= 7;
    e.gyroTurn = turning ? 30.0 : 0.0;
    e.pulses = turning ? 33 : 50;
  }
  double turn = 0, lateral = 0;
  ASSERT_EQ(tmq_loc_TurnEvidence(s.get(), &turn, &lateral), 0);
  EXPECT_DOUBLE_EQ(turn, 90.0);
  EXPECT_NEAR(lateral, (7 * 50 + 3 * 33) * 0.2, 1e-9);
  // Turning the other way gives the mirrored evidence.
  for (int i = 5; i <= 7; ++i) s->steps.entries[i].gyroTurn = -30.0;
  ASSERT_EQ(tmq_loc_TurnEvidence(s.get(), &turn, &lateral), 0);
  EXPECT_DOUBLE_EQ(turn, -90.0);
  // Without a road lock inside the history there is no evidence.
  s->steps.marks[kMarkLockedRoad] = 9;
  EXPECT_EQ(tmq_loc_TurnEvidence(s.get(), &turn, &lateral), -1);
}

}  // namespace
