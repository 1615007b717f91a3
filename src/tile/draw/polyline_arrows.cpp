// Direction arrows stamped at regular L1 distances along a screen polyline, offered
// to a host hook first and otherwise drawn by the window's direction-arrow writer.
#include <algorithm>
#include <cstdlib>

#include "tile/draw/draw.h"
#include "tile/raster/stroke_writers.h"
#include "tile/view/pens.h"
#include "util/clip.h"

namespace {

constexpr int32_t kDefaultRouteSpacing = 60;

void DrawArrow(TmqTileRenderer* r, int window, int32_t x, int32_t y, int32_t size, int32_t length, int32_t angle,
               int32_t sinA, int32_t cosA, TmqArrowHook hook) {
  if (hook != nullptr && hook(tmq_tile_DrawSettings(r).host, x, y, size, length, sinA, cosA, window) == 0) return;
  const TmqMapWindow& w = r->windows[window];
  const TmqTileView* v = w.view;
  switch (w.PixelType()) {
    case 2: tmq_tile_DrawDirectionArrow16(r, v, x, y, size, length, angle, sinA, cosA, window); break;
    case 3: tmq_tile_DrawDirectionArrow24(r, v, x, y, size, length, angle, sinA, cosA, window); break;
    case 4: tmq_tile_DrawDirectionArrow32(r, v, x, y, size, length, angle, sinA, cosA, window); break;
    default: break;
  }
}

// The point t along the segment in the L1 metric of the walk.
void PointAt(int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t t, int32_t* x,
             int32_t* y) {
  if (dx < 2) {
    *x = x0, *y = y0 + sy * t;
  } else if (dy < 2) {
    *x = x0 + sx * t, *y = y0;
  } else {
    const int64_t sum = int64_t{dx} + dy;
    const int64_t longer = std::max(dx, dy);
    const int32_t along = static_cast<int32_t>((sum / 2 + int64_t{t} * longer) / sum);
    const int32_t across = t - along;
    if (dx >= dy) {
      *x = x0 + sx * along, *y = y0 + sy * across;
    } else {
      *x = x0 + sx * across, *y = y0 + sy * along;
    }
  }
}

}  // namespace

int tmq_tile_DrawArrowsAlongPolyline(TmqTileRenderer* r, int window, const int32_t* points, int32_t count,
                                     int32_t size, int32_t length, int32_t spacing, int32_t firstOffset, int32_t xyz,
                                     TmqArrowHook hook) {
  if (r == nullptr || points == nullptr || count < 2 || window < 0 || window >= kMapWindowCount) return 0;
  const TmqMapWindow& w = r->windows[window];
  spacing = std::max(spacing, 2 * length);
  // A walk that never advances would place arrows without end.
  if (spacing <= 0) return -1;
  const TmqWindowRect clip = w.segmentClipMode == 3 ? r->sharedClipRect : w.drawClip;
  const int stride = xyz != 0 ? 3 : 2;
  int32_t carry = 0;
  int32_t gap = std::max(firstOffset, 0);
  for (int32_t i = 0; i + 1 < count; ++i) {
    int32_t x0 = points[stride * i], y0 = points[stride * i + 1];
    int32_t x1 = points[stride * (i + 1)], y1 = points[stride * (i + 1) + 1];
    if (std::abs(x1 - x0) <= 2 && std::abs(y1 - y0) <= 2) continue;
    if ((w.segmentClipMode & 1u) != 0 &&
        tmq_geo_ClipSegmentToRect(&x0, &y0, &x1, &y1, clip.left, clip.top, clip.right, clip.bottom) == 0)
      continue;
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int32_t len = dx < 2 ? dy : (dy < 2 ? dx : dx + dy);
    int32_t sinA = 0, cosA = 0;
    const int32_t angle = tmq_tile_SegmentAngle(r, x0, y0, x1, y1, &sinA, &cosA);
    const int32_t sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    int32_t pos = 0;
    while (carry + (len - pos) > gap) {
      const int32_t t = pos + gap - carry;
      int32_t x, y;
      PointAt(x0, y0, dx, dy, sx, sy, t, &x, &y);
      DrawArrow(r, window, x, y, size, length, angle, sinA, cosA, hook);
      pos = t;
      carry = 0;
      gap = spacing;
    }
    carry += len - pos;
  }
  return 0;
}

int tmq_tile_DrawRouteArrows(TmqTileRenderer* r, int window, const int32_t* points, int32_t count, int32_t size,
                             int32_t length, int32_t mode, int32_t xyz) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  int32_t spacing = static_cast<int32_t>(mode == 0 ? (s.levelFlags >> 2) & 0x7FFFu : (s.levelFlags >> 17) & 0x7FFFu);
  if (spacing == 0) spacing = kDefaultRouteSpacing;
  const TmqArrowHook hook = mode == 0 ? s.arrowHook : (mode == 1 ? s.arrowHook2 : nullptr);
  return tmq_tile_DrawArrowsAlongPolyline(r, window, points, count, size, length, spacing, spacing / 2, xyz, hook);
}
