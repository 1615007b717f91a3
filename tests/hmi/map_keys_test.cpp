// The map pages' zoom keys and wheel: while a map page is on top, Page Up and
// the keypad's plus zoom in, Page Down and minus zoom out, and each wheel notch
// is one step (a part-notch still one, a fast spin at most ten); on another
// page, or without one, the messages go on to the page.
#include "hmi/pages/map_pages/map_keys.h"

#include <gtest/gtest.h>

#include "core/startup/links.h"
#include "platform/message.h"
#include "ui/shared/shared_widgets.h"

namespace {

int g_in = 0, g_out = 0;
const char* g_top = nullptr;

class MapKeys : public testing::Test {
 protected:
  void SetUp() override {
    g_in = g_out = 0;
    g_top = "A1";
    tmq_ui_SetSharedServices(nullptr);
    // Zooming in steps the scale down, to the more detailed levels.
    tmq_ui_SharedServices()->mapScaleDown = [] { ++g_in; };
    tmq_ui_SharedServices()->mapScaleUp = [] { ++g_out; };
    tmq_ui_SharedServices()->mapScaleLevel = [] { return 5; };
    tmq_sys_StartupLinks()->topPageName = [] { return g_top; };
  }
  void TearDown() override {
    tmq_sys_ResetStartupLinks();
    tmq_ui_SetSharedServices(nullptr);
  }
  static intptr_t wheel(int delta) {
    const uintptr_t w = static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
    return tmq_hmi_MapPageMessage(nullptr, 0, plat::WM_MOUSEWHEEL, w, 0);
  }
  static intptr_t key(uintptr_t vk) { return tmq_hmi_MapPageMessage(nullptr, 0, plat::WM_KEYDOWN, vk, 0); }
};

TEST_F(MapKeys, EachZoomKeyIsOneStepAndOtherKeysGoOn) {
  const struct {
    uintptr_t vk;
    int in, out;
  } cases[] = {{plat::VK_PRIOR, 1, 0}, {plat::VK_ADD, 1, 0},    {plat::VK_NEXT, 0, 1},
               {plat::VK_SUBTRACT, 0, 1}, {plat::VK_ESCAPE, 0, 0}, {plat::VK_UP, 0, 0}, {'A', 0, 0}};
  for (const auto& c : cases) {
    g_in = g_out = 0;
    EXPECT_EQ(key(c.vk), c.in + c.out) << "key " << c.vk;
    EXPECT_EQ(g_in, c.in) << "key " << c.vk;
    EXPECT_EQ(g_out, c.out) << "key " << c.vk;
    EXPECT_EQ(tmq_hmi_MapZoomKey(c.vk), c.in - c.out);
  }
}

TEST_F(MapKeys, EachWheelNotchIsOneStep) {
  const struct {
    int delta, in, out;
  } cases[] = {{120, 1, 0}, {240, 2, 0}, {-120, 0, 1}, {-360, 0, 3}, {30, 1, 0}, {-1, 0, 1}, {120 * 50, 10, 0}};
  for (const auto& c : cases) {
    g_in = g_out = 0;
    EXPECT_EQ(wheel(c.delta), 1) << c.delta;
    EXPECT_EQ(g_in, c.in) << c.delta;
    EXPECT_EQ(g_out, c.out) << c.delta;
  }
  EXPECT_EQ(wheel(0), 0);
}

TEST_F(MapKeys, OnlyTheMapPagesZoom) {
  for (const char* page : {"B1", "B5", "A2"}) {
    g_top = page;
    g_in = 0;
    EXPECT_EQ(key(plat::VK_PRIOR), 1) << page;
    EXPECT_EQ(g_in, 1) << page;
  }
  for (const char* page : {"M", "S1", "W", static_cast<const char*>(nullptr)}) {
    g_top = page;
    g_in = g_out = 0;
    EXPECT_EQ(key(plat::VK_PRIOR), 0);
    EXPECT_EQ(wheel(-120), 0);
    EXPECT_EQ(g_in + g_out, 0);
  }
  g_top = "A1";
  EXPECT_EQ(tmq_hmi_MapPageMessage(nullptr, 0, plat::WM_KEYUP, plat::VK_PRIOR, 0), 0) << "a key-up is the page's";
}

}  // namespace
