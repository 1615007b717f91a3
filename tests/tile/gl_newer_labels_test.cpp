// The newer label layout across frames over the recording GL: arrangement of
// the kept lists (drop-all, removal in order, shields between 2-D and 3-D, road
// names failing whole, the collision re-test and settling) and road names drawn
// one turned quad per character with their fade-in.
#include <gtest/gtest.h>

#include <cmath>

#include "gl_label_fixture.h"

namespace {

using gl_label_fixture::Fixture;
using gl_label_fixture::H;
using gl_label_fixture::LitBox;

// Map units of a distance in metres east or north of (0, 0): near the equator a
// spherical-Mercator metre is a metre, and the recording GL draws a metre as a pixel.
int32_t Units(double metres) { return static_cast<int32_t>(std::lround(metres / 111319.49079327357 * 3600000.0)); }

struct NewerLabels : Fixture {
  void SetUp() override {
    Fixture::SetUp();
    d.windowRenderKind = 1;
    d.host.drawRouteSigns = [](void* h, const TmqTileView*) { ++H(h)->routeSigns; };
  }
  // A road name along x from (x, y) metres, 16 x 16 characters 20 metres apart.
  static TmqRoadNameLabel Road(const std::u16string& name, double x, double y, uint32_t opacity = 255) {
    TmqRoadNameLabel it{};
    const int n = static_cast<int>(name.size());
    it.state = label_state::kTextureNew | label_state::kCollected | (1u << 5) | (static_cast<uint32_t>(n) << 18) |
               (opacity << 23);
    it.priority = 5;
    it.angle = 0;
    it.width = static_cast<int16_t>(16 * n), it.height = 16;
    it.textColour = 0xFF000000u;
    for (int k = 0; k < n; ++k) {
      it.text[k] = name[static_cast<size_t>(k)];
      it.charSizes[k][0] = 16, it.charSizes[k][1] = 16;
      it.charPos[k][0] = Units(x + 20 * k), it.charPos[k][1] = Units(y);
      const int32_t cx = static_cast<int32_t>(x + 20 * k), cy = static_cast<int32_t>(y);
      it.charRects[k][0] = cx - 8, it.charRects[k][1] = cy - 8, it.charRects[k][2] = cx + 8, it.charRects[k][3] = cy + 8;
    }
    return it;
  }
  void AddLine(const TmqRoadNameLabel& it) { set.lines[static_cast<size_t>(set.lineCount++)] = it; }
  static TmqTileLabel TextPoi(const std::u16string& name, int32_t x, int32_t y, uint16_t priority = 5) {
    TmqTileLabel it = Label(name, x - 8 * static_cast<int32_t>(name.size()) / 2, y - 8, 8 * static_cast<int32_t>(name.size()), 16);
    it.state |= static_cast<uint32_t>(name.size()) << label_state::kLengthShift;
    it.look = 255 | (static_cast<uint32_t>(priority) << 8);
    return it;
  }
};

TEST_F(NewerLabels, DropAllEmptiesTheThreeListsAndReleasesEveryTexture) {
  TmqTileLabel poi = TextPoi(u"Park", 100, 100);
  poi.texName = 11;
  AddPoi(poi);
  TmqTileLabel shield = Label(u"G15", 200, 100, 40, 18);
  shield.texName = 12;
  AddShield(shield);
  TmqRoadNameLabel road = Road(u"Tai Po", 100, 200);
  road.texName = 13;
  AddLine(road);
  set.passFlags = kLabelDropAll;
  ASSERT_EQ(tmq_tile_newlabel_Arrange(&d, &view), 0);
  EXPECT_EQ(set.poiCount + set.shieldCount + set.lineCount, 0);
  std::vector<uint32_t> released;
  for (const auto& c : gl.Of("release")) released.push_back(c.name);
  EXPECT_EQ(released, (std::vector<uint32_t>{11, 12, 13}));
  EXPECT_EQ(set.poi[0].texName, 0u);
  EXPECT_EQ(set.lines[0].CharCount(), 0);
  EXPECT_EQ(host.routeSigns, 1);
}

TEST_F(NewerLabels, PoiNameThatNoLongerLaysOutIsRemovedAndTheListKeepsItsOrder) {
  AddPoi(TextPoi(u"One", 100, 100));
  TmqTileLabel bad = TextPoi(u"Two", 200, 100);
  bad.state |= 6u << label_state::kArrangeShift;  // arrangement 6 cannot be laid out
  bad.texName = 21;
  AddPoi(bad);
  AddPoi(TextPoi(u"Three", 300, 100));
  TmqTileLabel last = TextPoi(u"Four", 900, 100);  // off screen, the last item
  last.texName = 22;
  AddPoi(last);
  ASSERT_EQ(tmq_tile_newlabel_Arrange(&d, &view), 0);
  ASSERT_EQ(set.poiCount, 2);
  EXPECT_EQ(std::u16string(set.poi[0].text), u"One");
  EXPECT_EQ(std::u16string(set.poi[1].text), u"Three");
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(set.poi[static_cast<size_t>(i)].state, 0u) << i;
    EXPECT_EQ(set.poi[static_cast<size_t>(i)].text[0], 0) << i;
  }
  EXPECT_EQ(gl.Of("release").size(), 2u);
}

TEST_F(NewerLabels, ShieldCollectedIn3dLeavesWhenTheMapTurnsFlat) {
  d.windowRenderKind = 2;
  TmqTileLabel upright = Label(u"G15", 0, 0, 40, 18);
  upright.look |= kShieldUpright;
  upright.anchor[0] = Units(100), upright.anchor[1] = Units(100);
  AddShield(upright);
  TmqTileLabel flat = Label(u"S8", 0, 0, 40, 18);
  flat.anchor[0] = Units(300), flat.anchor[1] = Units(100);
  AddShield(flat);
  d.view3d = 0;
  ASSERT_EQ(tmq_tile_newlabel_Arrange(&d, &view), 0);
  ASSERT_EQ(set.shieldCount, 1);
  EXPECT_EQ(std::u16string(set.shield[0].text), u"S8");
  // Projected afresh: centred on its anchor.
  EXPECT_EQ(set.shield[0].rect[0], 300 - 20);
  EXPECT_EQ(set.shield[0].rect[1], 100 - 9);
  EXPECT_EQ(set.shield[0].rect[3], 100 + 9);
  // In 3-D an upright shield stands on its anchor.
  set.shield[1] = upright;
  set.shieldCount = 2;
  set.shield[0].look |= kShieldUpright;
  d.view3d = 1;
  ASSERT_EQ(tmq_tile_newlabel_Arrange(&d, &view), 0);
  ASSERT_EQ(set.shieldCount, 2);
  EXPECT_EQ(set.shield[1].rect[1], 100 - 18);
  EXPECT_EQ(set.shield[1].rect[3], 100);
}

TEST_F(NewerLabels, RoadNameWithOneCharacterOffScreenIsRemovedWhole) {
  AddLine(Road(u"Tai Po", 100, 200));
  AddLine(Road(u"Edge", 760, 300));  // its last character lies beyond x = 799
  AddLine(Road(u"Lion", 100, 400));
  ASSERT_EQ(tmq_tile_newlabel_Arrange(&d, &view), 0);
  ASSERT_EQ(set.lineCount, 2);
  EXPECT_EQ(std::u16string(set.lines[0].text), u"Tai Po");
  EXPECT_EQ(std::u16string(set.lines[1].text), u"Lion");
  EXPECT_EQ(set.lines[2].CharCount(), 0);
}

TEST_F(NewerLabels, OverlapsAreKeptUnlessTheReTestIsOn) {
  AddPoi(TextPoi(u"Park", 100, 100, 3));
  AddPoi(TextPoi(u"Pond", 104, 102, 7));  // overlaps, a less important class
  ASSERT_EQ(tmq_tile_newlabel_Arrange(&d, &view), 0);
  EXPECT_EQ(set.poiCount, 2);
  set.labelOptions2 = kLabelRetestCollisions;
  ASSERT_EQ(tmq_tile_newlabel_Arrange(&d, &view), 0);
  ASSERT_EQ(set.poiCount, 1);
  EXPECT_EQ(std::u16string(set.poi[0].text), u"Park");
}

TEST_F(NewerLabels, SettlingKeepsLabelsWithoutScreenAndCollisionTests) {
  AddPoi(TextPoi(u"Far", 900, 100));
  AddLine(Road(u"Edge", 760, 300));
  set.labelOptions |= kLabelSettleUntested;
  set.passFlags = kLabelStateSettling;
  ASSERT_EQ(tmq_tile_newlabel_Arrange(&d, &view), 0);
  EXPECT_EQ(set.poiCount, 1);
  EXPECT_EQ(set.lineCount, 1);
  set.passFlags = kLabelStateCollected;
  ASSERT_EQ(tmq_tile_newlabel_Arrange(&d, &view), 0);
  EXPECT_EQ(set.poiCount, 0);
  EXPECT_EQ(set.lineCount, 0);
}

TEST(NewerLabelAngles, FlipAndUprightSnap) {
  struct Case {
    int32_t angle, rotation;
    int flipped;
    int32_t snap;  // after the first call
    int32_t upright;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},      {45, 0, 0, 0, 45},     {46, 0, 1, -90, 316},  {90, 0, 1, -90, 0},
      {135, 0, 1, 180, 315}, {225, 0, 1, 180, 45}, {226, 0, 0, 90, 316},  {315, 0, 0, 0, 315},
      {350, 20, 0, 0, 350}, {300, 100, 0, 0, 300}, {300, -150, 1, 180, 120}, {-1, 30, 0, -1, 30}, {360, 30, 0, -1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " + " << c.rotation);
    EXPECT_EQ(tmq_tile_newlabel_IsFlipped(c.angle, c.rotation), c.flipped);
    int32_t snap = -1;
    EXPECT_EQ(tmq_tile_newlabel_UprightAngle(&snap, c.angle, c.rotation), c.upright);
    EXPECT_EQ(snap, c.snap);
  }
}

TEST_F(NewerLabels, SameTextIsDrawnOnceAndLabelsOffScreenAreSkipped) {
  AddLine(Road(u"Tai Po", 100, 200));
  AddLine(Road(u"Tai Po", 100, 300));
  AddLine(Road(u"Far", 900, 300));
  ASSERT_EQ(tmq_tile_newlabel_Draw(&d, &view, &scratch), 0);
  EXPECT_EQ(gl.Of("create").size(), 1u);
  EXPECT_EQ(gl.Of("quad").size(), 6u);
  EXPECT_EQ(label_state::visible(set.lines[0].state), label_state::kDrawn);
  EXPECT_EQ(label_state::visible(set.lines[1].state), label_state::kCollected);
}

TEST_F(NewerLabels, LabelReadingBackwardsIsDrawnFromItsLastCharacterWithOneSnap) {
  TmqRoadNameLabel it = Road(u"abc", 100, 200);
  it.angle = 90;  // plus the view's rotation 0: 90, reads backwards
  it.charAngles[0] = 40, it.charAngles[1] = 90, it.charAngles[2] = 140;
  AddLine(it);
  ASSERT_EQ(tmq_tile_newlabel_Draw(&d, &view, &scratch), 0);
  std::vector<int32_t> texX;
  std::vector<bool> smooth;
  for (const auto& q : gl.Of("quad")) texX.push_back(q.texX), smooth.push_back(q.smooth);
  EXPECT_EQ(texX, (std::vector<int32_t>{32, 16, 0}));
  // The snap of the label's angle (-90) turns every character: 140, 90, 40 become 50, 0, 310.
  std::vector<float> turns;
  for (const auto& t : gl.Of("turn")) turns.push_back(t.angle);
  EXPECT_EQ(turns, (std::vector<float>{50, 0, 310}));
  EXPECT_EQ(smooth, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(set.statusFlags & kLabelStatusTurned, 0u);
  // Each character is turned inside its own kept matrix.
  const std::vector<std::string> one{"save", "turn", "quad", "restore"};
  std::vector<std::string> expected{"create"};
  for (int k = 0; k < 3; ++k) expected.insert(expected.end(), one.begin(), one.end());
  EXPECT_EQ(gl.Ops(), expected);
}

TEST_F(NewerLabels, FadeInStepsOnTheFirstCharacterAndAsksForAnotherPassBelowFull) {
  AddLine(Road(u"ab", 100, 200, 0));
  std::vector<int> opacities;
  std::vector<uint32_t> states;
  for (int frame = 0; frame < 7; ++frame) {
    gl.calls.clear();
    set.passFlags = kLabelStateDrawing;
    ASSERT_EQ(tmq_tile_newlabel_Draw(&d, &view, &scratch), 0);
    const auto quads = gl.Of("quad");
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].opacity, quads[1].opacity);
    opacities.push_back(quads[0].opacity);
    states.push_back(PassState());
  }
  EXPECT_EQ(opacities, (std::vector<int>{50, 100, 150, 200, 250, 255, 255}));
  EXPECT_EQ(states, (std::vector<uint32_t>{40, 40, 40, 40, 40, 48, 48}));
  EXPECT_EQ(label_state::visible(set.lines[0].state), label_state::kDrawn);
}

TEST_F(NewerLabels, TextsComeFromTheHostCallbackOrTheStyledText) {
  AddLine(Road(u"ab", 100, 200));
  ASSERT_EQ(tmq_tile_newlabel_Draw(&d, &view, &scratch), 0);
  const auto box = LitBox(gl.Of("create").at(0));
  EXPECT_EQ(box.x0, 0);
  EXPECT_EQ(box.x1, 15);  // two Latin letters of 8 pixels
  set.lines[0].state &= ~label_state::kTextureMask;
  set.lines[0].texName = 0;
  gl.calls.clear();
  d.host.drawText = [](void* h, int32_t x, int32_t, const char16_t* text, uint32_t, uint32_t, int, int, int) {
    ++H(h)->hostTextCalls;
    H(h)->drawn.push_back({3, text[0], x, text[1]});
    return 0;
  };
  ASSERT_EQ(tmq_tile_newlabel_Draw(&d, &view, &scratch), 0);
  EXPECT_EQ(host.drawn, (std::vector<std::vector<int32_t>>{{3, 'a', 0, 0}, {3, 'b', 16, 0}}));
  EXPECT_EQ(LitBox(gl.Of("create").at(0)).x0, -1);
}

TEST_F(NewerLabels, TextureLargeEnoughIsOnlyRefreshed) {
  TmqRoadNameLabel it = Road(u"ab", 100, 200);
  it.texName = 77;
  it.texSize = (64u << 4) | (32u << 18);
  AddLine(it);
  ASSERT_EQ(tmq_tile_newlabel_Draw(&d, &view, &scratch), 0);
  EXPECT_TRUE(gl.Of("create").empty());
  EXPECT_TRUE(gl.Of("ensure").empty());
  ASSERT_EQ(gl.Of("update").size(), 1u);
  EXPECT_EQ(gl.Of("update")[0].name, 77u);
  EXPECT_EQ(gl.Of("quad")[0].name, 77u);
}

TEST_F(NewerLabels, LabelLargerThanTheScratchWindowIsSkippedWithAnError) {
  TmqRoadNameLabel big = Road(u"ab", 100, 200);
  big.width = 400, big.height = 64;
  AddLine(big);
  AddLine(Road(u"cd", 100, 300));
  ASSERT_EQ(tmq_tile_newlabel_Draw(&d, &view, &scratch), 0);
  EXPECT_EQ(host.errors, (std::vector<int>{kLabelScratchTooSmall}));
  EXPECT_EQ(gl.Of("quad").size(), 2u);
  EXPECT_EQ(scratch.width, 256);
}

}  // namespace
