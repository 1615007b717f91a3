// Round caps of perspective strokes: a hexagon of the stroke's half width around a
// vertex in the view plane, projected to the screen. Three of its edges are thick
// edges (a border through the edge span writers, then a fill from the edge towards
// the cap centre, the pixel next to the edge weighted by the edge's sub-pixel
// position); two rectangles fill the middle.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tile/raster/dots.h"
#include "tile/raster/edge_step.h"
#include "tile/raster/pixel.h"
#include "tile/raster/pixel_target.h"
#include "tile/raster/spans.h"
#include "tile/raster/thick_segment.h"
#include "tile/renderer.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"

namespace tile_px {

inline int16_t FillDepthOfRow(const TmqMapWindow& w, int64_t row) {
  return w.depthFlags == kDepthFixedMode ? w.fixedDepth : RowDepth(w, static_cast<int>(row));
}

// One fill pixel of a thick edge. weight >= 0: the pixel next to the edge, blended
// at that weight and keeping its stored depth; -1: a plain fill pixel.
template <class Px>
inline void ThickEdgeFillPixel(const TmqTileRenderer& r, const TmqMapWindow& w, int64_t x, int64_t y,
                               typename Px::Value fill, int weight, int16_t z) {
  const ptrdiff_t idx = static_cast<ptrdiff_t>(y * w.drawWidth + x);
  int16_t* stored = DepthAt(w, idx);
  uint8_t* p = w.pixelBuffer + idx * Px::kBytes;
  const typename Px::Value cur = Px::Load(p);
  if (DepthTestFails(w, stored, z) || MarkedOnlyFails(w, cur) || ColourKeyFails(w, cur, fill) ||
      MixedOnceFails(w, stored)) {
    return;
  }
  if (weight >= 0) {
    const typename Px::Value out = w.blendSource == 1 ? MixUnderlay<Px>(w, idx, Px::Coverage(r, w, fill, cur, weight))
                                                      : EdgeByCoverage<Px>(r, w, fill, cur, weight, false);
    Px::Store(p, out & ~1u);
    return;
  }
  StoreSolidFill<Px>(w, idx, p, stored, z, fill);
}

// An x-major edge walked column by column, filled towards the limit row centre_y.
template <class Px>
void ThickEdgeX(const TmqTileRenderer& r, const TmqMapWindow& w, TmqScreenPoint p0, TmqScreenPoint p1,
                typename Px::Value border, typename Px::Value fill, int32_t centre_y) {
  const int64_t dx = std::abs(static_cast<int64_t>(p1.x) - p0.x);
  if (dx == 0) return;
  const TmqScreenPoint& a = p1.x < p0.x ? p1 : p0;
  const TmqScreenPoint& b = p1.x < p0.x ? p0 : p1;
  int64_t g = (std::abs(static_cast<int64_t>(p1.y) - p0.y) << 10) / dx;
  if (b.y < a.y) g = -g;
  const TmqWindowRect& c = w.drawClip;
  const bool below = p0.y <= centre_y && p1.y <= centre_y;
  const int64_t limit = below ? (p0.y == p1.y ? static_cast<int64_t>(p1.y) + 1 : centre_y)
                              : (p0.y == p1.y ? static_cast<int64_t>(p0.y) : centre_y);
  int64_t j = a.y, f = 0, x = a.x;
  if (x < c.left) {  // columns left of the clip draw nothing but advance the walk
    EdgeSkip(c.left - x, g, &f, &j);
    x = c.left;
  }
  for (; x < b.x && x <= c.right; ++x) {
    const bool first_column = x == a.x;
    if (below) {
      EdgeSpanAt<Px, Walk::kUp>(r, w, static_cast<ptrdiff_t>(j * w.drawWidth + x), fill, border, static_cast<int>(x),
                                static_cast<int>(j), static_cast<int>(f), w.depthBias2);
      for (int64_t y = std::max<int64_t>(j + 1, c.top); y <= limit && y <= c.bottom; ++y) {
        if (first_column && y == j + 1) continue;
        ThickEdgeFillPixel<Px>(r, w, x, y, fill, y == j + 1 ? static_cast<int>(1024 - f) : -1, FillDepthOfRow(w, y));
      }
    } else {
      EdgeSpanAt<Px, Walk::kDown>(r, w, static_cast<ptrdiff_t>(j * w.drawWidth + x), fill, border, static_cast<int>(x),
                                  static_cast<int>(j), static_cast<int>(f), w.depthBias2);
      for (int64_t y = std::min<int64_t>(j, c.bottom); y >= limit && y >= c.top; --y) {
        ThickEdgeFillPixel<Px>(r, w, x, y, fill, y == j ? static_cast<int>(f) : -1, FillDepthOfRow(w, y));
      }
    }
    EdgeStep(g, &f, &j);
  }
}

// A y-major edge walked row by row, filled to the right up to its own extent or to
// the left down to it, by the side of the limit column centre_x.
template <class Px>
void ThickEdgeY(const TmqTileRenderer& r, const TmqMapWindow& w, TmqScreenPoint p0, TmqScreenPoint p1,
                typename Px::Value border, typename Px::Value fill, int32_t centre_x) {
  const int64_t dy = std::abs(static_cast<int64_t>(p1.y) - p0.y);
  if (dy == 0) return;
  const TmqScreenPoint& a = p1.y < p0.y ? p1 : p0;
  const TmqScreenPoint& b = p1.y < p0.y ? p0 : p1;
  int64_t g = (std::abs(static_cast<int64_t>(p1.x) - p0.x) << 10) / dy;
  if (b.x < a.x) g = -g;
  const TmqWindowRect& c = w.drawClip;
  const bool right = p0.x <= centre_x && p1.x <= centre_x;
  const int64_t x_max = std::max(p0.x, p1.x), x_min = std::min(p0.x, p1.x);
  int64_t h = a.x, f = 0, y = a.y;
  if (y < c.top) {
    EdgeSkip(c.top - y, g, &f, &h);
    y = c.top;
  }
  for (; y < b.y && y <= c.bottom; ++y) {
    const bool first_row = y == a.y;
    const int16_t z = FillDepthOfRow(w, y);
    const ptrdiff_t row = static_cast<ptrdiff_t>(y * w.drawWidth);
    if (right) {
      EdgeSpanAt<Px, Walk::kLeft>(r, w, row + static_cast<ptrdiff_t>(h), fill, border, static_cast<int>(h),
                                  static_cast<int>(y), static_cast<int>(f), w.depthBias2);
      for (int64_t x = std::max<int64_t>(h + 1, c.left); x <= x_max - 1 && x <= c.right; ++x) {
        if (first_row && x == h + 1) continue;
        ThickEdgeFillPixel<Px>(r, w, x, y, fill, x == h + 1 ? static_cast<int>(1024 - f) : -1, z);
      }
    } else {
      EdgeSpanAt<Px, Walk::kRight>(r, w, row + static_cast<ptrdiff_t>(h), fill, border, static_cast<int>(h),
                                   static_cast<int>(y), static_cast<int>(f), w.depthBias2);
      for (int64_t x = std::min<int64_t>(h, c.right); x >= x_min && x >= c.left; --x) {
        ThickEdgeFillPixel<Px>(r, w, x, y, fill, x == h ? static_cast<int>(f) : -1, z);
      }
    }
    EdgeStep(g, &f, &h);
  }
}

// Fills left..right x top..bottom (inclusive) with the fill colour.
template <class Px>
void CapSpan(const TmqMapWindow& w, int64_t left, int64_t right, int64_t top, int64_t bottom, typename Px::Value fill) {
  const TmqWindowRect& c = w.drawClip;
  for (int64_t y = std::max<int64_t>(top, c.top); y <= bottom && y <= c.bottom; ++y) {
    const int16_t z = FillDepthOfRow(w, y);
    for (int64_t x = std::max<int64_t>(left, c.left); x <= right && x <= c.right; ++x) {
      const ptrdiff_t idx = static_cast<ptrdiff_t>(y * w.drawWidth + x);
      int16_t* stored = DepthAt(w, idx);
      if (DepthTestFails(w, stored, z)) continue;
      uint8_t* p = w.pixelBuffer + idx * Px::kBytes;
      if (MixedOnceFails(w, stored)) continue;
      StoreSolidFill<Px>(w, idx, p, stored, z, fill);
    }
  }
}

// The hexagon table of a radius: a cached one of exactly that radius, else the
// scratch table, built for it.
inline const TmqPenHexagon& CapHexagon(TmqTileRenderer& r, int32_t radius) {
  for (const TmqPenHexagon& h : r.pens.penCircleCache) {
    if (h.built != 0 && h.radius == radius) return h;
  }
  TmqPenHexagon& s = r.pens.penCircleScratch;
  s.built = 0;
  tmq_tile_BuildCircleTable(&s, radius);
  return s;
}

// A round cap at the start (is_start) or end vertex of a projected segment; (plane_x,
// plane_y) is the vertex in view-plane units. 0, or the failing projection's code.
template <class Px>
int StrokeRound(TmqTileRenderer& r, const TmqTileView& view, typename Px::Value border, typename Px::Value fill,
                int32_t plane_x, int32_t plane_y, int32_t radius, const TmqThickSegment& s, bool is_start) {
  const TmqMapWindow& w = r.windows[view.windowIndex];
  const int32_t x = is_start ? s.x0 : s.x1, y = is_start ? s.y0 : s.y1, z = is_start ? s.z0 : s.z1;
  const int sector = ((is_start ? s.sideA : s.sideB) % 6 + 6) % 6;
  if (InRect(w.drawClip, x, y) &&
      IsCentreMark<Px>(Px::Load(w.pixelBuffer + (static_cast<ptrdiff_t>(y) * w.drawWidth + x) * Px::kBytes), fill)) {
    return 0;
  }
  const TmqPenHexagon& h = CapHexagon(r, radius);
  TmqScreenPoint v[6];
  for (int k = 0; k < 6; ++k) {
    const int64_t px = static_cast<int64_t>(plane_x) + h.offsets[k][0];
    const int64_t py = static_cast<int64_t>(plane_y) + h.offsets[k][1];
    if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) return -1;
    const int rc = tmq_tile_ProjectPointF(&view, static_cast<int32_t>(px), static_cast<int32_t>(py), z, &v[k].x,
                                          &v[k].y, nullptr, nullptr);
    if (rc != 0) return rc;
    // A vertex the writers cannot walk (projected far off the window) ends the cap.
    if (!InRasterRange(v[k].x) || !InRasterRange(v[k].y)) return -1;
  }
  for (int i = 0; i < 3; ++i) {
    const int k = (sector + i) % 6;
    const TmqScreenPoint& p = v[k];
    const TmqScreenPoint& q = v[(k + 1) % 6];
    if (std::abs(q.x - p.x) < std::abs(q.y - p.y)) {
      ThickEdgeY<Px>(r, w, p, q, border, fill, x);
    } else {
      ThickEdgeX<Px>(r, w, p, q, border, fill, y);
    }
  }
  const int32_t gap = (sector >= 2 && sector <= 4) ? 1 : 2;
  CapSpan<Px>(w, v[2].x, static_cast<int64_t>(v[1].x) - 1, static_cast<int64_t>(v[1].y) + gap, y, fill);
  CapSpan<Px>(w, v[4].x, static_cast<int64_t>(v[5].x) - 1, y, static_cast<int64_t>(v[5].y) - 1, fill);
  return 0;
}

}  // namespace tile_px
