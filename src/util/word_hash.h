// A 64-bit hash of a run of bytes for telling runs apart (not against an
// adversary): FNV-1a over 8-byte words, each step's high bits folded down,
// then over the bytes of the tail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint64_t tmq_util_WordHash(const uint8_t* p, size_t n) {
  uint64_t h = 0xCBF29CE484222325u ^ n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x100000001B3u;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3u;
  return h;
}
