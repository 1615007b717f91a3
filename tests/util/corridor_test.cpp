// Corridor polygon around a polyline: documented cases and containment of
// the points near the polyline on random routes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "util/corridor.h"
#include "util/geodesy.h"
#include "util/polyline.h"

namespace {

constexpr int32_t kDeg = 3600000;
// Sha Tin, at 22.38 N: about 32.3 units per metre north and 34.9 east.
constexpr TmqMapPoint kShaTin{114 * kDeg + 680000, 22 * kDeg + 1380000};

TEST(Corridor, SinglePointGivesADiamond) {
  const TmqMapPoint p{116 * kDeg, 40 * kDeg};
  TmqMapPoint out[16];
  int32_t n = 16;
  ASSERT_EQ(5, tmq_geo_BuildCorridor(out, &n, &p, 1, 100, 0));
  ASSERT_EQ(5, n);
  EXPECT_EQ(p.x - 3700, out[0].x);  // s = (42 + 32) / 2 = 37 units per metre
  EXPECT_EQ(p.y, out[0].y);
  EXPECT_EQ(p.y + 3700, out[1].y);
  EXPECT_EQ(p.x + 3700, out[2].x);
  EXPECT_EQ(p.y - 3700, out[3].y);
  EXPECT_EQ(out[0].x, out[4].x);
  EXPECT_EQ(out[0].y, out[4].y);
}

TEST(Corridor, FailuresAndEmptyResults) {
  TmqMapPoint out[32];
  const TmqMapPoint two[2] = {kShaTin, {kShaTin.x + 170, kShaTin.y}};  // about 5 m apart
  int32_t n = 32;
  EXPECT_EQ(0, tmq_geo_BuildCorridor(out, &n, two, 2, 50, 0));
  EXPECT_EQ(0, n);
  n = 32;
  EXPECT_EQ(-1, tmq_geo_BuildCorridor(out, &n, two, 2, 19, 0));
  EXPECT_EQ(0, n);
  n = 32;
  EXPECT_EQ(-3, tmq_geo_BuildCorridor(nullptr, &n, two, 2, 50, 0));
  EXPECT_EQ(0, n);
  n = 32;
  EXPECT_EQ(0, tmq_geo_BuildCorridor(out, &n, nullptr, 2, 50, 0));
  n = 0;
  EXPECT_EQ(0, tmq_geo_BuildCorridor(out, &n, two, 2, 50, 0));
}

TEST(Corridor, StraightSegmentGivesItsRectangle) {
  int32_t ux, uy;
  ASSERT_EQ(0, tmq_geo_LatScale(kShaTin.x, kShaTin.y, &ux, &uy));
  const TmqMapPoint line[2] = {kShaTin, {kShaTin.x + 100 * ux, kShaTin.y + 7}};
  TmqMapPoint out[16];
  int32_t n = 16;
  ASSERT_EQ(5, tmq_geo_BuildCorridor(out, &n, line, 2, 50, 0));
  TmqMapPoint rect[5];
  const int32_t s = (ux + uy) >> 1;
  tmq_geo_SegmentBufferRect(rect, line[0].x, line[0].y, line[1].x, line[1].y, 50 * s);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rect[i].x, out[i].x) << i;
    EXPECT_EQ(rect[i].y, out[i].y) << i;
  }
  // A long thin rectangle keeps its area: thinning never drops a corner that
  // lies farther than a sixth of the half-width from the new edge.
  const TmqMapPoint longline[2] = {kShaTin, {kShaTin.x + 1200 * ux, kShaTin.y + 7}};
  n = 16;
  ASSERT_EQ(5, tmq_geo_BuildCorridor(out, &n, longline, 2, 50, 0));
  tmq_geo_SegmentBufferRect(rect, longline[0].x, longline[0].y, longline[1].x, longline[1].y, 50 * s);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rect[i].x, out[i].x) << i;
  const TmqMapPoint mid{(longline[0].x + longline[1].x) / 2, longline[0].y + 40 * uy};
  EXPECT_EQ(1, tmq_geo_PointInPolygon(mid.x, mid.y, n, out));
}

TEST(Corridor, SegmentRectangleRunsClockwise) {
  TmqMapPoint r[5];
  tmq_geo_SegmentBufferRect(r, 0, 0, 10000, 0, 1000);
  // back left, front left, front right, back right
  EXPECT_EQ(-999, r[0].x);
  EXPECT_EQ(999, r[0].y);
  EXPECT_EQ(10999, r[1].x);
  EXPECT_EQ(999, r[1].y);
  EXPECT_EQ(10999, r[2].x);
  EXPECT_EQ(-999, r[2].y);
  EXPECT_EQ(-999, r[3].x);
  EXPECT_EQ(-999, r[3].y);
  EXPECT_EQ(r[0].x, r[4].x);
}

TEST(Corridor, CrossingSidesAndSteps) {
  // An outline edge going east enters a clockwise rectangle through its west
  // edge, which runs north.
  const TmqSegmentPair s{0, 50, 100, 50, 60, 0, 60, 100};
  TmqMapPoint p;
  EXPECT_EQ(1, tmq_geo_SegmentCrossing(&s, 0, &p));
  EXPECT_EQ(60, p.x);
  EXPECT_EQ(50, p.y);
  EXPECT_EQ(2, tmq_geo_SegmentCrossing(&s, 1, nullptr));
  const TmqSegmentPair apart{0, 50, 10, 50, 60, 100, 60, 0};
  EXPECT_EQ(0, tmq_geo_SegmentCrossing(&apart, 0, nullptr));
  EXPECT_EQ(1, tmq_geo_SegmentBoxesOverlap(0, 0, 10, 10, 10, 10, 20, 20));
  EXPECT_EQ(0, tmq_geo_SegmentBoxesOverlap(0, 0, 10, 10, 11, 11, 20, 20));
  const TmqMapPoint a{kShaTin.x, kShaTin.y}, b{kShaTin.x + 1000, kShaTin.y + 1000};
  TmqMapPoint q;
  tmq_geo_StepToSide(&q, &a, &a, &b, 1, 16);
  EXPECT_EQ(1, tmq_dal_find_near_segment(q.x, q.y, 2, std::vector<TmqMapPoint>{a, b}.data()));
  tmq_geo_StepToSide(&q, &a, &a, &b, 2, 16);
  EXPECT_EQ(2, tmq_dal_find_near_segment(q.x, q.y, 2, std::vector<TmqMapPoint>{a, b}.data()));
  tmq_geo_StepToSide(&q, &a, &a, &b, -1, 16);
  EXPECT_EQ(a.x, q.x);
}

TEST(Corridor, SmallBufferIsNeverOverrun) {
  std::vector<TmqMapPoint> line;
  for (int i = 0; i < 30; ++i) line.push_back({kShaTin.x + i * 9000, kShaTin.y + (i % 2) * 6000});
  for (int32_t cap : {5, 6, 9, 17, 40}) {
    std::vector<TmqMapPoint> out(cap + 4, TmqMapPoint{-7, -7});
    int32_t n = cap;
    const int32_t r = tmq_geo_BuildCorridor(out.data(), &n, line.data(), int32_t(line.size()), 100, 0);
    EXPECT_LE(n, cap);
    EXPECT_EQ(r, n);
    for (int32_t i = cap; i < cap + 4; ++i) EXPECT_EQ(-7, out[i].x) << cap;
  }
}

TEST(Corridor, SimplifyRefusesShortOutlines) {
  TmqMapPoint ring[3] = {{0, 0}, {1, 1}, {0, 0}}, work[3];
  int32_t n = 3;
  EXPECT_EQ(-1, tmq_geo_SimplifyOutline(ring, &n, work, 10));
  EXPECT_EQ(3, n);
}

TEST(Corridor, MergeRefusesWithoutRoom) {
  TmqMapPoint outline[8], work[8], rect[5];
  tmq_geo_SegmentBufferRect(rect, 0, 0, 10000, 0, 1000);
  int32_t n = 0;
  EXPECT_EQ(5, tmq_geo_MergeRectIntoOutline(outline, &n, work, 8, rect));
  EXPECT_EQ(-3, tmq_geo_MergeRectIntoOutline(outline, &n, work, 8, rect));
  EXPECT_EQ(5, n);
}

double DistanceToPolylineMetres(const TmqMapPoint& p, const std::vector<TmqMapPoint>& line) {
  double mx, my;
  tmq_geo_LatScaleD(p.x, p.y, &mx, &my);
  double best = 1e300;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const double ax = (line[i].x - p.x) * mx, ay = (line[i].y - p.y) * my;
    const double bx = (line[i + 1].x - p.x) * mx, by = (line[i + 1].y - p.y) * my;
    best = std::min(best, tmq_geo_PlaneToGeo(0, 0, ax, ay, bx, by));
  }
  return best;
}

// True when two segments that do not share a point come within `metres` of
// each other: the route comes back on itself, and the corridor has a hole
// that one ring cannot hold.
bool ComesBack(const std::vector<TmqMapPoint>& line, double metres) {
  for (size_t i = 0; i + 1 < line.size(); ++i)
    for (size_t j = i + 2; j + 1 < line.size(); ++j)
      for (int k = 0; k <= 20; ++k) {
        const TmqMapPoint p{line[j].x + int32_t(int64_t(line[j + 1].x - line[j].x) * k / 20),
                            line[j].y + int32_t(int64_t(line[j + 1].y - line[j].y) * k / 20)};
        if (DistanceToPolylineMetres(p, {line[i], line[i + 1]}) < metres) return true;
      }
  return false;
}

TEST(Corridor, ContainsThePointsNearRandomRoutes) {
  // Reference: every point within 80 % of the half-width of the route lies
  // inside the corridor, and no point beyond twice the half-width does
  // (unless the route encloses it).
  std::mt19937 rng(8086);
  int tested = 0;
  for (int route = 0; route < 500; ++route) {
    std::vector<TmqMapPoint> line{kShaTin};
    double heading = std::uniform_real_distribution<double>(0, 2 * M_PI)(rng);
    std::uniform_real_distribution<double> turn(-2.0, 2.0), len(30.0, 500.0);
    const int npts = 2 + route % 20;
    for (int i = 1; i < npts; ++i) {
      heading += turn(rng);
      const double l = len(rng);
      line.push_back({line.back().x + int32_t(l * 34.9 * std::cos(heading)),
                      line.back().y + int32_t(l * 32.3 * std::sin(heading))});
    }
    const int32_t w = 100;
    // Where the route comes back on itself the area it encloses joins the
    // corridor: only the inner bound is checked there.
    const bool comes_back = ComesBack(line, 3.0 * w);
    tested += !comes_back;
    std::vector<TmqMapPoint> out(12 * line.size() + 16);
    int32_t n = int32_t(out.size());
    ASSERT_GT(tmq_geo_BuildCorridor(out.data(), &n, line.data(), int32_t(line.size()), w, 0), 0) << route;
    ASSERT_GE(n, 4);
    EXPECT_EQ(out[0].x, out[n - 1].x);
    EXPECT_EQ(out[0].y, out[n - 1].y);
    int32_t xmin = INT32_MAX, xmax = INT32_MIN, ymin = INT32_MAX, ymax = INT32_MIN;
    for (const auto& p : line) {
      xmin = std::min(xmin, p.x);
      xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
    std::uniform_int_distribution<int32_t> dx(xmin - 300 * 35, xmax + 300 * 35), dy(ymin - 300 * 33, ymax + 300 * 33);
    std::mt19937 prng(route);
    for (int k = 0; k < 600; ++k) {
      const TmqMapPoint p{dx(prng), dy(prng)};
      const double d = DistanceToPolylineMetres(p, line);
      const bool inside = tmq_geo_PointInPolygon(p.x, p.y, n, out.data()) != 0;
      if (d <= 0.8 * w) {
        EXPECT_TRUE(inside) << "route " << route << " point " << p.x << "," << p.y << " at " << d << " m";
      }
      if (d >= 2.0 * w && !comes_back) {
        EXPECT_FALSE(inside) << "route " << route << " point " << p.x << "," << p.y << " at " << d << " m";
      }
    }
  }
  EXPECT_GT(tested, 50);
}

}  // namespace
