// The label lists' shield callbacks as the label engine's shield hooks: road
// numbers of the G and S series take the shield sets' size and are drawn from
// their caps and glyphs; any other number keeps the engine's plain plate.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dyna_fixture.h"
#include "tile/dyna/shield_hooks.h"
#include "tile/label/label_engine.h"

namespace {

using dyna_fixture::Rig;

struct Icon {
  int32_t x, y, image;
};
std::vector<Icon> g_icons;
int RecordIcon(void*, int32_t x, int32_t y, const char16_t*, int32_t, int32_t image, int) {
  g_icons.push_back({x, y, image});
  return 0;
}

TEST(DynaShieldHooks, InstalledInTheLabelEngineTheyMeasureAndDrawRoadNumbers) {
  Rig rig;
  rig.ShieldSets();
  auto e = std::make_unique<TmqLabelEngine>();
  ASSERT_EQ(tmq_tile_LabelEngineInit(e.get(), rig.r.get()), 0);
  tmq_tile_InstallShieldCallbacks(e.get());
  ASSERT_NE(e->shieldSizeHook, nullptr);
  ASSERT_NE(e->shieldDrawHook, nullptr);
  int w = 0, h = 0;
  // G107 on a road of kind 51: caps 4 + four glyphs of 10 + 4, 16 high.
  e->shieldSizeHook(e.get(), 10000, 151, u"G107", 4, &w, &h);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 16);
  // Numbers outside the G and S series (Hong Kong's route numbers) keep the plain plate.
  e->shieldSizeHook(e.get(), 10000, 151, u"9", 1, &w, &h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 18);
  // Drawn centred at (100, 50): left cap, the glyphs left to right, right cap.
  g_icons.clear();
  rig.d().draw.iconRequest = RecordIcon;
  ASSERT_EQ(e->shieldDrawHook(e.get(), 151, u"G107", 4, 100, 50, 1), 0);
  ASSERT_EQ(g_icons.size(), 6u);
  const int32_t xs[6] = {76, 80, 90, 100, 110, 120};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(g_icons[i].x, xs[i]) << i;
    EXPECT_EQ(g_icons[i].y, 42) << i;
  }
  g_icons.clear();
  EXPECT_EQ(e->shieldDrawHook(e.get(), 151, u"9", 1, 100, 50, 1), -1);
  EXPECT_TRUE(g_icons.empty());
  // Without a renderer the engine's own size stands.
  auto bare = std::make_unique<TmqLabelEngine>();
  ASSERT_EQ(tmq_tile_LabelEngineInit(bare.get(), nullptr), 0);
  tmq_tile_InstallShieldCallbacks(bare.get());
  bare->shieldSizeHook(bare.get(), 10000, 151, u"G107", 4, &w, &h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 18);
  EXPECT_EQ(bare->shieldDrawHook(bare.get(), 151, u"G107", 4, 0, 0, 1), -1);
}

}  // namespace
