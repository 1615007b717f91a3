// Direction arrows of one-way roads: the arrows along one stroked segment and a
// single arrow drawn as a host symbol, a filled dart or a one-pixel line arrow.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "tile/raster/stroke.h"
#include "tile/renderer.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"
#include "util/geometry.h"

namespace tile_px {

// Distances in pixels: on a horizontal segment from 0 to 300 the arrows stand at 60 and 180,
// because the next one would pass the end margin at 240.
inline constexpr int32_t kArrowFirst = 60;
inline constexpr int32_t kArrowSpacing = 120;
inline constexpr int32_t kArrowEndMargin = 60;
inline constexpr int32_t kArrowSmallestWidth = 5;

struct ArrowShape {
  int32_t size;
  int32_t length;
};

// Style 1 scales with the road, twice as long as wide. Otherwise the size is held to 6..9, which
// gives lengths of 8, 10, 12 and 14.
inline ArrowShape ArrowShapeForWidth(const TmqTileRenderer& r, int32_t w) {
  if (r.ArrowStyle() == 1) return {w, 2 * w};
  const int32_t size = std::clamp(w, 6, 9);
  return {size, static_cast<int32_t>((static_cast<float>(size) * 0.5f - 1.0f) * 4.0f + 0.5f)};
}

inline uint32_t SwapRedBlueBytes(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); }

// Offsets of a product v of a length and a component c (x1024), rounded away from the anchor for c > 0.
inline int32_t TipOffset(int64_t v, int32_t c) { return static_cast<int32_t>(c > 0 ? (v + 1023) >> 10 : v >> 10); }
inline int32_t HalfOffset(int64_t v, int32_t c) { return static_cast<int32_t>(c > 0 ? (v + 2046) >> 11 : v >> 11); }

// Tries the host's symbol first and draws its own arrow only if the host does not answer with a
// positive value. The dart has its back corners beside (x, y) and its tip ahead, whereas the line
// arrow is centred near that point.
template <class Px>
int DrawDirectionArrow(TmqTileRenderer& r, const TmqTileView& view, int32_t x, int32_t y, int32_t size,
                       int32_t length, int32_t angle, int32_t sinA, int32_t cosA, int window) {
  TmqMapWindow& w = r.windows[window];
  if (r.hooks.drawMapSymbol != nullptr) {
    TmqMapSymbolRequest request{};
    request.flags = kSymbolDirectionArrow;
    request.rotation = static_cast<int16_t>(angle);
    request.window = window;
    request.x = x;
    request.y = y;
    request.symbolId = -1;
    request.colour = w.arrowFillColour;
    if (r.hooks.drawMapSymbol(r.hooks.host, &request) > 0) return 0;
  }
  if (size < 5) {
    size = 5;
    length = 10;
  }
  if (r.ArrowStyle() == 1) {
    const int32_t tx = TipOffset(static_cast<int64_t>(length) * cosA, cosA);
    const int32_t ty = TipOffset(static_cast<int64_t>(length) * sinA, sinA);
    const int32_t hx = HalfOffset(static_cast<int64_t>(size) * sinA, sinA);
    const int32_t hy = HalfOffset(static_cast<int64_t>(size) * cosA, cosA);
    // Order of the points: tip, back corner, notch a quarter of the way to the tip, opposite
    // corner, tip again to close. Pointing right with size 9 and length 18, the tip is at x + 18,
    // the corners at y + 5 and y - 5, and the notch at x + 5.
    const int32_t points[10] = {x + tx, y + ty, x - hx, y + hy, x + ((tx + 2) >> 2), y + ((ty + 2) >> 2),
                                2 * x - (x - hx), 2 * y - (y + hy), x + tx, y + ty};
    if (r.hooks.fillPolygon != nullptr) {
      r.hooks.fillPolygon(r.hooks.host, points, 5, w.arrowFillColour, w.arrowOutlineColour,
                          static_cast<uint16_t>(w.arrowOutlineWidth), window);
    }
    return 0;
  }
  // Line arrow: one-pixel strokes with a pen of its own; the window's pen comes back afterwards.
  const TmqMapWindow saved = w;
  w.rowWidthsOn = 0;
  const bool swap = ((w.flags >> kWindowSwapShift) & 3u) != 0;
  tmq_tile_SetPen(&r, 0, 1, 0, 0, swap ? SwapRedBlueBytes(w.arrowFillColour) : w.arrowFillColour, window);
  const int32_t h = length >> 1;
  const int32_t o = std::max(size / 2 - 1, 2);
  // Tail, tip and two barb ends before rotation. Size 8 and length 12 give h = 6 and o = 3, so the
  // shaft runs from -6 to 6 and the barbs end at (3, 3) and (3, -3).
  const int32_t local[4][2] = {{-h, 0}, {h, 0}, {h - o, o}, {h - o, -o}};
  int32_t screen[4][2];
  for (int k = 0; k < 4; ++k) {
    int32_t rx = 0, ry = 0;
    tmq_geo_RotatePoint(0, 0, -sinA, cosA, 0, 0, local[k][0], local[k][1], &rx, &ry);
    screen[k][0] = x + rx;
    screen[k][1] = (y - 1) - ry;
  }
  // The first stroke runs from tail to tip and on into one barb; the second adds the other barb
  // from the same tip.
  const int32_t shaft[6] = {screen[0][0], screen[0][1], screen[1][0], screen[1][1], screen[2][0], screen[2][1]};
  const int32_t barb[4] = {screen[1][0], screen[1][1], screen[3][0], screen[3][1]};
  StrokePolyline<Px>(r, view, shaft, 3, view.cameraDistance, 0, window, 0);
  StrokePolyline<Px>(r, view, barb, 2, view.cameraDistance, 0, window, 0);
  // Only the pen fields and the row width switch are put back, so a further window field changed
  // above needs its own line here.
  w.rowWidthsOn = saved.rowWidthsOn;
  w.penKind = saved.penKind;
  w.penBorderIndex = saved.penBorderIndex;
  w.penFillIndex = saved.penFillIndex;
  w.penBorderWidth = saved.penBorderWidth;
  w.penWidth = saved.penWidth;
  w.penBorderColour = saved.penBorderColour;
  w.penFillColour = saved.penFillColour;
  return 0;
}

template <class Px>
int DrawSegmentArrows(TmqTileRenderer& r, const TmqTileView& view, int window, int32_t width, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1, int32_t direction) {
  if ((direction != 1 && direction != 2) || width < kArrowSmallestWidth) return 0;
  const TmqMapWindow& w = r.windows[window];
  // Direction 2 swaps the ends, so the loops below walk the way the arrows point.
  const int32_t sx = direction == 1 ? x0 : x1, sy = direction == 1 ? y0 : y1;
  const int32_t ex = direction == 1 ? x1 : x0, ey = direction == 1 ? y1 : y0;
  int32_t sinA = 0, cosA = 0;
  const int32_t angle = tmq_tile_SegmentAngle(&r, sx, sy, ex, ey, &sinA, &cosA);
  const int64_t dx = static_cast<int64_t>(ex) - sx, dy = static_cast<int64_t>(ey) - sy;
  // Rows outside the table count as width 0, which is below the smallest width and drops the
  // arrow.
  auto rowWidth = [&](int32_t row) -> int32_t {
    if (w.rowWidths == nullptr || row < 0 || row >= kRowWidthRows) return 0;
    return w.rowWidths[row];
  };
  auto draw = [&](int32_t x, int32_t y, int32_t wd) {
    const ArrowShape shape = ArrowShapeForWidth(r, wd);
    DrawDirectionArrow<Px>(r, view, x, y, shape.size, shape.length, angle, sinA, cosA, window);
  };
  // Each arrow on its own row takes that row's width in a perspective window.
  auto drawAt = [&](int32_t x, int32_t y) {
    if (w.rowWidthsOn != 0) {
      const int32_t wd = rowWidth(y);
      if (wd >= kArrowSmallestWidth) draw(x, y, wd);
    } else {
      draw(x, y, width);
    }
  };
  // Nearly level segments keep all arrows on the start row, so one width lookup serves them all.
  if (std::abs(dy) < 2) {
    int32_t wd = width;
    if (w.rowWidthsOn != 0) {
      wd = rowWidth(sy);
      if (wd < kArrowSmallestWidth) return 0;
    }
    if (ex > sx) {
      for (int64_t x = int64_t{sx} + kArrowFirst; x < int64_t{ex} - kArrowEndMargin; x += kArrowSpacing) {
        draw(static_cast<int32_t>(x), sy, wd);
      }
    } else {
      for (int64_t x = int64_t{sx} - kArrowFirst; x > int64_t{ex} + kArrowEndMargin; x -= kArrowSpacing) {
        draw(static_cast<int32_t>(x), sy, wd);
      }
    }
  } else if (std::abs(dx) < 2) {
    if (ey > sy) {
      for (int64_t y = int64_t{sy} + kArrowFirst; y < int64_t{ey} - kArrowEndMargin; y += kArrowSpacing) {
        drawAt(sx, static_cast<int32_t>(y));
      }
    } else {
      for (int64_t y = int64_t{sy} - kArrowFirst; y > int64_t{ey} + kArrowEndMargin; y -= kArrowSpacing) {
        drawAt(sx, static_cast<int32_t>(y));
      }
    }
  } else if (std::abs(dy) < std::abs(dx)) {
    // Projects the spacing onto x, with cosA scaled by 1024: 724 gives a step of 84, and the first
    // arrow stands half a step in. The sign of cosA turns the walk leftward.
    const int64_t step = (static_cast<int64_t>(cosA) * kArrowSpacing) >> 10;
    // A step of 0 would never reach the end of the loop.
    if (step == 0) return 1;
    for (int64_t x = sx + (step >> 1);
         ex > sx ? x < int64_t{ex} - kArrowEndMargin : x > int64_t{ex} + kArrowEndMargin; x += step) {
      // y follows the segment; multiplying before dividing keeps the precision, and dx cannot be 0
      // in this branch.
      drawAt(static_cast<int32_t>(x), static_cast<int32_t>(sy + (dy * (x - sx)) / dx));
    }
  } else {
    // Steep segments walk along y in the same way, so the divisor is the larger of the two
    // distances.
    const int64_t step = (static_cast<int64_t>(sinA) * kArrowSpacing) >> 10;
    if (step == 0) return 1;
    for (int64_t y = sy + (step >> 1);
         ey > sy ? y < int64_t{ey} - kArrowEndMargin : y > int64_t{ey} + kArrowEndMargin; y += step) {
      drawAt(static_cast<int32_t>(sx + (dx * (y - sy)) / dy), static_cast<int32_t>(y));
    }
  }
  return 1;
}

}  // namespace tile_px
