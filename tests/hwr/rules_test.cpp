// The rules around the classifier: punctuation from stroke geometry, the
// final clean-up (case and size pairs, kanji-katakana look-alikes, the
// iteration mark, full-width forms), the look-alike rules and the rules on
// the best candidate. Reference size c = 88 (an 800-pixel screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hwr_fixture.h"

namespace {
using hwr::Candidate;
using hwr_test::Draw;
using hwr_test::Recogniser;

int IndexOf(const std::vector<uint16_t>& v, uint16_t c) {
  const auto it = std::find(v.begin(), v.end(), c);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TEST(HwrPunctuation, MarksFromStrokeGeometry) {
  HWR_NEEDS_MODEL();
  struct Case {
    const char* what;
    std::vector<hwr_test::Polyline> strokes;
    uint16_t first, second;  // the first two codes (second 0: not checked)
    int16_t score;
  };
  const Case cases[] = {
      {"two short strokes side by side", {{{0, 0}, {0, 3}}, {{8, 0}, {8, 3}}}, 0x2025, u'"', 250},
      {"a dot", {{{0, 0}, {2, 2}}}, 0x2027, u'.', 250},
      {"a short dash", {{{0, 0}, {20, 0}}}, u'-', 0, 250},
      {"a long thin vertical", {{{0, 0}, {0, 60}}}, u'1', 0, 250},
      {"a long flat horizontal", {{{0, 0}, {80, 0}}}, u'一', 0, 250},
      {"a dot over a short stroke", {{{0, 0}, {0, 18}}, {{0, 26}, {1, 28}}}, u'!', 0, 250},
  };
  Recogniser r;
  for (const Case& c : cases) {
    const std::vector<uint16_t> got = r.Run(Draw(c.strokes, 1), 511, 0x11);
    ASSERT_GE(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0], c.first) << c.what << ": " << hwr_test::Utf8(got);
    if (c.second != 0) {
      ASSERT_GE(got.size(), 2u) << c.what;
      EXPECT_EQ(got[1], c.second) << c.what << ": " << hwr_test::Utf8(got);
    }
    EXPECT_EQ(static_cast<int16_t>(r.last[hwr::kResultScoreAt]), c.score) << c.what;
    EXPECT_EQ(static_cast<int16_t>(r.last[hwr::kResultLearnedAt]), -1) << c.what;
  }
}

// A context holding a prepared candidate list, for the list rules.
struct ListFixture : ::testing::Test {
  Recogniser r;
  hwr::TmqHwrContext& x = r.x();
  void SetUp() override {
    x.classMask = 0x3BFF;
    x.halfWidth = 1;
    x.count = 0;
    x.ink = hwr::InkGeometry{};
    x.previousHan = 0;
  }
  void Set(std::initializer_list<Candidate> list) {
    x.count = 0;
    for (const Candidate& c : list) x.list[x.count++] = c;
  }
  std::vector<uint16_t> Codes() const {
    std::vector<uint16_t> v;
    for (int i = 0; i < x.count; ++i) v.push_back(x.list[i].code);
    return v;
  }
};

TEST_F(ListFixture, CaseAndSizePairsByInkHeight) {
  struct Case {
    uint16_t code, bits;
    int32_t height;
    std::vector<uint16_t> want;
  };
  const Case cases[] = {
      {u'o', 0x0006, 60, {u'O', u'o', u'Q'}},   // taller than 0.6c
      {u'o', 0x0006, 40, {u'o', u'O', u'Q'}},
      {u'S', 0x0006, 40, {u's', u'S', u'Q'}},
      {u'A', 0x0006, 40, {u'A', u'Q'}},          // not one of the pairs
      {u'あ', 0x0010, 60, {u'あ', u'ぁ', u'Q'}},
      {u'あ', 0x0010, 40, {u'ぁ', u'あ', u'Q'}},
      {u'ヵ', 0x0008, 60, {u'カ', u'力', u'ヵ', u'Q'}},  // the column of 力 first
      {u'ツ', 0x0008, 60, {u'ツ', u'ッ', u'Q'}},
      {u'ツ', 0x0008, 40, {u'ッ', u'ツ', u'Q'}},
      {u'口', 0x0001, 30, {u'ロ', u'口', u'Q'}},   // at most 0.4c
      {u'口', 0x0001, 60, {u'口', u'ロ', u'Q'}},
      {u'エ', 0x0008, 80, {u'工', u'エ', u'ェ', u'Q'}},  // above 0.8c
      {u'エ', 0x0008, 50, {u'エ', u'工', u'ェ', u'Q'}},
      {u'エ', 0x0008, 20, {u'ェ', u'エ', u'工', u'Q'}},
  };
  for (const Case& c : cases) {
    Set({{c.code, 300, -1, static_cast<int16_t>(c.bits), -1}, {u'Q', 310, -1, 0x0006, -1}});
    x.ink.height = c.height;
    hwr::tmq_hwr_FinalCleanup(x);
    EXPECT_EQ(Codes(), c.want) << hwr_test::Utf8({c.code}) << " height " << c.height;
    EXPECT_EQ(x.list[0].score, 300);
  }
  // Without katakana in the mask 口 stays alone.
  x.classMask = 0x0001 | 0x0006;
  Set({{u'口', 300, -1, 0x0001, -1}});
  x.ink.height = 30;
  hwr::tmq_hwr_FinalCleanup(x);
  EXPECT_EQ(Codes(), std::vector<uint16_t>{u'口'});
}

TEST_F(ListFixture, PairWithAnEntryAlreadyHeld) {
  // The last candidate's partner is already in the list: it moves, and no
  // empty entry is left at the end.
  Set({{u'っ', 250, -1, 0x0010, -1}, {u'Q', 255, -1, 0x0006, -1}, {u'つ', 260, -1, 0x0010, -1}});
  x.ink.height = 40;
  hwr::tmq_hwr_FinalCleanup(x);
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{u'Q', u'っ', u'つ'}));
  x.ink.height = 60;
  Set({{u'っ', 250, -1, 0x0010, -1}, {u'Q', 255, -1, 0x0006, -1}, {u'つ', 260, -1, 0x0010, -1}});
  hwr::tmq_hwr_FinalCleanup(x);
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{u'Q', u'つ', u'っ'}));
}

TEST_F(ListFixture, IterationMark) {
  x.previousHan = u'人';
  Set({{0x3005, 250, -1, 0x0040, -1}, {u'Q', 300, -1, 0x0006, -1}});
  hwr::tmq_hwr_FinalCleanup(x);
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{u'人', u'Q'}));
  Set({{u'Q', 250, -1, 0x0006, -1}, {0x3005, 360, -1, 0x0040, -1}});
  hwr::tmq_hwr_FinalCleanup(x);
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{u'人', u'Q'}));
  // A second candidate of 361 is not expanded (and the mark itself goes).
  Set({{u'Q', 250, -1, 0x0006, -1}, {0x3005, 361, -1, 0x0040, -1}});
  hwr::tmq_hwr_FinalCleanup(x);
  EXPECT_EQ(Codes(), std::vector<uint16_t>{u'Q'});
}

TEST_F(ListFixture, RemovalsAndFullWidth) {
  x.halfWidth = 0;
  Set({{u'A', 250, -1, 0x0006, -1},
       {u'!', 251, -1, 0x0040, -1},
       {13, 252, -1, 0x0080, -1},
       {0x3000, 253, -1, 0x0040, -1},
       {0xFFFF, 254, -1, 0x0040, -1},
       {u'7', 255, -1, 0x0020, -1},
       {u'中', 256, -1, 0x0001, -1},
       {u'!', 257, -1, 0x0001, -1}});
  hwr::tmq_hwr_FinalCleanup(x);
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{0xFF21, 0xFF01, 0xFF17, u'中', u'!'}));
}

TEST_F(ListFixture, AddingKeepsOrderMaskAndLimit) {
  x.classMask = 0x0001;
  hwr::tmq_hwr_ResetList(x);
  hwr::tmq_hwr_AddRuleCandidate(x, u'甲', 0x0001, 300);
  hwr::tmq_hwr_AddRuleCandidate(x, u'乙', 0x0001, 200);
  hwr::tmq_hwr_AddRuleCandidate(x, u'丙', 0x0001, 300);  // equal scores keep their order
  hwr::tmq_hwr_AddRuleCandidate(x, u'A', 0x0006, 100);   // masked out
  hwr::tmq_hwr_AddRuleCandidate(x, u'甲', 0x0001, 100);  // moves up
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{u'甲', u'乙', u'丙'}));
  for (int i = 0; i < 60; ++i) hwr::tmq_hwr_AddRuleCandidate(x, static_cast<uint16_t>(0x4E00 + 100 + i), 0x0001, 400 + i);
  EXPECT_EQ(x.count, hwr::kListSize);
  EXPECT_EQ(x.worstScore, x.list[hwr::kListSize - 1].score);
  hwr::tmq_hwr_AddRuleCandidate(x, u'丁', 0x0001, 20000);
  EXPECT_EQ(x.list[hwr::kListSize - 1].code, 0x4E00 + 100 + 36);
}

// The look-alike rules on a written input with a chosen best candidate.
struct LookAlike : ListFixture {
  std::vector<uint16_t> Apply(const std::vector<int16_t>& in, uint16_t best, uint16_t mask, uint16_t options = 0x11) {
    x.classMask = mask;
    x.options = options;
    x.inputCount = hwr::tmq_hwr_StoreInput(in.data(), x.input);
    hwr::tmq_hwr_MeasureInk(x.input, x.inputCount, x.ink);
    x.sizeClass = 2;
    hwr::tmq_hwr_RuleStrokeFeatures(x);
    hwr::tmq_hwr_ResetList(x);
    x.curCls = 100;
    hwr::tmq_hwr_AddCandidate(x, best, 0x0001, 300, false);
    x.curCls = -1;
    hwr::tmq_hwr_LookAlikeRules(x);
    return Codes();
  }
};

TEST_F(LookAlike, MaskAndOriginDecide) {
  const std::vector<int16_t> two = Draw({{{10, 0}, {60, 50}, {0, 100}}, {{40, 30}, {100, 100}}});
  // 夕 and タ: for every mask, masked classes added nothing.
  EXPECT_EQ(Apply(two, u'タ', 0x0001), (std::vector<uint16_t>{u'夕', u'タ'}));
  EXPECT_EQ(Apply(two, u'タ', 0x0009), (std::vector<uint16_t>{u'夕', u'タ', u'タ'}));
  // A kana rule needs kana in the mask: 水 of two strokes adds れ.
  EXPECT_EQ(IndexOf(Apply(two, u'水', 0x0001), u'れ'), -1);
  EXPECT_EQ(IndexOf(Apply(two, u'水', 0x0011), u'れ'), 1);
  EXPECT_EQ(x.list[1].score, 300);  // f = e + 1 = best score
  // A best candidate from the learned table triggers no rule.
  x.classMask = 0x0009;
  hwr::tmq_hwr_ResetList(x);
  x.curLearned = 0;
  hwr::tmq_hwr_AddCandidate(x, u'タ', 0x0008, 300, false);
  x.curLearned = -1;
  hwr::tmq_hwr_LookAlikeRules(x);
  EXPECT_EQ(Codes(), std::vector<uint16_t>{u'タ'});
}

TEST_F(LookAlike, FiveStrokeHeByOptions) {
  // 禾 with a curved second stroke: 樂 with traditional options, else 乐.
  const std::vector<int16_t> he = Draw({{{70, 0}, {30, 15}},
                                        {{0, 50}, {50, 0}, {100, 50}},
                                        {{50, 10}, {50, 100}},
                                        {{50, 40}, {0, 80}},
                                        {{50, 40}, {100, 80}}});
  EXPECT_EQ(IndexOf(Apply(he, u'禾', 0x0001, 0x04), u'樂'), 0);
  EXPECT_EQ(IndexOf(Apply(he, u'禾', 0x0001, 0x08), u'乐'), 0);
  EXPECT_EQ(IndexOf(Apply(he, u'禾', 0x0001, 0x10), u'乐'), 0);
}

TEST_F(LookAlike, StrokeCountRules) {
  struct Case {
    const char* what;
    std::vector<hwr_test::Polyline> strokes;
    uint16_t best, want;
  };
  const Case cases[] = {
      {"日 with a low fourth stroke is 月", {{{0, 0}, {0, 100}}, {{0, 0}, {70, 0}, {70, 100}}, {{0, 40}, {70, 40}}, {{0, 60}, {70, 60}}},
       u'日', u'月'},
      {"日 wider than tall is 曰", {{{0, 0}, {0, 60}}, {{0, 0}, {100, 0}, {100, 60}}, {{0, 30}, {100, 30}}, {{0, 60}, {100, 60}}},
       u'日', u'曰'},
      {"two of four strokes slanted: #", {{{40, 0}, {30, 100}}, {{80, 0}, {70, 100}}, {{0, 30}, {100, 30}}, {{0, 70}, {100, 70}}},
       u'井', u'井'},
      {"a narrow 工 is I", {{{0, 0}, {40, 0}}, {{20, 0}, {20, 100}}, {{0, 100}, {40, 100}}}, u'工', u'I'},
  };
  for (const Case& c : cases) {
    const std::vector<uint16_t> got = Apply(Draw(c.strokes), c.best, 0x0047);
    ASSERT_FALSE(got.empty()) << c.what;
    EXPECT_EQ(got[0], c.want) << c.what << ": " << hwr_test::Utf8(got);
  }
}

TEST(HwrBestRules, BigCircleAndSmallO) {
  HWR_NEEDS_MODEL();
  Recogniser r;
  auto circle = [](int d) {
    hwr_test::Polyline p;
    for (int i = 0; i <= 24; ++i) {
      const double a = 3.14159265 / 2 + i * 2 * 3.14159265 / 24;
      p.push_back({static_cast<int>(d / 2 + d / 2 * std::cos(a)), static_cast<int>(d / 2 - d / 2 * std::sin(a))});
    }
    return std::vector<hwr_test::Polyline>{p};
  };
  // Wider than c and taller than 1.2c: the circle mark first.
  std::vector<uint16_t> got = r.Run(Draw(circle(120)), 511, 0x11);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], 0x25CB) << hwr_test::Utf8(got);
  // A tall O comes back as O then o, a short one o then O.
  got = r.Run(Draw(circle(70)), 0x0006, 0x11);
  EXPECT_LT(IndexOf(got, u'O'), IndexOf(got, u'o')) << hwr_test::Utf8(got);
  got = r.Run(Draw(circle(40)), 0x0006, 0x11);
  EXPECT_LT(IndexOf(got, u'o'), IndexOf(got, u'O')) << hwr_test::Utf8(got);
}
}  // namespace
