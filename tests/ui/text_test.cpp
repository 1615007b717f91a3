// The pages' string toolkit and the HMI's formatter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/text/text_utils.h"

namespace {

// Builds each expected text of the formatter table by handing the caller's arguments straight to
// tmq_ui_ExpandWideFormat. The format must stay below 256 characters: the copy loop has no bound
// of its own, and the zeros in the rest of the array end the widened format. A text argument for
// %s has to be UTF-16.
std::u16string Wide(const char* format, ...) {
  char16_t out[256];
  va_list args;
  va_start(args, format);
  char16_t wide[256] = {};
  // Going through uint8_t keeps a byte such as 0xB0 at U+00B0; a signed char would be widened to
  // 0xFFB0.
  for (size_t i = 0; format[i]; ++i) wide[i] = char16_t(uint8_t(format[i]));
  tmq_ui_ExpandWideFormat(out, 256, wide, args);
  va_end(args);
  return out;
}

// A null pointer sorts before a string, equals another null, has length 0 and is copied or
// appended as an empty text. Only a null destination makes the copy answer null.
TEST(UiText, NarrowStringsTolerateNull) {
  const char* text = "ab";
  EXPECT_EQ(tmq_ui_StrCompare(nullptr, nullptr), 0);
  EXPECT_EQ(tmq_ui_StrCompare(text, text), 0);
  EXPECT_EQ(tmq_ui_StrCompare(nullptr, "a"), -1);
  EXPECT_EQ(tmq_ui_StrCompare("a", nullptr), 1);
  EXPECT_LT(tmq_ui_StrCompare("a", "b"), 0);
  EXPECT_EQ(tmq_ui_StrLen(nullptr), 0);
  char buf[16] = "xyz";
  EXPECT_EQ(tmq_ui_StrCopy(nullptr, "a"), nullptr);
  EXPECT_STREQ(tmq_ui_StrCopy(buf, nullptr), "");
  EXPECT_STREQ(tmq_ui_StrAppend(tmq_ui_StrCopy(buf, "ab"), "cd"), "abcd");
  EXPECT_STREQ(tmq_ui_StrAppend(buf, nullptr), "abcd");
}

TEST(UiText, TakeFieldWalksASeparatedList) {
  const char* src = "ab,cd";
  char out[8];
  const char* next = tmq_ui_TakeField(src, ',', out, 8);
  EXPECT_STREQ(out, "ab");
  // The result points behind the separator, so it can be passed in again; at the last field it
  // points at the terminator, which ends a walk.
  EXPECT_EQ(next, src + 3);
  next = tmq_ui_TakeField(next, ',', out, 8);
  EXPECT_STREQ(out, "cd");
  EXPECT_EQ(next, src + 5);
  EXPECT_EQ(*next, 0);
  tmq_ui_TakeField(src, ',', out, 2);
  EXPECT_STREQ(out, "a");
  // A field longer than the buffer is cut; the buffer is never overrun.
  char small[4] = {'Q', 'Q', 'Q', 'Q'};
  const char* whole = "abcdefg";
  // The size of 3 covers two characters and the terminator, yet the rest of the field is skipped
  // too: the result is whole + 7, not whole + 2.
  EXPECT_EQ(tmq_ui_TakeField(whole, ';', small, 3), whole + 7);
  EXPECT_STREQ(small, "ab");
  EXPECT_EQ(small[3], 'Q');
}

TEST(UiText, GroupingAndLocationCodes) {
  struct Case {
    int32_t group;
    const char* source;
    int32_t size;
    const char* want;
  } cases[] = {
      {4, "12345678", 9, "1234 567"}, {3, "123456", 16, "123 456 "},
      {3, "12345", 16, "123 45"},     {3, "123", 4, "123"},  // no room for the blank
      {0, "1234", 16, "1234"},
  };
  // The size counts the terminator: 9 bytes hold "1234", a blank and "567", so the "8" is dropped.
  // A blank follows a full group even at the end of the text, as in "123 456 ", if there is room
  // for it.
  for (const Case& c : cases) {
    char out[32];
    // Without zeros in the buffer, the terminator that EXPECT_STREQ relies on must come from the
    // function.
    std::memset(out, 'Z', sizeof out);
    ASSERT_EQ(tmq_ui_GroupCharacters(c.group, c.source, out, c.size), out);
    EXPECT_STREQ(out, c.want) << c.source << " " << c.size;
  }
  char out[4];
  EXPECT_EQ(tmq_ui_GroupCharacters(3, nullptr, out, 4), nullptr);
  EXPECT_EQ(tmq_ui_GroupCharacters(3, "1", out, 0), nullptr);

  // Nine characters and two blanks need 11 bytes and the terminator. A size of 12 is just enough,
  // while 11 leaves the code as it was, not cut. A code of eight characters stays ungrouped
  // however large the buffer is.
  char code[16] = "123456789";
  tmq_ui_FormatZcodeGroups(code, 12);
  EXPECT_STREQ(code, "123 456 789");
  char same[16] = "123456789";
  tmq_ui_FormatZcodeGroups(same, 11);
  EXPECT_STREQ(same, "123456789");
  char eight[16] = "12345678";
  tmq_ui_FormatZcodeGroups(eight, 16);
  EXPECT_STREQ(eight, "12345678");
}

TEST(UiText, WideStringsAndWidths) {
  EXPECT_EQ(tmq_ui_TextDisplayWidth(u"AB中文"), 6);
  EXPECT_EQ(tmq_ui_TextDisplayWidth(nullptr), 0);
  // 100 / (24 / 2) is 8.33, cut to 8. For 1 the half is 0 in integers, and the answer is 0.
  EXPECT_EQ(tmq_ui_CharsFitting(100, 24), 8);
  EXPECT_EQ(tmq_ui_CharsFitting(0, 24), 0);
  EXPECT_EQ(tmq_ui_CharsFitting(100, 1), 0);
  EXPECT_EQ(tmq_ui_ParseWideDecimal(u"123km"), 123);
  EXPECT_EQ(tmq_ui_ParseWideDecimal(u"km"), 0);
  EXPECT_EQ(tmq_ui_ParseWideDecimal(nullptr), 0);
  const char16_t* t = u"a/b/c";
  EXPECT_EQ(tmq_ui_WideFindLast(t, u'/'), t + 3);
  EXPECT_EQ(tmq_ui_WideFindLast(t, u'x'), nullptr);
  EXPECT_EQ(tmq_ui_WideFind(t, u"b/"), t + 2);
  EXPECT_EQ(tmq_ui_WideCompare(nullptr, nullptr), 0);
  EXPECT_EQ(tmq_ui_WideCompare(u"a", u"b"), -1);
  char16_t buf[8] = {};
  // The count includes the terminator, so 4 copies three characters.
  tmq_ui_WideCopyN(buf, u"abcdef", 4);
  EXPECT_EQ(std::u16string(buf), u"abc");
  tmq_ui_WideAppend(buf, u"Z");
  EXPECT_EQ(std::u16string(buf), u"abcZ");
  EXPECT_EQ(tmq_ui_WideAppend(buf, nullptr), buf);
  char16_t wide[4];
  EXPECT_EQ(std::u16string(tmq_ui_NarrowToWide("\xB0xy", wide, 3)), u"\u00B0x");
  char narrow[4];
  // Only the low byte of U+4E2D is kept. The expected literal is in two pieces because "\x2Da"
  // would be read as one longer hex escape.
  EXPECT_STREQ(tmq_ui_WideToNarrow(u"\u4E2Dab", narrow, 3),
               "\x2D"
               "a");
  EXPECT_EQ(tmq_ui_NarrowToWide("a", wide, 0), nullptr);
}

TEST(UiText, GbkConversions) {
  char16_t wide[8];
  ASSERT_EQ(tmq_ui_GbkToWide("\xD6\xD0"
                             "A",
                             wide),
            0);
  EXPECT_EQ(std::u16string(wide), u"中A");
  char gbk[8];
  ASSERT_EQ(tmq_ui_WideToGbk(u"中A", gbk), 0);
  EXPECT_STREQ(gbk,
               "\xD6\xD0"
               "A");
  // Bounded: a character that does not fit whole is left out.
  ASSERT_EQ(tmq_ui_WideToGbkN(u"A中", gbk, 3), 0);
  EXPECT_STREQ(gbk, "A");
  ASSERT_EQ(tmq_ui_GbkToWideN("\xD6\xD0\xD6\xD0", wide, 2), 0);
  EXPECT_EQ(std::u16string(wide), u"中");
  EXPECT_EQ(tmq_ui_GbkToWide(nullptr, wide), -1);
  EXPECT_EQ(tmq_ui_WideToGbkN(u"A", gbk, 0), -1);
}

TEST(UiText, HmiFormatter) {
  struct Case {
    std::u16string got, want;
  } cases[] = {
      {Wide("%d.%dkm", 3, 5), u"3.5km"},
      {Wide("(%s)", static_cast<const char16_t*>(nullptr)), u"((null))"},
      {Wide("%s-%s", u"中", u"ab"), u"中-ab"},
      {Wide("%5d|", 42), u"   42|"},
      {Wide("%-5d|", 42), u"42   |"},
      {Wide("%05d", 42), u"00042"},
      {Wide("%x %X %u", 255, 255, 7u), u"ff FF 7"},
      {Wide("%c", 0xB0), u"\xFFB0"},
      {Wide("%C", 0x4E2D), u"中"},
      {Wide("%lc%hc", 0x4E2D, 0x41), u"中A"},
      {Wide("%.2f", 3.14159), u"3.14"},
      {Wide("%g|%d", 1.5, 7), u"|7"},            // e, g, G take their double and print nothing
      {Wide("%S|%hs|%d", "x", "y", 9), u"||9"},  // pointers skipped
      {Wide("%ld|%s", u"z"), u"|z"},             // an integer with a length letter takes no argument
      {Wide("%Ld", 12), u"12"},                  // F, L and N are without effect
      {Wide("100%%"), u"100%"},
      {Wide("end %"), u"end "},
      {Wide("%*d", 4, 7), u"   7"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(UiText, FormattedPrintsStayInTheirBuffers) {
  char16_t out[8];
  std::fill(std::begin(out), std::end(out), u'#');
  EXPECT_EQ(tmq_ui_FormatWide(out, 4, "%s!", u"abcdef"), 1);
  EXPECT_EQ(std::u16string(out), u"abc");
  EXPECT_EQ(out[4], u'#');
  EXPECT_EQ(tmq_ui_FormatWide(out, 8, nullptr), 0);
  char16_t w[300];
  // The result counts GBK bytes, not UTF-16 characters: two digits and a two-byte character make
  // 4, though the wide text has 3.
  EXPECT_EQ(tmq_ui_FormatToWide(w, 300, "%d\xD6\xD0", 12), 4);
  EXPECT_EQ(std::u16string(w), u"12中");
  // The GBK text is cut at 255 bytes before the conversion.
  std::string long_text(400, 'x');
  EXPECT_EQ(tmq_ui_FormatToWide(w, 300, "%s", long_text.c_str()), 255);
  EXPECT_EQ(std::u16string(w).size(), 255u);
  char g[6];
  // The result is the number of characters kept, 5, not the 7 that the whole number would need.
  EXPECT_EQ(tmq_ui_FormatGbk(g, 6, "%d", 1234567), 5);
  EXPECT_STREQ(g, "12345");
}

}  // namespace
