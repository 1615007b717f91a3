// The nearby results page B4: the search run by the range and the hand-over
// words, the car-repair class hook, the title, the rows, the list pages with
// their label and markers, the map fit, the route actions and the view put
// back on exit.
#include <gtest/gtest.h>

#include "browse_pages_fixture.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/page_support.h"

namespace browsetest {
namespace {

// Each test fills g_world and the hand-over first, because opening the page already runs the
// search, and then opens the page and calls its handlers directly. What the page did is read back
// from two sides: from the widgets, and from what g_world recorded, such as searches, fits,
// markers, plans and view calls. The records are strings or number lists compared whole, so an
// extra, missing or reordered call fails a test as much as a wrong one.
class Nearby : public BrowsePages {
 protected:
  int32_t Click(const char* name) { return tmq_hmi_B4_OnCommand(Named(name)); }
  // Result i lies 1000 * (i + 1) east of x = 100 at y = 200, while its distance is 100 * (i + 1),
  // and directions cycle through 1 to 8. Results(2) gives x 1100 and 2100 with distances 100 and
  // 200. Distance and position do not agree, so fits and markers are judged by the point, row
  // texts by the distance.
  static void Results(int n) {
    g_world.nearby.clear();
    for (int i = 0; i < n; ++i)
      g_world.nearby.push_back({Point(100 + 1000 * (i + 1), 200, u"加油站"), 100 * (i + 1), i % 8 + 1});
  }
  TmqUiHandle Row() { return LayerNamed("layResultRow"); }
  std::u16string RowText(const char* name) { return TextOf(tmq_ui_FindChildByName(Row(), name)); }
  TmqUiHandle RowChild(const char* name) { return tmq_ui_FindChildByName(Row(), name); }
};

TEST_F(Nearby, TheSearchFollowsTheRangeAndTheHandOver) {
  struct Case {
    const char* what;
    int32_t range, browseMode;
    bool external;
    const char16_t* keyword;
    std::string search;
  };
  // The point in each expected string tells which centre was used: 7,8 is the vehicle centre set
  // in the loop, 100,200 the browse centre and 5000,3000 the destination. The route searches carry
  // no point.
  const Case cases[] = {
      // Around the car when the map followed it, else around the browse centre.
      {"category around the car", 0, 0, false, u"", "near:20050003::0:7,8:10099:0"},
      {"category around the map", 0, 2, false, u"", "near:20050003::0:100,200:10099:0"},
      {"category near the destination", 1, 2, false, u"", "near:20050003::0:5000,3000:10099:0"},
      {"category along the route", 2, 2, false, u"", "route:20050003::0:80:10099:0"},
      {"external code", 0, 2, true, u"", "near:11010000::0:100,200:10099:0"},
      // The keyword searches around the saved centre even when the map followed the car.
      {"keyword around", 0, 0, false, u"银行", "near:0:k:2:100,200:10099:0"},
      {"keyword on the route", 2, 0, false, u"银行", "route:0:k:2:80:10099:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh world for each case, since the check below expects exactly one recorded search.
    InstallWorld();
    Results(2);
    g_world.range = c.range;
    g_world.browseMode = c.browseMode;
    g_world.centre[kBrowseCentreVehicle][0] = 7;
    g_world.centre[kBrowseCentreVehicle][1] = 8;
    TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
    // Clearing the hand-over matters for the keyword: copying an empty one writes nothing, so the
    // keyword of an earlier case would otherwise stay.
    h = TmqBrowseHandover{};
    h.nearbyRequest = c.external ? 1 : 0;
    // The code is set in every case, but only nearbyRequest = 1 makes the page use it; the other
    // cases show that it is ignored at 0.
    h.nearbyCode = 11010000;
    h.nearbyCategoryTable = 1;
    h.nearbyCategoryIndex = 3;
    // copy() adds no terminator; the zeros from the reset above end a keyword shorter than 16.
    std::u16string(c.keyword).copy(h.nearbyKeyword, 16);
    Open(TMQ_B4_PAGE_ENTRY);
    ASSERT_EQ(g_world.searches.size(), 1u);
    EXPECT_EQ(g_world.searches[0], c.search);
    EXPECT_EQ(tmq_ui_Item(Top())->userValue, TMQ_B4_PAGE_ID);
    tmq_ui_Back(m_);
  }
}

TEST_F(Nearby, TheExtraIndexCodeAndTheParkingSearchHaveTheirOwnRuns) {
  Results(1);
  TmqBrowseServices& s = tmq_hmi_BrowseServices();
  s.categoryByIndex = [](int32_t, int32_t, TmqNearbyCategory* out) {
    *out = TmqNearbyCategory{};
    out->code = 25040000;
    return 0;
  };
  g_world.browseMode = 2;
  Open(TMQ_B4_PAGE_ENTRY);
  // The ordinary search comes first, ending in 1 where the runs of the test above end in 0, and
  // the extra index search follows it.
  EXPECT_EQ(g_world.searches, (std::vector<std::string>{"near:25040000::0:100,200:10099:1", "extra-near:23"}));
  // The parking page's run: parking lots within 1 km of the destination.
  g_world.searches.clear();
  // With this flag the same function runs the parking search alone: neither a category search nor
  // an extra one is recorded.
  tmq_hmi_B4_State().flags |= kB4ParkingNearDestination;
  EXPECT_EQ(tmq_hmi_B4_SearchByCategory(), 1);
  EXPECT_EQ(g_world.searches, (std::vector<std::string>{"parking:20040000:5000,3000:1000"}));
}

// Used for its address, which the test compares with the hook in place. If called, it reports no
// codes and leaves the output array untouched.
int32_t InstalledHook(int32_t*, int32_t* count, int32_t) {
  *count = 0;
  return 0;
}

TEST_F(Nearby, TheRepairSearchListsItsClassesOnlyForItsRunAndWithinTheCapacity) {
  g_world.addonCodes = {30000001, 30000002, 30000003};
  int32_t out[8] = {};
  int32_t count = -1;
  struct Case {
    int32_t capacity;
    std::vector<int32_t> codes;
  };
  // The two fixed codes come first, then the add-on codes, cut off at the capacity: 3 leaves room
  // for just one add-on code, while 8 holds all five.
  for (const Case& c : {Case{0, {}}, Case{1, {20130000}}, Case{3, {20130000, 20180000, 30000001}},
                        Case{8, {20130000, 20180000, 30000001, 30000002, 30000003}}}) {
    SCOPED_TRACE(c.capacity);
    // Refilled for each case, so that codes from the case before cannot pass for new ones and a
    // write past the count shows.
    std::fill(std::begin(out), std::end(out), -1);
    ASSERT_EQ(tmq_hmi_B4_RepairClassFilter(out, &count, c.capacity), 0);
    // Must stop the test on a mismatch, as count then serves as the end of the range read from
    // out.
    ASSERT_EQ(count, static_cast<int32_t>(c.codes.size()));
    EXPECT_EQ(std::vector<int32_t>(out, out + count), c.codes);
    if (count < 8) {
      EXPECT_EQ(out[count], -1);  // nothing written past the codes told of
    }
  }
  // The hook is replaced during the car-repair search only and put back.
  g_world.hook = InstalledHook;
  TmqBrowseServices& s = tmq_hmi_BrowseServices();
  s.categoryByIndex = [](int32_t, int32_t, TmqNearbyCategory* out) {
    *out = TmqNearbyCategory{};
    out->code = 20130000;
    return 0;
  };
  Open(TMQ_B4_PAGE_ENTRY);
  ASSERT_EQ(g_world.hooksDuringSearch.size(), 1u);
  EXPECT_EQ(g_world.hooksDuringSearch[0], &tmq_hmi_B4_RepairClassFilter);
  EXPECT_EQ(g_world.hook, &InstalledHook);
  EXPECT_EQ(Text("lblTitle"), u"汽车维修店");
  // Any other code leaves the installed hook alone.
  s.categoryByIndex = [](int32_t, int32_t, TmqNearbyCategory* out) {
    *out = TmqNearbyCategory{};
    out->code = 20160000;
    return 0;
  };
  // Searches again on the open page; back() is then the hook seen by this latest run.
  tmq_hmi_B4_SearchByCategory();
  EXPECT_EQ(g_world.hooksDuringSearch.back(), &InstalledHook);
  EXPECT_EQ(g_world.hook, &InstalledHook);
}

TEST_F(Nearby, TheTitleNamesTheKeywordTheKnownCategoryOrTheTypeOfN2) {
  Results(1);
  TmqBrowseServices& s = tmq_hmi_BrowseServices();
  s.categoryByIndex = [](int32_t, int32_t, TmqNearbyCategory* out) {
    *out = TmqNearbyCategory{};
    out->code = 20050000;
    std::u16string(u"加油").copy(out->name, 2);
    return 0;
  };
  // Both lookups give the short name, so the longer title expected first can only be the page's
  // own name for this code.
  s.categoryByCode = [](int32_t code, TmqNearbyCategory* out) {
    *out = TmqNearbyCategory{};
    out->code = code;
    std::u16string(u"加油").copy(out->name, 2);
    return 0;
  };
  Open(TMQ_B4_PAGE_ENTRY);
  EXPECT_EQ(Text("lblTitle"), u"加油站");
  tmq_ui_Back(m_);
  // Opened from N2: the type's own name.
  TmqPageDescriptor n2{};
  // Lies beneath B4 for the rest of the test, so the keyword case at the end also shows that a
  // keyword goes before the type's name.
  n2.GetLayoutName = [] { return "N2.lay"; };
  ASSERT_NE(tmq_ui_OpenPage(m_, &n2), nullptr);
  Open(TMQ_B4_PAGE_ENTRY);
  EXPECT_EQ(Text("lblTitle"), u"加油");
  tmq_ui_Back(m_);
  // A keyword of the full sixteen characters, without a terminator, stays within its field.
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  // Fills the whole field, leaving no zero at its end; a title read up to a terminator would run
  // on into whatever follows.
  for (char16_t& c : h.nearbyKeyword) c = u'银';
  Open(TMQ_B4_PAGE_ENTRY);
  EXPECT_EQ(Text("lblTitle"), std::u16string(16, u'银'));
}

TEST_F(Nearby, RowsReadTheirDistanceAndDirectionByTheSpeedAndTheRange) {
  Results(2);
  // 1950 m reads 1.9km because the tenths are cut off, not rounded.
  g_world.nearby[1].distance = 1950;
  g_world.nearby[1].direction = 6;
  g_world.browseMode = 0;
  Open(TMQ_B4_PAGE_ENTRY);
  ASSERT_NE(Row(), nullptr);
  struct Case {
    const char* what;
    int32_t range, speed;
    bool arrow;
    uint32_t picture;
  };
  // The two speeds lie on either side of the change from compass word to arrow. The last case
  // differs from the first by its range alone, which selects another arrow picture.
  const Case cases[] = {
      {"11 km/h", 0, 21383, true, 13060},  // 11 km/h in knots x 3600
      {"9 km/h", 0, 17495, false, 0},
      {"on the route", 2, 21383, true, 13170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Range and fix change after the page was opened, so each draw has to read them afresh.
    g_world.range = c.range;
    g_world.fix = {1, c.speed};
    tmq_hmi_B4_DrawResultItem(1, Row());
    EXPECT_EQ(RowText("lblPOI"), u"加油站");
    EXPECT_EQ(RowText("lblAreaRoad"), u"沙田大道");
    EXPECT_EQ(RowText("lblDistance"), u"1.9km");
    EXPECT_EQ(Visible(RowChild("imgEast")), c.arrow);
    EXPECT_EQ(Visible(RowChild("lblEast")), !c.arrow);
    if (c.arrow) {
      EXPECT_EQ(PictureOf(RowChild("imgEast")), c.picture);
    } else {
      EXPECT_EQ(RowText("lblEast"), u"东北");
    }
  }
  // The fast fix at range 0 asks the module for headings.
  g_world.range = 0;
  g_world.fix = {1, 21383};
  // Emptied so that front() is the flag passed by the draw that follows.
  g_world.directionFlags.clear();
  tmq_hmi_B4_DrawResultItem(0, Row());
  EXPECT_EQ(g_world.directionFlags.front(), 1);
  EXPECT_EQ(PictureOf(RowChild("imgPOI1")), 43110u);
  tmq_hmi_B4_OnResultClick(0);
  tmq_hmi_B4_DrawResultItem(0, Row());
  // Selecting the row moves its marker picture on by one, from 43110 to 43111.
  EXPECT_EQ(PictureOf(RowChild("imgPOI1")), 43111u);
}

// The list fills its own rows: each a button whose copy of the row layer
// holds the labels, which show the result.
TEST_F(Nearby, TheListsRowsShowTheirResults) {
  Results(2);
  g_world.nearby[1].distance = 1950;
  Open(TMQ_B4_PAGE_ENTRY);
  TmqUiHandle list = Named("lstlstSearchResults");
  ASSERT_NE(list, nullptr);
  TmqUiHandle row = tmq_ui_ListRowOfIndex(list, 1);
  ASSERT_NE(row, nullptr);
  // The cast below is valid only for a state button, so any other type must end the test here.
  ASSERT_EQ(tmq_ui_TypeOf(row), TMQ_CTL_STATE_BUTTON);
  TmqUiHandle layer = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
  ASSERT_NE(layer, nullptr);
  // Given the button itself, not its layer: drawing has to find the labels inside the row's own
  // copy.
  tmq_hmi_B4_DrawResultItem(1, row);
  EXPECT_EQ(TextOf(tmq_ui_FindChildByName(layer, "lblPOI")), u"加油站");
  EXPECT_EQ(TextOf(tmq_ui_FindChildByName(layer, "lblDistance")), u"1.9km");
}

TEST_F(Nearby, ASingleResultEastOfTheSearchCentreIsFittedSymmetrically) {
  // The result is 1000 east of the centre at x = 100, so the mirrored box runs from -900 to 1100.
  // An eighth of that 2000 is 250, which gives -1150 and 1350.
  g_world.nearby = {{Point(1100, 200, u"加油站"), 1000, 1}};
  g_world.browseMode = 2;
  Open(TMQ_B4_PAGE_ENTRY);
  ASSERT_FALSE(g_world.fits.empty());
  // 1,000 on each side of the centre, an eighth of the width more each side;
  // the height stays 0.
  EXPECT_EQ(g_world.fits.back(), (std::vector<int32_t>{-1150, 200, 1350, 200}));
  EXPECT_EQ(g_world.fitWidth, 800 - 40);  // beside the result panel
  EXPECT_FALSE(Shown("imgNoResults"));
  EXPECT_EQ(Text("lblPage"), u"1/1");
}

TEST_F(Nearby, NoResultsShowTheirImageAndLeaveTheScale) {
  Open(TMQ_B4_PAGE_ENTRY);
  EXPECT_TRUE(Shown("imgNoResults"));
  EXPECT_TRUE(g_world.fits.empty());
  // An empty list still counts as one page, never as 1/0.
  EXPECT_EQ(Text("lblPage"), u"1/1");
  EXPECT_FALSE(IsEnabled("btnPrior"));
  EXPECT_FALSE(IsEnabled("btnNext"));
  EXPECT_EQ(tmq_hmi_B4_GetPoint().x, 0);
}

TEST_F(Nearby, TheListPagesStepWithTheirLabelButtonsAndMarkers) {
  Results(4);  // two pages of two
  g_world.browseMode = 2;
  Open(TMQ_B4_PAGE_ENTRY);
  EXPECT_EQ(Text("lblPage"), u"1/2");
  EXPECT_FALSE(IsEnabled("btnPrior"));
  EXPECT_TRUE(IsEnabled("btnNext"));
  tmq_hmi_B4_OnResultClick(1);
  EXPECT_EQ(tmq_hmi_B4_State().detailMode, 1);
  EXPECT_EQ(tmq_hmi_B4_GetPoint().x, 2100);
  tmq_hmi_B4_DrawResultMarkers(0);
  // The first page's other result, then the selected one with its own marker.
  EXPECT_EQ(g_world.markers, (std::vector<std::string>{"4311000@11,2", "4312200@21,2"}));
  Click("btnNext");
  EXPECT_EQ(Text("lblPage"), u"2/2");
  EXPECT_TRUE(IsEnabled("btnPrior"));
  EXPECT_FALSE(IsEnabled("btnNext"));
  // Turning the page drops the selection (-1 is none) and with it the detail mode and its buttons.
  EXPECT_EQ(tmq_hmi_B4_State().selected, -1);
  EXPECT_EQ(tmq_hmi_B4_State().detailMode, 0);
  EXPECT_FALSE(Shown("btnSetAs"));
  g_world.markers.clear();
  tmq_hmi_B4_DrawResultMarkers(0);
  // The third and fourth results carry the same markers as unselected rows one and two: the
  // picture follows the row on the page, not the index in the whole list.
  EXPECT_EQ(g_world.markers, (std::vector<std::string>{"4311000@31,2", "4312000@41,2"}));
  Click("btnPrior");
  EXPECT_EQ(Text("lblPage"), u"1/2");
  EXPECT_FALSE(IsEnabled("btnPrior"));
  EXPECT_TRUE(IsEnabled("btnNext"));
  // No markers while another page is on top.
  g_world.markers.clear();
  Open(TMQ_B1_PAGE_ENTRY);
  tmq_hmi_B4_DrawResultMarkers(0);
  EXPECT_TRUE(g_world.markers.empty());
}

TEST_F(Nearby, TheDetailModesShowTheirButtons) {
  Results(1);
  Open(TMQ_B4_PAGE_ENTRY);
  ExpectDetailModeButtons(tmq_hmi_B4_SetDetailMode);
  // Set after the page was opened; the click on btnMore is what brings the button states up to
  // date.
  g_world.segments = 3;
  Click("btnMore");
  EXPECT_TRUE(IsEnabled("btnPassed"));
}

TEST_F(Nearby, AMovedMapPlansWithoutTheNameAndTheRouteKeepsTheBrowseMode) {
  Results(1);
  g_world.browseMode = 2;
  g_world.viewKind = 1;
  g_world.scaleLevel = 9;
  Open(TMQ_B4_PAGE_ENTRY);
  tmq_hmi_B4_OnResultClick(0);
  Click("btnSetAs");
  tmq_hmi_B4_OnDragStart(0);
  // Moved between drag start and drag end, as a real drag would; the end handler takes this centre
  // over as the cursor.
  g_world.centre[kBrowseCentreByMode][0] = 5555;
  tmq_hmi_B4_OnDragEnd(0, 0, 0, 0);
  EXPECT_EQ(tmq_hmi_B4_State().cursor[0], 5555);
  g_world.calls.clear();
  Click("btnSetAs");
  ASSERT_EQ(g_world.plans.size(), 2u);
  EXPECT_EQ(g_world.plans[0].name, u"加油站");
  EXPECT_FALSE(g_world.plans[1].named);
  EXPECT_EQ(g_world.plans[1].x, 5555);
  // The view the route is planned in: the 2-D level, then the saved view.
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"view0", "scale9", "view1", "scale9"}));
  g_world.calls.clear();
  tmq_hmi_B4_OnExit(Top());
  // rfind with position 0 matches only at the start, so this rejects any call beginning with
  // "mode". Without a planned route, leaving does record one, as the next test shows.
  for (const std::string& call : g_world.calls) EXPECT_NE(call.rfind("mode", 0), 0u) << call;
  EXPECT_EQ(tmq_ui_Item(Top())->userValue, 0u);
}

TEST_F(Nearby, ReturnClosesTheExtraIndexAndLeavingPutsTheViewBack) {
  Results(1);
  g_world.browseMode = 2;
  g_world.viewKind = 1;
  g_world.scaleLevel = 9;
  Open(TMQ_B4_PAGE_ENTRY);
  g_world.calls.clear();
  Click("btnReturn");
  EXPECT_EQ(tmq_hmi_BrowseHandover().returnMarker, 0xFFFFFFFFu);
  EXPECT_EQ(g_world.backs, 1);
  EXPECT_EQ(g_world.extraClosed, 1);
  // The click only asked to go back, which g_world counted; the page is still on top, so its exit
  // is run by hand.
  tmq_hmi_B4_OnExit(Top());
  // Browse mode before its centre, then the level in the 2-D view, and the level once more after
  // the saved view is set.
  EXPECT_EQ(g_world.calls,
            (std::vector<std::string>{"mode2", "centre1:100,200", "view0", "scale9", "view1", "scale9"}));
}

TEST_F(Nearby, TheAddressBookTipSaysWhetherThePointWasAdded) {
  Results(1);
  Open(TMQ_B4_PAGE_ENTRY);
  tmq_hmi_B4_OnResultClick(0);
  // Puts the centre on the selected result, whose name is then expected in the plan.
  g_world.centre[kBrowseCentreByMode][0] = 1100;
  g_world.centre[kBrowseCentreByMode][1] = 200;
  Click("btnAddrBook");
  EXPECT_EQ(g_world.tip, 138);
  EXPECT_EQ(g_world.commits, 1);
  ASSERT_EQ(g_world.plans.size(), 1u);
  EXPECT_EQ(g_world.plans[0].name, u"加油站");
  g_world.addResult = 1;
  Click("btnAddrBook");
  EXPECT_EQ(g_world.tip, 139);
  // Still 1 from the first click: a refused point is not committed.
  EXPECT_EQ(g_world.commits, 1);
}

}  // namespace
}  // namespace browsetest
