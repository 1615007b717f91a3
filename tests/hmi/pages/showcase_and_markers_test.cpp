// The building showcase page B0 turning the map on its timer, and the map
// markers of the configured point and of the plug-in list.
#include <gtest/gtest.h>

#include <cstring>

#include "hmi/map_view/demo_routes.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/map_pages/building_showcase.h"
#include "hmi/pages/map_pages/map_markers.h"
#include "hmi/reminders/plugin_list.h"
#include "map_pages_fixture.h"
#include "ui/pages/page_manager.h"
#include "ui/ui_events.h"

namespace mappages {
namespace {

// The sum is brought back into 0 to 359 however far outside it lies. -1000 needs three turns added
// (-1000 + 1080 = 80) and 359 + 725 = 1084 needs three taken off (1084 - 1080 = 4), so one
// correction by 360 would fail the last two cases.
TEST(ShowcaseRotation, StaysInsideOneTurnForAnyStep) {
  struct Case {
    int32_t rotation, step, expected;
  };
  const Case cases[] = {{0, -5, 355}, {355, -5, 350}, {10, 0, 10}, {350, 15, 5}, {0, -1000, 80}, {359, 725, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(tmq_hmi_B0_NextRotation(c.rotation, c.step), c.expected) << c.rotation << " + " << c.step;
}

class Showcase : public MapPages {
 protected:
  void SetUp() override {
    MapPages::SetUp();
    // The page state, the map view state and the configuration are shared by all tests of the
    // program, so a step left by one test would turn the view in the next. The tick of 200 ms is
    // what the tests pass to Elapse for one turn.
    tmq_hmi_DemoPageState() = TmqDemoPageState{};
    tmq_hmi_MapViewState().rotationStep = 0;
    tmq_hmi_MapPagesConfig().showcaseTickMs = 200;
  }
  // The step and the two take-over words are written before the page opens, because the page acts
  // on them on entry. A viewSave of 0 leaves the view kind alone, and then the level has no use
  // here.
  void Open(int16_t step, int32_t viewSave, int32_t level) {
    tmq_hmi_DemoPageState().viewAngle = step;
    tmq_hmi_DemoPageState().takeOver[0] = viewSave;
    tmq_hmi_DemoPageState().takeOver[1] = level;
    OpenEntry(TMQ_B0_PAGE_ENTRY);
  }
  void Press() {
    const TmqUiEvent press = uitest::Touch(TMQ_UI_TOUCH_PRESS, 400, 240);
    tmq_ui_DispatchInput(m_, &press);
  }
};

TEST_F(Showcase, ABackwardStepTurnsTheViewBackAtEachTickUntilAPress) {
  // Starting away from north lets the test tell a reset to 0 from a view that was never touched.
  g_fake.rotation = 90;
  Open(-5, 0, 0);
  EXPECT_EQ(TopName(), "B0.lay");
  EXPECT_EQ(g_fake.rotation, 0) << "the turn starts from north";
  Elapse(200);
  EXPECT_EQ(g_fake.rotation, 355);
  Elapse(200);
  EXPECT_EQ(g_fake.rotation, 350);
  Press();
  EXPECT_EQ(TopName(), "A1.lay");
  EXPECT_EQ(tmq_hmi_DemoPageState().viewAngle, 0);
  EXPECT_EQ(tmq_hmi_MapViewState().rotationStep, 0) << "the vehicle and the distance line are drawn again";
  Elapse(1000);
  EXPECT_EQ(g_fake.rotation, 350) << "no tick after the page closed";
  // The follow bit of the map state was cleared on entry and set again on exit.
  const std::vector<std::pair<uint32_t, int32_t>> flags{{0x1000u, 0}, {0x1000u, 1}};
  EXPECT_EQ(g_fake.stateFlags, flags);
}

TEST_F(Showcase, ClosedByHomeTheTimerStopsToo) {
  Open(10, 0, 0);
  Elapse(200);
  EXPECT_EQ(g_fake.rotation, 10);
  // Going home leaves the page without a press, so stopping the timer must belong to the closing
  // of the page and not to its press handler.
  tmq_ui_Home(m_);
  Elapse(1000);
  EXPECT_EQ(g_fake.rotation, 10);
}

TEST_F(Showcase, AViewSavingOpenerGetsTheThreeDViewAndItsViewBack) {
  g_fake.viewKind = 1;
  // The map is keyed by view kind, each kind with its own level. Only the level of kind 2 may
  // change to 3 and come back to 2, and kind 1 must keep its 7.
  g_fake.level = {{0, 5}, {1, 7}, {2, 2}};
  Open(5, 1, 3);
  EXPECT_EQ(g_fake.viewKind, 2);
  EXPECT_EQ(g_fake.level[2], 3) << "the showcase level";
  Press();
  EXPECT_EQ(g_fake.viewKind, 1);
  EXPECT_EQ(g_fake.level[2], 2) << "the 3-D level back";
  EXPECT_EQ(g_fake.level[1], 7);

  // Opened again from the toolbar, which sets no view-save word, the view is left alone.
  g_fake.calls.clear();
  // This opening writes neither viewAngle nor the take-over words again, so it relies on the first
  // close having cleared them. With viewAngle at 0 the map view's own step is used: 0 + 5 = 5
  // after one tick.
  tmq_hmi_MapViewState().rotationStep = 5;
  OpenEntry(TMQ_B0_PAGE_ENTRY);
  Elapse(200);
  EXPECT_EQ(g_fake.rotation, 5) << "the HMI's rotation step turns the view";
  Press();
  EXPECT_EQ(Count("view 2"), 0);
  EXPECT_EQ(g_fake.viewKind, 1);
}

TEST_F(Showcase, APressOverADemonstrationDriveFromAHelpPageGivesTheHelpSetBack) {
  // The help page has to lie under the drive page before the showcase opens, since the press
  // leaves through both of them and the resource set depends on what is below.
  OpenBare("H1");
  OpenBare("A6");
  Open(5, 0, 0);
  Press();
  EXPECT_EQ(Count("resource set 5"), 1);
}

// ---- markers ----
TEST(MarkerView, HalfAViewAroundTheVisibleRectangleCounts) {
  const int32_t view[4] = {1000, 2000, 1400, 2200};  // 400 wide, 200 high
  struct Case {
    int32_t x, y;
    bool near;
  };
  // Half of 400 is 200 and half of 200 is 100, so points count from x 800 to 1600 and from y 1900
  // to 2300. The limits themselves are inside: 800 is near, 799 is not.
  const Case cases[] = {{1200, 2100, true},  {800, 2100, true},   {799, 2100, false}, {1600, 1900, true},
                        {1601, 2100, false}, {1200, 2301, false}, {1200, 1900, true}};
  // The map's own rectangle comes with its top (northern, larger y) edge
  // first: the same points are near it.
  const int32_t mapView[4] = {1000, 2200, 1400, 2000};
  for (const Case& c : cases) {
    const int32_t p[2] = {c.x, c.y};
    EXPECT_EQ(tmq_hmi_MarkerNearView(p, view), c.near) << c.x << "," << c.y;
    EXPECT_EQ(tmq_hmi_MarkerNearView(p, mapView), c.near) << c.x << "," << c.y << " top edge first";
  }
}

class Markers : public MapPages {
 protected:
  void SetUp() override {
    MapPages::SetUp();
    TmqMapPagesServices& s = tmq_hmi_MapPagesServices();
    // The view is 800 by 480 at the origin and map points equal screen points, so the coordinates
    // in the expected drawing texts can be worked out directly from the marker's own.
    s.viewRect = [](int32_t out[4]) {
      const int32_t r[4] = {0, 0, 800, 480};
      std::memcpy(out, r, sizeof r);
      return 0;
    };
    s.mapToScreen = [](const int32_t map[2], int32_t out[2]) {
      out[0] = map[0];
      out[1] = map[1];
      return 0;
    };
    tmq_hmi_MarkerHooks() = TmqMarkerHooks{};
    tmq_hmi_MarkerHooks().loadDistrict = [] { return 0; };
    // View kind 0 at level 1 is fine enough for the list points, which are no longer drawn from
    // level 3 on.
    g_fake.level[0] = 1;
    saved_ = tmq_hmi_PluginListState();
  }
  void TearDown() override {
    // District points the shared list at positions_, which dies with the fixture. Without the
    // saved state put back, the list would keep a pointer to freed memory.
    TmqPluginListState& s = tmq_hmi_PluginListState();
    s = saved_;
    MapPages::TearDown();
  }
  // A district of the plug-in list with n points along a line, named by 20 characters.
  void District(int32_t n) {
    positions_.assign(kHmiPluginPositionSize, 0);
    // The writes stop at the capacity of the buffer, while recordCount below takes n as it was
    // given.
    for (int32_t i = 0; i < n && i < kHmiPluginMaxRecords; ++i) {
      uint8_t* e = positions_.data() + static_cast<size_t>(i) * kHmiPluginPositionEntry;
      // An entry holds two 32-bit coordinates and then, from byte 8, the name in two-byte
      // characters. All twenty are written without a terminator, so the reader has to limit the
      // length itself. Entry 0 is named "Abc" and so on up to "t".
      const int32_t xy[2] = {10 + i, 100};
      std::memcpy(e, xy, sizeof xy);
      for (int c = 0; c < 20; ++c) {
        const char16_t ch = static_cast<char16_t>(c == 0 ? u'A' + i % 26 : u'a' + c % 26);
        std::memcpy(e + 8 + 2 * c, &ch, 2);
      }
    }
    TmqPluginListState& s = tmq_hmi_PluginListState();
    s.positions = positions_.data();
    s.recordCount = n;
  }
  void PluginMode(uint16_t mode) { SetConfigU16(hmi_cfg::kExtraConfigArea, mode); }
  std::vector<uint8_t> positions_;
  TmqPluginListState saved_;
};

TEST_F(Markers, TheConfiguredMarkerIsItsLabelAloneAtThePoint) {
  TmqMapPagesConfig& c = tmq_hmi_MapPagesConfig();
  c.markerFlag = 1;
  c.markerPoint[0] = -100;  // left of the view, within half of it
  c.markerPoint[1] = 50;
  std::memcpy(c.markerLabel, u"Depot", sizeof(u"Depot"));
  const int32_t screen[4] = {0, 0, 799, 479};
  tmq_hmi_DrawMapMarkers(screen);
  // Five characters of half the size 20: 50 wide, centred on x, the top at y.
  EXPECT_EQ(g_fake.drawn, std::vector<std::string>{"Depot@-125,50,-75,70/20/1"});

  g_fake.drawn.clear();
  // Half of the 800 wide view reaches left to -400. The -100 used before lies inside that margin
  // and -500 outside.
  c.markerPoint[0] = -500;  // beyond half a view
  tmq_hmi_DrawMapMarkers(screen);
  EXPECT_TRUE(g_fake.drawn.empty());
}

TEST_F(Markers, TheMapsPageOverlaysDrawThemAtEveryMapDraw) {
  TmqMapPagesConfig& c = tmq_hmi_MapPagesConfig();
  c.markerFlag = 1;
  c.markerPoint[0] = 400;
  c.markerPoint[1] = 240;
  std::memcpy(c.markerLabel, u"Depot", sizeof(u"Depot"));
  // The call below goes through this hook, so a missing one must end the test here.
  ASSERT_NE(tmq_hmi_MapViewServices().pageOverlays, nullptr);
  tmq_hmi_MapViewServices().pageOverlays(kHmiSurfaceMain);
  EXPECT_EQ(g_fake.drawn, std::vector<std::string>{"Depot@375,240,425,260/20/1"});
}

TEST_F(Markers, ADistrictOfMoreThanTwoHundredPointsShowsItsFirstTwoHundred) {
  PluginMode(2);
  District(250);
  TmqPluginListState& s = tmq_hmi_PluginListState();
  s.recordCount = 250;  // what a damaged count would claim
  const int32_t screen[4] = {0, 0, 799, 479};
  tmq_hmi_DrawMapMarkers(screen);
  int32_t icons = 0;
  // Icons and labels share one list, and an icon is known by its picture number at the start of
  // the text.
  for (const std::string& d : g_fake.drawn) icons += d.rfind("5848000@", 0) == 0 ? 1 : 0;
  EXPECT_EQ(icons, 200);
  // The icon is centred on the point and the label starts half its height below.
  ASSERT_GE(g_fake.drawn.size(), 2u);
  // The first point is (10, 100), so the icon reaches 15 to the left and 10 up. The label then
  // starts at 100 + 10 = 110, and its nineteen characters of 10 make 190, from -85 to 105.
  EXPECT_EQ(g_fake.drawn[0], "5848000@-5,90");
  const std::string label = g_fake.drawn[1];
  EXPECT_EQ(label.substr(0, label.find('@')), "Abcdefghijklmnopqrs") << "twenty stored characters cut to nineteen";
  EXPECT_EQ(label.substr(label.find('@')), "@-85,110,105,130/20/1");
}

TEST_F(Markers, OtherListModesAndCoarseLevelsDrawNoListPoints) {
  District(3);
  const int32_t screen[4] = {0, 0, 799, 479};
  // The last decimal digit of the mode decides: 12 draws the points as 2 does, while 21 and 3 do
  // not.
  for (uint16_t mode : {0, 1, 12, 21, 3}) {
    PluginMode(mode);
    g_fake.drawn.clear();
    tmq_hmi_DrawMapMarkers(screen);
    EXPECT_EQ(g_fake.drawn.empty(), mode % 10 != 2) << "mode " << mode;
  }
  PluginMode(2);
  g_fake.level[0] = 3;
  g_fake.drawn.clear();
  tmq_hmi_DrawMapMarkers(screen);
  EXPECT_TRUE(g_fake.drawn.empty()) << "level 3 and above";
}

TEST_F(Markers, TheThreeDViewLabelsFarPointsSmaller) {
  g_fake.viewKind = 2;
  g_fake.level[2] = 0;
  // A result of 2 gives the label size 20 and a result of 1 gives 16. One character is half its
  // size wide, so N spans 5 to 15 around x 10, and F spans 496 to 504 around x 500.
  tmq_hmi_MapPagesServices().nearWindow = [](const int32_t p[2]) { return p[0] < 400 ? 2 : 1; };
  TmqMapMarker near{10, 10, u"N"}, far{500, 10, u"F"};
  tmq_hmi_DrawMarker(10, 10, near, true);
  tmq_hmi_DrawMarker(500, 10, far, true);
  EXPECT_EQ(g_fake.drawn, (std::vector<std::string>{"N@5,10,15,30/20/1", "F@496,10,504,26/16/1"}));
}

}  // namespace
}  // namespace mappages
