// The surface set and the raster library on real slots.
#include "ui/surface/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hml/porting.h"

namespace {

class SurfaceTest : public ::testing::Test {
 protected:
  void Make(const char* config, int32_t w = 800, int32_t h = 480) {
    tmq_port_SetSurfaceConfig(config);
    ASSERT_NE(tmq_ui_CreateSurfaceSet(w, h), nullptr);
  }
  void TearDown() override {
    tmq_ui_FreeSurfaceSet();
    tmq_port_SetSurfaceConfig("2110");
  }
  static uint16_t Px(int32_t slot, int32_t x, int32_t y) {
    const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
    return tmq_ui_GetSurfaceBits(slot)[size_t(y) * s->width + x];
  }
  static int32_t Count(int32_t slot, uint16_t v) {
    const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
    int32_t n = 0;
    for (int32_t y = 0; y < s->height; ++y)
      for (int32_t x = 0; x < s->width; ++x) n += Px(slot, x, y) == v;
    return n;
  }
  // Rows (min, max) and columns touched by colour v.
  static void Extent(int32_t slot, uint16_t v, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
    *x0 = *y0 = 1 << 30;
    *x1 = *y1 = -1;
    for (int32_t y = 0; y < s->height; ++y)
      for (int32_t x = 0; x < s->width; ++x)
        if (Px(slot, x, y) == v) {
          *x0 = std::min(*x0, x), *x1 = std::max(*x1, x), *y0 = std::min(*y0, y), *y1 = std::max(*y1, y);
        }
  }
};

constexpr uint32_t kRed = 0x0000FF, kWhite = 0xFFFFFF, kNone = 0xFFFFFFFF;
constexpr uint16_t kRed565 = 0xF800, kWhite565 = 0xFFFF;

TEST_F(SurfaceTest, SlotsAreSizedFromTheConfiguration) {
  struct Case {
    const char* config;
    int32_t w[5], h[5];
  } cases[] = {
      {"2110", {1600, 800, 800, 0, 0}, {960, 480, 480, 0, 0}},
      {"0000", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"2111C", {1600, 800, 800, 800, 1040}, {960, 480, 480, 480, 624}},
      {"0001J", {0, 0, 0, 800, 1600}, {0, 0, 0, 480, 960}},
      {"0000Z", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    Make(c.config);
    for (int32_t slot = 1; slot <= 5; ++slot) {
      int16_t l = -5, t = -5, r = -5, b = -5;
      ASSERT_EQ(tmq_ui_GetSurfaceArea(slot, &l, &t, &r, &b), 0);
      EXPECT_EQ(r, c.w[slot - 1] - 1) << slot;
      EXPECT_EQ(b, c.h[slot - 1] - 1) << slot;
      EXPECT_EQ(tmq_ui_GetSurfaceBits(slot) != nullptr, c.w[slot - 1] > 0) << slot;
    }
    if (c.w[0]) {
      EXPECT_EQ(tmq_ui_SurfaceSlot(1)->pitch, 3200);
    }
    tmq_ui_FreeSurfaceSet();
  }
  // A configuration of another length is ignored.
  tmq_port_SetSurfaceConfig("2110");
  tmq_port_SetSurfaceConfig("000");
  tmq_port_SetSurfaceConfig("211000");
  EXPECT_STREQ(tmq_port_GetSurfaceConfig(), "2110");
}

TEST_F(SurfaceTest, EmptySlotsAndBadSlotNumbersDrawNothing) {
  Make("0000");
  for (int32_t slot = -1; slot <= 6; ++slot) {
    EXPECT_EQ(tmq_ui_GetSurfaceBits(slot), nullptr);
    tmq_ui_FillSurface(255, 0, 0, slot);
    tmq_ui_DrawLine(0, 0, 100, 100, kRed, 3, slot);
    const TmqMapPoint tri[3] = {{0, 0}, {50, 0}, {0, 50}};
    EXPECT_EQ(tmq_ui_FillPolygonSimple(tri, 3, kWhite, 1, kRed, slot), 0);
  }
  int16_t r = 0, b = 0;
  EXPECT_EQ(tmq_ui_GetSurfaceArea(0, nullptr, nullptr, &r, &b), 0);
  EXPECT_EQ(r, 799);
  EXPECT_EQ(tmq_ui_GetSurfaceArea(6, nullptr, nullptr, &r, &b), -1);
  tmq_ui_SetSurfacePointer(&r, 3);
  EXPECT_EQ(tmq_ui_GetSurfacePointer(3), &r);
  tmq_ui_SetSurfacePointer(&r, 4);
  EXPECT_EQ(tmq_ui_GetSurfacePointer(4), nullptr);
  tmq_ui_FreeSurfaceSet();
  EXPECT_EQ(tmq_ui_GetSurfacePointer(3), nullptr);
}

TEST_F(SurfaceTest, TrigonometricTables) {
  Make("0000");
  const TmqSurfaceSet* set = tmq_ui_GetSurfaceSet();
  EXPECT_EQ(set->sine[0], 0);
  EXPECT_EQ(set->sine[1], 4);
  EXPECT_EQ(set->sine[360], 1024);
  EXPECT_EQ(set->cosine[0], 1024);
  EXPECT_EQ(set->cosine[1], 1023);
  EXPECT_EQ(set->sine[720], 0);
  EXPECT_EQ(set->sine[1080], -1024);
}

TEST_F(SurfaceTest, OrientationSwap) {
  Make("2110");
  tmq_ui_SwapSurfaceOrientation(1);  // already landscape
  EXPECT_EQ(tmq_ui_GetSurfaceSet()->screen.width, 800);
  tmq_ui_SwapSurfaceOrientation(0);
  const TmqSurfaceSet* set = tmq_ui_GetSurfaceSet();
  EXPECT_EQ(set->screen.width, 480);
  EXPECT_EQ(set->screen.height, 800);
  EXPECT_EQ(set->slots[0].width, 960);
  EXPECT_EQ(set->slots[0].height, 1600);
  EXPECT_EQ(set->slots[0].pitch, 1920);
  EXPECT_EQ(set->slots[1].width, 480);
  tmq_ui_FreeSurfaceSet();
  // A square screen is swapped whichever flag is given.
  Make("0000", 300, 300);
  tmq_ui_SwapSurfaceOrientation(1);
  EXPECT_EQ(tmq_ui_GetSurfaceSet()->screen.pitch, 600);
}

TEST_F(SurfaceTest, TallSlotSwappedToWideStillHoldsEveryRow) {
  // Created portrait and far narrower than high: after the swap the rows are
  // much longer, and filling and drawing must stay inside the buffer.
  Make("0100", 100, 1000);
  tmq_ui_SwapSurfaceOrientation(1);
  ASSERT_EQ(tmq_ui_SurfaceSlot(2)->width, 1000);
  tmq_ui_FillSurface(255, 255, 255, 2);
  tmq_ui_DrawHLineWide(0, 999, 99, kRed, 1, 2);
  EXPECT_EQ(Count(2, kWhite565), 1000 * 99);
  EXPECT_EQ(Count(2, kRed565), 1000);
}

TEST_F(SurfaceTest, LinesFollowBresenhamAndClip) {
  Make("0100");
  struct Case {
    int32_t x0, y0, x1, y1, width;
    int32_t count, ex0, ey0, ex1, ey1;  // pixels drawn and their extent
  } cases[] = {
      {0, 0, 10, 3, 1, 10, 0, 0, 9, 3},                      // the far end is not plotted
      {10, 3, 0, 0, 1, 10, 0, 0, 9, 3},                      // either direction
      {5, 0, 5, 9, 3, 30, 4, 0, 6, 9},                       // vertical, width 3 centred
      {0, 5, 0, 9, 3, 10, 0, 5, 1, 9},                       // width 3 at column 0 fills columns 0 and 1
      {0, 10, 9, 10, 4, 40, 0, 8, 9, 11},                    // horizontal thickness 4 covers rows 8 to 11
      {-50, 100, 850, 100, 1, 800, 0, 100, 799, 100},        // clipped to the slot
      {100, 100, 120, 100, 40, 21 * 17, 100, 92, 120, 108},  // width 40 drawn as 17
      {-10, -10, -1, -20, 1, 0, 0, 0, 0, 0},                 // wholly outside
      {3, 3, 3, 3, 1, 0, 0, 0, 0, 0},                        // equal ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " w" << c.width);
    tmq_ui_FillSurface(0, 0, 0, 2);
    tmq_ui_DrawLine(c.x0, c.y0, c.x1, c.y1, kRed, c.width, 2);
    EXPECT_EQ(Count(2, kRed565), c.count);
    if (c.count == 0) continue;
    int32_t x0, y0, x1, y1;
    Extent(2, kRed565, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, c.ex0);
    EXPECT_EQ(y0, c.ey0);
    EXPECT_EQ(x1, c.ex1);
    EXPECT_EQ(y1, c.ey1);
  }
}

TEST_F(SurfaceTest, ClipLineKeepsTheCrossingsWithTheSlotEdges) {
  struct Case {
    int32_t x0, y0, x1, y1;
    int32_t kept, rx0, ry0, rx1, ry1;
  } cases[] = {
      {10, 10, 20, 20, 1, 10, 10, 20, 20},  {-10, 50, 50, 50, 1, 0, 50, 50, 50},  // one crossing, first end outside
      {50, 50, 50, 200, 1, 50, 50, 50, 99},                                       // one crossing, second end outside
      {-10, 50, 200, 50, 1, 99, 50, 0, 50},  // two crossings: right edge, then left edge
      {-10, -10, -5, 200, 0, 0, 0, 0, 0},    // passes outside
      {-5, 110, 120, 120, 0, 0, 0, 0, 0},    // both below
  };
  for (const Case& c : cases) {
    int32_t x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
    ASSERT_EQ(tmq_ui_ClipLine(&x0, &y0, &x1, &y1, 100, 100), c.kept) << c.x0 << "," << c.y0;
    if (!c.kept) continue;
    EXPECT_EQ(x0, c.rx0);
    EXPECT_EQ(y0, c.ry0);
    EXPECT_EQ(x1, c.rx1);
    EXPECT_EQ(y1, c.ry1);
  }
}

TEST_F(SurfaceTest, SpansClampAndBlend) {
  Make("0100");
  tmq_ui_FillSurface(0, 0, 0, 2);
  // A span wholly left of the slot leaves column 0 alone.
  tmq_ui_DrawHLineWide(-20, -5, 10, kRed, 1, 2);
  EXPECT_EQ(Px(2, 0, 10), 0);
  tmq_ui_DrawHLineWide(790, 900, 10, kRed, 1, 2);
  EXPECT_EQ(Count(2, kRed565), 10);
  // Half-weight white over black: control byte 0x7F gives the weight 16 of 32.
  tmq_ui_BlendHSpan(0, 1, 20, 0x7F000000u | kWhite, 2);
  EXPECT_EQ(Px(2, 0, 20), tmq_ui_BlendRgb565(0, kWhite565, 16));
  EXPECT_EQ(Px(2, 0, 20), (15 << 11) | (31 << 5) | 15);
  EXPECT_EQ(tmq_ui_BlendRgb565(0x1234, 0xFFFF, 32), 0xFFFF);
  EXPECT_EQ(tmq_ui_BlendRgb565(0x1234, 0xFFFF, 0), 0x1234);
  EXPECT_EQ(tmq_ui_Rgb888To565(0x00FF8040), uint16_t((0x40 >> 3) << 11 | (0x80 >> 2) << 5 | (0xFF >> 3)));
}

TEST_F(SurfaceTest, ClipPolygonCases) {
  static TmqMapPoint work[8192];
  const TmqMapPoint square[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  int32_t n = tmq_ui_ClipPolygon(0, 0, 99, 99, 4, square, 16384, work);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(work[0].x, work[4].x);
  EXPECT_EQ(work[0].y, work[4].y);
  const TmqMapPoint outside[3] = {{200, 200}, {300, 200}, {250, 300}};
  EXPECT_LT(tmq_ui_ClipPolygon(0, 0, 99, 99, 3, outside, 16384, work), 4);
  EXPECT_EQ(tmq_ui_ClipPolygon(0, 0, 99, 99, 2, square, 16384, work), 0);
  // A square across the right edge is cut along x = 99.
  const TmqMapPoint across[4] = {{50, 10}, {150, 10}, {150, 20}, {50, 20}};
  n = tmq_ui_ClipPolygon(0, 0, 99, 99, 4, across, 16384, work);
  ASSERT_EQ(n, 5);
  for (int32_t i = 0; i < n; ++i) EXPECT_LE(work[i].x, 99);
  // A buffer too small for the points, and one too small for the result.
  EXPECT_EQ(tmq_ui_ClipPolygon(0, 0, 99, 99, 4, square, 15, work), 0);
  EXPECT_EQ(tmq_ui_ClipPolygon(0, 0, 99, 99, 4, square, 16, work), 0);  // the closing point does not fit
  EXPECT_EQ(tmq_ui_ClipPolygon(0, 0, 99, 99, 4, square, 20, work), 0);  // the result reaches the half
  EXPECT_EQ(tmq_ui_ClipPolygon(0, 0, 99, 99, 4, square, 24, work), 5);
}

TEST_F(SurfaceTest, PolygonFillOutlineAndWorkArea) {
  Make("0100");
  const TmqMapPoint square[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  struct Case {
    uint32_t outline, fill;
    int32_t red, white;
  } cases[] = {
      // The edges cover rows 10 to 29 and each span is inclusive of both ends
      // (21 x 20 pixels); the outline is the 80 pixels of the square's border.
      {kWhite, kRed, 19 * 19, 80},
      {kWhite, kNone, 0, 80},    // no fill: the outline only
      {kRed, kRed, 21 * 20, 0},  // outline equal to the fill: none drawn
      {0x80000000u, kRed, 21 * 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.outline << " " << c.fill);
    tmq_ui_FillSurface(0, 0, 0, 2);
    EXPECT_EQ(tmq_ui_FillPolygonSimple(square, 4, c.outline, 1, c.fill, 2), 0);
    EXPECT_EQ(Count(2, kWhite565), c.white);
    EXPECT_EQ(Count(2, kRed565), c.red);
  }
  // 4097 points draw nothing; a held work area answers -1.
  std::vector<TmqMapPoint> many(4097, TmqMapPoint{5, 5});
  many[1] = {100, 5};
  many[2] = {100, 100};
  tmq_ui_FillSurface(0, 0, 0, 2);
  EXPECT_EQ(tmq_ui_FillPolygonSimple(many.data(), 4097, kWhite, 1, kRed, 2), 0);
  EXPECT_EQ(Count(2, 0), 800 * 480);
  // A zigzag of 3,000 points whose every edge crosses the right border
  // clips to more than 4,096 points: neither filled nor outlined.
  std::vector<TmqMapPoint> zigzag;
  for (int32_t i = 0; i < 3000; ++i) zigzag.push_back({i % 2 ? 900 : 50, 10 + i / 8});
  zigzag.push_back({0, 10 + 2999 / 8});
  zigzag.push_back({0, 10});
  static TmqMapPoint work[kTmqPolygonWorkWords / 2];
  EXPECT_GT(tmq_ui_ClipPolygon(-1, -1, 800, 480, int32_t(zigzag.size()), zigzag.data(), 32768, work), 4096);
  EXPECT_EQ(tmq_ui_FillPolygonSimple(zigzag.data(), int32_t(zigzag.size()), kWhite, 1, kRed, 2), 0);
  EXPECT_EQ(tmq_ui_FillPolygonSimple(zigzag.data(), int32_t(zigzag.size()), kWhite, 1, kNone, 2), 0);
  EXPECT_EQ(Count(2, 0), 800 * 480);
  tmq_ui_GetSurfaceSet()->workBusy = 1;
  EXPECT_EQ(tmq_ui_FillPolygonSimple(square, 4, kWhite, 1, kRed, 2), -1);
  EXPECT_EQ(tmq_ui_DrawFilledPolygon(square, 4, kWhite, 1, kRed, 0, 2), -1);
  tmq_ui_GetSurfaceSet()->workBusy = 0;
  EXPECT_EQ(tmq_ui_FillPolygonSimple(square, 4, kWhite, 1, kRed, 2), 0);
  EXPECT_EQ(tmq_ui_GetSurfaceSet()->workBusy, 0u);
}

TEST_F(SurfaceTest, EdgesAlongACutTakeTheFillColour) {
  Make("0100");
  // A square whose right edge lies on a tile border at x = 30: that edge gets
  // the fill colour, the other three the outline.
  const TmqMapPoint square[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  const TmqPolygonCut cut{30, 500, -100, -100};
  tmq_ui_FillSurface(0, 0, 0, 2);
  tmq_ui_FillPolygon(square, 4, kWhite, 1, kRed, 0, 0, nullptr, 2, &cut);
  for (int32_t y = 11; y < 30; ++y) {
    EXPECT_EQ(Px(2, 30, y), kRed565) << y;
    EXPECT_EQ(Px(2, 10, y), kWhite565) << y;
  }
  EXPECT_EQ(Px(2, 20, 10), kWhite565);
  EXPECT_EQ(Px(2, 20, 30), kWhite565);
  // A pattern fill takes the pattern's pixels by row and column.
  const uint16_t pattern[4] = {1, 2, 3, 4};  // 2 x 2
  tmq_ui_FillSurface(0, 0, 0, 2);
  tmq_ui_FillPolygon(square, 4, 0x80000000u, 1, kRed, 2, 2, pattern, 2);
  EXPECT_EQ(Px(2, 10, 10), 1);
  EXPECT_EQ(Px(2, 11, 10), 2);
  EXPECT_EQ(Px(2, 10, 11), 3);
  EXPECT_EQ(Px(2, 11, 11), 4);
}

TEST_F(SurfaceTest, ConvexShapes) {
  Make("0100");
  // A rectangle through the convex fill: every row from the top to the row
  // above the bottom, columns x0 to x1.
  tmq_ui_FillSurface(0, 0, 0, 2);
  tmq_ui_DrawRectangle(10, 10, 30, 20, 1, kNone, kRed, 2);
  int32_t x0, y0, x1, y1;
  Extent(2, kRed565, &x0, &y0, &x1, &y1);
  EXPECT_EQ(Count(2, kRed565), 21 * 10);
  EXPECT_EQ(x0, 10);
  EXPECT_EQ(x1, 30);
  EXPECT_EQ(y0, 10);
  EXPECT_EQ(y1, 19);
  // Outlined: the border in white, the inside red.
  tmq_ui_FillSurface(0, 0, 0, 2);
  tmq_ui_DrawRectangle(10, 10, 30, 20, 1, kWhite, kRed, 2);
  EXPECT_EQ(Count(2, kWhite565), 2 * 21 + 2 * 9);
  EXPECT_EQ(Count(2, kRed565), 19 * 9);
  // A circle of radius 50 covers about pi r^2 pixels inside its box.
  tmq_ui_FillSurface(0, 0, 0, 2);
  tmq_ui_DrawCircle(200, 200, 50, kNone, kRed, 1, 2);
  Extent(2, kRed565, &x0, &y0, &x1, &y1);
  EXPECT_NEAR(Count(2, kRed565), 7854, 300);
  EXPECT_GE(x0, 150);
  EXPECT_LE(x1, 250);
  EXPECT_EQ(Px(2, 200, 200), kRed565);
  // A thick horizontal line 10 pixels wide from (100, 300) to (200, 300).
  tmq_ui_FillSurface(0, 0, 0, 2);
  tmq_ui_DrawThickLine(100, 300, 200, 300, kNone, kRed, 1, 10, 2);
  Extent(2, kRed565, &x0, &y0, &x1, &y1);
  EXPECT_EQ(y1 - y0 + 1, 10);
  EXPECT_EQ(Px(2, 150, 300), kRed565);
  EXPECT_EQ(Px(2, 150, 310), 0);
}

TEST_F(SurfaceTest, Blits) {
  Make("0110");
  const uint16_t img[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  tmq_ui_FillSurface(0, 0, 0, 2);
  // Transparent colour 0x000000 (RGB565 0) never matches; bit 31 means none.
  tmq_ui_BlitColourKey(-1, 0, 3, 2, img, 0x80000000u, 2);
  EXPECT_EQ(Px(2, 0, 0), 2);
  EXPECT_EQ(Px(2, 1, 1), 6);
  EXPECT_EQ(Px(2, 2, 0), 0);
  // Pixels of the transparent colour are skipped.
  const uint16_t keyed[2] = {0xF800, 7};
  tmq_ui_BlitColourKey(10, 10, 2, 1, keyed, kRed, 2);
  EXPECT_EQ(Px(2, 10, 10), 0);
  EXPECT_EQ(Px(2, 11, 10), 7);
  // Scaled to 200 %: each pixel twice in each direction.
  tmq_ui_BlitColourKeyScaled(20, 20, 3, 2, img, 0x80000000u, 200, 2);
  EXPECT_EQ(Px(2, 21, 21), 1);
  EXPECT_EQ(Px(2, 25, 23), 6);
  EXPECT_EQ(Px(2, 26, 20), 0);
  // Off the slot's right and bottom edges.
  tmq_ui_BlitColourKey(799, 479, 3, 2, img, 0x80000000u, 2);
  EXPECT_EQ(Px(2, 799, 479), 1);
  // One-bit bitmap: 10 wide, rows of two bytes.
  const uint8_t bits[4] = {0xA0, 0x40, 0x00, 0x00};
  tmq_ui_BlitMonoBitmap(0, 100, 10, 2, bits, kRed, 0xFFFFFFFFu, 2);
  EXPECT_EQ(Px(2, 0, 100), kRed565);
  EXPECT_EQ(Px(2, 1, 100), 0);
  EXPECT_EQ(Px(2, 9, 100), kRed565);
  tmq_ui_BlitMonoBitmap(0, 100, 10, 2, bits, kRed, kWhite, 2);
  EXPECT_EQ(Px(2, 1, 100), kWhite565);
  EXPECT_EQ(Px(2, 0, 101), kWhite565);
  // Slot to slot, limited by both slots.
  tmq_ui_FillSurface(255, 255, 255, 3);
  tmq_ui_BlitSurface(3, 790, 0, 100, 10, 0, 200, 2);
  EXPECT_EQ(Px(2, 9, 200), kWhite565);
  EXPECT_EQ(Px(2, 10, 200), 0);
  EXPECT_EQ(Px(2, 0, 209), kWhite565);
  uint8_t rgb[6];
  const uint16_t two[2] = {0xF800, 0x001F};
  tmq_ui_Rgb565ToRgb24(rgb, two, 2, 1, 1);
  EXPECT_EQ(rgb[0], 0xF8);
  EXPECT_EQ(rgb[5], 0xF8);
  tmq_ui_Rgb565ToRgb24(rgb, two, 2, 1, 0);
  EXPECT_EQ(rgb[2], 0xF8);
}

TEST(RasterText, PatternSearchAndUtf8) {
  const uint8_t data[] = {'x', 'x', 'a', 'b', 'c', 'a', 'b', 'c'};
  EXPECT_EQ(tmq_ui_FindPattern("abc", data, 8, 3), 5);
  EXPECT_EQ(tmq_ui_FindPattern("abc", data, 8, 0), 2);
  EXPECT_EQ(tmq_ui_FindPattern("", data, 8, 0), -1);
  EXPECT_EQ(tmq_ui_FindPattern("abc", data, 8, 8), -1);
  EXPECT_EQ(tmq_ui_FindPattern("abd", data, 8, 0), -1);
  char out[8];
  const char16_t zhong[] = {0x4E2D, 0};
  EXPECT_STREQ(tmq_ui_WideToUtf8Raw(zhong, 3, out), "");
  EXPECT_STREQ(tmq_ui_WideToUtf8Raw(zhong, 4, out), "\xE4\xB8\xAD");
  char16_t w[4] = {9, 9, 9, 9};
  tmq_ui_Utf8ToWide("\xE0\xA4\xB9", 4, w);
  EXPECT_EQ(w[0], 0x0939);
  EXPECT_EQ(w[1], 0);
  tmq_ui_Utf8ToWide("\xE0\xA4\xB9", 1, w);
  EXPECT_EQ(w[0], 0);
  char16_t buf[8] = {};
  tmq_ui_WideStrCopy(buf, u"ab");
  tmq_ui_WideStrAppend(buf, u"cd");
  EXPECT_EQ(std::u16string(buf), u"abcd");
  EXPECT_EQ(tmq_ui_WideStrLen(buf), 4);
}

}  // namespace
