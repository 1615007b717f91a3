// Pixel rows for GL uploads. GL reads each row of an upload from a 4-byte
// boundary; tightly packed rows of another length are copied into padded ones.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline const void* tmq_gl_AlignedRows(const void* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                      std::vector<uint8_t>* copy) {
  if (pixels == nullptr || width <= 0 || height <= 0 || bytesPerPixel <= 0) return pixels;
  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  if (row % 4 == 0) return pixels;
  const size_t padded = (row + 3) & ~size_t{3};
  copy->assign(padded * static_cast<size_t>(height), 0);
  const auto* source = static_cast<const uint8_t*>(pixels);
  for (int32_t y = 0; y < height; ++y) std::memcpy(copy->data() + padded * y, source + row * y, row);
  return copy->data();
}
