// Integer planar geometry: rectangle tests, trigonometry tables, bearings,
// roots, distances and rotation.
#include <gtest/gtest.h>

#include <cmath>

#include "util/geometry.h"

namespace {

// Touching counts as overlap: a and corner share just the point (10, 10), while apart starts one
// unit past a's right side. TmqMapRect lists xmin, ymin, xmax, ymax, so inner touches three sides
// of a and still lies in it.
TEST(Geometry, RectangleTestsIncludeBorders) {
  EXPECT_EQ(1, tmq_geo_PointInRect(0, 5, 0, 0, 10, 10));
  EXPECT_EQ(1, tmq_geo_PointInRect(10, 10, 0, 0, 10, 10));
  EXPECT_EQ(0, tmq_geo_PointInRect(11, 5, 0, 0, 10, 10));
  EXPECT_EQ(0, tmq_geo_PointStrictlyInRect(0, 5, 0, 0, 10, 10));
  EXPECT_EQ(0, tmq_geo_PointStrictlyInRect(10, 5, 0, 0, 10, 10));
  EXPECT_EQ(1, tmq_geo_PointStrictlyInRect(5, 5, 0, 0, 10, 10));
  const TmqMapRect a{0, 0, 10, 10};
  const TmqMapRect edge{10, 0, 20, 10}, corner{10, 10, 20, 20}, apart{11, 0, 20, 10};
  EXPECT_EQ(1, tmq_geo_RectsOverlap(&a, &edge));
  EXPECT_EQ(1, tmq_geo_RectsOverlap(&a, &corner));
  EXPECT_EQ(0, tmq_geo_RectsOverlap(&a, &apart));
  const TmqMapRect inner{0, 0, 10, 5};
  EXPECT_EQ(1, tmq_geo_RectInRect(&inner, &a));
  EXPECT_EQ(0, tmq_geo_RectInRect(&edge, &a));
  const TmqMapPoint p{10, 0};
  EXPECT_EQ(1, tmq_geo_PointInRectRec(&p, &a));
}

TEST(Geometry, TablesHoldTheExactTruncatedValues) {
  // Negative values are cut toward zero, not down: cos 150 is -886.8 in these units and reads
  // -886. Angles outside 0 to 360 wrap, so -90 reads as 270 and 720 as 0.
  struct Case {
    int angle;
    int32_t sin, cos;
  } cases[] = {{0, 0, 1024},    {1, 17, 1023},     {30, 512, 886},   {45, 724, 724}, {60, 886, 512},
               {90, 1024, 0},   {180, 0, -1024},   {270, -1024, 0},  {360, 0, 1024}, {-90, -1024, 0},
               {-30, -512, 886}, {150, 512, -886}, {210, -512, -886}, {330, -512, 886}, {720, 0, 1024}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.sin, tmq_geo_SinDeg(c.angle)) << c.angle;
    EXPECT_EQ(c.cos, tmq_geo_CosDeg(c.angle)) << c.angle;
  }
  EXPECT_EQ(0, tmq_geo_TanDeg(0));
  EXPECT_EQ(17, tmq_geo_TanDeg(1));
  EXPECT_EQ(1024, tmq_geo_TanDeg(45));
  EXPECT_EQ(29323, tmq_geo_TanDeg(88));
  EXPECT_EQ(58664, tmq_geo_TanDeg(89));
  EXPECT_EQ(kTmqTan90, tmq_geo_TanDeg(90));
  // Every entry is the truncation of the exact value (never one above it).
  for (int d = 0; d <= 90; ++d) {
    const double exact = std::sin(d * M_PI / 180.0) * 1024.0;
    // The slack is for the double side: std::sin of 30 degrees comes out a hair below 0.5, so
    // exact is just under 512 while the table holds 512.
    EXPECT_LE(tmq_geo_SinDeg(d), exact + 1e-6) << d;
    EXPECT_GT(tmq_geo_SinDeg(d) + 1, exact - 1e-6) << d;
  }
  for (int d = 0; d < 90; ++d) {
    const double exact = std::tan(d * M_PI / 180.0) * 1024.0;
    EXPECT_LE(tmq_geo_TanDeg(d), exact + 1e-6) << d;
    EXPECT_GT(tmq_geo_TanDeg(d) + 1, exact - 1e-6) << d;
  }
}

TEST(Geometry, BearingEdgeCases) {
  // Bearings run clockwise from north, with dy pointing north: (3, -4) lies 36.87 degrees off
  // south and gives 180 - 36 = 144. Just west of north gives 360 but due north gives 0, so reduce
  // modulo 360 before comparing. The zero vector reads as west, 270. The jump from 88 to 90 lies
  // at tan 89 = 58664: 57 x 1024 = 58368 stays below it, 58 x 1024 = 59392 passes it.
  struct Case {
    int32_t dx, dy, bearing;
  } cases[] = {{1, 0, 90},      {0, 0, 270},   {-1, 0, 270},    {0, -5, 180},   {0, 5, 0},
               {200, 200, 45},  {-200, 200, 315}, {-1, 1000, 360}, {57, 1, 88},  {58, 1, 90},
               {3, -4, 144},    {-3, -4, 216}, {1000, 1, 90},   {4, 3, 53}};
  for (const Case& c : cases) EXPECT_EQ(c.bearing, tmq_geo_Bearing(c.dx, c.dy)) << c.dx << "," << c.dy;
}

TEST(Geometry, BearingOfLongMapVectorsDoesNotOverflow) {
  // 3,000,000 x 1024 passes 32 bits; the bearing must still be about 37 degrees.
  EXPECT_EQ(36, tmq_geo_Bearing(3000000, 4000000));
  EXPECT_EQ(180 - 36, tmq_geo_Bearing(3000000, -4000000));
  // INT32_MIN has no positive 32-bit counterpart, so its magnitude needs a wider type.
  EXPECT_EQ(270, tmq_geo_Bearing(INT32_MIN, 0));
  EXPECT_EQ(90, tmq_geo_Bearing(INT32_MAX, 1));
}

TEST(Geometry, AtanOfRatio) {
  EXPECT_EQ(45, tmq_geo_AtanDeg(0, 0));
  EXPECT_EQ(45, tmq_geo_AtanDeg(100, 100));
  EXPECT_EQ(90, tmq_geo_AtanDeg(3, 1));
  // The second argument is divided by the first: 3000 x 1024 / 4000 = 768 lies between tan 36
  // (743) and tan 37 (771), which gives 36.
  EXPECT_EQ(36, tmq_geo_AtanDeg(4000, 3000));
  EXPECT_EQ(0, tmq_geo_AtanDeg(1000, 1));
  EXPECT_EQ(90, tmq_geo_AtanDeg(10, 600));  // q = 61440 >= tan 89
  EXPECT_EQ(90, tmq_geo_AtanDeg(10, -5));   // negative ratio
  EXPECT_EQ(45, tmq_geo_AtanDeg(4000000, 4000001));
}

TEST(Geometry, IntegerSquareRoot) {
  // The result is not a plain floor: one below a square gives that square's root, as 15 gives 4
  // and 24 gives 5. Negative input gives 0.
  struct Case {
    int32_t v, root;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {15, 4}, {16, 4}, {24, 5}, {2147483647, 46340}};
  for (const Case& c : cases) EXPECT_EQ(c.root, tmq_geo_ISqrt(c.v)) << c.v;
  for (int32_t k = 2; k < 46000; k += 97) {
    EXPECT_EQ(k, tmq_geo_ISqrt(k * k - 1)) << k;
    EXPECT_EQ(k, tmq_geo_ISqrt(k * k)) << k;
  }
}

TEST(Geometry, PlanarDistance) {
  EXPECT_EQ(5, tmq_geo_Distance(0, 0, 3, 4));
  EXPECT_EQ(46340, tmq_geo_Distance(0, 0, 32768, 32768));
  EXPECT_EQ(0, tmq_geo_Distance(7, 7, 7, 7));
  // Extreme coordinates stay finite and close to the true length.
  EXPECT_EQ(2146435072, tmq_geo_Distance(0, 0, INT32_MAX, 0));  // 2047 << 20
  EXPECT_NEAR(tmq_geo_Distance(-1000000000, 0, 0, 1000000000), std::sqrt(2.0) * 1e9, 1e9 * 0.001);
  // i is 64-bit because the step after the last tested value, 1,743,392,197, passes 5 billion.
  for (int64_t i = 1; i < 2000000000; i = i * 3 + 7) {
    const int32_t v = static_cast<int32_t>(i);
    const double exact = std::hypot(double(v), double(v / 2));
    EXPECT_NEAR(tmq_geo_Distance(0, 0, v, v / 2), exact, exact * 0.002 + 2) << i;
  }
  EXPECT_DOUBLE_EQ(5.0, tmq_geo_DistanceD(1, 1, 4, 5));
  // std::atan2 would give about 2.356 here; two arguments this close to zero give 0 instead.
  EXPECT_EQ(0.0, tmq_geo_Atan2D(0.00005, -0.00005));
  EXPECT_DOUBLE_EQ(std::atan2(1.0, 1.0), tmq_geo_Atan2D(1.0, 1.0));
}

TEST(Geometry, RotationTurnsCounterClockwise) {
  int32_t x, y;
  tmq_geo_RotatePoint(0, 0, tmq_geo_SinDeg(90), tmq_geo_CosDeg(90), 0, 1024, 1000, 0, &x, &y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(1000, y);
  tmq_geo_RotatePoint(100, 100, tmq_geo_SinDeg(180), tmq_geo_CosDeg(180), 0, 1024, 200, 100, &x, &y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(100, y);
  // Long differences take the shifted product path and stay within 32 bits.
  tmq_geo_RotatePoint(0, 0, tmq_geo_SinDeg(90), tmq_geo_CosDeg(90), 0, 1024, 400000000, 0, &x, &y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(400000000, y);
  TmqMapRect r{-10, -5, 10, 5};
  const TmqMapPoint c{0, 0};
  // A quarter turn maps (x, y) to (-y, x), so corner (-10, -5) lands on (5, -10): the limits must
  // be put in order again to keep xmin below xmax.
  tmq_geo_RotateRect(90, &c, &r);
  EXPECT_EQ(-5, r.xmin);
  EXPECT_EQ(5, r.xmax);
  EXPECT_EQ(-10, r.ymin);
  EXPECT_EQ(10, r.ymax);
}

TEST(Geometry, UnitsAndBytes) {
  EXPECT_DOUBLE_EQ(196.8503937007874, tmq_geo_LengthFactor(5, 2));
  EXPECT_DOUBLE_EQ(1.0, tmq_geo_LengthFactor(5, 99));
  EXPECT_DOUBLE_EQ(1.0, tmq_geo_LengthFactor(5, 0));
  EXPECT_DOUBLE_EQ(0.001, tmq_geo_LengthFactor(0, 7));
  EXPECT_DOUBLE_EQ(3.280839895013123, tmq_geo_LengthFactor(0, 6));
  double px, py;
  tmq_geo_PixelPitch(800, 480, 8, 5, &px, &py);
  EXPECT_DOUBLE_EQ(8 * 0.0254 / 800, px);
  EXPECT_DOUBLE_EQ(5 * 0.0254 / 480, py);
  unsigned char b2[2] = {1, 2}, b4[4] = {1, 2, 3, 4};
  tmq_util_Swap16(b2);
  tmq_util_Swap32(b4);
  EXPECT_EQ(2, b2[0]);
  EXPECT_EQ(1, b2[1]);
  EXPECT_EQ(4, b4[0]);
  EXPECT_EQ(3, b4[1]);
  EXPECT_EQ(2, b4[2]);
  EXPECT_EQ(1, b4[3]);
  EXPECT_EQ(1, tmq_util_ReturnOne(1, 2, 3));
}

}  // namespace

namespace {

// The root iteration as written: c' = (c + v / c) / 2 from c = v until the
// first iterate that does not decrease.
uint32_t WalkedRoot(uint32_t v) {
  if (v == 0) return 0;
  // 64 bits, because the first c + v / c is 2^32 for v = 0xFFFFFFFF.
  uint64_t c = v;
  for (;;) {
    const uint64_t n = (c + v / c) / 2;
    // n is returned, not c: for v = 3 the iterates run 3, 2, 1 and then 2, which is the answer.
    if (n >= c) return uint32_t(n);
    c = n;
  }
}

TEST(Geometry, RootEqualsTheWalkedIteration) {
  for (uint32_t v = 0; v < 2000000; ++v) ASSERT_EQ(WalkedRoot(v), tmq_geo_RootU32(v)) << v;
  for (uint64_t v = 0xFFFFFFFFull; v > 0xFFFFFFFFull - 100000; --v)
    ASSERT_EQ(WalkedRoot(uint32_t(v)), tmq_geo_RootU32(uint32_t(v))) << v;
  // The answer steps up at k * k - 1, as from 2 for v = 7 to 3 for v = 8, so both sides of each
  // square are compared. The largest value, 65535 squared plus 1, still fits 32 bits.
  for (uint64_t k = 2; k < 65536; ++k) {
    const uint32_t sq = uint32_t(k * k);
    for (uint32_t v : {sq - 1, sq, sq + 1}) ASSERT_EQ(WalkedRoot(v), tmq_geo_RootU32(v)) << v;
  }
}

}  // namespace
