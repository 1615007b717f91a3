#include "util/corridor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

constexpr double kPi = 3.141592653589793;

int32_t Trunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool Same(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }

// Offset of the crossing along rectangle edge e, for ordering two crossings
// on the same edge.
double AlongEdge(const TmqMapPoint rect[5], int e, const TmqMapPoint& p) {
  const double dx = double(rect[e + 1].x) - rect[e].x, dy = double(rect[e + 1].y) - rect[e].y;
  return (double(p.x) - rect[e].x) * dx + (double(p.y) - rect[e].y) * dy;
}

int Cross(const TmqMapPoint& a, const TmqMapPoint& b, const TmqMapPoint rect[5], int e, int reverse,
          TmqMapPoint* pt) {
  const TmqSegmentPair s{a.x, a.y, b.x, b.y, rect[e].x, rect[e].y, rect[e + 1].x, rect[e + 1].y};
  return tmq_geo_SegmentCrossing(&s, reverse, pt);
}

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
  std::memcpy(work, outline, size_t(n) * sizeof(TmqMapPoint));
  TmqMapPoint* out = outline;
  int32_t k = 0;
  out[k++] = work[0];
  bool marked[4] = {false, false, false, false};
  bool overflow = false;
  bool inside = false;
  int entry_edge = -1, entry_outline_edge = -1, offset = 0;
  TmqMapPoint entry_point{0, 0};
  // Appends the rectangle corners from the end corner of the entry edge up to
  // the start corner of the leaving edge. Leaving through the entry edge goes
  // round all four corners when the leaving point lies behind the entry point
  // on that edge, and along the edge (no corner) otherwise.
  auto append_corners = [&](int leave_edge, const TmqMapPoint& leave_point) {
    int ncorners = (leave_edge - entry_edge + 4) % 4;
    if (leave_edge == entry_edge && AlongEdge(rect, leave_edge, leave_point) < AlongEdge(rect, entry_edge, entry_point))
      ncorners = 4;
    for (int j = 0, c = (entry_edge + 1) % 4; j < ncorners; ++j, c = (c + 1) % 4) {
      if (marked[c]) continue;  // a corner is taken once
      if (k >= capacity - 1) {
        overflow = true;
        continue;
      }
      out[k++] = rect[c];
      marked[c] = true;
    }
  };
  if (n >= 2) {
    int32_t i = 0;
    while (i < n - 1) {
      if (k >= capacity - 1) {
        overflow = true;
        break;
      }
      const TmqMapPoint& a = work[i];
      const TmqMapPoint& b = work[i + 1];
      TmqMapPoint pt{0, 0};
      if (!inside) {
        int found = -1;
        for (int e = 0; e < 4 && found < 0; ++e)
          if (Cross(a, b, rect, e, 0, &pt) == 1) found = e;
        if (found < 0) {
          out[k++] = b;
          ++i;
          continue;
        }
        TmqMapPoint moved;
        tmq_geo_StepToSide(&moved, &pt, &a, &b, 1, 16);
        out[k++] = moved;
        inside = true;
        entry_edge = found;
        entry_outline_edge = i;
        entry_point = pt;
        offset = (found + 1) % 4;
        continue;
      }
      int found = -1;
      for (int j = 0; j < 4 && found < 0; ++j) {
        const int e = (offset + j) % 4;
        if (i == entry_outline_edge && e == entry_edge) continue;
        if (Cross(a, b, rect, e, 1, &pt) == 1) found = e;
      }
      if (found < 0) {
        ++i;
        continue;
      }
      append_corners(found, pt);
      if (k + 2 > capacity - 1) {
        overflow = true;
        break;
      }
      out[k++] = pt;
      out[k++] = b;
      inside = false;
      offset = 0;
      ++i;
    }
    if (inside) {
      // The outline began inside the rectangle: find where it first leaves,
      // close the rectangle there and start the ring at that crossing.
      int32_t leave_index = -1;
      int leave_edge = -1;
      TmqMapPoint leave_pt{0, 0};
      for (int32_t j = 0; j < n - 1 && leave_index < 0; ++j) {
        int last_side = 0;
        for (int m = 0; m < 4; ++m) {
          const int e = (offset + m) % 4;
          if (j == entry_outline_edge && e == entry_edge) continue;
          TmqMapPoint pt;
          const int side = Cross(work[j], work[j + 1], rect, e, 0, &pt);
          if (side == 2) {
            leave_index = j;
            leave_edge = e;
            leave_pt = pt;
            break;
          }
          if (side) last_side = side;
        }
        if (leave_index < 0 && last_side == 1) break;
      }
      if (leave_index >= 0 && leave_index < k) {
        append_corners(leave_edge, leave_pt);
        if (k < capacity - 1)
          out[k++] = leave_pt;
        else
          overflow = true;
        out[leave_index] = leave_pt;
        std::memmove(out, out + leave_index, size_t(k - leave_index) * sizeof(TmqMapPoint));
        k -= leave_index;
      }
    }
  }
  if (k > 0 && !Same(out[k - 1], out[0])) {
    if (k < capacity)
      out[k++] = out[0];
    else
      overflow = true;
  }
  if (overflow) {
    // A cut-off walk would lose the rest of the outline: keep the old one.
    std::memcpy(outline, work, size_t(n) * sizeof(TmqMapPoint));
    *count = n;
    return -3;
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
  if (!Same(outline[k - 1], work[n - 1])) outline[k++] = work[n - 1];
  if (!Same(outline[k - 1], outline[0])) outline[k++] = outline[0];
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
