// Ribbons: joint discs (ring table bounds, border rings, marks), full and cut cross
// spans, the colour mixes, ribbon segments with their joints, wide pens beyond the
// offset table, random segments inside the clip, and Cairo as the reference for
// the band's shape.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "cairo_stroke.h"
#include "tile/raster/ribbon_writers.h"
#include "tile/test_window.h"
#include "tile/view/pens.h"

namespace {

constexpr uint16_t kF = 0x07E0, kB = 0xF801;

class RibbonTest : public ::testing::Test {
 protected:
  void SetUp() override { Window(2, 200, 200); }
  void Window(int bpp, int w, int h) {
    t_ = std::make_unique<TestWindow>(bpp, w, h, 0);
    ASSERT_EQ(tmq_tile_BuildPenTables(t_->renderer()), 0);
    view_.windowIndex = 0;
  }
  TmqTileRenderer* r() { return t_->renderer(); }
  uint8_t* px() { return t_->win().pixelBuffer; }
  int32_t Joint(int x, int y, int width) {
    int32_t radius = -1;
    tmq_tile_DrawRibbonJoint16(r(), px(), x, y, width, &radius, kB, kF, 0);
    return radius;
  }
  int Count(uint32_t v) {
    int n = 0;
    for (int y = 0; y < t_->height(); ++y)
      for (int x = 0; x < t_->width(); ++x) n += t_->Get(x, y) == v;
    return n;
  }
  void Segment(int x0, int y0, int x1, int y1, int not_first, int direction = 0) {
    const TmqScreenPoint p0{x0, y0}, p1{x1, y1};
    switch (t_->win().PixelType()) {
      case 2:
        tmq_tile_DrawRibbonSegment16(r(), &view_, px(), &p0, &p1, not_first, direction, 0);
        break;
      case 3:
        tmq_tile_DrawRibbonSegment24(r(), &view_, px(), &p0, &p1, not_first, direction, 0);
        break;
      default:
        tmq_tile_DrawRibbonSegment32(r(), &view_, px(), &p0, &p1, not_first, direction, 0);
    }
  }
  std::unique_ptr<TestWindow> t_;
  TmqTileView view_;
};

TEST_F(RibbonTest, JointRadiiRingsAndTheTableEdge) {
  EXPECT_EQ(Joint(50, 50, 6), 2);
  EXPECT_EQ(Joint(50, 50, 5), 2);
  Window(2, 200, 200);
  t_->win().penBorderWidth = 2;
  EXPECT_EQ(Joint(50, 50, 2), 0);
  EXPECT_EQ(t_->Get(50, 50), kF);
  EXPECT_EQ(t_->Get(51, 50), kB);
  EXPECT_EQ(t_->Get(52, 50), kB);
  EXPECT_EQ(t_->Get(53, 50), 0u);

  // Radius 61 with a border of 3 reaches the table's last ring (m = 64): drawn, and
  // the cells 64 away from the centre, beyond the table, stay untouched.
  Window(2, 200, 200);
  t_->win().penBorderWidth = 3;
  EXPECT_EQ(Joint(100, 100, 123), 61);
  EXPECT_EQ(t_->Get(100, 100), kF);
  EXPECT_EQ(t_->Get(100, 163), kB);
  for (int d = -64; d <= 64; ++d) {
    EXPECT_EQ(t_->Get(100 + d, 164), 0u) << d;
    EXPECT_EQ(t_->Get(164, 100 + d), 0u) << d;
  }
  Window(2, 200, 200);
  t_->win().penBorderWidth = 3;
  EXPECT_EQ(Joint(100, 100, 125), 62);  // m = 65: not drawn
  EXPECT_EQ(Count(0), 200 * 200);
}

TEST_F(RibbonTest, JointMarksAndBorderRule) {
  t_->win().penBorderWidth = 2;
  t_->Set(60, 60, kF - 1);  // an earlier segment's mark
  EXPECT_EQ(Joint(60, 60, 9), 4);
  EXPECT_EQ(Count(0), 200 * 200 - 1);
  // Border pixels do not cover fill, but do cover anything else.
  t_->Set(76, 70, kF);
  t_->Set(64, 70, 0x1234);
  Joint(70, 70, 9);
  EXPECT_EQ(t_->Get(76, 70), kF);
  EXPECT_EQ(t_->Get(64, 70), kB);
  tmq_tile_MarkRibbonJoint16(r(), px(), 70, 70, kF, 0);
  EXPECT_EQ(t_->Get(70, 70), kF - 1u);
  // With a fill colour of 0 the mark is 0 and no joint is ever found drawn.
  tmq_tile_MarkRibbonJoint16(r(), px(), 90, 90, 0, 0);
  EXPECT_EQ(t_->Get(90, 90), 0u);
  int32_t radius = 0;
  tmq_tile_DrawRibbonJoint16(r(), px(), 90, 90, 5, &radius, kB, 0x0000, 0);
  t_->Set(130, 130, 0xFFFF);
  tmq_tile_DrawRibbonJoint16(r(), px(), 130, 130, 5, &radius, 0xF801, 0x0000, 0);
  EXPECT_EQ(t_->Get(130, 131), 0u);  // drawn over the white pixel's neighbourhood
}

TEST_F(RibbonTest, SpansAndCutSpans) {
  tmq_tile_RibbonSpan16(r(), px(), 10, 5, 0, 5, kB, kF, 0);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(t_->Get(x, 5), (x >= 8 && x <= 12) ? kF : 0u) << x;
  tmq_tile_RibbonSpan16(r(), px(), 10, 6, 0, 4, kB, kF, 0);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(t_->Get(x, 6), (x >= 8 && x <= 11) ? kF : 0u) << x;
  // A border of 3 before a span starting at column 1 covers only column 0.
  t_->win().penBorderWidth = 3;
  tmq_tile_RibbonSpan16(r(), px(), 3, 7, 0, 5, kB, kF, 0);
  EXPECT_EQ(t_->Get(0, 7), kB);
  for (int x = 1; x <= 5; ++x) EXPECT_EQ(t_->Get(x, 7), kF) << x;
  for (int x = 6; x <= 8; ++x) EXPECT_EQ(t_->Get(x, 7), kB) << x;
  EXPECT_EQ(t_->Get(9, 7), 0u);
  // A cut longer than the span fills nothing and draws no end piece.
  t_->win().penBorderWidth = 0;
  tmq_tile_RibbonCutSpan16(r(), px(), 50, 9, 0, 5, 0, 1, 9, kB, kF, 0);
  for (int x = 40; x < 60; ++x) EXPECT_EQ(t_->Get(x, 9), 0u) << x;
  // Cut at the start by 2: the fill starts two pixels later, the end pixel becomes F at weight 0.
  tmq_tile_RibbonCutSpan16(r(), px(), 50, 10, 0, 5, 0, 1, 2, kB, kF, 0);
  for (int x = 45; x < 56; ++x) EXPECT_EQ(t_->Get(x, 10), (x >= 50 && x <= 53) ? kF : 0u) << x;
}

TEST(RibbonMix, WeightsByDepth) {
  EXPECT_EQ(tmq_tile_MixColour16(0xF800, 0x001F, 0), 0xF800);
  EXPECT_EQ(tmq_tile_MixColour16(0xF800, 0x001F, 128), 0x001F);
  EXPECT_EQ(tmq_tile_MixColour16(0xF800, 0x07E0, 64), 0x7BE0);
  const uint8_t a[3] = {200, 0, 100}, b[3] = {0, 200, 100};
  uint8_t out[3];
  tmq_tile_MixColour24(a, b, 64, out);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 100);
  EXPECT_EQ(out[2], 100);
  EXPECT_EQ(tmq_tile_MixColour32(0x00112233, 0x00445566, 128), 0xFF112233u);
  EXPECT_EQ(tmq_tile_MixColour32(0x00112233, 0x00445566, 0), 0xFF445566u);
}

TEST_F(RibbonTest, SegmentsJointsAndBand) {
  tmq_tile_SetPen(r(), 0xFFFFFF, 5, 0, 0, 0x00FF00, 0);
  Segment(10, 10, 10, 20, 0);
  for (int y = 11; y <= 20; ++y)
    for (int x = 8; x <= 12; ++x) EXPECT_EQ(t_->Get(x, y), kF) << x << "," << y;
  EXPECT_EQ(t_->Get(10, 8), kF);  // joint of radius 2 above the first point
  EXPECT_EQ(t_->Get(10, 22), kF);
  // A later segment draws only the joint at its second point.
  Window(2, 200, 200);
  tmq_tile_SetPen(r(), 0xFFFFFF, 5, 0, 0, 0x00FF00, 0);
  Segment(50, 50, 80, 50, 1);
  EXPECT_EQ(t_->Get(48, 50), 0u);
  EXPECT_EQ(t_->Get(82, 50), kF);
  for (int x = 51; x <= 80; ++x) EXPECT_EQ(t_->Get(x, 52), kF) << x;
  // Radius 3 and more leaves marks at both ends.
  Window(2, 200, 200);
  tmq_tile_SetPen(r(), 0xFFFFFF, 7, 0, 0, 0x00FF00, 0);
  Segment(50, 50, 90, 70, 0);
  EXPECT_EQ(t_->Get(50, 50), kF - 1u);
  EXPECT_EQ(t_->Get(90, 70), kF - 1u);
  EXPECT_EQ(t_->Get(70, 60), kF);
}

TEST_F(RibbonTest, RandomSegmentsStayInTheClipAtEveryDepth) {
  std::mt19937 rng(3);
  std::vector<uint8_t> widths(kRowWidthRows);
  for (int n = 0; n < 600; ++n) {
    Window(2 + n % 3, 72, 60);
    t_->win().drawClip = {7, 6, 60, 50};
    t_->win().segmentClipMode = static_cast<uint8_t>(rng() % 2);
    const int width = 1 + static_cast<int>(rng() % 81);
    tmq_tile_SetPen(r(), 0x0000FF, width, (rng() % 2) ? width + 2 * static_cast<int>(rng() % 5) : 0, 0, 0x00FF00, 0);
    if (n % 7 == 0) t_->win().penWidth = static_cast<int16_t>(100 + rng() % 200);  // wider than any table
    if (n % 5 == 0) {
      for (auto& v : widths) v = static_cast<uint8_t>(rng());
      t_->win().rowWidths = widths.data();
      t_->win().rowWidthsOn = 1;
    }
    int32_t p[4];
    for (int32_t& v : p) v = static_cast<int32_t>(rng() % 160) - 50;
    if (n % 40 == 0) p[0] = -2000000000;
    Segment(p[0], p[1], p[2], p[3], static_cast<int>(rng() % 2));
    ASSERT_EQ(t_->ChangedOutsideClip(0), 0) << n;
    ASSERT_TRUE(t_->GuardIntact()) << n;
  }
}

#ifdef NAVI_HAVE_CAIRO
// The band and joints of a one-segment ribbon against Cairo stroking the same
// segment with round caps through the pixel centres. Tolerance: pixels on which
// the two disagree (ours filled against Cairo's coverage below a half, or the
// other way round) number at most 1.25 per unit of outline length: the band's
// walk starts from whole-pixel end offsets, which moves a diagonal band by up to
// one pixel across (one disagreeing pixel per row on each side).
TEST_F(RibbonTest, BandMatchesCairoWithinTolerance) {
  const int kSize = 160;
  std::mt19937 rng(17);
  for (int n = 0; n < 150; ++n) {
    Window(4, kSize, kSize);
    const int width = 3 + 2 * static_cast<int>(rng() % 12);  // odd widths: the joint diameter equals the band's
    tmq_tile_SetPen(r(), 0xFFFFFF, width, 0, 0, 0xFFFFFE, 0);
    int32_t p[4];
    for (int32_t& v : p) v = 35 + static_cast<int32_t>(rng() % 90);
    Segment(p[0], p[1], p[2], p[3], 0);
    CairoStroke cairo(kSize, kSize, width, CAIRO_LINE_CAP_ROUND);
    cairo.MoveTo(p[0], p[1]);
    cairo.LineTo(p[2], p[3]);
    cairo.Stroke();
    int differ = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint32_t v = t_->Get(x, y) & 0xFFFFFFu;
        const bool ours = v == 0xFFFFFE || v == 0xFFFFFD;  // fill or joint mark
        const bool ref = cairo.Level(x, y) >= 128;
        differ += ours != ref;
      }
    const double length = std::hypot(p[2] - p[0], p[3] - p[1]);
    const double outline = 2 * length + 3.1416 * width;
    EXPECT_LE(differ, 1.25 * outline) << "segment " << n << " width " << width;
  }
}
#endif

}  // namespace
