// Segments, polylines and polygons: nearest points, distances, sub-polylines,
// crossings and point-in-polygon against a brute-force reference.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "util/geometry.h"
#include "util/polyline.h"

namespace {

// Return codes: 1 for an end point, for either axis-parallel segment and for the degenerate one; 2
// for the computed foot on a slanted segment. P comes last in the argument list, after A and B.
TEST(Polyline, ProjectOnSegmentKinds) {
  int32_t x, y;
  // Beyond B on the line A-B: B.
  EXPECT_EQ(1, tmq_geo_ProjectOnSegment(0, 0, 100, 0, 150, 0, &x, &y));
  EXPECT_EQ(100, x);
  EXPECT_EQ(0, y);
  // Above the middle of a horizontal segment.
  EXPECT_EQ(1, tmq_geo_ProjectOnSegment(0, 0, 100, 0, 40, 30, &x, &y));
  EXPECT_EQ(40, x);
  EXPECT_EQ(0, y);
  // Vertical segment.
  EXPECT_EQ(1, tmq_geo_ProjectOnSegment(5, 0, 5, 100, -20, 60, &x, &y));
  EXPECT_EQ(5, x);
  EXPECT_EQ(60, y);
  // Above the middle of a 45-degree segment: the foot.
  EXPECT_EQ(2, tmq_geo_ProjectOnSegment(0, 0, 100, 100, 30, 70, &x, &y));
  EXPECT_EQ(50, x);
  EXPECT_EQ(50, y);
  // P on an end point; a degenerate segment.
  EXPECT_EQ(1, tmq_geo_ProjectOnSegment(0, 0, 100, 100, 100, 100, &x, &y));
  EXPECT_EQ(100, x);
  EXPECT_EQ(1, tmq_geo_ProjectOnSegment(7, 7, 7, 7, 20, 30, &x, &y));
  EXPECT_EQ(7, x);
  EXPECT_EQ(7, y);
}

// Here P comes first, and the kinds differ from the projection routine above: 1 means A, 2 means B
// and 3 a foot strictly between them. A segment with A equal to B reports A.
TEST(Polyline, NearestOnSegmentKinds) {
  int32_t x, y;
  double d;
  EXPECT_EQ(1, tmq_geo_NearestOnSegment(0, 0, 0, 0, 10, 0, &x, &y, &d));
  EXPECT_EQ(0.0, d);
  EXPECT_EQ(2, tmq_geo_NearestOnSegment(10, 0, 0, 0, 10, 0, &x, &y, &d));
  EXPECT_EQ(1, tmq_geo_NearestOnSegment(3, 4, 0, 0, 0, 0, &x, &y, &d));
  EXPECT_DOUBLE_EQ(5.0, d);
  // Exactly at the right angle over A: A with kind 1.
  EXPECT_EQ(1, tmq_geo_NearestOnSegment(0, 10, 0, 0, 100, 0, &x, &y, &d));
  EXPECT_EQ(0, x);
  EXPECT_DOUBLE_EQ(10.0, d);
  EXPECT_EQ(2, tmq_geo_NearestOnSegment(130, 40, 0, 0, 100, 0, &x, &y, &d));
  EXPECT_DOUBLE_EQ(50.0, d);
  EXPECT_EQ(3, tmq_geo_NearestOnSegment(30, 70, 0, 0, 100, 100, &x, &y, &d));
  EXPECT_EQ(50, x);
  EXPECT_EQ(50, y);
  EXPECT_NEAR(std::sqrt(800.0), d, 1e-9);
}

TEST(Polyline, NearestOnPolylineAndDistances) {
  const TmqMapPoint one[1] = {{0, 0}};
  const TmqMapPoint p{5, 5};
  // Seeded with -1 so that the check after the refused call can show that the output was left
  // alone.
  TmqMapPoint out{-1, -1};
  int32_t seg = -1;
  EXPECT_EQ(-1, tmq_geo_NearestOnPolyline(1, one, &p, &out, &seg));
  EXPECT_EQ(-1, out.x);
  const TmqMapPoint line[4] = {{0, 0}, {100, 0}, {100, 100}, {200, 100}};
  const TmqMapPoint q{130, 50};
  ASSERT_EQ(0, tmq_geo_NearestOnPolyline(4, line, &q, &out, &seg));
  // Segment indexes count from 0. Segment 1 runs up x = 100 and is 30 away from q, while segment 2
  // along y = 100 is 50 away.
  EXPECT_EQ(1, seg);
  EXPECT_EQ(100, out.x);
  EXPECT_EQ(50, out.y);
  // The same line with a third member per point. Walking it with the two-member stride would take
  // the 9s for coordinates and give another result.
  const TmqMapPoint3 line3[4] = {{0, 0, 9}, {100, 0, 9}, {100, 100, 9}, {200, 100, 9}};
  TmqMapPoint out3;
  int32_t seg3;
  ASSERT_EQ(0, tmq_geo_NearestOnPolyline2(4, line3, &q, &out3, &seg3));
  EXPECT_EQ(seg, seg3);
  EXPECT_EQ(out.x, out3.x);
  // Point on the polyline; one-point polyline (Manhattan); early stop.
  EXPECT_EQ(0, tmq_geo_PointPolylineDistance(100, 40, 0, line, 4));
  EXPECT_EQ(7, tmq_geo_PointPolylineDistance(3, 4, 0, one, 1));
  EXPECT_NEAR(30, tmq_geo_PointPolylineDistance(130, 50, 0, line, 4), 1);  // truncated
  // An empty polyline also yields 0, so a caller cannot tell it from a point lying on the line by
  // the result alone.
  EXPECT_EQ(0, tmq_geo_PointPolylineDistance(1, 1, 0, line, 0));
  EXPECT_DOUBLE_EQ(0.0, tmq_geo_PlaneToGeo(0, 0, 0, 0, 10, 0));
  EXPECT_DOUBLE_EQ(5.0, tmq_geo_PlaneToGeo(3, 4, 0, 0, 0, 0));
  // Despite its name the routine returns the distance from the first point to a segment. Over the
  // segment that is the perpendicular, 4; in the next call the foot would fall before A, so the
  // distance to A counts, hypot(3, 4) = 5.
  EXPECT_NEAR(4.0, tmq_geo_PlaneToGeo(3, 4, 0, 0, 10, 0), 1e-9);
  EXPECT_NEAR(5.0, tmq_geo_PlaneToGeo(-3, 4, 0, 0, 10, 0), 1e-9);
}

TEST(Polyline, OffsetPoint) {
  int32_t x, y;
  tmq_geo_OffsetPoint(10, 20, 50, 80, 0, &x, &y);
  EXPECT_EQ(10, x);
  EXPECT_EQ(20, y);
  // Moves from the first point toward the second by the given distance. The direction (30, 40) has
  // length 50, so 50 lands on the second point and -50 on its mirror image.
  tmq_geo_OffsetPoint(0, 0, 30, 40, 50, &x, &y);
  EXPECT_EQ(30, x);
  EXPECT_EQ(40, y);
  tmq_geo_OffsetPoint(0, 0, 30, 40, -50, &x, &y);
  EXPECT_EQ(-30, x);
  EXPECT_EQ(-40, y);
  // With equal x there is no finite slope to work from; the move must go wholly into y, 5 + 10 =
  // 15.
  tmq_geo_OffsetPoint(5, 5, 5, 100, 10, &x, &y);
  EXPECT_EQ(5, x);
  EXPECT_EQ(15, y);
  tmq_geo_OffsetPoint(5, 5, 5, 100, -10, &x, &y);
  EXPECT_EQ(-5, y);
  tmq_geo_OffsetPoint(5, 5, 5, 5, 10, &x, &y);  // degenerate: toward -y
  EXPECT_EQ(-5, y);
}

// Segment i covers x from i * 1000 to (i + 1) * 1000, so the expected segment can be read off a
// coordinate. Each block takes a fresh copy because the tested call rewrites the array.
std::vector<TmqMapPoint> TenPoints() {
  std::vector<TmqMapPoint> v;
  for (int i = 0; i < 10; ++i) v.push_back({i * 1000, 0});
  return v;
}

TEST(Polyline, SubPolylineBetweenTwoPoints) {
  {
    auto pts = TenPoints();
    int32_t n = 10;
    TmqMapPoint a{6500, 40}, b{5500, -30};  // A on segment 6, B on segment 5
    // All arguments are in-out: a and b are replaced by their feet on the line, pts by the piece
    // between them and n by its length. A lies further along than B here, so the piece runs
    // backwards, from A to B.
    ASSERT_EQ(0, tmq_geo_NearestOnPolylineEx(&a, &b, pts.data(), &n));
    ASSERT_EQ(3, n);
    EXPECT_EQ(6500, pts[0].x);
    EXPECT_EQ(6000, pts[1].x);
    EXPECT_EQ(5500, pts[2].x);
    EXPECT_EQ(6500, a.x);
    EXPECT_EQ(0, a.y);
    EXPECT_EQ(5500, b.x);
  }
  {
    auto pts = TenPoints();
    int32_t n = 10;
    TmqMapPoint a{2500, 10}, b{6500, 10};  // A on segment 2, B on segment 6
    ASSERT_EQ(0, tmq_geo_NearestOnPolylineEx(&a, &b, pts.data(), &n));
    ASSERT_EQ(6, n);
    // Two feet plus the four vertices at 3000 to 6000 make six points.
    const int32_t want[6] = {2500, 3000, 4000, 5000, 6000, 6500};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(want[i], pts[i].x) << i;
  }
  {
    auto pts = TenPoints();
    int32_t n = 10;
    TmqMapPoint a{3700, 0}, b{3200, 0};  // same segment: nearer the start first
    ASSERT_EQ(0, tmq_geo_NearestOnPolylineEx(&a, &b, pts.data(), &n));
    ASSERT_EQ(2, n);
    // A is at 3700, yet B's foot is stored first: on a shared segment the output follows the line
    // and not the A-to-B order of the first block.
    EXPECT_EQ(3200, pts[0].x);
    EXPECT_EQ(3700, pts[1].x);
  }
  {
    auto pts = TenPoints();
    int32_t n = 10;
    TmqMapPoint a{-500, 300}, b{3200, 0};  // beyond the start, 300 units away: refused
    EXPECT_EQ(-1, tmq_geo_NearestOnPolylineEx(&a, &b, pts.data(), &n));
    int32_t one = 1;
    EXPECT_EQ(-1, tmq_geo_NearestOnPolylineEx(&a, &b, pts.data(), &one));
  }
}

TEST(Polyline, SegmentCrossingTests) {
  // The segments only share the end point (10, 0). The plain test counts touching as crossing and
  // the D variant does not, so the two are not interchangeable.
  EXPECT_EQ(1, tmq_geo_SegmentsCross(0, 0, 10, 0, 10, 0, 10, 10));
  EXPECT_EQ(0, tmq_geo_SegmentsCrossD(0, 0, 10, 0, 10, 0, 10, 10));
  EXPECT_EQ(1, tmq_geo_SegmentsCross(0, 0, 10, 10, 0, 10, 10, 0));
  EXPECT_EQ(1, tmq_geo_SegmentsCrossD(0, 0, 10, 10, 0, 10, 10, 0));
  EXPECT_EQ(0, tmq_geo_SegmentsCross(0, 0, 10, 0, 0, 5, 10, 5));    // parallel
  EXPECT_EQ(1, tmq_geo_SegmentsCross(0, 0, 10, 0, 5, 0, 20, 0));    // collinear overlap
  EXPECT_EQ(0, tmq_geo_SegmentsCross(0, 0, 10, 0, 11, 0, 20, 0));   // collinear apart
  // Both ends of the second segment lie outside the first, so asking only whether point 3 or 4
  // falls within 1-2 would miss this overlap.
  EXPECT_EQ(1, tmq_geo_SegmentsCross(4, 0, 6, 0, 0, 0, 10, 0));     // collinear, 3-4 covers 1-2
  // On vertical segments the x ranges always coincide, so only comparing y can tell apart from
  // touching.
  EXPECT_EQ(0, tmq_geo_SegmentsCross(5, 0, 5, 10, 5, 11, 5, 20));   // vertical, apart
  EXPECT_EQ(1, tmq_geo_SegmentsCross(5, 0, 5, 10, 5, 10, 5, 20));   // vertical, touching
  EXPECT_EQ(1, tmq_geo_SegmentsCross(5, 4, 5, 6, 5, 0, 5, 20));     // vertical, covered
  // Map-sized coordinates: the products must not overflow.
  EXPECT_EQ(1, tmq_geo_SegmentsCross(400000000, 80000000, 410000000, 81000000, 400000000, 81000000, 410000000,
                                     80000000));
  EXPECT_EQ(1, tmq_geo_RectIntersectsSegment(0, 0, 10, 10, 5, 5, 50, 50));
  // Both ends are outside the rectangle and the segment passes through it, so testing the end
  // points alone is not enough.
  EXPECT_EQ(1, tmq_geo_RectIntersectsSegment(0, 0, 10, 10, -5, 5, 50, 5));
  EXPECT_EQ(0, tmq_geo_RectIntersectsSegment(0, 0, 10, 10, 20, 20, 50, 50));
}

TEST(Polyline, PointInPolygonEdges) {
  // The ring is closed by repeating its first point, and the count of 5 includes that repeat.
  const TmqMapPoint sq[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  EXPECT_EQ(1, tmq_geo_PointInPolygon(5, 5, 5, sq));
  EXPECT_EQ(0, tmq_geo_PointInPolygon(15, 5, 5, sq));
  // Edges are not treated alike: the left one gives 2, the bottom one 1 and the top one 0. A
  // result of 0 therefore does not prove that a point is strictly outside.
  EXPECT_EQ(2, tmq_geo_PointInPolygon(0, 5, 5, sq));   // left vertical edge
  EXPECT_EQ(1, tmq_geo_PointInPolygon(5, 0, 5, sq));   // bottom edge
  EXPECT_EQ(0, tmq_geo_PointInPolygon(5, 10, 5, sq));  // top edge
  const TmqMapPoint big[5] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  // The rectangle is classified against the polygon: 2 when it lies inside, 1 when it contains the
  // polygon, 0 when they are apart, 3 when they partly overlap, and -1 for too few points.
  EXPECT_EQ(2, tmq_geo_PointInQuad(10, 10, 20, 20, 5, big));
  EXPECT_EQ(1, tmq_geo_PointInQuad(-10, -10, 200, 200, 5, big));
  EXPECT_EQ(0, tmq_geo_PointInQuad(200, 200, 300, 300, 5, big));
  EXPECT_EQ(3, tmq_geo_PointInQuad(50, 50, 150, 150, 5, big));
  EXPECT_EQ(-1, tmq_geo_PointInQuad(0, 0, 1, 1, 3, big));
}

// Reference: winding number with exact integer orientation tests.
int WindingInside(int64_t px, int64_t py, const std::vector<TmqMapPoint>& poly) {
  // Needs a closed ring. Each edge covers a half-open y range, so a vertex level with P is not
  // counted twice. For the 10 by 10 square and P (5, 5), the right edge going up gives cross = 50
  // and adds 1, the left edge going down also gives 50 and adds nothing: wn is 1.
  int wn = 0;
  for (size_t i = 0; i + 1 < poly.size(); ++i) {
    const int64_t x0 = poly[i].x, y0 = poly[i].y, x1 = poly[i + 1].x, y1 = poly[i + 1].y;
    const int64_t cross = (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0);
    if (y0 <= py) {
      if (y1 > py && cross > 0) ++wn;
    } else if (y1 <= py && cross < 0) {
      --wn;
    }
  }
  // Testing for non-zero makes the result independent of the ring's direction.
  return wn != 0;
}

bool OnBoundary(int64_t px, int64_t py, const std::vector<TmqMapPoint>& poly) {
  for (size_t i = 0; i + 1 < poly.size(); ++i) {
    const int64_t x0 = poly[i].x, y0 = poly[i].y, x1 = poly[i + 1].x, y1 = poly[i + 1].y;
    const int64_t cross = (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0);
    // A zero cross product only puts P on the infinite line through the edge; the box test limits
    // that to the edge itself.
    if (cross == 0 && std::min(x0, x1) <= px && px <= std::max(x0, x1) && std::min(y0, y1) <= py &&
        py <= std::max(y0, y1))
      return true;
  }
  return false;
}

TEST(Polyline, PointInPolygonMatchesBruteForceOnRandomStars) {
  std::mt19937 rng(12345);
  for (int shape = 0; shape < 60; ++shape) {
    // A star-shaped polygon around a centre: simple, possibly concave.
    const int n = 3 + shape % 17;
    // The ring gets 3 to 19 corners, so the angle between neighbours is at most 120 degrees and
    // the centre stays inside.
    std::vector<TmqMapPoint> poly;
    std::uniform_real_distribution<double> radius(200.0, 5000.0);
    const int32_t cx = 400000000 + shape * 1000, cy = 80000000;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n;
      const double r = radius(rng);
      poly.push_back({cx + int32_t(r * std::cos(a)), cy + int32_t(r * std::sin(a))});
    }
    // Both helpers walk consecutive pairs, so without this repeat the edge from the last corner to
    // the first would be missing.
    poly.push_back(poly.front());
    // Slightly wider than the largest radius of 5000, so points beyond the outline are drawn too.
    std::uniform_int_distribution<int32_t> d(-5200, 5200);
    for (int k = 0; k < 400; ++k) {
      const int32_t px = cx + d(rng), py = cy + d(rng);
      // Edge points are skipped because the tested routine's answer depends on which edge is hit,
      // while the reference has its own half-open rule.
      if (OnBoundary(px, py, poly)) continue;
      const int got = tmq_geo_PointInPolygon(px, py, int32_t(poly.size()), poly.data());
      EXPECT_EQ(WindingInside(px, py, poly), got != 0) << shape << " " << px << "," << py;
    }
  }
}

TEST(Polyline, NearestOnPolylineMatchesBruteForce) {
  std::mt19937 rng(777);
  std::uniform_int_distribution<int32_t> c(-100000, 100000);
  for (int t = 0; t < 300; ++t) {
    std::vector<TmqMapPoint> line;
    for (int i = 0; i < 2 + t % 9; ++i) line.push_back({c(rng), c(rng)});
    const TmqMapPoint p{c(rng), c(rng)};
    TmqMapPoint got;
    int32_t seg;
    ASSERT_EQ(0, tmq_geo_NearestOnPolyline(int32_t(line.size()), line.data(), &p, &got, &seg));
    // Exact nearest distance by projection in doubles.
    double best = 1e300;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const double ax = line[i].x, ay = line[i].y, bx = line[i + 1].x, by = line[i + 1].y;
      const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
      // A zero-length segment would divide by zero; u = 0 then selects its first point.
      double u = len2 > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / len2 : 0;
      u = std::clamp(u, 0.0, 1.0);
      best = std::min(best, std::hypot(ax + u * dx - p.x, ay + u * dy - p.y));
    }
    // Distances are compared, not points, since two segments may be almost equally near and either
    // foot is acceptable. The slack of 3 covers feet stored as integers; the 1.01 below covers the
    // fraction lost in an integer distance.
    EXPECT_NEAR(best, std::hypot(double(got.x) - p.x, double(got.y) - p.y), 3.0) << t;
    const int32_t dist = tmq_geo_PointPolylineDistance(p.x, p.y, 0, line.data(), int32_t(line.size()));
    EXPECT_NEAR(best, dist, 1.01) << t;
  }
}

TEST(Polyline, SideOfNearestSegment) {
  const TmqMapPoint seg[2] = {{400000000, 80000000}, {400100000, 80000000}};
  // For this segment, which runs toward +x, a point with larger y gives 2 and one with smaller y
  // gives 1.
  EXPECT_EQ(2, tmq_dal_find_near_segment(400050000, 80001000, 2, seg));
  EXPECT_EQ(1, tmq_dal_find_near_segment(400050000, 79999000, 2, seg));
  // In line with the segment but past its end: neither side, so 0. The two calls below give -1,
  // for a single point and for a y far outside the segment's surroundings.
  EXPECT_EQ(0, tmq_dal_find_near_segment(400200000, 80000000, 2, seg));
  EXPECT_EQ(-1, tmq_dal_find_near_segment(400050000, 80001000, 1, seg));
  EXPECT_EQ(-1, tmq_dal_find_near_segment(400050000, 330000000, 2, seg));
}

}  // namespace
