// The settings pages as the engine joins them: a day/night mode the driver
// fixes stops the map view's automatic timer; the map move mode becomes the
// host's input flags (long press or drag on the map).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/context.h"
#include "core/startup.h"
#include "hmi/map_view/day_night.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/settings/settings_menu.h"

namespace {

std::vector<int> g_set, g_killed;

TEST(SettingsJoin, AFixedDayNightModeStopsTheAutomaticTimer) {
  TmqMapViewServices& mv = tmq_hmi_MapViewServices();
  const TmqMapViewServices saved = mv;
  g_set.clear();
  g_killed.clear();
  mv.setTimer = [](int id, int, void (*)()) { return g_set.push_back(id), 1; };
  mv.killTimer = [](int id) { return g_killed.push_back(id), 1; };
  mv.rawInput = nullptr;
  tmq_hmi_JoinSettingsPages();
  tmq_hmi_StartDayNightTimer();
  ASSERT_EQ(g_set, std::vector<int>{kHmiDayNightTimer});
  g_killed.clear();
  auto stop = tmq_hmi_SettingsMenuServices().stopDayNightTimer;
  ASSERT_NE(stop, nullptr);
  stop();
  EXPECT_EQ(g_killed, std::vector<int>{kHmiDayNightTimer});
  EXPECT_EQ(tmq_hmi_MapViewState().dayNightTimerStarted, 0);
  mv = saved;
}

TEST(SettingsJoin, TheMapMoveModeBecomesTheHostsInputFlags) {
  TmqContext* c = tmq_hc_GetContext();
  ASSERT_NE(c, nullptr);
  TmqHostApp* const saved = c->hostApp;
  auto* host = static_cast<TmqHostApp*>(std::calloc(1, sizeof(TmqHostApp)));
  host->input.flags = TMQ_IN_DEFAULT_FLAGS;
  host->input.longPressMs = 350;
  host->input.stepIncrement = 10;
  c->hostApp = host;
  tmq_hmi_JoinSettingsPages();
  auto set = tmq_hmi_SettingsMenuServices().setInputParameter;
  ASSERT_NE(set, nullptr);
  // Option 17 (long press to move): long presses and gestures, no strokes;
  // option 16 (drag): strokes, no long press.
  set(15);
  EXPECT_EQ(host->input.flags, 15u);
  EXPECT_NE(host->input.flags & TMQ_IN_LONG_PRESS, 0u);
  EXPECT_EQ(host->input.flags & TMQ_IN_STROKE, 0u);
  set(29);
  EXPECT_EQ(host->input.flags & TMQ_IN_LONG_PRESS, 0u);
  EXPECT_NE(host->input.flags & TMQ_IN_STROKE, 0u);
  EXPECT_EQ(host->input.longPressMs, 350) << "the other parameters stay";
  EXPECT_EQ(host->input.stepIncrement, 10);
  c->hostApp = nullptr;
  set(15);  // no host record: nothing to set, no crash
  c->hostApp = saved;
  std::free(host);
}

}  // namespace
