// Line segments: clipping to the slot, Bresenham stepping with square pens of
// up to 17 pixels, and polylines.
#include <algorithm>
#include <cstdlib>

#include "ui/surface/surface.h"
#include "ui/surface/surface_internal.h"

using namespace tmq_ui_surface;

namespace {

constexpr int32_t kMaxLineWidth = 17;

// Sets one bit for each side the point lies beyond: 1 left, 2 right, 4 above, 8 below. Zero means
// inside. A bit shared by both ends of a line proves that the whole line is outside.
int32_t out_code(int32_t x, int32_t y, int32_t w, int32_t h) {
  return (x < 0 ? 1 : 0) | (x > w - 1 ? 2 : 0) | (y < 0 ? 4 : 0) | (y > h - 1 ? 8 : 0);
}

// A solid square of side `width` whose top-left corner lies width >> 2 to the
// left of and above the point; left out whole unless it lies inside the slot.
void draw_square(const TmqSurface& s, int32_t x, int32_t y, int32_t width, uint16_t c) {
  // A pen of 5 at x = 10 has 5 >> 2 = 1 and covers columns 9 to 13, so wide pens reach further
  // right and down than left and up.
  const int32_t left = x - (width >> 2), top = y - (width >> 2);
  if (left < 0 || top < 0 || left + width > s.width || top + width > s.height) return;
  for (int32_t r = top; r < top + width; ++r) std::fill(row(s, r) + left, row(s, r) + left + width, c);
}

void plot(const TmqSurface& s, int32_t x, int32_t y, int32_t width, uint16_t c) {
  if (width == 1) {
    if (x >= 0 && y >= 0 && x < s.width && y < s.height) row(s, y)[x] = c;
  } else {
    draw_square(s, x, y, width, c);
  }
}

}  // namespace

// Returns 1 with the ends moved in place when there is something to draw, and 0 with the ends
// untouched when there is not.
int32_t tmq_ui_ClipLine(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t width, int32_t height) {
  const int32_t c0 = out_code(*x0, *y0, width, height), c1 = out_code(*x1, *y1, width, height);
  if ((c0 | c1) == 0) return 1;
  if (c0 & c1) return 0;
  const int64_t ax = *x0, ay = *y0, bx = *x1, by = *y1;
  const int64_t minx = std::min(ax, bx), maxx = std::max(ax, bx), miny = std::min(ay, by), maxy = std::max(ay, by);
  int64_t cx[4], cy[4];
  int n = 0;
  // Edges in the order top, right, left, bottom.
  auto horizontal = [&](int64_t Y) {
    if (ay == by || width <= 1) return;
    // Solves for x on the row Y in 64 bits, and vertical() does the same for y on a column. In a
    // 240 x 320 slot the line (-10, 0) to (10, 20) meets column 0 at y = 20 + 20 * (0 - 10) / 20 =
    // 10, so its start becomes (0, 10).
    const int64_t x = bx + (bx - ax) * (Y - by) / (by - ay);
    if (x < 0 || x > width - 1 || x < minx || x > maxx || Y < miny || Y > maxy) return;
    cx[n] = x, cy[n] = Y, ++n;
  };
  auto vertical = [&](int64_t X) {
    if (ax == bx || height <= 1) return;
    const int64_t y = by + (by - ay) * (X - bx) / (bx - ax);
    if (y < 0 || y > height - 1 || y < miny || y > maxy || X < minx || X > maxx) return;
    cx[n] = X, cy[n] = y, ++n;
  };
  horizontal(0);
  vertical(width - 1);
  vertical(0);
  horizontal(height - 1);
  if (n == 0) return 0;
  // The new ends come in edge order, not line order: on a 240-pixel slot (-10, 100) to (300, 100)
  // returns as (239, 100) to (0, 100). Callers must not depend on the direction.
  if (n >= 2) {
    *x0 = int32_t(cx[0]), *y0 = int32_t(cy[0]), *x1 = int32_t(cx[1]), *y1 = int32_t(cy[1]);
  } else if (c0 != 0) {
    if (c1 != 0) return 0;
    *x0 = int32_t(cx[0]), *y0 = int32_t(cy[0]);
  } else {
    *x1 = int32_t(cx[0]), *y1 = int32_t(cy[0]);
  }
  return 1;
}

int32_t tmq_ui_DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t width, int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr || (x0 == x1 && y0 == y1) || width <= 0) return 0;
  // Clipping comes before the stepping so that far-off coordinates cannot make the loops below run
  // long or their error terms overflow.
  if (!tmq_ui_ClipLine(&x0, &y0, &x1, &y1, s->width, s->height)) return 0;
  width = std::min(width, kMaxLineWidth);
  // Tested on the clipped ends. Vertical and horizontal lines go to the span routines with their
  // ends in rising order, since clipping may have reversed them.
  if (x0 == x1) {
    tmq_ui_DrawVLineWide(std::min(y0, y1), std::max(y0, y1), x0, colour, width, slot);
    return 0;
  }
  if (y0 == y1) {
    tmq_ui_DrawHLineWide(std::min(x0, x1), std::max(x0, x1), y0, colour, width, slot);
    return 0;
  }
  const uint16_t c = tmq_ui_Rgb888To565(colour);
  const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  // dx (or dy) points are plotted; the far end itself is not.
  if (dx >= dy) {
    // Always steps rightwards, so the end left unplotted is the right-hand one, whichever end the
    // caller gave first.
    if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
    const int32_t step = y1 > y0 ? 1 : -1;
    // The error starts at -dx and a row is stepped when it reaches zero. For dx = 4, dy = 2 it
    // runs -4, 0 (step, back to -8), -4, 0 (step), and the four points lie on rows 0, 1, 1, 2.
    int32_t err = -dx, y = y0;
    for (int32_t x = x0, i = 0; i < dx; ++i, ++x) {
      plot(*s, x, y, width, c);
      err += 2 * dy;
      if (err >= 0) y += step, err -= 2 * dx;
    }
  } else {
    // The same walk with the axes exchanged; here the lower end is the one left out.
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    const int32_t step = x1 > x0 ? 1 : -1;
    int32_t err = -dy, x = x0;
    for (int32_t y = y0, i = 0; i < dy; ++i, ++y) {
      plot(*s, x, y, width, c);
      err += 2 * dx;
      if (err >= 0) x += step, err -= 2 * dy;
    }
  }
  return 0;
}

int32_t tmq_ui_DrawPolyline(const TmqMapPoint* points, int32_t count, uint32_t colour, int32_t width, int32_t slot) {
  if (points == nullptr) return 0;
  // The line is left open: a caller who wants a closed outline must repeat the first point. Fewer
  // than two points draw nothing.
  for (int32_t k = 1; k < count; ++k)
    tmq_ui_DrawLine(points[k - 1].x, points[k - 1].y, points[k].x, points[k].y, colour, width, slot);
  return 0;
}
