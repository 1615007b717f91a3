// Quadrilateral fills of thick segments: the dispatch, the rectangle fills of
// axis-aligned segments and the general fills by columns or rows, which walk the
// two long sides in 1/1024 pixel and write each side's border through the border
// span writers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "tile/raster/pixel.h"
#include "tile/raster/pixel_target.h"
#include "tile/raster/spans.h"
#include "tile/raster/thick_segment.h"
#include "tile/renderer.h"

namespace tile_px {

inline ptrdiff_t PixelIndex(const TmqMapWindow& w, int64_t x, int64_t y) {
  return static_cast<ptrdiff_t>(y * w.drawWidth + x);
}

// One interior pixel of a quad at weight `weight` (-1: the plain fill colour).
// weighted_depth: a weighted pixel of a translucent pass still marks its depth.
template <class Px>
inline void QuadPixel(const TmqTileRenderer& r, const TmqMapWindow& w, int64_t x, int64_t y,
                      typename Px::Value fill, int weight, bool weighted_depth) {
  if (!InScrollStrips(w, static_cast<int>(x), static_cast<int>(y))) return;
  const ptrdiff_t idx = PixelIndex(w, x, y);
  int16_t* stored = DepthAt(w, idx);
  const int16_t z = RowDepth(w, static_cast<int>(y));
  if (DepthTestFails(w, stored, z) || MixedOnceFails(w, stored)) return;
  uint8_t* p = w.pixelBuffer + idx * Px::kBytes;
  const typename Px::Value cur = Px::Load(p);
  if (w.blendSource == 1) {
    const typename Px::Value c = weight < 0 ? fill : Px::Coverage(r, w, fill, cur, weight);
    Px::Store(p, MixUnderlay<Px>(w, idx, c) & ~1u);
    if (weight < 0 || weighted_depth) StoreFillDepth(w, stored, z);
  } else {
    Px::Store(p, weight < 0 ? (fill & ~1u) : EdgeByCoverage<Px>(r, w, fill, cur, weight, false));
    StoreBorderDepth(w, stored, z);
  }
}

inline constexpr int64_t kNoPixel = std::numeric_limits<int64_t>::min();

// The pixels n_first..n_last of line m of a quad under plain writes: the pixel
// at weighted_a (kNoPixel: none) takes weight_a, then the one at weighted_b (when not
// weighted_a) weight_b, the rest the plain fill colour, rows four pixels a store.
template <class Px, bool kByRows>
void PlainQuadLine(const TmqTileRenderer& r, const TmqMapWindow& w, int64_t m, int64_t n_first, int64_t n_last,
                   typename Px::Value fill, int64_t weighted_a, int weight_a, int64_t weighted_b, int weight_b) {
  if (n_first > n_last) return;
  const ptrdiff_t step = kByRows ? Px::kBytes : static_cast<ptrdiff_t>(w.drawWidth) * Px::kBytes;
  uint8_t* first = w.pixelBuffer + (kByRows ? PixelIndex(w, n_first, m) : PixelIndex(w, m, n_first)) * Px::kBytes;
  auto weighted = [&](int64_t n, int weight) {
    uint8_t* p = first + (n - n_first) * step;
    Px::Store(p, EdgeByCoverage<Px>(r, w, fill, Px::Load(p), weight, false));
  };
  if (weighted_a >= n_first && weighted_a <= n_last) weighted(weighted_a, weight_a);
  if (weighted_b != weighted_a && weighted_b >= n_first && weighted_b <= n_last) weighted(weighted_b, weight_b);
  int64_t lo = n_first, hi = n_last;
  while (lo <= hi && (lo == weighted_a || lo == weighted_b)) ++lo;
  while (hi >= lo && (hi == weighted_a || hi == weighted_b)) --hi;
  if (lo > hi) return;
  uint8_t* p = first + (lo - n_first) * step;
  const typename Px::Value plain = fill & ~1u;
  if (kByRows && Px::kType == 2) {
    FillRun16(p, hi - lo + 1, plain);
    return;
  }
  for (int64_t n = lo; n <= hi; ++n, p += step) Px::Store(p, plain);
}

// Rectangle of an axis-aligned segment. kByRows: a vertical segment, filled row by row.
template <class Px, bool kByRows>
void FillFlatQuad(const TmqTileRenderer& r, const TmqMapWindow& w, const TmqThickSegment& s,
                  typename Px::Value border, typename Px::Value fill) {
  const TmqWindowRect& c = w.drawClip;
  const int32_t clip_major_lo = kByRows ? c.top : c.left, clip_major_hi = kByRows ? c.bottom : c.right;
  const int32_t clip_minor_lo = kByRows ? c.left : c.top, clip_minor_hi = kByRows ? c.right : c.bottom;
  const int64_t m0 = kByRows ? s.y0 : s.x0, m1 = kByRows ? s.y1 : s.x1;
  const int64_t first = std::min(m0, m1), last = std::max(m0, m1);
  if (last < clip_major_lo) return;
  const int64_t a = kByRows ? s.cornerA.x : s.cornerA.y, b = kByRows ? s.cornerB.x : s.cornerB.y;
  const int64_t lo = std::min(a, b), hi = std::max(a, b);
  const int64_t edge = w.penBorderWidth > 0 ? 1 : 0;
  const int64_t top = lo + edge, bottom = hi - edge;
  if (top > clip_minor_hi || bottom < clip_minor_lo) return;
  const int f = s.coverageCorners != 0 ? 1024 - s.cornerA.coverage : 0;
  const int weight = 1024 - f;
  const bool plain = PlainWrites(w);
  auto xy = [](int64_t major, int64_t minor, int64_t* x, int64_t* y) {
    *x = kByRows ? minor : major;
    *y = kByRows ? major : minor;
  };
  for (int64_t m = std::max<int64_t>(first, clip_major_lo); m < last && m <= clip_major_hi; ++m) {
    int64_t x, y;
    if (w.penBorderWidth > 0) {  // without a border the border span writers write nothing
      xy(m, lo, &x, &y);
      BorderSpanAt<Px, kByRows ? Walk::kLeft : Walk::kUp>(r, w, PixelIndex(w, x, y), fill, border,
                                                          static_cast<int>(x), static_cast<int>(y), f);
      xy(m, bottom, &x, &y);
      BorderSpanAt<Px, kByRows ? Walk::kRight : Walk::kDown>(r, w, PixelIndex(w, x, y), fill, border,
                                                             static_cast<int>(x), static_cast<int>(y), 1024 - f);
    }
    const int64_t n_last = std::min<int64_t>(bottom, clip_minor_hi);
    if (plain) {
      PlainQuadLine<Px, kByRows>(r, w, m, std::max<int64_t>(top, clip_minor_lo), n_last, fill, top, weight, bottom,
                                 weight);
      continue;
    }
    for (int64_t n = std::max<int64_t>(top, clip_minor_lo); n <= n_last; ++n) {
      xy(m, n, &x, &y);
      QuadPixel<Px>(r, w, x, y, fill, (n == top || n == bottom) ? weight : -1, true);
    }
  }
}

// One step of a side's walk: the coverage moves by the slope (1/1024 pixel a
// step) and carries at most one pixel into the position.
inline void AdvanceEdge(int64_t slope, int64_t* cov, int64_t* pos) {
  *cov += slope;
  if (slope < 0 && *cov < 0) {
    *cov += 1024;
    *pos -= 1;
  }
  if (slope >= 0 && *cov >= 1024) {
    *cov -= 1024;
    *pos += 1;
  }
}

// `steps` steps of AdvanceEdge in closed form, one stretch at a time: a
// coverage inside 0..1023 under a slope of less than a pixel wraps as a
// division; a steeper slope carries one pixel every step; a coverage outside
// 0..1023 runs towards that range without (or with a constant) carry. Results
// beyond 64 bits saturate (the single steps would overflow there).
inline void AdvanceEdgeSteps(int64_t slope, int64_t* cov, int64_t* pos, int64_t steps) {
  using Wide = __int128;
  Wide c = *cov, p = *pos, k = steps;
  const Wide sl = slope;
  auto floor_div = [](Wide a, Wide b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); };
  while (k > 0) {
    Wide j = 0;  // steps taken in closed form in this stretch
    if (sl >= 0) {
      if (c >= 0 && c < 1024 && sl < 1024) {
        const Wide total = c + k * sl;
        p += total / 1024;
        c = total % 1024;
        j = k;
      } else if (c >= 0 && sl >= 1024) {
        c += k * (sl - 1024);
        p += k;
        j = k;
      } else if (c >= 1024) {  // each step carries until c + slope < 1024
        j = std::min(k, (c + sl - 1024) / (1024 - sl) + 1);
        c -= j * (1024 - sl);
        p += j;
      } else if (sl == 0) {  // c < 0 stays
        j = k;
      } else {  // c < 0: no carry while c stays negative
        j = std::min(k, (-c - 1) / sl);
        c += j * sl;
      }
    } else {
      if (c >= 0 && c < 1024 && sl > -1024) {
        const Wide total = c + k * sl;
        const Wide carry = floor_div(total, 1024);
        p += carry;
        c = total - carry * 1024;
        j = k;
      } else if (c < 1024 && sl <= -1024) {
        c += k * (sl + 1024);
        p -= k;
        j = k;
      } else if (c >= 1024) {  // no carry while c + slope stays at 1024 or more
        j = std::min(k, (c - 1024) / -sl);
        c += j * sl;
      } else {  // c < 0: each step carries while c is negative
        j = std::min(k, (-c + (sl + 1024) - 1) / (sl + 1024));
        c += j * (sl + 1024);
        p -= j;
      }
    }
    if (j == 0) {  // a stretch boundary: one step as it is
      int64_t c1 = static_cast<int64_t>(c), p1 = static_cast<int64_t>(p);
      AdvanceEdge(slope, &c1, &p1);
      c = c1, p = p1, j = 1;
    }
    k -= j;
  }
  auto sat = [](Wide v) {
    return static_cast<int64_t>(
        std::clamp<Wide>(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
  };
  *cov = sat(c);
  *pos = sat(p);
}

// General quad, by columns (kByRows false: "top" and "bottom" sides) or by rows
// (the same walk with x and y exchanged: "left" and "right" sides).
template <class Px, bool kByRows>
void FillQuadGeneral(const TmqTileRenderer& r, const TmqMapWindow& w, const TmqThickSegment& s,
                     typename Px::Value border, typename Px::Value fill) {
  const TmqWindowRect& c = w.drawClip;
  const int64_t clip_major_lo = kByRows ? c.top : c.left, clip_major_hi = kByRows ? c.bottom : c.right;
  const int64_t clip_minor_lo = kByRows ? c.left : c.top, clip_minor_hi = kByRows ? c.right : c.bottom;
  int32_t lo1, hi1, lo2, hi2;
  tmq_tile_QuadEndRanges(&s, kByRows ? 1 : 0, &lo1, &hi1, &lo2, &hi2);
  const int64_t mmin = lo1, q = hi1, rr = lo2, mmax = hi2;
  if (mmin > clip_major_hi || mmax < clip_major_lo) return;
  const TmqQuadCorner *t0, *t1, *b0, *b1;
  tmq_tile_OrderQuadEdges(&s, kByRows ? 1 : 0, &t0, &t1, &b0, &b1);
  auto M = [](const TmqQuadCorner* k) -> int64_t { return kByRows ? k->y : k->x; };
  auto N = [](const TmqQuadCorner* k) -> int64_t { return kByRows ? k->x : k->y; };
  auto side_slope = [&](const TmqQuadCorner* p0, const TmqQuadCorner* p1) -> int64_t {
    const int64_t dm = std::abs(M(p1) - M(p0));
    if (dm == 0) return 0;
    const int64_t v = (std::abs(N(p1) - N(p0)) << 10) / dm;
    return N(p1) < N(p0) ? -v : v;
  };
  auto end_slope = [&](const TmqQuadCorner* p0, const TmqQuadCorner* p1) -> int64_t {
    const int64_t dm = std::abs(M(p0) - M(p1));
    return dm == 0 ? 0 : (std::abs(N(p0) - N(p1)) << 10) / dm;
  };
  const int64_t s_top = s.generalQuad != 0 ? s.edgeSlope1 : side_slope(t0, t1);
  const int64_t s_bot = s.generalQuad != 0 ? s.edgeSlope2 : side_slope(b0, b1);
  const int64_t e_l = end_slope(t0, b0), e_r = end_slope(t1, b1);
  const int64_t edge = w.penBorderWidth > 0 ? 1 : 0;
  int64_t n_top = N(t0), cov_top = s.coverageCorners != 0 ? 1024 - t0->coverage : 0;
  int64_t n_bot = N(b0) - edge, cov_bot = s.coverageCorners != 0 ? b0->coverage : 1024;
  if (mmin >= mmax) return;
  const bool plain = PlainWrites(w);
  auto xy = [](int64_t major, int64_t minor, int64_t* x, int64_t* y) {
    *x = kByRows ? minor : major;
    *y = kByRows ? major : minor;
  };
  // The columns (rows) before the clip draw nothing: the sides' walks are
  // taken past them at once, so the work is bounded by the target.
  int64_t m_first = mmin;
  if (m_first < clip_major_lo) {
    const int64_t skip_to = std::min(clip_major_lo, mmax);
    auto steps_on = [&](const TmqQuadCorner* p0, const TmqQuadCorner* p1) {
      return std::max<int64_t>(0, std::min(skip_to - 1, M(p1)) - std::max(m_first, M(p0)) + 1);
    };
    AdvanceEdgeSteps(s_top, &cov_top, &n_top, steps_on(t0, t1));
    AdvanceEdgeSteps(s_bot, &cov_bot, &n_bot, steps_on(b0, b1));
    m_first = skip_to;
  }
  for (int64_t m = m_first; m < mmax && m <= clip_major_hi; ++m) {
    const bool top_here = M(t0) <= m && m <= M(t1);
    const bool bot_here = M(b0) <= m && m <= M(b1);
    if (m >= clip_major_lo) {
      int64_t from, to;
      bool top_w = false, bot_w = false;
      if (top_here && bot_here) {
        from = n_top + edge;
        to = n_bot;
        top_w = bot_w = true;
      } else if (bot_here && ((M(b0) == mmin && m <= q) || (M(b1) == mmax && m >= rr))) {
        to = n_bot;
        bot_w = true;
        if (m <= q && M(b0) == mmin) {
          from = (e_l == 0 && !kByRows) ? N(t0) + 1
                                        : std::max(N(b0) - (((m - mmin) * e_l) >> 10) - 1, N(t0) + edge + 1);
        } else {
          from = (e_r == 0 && !kByRows) ? N(t1) + 1
                                        : std::max(N(b1) - (((mmax - m) * e_r) >> 10) - 1, N(t1) + edge + 1);
        }
      } else if (top_here && ((M(t0) == mmin && m <= q) || (M(t1) == mmax && m >= rr))) {
        from = n_top + edge;
        top_w = true;
        const int64_t k = (m <= q && M(t0) == mmin) ? N(t0) + (((m - mmin) * e_l) >> 10)
                                                    : N(t1) + (((mmax - m) * e_r) >> 10);
        to = std::max(k, from);
      } else if (M(t0) == mmin) {
        from = e_r == 0 ? N(b1) : N(b1) - (((mmax - m) * e_r) >> 10) - 1;
        to = N(t0) + (((m - mmin) * e_l) >> 10);
      } else {
        from = e_l == 0 ? N(b0) : N(b0) - (((m - mmin) * e_l) >> 10) - 1;
        to = N(t1) + (((mmax - m) * e_r) >> 10);
      }
      int64_t x, y;
      // Without a border the border span writers write nothing.
      const bool bordered = w.penBorderWidth > 0;
      if (top_here && bordered) {
        xy(m, n_top, &x, &y);
        BorderSpanAt<Px, kByRows ? Walk::kLeft : Walk::kUp>(r, w, PixelIndex(w, x, y), fill, border,
                                                            static_cast<int>(x), static_cast<int>(y),
                                                            static_cast<int>(cov_top));
      }
      if (bot_here && bordered) {
        xy(m, n_bot, &x, &y);
        BorderSpanAt<Px, kByRows ? Walk::kRight : Walk::kDown>(r, w, PixelIndex(w, x, y), fill, border,
                                                               static_cast<int>(x), static_cast<int>(y),
                                                               static_cast<int>(cov_bot));
      }
      if (from <= clip_minor_hi && to >= clip_minor_lo && plain) {
        PlainQuadLine<Px, kByRows>(r, w, m, std::max(from, clip_minor_lo), std::min(to, clip_minor_hi), fill,
                                   bot_w ? to : kNoPixel, static_cast<int>(cov_bot), top_w ? from : kNoPixel,
                                   static_cast<int>(1024 - cov_top));
      } else if (from <= clip_minor_hi && to >= clip_minor_lo) {
        const int64_t n_last = std::min(to, clip_minor_hi);
        for (int64_t n = std::max(from, clip_minor_lo); n <= n_last; ++n) {
          int weight = -1;
          if (n == to && bot_w) {
            weight = static_cast<int>(cov_bot);
          } else if (n == from && top_w) {
            weight = static_cast<int>(1024 - cov_top);
          }
          xy(m, n, &x, &y);
          QuadPixel<Px>(r, w, x, y, fill, weight, false);
        }
      }
    }
    if (top_here) AdvanceEdge(s_top, &cov_top, &n_top);
    if (bot_here) AdvanceEdge(s_bot, &cov_bot, &n_bot);
  }
}

template <class Px>
void FillQuad(const TmqTileRenderer& r, const TmqMapWindow& w, const TmqThickSegment& s, typename Px::Value border,
              typename Px::Value fill) {
  const TmqQuadCorner &a = s.cornerA, &b = s.cornerB, &c = s.cornerC, &d = s.cornerD;
  const int64_t dxa = std::abs(static_cast<int64_t>(c.x) - a.x), dya = std::abs(static_cast<int64_t>(c.y) - a.y);
  const int64_t dxb = std::abs(static_cast<int64_t>(d.x) - b.x), dyb = std::abs(static_cast<int64_t>(d.y) - b.y);
  const bool by_rows = dxa < dya || dxb < dyb;
  if (s.generalQuad == 0) {
    if (s.y0 == s.y1 && std::abs(static_cast<int64_t>(a.y) - b.y) == std::abs(static_cast<int64_t>(c.y) - d.y) &&
        dya == 0 && dyb == 0) {
      FillFlatQuad<Px, false>(r, w, s, border, fill);
      return;
    }
    if (s.x0 == s.x1 && std::abs(static_cast<int64_t>(a.x) - b.x) == std::abs(static_cast<int64_t>(c.x) - d.x) &&
        dxa == 0 && dxb == 0) {
      FillFlatQuad<Px, true>(r, w, s, border, fill);
      return;
    }
  }
  if (by_rows) {
    FillQuadGeneral<Px, true>(r, w, s, border, fill);
  } else {
    FillQuadGeneral<Px, false>(r, w, s, border, fill);
  }
}

}  // namespace tile_px
