#include "mapc/zlib_pack.h"

#include <libdeflate.h>

#include <array>
#include <cstddef>

namespace mapc {

namespace {

constexpr int kMaxLevel = 12;

// One packer per level and thread: making one costs more than packing a
// small unit, and a packer must not be shared between threads.
struct Packers {
  std::array<libdeflate_compressor*, kMaxLevel + 1> at{};
  ~Packers() {
    for (libdeflate_compressor* c : at)
      if (c != nullptr) libdeflate_free_compressor(c);
  }
  libdeflate_compressor* of(int level) {
    if (at[static_cast<std::size_t>(level)] == nullptr)
      at[static_cast<std::size_t>(level)] = libdeflate_alloc_compressor(level);
    return at[static_cast<std::size_t>(level)];
  }
};

}  // namespace

std::vector<uint8_t> zlib_pack(const uint8_t* data, std::size_t size, int level) {
  if (level < 0 || level > kMaxLevel) return {};
  thread_local Packers packers;
  libdeflate_compressor* c = packers.of(level);
  if (c == nullptr) return {};
  // Packed into a scratch area of the thread that is kept between calls, so
  // that the bound (more than the input) is neither cleared nor faulted in
  // for every buffer; the result holds just the packed bytes.
  thread_local std::vector<uint8_t> scratch;
  const std::size_t bound = libdeflate_zlib_compress_bound(c, size);
  if (scratch.size() < bound) scratch.resize(bound);
  const std::size_t n = libdeflate_zlib_compress(c, data, size, scratch.data(), bound);
  // 0 (cannot happen within the bound) reads as a failure.
  return std::vector<uint8_t>(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace mapc
