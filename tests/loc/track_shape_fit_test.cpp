// Fitting a dead-reckoned track to a road shape: resampling, the chord match and
// the residual, and the fit over an L-shaped road.
#include "loc/dr/track_shape_fit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 30 map units a metre on both axes keeps the drawings exact.
constexpr TmqLocFitScale kScale{30, 30};
constexpr int32_t kM = 30;

TEST(TrackShapeFit, ResamplingEverySpacing) {
  // 10 m east then 10 m north, resampled every 4 m: points at 4, 8, 12 (2 m up the
  // second leg), 16 and the line's end at 20 m.
  std::vector<TmqMapPoint> line = {{0, 0}, {10 * kM, 0}, {10 * kM, 10 * kM}};
  line.resize(8);
  int32_t n = 3;
  int16_t vertex[8];
  ASSERT_EQ(tmq_loc_ResampleTrack(line.data(), &n, 8, 4 * kM, vertex), 5);
  EXPECT_EQ(line[0].x, 4 * kM);
  EXPECT_EQ(line[1].x, 8 * kM);
  EXPECT_EQ(line[2].x, 10 * kM);
  EXPECT_EQ(line[2].y, 2 * kM);
  EXPECT_EQ(line[4].y, 10 * kM);
  const int16_t want_vertex[] = {1, 1, 2, 2, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(vertex[i], want_vertex[i]) << i;
  // Shorter than one spacing: no points.
  std::vector<TmqMapPoint> stub = {{0, 0}, {3 * kM, 0}};
  n = 2;
  EXPECT_EQ(tmq_loc_ResampleTrack(stub.data(), &n, 2, 4 * kM, nullptr), 0);
  // At most 1024 points, and never more than the array holds.
  std::vector<TmqMapPoint> longline = {{0, 0}, {5000 * kM, 0}, {0, 0}};
  longline.resize(2000);
  n = 3;
  EXPECT_EQ(tmq_loc_ResampleTrack(longline.data(), &n, 2000, 4 * kM, nullptr), kLocFitResampleMax);
  std::vector<TmqMapPoint> small = {{0, 0}, {100 * kM, 0}, {0, 0}};
  n = 3;
  EXPECT_EQ(tmq_loc_ResampleTrack(small.data(), &n, 3, 4 * kM, nullptr), 3);
  EXPECT_EQ(small[2].x, 0);  // the last point is the line's own
}

TEST(TrackShapeFit, ChordMatchAndResidual) {
  const TmqMapPoint track[] = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
  const TmqMapPoint shape[] = {{0, 0}, {0, 100}, {0, 200}, {0, 300}, {0, 400}, {0, 500}};
  // The shape's chord to index 3 equals the track's.
  EXPECT_EQ(tmq_loc_MatchSpanIndex(track, 4, shape, 6, 0), 3);
  // No match: the track's last index; an end below half the track count: -1.
  const TmqMapPoint bent[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}};
  EXPECT_EQ(tmq_loc_MatchSpanIndex(track, 4, bent, 6, 0), 3);
  EXPECT_EQ(tmq_loc_MatchSpanIndex(track, 4, shape, 1, 0), -1);
  EXPECT_EQ(tmq_loc_MatchSpanIndex(track, 4, shape, 3, 0), -1);

  // A window shifted by 3 m east and 4 m north: residual 0, offset 5 m.
  TmqMapPoint moved[4];
  for (int i = 0; i < 4; ++i) moved[i] = {track[i].x + 3 * kM, track[i].y + 4 * kM};
  int32_t offset = -1;
  EXPECT_EQ(tmq_loc_TrackShapeResidual(moved, track, 4, kScale, &offset), 0.0);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(tmq_loc_TrackShapeResidual(moved, track, 1, kScale, &offset), -1.0);
}

// An L-shaped road: 150 m east, then 300 m north.
std::vector<TmqMapPoint> LRoad() { return {{0, 0}, {150 * kM, 0}, {150 * kM, 300 * kM}}; }

// The road's first 252 m (150 east, 102 north), moved by (dx, dy) metres.
std::vector<TmqMapPoint> LTrack(int32_t dx, int32_t dy) {
  return {{dx * kM, dy * kM}, {(150 + dx) * kM, dy * kM}, {(150 + dx) * kM, (102 + dy) * kM}};
}

TEST(TrackShapeFit, ShiftedTrackFitsWithZeroResidual) {
  const auto road = LRoad();
  const auto track = LTrack(3, 2);
  TmqLocFitResult out{};
  const double r = tmq_loc_FitTrackToShape(kScale, road.data(), 3, track.data(), 3, 90, 34, 252, &out);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(out.offset_metres, 3);  // sqrt(9 + 4), truncated
  EXPECT_EQ(out.end.x, 150 * kM);   // where the track really ends on the road
  EXPECT_EQ(out.end.y, 102 * kM);
  EXPECT_EQ(out.shape_vertex, 2);
  EXPECT_EQ(out.turn_echo, 90);
  EXPECT_EQ(out.shape_turn, 90);
}

TEST(TrackShapeFit, WindowsThatDoNotFitAreRefused) {
  const auto road = LRoad();
  const auto track = LTrack(3, 2);
  TmqLocFitResult out{};
  out.offset_metres = -7;
  struct Case {
    const char* what;
    int32_t turn, direction, length;
  } cases[] = {
      {"11 m of track is never fitted", 90, 34, 11},
      {"the track turned the other way", -90, 34, 252},
      {"the track ran another way", 90, 200, 252},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tmq_loc_FitTrackToShape(kScale, road.data(), 3, track.data(), 3, c.turn, c.direction, c.length, &out),
              -1.0)
        << c.what;
  }
  // A straight road never matches, however close the track lies.
  const std::vector<TmqMapPoint> straight = {{0, 0}, {500 * kM, 0}};
  const std::vector<TmqMapPoint> along = {{0, kM}, {252 * kM, kM}};
  EXPECT_EQ(tmq_loc_FitTrackToShape(kScale, straight.data(), 2, along.data(), 2, 0, 0, 252, &out), -1.0);
  EXPECT_EQ(out.offset_metres, -7);  // untouched without a fit
}

}  // namespace
