// Footprint extrusion of the view: prisms of roof and walls gathered in the
// batch, the skips and limits of footprint records, and the flush into the
// building buffers.
#include "tile/ogl/geometry/footprint_extrusion.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/footprint_records.h"
#include "tile/view/mercator.h"

namespace {

std::vector<uint8_t> Footprint(const std::vector<std::pair<uint16_t, uint16_t>>& ring, int16_t height, int level = 0,
                               bool flagged = false) {
  return test_support::FootprintRecord(ring, height, level, flagged);
}

std::vector<std::pair<uint16_t, uint16_t>> Ring(int points) {
  std::vector<std::pair<uint16_t, uint16_t>> ring;
  for (int i = 0; i + 1 < points; ++i) ring.push_back({uint16_t(1000 + i), uint16_t(1000 + (i * 7) % 13)});
  ring.push_back(ring.front());
  return ring;
}

const std::vector<std::pair<uint16_t, uint16_t>> kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};

class FootprintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    batch_ = std::make_unique<TmqBuildingBatch>();
    buffers_.vertices.capacity = kTmqBuildingVertexCapacity;
    for (auto& b : buffers_.indices) b.capacity = kTmqBuildingIndexCapacity;
    env_.context = this;
    env_.buffers = &buffers_;
    // A fan over the ring (the footprints here are convex), or a failure.
    env_.triangulate = [](void* c, const TmqGlFloatPoint*, int32_t n, int32_t first, uint16_t* out, int32_t room,
                          uint16_t*, int32_t) -> int32_t {
      if (static_cast<FootprintTest*>(c)->failTriangulation || 3 * (n - 2) > room) return 0;
      for (int32_t i = 1; i + 1 < n; ++i) {
        *out++ = uint16_t(first), *out++ = uint16_t(first + i), *out++ = uint16_t(first + i + 1);
      }
      return 3 * (n - 2);
    };
    env_.upload = [](void* c, int32_t buffer, uint32_t offset, const void*, uint32_t size) {
      static_cast<FootprintTest*>(c)->uploads.push_back({buffer, offset, size});
    };
  }
  int32_t Extrude(const std::vector<uint8_t>& r, bool* stop = nullptr) {
    return tmq_gl_ExtrudeBuildingFeature(&env_, batch_.get(), ByteSpan(r.data(), r.size()), stop);
  }
  struct Upload {
    int32_t buffer;
    uint32_t offset, size;
  };
  bool failTriangulation = false;
  std::vector<Upload> uploads;
  TmqBuildingBuffers buffers_;
  TmqBuildingExtrusionEnv env_;
  std::unique_ptr<TmqBuildingBatch> batch_;
};

TEST_F(FootprintTest, SquareBuilding) {
  ASSERT_EQ(Extrude(Footprint(kSquare, 10)), 0);
  EXPECT_EQ(batch_->vertexCount, 8);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(batch_->vertices[i].z, 10.0f);
    EXPECT_FLOAT_EQ(batch_->vertices[4 + i].z, 0.0f);
    EXPECT_EQ(batch_->vertices[4 + i].x, batch_->vertices[i].x);
  }
  // Metres of the map point, relative to the view origin.
  double mx = 0, my = 0;
  tmq_tile_DegToWebMercator(100 / 3600000.0, 0, &mx, &my);
  EXPECT_FLOAT_EQ(batch_->vertices[1].x, static_cast<float>(mx));
  EXPECT_EQ(batch_->indexCount[0], 6);
  EXPECT_EQ(batch_->indexCount[1], 12);  // walls 0 and 2
  EXPECT_EQ(batch_->indexCount[2], 12);  // walls 1 and 3
  const uint16_t wall0[6] = {0, 4, 5, 0, 5, 1};
  for (int n = 0; n < 6; ++n) EXPECT_EQ(batch_->indices[1][n], wall0[n]);
  const uint16_t wall3[6] = {3, 7, 4, 3, 4, 0};
  for (int n = 0; n < 6; ++n) EXPECT_EQ(batch_->indices[2][6 + n], wall3[n]);
  // Height factor in hundredths.
  env_.heightFactor = 50;
  ASSERT_EQ(Extrude(Footprint(kSquare, 10)), 0);
  EXPECT_FLOAT_EQ(batch_->vertices[8].z, 5.0f);
  EXPECT_EQ(batch_->indices[1][12], 8);  // the second building's indices start after the first
}

TEST_F(FootprintTest, SkipsAndLimits) {
  struct Case {
    std::vector<uint8_t> record;
    int32_t want;
    int32_t vertices;
  } cases[] = {
      {Footprint(kSquare, 0), 0, 0},           // no height
      {Footprint(kSquare, 5, 0, true), 0, 0},  // flagged, switch off
      {Footprint(kSquare, 5, 15), 0, 0},       // level outside the window
      {Footprint(Ring(2), 5), kTmqFootprintTooFew, 0},
      {Footprint(Ring(1334), 5), 0, 2 * 1333},
  };
  for (const Case& k : cases) {
    batch_ = std::make_unique<TmqBuildingBatch>();
    EXPECT_EQ(Extrude(k.record), k.want);
    EXPECT_EQ(batch_->vertexCount, k.vertices);
  }
  bool stop = false;
  EXPECT_EQ(Extrude(Footprint(Ring(1335), 5), &stop), kTmqFootprintTooLong);
  EXPECT_TRUE(stop);
  env_.showFlagged = true;
  batch_ = std::make_unique<TmqBuildingBatch>();
  EXPECT_EQ(Extrude(Footprint(kSquare, 5, 0, true)), 0);
  EXPECT_EQ(batch_->vertexCount, 8);
  // A failed triangulation leaves nothing behind.
  failTriangulation = true;
  EXPECT_EQ(Extrude(Footprint(kSquare, 5)), 0);
  EXPECT_EQ(batch_->vertexCount, 8);
  EXPECT_EQ(batch_->indexCount[1], 12);
  // A record shorter than the points it counts is refused.
  std::vector<uint8_t> cut = Footprint(kSquare, 5);
  cut.resize(cut.size() - 2);
  EXPECT_EQ(Extrude(cut), -10);
  EXPECT_EQ(Extrude(std::vector<uint8_t>(10, 0)), -10);
}

TEST_F(FootprintTest, FullBatchFlushesFirst) {
  const std::vector<uint8_t> big = Footprint(Ring(1000), 5);
  for (int n = 0; n < 5; ++n) ASSERT_EQ(Extrude(big), 0);  // 5 x 1998 vertices
  EXPECT_EQ(batch_->vertexCount, 5 * 1998);
  EXPECT_TRUE(uploads.empty());
  ASSERT_EQ(Extrude(big), 0);  // past 10,240: the batch goes to the buffers first
  EXPECT_EQ(batch_->vertexCount, 1998);
  ASSERT_EQ(uploads.size(), 4u);
  EXPECT_EQ(uploads[0].buffer, 0);
  EXPECT_EQ(uploads[0].size, 12u * 5 * 1998);
  EXPECT_EQ(buffers_.vertices.fill, 12u * 5 * 1998);
  // The new building's indices count from the vertices already in the buffer.
  EXPECT_EQ(batch_->indices[1][0], 5 * 1998);
  ASSERT_EQ(tmq_gl_FlushBuildingBatch(&env_, batch_.get()), 0);
  EXPECT_EQ(buffers_.vertices.fill, 12u * 6 * 1998);
  // A buffer that would overflow takes nothing.
  buffers_.indices[2].fill = kTmqBuildingIndexCapacity - 10;
  const size_t before = uploads.size();
  EXPECT_EQ(tmq_gl_FlushBuildingBatch(&env_, batch_.get()), -4);
  EXPECT_EQ(uploads.size(), before);
  tmq_gl_ResetBuildingFills(&buffers_);
  EXPECT_EQ(buffers_.vertices.fill, 0u);
  EXPECT_EQ(buffers_.indices[2].fill, 0u);
  // An empty batch flushes nothing.
  batch_->vertexCount = 0;
  EXPECT_EQ(tmq_gl_FlushBuildingBatch(&env_, batch_.get()), 0);
}

}  // namespace
