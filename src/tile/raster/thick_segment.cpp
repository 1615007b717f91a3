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

// The hexagon of radius f: the first cached table whose radius is at least f, else
// the scratch table, refilled for f when its radius differs.
TmqPenHexagon& HexagonFor(TmqTileRenderer& r, int32_t f) {
  TmqPenHexagon* h = &r.pens.penCircleScratch;
  for (TmqPenHexagon& c : r.pens.penCircleCache) {
    if (c.radius >= f) {
      h = &c;
      break;
    }
  }
  if (h->built == 0 || h->radius != f) {
    h->built = 0;
    tmq_tile_BuildCircleTable(h, f);
  }
  return *h;
}

// A built hexagon of radius t, or null; never builds one.
const TmqPenHexagon* BuiltHexagon(const TmqTileRenderer& r, int32_t t) {
  for (const TmqPenHexagon& c : r.pens.penCircleCache) {
    if (c.built != 0 && c.radius == t) return &c;
  }
  const TmqPenHexagon& s = r.pens.penCircleScratch;
  return s.built != 0 && s.radius == t ? &s : nullptr;
}

// The two corners of an end: the end point plus and minus the offset.
void SetEnd(TmqQuadCorner* plus, TmqQuadCorner* minus, int32_t ex, int32_t ey, int32_t x, int32_t y, int32_t coverage) {
  plus->x = ex + x;
  plus->y = ey + y;
  minus->x = ex - x;
  minus->y = ey - y;
  plus->coverage = minus->coverage = coverage;
}

void SetEnds(TmqThickSegment* s, int32_t x, int32_t y, int32_t coverage, int32_t ends) {
  if (ends & 1) SetEnd(&s->cornerA, &s->cornerB, s->x0, s->y0, x, y, coverage);
  if (ends & 2) SetEnd(&s->cornerC, &s->cornerD, s->x1, s->y1, x, y, coverage);
}

}  // namespace

void tmq_tile_ThickSegmentCorners(TmqTileRenderer* renderer, TmqThickSegment* s, int32_t angle, int32_t width,
                                  int32_t hexagonMode, int32_t ends) {
  int32_t e = angle + 90;
  if (e >= 360) e -= 360;
  const int32_t f = width >> 1;
  int32_t x = 0, y = 0;
  if (hexagonMode != 0) {
    TmqPenHexagon& h = HexagonFor(*renderer, f);
    int32_t l = 0;
    if (e > 300) {
      l = e - 300 <= 360 - e ? 5 : 0;
    } else {
      for (l = 0; l < 5 && e > h.angles[l + 1]; ++l) {
      }
      if (l < 5 && e - h.angles[l] > h.angles[l + 1] - e) ++l;
    }
    s->sideA = static_cast<int16_t>(l);
    s->sideB = static_cast<int16_t>((l + 3) % 6);
    SetEnds(s, h.offsets[l][0], h.offsets[l][1], 0, ends);
    return;
  }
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
  SetEnds(s, x, y, coverage, ends);
}

namespace {

int32_t LevelWidth(const TmqMapWindow& w, int32_t width) {
  return static_cast<int16_t>(w.widthBase + (width - 1) * w.widthStep);
}

// Projected width of an end by the projected segment's slope class v (0..90).
int32_t ProjectedWidth(int32_t v, const TmqQuadCorner& a, const TmqQuadCorner& b) {
  const int32_t dy = std::abs(a.y - b.y), dx = std::abs(a.x - b.x);
  if (v <= 10) return dy;
  if (v >= 80) return dx;
  return dx + dy;
}

struct Projected {
  int ok;
  int32_t x, y, depth, camY;
};

Projected Project(const TmqTileView* view, int32_t x, int32_t y, int32_t height) {
  Projected p{};
  p.ok = tmq_tile_ProjectPointF(view, x, y, height, &p.x, &p.y, &p.depth, &p.camY) == 0;
  return p;
}

int32_t Bearing360(int32_t dy, int32_t dx) {
  int32_t a = tmq_geo_Bearing(dy, dx) % 360;
  return a < 0 ? a + 360 : a;
}

// The bearing from the segment's start to its end; ends far apart have their
// differences halved until they fit.
int32_t SegmentBearing(const TmqThickSegment& s) {
  int64_t dy = int64_t{s.y1} - s.y0, dx = int64_t{s.x1} - s.x0;
  while (dy > INT32_MAX || dy < -INT32_MAX || dx > INT32_MAX || dx < -INT32_MAX) dy /= 2, dx /= 2;
  return Bearing360(static_cast<int32_t>(dy), static_cast<int32_t>(dx));
}

int SetupPerspective(TmqTileRenderer* renderer, const TmqTileView* view, TmqThickSegment* s, int32_t width) {
  const TmqMapWindow& w = renderer->windows[view->windowIndex];
  const Projected p0 = Project(view, s->x0, s->y0, s->z0);
  const Projected p1 = Project(view, s->x1, s->y1, s->z1);
  if (!p0.ok && !p1.ok) return -1;
  s->startDepth = p0.depth;
  s->endDepth = p1.depth;
  s->startCamY = p0.camY;
  s->endCamY = p1.camY;
  const int32_t angle = SegmentBearing(*s);
  s->startThin = s->endThin = 0;
  int32_t level = LevelWidth(w, width);
  if (w.widthInset > 0 && w.penBorderWidth > 0) level -= w.widthInset;
  s->startWidth = s->endWidth = static_cast<int16_t>(level);
  tmq_tile_ThickSegmentCorners(renderer, s, angle, level, 1, 3);
  const Projected a = Project(view, s->cornerA.x, s->cornerA.y, s->z0);
  const Projected b = Project(view, s->cornerB.x, s->cornerB.y, s->z0);
  const Projected c = Project(view, s->cornerC.x, s->cornerC.y, s->z1);
  const Projected d = Project(view, s->cornerD.x, s->cornerD.y, s->z1);
  s->cornerA = {a.x, a.y, static_cast<int16_t>(p0.depth), 0};
  s->cornerB = {b.x, b.y, static_cast<int16_t>(p0.depth), 0};
  s->cornerC = {c.x, c.y, static_cast<int16_t>(p1.depth), 0};
  s->cornerD = {d.x, d.y, static_cast<int16_t>(p1.depth), 0};
  s->x0 = p0.x;
  s->y0 = p0.y;
  s->x1 = p1.x;
  s->y1 = p1.y;
  const int32_t v = tmq_geo_Bearing(std::abs(s->y1 - s->y0), std::abs(s->x1 - s->x0));
  int32_t reversed = -1;
  auto reverse = [&]() {
    if (reversed < 0) reversed = (SegmentBearing(*s) + 180) % 360;
    return reversed;
  };
  // An end at least 5 pixels wide on screen keeps its corners' own depths; a
  // narrower one is made a 5-pixel screen end (ends 1: start, 2: end).
  auto settle = [&](TmqQuadCorner& p, TmqQuadCorner& q, const Projected& pp, const Projected& pq, int16_t* end_width,
                    uint8_t* thin, int32_t ends) {
    if (ProjectedWidth(v, p, q) >= 5) {
      p.depth = static_cast<int16_t>(pp.depth);
      q.depth = static_cast<int16_t>(pq.depth);
    } else {
      *end_width = 5;
      tmq_tile_ThickSegmentCorners(renderer, s, reverse(), 5, 0, ends);
      *thin = 1;
    }
  };
  settle(s->cornerA, s->cornerB, a, b, &s->startWidth, &s->startThin, 1);
  settle(s->cornerC, s->cornerD, c, d, &s->endWidth, &s->endThin, 2);
  return 0;
}

}  // namespace

int tmq_tile_SetupThickSegment(TmqTileRenderer* renderer, const TmqTileView* view, TmqThickSegment* s) {
  const TmqMapWindow& w = renderer->windows[view->windowIndex];
  const int32_t width = w.penBorderWidth > 0 ? w.penWidth + w.penBorderWidth : w.penWidth;
  if (w.rowWidthsOn != 0) return SetupPerspective(renderer, view, s, width);
  const int32_t angle = SegmentBearing(*s);
  s->startWidth = s->endWidth = static_cast<int16_t>(width);
  tmq_tile_ThickSegmentCorners(renderer, s, angle, width, 0, 3);
  s->z0 += view->focalLength;
  s->z1 += view->focalLength;
  s->cornerA.depth = s->cornerB.depth = s->z0;
  s->cornerC.depth = s->cornerD.depth = s->z1;
  return 0;
}

void tmq_tile_SetSegmentRowDepths(const TmqTileRenderer* renderer, const TmqTileView* view, TmqThickSegment* s,
                                  int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const TmqMapWindow& w = renderer->windows[view->windowIndex];
  if (w.rowDepth == nullptr) return;
  int32_t lo = std::min({s->cornerA.y, s->cornerB.y, s->cornerC.y, s->cornerD.y});
  int32_t hi = std::max({s->cornerA.y, s->cornerB.y, s->cornerC.y, s->cornerD.y});
  if (view->Kind() != kViewKindPerspective) {
    lo = std::max({lo, w.drawClip.top, 0});
    hi = std::min({hi, w.drawClip.bottom, kRowDepthRows - 1});
    const int16_t z = static_cast<int16_t>(std::max(s->z0, s->z1));
    for (int32_t y = lo; y <= hi; ++y) w.rowDepth[y] = z;
    return;
  }
  const int32_t width = w.penBorderWidth > 0 ? w.penWidth + w.penBorderWidth : w.penWidth;
  // Without a hexagon of the level width the row range and the end depths stay as set up.
  if (const TmqPenHexagon* h = BuiltHexagon(*renderer, LevelWidth(w, width) >> 1)) {
    for (const auto& o : h->offsets) {
      const Projected p = Project(view, x0 + o[0], y0 + o[1], s->z0);
      if (!p.ok) continue;
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
    // The nearer end takes the depth of its cap's outer point when that lies in
    // front of the camera (else 0), the farther one when beyond farDepth (else farDepth).
    auto settle = [&](int32_t px, int32_t py, int32_t z, int16_t side, int32_t other, int32_t* depth, int32_t* cam_y) {
      const auto& o = h->offsets[(side + 2) % 6];
      const Projected p = Project(view, px + o[0], py + o[1], z);
      const bool nearer = *depth <= other;
      const bool take = p.ok && (nearer ? p.depth < 0 : p.depth > view->farDepth);
      *depth = take ? p.depth : (nearer ? 0 : view->farDepth);
      *cam_y = take ? p.camY : 0;
    };
    settle(x0, y0, s->z0, s->sideA, s->endDepth, &s->startDepth, &s->startCamY);
    settle(x1, y1, s->z1, s->sideB, s->startDepth, &s->endDepth, &s->endCamY);
  }
  lo = std::max({lo, w.drawClip.top, 0});
  hi = std::min({hi, w.drawClip.bottom, kRowDepthRows - 1});
  if (w.depthFlags == kDepthFixedMode) {
    const int16_t z = static_cast<int16_t>(std::max<int32_t>(w.fixedDepth, -32000) & ~1);
    for (int32_t y = lo; y <= hi; ++y) w.rowDepth[y] = z;
    return;
  }
  const int64_t dd = static_cast<int16_t>(s->endDepth - s->startDepth);
  const int64_t dox = static_cast<int16_t>(s->endCamY - s->startCamY);
  const int64_t F = view->focalLength;
  const int64_t num = static_cast<int64_t>(s->startCamY) * dd - (static_cast<int64_t>(s->startDepth) + F) * dox;
  for (int32_t y = lo; y <= hi; ++y) {
    const int64_t den = (static_cast<int64_t>(view->projCentreY) - y) * dd - dox * F;
    int32_t z;
    if (den == 0) {
      z = dd >= 0 ? s->endDepth : s->startDepth;
    } else {
      const float v = static_cast<float>(num) / static_cast<float>(den) * static_cast<float>(F) - static_cast<float>(F);
      z = static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f)) & ~1;
    }
    w.rowDepth[y] = static_cast<int16_t>(z);
  }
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
