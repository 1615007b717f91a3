// The compiler's built-in first initials against Debian's Unihan readings,
// which they were generated from.
#include "mapc/builtin_initials.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "textdata.h"

namespace {

TEST(BuiltinInitials, AgreeWithTheUnihanReadings) {
  if (::access(mapc::kDefaultReadings, R_OK) != 0) GTEST_SKIP() << "no Unihan readings at " << mapc::kDefaultReadings;
  mapc::InitialsTable unihan;
  std::string error;
  ASSERT_TRUE(textdata::ReadUnihanInitials(mapc::kDefaultReadings, &unihan, &error)) << error;
  const mapc::InitialsTable built = mapc::builtin_initials();
  // Equal sizes, together with each Unihan character being found below, mean that both tables hold
  // the same characters.
  ASSERT_EQ(built.size(), unihan.size());
  for (const auto& [c, letters] : unihan) {
    auto it = built.find(c);
    ASSERT_NE(it, built.end()) << std::hex << static_cast<unsigned>(c);
    // A character may have several letters in the Unihan table; the built-in one keeps just the
    // first.
    EXPECT_EQ(it->second, letters.substr(0, 1)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(BuiltinInitials, NamesOfShaTinTakeTheirInitials) {
  // 沙田 (Sha Tin), 火车站 (railway station).
  const mapc::InitialsTable built = mapc::builtin_initials();
  EXPECT_EQ(mapc::name_initials(u"沙田", built), "ST");
  // The Latin letter counts as an initial, while the space and the digit add nothing.
  EXPECT_EQ(mapc::name_initials(u"火车站 A1", built), "HCZA");
}

TEST(BuiltinInitials, ThePartForSomeNamesLooksUpAsTheWhole) {
  // Chinese, Latin and characters without a reading; a POI without a name.
  std::vector<mapc::Poi> pois(4);
  pois[0].name = u"沙田火车站";
  pois[1].name = u"Café 7-Eleven";
  pois[2].name = u"㐀丂〇・";
  const mapc::InitialsTable whole = mapc::builtin_initials();
  const mapc::InitialsTable part = mapc::builtin_initials_of(pois);
  // The names hold fewer than ten different Chinese characters, so a larger result would mean that
  // unneeded entries were copied.
  EXPECT_LT(part.size(), 10u);
  for (const mapc::Poi& p : pois) {
    EXPECT_EQ(mapc::name_initials(p.name, part), mapc::name_initials(p.name, whole));
    for (char16_t c : p.name) {
      const auto w = whole.find(c), q = part.find(c);
      // A character must be in both tables or in neither. Stopping here also keeps q from being
      // dereferenced below when the part lacks an entry.
      ASSERT_EQ(w == whole.end(), q == part.end()) << std::hex << static_cast<unsigned>(c);
      if (w != whole.end()) {
        EXPECT_EQ(q->second, w->second);
      }
    }
  }
  EXPECT_TRUE(mapc::builtin_initials_of({}).empty());
}

}  // namespace
