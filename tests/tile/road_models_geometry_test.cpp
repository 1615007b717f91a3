// Geometry of the route on the 3-D road models: offsets, intersections, slab
// outlines, fractions along polylines, screen boxes and the round cap.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "road_models_fixture.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/road_models/road_geometry.h"
#include "util/byte_io.h"

namespace {

using road_models::Fx;
using road_models::M;
using road_models::P;
using road_models::StateRig;

// Equals 16 steps of the 16.16 format, which leaves room for rounding in the offset.
constexpr double kTol = 1.0 / 4096;  // metres

TEST(RoadModelGeometry, OffsetPointsLieBesideTheSegment) {
  StateRig rig;
  // The segment from a to b gives only the direction; the point being moved need not lie on it.
  // Left is that direction turned a quarter counter-clockwise, so reversing the segment swaps the
  // sides. For the diagonal, 2 m x (-4, 3) / 5 = (-1.6, 1.2).
  const struct {
    const char* name;
    TmqScenePoint a, b;
    int32_t side;
    double x, y;  // offset of the point (10, 10) by 2 m
  } cases[] = {
      {"east left", P(0, 0), P(5, 0), kTmqSideLeft, 10, 12},
      {"east right", P(0, 0), P(5, 0), kTmqSideRight, 10, 8},
      {"west left", P(5, 0), P(0, 0), kTmqSideLeft, 10, 8},
      {"west right", P(5, 0), P(0, 0), kTmqSideRight, 10, 12},
      {"north left", P(0, 0), P(0, 5), kTmqSideLeft, 8, 10},
      {"north right", P(0, 0), P(0, 5), kTmqSideRight, 12, 10},
      {"south left", P(0, 5), P(0, 0), kTmqSideLeft, 12, 10},
      {"south right", P(0, 5), P(0, 0), kTmqSideRight, 8, 10},
      {"west, another side value is right", P(5, 0), P(0, 0), 2, 10, 12},
      {"south, another side value is right", P(0, 5), P(0, 0), 7, 8, 10},
      // Direction (3, 4) / 5: left (-4, 3) / 5, right (4, -3) / 5.
      {"diagonal left", P(0, 0), P(3, 4), kTmqSideLeft, 10 - 1.6, 10 + 1.2},
      {"diagonal right", P(0, 0), P(3, 4), kTmqSideRight, 10 + 1.6, 10 - 1.2},
      {"south-west left", P(3, 4), P(0, 0), kTmqSideLeft, 10 + 1.6, 10 - 1.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The height differs from the segment's 0, which shows that z is taken from the point itself.
    const TmqScenePoint p = P(10, 10, 7);
    TmqScenePoint out;
    ASSERT_EQ(tmq_gl_OffsetPoint(rig.S(), &c.a, &c.b, &p, Fx(2), c.side, &out), 0);
    EXPECT_NEAR(M(out.x), c.x, kTol);
    EXPECT_NEAR(M(out.y), c.y, kTol);
    EXPECT_EQ(out.z, p.z);
  }
}

TEST(RoadModelGeometry, LinesMeetOrAreRefusedAsParallel) {
  // The inputs are endless lines, not segments: (20, 0) is a valid meeting point although the
  // first pair ends at x = 10. An end of the second line close to a2 is returned as it is: (10.05,
  // 0.05) comes back, where the exact crossing would be near (9.99, 0).
  const struct {
    const char* name;
    TmqScenePoint a1, a2, b1, b2;
    int result;
    double x, y;
  } cases[] = {
      {"crossing", P(0, 0), P(10, 0, 3), P(5, -5), P(5, 5), 0, 5, 0},
      {"oblique", P(0, 0), P(10, 10, 3), P(0, 10), P(10, 0), 0, 5, 5},
      {"b1 on the first line", P(0, 0), P(10, 0, 3), P(20, 0), P(30, 5), 0, 20, 0},
      {"b2 on the first line", P(0, 0), P(10, 0, 3), P(30, 5), P(-20, 0), 0, -20, 0},
      {"b1 within 0.1 m of a2", P(0, 0), P(10, 0, 3), P(10.05, 0.05), P(20, 9), 0, 10.05, 0.05},
      {"parallel", P(0, 0), P(10, 0), P(0, 5), P(10, 5), -3, 0, 0},
      {"antiparallel", P(0, 3.6), P(10, 3.6), P(10, -3.6), P(0, -3.6), -3, 0, 0},
      // Long lines: their cross products pass 32 bits in 16.16 square metres.
      {"long crossing", P(-2000, -2000), P(2000, 2000, 3), P(-2000, 2000), P(2000, -2000), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case keeps an error recorded by a parallel case out of the next one's
    // checks.
    StateRig rig;
    TmqScenePoint out{};
    ASSERT_EQ(tmq_gl_GetXYIntersectPoint(rig.S(), &c.a1, &c.a2, &c.b1, &c.b2, &out), c.result);
    if (c.result != 0) {
      EXPECT_EQ(rig.ErrorSource(), "tmq_gl_Math");
      EXPECT_EQ(rig.ErrorFunction(), "tmq_gl_GetXYIntersectPoint");
      EXPECT_EQ(rig.S()->error.code, c.result);
      continue;
    }
    EXPECT_FALSE(rig.S()->error.set);
    EXPECT_NEAR(M(out.x), c.x, 0.01);
    EXPECT_NEAR(M(out.y), c.y, 0.01);
  }
}

struct Outline {
  std::vector<uint8_t> vertices;
  // Two records per route point, one for each side. The 0xEE fill makes bytes that the call leaves
  // alone recognisable.
  explicit Outline(size_t points) : vertices(2 * points * kVertexSize, 0xEE) {}
  TmqScenePoint At(int i) const {
    const uint8_t* v = vertices.data() + kVertexSize * i;
    return TmqScenePoint{rd_i32(v + kVertexX), rd_i32(v + kVertexY), rd_i32(v + kVertexZ)};
  }
};

TEST(RoadModelGeometry, OutlinesAreMitredAtHalfTheWidth) {
  // With a width of 2 m the outlines run 1 m either side. At a corner each outline takes the point
  // where its two shifted edges meet: the left turn at (10, 0) gives (9, 1) inside and (11, -1)
  // outside. The first and last points are only shifted sideways, so the ends are square and not
  // lengthened.
  const struct {
    const char* name;
    std::vector<TmqScenePoint> points;
    std::vector<std::pair<double, double>> expected;  // left outline, then right
  } cases[] = {
      {"two points", {P(0, 0), P(10, 0)}, {{0, 1}, {10, 1}, {0, -1}, {10, -1}}},
      {"three collinear points", {P(0, 0), P(5, 0), P(10, 0)}, {{0, 1}, {5, 1}, {10, 1}, {0, -1}, {5, -1}, {10, -1}}},
      {"left turn", {P(0, 0), P(10, 0), P(10, 10)}, {{0, 1}, {9, 1}, {9, 10}, {0, -1}, {11, -1}, {11, 10}}},
      {"four points", {P(0, 0), P(10, 0), P(10, 10), P(0, 10)},
       {{0, 1}, {9, 1}, {9, 9}, {0, 9}, {0, -1}, {11, -1}, {11, 11}, {0, 11}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StateRig rig;
    const int m = static_cast<int>(c.points.size());
    Outline out(c.points.size());
    ASSERT_EQ(tmq_gl_GetRoadPolygonPoint(rig.S(), c.points.data(), m, 2.0f, out.vertices.data()), 0);
    for (int i = 0; i < 2 * m; ++i) {
      EXPECT_NEAR(M(out.At(i).x), c.expected[i].first, 0.01) << i;
      EXPECT_NEAR(M(out.At(i).y), c.expected[i].second, 0.01) << i;
      // Records i and i + m are the left and right side of the same route point, so both carry its
      // height.
      EXPECT_EQ(out.At(i).z, c.points[i % m].z) << i;
      // Only the position of each 32-byte record is written.
      EXPECT_EQ(out.vertices[kVertexSize * i + kVertexNormalX], 0xEE);
    }
  }
}

TEST(RoadModelGeometry, OutlinesOfTooFewPointsOrATurnBackFail) {
  StateRig rig;
  Outline out(3);
  const TmqScenePoint one[] = {P(0, 0)};
  EXPECT_EQ(tmq_gl_GetRoadPolygonPoint(rig.S(), one, 1, 7.2f, out.vertices.data()), -3);
  EXPECT_EQ(rig.ErrorSource(), "tmq_gl_SuggestRoute");
  EXPECT_EQ(rig.ErrorFunction(), "tmq_gl_GetRoadPolygonPoint");
  // Without this the later check of the source could read the record of the first failure.
  rig.ClearError();
  // Turning straight back shifts the two edges to y = 3.6 and y = -3.6, which are antiparallel and
  // have no meeting point. The error record therefore names the intersection's source and not the
  // outline's.
  const TmqScenePoint back[] = {P(0, 0), P(10, 0), P(0, 0)};
  EXPECT_EQ(tmq_gl_GetRoadPolygonPoint(rig.S(), back, 3, 7.2f, out.vertices.data()), -3);
  EXPECT_EQ(rig.ErrorSource(), "tmq_gl_Math");
  EXPECT_NEAR(M(out.At(0).y), 3.6, 0.01);  // written before the failure
}

TEST(RoadModelGeometry, ScreenBoxesOverlapWithEdgesIncluded) {
  const TmqScreenBox16 a{10, 10, 20, 20};
  // A shared edge or corner counts as overlap: a box starting at 20 touches one ending at 20,
  // while one starting at 21 is clear of it. The loop asks in both orders, as the answer must not
  // depend on which box comes first.
  const struct {
    TmqScreenBox16 b;
    int overlap;
  } cases[] = {{{15, 15, 30, 30}, 1}, {{20, 20, 30, 30}, 1}, {{21, 10, 30, 20}, 0}, {{0, 0, 9, 30}, 0},
               {{12, 12, 13, 13}, 1}, {{0, 0, 40, 40}, 1},   {{10, 21, 20, 25}, 0}, {{10, 0, 20, 10}, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(tmq_gl_ScreenBoxesOverlap(&a, &c.b), c.overlap) << c.b.x0 << "," << c.b.y0;
    EXPECT_EQ(tmq_gl_ScreenBoxesOverlap(&c.b, &a), c.overlap);
  }
}

TEST(RoadModelGeometry, FractionOfAPolylineFromEitherEnd) {
  // Direction 1 measures from the first point and 0 from the last: x = 500 of 2000 is 0.25 or
  // 0.75. The distance beside the line does not count, and points beyond an end are held to the
  // range 0 to 1.
  const TmqMapPoint line[] = {{0, 0}, {1000, 0}, {2000, 0}};
  const struct {
    TmqMapPoint p;
    int32_t direction;
    float fraction;
  } cases[] = {
      {{1000, 300}, 1, 0.5f}, {{1000, -300}, 0, 0.5f}, {{0, 0}, 1, 0.0f},      {{0, 0}, 0, 1.0f},
      {{500, 40}, 1, 0.25f},  {{500, 40}, 0, 0.75f},   {{2500, 0}, 1, 1.0f},   {{-100, 5}, 0, 1.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(tmq_gl_PolylineFraction(line, 3, &c.p, c.direction), c.fraction) << c.p.x << " " << c.direction;
  const TmqMapPoint p{5, 5};
  // A line without a segment, or no line at all, gives -1, which cannot be mistaken for a
  // fraction.
  EXPECT_EQ(tmq_gl_PolylineFraction(line, 1, &p, 1), -1.0f);
  EXPECT_EQ(tmq_gl_PolylineFraction(nullptr, 3, &p, 1), -1.0f);
  // A line of zero length has nothing to divide by and reports 1.
  const TmqMapPoint still[] = {{7, 7}, {7, 7}};
  EXPECT_EQ(tmq_gl_PolylineFraction(still, 2, &p, 1), 1.0f);
  // Segments whose squared length passes 32 bits.
  const TmqMapPoint longLine[] = {{0, 0}, {100000, 0}, {200000, 0}};
  // One segment squared is 100000 x 100000 = 10^10, against about 4.3 x 10^9 for 32 bits.
  const TmqMapPoint mid{100000, 10};
  EXPECT_FLOAT_EQ(tmq_gl_PolylineFraction(longLine, 3, &mid, 1), 0.5f);
}

TEST(RoadModelGeometry, PointAtAFractionOfAScenePolyline) {
  StateRig rig;
  const TmqScenePoint line[] = {P(0, 0, 0), P(30, 40, 10), P(30, 90, 20)};  // 50 m + 50 m
  // Lengths are measured in x and y only, so the climb of 10 does not lengthen the 50 m segments.
  // A fraction of 0.25 is 25 m of 100, halfway along the first segment. The joint at 0.5 still
  // belongs to segment 0. Past 1 the last point is returned, with a total of 0.
  const struct {
    float fraction;
    int32_t segment;
    double x, y, z, total;
  } cases[] = {
      {0.0f, 0, 0, 0, 0, 100}, {0.25f, 0, 15, 20, 5, 100}, {0.5f, 0, 30, 40, 10, 100},
      {0.75f, 1, 30, 65, 15, 100}, {1.0f, 1, 30, 90, 20, 100}, {1.5f, 1, 30, 90, 20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    TmqScenePoint out{};
    // Starts at -1 so that the total of 0 expected for 1.5 shows a value really written.
    float total = -1;
    EXPECT_EQ(tmq_gl_PointAtFraction(&rig.engine, line, 3, c.fraction, &out, &total), c.segment);
    EXPECT_NEAR(M(out.x), c.x, 0.001);
    EXPECT_NEAR(M(out.y), c.y, 0.001);
    EXPECT_NEAR(M(out.z), c.z, 0.001);
    EXPECT_NEAR(total, c.total, 0.001);
  }
  TmqScenePoint out{};
  EXPECT_EQ(tmq_gl_PointAtFraction(&rig.engine, line, 1, 0.5f, &out, nullptr), -1);
  EXPECT_EQ(out.x, line[0].x);
}

TEST(RoadModelGeometry, PointAtAFractionBetweenTheEndsOfTheRange) {
  // Damaged map data: the two points as far apart as 32 bits allow.
  const TmqScenePoint line[] = {{INT32_MIN, 0, INT32_MAX}, {INT32_MAX, 0, INT32_MIN}};
  // The ends differ by 2^32 - 1, more than a 32-bit difference can hold. Half of that is
  // 2147483647.5, taken as 2147483648: added to INT32_MIN it gives 0, subtracted from INT32_MAX it
  // gives -1.
  const struct {
    float fraction;
    int32_t x, z;
  } cases[] = {{0.0f, INT32_MIN, INT32_MAX}, {0.5f, 0, -1}, {1.0f, INT32_MAX, INT32_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    TmqScenePoint out{};
    // Takes the unit factor directly, without an engine, and accepts a null total.
    EXPECT_EQ(tmq_gl_PointAtFractionUnit(1.0f / 65536, line, 2, c.fraction, &out, nullptr), 0);
    EXPECT_EQ(out.x, c.x);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, c.z);
  }
}

TEST(RoadModelGeometry, RoundCapOfSixteenPoints) {
  StateRig rig;
  TmqRoundCap cap;
  // The last radius is positive but comes to about 0.0007 of a fixed-point step, so it is refused
  // like zero.
  for (const float bad : {0.0f, -1.0f, 0.00000001f}) {
    rig.ClearError();
    EXPECT_EQ(tmq_gl_CreatePolyRound(rig.S(), &cap, bad), -3) << bad;
    EXPECT_EQ(rig.ErrorSource(), "tmq_gl_SuggestRoute");
    EXPECT_EQ(cap.valid, 0);
  }
  rig.ClearError();
  EXPECT_EQ(tmq_gl_CreatePolyRound(rig.S(), nullptr, 3.6f), -2);
  EXPECT_EQ(rig.S()->error.code, -2);
  ASSERT_EQ(tmq_gl_CreatePolyRound(rig.S(), &cap, 3.6f), 0);
  EXPECT_EQ(cap.valid, 1);
  EXPECT_FLOAT_EQ(cap.radius, 3.6f);
  for (int i = 0; i < kTmqRoundCapPoints; ++i) {
    // Steps are whole degrees, 360 / 16 cut to 22, so the last point stands at 330 and the closing
    // gap is 30 degrees wide.
    EXPECT_EQ(cap.angles[i], 22 * i);
    EXPECT_NEAR(std::hypot(M(cap.points[i].x), M(cap.points[i].y)), 3.6, 0.01) << i;
    EXPECT_EQ(cap.points[i].z, 0);
  }
  EXPECT_NEAR(M(cap.points[0].x), 3.6, 1e-4);
  EXPECT_EQ(cap.points[0].y, 0);
  EXPECT_NEAR(M(cap.points[4].x), 0.126, 0.005);  // 88 degrees
  EXPECT_NEAR(M(cap.points[4].y), 3.6, 0.005);
  EXPECT_EQ(cap.angles[15], 330);
  // A radius beyond the fixed-point range gives points at its ends, not wrapped ones.
  ASSERT_EQ(tmq_gl_CreatePolyRound(rig.S(), &cap, 1e30f), 0);
  EXPECT_EQ(cap.points[0].x, INT32_MAX);
  EXPECT_EQ(cap.points[0].y, 0);
  EXPECT_EQ(cap.points[4].y, INT32_MAX);
  EXPECT_EQ(cap.points[8].x, INT32_MIN);  // 176 degrees
}

// Nearly parallel lines can meet far beyond the 16.16 range: the point is held
// at its ends, on the side where it lies.
TEST(RoadModelGeometry, AFarIntersectionIsHeldInRange) {
  StateRig rig;
  const TmqScenePoint a1 = P(0, 0), a2 = P(10, 0, 3);
  // The second line drops or climbs 0.0002 m in 10 m from a height of 1 m, so it reaches y = 0
  // about 50,000 m to the right or left. The 16.16 format ends near 32,768 m, so x has to be held
  // at the limit with the correct sign; a wrapped value would put the point on the wrong side.
  for (const double rise : {0.9998, 1.0002}) {
    SCOPED_TRACE(rise);
    const TmqScenePoint b1 = P(0, 1), b2 = P(10, rise);
    TmqScenePoint out{};
    ASSERT_EQ(tmq_gl_GetXYIntersectPoint(rig.S(), &a1, &a2, &b1, &b2, &out), 0);
    EXPECT_EQ(out.x, rise < 1 ? INT32_MAX : INT32_MIN) << "about 50 km away";
    EXPECT_EQ(out.y, 0);
  }
}

}  // namespace
