// Thick segment set-up, row depths and quad edge order.
#include "tile/raster/thick_segment.h"

#include <algorithm>
#include <cstdlib>

#include "tile/view/pens.h"
#include "util/geometry.h"

namespace {

// |Y| of the rasterised circle of radius f at column offset ax (or |X| at row offset
// when by_row): 64 - the first cell from the circle's top that holds f.
int32_t CircleHeight(const TmqTileRenderer& r, int32_t f, int32_t along, bool by_row, int32_t fallback) {
  if (f < 0 || f > 63 || along < 0 || along > 63) return fallback;
  const uint8_t* ring = r.pens.discRingTable;
  for (int32_t i = 64 - f; i <= 64; ++i) {
    const uint8_t v = by_row ? ring[(64 - along) * 128 + i] : ring[i * 128 + (64 - along)];
    if (v == f) return 64 - i;
  }
  return fallback;
}

}  // namespace

void tmq_tile_ThickSegmentCorners(const TmqTileRenderer* renderer, TmqThickSegment* s, int32_t angle, int32_t width,
                                  int32_t, int32_t ends) {
  int32_t e = angle + 90;
  if (e >= 360) e -= 360;
  const int32_t f = width >> 1;
  int32_t x = 0, y = 0;
  if (e == 90 || e == 270 || e == 0 || e == 180) {
    const int16_t codes[4][2] = {{0, 4}, {2, 6}, {4, 0}, {6, 2}};
    const int q = e / 90;
    x = e == 0 ? f : (e == 180 ? -f : 0);
    y = e == 90 ? f : (e == 270 ? -f : 0);
    s->sideA = codes[q][0];
    s->sideB = codes[q][1];
  } else {
    const int32_t sn = std::abs(tmq_geo_SinDeg(e)), cs = std::abs(tmq_geo_CosDeg(e));
    if (e <= 45 || (e >= 135 && e <= 225) || e >= 315) {
      x = (f * cs + 512) >> 10;
      y = CircleHeight(*renderer, f, x, false, (f * sn + 512) >> 10);
    } else {
      y = (f * sn + 512) >> 10;
      x = CircleHeight(*renderer, f, y, true, (f * cs + 512) >> 10);
    }
    if (e > 90 && e < 270) x = -x;
    if (e > 180) y = -y;
  }
  int32_t coverage = 0;
  if ((width & 1) != 0 && width != 3) {
    s->coverageCorners = 0;
  } else {
    s->coverageCorners = 1;
    const uint8_t* mask = tmq_tile_DiscMask(renderer, width);
    const int32_t side = 2 * (width >> 1) + 3;
    const int32_t col = x + f + 1, row = y + f + 1;
    if (mask != nullptr && col >= 0 && col < side && row >= 0 && row < side) coverage = mask[row * side + col] * 4;
  }
  if (ends & 1) {
    s->cornerA.x = s->x0 + x;
    s->cornerA.y = s->y0 + y;
    s->cornerB.x = s->x0 - x;
    s->cornerB.y = s->y0 - y;
    s->cornerA.coverage = s->cornerB.coverage = coverage;
  }
  if (ends & 2) {
    s->cornerC.x = s->x1 + x;
    s->cornerC.y = s->y1 + y;
    s->cornerD.x = s->x1 - x;
    s->cornerD.y = s->y1 - y;
    s->cornerC.coverage = s->cornerD.coverage = coverage;
  }
}

int tmq_tile_SetupThickSegment(const TmqTileRenderer* renderer, const TmqTileView* view, TmqThickSegment* s) {
  const TmqMapWindow& w = renderer->windows[view->windowIndex];
  if (w.rowWidthsOn != 0) return -1;  // perspective set-up is not part of this build
  const int32_t width = w.penBorderWidth > 0 ? w.penWidth + w.penBorderWidth : w.penWidth;
  int32_t angle = tmq_geo_Bearing(s->y1 - s->y0, s->x1 - s->x0) % 360;
  if (angle < 0) angle += 360;
  s->startWidth = s->endWidth = static_cast<int16_t>(width);
  tmq_tile_ThickSegmentCorners(renderer, s, angle, width, 0, 3);
  s->z0 += view->focalLength;
  s->z1 += view->focalLength;
  s->cornerA.depth = s->cornerB.depth = s->z0;
  s->cornerC.depth = s->cornerD.depth = s->z1;
  return 0;
}

void tmq_tile_SetSegmentRowDepths(const TmqTileRenderer* renderer, const TmqTileView* view, const TmqThickSegment* s,
                                  int32_t, int32_t, int32_t, int32_t) {
  const TmqMapWindow& w = renderer->windows[view->windowIndex];
  if (view->Kind() == kViewKindPerspective || w.rowDepth == nullptr) return;
  int32_t lo = std::min({s->cornerA.y, s->cornerB.y, s->cornerC.y, s->cornerD.y});
  int32_t hi = std::max({s->cornerA.y, s->cornerB.y, s->cornerC.y, s->cornerD.y});
  lo = std::max({lo, w.drawClip.top, 0});
  hi = std::min({hi, w.drawClip.bottom, kRowDepthRows - 1});
  const int16_t z = static_cast<int16_t>(std::max(s->z0, s->z1));
  for (int32_t y = lo; y <= hi; ++y) w.rowDepth[y] = z;
}

void tmq_tile_QuadEndRanges(const TmqThickSegment* s, int32_t axis, int32_t* outLo1, int32_t* outHi1,
                            int32_t* outLo2, int32_t* outHi2) {
  const bool by_x = static_cast<int16_t>(axis) == 0;
  auto c = [by_x](const TmqQuadCorner& q) { return by_x ? q.x : q.y; };
  const bool start_first = c(s->cornerA) < c(s->cornerC);
  const TmqQuadCorner& p = start_first ? s->cornerA : s->cornerC;
  const TmqQuadCorner& q = start_first ? s->cornerB : s->cornerD;
  const TmqQuadCorner& u = start_first ? s->cornerC : s->cornerA;
  const TmqQuadCorner& v = start_first ? s->cornerD : s->cornerB;
  *outLo1 = std::min(c(p), c(q));
  *outHi1 = std::max(c(p), c(q));
  *outLo2 = std::min(c(u), c(v));
  *outHi2 = std::max(c(u), c(v));
}

void tmq_tile_OrderQuadEdges(const TmqThickSegment* s, int32_t axis, const TmqQuadCorner** outFirstStart,
                             const TmqQuadCorner** outFirstEnd, const TmqQuadCorner** outSecondStart,
                             const TmqQuadCorner** outSecondEnd) {
  const bool by_x = static_cast<int16_t>(axis) == 0;
  auto major = [by_x](const TmqQuadCorner& q) { return by_x ? q.x : q.y; };
  auto minor = [by_x](const TmqQuadCorner& q) { return by_x ? q.y : q.x; };
  const TmqQuadCorner &a = s->cornerA, &b = s->cornerB, &c = s->cornerC, &d = s->cornerD;
  const bool opposite = (major(c) < major(a) && minor(c) > minor(a)) || (major(c) > major(a) && minor(c) < minor(a));
  const int sense = opposite ? -1 : 1;
  const bool ac_first = minor(a) < minor(b) || minor(c) < minor(d) ||
                        (minor(a) == minor(b) && ((sense == 1 && major(a) > major(b)) ||
                                                  (sense == -1 && major(a) < major(b))));
  const TmqQuadCorner *fs, *fe, *ss, *se;
  if (major(a) < major(c)) {
    if (ac_first) {
      fs = &a, fe = &c, ss = &b, se = &d;
    } else {
      fs = &b, fe = &d, ss = &a, se = &c;
    }
  } else if (ac_first) {
    fs = &c, fe = &a, ss = &d, se = &b;
  } else {
    fs = &d, fe = &b, ss = &c, se = &a;
  }
  if (minor(*fs) > minor(*ss)) {
    std::swap(fs, ss);
    std::swap(fe, se);
  }
  *outFirstStart = fs;
  *outFirstEnd = fe;
  *outSecondStart = ss;
  *outSecondEnd = se;
}
