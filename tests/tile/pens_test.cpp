// Pen setters, drawing clip, pen tables and angle searches.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"
#include "tile/render/route_style.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"
#include "util/geometry.h"

namespace {

class PenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = std::make_unique<TmqTileRenderer>();
    ASSERT_EQ(tmq_tile_BuildPenTables(r_.get()), 0);
  }
  std::unique_ptr<TmqTileRenderer> r_;
};

TEST_F(PenTest, PenWidthsAndColours) {
  TmqMapWindow& w = r_->windows[1];
  tmq_tile_SetPen(r_.get(), 0x11223344u, 0, 0, 7, 0x55667788u, 1);
  EXPECT_EQ(w.penWidth, 1);
  EXPECT_EQ(w.penKind, 7);
  EXPECT_EQ(w.penBorderIndex, -1);
  EXPECT_EQ(w.penFillColour, 0x55667788u);
  tmq_tile_SetPen(r_.get(), 0, 5, 0, 0, 0, 1);
  EXPECT_EQ(w.penBorderWidth, 0);  // (0 - 5 + 1) >> 1 = -2 -> 0
  tmq_tile_SetPen(r_.get(), 0, 6, 12, 0, 0, 1);
  EXPECT_EQ(w.penWidth, 6);
  EXPECT_EQ(w.penBorderWidth, 3);
  // Swapped colour order exchanges red and blue of both colours and of the arrow colours.
  w.flags = 1u << kWindowSwapShift;
  tmq_tile_SetPen(r_.get(), 0x11223344u, 4, 4, 0, 0xAABBCCDDu, 1);
  EXPECT_EQ(w.penBorderColour, 0x11443322u);
  EXPECT_EQ(w.penFillColour, 0xAADDCCBBu);
  tmq_tile_SetArrowStyle(r_.get(), 0x00FF0000u, 3, 0, 0, 0x000000FFu, 1);
  EXPECT_EQ(w.arrowOutlineColour, 0x000000FFu);
  EXPECT_EQ(w.arrowFillColour, 0x00FF0000u);
  EXPECT_EQ(w.arrowOutlineWidth, 3);
}

TEST_F(PenTest, PensFromColourIndicesFollowTheDayOrNightPalette) {
  auto style = std::make_unique<TmqStyleTables>();
  style->newFormat = true;
  style->dayColours[3] = 0xFF102030u;
  style->dayColours[9] = 0xFF405060u;
  style->nightColours[3] = 0xFF010203u;
  style->nightColours[9] = 0xFF040506u;
  r_->style = style.get();
  TmqMapWindow& w = r_->windows[2];
  tmq_tile_SetPenByIndex(r_.get(), 3, 6, 10, 0, 9, 2);
  EXPECT_EQ(w.penBorderColour, 0xFF102030u);
  EXPECT_EQ(w.penFillColour, 0xFF405060u);
  EXPECT_EQ(w.penBorderIndex, 3);
  EXPECT_EQ(w.penFillIndex, 9);
  EXPECT_EQ(w.penWidth, 6);
  EXPECT_EQ(w.penBorderWidth, 2);
  style->settings.colourTable = 1;
  tmq_tile_SetPenByIndex(r_.get(), -1, 4, 0, 0, 9, 2);
  EXPECT_EQ(w.penBorderColour, tmq_tile_GetColour(-1, style.get()));  // the palette's "no colour"
  EXPECT_EQ(w.penFillColour, 0xFF040506u);
  EXPECT_EQ(w.penBorderIndex, -1);
  // A pen given by colours forgets the indices.
  tmq_tile_SetPen(r_.get(), 1, 4, 0, 0, 2, 2);
  EXPECT_EQ(w.penFillIndex, -1);
}

// Widths from style data are kept within the disc masks: fill 1..81 and the whole
// pen (fill and both borders) at most 81, so every stamp has a mask.
TEST_F(PenTest, PenWidthsAreKeptWithinTheDiscMasks) {
  TmqMapWindow& w = r_->windows[0];
  struct {
    int width, outer, pen, border;
  } cases[] = {{81, 81, 81, 0}, {200, 0, 81, 0}, {60, 100, 60, 10}, {79, 90, 79, 1}, {5, 400, 5, 38}};
  for (const auto& c : cases) {
    tmq_tile_SetPen(r_.get(), 0, c.width, c.outer, 0, 0, 0);
    EXPECT_EQ(w.penWidth, c.pen) << c.width << "/" << c.outer;
    EXPECT_EQ(w.penBorderWidth, c.border) << c.width << "/" << c.outer;
    EXPECT_LE(w.penWidth + 2 * w.penBorderWidth, kPenMaxWidth);
    EXPECT_NE(tmq_tile_DiscMask(r_.get(), w.penWidth + 2 * w.penBorderWidth), nullptr);
  }
}

TEST_F(PenTest, DrawSizeAndClip) {
  tmq_tile_SetDrawSize(r_.get(), 800, 480, 2);
  EXPECT_EQ(tmq_tile_SetDrawClip(r_.get(), -5, 10, 900, 100, 2), 1);
  const TmqWindowRect& c = r_->windows[2].drawClip;
  EXPECT_EQ(c.left, 0);
  EXPECT_EQ(c.top, 10);
  EXPECT_EQ(c.right, 799);
  EXPECT_EQ(c.bottom, 109);
  tmq_tile_SetDrawClip(r_.get(), 100, 400, 0x7FFFFFFF, 0x7FFFFFFF, 2);  // no overflow
  EXPECT_EQ(c.right, 799);
  EXPECT_EQ(c.bottom, 479);
}

TEST_F(PenTest, DiscMaskLayout) {
  const TmqPenTables& t = r_->pens;
  EXPECT_EQ(t.discDirectory[1].offset, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t.discCoverage[i], 0);
  EXPECT_EQ(t.discDirectory[2].offset, 9);
  EXPECT_EQ(t.discDirectory[3].offset, 34);
  EXPECT_EQ(t.discDirectory[81].offset, 190640);
  EXPECT_EQ(t.discDirectory[81].offset + 83 * 83, kDiscCoverageBytes);
  EXPECT_EQ(t.discMaxWidth, 81);
  EXPECT_EQ(tmq_tile_DiscMask(r_.get(), 0), nullptr);
  EXPECT_EQ(tmq_tile_DiscMask(r_.get(), 82), nullptr);
}

// Each mask is a disc of the pen's width: its weight (interior 1, edges by their
// coverage) is the disc's area, every cell well inside the circle is covered and
// every cell well outside it is empty, and it is symmetric about both axes.
TEST_F(PenTest, DiscMasksAreDiscsOfThePenWidth) {
  for (int w = 2; w <= kPenMaxWidth; ++w) {
    const uint8_t* m = tmq_tile_DiscMask(r_.get(), w);
    const int side = 2 * (w >> 1) + 3, c = (w >> 1) + 1;
    const double r = (w - 1) * 0.5;
    double area = 0;
    for (int row = 0; row < side; ++row)
      for (int col = 0; col < side; ++col) {
        const uint8_t v = m[row * side + col];
        area += v == 1 ? 1.0 : v / 255.0;
        const double d = std::hypot(row - c, col - c);
        if (d < r - 1.5) {
          EXPECT_NE(v, 0) << "w " << w << " at " << row << "," << col;
        }
        if (d > r + 1.5) {
          EXPECT_EQ(v, 0) << "w " << w << " at " << row << "," << col;
        }
        EXPECT_EQ(v != 0, m[(2 * c - row) * side + col] != 0) << "w " << w;
        EXPECT_EQ(v != 0, m[row * side + (2 * c - col)] != 0) << "w " << w;
      }
    // The mask is the disc of radius (w - 1) / 2 with its rim anti-aliased.
    const double disc = std::numbers::pi * r * r;
    EXPECT_NEAR(area, disc, 0.06 * disc + 3.5) << "w " << w;
  }
}

TEST_F(PenTest, RingAndCotangentTables) {
  const TmqPenTables& t = r_->pens;
  auto ring = [&](int row, int col) { return t.discRingTable[row * 128 + col]; };
  EXPECT_EQ(ring(64, 64), 1);
  for (int d = 1; d <= 63; ++d) {
    EXPECT_EQ(ring(64, 64 + d), d);
    EXPECT_EQ(ring(64 - d, 64), d);
  }
  // Every cell inside ring 62 holds the ring of its distance (within one ring).
  for (int row = 1; row < 127; ++row)
    for (int col = 1; col < 127; ++col) {
      double d = std::hypot(row - 64, col - 64);
      if (d < 62 && (row != 64 || col != 64)) {
        EXPECT_NEAR(ring(row, col), d, 1.0) << row << "," << col;
      }
    }
  for (int k = 0; k < 64; ++k) EXPECT_EQ(t.cotOffsetTable[0][k], 0);
  EXPECT_EQ(t.cotOffsetTable[45][10], 10);
  EXPECT_EQ(t.cotOffsetTable[30][63], (63 * 1024) / tmq_geo_TanDeg(30));
  for (int i = 0; i < kPenHexagonCount; ++i) {
    EXPECT_EQ(t.penCircleCache[i].radius, 4 * i);
    EXPECT_EQ(t.penCircleCache[i].built, 0);
  }
  EXPECT_EQ(t.penCircleCache[5].offsets[0][0], 20);
  EXPECT_EQ(t.penCircleCache[5].offsets[3][0], -20);
  TmqPenHexagon h{};
  tmq_tile_BuildCircleTable(&h, 10);
  EXPECT_EQ(h.built, 1);
  EXPECT_EQ(h.offsets[1][0], 5);
  EXPECT_EQ(h.offsets[1][1], 9);
  h.offsets[1][0] = 99;
  tmq_tile_BuildCircleTable(&h, 10);  // already built for 10: untouched
  EXPECT_EQ(h.offsets[1][0], 99);
}

TEST_F(PenTest, AngleSearches) {
  int32_t s, c;
  EXPECT_EQ(tmq_tile_SegmentAngle(r_.get(), 0, 0, 10, 10, &s, &c), 45);
  EXPECT_EQ(tmq_tile_SegmentAngle(r_.get(), 0, 0, -10, 10, &s, &c), 135);
  EXPECT_EQ(c, -724);
  EXPECT_EQ(tmq_tile_SegmentAngle(r_.get(), 0, 0, 0, 5, &s, &c), 90);
  EXPECT_EQ(s, 1024);
  EXPECT_EQ(tmq_tile_SegmentAngle(r_.get(), 0, 0, 0, -5, &s, &c), 270);
  EXPECT_EQ(s, -1024);
  EXPECT_EQ(tmq_tile_SegmentAngle(r_.get(), 0, 0, -7, -7, &s, &c), 225);
  // Against the exact angle: the search gives the whole degree below it.
  for (int dy = 1; dy < 400; dy += 7) {
    for (int dx = 1; dx < 400; dx += 11) {
      if (std::abs(dy - dx) < 2) continue;
      double exact = std::atan2(dy, dx) * 180 / std::numbers::pi;
      int32_t a = tmq_tile_SegmentAngle(r_.get(), 3, 4, 3 + dx, 4 + dy, &s, &c);
      EXPECT_NEAR(a, std::floor(exact), 1.0) << dx << "," << dy;
      EXPECT_EQ(tmq_tile_SlopeToAngle(r_.get(), dy, dx, nullptr, nullptr), a);
    }
  }
  EXPECT_EQ(tmq_tile_SlopeToAngle(r_.get(), 5, 0, &s, &c), 90);  // no run: vertical, no division
  // Coordinates across the whole range: no overflow, and just under 45 degrees.
  EXPECT_EQ(tmq_tile_SegmentAngle(r_.get(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX - 5, &s, &c), 44);
}

TEST_F(PenTest, RowWidthsOfFlatAndPerspectiveViews) {
  std::vector<uint8_t> widths(kRowWidthRows, 0xEE);
  TmqMapWindow& w = r_->windows[0];
  w.rowWidths = widths.data();
  TmqTileView view;
  view.screenRect = {0, 0, 799, 479};
  tmq_tile_SetRowWidthsOn(r_.get(), &view, 0);
  EXPECT_EQ(w.rowWidthsOn, 0);
  tmq_tile_SetRowWidths(r_.get(), &view, 9, 0);
  EXPECT_EQ(widths[0], 9);
  EXPECT_EQ(widths[kRowWidthRows - 1], 9);
  view.flags = kViewKindPerspective << kViewKindShift;
  tmq_tile_SetRowWidthsOn(r_.get(), &view, 0);
  EXPECT_EQ(w.rowWidthsOn, 1);
  tmq_tile_SetRowWidths(r_.get(), &view, 6, 0);  // d = 12
  EXPECT_EQ(widths[0], 1);
  EXPECT_EQ(widths[479], 11);
  for (int y = 1; y < 480; ++y) EXPECT_GE(widths[y], widths[y - 1]);
  // A top row past the table's end fills the table with 1 and writes no further.
  std::vector<uint8_t> guarded(kRowWidthRows + 16, 0xEE);
  w.rowWidths = guarded.data();
  view.screenRect = {0, 5000, 799, 6000};
  tmq_tile_SetRowWidths(r_.get(), &view, 6, 0);
  EXPECT_EQ(guarded[kRowWidthRows - 1], 1);
  EXPECT_EQ(guarded[kRowWidthRows], 0xEE);
}

TEST_F(PenTest, PointLevelHeights) {
  float levels[5] = {3, 3, 3, 3, 3};
  TmqMapWindow& w = r_->windows[0];
  w.levelHeights = levels;
  TmqTileView view;
  view.metresPerPixelX = 0.5;
  std::vector<int32_t> pts = {0, 0, -1, 10, 0, -1, 20, 0, -1};
  EXPECT_EQ(tmq_tile_SetPointLevelHeights(r_.get(), &view, pts.data(), 3, 0, 10), 0);
  EXPECT_EQ(pts[2], 0);
  EXPECT_EQ(pts[5], 3);
  EXPECT_EQ(pts[8], 6);
  // A GL window lifts both levels by one; the top level value 49 then lies past the
  // five levels and takes the whole stack (15 m), read within the table.
  w.flags = 1u << kWindowRenderKindShift;
  tmq_tile_SetPointLevelHeights(r_.get(), &view, pts.data(), 3, 49, 49);
  EXPECT_EQ(pts[2], 30);
  EXPECT_EQ(pts[8], 30);
  // No metres per pixel: heights 0 instead of a division by zero.
  view.metresPerPixelX = 0;
  tmq_tile_SetPointLevelHeights(r_.get(), &view, pts.data(), 1, 20, 20);
  EXPECT_EQ(pts[2], 0);
}

TEST_F(PenTest, ScreenPanels) {
  TmqTileView view;
  EXPECT_EQ(tmq_tile_IsClearOfPanels(r_.get(), &view, 10, 10), 1);
  r_->panelCount = 2;
  r_->panels[0] = {200, 100};
  r_->panels[1] = {800, 50};
  EXPECT_EQ(tmq_tile_IsClearOfPanels(r_.get(), &view, 10, 10), 0);
  EXPECT_EQ(tmq_tile_IsClearOfPanels(r_.get(), &view, 10, 100), 1);
  EXPECT_EQ(tmq_tile_IsClearOfPanels(r_.get(), &view, 300, 40), 0);
  EXPECT_EQ(tmq_tile_IsClearOfPanels(r_.get(), &view, 900, 0), 1);
  EXPECT_EQ(tmq_tile_IsClearOfPanels(r_.get(), nullptr, 10, 10), 1);
}

}  // namespace

// The route pen: kinds 4 and 5 take the class's rule of the view's group, kind 1 the
// default group's; the perspective width with a one-pixel outline each side in tilted
// views; the pen left alone when the rule names no style.
TEST_F(PenTest, RoutePenFromTheRouteClassRule) {
  auto style = std::make_unique<TmqStyleTables>();
  style->newFormat = true;
  style->scale2dCount = 1;
  style->scales2d[0] = 5000;
  style->lineStyles[1] = TmqLineStyle{11, 7, 20, 0};  // fill: colour 11, width 7, pattern kind 20
  style->lineStyles[2] = TmqLineStyle{12, 11, -1, 0};
  style->lineStyles[3] = TmqLineStyle{13, 5, 1, 0};
  style->rules[0] = TmqDrawRule{9001, 0, 3, -1, 0, 0};       // default group
  style->rules[1] = TmqDrawRule{9000, 5000, 1, 2, 9, 0};     // the step's group: outline 2, perspective width 9
  style->rules[2] = TmqDrawRule{9005, 5000, 700, -1, 0, 0};  // names no style
  style->ruleCount = 3;
  r_->style = style.get();
  TmqTileView view;
  view.screenRect = {0, 0, 799, 479};
  view.ruleRow16 = 1;
  view.scaleStep = 0;
  const TmqMapWindow& w = r_->windows[0];

  ASSERT_EQ(tmq_tile_GetRouteStyle(r_.get(), &view, 4, 9000, 0), 0);
  EXPECT_EQ(w.penFillIndex, 11);
  EXPECT_EQ(w.penBorderIndex, 12);
  EXPECT_EQ(w.penWidth, 7);
  EXPECT_EQ(w.penBorderWidth, 2);  // outline width 11 around a 7-pixel line
  EXPECT_EQ(w.penKind, 20);

  view.flags = kViewKindPerspective << kViewKindShift;
  ASSERT_EQ(tmq_tile_GetRouteStyle(r_.get(), &view, 5, 9000, 0), 0);
  EXPECT_EQ(w.penWidth, 9);
  EXPECT_EQ(w.penBorderWidth, 1);

  // Kind 1 searches the default group; a class without a rule there takes its first.
  ASSERT_EQ(tmq_tile_GetRouteStyle(r_.get(), &view, 0, 9000, 0), 0);
  EXPECT_EQ(w.penFillIndex, 13);
  EXPECT_EQ(w.penBorderIndex, -1);
  EXPECT_EQ(w.penKind, 1);

  ASSERT_EQ(tmq_tile_GetRouteStyle(r_.get(), &view, 4, 9005, 0), 0);
  EXPECT_EQ(w.penFillIndex, 13);  // unchanged

  style->ruleCount = 0;
  EXPECT_EQ(tmq_tile_GetRouteStyle(r_.get(), &view, 4, 9000, 0), -1);
}
