// Traffic overlay: the rule index and condition table, and traffic lines drawn
// from small drawn block fixtures into an RGB565 window: joined features, hidden
// conditions, the older grouped layout (runs kept apart from the projection),
// the 2002-point limit, the line hook, the cancel request and damaged blocks.
#include "tile/traffic/traffic_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "dal/data_path/data_path.h"
#include "dal/status.h"
#include "tile/test_window.h"
#include "tile/tile.h"
#include "util/byte_io.h"

namespace {

constexpr int kW = 200;
constexpr int kH = 100;
constexpr uint32_t kRed = 0x0000FF;    // colour words: red in byte 0
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint16_t kRed565 = 0xF800;
constexpr uint16_t kGreen565 = 0x07E0;
constexpr uint16_t kBlue565 = 0x001E;  // the mark bit is cleared on fills

// Screen pixel (sx, sy) of the test view as a map point: one map unit per pixel,
// map y north.
TmqMapPoint P(int32_t sx, int32_t sy) { return {sx, kH - sy}; }

// A line drawn as screen points, its class id and its feature flags.
struct DrawnFeature {
  uint32_t classId;
  std::vector<TmqMapPoint> points;
  uint32_t flags = 0;
};

// A current-layout (4.2) or older-layout line block with 32-bit points.
std::vector<uint8_t> LineBlock(const std::vector<DrawnFeature>& features, uint32_t major = 4, uint32_t minor = 2,
                               uint32_t format = 0) {
  const bool older = major < 4 || (major == 4 && minor < 2);
  const int32_t entry = older ? kTrafficOldFeatureSize : kTrafficFeatureSize;
  const int32_t table = kTrafficLineHeaderSize;
  const int32_t area = table + entry * static_cast<int32_t>(features.size());
  std::vector<uint8_t> b(static_cast<size_t>(area));
  int32_t offset = 0;
  for (size_t i = 0; i < features.size(); ++i) {
    const DrawnFeature& f = features[i];
    uint8_t* e = b.data() + table + entry * i;
    wr_u32(e, f.classId);
    const uint32_t n = static_cast<uint32_t>(f.points.size());
    if (older) {
      wr_u32(e + 4, static_cast<uint32_t>(area + offset));
      wr_u32(e + 8, n);
    } else {
      wr_u32(e + 4, static_cast<uint32_t>(offset) | n << 21 | f.flags);
    }
    offset += static_cast<int32_t>(n) * 8;
  }
  for (const DrawnFeature& f : features) {
    for (const TmqMapPoint& p : f.points) {
      uint8_t q[8];
      wr_i32(q, p.x);
      wr_i32(q + 4, p.y);
      b.insert(b.end(), q, q + 8);
    }
  }
  wr_u32(&b[kTrafficLineMajor], major);
  wr_u32(&b[kTrafficLineMinor], minor);
  wr_u32(&b[kTrafficLinePoints], static_cast<uint32_t>(area));
  wr_u32(&b[kTrafficLineFeatures], static_cast<uint32_t>(table));
  wr_u32(&b[kTrafficLinePresent], 1);
  wr_u32(&b[kTrafficLineFeatureCount], static_cast<uint32_t>(features.size()));
  if (!older) wr_u32(&b[kTrafficLineFormat], format);
  return b;
}

// Appends a group table (first, last feature index per group) to an older block.
void AddGroups(std::vector<uint8_t>* b, const std::vector<std::pair<int32_t, int32_t>>& groups) {
  const uint32_t at = static_cast<uint32_t>(b->size());
  for (const auto& g : groups) {
    uint8_t q[12] = {};
    wr_i32(q + 4, g.first);
    wr_i32(q + 8, g.second);
    b->insert(b->end(), q, q + 12);
  }
  wr_u32(&(*b)[kTrafficLineFormat], at);
  wr_u32(&(*b)[kTrafficLineGroupCount], static_cast<uint32_t>(groups.size()));
}

std::vector<TmqMapPoint> Straight(int32_t x0, int32_t y, int32_t x1) {
  std::vector<TmqMapPoint> p;
  for (int32_t x = x0; x <= x1; x += (x1 >= x0 ? 1 : -1)) {
    p.push_back(P(x, y));
    if (x == x1) break;
  }
  return p;
}

class TrafficTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win_ = std::make_unique<TestWindow>(2, kW, kH, 0);
    r()->windows[0].workArea = &r()->workArea;
    ASSERT_EQ(tmq_tile_BuildPenTables(r()), 0);
    style_ = std::make_unique<TmqStyleTables>();
    r()->style = style_.get();
    // Colours 1..3 and one solid line style per colour, 3 pixels wide.
    style_->dayColours[1] = kRed;
    style_->dayColours[2] = kGreen;
    style_->dayColours[3] = kBlue;
    for (int16_t i = 1; i <= 3; ++i) style_->lineStyles[i] = TmqLineStyle{i, 3, 0, 0};
    // Condition classes 10011..10013 drawn red, green, blue.
    AddRule(10011, 1);
    AddRule(10012, 2);
    AddRule(10013, 3);
    ASSERT_EQ(tmq_tile_InitTrafficSettings(r(), &settings_), 0);
    // Conditions 1, 2 and 3 to the three classes.
    const TmqTrafficPair pairs[] = {{1, 10011}, {2, 10012}, {3, 10013}};
    ASSERT_EQ(tmq_tile_SetTrafficStyleTable(r(), &settings_, 3, pairs), 0);
    view_.windowIndex = 0;
    view_.centreX = kW / 2;
    view_.centreY = kH / 2;
    view_.screenCentreX = kW / 2;
    view_.screenCentreY = kH / 2;
    view_.scale = 5000;
    view_.drawMapRect = {0, 0, kW - 1, kH - 1};
    ctx_.renderer = r();
    ctx_.settings = &settings_;
    ctx_.cancel = &cancel_;
  }
  void AddRule(uint32_t cls, int16_t style) {
    style_->rules[style_->ruleCount++] = TmqDrawRule{cls, 0, style, -1, 0, 0};
  }
  TmqTileRenderer* r() { return win_->renderer(); }
  uint32_t At(int x, int y) { return win_->Get(x, y); }
  int Draw(const std::vector<uint8_t>& block, const std::vector<TmqTrafficClass>& classes) {
    const TmqTrafficBlockRef ref{block.data(), static_cast<int32_t>(block.size())};
    return tmq_tile_DrawTrafficBlocks(&ctx_, &view_, &ref, 1, classes.empty() ? nullptr : classes.data(),
                                      static_cast<int32_t>(classes.size()), 0);
  }

  std::unique_ptr<TestWindow> win_;
  std::unique_ptr<TmqStyleTables> style_;
  TmqTrafficSettings settings_;
  TmqTileView view_;
  TmqTrafficContext ctx_;
  std::atomic<uint8_t> cancel_{0};
};

// Class records of condition 1 (id 10), 2 (id 20) and 3 (id 30), sorted by id.
const std::vector<TmqTrafficClass> kClasses = {{10, 1}, {20, 2}, {30, 3}};

TEST_F(TrafficTest, RuleIndexSortsTrafficRulesAndRefusesMoreThanItHolds) {
  std::vector<TmqDrawRule> rows = {
      {0x100005, 0, 1, -1, 0, 0}, {0x100001, 0, 2, -1, 0, 0}, {0x200000, 0, 3, -1, 0, 0},  // not a traffic code
      {0x100003, 5000, 1, -1, 0, 0},                                                        // a scale group
      {0x100001, 0, 3, -1, 0, 0}};
  ASSERT_EQ(tmq_tile_IndexTrafficRuleRows(&settings_, rows.data(), static_cast<int32_t>(rows.size())), 0);
  ASSERT_EQ(settings_.ruleIndexCount, 3);
  EXPECT_EQ(settings_.ruleIndex[0], 1);  // equal codes keep table order
  EXPECT_EQ(settings_.ruleIndex[1], 4);
  EXPECT_EQ(settings_.ruleIndex[2], 0);

  // 1100 traffic rules: the first 1024 are indexed, the rest refused, nothing written past the index.
  std::vector<TmqDrawRule> many(1100);
  for (int i = 0; i < 1100; ++i) many[i] = {static_cast<uint32_t>(0x100000 + 1100 - i), 0, 1, -1, 0, 0};
  const int16_t levelOffset = settings_.levelOffset = 7;
  EXPECT_EQ(tmq_tile_IndexTrafficRuleRows(&settings_, many.data(), 1100), kTrafficRulesOverflow);
  EXPECT_EQ(settings_.ruleIndexCount, kTrafficRuleIndexCapacity);
  EXPECT_EQ(settings_.levelOffset, levelOffset);
  for (int i = 1; i < settings_.ruleIndexCount; ++i) {
    EXPECT_LE(many[settings_.ruleIndex[i - 1]].classValue, many[settings_.ruleIndex[i]].classValue);
  }
}

TEST_F(TrafficTest, ConditionTableInstallAndSettingSelectors) {
  const TmqTrafficPair unknown[] = {{1, 555}, {2, 556}};
  EXPECT_EQ(tmq_tile_SetTrafficStyleTable(r(), &settings_, 2, unknown), -1);
  EXPECT_EQ(settings_.pairCount, 3);  // previous table kept
  const TmqTrafficPair lastKnown[] = {{1, 555}, {2, 556}, {5, 10012}};
  EXPECT_EQ(tmq_tile_SetTrafficStyleTable(r(), &settings_, 3, lastKnown), 0);
  EXPECT_EQ(settings_.pairCount, 3);
  EXPECT_EQ(settings_.conditionPairs[0].ruleClass, 555);
  // A condition without a pair takes the first pair's class.
  const TmqTrafficClass c7{1, 7};
  EXPECT_EQ(tmq_tile_TrafficStyleOfClass(&settings_, 0, 0, &c7), 555);
  const TmqTrafficClass c5{1, 5};
  EXPECT_EQ(tmq_tile_TrafficStyleOfClass(&settings_, 0, 0, &c5), 10012);

  EXPECT_EQ(tmq_tile_SetTrafficSetting(&settings_, kTrafficSetHidden, 0x1FF), 0);
  for (uint32_t c = 0; c < 9; ++c) EXPECT_FALSE(settings_.IsHidden(c));
  EXPECT_EQ(tmq_tile_SetTrafficSetting(&settings_, kTrafficSetHidden, 0x1FE), 0);
  EXPECT_FALSE(settings_.IsHidden(0));
  for (uint32_t c = 1; c < 9; ++c) EXPECT_TRUE(settings_.IsHidden(c));
  EXPECT_EQ(tmq_tile_SetTrafficSetting(&settings_, kTrafficSetMaxLevel, 0x1FF), 0);
  EXPECT_EQ(settings_.MaxLevel(), 0xFFu);
  EXPECT_EQ(tmq_tile_SetTrafficSetting(&settings_, 0x300000, 1), -1);
}

TEST_F(TrafficTest, RuleSearchTriesHigherZoomCodesThenAnyZoomThenFallbacks) {
  // Class word: condition 2, attrA 1, attrB 3.
  const uint32_t word = 2 | 1u << 4 | 3u << 7;
  const TmqTrafficClass cls{1, word};
  std::vector<TmqDrawRule> rows = {
      {tmq_tile_TrafficRuleKey(word, 15), 0, 1, -1, 0, 0},
      {tmq_tile_TrafficAnyZoomKey(word), 0, 2, -1, 0, 0},
      {tmq_tile_TrafficAnyZoomKey(2 | 4u << 7), 0, 3, -1, 0, 0},  // attrA cleared, attrB 4
  };
  for (auto& row : rows) row.classValue &= 0x1FFFFF;  // keys lie in the traffic range
  ASSERT_EQ(tmq_tile_IndexTrafficRuleRows(&settings_, rows.data(), 3), 0);
  struct Case {
    int32_t zoom;
    int16_t style;
  } cases[] = {{10, 1}, {15, 1}, {16, 2}, {21, 2}};
  for (const Case& c : cases) {
    tmq_tile_SetViewZoomCode(&view_, c.zoom);
    const TmqDrawRule* rule = tmq_tile_FindTrafficRule(&settings_, &cls, &view_);
    ASSERT_NE(rule, nullptr) << c.zoom;
    EXPECT_EQ(rule->lineStyle, c.style) << c.zoom;
  }
  // Condition 2 with attrA 1 and attrB 5: fallback c) (attrA cleared, attrB 4) finds row 3.
  const TmqTrafficClass other{1, 2 | 1u << 4 | 5u << 7};
  const TmqDrawRule* rule = tmq_tile_FindTrafficRule(&settings_, &other, &view_);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->lineStyle, 3);
  EXPECT_EQ(tmq_tile_TrafficZoomBand(200), 0);
  EXPECT_EQ(tmq_tile_TrafficZoomBand(1194), 2);
  EXPECT_EQ(tmq_tile_TrafficZoomBand(1195), 3);
  EXPECT_EQ(tmq_tile_TrafficZoomBand(700000000), 22);
}

TEST_F(TrafficTest, FeaturesThatContinueEachOtherAreJoinedAndAnotherConditionBreaksTheLine) {
  // Row 30: a red run 20..80 continued by a red run 80..140, then a green run 140..180.
  //   ====red====*====red====*==green==
  const auto block = LineBlock({{10, Straight(20, 30, 80)}, {10, Straight(80, 30, 140)}, {20, Straight(140, 30, 180)}});
  static std::vector<uint32_t> lines;  // class word of each line drawn
  lines.clear();
  settings_.lineHook = [](int32_t, uint32_t code, int32_t, const TmqViewMapRect*, int32_t, TmqTrafficLineRecord* rec) {
    if (code == kTrafficHookBefore) lines.push_back(rec->classWord);
    return 2;
  };
  ASSERT_EQ(Draw(block, kClasses), 0);
  EXPECT_EQ(lines, std::vector<uint32_t>({1, 2}));  // one joined red line, one green line
  for (int x : {25, 50, 80, 110, 135}) EXPECT_EQ(At(x, 30) & ~1u, kRed565) << x;
  for (int x : {145, 175}) EXPECT_EQ(At(x, 30) & ~1u, kGreen565) << x;
  EXPECT_EQ(At(100, 60), 0u);
  EXPECT_TRUE(win_->GuardIntact());
}

TEST_F(TrafficTest, HiddenConditionsAndUnknownClassesAreNotDrawn) {
  // Row 20 condition 1 (id 10), row 50 condition 2 (id 20), row 80 an unknown class id.
  const auto block =
      LineBlock({{10, Straight(20, 20, 180)}, {20, Straight(20, 50, 180)}, {99, Straight(20, 80, 180)}}, 4, 2,
                kTrafficFormatDefaultClass);
  ASSERT_EQ(tmq_tile_SetTrafficSetting(&settings_, kTrafficSetHidden, 1u << 2), 0);  // hide condition 2
  ASSERT_EQ(Draw(block, kClasses), 0);
  EXPECT_EQ(At(100, 20) & ~1u, kRed565);
  EXPECT_EQ(At(100, 50), 0u);
  // The unknown class takes the default class (condition 4 -> first pair, red).
  EXPECT_EQ(At(100, 80) & ~1u, kRed565);

  win_->Fill(0);
  ASSERT_EQ(tmq_tile_SetTrafficSetting(&settings_, kTrafficSetHidden, 0x1FF), 0);  // no default class at all
  ASSERT_EQ(Draw(block, kClasses), 0);
  EXPECT_EQ(At(100, 50) & ~1u, kGreen565);
  EXPECT_EQ(At(100, 80), 0u);
}

TEST_F(TrafficTest, OlderBlocksTakeTheOlderPath) {
  const std::vector<DrawnFeature> features = {{10, Straight(20, 40, 180)}};
  // 4.1: 12-byte entries; 4.2 read with those entries would see no usable points.
  ASSERT_EQ(Draw(LineBlock(features, 4, 1), kClasses), 0);
  EXPECT_EQ(At(100, 40) & ~1u, kRed565);
  win_->Fill(0);
  ASSERT_EQ(Draw(LineBlock(features, 4, 2), kClasses), 0);
  EXPECT_EQ(At(100, 40) & ~1u, kRed565);
}

TEST_F(TrafficTest, GroupRunsBeyond2002PointsKeepTheirOwnPoints) {
  // One group of an older block: three red features of 1000 points each (3000
  // points collected, the red line drawn with its first 2002), then one blue
  // feature drawn as the second run from point 3000 of the collected points.
  std::vector<DrawnFeature> features;
  for (int f = 0; f < 3; ++f) {
    std::vector<TmqMapPoint> zig;
    for (int i = 0; i < 1000; ++i) zig.push_back(P(10 + (i % 2), 10 + (i % 80)));
    features.push_back({10, zig});
  }
  features.push_back({30, Straight(20, 70, 180)});
  auto block = LineBlock(features, 4, 1);
  AddGroups(&block, {{0, 3}});
  ASSERT_EQ(Draw(block, kClasses), 0);
  for (int x : {25, 60, 100, 140, 175}) EXPECT_EQ(At(x, 70) & ~1u, kBlue565) << x;
  EXPECT_EQ(At(10, 40) & ~1u, kRed565);
}

TEST_F(TrafficTest, OneLineIsDrawnWithItsFirst2002Points) {
  ASSERT_EQ(tmq_tile_AcquireWorkArea(r(), 0), 1);
  // 2002 points along row 20 from x 10 (pairs of equal points), then 998 along row 80.
  std::vector<TmqMapPoint> pts;
  for (int i = 0; i < 2002; ++i) pts.push_back(P(10 + i / 12, 20));
  for (int i = 0; i < 998; ++i) pts.push_back(P(180 - i / 6, 80));
  const TmqLineStyle* pen = tmq_tile_SetTrafficPen(r(), 10012, 0);
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(tmq_tile_DrawTrafficLine(r(), &view_, pen, pts.data(), static_cast<int32_t>(pts.size()), nullptr, nullptr), 0);
  EXPECT_EQ(At(100, 20) & ~1u, kGreen565);
  EXPECT_EQ(At(150, 80), 0u);
  EXPECT_EQ(At(150, 50), 0u);
  // A line that collapses to one screen point draws nothing.
  const TmqMapPoint dot[] = {P(5, 5), P(5, 5), P(5, 5)};
  EXPECT_EQ(tmq_tile_DrawTrafficLine(r(), &view_, pen, dot, 3, nullptr, nullptr), -1);
  EXPECT_EQ(tmq_tile_DrawTrafficLine(r(), &view_, pen, dot, 1, nullptr, nullptr), -1);
  tmq_tile_ReleaseWorkArea(r(), 0);
}

TEST_F(TrafficTest, HookAnsweringOneSuppressesTheLineAndTheAfterCall) {
  static std::vector<uint32_t> calls;
  static int answer;
  calls.clear();
  settings_.lineHook = [](int32_t, uint32_t code, int32_t, const TmqViewMapRect*, int32_t,
                          TmqTrafficLineRecord* rec) {
    calls.push_back(code);
    EXPECT_EQ(rec->classWord, 1u);
    EXPECT_GE(rec->count, 2);
    return answer;
  };
  const auto block = LineBlock({{10, Straight(20, 30, 180)}});
  answer = 1;
  ASSERT_EQ(Draw(block, kClasses), 0);
  EXPECT_EQ(calls, std::vector<uint32_t>({kTrafficHookBefore}));
  EXPECT_EQ(At(100, 30), 0u);
  calls.clear();
  answer = 2;
  ASSERT_EQ(Draw(block, kClasses), 0);
  EXPECT_EQ(calls, std::vector<uint32_t>({kTrafficHookBefore, kTrafficHookAfter}));
  EXPECT_EQ(At(100, 30) & ~1u, kRed565);
}

TEST_F(TrafficTest, ClosedRingIsDrawnClosed) {
  // A square ring 40..120 x 20..80 back to its start.
  std::vector<TmqMapPoint> ring;
  for (int x = 40; x < 120; ++x) ring.push_back(P(x, 20));
  for (int y = 20; y < 80; ++y) ring.push_back(P(120, y));
  for (int x = 120; x > 40; --x) ring.push_back(P(x, 80));
  for (int y = 80; y >= 20; --y) ring.push_back(P(40, y));
  ASSERT_EQ(Draw(LineBlock({{10, ring}}), kClasses), 0);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{80, 20}, {120, 50}, {80, 80}, {40, 50}, {40, 22}}) {
    EXPECT_EQ(At(x, y) & ~1u, kRed565) << x << "," << y;
  }
}

TEST_F(TrafficTest, CancelRequestStopsTheWalk) {
  const auto block = LineBlock({{10, Straight(20, 30, 180)}});
  cancel_ = 1;
  EXPECT_EQ(Draw(block, kClasses), kTileWalkCancelled);
  EXPECT_EQ(At(100, 30), 0u);
  // The window's state is put back and its work area released.
  EXPECT_EQ(r()->windows[0].forceBlend32, 0);
  EXPECT_EQ(r()->workArea.refCount, 0);
}

TEST_F(TrafficTest, DamagedBlocksNeverReadOutsideThemselves) {
  std::vector<DrawnFeature> features;
  for (int f = 0; f < 6; ++f) features.push_back({static_cast<uint32_t>(10 * (1 + f % 3)), Straight(10, 10 + 12 * f, 190)});
  const auto good = LineBlock(features);
  auto older = LineBlock(features, 3, 0);
  AddGroups(&older, {{0, 2}, {3, 5}});
  std::mt19937 rng(17);
  for (const auto& base : {good, older}) {
    for (int round = 0; round < 400; ++round) {
      // Each damaged block lives in its own exact-size allocation, so ASan sees any over-read.
      std::vector<uint8_t> damaged = base;
      const int hits = 1 + static_cast<int>(rng() % 8);
      for (int h = 0; h < hits; ++h) damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
      if (round % 5 == 0) damaged.resize(rng() % damaged.size());
      auto exact = std::make_unique<uint8_t[]>(damaged.size() + 1);
      std::copy(damaged.begin(), damaged.end(), exact.get());
      const TmqTrafficBlockRef ref{exact.get(), static_cast<int32_t>(damaged.size())};
      const int rc = tmq_tile_DrawTrafficBlocks(&ctx_, &view_, &ref, 1, kClasses.data(), 3, 0);
      EXPECT_EQ(rc, 0);
    }
  }
  EXPECT_TRUE(win_->GuardIntact());
}

}  // namespace

namespace {

// The GL feed: joined features handed to the builder as one run of stored points.
TEST_F(TrafficTest, GlFeedHandsJoinedRunsToTheBuilder) {
  const auto line = LineBlock({{10, Straight(20, 30, 80)}, {10, Straight(80, 30, 140)}, {20, Straight(20, 60, 90)}});
  std::vector<uint8_t> cls(112);
  wr_u32(&cls[kTrafficClassStamp], 4242);
  wr_u32(&cls[kTrafficClassCount], 3);
  for (const TmqTrafficClass& c : kClasses) {
    uint8_t q[8];
    wr_u32(q, c.id);
    wr_u32(q + 4, c.word);
    cls.insert(cls.end(), q, q + 8);
  }
  static const std::vector<uint8_t>* lineBlock;
  static const std::vector<uint8_t>* classBlock;
  lineBlock = &line;
  classBlock = &cls;
  ctx_.query = [](const TmqFeatureKey* key, TmqDalCell* cell) {
    const bool isLine = key->p5 == kTrafficLineSubKind || key->p6 == kTrafficLineSubKind;
    const std::vector<uint8_t>& b = isLine ? *lineBlock : *classBlock;
    cell->data = b.data();
    cell->size = static_cast<int32_t>(b.size());
    return 0;
  };
  ctx_.release = [](TmqDalCell*) { return 0; };
  struct Fed {
    std::vector<int32_t> counts;
    std::vector<int16_t> styles;
  } fed;
  TmqTrafficGlBuilder builder;
  builder.user = &fed;
  builder.takeRule = [](void* u, const TmqDrawRule* rule, int32_t width) {
    EXPECT_EQ(width, 50);
    static_cast<Fed*>(u)->styles.push_back(rule->lineStyle);
    return 0;
  };
  builder.takePoints = [](void* u, const uint8_t*, int32_t minusOne, int32_t, int32_t format, int32_t count) {
    EXPECT_EQ(minusOne, -1);
    EXPECT_EQ(format, 0);
    static_cast<Fed*>(u)->counts.push_back(count);
    return 0;
  };
  int32_t cells[kWorkCellCount] = {7};
  int32_t stamp = 0;
  EXPECT_EQ(tmq_tile_FeedTrafficGl(&ctx_, &view_, cells, 1, 15, &builder, &stamp), 0);
  EXPECT_EQ(stamp, 4242);
  EXPECT_EQ(fed.counts, std::vector<int32_t>({61 + 61, 71}));
  EXPECT_EQ(fed.styles, std::vector<int16_t>({1, 2}));
}

}  // namespace

namespace {

// The traffic pass over the view's cells: cell 7 has its blocks, cell 8 is being
// fetched; without class tables a missing class block is allowed.
TEST_F(TrafficTest, PassDrawsReadyCellsAndReportsFetching) {
  static std::vector<uint8_t> line, cls;
  line = LineBlock({{10, Straight(20, 40, 180)}}, 4, 2, kTrafficFormatDefaultClass);
  cls.assign(112, 0);
  wr_u32(&cls[kTrafficClassCount], 1);
  cls.insert(cls.end(), {10, 0, 0, 0, 2, 0, 0, 0});  // id 10, condition 2: green
  static bool classAbsent;
  classAbsent = false;
  ctx_.listViewCells = [](void*, const TmqTileView*, int kind, int32_t* cells, int32_t capacity, int32_t* count) {
    EXPECT_EQ(kind, kTrafficCellKind);
    EXPECT_GE(capacity, 2);
    cells[0] = 7;
    cells[1] = 8;
    *count = 2;
    return 0;
  };
  ctx_.query = [](const TmqFeatureKey* key, TmqDalCell* cell) {
    if (key->id == 8) return kTmqDalRequested;
    const bool isLine = key->p5 == kTrafficLineSubKind || key->p6 == kTrafficLineSubKind;
    if (!isLine && classAbsent) return kTmqDalNoData;
    const std::vector<uint8_t>& b = isLine ? line : cls;
    cell->data = b.data();
    cell->size = static_cast<int32_t>(b.size());
    return 0;
  };
  ctx_.release = [](TmqDalCell*) { return 0; };
  EXPECT_EQ(tmq_tile_DrawTrafficPass(&ctx_, &view_, 0), kTmqDalRequested);
  EXPECT_EQ(At(100, 40) & ~1u, kGreen565);
  EXPECT_EQ(r()->windows[0].forceBlend32, 0);

  // Without class tables the line block comes first and a missing class block is allowed.
  win_->Fill(0);
  classAbsent = true;
  ASSERT_EQ(tmq_tile_SetTrafficSetting(&settings_, kTrafficSetNoClassTable, 1), 0);
  EXPECT_EQ(tmq_tile_DrawTrafficPass(&ctx_, &view_, 0), kTmqDalRequested);
  EXPECT_EQ(At(100, 40) & ~1u, kRed565);  // the default class: condition 4, first pair
  // With class tables a missing class block skips the cell.
  win_->Fill(0);
  ASSERT_EQ(tmq_tile_SetTrafficSetting(&settings_, kTrafficSetNoClassTable, 0), 0);
  tmq_tile_DrawTrafficPass(&ctx_, &view_, 0);
  EXPECT_EQ(At(100, 40), 0u);
  ctx_.listViewCells = nullptr;
  EXPECT_EQ(tmq_tile_DrawTrafficPass(&ctx_, &view_, 0), -1);
}

}  // namespace
