// Polyline stroker for flat windows: a one-pixel anti-aliased line for a one-pixel
// pen without border, otherwise per segment a round dot at each end and a filled
// quadrilateral with its border bands, and the direction arrows of the segment.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "tile/raster/dots.h"
#include "tile/raster/lines.h"
#include "tile/raster/quads.h"
#include "tile/raster/thick_segment.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/clip.h"

namespace tile_px {

// A colour word (byte 0 red, 1 green, 2 blue) in the window's pixel form.
template <class Px>
inline typename Px::Value PackColour(uint32_t c) {
  if constexpr (Px::kType == 2) {
    return ((c & 0xFF) >> 3) << 11 | (((c >> 8) & 0xFF) >> 2) << 5 | ((c >> 16) & 0xFF) >> 3;
  } else if constexpr (Px::kType == 3) {
    return c & 0xFFFFFFu;
  } else {
    return c;
  }
}

template <class Px>
int DrawSegmentArrows(TmqTileRenderer& r, const TmqTileView& view, int window, int32_t width, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1, int32_t direction);

template <class Px>
int StrokePolyline(TmqTileRenderer& r, const TmqTileView& view, const int32_t* points, int32_t count,
                   int32_t default_height, int32_t with_heights, int window, int32_t arrow_direction) {
  if (count <= 1 || points == nullptr) return 0;
  TmqMapWindow& pen = r.windows[view.windowIndex];
  const TmqMapWindow& target = r.windows[window];
  const typename Px::Value border = PackColour<Px>(pen.penBorderColour) | 1u;
  const typename Px::Value fill = PackColour<Px>(pen.penFillColour) & ~1u;
  if ((pen.depthFlags & kDepthBufferInUse) != 0 && pen.depthOn == 1) pen.depthFlags |= kDepthEqualGuard;
  const TmqWindowRect& clip = pen.segmentClipMode == 3 ? r.sharedClipRect : pen.drawClip;
  const int stride = with_heights != 0 ? 3 : 2;
  auto px = [&](int32_t k) { return points[k * stride]; };
  auto py = [&](int32_t k) { return points[k * stride + 1]; };
  auto pz = [&](int32_t k) { return with_heights != 0 ? static_cast<int16_t>(points[k * stride + 2])
                                                      : static_cast<int16_t>(default_height); };
  TmqThickSegment s{};
  uint32_t end_flags = 0;
  int32_t j = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const bool last = i == count - 2;
    if (!last && std::abs(static_cast<int64_t>(px(i + 1)) - px(j)) <= 1 &&
        std::abs(static_cast<int64_t>(py(i + 1)) - py(j)) <= 1) {
      continue;
    }
    const int32_t start = j;
    j = i + 1;
    int32_t x0 = px(start), y0 = py(start), x1 = px(i + 1), y1 = py(i + 1);
    if ((pen.segmentClipMode & 1) != 0 &&
        tmq_geo_ClipSegmentToRect(&x0, &y0, &x1, &y1, clip.left, clip.top, clip.right, clip.bottom) == 0) {
      continue;
    }
    // Ends far outside any window are cut back along the segment, so that the
    // pen's corners and dots stay representable; the drawn part is the same.
    constexpr int32_t kFar = 1 << 20;
    auto far = [](int32_t v) { return v < -kFar || v > kFar; };
    if ((far(x0) || far(y0) || far(x1) || far(y1)) &&
        tmq_geo_ClipSegmentToRect(&x0, &y0, &x1, &y1, -kFar, -kFar, kFar, kFar) == 0) {
      continue;
    }
    if (count == 2 && x0 == x1 && y0 == y1) continue;
    if (pen.penWidth == 1 && pen.penBorderWidth <= 0) {
      DrawLine<Px>(r, target, {x0, y0}, {x1, y1}, -1, 0, fill, target.pixelBuffer);
      continue;
    }
    s.x0 = x0;
    s.y0 = y0;
    s.z0 = pz(start);
    s.x1 = x1;
    s.y1 = y1;
    s.z1 = pz(i + 1);
    if (tmq_tile_SetupThickSegment(&r, &view, &s) < 0) continue;
    tmq_tile_SetSegmentRowDepths(&r, &view, &s, x0, y0, x1, y1);
    if (pen.markEnds != 0) {
      if (start == 0) end_flags |= 1;
      if (i + 1 == count - 1) end_flags |= 2;
    }
    const bool start_dot = with_heights != 0 ? !(start == 0 && (end_flags & 1)) : (end_flags & 1) == 0;
    const bool end_dot = with_heights != 0 ? !(i + 1 == count - 1 && (end_flags & 2)) : (end_flags & 2) == 0;
    if (start_dot) StampRoundDot<Px>(r, target, s, border, fill, s.x0, s.y0, s.startWidth);
    if (end_dot) StampRoundDot<Px>(r, target, s, border, fill, s.x1, s.y1, s.endWidth);
    FillQuad<Px>(r, target, s, border, fill);
    DrawSegmentArrows<Px>(r, view, window, pen.penWidth, s.x0, s.y0, s.x1, s.y1, arrow_direction);
    if (pen.penWidth + pen.penBorderWidth > 2) {
      const TmqWindowRect& dc = target.drawClip;
      auto mark = [&](int32_t x, int32_t y) {
        if (x < dc.left || x > dc.right || y < dc.top || y > dc.bottom) return;
        uint8_t* p = target.pixelBuffer + (static_cast<ptrdiff_t>(y) * target.drawWidth + x) * Px::kBytes;
        if constexpr (Px::kType == 3) {
          p[0] = static_cast<uint8_t>(CentreMark<Px>(fill));  // only the first byte
        } else {
          Px::Store(p, CentreMark<Px>(fill));
        }
      };
      if (start_dot) mark(s.x0, s.y0);
      if (end_dot) mark(s.x1, s.y1);
    }
  }
  return 0;
}

}  // namespace tile_px
