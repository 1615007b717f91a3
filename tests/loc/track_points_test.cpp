// Track-point rings: sizing, overwriting, sampling in seconds and batches.
#include <gtest/gtest.h>

#include <vector>

#include "loc/module/track_points.h"

namespace {

std::vector<int> g_batches;
int g_refuse = 0;
int record_upload(const TmqTrackPoint* points, int count, int kind) {
  EXPECT_EQ(kind, kTrackUploadKindA);
  for (int i = 0; i < count; ++i) g_batches.push_back(points[i].x);
  return g_refuse;
}

TmqTrackPoint point(int32_t x) {
  TmqTrackPoint p = {};
  p.x = x;
  return p;
}

TEST(TrackPoints, CapacityAndPeriod) {
  struct Case {
    int16_t interval, factor;
    int32_t capacity, period;
  } cases[] = {{1, 10, 7200, 10000}, {200, 1, 42, 200000}, {1, 2, 7200, 5000}, {0, 3, 7200, 5000}, {-4, 1, 7200, 5000}};
  for (const Case& c : cases) {
    TmqTrackRing r;
    tmq_hc_loc_TrackRingConfigure(&r, c.interval, c.factor);
    EXPECT_EQ(r.capacity, c.capacity) << c.interval;
    EXPECT_EQ(r.periodMs, c.period) << c.interval;
  }
}

TEST(TrackPoints, FullRingOverwritesTheOldest) {
  TmqTrackRing r;
  tmq_hc_loc_TrackRingConfigure(&r, 1, 10);
  ASSERT_EQ(tmq_hc_loc_TrackRingStart(&r, kTrackUploadKindA, record_upload, false), 0);
  for (int i = 0; i < 7300; ++i) tmq_hc_loc_TrackRingAppend(&r, point(i));
  EXPECT_EQ(tmq_hc_loc_TrackRingCount(&r), 7200);
  EXPECT_NE(r.state & kTrackOverrun, 0u);
  g_batches.clear();
  g_refuse = 0;
  EXPECT_EQ(tmq_hc_loc_TrackRingSendOnce(&r), 42);
  EXPECT_EQ(g_batches.front(), 100);  // the newest 7200 were kept
  EXPECT_EQ(tmq_hc_loc_TrackRingCount(&r), 7158);
  tmq_hc_loc_TrackRingStop(&r);
}

TEST(TrackPoints, BatchesEmptyTheRing) {
  TmqTrackRing r;
  tmq_hc_loc_TrackRingConfigure(&r, 1, 1);
  ASSERT_EQ(tmq_hc_loc_TrackRingStart(&r, kTrackUploadKindA, record_upload, false), 0);
  for (int i = 0; i < 50; ++i) tmq_hc_loc_TrackRingAppend(&r, point(i));
  g_batches.clear();
  EXPECT_EQ(tmq_hc_loc_TrackRingSendOnce(&r), 42);
  EXPECT_EQ(tmq_hc_loc_TrackRingSendOnce(&r), 8);
  EXPECT_EQ(tmq_hc_loc_TrackRingSendOnce(&r), 0);
  ASSERT_EQ(g_batches.size(), 50u);
  EXPECT_EQ(g_batches.back(), 49);
  tmq_hc_loc_TrackRingAppend(&r, point(99));
  EXPECT_EQ(tmq_hc_loc_TrackRingCount(&r), 1);
  tmq_hc_loc_TrackRingStop(&r);
}

// The interval is measured in seconds, across minutes and midnight.
TEST(TrackPoints, SamplingCountsSeconds) {
  TmqTrackRing r;
  tmq_hc_loc_TrackRingConfigure(&r, 5, 1);
  ASSERT_EQ(tmq_hc_loc_TrackRingStart(&r, kTrackUploadKindA, record_upload, false), 0);
  const int64_t t = 12 * 3600 + 9 * 60 + 59;  // 12:09:59
  EXPECT_TRUE(tmq_hc_loc_TrackRingSample(&r, point(1), t));
  EXPECT_FALSE(tmq_hc_loc_TrackRingSample(&r, point(2), t + 2));
  EXPECT_FALSE(tmq_hc_loc_TrackRingSample(&r, point(3), t + 1));  // 12:10:00 is one second later
  EXPECT_TRUE(tmq_hc_loc_TrackRingSample(&r, point(4), t + 5));
  EXPECT_TRUE(tmq_hc_loc_TrackRingSample(&r, point(5), 86398));
  EXPECT_FALSE(tmq_hc_loc_TrackRingSample(&r, point(6), 1));  // 3 s across midnight
  EXPECT_TRUE(tmq_hc_loc_TrackRingSample(&r, point(7), 3));
  EXPECT_EQ(tmq_hc_loc_TrackRingCount(&r), 4);
  tmq_hc_loc_TrackRingStop(&r);
}

// Stopping wakes the sender in its wait and joins it before the points are freed.
TEST(TrackPoints, StopJoinsTheSender) {
  TmqTrackRing r;
  tmq_hc_loc_TrackRingConfigure(&r, 1, 100);
  ASSERT_EQ(tmq_hc_loc_TrackRingStart(&r, kTrackUploadKindA, record_upload, true), 0);
  for (int i = 0; i < 10; ++i) tmq_hc_loc_TrackRingAppend(&r, point(i));
  tmq_hc_loc_TrackRingStop(&r);
  EXPECT_FALSE(r.sender.joinable());
  EXPECT_EQ(r.points, nullptr);
}

}  // namespace
