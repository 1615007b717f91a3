// Anti-aliased one-pixel lines and axis-aligned runs in all three depths, with a
// clip-equivalence check, a guard band, and Cairo as the reference for where the
// line's weight lies in each column.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "cairo_stroke.h"
#include "tile/raster/line_writers.h"
#include "tile/test_window.h"

namespace {

void Line(TestWindow& t, int bpp, TmqScreenPoint p0, TmqScreenPoint p1, int fraction, int slope, uint32_t colour) {
  uint8_t* px = t.win().pixelBuffer;
  if (bpp == 2) {
    tmq_tile_DrawLine16(t.renderer(), &p0, &p1, fraction, slope, static_cast<uint16_t>(colour), px, 0);
  } else if (bpp == 3) {
    const uint8_t c[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
    tmq_tile_DrawLine24(t.renderer(), &p0, &p1, fraction, slope, c, px, 0);
  } else {
    tmq_tile_DrawLine32(t.renderer(), &p0, &p1, fraction, slope, colour, px, 0);
  }
}

void DrawRun(TestWindow& t, int bpp, TmqScreenPoint p0, TmqScreenPoint p1, uint32_t colour) {
  uint8_t* px = t.win().pixelBuffer;
  if (bpp == 2) {
    tmq_tile_DrawLineRun16(t.renderer(), &p0, &p1, static_cast<uint16_t>(colour), px, 0);
  } else if (bpp == 3) {
    const uint8_t c[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
    tmq_tile_DrawLineRun24(t.renderer(), &p0, &p1, c, px, 0);
  } else {
    tmq_tile_DrawLineRun32(t.renderer(), &p0, &p1, colour, px, 0);
  }
}

struct Depth {
  int bpp;
  uint32_t bg, colour;
};
const Depth kDepths[] = {{2, 0x0021, 0xF7DE}, {3, 0x050505, 0xC8C8C8}, {4, 0xFF050505u, 0xFFC8C8C8u}};

class LineTest : public ::testing::TestWithParam<Depth> {};

int CountChanged(TestWindow& t, uint32_t bg) {
  int n = 0;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) n += t.Get(x, y) != bg;
  return n;
}

TEST_P(LineTest, EndsAndRuns) {
  const Depth& d = GetParam();
  {
    TestWindow t(d.bpp, 32, 32, d.bg);
    Line(t, d.bpp, {5, 6}, {5, 6}, -1, 0, d.colour);
    EXPECT_EQ(t.Get(5, 6), d.colour);
    EXPECT_EQ(CountChanged(t, d.bg), 1);
  }
  {
    // A horizontal line with fraction -1 is a run with both ends.
    TestWindow t(d.bpp, 32, 32, d.bg);
    Line(t, d.bpp, {12, 4}, {3, 4}, -1, 0, d.colour);
    for (int x = 3; x <= 12; ++x) EXPECT_EQ(t.Get(x, 4), d.colour);
    EXPECT_EQ(CountChanged(t, d.bg), 10);
    // Vertical run.
    DrawRun(t, d.bpp, {20, 9}, {20, 2}, d.colour);
    for (int y = 2; y <= 9; ++y) EXPECT_EQ(t.Get(20, y), d.colour);
    EXPECT_EQ(CountChanged(t, d.bg), 18);
  }
  {
    // With a fraction of 0 the anti-aliased walk draws it: the pixel below takes weight 0
    // (its colour kept, its mark cleared, its depth written).
    TestWindow t(d.bpp, 32, 32, d.bg | 1u);
    t.win().depthFlags = kDepthWrite;
    t.RowDepthAt(4) = 40;
    Line(t, d.bpp, {3, 4}, {12, 4}, 0, 0, d.colour);
    for (int x = 3; x <= 12; ++x) {
      EXPECT_EQ(t.Get(x, 4), d.colour);
      EXPECT_EQ(t.Get(x, 5), d.bg & ~1u);
      EXPECT_EQ(t.Depth(x, 5), 40);
    }
    EXPECT_EQ(t.Get(2, 5), d.bg | 1u);
  }
}

TEST_P(LineTest, MajorAxisExtent) {
  const Depth& d = GetParam();
  TestWindow t(d.bpp, 32, 32, d.bg);
  Line(t, d.bpp, {0, 0}, {10, 3}, -1, 0, d.colour);  // x-major: columns 0..10
  for (int x = 0; x <= 10; ++x) {
    bool any = false;
    for (int y = 0; y < 32; ++y) any |= t.Get(x, y) != d.bg;
    EXPECT_TRUE(any) << x;
  }
  for (int y = 0; y < 32; ++y) EXPECT_EQ(t.Get(11, y), d.bg);
  TestWindow v(d.bpp, 32, 32, d.bg);
  Line(v, d.bpp, {3, 10}, {0, 0}, -1, 0, d.colour);  // y-major: rows 0..9, not 10
  for (int y = 0; y <= 9; ++y) {
    bool any = false;
    for (int x = 0; x < 32; ++x) any |= v.Get(x, y) != d.bg;
    EXPECT_TRUE(any) << y;
  }
  for (int x = 0; x < 32; ++x) EXPECT_EQ(v.Get(x, 10), d.bg);
}

TEST_P(LineTest, MixedOncePixelsAreLeftAlone) {
  const Depth& d = GetParam();
  TestWindow t(d.bpp, 32, 32, d.bg);
  t.SetUnderlay(d.bg);
  t.win().blendSource = 1;
  t.win().blendLevel = 128;
  t.win().depthFlags = kDepthBufferInUse;
  for (int x = 0; x < 32; ++x) {
    t.Depth(x, 8) = 7;
    t.Depth(x, 9) = 7;
  }
  Line(t, d.bpp, {0, 8}, {31, 8}, 0, 0, d.colour);
  DrawRun(t, d.bpp, {0, 9}, {31, 9}, d.colour);
  for (int x = 0; x < 32; ++x) {
    EXPECT_EQ(t.Get(x, 8), d.bg);
    EXPECT_EQ(t.Get(x, 9), d.bg);
    EXPECT_EQ(t.Depth(x, 8), 7);
  }
  // Elsewhere the pass mixes with the underlay and marks the depth.
  DrawRun(t, d.bpp, {0, 12}, {31, 12}, d.colour);
  EXPECT_EQ(t.Depth(4, 12) & 1, 1);
  EXPECT_NE(t.Get(4, 12), d.colour);
}

// A clipped line writes, inside the clip, exactly what the unclipped line writes
// there, and nothing outside it; lines from far outside the window cost no walk.
// A step whose second pixel is still inside the clip is drawn: strips drawn after
// a scroll must join the old image without a seam.
TEST_P(LineTest, ClippedLinesMatchTheUnclippedLineInsideTheClip) {
  const Depth& d = GetParam();
  std::mt19937 rng(static_cast<unsigned>(d.bpp) * 7);
  for (int n = 0; n < 300; ++n) {
    auto coord = [&](int span) { return static_cast<int32_t>(rng() % (2 * span)) - span / 2; };
    TmqScreenPoint p0{coord(128), coord(128)}, p1{coord(128), coord(128)};
    if (n % 10 == 0) {  // very long lines
      p0 = {-2000000000 + static_cast<int32_t>(rng() % 1000), static_cast<int32_t>(rng() % 64)};
      p1 = {2000000000, static_cast<int32_t>(rng() % 64)};
    }
    TestWindow full(d.bpp, 64, 64, d.bg), clipped(d.bpp, 64, 64, d.bg);
    clipped.win().drawClip = {17, 9, 44, 51};
    Line(full, d.bpp, p0, p1, -1, 0, d.colour);
    Line(clipped, d.bpp, p0, p1, -1, 0, d.colour);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        bool inside = x >= 17 && x <= 44 && y >= 9 && y <= 51;
        ASSERT_EQ(clipped.Get(x, y), inside ? full.Get(x, y) : d.bg)
            << "(" << p0.x << "," << p0.y << ")-(" << p1.x << "," << p1.y << ") at " << x << "," << y;
      }
    ASSERT_TRUE(clipped.GuardIntact());
    ASSERT_TRUE(full.GuardIntact());
  }
}

#ifdef NAVI_HAVE_CAIRO
// Cairo strokes the same one-pixel line (through the pixel centres, butt caps,
// anti-aliased). In every column away from the ends, the weighted row centroid of
// the two renderings agrees within 0.3 pixel and the total weight within 0.2.
TEST(LineWriters, WeightLiesWhereCairoPutsIt) {
  const int kW = 96, kH = 96;
  std::mt19937 rng(17);
  for (int n = 0; n < 200; ++n) {
    // x-major lines at all slopes up to about 30 degrees either way.
    TmqScreenPoint p0{static_cast<int32_t>(rng() % 20), static_cast<int32_t>(32 + rng() % 32)};
    TmqScreenPoint p1{static_cast<int32_t>(70 + rng() % 20), p0.y + static_cast<int32_t>(rng() % 61) - 30};
    TestWindow t(4, kW, kH, 0xFF000000u);
    Line(t, 4, p0, p1, -1, 0, 0xFFFFFFFEu);

    CairoStroke cairo(kW, kH, 1.0, CAIRO_LINE_CAP_BUTT);
    cairo.MoveTo(p0.x, p0.y);
    cairo.LineTo(p1.x, p1.y);
    cairo.Stroke();

    for (int x = p0.x + 2; x <= p1.x - 2; ++x) {
      double ours = 0, ours_m = 0, ref = 0, ref_m = 0;
      for (int y = 0; y < kH; ++y) {
        double a = (t.Get(x, y) & 0xFF) / 255.0;
        double b = cairo.Level(x, y) / 255.0;
        ours += a;
        ours_m += a * y;
        ref += b;
        ref_m += b * y;
      }
      // Cairo spreads a slanted line's unit of area over its column by the
      // column's width across the line; the walk always puts one unit there.
      double slant = std::hypot(1.0, static_cast<double>(p1.y - p0.y) / (p1.x - p0.x));
      ASSERT_NEAR(ours, 1.0, 0.02) << "column " << x;
      ASSERT_NEAR(ref, slant, 0.2) << "column " << x;
      ASSERT_NEAR(ours_m / ours, ref_m / ref, 0.3) << "line " << n << " column " << x;
    }
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Depths, LineTest, ::testing::ValuesIn(kDepths),
                         [](const ::testing::TestParamInfo<Depth>& info) {
                           return "Bits" + std::to_string(info.param.bpp * 8);
                         });

}  // namespace
