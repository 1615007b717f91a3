// The browse cursor page B1: its table entry and binding, the browse mark,
// the code tip of a page opened for a location code, the browse bars across
// drags, the commands on the browse point and the idle return while driving.
#include <gtest/gtest.h>

#include <cmath>

#include "browse_pages_fixture.h"

namespace browsetest {
namespace {

// Drives page B1 by calling its handlers directly: commands, idle ticks, drags and taps. The
// handover record must be filled before Open or OnInit, since the page reads the return marker
// there. Drive sets the speed that the idle return looks at and rounds up, so that the value
// converted back does not fall below the limit: 5 km/h gives 9719.2, and 9720 reads as just over
// 5, where 9719 would read as 4.9999.
class BrowseCursor : public BrowsePages {
 protected:
  int32_t Click(const char* name) { return tmq_hmi_B1_OnCommand(Named(name)); }
  // The positioning input of a vehicle at kmh (the speed unit just reaching it).
  void Drive(double kmh) { g_world.fix = {1, static_cast<int32_t>(std::ceil(kmh / 0.000514444))}; }
};

TEST_F(BrowseCursor, TheEntryOpensTheBrowseMapWithTheCompactBar) {
  const TmqPageEntry e = Entry(TMQ_B1_PAGE_ENTRY);
  EXPECT_EQ(e.OnInit, &tmq_hmi_B1_OnInit);
  EXPECT_EQ(e.OnCommand, &tmq_hmi_B1_OnCommand);
  EXPECT_STREQ(e.GetPageName(), "B1.lay");
  Open(TMQ_B1_PAGE_ENTRY);
  EXPECT_EQ(tmq_ui_Item(Top())->userValue, static_cast<uint32_t>(TMQ_B1_PAGE_ID));
  EXPECT_EQ(g_world.browseMode, 1);
  EXPECT_EQ(Id("btnSetAs2"), static_cast<uint32_t>(kB1SetAs2));
  EXPECT_EQ(Id("btnMore"), static_cast<uint32_t>(kB1More));
  EXPECT_TRUE(LayerShown("Browse2"));
  EXPECT_FALSE(LayerShown("Browse"));
  EXPECT_FALSE(LayerShown("Browse1"));
  EXPECT_FALSE(LayerShown("3DDirection"));
  EXPECT_FALSE(IsEnabled("btnAvoid"));  // no route
  EXPECT_FALSE(Shown("btnTNC"));
  EXPECT_FALSE(Shown("vlbTips"));
  // The browse mark shows for one second after creation.
  EXPECT_TRUE(Shown("imgBrowse"));
  Elapse(1100);
  EXPECT_FALSE(Shown("imgBrowse"));
  EXPECT_EQ(tmq_hmi_B1_OnCommand(nullptr), -1);
}

TEST_F(BrowseCursor, OpenedForALocationCodeShowsTheCodeTipAndStaysWhileDriving) {
  tmq_hmi_BrowseHandover().returnMarker = tmq_hmi_BrowseTag("K2.lay");
  // copy writes nine units and no terminator, so the zero after them must already be there from
  // the reset in SetUp. The stub's own code is ABC123XYZ; the tip K2C 456 XYZ therefore shows that
  // the typed text is used.
  std::u16string(u"K2C456XYZ").copy(tmq_hmi_Input().text, 9);
  Open(TMQ_B1_PAGE_ENTRY);
  EXPECT_FALSE(Shown("imgBrowse"));
  EXPECT_TRUE(Shown("vlbTips"));
  EXPECT_EQ(Text("vlbTips"), u"Z码:K2C 456 XYZ");
  Drive(60);
  for (int tick = 0; tick < 30; ++tick) tmq_hmi_B1_IdleTick();
  EXPECT_EQ(g_world.homes, 0);
}

TEST_F(BrowseCursor, TheOneKeyTagIsHonouredOnlyUntilThePageIsCovered) {
  tmq_hmi_BrowseHandover().returnMarker = tmq_hmi_BrowseTag("D7.lay");
  tmq_hmi_BrowseHandover().oneKeyPoint = 1;
  tmq_hmi_BrowseHandover().oneKeyPosition[0] = 4242;
  Open(TMQ_B1_PAGE_ENTRY);
  EXPECT_EQ(tmq_hmi_B1_State().autoReturn, 0);
  // The one-key point's own code, and the map centred on it.
  EXPECT_EQ(Text("vlbTips"), u"Z码:ABC 123 XYZ");
  EXPECT_EQ(g_world.centre[kBrowseCentreByMode][0], 4242);
  // Stands for the page coming back to the top after being covered; from then on the idle return
  // works again and the tip is gone.
  tmq_hmi_B1_OnActivate(Top());
  EXPECT_EQ(tmq_hmi_B1_State().autoReturn, 1);
  EXPECT_FALSE(Shown("vlbTips"));
}

TEST_F(BrowseCursor, ATypedCodeThatIsNotNineLettersAndDigitsGetsNoTip) {
  tmq_hmi_BrowseHandover().returnMarker = tmq_hmi_BrowseTag("K2.lay");
  Open(TMQ_B1_PAGE_ENTRY);
  // Five and ten units fail on length; the next two have nine units but hold a blank and a Chinese
  // character; the last is empty.
  for (const char16_t* typed : {u"K2C45", u"K2C456XYZ0", u"K2C 56XYZ", u"K2C456XY码", u""}) {
    SCOPED_TRACE(testing::Message() << std::u16string(typed).size());
    // Without the reset the rest of a longer text would remain behind a shorter one, as copy
    // writes no terminator.
    tmq_hmi_ResetInputState();
    std::u16string(typed).copy(tmq_hmi_Input().text, std::u16string(typed).size());
    tmq_hmi_BrowseHandover().returnMarker = tmq_hmi_BrowseTag("K2.lay");
    tmq_hmi_B1_OnInit(Top());
    EXPECT_FALSE(Shown("vlbTips"));
  }
}

TEST_F(BrowseCursor, TheIdleReturnNeedsFiveKilometresAnHourAndMoreThanThirteenSeconds) {
  Open(TMQ_B1_PAGE_ENTRY);
  struct Case {
    double kmh;
    int32_t aux;
    int ticksToHome;  // 0: never
  };
  // The limit includes 5.0 km/h, and an auxFlag of 1 allows the return at a standstill. Thirteen
  // ticks pass without effect and the 14th goes home; the loop runs on to 20 so that a late return
  // is not taken for none.
  for (const Case& c : {Case{4.9, 0, 0}, Case{5.0, 0, 14}, Case{0, 1, 14}, Case{80, 0, 14}}) {
    SCOPED_TRACE(c.kmh);
    g_world.homes = 0;
    tmq_hmi_B1_ResetIdle();
    Drive(c.kmh);
    g_world.auxFlag = c.aux;
    int fired = 0;
    for (int tick = 1; tick <= 20 && fired == 0; ++tick) {
      tmq_hmi_B1_IdleTick();
      if (g_world.homes != 0) fired = tick;
    }
    EXPECT_EQ(fired, c.ticksToHome);
  }
}

TEST_F(BrowseCursor, ADragHoldsTheIdleReturnUntilTheFirstTickAfterIt) {
  Open(TMQ_B1_PAGE_ENTRY);
  Drive(30);
  tmq_hmi_B1_OnDragStart(0);
  for (int tick = 0; tick < 20; ++tick) tmq_hmi_B1_IdleTick();
  EXPECT_EQ(g_world.homes, 0);
  // Drag end resets the counter as every action on the page does.
  tmq_hmi_B1_OnDragEnd(0, 0, 0, 0);
  for (int tick = 0; tick < 13; ++tick) tmq_hmi_B1_IdleTick();
  EXPECT_EQ(g_world.homes, 0);
  tmq_hmi_B1_IdleTick();
  EXPECT_EQ(g_world.homes, 1);
  // Not on top: the counter only resets.
  tmq_hmi_B1_State().idleCounter = 13;
  Open(TMQ_B3_PAGE_ENTRY);
  tmq_hmi_B1_IdleTick();
  EXPECT_EQ(tmq_hmi_B1_State().idleCounter, 0);
}

TEST_F(BrowseCursor, TheFullBarComesBackAfterADragAndFollowsTheRoute) {
  Open(TMQ_B1_PAGE_ENTRY);
  Click("btnMore");
  EXPECT_FALSE(Shown("btnMore"));
  // The segment count changes between the drags, and drag end picks the bar from it: 0 segments
  // shows Browse, 3 shows Browse1. Browse2 stays hidden because btnMore has already opened the
  // full bar.
  for (int32_t segments : {0, 3}) {
    SCOPED_TRACE(segments);
    g_world.segments = segments;
    tmq_hmi_B1_OnDragStart(0);
    EXPECT_FALSE(LayerShown("Browse"));
    EXPECT_FALSE(LayerShown("Browse1"));
    EXPECT_FALSE(LayerShown("Browse2"));
    EXPECT_FALSE(Shown("btnBackToNavi"));
    EXPECT_EQ(tmq_hmi_BrowseHandover().mapDragging, 1);
    tmq_hmi_B1_OnDragEnd(0, 0, 0, 0);
    EXPECT_EQ(LayerShown("Browse"), segments == 0);
    EXPECT_EQ(LayerShown("Browse1"), segments != 0);
    EXPECT_FALSE(LayerShown("Browse2"));
    EXPECT_TRUE(Shown("btnBackToNavi"));
  }
}

TEST_F(BrowseCursor, TheCommandsActOnThePointUnderTheCursor) {
  Open(TMQ_B1_PAGE_ENTRY);
  g_world.centre[kBrowseCentreByMode][0] = 700;
  g_world.centre[kBrowseCentreByMode][1] = 800;
  Click("btnSetAs2");
  Click("btnStarted");
  Click("btnPassed");
  // Checked before the indexing, and before the address-book clicks, since the stub appends those
  // to plans as well.
  ASSERT_EQ(g_world.plans.size(), 3u);
  EXPECT_EQ(g_world.plans[0].kind, "dest");
  EXPECT_EQ(g_world.plans[0].x, 700);
  EXPECT_EQ(g_world.plans[0].name, u"某路");
  EXPECT_EQ(g_world.plans[1].kind, "start");
  EXPECT_EQ(g_world.plans[2].kind, "via");
  EXPECT_FALSE(g_world.plans[2].named);
  // Adding to the address book: the entry is committed only when it is new.
  g_world.addResult = 0;
  Click("btnAddrBook");
  EXPECT_EQ(g_world.commits, 1);
  EXPECT_EQ(g_world.tip, 138);
  g_world.addResult = 1;
  Click("btnAddrBook1");
  EXPECT_EQ(g_world.commits, 1);
  EXPECT_EQ(g_world.tip, 139);
  Click("btnBackToNavi");
  EXPECT_EQ(g_world.homes, 1);
}

TEST_F(BrowseCursor, TheAvoidAndNearbyButtonsPickTheirPages) {
  g_world.segments = 1;
  Open(TMQ_B1_PAGE_ENTRY);
  EXPECT_TRUE(IsEnabled("btnAvoid"));
  g_world.roadClass = 2;
  Click("btnAvoid");
  g_world.roadClass = 1;
  Click("btnAvoid");
  tmq_hmi_BrowseHandover().nearbyRequest = 1;
  Click("btnNearByPOI");
  EXPECT_EQ(tmq_hmi_BrowseHandover().nearbyRequest, 0);
  settings_[4] = 1;  // ask for the range first
  Click("btnNearByPOI");
  Click("btnSearch");
  Click("btnRouteButton");
  // One list in click order: road class 2 opens M81 and 1 opens B9; the nearby button opens N, or
  // N1 once setting 4 asks for the range. The openPage stub opens nothing, so B1 stays the page
  // clicked throughout.
  EXPECT_EQ(g_world.opened, (std::vector<std::string>{"M81", "B9", "N", "N1", "S1", "R"}));
}

TEST_F(BrowseCursor, APressOutsideTheOftenUsedPopupClosesIt) {
  Open(TMQ_B1_PAGE_ENTRY);
  Click("btnOffenUsed");
  ASSERT_TRUE(tmq_ui_IsOftenUsedPopupShown());
  EXPECT_FALSE(LayerShown("TheAngletoolbar"));
  // The popup covers x 20 to 80 and y 20 to 50, so (30, 30) is in it and (5, 75) is not. A press
  // inside is kept from the map but not consumed by OnInput, which answers 0; one outside is
  // consumed and closes the popup.
  const TmqUiEvent inside = uitest::Touch(TMQ_UI_TOUCH_PRESS, 30, 30),
                   outside = uitest::Touch(TMQ_UI_TOUCH_PRESS, 5, 75);
  EXPECT_EQ(tmq_hmi_B1_OnMapTouch(&inside), 1);
  EXPECT_EQ(tmq_hmi_B1_OnInput(Top(), &inside), 0);
  EXPECT_TRUE(tmq_ui_IsOftenUsedPopupShown());
  EXPECT_EQ(tmq_hmi_B1_OnInput(Top(), &outside), 1);
  EXPECT_FALSE(tmq_ui_IsOftenUsedPopupShown());
}

TEST_F(BrowseCursor, TheAddressBookTipFollowsTheTapAndHidesAtCoarseScales) {
  Open(TMQ_B1_PAGE_ENTRY);
  g_world.hit = 4711;
  const TmqPoint16 tap{30, 30};
  tmq_hmi_B1_OnMapTap(&tap);
  EXPECT_EQ(g_world.details, 1);
  EXPECT_EQ(tmq_hmi_BrowseHandover().addressTipMarker, 4711);
  // The tip is shown or hidden at the redraw, so Refresh must follow a change of scale; level 4
  // still shows it and level 5 does not.
  g_world.scaleLevel = 4;
  Refresh();
  EXPECT_TRUE(Shown("vlbTips1"));
  g_world.scaleLevel = 5;
  Refresh();
  EXPECT_FALSE(Shown("vlbTips1"));
  g_world.hit = -1;
  tmq_hmi_B1_OnMapTap(&tap);
  EXPECT_EQ(tmq_hmi_BrowseHandover().addressTipMarker, 0);
}

}  // namespace
}  // namespace browsetest
