// The scratch block pool.
#include "tile/ogl/core/gl_scratch_pool.h"

#include <algorithm>

namespace {

constexpr int kBitmapBlocks = 8;

bool Usable(const TmqGlScratchPool* p) {
  return p != nullptr && (p->code & 7u) != 0 && p->lockHandle != nullptr && p->base != nullptr && p->lock != nullptr &&
         p->unlock != nullptr;
}

// Blocks of the pool (never more than the bitmap holds) and their size; 0 when too small.
uint32_t BlockSize(const TmqGlScratchPool* p, int* blocks) {
  *blocks = std::min(2 * (p->code & 7), kBitmapBlocks);
  // Rounded down to a multiple of 4, so block addresses keep the base's 4-byte alignment: code 3
  // and 1000 bytes give 6 blocks of 166, cut to 164, and the last 16 bytes stay unused.
  const uint32_t size = p->size / static_cast<uint32_t>(*blocks);
  return size < 4 ? 0 : size & ~3u;
}

int BlocksFor(uint32_t size, uint32_t blockSize, int blocks) {
  // The 64-bit sum cannot wrap for sizes near the 32-bit limit. A request larger than the pool is
  // cut to all blocks, so a caller must compare granted with what it asked for.
  const uint64_t k = (uint64_t{size} + blockSize - 1) / blockSize;
  return static_cast<int>(std::min<uint64_t>(k, static_cast<uint64_t>(blocks)));
}

// First 2 and k 3 give 0x1C, bits 2 to 4.
uint8_t RunMask(int first, int k) { return static_cast<uint8_t>(((1u << k) - 1u) << first); }

}  // namespace

uint8_t* tmq_gl_PoolAlloc(TmqGlScratchPool* p, uint32_t size, uint32_t* granted) {
  if (!Usable(p)) return nullptr;
  int blocks = 0;
  const uint32_t blockSize = BlockSize(p, &blocks);
  if (blockSize == 0) return nullptr;
  const int k = BlocksFor(size, blockSize, blocks);
  p->lock(p->lockHandle);
  // First fit from the lowest block; test and marking share one hold of the lock, so two callers
  // cannot take the same run.
  for (int l = 0; l + k <= blocks; ++l) {
    if ((p->occupancy & RunMask(l, k)) != 0) continue;
    p->occupancy = static_cast<uint8_t>(p->occupancy | RunMask(l, k));
    p->unlock(p->lockHandle);
    if (granted != nullptr) *granted = static_cast<uint32_t>(k) * blockSize;
    return p->base + static_cast<size_t>(l) * blockSize;
  }
  p->unlock(p->lockHandle);
  return nullptr;
}

// Size may be the requested or the granted one, as both round to the same number of blocks.
void tmq_gl_PoolFree(TmqGlScratchPool* p, const uint8_t* address, uint32_t size) {
  if (!Usable(p) || address < p->base) return;
  int blocks = 0;
  const uint32_t blockSize = BlockSize(p, &blocks);
  if (blockSize == 0) return;
  const uint64_t first = static_cast<uint64_t>(address - p->base) / blockSize;
  if (first >= static_cast<uint64_t>(blocks)) return;  // not a block of this pool
  const int k = std::min(BlocksFor(size, blockSize, blocks), blocks - static_cast<int>(first));
  p->lock(p->lockHandle);
  p->occupancy = static_cast<uint8_t>(p->occupancy & ~RunMask(static_cast<int>(first), k));
  p->unlock(p->lockHandle);
}
