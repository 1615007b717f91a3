// Projection onto shapes and straight pieces, in ground metres.
#include "loc/match/shape_projection.h"

#include <cmath>

#include "loc/geometry/loc_geometry.h"
#include "loc/match/link_reader.h"

// Measures along polylines of map points, scaling by the units per metre of each axis so that
// distances come out in metres. One function finds the nearest point of a shape, one groups
// segments into nearly straight pieces, and one moves a given distance along a shape. They keep no
// state between calls, and both scales must be nonzero.
int tmq_loc_ProjectOnShape(TmqMapPoint p, const TmqMapPoint* points, int32_t first, int32_t last, double units_x,
                           double units_y, TmqLocProjection* out) {
  if (points == nullptr || out == nullptr || first < 0 || last - first < 1) return 0;
  double best = -1;
  for (int32_t i = first; i < last; ++i) {
    const TmqMapPoint a = points[i], b = points[i + 1];
    const double ax = (static_cast<double>(p.x) - a.x) / units_x, ay = (static_cast<double>(p.y) - a.y) / units_y;
    const double sx = (static_cast<double>(b.x) - a.x) / units_x, sy = (static_cast<double>(b.y) - a.y) / units_y;
    const double len2 = sx * sx + sy * sy;
    // Two equal points give no direction, so t stays 0 and the distance is taken to that point.
    double t = len2 > 0 ? (ax * sx + ay * sy) / len2 : 0;
    int16_t kind = 3;
    if (t < 0) {
      // Kind 1 is before the range's start and kind 2 past its end. Overshooting at an inner joint
      // stays 3, as the shape goes on there.
      kind = i == first ? 1 : 3;
      t = 0;
    } else if (t > 1) {
      kind = i == last - 1 ? 2 : 3;
      t = 1;
    }
    const double dx = ax - t * sx, dy = ay - t * sy;
    const double d = std::sqrt(dx * dx + dy * dy);
    // On a tie the earlier segment is kept.
    if (best < 0 || d < best) {
      best = d;
      out->point = {static_cast<int32_t>(std::lround(a.x + t * (static_cast<double>(b.x) - a.x))),
                    static_cast<int32_t>(std::lround(a.y + t * (static_cast<double>(b.y) - a.y)))};
      out->segment = static_cast<int16_t>(i);
      out->kind = kind;
      out->metres = d;
    }
  }
  return 1;
}

int32_t tmq_loc_BuildStraightPieces(const TmqMapPoint* points, int32_t n, int32_t tolerance, double units_x,
                                    double units_y, TmqLocStraightPiece* pieces, int32_t capacity) {
  int32_t count = 0;
  int32_t i = 0;
  // The segment that ends a piece starts the next one: its heading is kept.
  int32_t h0 = n >= 2 ? tmq_loc_GroundHeading(points[0], points[1], units_x, units_y) : -1;
  while (i < n - 1 && count < capacity) {
    int32_t j = i + 1;
    int32_t h = -1;
    while (j < n - 1) {
      h = tmq_loc_GroundHeading(points[j], points[j + 1], units_x, units_y);
      // Compares with the piece's first heading, so a slow bend also splits. With tolerance 10,
      // headings 0, 6, 12 give pieces 0 to 2 and 2 to 3. A segment without a heading stands alone,
      // stored with heading 0.
      if (h0 < 0 || h < 0 || tmq_loc_AngleDiffAbs(static_cast<int16_t>(h), static_cast<int16_t>(h0)) > tolerance) break;
      ++j;
    }
    pieces[count++] = {static_cast<int16_t>(i), static_cast<int16_t>(j), static_cast<int16_t>(h0 < 0 ? 0 : h0)};
    i = j;
    h0 = h;
  }
  return count;
}

TmqMapPoint tmq_loc_WalkShape(const TmqMapPoint* points, int32_t n, int32_t segment, TmqMapPoint from, bool forward,
                              double metres, double units_x, double units_y, int32_t* out_segment, double* rest) {
  if (segment < 0) segment = 0;
  if (segment > n - 2) segment = n - 2;
  TmqMapPoint at = from;
  int32_t next = forward ? segment + 1 : segment;
  double left = metres;
  while (next >= 0 && next < n) {
    const double d = tmq_loc_MetresBetween(at, points[next], units_x, units_y);
    // The test for d above 0 avoids dividing by zero on repeated points. With 30 m left and the
    // next point 40 m away, t is 0.75.
    if (d >= left && d > 0) {
      const double t = left / d;
      at = {static_cast<int32_t>(std::lround(at.x + t * (static_cast<double>(points[next].x) - at.x))),
            static_cast<int32_t>(std::lround(at.y + t * (static_cast<double>(points[next].y) - at.y)))};
      if (out_segment) *out_segment = forward ? next - 1 : next;
      if (rest) *rest = 0;
      return at;
    }
    left -= d;
    at = points[next];
    next += forward ? 1 : -1;
  }
  if (out_segment) *out_segment = forward ? n - 2 : 0;
  // The shape ended first: walking 50 m with 30 m of shape left stops at its end point with rest
  // 20.
  if (rest) *rest = left;
  return at;
}
