// Distribution of line meshes over the batches of a layer record: bodies and
// caps at the upper level, the ramp's lower cap in the lower level's border
// list, the ground copies of raised lines, and refusals that change nothing.
// Every case also checks that the lists still tile the end of the block.
#include "tile/ogl/scene/line_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tile/ogl/scene/layer_batches.h"

namespace {

const int kRoad = 0;  // the batch style record

struct Layer {
  std::vector<uint8_t> block;
  std::array<TmqGlLayerBatch, 8> storage{};
  TmqGlLayer layer{};
  uint32_t bytesUsed = 0;
  int32_t endCapacity = 0, endCount = 0, styleIndex = 0;
  TmqGlBuildContext context{&bytesUsed, &layer, &endCapacity, &endCount, &styleIndex};

  explicit Layer(uint32_t size = 8192, bool stencil = false, int capacity = 8) : block(size) {
    layer.batches = storage.data();
    layer.SetBatchCapacity(capacity);
    layer.SetGroup(kGlGroupRoads);
    if (stencil) layer.state |= kGlLayerStencil;
    layer.poolBlock = block.data();
    layer.poolSize = size;
    layer.vertices = reinterpret_cast<TmqGlVertex*>(block.data());
    storage[0].fillList = storage[0].borderList = End();
  }
  uint32_t* End() { return reinterpret_cast<uint32_t*>(block.data() + block.size()); }

  // A line of 8 vertices at height 4.5: start cap (3 indices, vertices 0-1),
  // body (6), end cap (3, vertices 6-7), written behind the layer's vertices.
  std::array<uint16_t, 12> indices = {0, 1, 2, 2, 3, 4, 4, 5, 2, 5, 6, 7};
  TmqGlLineMesh Mesh() {
    for (int i = 0; i < 8; ++i)
      layer.vertices[layer.vertexCount + i] = {static_cast<float>(i), 1.0f, 4.5f, i * 65536, 0};
    return {8, 12, indices.data(), 3, 2, 3, 2};
  }
  int Add(int8_t upper, int8_t lower, int transition, bool border = true) {
    const TmqGlLineMesh m = Mesh();
    const TmqGlLineFeature f{&kRoad, 5, upper, lower, transition, 2, border, false};
    return tmq_gl_AddLineMeshToLayer(&context, &m, &f);
  }
  std::vector<uint32_t> Fill(int i) const {
    return {layer.batches[i].fillList, layer.batches[i].fillList + layer.batches[i].fillCount};
  }
  std::vector<uint32_t> Border(int i) const {
    return {layer.batches[i].borderList, layer.batches[i].borderList + layer.batches[i].borderCount};
  }
  // The lists lie back to back from the end of the block: batch 0 last, each
  // batch's border list right before its fill list, the ground list lowest.
  void ExpectTiled() {
    const uint32_t* next = End();
    for (int i = 0; i < layer.BatchCount(); ++i) {
      const TmqGlLayerBatch& b = layer.batches[i];
      EXPECT_EQ(b.fillList + b.fillCount, next) << "batch " << i;
      EXPECT_EQ(b.borderList + b.borderCount, b.fillList) << "batch " << i;
      next = b.borderList;
    }
    if (layer.groundCount > 0) {
      EXPECT_EQ(layer.groundList + layer.groundCount, next);
    }
  }
};

std::vector<uint32_t> Plus(std::vector<uint32_t> v, uint32_t base) {
  for (uint32_t& x : v) x += base;
  return v;
}

TEST(LineBuilder, RisingRoadPutsItsStartCapIntoTheLowerLevel) {
  Layer l;
  ASSERT_EQ(l.Add(20, 0, 1), 0);
  ASSERT_EQ(l.layer.BatchCount(), 2);
  const TmqGlLayerBatch& upper = l.storage[0];
  EXPECT_EQ(upper.level, 20);
  EXPECT_EQ(upper.capSplit, 3);
  EXPECT_EQ(l.Fill(0), (std::vector<uint32_t>{0, 1, 2, 2, 3, 4, 4, 5, 2, 5, 6, 7}));
  EXPECT_EQ(l.storage[1].level, 0);
  EXPECT_EQ(l.Border(1), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(l.storage[1].fillCount, 0);
  EXPECT_EQ(l.layer.vertexCount, 8);
  EXPECT_EQ(l.bytesUsed, 4u * (5 * 8 + 12 + 3));
  l.ExpectTiled();

  // The next road at level 20 meets the level-0 batch first: the ordered
  // search keeps the drawing order and opens a third batch.
  ASSERT_EQ(l.Add(20, 0, 1), 0);
  EXPECT_EQ(l.layer.BatchCount(), 3);
  EXPECT_EQ(l.storage[2].level, 20);
  EXPECT_EQ(l.Border(1), (std::vector<uint32_t>{8, 9, 10, 0, 1, 2}));
  l.ExpectTiled();
}

TEST(LineBuilder, RoadsJoiningABatchKeepTheirCapsInFront) {
  Layer l;
  ASSERT_EQ(l.Add(0, 0, 0), 0);   // batch 0: level 0
  ASSERT_EQ(l.Add(20, 0, 1), 0);  // batch 1: level 20, its start cap into batch 0's border list
  ASSERT_EQ(l.Add(20, 0, 1), 0);  // joins batch 1
  ASSERT_EQ(l.layer.BatchCount(), 2);
  EXPECT_EQ(l.storage[1].capSplit, 6);
  std::vector<uint32_t> want = {16, 17, 18, 8, 9, 10};
  for (uint32_t x : Plus({2, 3, 4, 4, 5, 2, 5, 6, 7}, 16)) want.push_back(x);
  for (uint32_t x : Plus({2, 3, 4, 4, 5, 2, 5, 6, 7}, 8)) want.push_back(x);
  EXPECT_EQ(l.Fill(1), want);
  EXPECT_EQ(l.Border(0), (std::vector<uint32_t>{16, 17, 18, 8, 9, 10}));
  EXPECT_EQ(l.Fill(0), (std::vector<uint32_t>{0, 1, 2, 2, 3, 4, 4, 5, 2, 5, 6, 7}));
  l.ExpectTiled();
}

TEST(LineBuilder, FallingRoadMovesItsEndCap) {
  Layer l;
  ASSERT_EQ(l.Add(20, 0, 2), 0);
  EXPECT_EQ(l.Fill(0), (std::vector<uint32_t>{5, 6, 7, 0, 1, 2, 2, 3, 4, 4, 5, 2}));
  EXPECT_EQ(l.Border(1), (std::vector<uint32_t>{5, 6, 7}));
  l.ExpectTiled();
}

TEST(LineBuilder, FlatAndBorderlessLinesStayInOneBatch) {
  Layer l;
  ASSERT_EQ(l.Add(0, 0, 0), 0);
  ASSERT_EQ(l.Add(20, 0, 1, false), 0);
  ASSERT_EQ(l.layer.BatchCount(), 2);
  EXPECT_EQ(l.storage[0].capSplit, 0);
  EXPECT_EQ(l.storage[1].capSplit, kGlBatchNoBorder);
  EXPECT_EQ(l.storage[1].borderCount, 0);
  EXPECT_EQ(l.Fill(1), Plus({0, 1, 2, 2, 3, 4, 4, 5, 2, 5, 6, 7}, 8));
  EXPECT_EQ(l.layer.groundCount, 0);  // no stencil layering: no ground copy
  l.ExpectTiled();
}

TEST(LineBuilder, RaisedRoadsGetGroundCopiesByLowerLevel) {
  Layer l(8192, true);
  ASSERT_EQ(l.Add(20, 0, 1), 0);
  // The start cap lies on the ground already: the other 9 indices and the 6
  // vertices behind the cap are copied at height 0, into level group 0.
  EXPECT_EQ(l.layer.vertexCount, 14);
  EXPECT_EQ(l.layer.groundCount, 9);
  EXPECT_EQ(l.layer.levelGroupCount[0], 9u);
  const std::vector<uint32_t> ground(l.layer.groundList, l.layer.groundList + 9);
  EXPECT_EQ(ground, Plus({0, 1, 2, 2, 3, 0, 3, 4, 5}, 8));
  for (int i = 8; i < 14; ++i) {
    EXPECT_FLOAT_EQ(l.layer.vertices[i].z, 0.0f);
    EXPECT_FLOAT_EQ(l.layer.vertices[i].x, static_cast<float>(i - 8 + 2));
  }
  EXPECT_FLOAT_EQ(l.layer.vertices[7].z, 4.5f);
  EXPECT_EQ(l.bytesUsed, 2u * 4u * (5 * 8 + 12 + 3));
  l.ExpectTiled();

  // A road from level 20 to 30 lies in group 1, before group 0 in the list.
  ASSERT_EQ(l.Add(30, 20, 1), 0);
  EXPECT_EQ(l.layer.levelGroupCount[1], 12u);
  EXPECT_EQ(l.layer.levelGroupStart[1], 0u);
  EXPECT_EQ(l.layer.levelGroupStart[0], 12u);
  EXPECT_EQ(l.layer.groundCount, 21);
  EXPECT_EQ(l.layer.groundList[12], 8u);  // group 0 kept its entries
  EXPECT_EQ(l.layer.groundList[0], 22u);  // the copy of the second road starts at vertex 14 + 8
  EXPECT_EQ(tmq_gl_GroundLevelGroup(20), 1);
  EXPECT_EQ(tmq_gl_GroundLevelGroup(10), 0);
  EXPECT_EQ(tmq_gl_GroundLevelGroup(100), 9);
  l.ExpectTiled();
}

TEST(LineBuilder, RefusalsLeaveTheLayerAsItWas) {
  // Room for the line, but not for its ground copy.
  Layer tight(4 * (5 * 8 + 12 + 3) + 40, true);
  EXPECT_EQ(tight.Add(20, 0, 1), TMQ_GL_LAYER_FULL);
  EXPECT_EQ(tight.layer.BatchCount(), 0);
  EXPECT_EQ(tight.layer.vertexCount, 0);
  EXPECT_EQ(tight.bytesUsed, 0u);
  // A batch table with room for the upper batch only.
  Layer one(8192, false, 1);
  EXPECT_EQ(one.Add(20, 0, 1), TMQ_GL_LAYER_FULL);
  EXPECT_EQ(one.layer.BatchCount(), 0);
  EXPECT_EQ(one.layer.vertexCount, 0);
  EXPECT_EQ(one.Add(0, 0, 0), 0);
  one.ExpectTiled();
}

TEST(LineBuilder, OutlinesKeepPointsHalfAWidthApart) {
  const TmqGlFloatPoint close[4] = {{0, 0, 0}, {0.5f, 0, 0}, {1.0f, 0, 0}, {1.2f, 0, 0}};
  TmqGlFloatPoint out[4];
  // All within half of a width of 4 of the first: the first and the last stay.
  ASSERT_EQ(tmq_gl_ThinOutlinePoints(close, 4, 4.0f, out), 2);
  EXPECT_FLOAT_EQ(out[1].x, 1.2f);
  const TmqGlFloatPoint spread[4] = {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {5, 0, 0}};
  ASSERT_EQ(tmq_gl_ThinOutlinePoints(spread, 4, 4.0f, out), 3);
  EXPECT_FLOAT_EQ(out[1].x, 2.0f);
  EXPECT_EQ(tmq_gl_ThinOutlinePoints(spread, 0, 4.0f, out), 0);
}

TEST(LineBuilder, LinesMeetingEndToEndShareTheirCap) {
  Layer l;
  l.endCapacity = 16;
  const int32_t a = 0x00100010, b = 0x00200020, c = 0x00300030;
  bool start = false, end = false;
  tmq_gl_MarkLineCaps(&l.context, &a, &b, 4, &start, &end);
  EXPECT_TRUE(start);
  EXPECT_TRUE(end);
  tmq_gl_MarkLineCaps(&l.context, &b, &c, 4, &start, &end);  // starts where the first ended
  EXPECT_FALSE(start);
  EXPECT_TRUE(end);
  tmq_gl_MarkLineCaps(&l.context, &b, &c, 5, &start, &end);  // another style caps its ends
  EXPECT_TRUE(start);
  EXPECT_TRUE(end);
  // Plus-block layers draw no caps.
  l.layer.SetGroup(kGlGroupPlus);
  tmq_gl_MarkLineCaps(&l.context, &a, &c, 9, &start, &end);
  EXPECT_FALSE(start);
  EXPECT_FALSE(end);
}

}  // namespace
