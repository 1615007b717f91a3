/*
 * Measures map coordinates in metres in two ways. The quick one multiplies coordinate differences
 * by a table of metres per unit, with one row per half degree of latitude. The other projects both
 * ends to a Gauss-Krüger plane around their mean longitude and takes the straight distance there.
 * Polyline lengths add up one or the other segment by segment, while the polygon area is formed on
 * web Mercator coordinates.
 */
#include "util/geodesy.h"

#include <cmath>
#include <cstdlib>

#include "util/geo_tables.h"
#include "util/geometry.h"

using util_detail::kLatScale;

namespace {

constexpr double kDegPerUnit = 2.7777777777777776e-07;

// Band of a latitude for the quarter-degree rule; -1 outside the table.
int BandCentred(int32_t y) {
  // Adding a quarter degree rounds to the nearest half degree: y = 1000000 gives 1900000 /
  // 1800000, row 1. Division truncates towards zero, so latitudes down to just above -2700000
  // still take row 0, and those further south give -1.
  const int64_t k = (static_cast<int64_t>(y) + 900000) / 1800000;
  return (k >= 0 && k <= 180) ? static_cast<int>(k) : -1;
}

int BandRaw(int32_t y) {
  // Northern latitudes round down (1000000 gives row 0), southern ones use their magnitude rounded
  // to the nearest row (-1000000 gives row 1). The row is never negative, so -1 comes only from
  // beyond the table's end.
  const int64_t k = y > 0 ? static_cast<int64_t>(y) / 1800000 : (900000 - static_cast<int64_t>(y)) / 1800000;
  return k <= 180 ? static_cast<int>(k) : -1;
}

// The distances measure only inside the covered latitudes; a midpoint outside
// them takes the nearest row instead of an undefined one.
int ClampBand(int k, int32_t y) { return k >= 0 ? k : (y < 0 ? 0 : 180); }

// Either output may be null, which lets a caller ask for one axis. The logarithm grows without
// bound towards the poles, so y is useful only well inside 90 degrees.
void DegToWebMercator(double lon, double lat, double* x, double* y) {
  if (x) *x = lon * 111319.49079327357;
  if (y) *y = 6378137.0 * std::log(std::tan(lat * 3.141592653589793 / 360.0 + 3.141592653589793 / 4.0));
}

// The Gauss-Krüger series shared by both ellipsoids: from the meridian arc X,
// the radius R, tan and cos of the latitude, the longitude l from the central
// meridian, m = cos(phi) * l and the second eccentricity terms n2, n4.
void gauss_kruger_series(double X, double R, double t, double cp, double l, double m, double n2, double n4,
                         double* easting, double* northing) {
  // The northing takes even powers of m and the easting odd ones. A point on the central meridian
  // therefore has easting 0 and northing X, and points mirrored about it differ only in the sign
  // of the easting.
  const double t2 = t * t, t4 = t2 * t2;
  const double m2 = m * m, m3 = m2 * m, m4 = m2 * m2, m5 = m4 * m, m6 = m3 * m3;
  double n = X;
  n += R * t * m6 * (61 - 58 * t2 + t4) * (1.0 / 720.0);
  n += R * t * m4 * (5 - t2 + 9 * n2 + 4 * n4) * (1.0 / 24.0);
  n += R * t * m2 * (1.0 / 2.0);
  double e = R * m5 * (5 - 18 * t2 + t4 + 14 * n2 - 58 * t2 * n2) * (1.0 / 120.0);
  e += R * m3 * (1 - t2 + n2) * (1.0 / 6.0);
  e += R * cp * l;
  if (easting) *easting = e;
  if (northing) *northing = n;
}

}  // namespace

// Gives whole map units per metre, truncated: a table value of 4000 gives 131072 / 4000 = 32.
// Outside the table it returns 1 and leaves the outputs untouched.
int tmq_geo_LatScale(int32_t, int32_t y, int32_t* ux, int32_t* uy) {
  const int k = BandCentred(y);
  if (k < 0) return 1;
  if (ux) *ux = 131072 / kLatScale[k][0];
  if (uy) *uy = 131072 / kLatScale[k][1];
  return 0;
}

// Hands out the table values themselves, still scaled by 2^17. The row follows the other rounding
// rule, so at y = 1000000 it differs from the one the two neighbouring routines use.
int tmq_geo_LatScaleRaw(int32_t, int32_t y, int32_t* fx, int32_t* fy) {
  const int k = BandRaw(y);
  if (k < 0) return 1;
  if (fx) *fx = kLatScale[k][0];
  if (fy) *fy = kLatScale[k][1];
  return 0;
}

// Gives metres per map unit, the reciprocal sense of the integer version's units per metre.
int tmq_geo_LatScaleD(int32_t, int32_t y, double* mx, double* my) {
  const int k = BandCentred(y);
  if (k < 0) return 1;
  if (mx) *mx = kLatScale[k][0] / 131072.0;
  if (my) *my = kLatScale[k][1] / 131072.0;
  return 0;
}

// Latitudes within 90 degrees are at most 324000000 in size, so their sum fits 32 bits and the
// wrap doesn't show.
static int32_t MidWrap(int32_t a, int32_t b) {
  // 32-bit sum, arithmetic shift.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)) >> 1;
}

// One scale, taken at the middle latitude, serves the whole line, so exchanging the ends gives the
// same distance. The differences are formed in 64 bits because two 32-bit coordinates can lie
// further apart than 32 signed bits hold.
double tmq_geo_MapDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t ym = MidWrap(y1, y2);
  const int k = ClampBand(BandCentred(ym), ym);
  const double sx = kLatScale[k][0] / 131072.0, sy = kLatScale[k][1] / 131072.0;
  const double dx = static_cast<double>(static_cast<int64_t>(x1) - x2) * sx;
  const double dy = static_cast<double>(static_cast<int64_t>(y1) - y2) * sy;
  return std::sqrt(dy * dy + dx * dx);
}

int32_t tmq_geo_MapDistanceInt(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t ym = MidWrap(y1, y2);
  const int k = ClampBand(BandRaw(ym), ym);
  const uint64_t sx = static_cast<uint64_t>(kLatScale[k][0]), sy = static_cast<uint64_t>(kLatScale[k][1]);
  auto absdiff = [](int32_t a, int32_t b) -> uint64_t {
    return a > b ? static_cast<uint64_t>(static_cast<int64_t>(a) - b) : static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  };
  // Each leg is cut to whole metres before the root is taken.
  const uint32_t ex = static_cast<uint32_t>(absdiff(x1, x2) * sx / 131072);
  const uint32_t ey = static_cast<uint32_t>(absdiff(y1, y2) * sy / 131072);
  const uint32_t m = ex > ey ? ex : ey;
  // The shift brings both legs to at most 0x8000, so the sum of their squares fits 32 bits. Legs
  // of 300000 and 400000 take s = 4, become 18750 and 25000, and give 31250 << 4 = 500000. The
  // result is a multiple of 2^s.
  int s = 0;
  if (m > 0x40000000u) s = 20;
  else if (m > 0x2000000u) s = 15;
  else if (m > 0x100000u) s = 10;
  else if (m > 0x80000u) s = 5;
  else if (m > 0x40000u) s = 4;
  else if (m > 0x20000u) s = 3;
  else if (m > 0x8000u) s = 2;
  const uint32_t a = ex >> s, b = ey >> s;
  return static_cast<int32_t>(tmq_geo_RootU32(a * a + b * b) << s);
}

// Takes degrees. e2, ep2, c and the arc factors describe one ellipsoid (ep2 is e2 / (1 - e2)), so
// they can only change together. X is the arc from the equator along the meridian, R the radius of
// curvature across it.
void tmq_geo_GeoToPlane(double lon, double lat, double* easting, double* northing, double lon0) {
  const double e2 = 0.006694384999596808;
  const double ep2 = 0.0067395018194819035;
  const double c = 6399596.651988039;
  const double phi = lat * 0.017453292519944444;
  const double l = (lon - lon0) * 0.017453292519944447;
  const double t = std::tan(phi);
  const double cp = std::cos(phi);
  const double n2 = ep2 * cp * cp;
  const double n4 = n2 * n2;
  const double e4 = e2 * e2;
  const double R = c / std::sqrt(1.0 + n2);
  const double m = cp * l;
  const double X = 6335442.2752586715 * ((1.0050207887496976 + 0.703125 * e4) * phi -
                                          0.5 * (0.005020788749697606 + 0.9375 * e4) * std::sin(2 * phi) +
                                          0.25 * (0.234375 * e4) * std::sin(4 * phi));
  gauss_kruger_series(X, R, t, cp, l, m, n2, n4, easting, northing);
}

// The result is in metres. Taking the mean longitude as central meridian puts the ends at equal
// offsets to either side, where the series is most accurate.
double tmq_geo_UnitsToDegrees(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const double l1 = x1 * kDegPerUnit, p1 = y1 * kDegPerUnit;
  const double l2 = x2 * kDegPerUnit, p2 = y2 * kDegPerUnit;
  const double l0 = (l2 + l1) * 0.5;
  double e1, n1, e2, n2;
  tmq_geo_GeoToPlane(l1, p1, &e1, &n1, l0);
  tmq_geo_GeoToPlane(l2, p2, &e2, &n2, l0);
  const double dn = n2 - n1, de = e2 - e1;
  return std::sqrt(dn * dn + de * de);
}

// Takes radians, with l already measured from the central meridian, unlike the degree version,
// which subtracts lon0 itself. The arc factors are already multiplied out for this second
// ellipsoid.
void tmq_geo_GaussKrugerKras(double l, double phi, double* easting, double* northing) {
  const double ep2 = 0.0067385254146986;
  const double c = 6399698.9017828;
  const double t = std::tan(phi);
  const double cp = std::cos(phi);
  const double n2 = ep2 * cp * cp;
  const double n4 = n2 * n2;
  const double R = c / std::sqrt(1.0 + n2);
  const double m = cp * l;
  const double X = 6335552.7170003 *
                   (1.0050515675483 * phi - 0.0025310339959723 * std::sin(2 * phi) + 2.6251109193157e-06 * std::sin(4 * phi));
  gauss_kruger_series(X, R, t, cp, l, m, n2, n4, easting, northing);
}

// The factor k turns map units straight into radians. The distance is truncated to whole metres.
int32_t tmq_geo_MapDistanceKras(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const double k = 4.84813681109536e-09;
  const double l1 = x1 * k, p1 = y1 * k, l2 = x2 * k, p2 = y2 * k;
  const double l0 = (l2 + l1) * 0.5;
  double e1, n1, e2, n2;
  tmq_geo_GaussKrugerKras(l1 - l0, p1, &e1, &n1);
  tmq_geo_GaussKrugerKras(l2 - l0, p2, &e2, &n2);
  const double dn = n2 - n1, de = e2 - e1;
  return static_cast<int32_t>(std::sqrt(dn * dn + de * de));
}

// Each segment picks its own latitude row, so a long line follows the change of scale. Null or
// fewer than two points give 0.
double tmq_geo_PolylineLength(const TmqMapPoint* p, int32_t count) {
  if (!p || count < 2) return 0.0;
  double sum = 0.0;
  for (int32_t i = 1; i < count; ++i) sum += tmq_geo_MapDistance(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
  return sum;
}

// The central meridian changes with each segment, so an inner point is projected twice and the
// projections can't be reused.
double tmq_geo_PolylineLength2(const TmqMapPoint* p, int32_t count) {
  if (!p || count < 2) return 0.0;
  double sum = 0.0;
  for (int32_t i = 1; i < count; ++i) sum += tmq_geo_UnitsToDegrees(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
  return sum;
}

// Works on one axis per call: with x_req given, only a is used and y_req isn't written. Otherwise
// the answer is y from b, even when both pointers are null.
double tmq_geo_ProjectAxis(double a, double b, double* x_req, double* y_req) {
  const double lon = a * kDegPerUnit, lat = b * kDegPerUnit;
  if (x_req) {
    DegToWebMercator(lon, lat, x_req, nullptr);
    return *x_req;
  }
  double y = 0.0;
  DegToWebMercator(lon, lat, nullptr, &y);
  if (y_req) *y_req = y;
  return y;
}

// Answers the enclosed area in square metres of the Mercator plane, by summing trapezoids under
// the edges. No edge from the last point back to the first is added, so the ring must repeat its
// first point at the end. The absolute value makes the direction of travel irrelevant.
double tmq_geo_SimplifyPolyline(const TmqMapPoint* p, int32_t count) {
  if (!p || count < 3) return 0.0;
  double s = 0.0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    double px0, px1, qy0, qy1;
    tmq_geo_ProjectAxis(p[i].x, 0, &px0, nullptr);
    tmq_geo_ProjectAxis(p[i + 1].x, 0, &px1, nullptr);
    tmq_geo_ProjectAxis(0, p[i].y, nullptr, &qy0);
    tmq_geo_ProjectAxis(0, p[i + 1].y, nullptr, &qy1);
    s += (px1 - px0) * (qy0 + qy1);
  }
  return std::fabs(s * 0.5);
}
