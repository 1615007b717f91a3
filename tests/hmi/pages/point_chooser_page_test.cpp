// The point chooser B7: the chosen record named by the item only where the
// item is, the chooser's answer deciding whether the page goes back, the
// stepping and the map-only variant without stepping buttons.
#include <gtest/gtest.h>

#include <cstring>

#include "browse_pages_fixture.h"

namespace browsetest {
namespace {

// The page reports through hooks that capture nothing, so what they receive is kept in one global
// record, renewed before each test. The tests set the chooser's answer, press the page's buttons
// and then read which point was handed over and which page was asked for. An answer of 0 lets the
// page go back, while 1 keeps it open.
struct Chooser {
  int32_t answer = 0, calls = 0;
  TmqPoiResult chosen{};
  std::string backTo;
  std::string hookedWidget;
};
Chooser g_chooser;

class PointChooser : public BrowsePages {
 protected:
  void SetUp() override {
    // Must run first, as the lines below change the world, hand-over and services it prepares.
    BrowsePages::SetUp();
    g_chooser = Chooser{};
    tmq_hmi_Input().searchKind = 1;
    // The first item lies on the browse centre, and the second has no name; the naming test needs
    // both.
    g_world.items = {Point(100, 200, u"加油站"), Point(300, 400, u""), Point(500, 600, u"公园")};
    TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
    h.chooser = [](const TmqPoiResult* p) {
      ++g_chooser.calls;
      // Copied, so the point can still be read after the call has ended.
      g_chooser.chosen = *p;
      return g_chooser.answer;
    };
    h.markerHook = [](const char* widget) { g_chooser.hookedWidget = widget; };
    std::strcpy(h.chooserReturnPage, "R4");
    tmq_hmi_BrowseServices().backToPage = [](const char* name) { g_chooser.backTo = name; };
  }
  int32_t Click(const char* name) { return tmq_hmi_B7_OnCommand(Named(name)); }
};

TEST_F(PointChooser, TheItemNamesThePointOnlyWhereTheItemIs) {
  Open(TMQ_B7_PAGE_ENTRY);
  EXPECT_EQ(g_chooser.hookedWidget, "imgDest");
  EXPECT_FALSE(Shown("btnNearByPOI"));
  Click("btnSetAs");
  EXPECT_EQ(std::u16string(g_chooser.chosen.name), u"加油站");
  EXPECT_EQ(g_chooser.backTo, "R4");
  // Moved away: the place name of the new centre.
  g_world.centre[kBrowseCentreBrowse][0] = 150;
  Click("btnSetAs");
  EXPECT_EQ(g_chooser.chosen.x, 150);
  EXPECT_EQ(std::u16string(g_chooser.chosen.name), u"某路");
  // An item without a name at the centre takes the place name as well.
  Click("btnNext");
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 300);
  Click("btnSetAs");
  EXPECT_EQ(std::u16string(g_chooser.chosen.name), u"某路");
}

TEST_F(PointChooser, ARefusingChooserKeepsThePageOpen) {
  g_chooser.answer = 1;
  Open(TMQ_B7_PAGE_ENTRY);
  Click("btnSetAs");
  EXPECT_EQ(g_chooser.calls, 1);
  EXPECT_EQ(g_chooser.backTo, "");
  // Without a chooser the click must do nothing, and the count stays at 1.
  tmq_hmi_BrowseHandover().chooser = nullptr;
  Click("btnSetAs");
  EXPECT_EQ(g_chooser.calls, 1);
}

TEST_F(PointChooser, SteppingStaysInTheSetAndLeavingRestoresTheIndex) {
  tmq_hmi_BrowseHandover().itemIndex = 1;
  Open(TMQ_B7_PAGE_ENTRY);
  EXPECT_TRUE(IsEnabled("btnPrior"));
  // More steps than there are items: from 1 the index reaches 2 and stays there, and the way back
  // stops at 0.
  for (int i = 0; i < 4; ++i) Click("btnNext");
  EXPECT_EQ(tmq_hmi_BrowseHandover().itemIndex, 2);
  EXPECT_FALSE(IsEnabled("btnNext"));
  for (int i = 0; i < 4; ++i) Click("btnPrior");
  EXPECT_EQ(tmq_hmi_BrowseHandover().itemIndex, 0);
  EXPECT_FALSE(IsEnabled("btnPrior"));
  tmq_hmi_B7_OnExit(Top());
  // Back to the index the page was opened with, not the last one stepped to.
  EXPECT_EQ(tmq_hmi_BrowseHandover().itemIndex, 1);
}

TEST_F(PointChooser, TheMapItselfHasNoSteppingButtons) {
  // With this source the page shows the map alone, though three items are still set.
  tmq_hmi_BrowseHandover().pointSource = 17;
  config_[shared_cfg::kQuickMark] = 1;
  Open(TMQ_B7_PAGE_ENTRY);
  EXPECT_FALSE(Shown("btnPrior"));
  EXPECT_FALSE(Shown("btnNext"));
  EXPECT_EQ(PictureOf(Named("btnReturn")), 40110u);
  EXPECT_EQ(Id("lblCurRoad1"), 2012113u);
  EXPECT_EQ(Id("btnQuickMark1"), 2012163u);
  tmq_hmi_B7_OnDragStart(0);
  EXPECT_FALSE(Shown("btnSetAs"));
  // The marker image is checked after a refresh, whereas the button is already hidden when the
  // drag starts.
  Refresh();
  EXPECT_FALSE(Shown("imgDest"));
  tmq_hmi_B7_OnDragEnd(0, 0, 0, 0);
  Refresh();
  EXPECT_TRUE(Shown("imgDest"));
  tmq_hmi_B7_OnExit(Top());
  EXPECT_EQ(tmq_hmi_BrowseHandover().pointSource, 0);
}

}  // namespace
}  // namespace browsetest
