// The planning command, the return trip and planning between two points over
// a scripted route-planning module.
#include <string>
#include <vector>

#include "route_test_module.h"
#include "util/geodesy.h"

using namespace hmitest;

namespace {

namespace hs = hmi_settings;

inline constexpr int32_t kDestX = kShaTinX + 90000;
inline constexpr int32_t kDestY = kShaTinY + 40000;

// Plans over the scripted module with a saved preference of 1, so a test that expects another mode
// has to set it itself.
class RouteCommands : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    JoinRouteModule();
    Settings()[hs::kRoutePreference] = 1;
  }
  void TearDown() override {
    tmq_hmi_ResetRouteServices();
    HmiTest::TearDown();
  }
  TmqPlanPoint dest_ = Point(kDestX, kDestY, u"火炭");
};

TEST_F(RouteCommands, PlannerCodesBecomeMessages) {
  // The last three rows share the general message 75: code 6 itself, a negative code and one that
  // is unknown.
  const int table[][2] = {{3, 74},  {4, 76},  {5, 77},  {7, 78},  {8, 79},  {9, 80},  {10, 81},
                          {11, 84}, {12, 85}, {13, 88}, {14, 91}, {15, 92}, {66, 87}, {67, 82},
                          {68, 89}, {69, 83}, {70, 90}, {71, 86}, {6, 75},  {-1, 75}, {999, 75}};
  for (const auto& row : table) EXPECT_EQ(tmq_hmi_PlanErrorMessageId(row[0]), row[1]) << row[0];
}

// The plan is filled with leftovers first, since a new destination has to drop them all before it
// sets its own points.
TEST_F(RouteCommands, NewDestinationClearsThePlanAndStartsAtTheVehicle) {
  g_rm.vias.push_back(Point(kShaTinX + 1000, kShaTinY + 1000));
  g_rm.avoidPoints = 2;
  g_rm.avoidedRoads = 3;
  g_rm.routeSegments = 4;
  ASSERT_EQ(tmq_hmi_PlanRoute(kHmiPlanNewDestination, 0, 0, &dest_, dest_.name), 0);
  EXPECT_TRUE(g_rm.vias.empty());
  EXPECT_EQ(g_rm.avoidPoints, 0);
  EXPECT_EQ(g_rm.avoidedRoads, 0);
  EXPECT_EQ(g_rm.resets, 1);
  EXPECT_EQ(g_rm.destination.x, kDestX);
  EXPECT_EQ(std::u16string(g_rm.destination.name), u"火炭");
  EXPECT_EQ(g_rm.start.x, kShaTinX);
  EXPECT_EQ(std::u16string(g_rm.start.name), u"沙田正街");
  EXPECT_EQ(g_rm.lastMode, 1);  // mode 0 plans the recommended route
  // The return point is the place the trip started from, not the destination, so that a return
  // trip can lead back to it.
  const TmqPlanPoint back = tmq_hmi_GetTargetPoint();
  EXPECT_EQ(back.x, kShaTinX);
  EXPECT_EQ(std::u16string(back.name), u"沙田正街");
  EXPECT_EQ(g_rm.notices, (std::vector<int>{kHmiNoticePlanBegins, kHmiNoticePlanDone}));
  EXPECT_EQ(tmq_hmi_GetRoutePlannedFlag(), 1);
  EXPECT_EQ(tmq_hmi_RunState().planResultKind, 1);
  EXPECT_EQ(tmq_hmi_HasRouteEnds(), 1);
}

// The flags decide what a failed run leaves behind. Without kHmiPlanKeepRoute the plan is reset;
// with it the points stay and the previous route is restored. The planned flag drops to 0 either
// way.
TEST_F(RouteCommands, FailureClearsThePlanOrKeepsThePreviousRoute) {
  struct Case {
    int flags;
    bool kept;
  } cases[] = {{0, false}, {kHmiPlanKeepRoute, true}};
  for (const Case& c : cases) {
    // Joining again starts the case with a fresh g_rm. The counters below would otherwise add up
    // over both cases.
    JoinRouteModule();
    g_rm.vias.push_back(Point(kShaTinX + 1000, kShaTinY + 1000));
    g_rm.avoidedRoads = 1;
    g_rm.destination = dest_;
    g_rm.planResults = {8};
    tmq_hmi_SetRoutePlannedFlag(1);
    EXPECT_EQ(tmq_hmi_PlanRoute(kHmiPlanAgain, c.flags, 1, nullptr, nullptr), 79);
    EXPECT_EQ(tmq_hmi_GetRoutePlannedFlag(), 0);
    EXPECT_EQ(g_rm.vias.empty(), !c.kept) << c.flags;
    EXPECT_EQ(g_rm.avoidedRoads, c.kept ? 1 : 0);
    EXPECT_EQ(g_rm.restores, c.kept ? 1 : 0);
    EXPECT_EQ(g_rm.resets, c.kept ? 0 : 1);
    EXPECT_EQ(g_rm.notices.back(), kHmiNoticePlanFailed);
  }
}

// Mode 27 asks for the set of four routes and is used only if the option is on; otherwise the
// saved preference, 8 here, replaces it. Mode 0 becomes 1 and does not look at the preference.
TEST_F(RouteCommands, PreferenceAndFourRouteSet) {
  struct Case {
    int mode, fourRouteOption, followUp, expectMode, expectResult;
  } cases[] = {
      {27, 0, 0, 8, 0},   // the default preference in place of the set
      {27, 1, 1, 27, 0},  // the set never asks the closure question
      {0, 0, 0, 1, 0},    // 0 plans the recommended route
      {16, 0, 1, 16, kHmiPlanClosedRoads},
  };
  for (const Case& c : cases) {
    JoinRouteModule();
    Settings()[hs::kRoutePreference] = 8;
    // The configuration byte that switches the four-route set on.
    config_[492] = static_cast<uint8_t>(c.fourRouteOption);
    g_rm.followUp = c.followUp;
    g_rm.destination = dest_;
    EXPECT_EQ(tmq_hmi_PlanRoute(kHmiPlanAgain, 0, c.mode, nullptr, nullptr), c.expectResult) << c.mode;
    EXPECT_EQ(g_rm.lastMode, c.expectMode) << c.mode;
    EXPECT_EQ(tmq_hmi_RunState().lastPlanMode, c.expectMode);
  }
}

// Planning with the present points while a set is shown first settles on one of its routes and
// saves that choice as the preference.
TEST_F(RouteCommands, ChosenRouteOfTheSetBecomesTheSingleRoute) {
  g_rm.planMode = 27;
  // Only the low byte names the route: 0x108 gives 8.
  g_rm.selectedMode = 0x108;
  tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, 1, nullptr, nullptr);
  EXPECT_EQ(g_rm.selectedBy, 8);
  EXPECT_EQ(Settings()[hs::kRoutePreference], 8);

  JoinRouteModule();
  g_rm.planMode = 27;
  // Here the selection is the set itself and the saved preference is 0, so neither names a single
  // route and 1 is used.
  g_rm.selectedMode = 27;
  Settings()[hs::kRoutePreference] = 0;
  tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, 1, nullptr, nullptr);
  EXPECT_EQ(g_rm.selectedBy, 1);
  EXPECT_EQ(Settings()[hs::kRoutePreference], 1);
}

// A destination x on Sha Tin's latitude whose straight distance from Sha Tin,
// cut to metres, is `metres`.
int32_t XAtDistance(int64_t metres) {
  // The upper bound must lie farther away than any distance asked for, or the search would end at
  // the bound itself.
  int32_t lo = kShaTinX, hi = kShaTinX + 80 * 3600000;
  // Binary search for the smallest x whose distance reaches `metres`. It relies on the distance
  // growing with x. The cast cuts to whole metres, the same way the test below compares them.
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (static_cast<int64_t>(tmq_geo_MapDistance(kShaTinX, kShaTinY, mid, kShaTinY)) < metres)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The limit is tried at its exact value and one metre above it. The start is the vehicle at Sha
// Tin, so the leg to the destination is the length searched for.
TEST_F(RouteCommands, TripThroughViaPointsIsLimitedTo5000Km) {
  const int32_t exact = XAtDistance(kHmiViaTripLimit);
  // The search promises only "at least", so this makes sure that the limit itself was hit.
  ASSERT_EQ(static_cast<int64_t>(tmq_geo_MapDistance(kShaTinX, kShaTinY, exact, kShaTinY)), kHmiViaTripLimit);
  const int32_t beyond = XAtDistance(kHmiViaTripLimit + 1);
  struct Case {
    int kind;
    int32_t destX;
    TmqPlanPoint via;
    int expect;
  } cases[] = {
      {kHmiPlanAgain, exact, Point(0, kShaTinY), 0},                                    // exactly 5,000 km passes
      {kHmiPlanAgain, beyond, Point(0, kShaTinY), kHmiMsgTripTooLong},                  // a via with x 0 is left out
      {kHmiPlanAvoidChanged, beyond, Point(0, kShaTinY), 0},                            // kind 5 never checks
      {kHmiPlanAgain, exact, Point(kShaTinX, kShaTinY + 3600000), kHmiMsgTripTooLong},  // the detour counts
  };
  for (const Case& c : cases) {
    JoinRouteModule();
    g_rm.destination = Point(c.destX, kShaTinY);
    // A via point has to be present for the length check to run. One with x 0 switches the check
    // on without adding any length.
    g_rm.vias.push_back(c.via);
    EXPECT_EQ(tmq_hmi_PlanRoute(c.kind, 0, 1, nullptr, nullptr), c.expect) << c.kind << " " << c.destX;
    // A trip that is too long is refused before the planner runs: no plan is counted, the previous
    // route is restored, and the failure notice comes without a begin notice.
    EXPECT_EQ(g_rm.plans, c.expect ? 0 : 1);
    EXPECT_EQ(g_rm.restores, c.expect ? 1 : 0);
    if (c.expect) {
      EXPECT_EQ(g_rm.notices, std::vector<int>{kHmiNoticePlanFailed});
    }
  }
}

TEST_F(RouteCommands, ThreeViaPointsAllEnterTheLength) {
  // Each leg is under the limit; three vias far apart add up over it.
  const int32_t far = XAtDistance(2000000);
  // The vias alternate between far, Sha Tin and far. That makes four legs of about 2,000 km, 8,000
  // km in all. Without the last via two long legs remain, about 4,000 km, which is allowed.
  for (int i = 0; i < 3; ++i) g_rm.vias.push_back(Point(i % 2 ? kShaTinX : far, kShaTinY));
  g_rm.start = Point(kShaTinX, kShaTinY);
  g_rm.destination = Point(kShaTinX + 1000, kShaTinY);
  EXPECT_EQ(tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, 1, nullptr, nullptr), kHmiMsgTripTooLong);
  g_rm.vias.pop_back();
  EXPECT_EQ(tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, 1, nullptr, nullptr), 0);
}

// The follow-up stays 1 throughout, so every run here meets closed roads, and only the kind and
// the flags decide whether the caller hears of it.
TEST_F(RouteCommands, ClosureReplanAndClosureCheck) {
  g_rm.followUp = 1;
  // The start lies 500 units off the vehicle, so a run that replaced it with the vehicle's
  // position would be noticed.
  g_rm.start = Point(kShaTinX - 500, kShaTinY);
  g_rm.destination = dest_;
  // Kind 8: the pending flag is set, the points stay, no closure question.
  EXPECT_EQ(tmq_hmi_PlanRoute(kHmiPlanAvoidClosures, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(tmq_hmi_RunState().pendingClosureReplan, 1);
  EXPECT_EQ(g_rm.start.x, kShaTinX - 500);
  // Skipping the check.
  EXPECT_EQ(tmq_hmi_PlanRoute(kHmiPlanAgain, kHmiPlanSkipClosure, 1, nullptr, nullptr), 0);
  EXPECT_EQ(tmq_hmi_RunState().pendingClosureReplan, 0);
  EXPECT_EQ(tmq_hmi_PlanRoute(kHmiPlanAgain, 0, 1, nullptr, nullptr), kHmiPlanClosedRoads);
}

// Both kinds need a point from the caller. A null one is refused before anything is cleared, so
// the old destination survives.
TEST_F(RouteCommands, RunWithoutItsPointChangesNothing) {
  g_rm.destination = dest_;
  EXPECT_EQ(tmq_hmi_PlanRoute(kHmiPlanNewDestination, 0, 1, nullptr, nullptr), kHmiMsgPlanFailed);
  EXPECT_EQ(tmq_hmi_PlanRoute(kHmiPlanFromStart, 0, 1, nullptr, nullptr), kHmiMsgPlanFailed);
  EXPECT_EQ(g_rm.plans, 0);
  EXPECT_EQ(g_rm.destination.x, kDestX);
}

// Each return trip swaps the two ends: the return point becomes the destination, and the place
// left becomes the next return point. Two trips therefore lead back to the first destination.
TEST_F(RouteCommands, ReturnTripsWithoutAFixLeadBackAndForth) {
  const TmqPlanPoint home = Point(kShaTinX - 30000, kShaTinY - 20000, u"大围");
  tmq_hmi_SetTargetPoint(&home, home.name);
  g_rm.start = home;
  g_rm.destination = dest_;
  ASSERT_EQ(tmq_hmi_PlanReturnTrip(), 0);
  EXPECT_EQ(tmq_hmi_RunState().planResultKind, 2);
  EXPECT_EQ(g_rm.destination.x, home.x);
  EXPECT_EQ(tmq_hmi_GetTargetPoint().x, kDestX);
  ASSERT_EQ(tmq_hmi_PlanReturnTrip(), 0);
  EXPECT_EQ(g_rm.destination.x, kDestX);
  EXPECT_EQ(std::u16string(g_rm.destination.name), u"火炭");
  // With no fix the vehicle is put at the start of the trip. The second one starts at home, where
  // the first ended.
  EXPECT_EQ(g_rm.vx, home.x);
  EXPECT_EQ(g_rm.notices.front(), kHmiNoticeReturnBegins);
}

TEST_F(RouteCommands, ReturnTripFailureAndClosureQuestion) {
  const TmqPlanPoint home = Point(kShaTinX - 30000, kShaTinY - 20000, u"大围");
  tmq_hmi_SetTargetPoint(&home, home.name);
  g_rm.destination = dest_;
  g_rm.planResults = {8};
  // The return trip hands back the planner's own code, 8, where PlanRoute would give message 79.
  // It also shows a message of its own for this code.
  EXPECT_EQ(tmq_hmi_PlanReturnTrip(), 8);
  EXPECT_EQ(g_rm.messages, std::vector<int>{kHmiMsgReturnTooClose});
  EXPECT_EQ(g_rm.notices.back(), kHmiNoticePlanFailed);

  g_rm.followUp = 1;
  g_rm.fix = true;
  // Closed roads are no failure here: the result is 0 and the user is asked afterwards.
  ASSERT_EQ(tmq_hmi_PlanReturnTrip(), 0);
  ASSERT_EQ(g_rm.questions.size(), 1u);
  EXPECT_EQ(g_rm.lastQuestion.message, kHmiPlanClosedRoads);
  EXPECT_EQ(g_rm.lastQuestion.seconds, 10);
  EXPECT_EQ(g_rm.lastQuestion.defaultButton, 1);
  // Both answers are called on the same question. The first plans again with the route kept and
  // sets the pending flag, which the second then clears.
  g_rm.lastQuestion.first();  // avoid the closed roads
  EXPECT_EQ(tmq_hmi_RunState().pendingClosureReplan, 1);
  EXPECT_EQ(g_rm.lastFlags & kHmiPlanKeepRoute, kHmiPlanKeepRoute);
  EXPECT_EQ(g_rm.homes, 1);
  g_rm.lastQuestion.second();  // keep the route
  EXPECT_EQ(tmq_hmi_RunState().pendingClosureReplan, 0);
}

// With no destination there is no place to start from or to come back to. The vehicle and the
// return point must then keep their values, even though the trip itself is still tried.
TEST_F(RouteCommands, ReturnTripWithoutADestinationKeepsTheVehicleAndTheReturnPoint) {
  const TmqPlanPoint home = Point(kShaTinX - 30000, kShaTinY - 20000, u"大围");
  tmq_hmi_SetTargetPoint(&home, home.name);
  g_rm.planResults = {6};
  tmq_hmi_PlanReturnTrip();
  EXPECT_EQ(g_rm.vx, kShaTinX);  // not moved to an unset point
  EXPECT_EQ(g_rm.vy, kShaTinY);
  EXPECT_EQ(tmq_hmi_GetTargetPoint().x, home.x);
  EXPECT_EQ(g_rm.destination.x, home.x);
}

TEST_F(RouteCommands, TargetPointKeepsNineteenCharacters) {
  // 22 characters, three more than are kept.
  const std::u16string longName = u"一二三四五六七八九十一二三四五六七八九十一二";
  TmqPlanPoint p = Point(kDestX, kDestY);
  // Set beforehand to show that a new target point lets the resume prompt appear again.
  tmq_hmi_RunState().resumePromptDone = 1;
  tmq_hmi_SetTargetPoint(&p, longName.c_str());
  EXPECT_EQ(std::u16string(tmq_hmi_GetTargetPoint().name), longName.substr(0, 19));
  EXPECT_EQ(tmq_hmi_RunState().resumePromptDone, 0);
  // A null point changes the name alone and leaves the stored position as it was.
  tmq_hmi_SetTargetPoint(nullptr, u"火炭");
  EXPECT_EQ(tmq_hmi_GetTargetPoint().x, kDestX);
  EXPECT_EQ(std::u16string(tmq_hmi_GetTargetPoint().name), u"火炭");
}

TEST_F(RouteCommands, PlanBetweenPointsMovesTheVehicleToTheStart) {
  // A preference other than 1, to show that planning between two points sets it back to the
  // recommended route.
  Settings()[hs::kRoutePreference] = 16;
  const TmqPlanPoint start = Point(kShaTinX - 7000, kShaTinY - 7000, u"起点");
  EXPECT_EQ(tmq_hmi_PlanBetweenPoints(&start, start.name, &dest_, dest_.name), 0);
  EXPECT_EQ(Settings()[hs::kRoutePreference], 1);
  EXPECT_EQ(g_rm.start.x, start.x);
  EXPECT_EQ(g_rm.destination.x, kDestX);
  EXPECT_EQ(g_rm.vx, start.x);
  g_rm.planResults = {4};
  // Unlike the return trip, this one reports the message number: planner code 4 gives 76.
  EXPECT_EQ(tmq_hmi_PlanBetweenPoints(&start, start.name, &dest_, dest_.name), 76);
}

}  // namespace
