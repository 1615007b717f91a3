// The newer label layout: the placement test over the three lists, the layout of
// a POI name by its arrangement, and the collectors of a compiled cell, whose
// texts are bounded by the 19 characters an item holds.
#include "tile/label/newer_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "label_fixture.h"
#include "tile/style/style_tables.h"

namespace {

using namespace label_fixture;

bool Identity(void*, const TmqTileView*, int32_t x, int32_t y, int32_t* sx, int32_t* sy, float* f) {
  *sx = x, *sy = y, *f = 1;
  return true;
}

TmqTileLabel Placed(int32_t l, int32_t t, int32_t r, int32_t b, uint16_t priority, int32_t code = 0) {
  TmqTileLabel it;
  it.state = label_state::kCollected;
  it.look = static_cast<uint32_t>(priority) << 8;
  it.code = code;
  it.rect[0] = l, it.rect[1] = t, it.rect[2] = r, it.rect[3] = b;
  return it;
}

struct PlacementTest : ::testing::Test {
  TmqLabelSet set;
  void SetUp() override { tmq_tile_label_InitSet(&set, 128); }
  void AddPoi(const TmqTileLabel& it) { set.poi[set.poiCount++] = it; }
  void AddShield(const TmqTileLabel& it) { set.shield[set.shieldCount++] = it; }
  void AddLine(int32_t l, int32_t t, int32_t r, int32_t b, uint16_t priority) {
    TmqRoadNameLabel& n = set.lines[set.lineCount++];
    n.state = label_state::kCollected | (1u << 18);  // one character
    n.priority = priority;
    n.charRects[0][0] = l, n.charRects[0][1] = t, n.charRects[0][2] = r, n.charRects[0][3] = b;
  }
  bool Visible(const TmqTileLabel& it) const { return label_state::visible(it.state) != 0; }
};

TEST_F(PlacementTest, TouchingEdgesDoNotConflict) {
  AddPoi(Placed(0, 0, 10, 10, 5));
  const int32_t touching[4] = {10, 0, 20, 10};
  EXPECT_EQ(tmq_tile_newlabel_TestPlacement(&set, touching, 9, 0), -1);
  const int32_t overlapping[4] = {9, 0, 20, 10};
  EXPECT_EQ(tmq_tile_newlabel_TestPlacement(&set, overlapping, 9, 0), 0);
  // The caller's margin makes the touching candidate conflict.
  EXPECT_EQ(tmq_tile_newlabel_TestPlacement(&set, touching, 9, 1), 0);
}

TEST_F(PlacementTest, EqualPriorityLosesAndASmallerOneDisplacesInAllLists) {
  AddPoi(Placed(0, 0, 10, 10, 5));
  AddLine(5, 5, 15, 15, 5);
  AddShield(Placed(12, 12, 20, 20, 5));
  AddPoi(Placed(100, 100, 110, 110, 1));  // far away: untouched
  const int32_t cand[4] = {2, 2, 18, 18};
  EXPECT_EQ(tmq_tile_newlabel_TestPlacement(&set, cand, 5, 0), 0);
  // The rejected candidate leaves no marks.
  for (int i = 0; i < set.poiCount; ++i) EXPECT_EQ(set.poi[i].look & (1u << 24), 0u);
  EXPECT_EQ(set.lines[0].state >> 31, 0u);
  EXPECT_TRUE(Visible(set.poi[0]));
  EXPECT_EQ(tmq_tile_newlabel_TestPlacement(&set, cand, 4, 0), -1);
  EXPECT_FALSE(Visible(set.poi[0]));
  EXPECT_EQ(label_state::visible(set.lines[0].state), 0u);
  EXPECT_FALSE(Visible(set.shield[0]));
  EXPECT_TRUE(Visible(set.poi[1]));
}

TEST_F(PlacementTest, ClassMarginsGrowOnlyTheirOwnLabels) {
  const TmqLabelClassMargin margins[1] = {{12, 5}};  // class prefix 12 of 8-digit classes
  set.margins = margins;
  set.marginCount = 1;
  AddPoi(Placed(0, 0, 10, 10, 5, 12345678));
  AddPoi(Placed(0, 40, 10, 50, 5, 99000000));
  const int32_t nearFirst[4] = {14, 0, 20, 10};  // 4 px right of the first: inside its margin
  EXPECT_EQ(tmq_tile_newlabel_TestPlacement(&set, nearFirst, 9, 0), 0);
  const int32_t nearSecond[4] = {14, 40, 20, 50};  // 4 px right of the second: no margin there
  EXPECT_EQ(tmq_tile_newlabel_TestPlacement(&set, nearSecond, 9, 0), -1);
}

TEST(PoiLayout, TwoLinesArrangementsAndIconOnly) {
  TmqLabelSet set;
  tmq_tile_label_InitSet(&set, 128);
  set.hooks.project = Identity;
  TmqTileView view;
  TmqTileLabel it;
  it.anchor[0] = 400, it.anchor[1] = 240;
  // Text below a 20-pixel icon at 16 pixels: "ab" over "abcd".
  it.state = (5u << label_state::kArrangeShift) | (20u << label_state::kIconShift);
  ASSERT_EQ(tmq_tile_newlabel_LayoutPoiName(&set, &view, u"ab\nabcd", 7, &it), 0);
  EXPECT_EQ(it.secondLineStart, 3);
  EXPECT_EQ(it.secondLineWidth, -16);  // minus the width of "ab"
  EXPECT_EQ(it.width, 32);
  EXPECT_EQ(it.height, 20 + 32);
  EXPECT_EQ(it.rect[1], 240 - 10);  // the icon's half above the anchor
  // Icon only: an icon-sized square centred on the anchor.
  it.state = 20u << label_state::kIconShift;
  ASSERT_EQ(tmq_tile_newlabel_LayoutPoiName(&set, &view, u"ignored", 7, &it), 0);
  EXPECT_EQ(it.rect[0], 390);
  EXPECT_EQ(it.rect[1], 230);
  EXPECT_EQ(it.rect[2], 410);
  EXPECT_EQ(it.rect[3], 250);
  for (uint32_t a : {6u, 7u}) {
    it.state = a << label_state::kArrangeShift;
    EXPECT_EQ(tmq_tile_newlabel_LayoutPoiName(&set, &view, u"x", 1, &it), -1);
  }
}

bool Style(void*, const TmqTileView*, int32_t, TmqLabelSetRoadStyle* s) {
  *s = {2, 16, 0, 0xFFFFFF, 0x202020};
  return true;
}
bool Icon(void*, int32_t, int* size) {
  *size = 20;
  return true;
}
int Shield(void*, const char16_t* text, int* w, int* h) {
  int n = 0;
  while (text[n]) ++n;
  *w = 8 * n + 8, *h = 18;
  return 0;
}

// A compiled cell with labels placed well apart, collected by the newer layout.
struct CollectorTest : ::testing::Test {
  mapc::CellRect r = TestRect();
  MemorySource memory;
  std::unique_ptr<TmqLabelEngine> e = std::make_unique<TmqLabelEngine>();
  TmqTileView view = ViewOn(r, 10000, 10);
  TmqLabelSet set;
  mapc::LabelBlockInput in = BlockOn(r);
  void SetUp() override {
    ASSERT_EQ(tmq_tile_LabelEngineInit(e.get(), nullptr), 0);
    e->source = memory.Source();
    view.mapRect = {r.x0, r.y0, r.x1, r.y1};
    view.screenRect = {0, 0, 799, 479};
    tmq_tile_label_InitSet(&set, 128);
    set.hooks.labelStyle = Style;
    set.hooks.iconSize = Icon;
    set.hooks.shieldLayout = Shield;
  }
  int64_t Cx() const { return (int64_t(r.x0) + r.x1) / 2; }
  int64_t Cy() const { return (int64_t(r.y0) + r.y1) / 2; }
  // dx, dy in pixels from the view's centre (10 map units a pixel, y up).
  mapc::LabelEntry Point(int dx, int dy, const std::u16string& text, int displayKind) {
    mapc::LabelEntry p;
    p.u = U(r, Cx() + 10 * dx), p.v = V(r, Cy() - 10 * dy);
    p.text = text, p.class_code = 5000, p.display_kind = displayKind, p.fallback = 3;
    return p;
  }
  mapc::LabelEntry Road(int dy, const std::u16string& text) {
    mapc::LabelEntry l;
    l.table = mapc::kLabelLine;
    l.class_code = 1201, l.fallback = 2, l.text = text;
    for (size_t k = 0; k < text.size(); ++k)
      l.path.push_back({U(r, Cx() - 3000 + 200 * static_cast<int64_t>(k)), V(r, Cy() - 10 * dy), 0});
    return l;
  }
  mapc::LabelEntry Number(int dx, int dy, const std::u16string& text, int32_t cls) {
    mapc::LabelEntry s = Point(dx, dy, text, 7);
    s.table = mapc::kLabelShield;
    s.class_code = cls;
    return s;
  }
  TmqDalCell Collect() {
    memory.blocks[kCellId] = mapc::write_label_block(in);
    EXPECT_EQ(tmq_tile_CacheCellLabels(e.get(), &view, kCellId), 0);
    return CellOf(memory.blocks[kCellId]);
  }
};

// A name to be shown keeps to 19 characters; an icon-only label's longer name
// used to be copied whole into the 20-unit text: it is cut and terminated.
TEST_F(CollectorTest, PoiTextsAreBoundedBy19Characters) {
  const std::u16string n19(19, u'A'), n20(20, u'B'), n30(30, u'C');
  in.labels.push_back(Point(-300, -150, n19, 3));
  in.labels.push_back(Point(300, -150, n20, 3));
  in.labels.push_back(Point(0, 150, n30, 0));  // icon only
  TmqDalCell cell = Collect();
  ASSERT_EQ(tmq_tile_newlabel_CollectPoiNames(&set, e.get(), &cell, &view), 0);
  ASSERT_EQ(set.poiCount, 2);
  EXPECT_EQ(std::u16string(set.poi[0].text), n19);
  EXPECT_EQ(std::u16string(set.poi[1].text), n30.substr(0, 19));
  EXPECT_EQ(set.poi[1].text[kLabelTextUnits - 1], 0);
  EXPECT_EQ(set.poi[1].rect[2] - set.poi[1].rect[0], 20);  // the icon's square
}

// Road names: every per-character array has 20 entries, so 19 characters are
// labelled and 20 or more skipped, never written past the arrays.
TEST_F(CollectorTest, RoadNamesKeepToTheirCharacterArrays) {
  in.labels.push_back(Road(-150, std::u16string(19, u'\u8def')));
  in.labels.push_back(Road(0, std::u16string(20, u'\u8857')));
  in.labels.push_back(Road(150, std::u16string(40, u'\u9053')));
  TmqDalCell cell = Collect();
  ASSERT_EQ(tmq_tile_newlabel_CollectRoadNames(&set, e.get(), &cell, &view), 0);
  ASSERT_EQ(set.lineCount, 1);
  const TmqRoadNameLabel& n = set.lines[0];
  EXPECT_EQ(n.CharCount(), 19);
  EXPECT_EQ(std::u16string(n.text), std::u16string(19, u'\u8def'));
  EXPECT_EQ(n.angle, 0);        // west to east
  EXPECT_EQ(n.width, 19 * 17);  // 16-pixel characters with the halo's pixel
  // A second collection finds the same positions in the list and adds nothing.
  ASSERT_EQ(tmq_tile_newlabel_CollectRoadNames(&set, e.get(), &cell, &view), 0);
  EXPECT_EQ(set.lineCount, 1);
}

TEST_F(CollectorTest, ShieldStylesByClass) {
  in.labels.push_back(Number(-200, 0, u"9", 1066));
  in.labels.push_back(Number(200, 0, u"5", 1067));
  TmqDalCell cell = Collect();
  ASSERT_EQ(tmq_tile_newlabel_CollectShields(&set, e.get(), &cell, &view), 0);
  ASSERT_EQ(set.shieldCount, 2);
  EXPECT_EQ(set.shield[0].look & (1u << 25), 0u);
  EXPECT_NE(set.shield[1].look & (1u << 25), 0u);
  EXPECT_EQ(set.shield[0].code, 66);
  EXPECT_EQ(set.shield[0].look & 0xFF, 255u);
}

// A cell whose label data are still arriving makes the call answer pending,
// after the other cells gave their labels; with every switch off only the
// cells' label results are made.
TEST_F(CollectorTest, DriverHandlesEveryCellAndReportsPendingData) {
  in.labels.push_back(Point(0, 0, u"POI", 3));
  in.labels.push_back(Road(150, u"ROAD"));
  in.labels.push_back(Number(-200, -100, u"9", 1067));
  memory.blocks[kCellId] = mapc::write_label_block(in);
  struct Arriving {
    static int Load(void* ctx, int32_t id, TmqDalCell* cell) {
      return id == kCellId + 50 ? kLabelDataArriving : MemorySource::Load(ctx, id, cell);
    }
  };
  e->source.load = Arriving::Load;
  const int32_t cells[2] = {kCellId + 50, kCellId};
  set.displayFlags = 1 | (1u << 2);
  EXPECT_EQ(tmq_tile_newlabel_Collect(&set, e.get(), &view, cells, 2, 1, false), kNewLabelPending);
  EXPECT_EQ(set.poiCount, 1);
  EXPECT_EQ(set.lineCount, 1);
  EXPECT_EQ(set.shieldCount, 1);
  // Render kind 2 takes no shields or road names from cells; POI names off leaves nothing.
  TmqLabelSet other;
  tmq_tile_label_InitSet(&other, 128);
  other.hooks = set.hooks;
  other.displayFlags = set.displayFlags;
  EXPECT_EQ(tmq_tile_newlabel_Collect(&other, e.get(), &view, cells + 1, 1, 2, true), 0);
  EXPECT_EQ(other.poiCount + other.lineCount + other.shieldCount, 0);
}

}  // namespace

namespace {

// A road label class takes the first text style of its label rule at the view's
// step (also in a tilted view), text style 0 without a rule; the style hook over
// the tables hands its frame kind, size and colours on.
TEST(NewerRoadStyle, RoadClassesTakeTheFirstTextStyleOfTheirRule) {
  auto t = std::make_unique<TmqStyleTables>();
  t->scale2dCount = 1;
  t->scales2d[0] = 0;
  t->labelRuleCount = 2;
  t->labelRules[0] = TmqLabelRule{0, 0, 0, 0};
  t->labelRules[1] = TmqLabelRule{0, 1000030, 5, 6};
  t->textStyles[5] = TmqTextStyle{10, 3, kTextEffectHalo, 4};
  t->dayColours[3] = 0x112233;
  t->dayColours[4] = 0x445566;
  TmqTileView v;
  v.ruleRow12 = 0, v.scaleStep = 0;
  EXPECT_EQ(tmq_tile_newlabel_RoadStyle(t.get(), &v, 1000030), &t->textStyles[5]);
  EXPECT_EQ(tmq_tile_newlabel_RoadStyle(t.get(), &v, 1000031), &t->textStyles[0]);
  v.flags = (v.flags & ~kViewKindMask) | (kViewKindPerspective << kViewKindShift);
  EXPECT_EQ(tmq_tile_newlabel_RoadStyle(t.get(), &v, 1000030), &t->textStyles[5]);
  EXPECT_EQ(tmq_tile_newlabel_RoadStyle(nullptr, &v, 1000030), nullptr);

  TmqLabelSetRoadStyle s;
  ASSERT_TRUE(tmq_tile_newlabel_StyleFromTables(t.get(), &v, 1000030, &s));
  EXPECT_EQ(s.kind, kTextEffectHalo);
  EXPECT_EQ(s.sizeCode, 10);
  EXPECT_EQ(s.textColour, 0xFF112233u);
  EXPECT_EQ(s.frameColour, 0xFF445566u);
  EXPECT_EQ(s.record, &t->textStyles[5]);
  t->textStyles[5].effect = kTextEffectValue;  // a plate: the icon record number, no frame colour
  ASSERT_TRUE(tmq_tile_newlabel_StyleFromTables(t.get(), &v, 1000030, &s));
  EXPECT_EQ(s.iconValue, 4);
  EXPECT_EQ(s.frameColour, 0u);
}

}  // namespace
