// Pixel forms of the three window depths and the arithmetic every writer shares:
// mixing with the underlay (by a level in 1/256), coverage blends (1/1024),
// alpha blends (1/255) and ARGB compositing. The writers are templates over one
// of the pixel-traits types below; a traits type holds only what differs by depth.
//
// A pixel travels as an unsigned value: RGB565 in a 16-bit word, 24-bit pixels as
// bytes 0-2 of a 32-bit word, 32-bit pixels as the word (alpha in byte 3). Bit 0
// is the border mark in all three.
#pragma once

#include <cstdint>
#include <cstring>

#include "tile/renderer.h"

namespace tile_px {

inline constexpr uint32_t kSplitMask = 0x07E0F81Fu;

// n RGB565 pixels from p on (little-endian words, any alignment) set to v: four
// pixels a 64-bit store, the rest one by one.
inline void FillRun16(uint8_t* p, int64_t n, uint32_t v) {
  const uint64_t four = (v & 0xFFFFu) * 0x0001000100010001ull;
  for (; n >= 4; n -= 4, p += 8) std::memcpy(p, &four, 8);
  for (; n > 0; --n, p += 2) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
}

// RGB565 spread so that each channel has free bits above it (green to bits 21-26).
inline uint32_t Split565(uint32_t p) { return (p | p << 16) & kSplitMask; }
inline uint16_t Fold565(uint32_t s) { return static_cast<uint16_t>(s | s >> 16); }

// base + (toward - base) * k / 32 per channel, in the split form.
inline uint16_t Mix565(uint32_t base, uint32_t toward, uint32_t k) {
  uint32_t sb = Split565(base);
  uint32_t st = Split565(toward);
  return Fold565((sb + (((st - sb) * k) >> 5)) & kSplitMask);
}

// (a * (one - w) + b * w) >> shift on bytes 0-2 of two words.
inline uint32_t MixBytes3(uint32_t a, uint32_t b, uint32_t w, uint32_t one, int shift) {
  uint32_t out = 0;
  for (int i = 0; i < 24; i += 8) {
    uint32_t ca = (a >> i) & 0xFF;
    uint32_t cb = (b >> i) & 0xFF;
    out |= ((ca * (one - w) + cb * w) >> shift) << i;
  }
  return out;
}

// Composites the ARGB word source over destination (see tmq_tile_BlendArgbPixel).
inline uint32_t CompositeArgb(uint32_t dst, uint32_t src) {
  uint32_t sa = src >> 24;
  uint32_t da = dst >> 24;
  if (sa == 255 || (da == 0 && sa != 0)) return src;
  if (sa == 0) return dst;
  uint32_t a = sa * 256 + da * (256 - sa);
  uint32_t w = (sa << 16) / a;
  uint32_t out = 0;
  for (int i = 0; i < 24; i += 8) {
    uint32_t cd = (dst >> i) & 0xFF;
    uint32_t cs = (src >> i) & 0xFF;
    out |= ((cd * (255 - w) + cs * w) >> 8) << i;
  }
  return out | ((a >> 8) << 24);
}

// Mix with the underlay at a level (weight of the underlay in 1/256, 0..256).
inline uint16_t Level16(int level, uint16_t colour, uint16_t underlay) {
  if (level <= 0) return colour;
  if (level >= 256) return underlay;
  return Mix565(colour, underlay, static_cast<uint32_t>(level) >> 3);
}
inline uint32_t Level24(int level, uint32_t colour, uint32_t underlay) {
  if (level <= 0) return colour;
  if (level >= 256) return underlay;
  return MixBytes3(colour, underlay, static_cast<uint32_t>(level), 256, 8);
}
inline uint32_t Level32(int level, uint32_t colour, uint32_t underlay) {
  if (level <= 0) return colour;
  if (level >= 256) return underlay;
  return MixBytes3(colour, underlay, static_cast<uint32_t>(level), 256, 8) | 0xFF000000u;
}

inline uint16_t Coverage16(uint16_t colour, uint16_t pixel, int coverage) {
  return Mix565(pixel, colour, static_cast<uint32_t>(coverage) >> 5);
}
inline uint16_t Alpha16(uint16_t colour, uint16_t pixel, int alpha) {
  return Mix565(pixel, colour, static_cast<uint32_t>(alpha) >> 3);
}
inline uint32_t Coverage24(const TmqTileRenderer& r, uint32_t colour, uint32_t pixel, int coverage) {
  if (coverage == 0) return pixel;
  if (coverage == 1024 || r.DrawModeBits() == 0) return colour;
  return MixBytes3(pixel, colour, static_cast<uint32_t>(coverage), 1024, 10);
}
inline uint32_t Alpha24(const TmqTileRenderer& r, uint32_t colour, uint32_t pixel, int alpha) {
  if (alpha == 0) return pixel;
  if (alpha == 255 || r.DrawModeBits() == 0) return colour;
  return MixBytes3(pixel, colour, static_cast<uint32_t>(alpha), 256, 8);
}
inline bool Composites32(const TmqMapWindow& w) {
  return w.forceBlend32 != 0 || (w.CreateFlags() & kCreateCompositeAlpha) != 0;
}
inline uint32_t Coverage32(const TmqTileRenderer& r, const TmqMapWindow& w, uint32_t colour, uint32_t pixel,
                           int coverage) {
  if (coverage == 0) return pixel;
  if (coverage == 1024 || r.DrawModeBits() == 0) return colour;
  if (Composites32(w)) {
    return CompositeArgb(pixel, (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(coverage >> 2) << 24));
  }
  return MixBytes3(pixel, colour, static_cast<uint32_t>(coverage), 1024, 10) | 0xFF000000u;
}
inline uint32_t Alpha32(const TmqTileRenderer& r, const TmqMapWindow& w, uint32_t colour, uint32_t pixel,
                        int alpha) {
  if (alpha == 0) return pixel;
  if (alpha == 255 || r.DrawModeBits() == 0) return colour;
  if (Composites32(w)) {
    return CompositeArgb(pixel, (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24));
  }
  return MixBytes3(pixel, colour, static_cast<uint32_t>(alpha), 256, 8) | 0xFF000000u;
}

// ---- pixel traits ----------------------------------------------------------

// A colour argument of a named per-depth writer in the traits' value form: RGB565
// words and 32-bit words as they are, 24-bit colours from the three bytes they point to.
inline uint32_t ColourArg(uint16_t c) { return c; }
inline uint32_t ColourArg(uint32_t c) { return c; }
inline uint32_t ColourArg(const uint8_t* c) { return static_cast<uint32_t>(c[0] | c[1] << 8 | c[2] << 16); }

struct Px16 {
  using Value = uint32_t;  // low 16 bits used
  static constexpr int kBytes = 2;
  static constexpr int kType = 2;
  static Value Load(const uint8_t* p) { return static_cast<Value>(p[0] | p[1] << 8); }
  static void Store(uint8_t* p, Value v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
  static Value Coverage(const TmqTileRenderer&, const TmqMapWindow&, Value c, Value p, int w) {
    return Coverage16(static_cast<uint16_t>(c), static_cast<uint16_t>(p), w);
  }
  static Value Alpha(const TmqTileRenderer&, const TmqMapWindow&, Value c, Value p, int a) {
    return Alpha16(static_cast<uint16_t>(c), static_cast<uint16_t>(p), a);
  }
  static Value Level(int level, Value c, Value u) {
    return Level16(level, static_cast<uint16_t>(c), static_cast<uint16_t>(u));
  }
};

struct Px24 {
  using Value = uint32_t;  // bytes 0-2
  static constexpr int kBytes = 3;
  static constexpr int kType = 3;
  static Value Load(const uint8_t* p) { return static_cast<Value>(p[0] | p[1] << 8 | p[2] << 16); }
  static void Store(uint8_t* p, Value v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
  }
  static Value Coverage(const TmqTileRenderer& r, const TmqMapWindow&, Value c, Value p, int w) {
    return Coverage24(r, c, p, w);
  }
  static Value Alpha(const TmqTileRenderer& r, const TmqMapWindow&, Value c, Value p, int a) {
    return Alpha24(r, c, p, a);
  }
  static Value Level(int level, Value c, Value u) { return Level24(level, c, u); }
};

struct Px32 {
  using Value = uint32_t;
  static constexpr int kBytes = 4;
  static constexpr int kType = 4;
  static Value Load(const uint8_t* p) {
    return static_cast<Value>(p[0]) | static_cast<Value>(p[1]) << 8 | static_cast<Value>(p[2]) << 16 |
           static_cast<Value>(p[3]) << 24;
  }
  static void Store(uint8_t* p, Value v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
  }
  static Value Coverage(const TmqTileRenderer& r, const TmqMapWindow& w, Value c, Value p, int cov) {
    return Coverage32(r, w, c, p, cov);
  }
  static Value Alpha(const TmqTileRenderer& r, const TmqMapWindow& w, Value c, Value p, int a) {
    return Alpha32(r, w, c, p, a);
  }
  static Value Level(int level, Value c, Value u) { return Level32(level, c, u); }
};

// An end pixel written by coverage while blendSource is 0 (write rule W4). 16 and
// 24-bit: the coverage blend, marked. 32-bit: a transparent pixel of a window that
// does not composite takes the colour with alpha weight/4 and keeps the colour's
// own mark bit.
template <class Px>
inline typename Px::Value EdgeByCoverage(const TmqTileRenderer& r, const TmqMapWindow& w,
                                         typename Px::Value colour, typename Px::Value pixel, int weight,
                                         bool mark) {
  if constexpr (Px::kType == 4) {
    if (pixel <= 0x00FFFFFFu && !Composites32(w)) {
      if (weight >= 1024) return colour;
      return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(weight >> 2) << 24);
    }
  }
  typename Px::Value v = Px::Coverage(r, w, colour, pixel, weight);
  return mark ? (v | 1u) : (v & ~1u);
}

}  // namespace tile_px
