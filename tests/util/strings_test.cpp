// String, number and time routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/strings.h"

namespace {

TEST(Strings, CopiesAndLengths) {
  char b[8];
  // Filling the buffer first makes a missing terminator show up in the string comparisons.
  std::memset(b, 'x', sizeof b);
  tmq_util_StrCopyN(b, "hello", 1);
  EXPECT_STREQ("", b);
  // The count includes the terminator: 6 leaves room for five characters, and the 1 above for
  // none.
  tmq_util_StrCopyN(b, "hello world", 6);
  EXPECT_STREQ("hello", b);
  EXPECT_EQ(nullptr, tmq_util_StrCopyN(nullptr, "a", 4));
  char16_t w[8];
  tmq_util_WcsCopyN(w, u"abcdefgh", 4);
  EXPECT_EQ(std::u16string(u"abc"), std::u16string(w));
  tmq_util_WcsCopy(w, u"xy");
  EXPECT_EQ(2, tmq_util_WcsLen(w));
  EXPECT_EQ(5, tmq_util_StrLen("hello"));
  tmq_util_StrCopy(b, "abc");
  EXPECT_STREQ("abc", b);
}

TEST(Strings, Comparisons) {
  // The results fit bytes compared as signed char: 0xB0 is -80, below both 'a' and the
  // terminator's 0. That is why "ab" sorts after "ab\xB0" but before "abc".
  EXPECT_EQ(1, tmq_util_StrCmp("a", "\xB0\xA1"));  // GBK bytes order before ASCII
  EXPECT_EQ(1, tmq_util_StrCmp("ab", "ab\xB0"));    // a string orders after its extension by a high byte
  EXPECT_EQ(-1, tmq_util_StrCmp("ab", "abc"));
  EXPECT_EQ(0, tmq_util_StrCmp("ab", "ab"));
  // UTF-16 units order as unsigned values, so here the shorter string comes first. Data sorted by
  // one comparison must not be searched with the other.
  EXPECT_EQ(-1, tmq_util_WcsCmp(u"ab", u"ab\u4E2D"));
  EXPECT_EQ(1, tmq_util_WcsCmp(u"\u4E2D", u"a"));
  EXPECT_EQ(0, tmq_util_WcsCmp(u"", u""));
}

TEST(Strings, Searches) {
  const char16_t* t = u"abcabc";
  EXPECT_EQ(t + 1, tmq_util_WcsStr(t, u"bc"));
  EXPECT_EQ(t, tmq_util_WcsStr(t, u""));
  EXPECT_EQ(nullptr, tmq_util_WcsStr(u"", u"a"));
  EXPECT_EQ(nullptr, tmq_util_WcsStr(u"ab", u"abc"));
  EXPECT_EQ(t + 2, tmq_util_WcsChr(t, u'c'));
  // Searching for 0 finds the terminator, as strchr does, and not null.
  EXPECT_EQ(t + 6, tmq_util_WcsChr(t, 0));
  EXPECT_EQ(nullptr, tmq_util_WcsChr(t, u'z'));
  EXPECT_EQ(t, tmq_util_WcsIdentity(t));
}

TEST(Strings, LooseSearch) {
  int32_t exact = -1;
  const char16_t* a = u"abxc";
  // Without an exact match, the pattern units may be found in order with gaps between them; the
  // result points at the first one and exact becomes 0.
  EXPECT_EQ(a, tmq_util_WcsStrLoose(a, u"abc", &exact));
  EXPECT_EQ(0, exact);
  const char16_t* b = u"abxcabc";
  // A loose match starts at index 0, but the exact one at index 4 wins.
  EXPECT_EQ(b + 4, tmq_util_WcsStrLoose(b, u"abc", &exact));
  EXPECT_EQ(1, exact);
  EXPECT_EQ(nullptr, tmq_util_WcsStrLoose(u"abx", u"abc", &exact));
  const char16_t* c = u"xxabc";
  EXPECT_EQ(c + 2, tmq_util_WcsStrLoose(c, u"abc", &exact));
  EXPECT_EQ(1, exact);
  // One text unit satisfies several equal pattern units in a row.
  const char16_t* d = u"axb";
  EXPECT_EQ(d, tmq_util_WcsStrLoose(d, u"abb", &exact));
  EXPECT_EQ(0, exact);
  EXPECT_EQ(nullptr, tmq_util_WcsStrLoose(u"zzz", u"a", &exact));
  EXPECT_EQ(a, tmq_util_WcsStrLoose(a, u"", &exact));
}

TEST(Strings, StrToLongFullRange) {
  struct Case {
    const char* text;
    // Base 0 takes the base from the prefix: "077" is octal, 7 * 8 + 7 = 63, and "-0x1A" is -26.
    int base;
    int32_t value;
    // Counted from the start of the text, with blanks, sign and prefix included, and with all
    // digits of a saturated number. It is 0 when nothing converts; "0x" in base 16 is such a case,
    // where the C strtol would accept the "0".
    int consumed;
  } cases[] = {
      {"  -0x1A", 0, -26, 7},
      {"077", 0, 63, 3},
      {"99999999999", 10, INT32_MAX, 11},   // saturates at the 32-bit maximum
      {"-99999999999", 10, INT32_MIN, 12},
      {"2147483647", 10, INT32_MAX, 10},
      {"-2147483648", 10, INT32_MIN, 11},
      {"2147483648", 10, INT32_MAX, 10},
      {"1073741825", 10, 1073741825, 10},   // beyond the old 2^30 limit
      {"zz", 10, 0, 0},
      {"+12abc", 10, 12, 3},
      {"ff", 16, 255, 2},
      {"0x", 16, 0, 0},
      {"z", 36, 35, 1},
      {"12", 1, 0, 0},
  };
  for (const Case& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(c.value, tmq_util_StrToLong(c.text, &end, c.base)) << c.text;
    EXPECT_EQ(c.consumed, end - c.text) << c.text;
  }
  EXPECT_EQ(5, tmq_util_StrToLong("5", nullptr, 10));
}

TEST(Strings, NumberFormatting) {
  char b[16];
  // The size of 4 includes the terminator, and the digits that do not fit are dropped from the
  // front, so the low ones remain. The return value is the length written.
  EXPECT_EQ(3, tmq_util_UIntToStr(123456, b, 4, 10));
  EXPECT_STREQ("456", b);
  EXPECT_EQ(1, tmq_util_UIntToStr(0, b, 16, 10));
  EXPECT_STREQ("0", b);
  EXPECT_EQ(8, tmq_util_UIntToStr(0xDEADBEEF, b, 16, 16));
  EXPECT_STREQ("deadbeef", b);
  EXPECT_EQ(0, tmq_util_UIntToStr(5, b, 1, 10));
  char16_t w[16];
  EXPECT_EQ(4, tmq_util_IntToWcs(-123, w, 16, 10));
  EXPECT_EQ(std::u16string(u"-123"), std::u16string(w));
  // The sign takes one of the three usable places, leaving room for two digits.
  EXPECT_EQ(3, tmq_util_IntToWcs(-123, w, 4, 10));
  EXPECT_EQ(std::u16string(u"-23"), std::u16string(w));
  EXPECT_EQ(0, tmq_util_IntToWcs(7, w, 1, 10));
}

TEST(Strings, TimeStampsAndSeconds) {
  // The third member is the day of the week, with Sunday as 0, and does not appear in the stamps.
  const TmqDateTime t{2015, 3, 4, 12, 8, 5, 9, 0};
  char b[20];
  EXPECT_STREQ("20150312080509", tmq_util_FormatTimeStamp(&t, b));
  char16_t w[20];
  tmq_util_FormatTimeStampW(&t, w, u' ');
  EXPECT_EQ(std::u16string(u"20150312 080509"), std::u16string(w));
  // A separator of 0 is left out; writing it would end the string after the date.
  tmq_util_FormatTimeStampW(&t, w, 0);
  EXPECT_EQ(std::u16string(u"20150312080509"), std::u16string(w));
  // A five-digit year lengthens the stamp to 15 characters, so buffers need 16 with the
  // terminator.
  const TmqDateTime y10k{10001, 1, 0, 2, 3, 4, 5, 0};
  EXPECT_STREQ("100010102030405", tmq_util_FormatTimeStamp(&y10k, b));
  uint32_t s = 1;
  const TmqDateTime epoch{1970, 1, 4, 1, 0, 0, 0, 0};
  EXPECT_EQ(0, tmq_util_TimeToSeconds(&epoch, &s));
  EXPECT_EQ(0u, s);
  const TmqDateTime y2k{2000, 3, 3, 1, 0, 0, 0, 0};
  tmq_util_TimeToSeconds(&y2k, &s);
  // 30 years of 365 days, 7 leap days and the 60 days of January and February 2000 make 11017
  // days, times 86400.
  EXPECT_EQ(951868800u, s);
  const TmqDateTime late{2106, 2, 0, 7, 6, 28, 16, 0};  // past 2^32: wraps
  tmq_util_TimeToSeconds(&late, &s);
  EXPECT_EQ(0u, s);
  tmq_util_SetLocalTimeSource([](TmqDateTime* out) { *out = TmqDateTime{2020, 2, 6, 29, 23, 59, 58, 0}; });
  EXPECT_STREQ("20200229235958", tmq_util_GetTimeStamp(b));
  // A null time reads the source installed above, so the result is two seconds before 2020-03-01.
  tmq_util_TimeToSeconds(nullptr, &s);
  EXPECT_EQ(1583020798u, s);
  // Without this call the fixed clock would stay installed for tests that run later in the same
  // process.
  tmq_util_SetLocalTimeSource(nullptr);
}

TEST(Strings, RangeSearchNameKeysAndBubbleSort) {
  const int32_t v[5] = {4, 8, 15, 16, 23};
  EXPECT_EQ(1, tmq_util_FindIntInRange(v, 1, 3, 15));
  // 23 is in the array, at index 4, but outside the searched part. The result is a found flag, not
  // an index.
  EXPECT_EQ(0, tmq_util_FindIntInRange(v, 1, 3, 23));
  EXPECT_EQ(1, tmq_util_FindIntInRange(v, 0, 4, 4));
  uint32_t ka = 0x100, kb = 0;
  EXPECT_EQ(-1, tmq_util_CompareNameKeys(u"x", u"y", &ka, &kb));
  // Bits from 9 upward hold a rank, and the larger one sorts later.
  ka = 2u << 9;
  kb = 1u << 9;
  EXPECT_EQ(1, tmq_util_CompareNameKeys(u"x", u"y", &ka, &kb));
  ka = kb = 0x80000000u;
  EXPECT_EQ(-1, tmq_util_CompareNameKeys(u"ab", u"abc", &ka, &kb));
  // The comparison writes each name's length into bits 15 to 20 of its key, so keys must be
  // writable; six bits hold at most 63.
  EXPECT_EQ(2u, (ka & 0x1F8000u) >> 15);  // cached length stored
  EXPECT_EQ(3u, (kb & 0x1F8000u) >> 15);
  EXPECT_TRUE(ka & 0x80000000u);          // caller's bits kept
  // The texts differ, but equal keys and equal lengths give 0: the characters themselves do not
  // decide.
  EXPECT_EQ(0, tmq_util_CompareNameKeys(u"ab", u"cd", &ka, &ka));
  struct Rec {
    int key, order;
  };
  // The second number is the starting position, which shows whether records with equal keys keep
  // their order.
  std::vector<Rec> r{{3, 0}, {1, 1}, {3, 2}, {2, 3}, {1, 4}};
  tmq_util_BubbleSort(r.data(), int32_t(r.size()), sizeof(Rec),
                      [](const void* a, const void* b) {
                        return static_cast<const Rec*>(a)->key - static_cast<const Rec*>(b)->key;
                      },
                      nullptr);
  const int want[5][2] = {{1, 1}, {1, 4}, {2, 3}, {3, 0}, {3, 2}};  // stable
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(want[i][0], r[i].key);
    EXPECT_EQ(want[i][1], r[i].order);
  }
}

}  // namespace
