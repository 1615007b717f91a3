// Direction arrows: placement along segments (recorded through the host's symbol
// hook), arrow sizes, the filled dart's polygon, the line arrow's pixels and the
// window pen it restores, and the stroker handing its segments to the arrows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tile/raster/stroke_writers.h"
#include "tile/test_window.h"
#include "tile/view/pens.h"

namespace {

// Passed to the hooks as their host pointer. symbolResult is what the symbol hook answers: 1 means
// the host drew the arrow, 0 makes the arrow code draw its own shape.
struct Recorder {
  std::vector<TmqMapSymbolRequest> symbols;
  std::vector<std::vector<int32_t>> polygons;
  int symbolResult = 1;
};

int RecordSymbol(void* host, const TmqMapSymbolRequest* request) {
  auto* rec = static_cast<Recorder*>(host);
  rec->symbols.push_back(*request);
  return rec->symbolResult;
}

int RecordPolygon(void* host, const int32_t* points, int32_t count, uint32_t, uint32_t, uint16_t, int) {
  // The points are x, y pairs, so count points are 2 * count numbers. They are copied, so the
  // record doesn't depend on the caller's array.
  static_cast<Recorder*>(host)->polygons.emplace_back(points, points + 2 * count);
  return 0;
}

class ArrowTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(2); }
  void Make(int bpp) {
    t_ = std::make_unique<TestWindow>(bpp, 480, 480, 0);
    ASSERT_EQ(tmq_tile_BuildPenTables(t_->renderer()), 0);
    TmqTileRenderer* r = t_->renderer();
    r->hooks.host = &rec_;
    r->hooks.drawMapSymbol = RecordSymbol;
    r->hooks.fillPolygon = RecordPolygon;
    // Also puts symbolResult back to 1, so a test that calls Make itself must set its own result
    // afterwards.
    rec_ = {};
  }
  int Arrows(int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction) {
    // Only the symbols are cleared. Tests that look at polygons clear those themselves.
    rec_.symbols.clear();
    return tmq_tile_DrawSegmentArrows16(t_->renderer(), &view_, 0, width, x0, y0, x1, y1, direction);
  }
  std::vector<int32_t> Xs() const {
    std::vector<int32_t> xs;
    for (const auto& s : rec_.symbols) xs.push_back(s.x);
    return xs;
  }
  std::vector<int32_t> Ys() const {
    std::vector<int32_t> ys;
    for (const auto& s : rec_.symbols) ys.push_back(s.y);
    return ys;
  }
  Recorder rec_;
  std::unique_ptr<TestWindow> t_;
  TmqTileView view_;
};

TEST_F(ArrowTest, PlacementAlongSegments) {
  // Direction 0 asks for no arrows, and a width of 4 is too narrow for them; both return 0.
  EXPECT_EQ(Arrows(20, 0, 10, 400, 10, 0), 0);
  EXPECT_EQ(Arrows(4, 0, 10, 400, 10, 1), 0);
  EXPECT_TRUE(rec_.symbols.empty());

  EXPECT_EQ(Arrows(20, 0, 10, 400, 10, 1), 1);
  // The first arrow stands 60 from the start and the others follow every 120. The next would be at
  // 420, past the end.
  EXPECT_EQ(Xs(), (std::vector<int32_t>{60, 180, 300}));
  EXPECT_EQ(rec_.symbols[0].rotation, 0);
  EXPECT_EQ(rec_.symbols[0].flags, 0x441u);
  EXPECT_EQ(rec_.symbols[0].symbolId, -1);
  EXPECT_EQ(Arrows(20, 0, 10, 400, 10, 2), 1);
  // Direction 2 runs the same steps back from the far end: 400 - 60 = 340, then 220 and 100.
  EXPECT_EQ(Xs(), (std::vector<int32_t>{340, 220, 100}));
  EXPECT_EQ(rec_.symbols[0].rotation, 180);

  // An arrow must stand less than length - 60 from the start. Here 60 is not below 120 - 60, so
  // none is placed, yet the call still returns 1.
  EXPECT_EQ(Arrows(20, 0, 10, 120, 10, 1), 1);
  EXPECT_TRUE(rec_.symbols.empty());

  Arrows(20, 5, 0, 5, 400, 1);  // vertical
  EXPECT_EQ(Ys(), (std::vector<int32_t>{60, 180, 300}));
  // Steep: the end margin is measured along y only.
  Arrows(20, 0, 0, 100, 400, 1);
  ASSERT_FALSE(rec_.symbols.empty());
  for (const auto& s : rec_.symbols) {
    EXPECT_LT(s.y, 340);
    // The arrow stays on the segment, x following from y with the division rounded down: y = 60
    // gives x = 15.
    EXPECT_EQ(s.x, 100 * s.y / 400);
  }
  // Shallow, leftwards.
  Arrows(20, 400, 100, 0, 0, 1);
  ASSERT_FALSE(rec_.symbols.empty());
  for (const auto& s : rec_.symbols) EXPECT_GT(s.x, 60);
}

TEST_F(ArrowTest, RowWidthsDecidePerArrow) {
  std::vector<uint8_t> rows(kRowWidthRows, 12);
  rows[180] = 4;
  TmqMapWindow& w = t_->win();
  w.rowWidths = rows.data();
  w.rowWidthsOn = 1;
  Arrows(20, 5, 0, 5, 400, 1);
  // The arrow due at y = 180 meets the row of width 4 and is left out. The others keep their
  // places, so a skipped arrow doesn't shift the spacing.
  EXPECT_EQ(Ys(), (std::vector<int32_t>{60, 300}));
  rows[10] = 4;  // a horizontal segment takes its one width from its start row
  Arrows(20, 0, 10, 400, 10, 1);
  EXPECT_TRUE(rec_.symbols.empty());
}

TEST_F(ArrowTest, ShapesAndFilledDart) {
  struct Case {
    uint32_t style;
    int32_t width, size, length;
  } cases[] = {{0, 5, 6, 8}, {0, 20, 9, 14}, {0, 7, 7, 10}, {1, 20, 20, 40}, {2, 20, 9, 14}};
  rec_.symbolResult = 0;
  for (const Case& c : cases) {
    // The arrow style sits in labelFlags from bit 16 up.
    t_->renderer()->display.labelFlags = c.style << 16;
    rec_.polygons.clear();
    if (c.style == 1) {
      Arrows(c.width, 0, 10, 400, 10, 1);
      ASSERT_EQ(rec_.polygons.size(), 3u);
      EXPECT_EQ(rec_.polygons[0][0] - 60, c.length);  // the tip
      // Index 3 is the y of the second point, a rear corner half the size off the axis: 10 + 20 /
      // 2 = 20.
      EXPECT_EQ(rec_.polygons[0][3] - 10, c.size / 2);
    }
  }
  t_->renderer()->display.labelFlags = 1u << 16;
  rec_.polygons.clear();
  tmq_tile_DrawDirectionArrow16(t_->renderer(), &view_, 100, 50, 10, 10, 0, 0, 1024, 0);
  ASSERT_EQ(rec_.polygons.size(), 1u);
  // From the tip at 100 + 10 the outline goes to one rear corner, the notch at 103 on the axis,
  // the other corner and back to the tip, which closes it.
  EXPECT_EQ(rec_.polygons[0], (std::vector<int32_t>{110, 50, 100, 55, 103, 50, 100, 45, 110, 50}));
  // Size 4 becomes size 5 and length 10 whatever the length asked for.
  rec_.polygons.clear();
  tmq_tile_DrawDirectionArrow16(t_->renderer(), &view_, 100, 50, 4, 30, 0, 0, 1024, 0);
  EXPECT_EQ(rec_.polygons[0][0], 110);
  // A symbol drawn by the host writes nothing here.
  rec_.symbolResult = 1;
  rec_.polygons.clear();
  tmq_tile_DrawDirectionArrow16(t_->renderer(), &view_, 100, 50, 10, 10, 0, 0, 1024, 0);
  EXPECT_TRUE(rec_.polygons.empty());
}

TEST_F(ArrowTest, LineArrowPixelsAndPenRestored) {
  for (int bpp : {2, 3, 4}) {
    for (uint32_t swap : {0u, 1u}) {
      Make(bpp);
      // Has to come after Make, which sets the result to 1 again; with 1 no pixels would be drawn.
      rec_.symbolResult = 0;
      TmqMapWindow& w = t_->win();
      w.flags |= swap << kWindowSwapShift;
      tmq_tile_SetPen(t_->renderer(), 0x112233, 7, 11, 3, 0x445566, 0);
      tmq_tile_SetArrowStyle(t_->renderer(), 0, 0, 0, 0, 0xFFFFFF, 0);
      w.rowWidthsOn = 1;
      // A copy by value, taken once the pen and row widths are set, so it holds the state that the
      // arrow must put back after using a pen of its own.
      const TmqMapWindow before = w;
      if (bpp == 2) tmq_tile_DrawDirectionArrow16(t_->renderer(), &view_, 50, 50, 8, 12, 0, 0, 1024, 0);
      if (bpp == 3) tmq_tile_DrawDirectionArrow24(t_->renderer(), &view_, 50, 50, 8, 12, 0, 0, 1024, 0);
      if (bpp == 4) tmq_tile_DrawDirectionArrow32(t_->renderer(), &view_, 50, 50, 8, 12, 0, 0, 1024, 0);
      EXPECT_EQ(w.penWidth, before.penWidth);
      EXPECT_EQ(w.penBorderWidth, before.penBorderWidth);
      EXPECT_EQ(w.penKind, before.penKind);
      EXPECT_EQ(w.penFillColour, before.penFillColour);
      EXPECT_EQ(w.penBorderColour, before.penBorderColour);
      EXPECT_EQ(w.rowWidthsOn, 1);
      // Shaft (44..56, 49); barbs end at (53, 46) and (53, 52).
      for (int x = 44; x <= 56; ++x) EXPECT_NE(t_->Get(x, 49), 0u) << bpp << " " << x;
      EXPECT_NE(t_->Get(53, 46), 0u);
      EXPECT_NE(t_->Get(53, 52), 0u);
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 480; ++x) {
          // The box leaves one pixel around the shaft and barbs, which cover 44..56 by 46..52.
          // Everything beyond it must keep the background 0.
          if (x < 43 || x > 57 || y < 45 || y > 53) {
            ASSERT_EQ(t_->Get(x, y), 0u) << x << "," << y;
          }
        }
      }
      EXPECT_TRUE(t_->GuardIntact());
    }
  }
}

TEST_F(ArrowTest, StrokerHandsSegmentsToTheArrows) {
  tmq_tile_SetPen(t_->renderer(), 0x0000FF, 9, 13, 0, 0x00FF00, 0);
  const int32_t pts[] = {0, 100, 400, 100, 400, 460};
  tmq_tile_StrokePolyline16(t_->renderer(), &view_, pts, 3, 0, 0, 0, 1);
  // Each segment is measured afresh from its own start. The second runs from y = 100 to 460 and
  // gets arrows at 160 and 280; the next, at 400, is not below 460 - 60 and is dropped.
  EXPECT_EQ(Xs(), (std::vector<int32_t>{60, 180, 300, 400, 400}));
  EXPECT_EQ(Ys(), (std::vector<int32_t>{100, 100, 100, 160, 280}));
  // The stroker is called directly, not through Arrows, so the earlier symbols must be cleared by
  // hand before checking that a last argument of 0 gives none.
  rec_.symbols.clear();
  tmq_tile_StrokePolyline16(t_->renderer(), &view_, pts, 3, 0, 0, 0, 0);
  EXPECT_TRUE(rec_.symbols.empty());
}

}  // namespace
