// Metre scale, map distances and Gauss-Krueger projections, checked against
// the documented rows and against GeographicLib's geodesics.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "util/geodesy.h"
#include "util/geometry.h"

#ifdef NAVI_HAVE_GEOGRAPHICLIB
#include <GeographicLib/Geodesic.hpp>
#endif

namespace {

constexpr int32_t kDeg = 3600000;

TEST(Geodesy, LatScaleRows) {
  int32_t ux = 0, uy = 0;
  ASSERT_EQ(0, tmq_geo_LatScale(0, 0, &ux, &uy));
  EXPECT_EQ(32, ux);
  EXPECT_EQ(32, uy);
  ASSERT_EQ(0, tmq_geo_LatScale(0, 144000000, &ux, &uy));
  EXPECT_EQ(42, ux);
  EXPECT_EQ(32, uy);
  ux = uy = -7;
  EXPECT_EQ(1, tmq_geo_LatScale(0, -2700000, &ux, &uy));
  EXPECT_EQ(1, tmq_geo_LatScale(0, 324900000, &ux, &uy));
  EXPECT_EQ(-7, ux);  // untouched
  int32_t fx, fy;
  struct Row {
    int lat;
    int32_t x, y;
  } rows[] = {{0, 4053, 4026},  {18, 3856, 4030}, {20, 3810, 4031}, {30, 3512, 4036}, {35, 3323, 4039},
              {40, 3108, 4043}, {45, 2870, 4046}, {50, 2610, 4050}, {53, 2444, 4052}, {60, 2031, 4056},
              {70, 1389, 4062}, {80, 705, 4065},  {85, 353, 4066},  {90, 1, 4067}};
  for (const Row& r : rows) {
    ASSERT_EQ(0, tmq_geo_LatScaleRaw(0, r.lat * kDeg, &fx, &fy)) << r.lat;
    EXPECT_EQ(r.x, fx) << r.lat;
    EXPECT_EQ(r.y, fy) << r.lat;
  }
  // Band edges: -2,699,999 uses row 0, 324,899,999 row 180.
  double mx, my;
  ASSERT_EQ(0, tmq_geo_LatScaleD(0, -2699999, &mx, &my));
  EXPECT_DOUBLE_EQ(4053 / 131072.0, mx);
  ASSERT_EQ(0, tmq_geo_LatScaleD(0, 324899999, &mx, &my));
  EXPECT_DOUBLE_EQ(1 / 131072.0, mx);
  EXPECT_DOUBLE_EQ(4067 / 131072.0, my);
  // The raw rule: no quarter-degree offset for y > 0.
  ASSERT_EQ(0, tmq_geo_LatScaleRaw(0, 1799999, &fx, &fy));
  EXPECT_EQ(4053, fx);
  ASSERT_EQ(0, tmq_geo_LatScaleRaw(0, -1000, &fx, &fy));
  EXPECT_EQ(4053, fx);
  EXPECT_EQ(1, tmq_geo_LatScaleRaw(0, 181 * 1800000, &fx, &fy));
}

TEST(Geodesy, LatScaleXFactorsFollowTheRule) {
  // Every x factor lies within 1.5 of R(phi) cos(phi) on WGS-84.
  const double a = 6378137.0, e2 = 0.00669438;
  for (int k = 0; k < 180; ++k) {
    const double phi = k * 0.5 * M_PI / 180.0;
    const double R = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    const double rule = R * std::cos(phi) * M_PI / 180.0 / 3600000.0 * 131072.0;
    int32_t fx, fy;
    ASSERT_EQ(0, tmq_geo_LatScaleRaw(0, k * 1800000, &fx, &fy));
    EXPECT_NEAR(rule, fx, 1.5) << k;
  }
}

TEST(Geodesy, MapDistanceDocumentedValues) {
  EXPECT_EQ(0.0, tmq_geo_MapDistance(5, 5, 5, 5));
  EXPECT_NEAR(111318.97, tmq_geo_MapDistance(0, 0, kDeg, 0), 0.01);
  EXPECT_NEAR(110577.39, tmq_geo_MapDistance(0, 0, 0, kDeg), 0.01);
  EXPECT_EQ(110576, tmq_geo_MapDistanceInt(0, 0, 0, kDeg));
  EXPECT_EQ(0, tmq_geo_MapDistanceInt(3, 3, 3, 3));
  // Symmetric in its arguments.
  EXPECT_EQ(tmq_geo_MapDistance(1000, 2000, -5000, 90000), tmq_geo_MapDistance(-5000, 90000, 1000, 2000));
  // Outside the table the nearest row measures (callers stay inside it).
  EXPECT_GT(tmq_geo_MapDistance(0, 330000000, 1000, 330000000), 0.0);
}

TEST(Geodesy, IntegerDistanceAgreesWithDoubleForm) {
  std::mt19937 rng(4711);
  std::uniform_int_distribution<int32_t> lat(0, 70 * kDeg), off(-3 * kDeg, 3 * kDeg);
  for (int i = 0; i < 2000; ++i) {
    const int32_t x1 = 114 * kDeg, y1 = lat(rng);
    const int32_t x2 = x1 + off(rng) / (1 + i % 50), y2 = y1 + off(rng) / (1 + i % 50);
    const double d = tmq_geo_MapDistance(x1, y1, x2, y2);
    const int32_t di = tmq_geo_MapDistanceInt(x1, y1, x2, y2);
    // Band rules differ by a quarter degree: allow the scale step plus the
    // dropped low bits.
    const double lat = std::fabs((y1 + y2) * 0.5 / kDeg);
    EXPECT_NEAR(d, di, d * (std::tan((lat + 0.5) * M_PI / 180.0) * 0.0092 + 0.001) + 20) << x1 << "," << y1 << " " << x2 << "," << y2;
  }
}

TEST(Geodesy, GaussKruegerProperties) {
  double e, n;
  tmq_geo_GeoToPlane(114.0, 0.0, &e, &n, 114.0);
  EXPECT_NEAR(0.0, e, 1e-9);
  EXPECT_NEAR(0.0, n, 1e-9);
  tmq_geo_GeoToPlane(114.0, 22.4, &e, &n, 114.0);
  EXPECT_NEAR(0.0, e, 1e-9);
  EXPECT_GT(n, 2400000.0);
  double ek, nk;
  tmq_geo_GaussKrugerKras(0.0, 0.0, &ek, &nk);
  EXPECT_NEAR(0.0, nk, 1e-6);
  EXPECT_EQ(0, tmq_geo_MapDistanceKras(1000, 1000, 1000, 1000));
}

TEST(Geodesy, PolylineLengthAndArea) {
  const TmqMapPoint one[1] = {{0, 0}};
  EXPECT_EQ(0.0, tmq_geo_PolylineLength(one, 1));
  EXPECT_EQ(0.0, tmq_geo_PolylineLength2(one, 1));
  const TmqMapPoint line[3] = {{0, 0}, {kDeg, 0}, {kDeg, kDeg}};
  EXPECT_NEAR(tmq_geo_MapDistance(0, 0, kDeg, 0) + tmq_geo_MapDistance(kDeg, 0, kDeg, kDeg),
              tmq_geo_PolylineLength(line, 3), 1e-6);
  const TmqMapPoint tri[4] = {{0, 0}, {kDeg, 0}, {0, kDeg}, {0, 0}};
  const TmqMapPoint rev[4] = {{0, 0}, {0, kDeg}, {kDeg, 0}, {0, 0}};
  const double area = tmq_geo_SimplifyPolyline(tri, 4);
  EXPECT_GT(area, 0.0);
  EXPECT_DOUBLE_EQ(area, tmq_geo_SimplifyPolyline(rev, 4));
  // Half of a one-degree square in web-Mercator metres.
  EXPECT_NEAR(0.5 * 111319.49 * 111325.14, area, 0.5 * 111319.49 * 111325.14 * 0.001);
  EXPECT_EQ(0.0, tmq_geo_SimplifyPolyline(nullptr, 4));
  EXPECT_EQ(0.0, tmq_geo_SimplifyPolyline(tri, 2));
}

#ifdef NAVI_HAVE_GEOGRAPHICLIB

// The planar distance at the midpoint's latitude: its error grows with the
// quarter-degree band (the cosine changes by tan(phi) x 0.0044 across it) and
// with the x factors' tolerance of 1.5 / 131072 per unit.
double MapDistanceTolerance(double lat_deg, double metres) {
  const double band = std::tan(std::fabs(lat_deg) * M_PI / 180.0) * 0.0044;
  return metres * (band + 0.0015) + 0.05;
}

TEST(GeodesyReference, DistancesAgreeWithGeographicLib) {
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  std::mt19937 rng(20260101);
  std::uniform_real_distribution<double> lat(0.0, 70.0), lon(70.0, 140.0), step(-0.2, 0.2);
  for (int i = 0; i < 3000; ++i) {
    const double lat1 = lat(rng), lon1 = lon(rng);
    const double lat2 = lat1 + step(rng) / (1 + i % 20), lon2 = lon1 + step(rng) / (1 + i % 20);
    const int32_t x1 = static_cast<int32_t>(std::lround(lon1 * kDeg)), y1 = static_cast<int32_t>(std::lround(lat1 * kDeg));
    const int32_t x2 = static_cast<int32_t>(std::lround(lon2 * kDeg)), y2 = static_cast<int32_t>(std::lround(lat2 * kDeg));
    double s12, azi1, azi2;
    g.Inverse(y1 / double(kDeg), x1 / double(kDeg), y2 / double(kDeg), x2 / double(kDeg), s12, azi1, azi2);
    const double mid = 0.5 * (lat1 + lat2);
    EXPECT_NEAR(s12, tmq_geo_MapDistance(x1, y1, x2, y2), MapDistanceTolerance(mid, s12)) << i;
    // The integer form's band starts at its row: up to half a degree away.
    const double int_tol = s12 * (std::tan((mid + 0.5) * M_PI / 180.0) * 0.0088 + 0.0015) + 4;
    EXPECT_NEAR(s12, tmq_geo_MapDistanceInt(x1, y1, x2, y2), int_tol) << i;
    // The Gauss-Krueger form is exact to the ellipsoid (IAG-75 is 3 m larger
    // than WGS-84) within the projection's few parts per million here.
    EXPECT_NEAR(s12, tmq_geo_UnitsToDegrees(x1, y1, x2, y2), s12 * 2e-5 + 0.01) << i;
    // Krasovsky (a = 6,378,245 m, 108 m larger): its unit is 4.848e-9 rad,
    // one thousandth of an arc-second, as the map units.
    EXPECT_NEAR(s12, tmq_geo_MapDistanceKras(x1, y1, x2, y2), s12 * 3e-5 + 1.0) << i;
  }
}

TEST(GeodesyReference, CentralMeridianNorthingIsTheMeridianArc) {
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  for (double lat : {1.0, 22.4, 43.7, 60.0}) {
    double e, n, s12;
    tmq_geo_GeoToPlane(114.0, lat, &e, &n, 114.0);
    g.Inverse(0.0, 114.0, lat, 114.0, s12);
    EXPECT_NEAR(0.0, e, 1e-9);
    // IAG-75 is 3 m larger than WGS-84 in its equatorial radius.
    EXPECT_NEAR(s12, n, s12 * 1e-6 + 0.5) << lat;
  }
}

TEST(GeodesyReference, BearingOfMetreVectorsAgreesWithGeodesicAzimuth) {
  const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> lat(5.0, 60.0), lon(70.0, 140.0), step(-0.02, 0.02);
  for (int i = 0; i < 2000; ++i) {
    const double lat1 = lat(rng), lon1 = lon(rng), lat2 = lat1 + step(rng), lon2 = lon1 + step(rng);
    const int32_t x1 = int32_t(lon1 * kDeg), y1 = int32_t(lat1 * kDeg), x2 = int32_t(lon2 * kDeg), y2 = int32_t(lat2 * kDeg);
    double s12, azi1, azi2;
    g.Inverse(y1 / double(kDeg), x1 / double(kDeg), y2 / double(kDeg), x2 / double(kDeg), s12, azi1, azi2);
    if (s12 < 50.0) continue;
    double mx, my;
    ASSERT_EQ(0, tmq_geo_LatScaleD(0, (y1 + y2) / 2, &mx, &my));
    // Centimetres east and north.
    const int32_t dx = int32_t((x2 - x1) * mx * 100.0), dy = int32_t((y2 - y1) * my * 100.0);
    const int32_t b = tmq_geo_Bearing(dx, dy) % 360;
    double diff = std::fabs(b - std::fmod(azi1 + 360.0, 360.0));
    if (diff > 180) diff = 360 - diff;
    // Whole degrees, the truncating table search and the band's scale.
    EXPECT_LT(diff, 1.6) << i << " " << b << " " << azi1;
  }
}

#endif

}  // namespace
