// The recogniser's operations, input copy, geometry, gestures and bad input.
#include <gtest/gtest.h>

#include <cstring>

#include "hwr_fixture.h"

namespace {
using hwr_test::Draw;
using hwr_test::Recogniser;

TEST(HwrApi, ContextAndCallOrder) {
  const uint32_t size = tmq_hwr_GetContextSize();
  EXPECT_EQ(size, sizeof(hwr::TmqHwrContext));
  EXPECT_GE(size, 1u);
  EXPECT_LE(size, 0xFFFFFu);
  EXPECT_EQ(tmq_hwr_Open(nullptr, nullptr), -1);
  EXPECT_EQ(tmq_hwr_Init(nullptr, nullptr), 0);
  const std::vector<int16_t> line = Draw({{{0, 0}, {0, 100}}});
  // Null, never opened and closed contexts, and null points, answer null.
  EXPECT_EQ(tmq_hwr_Recognize(nullptr, 511, 17, line.data()), nullptr);
  std::vector<uint8_t> zeroed(size, 0);
  EXPECT_EQ(tmq_hwr_Recognize(zeroed.data(), 511, 17, line.data()), nullptr);
  Recogniser r;
  EXPECT_EQ(tmq_hwr_Recognize(r.context(), 511, 17, nullptr), nullptr);
  const uint16_t* first = tmq_hwr_Recognize(r.context(), 511, 17, line.data());
  ASSERT_NE(first, nullptr);
  const uint16_t* second = tmq_hwr_Recognize(r.context(), 511, 17, Draw({{{0, 0}, {90, 0}, {40, 100}}}).data());
  EXPECT_EQ(first, second);
  EXPECT_EQ(tmq_hwr_Close(r.context()), 0);
  EXPECT_EQ(tmq_hwr_Recognize(r.context(), 511, 17, line.data()), nullptr);
}

TEST(HwrApi, ResultNeverExceedsTheLimit) {
  HWR_NEEDS_MODEL();
  Recogniser r;
  // A busy character fills the list of 40; the result keeps ten.
  const std::vector<uint16_t> got =
      r.Run(Draw({{{0, 0}, {100, 100}}, {{100, 0}, {0, 100}}, {{0, 50}, {100, 50}}, {{50, 0}, {50, 100}}}));
  EXPECT_LE(got.size(), 10u);
  EXPECT_GE(got.size(), 2u);
  EXPECT_LE(r.x().count, 0);  // the per-call state is cleared
}

TEST(HwrInput, StoredForm) {
  int16_t stored[2 * hwr::kMaxInputPairs];
  struct Case {
    const char* what;
    std::vector<int16_t> in;
    std::vector<int16_t> out;
  };
  const Case cases[] = {
      {"repeated pairs once", {1, 1, 1, 1, 2, 2, 2, 2, -1, -1, -2, -2}, {1, 1, 2, 2, -1, 0}},
      {"stroke ends written (-1, y)", {1, 1, 2, 2, -1, 7, 3, 3, -1, -1, -2, -2}, {1, 1, 2, 2, -1, -1, 3, 3, -1, 0}},
      {"no stroke end before the input end", {1, 1, 2, 2, -2, -2}, {1, 1, -1, 0}},
      {"empty", {-2, -2}, {}},
  };
  for (const Case& c : cases) {
    const int32_t n = hwr::tmq_hwr_StoreInput(c.in.data(), stored);
    EXPECT_EQ(std::vector<int16_t>(stored, stored + 2 * n), c.out) << c.what;
  }
}

TEST(HwrInput, CutAtAThousandPairs) {
  int16_t stored[2 * hwr::kMaxInputPairs];
  // 1200 distinct points and no end mark: exactly 1000 pairs are read (the
  // array holds no more) and the last becomes the final end.
  std::vector<int16_t> open(2 * hwr::kMaxInputPairs);
  for (int i = 0; i < hwr::kMaxInputPairs; ++i) open[2 * i] = static_cast<int16_t>(i), open[2 * i + 1] = 5;
  int32_t n = hwr::tmq_hwr_StoreInput(open.data(), stored);
  ASSERT_EQ(n, 1000);
  EXPECT_EQ(stored[2 * 999], -1);
  EXPECT_EQ(stored[2 * 999 + 1], 0);
  EXPECT_EQ(stored[2 * 998], 998);
  // A stroke end just before the last stored pair becomes the final end.
  open[2 * 998] = -1, open[2 * 998 + 1] = -1;
  n = hwr::tmq_hwr_StoreInput(open.data(), stored);
  ASSERT_EQ(n, 999);
  EXPECT_EQ(stored[2 * 998], -1);
  EXPECT_EQ(stored[2 * 998 + 1], 0);
  // The same points only repeated: reading still stops at 1000 pairs.
  std::vector<int16_t> same(2 * hwr::kMaxInputPairs, 9);
  n = hwr::tmq_hwr_StoreInput(same.data(), stored);
  EXPECT_EQ(n, 1);
  Recogniser r;
  EXPECT_LE(r.Run(open).size(), 10u);
  EXPECT_LE(r.Run(same).size(), 10u);
}

TEST(HwrInput, EmptyStrokesGetTheDefaultCandidate) {
  Recogniser r;
  for (const std::vector<int16_t>& in : {std::vector<int16_t>{-2, -2}, std::vector<int16_t>{-1, -1, -1, -1, -2, -2}}) {
    EXPECT_EQ(r.Run(in), std::vector<uint16_t>{hwr::kNoMatchHan});
    EXPECT_EQ(r.Run(in, hwr::kDigit, 0x11), std::vector<uint16_t>{hwr::kNoMatchOther});
  }
}

TEST(HwrGeometry, JumpsAreFlattenedAndLinesCentred) {
  // A point 300 units off inside a stroke is pulled back onto the stroke.
  int16_t pairs[] = {0, 0, 10, 0, 310, 0, 20, 0, -1, 0};
  hwr::InkGeometry g;
  hwr::tmq_hwr_MeasureInk(pairs, 5, g);
  EXPECT_EQ(pairs[4], 10);
  EXPECT_EQ(g.width, 20);
  // A horizontal line 100 long lies on row 31 in the squeezed range 25..38.
  int16_t line[] = {0, 0, 100, 0, -1, 0};
  hwr::tmq_hwr_MeasureInk(line, 3, g);
  hwr::FeatureWork work;
  hwr::tmq_hwr_Normalise(line, 3, g, work);
  EXPECT_EQ(work.points[0][1], 31);
  EXPECT_EQ(work.points[1][1], 31);
  EXPECT_EQ(work.points[0][0], 0);
  EXPECT_EQ(work.points[1][0], 63);
  EXPECT_EQ(work.ymap[0], 31);
  int16_t column[] = {0, 0, 0, 100, -1, 0};
  hwr::tmq_hwr_MeasureInk(column, 3, g);
  hwr::tmq_hwr_Normalise(column, 3, g, work);
  EXPECT_EQ(work.points[0][0], 31);
  EXPECT_EQ(work.points[1][1], 63);
  // Dots only: the centre lies in the box.
  int16_t dot[] = {500, 700, -1, 0};
  hwr::tmq_hwr_MeasureInk(dot, 2, g);
  EXPECT_EQ(g.cx, 500);
  EXPECT_EQ(g.cy, 700);
}

TEST(HwrGeometry, StrokeCountRange) {
  Recogniser r;
  // One wiggly stroke: 1 to 30 whatever the simplification gives.
  r.Run(Draw({{{0, 0}, {30, 80}, {60, 0}, {90, 80}, {120, 0}, {150, 80}}}));
  EXPECT_EQ(r.x().lowerBound, 1);
  EXPECT_EQ(r.x().upperBound, 30);
  // Four strokes: from three.
  r.Run(Draw({{{0, 0}, {0, 100}}, {{0, 0}, {100, 0}, {100, 100}}, {{0, 50}, {100, 50}}, {{0, 100}, {100, 100}}}));
  EXPECT_EQ(r.x().lowerBound, 3);
  EXPECT_GE(r.x().upperBound, 6);
}

TEST(HwrGestures, OneStrokeGesturesGiveTheirKey) {
  struct Case {
    const char* what;
    hwr_test::Polyline line;
    uint16_t key;
  };
  const Case cases[] = {
      {"enter", {{100, 0}, {100, 100}, {0, 100}}, hwr::kKeyEnter},
      {"backspace", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, hwr::kKeyBackspace},
      {"space", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, hwr::kKeySpace},
      {"delete", {{10, 100}, {10, 0}, {100, 0}}, hwr::kKeyDelete},
  };
  Recogniser r;
  for (const Case& c : cases) EXPECT_EQ(r.Run(Draw({c.line})), std::vector<uint16_t>{c.key}) << c.what;
  // Without the gesture class the shape is a character.
  const std::vector<uint16_t> got = r.Run(Draw({cases[0].line}), hwr::kPageClassMask & ~hwr::kGesture, 0x11);
  ASSERT_FALSE(got.empty());
  EXPECT_NE(got[0], hwr::kKeyEnter);
}

TEST(HwrFallbacks, ManyStrokesAndDigitsOnly) {
  Recogniser r;
  std::vector<hwr_test::Polyline> scribble;
  for (int i = 0; i < 54; ++i) scribble.push_back({{i * 4, 0}, {i * 4 + 2, 40}});
  const std::vector<uint16_t> got = r.Run(Draw(scribble));
  ASSERT_GE(got.size(), 8u);
  EXPECT_EQ(got[1], 0x4E71);  // the fixed sequence from the second candidate
  EXPECT_EQ(got[7], 0x6D82);
  // Digits only: a Chinese character comes back as digits or the question mark.
  for (uint16_t c : r.Run(Draw({{{0, 40}, {100, 40}}, {{50, 0}, {45, 50}, {0, 100}}, {{50, 45}, {100, 100}}}),
                          hwr::kDigit, 0x11))
    EXPECT_TRUE((c >= '0' && c <= '9') || c == hwr::kNoMatchOther) << c;
}
}  // namespace
