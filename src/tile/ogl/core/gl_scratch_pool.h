// The renderer's scratch block pool: runs of equal blocks handed out from one
// buffer under the renderer's lock (the pool fields of the GL scene record).
#pragma once

#include <cstdint>

struct TmqGlScratchPool {
  uint8_t code = 0;       // 3 bits: the pool has 2 x code blocks; 0 no pool (at most 4: the bitmap has 8 bits)
  uint8_t occupancy = 0;  // bit i: block i in use
  void* lockHandle = nullptr;
  uint8_t* base = nullptr;
  uint32_t size = 0;  // bytes
  void (*lock)(void* handle) = nullptr;
  void (*unlock)(void* handle) = nullptr;
};

// A run of blocks covering `size` bytes (at most all of them): its address and
// the bytes granted; 0 (null) without a pool or without a free run.
uint8_t* tmq_gl_PoolAlloc(TmqGlScratchPool* pool, uint32_t size, uint32_t* granted);
void tmq_gl_PoolFree(TmqGlScratchPool* pool, const uint8_t* address, uint32_t size);
