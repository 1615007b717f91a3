// Maneuver lists of route following on a route planned over a drawn map:
// the count (at once and step by step as the worker does it), the caller
// records with their maneuver codes, names and levels, the roads between two
// maneuvers, the next maneuvers from the vehicle and the refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base_api_roads.h"
#include "rp/follow/follow_state.h"
#include "rp/follow/maneuver_lists.h"
#include "rp/module/route_link_list.h"
#include "rp_module_fixture.h"

#ifdef NAVI_HAVE_MAPC
#include "../guide/guide_rig.h"

namespace {

using guide_test::GuideRig;

TmqRouteLinkList g_list;
const TmqRouteLinkList* rig_list() { return &g_list; }

struct Rig : GuideRig {
  rp_module_test::ModuleState rp;
  std::unique_ptr<TmqHcFollowState> state = std::make_unique<TmqHcFollowState>();
  Rig() : GuideRig(drawn::DrawnMap(guide_test::kDogLeg, guide_test::kDogLegRoads)) {
    matched.output.status = 0;  // on no road: the list counts from the route start
    tmq_hc_rp_SetFollowState(state.get());
  }
  ~Rig() {
    tmq_hc_rp_SetManeuverServices(nullptr);
    tmq_hc_rp_SetFollowState(nullptr);
  }
  bool start(const std::string& nodes) {
    if (!plan(nodes) || tmq_gd_Restart(&engine) != 0) return false;
    rp.state.planType = 1;  // the route-planning module holds a route
    g_list = TmqRouteLinkList{};
    if (tmq_hc_rp_DefaultLinkServices().buildList(store, &g_list) != 0) return false;
    TmqManeuverServices m = tmq_hc_rp_DefaultManeuverServices();
    m.linkList = rig_list;
    tmq_hc_rp_SetManeuverServices(&m);
    return true;
  }
};

uint32_t code(const TmqManeuverInfo& i) { return i.infoFlags & maneuver_info::kCodeMask; }

TEST(FollowManeuvers, CountedListHandsOutCodesNamesAndLevels) {
  Rig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.start("ae"));
  TmqManeuverInfo info{};
  // Before the list was counted every index is out of bounds.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(tmq_hc_rp_GetManeuverInfo(i, &info), 22) << i;
  ASSERT_EQ(tmq_hc_rp_GetManeuverCount(), 4);
  EXPECT_NE(g.state->moduleFlags & follow_flag::kFirstListComplete, 0u);
  EXPECT_EQ(tmq_hc_rp_GetManeuverCount(), 4);  // counted once

  ASSERT_EQ(tmq_hc_rp_GetManeuverInfo(0, &info), 0);
  EXPECT_EQ(code(info), kManeuverCodeStart);
  ASSERT_EQ(tmq_hc_rp_GetManeuverInfo(1, &info), 0);
  EXPECT_EQ(code(info), 3u + 2u);  // a right turn
  EXPECT_EQ(std::u16string(info.roadName), u"Side Street");
  EXPECT_NEAR(info.value1, 160, 3);
  EXPECT_NEAR(info.x, g.d.set.at('b').x, 20);
  // The display level of Side Street's link.
  const auto bd = g.link('b', 'd');
  int32_t level = 0, attribute = 0;
  ASSERT_EQ(tmq_hc_GetLinkLevel(bd.link, bd.cell, &level, &attribute), 0);
  EXPECT_GT(level, 0);
  EXPECT_EQ((info.infoFlags & maneuver_info::kDisplayLevelMask) >> maneuver_info::kDisplayLevelShift,
            static_cast<uint32_t>(level));
  EXPECT_EQ(info.infoFlags & maneuver_info::kBehind, 0u);
  ASSERT_EQ(tmq_hc_rp_GetManeuverInfo(2, &info), 0);
  EXPECT_EQ(code(info), 3u + 5u);  // a left turn
  EXPECT_EQ(std::u16string(info.roadName), u"Low Street");
  ASSERT_EQ(tmq_hc_rp_GetManeuverInfo(3, &info), 0);
  EXPECT_EQ(code(info), kManeuverCodeDestination);
  EXPECT_EQ(tmq_hc_rp_GetManeuverInfo(4, &info), 22);
  EXPECT_EQ(tmq_hc_rp_GetManeuverInfo(-1, &info), 22);
  EXPECT_EQ(tmq_hc_rp_GetManeuverInfo(1, nullptr), 22);
}

TEST(FollowManeuvers, RoadsRunFromOneManeuverToTheNext) {
  Rig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.start("ae"));
  ASSERT_EQ(tmq_hc_rp_GetManeuverCount(), 4);
  TmqManeuverRoad pairs[8] = {};
  int32_t n = 8;
  // The turn at b leaves onto Side Street, which runs to the turn at d: one road.
  ASSERT_EQ(tmq_hc_rp_GetManeuverRoads(1, pairs, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(pairs[0].roadId, g.d.road(u"Side Street"));
  n = 8;
  ASSERT_EQ(tmq_hc_rp_GetManeuverRoads(2, pairs, &n), 0);
  ASSERT_GE(n, 1);
  EXPECT_EQ(pairs[0].roadId, g.d.road(u"Low Street"));
  n = 0;
  EXPECT_EQ(tmq_hc_rp_GetManeuverRoads(1, pairs, &n), 22);
  EXPECT_EQ(tmq_hc_rp_GetManeuverRoads(1, nullptr, &n), 22);
  // Without a route link list: -1.
  g_list = TmqRouteLinkList{};
  n = 8;
  EXPECT_EQ(tmq_hc_rp_GetManeuverRoads(1, pairs, &n), -1);
}

TEST(FollowManeuvers, WorkerCountsOneItemPerStep) {
  Rig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.start("ae"));
  std::vector<int32_t> answers;
  for (int i = 0; i < 8; ++i) {
    answers.push_back(tmq_hc_rp_CountManeuverStep());
    if (answers.back() == 0) break;
  }
  EXPECT_EQ(answers, (std::vector<int32_t>{8, 8, 8, 8, 0}));
  EXPECT_EQ(g.state->maneuverCount, 4);
  EXPECT_EQ(g.state->maneuverList, nullptr);  // released at the end
  EXPECT_EQ(tmq_hc_rp_CountManeuverStep(), 0);
  TmqManeuverInfo info{};
  EXPECT_EQ(tmq_hc_rp_GetManeuverInfo(2, &info), 0);  // the list opens again
  EXPECT_EQ(std::u16string(info.roadName), u"Low Street");
}

TEST(FollowManeuvers, RefusalsAndThePositionListSwitchedOff) {
  Rig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.start("ae"));
  ASSERT_EQ(tmq_hc_rp_GetManeuverCount(), 4);
  EXPECT_EQ(tmq_hc_rp_AvoidManeuver(-1), 22);
  EXPECT_EQ(tmq_hc_rp_AvoidManeuver(4), 22);
  TmqManeuverInfo info{};
  TmqManeuverRoad pairs[2];
  int32_t n = 2;
  EXPECT_EQ(tmq_hc_rp_GetPositionManeuverInfo(0, &info), kManeuverPositionListOff);
  EXPECT_EQ(tmq_hc_rp_GetPositionManeuverRoads(0, pairs, &n), kManeuverPositionListOff);
  EXPECT_EQ(tmq_hc_rp_GetPositionManeuverCount(), 0);
  // Without a held route the count starts over.
  g.rp.state.planType = 0;
  EXPECT_EQ(tmq_hc_rp_GetManeuverCount(), 0);
  EXPECT_EQ(g.state->maneuverList, nullptr);
}

TEST(FollowManeuvers, NextManeuversFromTheVehicle) {
  Rig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.start("ae"));
  TmqManeuverInfo infos[3] = {};
  int32_t n = 1;
  EXPECT_EQ(tmq_hc_rp_GetNextManeuvers(infos, &n), -1);  // parameter 423 off
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 423, 1), 0);
  g.place('a', 'b', 20);
  ASSERT_EQ(g.step(), 0);
  ASSERT_EQ(tmq_hc_rp_GetNextManeuvers(infos, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(std::u16string(infos[0].roadName), u"Side Street");
  EXPECT_EQ(code(infos[0]), 5u);
  n = 3;
  ASSERT_EQ(tmq_hc_rp_GetNextManeuvers(infos, &n), 0);
  EXPECT_GE(n, 2);
  EXPECT_EQ(std::u16string(infos[1].roadName), u"Low Street");
}

}  // namespace

#endif  // NAVI_HAVE_MAPC
