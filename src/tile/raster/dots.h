// Round dots at polyline vertices: a disc of fill colour with an anti-aliased rim
// from the pen disc masks, a border ring around it for borders wider than 2
// pixels, and a centre mark so that a second dot at the same vertex is skipped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tile/raster/pixel.h"
#include "tile/raster/pixel_target.h"
#include "tile/raster/thick_segment.h"
#include "tile/renderer.h"
#include "tile/view/pens.h"

namespace tile_px {

// The fill colour with its low field moved by 2: the mark a stroker leaves at a cap centre.
template <class Px>
inline typename Px::Value CentreMark(typename Px::Value fill) {
  // The field is five bits wide for 16-bit pixels and eight otherwise. Moving by 2 leaves bit 0,
  // which tells fill from border, as it was.
  const uint32_t low = Px::kType == 2 ? (fill & 0x1F) : (fill & 0xFF);
  // Subtracts unless that would borrow from the next field: a low field of 0 becomes 2, while 0x1F
  // becomes 0x1D.
  return low <= 1 ? fill + 2 : fill - 2;
}

// Tests both directions, so a caller need not know which way CentreMark moved the colour.
template <class Px>
inline bool IsCentreMark(typename Px::Value v, typename Px::Value fill) {
  const uint32_t mask = Px::kType == 4 ? 0xFFFFFFFFu : (Px::kType == 3 ? 0xFFFFFFu : 0xFFFFu);
  // With 24 bits the low byte is compared as a signed difference and the upper bytes must match
  // exactly, so a step of 2 never counts across a byte boundary.
  if (Px::kType == 3) {
    if ((v & 0xFFFF00u) != (fill & 0xFFFF00u)) return false;
    const int d = static_cast<int>(v & 0xFF) - static_cast<int>(fill & 0xFF);
    return d == 2 || d == -2;
  }
  return v == ((fill + 2) & mask) || v == ((fill - 2) & mask);
}

// Alpha blend of an edge pixel under blendSource 0 (32-bit: rule W4 with the alpha itself).
template <class Px>
inline typename Px::Value EdgeByAlpha(const TmqTileRenderer& r, const TmqMapWindow& w, typename Px::Value colour,
                                      typename Px::Value cur, int alpha) {
  // A 32-bit pixel whose top byte is 0 has nothing to blend with, so the colour is stored with the
  // alpha as its top byte: 0xFF102030 at alpha 128 gives 0x80102030. Windows that composite take
  // the ordinary blend.
  if constexpr (Px::kType == 4) {
    if (cur <= 0x00FFFFFFu && !Composites32(w)) return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
  }
  return Px::Alpha(r, w, colour, cur, alpha);
}

struct DotDepths {
  int16_t h;  // fill pixels
  int16_t g;  // rim and border pixels
};

// The dot belongs to the segment's start only if both coordinates equal it exactly; any other
// point takes the depths of the end.
inline DotDepths VertexDepths(const TmqMapWindow& w, const TmqThickSegment& s, int x, int y) {
  const bool start = x == s.x0 && y == s.y0;
  DotDepths d;
  if (w.rowWidthsOn != 0) {
    if (w.depthFlags == kDepthFixedMode) {
      d.h = w.fixedDepth;
    } else {
      // Corners A and B lie at the start of the segment, C and D at its end. The larger depth of
      // the pair serves for the whole dot.
      const TmqQuadCorner& a = start ? s.cornerA : s.cornerC;
      const TmqQuadCorner& b = start ? s.cornerB : s.cornerD;
      d.h = static_cast<int16_t>(a.depth > b.depth ? a.depth : b.depth);
    }
    d.g = static_cast<int16_t>(d.h - w.depthBias2);
  } else {
    d.h = static_cast<int16_t>(start ? s.z0 : s.z1);
    d.g = static_cast<int16_t>(d.h - w.depthBias);
  }
  return d;
}

// Bounds are inclusive, so sharing one row or column is enough. The answer is for the whole box:
// the callers here use it to drop a dot or ring, not to trim it to the strips.
inline bool BoxTouchesStrips(const TmqMapWindow& w, int l, int t, int r, int b) {
  if (w.scrollStrips == 0) return true;
  auto overlaps = [&](const TmqWindowRect& s) { return l <= s.right && r >= s.left && t <= s.bottom && b >= s.top; };
  return overlaps(w.scrollStripA) || overlaps(w.scrollStripB);
}

template <class Px>
void StampDotRing(const TmqTileRenderer& r, const TmqMapWindow& w, typename Px::Value border, typename Px::Value key,
                  int x, int y, int width, DotDepths dd) {
  const int f = w.penBorderWidth;
  if (f <= 2) return;
  // gg is the ring's half size and big the side of its mask. For width 7 and border 4, gg is 6 and
  // big is 13, the side 2 * (11 >> 1) + 3 of the mask asked for with diameter 7 + 8 - 4 = 11. The
  // indexing below depends on this match.
  const int gg = f + (width >> 1) - 1, big = 2 * gg + 1;
  const uint8_t* outer = tmq_tile_DiscMask(&r, width + 2 * f - 4);
  const uint8_t* inner = tmq_tile_DiscMask(&r, width);
  if (outer == nullptr || inner == nullptr) return;  // wider than any mask: no ring
  const int m = 2 * (width >> 1) + 3;
  // The band places the inner mask centrally in the outer one. With width 7 and border 4 it covers
  // cells 2 to 10, which are the 9 cells of m.
  const int band_lo = f - 2, band_hi = f + (width & ~1);
  if (!BoxTouchesStrips(w, x - gg, y - gg, x + gg, y + gg)) return;
  const TmqWindowRect& c = w.drawClip;
  int16_t e = dd.g;
  for (int i = 0; i < big; ++i) {
    const int sy = y - gg + i;
    if (sy > c.bottom) break;
    if (sy < c.top) continue;
    if (w.rowWidthsOn != 0 && w.depthFlags != kDepthFixedMode && RowDepth(w, sy) < dd.h) {
      e = static_cast<int16_t>(RowDepth(w, sy) - w.depthBias2);
    }
    const bool in_band = i >= band_lo && i <= band_hi;
    for (int j = 0; j < big; ++j) {
      const uint8_t p = outer[i * big + j];
      if (p == 0) continue;
      // Odd inner cells are those the disc fills itself, so the ring leaves them alone. Even ones,
      // the disc's outer edge, are painted here so that the rim later blends over border colour.
      if (in_band && j >= band_lo && j <= band_hi && (inner[(i - band_lo) * m + (j - band_lo)] & 1) != 0) continue;
      const int sx = x - gg + j;
      // Columns rise with j, so passing the right edge ends the row, while the left edge only
      // skips a cell. The row loop treats bottom and top alike.
      if (sx > c.right) break;
      if (sx < c.left) continue;
      const ptrdiff_t idx = static_cast<ptrdiff_t>(sy) * w.drawWidth + sx;
      int16_t* stored = DepthAt(w, idx);
      uint8_t* px = w.pixelBuffer + idx * Px::kBytes;
      const typename Px::Value cur = Px::Load(px);
      if (DepthTestFails(w, stored, e) || EqualDepthGuardFails(w, stored, dd.h, cur) || MarkedOnlyFails(w, cur) ||
          ColourKeyFails(w, cur, key) || MixedOnceFails(w, stored)) {
        continue;
      }
      typename Px::Value out;
      // An odd cell is solid border and an even one carries its alpha in p. Either way bit 0 is
      // set, which is what a marked-only test looks for when the disc is drawn next.
      if (w.blendSource == 1) {
        out = MixUnderlay<Px>(w, idx, (p & 1) ? border : Px::Alpha(r, w, border, cur, p)) | 1u;
      } else {
        out = (p & 1) ? (border | 1u) : (EdgeByAlpha<Px>(r, w, border, cur, p) | 1u);
      }
      Px::Store(px, out);
      StoreBorderDepth(w, stored, e);
    }
  }
}

template <class Px>
void StampRoundDot(const TmqTileRenderer& r, const TmqMapWindow& window, const TmqThickSegment& s,
                   typename Px::Value border, typename Px::Value fill, int x, int y, int width) {
  const bool bordered = window.penBorderWidth > 0;
  const typename Px::Value rim = bordered ? border : fill;
  // A dot without border is 2 narrower than asked, and a result under 3 draws nothing: a width of
  // 4 is enough with a border but not without.
  const int c = bordered ? width : width - 2;
  if (c < 3) return;
  const TmqWindowRect& clip = window.drawClip;
  // Guards the read of the centre pixel here and the write of the mark at the end, as a vertex
  // outside the clip may have no pixel in the buffer.
  const bool inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
  const ptrdiff_t centre = static_cast<ptrdiff_t>(y) * window.drawWidth + x;
  if (inside && IsCentreMark<Px>(Px::Load(window.pixelBuffer + centre * Px::kBytes), fill)) {
    // A marked centre alone could be chance, so a second pixel k columns away must hold the exact
    // fill. For c 12 and border 2, k is 4. If k falls below 1 there is no room for a second look
    // and the mark decides.
    const int k = ((c - window.penBorderWidth) >> 1) - 1;
    if (k < 1) return;
    int px;
    if (x + k >= clip.left && x + k <= clip.right) {
      px = x + k;
    } else if (x - k >= clip.left && x - k <= clip.right) {
      px = x - k;
    } else {
      return;
    }
    if (Px::Load(window.pixelBuffer + (static_cast<ptrdiff_t>(y) * window.drawWidth + px) * Px::kBytes) == fill) {
      return;
    }
  }
  DotDepths dd = VertexDepths(window, s, x, y);
  // The ring goes first because the disc's rim blends with whatever lies beneath it. The fill
  // serves as the ring's colour key.
  if (window.penBorderWidth > 2) StampDotRing<Px>(r, window, border, fill, x, y, c, dd);
  const int16_t f = dd.h;
  // big_f is the distance from the centre to the edge of the mask and m its side: c 7 gives 4 and
  // 9.
  const int big_f = (c >> 1) + 1, m = 2 * (c >> 1) + 3;
  const uint8_t* mask = tmq_tile_DiscMask(&r, c);
  if (mask == nullptr) return;  // wider than any mask: no dot
  // A dot wholly outside the clip is not drawn (and its box may not be representable).
  if (x < clip.left - big_f || x > clip.right + big_f || y < clip.top - big_f || y > clip.bottom + big_f) return;
  if (!BoxTouchesStrips(window, x - big_f, y - big_f, x + big_f, y + big_f)) return;
  // The marked-only test is off for a dot without border (all pixel tests then
  // are, as the window's flags had it); the caller's flags are never changed.
  const TmqMapWindow& w = window;
  const uint8_t tests =
      !bordered && (w.pixelTestFlags & kTestMarkedOnly) != 0 ? 0 : static_cast<uint8_t>(w.pixelTestFlags);
  // The short path does no equal-depth check, so a depth buffer with that guard on must take the
  // full path.
  const bool plain = PlainWrites(w) && (w.depthBuffer == nullptr || (w.depthFlags & kDepthEqualGuard) == 0);
  auto pixel_tests_fail = [&](typename Px::Value cur) {
    return ((tests & kTestMarkedOnly) != 0 && (cur & 1u) == 0) || ((tests & kTestColourKey) != 0 && cur == fill);
  };
  auto tests_fail = [&](const int16_t* stored, int16_t depth, int16_t unbiased, typename Px::Value cur) {
    return DepthTestFails(w, stored, depth) || EqualDepthGuardFails(w, stored, unbiased, cur) ||
           pixel_tests_fail(cur) || MixedOnceFails(w, stored);
  };
  // The rim under the anti-aliased inner edge of a cell (p > 1), blendSource 0.
  auto rim_over = [&](typename Px::Value cur, int p) -> typename Px::Value {
    if constexpr (Px::kType == 4) {
      if (Composites32(w)) return Px::Alpha(r, w, rim, cur, p);
      if (cur <= 0x00FFFFFFu) return (rim & 0x00FFFFFFu) | (static_cast<uint32_t>(p) << 24);
    }
    (void)cur, (void)p;
    // An opaque rim is enough here, since the fill is blended over it afterwards with 255 - p: p
    // 101 leaves the fill an alpha of 154.
    return rim;
  };
  if (plain) {
    // The same cells and colours as below, with the pixel tests only.
    const int j_lo = std::max(0, clip.left - (x - big_f)), j_hi = std::min(m - 1, clip.right - (x - big_f));
    // Rows above the clip are skipped by starting later: with y 3, big_f 4 and clip top 0 the box
    // begins at row -1, so i starts at 1.
    for (int i = std::max(0, clip.top - (y - big_f)); i < m && y - big_f + i <= clip.bottom; ++i) {
      const uint8_t* cells = mask + i * m;
      uint8_t* px =
          w.pixelBuffer + (static_cast<ptrdiff_t>(y - big_f + i) * w.drawWidth + (x - big_f + j_lo)) * Px::kBytes;
      for (int j = j_lo; j <= j_hi; ++j, px += Px::kBytes) {
        const uint8_t p = cells[j];
        if (p == 0) continue;
        typename Px::Value cur = Px::Load(px);
        if ((p & 1) == 0) {
          if (!pixel_tests_fail(cur)) Px::Store(px, EdgeByAlpha<Px>(r, w, rim, cur, p) | 1u);
          continue;
        }
        // The rim is put under the fill first, and cur keeps the new value so that the next blend
        // starts from it. If the tests refuse the rim, the fill blends with the old pixel instead.
        if (p > 1 && !pixel_tests_fail(cur)) {
          cur = rim_over(cur, p) | 1u;
          Px::Store(px, cur);
        }
        Px::Store(px, p == 1 ? fill & ~1u : EdgeByAlpha<Px>(r, w, fill, cur, 255 - p) & ~1u);
      }
    }
    // Must come last, or the fill pass would overwrite the mark.
    if (inside) Px::Store(w.pixelBuffer + centre * Px::kBytes, CentreMark<Px>(fill));
    return;
  }
  int16_t h = dd.h, g = dd.g;
  for (int i = 0; i < m; ++i) {
    const int sy = y - big_f + i;
    if (sy > clip.bottom) break;
    if (sy < clip.top) continue;
    if (w.rowWidthsOn != 0 && w.depthFlags != kDepthFixedMode) {
      const int16_t rd = RowDepth(w, sy);
      // The fill takes the larger of the vertex depth and the row depth. With f 100, row 90 and
      // bias 5, h is 100 and g is 85; a row of 120 makes h 120 and leaves g alone.
      if (rd < f) {
        h = f;
        g = static_cast<int16_t>(rd - w.depthBias2);
      } else {
        h = rd;
      }
    }
    for (int j = 0; j < m; ++j) {
      const uint8_t p = mask[i * m + j];
      if (p == 0) continue;
      const int sx = x - big_f + j;
      if (sx > clip.right) break;
      if (sx < clip.left) continue;
      const ptrdiff_t idx = static_cast<ptrdiff_t>(sy) * w.drawWidth + sx;
      int16_t* stored = DepthAt(w, idx);
      uint8_t* px = w.pixelBuffer + idx * Px::kBytes;
      typename Px::Value cur = Px::Load(px);
      if ((p & 1) == 0) {
        if (tests_fail(stored, g, h, cur)) continue;
        typename Px::Value out = w.blendSource == 1 ? MixUnderlay<Px>(w, idx, Px::Alpha(r, w, rim, cur, p))
                                                    : EdgeByAlpha<Px>(r, w, rim, cur, p);
        Px::Store(px, out | 1u);
        StoreBorderDepth(w, stored, g);
        continue;
      }
      if (MixedOnceFails(w, stored)) continue;
      if (p > 1 && !tests_fail(stored, g, h, cur)) {
        typename Px::Value out;
        if (w.blendSource == 1) {
          out = MixUnderlay<Px>(w, idx, Px::Alpha(r, w, rim, cur, p));
        } else {
          out = rim_over(cur, p);
        }
        cur = out | 1u;
        Px::Store(px, cur);
        StoreBorderDepth(w, stored, g);
      }
      // Checked afresh, because storing the rim's depth just above may have changed what these
      // tests read. The marked-only and colour key tests are not applied to the fill.
      if (DepthTestFails(w, stored, h) || MixedOnceFails(w, stored)) continue;
      if (p == 1) {
        if (w.blendSource == 1) {
          Px::Store(px, MixUnderlay<Px>(w, idx, fill) & ~1u);
          StoreFillDepth(w, stored, h);
        } else {
          Px::Store(px, fill & ~1u);
          StoreBorderDepth(w, stored, h);
        }
      } else {
        const typename Px::Value c2 = w.blendSource == 1 ? MixUnderlay<Px>(w, idx, Px::Alpha(r, w, fill, cur, 255 - p))
                                                         : EdgeByAlpha<Px>(r, w, fill, cur, 255 - p);
        // No depth is stored for the fill on a shared cell; what the rim step stored, if it ran,
        // remains.
        Px::Store(px, c2 & ~1u);
      }
    }
  }
  // Mixed windows get no mark, so there a repeated dot is not recognised by its centre.
  if (inside && w.blendSource == 0) Px::Store(w.pixelBuffer + centre * Px::kBytes, CentreMark<Px>(fill));
}

}  // namespace tile_px
