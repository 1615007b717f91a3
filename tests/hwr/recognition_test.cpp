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

// total counts the samples really run; top1 those with the right code in first place, top10 those
// with it anywhere in the result, which holds ten codes at the most.
struct Score {
  int total = 0, top1 = 0, top10 = 0;
};

// Writes each character tries times and counts how often it is recognised. Characters for which
// the font gives no strokes are left out of the total, so callers must check that enough samples
// remain.
Score Measure(const hwrmodel::GlyphFont& font, const std::u16string& chars, uint16_t mask, int tries) {
  Score s;
  Recogniser r;
  // One seeded generator serves all samples: the scores repeat from run to run, yet each try gets
  // its own distortion. Changing the characters or their order changes the distortion of those
  // that follow.
  std::mt19937 rng(77);
  for (char16_t c : chars) {
    const std::vector<hwrmodel::Stroke> strokes = hwrmodel::GlyphStrokes(font, c);
    if (strokes.empty()) continue;
    for (int t = 0; t < tries; ++t) {
      hwrmodel::Jitter j;
      j.rng = &rng;
      j.scale = 0.06;
      j.wobble = 3;
      // Option 0x11 keeps ASCII at half width, so letters and digits can be compared with c
      // directly.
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
  HWR_NEEDS_MODEL();
  hwrmodel::GlyphFont font(HWR_TEST_FONT);
  if (!font.ok()) GTEST_SKIP() << HWR_TEST_FONT << " not installed";
  const Score s = Measure(font, kCommonHan, hwr::kPageClassMask, 2);
  // Printed before the checks, so the rates are also seen when one of them fails. With no samples
  // the floating-point division gives no number instead of stopping the program, and the next
  // check fails.
  std::printf("common Chinese: %d samples, top-1 %.1f%%, top-10 %.1f%%\n", s.total, 100.0 * s.top1 / s.total,
              100.0 * s.top10 / s.total);
  // At two tries each, this asks for strokes of at least 176 characters, so that a font lacking
  // most of them cannot pass on a handful.
  ASSERT_GT(s.total, 350);
  // Multiplying both sides avoids the rounding of an integer percentage: 400 samples need 120 in
  // first place and, below, 240 in the list.
  EXPECT_GE(s.top1 * 100, s.total * 30);
  EXPECT_GE(s.top10 * 100, s.total * 60);
}
}  // namespace

namespace {
using hwr_test::Polyline;

// A character and the strokes that should bring it back. Only the corners are given, as Draw adds
// the points between them.
struct Written {
  char16_t code;
  std::vector<Polyline> strokes;
};

// Hand-drawn characters in a 100-unit box (y down), in the usual stroke order.
const std::vector<Written>& HandDrawn() {
  // Built on the first call and kept, so the reference stays valid and the loop and the later
  // count see the same list. A closed shape repeats its first corner at the end, as in 0 and 8;
  // nothing closes it otherwise.
  static const std::vector<Written> kAll = {
      {u'0', {{{50, 0}, {20, 15}, {8, 50}, {20, 88}, {50, 100}, {80, 88}, {92, 50}, {80, 15}, {50, 0}}}},
      {u'1', {{{50, 0}, {50, 100}}}},
      {u'2', {{{10, 20}, {30, 0}, {70, 0}, {90, 20}, {80, 50}, {10, 100}, {90, 100}}}},
      {u'3', {{{10, 10}, {50, 0}, {85, 15}, {80, 40}, {40, 50}, {85, 60}, {90, 85}, {50, 100}, {10, 90}}}},
      {u'4', {{{60, 0}, {0, 70}, {100, 70}}, {{70, 20}, {70, 100}}}},
      {u'5', {{{20, 0}, {15, 45}, {60, 40}, {90, 65}, {80, 95}, {40, 100}, {10, 90}}, {{20, 0}, {85, 0}}}},
      {u'6', {{{70, 0}, {30, 30}, {10, 70}, {30, 100}, {70, 100}, {90, 75}, {70, 50}, {30, 50}, {10, 70}}}},
      {u'7', {{{0, 0}, {90, 0}, {40, 100}}}},
      {u'8',
       {{{80, 10}, {50, 0}, {20, 10}, {25, 40}, {75, 60}, {85, 85}, {50, 100}, {15, 85}, {25, 60}, {75, 40}, {80, 10}}}},
      {u'9', {{{85, 20}, {50, 0}, {15, 20}, {30, 45}, {80, 35}, {85, 20}, {80, 100}}}},
      {u'C', {{{90, 10}, {50, 0}, {10, 30}, {10, 70}, {50, 100}, {90, 90}}}},
      {u'L', {{{10, 0}, {10, 100}, {80, 100}}}},
      {u'M', {{{0, 100}, {10, 0}, {50, 70}, {90, 0}, {100, 100}}}},
      {u'N', {{{10, 100}, {10, 0}, {90, 100}, {90, 0}}}},
      {u'V', {{{0, 0}, {50, 100}, {100, 0}}}},
      {u'W', {{{0, 0}, {25, 100}, {50, 30}, {75, 100}, {100, 0}}}},
      {u'Z', {{{0, 0}, {100, 0}, {0, 100}, {100, 100}}}},
      {u'A', {{{0, 100}, {50, 0}, {100, 100}}, {{20, 60}, {80, 60}}}},
      {u'二', {{{15, 25}, {85, 25}}, {{0, 85}, {100, 85}}}},
      {u'三', {{{15, 10}, {85, 10}}, {{25, 50}, {75, 50}}, {{0, 95}, {100, 95}}}},
      {u'十', {{{0, 50}, {100, 50}}, {{50, 0}, {50, 100}}}},
      {u'人', {{{50, 0}, {40, 50}, {0, 100}}, {{45, 40}, {100, 100}}}},
      {u'口', {{{0, 0}, {0, 100}}, {{0, 0}, {100, 0}, {100, 100}}, {{0, 100}, {100, 100}}}},
      {u'日', {{{0, 0}, {0, 100}}, {{0, 0}, {70, 0}, {70, 100}}, {{0, 50}, {70, 50}}, {{0, 100}, {70, 100}}}},
      {u'中', {{{0, 20}, {0, 80}}, {{0, 20}, {100, 20}, {100, 80}}, {{0, 80}, {100, 80}}, {{50, 0}, {50, 100}}}},
      {u'大', {{{0, 40}, {100, 40}}, {{50, 0}, {45, 50}, {0, 100}}, {{50, 45}, {100, 100}}}},
      {u'小', {{{50, 0}, {50, 100}, {40, 90}}, {{25, 40}, {5, 80}}, {{75, 40}, {95, 80}}}},
      {u'山', {{{50, 0}, {50, 100}}, {{10, 30}, {10, 100}, {90, 100}}, {{90, 30}, {90, 100}}}},
      {u'工', {{{10, 0}, {90, 0}}, {{50, 0}, {50, 100}}, {{0, 100}, {100, 100}}}},
      {u'上', {{{40, 0}, {40, 100}}, {{40, 50}, {90, 50}}, {{0, 100}, {100, 100}}}},
      {u'土', {{{10, 40}, {90, 40}}, {{50, 0}, {50, 100}}, {{0, 100}, {100, 100}}}},
      {u'王', {{{5, 0}, {95, 0}}, {{15, 50}, {85, 50}}, {{50, 0}, {50, 100}}, {{0, 100}, {100, 100}}}},
      {u'木', {{{0, 30}, {100, 30}}, {{50, 0}, {50, 100}}, {{50, 30}, {0, 80}}, {{50, 30}, {100, 80}}}},
      {u'田',
       {{{0, 0}, {0, 100}}, {{0, 0}, {100, 0}, {100, 100}}, {{50, 0}, {50, 100}}, {{0, 50}, {100, 50}}, {{0, 100}, {100, 100}}}},
  };
  return kAll;
}

TEST(HwrRecognition, HandDrawnDigitsLettersAndChinese) {
  HWR_NEEDS_MODEL();
  Recogniser r;
  int top1 = 0, top10 = 0;
  std::string misses;
  for (const Written& w : HandDrawn()) {
    // With option 0x10 instead, A would come back as 0xFF21 and count as a miss.
    const std::vector<uint16_t> got = r.Run(hwr_test::Draw(w.strokes), hwr::kPageClassMask, 0x11);
    // The next line reads the first code, so an empty result has to end the test here.
    ASSERT_FALSE(got.empty());
    const bool first = got[0] == w.code;
    bool any = false;
    for (uint16_t g : got) any |= g == w.code;
    top1 += first;
    top10 += any;
    // Collects one line for each character that is not in first place, with the whole answer, so a
    // failing rate can be traced to its shapes.
    if (!first) misses += hwr_test::Utf8({w.code}) + "-> " + hwr_test::Utf8(got) + "\n";
  }
  const int n = static_cast<int>(HandDrawn().size());
  std::printf("hand-drawn: %d characters, top-1 %d, top-10 %d\n%s", n, top1, top10, misses.c_str());
  // The 34 characters need 24 in first place (2400 against 2380) and 28 in the list (2800 against
  // 2720).
  EXPECT_GE(top1 * 100, n * 70);
  EXPECT_GE(top10 * 100, n * 80);
}
}  // namespace
