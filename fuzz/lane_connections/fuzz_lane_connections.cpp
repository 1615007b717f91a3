// The lane connections of a map lane record's data, as guidance marks the
// lanes that lead onto the route. Input: a byte of lane count, a 32-bit
// little-endian link key, then the lane data.
#include <cstdint>
#include <vector>

#include "guide/lane_info.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 4096) return 0;
  const int32_t lanes = static_cast<int8_t>(data[0]);
  const uint32_t key = rd_u32(data + 1);
  const std::vector<uint8_t> block(data + 5, data + size);
  uint8_t marks[16] = {};
  uint8_t code = 0;
  tmq_gd_MarkLanesByKey(block.data(), block.size(), lanes, key, marks, &code);
  tmq_gd_MarkLanesByKey(block.data(), block.size(), lanes, key, nullptr, nullptr);
  return 0;
}
