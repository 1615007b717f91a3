// Polyline stroker of perspective windows: each segment is clipped to the visible
// ground, set up and projected, joined to its neighbours by round caps drawn in
// the ground plane (or round dots where an end is thin on screen) and filled
// through the span table.
#pragma once

#include <cstdint>

#include "tile/raster/dots.h"
#include "tile/raster/polygon_clip.h"
#include "tile/raster/round_caps.h"
#include "tile/raster/segment_quads.h"
#include "tile/raster/stroke.h"
#include "tile/raster/thick_segment.h"
#include "tile/renderer.h"
#include "tile/view/view.h"

namespace tile_px {

// Takes each pair of neighbouring points through clipping, setup, row depths, end shapes, fill and
// centre marks, in that order, and moves on to the next pair when clipping or setup rejects one.
// Pen settings come from the window the view names, while the fill, dots and marks go to the
// window passed in. Segments are linked by previous and end_flags alone. The pen window is altered
// during the loop, so a return added inside it would leave that window changed. The result is 0
// even when points is null or count is below 2.
template <class Px>
int StrokeRoundPolyline(TmqTileRenderer& r, const TmqTileView& view, const int32_t* points, int32_t count,
                        int32_t default_height, int32_t with_heights, int window) {
  TmqMapWindow& pen = r.windows[view.windowIndex];
  const TmqMapWindow& target = r.windows[window];
  // Setting the low bit here and clearing it in fill keeps the two values distinct even for equal
  // colours: 0x1234 gives 0x1235 as border and 0x1234 as fill.
  const typename Px::Value border = PackColour<Px>(pen.penBorderColour) | 1u;
  const typename Px::Value fill = PackColour<Px>(pen.penFillColour) & ~1u;
  // The stroke turns the equal-depth guard off and, when translucent, its border;
  // both come back at the end so that later strokes of the window are unaffected.
  const uint16_t saved_guard = pen.depthFlags & kDepthEqualGuard;
  const int16_t saved_border = pen.penBorderWidth;
  pen.depthFlags = static_cast<uint16_t>(pen.depthFlags & ~kDepthEqualGuard);
  if (pen.blendSource == 1) pen.penBorderWidth = 0;
  const int stride = with_heights != 0 ? 3 : 2;
  uint32_t end_flags = 0;
  if (with_heights != 0 && count > 1 && points != nullptr) {
    const int32_t h0 = points[2], h1 = points[(count - 1) * 3 + 2];
    // A stroke that changes height goes without a round end where its height equals a level.
    // Heights 0 at the start and 40 at the end, with 40 as the only matching level, set just bit
    // 2, so the start keeps its shape.
    if (h0 != h1) {
      for (int32_t level : pen.levelHeightsPx) {
        if (h0 == level) end_flags |= 1;
        if (h1 == level) end_flags |= 2;
      }
    }
  }
  TmqSpanTable table{};
  TmqSpanTable* table_ptr = tmq_tile_WorkAreaSpanTable(target.workArea, &table) == 0 ? &table : nullptr;
  int32_t previous = -1;
  for (int32_t i = 0; points != nullptr && i + 1 < count; ++i) {
    const bool first = i == 0, last = i + 1 == count - 1;
    int32_t x0 = points[i * stride], y0 = points[i * stride + 1];
    int32_t x1 = points[(i + 1) * stride], y1 = points[(i + 1) * stride + 1];
    int32_t z0 = default_height, z1 = default_height;
    if (with_heights != 0) {
      const int64_t base = view.cameraDistance;
      z0 = pen.translucency == 1 ? view.cameraDistance : static_cast<int32_t>(base + points[i * stride + 2]);
      z1 = pen.translucency == 1 ? view.cameraDistance : static_cast<int32_t>(base + points[(i + 1) * stride + 2]);
    }
    if (tmq_tile_ClipSegmentToPolygonZ(view.planeQuad, 5, &x0, &y0, &z0, &x1, &y1, &z1) == 0) {
      previous = -1;
      continue;
    }
    TmqThickSegment s{};
    s.x0 = x0;
    s.y0 = y0;
    s.z0 = z0;
    s.x1 = x1;
    s.y1 = y1;
    s.z1 = z1;
    if (tmq_tile_SetupThickSegment(&r, &view, &s) < 0) {
      previous = -1;
      continue;
    }
    // Uses the clipped ground ends and must precede the fill, which looks its depths up by row.
    tmq_tile_SetSegmentRowDepths(&r, &view, &s, x0, y0, x1, y1);
    if (pen.markEnds != 0) {
      if (first) end_flags |= 1;
      if (last) end_flags |= 2;
    }
    const bool start_join = !(first && (end_flags & 1) != 0);
    const bool end_join = !(last && (end_flags & 2) != 0);
    if (start_join) {
      if (s.startThin == 1) {
        StampRoundDot<Px>(r, target, s, border, fill, s.x0, s.y0, s.startWidth);
      } else if (previous == -1 || previous != s.sideA) {
        // Reached when the segment before was skipped or had another sideA; with the same sideA,
        // its end shape already stands at the joint. The radius is half the width rounded down, so
        // 7 gives 3.
        StrokeRound<Px>(r, view, border, fill, x0, y0, s.startWidth >> 1, s, true);
      }
    }
    if (end_join) {
      if (s.endThin == 1) {
        StampRoundDot<Px>(r, target, s, border, fill, s.x1, s.y1, s.endWidth);
      } else {
        StrokeRound<Px>(r, view, border, fill, x1, y1, s.endWidth >> 1, s, false);
      }
    }
    FillSegmentQuad<Px>(r, target, table_ptr, s, border, fill);
    if (pen.blendSource == 0 && pen.widthBase != 1) {
      const TmqWindowRect& dc = target.drawClip;
      auto mark = [&](int32_t x, int32_t y) {
        // The mark is stored without a depth test, so this check alone confines it to the clip.
        if (!InRect(dc, x, y)) return;
        uint8_t* p = target.pixelBuffer + (static_cast<ptrdiff_t>(y) * target.drawWidth + x) * Px::kBytes;
        if constexpr (Px::kType == 3) {
          p[0] = static_cast<uint8_t>(CentreMark<Px>(fill));  // only the first byte
        } else {
          Px::Store(p, CentreMark<Px>(fill));
        }
      };
      if (start_join) mark(s.x0, s.y0);
      if (end_join) mark(s.x1, s.y1);
    }
    previous = s.sideA;
  }
  pen.penBorderWidth = saved_border;
  pen.depthFlags = static_cast<uint16_t>(pen.depthFlags | saved_guard);
  return 0;
}

}  // namespace tile_px
