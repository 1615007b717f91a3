// Symbol blits into 16, 24 and 32-bit windows. The clip is worked out once per
// call, the image type and depth dispatched once, and the inner loops walk the
// image and the window by their strides.
#include "tile/blit/icon_blit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "tile/blit/blit_pixels.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/windows.h"

namespace {

using tile_blit::Blend5;
using tile_blit::Blend8;
using tile_blit::Expand565;
using tile_blit::Load16;
using tile_blit::Pack565;
using tile_blit::Rgb;
using tile_blit::Store16;
using tile_blit::Surface;


// The part of a blit that survives the clip: first source and window pixels and the size.
struct Run {
  const uint8_t* src;
  ptrdiff_t src_stride;
  const uint8_t* alpha;  // type 30: the alpha byte of the first source pixel
  ptrdiff_t alpha_stride;
  uint8_t* dst;
  ptrdiff_t dst_stride;
  int cols, rows;
  int src_bytes, dst_bytes;
};

// Clips the blit to the window's clip rectangle; false when nothing is left.
bool ClipRun(const TmqMapWindow& w, const Surface& s, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
             int32_t srcY, int32_t stride, int32_t image_height, int32_t type, const uint8_t* pixels, Run* run) {
  const TmqWindowRect& c = w.drawClip;
  if (x > c.right || y > c.bottom || x + width < c.left || y + height < c.top) return false;
  const int32_t x0 = std::max(x, c.left), x1 = std::min(x + width - 1, c.right);
  const int32_t y0 = std::max(y, c.top), y1 = std::min(y + height - 1, c.bottom);
  if (x1 < x0 || y1 < y0) return false;
  const int32_t sx = srcX + (x0 - x), sy = srcY + (y0 - y);
  run->src_bytes = tmq_tile_IconImageBytes(type);
  run->dst_bytes = s.bytes;
  run->src_stride = static_cast<ptrdiff_t>(stride) * run->src_bytes;
  run->src = pixels + sy * run->src_stride + static_cast<ptrdiff_t>(sx) * run->src_bytes;
  run->alpha = nullptr;
  run->alpha_stride = stride;
  if (type == kImageRgb565Alpha) {
    run->alpha =
        pixels + static_cast<ptrdiff_t>(image_height) * run->src_stride + static_cast<ptrdiff_t>(sy) * stride + sx;
  }
  run->dst = s.At(x0, y0);
  run->dst_stride = s.stride;
  run->cols = x1 - x0 + 1;
  run->rows = y1 - y0 + 1;
  return true;
}

// Calls op(source pixel, alpha byte or null, window pixel) for every pixel of the run.
template <class Op>
inline void ForEach(const Run& r, Op op) {
  for (int row = 0; row < r.rows; ++row) {
    const uint8_t* s = r.src + row * r.src_stride;
    const uint8_t* a = r.alpha != nullptr ? r.alpha + row * r.alpha_stride : nullptr;
    uint8_t* d = r.dst + row * r.dst_stride;
    for (int col = 0; col < r.cols; ++col, s += r.src_bytes, d += r.dst_bytes) {
      op(s, a != nullptr ? a + col : nullptr, d);
    }
  }
}

// RGB565 key made from a key word: red bits 3-7, green bits 10-15, blue bits 19-23.
uint32_t Key565(uint32_t key) {
  return ((key >> 3) & 0x1Fu) << 11 | ((key >> 10) & 0x3Fu) << 5 | ((key >> 19) & 0x1Fu);
}
// Type 3 and 20 keys compare the first byte with bits 16-23, the second with 8-15, the third with 0-7.
bool KeyedBytes(const uint8_t* s, uint32_t key) {
  return s[0] == ((key >> 16) & 0xFF) && s[1] == ((key >> 8) & 0xFF) && s[2] == (key & 0xFF);
}

// The RGB565 colour and 5-bit opacity of a type 30 or 100 pixel.
struct Alpha565 {
  uint32_t colour, v;
};
template <int32_t kType>
inline Alpha565 ReadAlpha565(const uint8_t* s, const uint8_t* a) {
  if constexpr (kType == kImageRgb565Alpha) {
    return {Load16(s), *a};
  } else {
    return {static_cast<uint32_t>(s[1] | s[2] << 8), s[0]};
  }
}

// ---- 16-bit windows --------------------------------------------------------

template <int32_t kType>
void Alpha565To16(const Run& run) {
  ForEach(run, [](const uint8_t* s, const uint8_t* a, uint8_t* d) {
    const Alpha565 p = ReadAlpha565<kType>(s, a);
    if (p.v >= 32) return;
    Store16(d, p.v == 0 ? p.colour : tile_px::Mix565(Load16(d), p.colour, p.v));
  });
}

int Blit16(const Run& run, int32_t type, uint32_t key) {
  if (key == 0) key = 0xFFFF0000u;
  switch (type) {
    case kImageRgb565: {
      const uint32_t k = Key565(key);
      ForEach(run, [k](const uint8_t* s, const uint8_t*, uint8_t* d) {
        const uint32_t p = Load16(s);
        if (p != k) Store16(d, p);
      });
      return 0;
    }
    case kImageRgb:
      ForEach(run, [key](const uint8_t* s, const uint8_t*, uint8_t* d) {
        if (!KeyedBytes(s, key)) Store16(d, Pack565(s[0], s[1], s[2]));
      });
      return 0;
    case kImageRgba:
      ForEach(run, [](const uint8_t* s, const uint8_t*, uint8_t* d) {
        const uint32_t a = s[3];
        if (a == 0) return;
        if (a == 255) {
          Store16(d, Pack565(s[0], s[1], s[2]));
          return;
        }
        const Rgb e = Expand565(Load16(d));
        Store16(d, Pack565(Blend8(e.r, s[0], a), Blend8(e.g, s[1], a), Blend8(e.b, s[2], a)));
      });
      return 0;
    case kImageRgb565Alpha:
      Alpha565To16<kImageRgb565Alpha>(run);
      return 0;
    case kImageAlphaRgb565:
      Alpha565To16<kImageAlphaRgb565>(run);
      return 0;
    case kImageBgr:
    case kImageFourBytes:
    case kImageTintMask:
      return 0;
    default:
      return -8;
  }
}

// ---- 24-bit windows --------------------------------------------------------

template <int32_t kType>
void Alpha565To24(const Run& run, const Surface& sf) {
  ForEach(run, [&sf](const uint8_t* s, const uint8_t* a, uint8_t* d) {
    const Alpha565 p = ReadAlpha565<kType>(s, a);
    if (p.v >= 32) return;
    const Rgb c = Expand565(p.colour);
    if (p.v == 0) {
      tile_blit::StoreRgb(sf, d, c.r, c.g, c.b);
      return;
    }
    const Rgb o = tile_blit::LoadRgb(sf, d);
    tile_blit::StoreRgb(sf, d, Blend5(o.r, c.r, p.v), Blend5(o.g, c.g, p.v), Blend5(o.b, c.b, p.v));
  });
}

int Blit24(const Run& run, const Surface& sf, int32_t type, uint32_t key) {
  switch (type) {
    case kImageRgb565: {
      const uint32_t k = key != 0 ? Key565(key) : 0x10000u;  // no RGB565 value equals 0x10000
      ForEach(run, [&sf, k](const uint8_t* s, const uint8_t*, uint8_t* d) {
        const uint32_t p = Load16(s);
        if (p == k) return;
        const Rgb c = Expand565(p);
        tile_blit::StoreRgb(sf, d, c.r, c.g, c.b);
      });
      return 0;
    }
    case kImageRgb:
    case kImageBgr: {
      const int r_at = type == kImageRgb ? 0 : 2;
      ForEach(run, [&sf, key, r_at](const uint8_t* s, const uint8_t*, uint8_t* d) {
        if (key != 0 && KeyedBytes(s, key)) return;
        tile_blit::StoreRgb(sf, d, s[r_at], s[1], s[2 - r_at]);
      });
      return 0;
    }
    case kImageRgba:
      ForEach(run, [&sf](const uint8_t* s, const uint8_t*, uint8_t* d) {
        const uint32_t a = s[3];
        if (a == 0) return;
        if (a == 255) {
          tile_blit::StoreRgb(sf, d, s[0], s[1], s[2]);
          return;
        }
        const Rgb o = tile_blit::LoadRgb(sf, d);
        tile_blit::StoreRgb(sf, d, Blend8(o.r, s[0], a), Blend8(o.g, s[1], a), Blend8(o.b, s[2], a));
      });
      return 0;
    case kImageRgb565Alpha:
      Alpha565To24<kImageRgb565Alpha>(run, sf);
      return 0;
    case kImageAlphaRgb565:
      Alpha565To24<kImageAlphaRgb565>(run, sf);
      return 0;
    case kImageFourBytes:
    case kImageTintMask:
      return 0;
    default:
      return -8;
  }
}

// ---- 32-bit windows --------------------------------------------------------

// An opaque colour into a 32-bit window: the three channels and alpha 255.
inline void StoreOpaque32(const Surface& sf, uint8_t* d, uint32_t r, uint32_t g, uint32_t b) {
  tile_blit::StoreRgb(sf, d, r, g, b);
  d[3] = 255;
}

inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void StoreWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Type 4 into a 32-bit window without ARGB blending, one pixel.
template <bool kSwap>
inline void RgbaPixelTo32(const uint8_t* s, uint8_t* d) {
  uint32_t src = LoadWord(s);
  const uint32_t a = src >> 24;
  if (a == 0) return;
  if constexpr (kSwap) src = (src & 0xFF00FF00u) | (src & 0xFFu) << 16 | ((src >> 16) & 0xFFu);
  if (a == 255 || d[3] == 0) {
    StoreWord(d, src);
    return;
  }
  tile_blit::MakeOpaqueOverWhite(d);
  const uint32_t dst = LoadWord(d);
  // Red and blue blend side by side in one word (each product stays below 2^16),
  // green alone: the result equals blend8 per channel.
  const uint32_t na = 255 - a;
  const uint32_t rb = (((dst & 0xFF00FFu) * na + (src & 0xFF00FFu) * a) >> 8) & 0xFF00FFu;
  const uint32_t g = (((dst & 0xFF00u) * na + (src & 0xFF00u) * a) >> 8) & 0xFF00u;
  StoreWord(d, 0xFF000000u | rb | g);
}

#ifdef __SSE2__
// Four pixels at once where all four window pixels are opaque: blend8 in 16-bit
// lanes (every product and sum stays below 2^16), the same result as one by one.
// Blocks of transparent source pixels are skipped and opaque ones copied whole.
template <bool kSwap>
inline bool RgbaBlockTo32(const uint8_t* s, uint8_t* d) {
  __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i sa = _mm_and_si128(src, alpha_mask);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, _mm_setzero_si128())) == 0xFFFF) return true;
  if constexpr (kSwap) {
    const __m128i rb = _mm_and_si128(src, _mm_set1_epi32(0x00FF00FF));
    const __m128i swapped = _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16));
    src = _mm_or_si128(_mm_and_si128(src, _mm_set1_epi32(static_cast<int>(0xFF00FF00u))),
                       _mm_and_si128(swapped, _mm_set1_epi32(0x00FF00FF)));
  }
  __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dst, alpha_mask), alpha_mask)) != 0xFFFF) return false;
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, alpha_mask)) == 0xFFFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), src);
    return true;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  // Alpha of each pixel spread over its four 16-bit lanes.
  auto spread = [](__m128i px) {
    __m128i a = _mm_srli_epi32(px, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    return a;
  };
  const __m128i a_all = spread(src);
  const __m128i a_lo = _mm_unpacklo_epi32(a_all, a_all);
  const __m128i a_hi = _mm_unpackhi_epi32(a_all, a_all);
  auto blend = [&](__m128i s16, __m128i d16, __m128i a16) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s16, a16), _mm_mullo_epi16(d16, _mm_sub_epi16(c255, a16)));
    return _mm_srli_epi16(sum, 8);
  };
  const __m128i lo = blend(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero), a_lo);
  const __m128i hi = blend(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero), a_hi);
  __m128i out = _mm_or_si128(_mm_packus_epi16(lo, hi), alpha_mask);
  // a = 0 keeps the window pixel, a = 255 takes the source.
  const __m128i keep = _mm_cmpeq_epi32(sa, zero);
  const __m128i take = _mm_cmpeq_epi32(sa, alpha_mask);
  out = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(keep, take), out),
                     _mm_or_si128(_mm_and_si128(keep, dst), _mm_and_si128(take, src)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
  return true;
}
#endif

template <bool kSwap>
void RgbaTo32(const Run& run) {
  for (int row = 0; row < run.rows; ++row) {
    const uint8_t* s = run.src + row * run.src_stride;
    uint8_t* d = run.dst + row * run.dst_stride;
    int col = 0;
#ifdef __SSE2__
    for (; col + 4 <= run.cols; col += 4) {
      if (!RgbaBlockTo32<kSwap>(s + 4 * col, d + 4 * col)) {
        for (int k = 0; k < 4; ++k) RgbaPixelTo32<kSwap>(s + 4 * (col + k), d + 4 * (col + k));
      }
    }
#endif
    for (; col < run.cols; ++col) RgbaPixelTo32<kSwap>(s + 4 * col, d + 4 * col);
  }
}

template <int32_t kType>
void Alpha565To32(const Run& run, const Surface& sf) {
  if (sf.argb) {
    ForEach(run, [&sf](const uint8_t* s, const uint8_t* a, uint8_t* d) {
      const Alpha565 p = ReadAlpha565<kType>(s, a);
      const uint32_t alpha = p.v >= 32 ? 0 : p.v == 0 ? 255 : p.v * 8;
      const Rgb c = Expand565(p.colour);
      tile_blit::CompositeAt(sf, d, c.r, c.g, c.b, alpha);
    });
    return;
  }
  ForEach(run, [&sf](const uint8_t* s, const uint8_t* a, uint8_t* d) {
    const Alpha565 p = ReadAlpha565<kType>(s, a);
    if (p.v >= 32) return;
    const Rgb c = Expand565(p.colour);
    if (p.v == 0) {
      StoreOpaque32(sf, d, c.r, c.g, c.b);
      return;
    }
    if (d[3] == 0) {
      tile_blit::StoreRgb(sf, d, c.r, c.g, c.b);
      d[3] = static_cast<uint8_t>(p.v * 8);
      return;
    }
    tile_blit::MakeOpaqueOverWhite(d);
    const Rgb o = tile_blit::LoadRgb(sf, d);
    StoreOpaque32(sf, d, Blend5(o.r, c.r, p.v), Blend5(o.g, c.g, p.v), Blend5(o.b, c.b, p.v));
  });
}

int Blit32(const Run& run, const Surface& sf, int32_t type, uint32_t key) {
  switch (type) {
    case kImageRgb565: {
      const uint32_t k = key != 0 ? Key565(key) : 0x10000u;
      ForEach(run, [&sf, k](const uint8_t* s, const uint8_t*, uint8_t* d) {
        const uint32_t p = Load16(s);
        if (p == k) return;
        const Rgb c = Expand565(p);
        StoreOpaque32(sf, d, c.r, c.g, c.b);
      });
      return 0;
    }
    case kImageRgb:
      ForEach(run, [&sf, key](const uint8_t* s, const uint8_t*, uint8_t* d) {
        if (key != 0 && KeyedBytes(s, key)) return;
        StoreOpaque32(sf, d, s[0], s[1], s[2]);
      });
      return 0;
    case kImageRgba:
      if (sf.argb) {
        ForEach(run, [&sf](const uint8_t* s, const uint8_t*, uint8_t* d) {
          tile_blit::CompositeAt(sf, d, s[0], s[1], s[2], s[3]);
        });
        return 0;
      }
      if (sf.swap) {
        RgbaTo32<true>(run);
      } else {
        RgbaTo32<false>(run);
      }
      return 0;
    case kImageRgb565Alpha:
      Alpha565To32<kImageRgb565Alpha>(run, sf);
      return 0;
    case kImageAlphaRgb565:
      Alpha565To32<kImageAlphaRgb565>(run, sf);
      return 0;
    case kImageTintMask: {
      const uint32_t tr = key & 0xFF, tg = (key >> 8) & 0xFF, tb = (key >> 16) & 0xFF;
      ForEach(run, [&sf, tr, tg, tb](const uint8_t* s, const uint8_t*, uint8_t* d) {
        const uint32_t m = Load16(s);
        if (m == 0) return;
        const Rgb e = Expand565(m);
        const uint32_t w = (e.r + e.g + e.b) / 3;
        tile_blit::MakeOpaqueOverWhite(d, true);
        const Rgb o = tile_blit::LoadRgb(sf, d);
        StoreOpaque32(sf, d, (tr * w + o.r * (255 - w)) >> 8, (tg * w + o.g * (255 - w)) >> 8,
                      (tb * w + o.b * (255 - w)) >> 8);
      });
      return 0;
    }
    case kImageBgr:
    case kImageFourBytes:
      return 0;
    default:
      return -8;
  }
}

using DepthBlit = int (*)(TmqTileRenderer*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t, uint32_t, const uint8_t*, TmqMapWindow*);

}  // namespace

namespace {

// The checks every depth shares: a known image type, then the source and
// destination rectangles clipped into a run; 0 when nothing is left to draw.
template <typename DrawRun>
int BlitClipped(int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX, int32_t srcY, int32_t imageStride,
                int32_t imageHeight, int32_t imageType, const uint8_t* pixels, TmqMapWindow* window, DrawRun draw) {
  if (tmq_tile_IconImageBytes(imageType) == 0) return -8;
  const Surface sf = tile_blit::SurfaceOf(*window);
  Run run;
  if (!ClipRun(*window, sf, x, y, width, height, srcX, srcY, imageStride, imageHeight, imageType, pixels, &run)) {
    return 0;
  }
  return draw(run, sf);
}

}  // namespace

int tmq_tile_BlitIcon16(TmqTileRenderer*, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                        int32_t srcY, int32_t imageStride, int32_t imageHeight, int32_t imageType, uint32_t key,
                        const uint8_t* pixels, TmqMapWindow* window) {
  return BlitClipped(x, y, width, height, srcX, srcY, imageStride, imageHeight, imageType, pixels, window,
                     [&](const Run& run, const Surface&) { return Blit16(run, imageType, key); });
}

int tmq_tile_BlitIcon24(TmqTileRenderer*, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                        int32_t srcY, int32_t imageStride, int32_t imageHeight, int32_t imageType, uint32_t key,
                        const uint8_t* pixels, TmqMapWindow* window) {
  return BlitClipped(x, y, width, height, srcX, srcY, imageStride, imageHeight, imageType, pixels, window,
                     [&](const Run& run, const Surface& sf) { return Blit24(run, sf, imageType, key); });
}

int tmq_tile_BlitIcon32(TmqTileRenderer*, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                        int32_t srcY, int32_t imageStride, int32_t imageHeight, int32_t imageType, uint32_t key,
                        const uint8_t* pixels, TmqMapWindow* window) {
  return BlitClipped(x, y, width, height, srcX, srcY, imageStride, imageHeight, imageType, pixels, window,
                     [&](const Run& run, const Surface& sf) { return Blit32(run, sf, imageType, key); });
}

int tmq_tile_DrawIcon(TmqTileRenderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                      int32_t srcY, int32_t imageStride, int32_t imageHeight, int32_t imageType, uint32_t key,
                      const uint8_t* pixels, int window) {
  if (renderer == nullptr || pixels == nullptr) return -2;
  if (width <= 0 || height <= 0 || imageStride < width || imageHeight < height || srcX < 0 || srcY < 0) return -8;
  // The whole source rectangle must lie inside the image, not only its first pixel.
  if (srcX > imageStride - width || srcY > imageHeight - height) return -8;
  if (tmq_tile_CheckWindow(renderer, window) != kRenderOk) return -8;
  TmqMapWindow* w = &renderer->windows[window];
  DepthBlit blit = nullptr;
  switch (w->PixelType()) {
    case 2:
      blit = tmq_tile_BlitIcon16;
      break;
    case 3:
      blit = tmq_tile_BlitIcon24;
      break;
    case 4:
      blit = tmq_tile_BlitIcon32;
      break;
    default:
      return -3;
  }
  // Bottom-up windows are walked from their last stored row (see SurfaceOf), which
  // is the row flip the depth forms draw under.
  return blit(renderer, x, y, width, height, srcX, srcY, imageStride, imageHeight, imageType, key, pixels, w);
}

int tmq_tile_IconImageBytes(int32_t type) {
  switch (type) {
    case kImageRgb565:
    case kImageRgb565Alpha:
    case kImageTintMask:
      return 2;
    case kImageRgb:
    case kImageBgr:
    case kImageAlphaRgb565:
      return 3;
    case kImageRgba:
    case kImageFourBytes:
      return 4;
    default:
      return 0;
  }
}
