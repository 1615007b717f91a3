// RGB565 pixel rows turned into 24- and 32-bit rows (blue, green, red order),
// whole or by area, and the BMP file header of snapshots.
#include <cstring>

#include "ui/draw/gfx.h"
#include "util/byte_io.h"

namespace {

// BMP file header fields.
constexpr int kBmpFileSize = 2;
constexpr int kBmpDataOffset = 10;
constexpr int kBmpInfo = 14;
constexpr int kInfoBytes = 40;
// Offsets inside the info header.
constexpr int kInfoSize = 0;
constexpr int kInfoWidth = 4;
constexpr int kInfoHeight = 8;
constexpr int kInfoPlanes = 12;
constexpr int kInfoBitCount = 14;
constexpr int kInfoImageSize = 20;
constexpr int kInfoPelsX = 24;
constexpr int kInfoPelsY = 28;
constexpr int32_t kPelsPerMetre = 2834;

// One RGB565 pixel as blue, green, red bytes (low bits zero).
inline void Put(uint8_t* d, uint16_t v) {
  // Each field moves to the top of its byte: 0xF800 becomes 00 00 F8, and 0xFFFF becomes F8 FC F8
  // rather than full white.
  d[0] = static_cast<uint8_t>((v << 3) & 0xF8);
  d[1] = static_cast<uint8_t>((v >> 3) & 0xFC);
  d[2] = static_cast<uint8_t>((v >> 8) & 0xF8);
}

// Treats the image as one unbroken run of width * rows pixels, so neither side may have padding
// between rows. Null pointers and sizes of zero or less are refused.
template <int Bytes>
int Rows(uint8_t* destination, const uint16_t* source, int32_t width, int32_t rows) {
  if (!destination || !source || width <= 0 || rows <= 0) return kGfxBadArgument;
  const int64_t n = int64_t(width) * rows;
  for (int64_t i = 0; i < n; ++i, destination += Bytes) {
    Put(destination, source[i]);
    if constexpr (Bytes == 4) destination[3] = 0;
  }
  return 0;
}

// Returns destination, the start of the whole buffer and not of the area, or null if the areas are
// empty or differ in size. Both strides count pixels, not bytes, and the caller keeps both areas
// inside their buffers.
template <int Bytes>
uint8_t* Area(const uint16_t* source, const TmqRect16* a, uint8_t* destination, const TmqRect16* b,
              int32_t sourceStride, int32_t destStride) {
  if (!source || !a || !destination || !b) return nullptr;
  const int w = a->right - a->left + 1, h = a->bottom - a->top + 1;
  if (w != b->right - b->left + 1 || h != b->bottom - b->top + 1 || w <= 0 || h <= 0) return nullptr;
  for (int y = 0; y < h; ++y) {
    // With a stride of 100, an area at left 5, top 2 starts at pixel 205; on the 24-bit side the
    // same position is byte 615.
    const uint16_t* s = source + int64_t(a->top + y) * sourceStride + a->left;
    uint8_t* d = destination + (int64_t(b->top + y) * destStride + b->left) * Bytes;
    for (int x = 0; x < w; ++x, d += Bytes) {
      Put(d, s[x]);
      if constexpr (Bytes == 4) d[3] = 0;
    }
  }
  return destination;
}

}  // namespace

// buffer must hold kBmpHeaderBytes bytes, all of which are cleared first, so fields not set below
// are zero.
void tmq_ui_MakeBmpHeader(uint8_t* buffer, int32_t width, int32_t height, int32_t bits) {
  if (!buffer) return;
  std::memset(buffer, 0, kBmpHeaderBytes);
  // A negative height marks a top-down bitmap. It goes into the header with its sign, while sizes
  // use the row count: 100 by -50 at 24 bits gives 15000 image bytes.
  const int32_t rows = height < 0 ? -height : height;
  const uint32_t image = static_cast<uint32_t>(width) * static_cast<uint32_t>(rows) * static_cast<uint32_t>(bits / 8);
  buffer[0] = 'B';
  buffer[1] = 'M';
  wr_u32(buffer + kBmpFileSize, image + kBmpHeaderBytes);
  // The pixels follow the headers directly, with no palette between.
  wr_u32(buffer + kBmpDataOffset, kBmpHeaderBytes);
  uint8_t* info = buffer + kBmpInfo;
  wr_u32(info + kInfoSize, kInfoBytes);
  wr_u32(info + kInfoWidth, static_cast<uint32_t>(width));
  wr_u32(info + kInfoHeight, static_cast<uint32_t>(height));
  // The format requires one plane.
  wr_u16(info + kInfoPlanes, 1);
  wr_u16(info + kInfoBitCount, static_cast<uint16_t>(bits));
  wr_u32(info + kInfoImageSize, image);
  wr_u32(info + kInfoPelsX, kPelsPerMetre);
  wr_u32(info + kInfoPelsY, kPelsPerMetre);
}

// This pair and the ConvertRows pair below do the same work and differ only in argument order,
// which matters to callers that reach them through a function pointer.
int tmq_ui_Rgb565ToRgb24Rows(uint8_t* destination, const uint16_t* source, int32_t width, int32_t rows) {
  return Rows<3>(destination, source, width, rows);
}
int tmq_ui_Rgb565ToRgb32Rows(uint8_t* destination, const uint16_t* source, int32_t width, int32_t rows) {
  return Rows<4>(destination, source, width, rows);
}
int tmq_ui_ConvertRows24(const uint16_t* source, int32_t width, int32_t rows, uint8_t* destination) {
  return Rows<3>(destination, source, width, rows);
}
int tmq_ui_ConvertRows32(const uint16_t* source, int32_t width, int32_t rows, uint8_t* destination) {
  return Rows<4>(destination, source, width, rows);
}
// Works on matching inclusive areas; use it instead of the row functions when either image is
// wider than the part being converted.
uint8_t* tmq_ui_Rgb565RectToRgb24(const uint16_t* source, const TmqRect16* sourceArea, uint8_t* destination,
                                  const TmqRect16* destArea, int32_t sourceStride, int32_t destStride) {
  return Area<3>(source, sourceArea, destination, destArea, sourceStride, destStride);
}
uint8_t* tmq_ui_Rgb565RectToRgb32(const uint16_t* source, const TmqRect16* sourceArea, uint8_t* destination,
                                  const TmqRect16* destArea, int32_t sourceStride, int32_t destStride) {
  return Area<4>(source, sourceArea, destination, destArea, sourceStride, destStride);
}
