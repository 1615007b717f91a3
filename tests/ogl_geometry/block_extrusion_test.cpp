// The extrusion of a cell's buildings into block geometry, and the height
// scale of a block rising over its first frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tile/ogl/geometry/block_extrusion.h"
#include "tile/ogl/geometry/footprint_extrusion.h"
#include "tile/view/mercator.h"

namespace {

// A footprint record (layer-30 layout) of the ring's points, the last
// repeating the first, in cell units that the test's decoder takes as map units.
std::vector<uint8_t> Footprint(const std::vector<uint16_t>& ring, int16_t height, uint32_t extraBits = 0) {
  std::vector<uint8_t> r(static_cast<size_t>(kTmqFootprintPoints) + 2 * ring.size());
  const uint32_t word = static_cast<uint32_t>(ring.size() / 2) | extraBits;
  std::memcpy(r.data(), &word, 4);
  std::memcpy(r.data() + kTmqFootprintHeight, &height, 2);
  std::memcpy(r.data() + kTmqFootprintPoints, ring.data(), 2 * ring.size());
  return r;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> record, size_t bytes) {
  record.resize(record.size() - bytes);
  return record;
}

// A fan over the ring: what a triangulator gives a convex roof.
int32_t Fan(void*, const TmqGlFloatPoint*, int32_t count, int32_t first, uint16_t* out, int32_t room, uint16_t*,
            int32_t) {
  const int32_t n = 3 * (count - 2);
  if (n > room) return 0;
  for (int32_t i = 0; i + 2 < count; ++i) {
    out[3 * i] = static_cast<uint16_t>(first);
    out[3 * i + 1] = static_cast<uint16_t>(first + i + 1);
    out[3 * i + 2] = static_cast<uint16_t>(first + i + 2);
  }
  return n;
}

int32_t g_errors = 0;
void CountError(void*, int32_t) { ++g_errors; }

TmqBlockExtrusionEnv Env() {
  TmqBlockExtrusionEnv e;
  e.triangulate = &Fan;
  e.recordError = &CountError;
  // A cell of 100 x 100 map units at the origin: its centre (50, 50).
  e.cellRect[0] = 0, e.cellRect[1] = 0, e.cellRect[2] = 100, e.cellRect[3] = 100;
  return e;
}

TmqBlockGeometry Geometry(uint32_t bytes) {
  TmqBlockGeometry g;
  tmq_gl_SizeBlockGeometry(&g, bytes);
  return g;
}

// One square building of height 10, seen from above:
//
//   (10,40) +------+ (30,40)
//           |      |
//   (10,20) +------+ (30,20)
const std::vector<uint16_t> kSquare = {10, 20, 30, 20, 30, 40, 10, 40, 10, 20};

TEST(BlockExtrusion, OneSquareBuildingStandsOnItsBottomRing) {
  const TmqBlockExtrusionEnv env = Env();
  TmqBlockGeometry g = Geometry(44 * 100);
  ASSERT_EQ(g.capacity, 100);
  TmqBuildingBlockSlot p;
  const std::vector<uint8_t> f = Footprint(kSquare, 10);
  ASSERT_EQ(tmq_gl_ExtrudeBlockFeature(&env, &p, &g, ByteSpan(f.data(), f.size()), nullptr), 0);
  EXPECT_EQ(p.vertexCount, 8);
  EXPECT_EQ(p.roofCount, 6);
  EXPECT_EQ(p.wallACount, 12u);  // walls 0 and 2
  EXPECT_EQ(p.wallBCount, 12u);  // walls 1 and 3
  // The origin is the cell's centre; the vertices are relative to it.
  double cx = 0, cy = 0, x0 = 0, y0 = 0;
  tmq_tile_DegToWebMercator(50 / 3600000.0, 50 / 3600000.0, &cx, &cy);
  tmq_tile_DegToWebMercator(10 / 3600000.0, 20 / 3600000.0, &x0, &y0);
  EXPECT_TRUE((p.flags & kTmqBlockOriginSet) != 0);
  EXPECT_DOUBLE_EQ(p.originX, cx);
  EXPECT_DOUBLE_EQ(p.originY, cy);
  EXPECT_NEAR(g.vertices[0].x, x0 - cx, 1e-3);
  EXPECT_NEAR(g.vertices[0].y, y0 - cy, 1e-3);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(g.vertices[i].z, 0.0f) << i;       // bottom ring
    EXPECT_FLOAT_EQ(g.vertices[4 + i].z, 30.0f) << i;  // top ring at three times the height
  }
  // The roof is the top ring's; the first wall joins top 0, bottom 0 and bottom 1.
  for (int i = 0; i < 6; ++i) EXPECT_GE(g.roof[static_cast<size_t>(i)], 4) << i;
  const uint16_t wall0[6] = {4, 0, 1, 1, 5, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g.wallA[static_cast<size_t>(i)], wall0[i]) << i;
}

TEST(BlockExtrusion, WallsKeepTheTwoListsEven) {
  const TmqBlockExtrusionEnv env = Env();
  TmqBlockGeometry g = Geometry(44 * 100);
  TmqBuildingBlockSlot p;
  // A triangle (3 walls: A gets two, B one), then the square: the lists
  // differ, so it starts with list B.
  //
  //   (60,80)
  //     |\ .
  //     | \ .
  //   (60,60)--(80,60)
  const std::vector<uint8_t> tri = Footprint({60, 60, 80, 60, 60, 80, 60, 60}, 5);
  const std::vector<uint8_t> sq = Footprint(kSquare, 5);
  ASSERT_EQ(tmq_gl_ExtrudeBlockFeature(&env, &p, &g, ByteSpan(tri.data(), tri.size()), nullptr), 0);
  EXPECT_EQ(p.wallACount, 12u);
  EXPECT_EQ(p.wallBCount, 6u);
  ASSERT_EQ(tmq_gl_ExtrudeBlockFeature(&env, &p, &g, ByteSpan(sq.data(), sq.size()), nullptr), 0);
  EXPECT_EQ(p.wallACount, 24u);
  EXPECT_EQ(p.wallBCount, 18u);
  // The square's first wall (bottom vertices 6 and 7) went to list B.
  EXPECT_EQ(g.wallB[6], 6 + 4);
  EXPECT_EQ(g.wallB[7], 6);
  EXPECT_EQ(p.vertexCount, 6 + 8);
}

TEST(BlockExtrusion, TwoSquaresShareTheWallsOutAlike) {
  const TmqBlockExtrusionEnv env = Env();
  TmqBlockGeometry g = Geometry(44 * 100);
  TmqBuildingBlockSlot p;
  const std::vector<uint8_t> f = Footprint(kSquare, 10);
  for (int n = 0; n < 2; ++n)
    ASSERT_EQ(tmq_gl_ExtrudeBlockFeature(&env, &p, &g, ByteSpan(f.data(), f.size()), nullptr), 0);
  // The first square sends walls 0 and 2 to A, 1 and 3 to B; the lists are
  // then even, so the second starts with A again: its wall 0 is at A[12].
  EXPECT_EQ(p.wallACount, 24u);
  EXPECT_EQ(p.wallBCount, 24u);
  EXPECT_EQ(g.wallA[12], 8 + 4);
  EXPECT_EQ(g.wallA[13], 8);
}

TEST(BlockExtrusion, SkippedTooShortAndFullFootprints) {
  struct Case {
    const char* what;
    std::vector<uint8_t> footprint;
    uint32_t geometryBytes;
    int32_t result;
    bool stop;
    int32_t errors;
  };
  const Case cases[] = {
      {"no height", Footprint(kSquare, 0), 44 * 100, 0, false, 0},
      {"a level outside the window", Footprint(kSquare, 10, 15u << 16), 44 * 100, 0, false, 0},
      {"three points: recorded", Footprint({10, 20, 30, 20, 10, 20}, 10), 44 * 100, -3, false, 1},
      {"arrays full: the cell's query stops", Footprint(kSquare, 10), 44 * 4, -4, true, 1},
      {"points beyond the record", Cut(Footprint(kSquare, 10), 4), 44 * 100, -10, false, 0},
  };
  for (const Case& c : cases) {
    g_errors = 0;
    const TmqBlockExtrusionEnv env = Env();
    TmqBlockGeometry g = Geometry(c.geometryBytes);
    TmqBuildingBlockSlot p;
    bool stop = false;
    EXPECT_EQ(tmq_gl_ExtrudeBlockFeature(&env, &p, &g, ByteSpan(c.footprint.data(), c.footprint.size()), &stop),
              c.result)
        << c.what;
    EXPECT_EQ(stop, c.stop) << c.what;
    EXPECT_EQ(g_errors, c.errors) << c.what;
    EXPECT_EQ(p.vertexCount, 0) << c.what;
  }
}

// The slot's counts are fields of fixed width: a block never writes past its
// lists or counts past 16 bits, however many buildings its cell holds.
TEST(BlockExtrusion, FullListsAndCountsStopTheBlock) {
  struct Case {
    const char* what;
    uint16_t roofCount;
    uint32_t wallACount;
    int32_t result;
    uint16_t roofAfter;
  };
  const Case cases[] = {
      {"a roof count at its 16-bit limit: the building is dropped", 65533, 0, 0, 65533},
      {"wall list A without room for the walls: the cell's build stops", 0, 3 * 0x7FFF - 6, -4, 0},
  };
  for (const Case& c : cases) {
    g_errors = 0;
    const TmqBlockExtrusionEnv env = Env();
    TmqBlockGeometry g = Geometry(0x800000);
    TmqBuildingBlockSlot p;
    p.roofCount = c.roofCount;
    p.wallACount = c.wallACount;
    const std::vector<uint8_t> f = Footprint(kSquare, 10);
    bool stop = false;
    EXPECT_EQ(tmq_gl_ExtrudeBlockFeature(&env, &p, &g, ByteSpan(f.data(), f.size()), &stop), c.result) << c.what;
    EXPECT_EQ(p.roofCount, c.roofAfter) << c.what;
    EXPECT_EQ(p.vertexCount, 0) << c.what;
    EXPECT_EQ(p.wallACount, c.wallACount) << c.what;
  }
}

TEST(BlockExtrusion, ARoofThatDoesNotTriangulateDropsTheBuilding) {
  TmqBlockExtrusionEnv env = Env();
  env.triangulate = [](void*, const TmqGlFloatPoint*, int32_t, int32_t, uint16_t*, int32_t, uint16_t*, int32_t) {
    return 0;
  };
  TmqBlockGeometry g = Geometry(44 * 100);
  TmqBuildingBlockSlot p;
  const std::vector<uint8_t> f = Footprint(kSquare, 10);
  EXPECT_EQ(tmq_gl_ExtrudeBlockFeature(&env, &p, &g, ByteSpan(f.data(), f.size()), nullptr), 0);
  EXPECT_EQ(p.vertexCount, 0);
  EXPECT_EQ(p.wallACount + p.wallBCount, 0u);
}

TEST(BlockExtrusion, GeometryCapacityFromTheWorkArea) {
  EXPECT_EQ(Geometry(44 * 10 + 43).capacity, 10);
  const TmqBlockGeometry big = Geometry(0x800000);
  EXPECT_EQ(big.capacity, 0x7FFF);
  EXPECT_EQ(big.vertices.size(), 2u * 0x7FFF);
  EXPECT_EQ(big.roof.size(), 3u * 0x7FFF);
}

TEST(BlockHeightScale, ABlockRisesOverTenFrames) {
  TmqBuildingBlockSlot s;
  // Factor 100: the z of three times the height is scaled back by a third.
  for (int frame = 1; frame <= 9; ++frame) {
    bool grew = false;
    EXPECT_FLOAT_EQ(tmq_gl_BlockHeightScale(100, &s, &grew), frame * 0.1f / 3.0f) << frame;
    EXPECT_TRUE(grew) << frame;
  }
  bool grew = true;
  EXPECT_FLOAT_EQ(tmq_gl_BlockHeightScale(100, &s, &grew), 1.0f / 3.0f);
  EXPECT_FALSE(grew);
  EXPECT_EQ(s.Growth(), kTmqBlockFullGrowth);
}

TEST(BlockHeightScale, LowFactorsDrawFlat) {
  TmqBuildingBlockSlot s;
  s.SetGrowth(kTmqBlockFullGrowth);
  EXPECT_FLOAT_EQ(tmq_gl_BlockHeightScale(30, &s, nullptr), 1e-7f);
  EXPECT_FLOAT_EQ(tmq_gl_BlockHeightScale(31, &s, nullptr), 31.0f / 300.0f);
}

}  // namespace
