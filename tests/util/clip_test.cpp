// Clipping of segments, polyline runs and polygons, with a brute-force
// reference on random inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "util/clip.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

TEST(Clip, SegmentCases) {
  struct Case {
    int32_t x1, y1, x2, y2;
    int result;
    int32_t ex1, ey1, ex2, ey2;
  } cases[] = {
      {10, 10, 90, 90, 1, 10, 10, 90, 90},        // inside: unchanged
      {-50, 10, -10, 90, 0, -50, 10, -10, 90},    // wholly left
      {-5, 20, -5, 80, 0, -5, 20, -5, 80},        // vertical left of xmin (p = 0, q < 0)
      {-100, 50, 50, 50, 1, 0, 50, 50, 50},       // enters from the left
      {50, 50, 200, 50, 1, 50, 50, 100, 50},      // leaves to the right
      {-100, -100, 200, 200, 1, 0, 0, 100, 100},  // through two corners
      {0, 0, 100, 0, 1, 0, 0, 100, 0},            // on the border
  };
  for (const Case& c : cases) {
    int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    EXPECT_EQ(c.result, tmq_geo_ClipSegmentToRect(&x1, &y1, &x2, &y2, 0, 0, 100, 100)) << c.x1 << "," << c.y1;
    EXPECT_EQ(c.ex1, x1);
    EXPECT_EQ(c.ey1, y1);
    EXPECT_EQ(c.ex2, x2);
    EXPECT_EQ(c.ey2, y2);
    double d1 = c.x1, e1 = c.y1, d2 = c.x2, e2 = c.y2;
    EXPECT_EQ(c.result, tmq_geo_ClipSegmentToRectD(&d1, &e1, &d2, &e2, 0, 0, 100, 100));
    EXPECT_NEAR(c.ex1, d1, 1e-9);
    EXPECT_NEAR(c.ey2, e2, 1e-9);
  }
}

TEST(Clip, BoundaryTests) {
  int32_t t0 = 0, t1 = 1024;
  EXPECT_EQ(0, tmq_geo_ClipTest(0, -1, &t0, &t1));
  EXPECT_EQ(1, tmq_geo_ClipTest(0, 0, &t0, &t1));
  EXPECT_EQ(1, tmq_geo_ClipTest(-100, -50, &t0, &t1));
  EXPECT_EQ(512, t0);
  EXPECT_EQ(1, tmq_geo_ClipTest(100, 75, &t0, &t1));
  EXPECT_EQ(768, t1);
  EXPECT_EQ(0, tmq_geo_ClipTest(100, 10, &t0, &t1));  // r = 102 < t0
  double d0 = 0, d1 = 1;
  EXPECT_EQ(1, tmq_geo_ClipTestD(-4, -1, &d0, &d1));
  EXPECT_DOUBLE_EQ(0.25, d0);
  // Large p is shifted before the division.
  t0 = 0;
  t1 = 1024;
  EXPECT_EQ(1, tmq_geo_ClipTest(-400000000, -100000000, &t0, &t1));
  EXPECT_EQ(256, t0);
}

bool PointOnSegment(double px, double py, double ax, double ay, double bx, double by, double tol) {
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  double u = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  u = std::clamp(u, 0.0, 1.0);
  return std::hypot(ax + u * dx - px, ay + u * dy - py) <= tol;
}

TEST(Clip, SegmentMatchesBruteForce) {
  // Reference: sample the segment densely; the clipped piece must cover the
  // samples inside the rectangle and lie inside it.
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int32_t> c(-3000, 3000);
  const int32_t xmin = -1000, ymin = -700, xmax = 1200, ymax = 900;
  for (int t = 0; t < 2000; ++t) {
    const int32_t ax = c(rng), ay = c(rng), bx = c(rng), by = c(rng);
    int32_t x1 = ax, y1 = ay, x2 = bx, y2 = by;
    const int r = tmq_geo_ClipSegmentToRect(&x1, &y1, &x2, &y2, xmin, ymin, xmax, ymax);
    int inside_samples = 0;
    for (int k = 0; k <= 400; ++k) {
      const double px = ax + (bx - ax) * k / 400.0, py = ay + (by - ay) * k / 400.0;
      if (px < xmin + 8 || px > xmax - 8 || py < ymin + 8 || py > ymax - 8) continue;
      ++inside_samples;
      if (r) {
        // The 1/1024 parameter moves the cut by up to length/2048.
        const double tol = std::hypot(bx - ax, by - ay) / 1024.0 + 2.0;
        EXPECT_TRUE(PointOnSegment(px, py, x1, y1, x2, y2, tol)) << t;
      }
    }
    if (inside_samples > 0) {
      EXPECT_EQ(1, r) << t;
    }
    if (r) {
      EXPECT_TRUE(tmq_geo_PointInRect(x1, y1, xmin, ymin, xmax, ymax)) << t;
      EXPECT_TRUE(tmq_geo_PointInRect(x2, y2, xmin, ymin, xmax, ymax)) << t;
    } else {
      EXPECT_EQ(ax, x1);
      EXPECT_EQ(by, y2);
    }
  }
}

TEST(Clip, PolylineRuns) {
  const TmqMapRect rect{0, 0, 100, 100};
  // Enters, leaves, enters again.
  const TmqMapPoint src[6] = {{-50, 50}, {50, 50}, {150, 50}, {150, 20}, {50, 20}, {60, 30}};
  TmqMapPoint dst[16];
  int32_t size = 16;
  int32_t next = tmq_geo_ClipPolylineRun(src, 6, &rect, dst, &size);
  EXPECT_EQ(2, next);
  ASSERT_EQ(3, size);
  EXPECT_EQ(0, dst[0].x);
  EXPECT_EQ(50, dst[1].x);
  EXPECT_EQ(100, dst[2].x);
  size = 16;
  next = tmq_geo_ClipPolylineRun(src + next, 6 - next, &rect, dst, &size);
  EXPECT_EQ(0, next);
  ASSERT_EQ(3, size);
  EXPECT_EQ(100, dst[0].x);
  EXPECT_EQ(20, dst[0].y);
  EXPECT_EQ(60, dst[2].x);
  // Wholly inside: whole, result 0.
  const TmqMapPoint in[4] = {{1, 1}, {10, 10}, {20, 5}, {30, 30}};
  size = 16;
  EXPECT_EQ(0, tmq_geo_ClipPolylineRun(in, 4, &rect, dst, &size));
  EXPECT_EQ(4, size);
  // Capacity 2: two points at a time.
  size = 2;
  EXPECT_EQ(1, tmq_geo_ClipPolylineRun(in, 4, &rect, dst, &size));
  EXPECT_EQ(2, size);
  size = 2;
  EXPECT_EQ(0, tmq_geo_ClipPolylineRun(in, 1, &rect, dst, &size));
  EXPECT_EQ(0, size);
  // Passing straight through.
  const TmqMapPoint through[2] = {{-10, 50}, {110, 50}};
  size = 16;
  EXPECT_EQ(0, tmq_geo_ClipPolylineRun(through, 2, &rect, dst, &size));
  EXPECT_EQ(2, size);
  EXPECT_EQ(0, dst[0].x);
  EXPECT_EQ(100, dst[1].x);
}

TEST(Clip, CrossingsAreDirectionIndependent) {
  int32_t x1, y1, x2, y2;
  tmq_geo_CrossHorizontal(7, 3, -20, 91, 33, &x1, &y1);
  tmq_geo_CrossHorizontal(7, 91, 33, 3, -20, &x2, &y2);
  EXPECT_EQ(x1, x2);
  EXPECT_EQ(7, y1);
  tmq_geo_CrossVertical(40, -100000, 5, 900000, 777777, &x1, &y1);
  tmq_geo_CrossVertical(40, 900000, 777777, -100000, 5, &x2, &y2);
  EXPECT_EQ(y1, y2);
  EXPECT_EQ(40, x1);
  EXPECT_EQ(1, tmq_geo_InsideY(10, 10, 1));
  EXPECT_EQ(0, tmq_geo_InsideY(10, 11, 1));
  EXPECT_EQ(1, tmq_geo_InsideX(10, 11, 1));
  EXPECT_EQ(1, tmq_geo_EdgeCodeY(10, 20, 5, 1));  // entering
  EXPECT_EQ(2, tmq_geo_EdgeCodeY(10, 5, 20, 1));  // leaving
  EXPECT_EQ(3, tmq_geo_EdgeCodeX(10, 20, 30, 1));
  EXPECT_EQ(0, tmq_geo_EdgeCodeX(10, 2, 3, 1));
}

TEST(Clip, PolygonInsideAndOutside) {
  const TmqMapPoint sq[5] = {{10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}};
  TmqMapPoint work[32], out[32];
  int32_t n = tmq_geo_ClipPolygonToRect(0, 0, 100, 100, work, 0, 5, sq, out);
  ASSERT_EQ(5, n);
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(sq[i].x, out[i].x);
    EXPECT_EQ(sq[i].y, out[i].y);
  }
  EXPECT_EQ(out[4].x, out[0].x);
  EXPECT_EQ(out[4].y, out[0].y);
  const TmqMapPoint far[5] = {{200, 200}, {200, 300}, {300, 300}, {300, 200}, {200, 200}};
  EXPECT_EQ(1, tmq_geo_ClipPolygonToRect(0, 0, 100, 100, work, 0, 5, far, out));
  const TmqMapPoint big[5] = {{-50, -50}, {-50, 150}, {150, 150}, {150, -50}, {-50, -50}};
  n = tmq_geo_ClipPolygonToRect(0, 0, 100, 100, work, 0, 5, big, out);
  EXPECT_EQ(5, n);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(tmq_geo_PointInRect(out[i].x, out[i].y, 0, 0, 100, 100));
  const TmqMapPoint tri[4] = {{-50, 50}, {50, 150}, {50, -50}, {-50, 50}};
  n = tmq_geo_ClipPolygonAbove(0, 0, 0, 4, tri, out);
  for (int i = 0; i < n; ++i) EXPECT_GE(out[i].y, 0);
}

TEST(Clip, PolygonMatchesBruteForce) {
  // Reference: a point strictly inside both the polygon and the rectangle is
  // inside the clipped polygon, and one outside either is outside it.
  std::mt19937 rng(31337);
  const int32_t xmin = 0, ymin = 0, xmax = 1000, ymax = 800;
  for (int shape = 0; shape < 80; ++shape) {
    const int n = 3 + shape % 12;
    std::vector<TmqMapPoint> poly;
    std::uniform_real_distribution<double> radius(100.0, 900.0);
    std::uniform_int_distribution<int32_t> centre(-200, 1200);
    const int32_t cx = centre(rng), cy = centre(rng);
    for (int i = 0; i < n; ++i) {
      const double a = -2 * M_PI * i / n;  // clockwise, as the engine's rings
      const double r = radius(rng);
      poly.push_back({cx + int32_t(r * std::cos(a)), cy + int32_t(r * std::sin(a))});
    }
    poly.push_back(poly.front());
    std::vector<TmqMapPoint> work(4 * poly.size() + 16), out(4 * poly.size() + 16);
    const int32_t m = tmq_geo_ClipPolygonToRect(xmin, ymin, xmax, ymax, work.data(), 0, int32_t(poly.size()),
                                                poly.data(), out.data());
    std::uniform_int_distribution<int32_t> d(-300, 1300);
    for (int k = 0; k < 300; ++k) {
      const int32_t px = d(rng), py = d(rng);
      const bool in_rect = px > xmin + 2 && px < xmax - 2 && py > ymin + 2 && py < ymax - 2;
      const bool out_rect = px < xmin - 2 || px > xmax + 2 || py < ymin - 2 || py > ymax + 2;
      // Keep away from the polygon's edges (integer crossings round).
      bool near_edge = false;
      for (size_t i = 0; i + 1 < poly.size() && !near_edge; ++i)
        near_edge = PointOnSegment(px, py, poly[i].x, poly[i].y, poly[i + 1].x, poly[i + 1].y, 3.0);
      if (near_edge) continue;
      const bool in_poly = tmq_geo_PointInPolygon(px, py, int32_t(poly.size()), poly.data()) != 0;
      const bool in_clip = m >= 4 && tmq_geo_PointInPolygon(px, py, m, out.data()) != 0;
      if (in_rect && in_poly) {
        EXPECT_TRUE(in_clip) << shape << " " << px << "," << py;
      }
      if (out_rect || !in_poly) {
        EXPECT_FALSE(in_clip) << shape << " " << px << "," << py;
      }
    }
  }
}

}  // namespace
