// The scratch block pool: runs of equal blocks under the renderer's lock.
#include <gtest/gtest.h>

#include <vector>

#include "tile/ogl/core/gl_scratch_pool.h"

namespace {

struct PoolRig : ::testing::Test {
  std::vector<uint8_t> memory = std::vector<uint8_t>(4096);
  int locks = 0, unlocks = 0;
  TmqGlScratchPool pool;
  void SetUp() override {
    pool.code = 2;  // four blocks of 1,024 bytes
    pool.base = memory.data();
    pool.size = 4096;
    pool.lockHandle = this;
    pool.lock = [](void* h) { ++static_cast<PoolRig*>(h)->locks; };
    pool.unlock = [](void* h) { ++static_cast<PoolRig*>(h)->unlocks; };
  }
};

TEST_F(PoolRig, RunsOfBlocksInOrder) {
  uint32_t granted = 0;
  EXPECT_EQ(tmq_gl_PoolAlloc(&pool, 1500, &granted), memory.data());
  EXPECT_EQ(granted, 2048u);
  EXPECT_EQ(tmq_gl_PoolAlloc(&pool, 2000, &granted), memory.data() + 2048);
  EXPECT_EQ(pool.occupancy, 0x0F);
  EXPECT_EQ(tmq_gl_PoolAlloc(&pool, 1, &granted), nullptr);
  tmq_gl_PoolFree(&pool, memory.data(), 1500);
  EXPECT_EQ(pool.occupancy, 0x0C);  // only blocks 0 and 1
  EXPECT_EQ(locks, unlocks);
}

TEST_F(PoolRig, NoThreeFreeBlocksInARow) {
  ASSERT_NE(tmq_gl_PoolAlloc(&pool, 1500, nullptr), nullptr);
  EXPECT_EQ(tmq_gl_PoolAlloc(&pool, 2500, nullptr), nullptr);
  EXPECT_EQ(pool.occupancy, 0x03);
}

TEST_F(PoolRig, ZeroBytesTakeNoBlock) {
  uint32_t granted = 7;
  EXPECT_EQ(tmq_gl_PoolAlloc(&pool, 0, &granted), memory.data());
  EXPECT_EQ(granted, 0u);
  EXPECT_EQ(pool.occupancy, 0);
}

TEST_F(PoolRig, WithoutAPoolNothingIsHandedOut) {
  TmqGlScratchPool none = pool;
  none.code = 0;
  EXPECT_EQ(tmq_gl_PoolAlloc(&none, 10, nullptr), nullptr);
  none = pool;
  none.lockHandle = nullptr;
  EXPECT_EQ(tmq_gl_PoolAlloc(&none, 10, nullptr), nullptr);
  none = pool;
  none.size = 12;  // blocks of fewer than 4 bytes
  EXPECT_EQ(tmq_gl_PoolAlloc(&none, 1, nullptr), nullptr);
  EXPECT_EQ(tmq_gl_PoolAlloc(nullptr, 1, nullptr), nullptr);
}

TEST_F(PoolRig, APoolCodeAboveFourStaysWithinTheBitmap) {
  pool.code = 7;  // fourteen blocks asked for, eight can be recorded
  uint32_t granted = 0;
  EXPECT_EQ(tmq_gl_PoolAlloc(&pool, 4096, &granted), memory.data());
  EXPECT_EQ(pool.occupancy, 0xFF);
  EXPECT_EQ(granted, 8u * 512u);
  EXPECT_EQ(tmq_gl_PoolAlloc(&pool, 1, nullptr), nullptr);
  tmq_gl_PoolFree(&pool, memory.data() + 4000, 4096);  // a run past the last block is cut at the pool's end
  EXPECT_EQ(pool.occupancy, 0x7F);
  tmq_gl_PoolFree(&pool, memory.data() + 5000, 10);  // outside the pool: nothing
  EXPECT_EQ(pool.occupancy, 0x7F);
}

}  // namespace
