// The re-plan step, the give-up question, the via-point choice and the
// set-on-road confirmation over a scripted route-planning module.
#include <string>
#include <vector>

#include "route_test_module.h"

using namespace hmitest;

namespace {

// Drives the re-plan step, the questions it raises and the setting of points through g_rm, a
// scripted route module that hands out queued re-route results and records notices, questions,
// pages and labels. JoinRouteModule connects it in SetUp, and most tests with several cases call
// it again so that each case starts with fresh counts. A question stays open until the test calls
// lastQuestion.first or lastQuestion.second, which carries out the answer. The failure count, the
// waiting via and the closure flags are kept in the shared run state.
class Replan : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    JoinRouteModule();
    tmq_hmi_Params().settings[hmi_settings::kRoutePreference] = 1;
  }
  void TearDown() override {
    tmq_hmi_ResetRouteServices();
    HmiTest::TearDown();
  }
};

TEST_F(Replan, FourthFailedAutomaticReplanAsksToGiveUpAvoidedRoads) {
  struct Case {
    int avoidedRoads, ask;
    bool asks;
  } cases[] = {{2, 2, true}, {0, 2, false}, {2, 0, false}};
  // A question needs both avoided roads to give up and a nonzero ask argument; the second and
  // third cases each lack one of them, yet their failures are still counted.
  for (const Case& c : cases) {
    JoinRouteModule();
    g_rm.avoidedRoads = c.avoidedRoads;
    g_rm.rerouteResults = {3, 3, 3, 3, 3};
    for (int i = 0; i < 3; ++i) tmq_hmi_ReplanStep(0, 1, c.ask);
    EXPECT_TRUE(g_rm.questions.empty());
    EXPECT_EQ(tmq_hmi_RunState().failedAvoid, 3);
    tmq_hmi_ReplanStep(0, 1, c.ask);
    EXPECT_EQ(g_rm.questions.size(), c.asks ? 1u : 0u) << c.avoidedRoads << " " << c.ask;
    EXPECT_EQ(tmq_hmi_RunState().failedAvoid, 4);
    // The open question neither clears the count nor holds back the next one: the fifth failure
    // asks again.
    tmq_hmi_ReplanStep(0, 1, c.ask);
    EXPECT_EQ(g_rm.questions.size(), c.asks ? 2u : 0u);
    EXPECT_EQ(tmq_hmi_RunState().failedAvoid, 5);
    EXPECT_EQ(g_rm.start.x, 0);  // a failed automatic re-plan leaves the start
  }
  EXPECT_EQ(g_rm.notices.back(), kHmiNoticePlanFailed);
}

TEST_F(Replan, GivingUpDeletesTheAvoidedRoadsAndPlansAgain) {
  g_rm.avoidedRoads = 2;
  g_rm.rerouteResults = {3, 3, 3, 3};
  for (int i = 0; i < 4; ++i) tmq_hmi_ReplanStep(0, 1, 1);
  ASSERT_EQ(g_rm.questions.size(), 1u);
  EXPECT_EQ(g_rm.questions[0], u"无法回避，是否取消回避路段？");
  EXPECT_EQ(g_rm.lastQuestion.seconds, 10);
  EXPECT_EQ(g_rm.lastQuestion.boxKind, 7);
  // The first answer plans at once, so the destination is set before it is called.
  g_rm.destination = Point(kShaTinX + 5000, kShaTinY);
  g_rm.lastQuestion.first();
  EXPECT_EQ(g_rm.avoidedRoads, 0);
  EXPECT_EQ(tmq_hmi_RunState().failedAvoid, 0);
  EXPECT_EQ(g_rm.plans, 1);
  EXPECT_EQ(g_rm.start.x, kShaTinX);
  EXPECT_EQ(g_rm.homes, 1);
}

TEST_F(Replan, SuccessOrAnAnsweredQuestionMovesTheStartToTheVehicle) {
  struct Case {
    int result, automatic;
  } cases[] = {{0, 1}, {3, 0}};  // a failure after the driver's answer is not reported
  for (const Case& c : cases) {
    JoinRouteModule();
    // The count starts at 2 so that the zero below proves a reset, and the armed flag at 1 so that
    // its change into closureRecheckDue can be seen.
    tmq_hmi_RunState().failedAvoid = 2;
    tmq_hmi_RunState().closureRecheckArmed = 1;
    g_rm.rerouteResults = {c.result};
    tmq_hmi_ReplanStep(1, c.automatic, 1);
    EXPECT_EQ(tmq_hmi_RunState().failedAvoid, 0);
    EXPECT_EQ(g_rm.start.x, kShaTinX);
    EXPECT_EQ(std::u16string(g_rm.start.name), u"沙田正街");
    EXPECT_EQ(g_rm.notices, (std::vector<int>{kHmiNoticePlanBegins, kHmiNoticePlanDone}));
    EXPECT_EQ(tmq_hmi_RunState().closureRecheckArmed, 0);
    EXPECT_EQ(tmq_hmi_RunState().closureRecheckDue, 1);
  }
}

TEST_F(Replan, ResultThirtyFourCountsByScheme) {
  // Each row holds a scheme and the failure count after one result of 34: schemes 1 and 3 count
  // it, 2 and 4 leave the count at 0.
  const int table[][2] = {{1, 1}, {2, 0}, {3, 1}, {4, 0}};
  for (const auto& row : table) {
    JoinRouteModule();
    g_rm.scheme = row[0];
    g_rm.rerouteResults = {34};
    tmq_hmi_ReplanStep(0, 1, 0);
    EXPECT_EQ(tmq_hmi_RunState().failedAvoid, row[1]) << row[0];
  }
}

TEST_F(Replan, MatchClassOneDoesNothing) {
  g_rm.match = 1;
  tmq_hmi_ReplanStep(0, 1, 1);
  // The step ends before the re-route and also before the notice that planning begins.
  EXPECT_EQ(g_rm.reroutes, 0);
  EXPECT_TRUE(g_rm.notices.empty());
}

TEST_F(Replan, ThroughPointChoiceBySetViaPoints) {
  // With no via set the point is added and planned at once. With one or two, page R4 or R41 opens
  // and the point waits in pendingVia while the list keeps its length. With three the length also
  // stays, but a plan is made without a page.
  struct Case {
    int set;
    const char* page;
    size_t vias;  // after the call
    int planAndShow;
  } cases[] = {{0, nullptr, 1, 1}, {1, "R4", 1, 0}, {2, "R41", 2, 0}, {3, nullptr, 3, 1}};
  const TmqPlanPoint p = Point(kShaTinX + 777, kShaTinY + 777);
  for (const Case& c : cases) {
    JoinRouteModule();
    for (int i = 0; i < c.set; ++i) g_rm.vias.push_back(Point(kShaTinX + i + 1, kShaTinY));
    // The zero x marks it as unset although its y is valid. With three real vias the list has four
    // entries, and the choice is still the one for three.
    g_rm.vias.push_back(Point(0, kShaTinY));  // an unset via is not counted
    tmq_hmi_OpenThroughPointChoice(&p, u"新点");
    EXPECT_EQ(g_rm.vias.size(), c.vias + 1) << c.set;  // with the unset one
    EXPECT_EQ(g_rm.planAndShows, c.planAndShow);
    if (c.page) {
      ASSERT_EQ(g_rm.pages.size(), 1u);
      EXPECT_EQ(g_rm.pages[0], c.page);
      EXPECT_EQ(tmq_hmi_RunState().pendingVia.x, p.x);
      EXPECT_EQ(std::u16string(tmq_hmi_RunState().pendingVia.name), u"新点");
    } else {
      EXPECT_TRUE(g_rm.pages.empty());
    }
  }
}

TEST_F(Replan, RoadKindNames) {
  const std::pair<int, std::u16string> table[] = {{1, u"高速道路"}, {2, u"桥梁"}, {3, u"高架路"}, {4, u"下沉路"},
                                                  {5, u"隧道"},     {0, u""},     {6, u""}};
  for (const auto& [kind, name] : table) {
    // The buffer starts uninitialised, so kinds outside 1 to 5 must still write a terminator to
    // give an empty name.
    char16_t out[kHmiKindNameUnits];
    EXPECT_EQ(std::u16string(tmq_hmi_RoadKindName(kind, out)), name) << kind;
  }
  EXPECT_EQ(tmq_hmi_RoadKindName(1, nullptr), nullptr);
}

TEST_F(Replan, SpecialRoadQuestionOnlyInsideTheServiceArea) {
  // Both ends of the x range belong to the area: 216000000 and 561600000 ask, one unit beyond
  // either does not. The expected 1 is compared with the returned road kind and with the number of
  // questions.
  struct Case {
    int32_t bx;
    int expect;
  } cases[] = {{561600000, 1}, {216000000, 1}, {215999999, 0}, {561600001, 0}};
  g_rm.currentPage = "B3";  // a page without a point of its own: not confirmed
  for (const Case& c : cases) {
    // The module is not joined again in this loop, so questions of the previous case would
    // otherwise be counted too.
    g_rm.questions.clear();
    g_rm.roadKind = kHmiRoadHighway;
    g_rm.b[0] = c.bx;
    g_rm.b[1] = kShaTinY;
    EXPECT_EQ(tmq_hmi_ConfirmSetPoint(kHmiConfirmDestination), c.expect) << c.bx;
    EXPECT_EQ(g_rm.questions.size(), static_cast<size_t>(c.expect));
  }
  g_rm.roadKind = 0;
  EXPECT_EQ(tmq_hmi_ConfirmSetPoint(kHmiConfirmDestination), 0);
}

TEST_F(Replan, PointConfirmedByThePage) {
  g_rm.currentPage = "A1";  // not a 'B' page and no point of its own
  EXPECT_EQ(tmq_hmi_IsPointConfirmed(), 1);
  g_rm.currentPage = "B3";
  EXPECT_EQ(tmq_hmi_IsPointConfirmed(), 0);
  g_rm.currentPage = "B1";  // nothing below it
  EXPECT_EQ(tmq_hmi_IsPointConfirmed(), 0);
  TmqHmiRouteServices& s = tmq_hmi_RouteServices();
  // Page B1 was refused above; it counts as confirmed once there is a page below it and a typed
  // code gives a point.
  s.hasPageBelow = [] { return 1; };
  s.typedCodePoint = [](int32_t* x, int32_t* y) {
    *x = kShaTinX;
    *y = kShaTinY;
    return 1;
  };
  EXPECT_EQ(tmq_hmi_IsPointConfirmed(), 1);
  g_rm.currentPage = "R3";
  // R3 is no 'B' page, but with a point of its own reported here it is not confirmed.
  s.pagePoint = [](int32_t* x, int32_t* y) {
    *x = kShaTinX + 1;
    *y = kShaTinY;
    return 1;
  };
  EXPECT_EQ(tmq_hmi_IsPointConfirmed(), 0);
}

TEST_F(Replan, YesPutsThePointOnTheSpecialRoadAndShowsTheLabel) {
  g_rm.currentPage = "B3";
  g_rm.roadKind = kHmiRoadBridge;
  // The two candidate places differ so that the answer shows in the result: the first button takes
  // b, on the special road, and the second takes a, on the ordinary one.
  g_rm.a[0] = kShaTinX + 10;
  g_rm.a[1] = kShaTinY + 10;
  g_rm.b[0] = kShaTinX + 20;
  g_rm.b[1] = kShaTinY + 20;
  ASSERT_EQ(tmq_hmi_ConfirmSetPoint(kHmiConfirmDestination), kHmiRoadBridge);
  EXPECT_EQ(g_rm.questions.back(), u"是否将目的地设置在桥梁上？");
  g_rm.lastQuestion.first();
  EXPECT_EQ(g_rm.destination.x, kShaTinX + 20);
  tmq_hmi_AfterSetOnRoad(0, "lblSetOnRoad");
  EXPECT_EQ(g_rm.label, u"目的地已设置在桥梁上");
  EXPECT_EQ(g_rm.timerStarted, kHmiSetOnRoadTimer);
  tmq_hmi_SetOnRoadLabelVisible(0, "lblSetOnRoad");
  EXPECT_EQ(g_rm.labelVisible, 1);
  // The timer ends the label's time; the visibility is applied once more before it is read, and
  // the timer itself is stopped as well.
  tmq_hmi_OnSetOnRoadTimer();
  tmq_hmi_SetOnRoadLabelVisible(0, "lblSetOnRoad");
  EXPECT_EQ(g_rm.labelVisible, 0);
  EXPECT_EQ(g_rm.timerStarted, 0);

  // No: the ordinary road, and no label.
  g_rm.label.clear();
  ASSERT_EQ(tmq_hmi_ConfirmSetPoint(kHmiConfirmVia), kHmiRoadBridge);
  EXPECT_EQ(g_rm.questions.back(), u"是否将经由地设置在桥梁上？");
  g_rm.lastQuestion.second();
  ASSERT_EQ(g_rm.vias.size(), 1u);
  EXPECT_EQ(g_rm.vias[0].x, kShaTinX + 10);
  tmq_hmi_AfterSetOnRoad(0, "lblSetOnRoad");
  EXPECT_TRUE(g_rm.label.empty());
}

}  // namespace
