// Rules of the 2-D map drawing that need no data set: scale bands and zoom masks,
// scale steps, window class lists, arrows along a polyline, tick marks, the fixed
// road depth, near-edge clipping, record sizes and the world scale.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tile/draw/draw.h"
#include "tile/style/style_tables.h"
#include "tile/test_window.h"
#include "tile/view/pens.h"

namespace {

// Pairs a scale with the index of the mask bit that must stand for it; the tests turn the index
// into a mask with 1u << bit.
struct BandCase {
  int32_t scale;
  int bit;
};

TEST(DrawFilters, ScaleBandBoundsAreInclusive) {
  // A band's upper bound belongs to that band: 200 still gives bit 0 and 201 gives bit 1. Bit 31
  // takes what the other bands do not cover, both above 1000000000 and below zero.
  const BandCase cases[] = {{0, 0},       {200, 0},        {201, 1},        {1194, 2},     {1195, 3},
                            {10000, 5},   {50000, 9},      {50001, 10},     {1000000000, 30},
                            {1000000001, 31}, {-5, 31}};
  for (const auto& c : cases) {
    // The single-bit mask and its complement together show that this one bit decides the result
    // and no other bit has a say.
    EXPECT_EQ(tmq_tile_IsInScaleBand(1u << c.bit, c.scale), 1) << c.scale;
    EXPECT_EQ(tmq_tile_IsInScaleBand(~(1u << c.bit), c.scale), 0) << c.scale;
  }
}

TEST(DrawFilters, ZoomBandOfTrafficScales) {
  EXPECT_EQ(tmq_tile_ScaleToZoomBand(100), 0);
  EXPECT_EQ(tmq_tile_ScaleToZoomBand(200), 0);
  EXPECT_EQ(tmq_tile_ScaleToZoomBand(1194), 2);
  EXPECT_EQ(tmq_tile_ScaleToZoomBand(1195), 3);
  EXPECT_EQ(tmq_tile_ScaleToZoomBand(700000000), 22);
}

// Without a data set the engine reports the round-band variant: the mask bit of
// the scale's round band, whatever the class.
TEST(DrawFilters, RoundBandRoadMasks) {
  const BandCase cases[] = {{1000, 1}, {2500, 1}, {2501, 2}, {10000, 3}, {50000, 5}, {50000001, 15}};
  for (const auto& c : cases) {
    // Road masks are 16 bits wide, so bit 15 is the highest band. The complement below is computed
    // in 32 bits and has to be narrowed.
    EXPECT_NE(tmq_tile_IsVisibleAtZoom(static_cast<uint16_t>(1u << c.bit), c.scale, 86), 0) << c.scale;
    EXPECT_EQ(tmq_tile_IsVisibleAtZoom(static_cast<uint16_t>(~(1u << c.bit)), c.scale, 20), 0) << c.scale;
  }
}

TEST(DrawFilters, WindowClassListsBySuffix) {
  TmqTileRenderer r;
  ASSERT_EQ(tmq_tile_InitMapDrawing(&r), 0);
  const int32_t list[] = {5, 7};
  EXPECT_EQ(tmq_tile_CheckWindowClassList(&r, 1205, 1), -1);
  // The sign of the count picks the list's meaning and its magnitude is the length. With -2 only
  // listed suffixes pass: 1205 ends in 5 and gives 1, 1206 gives 0. With +2 the list excludes:
  // 1207 gives 0, 1208 gives 1.
  r.mapDraw->classLists[1] = {-2, list};
  EXPECT_EQ(tmq_tile_CheckWindowClassList(&r, 1205, 1), 1);
  EXPECT_EQ(tmq_tile_CheckWindowClassList(&r, 1206, 1), 0);
  r.mapDraw->classLists[1] = {2, list};
  EXPECT_EQ(tmq_tile_CheckWindowClassList(&r, 1207, 1), 0);
  EXPECT_EQ(tmq_tile_CheckWindowClassList(&r, 1208, 1), 1);
  const int32_t hidden[] = {102};
  r.mapDraw->hiddenClasses = hidden;
  r.mapDraw->hiddenClassCount = 1;
  EXPECT_EQ(tmq_tile_IsClassShown(&r, 1, 102), 0);
  EXPECT_EQ(tmq_tile_IsClassShown(&r, 1, 101), 1);
  r.mapDraw->layerFlags |= kLayerHideRoads;
  EXPECT_EQ(tmq_tile_IsClassShown(&r, 5, 20), 0);
  r.mapDraw->layerFlags = 2;
  EXPECT_EQ(tmq_tile_IsPointClassShown(&r, 1101), 0);
  tmq_tile_FreeMapDrawing(&r);
}

TEST(DrawPreparation, ScaleStepsExactAndNearest) {
  TmqTileRenderer r;
  int32_t steps[] = {1000, 3000};
  r.scaleSteps2d = steps;
  r.scaleSteps2dCount = 2;
  EXPECT_EQ(tmq_tile_FindScaleStep(&r, 1000, 0), 0);
  // Without an equal step the answer is index 1 for 1001 as well as 9000, although 1001 is far
  // closer to step 0.
  EXPECT_EQ(tmq_tile_FindScaleStep(&r, 1001, 0), 1);
  EXPECT_EQ(tmq_tile_FindScaleStep(&r, 9000, 0), 1);
  // 1999 is 999 from the first step and 1001 from the second. 2000 is 1000 from both, and the tie
  // goes to the later step.
  EXPECT_EQ(tmq_tile_FindNearestScaleStep(&r, 1999, 0), 0);
  EXPECT_EQ(tmq_tile_FindNearestScaleStep(&r, 2000, 0), 1);
  r.scaleSteps2dCount = 0;
  EXPECT_EQ(tmq_tile_FindScaleStep(&r, 1000, 0), -1);
}

// A road drawn in depth mode takes farDepth - focalLength + bias as its depth:
// below -32000 it must clamp, not wrap to a positive 16-bit value.
TEST(DrawLayers, FixedRoadDepthClampsBeforeNarrowing) {
  TmqTileView v;
  v.focalLength = 40000;
  v.farDepth = 0;
  // Narrowed to 16 bits first, a depth near -40000 would wrap to about 25500, which is why the
  // clamp must come before the cast.
  EXPECT_EQ(tmq_tile_FixedRoadDepth(&v, 0), -32000);
  v.focalLength = 70000;  // the difference truncated to 16 bits would be positive
  EXPECT_EQ(tmq_tile_FixedRoadDepth(&v, 10), -32000);
  v.focalLength = 5;
  // Unclamped results are one less than the plain sum: 0 - 5 + 0 - 1 = -6, and below 100 - 0 + 11
  // - 1 = 110.
  EXPECT_EQ(tmq_tile_FixedRoadDepth(&v, 0), -6);
  v.focalLength = 0;
  v.farDepth = 100;
  EXPECT_EQ(tmq_tile_FixedRoadDepth(&v, 11), 110);
}

struct Arrow {
  int32_t x, y;
};
// RecordArrow is a plain function pointer and cannot capture the fixture, so it reaches the
// current test's vector through this global. It is null outside a running test.
std::vector<Arrow>* g_arrows = nullptr;
int RecordArrow(void*, int32_t x, int32_t y, int32_t, int32_t, int32_t, int32_t, int32_t) {
  g_arrows->push_back({x, y});
  return 0;  // handled by the host
}

class ArrowWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = std::make_unique<TestWindow>(2, 400, 100, 0);
    ASSERT_EQ(tmq_tile_BuildPenTables(t_->renderer()), 0);
    g_arrows = &arrows_;
  }
  void TearDown() override { g_arrows = nullptr; }
  // Points are flat x, y pairs, hence the halved count. Clearing first lets one test walk several
  // lines without mixing their arrows.
  int Walk(std::vector<int32_t> pts, int32_t size, int32_t length, int32_t spacing, int32_t first) {
    arrows_.clear();
    return tmq_tile_DrawArrowsAlongPolyline(t_->renderer(), 0, pts.data(), static_cast<int32_t>(pts.size() / 2),
                                            size, length, spacing, first, 0, RecordArrow);
  }
  std::unique_ptr<TestWindow> t_;
  std::vector<Arrow> arrows_;
};

TEST_F(ArrowWalkTest, EvenSpacingFromTheFirstOffset) {
  EXPECT_EQ(Walk({0, 10, 300, 10}, 4, 8, 100, 50), 0);
  // Arrows fall at 50, 150 and 250; the next, at 350, would lie past the end at 300.
  ASSERT_EQ(arrows_.size(), 3u);
  EXPECT_EQ(arrows_[0].x, 50);
  EXPECT_EQ(arrows_[1].x, 150);
  EXPECT_EQ(arrows_[2].x, 250);
  // The spacing is at least twice the arrow length.
  EXPECT_EQ(Walk({0, 10, 300, 10}, 4, 40, 50, 0), 0);
  // The requested 50 is raised to 2 * 40 = 80, giving 0, 80, 160 and 240.
  ASSERT_EQ(arrows_.size(), 4u);
  EXPECT_EQ(arrows_[1].x, 80);
}

TEST_F(ArrowWalkTest, DiagonalPlacementAndShortSteps) {
  EXPECT_EQ(Walk({0, 0, 30, 10}, 4, 8, 100, 20), 0);
  ASSERT_EQ(arrows_.size(), 1u);
  // The offset of 20 lands halfway, which fits a length taken as 30 + 10 = 40 rather than the
  // Euclidean 31.6.
  EXPECT_EQ(arrows_[0].x, 15);
  EXPECT_EQ(arrows_[0].y, 5);
  EXPECT_EQ(Walk({0, 0, 2, 2, 4, 4, 6, 6, 8, 8}, 4, 8, 1, 0), 0);
  EXPECT_TRUE(arrows_.empty());
}

// A spacing and length of 0 would never advance along the line: refused.
TEST_F(ArrowWalkTest, ZeroSpacingIsRefused) {
  EXPECT_EQ(Walk({0, 10, 300, 10}, 0, 0, 0, 0), -1);
  EXPECT_TRUE(arrows_.empty());
  EXPECT_EQ(Walk({0, 10, 300, 10}, 0, 0, -5, 0), -1);
}

// A tick pattern whose spacing is 0 (from a style file) would divide by zero.
TEST(DrawTicks, ZeroSpacingDrawsNothing) {
  TestWindow t(2, 100, 100, 0);
  ASSERT_EQ(tmq_tile_BuildPenTables(t.renderer()), 0);
  TmqTileView v;
  t.win().view = &v;
  const int32_t line[] = {10, 50, 0, 90, 50, 0};
  TmqTickPattern pattern;
  pattern.tickSpacing = 0;
  pattern.tickWidth = 1;
  EXPECT_EQ(tmq_tile_DrawTickMarks(t.renderer(), &v, 0, line, 2, &pattern, 6), -1);
  EXPECT_EQ(t.Get(50, 50), 0u);
  pattern.tickSpacing = 20;
  auto style = std::make_unique<TmqStyleTables>();
  style->newFormat = true;
  style->dayColours[3] = 0xFFFFFFFFu;
  pattern.patternColour = 3;
  t.renderer()->style = style.get();
  EXPECT_EQ(tmq_tile_DrawTickMarks(t.renderer(), &v, 0, line, 2, &pattern, 6), 0);
  int marked = 0;
  // x = 50 is two spacings of 20 from the line's start at x = 10. Any lit pixel in the column is
  // enough, so the tick's exact length is left open.
  for (int y = 45; y <= 55; ++y) marked += t.Get(50, y) != 0 ? 1 : 0;
  EXPECT_GT(marked, 0) << "a tick crosses the line at its middle";
  EXPECT_TRUE(t.GuardIntact());
}

TEST(DrawClipping, FlatViewsGiveNoRuns) {
  TmqTileView v;
  const int32_t pts[] = {0, 0, 100, 100};
  int32_t out[12];
  int16_t lengths[4];
  // Starts non-zero so that the final 0 proves the function wrote it.
  int16_t runs = 4;
  EXPECT_EQ(tmq_tile_ClipPolylineNear(&v, nullptr, pts, 2, 1, out, lengths, &runs), 0);
  EXPECT_EQ(runs, 0);
}

TEST(DrawRecords, RecordSizesByLayerAndKind) {
  uint8_t rec[32] = {};
  rec[0] = 5;
  EXPECT_EQ(tmq_tile_RecordSizeHook(0, 1, rec), 32);
  rec[2] = 1;
  EXPECT_EQ(tmq_tile_RecordSizeHook(0, 1, rec), 40);
  // Read as a little-endian word these bytes are 0x3000.
  uint8_t band[4] = {0, 0x30, 0, 0};  // bits 12-19 = 3
  EXPECT_EQ(tmq_tile_RecordSizeHook(22, 18, band), 12);
  EXPECT_EQ(tmq_tile_RecordSizeHook(22, 7, band), 16);
  EXPECT_EQ(tmq_tile_RecordSizeHook(2, 5, rec), 24);
  // An unknown layer and kind, like a null record, yields size 0.
  EXPECT_EQ(tmq_tile_RecordSizeHook(9, 5, rec), 0);
  EXPECT_EQ(tmq_tile_RecordSizeHook(0, 1, nullptr), 0);
}

TEST(DrawFrame, WorldScaleForWidth) {
  EXPECT_EQ(tmq_tile_WorldScaleForWidth(800), 200375089);
  EXPECT_EQ(tmq_tile_WorldScaleForWidth(0), 0);
}

}  // namespace
