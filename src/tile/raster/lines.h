// Anti-aliased one-pixel lines (two pixels across the line share the colour by the
// sub-pixel position, in 1/1024) and plain axis-aligned runs. Every pixel written
// is a fill pixel: mark cleared, depth of the step's main row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "tile/raster/pixel.h"
#include "tile/raster/pixel_target.h"
#include "tile/renderer.h"

namespace tile_px {

// One pixel of an anti-aliased line at weight `weight`, with the depth of row z_row.
template <class Px>
inline void LinePixel(const TmqTileRenderer& r, const TmqMapWindow& w, uint8_t* pixels, int64_t x, int64_t y,
                      int64_t z_row, int weight, typename Px::Value colour) {
  const ptrdiff_t idx = static_cast<ptrdiff_t>(y * w.drawWidth + x);
  int16_t* stored = DepthAt(w, idx);
  const int16_t z = RowDepth(w, static_cast<int>(z_row));
  if (DepthTestFails(w, stored, z)) return;
  uint8_t* p = pixels + idx * Px::kBytes;
  const typename Px::Value cur = Px::Load(p);
  if (w.blendSource == 0) {
    Px::Store(p, EdgeByCoverage<Px>(r, w, colour, cur, weight, false));
    StoreBorderDepth(w, stored, z);
  } else if (w.blendSource == 1) {
    if (MixedOnceFails(w, stored)) return;
    Px::Store(p, MixUnderlay<Px>(w, idx, Px::Coverage(r, w, colour, cur, weight)) & ~1u);
    StoreFillDepth(w, stored, z);
  }
}

// One pixel of an axis-aligned run.
template <class Px>
inline void RunPixel(const TmqMapWindow& w, uint8_t* pixels, int64_t x, int64_t y, typename Px::Value colour) {
  if (!InScrollStrips(w, static_cast<int>(x), static_cast<int>(y))) return;
  const ptrdiff_t idx = static_cast<ptrdiff_t>(y * w.drawWidth + x);
  int16_t* stored = DepthAt(w, idx);
  const int16_t z = RowDepth(w, static_cast<int>(y));
  if (DepthTestFails(w, stored, z) || MixedOnceFails(w, stored)) return;
  uint8_t* p = pixels + idx * Px::kBytes;
  if (w.blendSource == 1) {
    Px::Store(p, MixUnderlay<Px>(w, idx, colour) & ~1u);
    StoreFillDepth(w, stored, z);
  } else {
    Px::Store(p, colour);
    StoreBorderDepth(w, stored, z);
  }
}

template <class Px>
void DrawLineRun(const TmqMapWindow& w, const TmqScreenPoint& p0, const TmqScreenPoint& p1,
                 typename Px::Value colour, uint8_t* pixels) {
  const TmqWindowRect& c = w.drawClip;
  if (p0.x == p1.x) {
    if (p0.x < c.left || p0.x > c.right) return;
    const int64_t y_end = std::max(p0.y, p1.y);
    if (y_end < c.top) return;
    const int64_t y_last = std::min<int64_t>(y_end, c.bottom);
    for (int64_t y = std::max<int64_t>(std::min(p0.y, p1.y), c.top); y <= y_last; ++y) {
      RunPixel<Px>(w, pixels, p0.x, y, colour);
    }
    return;
  }
  const int32_t row = p1.x < p0.x ? p1.y : p0.y;
  if (row < c.top || row > c.bottom) return;
  const int64_t x_end = std::max(p0.x, p1.x);
  if (x_end < c.left) return;
  const int64_t x_last = std::min<int64_t>(x_end, c.right);
  for (int64_t x = std::max<int64_t>(std::min(p0.x, p1.x), c.left); x <= x_last; ++x) {
    RunPixel<Px>(w, pixels, x, row, colour);
  }
}

// Moves a walk n major steps on: the minor coordinate and its fraction (0..1023)
// advance by n * slope, as n single steps would.
inline void AdvanceWalk(int64_t n, int32_t slope, int64_t* minor, int64_t* fraction) {
  const int64_t total = *fraction + n * slope;
  int64_t carry = total >= 0 ? total / 1024 : -((-total + 1023) / 1024);
  *minor += carry;
  *fraction = total - carry * 1024;
}

// fraction < 0: everything from the end points; else the fraction of the minor
// coordinate at the start and the caller's slope (1/1024 per major step, at most
// one pixel per step).
template <class Px>
void DrawLine(const TmqTileRenderer& r, const TmqMapWindow& w, const TmqScreenPoint& p0, const TmqScreenPoint& p1,
              int32_t fraction, int32_t slope, typename Px::Value colour, uint8_t* pixels) {
  const int64_t dx = std::abs(static_cast<int64_t>(p1.x) - p0.x);
  const int64_t dy = std::abs(static_cast<int64_t>(p1.y) - p0.y);
  const bool computed = fraction < 0;
  if (computed) {
    if (dx == 0 || dy == 0) {
      DrawLineRun<Px>(w, p0, p1, colour, pixels);
      return;
    }
    fraction = 0;
  }
  fraction = std::min(fraction, 1023);
  slope = std::clamp(slope, -1024, 1024);
  const TmqWindowRect& c = w.drawClip;
  // Without depth tests, depth writes or underlay mixing a pixel is only the
  // coverage blend: written here without the per-pixel tests.
  const bool plain =
      w.blendSource == 0 && (w.depthBuffer == nullptr || (w.depthFlags & (kDepthTest | kDepthWrite)) == 0);
  // The walks below, with the pixel writer chosen once: inlined into the
  // plain walk, through the tests otherwise.
  auto walk = [&](auto plain_walk) {
    auto put = [&](int64_t x, int64_t y, int64_t z_row, int weight) __attribute__((always_inline)) {
      if constexpr (decltype(plain_walk)::value) {
        uint8_t* p = pixels + static_cast<ptrdiff_t>(y * w.drawWidth + x) * Px::kBytes;
        Px::Store(p, EdgeByCoverage<Px>(r, w, colour, Px::Load(p), weight, false));
      } else {
        LinePixel<Px>(r, w, pixels, x, y, z_row, weight, colour);
      }
    };
    if (dx >= dy) {
      const TmqScreenPoint& s = p1.x < p0.x ? p1 : p0;
      const TmqScreenPoint& e = p1.x < p0.x ? p0 : p1;
      if (computed) {
        slope = static_cast<int32_t>((dy << 10) / dx);
        if (e.y < s.y) slope = -slope;
      }
      if (s.x > c.right || e.x < c.left) return;
      int64_t y = s.y, f = fraction, x = s.x;
      if (x < c.left) {
        AdvanceWalk(c.left - x, slope, &y, &f);
        x = c.left;
      }
      const int64_t x_last = std::min<int64_t>(e.x, c.right);
      for (; x <= x_last; ++x) {
        // Stop once both pixels of the step lie beyond the clip.
        if ((slope > 0 && y > c.bottom) || (slope < 0 && y + 1 < c.top)) break;
        if (y >= c.top && y <= c.bottom) put(x, y, y, 1024 - static_cast<int>(f));
        if (y + 1 >= c.top && y + 1 <= c.bottom) put(x, y + 1, y, static_cast<int>(f));
        AdvanceWalk(1, slope, &y, &f);
      }
      return;
    }
    const TmqScreenPoint& s = p1.y < p0.y ? p1 : p0;
    const TmqScreenPoint& e = p1.y < p0.y ? p0 : p1;
    if (computed) {
      slope = static_cast<int32_t>((dx << 10) / dy);
      if (e.x < s.x) slope = -slope;
    }
    if (s.y > c.bottom || e.y < c.top || s.y >= e.y) return;
    int64_t x = s.x, f = fraction, y = s.y;
    if (y < c.top) {
      AdvanceWalk(c.top - y, slope, &x, &f);
      y = c.top;
    }
    const int64_t y_last = std::min<int64_t>(static_cast<int64_t>(e.y) - 1, c.bottom);
    for (; y <= y_last; ++y) {
      if ((slope > 0 && x > c.right) || (slope < 0 && x + 1 < c.left)) break;
      if (x >= c.left && x <= c.right) put(x, y, y, 1024 - static_cast<int>(f));
      if (x + 1 >= c.left && x + 1 <= c.right) put(x + 1, y, y, static_cast<int>(f));
      AdvanceWalk(1, slope, &x, &f);
    }
  };
  if (plain) {
    walk(std::true_type{});
  } else {
    walk(std::false_type{});
  }
}

}  // namespace tile_px
