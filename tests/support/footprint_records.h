// Building footprint records of map layer 30 for tests: point count, level and
// flagged bit, height and the ring of cell points (the last repeating the first).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tile/ogl/geometry/footprint_extrusion.h"
#include "util/byte_io.h"

namespace test_support {

inline std::vector<uint8_t> FootprintRecord(const std::vector<std::pair<uint16_t, uint16_t>>& ring, int16_t height,
                                            int level = 0, bool flagged = false) {
  std::vector<uint8_t> r(kTmqFootprintPoints + kTmqFootprintPointBytes * ring.size(), 0);
  wr_u32(r.data() + kTmqFootprintHeader, uint32_t(ring.size()) | (uint32_t(level) << 16) | (flagged ? 1u << 20 : 0));
  wr_i16(r.data() + kTmqFootprintHeight, height);
  for (size_t i = 0; i < ring.size(); ++i) {
    wr_u16(r.data() + kTmqFootprintPoints + kTmqFootprintPointBytes * i, ring[i].first);
    wr_u16(r.data() + kTmqFootprintPoints + kTmqFootprintPointBytes * i + 2, ring[i].second);
  }
  return r;
}

}  // namespace test_support
