// RGB565 scaling and banded shading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "hml/hml.h"

namespace {

// The channels must already fit their 5, 6 and 5 bits: nothing is masked, so a larger value would
// spill into its neighbour. Rgb(31, 0, 31) gives 0xF81F.
uint16_t Rgb(int r5, int g6, int b5) { return uint16_t(r5 << 11 | g6 << 5 | b5); }
int R(uint16_t p) { return p >> 11; }
int G(uint16_t p) { return (p >> 5) & 63; }
int B(uint16_t p) { return p & 31; }

// Red grows with x, blue with y.
std::vector<uint16_t> Ramp(int w, int h) {
  // Both sides must be at least 2, because the steps below divide by w - 1 and h - 1. With w =
  // 800, x = 25 still gives red 0 (775 / 799), x = 26 gives 1 and x = 799 gives 31.
  std::vector<uint16_t> v(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y * w + x)] = Rgb(x * 31 / (w - 1), 17, y * 31 / (h - 1));
  return v;
}

}  // namespace

TEST(HmlScale, OddSourcesAreRefusedUntouched) {
  std::vector<uint16_t> src(101 * 50, 0x1234), dst(40 * 40, 0xBEEF);
  EXPECT_EQ(tmq_hml_ScaleImage565(src.data(), 101, 50, dst.data(), 40, 40, -1), 1003);
  EXPECT_EQ(tmq_hml_ScaleImage565(src.data(), 100, 51, dst.data(), 40, 40, -1), 1003);
  for (uint16_t p : dst) ASSERT_EQ(p, 0xBEEF);
}

TEST(HmlScale, ExactHalfIsTheRoundedTwoByTwoAverage) {
  std::vector<uint16_t> src(800 * 480);
  unsigned seed = 7;
  // Unsigned arithmetic wraps, and the fixed seed gives the same noise in each run. The upper 16
  // bits are taken because the low bits of such a generator repeat after few steps.
  for (auto& p : src) p = uint16_t((seed = seed * 1103515245u + 12345u) >> 16);
  std::vector<uint16_t> dst(400 * 240);
  ASSERT_EQ(tmq_hml_ScaleImage565(src.data(), 800, 480, dst.data(), 400, 240, -1), 0);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 400; ++x) {
      const uint16_t a = src[size_t(2 * y * 800 + 2 * x)], b = src[size_t(2 * y * 800 + 2 * x + 1)];
      const uint16_t c = src[size_t((2 * y + 1) * 800 + 2 * x)], d = src[size_t((2 * y + 1) * 800 + 2 * x + 1)];
      // Adding 1, not 2, before the shift sends an exact half down: channel values 1, 1, 0, 0 sum
      // to 2 and give 3 >> 2 = 0, while a sum of 3 gives 1.
      const uint16_t want = Rgb((R(a) + R(b) + R(c) + R(d) + 1) >> 2, (G(a) + G(b) + G(c) + G(d) + 1) >> 2,
                                (B(a) + B(b) + B(c) + B(d) + 1) >> 2);
      ASSERT_EQ(dst[size_t(y * 400 + x)], want) << x << "," << y;
    }
}

TEST(HmlScale, BilinearWeightsAreExact) {
  // 2 x 2 to 3 x 3: steps of 21846, weights 0, 85 and 170 of 256.
  const uint16_t src[4] = {0, Rgb(31, 0, 0), 0, Rgb(31, 0, 0)};
  uint16_t dst[9];
  ASSERT_EQ(tmq_hml_ScaleImage565(src, 2, 2, dst, 3, 3, -1), 0);
  // Both source rows are equal, so whatever the row weights are, the three output rows must hold
  // the same values.
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(dst[y * 3 + 0], 0);
    EXPECT_EQ(dst[y * 3 + 1], Rgb(10, 0, 0));  // (248 x 85 x 256 + 0x7FFF) >> 16 = 82
    EXPECT_EQ(dst[y * 3 + 2], Rgb(20, 0, 0));  // (248 x 170 x 256 + 0x7FFF) >> 16 = 165
  }
}

TEST(HmlScale, AspectIsKeptAndTheMiddleShown) {
  // 800 x 480 to 200 x 200: halved to 400 x 240, interpolated to 333 x 200,
  // columns 66 .. 265 shown.
  const std::vector<uint16_t> src = Ramp(800, 480);
  std::vector<uint16_t> dst(200 * 200);
  ASSERT_EQ(tmq_hml_ScaleImage565(src.data(), 800, 480, dst.data(), 200, 200, -1), 0);
  for (int x : {0, 100, 199}) {
    // Walks back from target to source: column 66 + x of the 333 wide picture, then of the 400
    // wide half, then doubled. For x = 100 that is 166, 198.9 and 397.8, so red should be near
    // 15.4.
    const double half_col = (66 + x) * (399.0 / 333.0);
    EXPECT_NEAR(R(dst[size_t(100 * 200 + x)]), (2 * half_col) * 31 / 799, 1.0) << x;
  }
  // 100 x 100 to 200 x 100: interpolated to 200 x 200, rows 50 .. 149 shown.
  const std::vector<uint16_t> sq = Ramp(100, 100);
  std::vector<uint16_t> wide(200 * 100);
  ASSERT_EQ(tmq_hml_ScaleImage565(sq.data(), 100, 100, wide.data(), 200, 100, -1), 0);
  for (int y : {0, 50, 99}) EXPECT_NEAR(B(wide[size_t(y * 200 + 10)]), (50 + y) / 2.0 * 31 / 99, 1.5) << y;
  // Same width, more rows: the middle rows are copied.
  std::vector<uint16_t> tall = Ramp(40, 100), mid(40 * 20);
  ASSERT_EQ(tmq_hml_ScaleImage565(tall.data(), 40, 100, mid.data(), 40, 20, -1), 0);
  // 100 - 20 rows are surplus, so 40 are skipped above, and each is 40 pixels wide.
  EXPECT_EQ(mid[0], tall[size_t(40 * 40)]);
}

TEST(HmlScale, ColourKeyLeavesTargetPixels) {
  std::vector<uint16_t> src(40 * 20, Rgb(1, 2, 3));
  src[5] = Rgb(31, 0, 31);  // magenta 0xFF00FF is the key
  std::vector<uint16_t> dst(40 * 20, 0x0FF0);
  ASSERT_EQ(tmq_hml_ScaleImage565(src.data(), 40, 20, dst.data(), 40, 20, 0xFF00FF), 0);
  EXPECT_EQ(dst[5], 0x0FF0);
  EXPECT_EQ(dst[6], Rgb(1, 2, 3));
  // The key is given as 24-bit RGB and compared as a 565 pixel; -1, which stands for no key, must
  // come through unchanged.
  EXPECT_EQ(tmq_hml_NarrowKey(0xFF00FF), Rgb(31, 0, 31));
  EXPECT_EQ(tmq_hml_NarrowKey(-1), -1);
}

TEST(HmlScale, ResampleStretchesEveryWay) {
  struct Case {
    int w, h, c, d;
  } cases[] = {{100, 60, 150, 90}, {100, 120, 80, 50}, {200, 60, 90, 50}, {400, 240, 100, 60}, {64, 64, 64, 64}};
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h << " -> " << k.c << "x" << k.d);
    // A flat picture shows up weights that do not add up to one, since the colour would then
    // shift.
    std::vector<uint16_t> flat(size_t(k.w * k.h), Rgb(9, 40, 22)), out(size_t(k.c * k.d), 0);
    tmq_hml_ResampleImage565(flat.data(), k.w, k.h, out.data(), k.c, k.d);
    for (uint16_t p : out) ASSERT_EQ(p, Rgb(9, 40, 22));
    const std::vector<uint16_t> ramp = Ramp(k.w, k.h);
    tmq_hml_ResampleImage565(ramp.data(), k.w, k.h, out.data(), k.c, k.d);
    EXPECT_LE(R(out[0]), 1);
    EXPECT_GE(R(out[size_t(k.c - 1)]), 29);
    EXPECT_GE(B(out[size_t((k.d - 1) * k.c)]), 29);
  }
}

TEST(HmlScale, FilterDarkensInBands) {
  std::vector<uint16_t> small(20 * 9, 0xFFFF);
  EXPECT_EQ(tmq_hml_FilterImage(small.data(), 20, 9, 480, 60, 230, 80, 35, 0), 1);
  for (uint16_t p : small) ASSERT_EQ(p, 0xFFFF);
  // The call claims 20 rows while the buffer holds 9, so the zero strength has to be refused
  // before a pixel is touched.
  EXPECT_EQ(tmq_hml_FilterImage(small.data(), 20, 20, 480, 60, 230, 0, 35, 0), 1);
  EXPECT_EQ(tmq_hml_FilterImage(nullptr, 20, 20, 480, 60, 230, 80, 35, 0), 1);

  std::vector<uint16_t> img(16 * 480, 0xFFFF);
  ASSERT_EQ(tmq_hml_FilterImage(img.data(), 16, 480, 480, 60, 230, 80, 35, 0), 0);
  // Top band, 80 % (alpha 204): 31 + (204 x -248 >> 11) = 6; 63 + (204 x -252 >> 10) = 12.
  EXPECT_EQ(img[0], Rgb(6, 12, 6));
  // Row 59 is the last of the top band and row 60 the first of the gradient, where the alpha is
  // still 204, so no step shows between them.
  EXPECT_EQ(img[size_t(59 * 16)], Rgb(6, 12, 6));
  EXPECT_EQ(img[size_t(60 * 16)], Rgb(6, 12, 6));
  // Middle of the band: alpha 204 + 85 x (89 - 204) / 170 = 147.
  EXPECT_EQ(R(img[size_t(145 * 16)]), 13);
  // Bottom band, 35 % (alpha 89) on widened channels: 248 -> 161, 252 -> 164.
  EXPECT_EQ(img[size_t(230 * 16)], Rgb(161 >> 3, 164 >> 2, 161 >> 3));
  EXPECT_EQ(img[size_t(479 * 16)], Rgb(20, 41, 20));
  // Toward a colour other than black.
  std::vector<uint16_t> black(16 * 16, 0);
  // Both strengths are 50 %, alpha 128, so the band a row falls in does not matter. Each channel
  // becomes 128 * 255 >> 8 = 127, which narrows to 15 and 31.
  ASSERT_EQ(tmq_hml_FilterImage(black.data(), 16, 16, 16, 0, 0, 50, 50, 0xFFFFFF), 0);
  EXPECT_EQ(black[0], Rgb((128 * 255) >> 8 >> 3, (128 * 255) >> 8 >> 2, (128 * 255) >> 8 >> 3));
}
