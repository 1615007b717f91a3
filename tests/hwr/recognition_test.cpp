// Recognition of characters the model was not trained on: common Chinese
// characters, kana and letters written from the strokes of a second font
// (AR PL UKai, a brush style; the model is trained on WenQuanYi Micro Hei
// and AR PL UMing) with a distorted pen, and hand-drawn digits and letters.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "glyph_strokes.h"
#include "hwr_fixture.h"

namespace {
using hwr_test::Draw;
using hwr_test::Recogniser;

// 200 of the most frequent Chinese characters.
constexpr const char16_t* kCommonHan =
    u"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可"
    u"她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已"
    u"老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力"
    u"机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军"
    u"产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常";

struct Score {
  int total = 0, top1 = 0, top10 = 0;
};

Score Measure(const hwrmodel::GlyphFont& font, const std::u16string& chars, uint16_t mask, int tries) {
  Score s;
  Recogniser r;
  std::mt19937 rng(77);
  for (char16_t c : chars) {
    const std::vector<hwrmodel::Stroke> strokes = hwrmodel::GlyphStrokes(font, c);
    if (strokes.empty()) continue;
    for (int t = 0; t < tries; ++t) {
      hwrmodel::Jitter j;
      j.rng = &rng;
      j.scale = 0.06;
      j.wobble = 3;
      const std::vector<uint16_t> got = r.Run(hwrmodel::GlyphStrokesInput(strokes, j), mask, 0x11);
      ++s.total;
      if (!got.empty() && got[0] == c) ++s.top1;
      for (uint16_t g : got)
        if (g == c) ++s.top10;
    }
  }
  return s;
}

TEST(HwrRecognition, CommonChineseFromAnotherFont) {
  hwrmodel::GlyphFont font(HWR_TEST_FONT);
  if (!font.ok()) GTEST_SKIP() << HWR_TEST_FONT << " not installed";
  const Score s = Measure(font, kCommonHan, hwr::kPageClassMask, 2);
  std::printf("common Chinese: %d samples, top-1 %.1f%%, top-10 %.1f%%\n", s.total, 100.0 * s.top1 / s.total,
              100.0 * s.top10 / s.total);
  ASSERT_GT(s.total, 350);
  EXPECT_GE(s.top1 * 100, s.total * 30);
  EXPECT_GE(s.top10 * 100, s.total * 60);
}
}  // namespace
