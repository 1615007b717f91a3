// Index batches of a layer record in one block: where new batches start,
// the ordered search that keeps levels in drawing order, moving the lists
// below a batch when it grows, and the line-end set.
#include "tile/ogl/scene/layer_batches.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr int kBlockEntries = 256;
// Two distinct style records.
const int kStyleA = 0;
const int kStyleB = 0;

struct Layer {
  std::array<uint32_t, kBlockEntries> block{};
  std::array<TmqGlLayerBatch, 8> storage{};
  TmqGlLayer layer{};
  Layer(uint32_t group = kGlGroupRoads) {
    layer.batches = storage.data();
    layer.SetBatchCapacity(static_cast<int>(storage.size()));
    layer.SetGroup(group);
    storage[0].fillList = storage[0].borderList = End();
  }
  uint32_t* End() { return block.data() + kBlockEntries; }
  // Writes count indices value, value + 1, ... at the front of the batch's fill list.
  void Fill(int batch, int32_t count, uint32_t value) {
    tmq_gl_ReserveBatchIndices(&layer, batch, count, 0);
    TmqGlLayerBatch& b = layer.batches[batch];
    for (int32_t i = 0; i < count; ++i) b.fillList[i] = value + static_cast<uint32_t>(i);
    b.fillCount += count;
  }
  std::vector<uint32_t> FillOf(int batch) const {
    const TmqGlLayerBatch& b = layer.batches[batch];
    return std::vector<uint32_t>(b.fillList, b.fillList + b.fillCount);
  }
};

TEST(LayerBatches, NewBatchesStartBelowThePreviousOne) {
  Layer l;
  ASSERT_EQ(tmq_gl_AddLayerBatch(&l.layer, &kStyleA, 101, 0, 2, 1), 0);
  EXPECT_EQ(l.storage[0].fillList, l.End());
  EXPECT_EQ(l.storage[0].borderList, l.End());
  EXPECT_EQ(l.storage[0].capSplit, 0);
  EXPECT_EQ(l.storage[0].featureClass, 101);
  l.Fill(0, 5, 100);
  ASSERT_EQ(tmq_gl_AddLayerBatch(&l.layer, &kStyleB, 102, 10, 2, 0), 1);
  EXPECT_EQ(l.storage[1].fillList, l.storage[0].borderList);
  EXPECT_EQ(l.storage[1].fillList, l.End() - 5);
  EXPECT_EQ(l.storage[1].capSplit, kGlBatchNoBorder);
  EXPECT_EQ(l.layer.BatchCount(), 2);
  // A full table refuses.
  Layer small;
  small.layer.SetBatchCapacity(1);
  EXPECT_EQ(tmq_gl_AddLayerBatch(&small.layer, &kStyleA, 1, 0, 2, 0), 0);
  EXPECT_EQ(tmq_gl_AddLayerBatch(&small.layer, &kStyleA, 1, 0, 2, 0), TMQ_GL_BATCHES_FULL);
}

// Batch storage reused from an earlier build (a build request's copy) still
// holds that build's counts, buffers and textures: a batch added starts empty.
TEST(LayerBatches, AddedBatchForgetsWhatItsStorageHeldBefore) {
  Layer l;
  TmqGlImageSlot* const old = reinterpret_cast<TmqGlImageSlot*>(&l);
  for (TmqGlLayerBatch& b : l.storage) {
    b.fillCount = 900, b.borderCount = 40, b.fillBuffer = 7, b.borderBuffer = 8;
    b.fillTexture = b.borderTexture = old;
  }
  l.storage[0].fillList = l.storage[0].borderList = l.End();
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(tmq_gl_AddLayerBatch(&l.layer, &kStyleA, 1, 0, 2, 0), i);
    const TmqGlLayerBatch& b = l.storage[static_cast<size_t>(i)];
    EXPECT_EQ(b.fillCount, 0);
    EXPECT_EQ(b.borderCount, 0);
    EXPECT_EQ(b.fillBuffer, 0u);
    EXPECT_EQ(b.borderBuffer, 0u);
    EXPECT_EQ(b.fillTexture, nullptr);
    EXPECT_EQ(b.borderTexture, nullptr);
    EXPECT_EQ(b.fillList, l.End() - 3 * i) << i;
    l.Fill(i, 3, 10);
  }
  EXPECT_EQ(l.FillOf(0), (std::vector<uint32_t>{10, 11, 12}));
  EXPECT_EQ(l.storage[1].fillList, l.End() - 6);
}

TEST(LayerBatches, OrderedSearchKeepsLevelsInDrawingOrder) {
  Layer l;
  tmq_gl_AddLayerBatch(&l.layer, &kStyleA, 1, 0, 2, 0);
  tmq_gl_AddLayerBatch(&l.layer, &kStyleB, 1, 10, 2, 0);
  tmq_gl_AddLayerBatch(&l.layer, &kStyleB, 1, 0, 2, 0);
  // The third batch (level 0, another style) is met first and decides.
  EXPECT_EQ(tmq_gl_FindLayerBatch(&l.layer, &kStyleA, 0, 2, 1), -1);
  EXPECT_EQ(tmq_gl_FindLayerBatch(&l.layer, &kStyleB, 0, 2, 1), 2);
  // A higher wanted level passes over nothing but still meets the third batch.
  EXPECT_EQ(tmq_gl_FindLayerBatch(&l.layer, &kStyleB, 10, 2, 1), -1);
  // The plain search finds any match, the last first.
  EXPECT_EQ(tmq_gl_FindLayerBatch(&l.layer, &kStyleA, 0, 2, 0), 0);
  EXPECT_EQ(tmq_gl_FindLayerBatch(&l.layer, &kStyleB, 10, 2, 0), 1);
  EXPECT_EQ(tmq_gl_FindLayerBatch(&l.layer, &kStyleA, 0, 2 | 0x100, 0), 0);  // only the kind's low byte counts
  EXPECT_EQ(tmq_gl_FindLayerBatch(&l.layer, &kStyleA, 0, 4, 0), -1);
  // Unshared kinds and live layers always search plainly.
  Layer live(kGlGroupLive);
  tmq_gl_AddLayerBatch(&live.layer, &kStyleA, 1, 0, 2, 0);
  tmq_gl_AddLayerBatch(&live.layer, &kStyleB, 1, 0, 2, 0);
  EXPECT_EQ(tmq_gl_FindLayerBatch(&live.layer, &kStyleA, 0, 2, 1), 0);
}

TEST(LayerBatches, ReservingMovesTheListsBelowIntact) {
  Layer l;
  for (int i = 0; i < 3; ++i) tmq_gl_AddLayerBatch(&l.layer, i == 0 ? &kStyleA : &kStyleB, 1, 0, 2, 1);
  l.Fill(0, 4, 100);
  l.Fill(1, 3, 200);
  l.Fill(2, 2, 300);
  // Batch 1 gets a border list below its fill list.
  TmqGlLayerBatch& b1 = l.storage[1];
  tmq_gl_ReserveBatchIndices(&l.layer, 1, 1, 0);  // room, then move it into the border list
  b1.fillList += 1;
  b1.borderList = b1.fillList - 1;
  b1.borderList[0] = 250;
  b1.borderCount = 1;
  // Ground list below everything.
  l.layer.groundList = l.storage[2].borderList - 2;
  l.layer.groundList[0] = 7;
  l.layer.groundList[1] = 8;
  l.layer.groundCount = 2;
  const uint32_t* before1 = b1.fillList;
  const uint32_t* before2 = l.storage[2].fillList;
  const uint32_t* ground = l.layer.groundList;

  tmq_gl_ReserveBatchIndices(&l.layer, 0, 6, 3);
  EXPECT_EQ(l.storage[0].fillList, l.End() - 10);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(before1) - reinterpret_cast<const uint8_t*>(b1.fillList), 24);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(before2) - reinterpret_cast<const uint8_t*>(l.storage[2].fillList), 24);
  EXPECT_EQ(ground - l.layer.groundList, 9);
  EXPECT_EQ(l.FillOf(1), (std::vector<uint32_t>{200, 201, 202}));
  EXPECT_EQ(l.FillOf(2), (std::vector<uint32_t>{300, 301}));
  EXPECT_EQ(b1.borderList[0], 250u);
  EXPECT_EQ(b1.borderList + 1, b1.fillList);
  EXPECT_EQ(l.layer.groundList[0], 7u);
  EXPECT_EQ(l.layer.groundList[1], 8u);
  // The old indices of batch 0 follow the six new entries.
  EXPECT_EQ(l.storage[0].fillList[6], 100u);
  EXPECT_EQ(l.storage[0].fillList[9], 103u);
  // Three spare entries lie between the ground list and the last batch.
  EXPECT_EQ(l.storage[2].borderList - (l.layer.groundList + 2), 3);
}

TEST(LayerBatches, LineEndSet) {
  std::array<TmqGlLineEnd, 16> table{};
  int32_t count = 0;
  const int32_t point = 0x00120034, other = 0x00120035;
  EXPECT_EQ(tmq_gl_MarkLineEnd(&point, 3, table.data(), &count, 16), 1);
  EXPECT_EQ(tmq_gl_MarkLineEnd(&point, 3, table.data(), &count, 16), 0);
  EXPECT_EQ(tmq_gl_MarkLineEnd(&point, 4, table.data(), &count, 16), 1);  // another style: a new end
  EXPECT_EQ(tmq_gl_MarkLineEnd(&other, 3, table.data(), &count, 16), 1);
  EXPECT_EQ(count, 3);
  // Filling the set: every end goes in once; a full set answers new.
  for (int32_t p = 100; p < 113; ++p) EXPECT_EQ(tmq_gl_MarkLineEnd(&p, 3, table.data(), &count, 16), 1);
  EXPECT_EQ(count, 16);
  for (int32_t p = 100; p < 113; ++p) EXPECT_EQ(tmq_gl_MarkLineEnd(&p, 3, table.data(), &count, 16), 1);
  int32_t none = 0;
  EXPECT_EQ(tmq_gl_MarkLineEnd(&point, 3, nullptr, &none, 0), 1);
  EXPECT_EQ(tmq_gl_MarkLineEnd(&point, 3, nullptr, &none, 0), 1);
  // A fresh count clears what an earlier layer left in the table.
  count = 0;
  EXPECT_EQ(tmq_gl_MarkLineEnd(&point, 3, table.data(), &count, 16), 1);
  EXPECT_EQ(tmq_gl_MarkLineEnd(&point, 3, table.data(), &count, 16), 0);
}

}  // namespace
