// GL layer records: clearing and copying with their batch storage, the
// acquisition of records for the cells of a view (reuse of the least recently
// drawn, stale live-road records), and upload and deletion of their buffer
// objects on a real GL context.
#include "tile/ogl/scene/layer_records.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "ogl/fake_gl.h"
#include "ogl/gl_rig.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/render/frame_context.h"

namespace {

struct Records {
  static constexpr int kCount = 4;
  std::array<TmqGlLayer, kCount> records{};
  std::array<std::array<TmqGlLayerBatch, 8>, kCount> storage{};
  Records() {
    for (int i = 0; i < kCount; ++i) {
      records[i].batches = storage[i].data();
      records[i].SetBatchCapacity(8);
    }
  }
};

TEST(LayerRecords, ClearKeepsTheBatchStorage) {
  Records r;
  TmqGlLayer& l = r.records[0];
  l.key = 77;
  l.vertexCount = 5;
  l.SetBatchCount(2);
  r.storage[0][1].fillCount = 9;
  EXPECT_EQ(tmq_gl_ClearLayerRecord(&l), 8);
  EXPECT_EQ(l.key, 0u);
  EXPECT_EQ(l.vertexCount, 0);
  EXPECT_EQ(l.BatchCount(), 0);
  EXPECT_EQ(l.BatchCapacity(), 8);
  EXPECT_EQ(l.batches, r.storage[0].data());
  EXPECT_EQ(r.storage[0][1].fillCount, 0);
  // Without storage nothing but the record is touched.
  TmqGlLayer bare{};
  bare.key = 3;
  EXPECT_EQ(tmq_gl_ClearLayerRecord(&bare), 0);
  EXPECT_EQ(bare.key, 0u);
}

TEST(LayerRecords, CopyTakesAtMostTheTargetsCapacity) {
  Records r;
  TmqGlLayer& source = r.records[0];
  source.key = 12;
  source.scale = 5000;
  source.SetBatchCount(6);
  for (int i = 0; i < 6; ++i) r.storage[0][i].fillCount = 10 + i;
  std::array<TmqGlLayerBatch, 4> small{};
  TmqGlLayer target{};
  target.batches = small.data();
  target.SetBatchCapacity(4);
  tmq_gl_CopyLayerRecord(&target, &source);
  EXPECT_EQ(target.key, 12u);
  EXPECT_EQ(target.scale, 5000);
  EXPECT_EQ(target.batches, small.data());
  EXPECT_EQ(target.BatchCapacity(), 4);
  EXPECT_EQ(target.BatchCount(), 4);
  EXPECT_EQ(small[3].fillCount, 13);
}

struct AcquireRig {
  fake_gl::FakeGl gl{6};
  TmqTileContext tile{};
  Records r;
  AcquireRig() {
    gl.renderer->context = &tile;
    tile.refreshAge = 300;
    tile.clock = 10000;
    gl.S()->display.mapScale = 5000;
    gl.S()->display.worldUnitsPerPixel[0] = 1.25f;
    gl.S()->display.worldUnitsPerPixel[1] = 1.5f;
  }
  int Acquire(uint32_t key, uint32_t group = kGlGroupRoads) {
    return tmq_gl_AcquireLayerRecord(gl.renderer.get(), gl.c, gl.S(), r.records.data(), Records::kCount, key, group);
  }
};

TEST(LayerRecords, AcquireFindsAssignsAndReuses) {
  AcquireRig a;
  ASSERT_EQ(a.Acquire(501), 0);
  TmqGlLayer& first = a.r.records[0];
  EXPECT_EQ(first.key, 501u);
  EXPECT_EQ(first.scale, 5000);
  EXPECT_EQ(first.Group(), kGlGroupRoads);
  EXPECT_NE(first.state & kGlLayerWanted, 0u);
  EXPECT_EQ(first.lowestLevel, 100);
  EXPECT_EQ(first.highestLevel, -100);
  EXPECT_DOUBLE_EQ(first.resolutionX, 1.25);
  EXPECT_DOUBLE_EQ(first.resolutionY, 1.5);
  // Present and ready: only the wanted bit.
  first.state = (first.state | kGlLayerReady) & ~kGlLayerWanted;
  first.vertexCount = 33;
  ASSERT_EQ(a.Acquire(501), 0);
  EXPECT_EQ(first.vertexCount, 33);
  EXPECT_NE(first.state & kGlLayerWanted, 0u);
  // Another scale is another record.
  a.gl.S()->display.mapScale = 10000;
  ASSERT_EQ(a.Acquire(501), 0);
  EXPECT_EQ(a.r.records[1].key, 501u);
  EXPECT_EQ(a.r.records[1].scale, 10000);
  ASSERT_EQ(a.Acquire(502), 0);
  ASSERT_EQ(a.Acquire(503), 0);
  // All four wanted: nothing can be assigned and nothing changes.
  EXPECT_EQ(a.Acquire(504), -1);
  for (const TmqGlLayer& l : a.r.records) EXPECT_NE(l.key, 504u);
  // Unwanted records with equal drawn stamps: the first is reused.
  for (TmqGlLayer& l : a.r.records) {
    l.state &= ~kGlLayerWanted;
    l.drawnStamp = 40;
  }
  a.r.records[0].drawnStamp = 41;
  ASSERT_EQ(a.Acquire(504), 0);
  EXPECT_EQ(a.r.records[1].key, 504u);
  EXPECT_EQ(a.r.records[1].vertexCount, 0);
}

TEST(LayerRecords, TiltedViewKeepsItsOwnMeshesThroughPitchChanges) {
  // Cell 501 at one scale: the flat view's mesh, then the tilted view's own;
  // a steeper pitch (coarser ground under the centre) keeps the tilted mesh.
  AcquireRig a;
  ASSERT_EQ(a.Acquire(501), 0);
  a.r.records[0].state = (a.r.records[0].state | kGlLayerReady) & ~kGlLayerWanted;
  a.gl.S()->display.projectionKind = 2;
  a.gl.S()->display.worldUnitsPerPixel[0] = 2.0f;
  ASSERT_EQ(a.Acquire(501), 0);
  TmqGlLayer& tilted = a.r.records[1];
  EXPECT_EQ(tilted.key, 501u);
  EXPECT_NE(tilted.state & kGlLayerTilted, 0u);
  EXPECT_DOUBLE_EQ(tilted.resolutionX, 2.0);
  EXPECT_EQ(a.r.records[0].state & kGlLayerTilted, 0u);
  tilted.state = (tilted.state | kGlLayerReady) & ~kGlLayerWanted;
  tilted.vertexCount = 12;
  a.gl.S()->display.worldUnitsPerPixel[0] = 3.5f;
  ASSERT_EQ(a.Acquire(501), 0);
  EXPECT_EQ(a.r.records[2].key, 0u);
  EXPECT_NE(tilted.state & kGlLayerWanted, 0u);
  EXPECT_EQ(tilted.vertexCount, 12);
  EXPECT_DOUBLE_EQ(tilted.resolutionX, 2.0);
  // Flat again: the flat mesh, still there.
  a.gl.S()->display.projectionKind = 0;
  ASSERT_EQ(a.Acquire(501), 0);
  EXPECT_NE(a.r.records[0].state & kGlLayerWanted, 0u);
  EXPECT_EQ(a.r.records[2].key, 0u);
}

TEST(LayerRecords, StaleLiveRecordStaysWhileASecondIsAssigned) {
  AcquireRig a;
  ASSERT_EQ(a.Acquire(900, kGlGroupLive), 0);
  TmqGlLayer& live = a.r.records[0];
  live.state |= kGlLayerReady;
  live.timeStamp = 10000 - 200;  // younger than the expiry age
  ASSERT_EQ(a.Acquire(900, kGlGroupLive), 0);
  EXPECT_EQ(a.r.records[1].key, 0u);
  live.timeStamp = 10000 - 301;  // older: a replacement is assigned
  ASSERT_EQ(a.Acquire(900, kGlGroupLive), 0);
  EXPECT_EQ(a.r.records[1].key, 900u);
  EXPECT_NE(live.state & kGlLayerWanted, 0u);
  EXPECT_NE(live.state & kGlLayerReady, 0u);
}

TEST(LayerRecords, PlusBlocksTakeTheLayerScale) {
  AcquireRig a;
  a.gl.renderer->glScene.layerScaleWord = 0xE0000000u | (2000u << kGlLayerScaleShift);
  ASSERT_EQ(a.Acquire(7, kGlGroupPlus), 0);
  const TmqGlLayer& l = a.r.records[0];
  EXPECT_EQ(l.scale, 2000);
  EXPECT_NEAR(l.resolutionX, 2000 / (96 * 39.37008), 1e-9);
  EXPECT_EQ(l.state & kGlLayerStencil, 0u);  // no stencil option, no stencil entry points
}

// A record as a worker leaves it: vertices and lists inside one block.
struct BuiltRecord {
  std::vector<uint8_t> block = std::vector<uint8_t>(4096);
  std::array<TmqGlLayerBatch, 4> storage{};
  TmqGlLayer layer{};
  BuiltRecord() {
    layer.batches = storage.data();
    layer.SetBatchCapacity(4);
    layer.vertices = reinterpret_cast<TmqGlVertex*>(block.data());
    auto* end = reinterpret_cast<uint32_t*>(block.data() + block.size());
    storage[0].fillList = storage[0].borderList = end;
    tmq_gl_AddLayerBatch(&layer, nullptr, 1, 0, 2, 1);
    tmq_gl_ReserveBatchIndices(&layer, 0, 3, 0);
    for (uint32_t i = 0; i < 3; ++i) storage[0].fillList[i] = i;
    storage[0].fillCount = 3;
    layer.groundList = storage[0].borderList - 3;
    layer.groundCount = 3;
  }
};

TEST(LayerRecords, UploadAndDeleteBufferObjects) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  BuiltRecord empty;
  ASSERT_EQ(tmq_gl_UploadLayerBuffers(rig.C(), &empty.layer), 0);
  EXPECT_EQ(empty.layer.vertexBuffer, 0u);
  EXPECT_EQ(empty.layer.groundBuffer, 0u);
  EXPECT_EQ(empty.storage[0].fillBuffer, 0u);

  BuiltRecord built;
  built.layer.vertexCount = 3;
  ASSERT_EQ(tmq_gl_UploadLayerBuffers(rig.C(), &built.layer), 0);
  EXPECT_NE(built.layer.vertexBuffer, 0u);
  EXPECT_NE(built.layer.groundBuffer, 0u);
  EXPECT_NE(built.storage[0].fillBuffer, 0u);
  EXPECT_EQ(built.storage[0].borderBuffer, 0u);  // an empty border list gets none
  EXPECT_EQ(gl::GetError(rig.C()), 0u);
  int32_t bound = -1;
  gl::GetIntegerv(rig.C(), 0x8894, &bound);  // GL_ARRAY_BUFFER_BINDING: unbound again
  EXPECT_EQ(bound, 0);

  EXPECT_EQ(tmq_gl_DeleteLayerBuffers(nullptr, &built.layer, 1), -2);
  EXPECT_EQ(tmq_gl_DeleteLayerBuffers(rig.C(), nullptr, 1), -2);
  ASSERT_EQ(tmq_gl_DeleteLayerBuffers(rig.C(), &built.layer, 1), 0);
  EXPECT_EQ(built.layer.vertexBuffer, 0u);
  EXPECT_EQ(built.layer.vertexCount, 0);
  EXPECT_EQ(built.storage[0].fillBuffer, 0u);
  EXPECT_EQ(built.layer.batches, built.storage.data());
  EXPECT_EQ(gl::GetError(rig.C()), 0u);
}

}  // namespace
