// Thick segments: corner set-up, row depths, quad edge order, rectangle and
// general quad fills; Cairo stroking the same segment is the reference for the
// pixels of the body, and a guard band proves nothing is written outside the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "cairo_stroke.h"
#include "tile/raster/quad_writers.h"
#include "tile/raster/thick_segment.h"
#include "tile/test_window.h"
#include "tile/view/pens.h"
#include "util/geometry.h"

namespace {

TmqThickSegment Corners(TmqQuadCorner a, TmqQuadCorner c, TmqQuadCorner b, TmqQuadCorner d) {
  TmqThickSegment s{};
  s.cornerA = a;
  s.cornerC = c;
  s.cornerB = b;
  s.cornerD = d;
  return s;
}

TEST(QuadEdgeOrder, HorizontalSegmentBothWays) {
  TmqThickSegment s = Corners({0, 8, 0, 0}, {20, 8, 0, 0}, {0, 12, 0, 0}, {20, 12, 0, 0});
  const TmqQuadCorner *fs, *fe, *ss, *se;
  tmq_tile_OrderQuadEdges(&s, 0, &fs, &fe, &ss, &se);
  EXPECT_EQ(fs, &s.cornerA);
  EXPECT_EQ(fe, &s.cornerC);
  EXPECT_EQ(ss, &s.cornerB);
  EXPECT_EQ(se, &s.cornerD);
  int32_t lo1, hi1, lo2, hi2;
  tmq_tile_QuadEndRanges(&s, 1, &lo1, &hi1, &lo2, &hi2);
  EXPECT_EQ(lo1, 8);
  EXPECT_EQ(hi1, 12);
  EXPECT_EQ(lo2, 8);
  EXPECT_EQ(hi2, 12);
  TmqThickSegment r = Corners({20, 12, 0, 0}, {0, 12, 0, 0}, {20, 8, 0, 0}, {0, 8, 0, 0});
  tmq_tile_OrderQuadEdges(&r, 0, &fs, &fe, &ss, &se);
  EXPECT_EQ(fs, &r.cornerD);
  EXPECT_EQ(fe, &r.cornerB);
  EXPECT_EQ(ss, &r.cornerC);
  EXPECT_EQ(se, &r.cornerA);
  tmq_tile_QuadEndRanges(&r, 0, &lo1, &hi1, &lo2, &hi2);
  EXPECT_EQ(lo1, 0);
  EXPECT_EQ(hi1, 0);
  EXPECT_EQ(lo2, 20);
  EXPECT_EQ(hi2, 20);
}

class SegmentTest : public ::testing::Test {
 protected:
  void SetUp() override { Window(4, 200, 200, 0xFF000000u); }
  void Window(int bpp, int w, int h, uint32_t bg) {
    t_ = std::make_unique<TestWindow>(bpp, w, h, bg);
    ASSERT_EQ(tmq_tile_BuildPenTables(t_->renderer()), 0);
  }
  TmqThickSegment Setup(int x0, int y0, int x1, int y1, int width, int outer) {
    tmq_tile_SetPen(t_->renderer(), 0, width, outer, 0, 0, 0);
    TmqThickSegment s{};
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    EXPECT_EQ(tmq_tile_SetupThickSegment(t_->renderer(), &view_, &s), 0);
    return s;
  }
  void Fill(const TmqThickSegment& s, uint32_t border, uint32_t fill) {
    tmq_tile_FillQuad32(t_->renderer(), &s, t_->win().pixelBuffer, border, fill, 0);
  }
  std::unique_ptr<TestWindow> t_;
  TmqTileView view_;
};

TEST_F(SegmentTest, CornerOffsetsAndCoverage) {
  TmqThickSegment s = Setup(10, 50, 60, 50, 8, 0);
  EXPECT_EQ(s.cornerA.x, 10);
  EXPECT_EQ(s.cornerA.y, 54);
  EXPECT_EQ(s.cornerB.y, 46);
  EXPECT_EQ(s.sideA, 2);
  EXPECT_EQ(s.sideB, 6);
  s = Setup(60, 50, 10, 50, 8, 0);
  EXPECT_EQ(s.cornerA.y, 46);
  EXPECT_EQ(s.sideA, 6);
  EXPECT_EQ(s.sideB, 2);
  for (int w : {5, 7}) EXPECT_EQ(Setup(10, 50, 60, 50, w, 0).coverageCorners, 0) << w;
  for (int w : {3, 4, 6}) EXPECT_EQ(Setup(10, 50, 60, 50, w, 0).coverageCorners, 1) << w;
  // 30 degrees, width 20: offset direction 120; |Y| from the sine, X on the rasterised circle.
  const int dx = 866, dy = 500;
  s = Setup(0, 0, dx, dy, 20, 0);
  const int want_y = (10 * std::abs(tmq_geo_SinDeg(120)) + 512) >> 10;
  EXPECT_EQ(s.cornerA.y, want_y);
  EXPECT_LT(s.cornerA.x, 0);
  EXPECT_NEAR(std::hypot(s.cornerA.x, s.cornerA.y), 10, 1.0);
  // No row-depth table: corners are set and nothing else happens.
  t_->win().rowDepth = nullptr;
  s = Setup(10, 50, 60, 50, 8, 0);
  tmq_tile_SetSegmentRowDepths(t_->renderer(), &view_, &s, 10, 50, 60, 50);
  EXPECT_EQ(s.cornerC.x, 60);
}

TEST_F(SegmentTest, RowDepthsCoverTheCornerRowsInsideTheClip) {
  view_.focalLength = 100;
  TmqThickSegment s = Setup(10, 50, 60, 58, 10, 0);
  s.z0 += 4;  // the end is higher
  tmq_tile_SetSegmentRowDepths(t_->renderer(), &view_, &s, 10, 50, 60, 58);
  for (int y = 0; y < 200; ++y) {
    bool covered = y >= 45 && y <= 63;
    if (covered) {
      EXPECT_EQ(t_->RowDepthAt(y), 104) << y;
    }
    if (y < 40 || y > 70) {
      EXPECT_EQ(t_->RowDepthAt(y), 0) << y;
    }
  }
}

TEST_F(SegmentTest, RectangleFillLeavesTheLastColumnToTheNextSegment) {
  Window(2, 64, 200, 0x0000);
  // Border 2, corners at rows 96 and 104, no corner coverage (width 5 is odd).
  tmq_tile_SetPen(t_->renderer(), 0, 5, 9, 0, 0, 0);
  TmqThickSegment s{};
  s.x0 = 10;
  s.y0 = 100;
  s.x1 = 20;
  s.y1 = 100;
  s.cornerA = {10, 104, 0, 0};
  s.cornerB = {10, 96, 0, 0};
  s.cornerC = {20, 104, 0, 0};
  s.cornerD = {20, 96, 0, 0};
  tmq_tile_FillQuad16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 0);
  for (int x = 9; x <= 21; ++x) {
    for (int y = 94; y <= 106; ++y) {
      uint32_t want = 0;
      if (x >= 10 && x <= 19) {
        if (y >= 97 && y <= 103) want = 0x07E0;
        if (y == 96 || y == 104) want = 0xF801;
      }
      EXPECT_EQ(t_->Get(x, y), want) << x << "," << y;
    }
  }
  // Without a border the interior spans all rows 96..104 and no span writes.
  Window(2, 64, 200, 0x0000);
  tmq_tile_SetPen(t_->renderer(), 0, 5, 0, 0, 0, 0);
  tmq_tile_FillQuad16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 0);
  for (int y = 96; y <= 104; ++y) EXPECT_EQ(t_->Get(15, y), 0x07E0u);
  EXPECT_EQ(t_->Get(15, 95), 0u);
  EXPECT_EQ(t_->Get(15, 105), 0u);
}

TEST_F(SegmentTest, RandomSegmentsNeverWriteOutsideTheClip) {
  std::mt19937 rng(23);
  for (int n = 0; n < 400; ++n) {
    Window(2 + static_cast<int>(n % 3), 48, 40, 0x0000);
    t_->win().drawClip = {6, 5, 37, 30};
    auto coord = [&](int span) { return static_cast<int>(rng() % (2 * span)) - span / 2; };
    int width = 2 + static_cast<int>(rng() % 29);
    int outer = (rng() % 2) ? width + 2 * static_cast<int>(rng() % 6) : 0;
    TmqThickSegment s = Setup(coord(60), coord(60), coord(60), coord(60), width, outer);
    uint8_t b3[3] = {0x01, 0x00, 0xF8}, f3[3] = {0xE0, 0x07, 0x00};
    if (n % 3 == 0) tmq_tile_FillQuad16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 0);
    if (n % 3 == 1) tmq_tile_FillQuad24(t_->renderer(), &s, t_->win().pixelBuffer, b3, f3, 0);
    if (n % 3 == 2) tmq_tile_FillQuad32(t_->renderer(), &s, t_->win().pixelBuffer, 0xFFF80001u, 0xFF07E000u, 0);
    ASSERT_EQ(t_->ChangedOutsideClip(0), 0) << "segment " << n;
    ASSERT_TRUE(t_->GuardIntact());
  }
}

#ifdef NAVI_HAVE_CAIRO
// The body of a segment of width 2..30 at angles all round the circle, against
// Cairo stroking the same segment (through the pixel centres, same width, butt
// ends). Pixels within 2 pixels of either end are left out (the quad's ends are
// whole columns or rows, not perpendicular cuts). Tolerance: every compared pixel
// within 0.6 of Cairo's coverage, and the body's mean thickness (its total weight
// over its length) within one pixel of Cairo's: the corner offsets snap to the
// rasterised pen circle, so a side may sit up to a pixel inside the exact edge.
TEST_F(SegmentTest, BodyMatchesCairoStrokeWithinTolerance) {
  const int kSize = 200;
  int compared = 0;
  for (int width = 2; width <= 30; width += 2) {
    for (int deg = 0; deg < 360; deg += 7) {
      Window(4, kSize, kSize, 0xFF000000u);
      const double a = deg * std::numbers::pi / 180, len = 60;
      const int x0 = 100 - static_cast<int>(std::lround(len / 2 * std::cos(a)));
      const int y0 = 100 - static_cast<int>(std::lround(len / 2 * std::sin(a)));
      const int x1 = 100 + static_cast<int>(std::lround(len / 2 * std::cos(a)));
      const int y1 = 100 + static_cast<int>(std::lround(len / 2 * std::sin(a)));
      TmqThickSegment s = Setup(x0, y0, x1, y1, width, 0);
      Fill(s, 0xFFFFFFFFu, 0xFFFFFFFEu);

      CairoStroke cairo(kSize, kSize, width, CAIRO_LINE_CAP_BUTT);
      cairo.MoveTo(x0, y0);
      cairo.LineTo(x1, y1);
      cairo.Stroke();

      const double ux = x1 - x0, uy = y1 - y0, l = std::hypot(ux, uy);
      double ours_total = 0, ref_total = 0;
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          const double t = ((x - x0) * ux + (y - y0) * uy) / l;
          if (t < 2 || t > l - 2) continue;
          const double ours = (t_->Get(x, y) & 0xFF) / 255.0;
          const double ref = cairo.Level(x, y) / 255.0;
          ASSERT_NEAR(ours, ref, 0.6) << "width " << width << " angle " << deg << " at " << x << "," << y;
          ours_total += ours;
          ref_total += ref;
          ++compared;
        }
      const double body = l - 4;
      EXPECT_NEAR(ours_total / body, ref_total / body, 1.0) << "width " << width << " angle " << deg;
    }
  }
  EXPECT_GT(compared, 0);
}
#endif

}  // namespace
