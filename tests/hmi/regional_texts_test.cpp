// The regional text services: Hong Kong and Macau place texts, the choice of
// the prediction table and the next-character hints of the keyword page.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "hmi/hmi.h"
#include "hmi_fixture.h"
#include "util/maptext.h"

namespace {

using hmitest::HmiTest;

// Runs the regional text functions against scripted services: Select records the region codes it
// is handed and answers g_tables, Predict records the text it is asked about and offers up to
// three hints, and TopPage reports g_page. The fixture installs these fakes and switches the hints
// on before each test, so a test steers the code through the globals and then reads back what the
// fakes saw. The place-line test needs none of this and runs without the fixture.
std::vector<int32_t> g_selected;
int g_tables = 1;
int Select(int32_t code) {
  g_selected.push_back(code);
  return g_tables;
}
std::u16string g_asked;
int Predict(const char16_t* text, int maximum, char16_t* out) {
  g_asked = text;
  const char16_t hints[] = u"路街道";
  int n = 0;
  // No terminator is written here, yet the tests read the buffer as a string, so
  // tmq_hmi_LookupNextChars has to add the zero after the returned count.
  for (; n < maximum && hints[n]; ++n) out[n] = hints[n];
  return n;
}
uint32_t g_page = kHmiKeywordPageId;
uint32_t TopPage() { return g_page; }

class RegionalTexts : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    tmq_hmi_ResetRegionalTexts();
    g_selected.clear();
    g_tables = 1;
    g_asked.clear();
    g_page = kHmiKeywordPageId;
    TmqRegionalTextServices& s = tmq_hmi_RegionalTextServices();
    s.selectPredictRegion = Select;
    s.predictNextChars = Predict;
    s.topPageId = TopPage;
    wr_u16(config_.data() + hmi_cfg::kPredictionKb, 1);
  }
  void TearDown() override {
    tmq_hmi_ResetRegionalTexts();
    HmiTest::TearDown();
  }
};

// A simplified character with a partner in pair table 1.
const char16_t kPlain = u'门';

TEST_F(RegionalTexts, HongKongAndMacauTextsAreConverted) {
  const char16_t partner = tmq_util_MapChar1(kPlain);
  // If the table left the character alone, the converted and unconverted cases below would expect
  // the same text and prove nothing.
  ASSERT_NE(partner, kPlain);
  struct Case {
    // 851999 and 854000 bound the converted range from both sides: codes beginning with 852 or 853
    // convert, their neighbours do not.
    int32_t code;
    bool converted;
  } cases[] = {{852000, true}, {852101, true}, {853000, true}, {851999, false}, {854000, false}, {310100, false}};
  for (const Case& c : cases) {
    char16_t text[] = {u'A', kPlain, 0};
    tmq_hmi_ConvertHkMoText(text, c.code);
    EXPECT_EQ(text[1], c.converted ? partner : kPlain) << c.code;
    EXPECT_EQ(text[0], u'A');
  }
}

TEST_F(RegionalTexts, PredictCityIsSelectedOnce) {
  tmq_hmi_SetPredictCity(310100);
  tmq_hmi_SetPredictCity(310100);
  // The second call with the same code does not reach Select, so a single entry is recorded.
  EXPECT_EQ(g_selected, std::vector<int32_t>{310100});
  EXPECT_EQ(tmq_hmi_PredictRegion(), 310100);
  g_tables = 0;  // no table for this region
  // With Select answering 0 the region becomes -1, neither 440300 nor the earlier 310100.
  tmq_hmi_SetPredictCity(440300);
  EXPECT_EQ(tmq_hmi_PredictRegion(), -1);
}

TEST_F(RegionalTexts, NextCharacterHints) {
  struct Case {
    const char* name;
    int32_t region;
    std::u16string typed;
    uint32_t page;
    int hints;
    bool convertedAsk;
  } cases[] = {
      {"city", 310100, u"南京", kHmiKeywordPageId, 3, false},
      {"top level with its own table", 20000, u"南京", kHmiKeywordPageId, 3, false},
      {"other top level", 310000, u"南京", kHmiKeywordPageId, 0, false},
      {"Hong Kong", 852000, std::u16string(u"中") + kPlain, kHmiKeywordPageId, 3, true},
      {"Macau", 853000, std::u16string(u"中") + kPlain, kHmiKeywordPageId, 3, true},
      {"other region leaves the text", 310100, std::u16string(u"中") + kPlain, kHmiKeywordPageId, 3, false},
      {"space ends the hints", 310100, u"南京 ", kHmiKeywordPageId, 0, false},
      {"empty", 310100, u"", kHmiKeywordPageId, 0, false},
      {"outside the keyword page", 310100, u"南京", 16689, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The region is written through the returned reference, so Select plays no part in these
    // cases.
    tmq_hmi_PredictRegion() = c.region;
    g_page = c.page;
    g_asked.clear();
    // The filling exposes a missing terminator: even with no hints the buffer must come back as an
    // empty string.
    char16_t out[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(tmq_hmi_LookupNextChars(c.typed.c_str(), 5, out), c.hints);
    EXPECT_EQ(std::u16string(out), c.hints ? u"路街道" : u"");
    if (c.hints) {
      std::u16string expected = c.typed;
      // Only the last character has to change; the one before it is expected at the predictor as
      // typed.
      if (c.convertedAsk) expected.back() = tmq_util_MapChar1(kPlain);
      EXPECT_EQ(g_asked, expected);
    }
  }
  // No region, the hints switched off, a maximum below the module's answer.
  tmq_hmi_PredictRegion() = -1;
  g_page = kHmiKeywordPageId;
  char16_t out[8];
  EXPECT_EQ(tmq_hmi_LookupNextChars(u"南京", 5, out), 0);
  tmq_hmi_PredictRegion() = 310100;
  EXPECT_EQ(tmq_hmi_LookupNextChars(u"南京", 2, out), 2);
  EXPECT_EQ(std::u16string(out), u"路街");
  wr_u16(config_.data() + hmi_cfg::kPredictionKb, 0);
  EXPECT_EQ(tmq_hmi_LookupNextChars(u"南京", 5, out), 0);
}

TEST_F(RegionalTexts, LongTextIsCutToTheTypedMaximum) {
  tmq_hmi_PredictRegion() = 310100;
  // The characters are all alike, so this fixes the length of the text passed on but not which end
  // of it is kept.
  const std::u16string typed(40, u'路');
  char16_t out[8];
  EXPECT_EQ(tmq_hmi_LookupNextChars(typed.c_str(), 5, out), 3);
  EXPECT_EQ(g_asked.size(), static_cast<size_t>(kHmiPredictTypedMaximum));
}

// The place line of a result row: a space parts a bilingual or Latin area
// from the road, an area ending in Chinese runs straight into it, and the
// line never passes its buffer.
TEST(ResultPlaceLine, TheAreaAndTheRoadStandApartWhereTheAreaEndsInLatinLetters) {
  // The units include the terminator: with 8, "Monaco" and the space take 7, the zero takes the
  // last, and nothing of the road fits.
  const struct {
    const char16_t *area, *road;
    int32_t units;
    std::u16string want;
  } cases[] = {
      {u"沙田 Sha Tin", u"瀝源街 Lek Yuen St", 64, u"沙田 Sha Tin 瀝源街 Lek Yuen St"},
      {u"沙田区", u"瀝源街", 64, u"沙田区瀝源街"},
      {u"沙田 Sha Tin", u"", 64, u"沙田 Sha Tin"},
      {u"", u"瀝源街", 64, u"瀝源街"},
      {u"Monaco", u"Boulevard", 8, u"Monaco "},
      {u"Шатин", u"Road", 64, u"Шатин Road"},
  };
  for (const auto& c : cases) {
    char16_t out[64];
    std::fill(std::begin(out), std::end(out), u'#');
    tmq_hmi_JoinAreaAndRoad(out, c.units, c.area, 32, c.road, 32);
    EXPECT_EQ(std::u16string(out), c.want);
  }
}

}  // namespace
