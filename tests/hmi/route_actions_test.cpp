// The external commands that plan, over the real store of often-used places
// and a scripted route-planning module.
#include "hmi/routes/route_actions.h"

#include <string>
#include <vector>

#include "hmi/commands/hardware_keys.h"
#include "route_test_module.h"
#include "userdata/often/often_used.h"
#include "util/zcode.h"

using namespace hmitest;

namespace {

// Message and priority of the last spoken prompt packed into one number: message 122 at priority
// 12 gives 12212. 0 means nothing was spoken.
int g_spoken = 0;

// Runs the route commands against the real place store and the scripted module g_rm, whose fields
// set the planner's answers and record what was asked of it.
class RouteActions : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    // The folder is set before the store is loaded, so the places belong to this test's own
    // directory.
    std::strncpy(state_->userDataFolder, dir_.c_str(), sizeof state_->userDataFolder - 1);
    tmq_ud_often_Setup(8);
    tmq_ud_often_Load();
    JoinRouteModule();
    // Installed after JoinRouteModule, so the join cannot replace it.
    tmq_hmi_RouteServices().speak = [](int message, int priority) { g_spoken = message * 100 + priority; };
    g_spoken = 0;
  }
  void TearDown() override {
    tmq_hmi_ResetRouteServices();
    tmq_ud_often_Release();
    HmiTest::TearDown();
  }
  // Reads the record, changes it and writes it back, so fields not touched here keep their values.
  // No terminator is written, so the name field must already be zero behind the new name. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  void StorePlace(int item, int32_t x, int32_t y, const std::u16string& name) {
    uint8_t rec[kOftenUsedCallerSize] = {};
    ASSERT_EQ(tmq_ud_often_GetItem(item, rec), 0);
    wr_i32(rec + often_item::kX, x);
    wr_i32(rec + often_item::kY, y);
    for (size_t i = 0; i < name.size(); ++i) wr_u16(rec + often_item::kName + 2 * i, name[i]);
    // Only the unset bit is cleared. While it is on, the item counts as having no place, whatever
    // its coordinates are.
    wr_u32(rec + often_item::kFlags, rd_u32(rec + often_item::kFlags) & ~often_item::kUnset);
    ASSERT_EQ(tmq_ud_often_SetItem(item, rec), 0);
  }
};

// Covers an unset item, a good run and a failed one. The result is 0 when there is nothing to
// plan, 1 for a planned route and -1 when the planner fails.
TEST_F(RouteActions, OftenUsedPlaceIsPlannedAsTheNewDestination) {
  EXPECT_EQ(tmq_hmi_ExtGoOftenUsed(0), 0);  // no home yet
  EXPECT_EQ(g_spoken, 122 * 100 + 12);
  EXPECT_EQ(g_rm.plans, 0);

  StorePlace(0, kShaTinX + 3000, kShaTinY + 2000, u"家");
  // The command takes over the mode the module already has, which is why 8 comes back as lastMode.
  g_rm.planMode = 8;
  EXPECT_EQ(tmq_hmi_ExtGoOftenUsed(0), 1);
  EXPECT_EQ(g_rm.destination.x, kShaTinX + 3000);
  EXPECT_EQ(std::u16string(g_rm.destination.name), u"家");
  EXPECT_EQ(g_rm.lastMode, 8);

  // A failed run shows the error and leaves no destination behind.
  g_rm.planResults = {4};
  EXPECT_EQ(tmq_hmi_ExtGoOftenUsed(0), -1);
  ASSERT_EQ(g_rm.messages.size(), 1u);
  EXPECT_EQ(g_rm.destination.x, 0);
  EXPECT_EQ(g_rm.restores, 1);  // the run kept the previous route

  g_rm.planResults = {4};
  StorePlace(3, kShaTinX + 100, kShaTinY + 100, u"公司");
  // Listed places are counted after home and office, so 1 means item 3. Failure gives 0 here, not
  // the -1 of ExtGoOftenUsed. The scripted code serves one run, so the same call then succeeds.
  EXPECT_EQ(tmq_hmi_ExtGoListedPlace(1), 0);  // item 3, failed
  EXPECT_EQ(tmq_hmi_ExtGoListedPlace(1), 1);
  EXPECT_EQ(tmq_hmi_ExtGoListedPlace(-1), 0);
}

// No history was stored, so even point 0 lies past the end. The index is refused before the
// planner is reached.
TEST_F(RouteActions, HistoryPointBeyondTheListYieldsNothing) {
  EXPECT_EQ(tmq_hmi_ExtGoHistoryPoint(0), 0);
  EXPECT_EQ(tmq_hmi_ExtGoHistoryPoint(-3), 0);
  EXPECT_EQ(g_rm.plans, 0);
}

// Each part of the plan gets a non-zero value first, so one that the cancel skips would show up.
TEST_F(RouteActions, CancelClearsEveryPlanPart) {
  g_rm.start = Point(kShaTinX, kShaTinY);
  g_rm.destination = Point(kShaTinX + 9, kShaTinY + 9);
  g_rm.vias.push_back(Point(kShaTinX + 5, kShaTinY));
  g_rm.avoidedRoads = 2;
  g_rm.routeSegments = 3;
  EXPECT_EQ(tmq_hmi_ExtCancelNavigation(), 1);
  EXPECT_EQ(g_rm.start.x, 0);
  EXPECT_EQ(g_rm.destination.x, 0);
  EXPECT_TRUE(g_rm.vias.empty());
  EXPECT_EQ(g_rm.avoidedRoads, 0);
  EXPECT_EQ(g_rm.routeSegments, 0);
  EXPECT_EQ(g_rm.notices, std::vector<int>{kHmiNoticePlanEnded});
}

TEST_F(RouteActions, PreferenceReplanKeepsThePointsAndShowsAFailure) {
  g_rm.start = Point(kShaTinX, kShaTinY);
  g_rm.destination = Point(kShaTinX + 9000, kShaTinY + 9000);
  EXPECT_EQ(tmq_hmi_ExtReplanPreference(16), 0);
  EXPECT_EQ(g_rm.lastMode, 16);
  // Only the keep-route bit is compared, so other flags may be set as well.
  EXPECT_EQ(g_rm.lastFlags & kHmiPlanKeepRoute, kHmiPlanKeepRoute);
  g_rm.planResults = {3};
  // The result is the message number, not the planner's code: code 3 becomes 74.
  EXPECT_EQ(tmq_hmi_ExtReplanPreference(2), 74);
  EXPECT_EQ(g_rm.messages.size(), 1u);
}

// The command and event tables are not reset by this fixture's TearDown, so the test empties the
// first before the join and both at the end. Otherwise the join's entries would stay for later
// tests.
TEST_F(RouteActions, JoinFillsTheCommandWords) {
  tmq_hmi_ResetCommandServices();
  tmq_hmi_JoinRouteActions();
  const TmqHmiCommandServices& c = tmq_hmi_CommandServices();
  EXPECT_NE(c.goOftenUsed, nullptr);
  EXPECT_NE(c.goOftenUsedN, nullptr);
  EXPECT_NE(c.goHistoryPoint, nullptr);
  EXPECT_NE(c.planReturnTrip, nullptr);
  EXPECT_NE(c.cancelNavigation, nullptr);
  EXPECT_NE(c.replan, nullptr);
  EXPECT_NE(c.zcode, nullptr);
  EXPECT_NE(tmq_hmi_EventServices().replanStep, nullptr);
  tmq_hmi_ResetCommandServices();
  tmq_hmi_ResetEventServices();
}

}  // namespace

namespace {

// Follows the whole path of an unset home: question, search, choice, storing, and a second GoHome
// that plans. Choosing the place plans nothing by itself, as the plan count is still only 1 after
// that second call.
TEST_F(RouteActions, UnsetHomeIsChosenThroughTheSearchThenPlanned) {
  tmq_hmi_GoHome(nullptr);
  ASSERT_EQ(g_rm.questions.size(), 1u);
  EXPECT_EQ(g_rm.lastQuestion.message, 65);
  EXPECT_EQ(g_rm.plans, 0);
  // -1 says that no choice is under way. It turns to 0 once the search has been opened for the
  // home.
  EXPECT_EQ(tmq_hmi_CheckPlaceChoice(), -1);
  g_rm.lastQuestion.first();  // yes: the search opens for the home
  EXPECT_EQ(g_rm.pages, std::vector<std::string>{"S1"});
  EXPECT_EQ(tmq_hmi_CheckPlaceChoice(), 0);
  const TmqPlanPoint chosen = Point(kShaTinX + 4000, kShaTinY + 4000, u"我的家");
  tmq_hmi_OnPlaceChosen(&chosen, chosen.name);
  EXPECT_EQ(g_rm.pages.back(), "R31");
  uint8_t rec[kOftenUsedCallerSize] = {};
  ASSERT_EQ(tmq_ud_often_GetItem(0, rec), 0);
  EXPECT_EQ(rd_i32(rec + often_item::kX), chosen.x);
  EXPECT_EQ(rd_u32(rec + often_item::kFlags) & often_item::kUnset, 0u);

  // The count is taken here so that only the return to the map made by the second GoHome is
  // measured.
  const int homesBefore = g_rm.homes;
  tmq_hmi_GoHome(nullptr);
  EXPECT_EQ(g_rm.plans, 1);
  EXPECT_EQ(g_rm.destination.x, chosen.x);
  EXPECT_EQ(std::u16string(g_rm.destination.name), u"我的家");
  EXPECT_EQ(g_rm.homes, homesBefore + 1);
}

TEST_F(RouteActions, OfficeResultsAndTheToolbar) {
  tmq_hmi_ToolbarGoOffice(nullptr);  // unset: the search at once, no question
  EXPECT_TRUE(g_rm.questions.empty());
  EXPECT_EQ(g_rm.pages, std::vector<std::string>{"S1"});
  StorePlace(1, kShaTinX + 8000, kShaTinY + 100, u"公司");
  // A follow-up of 1 makes a successful run report closed roads. It is set back to 0 below, so
  // that the next run shows just the planner's error, 5, as message 77.
  g_rm.followUp = 1;
  tmq_hmi_GoOffice(nullptr);
  ASSERT_EQ(g_rm.questions.size(), 1u);
  EXPECT_EQ(g_rm.lastQuestion.message, kHmiPlanClosedRoads);
  EXPECT_EQ(g_rm.lastQuestion.seconds, 10);
  g_rm.followUp = 0;
  g_rm.planResults = {5};
  tmq_hmi_ToolbarGoOffice(nullptr);
  EXPECT_EQ(g_rm.messages, std::vector<int>{77});
}

}  // namespace

namespace {

TEST_F(RouteActions, LocationCodesPlanAsDestinationViaOrAvoidPoint) {
  char code[10];
  tmq_zcode_FromPlace(kShaTinX + 36000, kShaTinY + 36000, code);
  int32_t x = 0, y = 0;
  // The expected position is decoded from the code, as the code need not keep the exact point it
  // was made from.
  ASSERT_EQ(tmq_zcode_ToPlace(code, &x, &y), 0);
  // The comma expression counts the call and returns 0, which the command takes as success.
  tmq_hmi_RouteServices().addAvoidPoint = [](const TmqPlanPoint*, const char16_t*) { return ++g_rm.avoidPoints, 0; };

  EXPECT_EQ(tmq_hmi_ExtNavigateZcode("zz", 0), 0);  // not a code
  // 0, 1 and 2 select destination, via point and avoid point. Any other number, such as 3, is
  // refused before planning.
  EXPECT_EQ(tmq_hmi_ExtNavigateZcode(code, 3), 0);
  EXPECT_EQ(g_rm.plans, 0);

  // A via point needs a route; the plan's via points are cleared anyway.
  g_rm.vias.push_back(Point(kShaTinX + 5, kShaTinY));
  EXPECT_EQ(tmq_hmi_ExtNavigateZcode(code, 1), 0);
  EXPECT_TRUE(g_rm.vias.empty());

  EXPECT_EQ(tmq_hmi_ExtNavigateZcode(code, 0), 1);
  EXPECT_EQ(g_rm.destination.x, x);
  EXPECT_EQ(g_rm.destination.y, y);
  // The command receives only a code, so the name has to be looked up for the decoded position.
  EXPECT_EQ(std::u16string(g_rm.destination.name), u"沙田正街");

  EXPECT_EQ(tmq_hmi_ExtNavigateZcode(code, 2), 1);
  EXPECT_EQ(g_rm.avoidPoints, 1);
  // The same request failed above. It works now because the destination run has left a route to
  // add the via point to.
  EXPECT_EQ(tmq_hmi_ExtNavigateZcode(code, 1), 1);
  ASSERT_EQ(g_rm.vias.size(), 1u);
  EXPECT_EQ(g_rm.vias[0].x, x);

  g_rm.planResults = {9};
  EXPECT_EQ(tmq_hmi_ExtNavigateZcode(code, 0), 0);
  EXPECT_EQ(g_rm.messages.size(), 1u);
}

}  // namespace

// Command 40: the route chosen on the page it was chosen on becomes the route,
// and the head unit's close of the navigation window follows on every page.
TEST_F(RouteActions, CommittingTheRouteChoiceSelectsByPageAndClosesTheWindow) {
  // Static, so that the lambda can count without capturing. It keeps its value between cases and
  // is set to 0 for each one.
  static int closes = 0;
  tmq_hmi_KeyServices().closeMainWindow = [] { return ++closes; };
  struct Case {
    int page;
    int selectedBy;  // -1: no route selected
  };
  // The overview page takes the mode the module has selected, 4 in this test. The route page takes
  // the first mode whatever is selected, and another page selects nothing.
  const Case cases[] = {
      {kHmiChoiceOverviewPage, 4}, {kHmiChoiceRoutePage, kHmiChoiceFirstMode}, {kHmiChoiceOtherPage, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    closes = 0;
    // -1 is no valid mode, so it survives only if the command selects no route.
    g_rm.selectedBy = -1;
    g_rm.selectedMode = 4;
    EXPECT_EQ(tmq_hmi_ExtCommitRouteChoice(c.page), 1);
    EXPECT_EQ(g_rm.selectedBy, c.selectedBy);
    EXPECT_EQ(closes, 1);
  }
  // This fixture's TearDown does not touch the key services, so the counting stub is taken out by
  // hand.
  tmq_hmi_KeyServices().closeMainWindow = nullptr;
}
