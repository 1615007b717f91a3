// The widgets' text layout: measuring with the character spacing, fitting by
// cutting or with the ellipsis, taking and counting lines, multi-line boxes,
// scrolled lines and keyword highlighting, drawn with solid glyphs.
#include "ui/controls/text_layout.h"

#include <gtest/gtest.h>

#include "ui/widget_fixture.h"

namespace uitest {
namespace {

using TextLayout = WidgetFixture;

TEST_F(TextLayout, MeasuringAddsTheCharacterSpacing) {
  EXPECT_EQ(tmq_ui_TextWidth(u"ABC", kFont), 30);
  g_spacing = 2;
  EXPECT_EQ(tmq_ui_TextWidth(u"ABC", kFont), 34);
  int32_t w = 0, h = 0;
  EXPECT_EQ(tmq_ui_MeasureText(&w, &h, u"中A", kFont), 0);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(tmq_ui_MeasureText(&w, &h, u"", kFont), -1);
  EXPECT_EQ(tmq_ui_MeasureText(&w, &h, nullptr, kFont), -1);
  g_spacing = 0;
  EXPECT_EQ(tmq_ui_MultiLineTextWidth(u"AB\r\nABCD\nA", kFont), 40);
  EXPECT_EQ(tmq_ui_MultiLineTextWidth(u"ABCDE", kFont), 50);
}

TEST_F(TextLayout, FittingCutsOrEllipsizes) {
  struct Case {
    int mode;
    int32_t width;
    int32_t spacing;
    const char16_t* expect;
    int32_t count;
  } cases[] = {
      {3, 60, 0, u"ABCD..", 7},                           // the longest head in 60 - 20, then ".."; count = taken + 3
      {1, 60, 0, u"..GHIJ", 7},                           // ".." then the longest tail
      {0, 60, 0, u"ABCDEF", 6},                           // cut at the end
      {2, 60, 0, u"ABCDEF", 6}, {0, 60, 2, u"ABCDE", 5},  // every character takes 2 more pixels
      {3, 15, 0, u"..", 3},                               // no room for a character besides the ellipsis
  };
  for (const Case& c : cases) {
    g_spacing = c.spacing;
    char16_t out[kTmqLayoutChars];
    int32_t count = kTmqLayoutChars - 1;
    tmq_ui_FitText(out, &count, c.width, u"ABCDEFGHIJ", kFont, c.mode);
    EXPECT_EQ(std::u16string(out), std::u16string(c.expect)) << "mode " << c.mode << " spacing " << c.spacing;
    EXPECT_EQ(count, c.count) << "mode " << c.mode;
  }
  g_spacing = 0;
  char16_t out[8];
  int32_t count = 3;
  tmq_ui_FitTextTail(u"ABCDEFGHIJ", kFont, 35, out, &count);
  EXPECT_EQ(std::u16string(out), u"HIJ");
  count = 2;
  tmq_ui_FitTextHead(u"ABCDEFGHIJ", kFont, 100, out, &count);
  EXPECT_EQ(std::u16string(out), u"AB") << "no more than count characters";
}

TEST_F(TextLayout, LinesAreTakenAtBreaksOrByWidthAndCounted) {
  char16_t line[kTmqLayoutChars];
  int32_t count = kTmqLayoutChars - 1;
  const char16_t* text = u"AB\r\nCDEFG";
  const char16_t* rest = tmq_ui_TakeLine(text, kFont, 20, line, &count);
  EXPECT_EQ(std::u16string(line), u"AB") << "a text with breaks is broken only there";
  EXPECT_EQ(rest, text + 4);
  count = kTmqLayoutChars - 1;
  rest = tmq_ui_TakeLine(rest, kFont, 20, line, &count);
  EXPECT_EQ(std::u16string(line), u"CD") << "a text without breaks is cut by width";
  count = kTmqLayoutChars - 1;
  text = u"ABCDEFGH";
  rest = tmq_ui_TakeLine(text, kFont, 35, line, &count);
  EXPECT_EQ(std::u16string(line), u"ABC");
  EXPECT_EQ(rest, text + 3);
  // A character wider than the box still makes a line, so that drawing moves on.
  count = kTmqLayoutChars - 1;
  text = u"中国";
  rest = tmq_ui_TakeLine(text, kFont, 5, line, &count);
  EXPECT_EQ(std::u16string(line), u"中");
  EXPECT_EQ(rest, text + 1);

  struct Case {
    const char16_t* text;
    int32_t boxWidth, boxHeight, lines;
  } cases[] = {
      {u"ABC", 30, 100, 1},         // fits the width
      {u"ABCDEFGHIJ", 30, 21, 1},   // a box of one line height
      {u"AAAA\nB\nC", 30, 100, 3},  // breaks + 1
      {u"AAAA\nB\nC", 30, 50, 2},   // no more than 2 lines of 21 fit below 50
      {u"ABCDEFGHIJ", 30, 100, 4},  // by width, as far as the height allows
      {u"ABCDEFGHIJ", 40, 100, 3},  // the rest fits after three lines
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_ui_CountLines(c.text, kFont, c.boxWidth, c.boxHeight), c.lines)
        << std::string(c.text, c.text + 3) << " " << c.boxWidth << "x" << c.boxHeight;
}

TEST_F(TextLayout, BoxesWrapByWidthAndCentreTheBlock) {
  EXPECT_EQ(tmq_ui_DrawTextBox(0, 0, 0, 0, 39, 79, u"ABCDEFGHIJ", kWhite, 0, kFont, kTmqWindowMain), 0);
  EXPECT_EQ(Columns(5), std::make_pair(0, 39));
  EXPECT_EQ(Columns(26), std::make_pair(0, 39));
  EXPECT_EQ(Columns(47), std::make_pair(0, 19)) << "the rest that fits is the last line";
  EXPECT_EQ(Columns(20), std::make_pair(-1, -1)) << "lines are one pixel apart";
  Clear();
  // Three lines of 21 pixels in 80: the block moves down by (80 - 63) / 2.
  EXPECT_EQ(tmq_ui_DrawTextBox(2, 0, 0, 0, 39, 79, u"ABCDEFGHIJ", kWhite, 0, kFont, kTmqWindowMain), 0);
  EXPECT_EQ(Columns(7), std::make_pair(-1, -1));
  EXPECT_EQ(Columns(8), std::make_pair(0, 39));
  Clear();
  EXPECT_EQ(tmq_ui_DrawTextBox(0, 0, 0, 0, 29, 79, u"AB\nCDE", kWhite, 0, kFont, kTmqWindowMain), 0);
  EXPECT_EQ(Columns(5), std::make_pair(0, 19));
  EXPECT_EQ(Columns(26), std::make_pair(0, 29));
  EXPECT_EQ(tmq_ui_DrawTextBox(0, 0, 10, 0, 9, 79, u"AB", kWhite, 0, kFont, kTmqWindowMain), -1);
  EXPECT_EQ(tmq_ui_DrawTextBox(0, 0, 0, 0, 9, 79, u"", kWhite, 0, kFont, kTmqWindowMain), -1);
  // Fitted one-line drawing cuts at the box with the mode.
  Clear();
  EXPECT_EQ(tmq_ui_DrawTextFitted(0, 3, 0, 0, 59, 19, u"ABCDEFGHIJ", kWhite, 0, kFont, kTmqWindowMain), 0);
  EXPECT_EQ(Columns(5), std::make_pair(0, 59));
}

TEST_F(TextLayout, ScrolledLinesStayInTheirBox) {
  EXPECT_EQ(tmq_ui_DrawTextClipped(0, 15, 10, 0, 49, 19, u"ABCDEFGH", kWhite, 0, kFont, kTmqWindowMain), 0);
  EXPECT_EQ(Columns(5), std::make_pair(10, 49));
  Clear();
  // Laid out from x = left - offset: with a box as wide as the text less 5 and
  // an offset of 5, the text ends at the box's right edge.
  tmq_ui_DrawTextScrolled(0, 5, 30, 10, 0, 34, 19, u"AB", kWhite, 0, kFont, kTmqWindowMain);
  EXPECT_EQ(Columns(5), std::make_pair(10, 24));
  EXPECT_EQ(tmq_ui_DrawTextClipped(0, 15, 10, 0, 9, 19, u"AB", kWhite, 0, kFont, kTmqWindowMain), -1);
}

TEST_F(TextLayout, KeywordCharactersAreDrawnInTheHighlightColour) {
  struct Case {
    const char16_t* source;
    const char16_t* text;
    const char16_t* keyword;
    uint32_t colours[4];
    int x[4] = {10, 30, 50, 70};  // a column inside each character
  } cases[] = {
      {nullptr, u"中国人民", u"中人", {kRed, kGreen, kRed, kGreen}},
      {nullptr, u"中;中", u"中;中", {kRed, kGreen, kRed, 0}, {10, 25, 40, 60}},  // ";" is never highlighted
      // The keyword is matched in the source the shown text was taken from.
      {u"北京中国人民", u"中国人民", u"北中", {kRed, kGreen, kGreen, kGreen}},
      {nullptr, u"中国人民", nullptr, {kGreen, kGreen, kGreen, kGreen}},
  };
  for (const Case& c : cases) {
    Clear();
    ASSERT_EQ(tmq_ui_DrawTextHighlighted(0, 3, 0, 0, 99, 19, c.source, c.text, c.keyword, kRed, kGreen, 0, kFont,
                                         kTmqWindowMain, 0),
              0);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(Pixel(c.x[k], 5), c.colours[k] != 0 ? Rgb565(c.colours[k]) : 0)
          << "character " << k << " of case " << (&c - cases);
  }
  // Equal colours draw the plain text.
  Clear();
  EXPECT_EQ(tmq_ui_DrawTextHighlighted(0, 3, 0, 0, 99, 19, nullptr, u"中国", u"中", kGreen, kGreen, 0, kFont,
                                       kTmqWindowMain, 0),
            0);
  EXPECT_EQ(Pixel(10, 5), Rgb565(kGreen));
  EXPECT_EQ(
      tmq_ui_DrawTextHighlighted(0, 3, 9, 0, 0, 19, nullptr, u"中国", u"中", kRed, kGreen, 0, kFont, kTmqWindowMain, 0),
      -1);
  char16_t masked[] = u"ABAB";
  tmq_ui_MaskRepeat(u"AB", masked);
  EXPECT_EQ(std::u16string(masked), u"*BAB");
  char16_t once[] = u"ABCD";
  tmq_ui_MaskRepeat(u"AB", once);
  EXPECT_EQ(std::u16string(once), u"ABCD");
  int32_t at = -1;
  EXPECT_EQ(tmq_ui_FindSubstring(u"ABCD", u"CD", &at), 1);
  EXPECT_EQ(at, 2);
  EXPECT_EQ(tmq_ui_FindSubstring(u"ABCD", u"", &at), 0);
}

}  // namespace
}  // namespace uitest
