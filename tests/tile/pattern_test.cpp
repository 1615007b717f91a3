// Patterned polylines: dashes of one-pixel and thick lines (gaps drawn as gaps),
// two-colour pieces carried across vertices, the mid-grey stand-in for white
// borders, the window state kept, and random polylines inside the clip.
#include "tile/raster/pattern.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "tile/test_window.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"
#include "tile/tile.h"  // the folder header: every room of the renderer in one unit

namespace {

class PatternTest : public ::testing::Test {
 protected:
  void SetUp() override { Window(2, 200, 80); }
  void Window(int bpp, int w, int h) {
    t_ = std::make_unique<TestWindow>(bpp, w, h, 0);
    ASSERT_EQ(tmq_tile_BuildPenTables(t_->renderer()), 0);
    view_.windowIndex = 0;
  }
  void Pen(int width, int outer, uint32_t border = 0x0000FFu, uint32_t fill = 0x00FF00u) {
    tmq_tile_SetPen(t_->renderer(), border, width, outer, 0, fill, 0);
  }
  int Draw(const std::vector<int32_t>& pts, int16_t kind) {
    const TmqLineStyle style{0, 0, kind, 0};
    return tmq_tile_DrawPolyline(t_->renderer(), &view_, static_cast<int32_t>(pts.size() / 2), pts.data(), &style, 0);
  }
  std::unique_ptr<TestWindow> t_;
  TmqTileView view_;
};

TEST_F(PatternTest, OnePixelDashesStartWithHalfADash) {
  EXPECT_EQ(Draw({10, 10}, kPatternDashed), 0);
  EXPECT_EQ(t_->Get(10, 10), 0u);
  Pen(1, 0);
  ASSERT_EQ(Draw({0, 10, 100, 10}, kPatternDashed), 0);
  // Entries {5, gap 3}: a half dash 0..2, gap 3..4, then dashes of 5 steps and gaps of 3.
  const uint32_t fill = 0x07E0;
  for (int x : {0, 1, 2, 5, 8, 10, 13, 18}) EXPECT_EQ(t_->Get(x, 10), fill) << x;
  for (int x : {3, 4, 11, 12, 19, 20}) EXPECT_EQ(t_->Get(x, 10), 0u) << x;
}

TEST_F(PatternTest, ThickDashedLinesKeepTheirGaps) {
  Pen(3, 0);
  ASSERT_EQ(Draw({0, 20, 150, 20}, kPatternDashed), 0);
  // Entries {15, gap 10}: dash 0..7, gap 7..17, dash 17..32, gap 32..42.
  EXPECT_EQ(t_->Get(3, 20), 0x07E0u);
  EXPECT_EQ(t_->Get(12, 20), 0u);
  EXPECT_EQ(t_->Get(25, 20), 0x07E0u);
  EXPECT_EQ(t_->Get(37, 20), 0u);
}

TEST_F(PatternTest, TwoColourPiecesAndWindowStateAfterTheCall) {
  Pen(4, 0, 0x0000FFu, 0x00FF00u);
  t_->win().pixelTestFlags = 1;
  t_->win().rowWidthsOn = 1;
  const std::vector<int32_t> pts = {10, 30, 60, 30, 150, 30};
  ASSERT_EQ(Draw(pts, kPatternTwoColour), 0);
  const uint32_t fill = 0x07E0, border_plain = 0xF800;  // byte 0 of the pen colour is red
  // Half a piece (20) of fill, then 40 of border colour running on over the vertex at 60, then fill.
  EXPECT_EQ(t_->Get(20, 30), fill);
  EXPECT_EQ(t_->Get(45, 30), border_plain);
  EXPECT_EQ(t_->Get(65, 30), border_plain);
  EXPECT_EQ(t_->Get(90, 30), fill);
  EXPECT_EQ(t_->win().pixelTestFlags, 1);
  EXPECT_EQ(t_->win().rowWidthsOn, 1);
  EXPECT_EQ(t_->win().penBorderWidth, 0);  // widened to 2 for the call only

  // A white border is drawn mid-grey.
  Window(2, 200, 80);
  Pen(4, 0, 0xFFFFFFu, 0x00FF00u);
  ASSERT_EQ(Draw({10, 30, 150, 30}, kPatternTwoColour), 0);
  EXPECT_EQ(t_->Get(45, 30), 0x8410u);
}

TEST_F(PatternTest, BadKindAndBadWindow) {
  Pen(3, 0);
  const TmqLineStyle style{0, 0, 7, 0};
  const int32_t pts[4] = {0, 10, 50, 10};
  EXPECT_EQ(tmq_tile_DrawPolyline16(t_->renderer(), &view_, 2, pts, &style, 0), -8);
  EXPECT_EQ(tmq_tile_DrawPolyline(t_->renderer(), &view_, 2, pts, &style, 0), 0);
  EXPECT_EQ(tmq_tile_DrawPolyline(t_->renderer(), &view_, 2, pts, &style, 16), -8);
  for (int x = 0; x < 60; ++x) EXPECT_EQ(t_->Get(x, 10), 0u);
}

TEST_F(PatternTest, RandomPolylinesStayInTheClip) {
  std::mt19937 rng(5);
  for (int n = 0; n < 300; ++n) {
    Window(2 + n % 3, 64, 56);
    t_->win().drawClip = {7, 6, 50, 44};
    t_->win().segmentClipMode = static_cast<uint8_t>(rng() % 2);
    const int width = 1 + static_cast<int>(rng() % 10);
    Pen(width, (rng() % 2) ? width + 2 * static_cast<int>(rng() % 4) : 0);
    const int16_t border = t_->win().penBorderWidth;
    std::vector<int32_t> pts;
    const int count = 2 + static_cast<int>(rng() % 5);
    for (int k = 0; k < 2 * count; ++k) pts.push_back(static_cast<int32_t>(rng() % 120) - 28);
    if (n % 50 == 0) pts[0] = 2000000000;  // far outside the window
    Draw(pts, (n % 2) ? kPatternDashed : kPatternTwoColour);
    ASSERT_EQ(t_->ChangedOutsideClip(0), 0) << n;
    ASSERT_TRUE(t_->GuardIntact()) << n;
    ASSERT_EQ(t_->win().penBorderWidth, border);
  }
}

}  // namespace
