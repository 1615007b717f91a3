// The planning flow behind the destination, start and via-point buttons of the
// result and browse pages, over the scripted route-planning module: what is
// planned with which preference and which page follows.
#include <string>
#include <vector>

#include "hmi/closures/closure_data.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/route_pages/result_browse.h"
#include "hmi/routes/plan_flow.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_fields.h"
#include "route_test_module.h"
#include "ui/shared.h"

using namespace hmitest;

namespace {

namespace hs = hmi_settings;

inline constexpr int32_t kDestX = kShaTinX + 90000;
inline constexpr int32_t kDestY = kShaTinY + 40000;

class PlanFlow : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    Join();
  }
  void TearDown() override {
    tmq_hmi_ResetRouteServices();
    tmq_hmi_BrowseServices() = TmqBrowseServices{};
    tmq_hmi_ResultBrowseServices() = TmqResultBrowseServices{};
    tmq_hmi_MyDataServices() = TmqMyDataServices{};
    tmq_hmi_RoutePlanPageServices() = TmqRoutePlanPageServices{};
    tmq_hmi_ClosureServices() = TmqHmiClosureServices{};
    tmq_ui_SharedServices()->prepareAvoidRoads = nullptr;
    tmq_hmi_RunState() = TmqHmiRunState{};
    HmiTest::TearDown();
  }
  // The scripted module first, then the flow over it.
  void Join(uint8_t method = kHmiMethodFourRoutes, uint8_t direct = 0) {
    JoinRouteModule();
    tmq_hmi_JoinPlanFlow();
    Settings()[hs::kRouteCalcMode] = method;
    Settings()[hs::kRoutePreference] = 2;
    Settings()[hs::kDirectGuidance] = direct;
  }
  const int32_t dest_[2] = {kDestX, kDestY};
};

// The page buttons reach the planner; the method decides the preference and
// the page that follows.
TEST_F(PlanFlow, DestinationFromABrowsePagePlansAndOpensThePageOfTheMethod) {
  struct Case {
    uint8_t method, direct;
    int plans;
    std::vector<std::string> pages;
    int homes;
  } cases[] = {
      {kHmiMethodFourRoutes, 0, 1, {"B03"}, 0},
      {kHmiMethodDefault, 0, 1, {"B04"}, 0},
      {kHmiMethodDefault, 1, 1, {}, 1},
      {kHmiMethodAsk, 0, 0, {"B05"}, 0},
  };
  for (const Case& c : cases) {
    Join(c.method, c.direct);
    ASSERT_NE(tmq_hmi_BrowseServices().planToPoint, nullptr);
    tmq_hmi_BrowseServices().planToPoint(dest_, u"火炭站");
    EXPECT_EQ(g_rm.plans, c.plans) << int(c.method);
    EXPECT_EQ(g_rm.pages, c.pages) << int(c.method);
    EXPECT_EQ(g_rm.homes, c.homes) << int(c.method);
    EXPECT_EQ(g_rm.destination.x, kDestX);
    EXPECT_EQ(std::u16string(g_rm.destination.name), u"火炭站");
    EXPECT_EQ(g_rm.start.x, kShaTinX) << "the start is the vehicle";
    if (c.method == kHmiMethodDefault) {
      EXPECT_EQ(g_rm.lastMode, 2) << "the default preference";
    }
  }
}

TEST_F(PlanFlow, TheResultBrowsePageSetsDestinationStartAndViaPoint) {
  TmqResultBrowseServices& r = tmq_hmi_ResultBrowseServices();
  ASSERT_NE(r.planToPoint, nullptr);
  ASSERT_NE(r.planFromPoint, nullptr);
  ASSERT_NE(r.addViaPoint, nullptr);
  const TmqMapPoint p{kDestX, kDestY};
  r.planToPoint(&p, u"火炭");
  EXPECT_EQ(g_rm.destination.y, kDestY);
  EXPECT_EQ(g_rm.pages, std::vector<std::string>{"B03"});
  // A via point with none set yet is added and the route planned again.
  const TmqMapPoint via{kShaTinX + 500, kShaTinY + 700};
  r.addViaPoint(&via, u"经由");
  ASSERT_EQ(g_rm.vias.size(), 1u);
  EXPECT_EQ(g_rm.vias[0].x, via.x);
  EXPECT_EQ(g_rm.plans, 2);
  // A start with a destination set asks first; yes plans with both.
  const TmqMapPoint start{kShaTinX - 300, kShaTinY - 300};
  r.planFromPoint(&start, u"起点");
  EXPECT_EQ(g_rm.start.x, start.x);
  ASSERT_EQ(g_rm.questions.size(), 1u);
  EXPECT_EQ(g_rm.lastQuestion.message, kHmiMsgNewStartPlan);
  ASSERT_NE(g_rm.lastQuestion.first, nullptr);
  g_rm.lastQuestion.first();
  EXPECT_EQ(g_rm.plans, 3);
  EXPECT_EQ(g_rm.start.x, start.x) << "the present points are planned";
}

TEST_F(PlanFlow, AStartWithoutDestinationIsKeptAndNothingIsPlanned) {
  const int32_t start[2] = {kShaTinX + 100, kShaTinY + 100};
  tmq_hmi_BrowseServices().planFromPoint(start, u"起点");
  EXPECT_EQ(g_rm.plans, 0);
  EXPECT_TRUE(g_rm.questions.empty());
  EXPECT_EQ(g_rm.start.x, start[0]);
  EXPECT_EQ(g_rm.homes, 1);
  // The vehicle stands on the new start, set by hand.
  EXPECT_EQ(g_rm.vx, start[0]);
  EXPECT_EQ(tmq_hmi_RunState().manualStart, 1);
}

// With the method page, the route present before the flow is saved; leaving
// the method page without planning puts it back through the pages' services.
TEST_F(PlanFlow, TheMethodPageCanPutBackTheRouteTheFlowSaved) {
  Join(kHmiMethodAsk);
  static int saves;
  saves = 0;
  tmq_hmi_RouteServices().saveRoute = [] { return ++saves, 0; };
  g_rm.routeSegments = 3;  // a route is planned
  tmq_hmi_BrowseServices().planToPoint(dest_, u"火炭站");
  EXPECT_EQ(g_rm.pages, std::vector<std::string>{"B05"});
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(g_rm.plans, 0);
  EXPECT_EQ(tmq_hmi_RunState().savedRoute, 1);
  const TmqMyDataServices& m = tmq_hmi_MyDataServices();
  ASSERT_NE(m.routeBackup, nullptr);
  EXPECT_EQ(m.routeBackup(), 1);
  ASSERT_NE(tmq_hmi_BrowseServices().restoreRoute, nullptr);
  tmq_hmi_BrowseServices().restoreRoute();
  EXPECT_EQ(g_rm.restores, 1);
  // Without a route nothing is saved, so nothing comes back.
  g_rm.routeSegments = 0;
  tmq_hmi_BrowseServices().planToPoint(dest_, u"火炭站");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(tmq_hmi_RunState().savedRoute, 0);
}

// A point the planner's check refuses never reaches the method page: the
// route saved before comes back and the check's message is shown.
TEST_F(PlanFlow, APointTheCheckRefusesKeepsTheRouteBeforeIt) {
  Join(kHmiMethodAsk);
  tmq_hmi_RouteServices().saveRoute = [] { return 0; };
  tmq_hmi_RouteServices().checkPlanPoints = [] { return 8; };  // the points lie too close
  g_rm.routeSegments = 3;
  tmq_hmi_BrowseServices().planToPoint(dest_, u"火炭站");
  EXPECT_TRUE(g_rm.pages.empty());
  EXPECT_EQ(g_rm.restores, 1);
  EXPECT_EQ(g_rm.messages, std::vector<int>{tmq_hmi_PlanErrorMessageId(8)});
  EXPECT_EQ(g_rm.plans, 0);
}

// The often-used places of the route pages plan as the result pages do, and
// a closure answer that goes on shows the planned route the same way.
TEST_F(PlanFlow, OftenUsedPlacesAndClosureAnswersFollowTheFlow) {
  Join(kHmiMethodDefault);
  TmqRoutePlanPageServices& p = tmq_hmi_RoutePlanPageServices();
  ASSERT_NE(p.planTo, nullptr);
  const TmqPlanPoint place = Point(kDestX, kDestY, u"公司");
  p.planTo(&place, place.name);
  EXPECT_EQ(g_rm.plans, 1);
  EXPECT_EQ(g_rm.destination.x, kDestX);
  EXPECT_EQ(g_rm.pages, std::vector<std::string>{"B04"});
  ASSERT_NE(tmq_hmi_ClosureServices().showPlannedRoute, nullptr);
  Settings()[hs::kDirectGuidance] = 1;  // the overview is skipped: the map
  tmq_hmi_ClosureServices().showPlannedRoute();
  EXPECT_EQ(g_rm.pages.size(), 1u);
  EXPECT_EQ(g_rm.homes, 1);
}

// Cancelling the route on the map pages hands over the avoided roads: the
// store is emptied and the settings' avoid word cleared.
TEST_F(PlanFlow, CancellingTheRouteHandsOverTheAvoidedRoads) {
  g_rm.avoidedRoads = 2;
  Settings()[hmi_settings::kAvoidRoadsWord] = 7;
  Settings()[hmi_settings::kAvoidRoadsWord + 1] = 1;
  ASSERT_NE(tmq_ui_SharedServices()->prepareAvoidRoads, nullptr);
  tmq_ui_SharedServices()->prepareAvoidRoads();
  EXPECT_EQ(g_rm.avoidedRoads, 0);
  EXPECT_EQ(Settings()[hmi_settings::kAvoidRoadsWord], 0);
  EXPECT_EQ(Settings()[hmi_settings::kAvoidRoadsWord + 1], 0);
}

// A new plan of the route pages hands the avoided roads over too, but keeps
// them: the planner reads the store, and the driver's avoided roads are not
// lost to planning.
TEST_F(PlanFlow, ANewPlanOfTheRoutePagesKeepsTheAvoidedRoads) {
  g_rm.avoidedRoads = 2;
  Settings()[hmi_settings::kAvoidRoadsWord] = 7;
  ASSERT_NE(tmq_hmi_RoutePlanPageServices().prepareAvoidRoads, nullptr);
  tmq_hmi_RoutePlanPageServices().prepareAvoidRoads();
  EXPECT_EQ(g_rm.avoidedRoads, 2);
  EXPECT_EQ(Settings()[hmi_settings::kAvoidRoadsWord], 0);
}

TEST_F(PlanFlow, AFailedRunShowsItsMessageAndOpensNoPage) {
  g_rm.planResults = {8};
  tmq_hmi_BrowseServices().planToPoint(dest_, nullptr);
  EXPECT_EQ(g_rm.messages, std::vector<int>{79});
  EXPECT_TRUE(g_rm.pages.empty());
}

TEST_F(PlanFlow, ClosedRoadsAskTheTimedQuestionWhoseAnswersOpenTheRouteChoice) {
  Join(kHmiMethodDefault);
  g_rm.followUp = 1;  // the planned route passes closed roads
  tmq_hmi_BrowseServices().planToPoint(dest_, nullptr);
  EXPECT_TRUE(g_rm.pages.empty());
  ASSERT_EQ(g_rm.questions.size(), 1u);
  EXPECT_EQ(g_rm.lastQuestion.message, kHmiPlanClosedRoads);
  EXPECT_EQ(g_rm.lastQuestion.seconds, 10);
  EXPECT_EQ(g_rm.lastQuestion.defaultButton, 1);
  ASSERT_NE(g_rm.lastQuestion.second, nullptr);
  g_rm.lastQuestion.second();  // keep the closed roads
  EXPECT_EQ(g_rm.pages, std::vector<std::string>{"B04"});
}

TEST_F(PlanFlow, AViaPointBesideOneOrTwoWaitsForTheViaPointPage) {
  struct Case {
    int present;
    const char* page;
  } cases[] = {{1, "R4"}, {2, "R41"}};
  for (const Case& c : cases) {
    Join();
    for (int i = 0; i < c.present; ++i) g_rm.vias.push_back(Point(kShaTinX + 10 * (i + 1), kShaTinY + 10));
    const int32_t via[2] = {kShaTinX + 900, kShaTinY + 900};
    tmq_hmi_BrowseServices().addViaAndPlan(via, u"经由");
    EXPECT_EQ(g_rm.pages, std::vector<std::string>{c.page});
    EXPECT_EQ(g_rm.plans, 0);
    EXPECT_EQ(tmq_hmi_RunState().pendingVia.x, via[0]);
    EXPECT_EQ(g_rm.vias.size(), static_cast<size_t>(c.present));
  }
}

}  // namespace
