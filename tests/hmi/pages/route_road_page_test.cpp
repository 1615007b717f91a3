// The route road page B6: the item chosen in the route detail list centred,
// stepping with its buttons at the ends of the route, the point with a side
// road's name, the route actions on the map centre and the return Home
// after one, the browse bars while dragging, and the view put back on exit.
#include <gtest/gtest.h>

#include "browse_pages_fixture.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_fields.h"

namespace browsetest {
namespace {

class RouteRoad : public BrowsePages {
 protected:
  void SetUp() override {
    BrowsePages::SetUp();
    tmq_hmi_SetRoutePlannedFlag(0);
  }
  void TearDown() override {
    tmq_hmi_SetRoutePlannedFlag(0);
    BrowsePages::TearDown();
  }
  int32_t Click(const char* name) { return tmq_hmi_B6_OnCommand(Named(name)); }
  static TmqManeuverRoadItem Item(int32_t x, const char16_t* text, const char16_t* road, uint32_t attributes = 0) {
    TmqManeuverRoadItem item{};
    item.x = x;
    item.y = 500;
    item.attributes = attributes;
    std::u16string(text).copy(item.text, 31);
    std::u16string(road).copy(item.road, 31);
    return item;
  }
  static void Items(int n) {
    g_world.routeItems.clear();
    for (int i = 0; i < n; ++i) g_world.routeItems.push_back(Item(1000 * (i + 1), u"", u"大埔道"));
  }
  void OpenAt(int32_t index) {
    tmq_hmi_BrowseHandover().routeItemIndex = index;
    Open(TMQ_B6_PAGE_ENTRY);
  }
};

TEST_F(RouteRoad, TheChosenItemIsCentredAndTheStepButtonsStopAtTheEnds) {
  struct Case {
    int32_t items, index;
    bool prior, next;
  };
  for (const Case& c :
       {Case{3, 0, false, true}, Case{3, 1, true, true}, Case{3, 2, true, false}, Case{1, 0, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.items << " items at " << c.index);
    Items(c.items);
    tmq_hmi_BrowseHandover().routeItemIndex = c.index;
    if (Top() == nullptr)
      Open(TMQ_B6_PAGE_ENTRY);
    else
      tmq_hmi_B6_OnInit(Top());
    EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 1000 * (c.index + 1));
    EXPECT_EQ(IsEnabled("btnPrior"), c.prior);
    EXPECT_EQ(IsEnabled("btnNext"), c.next);
  }
  EXPECT_EQ(g_world.browseMode, 1);
  EXPECT_EQ(g_world.viewKind, 0);
  EXPECT_FALSE(LayerShown("Browse1"));
  EXPECT_TRUE(LayerShown("Browse2"));
}

TEST_F(RouteRoad, SteppingMovesAlongTheRouteAndNeverPastItsEnds) {
  Items(2);
  OpenAt(0);
  Click("btnNext");
  EXPECT_EQ(tmq_hmi_B6_State().index, 1);
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 2000);
  EXPECT_TRUE(IsEnabled("btnPrior"));
  EXPECT_FALSE(IsEnabled("btnNext"));
  // A key press on the disabled button reads nothing past the route.
  Click("btnNext");
  EXPECT_EQ(tmq_hmi_B6_State().index, 1);
  Click("btnPrior");
  Click("btnPrior");
  EXPECT_EQ(tmq_hmi_B6_State().index, 0);
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 1000);
}

TEST_F(RouteRoad, ThePointJoinsTheItemsTextsAndMarksASideRoad) {
  struct Case {
    const char* what;
    TmqManeuverRoadItem item;
    std::u16string name;
  };
  const std::u16string longRoad(30, u'路');
  const Case cases[] = {
      {"a road", Item(1000, u"", u"大埔道"), u"大埔道"},
      {"a side road", Item(1000, u"", u"大埔道", (1u << 6) | 3u), u"大埔道辅道"},
      {"a main road of class 2", Item(1000, u"", u"大埔道", (1u << 6) | 2u), u"大埔道"},
      {"another section", Item(1000, u"", u"大埔道", (2u << 6) | 5u), u"大埔道"},
      {"a numbered road", Item(1000, u"G4", u"京港澳高速", 0), u"G4京港澳高速"},
      // The suffix goes on as far as the 31 characters allow.
      {"a long side road", Item(1000, u"", longRoad.c_str(), (1u << 6) | 4u), longRoad + u"辅"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_world.routeItems = {c.item};
    tmq_hmi_B6_State().index = 0;
    const TmqPoiResult p = tmq_hmi_B6_GetPoint();
    EXPECT_EQ(p.x, 1000);
    EXPECT_EQ(p.y, 500);
    EXPECT_EQ(std::u16string(p.name), c.name);
  }
  // Without an item the point is empty.
  g_world.routeItems.clear();
  const TmqPoiResult none = tmq_hmi_B6_GetPoint();
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.name[0], 0);
}

TEST_F(RouteRoad, RouteActionsPlanFromTheMapCentreAndComeBackHome) {
  Items(2);
  OpenAt(0);
  g_world.centre[kBrowseCentreByMode][0] = 4321;
  g_world.naviState = 2;  // a simulated drive is running
  Click("btnSetAs2");
  ASSERT_EQ(g_world.plans.size(), 1u);
  EXPECT_EQ(g_world.plans[0].kind, "dest");
  EXPECT_EQ(g_world.plans[0].x, 4321);
  EXPECT_FALSE(g_world.plans[0].named);
  EXPECT_EQ(g_world.simStopped, 1);
  EXPECT_EQ(tmq_hmi_B6_State().planStarted, 1);
  // The planning succeeded: coming back goes Home.
  tmq_hmi_SetRoutePlannedFlag(1);
  tmq_hmi_B6_OnActivate(Top());
  EXPECT_EQ(g_world.homes, 1);
  struct Case {
    const char* button;
    const char* kind;
  };
  for (const Case& c : {Case{"btnStarted1", "start"}, Case{"btnPassed", "via"}, Case{"btnSetAs1", "dest"}}) {
    SCOPED_TRACE(c.button);
    tmq_hmi_SetRoutePlannedFlag(1);
    Click(c.button);
    EXPECT_EQ(tmq_hmi_GetRoutePlannedFlag(), 0);  // cleared before the action
    EXPECT_EQ(g_world.plans.back().kind, c.kind);
  }
}

TEST_F(RouteRoad, AddingToTheAddressBookDoesNotMakeTheReturnGoHome) {
  Items(1);
  OpenAt(0);
  Click("btnSetAs2");
  Click("btnAddrBook1");
  EXPECT_EQ(g_world.tip, 138);
  EXPECT_EQ(g_world.commits, 1);
  EXPECT_EQ(tmq_hmi_B6_State().planStarted, 0);
  tmq_hmi_SetRoutePlannedFlag(1);
  tmq_hmi_B6_OnActivate(Top());
  EXPECT_EQ(g_world.homes, 0);
  g_world.addResult = 1;
  Click("btnAddrBook1");
  EXPECT_EQ(g_world.tip, 139);
}

TEST_F(RouteRoad, TheViaButtonNeedsARouteAndTheBarsFollowTheDrag) {
  Items(1);
  OpenAt(0);
  Refresh();
  EXPECT_FALSE(Shown("btnPassed"));
  g_world.segments = 2;
  Refresh();
  EXPECT_TRUE(Shown("btnPassed"));
  // The compact bar is in use: it comes back after the drag.
  tmq_hmi_B6_OnDragStart(0);
  EXPECT_FALSE(LayerShown("Browse1"));
  EXPECT_FALSE(LayerShown("Browse2"));
  EXPECT_FALSE(LayerShown("RightToolbar"));
  EXPECT_FALSE(Shown("lblCurRoad"));
  tmq_hmi_B6_OnDragEnd(0, 0, 0, 0);
  EXPECT_TRUE(LayerShown("Browse2"));
  EXPECT_FALSE(LayerShown("Browse1"));
  EXPECT_TRUE(LayerShown("RightToolbar"));
  // The full bar after btnMore: it comes back instead.
  Click("btnMore");
  EXPECT_TRUE(LayerShown("Browse1"));
  EXPECT_FALSE(Shown("btnMore"));
  tmq_hmi_B6_OnDragStart(0);
  tmq_hmi_B6_OnDragEnd(0, 0, 0, 0);
  EXPECT_TRUE(LayerShown("Browse1"));
  EXPECT_FALSE(LayerShown("Browse2"));
}

TEST_F(RouteRoad, NearbyOpensTheCategoryPageAndLeavingPutsTheViewBack) {
  Items(1);
  g_world.viewKind = 1;
  g_world.scaleLevel = 9;
  OpenAt(0);
  Click("btnNearByPOI");
  EXPECT_EQ(g_world.opened, (std::vector<std::string>{"N"}));
  g_world.calls.clear();
  tmq_hmi_B6_OnExit(Top());
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"view1", "scale9"}));
  EXPECT_EQ(shared_ui::Setting(hmi_settings::kViewKind), 1);
  EXPECT_EQ(shared_ui::Setting(hmi_settings::kScale2d), 9);
  // In the heading-up 3-D view the scale is left alone.
  g_world.viewKind = 2;
  tmq_hmi_B6_OnInit(Top());
  g_world.calls.clear();
  tmq_hmi_B6_OnExit(Top());
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"view2"}));
}

}  // namespace
}  // namespace browsetest
