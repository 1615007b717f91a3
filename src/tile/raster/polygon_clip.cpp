// Cyrus-Beck clipping of a segment to a convex polygon of either orientation.
#include "tile/raster/polygon_clip.h"

#include <cmath>
#include <cstdint>

#include "util/geometry.h"

namespace {

// Integer square root of a non-negative value given as a double (lengths of up to 2^33).
double FloorSqrt(double v) { return v <= 0 ? 0 : std::floor(std::sqrt(v)); }

int32_t RoundToInt(double v) { return static_cast<int32_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

}  // namespace

int tmq_tile_ClipSegmentToPolygonZ(const TmqViewPoint* polygon, int32_t pointCount, int32_t* x0, int32_t* y0,
                                   int32_t* z0, int32_t* x1, int32_t* y1, int32_t* z1) {
  const int32_t n = pointCount - 1;  // the last point repeats the first
  if (polygon == nullptr || n < 3) return 0;
  double area = 0;
  for (int32_t i = 0; i < n; ++i) {
    area += static_cast<double>(polygon[i].x) * polygon[i + 1].y - static_cast<double>(polygon[i + 1].x) * polygon[i].y;
  }
  if (area == 0) return 0;
  const double orient = area > 0 ? 1.0 : -1.0;
  const double ax = *x0, ay = *y0, dx = static_cast<double>(*x1) - ax, dy = static_cast<double>(*y1) - ay;
  double t0 = 0, t1 = 1;
  for (int32_t i = 0; i < n; ++i) {
    const double ex = static_cast<double>(polygon[i + 1].x) - polygon[i].x;
    const double ey = static_cast<double>(polygon[i + 1].y) - polygon[i].y;
    // Inside is where the cross product of the edge and (point - edge start) has the polygon's sign.
    const double num = orient * (ex * (ay - polygon[i].y) - ey * (ax - polygon[i].x));
    const double den = orient * (ex * dy - ey * dx);
    if (den == 0) {
      if (num < 0) return 0;
      continue;
    }
    const double t = -num / den;
    if (den > 0) {
      if (t > t0) t0 = t;
    } else if (t < t1) {
      t1 = t;
    }
    if (t0 > t1) return 0;
  }
  const int32_t ox0 = *x0, oy0 = *y0, oz0 = *z0, oz1 = *z1;
  const int32_t nx0 = RoundToInt(ax + t0 * dx), ny0 = RoundToInt(ay + t0 * dy);
  const int32_t nx1 = RoundToInt(ax + t1 * dx), ny1 = RoundToInt(ay + t1 * dy);
  const double len = FloorSqrt(dx * dx + dy * dy);
  auto height = [&](int32_t x, int32_t y) {
    if (len == 0) return oz0;
    const double ddx = static_cast<double>(x) - ox0, ddy = static_cast<double>(y) - oy0;
    const double d = FloorSqrt(ddx * ddx + ddy * ddy);
    return RoundToInt(oz0 + (static_cast<double>(oz1) - oz0) * d / len);
  };
  const bool moved0 = t0 > 0, moved1 = t1 < 1;
  if (moved0) {
    *x0 = nx0;
    *y0 = ny0;
  }
  if (moved1) {
    *x1 = nx1;
    *y1 = ny1;
  }
  if (oz0 != oz1) {
    if (moved0) *z0 = height(*x0, *y0);
    if (moved1) *z1 = height(*x1, *y1);
  }
  return 1;
}
