// The browse pages on the layouts of the default UI package: each page opens
// with its handlers and finds the widgets and layers it binds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "browse_pages_fixture.h"

namespace browsetest {
namespace {

// Loads a layout text of the default UI package from the source tree. A file that cannot be opened
// yields an empty string and no error here; the lack shows up later, when a page does not open or
// its widgets are not found.
std::string ReadLayout(const std::string& name) {
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/ui/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses the helpers of BrowsePages but sets up by itself: SetUp goes to SharedFixture directly,
// because BrowsePages::SetUp would load the small written package. The stubs of InstallWorld and
// the inherited TearDown are the same. A page added to these tests has to be joined here, named in
// the list of layout texts, and entered in TearDown.
class BrowsePageLayouts : public BrowsePages {
 protected:
  void SetUp() override {
    uitest::SharedFixture::SetUp();
    tmq_hmi_ResetBrowsePages();
    tmq_hmi_ResetInputState();
    InstallWorld();
    tmq_hmi_JoinBrowseCursorPage();
    tmq_hmi_JoinResultPointPage();
    tmq_hmi_JoinPointBrowsePage();
    tmq_hmi_JoinRouteConditionPage();
    tmq_hmi_JoinParkingPage();
    tmq_hmi_JoinPositionPickerPage();
    tmq_hmi_JoinPointChooserPage();
    tmq_hmi_JoinNearbyResultsPage();
    tmq_hmi_JoinAvoidRoadsPage();
    tmq_hmi_JoinRouteRoadPage();
    // One description is built from NaviLayer.txt and ten page texts and loaded in a single call.
    // The names are file names under layouts, so B05 and B5 are separate pages.
    std::string description = ReadLayout("NaviLayer.txt");
    for (const char* page : {"B1", "B3", "B4", "B5", "B6", "B9", "B05", "B06", "B71", "B7"})
      description += ReadLayout(std::string("layouts/") + page + ".txt");
    LoadPackage(description);
    Install();
  }
};

TEST_F(BrowsePageLayouts, EachPageFindsWhatItBinds) {
  struct Case {
    int entry;
    std::vector<const char*> widgets, layers;
  };
  const Case cases[] = {
      {TMQ_B1_PAGE_ENTRY,
       {"btnBackToNavi", "btnSetAs", "btnSetAs1", "btnSetAs2", "btnMore", "btnPassed", "btnAvoid", "btnMenus",
        "btnSearch", "btnOffenUsed", "btnNearByPOI", "btnRouteButton", "imgBrowse", "vlbTips", "vlbTips1"},
       {"ToolbarUnder", "TheAngletoolbar", "RightToolbar", "3DDirection", "Browse", "Browse1", "Browse2",
        "OftenUsePopup", "OftenUsePopup1", "StatusOperation"}},
      {TMQ_B3_PAGE_ENTRY,
       {"btnReturn", "btnExit", "btnPrior", "btnNext", "btnSetAs2", "btnMore", "vlbTips", "lblBGTips"},
       {"ToolbarUnder", "RightToolbar", "Browse", "Browse1", "Browse2"}},
      {TMQ_B5_PAGE_ENTRY,
       {"btnReturn", "btnExit", "btnSetAs2", "btnMore", "lblCurRoad", "lblCurRoad1", "btnQuickMark"},
       {"ToolbarUnder", "RightToolbar", "Browse2"}},
      {TMQ_B05_PAGE_ENTRY,
       {"btnReturn", "btnSuggestted", "btnHighwayPrior", "btnLeastToll", "btnShortest", "cbCondNoAsk2", "lblCountdown3",
        "imgBGCondition"},
       {"ToolbarUnder"}},
      {TMQ_B06_PAGE_ENTRY,
       {"btnReturn", "btnExit", "btnSetAs", "btnMore", "lstlstSearchResults", "imgBGPPoi", "lblTitle", "lblCurRoad"},
       {}},
      {TMQ_B4_PAGE_ENTRY,
       {"btnReturn", "btnExit", "btnPrior", "btnNext", "btnStarted", "btnAddrBook", "btnPassed", "btnMore", "btnSetAs",
        "imgBGPPoi", "imgNoResults", "lstlstSearchResults", "lblTitle", "lblPage", "lblCurRoad", "lblBGTips",
        "imgDest"},
       {}},
      {TMQ_B9_PAGE_ENTRY,
       {"btnReturn", "btnPrior", "btnNext", "btnAvoidedManage", "btnSetAs"},
       {"ToolbarUnder", "SystemTime"}},
      {TMQ_B6_PAGE_ENTRY,
       {"btnReturn", "btnExit", "btnStarted1", "btnAddrBook1", "btnPassed", "btnPrior", "btnNext", "btnNearByPOI",
        "btnMore", "btnSetAs1", "btnSetAs2", "lblCurRoad", "lblBGTips", "imgBGRemainder3"},
       {"ToolbarUnder", "RightToolbar", "Browse1", "Browse2", "SystemTime"}},
      {TMQ_B71_PAGE_ENTRY,
       {"btnReturn", "btnExit", "btnSetAs", "imgAddRoadCamera", "vlbTips", "lblCurRoad", "lblCurRoad1"},
       {"ToolbarUnder", "RightToolbar", "Browse"}},
      {TMQ_B7_PAGE_ENTRY,
       {"btnReturn", "btnExit", "btnSetAs", "btnPrior", "btnNext", "btnNearByPOI", "imgDest", "vlbTips"},
       {"ToolbarUnder", "RightToolbar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Pages are opened one after the other without being closed. Open checks with ASSERT, which
    // ends Open alone; if it fails, the lookups below still run.
    Open(c.entry);
    // EXPECT, unlike ASSERT, lets one run report all missing widgets and layers. The name is
    // streamed because a failed comparison with nullptr would not tell which one it was.
    for (const char* w : c.widgets) EXPECT_NE(Named(w), nullptr) << w;
    for (const char* l : c.layers) EXPECT_NE(LayerNamed(l), nullptr) << l;
  }
  // The route condition page counts down on its label.
  Open(TMQ_B05_PAGE_ENTRY);
  // The loop ended on B7, so B05 has been opened a second time; its countdown is then still at the
  // starting value of 10.
  EXPECT_EQ(Text("lblCountdown3"), u"(10)");
  EXPECT_EQ(PictureOf(Named("btnSuggestted")), 44020u);
}

}  // namespace
}  // namespace browsetest
