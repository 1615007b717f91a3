// Ribbons: wide polylines drawn as a solid band of the pen's width with an optional
// border, round joints at their points and square-cut ends, written plainly (no
// depth, blending or pixel tests) within the window's clip. Border pixels never
// cover the fill colour, and a joint whose mark an earlier segment left is not
// drawn again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tile/raster/arrows.h"
#include "tile/raster/edge_step.h"
#include "tile/raster/pixel.h"
#include "tile/raster/stroke.h"
#include "tile/renderer.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"
#include "util/clip.h"
#include "util/geometry.h"

namespace tile_px {

inline constexpr int kRingCentre = 64;  // the ring table's centre cell; offsets of 64 or more lie outside

// What the ribbon pieces do differently by pixel depth.
template <class Px>
struct RibbonDepth {
  using V = typename Px::Value;
  static constexpr V kNoBorder = Px::kType == 2 ? 0xFFFFu : (Px::kType == 3 ? 0xFFFFFFu : 0xFFFFFFFFu);
  static V JointMark(V f) {
    if constexpr (Px::kType == 3) return (f >> 16) == 0 ? f : f - 0x10000u;
    return f == 0 ? 0 : f - 1;
  }
  static bool JointDrawn(V pixel, V f) {
    if constexpr (Px::kType == 2) return static_cast<int32_t>(pixel) == static_cast<int32_t>(f) - 1;
    if constexpr (Px::kType == 3) return static_cast<int32_t>(pixel >> 16) + 1 == static_cast<int32_t>(f >> 16);
    return static_cast<uint32_t>(pixel + 1) == f;
  }
  // a at weight 128 - k with b at weight k (k 0..128); the 32-bit mix weighs the other way and is opaque.
  static V Mix(V a, V b, int k) {
    if constexpr (Px::kType == 2) {
      auto ch = [](V c, int i) -> uint32_t {
        return i == 0 ? (c >> 8) & 0xF8 : (i == 1 ? (c >> 3) & 0xFC : (c << 3) & 0xFF);
      };
      uint32_t m[3];
      for (int i = 0; i < 3; ++i) m[i] = (ch(a, i) * (128 - k) + ch(b, i) * k) >> 7;
      return ((m[0] & 0xF8) << 8) | ((m[1] & 0xFC) << 3) | (m[2] >> 3);
    } else if constexpr (Px::kType == 3) {
      return MixBytes3(a, b, static_cast<uint32_t>(k), 128, 7);
    } else {
      return MixBytes3(b, a, static_cast<uint32_t>(k), 128, 7) | 0xFF000000u;
    }
  }
};

struct RibbonTarget {
  const TmqMapWindow& w;
  int32_t left, top, right, bottom;  // right and bottom exclusive
  int32_t border_width;
  explicit RibbonTarget(const TmqMapWindow& win)
      : w(win),
        left(win.drawClip.left),
        top(win.drawClip.top),
        right(win.drawClip.right),
        bottom(win.drawClip.bottom),
        border_width(std::max<int32_t>(win.penBorderWidth, 0)) {}
  bool Inside(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  uint8_t* At(int64_t x, int64_t y, int bytes) const {
    return w.pixelBuffer + static_cast<ptrdiff_t>(y * w.drawWidth + x) * bytes;
  }
};

template <class Px>
inline void RibbonFillPixel(const RibbonTarget& t, int64_t x, int64_t y, typename Px::Value f) {
  Px::Store(t.At(x, y, Px::kBytes), f);
}

template <class Px>
inline void RibbonBorderPixel(const RibbonTarget& t, int64_t x, int64_t y, typename Px::Value b, typename Px::Value f) {
  if (b == RibbonDepth<Px>::kNoBorder) return;
  uint8_t* p = t.At(x, y, Px::kBytes);
  if (Px::Load(p) != f) Px::Store(p, b);
}

// Round joint centred at (x, y); returns its radius.
template <class Px>
int32_t RibbonJoint(const RibbonTarget& t, const TmqPenTables& pens, int64_t x, int64_t y, int32_t width,
                    typename Px::Value b, typename Px::Value f) {
  const bool inside = t.Inside(x, y);
  if ((width & 1) == 0) width -= 1;
  const int32_t r = std::max(width >> 1, 0);
  if (inside && RibbonDepth<Px>::JointDrawn(Px::Load(t.At(x, y, Px::kBytes)), f)) return r;
  const int32_t m = r + t.border_width;
  if (m > kRingCentre) return r;
  if (r == 0 && inside) RibbonFillPixel<Px>(t, x, y, f);
  // The square of offsets -m..m that lies in the clip (and in the table, which is
  // 128 cells wide around its centre: offsets of 64 fall outside it), row by row.
  const int64_t dy_lo = std::max<int64_t>(-m, std::max(t.top, 0) - y);
  const int64_t dy_hi = std::min<int64_t>({m, t.bottom - 1 - y, kRingCentre - 1});
  const int64_t dx_lo = std::max<int64_t>(-m, std::max(t.left, 0) - x);
  const int64_t dx_hi = std::min<int64_t>({m, t.right - 1 - x, kRingCentre - 1});
  if (dx_lo > dx_hi) return r;
  const bool bordered = b != RibbonDepth<Px>::kNoBorder;
  for (int64_t dy = dy_lo; dy <= dy_hi; ++dy) {
    const uint8_t* ring = &pens.discRingTable[(kRingCentre + dy) * 128 + kRingCentre];
    uint8_t* p = t.At(x + dx_lo, y + dy, Px::kBytes);
    int64_t dx = dx_lo;
    if constexpr (Px::kType == 2) {
      // Eight RGB565 pixels at a time, each written as the loop below writes it
      // (every pixel is read once before any is written, as there).
      using U8x8 = uint8_t __attribute__((vector_size(8)));
      using U16x8 = uint16_t __attribute__((vector_size(16)));
      const U16x8 fill = U16x8{} + static_cast<uint16_t>(f), border = U16x8{} + static_cast<uint16_t>(b);
      const U16x8 rv = U16x8{} + static_cast<uint16_t>(r), mv = U16x8{} + static_cast<uint16_t>(m);
      for (; dx + 8 <= dx_hi + 1; dx += 8, p += 16) {
        U8x8 bytes;
        std::memcpy(&bytes, ring + dx, 8);
        const U16x8 v = __builtin_convertvector(bytes, U16x8);
        U16x8 old;
        std::memcpy(&old, p, 16);
        const U16x8 in = (U16x8)(v != 0) & (U16x8)(v <= mv);
        const U16x8 filled = in & (U16x8)(v <= rv);
        const U16x8 edged = bordered ? (in & ~filled & (U16x8)(old != fill)) : U16x8{};
        const U16x8 out = (old & ~(filled | edged)) | (fill & filled) | (border & edged);
        std::memcpy(p, &out, 16);
      }
    }
    for (; dx <= dx_hi; ++dx, p += Px::kBytes) {
      const int32_t v = ring[dx];
      if (v == 0 || v > m) continue;
      if (v <= r) {
        Px::Store(p, f);
      } else if (bordered && Px::Load(p) != f) {
        Px::Store(p, b);
      }
    }
  }
  return r;
}

// Position along a span (the span's own axis) and the fixed cross coordinate.
template <class Px>
struct SpanAxis {
  const RibbonTarget& t;
  bool vertical;
  int64_t cross;
  int64_t lo() const { return vertical ? t.top : t.left; }
  int64_t hi() const { return vertical ? t.bottom : t.right; }  // exclusive
  uint8_t* At(int64_t pos) const { return vertical ? t.At(cross, pos, Px::kBytes) : t.At(pos, cross, Px::kBytes); }
  void Fill(int64_t from, int64_t to, typename Px::Value f) const {  // from..to - 1
    if (to <= from) return;
    uint8_t* p = At(from);
    if (!vertical && Px::kType == 2) {
      FillRun16(p, to - from, f);
      return;
    }
    const ptrdiff_t step = vertical ? static_cast<ptrdiff_t>(t.w.drawWidth) * Px::kBytes : Px::kBytes;
    for (int64_t n = to - from; n > 0; --n, p += step) Px::Store(p, f);
  }
  void Border(int64_t p, typename Px::Value b, typename Px::Value f) const {
    if (b == RibbonDepth<Px>::kNoBorder) return;
    if (Px::Load(At(p)) != f) Px::Store(At(p), b);
  }
  // Up to the border width of pixels before first, never left of (or above) the clip.
  void BorderBefore(int64_t first, typename Px::Value b, typename Px::Value f) const {
    for (int32_t i = 1; i <= t.border_width && first - i >= lo(); ++i) Border(first - i, b, f);
  }
  // Up to the border width of pixels from start on, the i-th only while start + i < hi.
  void BorderAfter(int64_t start, typename Px::Value b, typename Px::Value f) const {
    for (int32_t i = 1; i <= t.border_width && start + i < hi(); ++i) Border(start + i - 1, b, f);
  }
};

// A full cross span of width pixels centred at (x, y): horizontal, or vertical.
template <class Px>
void RibbonSpan(const RibbonTarget& t, int64_t x, int64_t y, bool vertical, int32_t width, typename Px::Value b,
                typename Px::Value f) {
  if (!t.Inside(x, y)) return;
  const SpanAxis<Px> ax{t, vertical, vertical ? x : y};
  const int64_t c = vertical ? y : x;
  const int64_t first = std::max<int64_t>(c - (width >> 1), ax.lo());
  const int64_t end = std::min<int64_t>(c + ((static_cast<int64_t>(width) + 1) >> 1), ax.hi() - 1);
  if (t.border_width > 0) ax.BorderBefore(first, b, f);
  ax.Fill(first, end, f);
  if (t.border_width > 0) ax.BorderAfter(end > first ? end : first + 1, b, f);
}

// A cross span with one end cut back by cut pixels (the start when cut_at_start).
template <class Px>
void RibbonCutSpan(const RibbonTarget& t, int64_t x, int64_t y, bool vertical, int32_t width, int weight,
                   bool cut_at_start, int64_t cut, typename Px::Value b, typename Px::Value f) {
  if (!t.Inside(x, y) || width < 1) return;
  using D = RibbonDepth<Px>;
  const SpanAxis<Px> ax{t, vertical, vertical ? x : y};
  const int64_t c = vertical ? y : x;
  int64_t first = std::max<int64_t>(c - (width >> 1), ax.lo());
  int64_t end = std::min<int64_t>(c + ((static_cast<int64_t>(width) + 1) >> 1), ax.hi() - 1);
  const bool bordered = t.border_width > 0 && b != D::kNoBorder;
  if (cut_at_start) {
    first += cut;
  } else if (bordered) {
    ax.BorderBefore(first, b, f);
  } else {
    uint8_t* p = ax.At(first);
    const typename Px::Value cur = Px::Load(p);
    if (cur != f) Px::Store(p, D::Mix(cur, f, weight));
    ++first;
  }
  if (!cut_at_start) end -= cut;
  ax.Fill(first, end, f);
  // A span whose cut reaches its end keeps no end piece: it would lie outside the span.
  if (cut_at_start && first < end) {
    if (bordered) {
      ax.BorderAfter(end, b, f);
    } else if (end < ax.hi()) {
      uint8_t* p = ax.At(end);
      const typename Px::Value cur = Px::Load(p);
      if (cur != f) Px::Store(p, D::Mix(cur, f, 128 - weight));
    }
  }
}

template <class Px>
void MarkRibbonJoint(const RibbonTarget& t, int64_t x, int64_t y, typename Px::Value f) {
  if (t.Inside(x, y)) Px::Store(t.At(x, y, Px::kBytes), RibbonDepth<Px>::JointMark(f));
}

// k * 1024 / tan(theta): from the table below 64, computed beyond it (pens wider than 64 pixels).
inline int64_t CotOffset(const TmqPenTables& pens, int32_t theta, int64_t k) {
  if (k < 64) return pens.cotOffsetTable[theta][k];
  const int32_t tan = tmq_geo_TanDeg(theta);
  return tan <= 0 ? 0 : (k * 1024) / tan;
}

template <class Px>
int DrawRibbonSegment(TmqTileRenderer& r, const TmqTileView* view, TmqScreenPoint p0, TmqScreenPoint p1, int not_first,
                      int direction, int window) {
  const TmqMapWindow& w = r.windows[window];
  int32_t x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
  if ((w.segmentClipMode & 1) != 0) {
    const TmqWindowRect& c = w.segmentClipMode == 3 ? r.sharedClipRect : w.drawClip;
    if (tmq_geo_ClipSegmentToRect(&x0, &y0, &x1, &y1, c.left, c.top, c.right, c.bottom) == 0) return 0;
  }
  // A segment reaching far beyond the window is cut to a margin wider than any
  // joint, so that no walk steps through billions of pixels.
  if (!InRasterRange(x0) || !InRasterRange(y0) || !InRasterRange(x1) || !InRasterRange(y1)) {
    const TmqWindowRect& c = w.drawClip;
    if (tmq_geo_ClipSegmentToRect(&x0, &y0, &x1, &y1, c.left - 256, c.top - 256, c.right + 256, c.bottom + 256) == 0) {
      return 0;
    }
  }
  const RibbonTarget t(w);
  const TmqPenTables& pens = r.pens;
  const typename Px::Value f = PackColour<Px>(w.penFillColour) & ~1u;
  const typename Px::Value b = PackColour<Px>(w.penBorderColour) | 1u;
  const int64_t dx = std::abs(static_cast<int64_t>(x0) - x1), dy = std::abs(static_cast<int64_t>(y0) - y1);
  int32_t theta = 0, sin_t = 0, cos_t = 1024;
  if (dx != 0 && dy != 0) {
    theta = std::clamp(tmq_tile_SlopeToAngle(&r, static_cast<int32_t>(dy), static_cast<int32_t>(dx), &sin_t, &cos_t), 0,
                       89);
    sin_t = tmq_geo_SinDeg(theta);
    cos_t = tmq_geo_CosDeg(theta);
  }
  const int32_t w0 = w.penWidth;
  auto row_width = [&](int64_t row, int32_t fallback) -> int32_t {
    if (w.rowWidthsOn == 0 || w.rowWidths == nullptr || row < 0 || row >= kRowWidthRows) return fallback;
    return w.rowWidths[row];
  };
  const bool steep = dy > dx;
  const bool s_is_0 = steep ? y0 <= y1 : x0 <= x1;
  const TmqScreenPoint s{s_is_0 ? x0 : x1, s_is_0 ? y0 : y1}, e{s_is_0 ? x1 : x0, s_is_0 ? y1 : y0};
  int32_t radius = 0;
  if (not_first == 0) {
    RibbonJoint<Px>(t, pens, s.x, s.y, row_width(s.y, w0), b, f);
    radius = RibbonJoint<Px>(t, pens, e.x, e.y, row_width(e.y, w0), b, f);
  } else {
    radius = RibbonJoint<Px>(t, pens, x1, y1, row_width(y1, w0), b, f);
  }
  int32_t last_width = w0;
  if (dx == 0) {
    for (int64_t y = std::max<int64_t>(s.y + 1, t.top); y <= e.y && y < t.bottom; ++y) {
      last_width = row_width(y, w0);
      RibbonSpan<Px>(t, s.x, y, false, last_width, b, f);
    }
    if (e.y > s.y) last_width = row_width(e.y, w0);
  } else if (dy == 0) {
    last_width = row_width(s.y, w0);
    for (int64_t x = std::max<int64_t>(s.x + 1, t.left); x <= e.x && x < t.right; ++x) {
      RibbonSpan<Px>(t, x, s.y, true, last_width, b, f);
    }
  } else {
    const int sign = (static_cast<int64_t>(y1) - y0) * (static_cast<int64_t>(x1) - x0) < 0 ? -1 : 1;
    const int32_t tan_t = tmq_geo_TanDeg(theta);
    int64_t w_step, len;
    int64_t major, minor;  // walk position
    const int64_t s_major = steep ? s.y : s.x, s_minor = steep ? s.x : s.y;
    const int64_t e_major = steep ? e.y : e.x, e_minor = steep ? e.x : e.y;
    if (!steep) {
      w_step = static_cast<int16_t>((static_cast<int64_t>(w0) * 1024 + cos_t / 2) / cos_t);
      len = dy < 4 ? 0 : (static_cast<int64_t>(w0) * sin_t) >> 10;
      major = s.x - len;
      minor = s.y - sign * ((static_cast<int64_t>(tan_t) * len) >> 10);
    } else {
      w_step = static_cast<int16_t>((static_cast<int64_t>(w0) * 1024 + sin_t / 2) / sin_t);
      len = dx < 4 ? 0 : (static_cast<int64_t>(w0) * cos_t) >> 10;
      major = s.y - len;
      minor = s.x - sign * (tan_t > 0 ? (len * 1024) / tan_t : 0);
    }
    const int64_t big_d = steep ? dy : dx, small_d = steep ? dx : dy;
    int64_t err = 2 * small_d - big_d;
    auto offset_of = [&](int64_t k) -> int64_t { return steep ? (k * tan_t) >> 10 : CotOffset(pens, theta, k); };
    while (major < e_major + len) {
      ++major;
      if (err >= 0) {
        minor += sign;
        err += 2 * (small_d - big_d);
      } else {
        err += 2 * small_d;
      }
      const int32_t width = static_cast<int32_t>(row_width(steep ? major : minor, static_cast<int32_t>(w_step)));
      last_width = width;
      const int64_t half = (static_cast<int64_t>(width) + 1) >> 1;
      const int64_t cx = steep ? minor : major, cy = steep ? major : minor;
      const bool vertical = !steep;
      if (major < s_major + len) {
        const int64_t k = std::abs(major - s_major);
        const int64_t tt = std::max(half, offset_of(k));
        const int64_t dev = std::abs(minor - s_minor);
        const bool at_low = sign == 1;
        if (major < s_major) {
          const int64_t cut = dev + tt + half;
          if (cut <= width) RibbonCutSpan<Px>(t, cx, cy, vertical, width, 0, at_low, cut, b, f);
        } else {
          RibbonCutSpan<Px>(t, cx, cy, vertical, width, 0, at_low, 0, b, f);
        }
      } else if (major > e_major - len) {
        const int64_t k = std::abs(major - e_major);
        const int64_t tt = std::max(half, offset_of(k));
        const int64_t dev = std::abs(minor - e_minor);
        const bool at_low = sign != 1;
        if (major > e_major) {
          const int64_t cut = dev + tt + half;
          if (cut <= width) RibbonCutSpan<Px>(t, cx, cy, vertical, width, 0, at_low, cut, b, f);
        } else {
          RibbonCutSpan<Px>(t, cx, cy, vertical, width, 0, at_low, 0, b, f);
        }
      } else {
        RibbonSpan<Px>(t, cx, cy, vertical, width, b, f);
      }
    }
  }
  if (radius >= 3) {
    MarkRibbonJoint<Px>(t, s.x, s.y, f);
    MarkRibbonJoint<Px>(t, e.x, e.y, f);
  }
  if (view != nullptr) DrawSegmentArrows<Px>(r, *view, window, last_width, x0, y0, x1, y1, direction);
  return 0;
}

}  // namespace tile_px
