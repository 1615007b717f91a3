// The options word: script variants with their class masks, learned-entry
// masks and code tables, and the full-width output.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "glyph_strokes.h"
#include "hwr_fixture.h"

namespace {
using hwr_test::Draw;
using hwr_test::Recogniser;

bool Contains(const std::vector<uint16_t>& v, uint16_t c) { return std::find(v.begin(), v.end(), c) != v.end(); }

// Searches from up to but not including to and gives the first class with the code, or -1. Callers
// narrow the range to one group when the group matters.
int32_t ClassOfCode(uint16_t code, int32_t from = 0, int32_t to = hwr::kClassCount) {
  for (int32_t c = from; c < to; ++c)
    if (hwr::kHwrTrained.simplifiedCodes[c] == code) return c;
  return -1;
}

TEST(HwrOptions, VariantsMasksAndLearnedMasks) {
  struct Case {
    uint16_t options, mask;
    int variant, learnedMask;
    uint16_t classMask;
  };
  // With 511 (0x01FF) variant 3 adds 0x3A00 to the class mask, variants 0 and 2 add 0x2200,
  // variant 4 adds 0x0200 and variant 1 nothing. The narrower 0x00FE stays as it is even with
  // variant 3.
  const Case cases[] = {
      {0x10, 511, 3, 12, 0x3BFF}, {0x11, 511, 3, 12, 0x3BFF}, {0x08, 511, 1, 8, 511},  {0x28, 511, 1, 8, 511},
      {0x20, 511, 4, 8, 0x03FF},  {0x24, 511, 4, 8, 0x03FF},  {0x0C, 511, 2, 12, 0x23FF}, {0x04, 511, 0, 4, 0x23FF},
      {0x00, 511, 1, 8, 511},     {0x10, 0x00FE, 3, 12, 0x00FE},
  };
  Recogniser r;
  // The ink does not matter here; it only lets the call run. The context is shared, so each call
  // must work out its masks afresh.
  const std::vector<int16_t> in = Draw({{{0, 0}, {0, 100}}});
  for (const Case& c : cases) {
    r.Run(in, c.mask, c.options);
    EXPECT_EQ(r.x().variant, c.variant) << std::hex << c.options;
    EXPECT_EQ(r.x().learnedMask, c.learnedMask) << std::hex << c.options;
    EXPECT_EQ(r.x().classMask, c.classMask) << std::hex << c.options;
  }
}

TEST(HwrOptions, CodeTablesOfTheVariants) {
  HWR_NEEDS_MODEL();
  // The traditional group's classes give their simplified forms, the common
  // group's classes their traditional forms.
  const int32_t wind = ClassOfCode(u'風', hwr::kTradFirst, hwr::kTradFirst + hwr::kTradCount);
  // This has to stop the test, since -1 would index in front of the table below. tradToSimplified
  // counts from the start of its group, while traditionalCodes takes the class number itself.
  ASSERT_GE(wind, 0);
  EXPECT_EQ(hwr::kHwrTrained.tradToSimplified[wind - hwr::kTradFirst], u'风');
  const int32_t accept = ClassOfCode(u'纳', 0, hwr::kTradFirst);
  ASSERT_GE(accept, 0);
  EXPECT_EQ(hwr::kHwrTrained.traditionalCodes[accept], u'納');
  EXPECT_EQ(hwr::kHwrTrained.simplifiedCodes[21379], 16);
  EXPECT_EQ(hwr::kHwrTrained.simplifiedCodes[21382], 13);

  hwrmodel::GlyphFont font(HWR_TEST_FONT);
  if (!font.ok()) GTEST_SKIP() << HWR_TEST_FONT << " not installed";
  Recogniser r;
  // Variant 4: 風 written comes back as 风; variant 3 keeps 風.
  const std::vector<int16_t> written = hwrmodel::GlyphInput(font, u'風');
  // Run returns copies, so the first list survives the second call on the same context.
  const std::vector<uint16_t> v4 = r.Run(written, 511, 0x21), v3 = r.Run(written, 511, 0x11);
  EXPECT_TRUE(Contains(v4, u'风')) << hwr_test::Utf8(v4);
  EXPECT_FALSE(Contains(v4, u'風'));
  EXPECT_TRUE(Contains(v3, u'風')) << hwr_test::Utf8(v3);
  // Variant 0 answers traditional codes for the common group.
  const std::vector<uint16_t> v0 = r.Run(hwrmodel::GlyphInput(font, u'纳'), 511, 0x05);
  EXPECT_TRUE(Contains(v0, u'納')) << hwr_test::Utf8(v0);
  EXPECT_FALSE(Contains(v0, u'纳'));
}

TEST(HwrOptions, RareGroupOnlyWithVariantThree) {
  HWR_NEEDS_MODEL();
  hwrmodel::GlyphFont font(HWR_TEST_FONT);
  if (!font.ok()) GTEST_SKIP() << HWR_TEST_FONT << " not installed";
  Recogniser r;
  int found = 0;
  // Takes every seventh class until three characters have been found, which keeps the test short
  // and spreads the samples over the group.
  for (int32_t c = hwr::kGroupStart[3]; c < hwr::kGroupStart[4] && found < 3; c += 7) {
    const uint16_t code = hwr::kHwrTrained.simplifiedCodes[c];
    const std::vector<int16_t> in = code != 0 ? hwrmodel::GlyphInput(font, code) : std::vector<int16_t>{};
    // Only characters that variant 3 recognises count; for the others, their absence with variant
    // 1 would prove nothing.
    if (in.empty() || !Contains(r.Run(in, 511, 0x11), code)) continue;
    ++found;
    EXPECT_FALSE(Contains(r.Run(in, 511, 0x09), code)) << std::hex << code;
  }
  // Keeps the test from passing when no character was tried at all.
  EXPECT_EQ(found, 3);
}

TEST(HwrOptions, FullWidthUnlessHalfWidth) {
  HWR_NEEDS_MODEL();
  Recogniser r;
  const std::vector<int16_t> a = Draw({{{0, 100}, {50, 0}, {100, 100}}, {{20, 60}, {80, 60}}});
  const std::vector<uint16_t> half = r.Run(a, 511, 0x11), full = r.Run(a, 511, 0x10);
  ASSERT_FALSE(half.empty());
  ASSERT_EQ(half[0], u'A');
  EXPECT_EQ(full[0], 0xFF21);
  ASSERT_EQ(half.size(), full.size());
  for (size_t i = 0; i < half.size(); ++i) {
    // Only the visible ASCII range moves, by 0xFEE0: 0x41 becomes 0xFF21. Other codes, such as
    // Chinese characters, must be the same in both lists.
    const bool ascii = half[i] >= 0x21 && half[i] <= 0x7E;
    EXPECT_EQ(full[i], ascii ? half[i] + 0xFEE0 : half[i]) << i;
  }
}

TEST(HwrModel, ClassesWithoutCharacterNeverReturned) {
  HWR_NEEDS_MODEL();
  // A copy of the model in which the common group has no characters.
  auto trained = std::make_unique<hwr::TmqHwrTrained>(hwr::kHwrTrained);
  for (int32_t c = 0; c < hwr::kGroupStart[1]; ++c) trained->simplifiedCodes[c] = 0;
  hwr::TmqHwrModel model = hwr::tmq_hwr_BuiltInModel();
  model.trained = trained.get();
  Recogniser r;
  const std::vector<int16_t> ten = Draw({{{0, 50}, {100, 50}}, {{50, 0}, {50, 100}}});
  ASSERT_TRUE(Contains(r.Run(ten, 511, 0x11), u'十'));
  r.x().model = &model;
  // ClassOfCode looks in the untouched built-in table, so a code of the common group is still
  // recognised as such although the copy has none.
  for (uint16_t c : r.Run(ten, 511, 0x11)) EXPECT_LT(ClassOfCode(c, 0, hwr::kGroupStart[1]) , 0) << std::hex << c;
  EXPECT_FALSE(Contains(r.Run(ten, 511, 0x11), u'十'));
}
}  // namespace
