// The facade's text slots: fixed-advance measuring with spacing, fitting with
// the ellipsis, alignment of single and wrapped lines, the facade's clip and an
// extra clip, spaced and GBK texts, drawn by the renderer's text drawing with
// solid glyphs so that every character covers its whole advance.
#include "ui/draw/text_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/draw_fixture.h"

namespace uitest {
namespace {

class FacadeText : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    UseRendererText();
    window_ = MakeWindow(2);
    renderer_->mainWindow = window_;
  }
  std::pair<int, int> Columns(int y) { return DrawnColumns(window_, y); }
  int window_ = 0;
};

TEST(FacadeTextMeasure, FixedAdvancesWithSpacingAndWrapWidth) {
  int32_t w = 0, h = 0;
  ASSERT_EQ(tmq_ui_MeasureRunFixed(u"Ab中", 3, &w, &h, 0, 20, 2), 0);
  EXPECT_EQ(w, 44);
  EXPECT_EQ(h, 20);
  // A line break moves the width to the next multiple of the wrap width.
  ASSERT_EQ(tmq_ui_MeasureRunFixed(u"AB\r\nC", 5, &w, &h, 50, 20, 0), 0);
  EXPECT_EQ(w, 60);
  TmqRect16 area{10, 5, 0, 0};
  ASSERT_EQ(tmq_ui_MeasureTextSpaced(u"Ab中", 20, 2, &area), 0);
  EXPECT_EQ(area.right, 53);
  EXPECT_EQ(area.bottom, 24);
  ASSERT_EQ(tmq_ui_MeasureText(u"Ab中", 20, &area), 0);
  EXPECT_EQ(area.right, 49);
  EXPECT_EQ(tmq_ui_FontSizeToCode(24), 10);
  EXPECT_EQ(tmq_ui_FontSizeToCode(18), 18);
}

TEST(FacadeTextMeasure, FittingKeepsTheStartOrTheEndWithTheEllipsis) {
  struct Case {
    int mode;
    int16_t right;
    const char16_t* expect;
  } cases[] = {
      {3, 79, u"ABCDEFGH"},  // fits: unchanged
      {3, 69, u"ABCDE.."},   // one character too wide: room for ".." is given back
      {1, 69, u"ABCDEFG"},   // no ellipsis
      {2, 69, u"..DEFGH"},  {0, 69, u"BCDEFGH"},
  };
  for (const Case& c : cases) {
    const TmqRect16 area{0, 0, c.right, 19};
    char16_t out[32];
    ASSERT_EQ(tmq_ui_FitText(c.mode, u"ABCDEFGH", 20, &area, out, 32), out) << c.mode;
    EXPECT_EQ(std::u16string(out), std::u16string(c.expect)) << "mode " << c.mode << " right " << c.right;
  }
  char16_t out[32] = u"x";
  const TmqRect16 low{0, 0, 79, 10};
  ASSERT_EQ(tmq_ui_FitText(3, u"ABCDEFGH", 20, &low, out, 32), out);
  EXPECT_EQ(out[0], 0) << "an area lower than the text gives an empty text";
  EXPECT_EQ(tmq_ui_FitText(3, u"", 20, &low, out, 32), nullptr);
  EXPECT_EQ(tmq_ui_FitText(3, u"AB", 20, &low, out, 0), nullptr);
  // Spacing: each character but the last takes 2 more pixels.
  const TmqRect16 area{0, 0, 69, 19};
  ASSERT_EQ(tmq_ui_FitTextSpaced(1, u"ABCDEFGH", 20, 2, &area, out, 32), out);
  EXPECT_EQ(std::u16string(out), u"ABCDE");
}

TEST_F(FacadeText, SingleAndWrappedLinesAreCentredInTheArea) {
  const TmqRect16 area{0, 0, kWidth - 1, kHeight - 1};
  tmq_ui_DrawTextWide(kTmqWindowMain, u"ABCD", &area, 0xFFFFFF, 0, 20, 1);
  EXPECT_EQ(Columns(5), std::make_pair(29, 68)) << "(99 - 40) >> 1";
  ClearWindow();
  // Wrapped: "ABCD", then 90 pixels of the long line, then the rest.
  tmq_ui_DrawTextWide(kTmqWindowMain, u"ABCD\nABCDEFGHIJKL", &area, 0xFFFFFF, 0, 20, 1 | 16);
  EXPECT_EQ(Columns(5), std::make_pair(30, 69)) << "(100 - 40) >> 1";
  EXPECT_EQ(Columns(25), std::make_pair(5, 94));
  EXPECT_EQ(Columns(45), std::make_pair(35, 64));
  EXPECT_EQ(Columns(65), std::make_pair(-1, -1));
  ClearWindow();
  // Right and bottom alignment with the text offset.
  tmq_ui_SetTextOffset(-3, 0);
  tmq_ui_DrawTextWide(kTmqWindowMain, u"AB", &area, 0xFFFFFF, 0, 20, 4 | 8);
  // y = bottom - height: the text's rows are 59 to 78.
  EXPECT_EQ(Columns(kHeight - 2), std::make_pair(76, 95));
  EXPECT_EQ(Columns(kHeight - 21), std::make_pair(76, 95));
  EXPECT_EQ(Columns(kHeight - 22), std::make_pair(-1, -1));
  tmq_ui_SetTextOffset(0, 0);
}

// The UI's sizes are pixels: with styles whose label sizes are points, a
// 20-pixel text is still drawn 20 rows high (not as 5 points).
TEST_F(FacadeText, PixelSizesAreNotReadAsTheStylesPoints) {
  textTables_->newFormat = true;
  textTables_->settings.dpiY = 96;
  const TmqRect16 area{0, 0, kWidth - 1, kHeight - 1};
  tmq_ui_DrawTextWide(kTmqWindowMain, u"AB", &area, 0xFFFFFF, 0, 20, 0);
  EXPECT_EQ(Columns(0), std::make_pair(0, 19));
  EXPECT_EQ(Columns(19), std::make_pair(0, 19));
  EXPECT_EQ(Columns(20), std::make_pair(-1, -1));
}

TEST_F(FacadeText, ClipsCutTheTextAndTheWindowClipIsRestored) {
  const TmqRect16 area{0, 0, kWidth - 1, 19};
  SetClip(0, 0, 49, kHeight - 1);
  tmq_ui_DrawTextWide(kTmqWindowMain, u"ABCDEFGH", &area, 0xFFFFFF, 0, 20, 0);
  EXPECT_EQ(Columns(5), std::make_pair(0, 49));
  ClearWindow();
  ASSERT_EQ(tmq_ui_SetClipRects(nullptr, 0), 0);
  const TmqRect16 extra{20, 0, 39, 79};
  tmq_ui_DrawTextClipped(kTmqWindowMain, u"ABCDEFGH", &area, &extra, 0xFFFFFF, 0, 20, 0);
  EXPECT_EQ(Columns(5), std::make_pair(20, 39));
  const TmqMapWindowInfo info = Info(window_);
  EXPECT_EQ(info.clip[2], kWidth - 1) << "the window's clip is put back";
  EXPECT_EQ(g_coreDepth, 0);
}

TEST_F(FacadeText, SpacedAndGbkTexts) {
  const TmqRect16 area{0, 0, kWidth - 1, 19};
  tmq_ui_SetTextOffset(7, 0);
  tmq_ui_DrawTextSpaced(kTmqWindowMain, u"AB", &area, 0xFFFFFF, 0, 20, 2, 0);
  tmq_ui_SetTextOffset(0, 0);
  EXPECT_TRUE(Drawn(window_, 9, 5));
  EXPECT_FALSE(Drawn(window_, 10, 5)) << "the spacing between the characters";
  EXPECT_FALSE(Drawn(window_, 11, 5));
  EXPECT_TRUE(Drawn(window_, 12, 5));
  EXPECT_EQ(Columns(5), std::make_pair(0, 21)) << "the text offset is not applied";
  ClearWindow();
  tmq_ui_DrawTextGbk(kTmqWindowMain,
                     "\xD6\xD0"
                     "A",
                     &area, 0xFFFFFF, 0, 20, 0);  // "中A"
  EXPECT_EQ(Columns(5), std::make_pair(0, 29));
  ClearWindow();
  const std::string big(1024, 'A');
  tmq_ui_DrawTextGbk(kTmqWindowMain, big.c_str(), &area, 0xFFFFFF, 0, 20, 0);
  EXPECT_EQ(Columns(5), std::make_pair(-1, -1)) << "a GBK text of 1024 bytes is not drawn";
  tmq_ui_DrawTextWide(kTmqWindowMain, u"", &area, 0xFFFFFF, 0, 20, 0);
  tmq_ui_DrawTextWide(kTmqWindowMain, nullptr, &area, 0xFFFFFF, 0, 20, 0);
  EXPECT_EQ(g_coreDepth, 0);
}

}  // namespace
}  // namespace uitest
