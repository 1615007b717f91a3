// Polygons: the clipper, the even-odd scan-line fill with its edge lists, the
// convex fill with its span table, outlines, and the rectangles, thick lines
// and circles built on them. The work area lives in the set, so no drawing
// call allocates memory.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/surface/surface.h"
#include "ui/surface/surface_internal.h"
#include "util/clip.h"

using namespace tmq_ui_surface;

namespace {

// Means no fill at all. Callers must test for it before filling, as opaque() would send it to the
// blending path.
constexpr uint32_t kNoFill = 0xFFFFFFFFu;
constexpr int32_t kSpanRows = 4000;

// The span table of the convex fill: process-wide, used on the UI thread only.
struct TmqSpanTable {
  // Entry i of `spans` describes screen row first + i, and only the entries below `rows` belong to
  // the current polygon.
  int32_t rows;
  int32_t first;
  struct {
    int32_t left, right;
  } spans[kSpanRows];
};
TmqSpanTable g_spans;

// A zero top byte means a solid colour; anything else there sends the span to tmq_ui_BlendHSpan.
bool opaque(uint32_t colour) { return colour < 0x1000000u; }

// Takes the set's work area; null when there is no set or the area is held.
TmqPolygonWork* acquire_work(int32_t* busy_result) {
  TmqSurfaceSet* set = tmq_ui_GetSurfaceSet();
  *busy_result = 0;
  if (set == nullptr) return nullptr;
  if (set->workBusy) {
    *busy_result = -1;
    return nullptr;
  }
  // The flag does not wait: a second taker gets null with -1 and must give up. Whoever gets the
  // area has to call release_work.
  set->workBusy = 1;
  return &set->work;
}

void release_work() {
  if (TmqSurfaceSet* set = tmq_ui_GetSurfaceSet()) set->workBusy = 0;
}

// Releases the area on each way out of the scope. Create it only after acquire_work has succeeded,
// or it would clear a hold that belongs to someone else.
struct WorkHold {
  ~WorkHold() { release_work(); }
};

// Keeps the pending list ordered by first row and then by x, so that the fill can take the edges
// due on a row from the head.
void insert_pending(TmqPolygonWork& w, TmqScanEdge* e) {
  TmqScanEdge** at = &w.pending;
  while (*at && ((*at)->firstRow < e->firstRow || ((*at)->firstRow == e->firstRow && (*at)->x < e->x)))
    at = &(*at)->next;
  e->next = *at;
  *at = e;
}

void build_edge_list(TmqPolygonWork& w, const TmqMapPoint* p, int32_t n) {
  w.pending = w.active = nullptr;
  int32_t used = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Pairs each point with the one before it, and point 0 with the last, so the ring closes by
    // itself. A repeated closing point yields an edge of no height, which is dropped with the
    // other horizontal ones; dy below is therefore at least 1.
    const TmqMapPoint a = p[i == 0 ? n - 1 : i - 1], b = p[i];
    if (a.y == b.y) continue;
    const TmqMapPoint u = a.y < b.y ? a : b, l = a.y < b.y ? b : a;
    TmqScanEdge* e = &w.edges[used++];
    const int32_t dy = l.y - u.y, dx = l.x - u.x, adx = std::abs(dx);
    e->x = u.x;
    e->firstRow = u.y;
    e->dy = e->rowsLeft = dy;
    e->sign = dx <= 0 ? -1 : 1;
    // The two starting errors make both directions round x up. From (0, 0) to (5, 2) the second
    // row is 0 + 2 + 1 = 3; from (5, 0) to (0, 2) it is 5 - 2 = 3, the true value being 2.5 in
    // both. Polygons that share an edge thus agree on its columns.
    e->error = dx < 0 ? 1 - dy : 0;
    // Shallow edges move adx / dy whole columns a row plus the carried remainder. Others move at
    // most one column, by the carry alone.
    if (dy < adx) {
      e->step = e->sign * (adx / dy);
      e->remainder = adx % dy;
    } else {
      e->step = 0;
      e->remainder = adx;
    }
    insert_pending(w, e);
  }
}

void fill_edge_spans(const TmqPolygonWork& w, int32_t y, uint32_t fill, int32_t slot) {
  const bool pattern = w.pattern != nullptr && w.patternWidth > 0 && w.patternHeight > 0;
  // Takes the active edges in pairs, first to second, third to fourth, which is the even-odd rule.
  // It holds only while the list is sorted by x.
  for (const TmqScanEdge* e = w.active; e && e->next; e = e->next->next) {
    const int32_t left = e->x, right = e->next->x;
    if (left >= right) continue;
    if (pattern)
      tmq_ui_PatternHSpan(left, right, y, w.patternWidth, w.patternHeight, w.pattern, slot);
    else if (opaque(fill))
      tmq_ui_DrawHLineWide(left, right, y, fill, 1, slot);
    else
      tmq_ui_BlendHSpan(left, right, y, fill, slot);
  }
}

// Even-odd scan-line fill of a clipped polygon; an edge covers the rows from
// its upper end to the row above its lower end.
void scan_fill_polygon(TmqPolygonWork& w, const TmqMapPoint* p, int32_t n, uint32_t fill, int32_t slot) {
  build_edge_list(w, p, n);
  if (w.pending == nullptr) return;
  // Runs until both lists are empty, so a gap between separate parts is crossed with no active
  // edges. Each edge has at least one row left when it is activated, which guarantees an end.
  for (int32_t y = w.pending->firstRow; w.pending || w.active; ++y) {
    // Moves the edges that begin on this row into the active list at their place by x, before the
    // row is drawn.
    while (w.pending && w.pending->firstRow == y) {
      TmqScanEdge* e = w.pending;
      w.pending = e->next;
      TmqScanEdge** at = &w.active;
      while (*at && (*at)->x < e->x) at = &(*at)->next;
      e->next = *at;
      *at = e;
    }
    fill_edge_spans(w, y, fill, slot);
    // Advances after drawing, so an edge from row 2 to row 5 is used on rows 2, 3 and 4 and then
    // unlinked. An edge that starts on row 5 takes over without the row being counted twice.
    for (TmqScanEdge** at = &w.active; *at;) {
      TmqScanEdge* e = *at;
      if (--e->rowsLeft <= 0) {
        *at = e->next;
        continue;
      }
      e->x += e->step;
      e->error += e->remainder;
      if (e->error > 0) e->x += e->sign, e->error -= e->dy;
      at = &e->next;
    }
    // Edges may cross between two rows, and the pairing and the insertion both need the order by
    // x. Neighbours are exchanged until a pass changes nothing; a list still in order costs one
    // pass.
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (TmqScanEdge** at = &w.active; *at && (*at)->next; at = &(*at)->next) {
        TmqScanEdge* a = *at;
        TmqScanEdge* b = a->next;
        if (b->x < a->x) {
          a->next = b->next;
          b->next = a;
          *at = b;
          swapped = true;
        }
      }
    }
  }
}

// Writes the x of each row of the edge a -> b (a above) into one column of
// the span table; `shift` is 0 for the left column and -1 for the right.
void walk_edge_rows(const TmqMapPoint& a, const TmqMapPoint& b, bool right, int32_t shift, uint8_t* written) {
  const int32_t dy = b.y - a.y;
  if (dy <= 0) return;
  const int32_t dx = b.x - a.x, adx = std::abs(dx), sign = dx < 0 ? -1 : 1;
  const int32_t whole = adx == dy ? sign : sign * (adx / dy), rem = adx == dy ? 0 : adx % dy;
  // Uses the same starting errors as build_edge_list, so the convex and the even-odd fill place an
  // edge on the same columns.
  int32_t x = a.x, err = dx < 0 ? 1 - dy : 0;
  for (int32_t y = a.y; y < b.y; ++y) {
    const int32_t i = y - g_spans.first;
    // Rows outside the table are still stepped through, because x has to advance over them; they
    // are just not stored.
    if (i >= 0 && i < g_spans.rows) {
      (right ? g_spans.spans[i].right : g_spans.spans[i].left) = x + shift;
      // Bit 1 marks the left column as written, bit 2 the right, so 3 means a complete span.
      written[i] |= right ? 2 : 1;
    }
    if (dx == 0) continue;
    x += whole;
    err += rem;
    if (rem != 0 && err > 0) x += sign, err -= dy;
  }
}

void fill_convex_polygon(const TmqMapPoint* p, int32_t n, uint32_t fill, int32_t slot) {
  // The clipped polygon is closed: its last point repeats the first.
  const int32_t m = n - 1;
  if (m < 3) return;
  int32_t top = 0, bottom = 0;
  for (int32_t i = 1; i < m; ++i) {
    if (p[i].y < p[top].y) top = i;
    if (p[i].y > p[bottom].y) bottom = i;
  }
  if (p[top].y == p[bottom].y) return;
  auto prev = [m](int32_t i) { return i == 0 ? m - 1 : i - 1; };
  auto next = [m](int32_t i) { return i == m - 1 ? 0 : i + 1; };
  int32_t o = top, l = top;
  // Walks over a flat top in both directions: o ends at its backward end and l at its forward end.
  // With a single top point both stay on it. The count on k keeps the loops finite.
  for (int32_t k = 0; k < m && p[prev(o)].y == p[top].y; ++k) o = prev(o);
  for (int32_t k = 0; k < m && p[next(l)].y == p[top].y; ++k) l = next(l);
  bool swap = p[l].x < p[o].x;
  if (p[o].x == p[l].x) {
    const TmqMapPoint v = p[prev(o)], u = p[next(l)], q = p[o];
    // With one top point, x cannot tell the sides apart, so the cross product of the two edges
    // leaving it does. For neighbours (-5, 5) before and (5, 5) after a tip at (0, 0) it is 50, so
    // the backward chain is the left one.
    swap = int64_t(v.y - q.y) * (u.x - q.x) - int64_t(u.y - q.y) * (v.x - q.x) < 0;
  }
  const bool single = o == l;
  // The row of a lone tip and the bottom row are left out: a tip at 10 and a bottom at 20 fill
  // rows 11 to 19, a flat top at 10 fills 10 to 19.
  g_spans.first = p[top].y + (single ? 1 : 0);
  g_spans.rows = p[bottom].y - g_spans.first;
  if (g_spans.rows <= 0 || g_spans.rows >= kSpanRows) return;
  static uint8_t written[kSpanRows];
  // The table keeps the values of earlier polygons, so clearing these marks is what stops old
  // spans from being drawn.
  std::memset(written, 0, size_t(g_spans.rows));
  // Left chain: from O backward (or from L forward when exchanged); right chain the other way.
  auto walk = [&](int32_t start, bool forward, bool right) {
    for (int32_t i = start, k = 0; i != bottom && k < m; ++k) {
      const int32_t j = forward ? next(i) : prev(i);
      walk_edge_rows(p[i], p[j], right, right ? -1 : 0, written);
      i = j;
    }
  };
  // The two chains run from the top to the bottom point in opposite directions, and each fills its
  // own column.
  walk(swap ? l : o, swap, false);
  walk(swap ? o : l, !swap, true);
  for (int32_t i = 0; i < g_spans.rows; ++i) {
    if (written[i] != 3) continue;
    // Adding 1 undoes the shift of -1 with which the right column was stored.
    const int32_t left = g_spans.spans[i].left, right = g_spans.spans[i].right + 1;
    if (left > right) continue;
    if (opaque(fill))
      tmq_ui_DrawHLineWide(left, right, g_spans.first + i, fill, 1, slot);
    else
      tmq_ui_BlendHSpan(left, right, g_spans.first + i, fill, slot);
  }
}

bool on_cut(const TmqMapPoint& a, const TmqMapPoint& b, const TmqPolygonCut* cut) {
  if (cut == nullptr) return false;
  // Only upright edges on xA or xB and level ones on yA or yB count; a slanted edge that touches a
  // cut line does not.
  if (a.x == b.x && (a.x == cut->xA || a.x == cut->xB)) return true;
  return a.y == b.y && (a.y == cut->yA || a.y == cut->yB);
}

// Clips the polygon to the slot widened by one pixel on every side.
int32_t clip_to_slot(const TmqSurface& s, const TmqMapPoint* points, int32_t count, TmqPolygonWork& w) {
  // Edges created by this clip lie at -1 or at the slot's width or height, where tmq_ui_ClipLine
  // rejects them, so no outline appears along the slot border.
  return tmq_ui_ClipPolygon(-1, -1, s.width, s.height, count, points, kTmqPolygonWorkWords, w.points);
}

}  // namespace

int32_t tmq_ui_ClipPolygon(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t count,
                           const TmqMapPoint* points, int32_t capacity, TmqMapPoint* work) {
  if (points == nullptr || work == nullptr || count < 3 || capacity < 0 || int64_t(4) * count > capacity) return 0;
  // The upper half takes the input and the lower half the result. A capacity of 400 gives halves
  // of 100 points: a closed ring may have 100, an open one 99, as its closing point needs room.
  const int32_t half = capacity / 4;  // points in each half of the buffer
  TmqMapPoint* ring = work + half;
  std::memmove(ring, points, sizeof(TmqMapPoint) * size_t(count));
  int32_t n = count;
  if (points[count - 1].x != points[0].x || points[count - 1].y != points[0].y) {
    if (n + 1 > half) return 0;
    ring[n++] = points[0];
  }
  return tmq_geo_ClipPolygonToRectBounded(left, top, right, bottom, ring, n, work, half);
}

namespace {
// Clips the polygon to the slot in the set's work area and hands the clipped
// points to `draw(work, n)` while the area is held. Nothing is drawn for bad
// input or when the clip leaves more points than edge nodes; -1 when the
// area is held already.
template <typename Draw>
int32_t draw_clipped(const TmqMapPoint* points, int32_t count, int32_t slot, Draw draw) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  if (s == nullptr || points == nullptr || count < 3 || count > kTmqPolygonMaxPoints) return 0;
  int32_t busy = 0;
  TmqPolygonWork* w = acquire_work(&busy);
  // Passes on 0 when there is no set and -1 when the area is held.
  if (w == nullptr) return busy;
  WorkHold hold;
  const int32_t n = clip_to_slot(*s, points, count, *w);
  if (n > kTmqPolygonMaxPoints) return 0;
  // The callback runs with the area held, so it may use lines and spans but not another polygon
  // call, which would come back with -1.
  draw(*w, n);
  return 0;
}
}  // namespace

int32_t tmq_ui_FillPolygon(const TmqMapPoint* points, int32_t count, uint32_t outline, int32_t outlineWidth,
                           uint32_t fill, int32_t patternWidth, int32_t patternHeight, const uint16_t* pattern,
                           int32_t slot, const TmqPolygonCut* cut) {
  return draw_clipped(points, count, slot, [&](TmqPolygonWork& w, int32_t n) {
    // The pattern fields persist in the work area, so they are set on each call; otherwise a plain
    // fill would pick up the previous pattern.
    w.patternWidth = uint16_t(std::clamp(patternWidth, 0, 0xFFFF));
    w.patternHeight = uint16_t(std::clamp(patternHeight, 0, 0xFFFF));
    w.pattern = pattern;
    // The clipped ring repeats its first point, so a triangle has n = 4, the least that is filled
    // or outlined.
    if (fill != kNoFill && n >= 4) scan_fill_polygon(w, w.points, n, fill, slot);
    // Bit 31 set in `outline` means no outline, and one that matches the fill is skipped. The
    // outline comes after the fill so that it stays on top.
    if (!(outline & 0x80000000u) && outline != fill && n > 3) {
      for (int32_t k = 1; k < n; ++k) {
        const TmqMapPoint a = w.points[k - 1], b = w.points[k];
        if (on_cut(a, b, cut))
          tmq_ui_DrawLine(a.x, a.y, b.x, b.y, fill, 1, slot);
        else
          tmq_ui_DrawLine(a.x, a.y, b.x, b.y, outline, outlineWidth, slot);
      }
    }
  });
}

int32_t tmq_ui_FillPolygonSimple(const TmqMapPoint* points, int32_t count, uint32_t outline, int32_t outlineWidth,
                                 uint32_t fill, int32_t slot) {
  return tmq_ui_FillPolygon(points, count, outline, outlineWidth, fill, 0, 0, nullptr, slot);
}

// For convex shapes only: the span table holds one left and one right value per row, so a concave
// outline needs tmq_ui_FillPolygon.
int32_t tmq_ui_DrawFilledPolygon(const TmqMapPoint* points, int32_t count, uint32_t outline, int32_t outlineWidth,
                                 uint32_t fill, int32_t oddEdges, int32_t slot) {
  return draw_clipped(points, count, slot, [&](TmqPolygonWork& w, int32_t n) {
    if (fill != kNoFill && n >= 4) fill_convex_polygon(w.points, n, fill, slot);
    if (!(outline & 0x80000000u) && outline != fill && n > 3) {
      for (int32_t k = 1; k < n; ++k) {
        // Skips the first, third and further odd edges, counted from the start of the clipped
        // ring.
        if (oddEdges && (k - 1) % 2 == 0) continue;
        const TmqMapPoint a = w.points[k - 1], b = w.points[k];
        tmq_ui_DrawLine(a.x, a.y, b.x, b.y, outline, outlineWidth, slot);
      }
    }
  });
}

int32_t tmq_ui_DrawRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t outlineWidth, uint32_t outline,
                             uint32_t fill, int32_t slot) {
  const TmqMapPoint p[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  return tmq_ui_DrawFilledPolygon(p, 5, outline, outlineWidth, fill, 0, slot);
}

namespace {

// Gives the point d away from b at right angles to a -> b: for (0, 0), (10, 0) and d = 3 it is
// (10, -3). Coinciding points count as a rightward direction, which avoids dividing by zero.
TmqMapPoint perpendicular_point(TmqMapPoint a, TmqMapPoint b, int32_t d) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = std::sqrt(dx * dx + dy * dy);
  const double ux = len < 1e-6 ? 1.0 : dx / len, uy = len < 1e-6 ? 0.0 : dy / len;
  return {b.x + int32_t(d * uy), b.y + int32_t(-d * ux)};
}

TmqMapPoint extend_point(TmqMapPoint a, TmqMapPoint b, int32_t d) {
  // Upright and level lines are handled in whole numbers. Equal points end here too and move up by
  // d, so len below is not zero.
  if (a.x == b.x) return {a.x, b.y - a.y >= 1 ? b.y + d : b.y - d};
  if (a.y == b.y) return {b.x - a.x >= 1 ? b.x + d : b.x - d, a.y};
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = std::sqrt(dx * dx + dy * dy);
  // Scales the whole vector from a: (0, 0) to (3, 4) with d = 5 has length 5, f = 2 and gives (6,
  // 8).
  const double f = d / len + 1.0;
  return {a.x + int32_t(dx * f), a.y + int32_t(dy * f)};
}

}  // namespace

int32_t tmq_ui_DrawThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t outline, uint32_t fill,
                             int32_t outlineWidth, int32_t lineWidth, int32_t slot) {
  const int32_t h = lineWidth >> 1;
  const TmqMapPoint p0{x0, y0}, p1{x1, y1};
  // Each end gets one corner at right angles and the opposite one by going on through the end
  // point. From (0, 0) to (10, 0) with width 6 the corners are (10, -3), (10, 3), (0, 3), (0, -3),
  // so edges 1 and 3 are the caps.
  const TmqMapPoint e1 = perpendicular_point(p0, p1, h), e2 = extend_point(e1, p1, h);
  const TmqMapPoint s2 = perpendicular_point(p1, p0, h), s1 = extend_point(s2, p0, h);
  const TmqMapPoint poly[5] = {e1, e2, s2, s1, e1};
  // Only the long sides are outlined, not the end caps.
  return tmq_ui_DrawFilledPolygon(poly, 5, outline, outlineWidth, fill, 1, slot);
}

int32_t tmq_ui_DrawCircle(int32_t cx, int32_t cy, int32_t radius, uint32_t outline, uint32_t fill, int32_t outlineWidth,
                          int32_t slot) {
  const TmqSurfaceSet* set = tmq_ui_GetSurfaceSet();
  if (set == nullptr || tmq_ui_SurfaceSlot(slot) == nullptr) return 0;
  // Static to keep the points off the stack; the clipper copies them before drawing. The table
  // length must not exceed kTmqPolygonMaxPoints, or the circle is not drawn.
  static TmqMapPoint points[kTmqTrigEntries];
  // The tables hold values scaled by 1024: an entry of 512 with radius 100 gives 51200 >> 10 = 50.
  // The last point need not repeat the first, as the clipper closes the ring.
  for (int32_t i = 0; i < kTmqTrigEntries; ++i)
    points[i] = {cx + int32_t((int64_t(radius) * set->cosine[i]) >> 10),
                 cy + int32_t((int64_t(radius) * set->sine[i]) >> 10)};
  return tmq_ui_FillPolygon(points, kTmqTrigEntries, outline, outlineWidth, fill, 0, 0, nullptr, slot);
}
