// Positioning geometry helpers.
#include "loc/geometry/loc_geometry.h"

#include <cmath>

#include "platform/clock.h"
#include "util/geodesy.h"

// Stateless angle, line and unit arithmetic for positioning. Vectors become angles by finding a
// first-quadrant angle and mirroring it into the right quadrant; the heading functions turn that
// into degrees and fold it at the full circle. The line fit combines such a heading with running
// sums of track points, and the segment projection yields a foot point with its distance. Apart
// from the tick reader, results depend on the arguments alone.
int tmq_loc_SignD(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// Takes the short way round and gives it the sign opposite to the raw difference: a = 1, b = 359
// gives -358, so c is 2 and the result +2. Exactly half a turn is not folded, so it keeps the sign
// of a - b. Only one full turn is removed, so inputs should already be normalised.
int16_t tmq_loc_AngleDiff(int16_t a, int16_t b) {
  const int d = a - b;
  if (std::abs(d) <= 180) return static_cast<int16_t>(d);
  const int c = 360 - std::abs(d);
  return static_cast<int16_t>(b < a ? -c : c);
}

double tmq_loc_AngleDiffD(double a, double b) {
  const double d = a - b;
  if (std::fabs(d) > 180.0) {
    const double c = 360.0 - std::fabs(d);
    return a > b ? -c : c;
  }
  return d;
}

int16_t tmq_loc_AngleDiffAbs(int16_t a, int16_t b) {
  const int c = std::abs(b - a);
  return static_cast<int16_t>(c > 180 ? 360 - c : c);
}

uint32_t tmq_loc_GetTick() { return plat::tick_count(); }

double tmq_loc_Sqrt(double x) { return std::sqrt(x); }

double tmq_loc_Acos(double x) { return std::acos(x); }

// The size of the angle comes from |ya| and |xa|, the quadrant only from the signs sx and sy. With
// equal magnitudes, sx = -1 and sy = 1 the result is pi - pi/4, or 135 degrees.
double tmq_loc_PolarAngle(double ya, double xa, int sx, int sy) {
  if (std::fabs(xa) < kLocNearZero) {
    if (sy < 0) return kLocThreeHalfPi;
    if (sy > 0) return kLocHalfPi;
    return sx < 0 ? kLocPi : 0.0;
  }
  const double r = std::atan2(std::fabs(ya), std::fabs(xa));
  if (sx <= 0) return sy < 0 ? kLocPi + r : kLocPi - r;
  return sy < 0 ? kLocTwoPi - r : r;
}

// A zero vector yields 0, the same as due east, so a caller that must tell them apart has to test
// for it first. For (-1, -1) the first-quadrant angle of 45 degrees becomes 180 + 45 = 225.
double tmq_loc_VectorAngleD(double dx, double dy) {
  if (dx == 0.0) {
    if (dy == 0.0) return 0.0;
    return dy < 0 ? kLocThreeHalfPi : kLocHalfPi;
  }
  const double r = std::atan2(std::fabs(dy), std::fabs(dx));
  if (dx < 0) return dy < 0 ? kLocPi + r : kLocPi - r;
  return dy < 0 ? kLocTwoPi - r : r;
}

double tmq_loc_VectorAngle(int32_t dx, int32_t dy) {
  return tmq_loc_VectorAngleD(static_cast<double>(dx), static_cast<double>(dy));
}

int32_t tmq_loc_FitHeading(int32_t k, double sx, double sy, double sxx, double sxy, double syy, int32_t dx,
                           int32_t dy) {
  const double step = tmq_loc_VectorAngle(dx, dy) * kLocDegPerRad;
  // Principal axis of the points: it does not prefer x over y, unlike a regression
  // of y on x, whose slope is lost when the points run north-south.
  const double cxx = k * sxx - sx * sx;
  // These are the spreads scaled by k squared; the common factor cancels in the atan2 below.
  // Points (0,0), (1,1), (2,2) give 6 for all three, so theta is half of atan2(12, 0), which is 45
  // degrees.
  const double cyy = k * syy - sy * sy;
  const double cxy = k * sxy - sx * sy;
  // One point, or points that all coincide, define no axis, so the last step alone decides.
  if (k < 2 || (std::fabs(cxx) + std::fabs(cyy) + std::fabs(cxy)) < 1e-18) {
    return static_cast<int32_t>(step + 1e-7) % 360;
  }
  double theta = 0.5 * std::atan2(2.0 * cxy, cxx - cyy);
  // An axis has two opposite directions; a negative dot product with the last step means the wrong
  // one was taken, so it is turned by half a circle.
  if (std::cos(theta) * dx + std::sin(theta) * dy < 0) theta += M_PI;
  double line = theta * (180.0 / M_PI);
  while (line < 0) line += 360.0;
  while (line >= 360.0) line -= 360.0;
  // The folded difference keeps 359 and 1 two degrees apart, so a track close to east does not
  // lose its fit. At exactly 5 degrees the fit still wins.
  const double chosen = std::fabs(tmq_loc_AngleDiffD(step, line)) > 5.0 ? step : line;
  // Whole degrees; a hair below a whole degree (the constants' rounding) counts as it.
  const int32_t whole = static_cast<int32_t>(chosen + 1e-7);
  return whole >= 360 ? whole - 360 : whole;
}

// The position t along A-B, 0 at A and 1 at B, decides between the ends and the inside. For A
// (0,0), B (10,0), P (4,3), t is 40/100, the foot (4,0), the distance 3 and the result 3. Null
// outputs are skipped.
int tmq_loc_ProjectOnSegment(TmqMapPoint p, TmqMapPoint a, TmqMapPoint b, int32_t* out_x, int32_t* out_y,
                             double* distance, int16_t* kind) {
  auto put = [&](int32_t x, int32_t y, double d, int16_t k) {
    if (out_x) *out_x = x;
    if (out_y) *out_y = y;
    if (distance) *distance = d;
    if (kind) *kind = k;
  };
  const double apx = static_cast<double>(p.x) - a.x, apy = static_cast<double>(p.y) - a.y;
  const double bpx = static_cast<double>(p.x) - b.x, bpy = static_cast<double>(p.y) - b.y;
  const double abx = static_cast<double>(b.x) - a.x, aby = static_cast<double>(b.y) - a.y;
  const double ap = std::hypot(apx, apy), bp = std::hypot(bpx, bpy), ab = std::hypot(abx, aby);
  // These three exits come first because the divisions below need ap, bp and ab to be non-zero.
  if (p.x == a.x && p.y == a.y) return put(p.x, p.y, 0.0, 2), 1;
  if (p.x == b.x && p.y == b.y) return put(p.x, p.y, 0.0, 2), 2;
  if (ab == 0.0) return put(a.x, a.y, ap, 2), 1;
  // A right angle at an end: the cosine between the two directions is near zero.
  auto end_kind = [](double dot, double l1, double l2) -> int16_t {
    // The clamp keeps rounding from pushing the cosine past 1, where acos returns NaN.
    return std::fabs(std::acos(std::fmax(-1.0, std::fmin(1.0, dot / (l1 * l2)))) - kLocHalfPi) < kLocNearZero ? 2 : 1;
  };
  const double t = (apx * abx + apy * aby) / (ab * ab);
  if (ap < bp && t <= 0.0) return put(a.x, a.y, ap, end_kind(apx * abx + apy * aby, ap, ab)), 1;
  if (ap >= bp && t >= 1.0) return put(b.x, b.y, bp, end_kind(-(bpx * abx + bpy * aby), bp, ab)), 2;
  const double fx = a.x + t * abx, fy = a.y + t * aby;
  // floor(v + 0.5) rounds negative coordinates the same way as positive ones. The distance uses
  // the unrounded foot, so it carries no rounding step.
  put(static_cast<int32_t>(std::floor(fx + 0.5)), static_cast<int32_t>(std::floor(fy + 0.5)),
      std::hypot(fx - p.x, fy - p.y), 3);
  return 3;
}

// Compass degrees run clockwise from north. The remainder keeps the sign of its dividend, hence
// the correction: 180 gives -90 and then 270.
int16_t tmq_loc_CompassToMath(int16_t course) {
  int v = (90 - course) % 360;
  if (v < 0) v += 360;
  return static_cast<int16_t>(v);
}

// 360 itself passes unchanged and -360 also comes out as 360, so the result can be either end of
// the circle.
double tmq_loc_NormDegD(double x) {
  if (x > 360.0) return x - 360.0 * std::trunc(x / 360.0);
  if (x < 0) return x - 360.0 * std::trunc(x / 360.0) + 360.0;
  return x;
}

double tmq_loc_NormDeg360D(double x) {
  const double v = tmq_loc_NormDegD(x);
  return v >= 360.0 ? v - 360.0 : v;
}

int16_t tmq_loc_NormDeg(int16_t v) {
  if (v > 360) return static_cast<int16_t>(v % 360);
  if (v < 0) return static_cast<int16_t>(v % 360 + 360);
  return v;
}

// An exact half is not rounded up: 2.5 gives 2 and 2.6 gives 3.
int32_t tmq_loc_RoundD(double x) {
  const double t = std::trunc(x);
  return static_cast<int32_t>(t) + (x - t > 0.5 ? 1 : 0);
}

double tmq_loc_DistanceUnits(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return std::hypot(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
}

int tmq_loc_ShapeSegmentHeading(const TmqMapPoint* points, int count, int direction, int i, int16_t* out) {
  if (points == nullptr || out == nullptr || count < 2 || i < 0 || i >= count) return -1;
  int from = i, to = i + 1;
  // The last point starts no segment, so it takes the one that ends there; count >= 2 guarantees
  // that i - 1 exists.
  if (i == count - 1) {
    from = i - 1;
    to = i;
  }
  if (direction != 1) std::swap(from, to);
  const double dx = static_cast<double>(points[to].x) - points[from].x;
  const double dy = static_cast<double>(points[to].y) - points[from].y;
  *out = static_cast<int16_t>(tmq_loc_VectorAngleD(dx, dy) * kLocDegPerRad);
  return 0;
}

double tmq_loc_ProjectedDirection(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The mean longitude of both points, halved and converted to degrees in one division, is the
  // central meridian for both projections, so their plane coordinates can be subtracted.
  const double lon0 = (static_cast<double>(x1) + x2) / 7200000.0;
  double e1 = 0, n1 = 0, e2 = 0, n2 = 0;
  tmq_geo_GeoToPlane(x1 / 3600000.0, y1 / 3600000.0, &e1, &n1, lon0);
  tmq_geo_GeoToPlane(x2 / 3600000.0, y2 / 3600000.0, &e2, &n2, lon0);
  double d = tmq_loc_NormDegD(tmq_loc_VectorAngleD(e2 - e1, n2 - n1) * kLocDegPerRad);
  return d >= 360.0 ? d - 360.0 : d;
}

// From 235950 to 000010 the seconds are 86390 and 10; the negative difference plus 86400 gives 20.
// Equal times give 0, and a negative time counts as midnight.
int32_t tmq_loc_HhmmssDiff(int32_t a, int32_t b) {
  auto seconds = [](int32_t t) {
    if (t < 0) t = 0;
    return (t / 10000 % 24) * 3600 + (t / 100 % 100 % 60) * 60 + t % 100 % 60;
  };
  int32_t d = seconds(b) - seconds(a);
  if (d < 0) d += 86400;
  return d;
}

void tmq_loc_UnitsPerMetre(int32_t x, int32_t y, double* units_x, double* units_y) {
  double mx = 0, my = 0;
  if (tmq_geo_LatScaleD(x, y, &mx, &my) != 0 || mx <= 0 || my <= 0) {
    // Outside the scale table: the spherical figures.
    const double lat = y / 3600000.0 * kLocRadPerDeg;
    // Metres per map unit along a meridian, about 0.0309, so units_y becomes about 32.4. At 60
    // degrees latitude mx is half of it and units_x twice as large.
    my = 111194.9266 / 3600000.0;
    // The lower bound on the cosine keeps mx above zero at the poles, where 1.0 / mx would
    // otherwise blow up.
    mx = my * std::fmax(std::cos(lat), 1e-6);
  }
  if (units_x) *units_x = 1.0 / mx;
  if (units_y) *units_y = 1.0 / my;
}
