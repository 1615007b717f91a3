// The settings pages as the engine joins them: a day/night mode the driver
// fixes stops the map view's automatic timer.
#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
