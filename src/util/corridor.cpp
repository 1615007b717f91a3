#include "util/corridor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <algorithm>

#include "util/clamped_int.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

constexpr double kPi = 3.141592653589793;

int32_t Trunc(double v) { return tmq_util_ClampedInt<int32_t>(v); }

}  // namespace

int tmq_geo_SegmentBoxesOverlap(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                                int32_t y4) {
  const int32_t ax0 = x1 < x2 ? x1 : x2, ax1 = x1 < x2 ? x2 : x1;
  const int32_t ay0 = y1 < y2 ? y1 : y2, ay1 = y1 < y2 ? y2 : y1;
  const int32_t bx0 = x3 < x4 ? x3 : x4, bx1 = x3 < x4 ? x4 : x3;
  const int32_t by0 = y3 < y4 ? y3 : y4, by1 = y3 < y4 ? y4 : y3;
  return (ax1 >= bx0 && bx1 >= ax0 && ay1 >= by0 && by1 >= ay0) ? 1 : 0;
}

double tmq_geo_AngleBetween(const TmqMapPoint* a, const TmqMapPoint* b, const TmqMapPoint* c, const TmqMapPoint* d) {
  const double t1 = std::atan2(double(b->y) - a->y, double(b->x) - a->x);
  const double t2 = std::atan2(double(d->y) - c->y, double(d->x) - c->x);
  return t2 - t1;
}

int tmq_geo_SegmentCrossing(const TmqSegmentPair* s, int reverse, TmqMapPoint* out) {
  if (!s) return 0;
  if (!tmq_geo_SegmentBoxesOverlap(s->x1, s->y1, s->x2, s->y2, s->x3, s->y3, s->x4, s->y4)) return 0;
  if (!tmq_geo_SegmentsCrossD(s->x1, s->y1, s->x2, s->y2, s->x3, s->y3, s->x4, s->y4)) return 0;
  const TmqMapPoint a{s->x1, s->y1}, b{s->x2, s->y2}, c{s->x3, s->y3}, d{s->x4, s->y4};
  double ang = tmq_geo_AngleBetween(&a, &b, &c, &d);
  if (reverse) ang = -ang;
  if (ang < 0) ang += 2 * kPi;
  const int side = ang >= kPi ? 2 : 1;
  if (out) {
    const double x21 = (double(s->x2) - s->x1) * 0.01, y21 = (double(s->y2) - s->y1) * 0.01;
    const double x31 = (double(s->x3) - s->x1) * 0.01, y31 = (double(s->y3) - s->y1) * 0.01;
    const double x34 = (double(s->x3) - s->x4) * 0.01, y34 = (double(s->y3) - s->y4) * 0.01;
    const double den = x21 * y34 - y21 * x34;
    const double t = den != 0.0 ? (x31 * y34 - y31 * x34) / den : 0.0;
    out->x = s->x1 + Trunc((double(s->x2) - s->x1) * t);
    out->y = s->y1 + Trunc((double(s->y2) - s->y1) * t);
  }
  return side;
}

void tmq_geo_StepToSide(TmqMapPoint* out, const TmqMapPoint* p, const TmqMapPoint* a, const TmqMapPoint* b,
                        int32_t side, int32_t distance) {
  if (!out || !p || !a || !b) return;
  *out = *p;
  const double theta = std::atan2(double(b->y) - a->y, double(b->x) - a->x);
  if (theta == 0.0 || side == -1) return;
  const double phi = side == 1 ? theta - kPi / 2 : theta + kPi / 2;
  const TmqMapPoint seg[2] = {*a, *b};
  double d = distance;
  // The first step lies on the wanted side within the covered latitudes; the
  // bound stops the walk where the side test cannot answer.
  for (int step = 0; step < 4096; ++step, d += 2) {
    const TmqMapPoint q{Trunc(d * std::cos(phi) + p->x), Trunc(d * std::sin(phi) + p->y)};
    *out = q;
    if (tmq_dal_find_near_segment(q.x, q.y, 2, seg) == side) return;
  }
}

void tmq_geo_SegmentBufferRect(TmqMapPoint out[5], int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t half_width) {
  if (!out) return;
  const double theta = std::atan2(double(y2) - y1, double(x2) - x1);
  const double r = Trunc(half_width * 1.4142);
  const double a3 = 2.3561944901925003, a1 = 0.7853981633975;
  out[0] = {Trunc(r * std::cos(theta + a3) + x1), Trunc(r * std::sin(theta + a3) + y1)};
  out[1] = {Trunc(r * std::cos(theta + a1) + x2), Trunc(r * std::sin(theta + a1) + y2)};
  out[2] = {Trunc(r * std::cos(theta - a1) + x2), Trunc(r * std::sin(theta - a1) + y2)};
  out[3] = {Trunc(r * std::cos(theta - a3) + x1), Trunc(r * std::sin(theta - a3) + y1)};
  out[4] = out[0];
}

namespace {

// One proper crossing of an outline edge with a rectangle edge.
struct Crossing {
  TmqMapPoint p;
  int32_t outline_edge;
  int rect_edge;
  double t;  // position along the outline edge
  double u;  // position along the rectangle edge
};

// Point-in-ring test for the start of the walk (boundary counts as inside).
bool InsideRect(const TmqMapPoint rect[5], const TmqMapPoint& p) {
  return tmq_geo_PointInPolygon(p.x, p.y, 5, rect) != 0;
}

bool Lower(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

}  // namespace

// Merges the rectangle into the outline: the new outline is the outer
// boundary of their union. Both rings run clockwise; the walk starts at the
// lowest point of the union (which lies on its outer boundary), follows one
// ring and changes to the other at every crossing. When the outline comes
// back on itself around the rectangle, the enclosed area joins the corridor.
int32_t tmq_geo_MergeRectIntoOutline(TmqMapPoint* outline, int32_t* count, TmqMapPoint* work, int32_t capacity,
                                     const TmqMapPoint rect[5]) {
  if (!outline || !count || !work || !rect) return -3;
  const int32_t n = *count;
  if (n < 0 || capacity - n < 5) return -3;
  if (n == 0) {
    std::memcpy(outline, rect, 5 * sizeof(TmqMapPoint));
    *count = 5;
    return 5;
  }
  if (n < 4) return n;  // no ring to merge with
  std::memcpy(work, outline, size_t(n) * sizeof(TmqMapPoint));
  const int32_t edges = n - 1;  // the ring is closed: work[n - 1] == work[0]

  std::vector<Crossing> cross;
  for (int32_t i = 0; i < edges; ++i) {
    const TmqMapPoint& a = work[i];
    const TmqMapPoint& b = work[i + 1];
    for (int e = 0; e < 4; ++e) {
      const TmqMapPoint& c = rect[e];
      const TmqMapPoint& d = rect[e + 1];
      if (!tmq_geo_SegmentBoxesOverlap(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y)) continue;
      if (!tmq_geo_SegmentsCrossD(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y)) continue;
      const double rx = double(b.x) - a.x, ry = double(b.y) - a.y;
      const double sx = double(d.x) - c.x, sy = double(d.y) - c.y;
      const double den = rx * sy - ry * sx;
      if (den == 0.0) continue;
      const double qx = double(c.x) - a.x, qy = double(c.y) - a.y;
      const double t = (qx * sy - qy * sx) / den;
      const double u = (qx * ry - qy * rx) / den;
      cross.push_back({{Trunc(a.x + rx * t), Trunc(a.y + ry * t)}, i, e, t, u});
    }
  }
  if (cross.empty()) {
    // No crossing: the rectangle holds the outline, or the outline holds the
    // rectangle (or they are apart, which one ring cannot show).
    if (InsideRect(rect, work[0])) {
      std::memcpy(outline, rect, 5 * sizeof(TmqMapPoint));
      *count = 5;
      return 5;
    }
    return n;
  }

  // Nodes of the two rings in walking order; a crossing appears in both.
  const int32_t nc = int32_t(cross.size());
  std::vector<int32_t> outline_nodes, rect_nodes;  // >= 0 vertex, < 0 crossing -(k + 1)
  {
    std::vector<int32_t> order(static_cast<size_t>(nc));
    for (int32_t k = 0; k < nc; ++k) order[size_t(k)] = k;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      if (cross[size_t(a)].outline_edge != cross[size_t(b)].outline_edge)
        return cross[size_t(a)].outline_edge < cross[size_t(b)].outline_edge;
      return cross[size_t(a)].t < cross[size_t(b)].t;
    });
    size_t o = 0;
    for (int32_t i = 0; i < edges; ++i) {
      outline_nodes.push_back(i);
      while (o < order.size() && cross[size_t(order[o])].outline_edge == i) outline_nodes.push_back(-(order[o++] + 1));
    }
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      if (cross[size_t(a)].rect_edge != cross[size_t(b)].rect_edge)
        return cross[size_t(a)].rect_edge < cross[size_t(b)].rect_edge;
      return cross[size_t(a)].u < cross[size_t(b)].u;
    });
    o = 0;
    for (int e = 0; e < 4; ++e) {
      rect_nodes.push_back(e);
      while (o < order.size() && cross[size_t(order[o])].rect_edge == e) rect_nodes.push_back(-(order[o++] + 1));
    }
  }
  std::vector<int32_t> pos_in_outline(static_cast<size_t>(nc)), pos_in_rect(static_cast<size_t>(nc));
  for (size_t k = 0; k < outline_nodes.size(); ++k)
    if (outline_nodes[k] < 0) pos_in_outline[size_t(-outline_nodes[k] - 1)] = int32_t(k);
  for (size_t k = 0; k < rect_nodes.size(); ++k)
    if (rect_nodes[k] < 0) pos_in_rect[size_t(-rect_nodes[k] - 1)] = int32_t(k);

  // Start at the lowest vertex of either ring.
  bool on_outline = true;
  int32_t at = 0;
  TmqMapPoint lowest = work[0];
  for (int32_t i = 1; i < edges; ++i)
    if (Lower(work[i], lowest)) {
      lowest = work[i];
      at = i;
    }
  for (int e = 0; e < 4; ++e)
    if (Lower(rect[e], lowest)) {
      lowest = rect[e];
      on_outline = false;
      at = e;
    }
  // Position of the start in its node list.
  const std::vector<int32_t>* list = on_outline ? &outline_nodes : &rect_nodes;
  int32_t pos = 0;
  for (size_t k = 0; k < list->size(); ++k)
    if ((*list)[k] == at) pos = int32_t(k);
  const bool start_on_outline = on_outline;
  const int32_t start_pos = pos;

  int32_t k = 0;
  bool overflow = false;
  const size_t limit = 2 * (outline_nodes.size() + rect_nodes.size()) + 4;
  bool closed = false;
  for (size_t steps = 0; steps < limit; ++steps) {
    const int32_t node = (*list)[size_t(pos)];
    const TmqMapPoint p = node >= 0 ? (on_outline ? work[node] : rect[node]) : cross[size_t(-node - 1)].p;
    if (k >= capacity - 1) {
      overflow = true;
      break;
    }
    if (k == 0 || !tmq_geo_SamePoint(outline[k - 1], p)) outline[k++] = p;
    if (node < 0 && steps > 0) {
      // Change rings at the crossing.
      const int32_t c = -node - 1;
      on_outline = !on_outline;
      list = on_outline ? &outline_nodes : &rect_nodes;
      pos = on_outline ? pos_in_outline[size_t(c)] : pos_in_rect[size_t(c)];
    }
    pos = (pos + 1) % int32_t(list->size());
    if (on_outline == start_on_outline && pos == start_pos) {
      closed = true;
      break;
    }
  }
  if (!overflow && closed) {
    if (!tmq_geo_SamePoint(outline[k - 1], outline[0])) {
      if (k < capacity)
        outline[k++] = outline[0];
      else
        overflow = true;
    }
  }
  if (overflow || !closed || k < 4) {
    // The walk could not finish inside the buffer: keep the old outline.
    std::memcpy(outline, work, size_t(n) * sizeof(TmqMapPoint));
    *count = n;
    return overflow ? -3 : n;
  }
  *count = k;
  return k;
}

// Thins the outline: a point is dropped while every point dropped since the
// last kept one lies within min_edge metres of the chord from that point to
// the next. The corridor thus loses or gains at most min_edge metres anywhere
// (dropping corners by their angle alone can collapse a long rectangle to its
// diagonal, a corridor without area).
int32_t tmq_geo_SimplifyOutline(TmqMapPoint* outline, int32_t* count, TmqMapPoint* work, int32_t min_edge_m) {
  if (!outline || !count || !work) return -1;
  const int32_t n = *count;
  if (n <= 3) return -1;
  std::memcpy(work, outline, size_t(n) * sizeof(TmqMapPoint));
  double mx = 0.0, my = 0.0;
  if (tmq_geo_LatScaleD(work[0].x, work[0].y, &mx, &my) != 0) {
    mx = my = 0.0;  // no scale: keep every point
  }
  const double tol = min_edge_m > 0 ? min_edge_m : 0.0;
  int32_t k = 0;
  outline[k++] = work[0];
  int32_t last = 0;
  for (int32_t i = 2; i < n; ++i) {
    bool fits = mx > 0.0;
    const double lx = work[last].x, ly = work[last].y;
    const double cx = (work[i].x - lx) * mx, cy = (work[i].y - ly) * my;
    for (int32_t j = last + 1; j < i && fits; ++j) {
      const double px = (work[j].x - lx) * mx, py = (work[j].y - ly) * my;
      fits = tmq_geo_PlaneToGeo(px, py, 0.0, 0.0, cx, cy) <= tol;
    }
    if (!fits) {
      outline[k++] = work[i - 1];
      last = i - 1;
    }
  }
  if (!tmq_geo_SamePoint(outline[k - 1], work[n - 1])) outline[k++] = work[n - 1];
  if (!tmq_geo_SamePoint(outline[k - 1], outline[0])) outline[k++] = outline[0];
  *count = k;
  return k;
}

int32_t tmq_geo_AddCorridorSegment(TmqMapPoint* outline, int32_t* count, TmqMapPoint* work, int32_t capacity,
                                   const TmqMapPoint* pts, int32_t anchor, int32_t index, int32_t w_m,
                                   int32_t min_m, int32_t s) {
  if (!outline || !count || !work || !pts) return -3;
  const int32_t h = w_m * s;
  if (anchor == index) {
    if (capacity < 5) return -3;
    const TmqMapPoint p = pts[index];
    outline[0] = {p.x - h, p.y};
    outline[1] = {p.x, p.y + h};
    outline[2] = {p.x + h, p.y};
    outline[3] = {p.x, p.y - h};
    outline[4] = outline[0];
    *count = 5;
    return 0;
  }
  const TmqMapPoint& a = pts[anchor];
  const TmqMapPoint& b = pts[index];
  if (static_cast<int32_t>(tmq_geo_MapDistance(a.x, a.y, b.x, b.y)) < min_m) return -1;
  TmqMapPoint rect[5];
  tmq_geo_SegmentBufferRect(rect, a.x, a.y, b.x, b.y, h);
  return tmq_geo_MergeRectIntoOutline(outline, count, work, capacity, rect);
}

int32_t tmq_geo_BuildCorridor(TmqMapPoint* outline, int32_t* count, const TmqMapPoint* pts, int32_t np,
                              int32_t w_m, int32_t min_m) {
  if (!count) return -3;
  int32_t capacity = *count;
  *count = 0;
  if (!pts || np <= 0 || capacity <= 0) return 0;
  if (w_m < 20) return -1;
  if (!outline) return -3;
  // The whole buffer serves: a bound of five points per polyline point cuts
  // the corridor short on bends, where each merge adds up to six.
  int32_t ux, uy;
  if (tmq_geo_LatScale(pts[0].x, pts[0].y, &ux, &uy) != 0) return -1;
  const int32_t s = (ux + uy) >> 1;
  auto* work = static_cast<TmqMapPoint*>(std::malloc(size_t(capacity) * sizeof(TmqMapPoint)));
  if (!work) return -3;
  const int32_t L = min_m > 0 ? min_m : (w_m / 10 > 10 ? w_m / 10 : 10);
  int32_t n = 0;
  if (np == 1) {
    tmq_geo_AddCorridorSegment(outline, &n, work, capacity, pts, 0, 0, w_m, L, s);
  } else {
    int32_t anchor = 0;
    for (int32_t i = 1; i < np; ++i) {
      int32_t r = tmq_geo_AddCorridorSegment(outline, &n, work, capacity, pts, anchor, i, w_m, L, s);
      if (r == -3) {
        // The buffer is full: thin the outline and try once more, so that the
        // corridor goes on along the whole polyline.
        tmq_geo_SimplifyOutline(outline, &n, work, w_m / 6);
        r = tmq_geo_AddCorridorSegment(outline, &n, work, capacity, pts, anchor, i, w_m, L, s);
      }
      if (r != -1) anchor = i;
    }
  }
  tmq_geo_SimplifyOutline(outline, &n, work, w_m / 6);
  std::free(work);
  *count = n;
  return n;
}
