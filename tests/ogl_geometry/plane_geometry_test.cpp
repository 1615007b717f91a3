// The plane operations of the tile renderer: turned label boxes, segment
// directions, clipping to the view ring, values carried along clipped and nearest
// points, round-pen outlines, rectangles and ring orientation. GEOS is the
// independent reference of the clip and of the orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tile/ogl/geometry/plane_shapes.h"
#include "tile/ogl/geometry/turned_rects.h"
#include "tile/ogl/geometry/view_clip.h"
#include "util/geometry.h"

#ifdef NAVI_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

TEST(TurnedRects, CornersAndBoxOfAQuarterTurn) {
  for (int32_t code : {0, kTmqTurnNegate}) {
    TmqMapRect r{0, 0, 100, 50};
    TmqMapPoint c[5];
    const int32_t s = code == 0 ? 1024 : -1024;
    tmq_gl_RotateRectCorners(&r, c, s, 0, code);
    EXPECT_EQ(r.xmin, 25);
    EXPECT_EQ(r.ymin, -25);
    EXPECT_EQ(r.xmax, 75);
    EXPECT_EQ(r.ymax, 75);
    if (code == 0) {
      const TmqMapPoint want[5] = {{25, 75}, {75, 75}, {75, -25}, {25, -25}, {25, 75}};
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c[i].x, want[i].x) << i;
        EXPECT_EQ(c[i].y, want[i].y) << i;
      }
    }
    TmqMapRect q{0, 0, 100, 50};
    EXPECT_EQ(tmq_gl_QuadrantRect(&q, s, 0, code), &q);
    EXPECT_EQ(q.xmin, 25);
    EXPECT_EQ(q.ymax, 75);
  }
}

TEST(TurnedRects, OverlapNeedsCrossingEdges) {
  const int32_t s30 = tmq_geo_SinDeg(30), c30 = tmq_geo_CosDeg(30);
  struct Case {
    TmqMapRect a, b;
    int want;
  } cases[] = {
      {{0, 0, 100, 20}, {50, -40, 70, 60}, 1},    // crossing bars
      {{0, 0, 100, 100}, {40, 40, 60, 60}, 0},    // one inside the other
      {{0, 0, 10, 10}, {200, 200, 210, 210}, 0},  // far apart
  };
  for (const Case& k : cases) {
    EXPECT_EQ(tmq_gl_RotatedRectsOverlap(&k.a, s30, c30, 0, &k.b, s30, c30, 0), k.want);
    EXPECT_EQ(tmq_gl_RotatedRectsOverlap(&k.b, 0, 1024, 0, &k.a, 0, 1024, 0), k.want);
  }
  // Turned against each other: the same bar crossed at 90 degrees.
  const TmqMapRect bar{0, 40, 100, 60};
  EXPECT_EQ(tmq_gl_RotatedRectsOverlap(&bar, 0, 1024, 0, &bar, 1024, 0, 0), 1);
}

TEST(TurnedRects, SegmentDirectionSigns) {
  const int32_t s45 = tmq_geo_SinDeg(45), c45 = tmq_geo_CosDeg(45);
  struct Case {
    int32_t x0, y0, x1, y1, s, c;
  } cases[] = {
      {0, 0, 100, 100, -s45, c45},  // down-right on screen: sine negative (y turned up)
      {0, 100, 100, 0, s45, c45},   // up-right
      {100, 0, 0, 100, -s45, -c45}, {100, 100, 0, 0, s45, -c45},
      {0, 0, 2, 0, 1024, 0},   // x difference of 3 or less: 90 degrees
      {5, 5, 5, 5, -1024, 0},  // a point: 45 by equality, then the x-equal signs
  };
  for (const Case& k : cases) {
    int32_t s = 0, c = 0;
    EXPECT_EQ(tmq_gl_SegmentDirection(k.x0, k.y0, k.x1, k.y1, &s, &c), 1);
    if (k.x0 == k.x1 && k.y0 == k.y1) {
      EXPECT_EQ(s, -s45);
      EXPECT_EQ(c, -c45);
    } else {
      EXPECT_EQ(s, k.s) << k.x1 << "," << k.y1;
      EXPECT_EQ(c, k.c) << k.x1 << "," << k.y1;
    }
  }
}

// Square view ring clockwise with y up (the float clip's order) and its reverse.
const std::vector<TmqMapPoint> kCw = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
const std::vector<TmqMapPoint> kCcw = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};

TEST(ViewClip, TableOfSegments) {
  struct Case {
    TmqMapPoint a, b;
    int kept;
    TmqMapPoint ca, cb;
  } cases[] = {
      {{10, 10}, {90, 80}, 1, {10, 10}, {90, 80}},          // inside: unchanged
      {{-50, 50}, {150, 50}, 1, {0, 50}, {100, 50}},        // through both sides
      {{50, 50}, {50, 200}, 1, {50, 50}, {50, 100}},        // leaves at the top
      {{-10, -10}, {-10, 200}, 0, {-10, -10}, {-10, 200}},  // outside
      {{0, 20}, {0, 80}, 0, {0, 20}, {0, 80}},              // along an edge's line
      {{200, 0}, {0, 200}, 1, {100, 100}, {100, 100}},      // touches a corner
  };
  for (const Case& k : cases) {
    TmqMapPoint a = k.a, b = k.b;
    EXPECT_EQ(tmq_gl_ClipSegmentToPolygonF(kCw.data(), 5, &a, &b), k.kept) << k.a.x << "," << k.a.y;
    EXPECT_EQ(a.x, k.ca.x);
    EXPECT_EQ(a.y, k.ca.y);
    EXPECT_EQ(b.x, k.cb.x);
    EXPECT_EQ(b.y, k.cb.y);
    TmqMapPoint a2 = k.a, b2 = k.b;
    EXPECT_EQ(tmq_gl_ClipPolylineToView(kCcw.data(), 5, &a2, &b2), k.kept);
    EXPECT_EQ(a2.x, a.x);
    EXPECT_EQ(b2.y, b.y);
  }
  // The same ring in the other order keeps the other side: everything is outside.
  TmqMapPoint a{10, 10}, b{90, 80};
  EXPECT_EQ(tmq_gl_ClipSegmentToPolygonF(kCcw.data(), 5, &a, &b), 0);
  // Fewer than two ring points keep the segment.
  EXPECT_EQ(tmq_gl_ClipSegmentToPolygonF(kCw.data(), 1, &a, &b), 1);
}

TEST(ViewClip, RepeatedRingPointIsNoEdge) {
  // A ring with a doubled corner (a degenerate view corner) still clips.
  const std::vector<TmqMapPoint> ring = {{0, 0}, {0, 100}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
  TmqMapPoint a{10, 10}, b{90, 80};
  EXPECT_EQ(tmq_gl_ClipSegmentToPolygonF(ring.data(), 6, &a, &b), 1);
  EXPECT_EQ(b.x, 90);
  TmqMapPoint c{10, 10}, d{10, 300};
  EXPECT_EQ(tmq_gl_ClipPolylineToView(std::vector<TmqMapPoint>(ring.rbegin(), ring.rend()).data(), 6, &c, &d), 1);
  EXPECT_EQ(d.y, 100);
}

#ifdef NAVI_HAVE_GEOS
// Random segments against a turned convex quadrilateral: the kept part has the
// length of GEOS's intersection of the segment with the polygon (within the
// truncation of the clipped ends).
TEST(ViewClip, AgreesWithGeosOnRandomSegments) {
  GEOSContextHandle_t h = GEOS_init_r();
  const std::vector<TmqMapPoint> ring = {{100, 0}, {0, 400}, {500, 520}, {560, 60}, {100, 0}};  // clockwise (y up)
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 5, 2);
  for (unsigned i = 0; i < 5; ++i) GEOSCoordSeq_setXY_r(h, seq, i, ring[i].x, ring[i].y);
  GEOSGeometry* poly = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> coord(-300, 900);
  int kept = 0;
  for (int n = 0; n < 500; ++n) {
    TmqMapPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    GEOSCoordSequence* ls = GEOSCoordSeq_create_r(h, 2, 2);
    GEOSCoordSeq_setXY_r(h, ls, 0, a.x, a.y);
    GEOSCoordSeq_setXY_r(h, ls, 1, b.x, b.y);
    GEOSGeometry* line = GEOSGeom_createLineString_r(h, ls);
    GEOSGeometry* inter = GEOSIntersection_r(h, line, poly);
    double want = 0;
    GEOSLength_r(h, inter, &want);
    const int r = tmq_gl_ClipSegmentToPolygonF(ring.data(), 5, &a, &b);
    if (want > 3) {
      ASSERT_EQ(r, 1) << n;
      EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), want, 2.5) << n;
      ++kept;
    } else if (want == 0) {
      EXPECT_EQ(r, 0) << n;
    }
    GEOSGeom_destroy_r(h, inter);
    GEOSGeom_destroy_r(h, line);
  }
  EXPECT_GT(kept, 50);
  GEOSGeom_destroy_r(h, poly);
  GEOS_finish_r(h);
}

TEST(PlaneShapes, AreaSignAgreesWithGeosOrientation) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(-100, 100);
  for (int n = 0; n < 200; ++n) {
    // A star-shaped ring around the origin, in one direction or the other.
    const int count = 3 + n % 6;
    const bool ccw = n % 2 == 0;
    std::vector<TmqGlFloatPoint> pts;
    for (int i = 0; i < count; ++i) {
      const double ang = (ccw ? 1 : -1) * 2 * M_PI * i / count;
      const float r = 10 + std::fabs(coord(rng));
      pts.push_back({static_cast<float>(r * std::cos(ang)), static_cast<float>(r * std::sin(ang)), 0});
    }
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, count + 1, 2);
    for (int i = 0; i <= count; ++i) GEOSCoordSeq_setXY_r(h, seq, i, pts[i % count].x, pts[i % count].y);
    char isCcw = 0;
    GEOSCoordSeq_isCCW_r(h, seq, &isCcw);
    EXPECT_EQ(tmq_gl_PolygonAreaSign(pts.data(), count), isCcw ? 1 : 0) << n;
    GEOSCoordSeq_destroy_r(h, seq);
  }
  GEOS_finish_r(h);
}
#endif

TEST(ViewClip, WideLineCarriesValuesToTheCut) {
  const std::vector<TmqMapPoint> ring = {{250, -100}, {250, 100}, {2000, 100}, {2000, -100}, {250, -100}};
  int32_t x0 = 0, y0 = 0, v0 = 0, x1 = 1000, y1 = 0, v1 = 1000;
  ASSERT_EQ(tmq_tile_WideLineOffsets(ring.data(), 5, &x0, &y0, &v0, &x1, &y1, &v1), 1);
  EXPECT_EQ(x0, 250);
  EXPECT_EQ(v0, 250);
  EXPECT_EQ(v1, 1000);
  // Falling values and both ends cut; values round half away from zero.
  const std::vector<TmqMapPoint> mid = {{250, -100}, {250, 100}, {750, 100}, {750, -100}, {250, -100}};
  x0 = 0, y0 = 0, v0 = 5, x1 = 1000, y1 = 0, v1 = 0;
  ASSERT_EQ(tmq_tile_WideLineOffsets(mid.data(), 5, &x0, &y0, &v0, &x1, &y1, &v1), 1);
  EXPECT_EQ(x0, 250);
  EXPECT_EQ(x1, 750);
  EXPECT_EQ(v0, 4);  // 5 - 1.25 -> 3.75 rounds to 4
  EXPECT_EQ(v1, 1);  // 5 - 3.75 -> 1.25 rounds to 1
  // Outside: nothing written.
  x0 = -10, y0 = 500, v0 = 1, x1 = 10, y1 = 500, v1 = 2;
  EXPECT_EQ(tmq_tile_WideLineOffsets(mid.data(), 5, &x0, &y0, &v0, &x1, &y1, &v1), 0);
  EXPECT_EQ(x0, -10);
  EXPECT_EQ(v0, 1);
  // A zero-length segment keeps its values.
  x0 = 300, y0 = 0, v0 = 1, x1 = 300, y1 = 0, v1 = 9;
  EXPECT_EQ(tmq_tile_WideLineOffsets(mid.data(), 5, &x0, &y0, &v0, &x1, &y1, &v1), 1);
  EXPECT_EQ(v0, 1);
  EXPECT_EQ(v1, 9);
}

TEST(ViewClip, LongSegmentLengthStaysExact) {
  // Squared lengths past the 32-bit range (segments over 46,341 units).
  const std::vector<TmqMapPoint> ring = {{100000, -10}, {100000, 10}, {400000, 10}, {400000, -10}, {100000, -10}};
  int32_t x0 = 0, y0 = 0, v0 = 0, x1 = 400000, y1 = 0, v1 = 4000;
  ASSERT_EQ(tmq_tile_WideLineOffsets(ring.data(), 5, &x0, &y0, &v0, &x1, &y1, &v1), 1);
  EXPECT_EQ(x0, 100000);
  EXPECT_EQ(v0, 1000);
}

TEST(PlaneShapes, NearestPointValue) {
  const TmqMapPoint3 line[] = {{0, 0, 100}, {1000, 0, 200}, {1000, 1000, 200}, {1000, 1010, 200}};
  struct Case {
    TmqMapPoint q;
    int32_t x, y, value, segment;
  } cases[] = {
      {{250, 40}, 250, 0, 125, 0},
      {{999, 500}, 1000, 500, 200, 1},  // equal values
      {{-50, 0}, 0, 0, 100, 0},
  };
  for (const Case& k : cases) {
    TmqMapPoint3 out{};
    int32_t seg = -1;
    ASSERT_EQ(tmq_tile_NearestOnPolylineValue(4, line, &k.q, &out, &seg), 0);
    EXPECT_EQ(out.x, k.x);
    EXPECT_EQ(out.y, k.y);
    EXPECT_EQ(out.extra, k.value);
    EXPECT_EQ(seg, k.segment);
  }
  // A degenerate segment takes the first value; one point is an error.
  const TmqMapPoint3 dot[] = {{5, 5, 7}, {5, 5, 9}};
  TmqMapPoint q{8, 8};
  TmqMapPoint3 out{};
  int32_t seg = 0;
  EXPECT_EQ(tmq_tile_NearestOnPolylineValue(2, dot, &q, &out, &seg), 0);
  EXPECT_EQ(out.extra, 7);
  EXPECT_NE(tmq_tile_NearestOnPolylineValue(1, dot, &q, &out, &seg), 0);
}

TEST(PlaneShapes, CapsuleOutlineCountsAndErrors) {
  int32_t count = 0;
  EXPECT_EQ(tmq_tile_CapsuleOutline(0, 0, 100, 0, 20, 5, 3, nullptr, &count, 8), 0);
  EXPECT_EQ(count, 20);  // 29-degree steps
  EXPECT_EQ(tmq_tile_CapsuleOutline(0, 0, 100, 0, 20, 5, 0, nullptr, &count, 8), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(tmq_tile_CapsuleOutline(0, 0, 100, 0, 20, 0, 1, nullptr, &count, 8), -3);
  EXPECT_EQ(tmq_tile_CapsuleOutline(0, 0, 100, 0, 20, 5, 3, nullptr, nullptr, 8), -2);
  std::vector<int32_t> buf(2 * 40);
  count = 19;
  EXPECT_EQ(tmq_tile_CapsuleOutline(0, 0, 100, 0, 20, 5, 3, buf.data(), &count, 8), -7);
  EXPECT_EQ(tmq_tile_CapsuleOutline(0, 0, 100, 0, 20, 5, 3, buf.data(), nullptr, 8), -2);
  // Pens that give no angle step: zero or negative width, negative step.
  for (auto [w, step] : {std::pair{0, 5}, {-20, 5}, {20, -5}}) {
    count = 40;
    EXPECT_EQ(tmq_tile_CapsuleOutline(0, 0, 100, 0, w, step, 3, buf.data(), &count, 8), -3) << w << " " << step;
  }
}

TEST(PlaneShapes, CapsuleOutlinePoints) {
  // No caps: the four corners of the pen's quad and the first again.
  std::vector<int32_t> buf(2 * 40, 0);
  int32_t count = 40;
  ASSERT_EQ(tmq_tile_CapsuleOutline(0, 0, 100, 0, 20, 5, 0, buf.data(), &count, 8), 0);
  ASSERT_EQ(count, 5);
  const int32_t want[10] = {0, 10, 0, -10, 100, -10, 100, 10, 0, 10};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], want[i]) << i;
  // Round caps: every point within a unit of the pen's rim, closed ring.
  count = 40;
  ASSERT_EQ(tmq_tile_CapsuleOutline(0, 0, 100, 0, 20, 5, 3, buf.data(), &count, 8), 0);
  EXPECT_LE(count, 20);
  EXPECT_GT(count, 10);
  for (int i = 0; i < count; ++i) {
    const int32_t x = buf[2 * i], y = buf[2 * i + 1];
    const double d = x < 50 ? std::hypot(x, y) : std::hypot(x - 100, y);
    EXPECT_NEAR(d, 10, 1.0) << i;
  }
  EXPECT_EQ(buf[0], buf[2 * (count - 1)]);
  EXPECT_EQ(buf[1], buf[2 * (count - 1) + 1]);
  // A wider stride leaves the bytes between points alone.
  std::vector<int32_t> wide(3 * 40, -1);
  count = 40;
  ASSERT_EQ(tmq_tile_CapsuleOutline(0, 0, 100, 0, 20, 5, 0, wide.data(), &count, 12), 0);
  EXPECT_EQ(wide[2], -1);
  EXPECT_EQ(wide[3], 0);
}

TEST(PlaneShapes, BoundsAndRectIntersection) {
  const TmqMapPoint3 pts[] = {{5, -3, 0}, {-2, 8, 0}, {7, 1, 0}};
  TmqMapRect r{};
  EXPECT_EQ(tmq_tile_ShapeBounds(pts, 3, &r), 0);
  EXPECT_EQ(r.xmin, -2);
  EXPECT_EQ(r.ymin, -3);
  EXPECT_EQ(r.xmax, 7);
  EXPECT_EQ(r.ymax, 8);
  EXPECT_EQ(tmq_tile_ShapeBounds(pts, 0, &r), -2);  // no points: nothing read
  struct Case {
    TmqMapRect a, b;
    int want;
    TmqMapRect out;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 10, 20, 20}, 1, {10, 10, 10, 10}},
      {{0, 0, 10, 10}, {5, -5, 20, 5}, 1, {5, 0, 10, 5}},
      {{0, 0, 10, 10}, {11, 0, 20, 10}, 0, {11, 0, 10, 10}},
  };
  for (const Case& k : cases) {
    TmqMapRect out{};
    EXPECT_EQ(tmq_tile_IntersectRects(&k.a, &k.b, &out), k.want);
    EXPECT_EQ(out.xmin, k.out.xmin);
    EXPECT_EQ(out.ymin, k.out.ymin);
    EXPECT_EQ(out.xmax, k.out.xmax);
    EXPECT_EQ(out.ymax, k.out.ymax);
  }
  TmqMapRect a{0, 0, 10, 10};
  EXPECT_EQ(tmq_tile_IntersectRects(&a, &cases[0].b, &a), 0);
  EXPECT_EQ(tmq_tile_IntersectRects(nullptr, &a, &r), 0);
}

TEST(PlaneShapes, AreaSignOfATriangle) {
  const TmqGlFloatPoint tri[] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  const TmqGlFloatPoint rev[] = {{0, 10, 0}, {10, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(tmq_gl_PolygonAreaSign(tri, 3), 1);
  EXPECT_EQ(tmq_gl_PolygonAreaSign(rev, 3), 0);
  EXPECT_EQ(tmq_gl_PolygonAreaSign(tri, 0), 1);
}

}  // namespace
