// The wide polyline: which drawing modes draw it, the window without pixels, the
// merging of short interior segments, and Cairo as the reference for the shape of a
// ribbon polyline with its joints.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "cairo_stroke.h"
#include "tile/draw/draw.h"
#include "tile/test_window.h"
#include "tile/view/pens.h"

namespace {

constexpr uint32_t kFill = 0xFFFFFE, kMark = 0xFFFFFD;

class WidePolylineTest : public ::testing::Test {
 protected:
  void Window(int size, int width) {
    t_ = std::make_unique<TestWindow>(4, size, size, 0);
    ASSERT_EQ(tmq_tile_BuildPenTables(t_->renderer()), 0);
    t_->renderer()->display.mapFlags = 0;
    tmq_tile_SetPen(t_->renderer(), 0xFFFFFF, width, 0, 0, kFill, 0);
  }
  int Draw(const std::vector<int32_t>& xy) {
    return tmq_tile_DrawWidePolyline(t_->renderer(), xy.data(), static_cast<int32_t>(xy.size() / 2), 0, 0);
  }
  bool Drawn(int x, int y) {
    const uint32_t v = t_->Get(x, y) & 0xFFFFFFu;
    return v == kFill || v == kMark;
  }
  int DrawnCount() {
    int n = 0;
    for (int y = 0; y < t_->height(); ++y)
      for (int x = 0; x < t_->width(); ++x) n += Drawn(x, y);
    return n;
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> p;
    for (int y = 0; y < t_->height(); ++y)
      for (int x = 0; x < t_->width(); ++x) p.push_back(t_->Get(x, y));
    return p;
  }
  std::unique_ptr<TestWindow> t_;
};

TEST_F(WidePolylineTest, DrawingModesAndMissingPixels) {
  const std::vector<int32_t> line = {20, 50, 100, 50, 100, 90};
  struct Case {
    uint32_t modeBits;
    bool draws;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{3, false}, Case{4, true}, Case{7, true}}) {
    Window(120, 5);
    t_->renderer()->display.mapFlags = c.modeBits << 16;
    EXPECT_EQ(Draw(line), 0);
    EXPECT_EQ(Drawn(60, 50), c.draws) << c.modeBits;
    EXPECT_EQ(Drawn(100, 70), c.draws) << c.modeBits;
  }
  Window(120, 5);
  t_->win().pixelBuffer = nullptr;
  EXPECT_EQ(Draw(line), kWideNoPixelBuffer);
  EXPECT_EQ(tmq_tile_DrawWidePolyline(t_->renderer(), line.data(), 3, 0, kMapWindowCount), kWideNoPixelBuffer);
}

TEST_F(WidePolylineTest, ShortInteriorSegmentsMergeIntoTheNext) {
  // (41, 52) lies within 2 pixels of (40, 50): the line runs (40, 50) -> (60, 70)
  // directly, exactly as if the point were not there.
  Window(120, 5);
  Draw({20, 50, 40, 50, 41, 52, 60, 70, 100, 70});
  const std::vector<uint32_t> merged = Pixels();
  Window(120, 5);
  Draw({20, 50, 40, 50, 60, 70, 100, 70});
  EXPECT_EQ(merged, Pixels());
  // The first and the last segment are drawn however short they are.
  Window(120, 5);
  Draw({60, 60, 61, 61});
  EXPECT_TRUE(Drawn(60, 60));
  EXPECT_TRUE(Drawn(61, 61));
  Window(120, 5);
  Draw({10, 30, 80, 30, 81, 31});
  EXPECT_TRUE(Drawn(81, 33));  // the joint of the last point, radius 2
  // One point draws nothing.
  Window(120, 5);
  Draw({60, 60});
  EXPECT_EQ(DrawnCount(), 0);
}

// A plain line of the line pass goes through the ribbon when the wide-line switch
// (mapFlags bit 20) is on, from the same window points, and through the 3-D
// polyline stroker otherwise.
TEST_F(WidePolylineTest, LinePassWideSwitchDrawsTheRibbon) {
  TmqTileView view;
  view.windowIndex = 0;
  view.centreX = view.centreY = 0;
  view.screenCentreX = view.screenCentreY = 60;
  view.unitsPerPixelX = view.unitsPerPixelY = 1;
  const std::vector<int32_t> map = {-40, -10, 20, -10, 20, 30};  // map units, y up
  std::vector<int32_t> pixels(6), out(9);
  for (int i = 0; i < 3; ++i)
    tmq_tile_MapToScreen(&view, map[2 * i], map[2 * i + 1], &pixels[2 * i], &pixels[2 * i + 1]);
  Window(120, 7);
  Draw(pixels);
  const std::vector<uint32_t> ribbon = Pixels();
  ASSERT_GT(DrawnCount(), 100);
  Window(120, 7);
  t_->renderer()->display.mapFlags = 1u << 20;
  EXPECT_EQ(tmq_tile_DrawLinePass(t_->renderer(), 0, &view, map.data(), 3, 0, out.data(), 100, nullptr), 0);
  EXPECT_EQ(Pixels(), ribbon);
  Window(120, 7);
  EXPECT_EQ(tmq_tile_DrawLinePass(t_->renderer(), 0, &view, map.data(), 3, 0, out.data(), 100, nullptr), 0);
  EXPECT_GT(DrawnCount(), 0);
  EXPECT_NE(Pixels(), ribbon) << "without the switch the polyline stroker draws the line";
}

#ifdef NAVI_HAVE_CAIRO
// Random polylines of four to seven points against Cairo stroking the same points
// with round joins and caps through the pixel centres. Tolerance as for a single
// ribbon segment: pixels on which the two disagree (ours drawn against Cairo's
// coverage below a half, or the other way round) number at most 1.25 per unit of
// outline length, the band's walk starting from whole-pixel end offsets.
TEST_F(WidePolylineTest, PolylineMatchesCairoWithinTolerance) {
  const int kSize = 180;
  std::mt19937 rng(116);
  for (int n = 0; n < 80; ++n) {
    const int width = 3 + 2 * static_cast<int>(rng() % 10);
    Window(kSize, width);
    std::vector<int32_t> xy;
    const int points = 4 + static_cast<int>(rng() % 4);
    for (int i = 0; i < points; ++i) {
      int32_t x, y;
      do {  // kept points only: every segment longer than the merge distance
        x = 30 + static_cast<int32_t>(rng() % 120);
        y = 30 + static_cast<int32_t>(rng() % 120);
      } while (!xy.empty() && std::abs(x - xy[xy.size() - 2]) <= 8 && std::abs(y - xy.back()) <= 8);
      xy.push_back(x);
      xy.push_back(y);
    }
    ASSERT_EQ(Draw(xy), 0);
    CairoStroke cairo(kSize, kSize, width, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND);
    cairo.MoveTo(xy[0], xy[1]);
    double outline = 3.1416 * width;
    for (size_t i = 2; i < xy.size(); i += 2) {
      cairo.LineTo(xy[i], xy[i + 1]);
      outline += 2 * std::hypot(xy[i] - xy[i - 2], xy[i + 1] - xy[i - 1]);
    }
    cairo.Stroke();
    int differ = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) differ += Drawn(x, y) != (cairo.Level(x, y) >= 128);
    EXPECT_LE(differ, 1.25 * outline) << "polyline " << n << " width " << width;
  }
}
#endif

}  // namespace
