// Boot-logo files for the tests, written from their layout: maker tag, region
// tag, a format byte, the image header (format tag and length word) with the
// pixels, and the maker tag again.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace logo_test {

inline void Put32(std::vector<uint8_t>* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An RGB565 logo: image header "5650", width, height, length, 16 bits.
inline std::vector<uint8_t> Rgb565Logo(int width, int height, const std::vector<uint16_t>& pixels,
                                       const char* format_tag = "5650") {
  std::vector<uint8_t> b;
  b.insert(b.end(), {'D', 'R', 'A', 'V', 'O', 'U', 'N', 'E', 'L', 'O', 'G', 'O', 'K', 'V', 'X', 0});
  const uint32_t length = 20 + static_cast<uint32_t>(pixels.size()) * 2;
  b.insert(b.end(), format_tag, format_tag + 4);
  Put32(&b, static_cast<uint32_t>(width));
  Put32(&b, static_cast<uint32_t>(height));
  Put32(&b, length);
  Put32(&b, 16);
  for (uint16_t p : pixels) {
    b.push_back(static_cast<uint8_t>(p));
    b.push_back(static_cast<uint8_t>(p >> 8));
  }
  b.insert(b.end(), {'D', 'R', 'A', 'V', 'O', 'U', 'N', 'E'});
  return b;
}

// An RGB888 logo: format tag, then the 24-byte header whose fifth word is the length.
inline std::vector<uint8_t> Rgb888Logo(int width, int height, const std::vector<uint8_t>& rgb,
                                       const char* format_tag = "8880") {
  std::vector<uint8_t> b;
  b.insert(b.end(), {'D', 'R', 'A', 'V', 'O', 'U', 'N', 'E', 'L', 'O', 'G', 'O', 'K', 'V', 'X', 0});
  b.insert(b.end(), format_tag, format_tag + 4);
  Put32(&b, static_cast<uint32_t>(width));
  Put32(&b, static_cast<uint32_t>(height));
  Put32(&b, 24);
  Put32(&b, 0);
  Put32(&b, 24 + static_cast<uint32_t>(rgb.size()));
  Put32(&b, 0);
  b.insert(b.end(), rgb.begin(), rgb.end());
  b.insert(b.end(), {'D', 'R', 'A', 'V', 'O', 'U', 'N', 'E'});
  return b;
}

// The number of file bytes the driver writes: the image header's length plus
// what comes before the header.
inline size_t WrittenLength(const std::vector<uint8_t>& file) {
  const bool rgb888 = std::memcmp(file.data() + 16, "8880", 4) == 0 || std::memcmp(file.data() + 16, "8888", 4) == 0;
  const size_t at = rgb888 ? 36 : 28;
  uint32_t l = 0;
  for (int i = 0; i < 4; ++i) l |= static_cast<uint32_t>(file[at + i]) << (8 * i);
  return l + (rgb888 ? 20 : 16);
}

}  // namespace logo_test
