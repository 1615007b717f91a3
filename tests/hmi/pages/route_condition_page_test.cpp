// The route condition page B05: the highlighted preference, the ten-second
// countdown to the recommended route, the do-not-ask box, planning results
// and the cancel that puts the planner back.
#include <gtest/gtest.h>

#include "browse_pages_fixture.h"
#include "hmi/params/param_files.h"

namespace browsetest {
namespace {

constexpr int kChoicePrompt = 0, kPreference = 1, kStartPrompt = 2;

class RouteCondition : public BrowsePages {
 protected:
  void SetUp() override {
    BrowsePages::SetUp();
    tmq_hmi_ResetParams();
    settings_[kChoicePrompt] = 1;
  }
  int32_t Click(const char* name) { return tmq_hmi_B05_OnCommand(Named(name)); }
};

TEST_F(RouteCondition, TheCurrentPreferenceIsHighlightedAndFocused) {
  struct Case {
    uint8_t preference;
    const char* button;
    uint32_t picture;
  };
  Open(TMQ_B1_PAGE_ENTRY);  // the page below
  for (const Case& c :
       {Case{0, "btnSuggestted", 44020}, Case{1, "btnSuggestted", 44020}, Case{2, "btnHighwayPrior", 44030},
        Case{8, "btnShortest", 44050}, Case{16, "btnLeastToll", 44040}}) {
    SCOPED_TRACE(c.button);
    settings_[kPreference] = c.preference;
    Open(TMQ_B05_PAGE_ENTRY);
    EXPECT_EQ(PictureOf(Named(c.button)), c.picture);
    EXPECT_EQ(Focused(), Named(c.button));
    tmq_ui_Back(m_);
  }
}

TEST_F(RouteCondition, TenSecondsWithoutInputPlanTheRecommendedRoute) {
  settings_[kPreference] = 8;
  Open(TMQ_B05_PAGE_ENTRY);
  EXPECT_EQ(Text("lblCountdown3"), u"(10)");
  Elapse(1000);
  EXPECT_EQ(Text("lblCountdown3"), u"(9)");
  Elapse(8000);
  EXPECT_EQ(Text("lblCountdown3"), u"(1)");
  EXPECT_TRUE(g_world.plannedPreferences.empty());
  Elapse(1000);
  EXPECT_EQ(Text("lblCountdown3"), u" ");
  EXPECT_EQ(g_world.plannedPreferences, std::vector<int32_t>{1});
  EXPECT_EQ(settings_[kPreference], 1);
  EXPECT_EQ(g_world.opened, std::vector<std::string>{"B04"});
}

TEST_F(RouteCondition, APressStopsTheCountdownAndRemovesTheHighlight) {
  settings_[kPreference] = 2;
  Open(TMQ_B05_PAGE_ENTRY);
  Elapse(500);
  const TmqUiEvent press = uitest::Touch(TMQ_UI_TOUCH_PRESS, 10, 10);
  EXPECT_EQ(tmq_hmi_B05_OnInput(Top(), &press), 0);
  EXPECT_EQ(PictureOf(Named("btnHighwayPrior")), 43700u);
  Elapse(12000);
  EXPECT_TRUE(g_world.plannedPreferences.empty());
  EXPECT_EQ(Text("lblCountdown3"), u" ");
}

TEST_F(RouteCondition, TheNoAskBoxMakesTheChoicePermanent) {
  Open(TMQ_B05_PAGE_ENTRY);
  Click("cbCondNoAsk2");
  EXPECT_EQ(settings_[kChoicePrompt], 2);
  EXPECT_NE(tmq_hmi_Params().pending & 1u, 0u);
  Click("cbCondNoAsk2");
  EXPECT_EQ(settings_[kChoicePrompt], 2);
  settings_[kChoicePrompt] = 1;
  tmq_ui_SetToggleChecked(Named("cbCondNoAsk2"), 1);
  settings_[kStartPrompt] = 1;  // guidance at once
  Click("btnShortest");
  EXPECT_EQ(settings_[kChoicePrompt], 2);
  EXPECT_EQ(settings_[kPreference], 8);
  EXPECT_EQ(g_world.homes, 1);
  EXPECT_TRUE(g_world.opened.empty());
}

TEST_F(RouteCondition, PlanningFailuresKeepThePageAndClosedRoadsAsk) {
  Open(TMQ_B05_PAGE_ENTRY);
  g_world.planResult = 75;
  Click("btnLeastToll");
  EXPECT_EQ(g_world.message, 75);
  EXPECT_TRUE(g_world.opened.empty());
  g_world.planResult = 126;
  Click("btnHighwayPrior");
  EXPECT_EQ(g_world.closureAsked, 1);
  EXPECT_TRUE(g_world.opened.empty());
  // Avoiding fails: text 146; keeping the closed roads goes on.
  g_world.planResult = 75;
  tmq_hmi_B05_OnClosureAvoid(nullptr);
  EXPECT_EQ(g_world.message, 146);
  EXPECT_TRUE(g_world.opened.empty());
  tmq_hmi_B05_OnClosureKeep(nullptr);
  EXPECT_EQ(g_world.opened, std::vector<std::string>{"B04"});
}

TEST_F(RouteCondition, CancelWithoutARouteRestoresTheBackedUpRoute) {
  g_world.centre[kBrowseCentreBrowse][0] = 111;
  Open(TMQ_B05_PAGE_ENTRY);
  tmq_hmi_B05_State().routeBackedUp = 1;
  Click("btnReturn");
  EXPECT_EQ(g_world.applied, 1);
  EXPECT_EQ(g_world.restored, 1);
  EXPECT_EQ(g_world.centre[kBrowseCentreVehicle][0], 1000);  // the vehicle mark at the route's start
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 111);
  EXPECT_EQ(tmq_hmi_BrowseHandover().returnMarker, tmq_hmi_BrowseTag("B05.lay"));
  EXPECT_EQ(g_world.backs, 1);
  // With a route already planned the planner is left alone.
  g_world.segments = 2;
  Click("btnReturn");
  EXPECT_EQ(g_world.applied, 1);
}

TEST_F(RouteCondition, TheRouteIsFittedBesideThePanel) {
  g_world.vias = {{0, 0}, {9000, 500}};
  Open(TMQ_B05_PAGE_ENTRY);
  ASSERT_FALSE(g_world.fits.empty());
  // Start 1000,1000, destination 5000,3000 and the via 9000,500 (the empty
  // via is skipped), each side widened by an eighth.
  EXPECT_EQ(g_world.fits.back(), (std::vector<int32_t>{0, 188, 10000, 3312}));
  EXPECT_EQ(g_world.fitWidth, 800 - 40);
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 5000);
  EXPECT_EQ(g_world.viewKind, 0);
}

TEST_F(RouteCondition, WithoutAPlanTheMapStaysWhereItIs) {
  // Opened before the planner holds a start or a destination (both 0,0): the
  // map is neither moved to the coordinates' origin nor zoomed out to it.
  g_world.start[0] = g_world.start[1] = 0;
  g_world.dest[0] = g_world.dest[1] = 0;
  g_world.centre[kBrowseCentreBrowse][0] = 4000;
  g_world.centre[kBrowseCentreBrowse][1] = 2000;
  Open(TMQ_B05_PAGE_ENTRY);
  EXPECT_TRUE(g_world.fits.empty());
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 4000);
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][1], 2000);
  // With only a destination, the map centres on it.
  g_world.dest[0] = 7000, g_world.dest[1] = 9000;
  tmq_hmi_B05_FitRoute();
  ASSERT_EQ(g_world.fits.size(), 1u);
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 7000);
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][1], 9000);
}

}  // namespace
}  // namespace browsetest
