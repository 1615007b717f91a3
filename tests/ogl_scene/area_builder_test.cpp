// The area builder on area records: outlines cleaned, turned and cut at their
// crossings, with the triangles' total area checked against GEOS; degenerate,
// huge and refused records; floors, textures, walls and ground copies.
#include "tile/ogl/scene/area_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ogl_scene/area_rig.h"
#include "tile/draw/draw_settings.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/ogl/scene/line_records.h"

#ifdef NAVI_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

using area_rig::AreaRecord;
using area_rig::Rig;
using Points = std::vector<std::array<uint16_t, 2>>;

constexpr int32_t kPlainClass = 100;
constexpr int32_t kTexturedClass = 101;

// The area of the outline in square metres: by GEOS (made valid, so that a
// crossing outline counts each of its loops once) or, without GEOS, the given
// area in square cell units.
double ReferenceArea(const Rig& rig, const Points& pts, double cellUnits) {
#ifdef NAVI_HAVE_GEOS
  (void)cellUnits;
  GEOSContextHandle_t h = GEOS_init_r();
  const unsigned n = static_cast<unsigned>(pts.size());
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, n + 1, 2);
  for (unsigned i = 0; i <= n; ++i) {
    const auto m = rig.Metres(pts[i % n][0], pts[i % n][1]);
    GEOSCoordSeq_setXY_r(h, seq, i, m[0], m[1]);
  }
  GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
  GEOSGeometry* valid = GEOSMakeValid_r(h, polygon);
  double area = 0;
  GEOSArea_r(h, valid, &area);
  GEOSGeom_destroy_r(h, valid);
  GEOSGeom_destroy_r(h, polygon);
  GEOS_finish_r(h);
  return area;
#else
  const auto a = rig.Metres(0, 0), b = rig.Metres(1, 1);
  return cellUnits * (b[0] - a[0]) * (b[1] - a[1]);
#endif
}

TEST(AreaBuilder, OutlinesAreCleanedTurnedAndCutBeforeTheyAreFilled) {
  const struct {
    const char* what;
    Points pts;
    double cellUnits;  // the area without GEOS
    int rings;         // rings triangulated: vertices = points of the rings
    int32_t vertices;
  } cases[] = {
      {"open square", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 10000, 1, 4},
      {"closed square", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, 10000, 1, 4},
      {"closed triangle", {{0, 0}, {100, 0}, {0, 100}, {0, 0}}, 5000, 1, 3},
      {"collinear middle point", {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, 10000, 1, 4},
      {"repeated points", {{0, 0}, {0, 0}, {100, 0}, {100, 100}, {100, 100}, {0, 100}}, 10000, 1, 4},
      {"clockwise", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 10000, 1, 4},
      {"spike out and back", {{0, 0}, {100, 0}, {100, 50}, {150, 50}, {100, 50}, {100, 100}, {0, 100}}, 10000, 1, 4},
      {"concave L", {{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}}, 30000, 1, 6},
      {"figure eight", {{0, 0}, {100, 100}, {100, 0}, {0, 100}}, 5000, 2, 6},
      // A hole reaches an outline joined to the outer ring by a narrow channel.
      {"hole through a channel",
       {{0, 0},
        {300, 0},
        {300, 300},
        {151, 300},
        {151, 200},
        {200, 200},
        {200, 100},
        {100, 100},
        {100, 200},
        {150, 200},
        {150, 300},
        {0, 300}},
       79900,
       1,
       12},
  };
  for (const auto& c : cases) {
    Rig rig;
    ASSERT_EQ(rig.Build(kGlAreaRecordPlain, kPlainClass, AreaRecord(c.pts)), 0) << c.what;
    int clockwise = -1;
    const double area = rig.TriangleArea(&clockwise);
    EXPECT_NEAR(area, ReferenceArea(rig, c.pts, c.cellUnits), 1e-4 * area + 1e-3) << c.what;
    EXPECT_EQ(clockwise, 0) << c.what;
    EXPECT_EQ(rig.layer.vertexCount, c.vertices) << c.what;
    ASSERT_EQ(rig.layer.BatchCount(), 1) << c.what;
    EXPECT_EQ(rig.layer.batches[0].kind, kGlAreaBatchKind);
    EXPECT_EQ(rig.layer.batches[0].fillCount, 3 * (c.vertices - 2 * c.rings)) << c.what;
    // Every index refers to a vertex of the record, and bytes are counted.
    for (int32_t i = 0; i < rig.layer.batches[0].fillCount; ++i)
      EXPECT_LT(rig.layer.batches[0].fillList[i], static_cast<uint32_t>(rig.layer.vertexCount));
    EXPECT_EQ(rig.bytesUsed, 20u * rig.layer.vertexCount + 4u * rig.layer.batches[0].fillCount) << c.what;
    EXPECT_EQ(rig.layer.lowestLevel, 0);
    EXPECT_EQ(rig.layer.highestLevel, 0);
  }
  // A clockwise ring and its counter-clockwise twin give the same triangles.
  Rig ccw, cw;
  ASSERT_EQ(ccw.Build(kGlAreaRecordPlain, kPlainClass, AreaRecord({{0, 0}, {100, 0}, {100, 100}, {0, 100}})), 0);
  ASSERT_EQ(cw.Build(kGlAreaRecordPlain, kPlainClass, AreaRecord({{0, 0}, {0, 100}, {100, 100}, {100, 0}})), 0);
  ASSERT_EQ(ccw.layer.vertexCount, cw.layer.vertexCount);
  for (int32_t i = 0; i < ccw.layer.batches[0].fillCount; ++i) {
    const TmqGlVertex& a = ccw.layer.vertices[ccw.layer.batches[0].fillList[i]];
    const TmqGlVertex& b = cw.layer.vertices[cw.layer.batches[0].fillList[i]];
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
  }
}

// A record that adds nothing leaves the layer as it was, byte for byte.
void ExpectUnchanged(const Rig& rig, const TmqGlLayer& before, uint32_t usedBefore, const char* what) {
  EXPECT_EQ(std::memcmp(&rig.layer, &before, sizeof(before)), 0) << what;
  EXPECT_EQ(rig.bytesUsed, usedBefore) << what;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t bytes) {
  v.erase(v.end() - static_cast<std::ptrdiff_t>(bytes), v.end());
  return v;
}

TEST(AreaBuilder, DegenerateAndRefusedRecordsLeaveTheLayerAsItWas) {
  const struct {
    const char* what;
    int kind;
    std::vector<uint8_t> record;
    int32_t answer;
  } cases[] = {
      {"one point five times", kGlAreaRecordPlain, AreaRecord({{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}), 0},
      {"two points", kGlAreaRecordPlain, AreaRecord({{0, 0}, {100, 0}, {0, 0}, {100, 0}}), 0},
      {"collinear", kGlAreaRecordPlain, AreaRecord({{0, 0}, {50, 0}, {100, 0}, {0, 0}}), 0},
      {"no point", kGlAreaRecordPlain, AreaRecord({}), TMQ_GL_AREA_BAD},
      {"too many points", kGlAreaRecordPlain, AreaRecord(Points(2002, {1, 1})), TMQ_GL_LINE_TOO_MANY},
      {"points past the record", kGlAreaRecordPlain, Cut(AreaRecord({{0, 0}, {9, 0}, {9, 9}}), 2), TMQ_GL_AREA_BAD},
      {"short header", kGlAreaRecordFloor, {3, 0, 0, 0, 0, 0}, TMQ_GL_AREA_BAD},
      {"plus area without part 1", kGlAreaRecordPlus, area_rig::PlusRecord(3, 0), TMQ_GL_AREA_BAD},
  };
  for (const auto& c : cases) {
    Rig rig;
    // One area is there already.
    ASSERT_EQ(rig.Build(kGlAreaRecordPlain, kTexturedClass, AreaRecord({{0, 0}, {10, 0}, {10, 10}})), 0);
    const TmqGlLayer before = rig.layer;
    const uint32_t used = rig.bytesUsed;
    EXPECT_EQ(rig.Build(c.kind, kPlainClass, c.record), c.answer) << c.what;
    ExpectUnchanged(rig, before, used, c.what);
  }
  // Unknown kinds are bad records; line records go to the line builder (none here).
  Rig rig;
  EXPECT_EQ(rig.Build(7, kPlainClass, AreaRecord({{0, 0}, {10, 0}, {10, 10}})), TMQ_GL_AREA_BAD);
  EXPECT_EQ(rig.Build(kGlLineRecordPlain, kPlainClass, AreaRecord({{0, 0}, {10, 0}, {10, 10}})), 0);
  EXPECT_EQ(rig.layer.BatchCount(), 0);
}

Points Star(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> radius(2000.0, 9000.0);
  Points pts;
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n, r = radius(rng);
    pts.push_back({static_cast<uint16_t>(10000 + r * std::cos(a)), static_cast<uint16_t>(10000 + r * std::sin(a))});
  }
  return pts;
}

TEST(AreaBuilder, HugeOutlinesFillAndAFullBlockRefusesThem) {
  const Points star = Star(2001, 7);
  Rig rig(4u << 20);
  ASSERT_EQ(rig.Build(kGlAreaRecordPlain, kPlainClass, AreaRecord(star)), 0);
  int clockwise = -1;
  const double area = rig.TriangleArea(&clockwise);
  EXPECT_GT(rig.layer.vertexCount, 1900);
  EXPECT_EQ(clockwise, 0);
  EXPECT_NEAR(area, ReferenceArea(rig, star, 0), 1e-4 * area);

  // A block with room for the first area only: the second is refused whole.
  Rig small(80000);
  ASSERT_EQ(small.Build(kGlAreaRecordPlain, kPlainClass, AreaRecord(Star(1000, 3))), 0);
  const TmqGlLayer before = small.layer;
  const uint32_t used = small.bytesUsed;
  EXPECT_EQ(small.Build(kGlAreaRecordPlain, kTexturedClass, AreaRecord(Star(1800, 4))), TMQ_GL_LAYER_FULL);
  ExpectUnchanged(small, before, used, "full block");
  // A full batch table refuses a new batch.
  Rig tight;
  tight.layer.SetBatchCapacity(1);
  ASSERT_EQ(tight.Build(kGlAreaRecordPlain, kPlainClass, AreaRecord({{0, 0}, {10, 0}, {10, 10}})), 0);
  tight.styleIndex = 1;
  EXPECT_EQ(tight.Build(kGlAreaRecordPlain, kTexturedClass, AreaRecord({{0, 0}, {10, 0}, {10, 10}})),
            TMQ_GL_LAYER_FULL);
  EXPECT_EQ(tight.layer.BatchCount(), 1);
}

TEST(AreaBuilder, FloorsAreDrawnWithinTheRenderersFloorRange) {
  const Points square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  const uint32_t floors = (2u << 11) | (5u << 15);  // floors 2 to 4
  const struct {
    uint32_t floor;
    bool floorOnly;
    int16_t floorSwitch;
    uint32_t layerFlags, modeFlags;
    bool drawn;
  } cases[] = {
      {1, false, 1, floors, 0, false},      {2, false, 1, floors, 0, true},
      {4, false, 1, floors, 0, true},       {5, false, 1, floors, 0, false},
      {1, false, 0, floors, 0, true},       {3, true, 1, floors, 0, false},
      {3, true, 1, floors, 1u << 31, true}, {3, false, 1, floors | (1u << 8), 0, false},
  };
  for (const auto& c : cases) {
    Rig rig;
    ASSERT_EQ(tmq_tile_InitMapDrawing(rig.renderer.get()), 0);
    rig.renderer->mapDraw->layerFlags = c.layerFlags;
    rig.renderer->mapDraw->modeFlags = c.modeFlags;
    const uint32_t high = (c.floor << 16) | (c.floorOnly ? 1u << 20 : 0);
    const int rc =
        rig.Build(kGlAreaRecordFloor, kPlainClass, AreaRecord(square, kGlAreaRecordFloor, high, 0, c.floorSwitch));
    EXPECT_EQ(rc, c.drawn ? 0 : TMQ_GL_AREA_BAD) << c.floor;
    EXPECT_EQ(rig.layer.vertexCount, c.drawn ? 4 : 0) << c.floor;
    tmq_tile_FreeMapDrawing(rig.renderer.get());
  }
  // Kind-14 records of class 22 take the class style of their own class code.
  Rig rig;
  ASSERT_EQ(rig.Build(kGlAreaRecordFloor, 22, AreaRecord(square, kGlAreaRecordFloor, 0, kTexturedClass)), 0);
  EXPECT_EQ(rig.layer.batches[0].style, &rig.tables->fillStyles[1]);
  EXPECT_EQ(rig.layer.batches[0].kind, kGlTexturedAreaBatchKind);
}

TEST(AreaBuilder, TexturedAreasRepeatFromTheirReferencePoint) {
  Rig rig;
  rig.styleIndex = 1;  // 16 x 8 pixels at 0.5 m a pixel: 8 x 4 metres
  ASSERT_EQ(rig.Build(kGlAreaRecordPlain, kTexturedClass, AreaRecord({{10, 10}, {110, 10}, {110, 60}})), 0);
  ASSERT_EQ(rig.layer.BatchCount(), 1);
  EXPECT_EQ(rig.layer.batches[0].kind, kGlTexturedAreaBatchKind);
  const auto origin = rig.Metres(10, 10);
  for (int32_t i = 0; i < rig.layer.vertexCount; ++i) {
    const TmqGlVertex& v = rig.layer.vertices[i];
    EXPECT_NEAR(v.s / 65536.0, (v.x - origin[0]) / 8.0, 1e-3);
    EXPECT_NEAR(v.t / 65536.0, (v.y - origin[1]) / 4.0, 1e-3);
  }
  // Sizes that are not powers of two leave the area plain.
  Rig plain;
  plain.tables->fillStyles[1].value = (7u << 18) | (8u << 9) | 12u;
  plain.styleIndex = 1;
  ASSERT_EQ(plain.Build(kGlAreaRecordPlain, kTexturedClass, AreaRecord({{10, 10}, {110, 10}, {110, 60}})), 0);
  EXPECT_EQ(plain.layer.batches[0].kind, kGlAreaBatchKind);
  EXPECT_EQ(plain.layer.vertices[1].s, 0);
}

// A plus-block area of 4 corners at a height level, in map units.
std::vector<uint8_t> PlusSquare(int32_t level) {
  const int32_t s = 3600;  // about 111 m
  return area_rig::PlusPoints({{0, 0, level}, {s, 0, level}, {s, s, level}, {0, s, level}});
}

TEST(AreaBuilder, PlusAreasGetWallsLevelsAndGroundCopies) {
  // A platform (class 10) gets walls 0.5 m high all the way round.
  Rig rig(1u << 20, kGlGroupPlus);
  ASSERT_EQ(rig.Build(kGlAreaRecordPlus, 10, area_rig::PlusRecord(4, 0), PlusSquare(0)), 0);
  ASSERT_EQ(rig.layer.BatchCount(), 1);
  const TmqGlLayerBatch& b = rig.layer.batches[0];
  EXPECT_EQ(rig.layer.vertexCount, 4 + 10);  // the roof's corners, then the top and bottom of the wall
  EXPECT_EQ(b.fillCount, 6 + 24);
  EXPECT_FLOAT_EQ(rig.layer.vertices[4].z, 0.5f);
  EXPECT_FLOAT_EQ(rig.layer.vertices[9].z, 0.0f);
  EXPECT_FLOAT_EQ(rig.layer.vertices[0].z, 0.5f);  // the roof lies on the wall
  EXPECT_EQ(rig.bytesUsed, 20u * 14 + 4u * 30);
  // The wall's triangles stand upright and close the ring.
  int upright = 0;
  for (int32_t k = 0; k < 24; k += 3) {
    const TmqGlVertex& p = rig.layer.vertices[b.fillList[k]];
    const TmqGlVertex& q = rig.layer.vertices[b.fillList[k + 1]];
    const TmqGlVertex& s = rig.layer.vertices[b.fillList[k + 2]];
    if (p.z != q.z || q.z != s.z) ++upright;
  }
  EXPECT_EQ(upright, 8);
  // The outline store keeps the outline with its levels.
  TmqGlOutlineHeader h;
  std::memcpy(&h, rig.store.data(), sizeof(h));
  EXPECT_EQ(h.count, 5);

  // A raised island (class 3, type 6) at level 15: level-20 batch, a wall
  // 0.3 m high and, drawn level by level, a copy on the ground in group 1.
  Rig raised(1u << 20, kGlGroupPlus);
  raised.layer.state |= kGlLayerStencil;
  ASSERT_EQ(raised.Build(kGlAreaRecordPlus, 3, area_rig::PlusRecord(4, 6), PlusSquare(15)), 0);
  EXPECT_EQ(static_cast<int8_t>(raised.visit.scratch), 20);
  EXPECT_EQ(raised.layer.batches[0].level, 20);
  EXPECT_EQ(raised.layer.highestLevel, 20);
  EXPECT_EQ(raised.layer.groundCount, 6);
  EXPECT_EQ(raised.layer.levelGroupCount[1], 6u);
  for (int32_t i = 0; i < raised.layer.groundCount; ++i) {
    EXPECT_EQ(raised.layer.vertices[raised.layer.groundList[i]].z, 0.0f);
  }
  const float storey = 3.0f * 1.0f + 3.0f * 0.5f;  // level 15: one storey and a half
  EXPECT_FLOAT_EQ(raised.layer.vertices[0].z, storey + 0.3f);
  EXPECT_EQ(raised.layer.vertexCount, 4 + 4 + 10);
  // Levels above 100 are drawn at 100, their ground copy in the top level group.
  Rig top(1u << 20, kGlGroupPlus);
  top.layer.state |= kGlLayerStencil;
  ASSERT_EQ(top.Build(kGlAreaRecordPlus, 3, area_rig::PlusRecord(4, 6), PlusSquare(105)), 0);
  EXPECT_EQ(top.layer.batches[0].level, 100);
  EXPECT_EQ(top.layer.levelGroupCount[kGlLevelGroups - 1], 6u);
  // Without stencil layering there is no ground copy.
  Rig flat(1u << 20, kGlGroupPlus);
  ASSERT_EQ(flat.Build(kGlAreaRecordPlus, 3, area_rig::PlusRecord(4, 6), PlusSquare(15)), 0);
  EXPECT_EQ(flat.layer.groundCount, 0);
}

}  // namespace
