// Round dots and the flat-window polyline stroker: dot rules, stroker segment
// walk, a guard band in all depths, and Cairo stroking the same polylines (same
// width, round caps and joins) as the reference.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "cairo_stroke.h"
#include "tile/raster/quads.h"
#include "tile/raster/stroke_writers.h"
#include "tile/test_window.h"
#include "tile/view/pens.h"

namespace {

class StrokeTest : public ::testing::Test {
 protected:
  void SetUp() override { Window(2, 120, 120, 0); }
  void Window(int bpp, int w, int h, uint32_t bg) {
    bpp_ = bpp;
    t_ = std::make_unique<TestWindow>(bpp, w, h, bg);
    ASSERT_EQ(tmq_tile_BuildPenTables(t_->renderer()), 0);
  }
  void Pen(int width, int outer, uint32_t border = 0x0000FFu, uint32_t fill = 0x00FF00u) {
    tmq_tile_SetPen(t_->renderer(), border, width, outer, 0, fill, 0);
  }
  void Stroke(const std::vector<int32_t>& pts, int heights = 0) {
    const int n = static_cast<int>(pts.size()) / (heights ? 3 : 2);
    if (bpp_ == 2) tmq_tile_StrokePolyline16(t_->renderer(), &view_, pts.data(), n, 0, heights, 0, 0);
    if (bpp_ == 3) tmq_tile_StrokePolyline24(t_->renderer(), &view_, pts.data(), n, 0, heights, 0, 0);
    if (bpp_ == 4) tmq_tile_StrokePolyline32(t_->renderer(), &view_, pts.data(), n, 0, heights, 0, 0);
  }
  int Changed(uint32_t bg) {
    int n = 0;
    for (int y = 0; y < t_->height(); ++y)
      for (int x = 0; x < t_->width(); ++x) n += t_->Get(x, y) != bg;
    return n;
  }
  int bpp_ = 2;
  std::unique_ptr<TestWindow> t_;
  TmqTileView view_;
};

TEST_F(StrokeTest, DotsTooSmallDrawNothingAndCentreMarks) {
  TmqThickSegment s{};
  s.x0 = 50;
  s.y0 = 50;
  Pen(4, 0);
  tmq_tile_StampRoundDot16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 50, 50, 4, 0);
  EXPECT_EQ(Changed(0), 0);
  Pen(2, 4);  // width 2 with a border: c = 2
  tmq_tile_StampRoundDot16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 50, 50, 2, 0);
  EXPECT_EQ(Changed(0), 0);
  // A dot leaves the centre mark: blue 0 gains 2, blue 20 loses 2.
  Pen(9, 0);
  tmq_tile_StampRoundDot16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 50, 50, 9, 0);
  EXPECT_EQ(t_->Get(50, 50), 0x07E2u);
  EXPECT_EQ(t_->Get(52, 50), 0x07E0u);
  tmq_tile_StampRoundDot16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07F4, 70, 70, 9, 0);
  EXPECT_EQ(t_->Get(70, 70), 0x07F2u);
  // Translucent pass: no centre mark.
  t_->win().blendSource = 1;
  t_->SetUnderlay(0);
  t_->win().blendLevel = 0;
  tmq_tile_StampRoundDot16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 90, 90, 9, 0);
  EXPECT_EQ(t_->Get(90, 90), 0x07E0u);
}

TEST_F(StrokeTest, MarkedVertexIsNotStampedTwice) {
  TmqThickSegment s{};
  Pen(9, 0);
  tmq_tile_StampRoundDot16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 50, 50, 9, 0);
  // Paint over the dot's rim: a second dot with the same fill colour is skipped...
  t_->Set(48, 50, 0x1234);
  tmq_tile_StampRoundDot16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 50, 50, 9, 0);
  EXPECT_EQ(t_->Get(48, 50), 0x1234u);
  // ...and one whose probe pixel (k = ((9 - 2) >> 1) - 1 = 2 to the right) no
  // longer holds the fill colour is stamped.
  t_->Set(52, 50, 0x0000);
  tmq_tile_StampRoundDot16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 50, 50, 9, 0);
  EXPECT_EQ(t_->Get(48, 50), 0x07E0u);
}

TEST_F(StrokeTest, BorderRingOnlyForBordersWiderThanTwo) {
  TmqThickSegment s{};
  for (int border : {2, 3}) {
    Window(2, 120, 120, 0);
    Pen(10, 10 + 2 * border);
    tmq_tile_StampRoundDot16(t_->renderer(), &s, t_->win().pixelBuffer, 0xF801, 0x07E0, 60, 60, 10, 0);
    int reach = 0;
    for (int x = 60; x < 120; ++x)
      if (t_->Get(x, 60) != 0) reach = x - 60;
    // Without a ring the dot's rim (diameter 10) ends near radius 5; the ring of a
    // border of 3 reaches the outer disc of width 12.
    if (border == 2) {
      EXPECT_LE(reach, 6);
    } else {
      EXPECT_GE(reach, 6);
    }
  }
}

TEST_F(StrokeTest, SegmentWalk) {
  Pen(6, 0);
  Stroke({10, 10});
  EXPECT_EQ(Changed(0), 0);
  Stroke({10, 10, 10, 10});
  EXPECT_EQ(Changed(0), 0);
  // The middle point lies within a pixel of the first: one segment, first to third.
  Stroke({20, 20, 21, 21, 80, 20});
  Window(2, 120, 120, 0);
  Pen(6, 0);
  Stroke({20, 20, 80, 20});
  std::vector<uint32_t> direct;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) direct.push_back(t_->Get(x, y));
  Window(2, 120, 120, 0);
  Pen(6, 0);
  Stroke({20, 20, 21, 21, 80, 20});
  int differ = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) differ += t_->Get(x, y) != direct[static_cast<size_t>(y) * 120 + x];
  EXPECT_EQ(differ, 0);
}

TEST_F(StrokeTest, OnePixelPenDrawsOnlyTheLine) {
  Pen(1, 0, 0x0000FFu, 0xFFFFFFu);
  Stroke({10, 10, 60, 30});
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x)
      if (t_->Get(x, y) != 0) {
        EXPECT_EQ(t_->Get(x, y) & 1u, 0u);  // fill pixels only, no markers
      }
  EXPECT_GT(Changed(0), 50);
  EXPECT_LT(Changed(0), 110);
}

TEST_F(StrokeTest, MarkersGuardAndDepthFlags) {
  // A 2-pixel pen without border: dots and quads, but no cap-centre markers.
  Pen(2, 0, 0, 0x00FF00u);
  Stroke({20, 20, 80, 20});
  EXPECT_EQ(t_->Get(20, 20), 0x07E0u);
  // The 24-bit marker changes only the first byte.
  Window(3, 120, 120, 0);
  Pen(8, 0, 0, 0x00FF10u);
  Stroke({20, 20, 80, 20});
  EXPECT_EQ(t_->Get(80, 20), 0x00FF0Eu);
  // The equal-depth guard is switched on when the depth buffer is in use.
  t_->win().depthOn = 1;
  t_->win().depthFlags = kDepthBufferInUse;
  Stroke({20, 40, 80, 40});
  EXPECT_EQ(t_->win().depthFlags, 0x0006);
}

TEST_F(StrokeTest, RandomPolylinesNeverWriteOutsideTheClip) {
  std::mt19937 rng(31);
  for (int n = 0; n < 300; ++n) {
    Window(2 + n % 3, 64, 56, 0);
    t_->win().drawClip = {7, 6, 50, 44};
    int width = 1 + static_cast<int>(rng() % 30);
    int outer = (rng() % 2) ? width + 2 * static_cast<int>(rng() % 7) : 0;
    Pen(width, outer, 0x0000FFu, 0x00FF00u);
    std::vector<int32_t> pts;
    int count = 2 + static_cast<int>(rng() % 5);
    for (int k = 0; k < 2 * count; ++k) pts.push_back(static_cast<int32_t>(rng() % 120) - 28);
    t_->win().segmentClipMode = static_cast<uint8_t>(rng() % 2);
    Stroke(pts);
    ASSERT_EQ(t_->ChangedOutsideClip(0), 0) << "polyline " << n;
    ASSERT_TRUE(t_->GuardIntact());
  }
}

// The walk of a quad's sides taken many steps at once lands where the single
// steps land, for coverages and slopes inside and outside their usual ranges.
TEST(QuadEdgeWalk, StepsAtOnceEqualSingleSteps) {
  for (int64_t slope = -2600; slope <= 2600; slope += 13)
    for (int64_t cov = -2100; cov <= 3100; cov += 37)
      for (int64_t steps : {0, 1, 2, 3, 7, 40, 333}) {
        int64_t c1 = cov, p1 = 5, c2 = cov, p2 = 5;
        for (int64_t k = 0; k < steps; ++k) tile_px::AdvanceEdge(slope, &c1, &p1);
        tile_px::AdvanceEdgeSteps(slope, &c2, &p2, steps);
        ASSERT_EQ(c1, c2) << slope << " " << cov << " " << steps;
        ASSERT_EQ(p1, p2) << slope << " " << cov << " " << steps;
      }
  for (int64_t slope :
       {int64_t{0}, int64_t{1}, int64_t{1023}, int64_t{1024}, int64_t{-1}, int64_t{-1023}, int64_t{-1025}}) {
    int64_t c1 = 512, p1 = 0, c2 = 512, p2 = 0;
    for (int64_t k = 0; k < 3000000; ++k) tile_px::AdvanceEdge(slope, &c1, &p1);
    tile_px::AdvanceEdgeSteps(slope, &c2, &p2, 3000000);
    EXPECT_EQ(c1, c2) << slope;
    EXPECT_EQ(p1, p2) << slope;
  }
}

// A polyline reaching far beyond the window costs the pixels it can touch,
// not its length: a wide segment from 2,000,000,000 pixels away is drawn at
// once (the walk of its sides past the window is taken in closed form).
TEST_F(StrokeTest, FarSegmentsCostOnlyTheWindow) {
  for (int bpp : {2, 3, 4}) {
    Window(bpp, 120, 120, 0);
    Pen(9, 13);
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<int32_t>& pts :
         {std::vector<int32_t>{-2000000000, 30, 100, 90}, std::vector<int32_t>{60, -2000000000, 20, 100},
          std::vector<int32_t>{2000000000, 70, 10, 20, 50, 2000000000}})
      Stroke(pts);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0) << bpp << " bytes a pixel";
    EXPECT_GT(Changed(0), 100);
    ASSERT_EQ(t_->ChangedOutsideClip(0), 0);
    ASSERT_TRUE(t_->GuardIntact());
  }
}

#ifdef NAVI_HAVE_CAIRO
// Random polylines of widths 3..30 without border against Cairo (same width, round
// caps and joins, through the pixel centres). Tolerance: pixels that differ from
// Cairo by more than half the colour lie on the outline only (at most 1.2 per unit
// of outline length), and the total weight agrees within one pixel of thickness
// along the polyline plus the two caps.
TEST_F(StrokeTest, PolylinesMatchCairoWithinTolerance) {
  const int kSize = 160;
  std::mt19937 rng(41);
  for (int n = 0; n < 120; ++n) {
    Window(4, kSize, kSize, 0xFF000000u);
    const int width = 3 + static_cast<int>(rng() % 28);
    Pen(width, 0, 0xFFFFFFu, 0xFFFFFEu);
    std::vector<int32_t> pts;
    const int count = 2 + static_cast<int>(rng() % 4);
    for (int k = 0; k < count; ++k) {
      pts.push_back(30 + static_cast<int32_t>(rng() % 100));
      pts.push_back(30 + static_cast<int32_t>(rng() % 100));
    }
    Stroke(pts);

    CairoStroke cairo(kSize, kSize, width, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND);
    cairo.MoveTo(pts[0], pts[1]);
    double length = 0;
    for (int k = 1; k < count; ++k) {
      cairo.LineTo(pts[2 * k], pts[2 * k + 1]);
      length += std::hypot(pts[2 * k] - pts[2 * k - 2], pts[2 * k + 1] - pts[2 * k - 1]);
    }
    cairo.Stroke();

    double ours_total = 0, ref_total = 0;
    int far_off = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint32_t v = t_->Get(x, y);
        const double ours = ((v & 0xFF) == 0xFE || (v & 0xFF) == 0xFC) ? 1.0 : (v & 0xFF) / 255.0;
        const double ref = cairo.Level(x, y) / 255.0;
        ours_total += ours;
        ref_total += ref;
        if (std::fabs(ours - ref) > 0.5) ++far_off;
      }
    const double outline = 2 * length + 3.1416 * width;
    EXPECT_LE(far_off, 1.2 * outline) << "polyline " << n << " width " << width;
    EXPECT_NEAR(ours_total, ref_total, length + 3.1416 * width) << "polyline " << n << " width " << width;
  }
}
#endif

}  // namespace
