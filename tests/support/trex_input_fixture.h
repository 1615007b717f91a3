// Writes road-event input files: a 128-byte header whose int32 at 32 is the
// record count, then 48-byte little-endian records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trex_input {

struct Record {
  int32_t cell = 0;
  int32_t link_id = 0;
  int16_t y0 = 2016;
  int8_t m0 = 1, d0 = 1;
  int16_t y1 = 2016;
  int8_t m1 = 12, d1 = 31;
  int32_t value1 = 0;
  int32_t rect[4] = {0, 0, 0, 0};
  int32_t value2 = 0;
};

// The file's bytes; `count` overrides the header's record count when >= 0.
std::vector<uint8_t> encode(const std::vector<Record>& records, int32_t count = -1);
// Writes bytes to the path; false on failure.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace trex_input
