/*
 * Pins the exact return values and output buffers of the text helpers: wide and byte string
 * basics, delimited fields, name matching with scores, bracketed values and padded decimals. The
 * cases are independent and need no files. Much of what they fix is units and edges: whether a
 * result counts bytes or characters, and what is left in the output on failure.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dal/base/text.h"

namespace {

TEST(Text, WideCopyCompareFind) {
  alignas(2) char16_t buf[8];
  // The size is in bytes: 6 bytes hold three characters, one of them the terminator, so two are
  // copied and 4 bytes reported. An oversized limit or an odd destination address gives 0.
  EXPECT_EQ(tmq_dal_wcs_copy(u"abcdef", buf, 6), 4);
  EXPECT_EQ(std::u16string(buf), u"ab");
  EXPECT_EQ(tmq_dal_wcs_copy(u"abc", buf, 2050), 0);
  alignas(4) char raw[20] = {};
  EXPECT_EQ(tmq_dal_wcs_copy(u"abc", reinterpret_cast<char16_t*>(raw + 1), 10), 0);
  EXPECT_EQ(raw[1], 0);
  EXPECT_EQ(tmq_dal_wcs_copy(u"", buf, 10), 0);
  EXPECT_EQ(tmq_dal_wcs_bytes(u"abc"), 6);
  EXPECT_EQ(tmq_dal_wcs_compare(u"abc", u"abd"), 'c' - 'd');
  // When one string is a prefix of the other, the result is the length difference in bytes: 6 - 10
  // = -4.
  EXPECT_EQ(tmq_dal_wcs_compare(u"abc", u"abcde"), -4);
  EXPECT_EQ(tmq_dal_wcs_compare(u"", u"ab"), -4);
  EXPECT_EQ(tmq_dal_wcs_find(u"hello world", u"world"), 6);
  // Finds the match at 1 only if the search restarts right after the failed start at 0. The result
  // counts characters, not bytes.
  EXPECT_EQ(tmq_dal_wcs_find(u"aaab", u"aab"), 1);
  EXPECT_EQ(tmq_dal_wcs_find(u"hello", u"xyz"), -1);
  EXPECT_EQ(tmq_dal_str_find("abcabd", "abd"), 3);
}

TEST(Text, ByteStrings) {
  EXPECT_EQ(tmq_dal_strnicmp("Hello", "hELLO", 5), 0);
  EXPECT_LT(tmq_dal_strnicmp("abc", "abd", 3), 0);
  EXPECT_EQ(tmq_dal_strcmp_opt("Map", "MAP", 0), 0);
  EXPECT_NE(tmq_dal_strcmp_opt("Map", "MAP", 1), 0);
  EXPECT_LT(tmq_dal_strcmp_opt(nullptr, "a", 1), 0);
  EXPECT_EQ(tmq_dal_strcmp_opt(nullptr, nullptr, 1), 0);
  EXPECT_LT(tmq_dal_strcmp_opt("ab", "abc", 1), 0);
}

TEST(Text, DelimitedFields) {
  // Empty fields are not counted and quotes protect the comma inside them, which leaves a, b and
  // "c,d". Index 2 is therefore the quoted field, returned without its quotes.
  EXPECT_EQ(tmq_dal_field_count("a,,b,\"c,d\",", ','), 3);
  char out[16];
  EXPECT_EQ(tmq_dal_field_get("a,,b,\"c,d\",", ',', 2, out, sizeof out), 3);
  EXPECT_STREQ(out, "c,d");
  EXPECT_EQ(tmq_dal_field_get("a,b", ',', 5, out, sizeof out), -1);
  EXPECT_STREQ(out, "");
  char16_t w[16];
  EXPECT_EQ(tmq_dal_field_count_w(u"x|y", u'|'), 2);
  EXPECT_EQ(tmq_dal_field_get_w(u"x|yz", u'|', 1, w, 16), 2);
  EXPECT_EQ(std::u16string(w), u"yz");
}

TEST(Text, NameMatching) {
  uint32_t score = 0;
  EXPECT_EQ(tmq_dal_match_name_variants("north main street", "main,street", 0, ',', &score), 1);
  // The low part equals the name's length, 17, and the high part the offset of "main", 6. With one
  // word missing the high part becomes 127.
  EXPECT_EQ(score, 17u + 256u * 6u);
  EXPECT_EQ(tmq_dal_match_name_variants("north main street", "main,avenue", 0, ',', &score), 0);
  EXPECT_EQ(score, 17u + 256u * 127u);
  EXPECT_EQ(tmq_dal_match_name_variants(u"北京西站", u"西站", 1, u',', &score), 1);
  // Here 8 is the byte length of four two-byte characters, while the offset 2 counts characters.
  EXPECT_EQ(score, 8u + 256u * 2u);
  // Mode 1: "ab" in "xab" at positions 2 and 3.
  EXPECT_EQ(tmq_dal_match_tab_list("xab", "ab", 0, 0, &score), 1);
  // The first character counts its position twice and the adjacent one once: 2 + 2 + 3 = 7.
  EXPECT_EQ(score, 7u);
  EXPECT_EQ(tmq_dal_match_tab_list("xab", "abz", 0, 0, &score), 0);
  EXPECT_EQ(score, kTmqNoMatchScore);
  // A gap costs: "ac" in "abc": 1+1 then 3 + (3 - 1 + 100).
  EXPECT_EQ(tmq_dal_match_tab_list("abc", "ac", 0, 0, &score), 1);
  EXPECT_EQ(score, 2u + 3u + 102u);
  // Sections: the query restarts after a tab.
  EXPECT_EQ(tmq_dal_match_tab_list("xy\tab", "ab", 0, 0, &score), 1);
  EXPECT_GT(score, 0u);
  EXPECT_EQ(tmq_dal_match_tab_list("abc", "", 0, 0, &score), 1);
  EXPECT_EQ(score, 0u);
  EXPECT_EQ(tmq_dal_match_tab_list(u"abc", u"", 1, 0, &score), 1);
  EXPECT_EQ(score, 3u);
  EXPECT_EQ(tmq_dal_match_tab_list(u"abc", u"ca", 1, 1, &score), 1);
  EXPECT_EQ(score, 3u + 256u * 200u);
  EXPECT_EQ(tmq_dal_match_tab_list(u"xab", u"ab", 1, 0, &score), 1);
  EXPECT_EQ(score, 3u + 256u * 7u);
}

TEST(Text, BracketsAndDecimals) {
  int32_t bytes = 0;
  const char16_t* text = u"Name=[Ring] RouteNo=[G15] x";
  const char16_t* v = tmq_dal_find_bracket_value(text, "RouteNo=", &bytes);
  ASSERT_NE(v, nullptr);
  // The value is delimited by the byte count, not by a terminator, so it is read with an explicit
  // length.
  EXPECT_EQ(std::u16string(v, 3), u"G15");
  EXPECT_EQ(bytes, 6);
  EXPECT_EQ(tmq_dal_find_bracket_value(text, "Lane=", &bytes), nullptr);
  EXPECT_EQ(bytes, 0);
  char buf[12];
  tmq_dal_format_decimal(7, 2, buf, 4);
  EXPECT_STREQ(buf, "07");
  tmq_dal_format_decimal(0, 6, buf, 12);
  EXPECT_STREQ(buf, "000000");
  // The buffer size caps the padding: 5 bytes leave room for four digits and the terminator.
  // Negative numbers get no padding, and digits beyond the width are kept.
  tmq_dal_format_decimal(0, 20, buf, 5);
  EXPECT_STREQ(buf, "0000");
  tmq_dal_format_decimal(-42, 6, buf, 12);
  EXPECT_STREQ(buf, "-42");
  tmq_dal_format_decimal(123, 1, buf, 12);
  EXPECT_STREQ(buf, "123");
}

}  // namespace
