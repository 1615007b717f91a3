// Ear clipping of simple polygons: the cases of the clipping order, the
// failures, and random star-shaped and comb polygons whose triangles GEOS
// checks against the polygon (equal area, the union covers it, no overlap).
#include "tile/ogl/scene/triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "tile/render/frame_context.h"
#include "tile/renderer.h"

#ifdef NAVI_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

using Ring = std::vector<TmqGlFloatPoint>;

// The count is the function's return value: the number of indices written, or a failure code. The
// list keeps its full capacity, so after a success only the first count entries mean anything.
struct Result {
  int32_t count;
  std::vector<uint16_t> indices;
};

Result Triangulate(const Ring& ring, uint16_t base = 0, int32_t outCapacity = 3000, int32_t workCapacity = 1000) {
  Result r;
  // 0xFFFF marks slots that were never written, which the failure tests look for. At least one
  // slot is allocated even for a capacity of zero, while the function is still told the capacity
  // asked for.
  r.indices.assign(static_cast<size_t>(outCapacity > 0 ? outCapacity : 1), 0xFFFF);
  std::vector<int16_t> work(static_cast<size_t>(workCapacity > 0 ? workCapacity : 1));
  r.count = tmq_tile_TriangulatePolygon(ring.data(), static_cast<int32_t>(ring.size()), base, r.indices.data(),
                                        outCapacity, work.data(), workCapacity);
  return r;
}

// Counter-clockwise with y upwards. Swapping corners 1 and 3 gives the same square clockwise.
Ring Square() { return {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}; }

TEST(Triangulate, ClippingOrderAndCounts) {
  // Base 100 is added to each ring position, so 102, 100, 101 are vertices 2, 0, 1: the corner at
  // vertex 0 between its two neighbours.
  const Result triangle = Triangulate({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, 100);
  ASSERT_EQ(triangle.count, 3);
  EXPECT_EQ(triangle.indices[0], 102);
  EXPECT_EQ(triangle.indices[1], 100);
  EXPECT_EQ(triangle.indices[2], 101);
  EXPECT_EQ(Triangulate(Square()).count, 6);
  // A vertex in the middle of an edge waits until a neighbouring ear is gone.
  const Ring notched = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  // The straight vertex still counts: five vertices give three triangles, so nine indices.
  EXPECT_EQ(Triangulate(notched).count, 9);
  EXPECT_EQ(Triangulate({{0, 0, 0}, {1, 1, 0}}).count, 0);
}

TEST(Triangulate, Failures) {
  Ring clockwise = Square();
  std::swap(clockwise[1], clockwise[3]);
  EXPECT_EQ(Triangulate(clockwise).count, TMQ_TRIANGULATE_NOT_SIMPLE);
  // A work list as long as the polygon is too short, before anything is written.
  const Result tight = Triangulate(Square(), 0, 30, 4);
  EXPECT_EQ(tight.count, TMQ_TRIANGULATE_FULL);
  EXPECT_EQ(tight.indices[0], 0xFFFF);
  // An output for one triangle: the first stays, the second does not fit.
  const Result full = Triangulate(Square(), 0, 3);
  EXPECT_EQ(full.count, TMQ_TRIANGULATE_FULL);
  EXPECT_NE(full.indices[0], 0xFFFF);
  // Indices past 16 bits would point at the wrong vertices.
  EXPECT_EQ(Triangulate(Square(), 65534).count, TMQ_TRIANGULATE_FULL);
  // The four vertices take indices 65532 to 65535, the last being the largest a uint16_t holds.
  // Base 65534 would need 65537.
  EXPECT_EQ(Triangulate(Square(), 65532).count, 6);
}

TEST(Triangulate, ErrorsAreRecordedOnceInTheTileErrorRecord) {
  auto renderer = std::make_unique<TmqTileRenderer>();
  TmqTileContext context{};
  renderer->context = &context;
  Ring clockwise = Square();
  std::swap(clockwise[1], clockwise[3]);
  std::vector<uint16_t> out(30);
  std::vector<int16_t> work(10);
  EXPECT_EQ(tmq_tile_TriangulatePolygon(clockwise.data(), 4, 0, out.data(), 30, work.data(), 10, renderer.get()),
            TMQ_TRIANGULATE_NOT_SIMPLE);
  EXPECT_EQ(context.error.set, 1);
  EXPECT_EQ(context.error.code, -1);
  EXPECT_EQ(context.error.line, 129);
  EXPECT_STREQ(context.error.file, "tmq_tile_triangulate");
  // The first error stays.
  const Ring square = Square();
  // The return value still reports this call's own failure; just the record keeps the earlier one.
  EXPECT_EQ(tmq_tile_TriangulatePolygon(square.data(), 4, 0, out.data(), 30, work.data(), 4, renderer.get()),
            TMQ_TRIANGULATE_FULL);
  EXPECT_EQ(context.error.code, -1);
}

// Random star-shaped rings (counter-clockwise, simple) and combs with deep notches.
Ring Star(std::mt19937& rng, int n) {
  std::uniform_real_distribution<float> radius(20.0f, 100.0f);
  Ring ring;
  for (int i = 0; i < n; ++i) {
    // Equal steps of rising angle around (500, 300) with a positive radius keep the edges from
    // crossing. The uneven radii can make corners that bend inwards.
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    const float r = radius(rng);
    ring.push_back({500.0f + r * std::cos(a), 300.0f + r * std::sin(a), 0});
  }
  return ring;
}

// Runs along the bottom edge to the right, then back along the top, cutting a notch from x + 4 to
// x + 6 down to y = 5 in each tooth. This gives 6 * teeth + 2 vertices, 8 for one tooth. With more
// teeth, some vertices lie in the middle of straight edges.
Ring Comb(int teeth) {
  Ring ring = {{0, 0, 0}};
  for (int t = 0; t < teeth; ++t) {
    const float x = 10.0f * static_cast<float>(t);
    ring.push_back({x + 10, 0, 0});
  }
  for (int t = teeth - 1; t >= 0; --t) {
    const float x = 10.0f * static_cast<float>(t);
    ring.push_back({x + 10, 50, 0});
    ring.push_back({x + 6, 50, 0});
    ring.push_back({x + 6, 5, 0});
    ring.push_back({x + 4, 5, 0});
    ring.push_back({x + 4, 50, 0});
  }
  ring.push_back({0, 50, 0});
  return ring;
}

// Signed shoelace area, positive for a counter-clockwise ring. For the square the terms are 0,
// 100, 100 and 0, halved to 100. The products are taken in double so that float rounding does not
// build up.
double RingArea(const Ring& ring) {
  double a = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const TmqGlFloatPoint& p = ring[i];
    const TmqGlFloatPoint& q = ring[(i + 1) % ring.size()];
    a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  return a / 2;
}

#ifdef NAVI_HAVE_GEOS
// GEOS wants a closed ring, so the first point is repeated as point n + 1. The ring takes over the
// sequence and the polygon the ring, leaving the caller one geometry to destroy.
GEOSGeometry* Polygon(GEOSContextHandle_t h, const std::vector<TmqGlFloatPoint>& ring) {
  const unsigned n = static_cast<unsigned>(ring.size());
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, n + 1, 2);
  for (unsigned i = 0; i <= n; ++i) GEOSCoordSeq_setXY_r(h, seq, i, ring[i % n].x, ring[i % n].y);
  return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
}

void CheckWithGeos(const Ring& ring, const Result& r, const char* what) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSGeometry* polygon = Polygon(h, ring);
  ASSERT_EQ(GEOSisValid_r(h, polygon), 1) << what;
  double want = 0;
  GEOSArea_r(h, polygon, &want);
  std::vector<GEOSGeometry*> triangles;
  double sum = 0;
  for (int32_t i = 0; i < r.count; i += 3) {
    // Indices serve directly as ring positions, so the result must come from a call with base 0.
    const Ring t = {ring[r.indices[i]], ring[r.indices[i + 1]], ring[r.indices[i + 2]]};
    EXPECT_GT(RingArea(t), 0) << what << ": triangle " << i / 3 << " is not counter-clockwise";
    GEOSGeometry* g = Polygon(h, t);
    double a = 0;
    GEOSArea_r(h, g, &a);
    sum += a;
    triangles.push_back(g);
  }
  EXPECT_NEAR(sum, want, want * 1e-5) << what;
  // The collection takes ownership of the triangles; destroying it frees them too, so they are not
  // destroyed one by one.
  GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, triangles.data(),
                                                         static_cast<unsigned>(triangles.size()));
  GEOSGeometry* joined = GEOSUnaryUnion_r(h, collection);
  double joinedArea = 0;
  GEOSArea_r(h, joined, &joinedArea);
  // Equal sum and union areas: the triangles do not overlap.
  EXPECT_NEAR(joinedArea, sum, want * 1e-5) << what;
  // Matching areas alone would accept a triangle outside the polygon that makes up for a gap
  // inside. The symmetric difference counts both.
  GEOSGeometry* difference = GEOSSymDifference_r(h, joined, polygon);
  double missing = 0;
  GEOSArea_r(h, difference, &missing);
  EXPECT_LT(missing, want * 1e-5) << what;
  GEOSGeom_destroy_r(h, difference);
  GEOSGeom_destroy_r(h, joined);
  GEOSGeom_destroy_r(h, collection);
  GEOSGeom_destroy_r(h, polygon);
  GEOS_finish_r(h);
}
#endif

TEST(Triangulate, TrianglesCoverSimplePolygons) {
  // The fixed seed makes a failing ring repeatable. The stars share one generator, so changing a
  // size also changes the stars after it.
  std::mt19937 rng(14103);
  std::vector<Ring> rings;
  for (int n : {5, 8, 13, 40, 120}) rings.push_back(Star(rng, n));
  for (int teeth : {1, 3, 12}) rings.push_back(Comb(teeth));
  for (const Ring& ring : rings) {
    ASSERT_GT(RingArea(ring), 0);
    const Result r = Triangulate(ring);
    // A simple polygon of n vertices splits into n - 2 triangles: the one-tooth comb with 8
    // vertices gives 18 indices.
    ASSERT_EQ(r.count, 3 * (static_cast<int32_t>(ring.size()) - 2)) << ring.size() << " vertices";
    double sum = 0;
    for (int32_t i = 0; i < r.count; i += 3) {
      ASSERT_LT(r.indices[i], ring.size());
      // Areas are signed, so a clockwise triangle would lower the sum. This check also runs in
      // builds without GEOS.
      sum += RingArea({ring[r.indices[i]], ring[r.indices[i + 1]], ring[r.indices[i + 2]]});
    }
    EXPECT_NEAR(sum, RingArea(ring), RingArea(ring) * 1e-5);
#ifdef NAVI_HAVE_GEOS
    // The size only picks the label shown in failure messages.
    CheckWithGeos(ring, r, ring.size() > 60 ? "large ring" : "ring");
#endif
  }
}

}  // namespace
