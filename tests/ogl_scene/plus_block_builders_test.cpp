// The plus-block dispatcher and the point quads: style keys, the records that
// are left out, the builder each group kind reaches, and squares turned by
// their heading at the level the walk left.
#include "tile/ogl/scene/plus_block_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ogl_scene/area_rig.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/ogl/scene/line_records.h"

namespace {

using area_rig::PlusPoints;
using area_rig::PlusRecord;
using area_rig::Rig;

int g_lines = 0;
int32_t g_lineStyle = -1;
int Lines(TmqTileFeatureQuery* visit, TmqTileRenderer*, TmqDalCell*) {
  ++g_lines;
  g_lineStyle = *static_cast<TmqGlBuildContext*>(visit->userData)->styleIndex;
  return 0;
}
const TmqGlSceneOps kOps = {nullptr, nullptr, nullptr, nullptr, nullptr, &Lines};

// Part 2 of a road (widths, angles, levels, entry word) or of a point object
// (heading at byte 16, sub-class at 18).
std::vector<uint8_t> RoadPart2(int32_t startWidth, int32_t endWidth) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.i32(startWidth), w.i32(endWidth), w.i32(0), w.u32(0), w.u32(0);
  return out;
}
std::vector<uint8_t> PointPart2(int16_t heading, uint16_t subClass) {
  std::vector<uint8_t> out(20, 0);
  wr_i16(out.data() + 16, heading);
  wr_u16(out.data() + 18, subClass);
  return out;
}

struct PlusRig : Rig {
  PlusRig() : Rig(1u << 20, kGlGroupPlus) {
    renderer->glScene.ops = &kOps;
    g_lines = 0;
    g_lineStyle = -1;
    // Drawing rules and class entries of plus-block keys.
    tables->rules[0].classValue = 0x12345;
    tables->rules[1].classValue = 0x50000;
    tables->ruleCount = 2;
    tables->classes[0].classValue = 1;
    tables->classes[1].classValue = 6u | 0x40000u | (77u << 7);
    tables->classes[2].classValue = 7u | 0x40000u;
    tables->classCount = 3;
    tables->classStyles[3] = {3u | 0x40000u | (6u << 7), 0, 0};
    tables->classStyleCount = 4;
  }
  int Plus(int kind, int32_t cls, const std::vector<uint8_t>& record, const std::vector<uint8_t>& part1,
           const std::vector<uint8_t>& part2 = {}) {
    return Build(kind, cls, record, part1, part2, &tmq_gl_BuildPlusFeature);
  }
};

const std::vector<uint8_t> kOnePoint = PlusPoints({{3600, 7200, 0}});
const std::vector<uint8_t> kSquare = PlusPoints({{0, 0, 0}, {3600, 0, 0}, {3600, 3600, 0}, {0, 3600, 0}});

TEST(PlusBlocks, StyleKeysAndTheBuilderOfEachKind) {
  EXPECT_EQ(tmq_gl_PlusStyleKey(1, 5, nullptr, 0), 0x50000u);
  EXPECT_EQ(tmq_gl_PlusStyleKey(3, 6, nullptr, 0), 3u | 0x40000u | (6u << 7));
  const std::vector<uint8_t> point = PointPart2(0, 77);
  EXPECT_EQ(tmq_gl_PlusStyleKey(6, 0, point.data(), 20), 6u | 0x40000u | (77u << 7));
  std::vector<uint8_t> sign(20, 0);
  wr_u32(sign.data() + 16, 5);
  EXPECT_EQ(tmq_gl_PlusStyleKey(11, 0, sign.data(), 20), 11u | 0x40000u | (5u << 7));
  EXPECT_EQ(tmq_gl_PlusStyleKey(7, 9, nullptr, 0), 7u | 0x40000u);

  // Roads: widths above 0 reach the line builder with the rule of key 0x50000.
  PlusRig road;
  EXPECT_EQ(road.Plus(kGlPlusRoad, 1, PlusRecord(2, 5), kOnePoint, RoadPart2(300, 300)), 0);
  EXPECT_EQ(g_lines, 1);
  EXPECT_EQ(g_lineStyle, 1);
  // Left out: no part 2, a width of 0, record code 11010401.
  EXPECT_EQ(road.Plus(kGlPlusRoad, 1, PlusRecord(2, 5), kOnePoint), 0);
  EXPECT_EQ(road.Plus(kGlPlusRoad, 1, PlusRecord(2, 5), kOnePoint, RoadPart2(300, 0)), 0);
  EXPECT_EQ(road.Plus(kGlPlusRoad, 1, PlusRecord(2, 11010401), kOnePoint, RoadPart2(300, 300)), 0);
  EXPECT_EQ(g_lines, 1);
  // A road class whose key has no exact rule, and a point without part 2.
  EXPECT_EQ(road.Plus(kGlPlusRoad, 2, PlusRecord(2, 5), kOnePoint), TMQ_GL_PLUS_NO_STYLE);
  EXPECT_EQ(road.Plus(kGlPlusPoint, 6, PlusRecord(1, 0), kOnePoint), 0);
  EXPECT_EQ(road.Plus(kGlPlusRoad, 1, PlusRecord(0, 5), kOnePoint, RoadPart2(300, 300)), 0);  // no points
  EXPECT_EQ(road.layer.BatchCount(), 0);

  // Areas find their class style by key and are built by the area builder.
  PlusRig area;
  EXPECT_EQ(area.Plus(kGlPlusArea, 3, PlusRecord(4, 6), kSquare), 0);
  EXPECT_EQ(area.styleIndex, 3);
  EXPECT_EQ(area.layer.vertexCount, 4 + 10);  // the roof and a 0.3 m wall
  EXPECT_EQ(area.Plus(kGlPlusArea, 3, PlusRecord(4, 7), kSquare), TMQ_GL_PLUS_NO_STYLE);
  EXPECT_EQ(area.Plus(40, 7, PlusRecord(4, 7), kSquare), TMQ_GL_PLUS_NO_STYLE);
}

TEST(PlusBlocks, PointObjectsAreSquaresTurnedByTheirHeading) {
  PlusRig rig;
  ASSERT_EQ(rig.Plus(kGlPlusPoint, 6, PlusRecord(1, 0), kOnePoint, PointPart2(90, 77)), 0);
  ASSERT_EQ(rig.layer.BatchCount(), 1);
  const TmqGlLayerBatch& b = rig.layer.batches[0];
  EXPECT_EQ(b.kind, kGlBatchPointQuad);
  EXPECT_EQ(b.style, &rig.tables->classes[1]);
  EXPECT_EQ(b.level, 0);
  EXPECT_EQ(b.fillCount, 6);
  EXPECT_EQ(rig.layer.vertexCount, 4);
  EXPECT_EQ(rig.bytesUsed, kGlPointQuadBytes);
  // Centred on the point, 3 m wide, turned a quarter: the first side runs east-west.
  const auto centre = rig.Metres(100, 200);  // 3600 and 7200 map units are cell units 100 and 200
  const TmqGlVertex* v = rig.layer.vertices;
  const float want[4][2] = {{-1.5f, -1.5f}, {1.5f, -1.5f}, {1.5f, 1.5f}, {-1.5f, 1.5f}};
  const int32_t st[4][2] = {{0, 65536}, {65536, 65536}, {65536, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(v[i].x - centre[0], want[i][0], 1e-2) << i;
    EXPECT_NEAR(v[i].y - centre[1], want[i][1], 1e-2) << i;
    EXPECT_EQ(v[i].s, st[i][0]);
    EXPECT_EQ(v[i].t, st[i][1]);
  }
  const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.fillList[i], quad[i]);
  // Without a heading the first side runs north-south.
  PlusRig plain;
  ASSERT_EQ(plain.Plus(kGlPlusPoint, 6, PlusRecord(1, 0), kOnePoint, PointPart2(0, 77)), 0);
  EXPECT_NEAR(plain.layer.vertices[0].x - centre[0], -1.5f, 1e-2);
  EXPECT_NEAR(plain.layer.vertices[0].y - centre[1], 1.5f, 1e-2);
  EXPECT_NEAR(plain.layer.vertices[1].y - centre[1], -1.5f, 1e-2);
}

TEST(PlusBlocks, PointsTakeTheLevelTheWalkLeftAndRefuseWhenFull) {
  // A raised area of level 20 first: the point after it goes into a level-20 batch.
  PlusRig rig;
  ASSERT_EQ(rig.Plus(kGlPlusArea, 3, PlusRecord(3, 6), PlusPoints({{0, 0, 20}, {3600, 0, 20}, {3600, 3600, 20}})), 0);
  ASSERT_EQ(rig.Plus(kGlPlusPoint, 7, PlusRecord(1, 0), kOnePoint), 0);
  ASSERT_EQ(rig.layer.BatchCount(), 2);
  EXPECT_EQ(rig.layer.batches[1].level, 20);
  // Met first in the walk: level 0.
  PlusRig first;
  ASSERT_EQ(first.Plus(kGlPlusPoint, 7, PlusRecord(1, 0), kOnePoint), 0);
  EXPECT_EQ(first.layer.batches[0].level, 0);
  // Fewer than 104 bytes left: -7 and nothing written.
  PlusRig full;
  full.bytesUsed = full.layer.poolSize - 100;
  const TmqGlLayer before = full.layer;
  EXPECT_EQ(full.Plus(kGlPlusPoint, 7, PlusRecord(1, 0), kOnePoint), TMQ_GL_LAYER_FULL);
  EXPECT_EQ(std::memcmp(&full.layer, &before, sizeof(before)), 0);
  // Bad records.
  EXPECT_EQ(full.Plus(kGlPlusPoint, 7, PlusRecord(3000, 0), kOnePoint), TMQ_GL_LINE_TOO_MANY);
  EXPECT_EQ(full.Plus(kGlPlusPoint, 7, PlusRecord(1, 0), {}), TMQ_GL_LINE_BAD);
  EXPECT_EQ(tmq_gl_BuildPointQuad(&full.visit, full.renderer.get(), &full.cell), TMQ_GL_LINE_BAD);
}

}  // namespace
