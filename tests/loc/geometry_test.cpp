// Positioning geometry helpers, the dead-reckoning shape tests and cell cover.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dal/base/grid.h"
#include "loc/geometry/cell_cover.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/geometry/shape_tests.h"
#include "loc/geometry/turn_geometry.h"

namespace {

TEST(LocGeometry, AngleDifferencesWrapAtNorth) {
  EXPECT_EQ(tmq_loc_AngleDiff(350, 10), -20);
  EXPECT_EQ(tmq_loc_AngleDiff(10, 350), 20);
  EXPECT_EQ(tmq_loc_AngleDiff(1, 359), 2);
  EXPECT_EQ(tmq_loc_AngleDiffAbs(0, 180), 180);
  EXPECT_EQ(tmq_loc_AngleDiffAbs(359, 1), 2);
  EXPECT_DOUBLE_EQ(tmq_loc_AngleDiffD(359.5, 0.5), -1.0);
}

TEST(LocGeometry, NormalisingAndRounding) {
  EXPECT_EQ(tmq_loc_NormDegD(360.0), 360.0);
  EXPECT_EQ(tmq_loc_NormDegD(-360.0), 360.0);
  EXPECT_EQ(tmq_loc_NormDeg(-30), 330);
  EXPECT_EQ(tmq_loc_NormDeg(725), 5);
  EXPECT_EQ(tmq_loc_RoundD(2.5), 2);
  EXPECT_EQ(tmq_loc_RoundD(2.51), 3);
  EXPECT_EQ(tmq_loc_RoundD(-2.6), -2);
  EXPECT_EQ(tmq_loc_CompassToMath(0), 90);
  EXPECT_EQ(tmq_loc_CompassToMath(90), 0);
  EXPECT_EQ(tmq_loc_CompassToMath(180), 270);
}

TEST(LocGeometry, VectorAngles) {
  EXPECT_EQ(tmq_loc_VectorAngle(0, 0), 0.0);
  EXPECT_EQ(tmq_loc_VectorAngle(0, -5), 4.7123889803850005);
  EXPECT_NEAR(tmq_loc_VectorAngle(-1, 1), 3 * M_PI / 4, 1e-9);
  EXPECT_NEAR(tmq_loc_VectorAngle(1, -1), 7 * M_PI / 4, 1e-9);
  EXPECT_EQ(tmq_loc_PolarAngle(3, 0, 1, -1), kLocThreeHalfPi);
}

// Sums of points (x, y) in kilometres.
struct Sums {
  int k = 0;
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  void add(double x, double y) {
    ++k;
    sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y;
  }
};

// A straight track fitted in every direction, north-south included, with a small
// sideways wobble: the fitted heading follows the direction of travel.
TEST(LocGeometry, FitHeadingHoldsInEveryDirection) {
  for (int heading = 0; heading < 360; heading += 15) {
    const double h = heading * M_PI / 180;
    Sums s;
    for (int i = 0; i < 8; ++i) {
      const double along = i * 0.02, across = (i % 2 ? 0.0004 : -0.0004);
      s.add(along * std::cos(h) - across * std::sin(h), along * std::sin(h) + across * std::cos(h));
    }
    const int32_t dx = static_cast<int32_t>(std::lround(20 * std::cos(h) * 1000));
    const int32_t dy = static_cast<int32_t>(std::lround(20 * std::sin(h) * 1000));
    const int32_t got = tmq_loc_FitHeading(s.k, s.sx, s.sy, s.sxx, s.sxy, s.syy, dx, dy);
    EXPECT_LE(std::abs(tmq_loc_AngleDiff(static_cast<int16_t>(got), static_cast<int16_t>(heading))), 2)
        << "heading " << heading << " fitted " << got;
  }
}

TEST(LocGeometry, FitHeadingFallsBackToTheStep) {
  // Points along east, but the last step runs north: the step wins.
  Sums s;
  for (int i = 0; i < 5; ++i) s.add(i * 0.01, 0);
  EXPECT_EQ(tmq_loc_FitHeading(s.k, s.sx, s.sy, s.sxx, s.sxy, s.syy, 0, 10), 90);
  EXPECT_EQ(tmq_loc_FitHeading(s.k, s.sx, s.sy, s.sxx, s.sxy, s.syy, 10, 0), 0);
}

TEST(LocGeometry, ProjectionOnSegment) {
  struct Case {
    TmqMapPoint p, a, b;
    int answer;
    int16_t kind;
    int32_t x, y;
    double distance;
  } cases[] = {
      {{5, 5}, {0, 0}, {10, 0}, 3, 3, 5, 0, 5},
      {{0, 5}, {0, 0}, {10, 0}, 1, 2, 0, 0, 5},     // right angle at A
      {{-3, 4}, {0, 0}, {10, 0}, 1, 1, 0, 0, 5},
      {{13, 4}, {0, 0}, {10, 0}, 2, 1, 10, 0, 5},
      {{10, 0}, {0, 0}, {10, 0}, 2, 2, 10, 0, 0},
      {{3, 7}, {0, 0}, {0, 10}, 3, 3, 0, 7, 3},     // vertical segment
      {{0, 10}, {0, 0}, {10, 10}, 3, 3, 5, 5, std::sqrt(50.0)},
      {{4, 4}, {2, 2}, {2, 2}, 1, 2, 2, 2, std::sqrt(8.0)},
  };
  for (const Case& c : cases) {
    int32_t x = -1, y = -1;
    double d = -1;
    int16_t kind = -1;
    EXPECT_EQ(tmq_loc_ProjectOnSegment(c.p, c.a, c.b, &x, &y, &d, &kind), c.answer) << c.p.x << "," << c.p.y;
    EXPECT_EQ(kind, c.kind) << c.p.x << "," << c.p.y;
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_NEAR(d, c.distance, 1e-9);
  }
}

TEST(LocGeometry, ShapeSegmentHeading) {
  const TmqMapPoint pts[] = {{0, 0}, {10, 0}, {10, 10}};
  int16_t h = -1;
  EXPECT_EQ(tmq_loc_ShapeSegmentHeading(pts, 3, 1, 0, &h), 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(tmq_loc_ShapeSegmentHeading(pts, 3, 1, 2, &h), 0);
  EXPECT_EQ(h, 90);
  EXPECT_EQ(tmq_loc_ShapeSegmentHeading(pts, 3, 0, 0, &h), 0);
  EXPECT_EQ(h, 180);
  EXPECT_EQ(tmq_loc_ShapeSegmentHeading(pts, 3, 1, 3, &h), -1);
}

TEST(LocGeometry, ProjectedDirection) {
  const int32_t y = 40 * 3600000;
  EXPECT_NEAR(tmq_loc_ProjectedDirection(400000000, y, 400000000 + 3600, y), 0.0, 0.5);
  EXPECT_NEAR(tmq_loc_ProjectedDirection(400000000, y, 400000000, y + 3600), 90.0, 0.5);
}

// Seconds between fix times count across minutes, hours and midnight.
TEST(LocGeometry, HhmmssDifference) {
  EXPECT_EQ(tmq_loc_HhmmssDiff(125950, 130005), 15);
  EXPECT_EQ(tmq_loc_HhmmssDiff(235959, 1), 2);
  EXPECT_EQ(tmq_loc_HhmmssDiff(100000, 113000), 5400);
}

// Away from the equator a metre is more map units along x than along y.
TEST(LocGeometry, UnitsPerMetreDifferPerAxis) {
  double ux = 0, uy = 0;
  tmq_loc_UnitsPerMetre(114 * 3600000, 60 * 3600000, &ux, &uy);
  EXPECT_NEAR(uy, 3600000.0 / 111195.0, 0.5);
  EXPECT_NEAR(ux / uy, 2.0, 0.02);  // cos 60 = 0.5
}

TEST(ShapeTests, SegmentAngles) {
  EXPECT_EQ(tmq_loc_SegmentAngle({0, 0}, {10, 0}), 0);
  EXPECT_EQ(tmq_loc_SegmentAngle({0, 0}, {0, -5}), 270);
  EXPECT_EQ(tmq_loc_SegmentAngle({0, 0}, {-3, 3}), 135);
  EXPECT_EQ(tmq_loc_SegmentAngle({0, 0}, {1000, -1}), 360);
}

// Distances of several kilometres (beyond 46,341 map units a 32-bit square overflows).
TEST(ShapeTests, LongDistancesStayExact) {
  EXPECT_EQ(tmq_loc_PointDistance(0, 0, 300000, 400000), 500000);
  EXPECT_EQ(tmq_loc_PointDistance(-2000000000, 0, 2000000000, 0), 2147483647);
  EXPECT_EQ(tmq_loc_SegmentsIntersect({0, 0, 2000000, 2000000}, 0, 2000000, 2000000, 0), 1);
  EXPECT_EQ(tmq_loc_SegmentsIntersect({0, 0, 2000000, 2000000}, 0, 2000000, 900000, 1100001), 0);
}

TEST(ShapeTests, SmoothTracks) {
  const TmqMapPoint straight[] = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
  EXPECT_EQ(tmq_loc_IsSmoothTrack(straight, 4), 1);
  const TmqMapPoint two[] = {{0, 0}, {5000, 0}};
  EXPECT_EQ(tmq_loc_IsSmoothTrack(two, 2), 1);
  const TmqMapPoint sharp[] = {{0, 0}, {100, 0}, {100, 100}, {100, 200}};
  EXPECT_EQ(tmq_loc_IsSmoothTrack(sharp, 4), 0);
  const TmqMapPoint long_last[] = {{0, 0}, {100, 0}, {200, 0}, {700, 0}};
  EXPECT_EQ(tmq_loc_IsSmoothTrack(long_last, 4), 0);
  // Long tracks (kilometres) are judged like short ones.
  const TmqMapPoint big[] = {{0, 0}, {100000, 0}, {200000, 0}, {300000, 0}};
  EXPECT_EQ(tmq_loc_IsSmoothTrack(big, 4), 1);
}

TEST(ShapeTests, Crossings) {
  EXPECT_EQ(tmq_loc_SegmentsIntersect({0, 0, 10, 0}, 10, 0, 10, 10), 1);  // meeting at an end
  EXPECT_EQ(tmq_loc_SegmentsIntersect({0, 0, 10, 0}, 2, 0, 8, 0), 0);    // parallel, overlapping
  const TmqMapPoint line[] = {{0, -5}, {5, 5}, {10, -5}};
  EXPECT_EQ(tmq_loc_SegmentCrossesPolyline({-1, 0, 11, 0}, line, 3), 1);
  EXPECT_EQ(tmq_loc_SegmentCrossesPolyline({-1, 10, 11, 10}, line, 3), 0);
  EXPECT_EQ(tmq_loc_SegmentCrossesPolyline({-1, 0, 11, 0}, line, 1), 0);
  // Boxes that only touch on an edge are not tested.
  const TmqMapPoint touching[] = {{0, 0}, {0, 10}};
  EXPECT_EQ(tmq_loc_SegmentCrossesPolyline({0, 0, 10, 0}, touching, 2), 0);
}

}  // namespace


namespace {

TEST(CellCover, CellsOfARectangle) {
  const int level = 2;
  int32_t w, h;
  tmq_dal_get_level_cell_size(level, &w, &h);
  const int32_t x = 114 * 3600000, y = 22 * 3600000;
  int32_t ids[16];
  int32_t count = 16;
  // Inside one cell: one id, the cell holding the corner.
  EXPECT_EQ(tmq_loc_ListCellsInRect(x + 1, x + 2, y + 1, y + 2, level, ids, &count), 1);
  EXPECT_EQ(ids[0], tmq_dal_point_to_cell(level, x + 1, y + 1));
  // Three columns by two rows with room for four: columns outer, rows inner.
  const int32_t cx = kTmqWorldMinX + w * ((x - kTmqWorldMinX) / w) + w / 2;
  const int32_t cy = kTmqWorldMinY + h * ((y - kTmqWorldMinY) / h) + h / 2;
  count = 4;
  EXPECT_EQ(tmq_loc_ListCellsInRect(cx, cx + 2 * w, cy, cy + h, level, ids, &count), 4);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(ids[0], tmq_dal_point_to_cell(level, cx, cy));
  EXPECT_EQ(ids[1], tmq_dal_point_to_cell(level, cx, cy + h));
  EXPECT_EQ(ids[2], tmq_dal_point_to_cell(level, cx + w, cy));
  // Past the world's east edge: stops at the last column inside.
  count = 16;
  const int n = tmq_loc_ListCellsInRect(kTmqWorldMaxX - w / 2, kTmqWorldMaxX + 10 * w, y, y + 1, level, ids, &count);
  EXPECT_EQ(n, 1);
  count = 0;
  EXPECT_EQ(tmq_loc_ListCellsInRect(x, x + 1, y, y + 1, level, ids, &count), 0);
  EXPECT_EQ(tmq_loc_ListCellsInRect(x, x + 1, y, y + 1, level, nullptr, &count), 0);
}

}  // namespace

namespace {

TEST(TurnGeometry, TurnAtAPoint) {
  struct Case {
    int32_t cx, cy;
    int32_t angle;
    int result;
  } cases[] = {{2000, -1000, 45, kTurnRight}, {2000, 1000, -45, kTurnLeft}, {2000, 100, -5, kTurnNone}};
  for (const Case& c : cases) {
    int32_t angle = 99;
    EXPECT_EQ(tmq_loc_TurnAtPoint(0, 0, 1000, 0, c.cx, c.cy, &angle), c.result) << c.cy;
    EXPECT_EQ(angle, c.angle) << c.cy;
  }
  int32_t angle = 99;
  EXPECT_EQ(tmq_loc_TurnAtPoint(0, 0, 1000, 0, 1000, 0, &angle), kTurnNone);
  EXPECT_EQ(angle, 0);
}

// Shapes drawn in map units near 22 degrees north (about 31 m per 1000 units east).
TEST(TurnGeometry, TurnSums) {
  const int32_t x0 = 114 * 3600000, y0 = 22 * 3600000;
  auto at = [&](double east_m, double north_m) {
    return TmqMapPoint{x0 + static_cast<int32_t>(east_m * 34.8), y0 + static_cast<int32_t>(north_m * 32.4)};
  };
  // Heading 350 then 10 degrees: +20 (left across east).
  const double r = M_PI / 180;
  const TmqMapPoint across[] = {at(0, 0), at(100 * std::cos(-10 * r), 100 * std::sin(-10 * r)),
                                at(100 * std::cos(-10 * r) + 100 * std::cos(10 * r),
                                   100 * std::sin(-10 * r) + 100 * std::sin(10 * r))};
  EXPECT_NEAR(tmq_loc_TurnSum(across, 3, 0, -1), 20, 1);
  EXPECT_NEAR(tmq_loc_TurnSum(across, 3, 1, -1), -20, 1);
  // A first segment of 150 m with limit 100: no turn yet.
  const TmqMapPoint first_long[] = {at(0, 0), at(150, 0), at(150, 100)};
  EXPECT_EQ(tmq_loc_TurnSum(first_long, 3, 0, 100), 0);
  EXPECT_NEAR(tmq_loc_TurnSum(first_long, 3, 0, -1), 90, 1);
  // Turns +20, +15, -30, +10: one side stops at 35.
  double heading = 0, e = 0, n = 0;
  std::vector<TmqMapPoint> zigzag = {at(0, 0)};
  for (double turn : {0.0, 20.0, 15.0, -30.0, 10.0}) {
    heading += turn;
    e += 200 * std::cos(heading * r);
    n += 200 * std::sin(heading * r);
    zigzag.push_back(at(e, n));
  }
  EXPECT_NEAR(tmq_loc_TurnSumOneSide(zigzag.data(), static_cast<int>(zigzag.size()), 0, -1), 35, 2);
  EXPECT_NEAR(tmq_loc_TurnSum(zigzag.data(), static_cast<int>(zigzag.size()), 0, -1), 15, 2);
}

}  // namespace
