// Shapes filled through the span table: a segment quadrilateral whose long sides
// differ in majorness (perspective segments; the others go to the quadrilateral
// fill) and a triangle bordered on all three sides.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "tile/raster/edge_step.h"
#include "tile/raster/quads.h"
#include "tile/raster/span_table.h"
#include "tile/raster/thick_segment.h"
#include "tile/renderer.h"

namespace tile_px {

// Both shapes are filled along the same path: border edges are walked first, writing the border
// and recording bounds in the span table, and FillRows then fills between the bounds. The
// quadrilateral keys the table by column and adds cap edges that record bounds but draw nothing;
// the triangle keys it by row. The table belongs to the caller and is cleared for each shape that
// uses it, so one shape must be finished before the next begins.
inline TmqScreenPoint XY(const TmqQuadCorner& c) { return {c.x, c.y}; }

inline bool YMajor(const TmqQuadCorner& p, const TmqQuadCorner& q) {
  return std::abs(static_cast<int64_t>(q.x) - p.x) < std::abs(static_cast<int64_t>(q.y) - p.y);
}

template <class Px>
void FillSegmentQuad(const TmqTileRenderer& r, const TmqMapWindow& w, TmqSpanTable* table, const TmqThickSegment& s,
                     typename Px::Value border, typename Px::Value fill) {
  const TmqQuadCorner &a = s.cornerA, &c = s.cornerC, &b = s.cornerB, &d = s.cornerD;
  const bool ac_y = YMajor(a, c), bd_y = YMajor(b, d);
  if (ac_y == bd_y) {
    FillQuad<Px>(r, w, s, border, fill);
    return;
  }
  if (table == nullptr || tmq_tile_InitSpanTable(&s, 0, table) != 0) return;
  // Every corner is now within the 16-bit raster range on both axes.
  for (const TmqQuadCorner* k : {&a, &b, &c, &d}) {
    if (!InRasterRange(k->y)) return;
  }
  const TmqQuadCorner& u = a.y <= c.y ? a : c;
  const TmqQuadCorner& v = a.y <= c.y ? c : a;
  const int64_t ddx = static_cast<int64_t>(v.x) - u.x, ddy = static_cast<int64_t>(v.y) - u.y;
  auto cross = [&](const TmqQuadCorner& p) {
    return (static_cast<int64_t>(p.x) - u.x) * ddy - (static_cast<int64_t>(p.y) - u.y) * ddx;
  };
  const int64_t cu = cross(b), cv = cross(d);
  if (cu == 0 && cv == 0) return;
  const int64_t acx = static_cast<int64_t>(c.x) - a.x, acy = static_cast<int64_t>(c.y) - a.y;
  const bool leans_back = acx != 0 && acy != 0 && ((acx < 0) != (acy < 0));
  // The signs of cu and cv tell on which side of AC the corners B and D lie. With a (0,0), c
  // (10,4), b (0,5) and d (3,13) they are -50 and -118, so case_x holds: AC is the upper side and
  // supplies bound1, BD supplies bound2.
  const bool case_x = leans_back ? (cu >= 0 && cv >= 0) : (cu <= 0 && cv <= 0);
  const int ac_side = case_x ? 1 : 2, bd_side = case_x ? 2 : 1;
  if (ac_y) {
    // The side is passed as keep too: bound1 keeps its largest value and bound2 its smallest, so a
    // column met more than once narrows towards the inside.
    BorderEdgeY<Px>(r, w, table, XY(a), XY(c), border, fill, 0, ac_side, ac_side, 2);
    BorderEdgeX<Px>(r, w, table, XY(b), XY(d), border, fill, 0, bd_side, bd_side, case_x ? 1 : 0);
  } else {
    BorderEdgeX<Px>(r, w, table, XY(a), XY(c), border, fill, 0, ac_side, ac_side, case_x ? 0 : 1);
    BorderEdgeY<Px>(r, w, table, XY(b), XY(d), border, fill, 0, bd_side, bd_side, 3);
  }
  auto cap = [&](const TmqQuadCorner& p, const TmqQuadCorner& q, const TmqQuadCorner& other) {
    if (p.x == q.x) return;
    const int64_t rel = (static_cast<int64_t>(q.x) - p.x) * (static_cast<int64_t>(other.x) - p.x);
    // For the cap from c (10,4) to d (3,13) with a (0,0) as other, rel is -7 times -10, or 70;
    // under case_x that selects side 2, the lower bound of the columns crossed.
    const bool side1 = a.x == c.x || (case_x ? rel < 0 : rel > 0);
    const int side = side1 ? 1 : 2;
    if (YMajor(p, q)) {
      CapBoundY(w, table, XY(p), XY(q), 0, side, side);
    } else {
      CapBoundX(w, table, XY(p), XY(q), 0, side, side);
    }
  };
  cap(a, b, c);
  cap(c, d, a);
  FillRows<Px>(w, *table, false, fill);
}

// points: three (x, y, unused) triples. 0, or -1 when nothing was drawn.
template <class Px>
int FillBorderedTriangle(const TmqTileRenderer& r, const TmqMapWindow& w, TmqSpanTable* table, const int32_t* points,
                         typename Px::Value border, typename Px::Value fill) {
  TmqScreenPoint p[3];
  for (int i = 0; i < 3; ++i) {
    p[i] = {points[3 * i], points[3 * i + 1]};
    if (!InRasterRange(p[i].x) || !InRasterRange(p[i].y)) return -1;
  }
  int ti = 0, bi = 0;
  for (int i = 1; i < 3; ++i) {
    if (p[i].y < p[ti].y) ti = i;
    if (p[i].y > p[bi].y) bi = i;
  }
  if (ti == bi) return -1;  // all on one row
  const int mi = 3 - ti - bi;
  const TmqScreenPoint t = p[ti], m = p[mi], bt = p[bi];
  if (table == nullptr || bt.y - t.y >= kSpanTableMaxKeys) return -1;
  table->first = static_cast<int16_t>(t.y);
  table->last = static_cast<int16_t>(bt.y);
  for (int32_t k = 0; k <= bt.y - t.y; ++k) table->entries[k] = {0, 0, 0};
  // Negative when the middle corner lies left of the line from top to bottom: t (0,0), m (-4,3)
  // and bt (2,10) give -40 - 6 = -46. The long edge then bounds the rows on the right and the two
  // short edges on the left.
  const int64_t cr = static_cast<int64_t>(m.x - t.x) * (bt.y - t.y) - static_cast<int64_t>(m.y - t.y) * (bt.x - t.x);
  if (cr == 0) return -1;
  const bool m_left = cr < 0;
  const int long_side = m_left ? 2 : 1, short_side = m_left ? 1 : 2;
  const int64_t u = static_cast<int64_t>(bt.x) - t.x, wv = static_cast<int64_t>(m.x) - t.x,
                tt = static_cast<int64_t>(bt.x) - m.x;
  auto edge = [&](TmqScreenPoint from, TmqScreenPoint to, int side, bool down) {
    if (std::abs(static_cast<int64_t>(to.x) - from.x) < std::abs(static_cast<int64_t>(to.y) - from.y)) {
      BorderEdgeY<Px>(r, w, table, from, to, border, fill, 1, side, side, side == 1 ? 2 : 3);
    } else {
      BorderEdgeX<Px>(r, w, table, from, to, border, fill, 1, side, side, down ? 1 : 0);
    }
  };
  // The last argument matters only to x-major edges: it is true when the outside lies below the
  // edge, so that border spans run away from the fill.
  edge(t, bt, long_side, m_left ? u < 0 : u >= 0);
  edge(m, t, short_side, m_left ? (u >= 0 && wv >= 0) : (u < 0 && wv < 0));
  edge(m, bt, short_side, m_left ? (u >= 0 || tt >= 0) : (u < 0 || tt <= 0));
  FillRows<Px>(w, *table, true, fill);
  return 0;
}

}  // namespace tile_px
