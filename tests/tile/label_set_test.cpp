// The label set of the GL map: road-name and road-number labels collected from
// a road's points, the tests against labels already there, and the per-frame
// revalidation that keeps, moves or drops labels with their textures. The view
// is drawn as a plain window where a map unit is a pixel (the projection hook).
#include "tile/label/label_set.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Fake {
  std::vector<uint32_t> released;
  std::vector<int> errors;
  float factor = 1;
};

bool Identity(void* host, const TmqTileView*, int32_t x, int32_t y, int32_t* sx, int32_t* sy, float* f) {
  *sx = x, *sy = y, *f = static_cast<Fake*>(host)->factor;
  return true;
}
void Release(void* host, uint32_t name) { static_cast<Fake*>(host)->released.push_back(name); }
int32_t Pixels(void*, int sizeCode) { return sizeCode; }
int Shield(void*, const char16_t* text, int* w, int* h) {
  int n = 0;
  while (text[n]) ++n;
  *w = 8 * n + 8, *h = 18;
  return 0;
}
void Error(void* host, int code, int) { static_cast<Fake*>(host)->errors.push_back(code); }

struct SetFixture : ::testing::Test {
  Fake fake;
  TmqLabelSet set;
  TmqTileView view;
  TmqLabelSetRoadStyle style{0, 16, 7, 0x111111, 0x222222};
  void SetUp() override {
    tmq_tile_label_InitSet(&set, 128);
    set.hooks = {&fake, Identity, Release, Pixels, Shield, Error};
    set.displayFlags = 1;  // road names on
    view.mapRect = {0, 0, 1000, 1000};
    view.screenRect = {0, 0, 799, 479};
  }
  int AddName(int32_t x, int32_t y, const char16_t* name, int32_t cls = 1201) {
    const int32_t at[2] = {x, y};
    return tmq_tile_label_AddRoadName(&set, &view, cls, at, name, &style);
  }
  int AddShield(int32_t x, int32_t y, const char16_t* number, int32_t cls = 1201) {
    const int32_t at[2] = {x, y};
    return tmq_tile_label_AddRoadShield(&set, &view, cls, at, number, &style);
  }
};

TEST(RoadAnchors, TwoPointRoadInNumberModeAtOneAndTwoThirds) {
  const TmqMapPoint line[2] = {{0, 0}, {300, 600}};
  TmqMapPoint name{}, shield{};
  ASSERT_TRUE(tmq_tile_label_RoadAnchors(line, 2, true, &name, &shield));
  EXPECT_EQ(name.x, 100);
  EXPECT_EQ(name.y, 200);
  EXPECT_EQ(shield.x, 200);
  EXPECT_EQ(shield.y, 400);
}

TEST(RoadAnchors, NameOnTheLongestSegmentAndAnchorsAlongTheLength) {
  // Segments of Manhattan length 10, 100 (the longest, the first of equals), 100, 10.
  const TmqMapPoint line[5] = {{0, 0}, {10, 0}, {10, 100}, {110, 100}, {110, 110}};
  TmqMapPoint name{}, shield{};
  ASSERT_TRUE(tmq_tile_label_RoadAnchors(line, 5, false, &name, nullptr));
  EXPECT_EQ(name.x, 10);
  EXPECT_EQ(name.y, 50);
  // Total 220, a third 73: the running length reaches it on segment 1, two
  // thirds (146) on segment 2: name at the middle of 1, shield at the middle of 2.
  ASSERT_TRUE(tmq_tile_label_RoadAnchors(line, 5, true, &name, &shield));
  EXPECT_EQ(name.x, 10);
  EXPECT_EQ(name.y, 50);
  EXPECT_EQ(shield.x, 60);
  EXPECT_EQ(shield.y, 100);
  EXPECT_FALSE(tmq_tile_label_RoadAnchors(line, 1, false, &name, nullptr));
}

// A road number of 9 or more characters kept its 18 bytes without a terminator;
// now it is cut to 8 characters and terminated inside them.
TEST_F(SetFixture, LongShieldNumbersStayTerminated) {
  for (const char16_t* number : {u"G1234567", u"G12345678", u"G123456789012"}) {
    set.shieldCount = 0;
    ASSERT_EQ(AddShield(500, 300, number), 0);
    ASSERT_EQ(set.shieldCount, 1);
    const TmqTileLabel& it = set.shield[0];
    std::u16string got(it.text);
    EXPECT_LE(got.size(), 8u);
    EXPECT_EQ(got, std::u16string(number).substr(0, 8));
    for (int i = static_cast<int>(got.size()); i < kLabelTextUnits; ++i) EXPECT_EQ(it.text[i], 0);
  }
}

TEST_F(SetFixture, TiltedViewsShortenNamesBeyondTheLimit) {
  set.viewTilt = 30;
  set.displayFlags = 1 | (5u << 24);  // L = 5
  struct Case {
    const char16_t* name;
    const char16_t* shown;
  };
  const Case cases[] = {{u"ABCDEFG", u"ABCD.."}, {u"ABCDE", u"ABCDE"}, {u"AB", u"AB"}};
  int32_t y = 100;
  for (const Case& c : cases) {
    ASSERT_EQ(AddName(400, y, c.name), 0);
    y += 100;
    EXPECT_EQ(std::u16string(set.road[set.roadCount - 1].text), std::u16string(c.shown));
  }
  // A flat view shows up to 19 characters of a name.
  set.viewTilt = 0;
  ASSERT_EQ(AddName(400, 450, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0);
  EXPECT_EQ(std::u16string(set.road[set.roadCount - 1].text), u"ABCDEFGHIJKLMNOPQRS");
}

TEST_F(SetFixture, NameBoxStandsOnTheAnchorAndGivesWay) {
  ASSERT_EQ(AddName(400, 200, u"\u5927\u57D4\u9053"), 0);  // three full-width characters at 16 px
  ASSERT_EQ(set.roadCount, 1);
  const TmqTileLabel& it = set.road[0];
  EXPECT_EQ(it.width, 48);
  EXPECT_EQ(it.height, 16);
  EXPECT_EQ(it.rect[0], 376);
  EXPECT_EQ(it.rect[1], 184);
  EXPECT_EQ(it.rect[2], 424);
  EXPECT_EQ(it.rect[3], 200);
  EXPECT_EQ(it.code, 1);
  EXPECT_EQ(it.state >> label_state::kLengthShift, 3u);
  // A second name over the first is refused; so is one over a POI label.
  ASSERT_EQ(AddName(410, 205, u"X"), 0);
  EXPECT_EQ(set.roadCount, 1);
  set.poi[0].state = label_state::kCollected;
  const int32_t poiRect[4] = {100, 90, 140, 110};
  std::copy(poiRect, poiRect + 4, set.poi[0].rect);
  set.poiCount = 1;
  ASSERT_EQ(AddName(120, 105, u"Y"), 0);
  EXPECT_EQ(set.roadCount, 1);
  // A shield beside it still has room.
  ASSERT_EQ(AddShield(120, 300, u"9"), 0);
  EXPECT_EQ(set.shieldCount, 1);
  // Outside the view's map rectangle nothing is added.
  ASSERT_EQ(AddName(1001, 100, u"Z"), 0);
  EXPECT_EQ(set.roadCount, 1);
}

// A road name drawn in a box (kind 1) or with a halo (kind 2) keeps its style's
// frame colour; a plain one and one on an icon (kind 3) have none.
TEST_F(SetFixture, ARoadNameKeepsTheFrameColourOfABoxOrHaloStyle) {
  const struct {
    int kind;
    uint32_t frame;
  } cases[] = {{0, 0u}, {1, 0x111111u}, {2, 0x111111u}, {3, 0u}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.kind);
    tmq_tile_label_ReleaseAll(&set);
    style.kind = k.kind;
    ASSERT_EQ(AddName(400, 200, u"ROAD"), 0);
    ASSERT_EQ(set.roadCount, 1);
    EXPECT_EQ(set.road[0].frameColour, k.frame);
    EXPECT_EQ(set.road[0].textColour, 0x222222u);
  }
}

TEST_F(SetFixture, ShieldStyleRenderKindAndFullLists) {
  ASSERT_EQ(AddShield(100, 100, u"9", 1266), 0);
  ASSERT_EQ(AddShield(300, 100, u"5", 1201), 0);
  ASSERT_EQ(set.shieldCount, 2);
  EXPECT_EQ(set.shield[0].look & (1u << 25), 0u);  // class modulo 100 is 66: first style
  EXPECT_NE(set.shield[1].look & (1u << 25), 0u);
  set.renderKind = 2;
  ASSERT_EQ(AddShield(500, 100, u"1"), 0);
  EXPECT_EQ(set.shieldCount, 2);
  // In road-number mode a road gets a shield and a name; in render kind 2 only the name.
  set.displayFlags = 1 | (1u << 2);
  const TmqMapPoint line[2] = {{0, 400}, {600, 400}};
  ASSERT_EQ(tmq_tile_label_PlaceRoadLabels(&set, &view, 1201, line, 2, u"ROAD", u"3", &style), 0);
  EXPECT_EQ(set.shieldCount, 2);
  EXPECT_EQ(set.roadCount, 1);
  // A full road list answers -4 with the error recorded, and placing stops there.
  set.roadCount = static_cast<int16_t>(set.road.size());
  EXPECT_EQ(tmq_tile_label_PlaceRoadLabels(&set, &view, 1201, line, 2, u"ROAD", nullptr, &style), kLabelListFull);
  EXPECT_EQ(fake.errors.back(), kLabelListFull);
}

TEST_F(SetFixture, RevalidationKeepsMovesAndDropsWithTextures) {
  for (int i = 0; i < 4; ++i) ASSERT_EQ(AddName(100 + 150 * i, 100, u"AB"), 0);
  ASSERT_EQ(set.roadCount, 4);
  for (int i = 0; i < 4; ++i) set.road[i].texName = 11 + i, set.road[i].state |= label_state::kTextureBuilt;
  // The view moves: label 1 leaves the map rectangle, the rest keep their order and textures.
  view.mapRect = {0, 0, 1000, 1000};
  set.road[1].anchor[0] = 2000;
  set.passFlags = 0;
  tmq_tile_RunLabelPass(&set, &view);
  EXPECT_NE(set.passFlags & kLabelPassRan, 0u);
  ASSERT_EQ(set.roadCount, 3);
  EXPECT_EQ(fake.released, std::vector<uint32_t>{12});
  std::set<uint32_t> names;
  for (int i = 0; i < 3; ++i) names.insert(set.road[i].texName);
  EXPECT_EQ(names, (std::set<uint32_t>{11, 13, 14}));
  EXPECT_EQ(set.road[1].anchor[0], 400);
  EXPECT_EQ(set.road[3].texName, 0u);  // the slot left behind owns no texture
  // The rectangle follows the projection: a smaller perspective factor shrinks it.
  fake.factor = 0.5f;
  tmq_tile_RunLabelPass(&set, &view);
  EXPECT_EQ(set.road[0].rect[2] - set.road[0].rect[0], 8);
  // Behind the camera (negative factor) every label is dropped.
  fake.factor = -1;
  tmq_tile_RunLabelPass(&set, &view);
  EXPECT_EQ(set.roadCount, 0);
  EXPECT_EQ(fake.released.size(), 4u);
}

TEST_F(SetFixture, DropAllAndReleaseAllEmptyEveryList) {
  ASSERT_EQ(AddName(100, 100, u"AB"), 0);
  ASSERT_EQ(AddShield(300, 300, u"9"), 0);
  set.road[0].texName = 5, set.shield[0].texName = 6;
  set.passFlags = kLabelDropAll;
  tmq_tile_RunLabelPass(&set, &view);
  EXPECT_EQ(set.roadCount, 0);
  EXPECT_EQ(set.shieldCount, 0);
  EXPECT_EQ(fake.released.size(), 2u);
  set.poi[3].texName = 9;
  set.poiCount = 1;
  EXPECT_EQ(tmq_tile_label_ReleaseAll(&set), 0);
  EXPECT_EQ(fake.released.back(), 9u);
  EXPECT_EQ(set.poiCount, 0);
  // The newer layout's road names give back their textures and empty their list too.
  set.lines[0].texName = 11;
  set.lineCount = 1;
  EXPECT_EQ(tmq_tile_label_ReleaseAll(&set), 0);
  EXPECT_EQ(fake.released.back(), 11u);
  EXPECT_EQ(set.lines[0].texName, 0u);
  EXPECT_EQ(set.lineCount, 0);
}

TEST_F(SetFixture, DrawnOverlapSeesOnlyVisibleBuildingsAndShields) {
  ASSERT_EQ(AddShield(300, 300, u"9"), 0);
  const int32_t over[4] = {290, 290, 310, 310};
  EXPECT_EQ(tmq_tile_label_FindDrawnOverlap(&set, kLabelTypeRoad, -1, over), 0);
  set.shield[0].state &= ~label_state::kVisibleMask;
  EXPECT_EQ(tmq_tile_label_FindDrawnOverlap(&set, kLabelTypeRoad, -1, over), -1);
  EXPECT_EQ(tmq_tile_label_FindOverlap(&set, kLabelTypeShield, over), 0);  // collection sees it still
  EXPECT_EQ(tmq_tile_label_FindOverlap(&set, 3, over), -1);
}

// Names and shields of different roads keep off each other, whichever came
// first: a shield laid over a road name placed before it hid the name.
TEST_F(SetFixture, NamesAndShieldsOfOtherRoadsDoNotOverlap) {
  ASSERT_EQ(AddName(200, 200, u"Tai Po Road"), 0);
  ASSERT_EQ(set.roadCount, 1);
  ASSERT_EQ(AddShield(200, 200, u"9"), 0);
  EXPECT_EQ(set.shieldCount, 0) << "the shield over the name";
  ASSERT_EQ(AddShield(200, 400, u"9"), 0);
  EXPECT_EQ(set.shieldCount, 1) << "a shield apart from the name";
  ASSERT_EQ(AddName(200, 400, u"Sha Tin Road"), 0);
  EXPECT_EQ(set.roadCount, 1) << "the name over the shield";
}

}  // namespace
