// Display parameters, feature scales and render options of the map module: records
// read back change nothing, list contents are noticed through their CRC-32, and the
// module keeps copies of every list and of render option 3's value, so a caller's
// record may go away right after the call.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "map_rig.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"

namespace {

class MapDisplayParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig_.Create(320, 240, 2);
    rig_.Attach();
    s_ = rig_.state;
    tmq_hc_map_SetRedrawStage(s_, 0);
  }
  void TearDown() override {
    rig_.Release();
  }
  MapRig rig_;
  std::unique_ptr<TmqTileRenderer>& renderer_ = rig_.renderer;
  std::unique_ptr<TmqCore>& core_ = rig_.core;
  TmqHcMapState* s_ = nullptr;
};

TEST_F(MapDisplayParamsTest, RenderOptionThreeKeepsACopyOfTheCallersValue) {
  auto record = std::make_unique<int32_t[]>(2);
  record[0] = 0x1A5;
  record[1] = 777;
  ASSERT_EQ(tmq_hc_map_SetRenderOption(3, record.get()), 0);
  record[1] = -1;
  record.reset();  // the caller's record is gone
  ASSERT_NE(tmq_hc_map_RenderOptionValue(), nullptr);
  EXPECT_EQ(*tmq_hc_map_RenderOptionValue(), 777);
  EXPECT_EQ(tmq_hc_map_RenderOptionWord() & 0x1FFu, 0x1A5u);

  const int32_t two[2] = {0xABCDE, 5};
  ASSERT_EQ(tmq_hc_map_SetRenderOption(2, two), 0);
  int32_t back[2] = {};
  ASSERT_EQ(tmq_hc_map_GetRenderOption(2, back), 0);
  EXPECT_EQ(back[0], 0xABCDE);
  EXPECT_EQ(back[1], 5);
  EXPECT_EQ(tmq_hc_map_RenderOptionWord() & 0x1FFu, 0x1A5u);  // type 2 leaves type 3's bits
  EXPECT_EQ(tmq_hc_map_GetRenderOption(3, back), -1);
  EXPECT_EQ(tmq_hc_map_GetRenderOption(1, back), -1);
  EXPECT_EQ(tmq_hc_map_SetRenderOption(4, two), -1);
  EXPECT_EQ(tmq_hc_map_SetRenderOption(3, nullptr), kMapBadArgument);
}

TEST_F(MapDisplayParamsTest, DisplayListsAreCopiedAndTheirContentIsCompared) {
  TmqHcMapDisplayParams d{};
  ASSERT_EQ(tmq_hc_map_GetDisplayParams(&d), 0);
  auto l1 = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{11, 12, 13});
  auto l2 = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{21, 22});
  auto l3 = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{31, 32, 33, 34});
  auto l4 = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>(kList4Count, 4));
  auto l5 = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{51, 52, 53, 54});
  d.list1 = l1->data();
  d.list2 = l2->data();
  d.list3 = l3->data();
  d.list4 = l4->data();
  d.list5 = l5->data();
  d.counts = 3u | (2u << 16);
  d.switchesD = (d.switchesD & 0x3FFFFu) | (4u << 18);
  d.counts45 = kList4Count | (3u << 16) | (2u << 24);
  ASSERT_EQ(tmq_hc_map_SetDisplayParams(&d), 0);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 1);
  const uint32_t digest = tmq_hc_map_DisplayListsDigest(&d);
  l1.reset();
  l2.reset();
  l3.reset();
  l4.reset();
  l5.reset();  // the caller's lists are gone: the renderer still reads the module's copies
  ASSERT_EQ(renderer_->classPriorityCount, 4);
  EXPECT_EQ(renderer_->classPriority[3], 34);
  EXPECT_EQ(renderer_->engineClassPriority[1], 22);

  // The record read back is the one in force: setting it changes nothing.
  TmqHcMapDisplayParams back{};
  ASSERT_EQ(tmq_hc_map_GetDisplayParams(&back), 0);
  EXPECT_EQ(tmq_hc_map_DisplayListsDigest(&back), digest);
  ASSERT_EQ(back.list5[3], 54);
  tmq_hc_map_SetRedrawStage(s_, 0);
  ASSERT_EQ(tmq_hc_map_SetDisplayParams(&back), 0);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 0);

  // Only a list's content changes (same reference and count): noticed by the CRC-32.
  std::vector<int32_t> l3b = {31, 32, 33, 35};
  back.list3 = l3b.data();
  ASSERT_EQ(tmq_hc_map_SetDisplayParams(&back), 0);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 1);
  tmq_hc_map_SetRedrawStage(s_, 0);
  l3b[3] = 36;
  ASSERT_EQ(tmq_hc_map_SetDisplayParams(&back), 0);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 1);
  EXPECT_EQ(renderer_->classPriority[3], 36);
  EXPECT_EQ(tmq_hc_map_SetDisplayParams(nullptr), kMapBadArgument);
}

TEST_F(MapDisplayParamsTest, SnapshotPathIsRefusedForThreeDViewKinds) {
  const struct {
    int viewKind;
    bool kept;
  } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
  for (const auto& c : cases) {
    tmq_hc_map_SetViewKind(c.viewKind);
    TmqHcMapDisplayParams d{};
    ASSERT_EQ(tmq_hc_map_GetDisplayParams(&d), 0);
    d.switchesD |= 1u << 14;
    ASSERT_EQ(tmq_hc_map_SetDisplayParams(&d), 0);
    EXPECT_EQ((s_->control & kCtlSnapshot) != 0, c.kept) << "view kind " << c.viewKind;
    EXPECT_EQ((d.switchesD & (1u << 14)) != 0, c.kept);
  }
}

TEST_F(MapDisplayParamsTest, FeatureScalesInPixelsAndClearedWithCountZero) {
  TmqHcMapFeatureScale items[2] = {{1, 12, 0}, {2, 36, 0}};
  ASSERT_EQ(tmq_hc_map_SetFeatureScales(items, 2), 0);
  EXPECT_EQ(items[0].pixels, 22);  // 12 points at 133 DPI
  EXPECT_EQ(items[1].pixels, 67);
  ASSERT_EQ(tmq_hc_map_SetFeatureScales(items, 0), 0);
  ASSERT_EQ(tmq_hc_map_SetFeatureScales(nullptr, 3), 0);
}

TEST_F(MapDisplayParamsTest, GlViewScaleNeedsAGlWindow) {
  EXPECT_EQ(tmq_hc_map_SetGlViewScale(0, 0, 2.0f, 2.0f, 1), -1);      // a software window
  EXPECT_EQ(tmq_hc_map_SetGlViewScale(0, 0, 2.0f, 2.0f, -1021), -1);  // the main window by its symbolic id
  EXPECT_EQ(tmq_hc_map_SetGlViewScale(0, 0, 2.0f, 2.0f, 9), -1);
  core_->flags = 0;
  EXPECT_EQ(tmq_hc_map_SetGlViewScale(0, 0, 2.0f, 2.0f, 1), -1);
}

}  // namespace
