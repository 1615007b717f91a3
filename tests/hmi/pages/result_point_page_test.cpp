// The result point page B3: the item sources by search kind, stepping with
// its limits, the item's name and access point only while the map shows the
// item, and the view and item index put back on exit.
#include <gtest/gtest.h>

#include "browse_pages_fixture.h"
#include "hmi/pages/search_pages/place_utilities.h"
#include "ui/controls/class_support.h"

namespace browsetest {
namespace {

class ResultPoint : public BrowsePages {
 protected:
  void SetUp() override {
    BrowsePages::SetUp();
    tmq_hmi_Input().searchKind = 1;
  }
  int32_t Click(const char* name) { return tmq_hmi_B3_OnCommand(Named(name)); }
  static int16_t Index() { return tmq_hmi_BrowseHandover().itemIndex; }
  void Items(int n) {
    g_world.items.clear();
    for (int i = 0; i < n; ++i) g_world.items.push_back(Point(1000 * (i + 1), 2000 * (i + 1), u"店"));
  }
};

TEST_F(ResultPoint, TheStepButtonsFollowTheIndexAndTheCount) {
  struct Case {
    int count;
    int16_t index;
    bool prior, next;
  };
  Open(TMQ_B1_PAGE_ENTRY);  // the page below
  for (const Case& c : {Case{0, 0, false, false}, Case{1, 0, false, false}, Case{3, 0, false, true},
                        Case{3, 1, true, true}, Case{3, 2, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.count << " items at " << c.index);
    Items(c.count);
    tmq_hmi_BrowseHandover().itemIndex = c.index;
    Open(TMQ_B3_PAGE_ENTRY);
    EXPECT_EQ(IsEnabled("btnPrior"), c.prior);
    EXPECT_EQ(IsEnabled("btnNext"), c.next);
    tmq_ui_Back(m_);
  }
}

// The map tip of the browse pages takes their constant callback: B3, B5 and
// B1 when it shows the location code typed on the code keyboard.
TEST_F(ResultPoint, TheBrowsePagesGiveTheirMapTipTheConstantCallback) {
  Items(1);
  for (int page : {TMQ_B3_PAGE_ENTRY, TMQ_B5_PAGE_ENTRY, TMQ_B1_PAGE_ENTRY}) {
    SCOPED_TRACE(testing::Message() << "page entry " << page);
    if (page == TMQ_B1_PAGE_ENTRY) tmq_hmi_BrowseHandover().returnMarker = tmq_hmi_BrowseTag("K2.lay");
    Open(page);
    TmqUiHandle tip = Named("vlbTips");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tmq_ui_class::inst<TmqLabel25>(tip)->extra, reinterpret_cast<void*>(&tmq_hmi_ReturnOne));
    // The layout gives the bubble's pieces their sizes, which lay them side by side.
    const TmqImageRef& pointer = tmq_ui_class::inst<TmqLabel25>(tip)->pointer;
    EXPECT_EQ(pointer.picture, 49830u);
    EXPECT_EQ(pointer.width, 24);
    EXPECT_EQ(pointer.height, 64);
    tmq_ui_Back(m_);
  }
}

TEST_F(ResultPoint, SteppingStopsAtBothEndsAndCentresOnEachItem) {
  Items(3);
  Open(TMQ_B3_PAGE_ENTRY);
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 1000);
  EXPECT_EQ(Text("vlbTips"), u"店\r\nZ码:ABC 123 XYZ");
  Click("btnPrior");
  EXPECT_EQ(Index(), 0);
  for (int step = 0; step < 4; ++step) Click("btnNext");
  EXPECT_EQ(Index(), 2);
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 3000);
  // Leaving puts the index back as the list left it.
  tmq_hmi_B3_OnExit(Top());
  EXPECT_EQ(Index(), 0);
}

TEST_F(ResultPoint, AnEmptySetStepsToNoNegativeIndexAndAStaleIndexReadsNothing) {
  Items(0);
  Open(TMQ_B3_PAGE_ENTRY);
  // No point: no tip with the code of the coordinates' origin.
  EXPECT_FALSE(Shown("vlbTips"));
  Click("btnNext");
  EXPECT_EQ(Index(), 0);
  Items(2);
  tmq_hmi_BrowseHandover().itemIndex = 5;  // the set shrank behind the page
  const TmqPoiResult stale = tmq_hmi_B3_GetPoint();
  EXPECT_EQ(stale.x, 0);
  EXPECT_EQ(stale.name[0], 0);
}

TEST_F(ResultPoint, AWholeDistrictListStartsWithTheDistrictItself) {
  tmq_hmi_Input().searchKind = 4;
  tmq_hmi_Input().wholeDistrict = 1;
  Items(2);
  g_world.district = Point(77, 88, u"沙田区");
  EXPECT_EQ(tmq_hmi_B3_GetItemCount(), 3);
  EXPECT_EQ(tmq_hmi_B3_GetPoint().x, 77);
  tmq_hmi_BrowseHandover().itemIndex = 1;
  EXPECT_EQ(tmq_hmi_B3_GetPoint().x, 1000);
  tmq_hmi_Input().wholeDistrict = 0;
  EXPECT_EQ(tmq_hmi_B3_GetItemCount(), 2);
  EXPECT_EQ(tmq_hmi_B3_GetPoint().x, 2000);
  // A kind outside the table has no items.
  tmq_hmi_Input().searchKind = 30;
  EXPECT_EQ(tmq_hmi_B3_GetItemCount(), 0);
}

TEST_F(ResultPoint, TheItemsNameAndAccessPointGoOnlyWhileTheMapShowsTheItem) {
  g_world.items = {Point(1000, 2000, u"站", 1010, 2020)};
  Open(TMQ_B3_PAGE_ENTRY);
  Click("btnSetAs2");
  Click("btnStarted");
  ASSERT_EQ(g_world.plans.size(), 2u);
  EXPECT_EQ(g_world.plans[0].x, 1010);  // the access point
  EXPECT_EQ(g_world.plans[0].name, u"站");
  EXPECT_EQ(g_world.plans[1].x, 1000);
  EXPECT_EQ(tmq_hmi_B3_State().lastDestination[2], 1010);
  // After a drag the commands act on the new centre without a name.
  tmq_hmi_B3_OnDragStart(0);
  g_world.centre[kBrowseCentreByMode][0] = 1500;
  tmq_hmi_B3_OnDragEnd(0, 0, 0, 0);
  Click("btnSetAs");
  Click("btnPassed");
  Click("btnAddrBook");
  ASSERT_EQ(g_world.plans.size(), 5u);
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(g_world.plans[i].x, 1500);
    EXPECT_FALSE(g_world.plans[i].named);
  }
}

TEST_F(ResultPoint, LeavingRestoresTheViewKindAndTheScaleUnlessIn3d) {
  Open(TMQ_B1_PAGE_ENTRY);  // the page below
  for (int32_t kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    Items(1);
    g_world.viewKind = kind;
    g_world.scaleLevel = 7;
    Open(TMQ_B3_PAGE_ENTRY);
    EXPECT_EQ(g_world.viewKind, 0);
    EXPECT_EQ(g_world.browseMode, 1);
    g_world.scaleLevel = 3;
    tmq_ui_Back(m_);
    EXPECT_EQ(g_world.viewKind, kind);
    EXPECT_EQ(settings_[2036], kind);
    EXPECT_EQ(g_world.scaleLevel, kind == 2 ? 3 : 7);
  }
}

TEST_F(ResultPoint, TheMapAsPointSourceGetsNoTipAndKeepsTheCentre) {
  Items(1);
  tmq_hmi_BrowseHandover().pointSource = 17;
  Open(TMQ_B3_PAGE_ENTRY);
  EXPECT_FALSE(Shown("vlbTips"));
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 100);
  Click("btnReturn");
  Click("btnExit");
  EXPECT_EQ(g_world.backs, 1);
  EXPECT_EQ(g_world.homes, 1);
}

}  // namespace
}  // namespace browsetest
