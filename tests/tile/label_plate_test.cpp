// Point-label plates and label text of the placed-label pass: a frame-kind-3
// style draws the small or large plate of its icon record as three pieces
// around the text box; label text takes its style's colours and the size code's
// font into the window it names.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test_window.h"
#include "tile/draw/draw_settings.h"
#include "tile/draw/label_pass.h"
#include "tile/style/style_tables.h"

namespace {

struct Piece {
  int32_t x, y, id, width, height;
  uint32_t flags;
  int window;
  bool operator==(const Piece&) const = default;
};

int RecordPiece(void* host, const TmqMapSymbolRequest* q) {
  static_cast<std::vector<Piece>*>(host)->push_back(
      {q->x, q->y, q->symbolId, q->width, q->height, q->flags, q->window});
  return 1;
}

// Every glyph solid: all bits set (1-bit sizes) or full coverage.
uint8_t* SolidGlyphs(const char16_t* text, int32_t s, int32_t capacity, uint8_t* buffer) {
  int64_t at = 0;
  for (const char16_t* c = text; *c != 0; ++c) {
    const int32_t adv = tmq_tile_GlyphAdvance(*c, s);
    const int64_t bytes = static_cast<int64_t>(s < 20 ? (adv + 7) / 8 : adv) * s;
    if (at + bytes > capacity) break;
    std::fill(buffer + at, buffer + at + bytes, 0xFF);
    at += bytes;
  }
  return buffer;
}

class LabelPlateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables->iconCount = 1;
    // Small plate: caps 6 x 16, middle 1 x 16; large plate: caps 8 x 24.
    const TmqIconRecord::Group g[6] = {{6, 16, 101}, {1, 16, 102}, {6, 16, 103},
                                       {8, 24, 201}, {1, 24, 202}, {8, 24, 203}};
    std::copy(g, g + 6, tables->icons[0].groups);
    tables->dayColours[3] = 0x0000FF;  // red
    tables->dayColours[4] = 0x00FF00;  // green
    r = window.renderer();
    r->style = tables.get();
    r->hooks.host = &pieces;
    r->hooks.drawMapSymbol = RecordPiece;
    ASSERT_EQ(tmq_tile_InitMapDrawing(r), 0);
    tmq_tile_SetLabelGlyphRenderer(r, SolidGlyphs);
    window.win().clip = {0, 0, window.width() - 1, window.height() - 1};
  }
  void TearDown() override { tmq_tile_FreeMapDrawing(r); }

  std::unique_ptr<TmqStyleTables> tables = std::make_unique<TmqStyleTables>();
  TestWindow window{4, 120, 60};
  TmqTileRenderer* r = nullptr;
  std::vector<Piece> pieces;
};

TEST_F(LabelPlateTest, PlateOfTheTextHeightIsDrawnInThreePieces) {
  const TmqTextStyle style{1, 3, kTextEffectValue, 0};
  struct Case {
    int32_t height;
    bool largePresent;
    std::vector<Piece> want;
  };
  const Case cases[] = {
      // Text no taller than the small caps: the small plate, centred on the text.
      {14, true, {{44, 19, 101, 6, 16, 0x240, 0}, {50, 19, 102, 30, 16, 0x240, 0}, {80, 19, 103, 6, 16, 0x240, 0}}},
      {16, true, {{44, 20, 101, 6, 16, 0x240, 0}, {50, 20, 102, 30, 16, 0x240, 0}, {80, 20, 103, 6, 16, 0x240, 0}}},
      // Taller text: the large plate; an odd difference rounds down (arithmetic shift).
      {21, true, {{42, 18, 201, 8, 24, 0x240, 0}, {50, 18, 202, 30, 24, 0x240, 0}, {80, 18, 203, 8, 24, 0x240, 0}}},
      // Without a large plate the small one serves taller text too.
      {21, false, {{44, 22, 101, 6, 16, 0x240, 0}, {50, 22, 102, 30, 16, 0x240, 0}, {80, 22, 103, 6, 16, 0x240, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    pieces.clear();
    tables->icons[0].groups[3].b = c.largePresent ? 24 : 0;
    EXPECT_EQ(tmq_tile_DrawLabelPlate(r, &style, 50, 20, 30, c.height, 0), 1);
    EXPECT_EQ(pieces, c.want);
  }
}

TEST_F(LabelPlateTest, OtherStylesAndMissingIconRecordsDrawNoPlate) {
  const TmqTextStyle halo{1, 3, kTextEffectHalo, 4};
  const TmqTextStyle noIcon{1, 3, kTextEffectValue, 5};
  EXPECT_EQ(tmq_tile_DrawLabelPlate(r, &halo, 50, 20, 30, 14, 0), 0);
  EXPECT_EQ(tmq_tile_DrawLabelPlate(r, &noIcon, 50, 20, 30, 14, 0), 0);
  EXPECT_EQ(tmq_tile_DrawLabelPlate(r, nullptr, 50, 20, 30, 14, 0), 0);
  r->hooks.drawMapSymbol = nullptr;
  const TmqTextStyle plate{1, 3, kTextEffectValue, 0};
  EXPECT_EQ(tmq_tile_DrawLabelPlate(r, &plate, 50, 20, 30, 14, 0), 0);
  EXPECT_TRUE(pieces.empty());
}

TEST_F(LabelPlateTest, LabelTextTakesItsStyleColoursAndFontSize) {
  // Size code 5 is 20 pixels: "AB" covers 20 x 20 pixels at (10, 10).
  const TmqTextStyle plain{5, 3, 0, 0};
  EXPECT_EQ(tmq_tile_DrawLabelText(r, &plain, 10, 10, u"AB", 0), 0);
  EXPECT_EQ(window.Get(10, 10), 0xFF0000FFu);
  EXPECT_EQ(window.Get(29, 29), 0xFF0000FFu);
  EXPECT_EQ(window.Get(30, 10), 0u);  // right of the text: untouched
  EXPECT_EQ(window.Get(10, 30), 0u);

  // Effect 2 (halo) draws the outline colour one pixel around the text.
  const TmqTextStyle halo{5, 3, 2, 4};
  EXPECT_EQ(tmq_tile_DrawLabelText(r, &halo, 60, 10, u"A", 0), 0);
  EXPECT_EQ(window.Get(59, 15), 0xFF00FF00u);
  EXPECT_EQ(window.Get(65, 15), 0xFF0000FFu);

  // Effects beyond the known ones draw in colour 0.
  const TmqTextStyle odd{5, 3, 9, 4};
  EXPECT_EQ(tmq_tile_DrawLabelText(r, &odd, 90, 10, u"A", 0), 0);
  EXPECT_EQ(window.Get(92, 12), 0xFF000000u);
}

TEST_F(LabelPlateTest, TextIntoABadWindowIsRefused) {
  EXPECT_EQ(tmq_tile_DrawStyledTextInWindow(r, 0, 10, 10, u"A", 0xFF, 0, 0, 5, 99), -2);
  EXPECT_EQ(tmq_tile_DrawStyledTextInWindow(r, 0, 10, 10, u"A", 0xFF, 0, 0, 5, -1), -2);
  EXPECT_EQ(tmq_tile_DrawStyledTextInWindow(nullptr, 0, 10, 10, u"A", 0xFF, 0, 0, 5, 0), -2);
  const TmqTextStyle plain{5, 3, 0, 0};
  EXPECT_EQ(tmq_tile_DrawLabelText(r, nullptr, 10, 10, u"A", 0), -2);
  EXPECT_EQ(tmq_tile_DrawLabelText(r, &plain, 10, 10, u"A", 7), -2);
  EXPECT_EQ(window.Get(10, 10), 0u);
}

}  // namespace
