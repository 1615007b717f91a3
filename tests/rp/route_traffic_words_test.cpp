// The planner's costs of the traffic provider's link levels: a jammed link
// costs many times a free one, a slow one more than a free one, and a link it
// reports closed is refused under the avoid option.
#include <gtest/gtest.h>

#include "rp/module/route_traffic.h"
#include "rp/search/costs.h"
#include "rp/search/search_run.h"
#include "tile/traffic/traffic_source.h"
#include "platform/config.h"
#include "platform/traffic_link.h"

TEST(RouteTrafficWords, JamsCostMoreThanSlowAndSlowMoreThanFree) {
  for (int32_t cls = 0; cls <= 6; ++cls) {
    SCOPED_TRACE(cls);
    const int32_t speed = tmq_rp_ClassSpeed(cls);
    // The levels sit at indexes 1 to 4, the numbers the lookups below pass; index 0 holds a zero
    // word that none of them asks for.
    uint32_t words[5] = {0, tmq_traffic_LevelWord(kTrafficLevelFree, cls, speed),
                         tmq_traffic_LevelWord(kTrafficLevelSlow, cls, speed),
                         tmq_traffic_LevelWord(kTrafficLevelJam, cls, speed),
                         tmq_traffic_LevelWord(kTrafficLevelClosed, cls, speed)};
    const TmqRpTrafficWords t{words, 5};
    const int32_t free = tmq_rp_TrafficFactor(cls, 1, t), slow = tmq_rp_TrafficFactor(cls, 2, t),
                  jam = tmq_rp_TrafficFactor(cls, 3, t);
    // Free costs at most 128 and a jam at least 8 * 128 = 1024, so in every class a jam weighs
    // eight times a free link or more.
    EXPECT_LE(free, 128);
    EXPECT_GT(slow, free);
    EXPECT_GE(jam, 8 * 128);
    // A jam is expensive but still passable; of these two words only the closed one bars the link.
    EXPECT_TRUE(tmq_rp_TrafficOpen(tmq_rp_TrafficWord(t, 3)));
    EXPECT_FALSE(tmq_rp_TrafficOpen(tmq_rp_TrafficWord(t, 4)));
  }
}

// Either the switch or a config value of "1" is enough to turn traffic routing on; with the switch
// off, "0" and an absent value both leave it off.
TEST(RouteTrafficWords, TrafficRoutingFollowsItsSwitchAndTheRunsSetting) {
  tmq_hc_rp_SetTrafficRouting(false);
  plat::set_config_value("config.traffic_route", nullptr);
  EXPECT_FALSE(tmq_hc_rp_TrafficRouting());
  tmq_hc_rp_SetTrafficRouting(true);
  EXPECT_TRUE(tmq_hc_rp_TrafficRouting());
  tmq_hc_rp_SetTrafficRouting(false);
  plat::set_config_value("config.traffic_route", "1");
  EXPECT_TRUE(tmq_hc_rp_TrafficRouting());
  plat::set_config_value("config.traffic_route", "0");
  EXPECT_FALSE(tmq_hc_rp_TrafficRouting());
  // The config value outlives this test, so it is cleared for those that run after it.
  plat::set_config_value("config.traffic_route", nullptr);
}

TEST(RouteTrafficWords, NoProviderGivesTheSearchNoWords) {
  tmq_traffic_ConfigureSource("unix:/nonexistent/traffic.sock", 100, 1000, 0);
  // The outputs start at values the fetch must overwrite, so one left untouched fails the checks;
  // the fake pointer is only compared, never read through.
  const uint32_t* words = reinterpret_cast<const uint32_t*>(1);
  int32_t count = -1, success = -1;
  tmq_hc_rp_FetchTrafficWords(nullptr, 3907599, &words, &count, &success);
  EXPECT_EQ(words, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(success, 0);
  tmq_traffic_ConfigureSource("", 150, 4000, 3000);
}
