// The traffic module hands its settings to the map's traffic layer and its
// state word's switches to the layer and to route planning: at start-up, and
// whenever the host changes them.
#include <gtest/gtest.h>

#include <memory>

#include "guide/traffic/traffic_module.h"
#include "rp/module/route_traffic.h"
#include "tile/draw/draw_settings.h"
#include "tile/traffic/traffic_layer.h"

namespace {

class TrafficHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer_ = std::make_unique<TmqTileRenderer>();
    ASSERT_EQ(tmq_tile_InitMapDrawing(renderer_.get()), 0);
    ASSERT_EQ(tmq_tile_InstallTrafficLayer(renderer_.get()), 0);
    tmq_hc_rp_SetTrafficRouting(true);
    tmq_tile_ShowTrafficLayer(false);
    ASSERT_EQ(tmq_hc_gd_Init(), 0);
  }
  void TearDown() override {
    tmq_hc_gd_Shutdown();
    tmq_hc_rp_SetTrafficRouting(false);
    tmq_tile_ShowTrafficLayer(true);
    tmq_tile_FreeMapDrawing(renderer_.get());
  }
  std::unique_ptr<TmqTileRenderer> renderer_;
};

}  // namespace

TEST_F(TrafficHandOver, StartUpHandsTheDefaults) {
  const TmqTrafficSettings* r = tmq_tile_TrafficLayerSettings();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->levelOffset, 1);  // renderer value A
  EXPECT_EQ(r->MaxLevel(), 19u);  // value B
  EXPECT_FALSE(r->NoClassTable());
  EXPECT_EQ(r->Hidden(), 0u);
  // The start-up state word draws traffic and leaves route planning alone.
  EXPECT_TRUE(tmq_tile_TrafficLayerShown());
  EXPECT_FALSE(tmq_hc_rp_TrafficRouting());
  EXPECT_EQ(tmq_tile_DrawSettings(renderer_.get()).traffic, tmq_tile_TrafficLayerContext());
}

TEST_F(TrafficHandOver, ChangedSettingsReachTheLayer) {
  TmqGuideTrafficSettings s{};
  ASSERT_EQ(tmq_hc_gd_GetTrafficSettings(&s), 0);
  s.word = (s.word & ~0x3FFFFFEu) | (3u << 1) | (12u << 7) | (1u << 16) | (0x1FEu << 17);
  ASSERT_EQ(tmq_hc_gd_SetTrafficSettings(&s), 0);
  const TmqTrafficSettings* r = tmq_tile_TrafficLayerSettings();
  EXPECT_EQ(r->levelOffset, 3);
  EXPECT_EQ(r->MaxLevel(), 12u);
  EXPECT_TRUE(r->NoClassTable());
  EXPECT_TRUE(r->IsHidden(4));   // jams hidden
  EXPECT_FALSE(r->IsHidden(0));  // free flow shown
}

TEST_F(TrafficHandOver, TheStateWordSwitchesDrawingAndRouting) {
  const struct {
    uint32_t word;
    bool shown, routing;
  } cases[] = {
      {kTsDrawOn, true, false},
      {kTsDrawOn | kTsDrawOff, false, false},  // the off switch wins
      {0, false, false},
      {kTsDrawOn | kTsPlanner, true, true},
      {kTsPlanner, false, true},
      {kTsDrawOn, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    ASSERT_EQ(tmq_hc_gd_SetStateWord(&c.word), 0);
    EXPECT_EQ(tmq_tile_TrafficLayerShown(), c.shown);
    EXPECT_EQ(tmq_hc_rp_TrafficRouting(), c.routing);
  }
}
