// Mesh entries of a layer-17 cell and the 3-D model reference of a GL layer
// record, on small drawn blocks, damaged ones included.
#include <gtest/gtest.h>

#include <vector>

#include "dal/data_path/model_index.h"
#include "dal/status.h"
#include "tile/draw/draw.h"
#include "util/byte_io.h"

namespace {

// A layer-17 block whose mesh table (entries of 20 bytes, ids ascending, each
// entry's byte 2 its index) starts at byte 64.
std::vector<uint8_t> MeshBlock(const std::vector<int16_t>& ids) {
  std::vector<uint8_t> b(64 + 20 * ids.size());
  wr_u16(&b[52], static_cast<uint16_t>(ids.size()));
  wr_i32(&b[56], 64);
  for (size_t i = 0; i < ids.size(); ++i) {
    wr_i16(&b[64 + 20 * i], ids[i]);
    b[64 + 20 * i + 2] = static_cast<uint8_t>(i);
  }
  return b;
}

TmqDalCell CellOf(const std::vector<uint8_t>& b, int kind = 17) {
  TmqDalCell c{};
  c.kind = kind;
  c.data = b.data();
  c.size = static_cast<int32_t>(b.size());
  return c;
}

TEST(MeshLookups, MeshEntriesAreFoundByIdOrNotAtAll) {
  const std::vector<uint8_t> b = MeshBlock({3, 8, 12, 40, 41, 90});
  const TmqDalCell cell = CellOf(b);
  const struct {
    int32_t id;
    int result;
    int index;
  } cases[] = {{3, 0, 0}, {8, 0, 1}, {41, 0, 4}, {90, 0, 5}, {1, -1, -1}, {13, -1, -1}, {91, -1, -1}};
  for (const auto& c : cases) {
    const uint8_t* out = reinterpret_cast<const uint8_t*>(&cases);
    EXPECT_EQ(tmq_tile_FindMeshEntry(&cell, c.id, &out), c.result) << c.id;
    if (c.result == 0) {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(out[2], c.index) << c.id;
    } else {
      EXPECT_EQ(out, nullptr) << c.id;
    }
  }
  const uint8_t* out = nullptr;
  EXPECT_EQ(tmq_tile_FindMeshEntry(&cell, 3, nullptr), -1);
  const TmqDalCell other = CellOf(b, 5);
  EXPECT_EQ(tmq_tile_FindMeshEntry(&other, 3, &out), -1);
  const std::vector<uint8_t> empty = MeshBlock({});
  const TmqDalCell none = CellOf(empty);
  EXPECT_EQ(tmq_tile_FindMeshEntry(&none, 3, &out), -1);
  // A count or table offset that leaves the block finds nothing and reads nothing outside it.
  std::vector<uint8_t> damaged = b;
  wr_u16(&damaged[52], 7);
  TmqDalCell d = CellOf(damaged);
  EXPECT_EQ(tmq_tile_FindMeshEntry(&d, 3, &out), -1);
  damaged = b;
  wr_i32(&damaged[56], -20);
  d = CellOf(damaged);
  EXPECT_EQ(tmq_tile_FindMeshEntry(&d, 3, &out), -1);
}

TEST(MeshLookups, InlineModelsLieInTheBlocksModelTable) {
  std::vector<uint8_t> block(100 + 3 * 44);
  wr_i32(&block[68], 100);
  TmqGlLayerRecord rec;
  rec.blockData = block.data();
  rec.blockSize = static_cast<int32_t>(block.size());
  rec.hasModel = true;
  rec.modelNumber = 1;
  TmqDalBlockRef ref{};
  ASSERT_EQ(tmq_tile_GetModelBlockRef(&rec, &ref), 0);
  EXPECT_EQ(ref.data, block.data() + 100) << "model 1 starts at the table itself";
  EXPECT_EQ(ref.size, 44);
  EXPECT_EQ(ref.in_index, 1);
  rec.modelNumber = 3;
  ASSERT_EQ(tmq_tile_GetModelBlockRef(&rec, &ref), 0);
  EXPECT_EQ(ref.data, block.data() + 100 + 2 * 44);
  // Models beyond the block, before it, flag 3 and missing parts.
  for (int32_t n : {4, 0, -5}) {
    rec.modelNumber = n;
    EXPECT_EQ(tmq_tile_GetModelBlockRef(&rec, &ref), -1) << n;
    EXPECT_EQ(ref.data, nullptr);
  }
  rec.modelNumber = 1;
  rec.modelFlags = 3;
  EXPECT_EQ(tmq_tile_GetModelBlockRef(&rec, &ref), -1);
  rec.modelFlags = 0;
  rec.hasModel = false;
  EXPECT_EQ(tmq_tile_GetModelBlockRef(&rec, &ref), -1);
  EXPECT_EQ(tmq_tile_GetModelBlockRef(nullptr, &ref), kTmqDalBadArgument);
  EXPECT_EQ(tmq_tile_GetModelBlockRef(&rec, nullptr), kTmqDalBadArgument);
}

}  // namespace
