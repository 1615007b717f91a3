// Whole-buffer zlib streams for the units, pictures and POI blocks a set
// stores. libdeflate packs a buffer several times faster than zlib's own
// deflate at the same level, into the same stream format the engine inflates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mapc {

// The zlib stream of `size` bytes at `level` (0 stored, 1 fastest to 12
// smallest; 6 and 9 pack about as zlib's levels do). Empty when the level is
// out of range or the packer cannot be made.
std::vector<uint8_t> zlib_pack(const uint8_t* data, std::size_t size, int level);

// Frees the packers kept for the next buffers (a run's last large packing
// is done); later packings make new ones.
void release_idle_packers();

inline std::vector<uint8_t> zlib_pack(const std::vector<uint8_t>& raw, int level) {
  return zlib_pack(raw.data(), raw.size(), level);
}

}  // namespace mapc
