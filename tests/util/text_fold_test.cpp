// The search fold: what typed text finds in stored names, and what it must not.
#include "util/text_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FindCase {
  const char16_t* name;
  const char16_t* typed;
  bool found;
};

TEST(TextFold, TypedTextFindsNamesThatDifferOnlyInForm) {
  const FindCase cases[] = {
      {u"Музей Москвы", u"музей", true},             // Cyrillic case
      {u"МУЗЕЙ", u"Музей", true},                     //
      {u"Ёлка", u"елка", true},                       // ё against е, either way and case
      {u"елка", u"ЁЛКА", true},                       //
      {u"Café de Paris", u"cafe de", true},          // Latin diacritics
      {u"Cafe de Paris", u"CAFÉ", true},              //
      {u"Łódź", u"lodz", true},                       // letters with a stroke
      {u"Ελληνικό Μουσείο", u"ελληνικό", true},       // Greek case
      {u"ΟΔΟΣ", u"οδος", true},                       // final sigma folds as sigma
      {u"ＭＴＲ 沙田站", u"mtr", true},               // full-width against half-width
      {u"MTR Sha Tin", u"ｍｔｒ", true},              //
      {u"ｶﾀｶﾅ", u"カタカナ", true},                   // half-width katakana
      {u"香港文化博物館", u"博物馆", true},           // traditional name, simplified text
      {u"香港文化博物馆", u"博物館", true},           // and the other way round
      {u"Straße", u"STRASSE", false},                 // simple folding: ß stays one letter
      {u"Музей", u"музеи", false},                    // й is a letter of its own
      {u"Cafe", u"Cafes", false},
      {u"", u"a", false},
      {u"abc", u"", false},
  };
  for (const FindCase& c : cases) {
    const char16_t* at = tmq_util_FoldFind(c.name, c.typed);
    EXPECT_EQ(at != nullptr, c.found) << std::u16string(c.name).size() << " " << std::u16string(c.typed).size();
  }
}

TEST(TextFold, PositionsAndLengthsStayThoseOfTheStoredText) {
  const char16_t* name = u"Hôtel ÉTOILE";
  const char16_t* at = tmq_util_FoldFind(name, u"etoile");
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at - name, 6);
  char16_t copy[32];
  EXPECT_EQ(tmq_util_FoldCopy(copy, 32, name), 12);
  EXPECT_EQ(std::u16string(copy), u"hotel etoile");
  char16_t small[4];
  EXPECT_EQ(tmq_util_FoldCopy(small, 4, name), 3);
  EXPECT_EQ(std::u16string(small), u"hot");
  char16_t in_place[] = u"ЁЖ Ａ1";
  EXPECT_EQ(tmq_util_FoldText(in_place), 3);
  EXPECT_EQ(std::u16string(in_place), u"еж a1");
  // Surrogate pairs are left alone.
  EXPECT_EQ(tmq_util_FoldChar(0xD83D), 0xD83D);
  EXPECT_EQ(tmq_util_FoldChar(u'7'), u'7');
}

TEST(TextFold, EqualityUnderTheFold) {
  EXPECT_TRUE(tmq_util_FoldEqual(u"Ёж", u"еж"));
  EXPECT_TRUE(tmq_util_FoldEqual(u"ÀÉÎ", u"aei"));
  EXPECT_FALSE(tmq_util_FoldEqual(u"ab", u"abc"));
  EXPECT_FALSE(tmq_util_FoldEqual(u"ab", nullptr));
  EXPECT_TRUE(tmq_util_FoldEqual(nullptr, nullptr));
}

}  // namespace
