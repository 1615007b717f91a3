// Track rings (pushes, ring indices, segment fits and breaks, average speed) and
// the step history with its reference fix.
#include <gtest/gtest.h>

#include <cmath>

#include "loc/track/step_history.h"
#include "loc/track/track_ring.h"

namespace {

// Pushes a point and fits it, as the positioning step does per fix.
int32_t step(TmqLocTrack* t, int32_t x, int32_t y, int32_t time = 0, int32_t speed = 0) {
  int32_t fitted = -1;
  tmq_loc_TrackPush(t, x, y, speed, time, 0, true);
  tmq_loc_TrackFit(t, 0, kDefaultSegmentBreakAngle, &fitted);
  return fitted;
}

TEST(TrackRing, FirstPushesSetOriginAndFirstSegment) {
  TmqLocTrack t;
  tmq_loc_TrackInit(&t);
  EXPECT_EQ(step(&t, 5000, 7000), -1);
  EXPECT_EQ(t.originX, 5000);
  EXPECT_EQ(t.fit.firstIndex, -1);
  EXPECT_EQ(step(&t, 5000, 8000), 90);  // north
  EXPECT_EQ(t.fit.firstIndex, 0);
  EXPECT_EQ(t.fit.lastIndex, 1);
  EXPECT_EQ(t.fit.startY, 7000);
}

// Straight stretches in every direction, north-south included, keep one segment
// with the direction of travel.
TEST(TrackRing, StraightTravelKeepsOneSegmentInEveryDirection) {
  for (int heading = 0; heading < 360; heading += 30) {
    TmqLocTrack t;
    const double h = heading * M_PI / 180;
    int32_t fitted = -1;
    for (int i = 0; i < 12; ++i) {
      const double along = i * 300.0, wobble = (i % 2) ? 6.0 : -6.0;
      fitted = step(&t, static_cast<int32_t>(along * std::cos(h) - wobble * std::sin(h)),
                    static_cast<int32_t>(along * std::sin(h) + wobble * std::cos(h)));
    }
    EXPECT_EQ(t.historyIndex, -1) << heading;
    EXPECT_LE(std::abs(((fitted - heading) % 360 + 540) % 360 - 180), 2) << heading << " fitted " << fitted;
  }
}

// The segment breaks on a turn and keeps going across north.
TEST(TrackRing, SegmentBreaksOnTurnsButNotAcrossNorth) {
  TmqLocTrack t;
  for (int i = 0; i < 5; ++i) step(&t, i * 1000, 0);
  EXPECT_EQ(t.historyIndex, -1);
  step(&t, 4000, 1000);  // a right-angle turn
  EXPECT_EQ(t.historyIndex, 0);
  EXPECT_EQ(t.history[0].heading, 0);
  // Headings of 359 and 1 degrees: 2 apart, one segment.
  TmqLocTrack n;
  const double a = -1 * M_PI / 180, b = 1 * M_PI / 180;
  step(&n, 0, 0);
  step(&n, static_cast<int32_t>(10000 * std::cos(a)), static_cast<int32_t>(10000 * std::sin(a)));
  step(&n, static_cast<int32_t>(10000 * std::cos(a) + 10000 * std::cos(b)),
       static_cast<int32_t>(10000 * std::sin(a) + 10000 * std::sin(b)));
  EXPECT_EQ(n.historyIndex, -1);
}

TEST(TrackRing, IndicesWrap) {
  TmqLocTrack t;
  for (int i = 0; i <= 1001; ++i) tmq_loc_TrackPush(&t, i, 0, 0, 0, 0, false);
  EXPECT_EQ(t.writeIndex, 1001);
  tmq_loc_TrackPush(&t, 77, 0, 0, 0, 0, false);
  EXPECT_EQ(t.writeIndex, 202);
  int32_t x = 0;
  tmq_loc_TrackGetPoint(&t, 2, &x, nullptr);
  EXPECT_EQ(x, 77);
  t.historyIndex = 101;
  tmq_loc_TrackSaveSegment(&t);
  EXPECT_EQ(t.historyIndex, 22);
  int16_t a = 195, b = 103;
  EXPECT_EQ(tmq_loc_RingSpan(&a, &b), 9);
  EXPECT_EQ(a, 95);
  EXPECT_EQ(b, 103);
}

TEST(TrackRing, TurnIsFoldedAcrossNorth) {
  TmqLocTrack t;
  tmq_loc_TrackPush(&t, 0, 0, 0, 0, 350, true);
  tmq_loc_TrackPush(&t, 0, 0, 0, 0, 10, true);
  EXPECT_EQ(tmq_loc_TrackGetEntry(&t, 1)->turn, 20);
}

// The average counts across minute and midnight boundaries and skips repeated times.
TEST(TrackRing, AverageSpeed) {
  TmqLocTrack t;
  double v = -1;
  EXPECT_FALSE(tmq_loc_TrackAvgSpeed(&t, 120000000, &v));
  step(&t, 0, 0, 235950000, 100);
  step(&t, 10, 0, 235959000, 200);  // the time of the next point again: skipped
  step(&t, 20, 0, 235959000, 900);
  step(&t, 30, 0, 5000, 300);       // after midnight
  ASSERT_TRUE(tmq_loc_TrackAvgSpeed(&t, 10000, &v));
  EXPECT_DOUBLE_EQ(v, (300 + 900 + 100) / 3.0);
  ASSERT_TRUE(tmq_loc_TrackAvgSpeed(&t, 11000, &v));  // 235950 is now 21 s old
  EXPECT_DOUBLE_EQ(v, (300 + 900) / 2.0);
}

}  // namespace


namespace {

TEST(StepHistory, WindowSlidesAndMarksFollow) {
  TmqLocStepHistory h;
  tmq_loc_StepInit(&h);
  EXPECT_EQ(h.stepCount, 1);
  for (int i = 1; i < kStepHistoryMax; ++i) {
    tmq_loc_StepRecord(&h, i, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    tmq_loc_StepPush(&h);
  }
  tmq_loc_StepRecord(&h, 120, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(h.stepCount, 120);
  h.marks[kMarkGpsAnchor] = 1;
  h.marks[kMarkMatchFrom] = 0;
  h.marks[kMarkLockedRoad] = 50;
  tmq_loc_StepPush(&h);
  EXPECT_EQ(h.stepCount, 120);
  EXPECT_EQ(h.entries[1].x, 2);  // the former entry 2
  EXPECT_EQ(h.entries[119].x, 120);
  EXPECT_EQ(h.entries[120].x, 0);  // cleared
  EXPECT_EQ(h.marks[kMarkGpsAnchor], 0);
  EXPECT_EQ(h.marks[kMarkMatchFrom], 0);
  EXPECT_EQ(h.marks[kMarkLockedRoad], 49);
  tmq_loc_StepMatchUpdate(&h, 7, 8, 12.9, 9, 10, 359.9, 1.5, 3, 44);
  tmq_loc_StepMatchUpdate(&h, 7, 8, 12.9, 9, 10, 359.9, 1.5, 3, 44);
  EXPECT_EQ(h.entries[120].heading, 12);
  EXPECT_EQ(h.entries[120].refHeading, 359);
  EXPECT_EQ(h.entries[120].pulses, 6);
  EXPECT_DOUBLE_EQ(h.entries[120].gyroTurn, 3.0);
}

TEST(StepHistory, ReferenceFix) {
  TmqLocRefInputs in = {};
  TmqLocRefFix out = {1, 2, 3, 4};
  EXPECT_EQ(tmq_loc_GetRefFix(in, &out), -1);
  EXPECT_EQ(out.x, 1);  // untouched
  in.gpsReady = true;
  in.gpsX = 100;
  in.gpsY = 200;
  in.gpsHeading = 45;
  in.fusionActive = true;
  in.unitsPerMetreX = 35.0;  // a metre is more units along x than along y away from the equator
  in.unitsPerMetreY = 32.4;
  in.filter[0] = 1000.7;
  in.filter[1] = 10 * 35.0;  // 10 m/s east
  in.filter[2] = 2000.2;
  in.filter[3] = 10 * 32.4;  // and 10 m/s north
  in.gpsSpeed = static_cast<int32_t>(50000 / 0.5144444444444444) + 1;  // about 50 km/h
  in.fusionFixCount = 19;
  EXPECT_EQ(tmq_loc_GetRefFix(in, &out), 0);
  EXPECT_EQ(out.x, 100);  // not settled: the GPS fix
  EXPECT_EQ(out.speed, 50000);
  in.fusionFixCount = 20;
  EXPECT_EQ(tmq_loc_GetRefFix(in, &out), 0);
  EXPECT_EQ(out.x, 1000);
  EXPECT_EQ(out.y, 2000);
  EXPECT_EQ(out.heading, 45);  // north-east in metres, whatever the scales
  EXPECT_EQ(out.speed, static_cast<int32_t>(std::sqrt(200.0) * 3600));
  // The speed bounds themselves give the GPS values.
  for (int32_t mph : {500, 300000}) {
    in.gpsSpeed = static_cast<int32_t>(std::ceil(mph / 0.5144444444444444));
    while (static_cast<int32_t>(in.gpsSpeed * 0.5144444444444444) > mph) --in.gpsSpeed;
    ASSERT_EQ(static_cast<int32_t>(in.gpsSpeed * 0.5144444444444444), mph);
    tmq_loc_GetRefFix(in, &out);
    EXPECT_EQ(out.x, 100) << mph;
  }
}

}  // namespace
