// Building labels of the perspective GL view: frame templates chosen by size, a
// label standing on its projected point, overlaps settled by class, the row limit,
// the text length, and the refresh at each label pass with its frame textures.
// The GL camera is a fake: a map point projects to itself (height ignored), a
// negative height lies behind the camera, and the row scale is a constant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tile/label/label_set.h"

namespace {

struct Fake {
  float scale = 1;
  std::vector<uint32_t> released;
};

bool Project(void*, const TmqTileView*, int32_t x, int32_t y, int32_t height, int32_t* sx, int32_t* sy) {
  *sx = x, *sy = y;
  return height >= 0;
}
float RowScale(void* host, const TmqTileView*, int32_t, int32_t) { return static_cast<Fake*>(host)->scale; }
int32_t Pixels(void*, int sizeCode) { return sizeCode; }
bool Style(void*, const TmqTileView*, int32_t cls, TmqLabelSetRoadStyle* s) {
  if (cls == 9999) return false;
  *s = TmqLabelSetRoadStyle{0, 16, 0, 0, 0x101010};
  return true;
}
void Release(void* host, uint32_t name) { static_cast<Fake*>(host)->released.push_back(name); }

// A frame of width x height whose text area starts at (tx, 4) and is tw x 20.
TmqLabelFrame Frame(int16_t width, int16_t height, int32_t anchorX, int32_t tx, int32_t tw, bool usable = true) {
  TmqLabelFrame f;
  f.width = width, f.height = height;
  f.word0 = (usable ? 0x10u : 0u) | (static_cast<uint32_t>(anchorX) << 6) | (static_cast<uint32_t>(tx) << 22);
  f.word1 = 4u | (static_cast<uint32_t>(tw) << 10) | (20u << 20);
  return f;
}

struct BuildingLabels : ::testing::Test {
  Fake fake;
  TmqLabelSet set;
  TmqTileView view;
  std::vector<TmqLabelFrame> frames = {Frame(60, 30, 30, 4, 52), Frame(100, 30, 10, 6, 88),
                                       Frame(60, 30, 30, 4, 52, false), Frame(60, 30, 30, 4, 52)};
  void SetUp() override {
    tmq_tile_label_InitSet(&set, 128);
    set.hooks.host = &fake;
    set.hooks.projectHeight = Project;
    set.hooks.rowScale = RowScale;
    set.hooks.fontSize = Pixels;
    set.hooks.buildingStyle = Style;
    set.hooks.releaseTexture = Release;
    set.frames = frames.data();
    set.frameCount = static_cast<int>(frames.size());
    set.displayFlags4 = 1u << 16;
    view.mapRect = {0, 0, 1000, 1000};
    view.screenRect = {0, 0, 799, 479};
    view.flags = kViewKindPerspective << kViewKindShift;
  }
  int Add(int32_t cls, int32_t x, int32_t y, const char16_t* name, int32_t height = 10) {
    const int32_t at[2] = {x, y};
    return tmq_tile_label_AddBuildingLabel(&set, &view, cls, at, height, name);
  }
};

TEST_F(BuildingLabels, FrameTemplateClosestInWidthAndTextHeight) {
  struct Case {
    int32_t w, h;
    int frame;  // index in `frames`
  } cases[] = {
      {60, 26, 0},  // the exact fit ends the search: the equal template after it is not taken
      {62, 26, 3},  // no exact fit: a later template no worse in either difference replaces the best
      {95, 26, 1},
      {20, 20, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_tile_label_FindFrameTemplate(&set, c.w, c.h), &frames[static_cast<size_t>(c.frame)])
        << c.w << "x" << c.h;
  set.frameCount = 0;
  EXPECT_EQ(tmq_tile_label_FindFrameTemplate(&set, 60, 26), nullptr);
}

TEST_F(BuildingLabels, TheFrameStandsOnTheProjectedPoint) {
  // "AB" at 16 px: 16 x 16, with the 4-pixel margin 20 x 20; the frame scales by
  // 20/52 across and 20/20 down.
  ASSERT_EQ(Add(1101, 400, 300, u"AB"), 0);
  ASSERT_EQ(set.buildingCount, 1);
  const TmqTileLabel& it = set.building[0];
  EXPECT_EQ(it.width, 20);
  EXPECT_EQ(it.height, 20);
  EXPECT_EQ(it.frameTemplate, &frames[3]);
  EXPECT_EQ(it.rect[0], 400 - 11);  // frame width round(60 x 20/52) = 23, anchored in its middle
  EXPECT_EQ(it.rect[1], 300 - 30);
  EXPECT_EQ(it.rect[2], 400 - 11 + 22);
  EXPECT_EQ(it.rect[3], 299);
  EXPECT_EQ(it.textRect[0], 389 + 2);
  EXPECT_EQ(it.textRect[1], 270 + 4);
  EXPECT_EQ(it.textRect[2], 391 + 19);
  EXPECT_EQ(it.textRect[3], 274 + 19);
  EXPECT_EQ(label_state::type(it.state), kLabelTypeBuilding);
  EXPECT_EQ(it.anchorHeight, 10);
  // The same POI again keeps one label; one behind the camera, or with no style, is refused.
  EXPECT_EQ(Add(1101, 400, 300, u"AB"), 0);
  EXPECT_EQ(Add(1101, 100, 300, u"AB", -1), kLabelNoFrame);
  EXPECT_EQ(Add(9999, 100, 300, u"AB"), kLabelNoFrame);
  EXPECT_EQ(set.buildingCount, 1);
}

TEST_F(BuildingLabels, OverlapsRowLimitAndTextLength) {
  ASSERT_EQ(Add(2000, 400, 300, u"AB"), 0);
  // A new label of lower class value displaces the earlier one of higher value.
  ASSERT_EQ(Add(1000, 405, 300, u"CD"), 0);
  ASSERT_EQ(set.buildingCount, 2);
  EXPECT_EQ(label_state::visible(set.building[0].state), 0u);
  EXPECT_EQ(set.building[0].look & (1u << 24), 0u);  // the mark is cleared again
  // One of higher class value gives way to the visible one.
  EXPECT_EQ(Add(3000, 410, 300, u"EF"), kLabelNoFrame);
  EXPECT_EQ(set.buildingCount, 2);
  // With a positive row limit, labels above the limit row are not placed.
  set.rowLimit = 200;
  EXPECT_EQ(Add(1101, 100, 150, u"GH"), kLabelNoFrame);
  EXPECT_EQ(Add(1101, 100, 250, u"GH"), 0);
  set.rowLimit = 0;
  // Names: 19 characters at most; a limit L below 20 keeps L - 1 characters and "..".
  set.displayFlags = 20u << 24;
  ASSERT_EQ(Add(1102, 600, 100, u"ABCDEFGHIJKLMNOPQRSTUVWXY"), 0);
  EXPECT_EQ(std::u16string(set.building[set.buildingCount - 1].text), u"ABCDEFGHIJKLMNOPQRS");
  set.displayFlags = 5u << 24;
  ASSERT_EQ(Add(1103, 600, 400, u"ABCDEFG"), 0);
  EXPECT_EQ(std::u16string(set.building[set.buildingCount - 1].text), u"ABCD..");
}

TEST_F(BuildingLabels, RefreshPlacesAgainDropsAndReleasesFrameTextures) {
  ASSERT_EQ(Add(1101, 200, 300, u"AB"), 0);
  ASSERT_EQ(Add(1102, 600, 300, u"AB"), 0);
  set.frameTextures = {0, 0, 0, 44};
  set.building[0].state = (set.building[0].state & ~label_state::kVisibleMask) | label_state::kDrawn;
  // The label pass refreshes them: only labels drawn before are placed again;
  // one only collected is dropped.
  tmq_tile_RunLabelPass(&set, &view);
  ASSERT_EQ(set.buildingCount, 1);
  EXPECT_EQ(set.building[0].code, 1101);
  EXPECT_TRUE(fake.released.empty());  // its frame is still in use
  // A smaller row scale shrinks the frame at the next refresh.
  fake.scale = 0.5f;
  tmq_tile_label_RefreshBuildingLabels(&set, &view);
  ASSERT_EQ(set.buildingCount, 1);
  EXPECT_EQ(set.building[0].textRect[2] - set.building[0].textRect[0] + 1, 10);
  // A flat view drops every label, and the frame texture with them.
  view.flags = 0;
  tmq_tile_label_RefreshBuildingLabels(&set, &view);
  EXPECT_EQ(set.buildingCount, 0);
  EXPECT_EQ(fake.released, std::vector<uint32_t>{44});
  EXPECT_EQ(set.frameTextures[3], 0u);
}

TEST_F(BuildingLabels, ReleasingTheSetReleasesTheFrameTexturesToo) {
  ASSERT_EQ(Add(1101, 200, 300, u"AB"), 0);
  set.building[0].texName = 7;
  set.frameTextures = {0, 0, 0, 44};
  set.frameTextureSizes = {0, 0, 0, 0x123450u};
  EXPECT_EQ(tmq_tile_label_ReleaseAll(&set), 0);
  EXPECT_EQ(fake.released, (std::vector<uint32_t>{7, 44}));
  EXPECT_EQ(set.frameTextures[3], 0u);
  EXPECT_EQ(set.frameTextureSizes[3], 0u);
  EXPECT_EQ(set.buildingCount, 0);
}

}  // namespace
