// Symbol blits: a rectangle of an image in one of eight pixel formats drawn into a
// map window of any depth, clipped, with a colour key or per-pixel alpha.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

// Image types of a symbol blit.
inline constexpr int32_t kImageRgb565 = 2;
inline constexpr int32_t kImageRgb = 3;
inline constexpr int32_t kImageRgba = 4;
inline constexpr int32_t kImageBgr = 20;
inline constexpr int32_t kImageFourBytes = 21;     // accepted, drawn by no depth
inline constexpr int32_t kImageRgb565Alpha = 30;   // RGB565 plane, then one 5-bit alpha byte per pixel
inline constexpr int32_t kImageAlphaRgb565 = 100;  // per pixel: 5-bit alpha byte, RGB565 low byte first
inline constexpr int32_t kImageTintMask = 110;     // RGB565 coverage of the tint in key (32-bit windows)

// The key word for an RGB565 colour: red in bits 3-7, green in 10-15, blue in
// 19-23. Key word 0 means "no key" to the blit, so black keeps a bit the
// conversion back to RGB565 ignores.
inline uint32_t tmq_tile_IconKeyWord(uint16_t rgb565) {
  const uint32_t word =
      uint32_t(rgb565 >> 11 & 0x1F) << 3 | uint32_t(rgb565 >> 5 & 0x3F) << 10 | uint32_t(rgb565 & 0x1F) << 19;
  return word != 0 ? word : 1u;
}

// Bytes per pixel of an image type (of the colour plane for type 30); 0 for an unknown type.
int tmq_tile_IconImageBytes(int32_t type);

// Draws width x height pixels of the image from (srcX, srcY) at (x, y) of the window.
// -2 no renderer or pixels; -8 bad size, source rectangle outside the image, bad
// window or unknown image type; -3 window of another pixel type; else 0.
int tmq_tile_DrawIcon(TmqTileRenderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                      int32_t srcY, int32_t imageStride, int32_t imageHeight, int32_t imageType, uint32_t key,
                      const uint8_t* pixels, int window);

// The depth forms: -8 for an unknown image type, else 0.
int tmq_tile_BlitIcon16(TmqTileRenderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                        int32_t srcY, int32_t imageStride, int32_t imageHeight, int32_t imageType, uint32_t key,
                        const uint8_t* pixels, TmqMapWindow* window);
int tmq_tile_BlitIcon24(TmqTileRenderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                        int32_t srcY, int32_t imageStride, int32_t imageHeight, int32_t imageType, uint32_t key,
                        const uint8_t* pixels, TmqMapWindow* window);
int tmq_tile_BlitIcon32(TmqTileRenderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                        int32_t srcY, int32_t imageStride, int32_t imageHeight, int32_t imageType, uint32_t key,
                        const uint8_t* pixels, TmqMapWindow* window);
