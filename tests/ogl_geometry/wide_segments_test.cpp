// Wide-line geometry: the outline of a thick segment, the float segment
// intersection (GEOS as the reference on random pairs) and the mitred corners of
// a wide polyline.
#include "tile/ogl/geometry/wide_segments.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#ifdef NAVI_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

// The outline is a closed ring: four corners at half the width, 1, either side of the segment,
// then the first corner again, hence five points. The count passes the room in points in and the
// number written out.
TEST(LineSegmentVertices, QuadWithoutCaps) {
  float pts[2 * 8] = {};
  int32_t count = 8;
  float dir = -1;
  ASSERT_EQ(tmq_gl_LineSegmentVertices(0, 0, 10, 0, &dir, 2, 2, 1, 0, pts, &count, 8), 0);
  ASSERT_EQ(count, 5);
  EXPECT_FLOAT_EQ(dir, 0);
  const float want[10] = {0, 1, 0, -1, 10, -1, 10, 1, 0, 1};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(pts[i], want[i], 1e-5) << i;
  // Going left: the direction is pi, never negative.
  count = 8;
  // The count is set again first, because the previous call left 5 in it. This segment runs
  // straight down, where atan2 would give -pi/2; the expected angle is that plus a full turn, 3 pi
  // / 2.
  ASSERT_EQ(tmq_gl_LineSegmentVertices(0, 0, 0, -5, &dir, 2, 2, 1, 0, pts, &count, 8), 0);
  EXPECT_NEAR(dir, 1.5 * M_PI, 1e-5);
}

TEST(LineSegmentVertices, CountsAndErrors) {
  int32_t count = 0;
  // Without a point buffer the call just reports how many points to make room for, so a count of 0
  // on entry is no error. Here 4 pi + 8 is 20.57, cut to 20.
  EXPECT_EQ(tmq_gl_LineSegmentVertices(0, 0, 10, 0, nullptr, 4, 2, 1, 3, nullptr, &count, 8), 0);
  EXPECT_EQ(count, 20);  // steps 0.5 and 1.0: trunc(4 pi + 8)
  // The 0 before the cap argument is refused only when a cap is asked for; the next call passes
  // the same 0 without caps and gets the plain five points.
  EXPECT_EQ(tmq_gl_LineSegmentVertices(0, 0, 10, 0, nullptr, 4, 2, 0, 1, nullptr, &count, 8), -3);
  EXPECT_EQ(tmq_gl_LineSegmentVertices(0, 0, 10, 0, nullptr, 4, 2, 0, 0, nullptr, &count, 8), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(tmq_gl_LineSegmentVertices(0, 0, 10, 0, nullptr, -4, 2, 1, 3, nullptr, &count, 8), -3);
  // NaN compares false with everything, so a check for negative widths alone would let it through.
  EXPECT_EQ(tmq_gl_LineSegmentVertices(0, 0, 10, 0, nullptr, NAN, 2, 1, 3, nullptr, &count, 8), -3);
  EXPECT_EQ(tmq_gl_LineSegmentVertices(0, 0, 10, 0, nullptr, 4, 2, 1, 3, nullptr, nullptr, 8), -2);
  std::vector<float> buf(2 * 30);
  count = 19;
  // Room is judged by the count passed in, not by the real buffer: 19 is one short of the 20
  // reported above, so the call fails although buf holds 30 points.
  EXPECT_EQ(tmq_gl_LineSegmentVertices(0, 0, 10, 0, nullptr, 4, 2, 1, 3, buf.data(), &count, 8), -7);
}

TEST(LineSegmentVertices, RoundCapsLieOnTheRims) {
  std::vector<float> buf(2 * 30, 0);
  int32_t count = 30;
  ASSERT_EQ(tmq_gl_LineSegmentVertices(0, 0, 10, 0, nullptr, 4, 2, 1, 3, buf.data(), &count, 8), 0);
  EXPECT_LE(count, 20);
  EXPECT_GT(count, 10);
  for (int i = 0; i < count; ++i) {
    const float x = buf[2 * i], y = buf[2 * i + 1];
    // The widths 4 and 2 give rims of radius 2 around (0, 0) and 1 around (10, 0). They span x
    // from -2 to 2 and from 9 to 11, so x < 5 tells which rim a point belongs to.
    const double d = x < 5 ? std::hypot(x, y) - 2 : std::hypot(x - 10, y) - 1;
    EXPECT_NEAR(d, 0, 1e-4) << i;
  }
  EXPECT_EQ(buf[0], buf[2 * (count - 1)]);
}

// The result is 1 for a crossing inside both segments, 2 when an end point touches, 0 for no
// contact and -1 for a collinear overlap, which has no single point. The output point is compared
// only for positive results.
TEST(IntersectSegmentsF, TableOfCases) {
  struct Case {
    TmqGlFloatPoint a, b, c, d;
    int want;
    float x, y;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, 1, 5, 0},
      {{0, 0, 0}, {10, 0, 0}, {10, 0, 3}, {10, 5, 0}, 2, 10, 0},  // C touches B
      {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {20, 0, 0}, -1, 0, 0},   // collinear overlap
      {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, 0, 0, 0},    // parallel
      {{0, 0, 0}, {10, 0, 0}, {12, 0, 0}, {20, 0, 0}, 0, 0, 0},   // collinear apart
      {{0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {5, 5, 0}, 0, 0, 0},     // short of the line
      {{5, 5, 0}, {5, 0, 0}, {0, 0, 0}, {10, 0, 0}, 2, 5, 0},     // B on C-D
      {{0, 0, 7}, {9, 9, 0}, {0, 0, 1}, {-5, 3, 0}, 2, 0, 0},     // shared start A = C
  };
  for (const Case& k : cases) {
    TmqGlFloatPoint out{-1, -1, -1};
    EXPECT_EQ(tmq_gl_IntersectSegmentsF(&k.a, &k.b, &k.c, &k.d, &out), k.want) << k.c.x << "," << k.c.y;
    if (k.want > 0) {
      EXPECT_NEAR(out.x, k.x, 1e-5);
      EXPECT_NEAR(out.y, k.y, 1e-5);
    }
  }
  // A touching end point keeps its own z.
  TmqGlFloatPoint a{0, 0, 0}, b{10, 0, 0}, c{10, 0, 3}, d{10, 5, 0}, out{};
  // B and C share one place but carry z 0 and 3; the 3 shows that C's z is the one kept.
  ASSERT_EQ(tmq_gl_IntersectSegmentsF(&a, &b, &c, &d, &out), 2);
  EXPECT_EQ(out.z, 3);
}

#ifdef NAVI_HAVE_GEOS
TEST(IntersectSegmentsF, AgreesWithGeosOnRandomPairs) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> coord(-100, 100);
  auto segment = [&](const TmqGlFloatPoint& p, const TmqGlFloatPoint& q) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, 2, 2);
    GEOSCoordSeq_setXY_r(h, s, 0, p.x, p.y);
    GEOSCoordSeq_setXY_r(h, s, 1, q.x, q.y);
    // The line string takes ownership of the coordinate sequence, so only the geometry is
    // destroyed later.
    return GEOSGeom_createLineString_r(h, s);
  };
  int crossings = 0;
  for (int n = 0; n < 1000; ++n) {
    const TmqGlFloatPoint a{coord(rng), coord(rng), 0}, b{coord(rng), coord(rng), 0};
    const TmqGlFloatPoint c{coord(rng), coord(rng), 0}, d{coord(rng), coord(rng), 0};
    GEOSGeometry* g1 = segment(a, b);
    GEOSGeometry* g2 = segment(c, d);
    GEOSGeometry* inter = GEOSIntersection_r(h, g1, g2);
    TmqGlFloatPoint out{};
    const int r = tmq_gl_IntersectSegmentsF(&a, &b, &c, &d, &out);
    if (GEOSisEmpty_r(h, inter)) {
      EXPECT_EQ(r, 0) << n;
    } else {
      // Random coordinates practically never touch at an end or overlap, so a non-empty
      // intersection is a single point, and the expected result is 1 rather than 2 or -1.
      ASSERT_EQ(r, 1) << n;
      double x = 0, y = 0;
      GEOSGeomGetX_r(h, inter, &x);
      GEOSGeomGetY_r(h, inter, &y);
      EXPECT_NEAR(out.x, x, 1e-3) << n;
      EXPECT_NEAR(out.y, y, 1e-3) << n;
      ++crossings;
    }
    GEOSGeom_destroy_r(h, inter);
    GEOSGeom_destroy_r(h, g1);
    GEOSGeom_destroy_r(h, g2);
  }
  // Keeps the test from passing on misses alone.
  EXPECT_GT(crossings, 100);
  GEOS_finish_r(h);
}
#endif

// Walks a wide polyline the way the line mesh does, collecting each segment's quad.
int WalkQuads(const TmqGlWidePolyline& line, std::vector<std::array<TmqGlFloatPoint, 4>>* quads) {
  std::array<TmqGlFloatPoint, 4> quad{};
  TmqGlFloatPoint pair[2], next[2];
  float dir = 0, nextDir = 0;
  bool carried = false;
  for (int32_t i = 1; i < line.count; ++i) {
    // The index names the segment's end point, so it runs from 1 to count - 1. The first segment
    // has no corners to take over; each later one starts from the pair and direction its
    // predecessor handed on, which keeps the joint free of gaps.
    const int r = tmq_gl_BuildSegmentQuad(&line, i, carried ? pair : nullptr, &dir, quad.data(),
                                          sizeof(TmqGlFloatPoint), next, &nextDir);
    // Quads built before a failing segment stay in the list, so callers check the result before
    // reading them.
    if (r != 0) return r;
    quads->push_back(quad);
    pair[0] = next[0], pair[1] = next[1];
    dir = nextDir;
    carried = true;
  }
  return 0;
}

void ExpectPoint(const TmqGlFloatPoint& p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-4);
  EXPECT_NEAR(p.y, y, 1e-4);
}

// Corners run start left, start right, end right, end left. The left edges y = 1 and x = 9 meet at
// (9, 1), the right ones y = -1 and x = 11 at (11, -1), and the second quad starts with those two
// points.
TEST(BuildSegmentQuad, RightAngleBendMeetsInside) {
  const TmqGlFloatPoint pts[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  TmqGlWidePolyline line;
  line.points = pts;
  line.count = 3;
  line.width = 2;
  std::vector<std::array<TmqGlFloatPoint, 4>> q;
  ASSERT_EQ(WalkQuads(line, &q), 0);
  ASSERT_EQ(q.size(), 2u);
  ExpectPoint(q[0][0], 0, 1);
  ExpectPoint(q[0][1], 0, -1);
  ExpectPoint(q[0][2], 11, -1);  // outer corner
  ExpectPoint(q[0][3], 9, 1);    // inner corners meet
  ExpectPoint(q[1][0], 9, 1);
  ExpectPoint(q[1][1], 11, -1);
  ExpectPoint(q[1][2], 11, 10);
  ExpectPoint(q[1][3], 9, 10);
}

TEST(BuildSegmentQuad, TurnBackAndSharpShortBends) {
  const TmqGlFloatPoint back[] = {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}};
  TmqGlWidePolyline line;
  line.points = back;
  line.count = 3;
  line.width = 2;
  std::vector<std::array<TmqGlFloatPoint, 4>> q;
  // The second segment runs back over the first, so their edges are parallel and no mitre corner
  // exists.
  EXPECT_EQ(WalkQuads(line, &q), -1);
  // Short segments of a wide line: the inner edges do not cross at the bend.
  for (auto [degrees, want] : {std::pair{40.0, -1}, {20.0, 0}}) {
    const double a = degrees * M_PI / 180;
    const TmqGlFloatPoint bend[] = {
        {0, 0, 0}, {1, 0, 0}, {static_cast<float>(1 + std::cos(a)), static_cast<float>(std::sin(a)), 0}};
    line.points = bend;
    line.width = 40;
    q.clear();
    EXPECT_EQ(WalkQuads(line, &q), want) << degrees;
    if (want == 0) {
      // The midpoint join: inner corner halfway between the two inner corners
      // at the bend, outer corner its mirror through the bend point.
      ASSERT_EQ(q.size(), 2u);
      // (nx, ny) is the second segment's own left corner at the bend (1, 0); the first one's is
      // (1, 20). For 20 degrees it is about (-5.84, 18.79), so the inner corner is (-2.42, 19.40)
      // and its mirror (4.42, -19.40).
      const float nx = 1 + 20 * std::cos(a + M_PI / 2), ny = 20 * std::sin(a + M_PI / 2);
      ExpectPoint(q[0][3], 0.5f * (1 + nx), 0.5f * (20 + ny));
      ExpectPoint(q[0][2], 2 - q[0][3].x, -q[0][3].y);
    }
  }
  // A straight line needs no join.
  const TmqGlFloatPoint straight[] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
  line.points = straight;
  line.width = 2;
  q.clear();
  // The edges are parallel here too, but the direction does not reverse, so the plain offsets at x
  // = 5 serve both quads.
  ASSERT_EQ(WalkQuads(line, &q), 0);
  ExpectPoint(q[0][2], 5, -1);
  ExpectPoint(q[1][3], 10, 1);
}

TEST(BuildSegmentQuad, EndWidthsNormalsAndExtension) {
  const TmqGlFloatPoint pts[] = {{0, 0, 0}, {10, 0, 0}};
  const float widths[] = {2, 2};
  const float ends[] = {4, 6};
  const float normals[] = {static_cast<float>(M_PI / 2), static_cast<float>(M_PI / 2)};
  TmqGlWidePolyline line;
  line.points = pts;
  line.count = 2;
  // Both width arrays are set to show which wins: the corners below lie 2 and 3 from the line,
  // half of endWidths, not 1 as widths would give.
  line.widths = widths;
  line.endWidths = ends;
  line.endNormals = normals;
  line.extension = 1;
  std::vector<std::array<TmqGlFloatPoint, 4>> q;
  ASSERT_EQ(WalkQuads(line, &q), 0);
  ExpectPoint(q[0][0], -1, 2);  // start moved back by the extension, half of 4
  ExpectPoint(q[0][1], -1, -2);
  ExpectPoint(q[0][2], 11, -3);  // end moved on, half of 6
  ExpectPoint(q[0][3], 11, 3);
  // Bad calls: index out of range, no points.
  std::array<TmqGlFloatPoint, 4> quad{};
  float dir = 0;
  // With two points, 1 is the only valid index: 2 lies past the end and 0 has no point before it.
  EXPECT_EQ(tmq_gl_BuildSegmentQuad(&line, 2, nullptr, &dir, quad.data(), 12, nullptr, nullptr), -1);
  EXPECT_EQ(tmq_gl_BuildSegmentQuad(&line, 0, nullptr, &dir, quad.data(), 12, nullptr, nullptr), -1);
  line.points = nullptr;
  EXPECT_EQ(tmq_gl_BuildSegmentQuad(&line, 1, nullptr, &dir, quad.data(), 12, nullptr, nullptr), -1);
}

}  // namespace
