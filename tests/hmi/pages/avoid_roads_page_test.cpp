// The avoidable-roads page B9: stepping through the avoid list with its
// buttons and highlight, the fit of the entry's box, the avoid action with
// its planning and messages, touches kept off the map, and the view and the
// highlight put back on exit.
#include <gtest/gtest.h>

#include "browse_pages_fixture.h"
#include "hmi/settings/settings_fields.h"

namespace browsetest {
namespace {

// Runs page B9 over an avoid list held in the test. Entries fills g_world.avoid before Open; the
// page reads it through readAvoidCandidate and writes flags back through writeAvoidCandidate, so
// Marked sees a highlight once the page has written it. Click hands the widget straight to the
// command handler, so a disabled button still reaches it. Tests then compare the page state, the
// buttons and the recorded map calls.
class AvoidRoads : public BrowsePages {
 protected:
  int32_t Click(const char* name) { return tmq_hmi_B9_OnCommand(Named(name)); }
  // Entry i is a 200 by 200 box centred on x = 1000 * (i + 1), y = 1000: entry 0 is {900, 900,
  // 1100, 1100} and entry 1 has its centre at x = 2000. The kind is shifted into flags, which also
  // hold the shown and chosen bits. Called while the page is open, it swaps the list under the
  // page, which sees the new one at its next read.
  static void Entries(int n, uint32_t kind = 0) {
    g_world.avoid.clear();
    for (int i = 0; i < n; ++i) {
      TmqAvoidCandidate e{};
      const int32_t x = 1000 * (i + 1);
      e.box[0] = x - 100, e.box[1] = 900, e.box[2] = x + 100, e.box[3] = 1100;
      e.centre[0] = x, e.centre[1] = 1000;
      e.flags = kind << kAvoidEntryKindShift;
      g_world.avoid.push_back(e);
    }
  }
  static bool Marked(int i) { return (g_world.avoid[static_cast<size_t>(i)].flags & kAvoidEntryShown) != 0; }
};

TEST_F(AvoidRoads, SteppingShowsEachEntryWithItsButtonsAndHighlight) {
  Entries(3);
  Open(TMQ_B9_PAGE_ENTRY);
  EXPECT_EQ(tmq_hmi_B9_State().index, 0);
  EXPECT_FALSE(IsEnabled("btnPrior"));
  EXPECT_TRUE(IsEnabled("btnNext"));
  EXPECT_TRUE(IsEnabled("btnSetAs"));
  EXPECT_TRUE(Marked(0));
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 1000);
  ASSERT_FALSE(g_world.fits.empty());
  EXPECT_EQ(g_world.fits.back(), (std::vector<int32_t>{900, 900, 1100, 1100}));
  EXPECT_EQ(g_world.browseMode, 3);
  EXPECT_EQ(g_world.viewKind, 0);
  Click("btnNext");
  EXPECT_EQ(tmq_hmi_B9_State().index, 1);
  EXPECT_TRUE(IsEnabled("btnPrior"));
  EXPECT_TRUE(IsEnabled("btnNext"));
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 2000);
  // This step reads entry 2 of 3, for which the stub answers 62, its code for the last entry.
  Click("btnNext");
  EXPECT_TRUE(IsEnabled("btnPrior"));
  EXPECT_FALSE(IsEnabled("btnNext"));  // the last entry
  Click("btnPrior");
  EXPECT_EQ(tmq_hmi_B9_State().index, 1);
}

TEST_F(AvoidRoads, AListOfOneEntryDisablesBothStepButtons) {
  Entries(1);  // the only entry reads as the last
  Open(TMQ_B9_PAGE_ENTRY);
  // The stub tests for the last entry before the first, so a single entry answers 62 and not 61;
  // btnPrior must be disabled without help from the first-entry code.
  EXPECT_FALSE(IsEnabled("btnPrior"));
  EXPECT_FALSE(IsEnabled("btnNext"));
  EXPECT_TRUE(IsEnabled("btnSetAs"));
}

TEST_F(AvoidRoads, WithoutAvoidDataNothingCanBeSteppedOrAvoided) {
  g_world.avoidedCount = 0;
  Open(TMQ_B9_PAGE_ENTRY);
  EXPECT_FALSE(IsEnabled("btnPrior"));
  EXPECT_FALSE(IsEnabled("btnNext"));
  EXPECT_FALSE(IsEnabled("btnSetAs"));
  EXPECT_FALSE(IsEnabled("btnAvoidedManage"));
  EXPECT_TRUE(g_world.fits.empty());
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 100);  // the map shows where it was
  // Avoiding without an entry plans nothing.
  Click("btnSetAs");
  EXPECT_TRUE(g_world.plannedPreferences.empty());
  EXPECT_TRUE(g_world.opened.empty());
}

TEST_F(AvoidRoads, AFailingReadOnAStepKeepsTheShownEntry) {
  Entries(3);
  g_world.avoidResults = {0, 29};  // the second entry cannot be read
  Open(TMQ_B9_PAGE_ENTRY);
  // Drops the calls made while opening, so that the empty list below speaks for the step alone.
  g_world.calls.clear();
  Click("btnNext");
  EXPECT_EQ(tmq_hmi_B9_State().index, 0);
  EXPECT_TRUE(IsEnabled("btnNext"));
  EXPECT_TRUE(g_world.calls.empty());  // the map did not move
  // Leaving unmarks the entry that is still shown.
  tmq_hmi_B9_OnExit(Top());
  EXPECT_FALSE(Marked(0));
}

TEST_F(AvoidRoads, EntriesOfTheFixedKindsCannotBeAvoided) {
  Entries(1);
  Open(TMQ_B9_PAGE_ENTRY);
  // Kind 3 has the bits of 1 and 2 set and can still be avoided, so the page has to compare whole
  // kinds and not test bits. ShowEntry(0) reads the replaced list again.
  for (uint32_t kind : {1u, 2u, 8u, 3u}) {
    SCOPED_TRACE(kind);
    Entries(1, kind);
    tmq_hmi_B9_ShowEntry(0);
    EXPECT_EQ(IsEnabled("btnSetAs"), kind == 3u);
  }
}

TEST_F(AvoidRoads, TheBoxIsTurnedByTheMapRotationBeforeTheFit) {
  Entries(1);
  g_world.avoid[0].box[0] = 500, g_world.avoid[0].box[2] = 1500;  // 1,000 wide, 200 high
  g_world.rotation = 90;
  Open(TMQ_B9_PAGE_ENTRY);
  ASSERT_FALSE(g_world.fits.empty());
  const std::vector<int32_t>& box = g_world.fits.back();
  // A quarter turn swaps the extents about the centre.
  EXPECT_NEAR(box[2] - box[0], 200, 10);
  EXPECT_NEAR(box[3] - box[1], 1000, 10);
  EXPECT_NEAR((box[0] + box[2]) / 2, 1000, 10);
}

TEST_F(AvoidRoads, AvoidingPlansAroundTheRoadAndOpensTheConfirmation) {
  Entries(2);
  Open(TMQ_B9_PAGE_ENTRY);
  Click("btnSetAs");
  EXPECT_EQ(g_world.routeOptions, (std::vector<std::pair<int32_t, int32_t>>{{4, 6}}));
  EXPECT_EQ(g_world.plannedPreferences.size(), 1u);
  EXPECT_EQ(g_world.opened, (std::vector<std::string>{"B02"}));
  EXPECT_NE(g_world.avoid[0].flags & kAvoidEntryChosen, 0u);
  EXPECT_FALSE(Marked(0));
  // Closed roads on the new route still confirm it.
  g_world.planResult = 126;
  g_world.opened.clear();
  Click("btnSetAs");
  EXPECT_EQ(g_world.opened, (std::vector<std::string>{"B02"}));
}

TEST_F(AvoidRoads, AFullListOrAFailedPlanningIsToldAndUndone) {
  Entries(2);
  Open(TMQ_B9_PAGE_ENTRY);
  // The stub returns this for one write and then clears it. Set before Open, it would be used up
  // by the write that marks entry 0. The second click below writes normally again and so gets as
  // far as planning.
  g_world.avoidWriteResult = 37;
  Click("btnSetAs");
  EXPECT_EQ(g_world.boxKind, 16);
  EXPECT_EQ(g_world.boxText, 127);
  EXPECT_TRUE(g_world.plannedPreferences.empty());
  EXPECT_TRUE(Marked(0));
  EXPECT_EQ(g_world.avoid[0].flags & kAvoidEntryChosen, 0u);
  g_world.planResult = 5;
  Click("btnSetAs");
  EXPECT_EQ(g_world.boxText, 147);
  EXPECT_EQ(g_world.avoid[0].flags & kAvoidEntryChosen, 0u);
  EXPECT_TRUE(g_world.opened.empty());
}

TEST_F(AvoidRoads, TouchesAreConsumedAndTheManagementPageOpens) {
  Entries(1);
  Open(TMQ_B9_PAGE_ENTRY);
  EXPECT_EQ(tmq_hmi_B9_OnTouch(nullptr), 1);
  Click("btnAvoidedManage");
  EXPECT_EQ(g_world.opened, (std::vector<std::string>{"M8"}));
  Click("btnReturn");
  EXPECT_EQ(g_world.backs, 1);
}

TEST_F(AvoidRoads, LeavingUnmarksTheEntryAndPutsTheViewBack) {
  struct Case {
    int32_t viewKind;
    std::vector<std::string> calls;
  };
  for (const Case& c :
       {Case{1, {"view1", "scale7", "centre1:100,200"}}, Case{2, {"view1", "scale7", "view2", "centre1:100,200"}}}) {
    SCOPED_TRACE(c.viewKind);
    Entries(2);
    g_world.viewKind = c.viewKind;
    g_world.centre[kBrowseCentreBrowse][0] = 100;
    shared_ui::SetSetting(hmi_settings::kScale2d, 7);
    Open(TMQ_B9_PAGE_ENTRY);
    Click("btnNext");
    EXPECT_TRUE(Marked(1));
    g_world.calls.clear();
    tmq_ui_Back(m_);
    EXPECT_FALSE(Marked(1));
    // Leaving goes to view 1, sets the saved scale 7 there, and goes on to view 2 if the page was
    // opened from it; the centre comes last.
    EXPECT_EQ(g_world.calls, c.calls);
    EXPECT_EQ(shared_ui::Setting(hmi_settings::kViewKind), c.viewKind);
    EXPECT_EQ(shared_ui::Setting(hmi_settings::kScale2d), 7);
  }
}

}  // namespace
}  // namespace browsetest
