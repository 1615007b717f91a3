// Plain and pattern span writers of the polygon fill.
#include "tile/fill/fill_spans.h"

#include <algorithm>
#include <utility>

#include "tile/blit/blit_pixels.h"

namespace {

using tile_blit::Surface;

// Clips the span to the clip rectangle; false when nothing of it is visible.
bool ClipSpan(const TmqMapWindow& w, int32_t* x0, int32_t* x1, int32_t row) {
  // The clip rectangle includes all four of its edges, so a span that only touches column right or
  // row bottom still has one visible pixel.
  const TmqWindowRect& c = w.drawClip;
  if (row < c.top || row > c.bottom) return false;
  // The ends are put in order before the tests below, which take x0 as the left one.
  if (*x0 > *x1) std::swap(*x0, *x1);
  if (*x1 < c.left || *x0 > c.right) return false;
  *x0 = std::max(*x0, c.left);
  *x1 = std::min(*x1, c.right);
  return true;
}

inline uint32_t Pack565(uint32_t c0, uint32_t c1, uint32_t c2) {
  // Channel 0 lands in bits 11-15, channel 1 in bits 5-10 and channel 2 in bits 0-4; the low bits
  // are cut, not rounded. Channels 0xFF, 0x80, 0x08 give 0xF800 | 0x0400 | 0x0001 = 0xFC01.
  return ((c0 & 0xF8u) << 8) | ((c1 & 0xFCu) << 3) | (c2 >> 3);
}

// (s * a + d * (255 - a)) >> 8 on channels 0-2 of two words.
inline uint32_t BlendBytes(uint32_t d, uint32_t s, uint32_t a) { return tile_px::MixBytes3(d, s, a, 255, 8); }

inline uint32_t Load3(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16); }
// Bits 24-31 of v are dropped, so callers may pass a colour with its alpha still on top.
inline void Store3(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}
// The cast comes before the shift because a byte of 128 or more shifted by 24 would overflow int.
inline uint32_t Load4(const uint8_t* p) { return Load3(p) | static_cast<uint32_t>(p[3]) << 24; }
inline void Store4(uint8_t* p, uint32_t v) {
  Store3(p, v);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Each channel multiplied by the pixel's own alpha (when not 255), in 1/256.
inline uint32_t Premultiply(uint32_t d) {
  const uint32_t a = d >> 24;
  // Opaque pixels skip the scaling, which would darken them: 255 * 255 >> 8 is 254. With alpha 128
  // a channel of 200 becomes 100.
  if (a == 255) return d;
  uint32_t out = 0;
  for (int i = 0; i < 24; i += 8) out |= ((((d >> i) & 0xFF) * a) >> 8) << i;
  return out | (d & 0xFF000000u);
}

}  // namespace

// On false, spans is left untouched. On true its row is still not chosen: Select must come before
// the first Fill.
bool tmq_tile_OpaqueSpans565(const TmqMapWindow* window, uint32_t colour, TmqOpaqueSpans565* spans) {
  const TmqMapWindow& w = *window;
  if ((colour >> 24) != 255) return false;
  const Surface s = tile_blit::SurfaceOf(w);
  if (s.bytes != 2) return false;
  spans->row0 = s.row0;
  spans->stride = s.stride;
  spans->left = w.drawClip.left;
  spans->right = w.drawClip.right;
  spans->pixel = Pack565(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF) | 1u;
  return true;
}

void tmq_tile_FillScanSpan(const TmqTileRenderer*, int32_t x0, int32_t x1, int32_t row, uint32_t colour,
                           TmqMapWindow* window) {
  const TmqMapWindow& w = *window;
  const uint32_t alpha = colour >> 24;
  // ClipSpan narrows the local x0 and x1, so the address and pixel count below cover just the
  // visible part.
  if (alpha == 0 || !ClipSpan(w, &x0, &x1, row)) return;
  const Surface s = tile_blit::SurfaceOf(w);
  uint8_t* p = s.At(x0, row);
  const int32_t n = x1 - x0 + 1;
  switch (s.bytes) {
    case 2: {
      const uint32_t c = Pack565(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF) | 1u;
      if (alpha == 255) {
        tile_px::FillRun16(p, n, c);
        return;
      }
      // Alpha 1-254 becomes a weight of 0-31, for example 128 gives 16; 255 would give 32 but has
      // returned above.
      const uint32_t a5 = (alpha + 1) / 8;
      for (int32_t i = 0; i < n; ++i, p += 2) tile_blit::Store16(p, tile_px::Mix565(tile_blit::Load16(p), c, a5) | 1u);
      return;
    }
    case 3: {
      if (alpha == 255) {
        for (int32_t i = 0; i < n; ++i, p += 3) Store3(p, colour);
        return;
      }
      const uint32_t c = colour | 1u;
      // The mark is set again after blending, since the weighted sum need not keep bit 0 of c.
      for (int32_t i = 0; i < n; ++i, p += 3) Store3(p, BlendBytes(Load3(p), c, alpha) | 1u);
      return;
    }
    case 4: {
      const uint32_t c = colour | 1u;
      for (int32_t i = 0; i < n; ++i, p += 4) {
        const uint32_t d = Load4(p);
        // A pixel with alpha 0 has nothing to blend with, so it takes the colour together with the
        // colour's own alpha. A later translucent span then finds that alpha and scales the pixel
        // by it in Premultiply before blending, after which the pixel is opaque.
        if (alpha == 255 || (d >> 24) == 0) {
          Store4(p, c);
        } else {
          Store4(p, BlendBytes(Premultiply(d), c, alpha) | 0xFF000001u);
        }
      }
      return;
    }
    default:
      return;
  }
}

namespace {

// Pattern column of window column x (row likewise): a mask for power-of-two sizes,
// else the remainder, taken upwards for clip rectangles left of the origin.
struct PatternAxis {
  // Must be above zero; the pattern writer returns early on other sizes before it builds an axis.
  int32_t size;
  bool pow2;
  int32_t Wrap(int32_t v) const {
    // The mask also wraps negative columns upwards: -1 & 7 is 7. For size 6, -1 % 6 is -1, which
    // the lines below turn into 5.
    if (pow2) return v & (size - 1);
    const int32_t r = v % size;
    return r < 0 ? r + size : r;
  }
};

// The source pixel at pattern column pc as channel bytes 0-2 (already in window
// order) and alpha, for the 24- and 32-bit windows.
struct Source {
  uint32_t rgb, a;
};

template <int32_t kKind>
inline Source ReadSource(const uint8_t* px, bool swap) {
  uint32_t c0, c1, c2, a = 255;
  if constexpr (kKind == kPatternRgb565) {
    const uint32_t v = tile_blit::Load16(px);
    // Channels are widened with zero low bits, so full 5-bit and 6-bit values become 248 and 252,
    // not 255.
    c0 = (v >> 8) & 0xF8u;
    c1 = ((v >> 5) & 0x3Fu) * 4;
    c2 = (v & 0x1Fu) * 8;
  } else {
    c0 = px[0];
    c1 = px[1];
    c2 = px[2];
    if constexpr (kKind == kPatternRgba) a = px[3];
  }
  if (swap) std::swap(c0, c2);
  return {c0 | c1 << 8 | c2 << 16, a};
}

template <int32_t kKind>
void PatternRow16(uint8_t* p, int32_t x0, int32_t n, const uint8_t* prow, PatternAxis ax) {
  // The value of a pattern kind is also its bytes per pixel, so the two must stay equal.
  constexpr int kBytes = kKind;
  for (int32_t i = 0; i < n; ++i, p += 2) {
    const uint8_t* px = prow + static_cast<ptrdiff_t>(ax.Wrap(x0 + i)) * kBytes;
    if constexpr (kKind == kPatternRgb565) {
      tile_blit::Store16(p, tile_blit::Load16(px) | 1u);
    } else if constexpr (kKind == kPatternRgb) {
      tile_blit::Store16(p, Pack565(px[0], px[1], px[2]) | 1u);
    } else {
      const uint32_t a = px[3];
      if (a == 0) continue;
      if (a == 255) {
        tile_blit::Store16(p, Pack565(px[0], px[1], px[2]) | 1u);
        continue;
      }
      const uint32_t d = tile_blit::Load16(p);
      // The shift by 11 takes off 8 bits of weight and 3 bits of channel depth; channel 1 keeps 6
      // bits and so shifts by 10. With a 128, source 200 and a window value of 31: (25600 + 31496)
      // >> 11 = 27.
      const uint32_t r = (a * px[0] + (255 - a) * ((d >> 11) & 0x1F) * 8) >> 11;
      const uint32_t g = (a * px[1] + (255 - a) * ((d >> 5) & 0x3F) * 4) >> 10;
      const uint32_t b = (a * px[2] + (255 - a) * (d & 0x1F) * 8) >> 11;
      tile_blit::Store16(p, (r << 11 | g << 5 | b) | 1u);
    }
  }
}

template <int32_t kKind, int kWindowBytes>
void PatternRowWide(uint8_t* p, int32_t x0, int32_t n, const uint8_t* prow, PatternAxis ax, bool swap) {
  constexpr int kBytes = kKind;
  for (int32_t i = 0; i < n; ++i, p += kWindowBytes) {
    const Source s = ReadSource<kKind>(prow + static_cast<ptrdiff_t>(ax.Wrap(x0 + i)) * kBytes, swap);
    if constexpr (kWindowBytes == 3) {
      if (s.a == 0) continue;
      Store3(p, (s.a == 255 ? s.rgb : BlendBytes(Load3(p), s.rgb, s.a)) | 1u);
    } else {
      if constexpr (kKind == kPatternRgb565) {
        // An RGB565 pattern makes the pixel opaque, while the three-byte pattern below keeps the
        // alpha byte already in the window.
        Store4(p, s.rgb | 0xFF000001u);
      } else if constexpr (kKind == kPatternRgb) {
        Store4(p, s.rgb | (static_cast<uint32_t>(p[3]) << 24) | 1u);
      } else {
        if (s.a == 0) continue;
        const uint32_t d = Load4(p);
        if (s.a == 255 || (d >> 24) == 0) {
          Store4(p, s.rgb | s.a << 24 | 1u);
        } else {
          Store4(p, BlendBytes(Premultiply(d), s.rgb, s.a) | 0xFF000001u);
        }
      }
    }
  }
}

// Picks the row writer once per span, so that window depth and pattern kind are compile-time
// constants inside the pixel loops.
template <int32_t kKind>
void PatternRow(const Surface& s, uint8_t* p, int32_t x0, int32_t n, const uint8_t* prow, PatternAxis ax) {
  switch (s.bytes) {
    case 2:
      PatternRow16<kKind>(p, x0, n, prow, ax);
      return;
    case 3:
      PatternRowWide<kKind, 3>(p, x0, n, prow, ax, s.swap);
      return;
    case 4:
      PatternRowWide<kKind, 4>(p, x0, n, prow, ax, s.swap);
      return;
    default:
      return;
  }
}

}  // namespace

void tmq_tile_FillScanSpanPattern(const TmqTileRenderer*, int32_t x0, int32_t x1, int32_t row, int32_t patternWidth,
                                  int32_t patternHeight, int32_t patternKind, const uint8_t* patternImage,
                                  TmqMapWindow* window) {
  if (patternImage == nullptr || patternWidth <= 0 || patternHeight <= 0) return;
  if (!ClipSpan(*window, &x0, &x1, row)) return;
  const Surface s = tile_blit::SurfaceOf(*window);
  // A power of two shares no bit with the number below it: 8 & 7 is 0, 6 & 5 is 4. Size 1 passes
  // too, and its mask of 0 always gives column 0.
  const PatternAxis ax{patternWidth, (patternWidth & (patternWidth - 1)) == 0};
  const PatternAxis ay{patternHeight, (patternHeight & (patternHeight - 1)) == 0};
  // Row and x0 remain window coordinates after clipping, so neighbouring spans continue the same
  // tiling wherever the clip cuts them.
  const int32_t prow_index = ay.Wrap(row);
  uint8_t* p = s.At(x0, row);
  const int32_t n = x1 - x0 + 1;
  switch (patternKind) {
    case kPatternRgb565:
      PatternRow<kPatternRgb565>(s, p, x0, n, patternImage + static_cast<ptrdiff_t>(prow_index) * patternWidth * 2, ax);
      return;
    case kPatternRgb:
      PatternRow<kPatternRgb>(s, p, x0, n, patternImage + static_cast<ptrdiff_t>(prow_index) * patternWidth * 3, ax);
      return;
    case kPatternRgba:
      PatternRow<kPatternRgba>(s, p, x0, n, patternImage + static_cast<ptrdiff_t>(prow_index) * patternWidth * 4, ax);
      return;
    default:
      return;
  }
}
