/*
 * Turns integer rectangles about their centre with fixed-point sines and cosines and tests two
 * turned rectangles for crossing edges. TurnCorners serves the three rectangle functions, giving a
 * closed corner ring and its box. The overlap test compares the boxes first and walks the edge
 * pairs only when they meet. The segment direction is separate: it finds an angle from absolute
 * differences and puts the signs back afterwards.
 */
#include "tile/ogl/geometry/turned_rects.h"

#include <algorithm>
#include <cstdlib>

#include "util/geometry.h"
#include "util/polyline.h"

namespace {

struct Turn {
  int64_t s, c;
};

Turn MakeTurn(int32_t sine, int32_t cosine, int32_t code) {
  return code == kTmqTurnNegate ? Turn{-static_cast<int64_t>(sine), -static_cast<int64_t>(cosine)} : Turn{sine, cosine};
}

// Corners 0..3 of `r` turned about its centre, corner 4 = corner 0, and their box.
void TurnCorners(const TmqMapRect& r, Turn t, TmqMapPoint out[5], TmqMapRect* box) {
  // Summed in 64 bits so large coordinates cannot overflow; the shift rounds down, so -3 and 0
  // give centre -2.
  const int64_t cx = (static_cast<int64_t>(r.xmin) + r.xmax) >> 1;
  const int64_t cy = (static_cast<int64_t>(r.ymin) + r.ymax) >> 1;
  const int32_t xs[4] = {r.xmin, r.xmin, r.xmax, r.xmax};
  const int32_t ys[4] = {r.ymin, r.ymax, r.ymax, r.ymin};
  for (int i = 0; i < 4; ++i) {
    const int64_t dx = xs[i] - cx, dy = ys[i] - cy;
    // The shift removes the 1024 scale. With s = 1024 and c = 0, the offset (-2, -1) becomes (-1,
    // 2).
    out[i].x = static_cast<int32_t>(cx + ((dy * t.s + dx * t.c) >> 10));
    out[i].y = static_cast<int32_t>(cy + ((dy * t.c - dx * t.s) >> 10));
  }
  out[4] = out[0];
  // `box` may be the rectangle behind `r`, because its coordinates were all copied to locals
  // before this first write.
  box->xmin = box->xmax = out[0].x;
  box->ymin = box->ymax = out[0].y;
  for (int i = 1; i < 4; ++i) {
    box->xmin = std::min(box->xmin, out[i].x);
    box->xmax = std::max(box->xmax, out[i].x);
    box->ymin = std::min(box->ymin, out[i].y);
    box->ymax = std::max(box->ymax, out[i].y);
  }
}

// The difference of two 32-bit values can need 33 bits, so it is taken in 64 and capped at
// INT32_MAX.
int32_t AbsDiff(int32_t a, int32_t b) {
  const int64_t d = std::llabs(static_cast<int64_t>(b) - a);
  return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

}  // namespace

void tmq_gl_RotateRectCorners(TmqMapRect* rect, TmqMapPoint corners[5], int32_t sine, int32_t cosine, int32_t code) {
  TurnCorners(*rect, MakeTurn(sine, cosine, code), corners, rect);
}

TmqMapRect* tmq_gl_QuadrantRect(TmqMapRect* rect, int32_t sine, int32_t cosine, int32_t code) {
  TmqMapPoint corners[5];
  TurnCorners(*rect, MakeTurn(sine, cosine, code), corners, rect);
  return rect;
}

int tmq_gl_RotatedRectsOverlap(const TmqMapRect* a, int32_t sineA, int32_t cosineA, int32_t codeA, const TmqMapRect* b,
                               int32_t sineB, int32_t cosineB, int32_t codeB) {
  TmqMapPoint ca[5], cb[5];
  TmqMapRect boxA, boxB;
  TurnCorners(*a, MakeTurn(sineA, cosineA, codeA), ca, &boxA);
  TurnCorners(*b, MakeTurn(sineB, cosineB, codeB), cb, &boxB);
  if (!tmq_geo_RectsOverlap(&boxA, &boxB)) return 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (tmq_geo_SegmentsCross(ca[i].x, ca[i].y, ca[i + 1].x, ca[i + 1].y, cb[j].x, cb[j].y, cb[j + 1].x,
                                cb[j + 1].y)) {
        return 1;
      }
    }
  }
  return 0;
}

int tmq_gl_SegmentDirection(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* sine, int32_t* cosine) {
  const int32_t theta = tmq_geo_AtanDeg(AbsDiff(x0, x1), AbsDiff(y0, y1));
  int32_t s = tmq_geo_SinDeg(theta), c = tmq_geo_CosDeg(theta);
  if (x0 < x1) {
    if (y0 < y1) s = -s;
  } else {
    c = -c;
    if (!(y1 < y0)) s = -s;
  }
  if (sine) *sine = s;
  if (cosine) *cosine = c;
  return 1;
}
