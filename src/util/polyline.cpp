/*
 * Answers geometric questions about segments, polylines and polygons in whole map coordinates:
 * nearest points, distances, cuts, crossings, containment and sides. The projection and distance
 * routines start at the nearer end of a segment: if the angle there is obtuse, that end is the
 * answer, otherwise the foot of the perpendicular is. The polyline routines loop over the segment
 * routines and keep the nearest result. Doubles are clamped when they go back to 32 bits, and no
 * state is kept between calls.
 */
#include "util/polyline.h"

#include <cmath>
#include <cstdlib>

#include "util/clamped_int.h"
#include "util/geodesy.h"
#include "util/geometry.h"

namespace {

constexpr double kPi = 3.1415926535898;
constexpr double kHalfPi = kPi / 2;
constexpr double kTwoPi = kPi * 2;

// Truncation toward zero of a position computed in doubles, kept in range.
int32_t Trunc(double v) { return tmq_util_ClampedInt<int32_t>(v); }

double Len(double ux, double uy) { return std::sqrt(ux * ux + uy * uy); }

double AngleDiff(double a, double b) {
  double d = std::fabs(b - a);
  if (d > kPi) d = kTwoPi - d;
  return d;
}

// The angle at E between E->F and E->P is a right angle or more: P lies at or
// beyond the end point E. The sign of the dot product decides this exactly
// (the angle difference of two direction angles decides it the same way).
bool AtOrBeyondRightAngle(double fx, double fy, double px, double py) { return fx * px + fy * py <= 0.0; }

// Whether the foot of p on segment a-b falls at or beyond its nearer end (a
// when a_near, else b): the angle there between the segment and p is not acute.
bool FootAtOrBeyondEnd(double ax, double ay, double bx, double by, double px, double py, bool a_near) {
  // Testing one end is enough, since a foot beyond an end makes that end the nearer one.
  const double ex = a_near ? ax : bx, ey = a_near ? ay : by;
  const double fx = a_near ? bx : ax, fy = a_near ? by : ay;
  return AtOrBeyondRightAngle(fx - ex, fy - ey, px - ex, py - ey);
}

// Foot of the perpendicular for an oblique segment.
void ObliqueFoot(double ax, double ay, double bx, double by, double px, double py, double* x, double* y) {
  // Crosses the line of slope k through a with the one of slope -1/k through p, so neither ax ==
  // bx nor ay == by may get here. For a (0, 0), b (10, 10) and p (4, 0), k is 1 and the foot is
  // (2, 2).
  const double k = (by - ay) / (bx - ax);
  *x = (px / k + ax * k - (ay - py)) / (1.0 / k + k);
  *y = (*x - ax) * k + ay;
}

}  // namespace

// Returns 2 when the foot was computed on an oblique segment and 1 in the other cases. It does not
// tell whether the point is an end.
int tmq_geo_ProjectOnSegment(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py,
                             int32_t* out_x, int32_t* out_y) {
  const double dax = ax, day = ay, dbx = bx, dby = by, dpx = px, dpy = py;
  const double ap = Len(dpx - dax, dpy - day), bp = Len(dpx - dbx, dpy - dby);
  int32_t rx, ry;
  int result = 1;
  if (ap == 0.0 || bp == 0.0) {
    rx = px;
    ry = py;
  } else if (Len(dbx - dax, dby - day) < 0.0001) {
    // Between whole coordinates a length this small means that the ends coincide and there is no
    // direction to project on.
    rx = ax;
    ry = ay;
  } else {
    const bool a_near = ap < bp;
    if (FootAtOrBeyondEnd(dax, day, dbx, dby, dpx, dpy, a_near)) {
      rx = a_near ? ax : bx;
      ry = a_near ? ay : by;
    } else if (ay == by) {
      // Level and upright segments are solved directly, as ObliqueFoot would divide by zero for
      // them.
      rx = px;
      ry = ay;
    } else if (ax == bx) {
      rx = ax;
      ry = py;
    } else {
      double x, y;
      ObliqueFoot(dax, day, dbx, dby, dpx, dpy, &x, &y);
      // Cut toward zero, while NearestOnSegment adds a half first: a foot at 2.6 becomes 2 here
      // and 3 there.
      rx = Trunc(x);
      ry = Trunc(y);
      result = 2;
    }
  }
  if (out_x) *out_x = rx;
  if (out_y) *out_y = ry;
  return result;
}

// Returns 1 when the nearest point is a, 2 when it is b and 3 when it lies between them. The point
// comes first in the arguments here, but last in ProjectOnSegment.
int tmq_geo_NearestOnSegment(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                             int32_t* out_x, int32_t* out_y, double* out_dist) {
  const double dax = ax, day = ay, dbx = bx, dby = by, dpx = px, dpy = py;
  int32_t rx, ry;
  double dist;
  int kind;
  if (px == ax && py == ay) {
    rx = ax; ry = ay; dist = 0.0; kind = 1;
  } else if (px == bx && py == by) {
    rx = bx; ry = by; dist = 0.0; kind = 2;
  } else if (ax == bx && ay == by) {
    rx = ax; ry = ay; dist = Len(dpx - dax, dpy - day); kind = 1;
  } else {
    const double ap = Len(dpx - dax, dpy - day), bp = Len(dpx - dbx, dpy - dby);
    const bool a_near = ap < bp;
    if (FootAtOrBeyondEnd(dax, day, dbx, dby, dpx, dpy, a_near)) {
      rx = a_near ? ax : bx;
      ry = a_near ? ay : by;
      dist = a_near ? ap : bp;
      kind = a_near ? 1 : 2;
    } else if (ay == by) {
      rx = px; ry = ay; dist = std::fabs(day - dpy); kind = 3;
    } else if (ax == bx) {
      rx = ax; ry = py; dist = std::fabs(dax - dpx); kind = 3;
    } else {
      double x, y;
      ObliqueFoot(dax, day, dbx, dby, dpx, dpy, &x, &y);
      rx = Trunc(x + 0.5);
      ry = Trunc(y + 0.5);
      // Measured to the unrounded foot, so it can differ slightly from the distance to the
      // returned point.
      dist = Len(x - dpx, y - dpy);
      kind = 3;
    }
  }
  if (out_x) *out_x = rx;
  if (out_y) *out_y = ry;
  if (out_dist) *out_dist = dist;
  return kind;
}

// One body for both point types, which need x and y members. Null input or fewer than two points
// give -1 and leave the outputs untouched. Segment i joins points i and i + 1.
template <typename Pt>
static int NearestOnPolylineT(int32_t count, const Pt* pts, const TmqMapPoint* p, TmqMapPoint* out,
                              int32_t* seg) {
  if (!pts || !p || count < 2) return -1;
  int32_t best = -1;
  int32_t best_d = 0;
  TmqMapPoint best_p{0, 0};
  for (int32_t i = 0; i + 1 < count; ++i) {
    int32_t fx, fy;
    tmq_geo_ProjectOnSegment(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, p->x, p->y, &fx, &fy);
    const int32_t d = tmq_geo_Distance(fx, fy, p->x, p->y);
    // The strict comparison on whole distances leaves a tie to the earlier segment.
    if (best < 0 || d < best_d) {
      best = i;
      best_d = d;
      best_p = {fx, fy};
    }
  }
  if (out) *out = best_p;
  if (seg) *seg = best;
  return 0;
}

int tmq_geo_NearestOnPolyline(int32_t count, const TmqMapPoint* points, const TmqMapPoint* p,
                              TmqMapPoint* out_point, int32_t* out_segment) {
  return NearestOnPolylineT(count, points, p, out_point, out_segment);
}

int tmq_geo_NearestOnPolyline2(int32_t count, const TmqMapPoint3* points, const TmqMapPoint* p,
                               TmqMapPoint* out_point, int32_t* out_segment) {
  return NearestOnPolylineT(count, points, p, out_point, out_segment);
}

// Gives a direction from 0 up to a full turn, the range AngleDiff expects; atan2 alone would give
// negative angles for negative v.
static double DirAtan(double u, double v) {
  if (u == 0.0 && v == 0.0) return kHalfPi;
  double a = std::atan2(v, u);
  if (a < 0) a += kTwoPi;
  return a;
}

// Gives the distance from p to the segment s-e in the units of the arguments. For p (3, 4) and the
// segment (0, 0)-(10, 0), s is the nearer end at 5, and 5 times the sine of the angle there is 4.
double tmq_geo_PlaneToGeo(double px, double py, double sx, double sy, double ex, double ey) {
  const double sp = Len(px - sx, py - sy), ep = Len(px - ex, py - ey);
  if (sp == 0.0 || ep == 0.0) return 0.0;
  if (Len(ex - sx, ey - sy) == 0.0) return sp;
  const bool s_near = sp < ep;
  const double kx = s_near ? sx : ex, ky = s_near ? sy : ey;
  const double lx = s_near ? ex : sx, ly = s_near ? ey : sy;
  const double kp = s_near ? sp : ep;
  const double diff = AngleDiff(DirAtan(lx - kx, ly - ky), DirAtan(px - kx, py - ky));
  if (diff > kHalfPi) return kp;
  return kp * std::sin(diff);
}

// The search stops at the first segment nearer than limit, so the result is then some distance
// below limit and not always the smallest. A limit of 0 or less searches the whole line. Null or
// empty input gives 0, the same as a point on the line.
int32_t tmq_geo_PointPolylineDistance(int32_t x, int32_t y, int32_t limit, const TmqMapPoint* pts,
                                      int32_t count) {
  if (!pts || count < 1) return 0;
  if (count == 1) {
    // A single point is measured by the sum of the x and y gaps: 3 across and 4 up give 7, not 5.
    // The gaps are formed in 64 bits because they can exceed 32.
    const int64_t d = std::llabs(static_cast<int64_t>(x) - pts[0].x) + std::llabs(static_cast<int64_t>(y) - pts[0].y);
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
  }
  double best = 99999999999.0;
  for (int32_t i = 1; i < count; ++i) {
    const double d = tmq_geo_PlaneToGeo(x, y, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
    if (d < best) best = d;
    if (best <= 0.00001) return 0;
    if (best < limit) break;
  }
  return Trunc(best);
}

// Moves from point 1 by |d| along the line through point 2, toward it for positive d and away from
// it for negative. The result may lie past point 2.
void tmq_geo_OffsetPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t d, int32_t* out_x,
                         int32_t* out_y) {
  const double ad = std::fabs(static_cast<double>(d));
  int32_t rx, ry;
  if (x1 == x2) {
    // A degenerate segment counts as pointing to negative y.
    const bool up = y2 > y1;
    const bool toward = d > 0;
    const double sign = (up == toward) ? 1.0 : -1.0;
    rx = x1;
    ry = Trunc(y1 + sign * ad);
  } else {
    const double k = (static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1);
    // The part of the move that falls on x. From (0, 0) toward (30, 40) with d = 10, k is 4/3, so
    // x moves by 6 and y by 8 before both are cut to whole numbers.
    const double step = ad / std::sqrt(k * k + 1.0);
    const double x = ((x1 < x2) == (d > 0)) ? x1 + step : x1 - step;
    const double y = (x - x1) * k + y1;
    rx = Trunc(x);
    ry = Trunc(y);
  }
  if (out_x) *out_x = rx;
  if (out_y) *out_y = ry;
}

// Projection of A on the polyline with the acceptance rule of the sub-polyline
// cut: the point must fall inside its segment or lie within 100 units of it.
static bool ProjectForCut(const TmqMapPoint* a, const TmqMapPoint* pts, int32_t count, TmqMapPoint* out,
                          int32_t* seg) {
  if (tmq_geo_NearestOnPolyline(count, pts, a, out, seg) != 0) return false;
  const TmqMapPoint& s = pts[*seg];
  const TmqMapPoint& e = pts[*seg + 1];
  if ((a->x == s.x && a->y == s.y) || (a->x == e.x && a->y == e.y)) return true;
  int32_t nx, ny;
  double dist;
  const int kind = tmq_geo_NearestOnSegment(a->x, a->y, s.x, s.y, e.x, e.y, &nx, &ny, &dist);
  // A foot inside the segment is accepted at any distance; the limit of 100 applies when an end is
  // nearest.
  return kind == 3 || dist <= 100.0;
}

// Cuts the polyline in place to the stretch between the projections of a and b, and writes the new
// ends and count back. If either point is refused it returns -1 and changes nothing.
int tmq_geo_NearestOnPolylineEx(TmqMapPoint* a, TmqMapPoint* b, TmqMapPoint* pts, int32_t* count) {
  if (!a || !b || !pts || !count || *count <= 1) return -1;
  const int32_t n = *count;
  TmqMapPoint pa, pb;
  int32_t sa, sb;
  // Both projections come before the first write to pts, so the two points are matched against the
  // same line.
  if (!ProjectForCut(a, pts, n, &pa, &sa)) return -1;
  if (!ProjectForCut(b, pts, n, &pb, &sb)) return -1;
  int32_t out_n;
  if (sa < sb) {
    // The projections replace the outer ends of their segments. With sa = 1 and sb = 3, points 1
    // and 4 are overwritten, 2 and 3 stay, and the four are moved to the front.
    pts[sa] = pa;
    pts[sb + 1] = pb;
    out_n = sb - sa + 2;
    for (int32_t i = 0; i < out_n; ++i) pts[i] = pts[sa + i];
  } else if (sa > sb) {
    pts[sa + 1] = pa;
    pts[sb] = pb;
    out_n = sa - sb + 2;
    // Points sa+1 down to sb, reversed, to the front. The run lies at or after
    // index sb, so reverse it in place and then move it down.
    for (int32_t i = sb, j = sa + 1; i < j; ++i, --j) {
      const TmqMapPoint t = pts[i];
      pts[i] = pts[j];
      pts[j] = t;
    }
    for (int32_t i = 0; i < out_n; ++i) pts[i] = pts[sb + i];
  } else {
    // Both points fall on one segment and are ordered by their distance from its start. Distances
    // equal in whole units merge them, so the count can come back as 1.
    const TmqMapPoint s = pts[sa];
    const int32_t da = static_cast<int32_t>(tmq_geo_MapDistance(s.x, s.y, pa.x, pa.y));
    const int32_t db = static_cast<int32_t>(tmq_geo_MapDistance(s.x, s.y, pb.x, pb.y));
    if (da == db) {
      pts[0] = pa;
      out_n = 1;
    } else if (da < db) {
      pts[0] = pa;
      pts[1] = pb;
      out_n = 2;
    } else {
      pts[0] = pb;
      pts[1] = pa;
      out_n = 2;
    }
  }
  *a = pts[0];
  *b = pts[out_n - 1];
  *count = out_n;
  return 0;
}

int tmq_geo_SegmentsCross(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                          int32_t y4) {
  // The products are formed in 64 bits: map coordinates overflow 32-bit ones.
  const int64_t D = (int64_t(x2) - x1) * (int64_t(y4) - y3) - (int64_t(y2) - y1) * (int64_t(x4) - x3);
  // Nt / D is the place of the crossing along 1-2 and Nu / D the place along 3-4, as fractions of
  // their lengths. For (0, 0)-(4, 4) and (0, 4)-(4, 0), D is -32 and both are -16, so they cross
  // halfway.
  const int64_t Nt = (int64_t(x4) - x3) * (int64_t(y1) - y3) - (int64_t(y4) - y3) * (int64_t(x1) - x3);
  const int64_t Nu = (int64_t(x2) - x1) * (int64_t(y1) - y3) - (int64_t(y2) - y1) * (int64_t(x1) - x3);
  if (D == 0) {
    // D is 0 for parallel segments, and a non-zero Nt then puts them on different lines.
    if (Nt != 0) return 0;
    // Collinear: they meet when their extents along the line overlap. The x
    // extents tell unless the line is vertical; then the y extents do. (An end
    // of 3-4 inside 1-2 alone would miss 3-4 covering 1-2 entirely.)
    const bool vertical = x1 == x2 && x3 == x4;
    const int32_t a1 = vertical ? y1 : x1, a2 = vertical ? y2 : x2, b1 = vertical ? y3 : x3, b2 = vertical ? y4 : x4;
    const int32_t lo = a1 < a2 ? a1 : a2, hi = a1 < a2 ? a2 : a1;
    const int32_t blo = b1 < b2 ? b1 : b2, bhi = b1 < b2 ? b2 : b1;
    return (blo <= hi && bhi >= lo) ? 1 : 0;
  }
  // Comparing with D avoids a division that would drop the fraction. D can have either sign, hence
  // the two forms.
  auto pass = [D](int64_t q) { return (q >= 0 && D > 0 && q <= D) || (q < 0 && D < 0 && q >= D); };
  return (pass(Nt) && pass(Nu)) ? 1 : 0;
}

// Counts crossings in the interior of both segments: parallel or collinear ones give 0, and so
// does a meeting at an end.
int tmq_geo_SegmentsCrossD(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                           int32_t y4) {
  const double D = (double(x2) - x1) * (double(y4) - y3) - (double(y2) - y1) * (double(x4) - x3);
  if (std::fabs(D) < 1e-7) return 0;
  const double Nt = (double(x4) - x3) * (double(y1) - y3) - (double(y4) - y3) * (double(x1) - x3);
  const double Nu = (double(x2) - x1) * (double(y1) - y3) - (double(y2) - y1) * (double(x1) - x3);
  const double ua = Nt / D, ub = Nu / D;
  if (!(ua > 0.0 && ua < 1.0)) return 0;
  if (!(ub >= 1e-7 && ub - 1.0 <= -1e-7)) return 0;
  return 1;
}

int tmq_geo_RectIntersectsSegment(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, int32_t x1,
                                  int32_t y1, int32_t x2, int32_t y2) {
  // The ends are tested because a segment wholly inside the rectangle crosses none of its sides.
  if (tmq_geo_PointInRect(x1, y1, xmin, ymin, xmax, ymax) || tmq_geo_PointInRect(x2, y2, xmin, ymin, xmax, ymax))
    return 1;
  if (tmq_geo_SegmentsCrossD(xmin, ymin, xmin, ymax, x1, y1, x2, y2)) return 1;
  if (tmq_geo_SegmentsCrossD(xmax, ymin, xmax, ymax, x1, y1, x2, y2)) return 1;
  if (tmq_geo_SegmentsCrossD(xmin, ymin, xmax, ymin, x1, y1, x2, y2)) return 1;
  if (tmq_geo_SegmentsCrossD(xmin, ymax, xmax, ymax, x1, y1, x2, y2)) return 1;
  return 0;
}

// Returns 1 inside, 0 outside and 2 on an upright edge. Edges join neighbouring points, so the
// ring must repeat its first point at the end. An odd number of edges above the point means
// inside: for (5, 5) in the square from (0, 0) to (10, 10), just the edge at y = 10 counts.
int tmq_geo_PointInPolygon(int32_t x, int32_t y, int32_t count, const TmqMapPoint* pts) {
  if (!pts) return 0;
  const double px = x, py = y;
  int inside = 0;
  for (int32_t i = 1; i < count; ++i) {
    const double x0 = pts[i - 1].x, y0 = pts[i - 1].y, x1 = pts[i].x, y1 = pts[i].y;
    const double dx = x1 - x0;
    // An upright edge runs along the line of counting and would make dx a divisor near zero, so it
    // is only checked for holding the point.
    if (std::fabs(dx) <= 0.001) {
      if (((y0 <= py && py < y1) || (y1 <= py && py < y0)) && std::fabs(px - x1) < 0.001) return 2;
      continue;
    }
    // One end of the x range is included and the other is not, so a corner shared by two edges is
    // not counted twice when the outline passes through it.
    if ((x0 <= px && px < x1) || (x1 <= px && px < x0)) {
      const double ey = y1 + (y1 - y0) * (px - x1) / dx;
      if (py < ey) inside ^= 1;
    }
  }
  return inside;
}

// Returns 3 when the outlines cross, 1 when all the polygon's points are in the rectangle, 2 when
// all the rectangle's corners are in the polygon, 0 otherwise and -1 for bad input. Four points
// are the least, as a closed triangle has.
int tmq_geo_PointInQuad(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, int32_t count,
                        const TmqMapPoint* pts) {
  if (!pts || count < 4) return -1;
  const int32_t rx[5] = {xmin, xmax, xmax, xmin, xmin};
  const int32_t ry[5] = {ymin, ymin, ymax, ymax, ymin};
  for (int k = 0; k < 4; ++k)
    for (int32_t i = 1; i < count; ++i)
      if (tmq_geo_SegmentsCrossD(rx[k], ry[k], rx[k + 1], ry[k + 1], pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y))
        return 3;
  bool all_in = true;
  for (int32_t i = 0; i < count && all_in; ++i)
    all_in = tmq_geo_PointInRect(pts[i].x, pts[i].y, xmin, ymin, xmax, ymax) != 0;
  if (all_in) return 1;
  // No crossing was found by now, so one corner outside the polygon is enough to answer 0.
  for (int k = 0; k < 4; ++k)
    if (tmq_geo_PointInPolygon(rx[k], ry[k], count, pts) == 0) return 0;
  return 2;
}

// Tells on which side of the nearest segment the point lies: 2 is left of its direction with y
// pointing up, 1 is right and 0 is on its line. The result is -1 when no segment could be used.
int32_t tmq_dal_find_near_segment(int32_t x, int32_t y, int32_t count, const TmqMapPoint* pts) {
  if (!pts || count < 2) return -1;
  double mx, my;
  if (tmq_geo_LatScaleD(x, y, &mx, &my) != 0 || mx <= 0.0 || my <= 0.0) return -1;
  int32_t answer = -1;
  double best = 0.0, best_cross = 0.0;
  for (int32_t i = 1; i < count; ++i) {
    // Metres relative to the point.
    const double sx = (double(pts[i - 1].x) - x) * mx, sy = (double(pts[i - 1].y) - y) * my;
    const double ex = (double(pts[i].x) - x) * mx, ey = (double(pts[i].y) - y) * my;
    const double d = tmq_geo_PlaneToGeo(0.0, 0.0, sx, sy, ex, ey);
    // Segments more than 5000 km away are passed over; if that leaves none, the answer stays -1.
    if (d > 5000000.0) continue;
    const double cross = sx * ey - sy * ex;
    const int32_t side = cross > 0 ? 2 : (cross < 0 ? 1 : 0);
    if (answer < 0 || d < best - 0.00001) {
      answer = side;
      best = d;
      best_cross = std::fabs(cross);
    } else if (std::fabs(d - best) <= 0.00001 && std::fabs(cross) > best_cross) {
      // Two segments that share the nearest corner are equally far away. The larger cross product,
      // which is segment length times distance from its line, shows the side more clearly and
      // decides.
      answer = side;
      best_cross = std::fabs(cross);
      if (d < best) best = d;
    }
  }
  return answer;
}
