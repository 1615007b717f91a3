// Map text routines and simplified/traditional conversion.
#include <gtest/gtest.h>

#include <string>

#include "util/maptext.h"

namespace {

TEST(MapText, Routines) {
  EXPECT_EQ(1, tmq_util_MapTextIsEmpty(u""));
  EXPECT_EQ(0, tmq_util_MapTextIsEmpty(u"a"));
  EXPECT_LT(tmq_util_MapTextCmp(u"abc", u"abcd"), 0);
  EXPECT_EQ(0, tmq_util_MapTextCmp(u"abc", u"abc"));
  // Both calls give the difference of the first unequal characters, 20013 - 65 = 19948; this
  // expectation is narrowed to 16 bits.
  EXPECT_EQ(int16_t(0x4E2D - 0x41), tmq_util_MapTextCmp(u"\u4E2D", u"A"));
  EXPECT_EQ(0x4E2D - 0x41, tmq_util_WcsCmp2(u"\u4E2D", u"A"));
  const char16_t* t = u"G15*\u4E2D";
  EXPECT_EQ(t + 3, tmq_util_MapTextChr(t, '*'));
  // A miss returns the terminator, t + 5, and not null, so callers have to test the character
  // pointed to.
  EXPECT_EQ(t + 5, tmq_util_MapTextChr(t, 0x4E2D));  // only ASCII is found
  EXPECT_EQ(5, tmq_util_WcsLen2(t));
  char16_t b[8];
  // The count includes the terminator: 5 leaves four characters of the source.
  tmq_util_WcsCopyN2(b, u"abcde", 5);
  EXPECT_EQ(std::u16string(u"abcd"), std::u16string(b));
  tmq_util_WcsCopyN2(b, u"abcd", 5);
  EXPECT_EQ(std::u16string(u"abcd"), std::u16string(b));
  // Unlike strstr, an empty pattern matches nothing here.
  EXPECT_EQ(nullptr, tmq_util_WcsStr2(t, u""));
  EXPECT_EQ(nullptr, tmq_util_WcsStr2(u"", u"a"));
  EXPECT_EQ(t + 1, tmq_util_WcsStr2(t, u"15"));
  EXPECT_EQ(nullptr, tmq_util_WcsStr2(t, u"16"));
  EXPECT_EQ(b, tmq_util_WcsCopy2(b, nullptr));
  // The source comes first and the destination second, the reverse of the copies above.
  tmq_util_MapTextToWcs(u"xy", b);
  EXPECT_EQ(std::u16string(u"xy"), std::u16string(b));
}

TEST(MapText, SimplifiedAndTraditional) {
  char16_t text[] = u"\u4E07\u4E0E";  // 万与
  // Converts in place and returns the number of characters changed, so the text must be a writable
  // array.
  EXPECT_EQ(2, tmq_util_MapWideChars1(text));
  EXPECT_EQ(std::u16string(u"\u842C\u8207"), std::u16string(text));  // 萬與
  tmq_util_MapWideChars2(text);
  EXPECT_EQ(std::u16string(u"\u4E07\u4E0E"), std::u16string(text));
  EXPECT_EQ(0x919C, tmq_util_MapChar1(0x4E11));  // 丑 -> 醜
  EXPECT_EQ(0x5C08, tmq_util_MapChar1(0x4E13));  // 专 -> 專
  EXPECT_EQ(0x5E72, tmq_util_MapChar2(0x4E7E));  // 乾 -> 干
  EXPECT_EQ(0x4E71, tmq_util_MapChar2(0x4E82));  // 亂 -> 乱
  // 0 means that the table has no pair, so a caller has to keep the character itself.
  EXPECT_EQ(0, tmq_util_MapChar1(u'a'));
  char16_t mixed[] = u"a\u4E2D\u4E1C";
  EXPECT_EQ(1, tmq_util_MapWideChars1(mixed));  // 东 -> 東; 中 unchanged
  EXPECT_EQ(0x6771, mixed[2]);
  // Both tables: sorted, unique keys; first and last pairs are found, and
  // characters outside the key range give 0.
  for (int which : {1, 2}) {
    int32_t n = 0;
    const TmqCharPair* t = tmq_util_PairTable(which, &n);
    ASSERT_GT(n, 2000);
    // Strict order also rules out duplicate keys, for which a search could return either value.
    for (int32_t i = 1; i < n; ++i) ASSERT_LT(t[i - 1].key, t[i].key);
    EXPECT_EQ(t[0].value, tmq_util_PairTableSearch(t[0].key, t, n));
    EXPECT_EQ(t[n - 1].value, tmq_util_PairTableSearch(t[n - 1].key, t, n));
    // One below the first key and one above the last probe both ends of the search range.
    EXPECT_EQ(0, tmq_util_PairTableSearch(char16_t(t[0].key - 1), t, n));
    EXPECT_EQ(0, tmq_util_PairTableSearch(char16_t(t[n - 1].key + 1), t, n));
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(t[i].value, tmq_util_PairTableSearch(t[i].key, t, n)) << i;
  }
  EXPECT_EQ(0x9F9C, tmq_util_MapChar1(0x9F9F));
  EXPECT_EQ(0x9F9F, tmq_util_MapChar2(0x9F9C));
  const TmqCharPair two[2] = {{10, 1}, {20, 2}};
  EXPECT_EQ(2, tmq_util_PairTableSearch(20, two, 2));
  EXPECT_EQ(1, tmq_util_PairTableSearch(10, two, 2));
  // 15 lies between the two keys. With a count of 0, even key 10, which the array holds, is not
  // found.
  EXPECT_EQ(0, tmq_util_PairTableSearch(15, two, 2));
  EXPECT_EQ(0, tmq_util_PairTableSearch(10, two, 0));
}

}  // namespace
