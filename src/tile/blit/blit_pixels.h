// Pixel arithmetic of the blitters: RGB565 expansion and packing, the 8-bit and
// 5-bit blends, the over-white step of 32-bit windows without ARGB blending, and
// the window's drawing surface seen top row first (bottom-up windows are walked
// with a negative stride, so every blit draws upright).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tile/raster/pixel.h"
#include "tile/renderer.h"

namespace tile_blit {

struct Rgb {
  uint32_t r, g, b;
};

inline Rgb Expand565(uint32_t p) { return {(p >> 8) & 0xF8u, (p >> 3) & 0xFCu, (p & 0x1Fu) << 3}; }
inline uint16_t Pack565(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r & 0xF8u) << 8) | ((g & 0xFCu) << 3) | (b >> 3));
}
// (d * (255 - a) + s * a) >> 8.
inline uint32_t Blend8(uint32_t d, uint32_t s, uint32_t a) { return (d * (255 - a) + s * a) >> 8; }
// (s * v + (32 - v) * d) >> 5, v the source weight in 1/32.
inline uint32_t Blend5(uint32_t d, uint32_t s, uint32_t v) { return (s * v + (32 - v) * d) >> 5; }
// A channel of a partly transparent 32-bit pixel (alpha g) seen over white.
inline uint32_t OverWhite(uint32_t d, uint32_t g) { return d * g / 256 + 255 - g; }

// Row 0 of the window and the byte step from one row to the next.
struct Surface {
  uint8_t* row0;
  ptrdiff_t stride;
  int bytes;
  bool swap;  // red and blue exchanged in 24- and 32-bit pixels
  bool argb;  // 32-bit pixels composite as ARGB

  uint8_t* At(int x, int y) const { return row0 + y * stride + static_cast<ptrdiff_t>(x) * bytes; }
};

inline int WindowBytes(const TmqMapWindow& w) {
  const int t = w.PixelType();
  return t == 2 ? 2 : t == 3 ? 3 : t == 4 ? 4 : 0;
}

inline Surface SurfaceOf(const TmqMapWindow& w) {
  Surface s{w.pixelBuffer, w.stride, WindowBytes(w), ((w.flags >> kWindowSwapShift) & 3u) != 0,
            (w.flags & kWindowArgb) != 0};
  if ((w.flags & kWindowBottomUp) != 0 && w.height > 0) {
    s.row0 = w.pixelBuffer + static_cast<ptrdiff_t>(w.stride) * (w.height - 1);
    s.stride = -static_cast<ptrdiff_t>(w.stride);
  }
  return s;
}

// Channel byte offsets of red and blue in a 24- or 32-bit pixel.
inline int RedAt(const Surface& s) { return s.swap ? 2 : 0; }
inline int BlueAt(const Surface& s) { return s.swap ? 0 : 2; }

inline Rgb LoadRgb(const Surface& s, const uint8_t* p) { return {p[RedAt(s)], p[1], p[BlueAt(s)]}; }
inline void StoreRgb(const Surface& s, uint8_t* p, uint32_t r, uint32_t g, uint32_t b) {
  p[RedAt(s)] = static_cast<uint8_t>(r);
  p[1] = static_cast<uint8_t>(g);
  p[BlueAt(s)] = static_cast<uint8_t>(b);
}
inline uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
inline void Store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Composites source red, green, blue, alpha over the 32-bit ARGB pixel at p.
inline void CompositeAt(const Surface& s, uint8_t* p, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint32_t dst = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  const uint32_t c0 = s.swap ? b : r, c2 = s.swap ? r : b;
  const uint32_t out = tile_px::CompositeArgb(dst, c0 | g << 8 | c2 << 16 | a << 24);
  p[0] = static_cast<uint8_t>(out);
  p[1] = static_cast<uint8_t>(out >> 8);
  p[2] = static_cast<uint8_t>(out >> 16);
  p[3] = static_cast<uint8_t>(out >> 24);
}

// Makes a 32-bit pixel with alpha 1..254 opaque over white (alpha 0 too when asked:
// it then becomes white).
inline void MakeOpaqueOverWhite(uint8_t* p, bool transparent_too = false) {
  const uint32_t g = p[3];
  if (g == 255 || (g == 0 && !transparent_too)) return;
  for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(OverWhite(p[i], g));
}

}  // namespace tile_blit
