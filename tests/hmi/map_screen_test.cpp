// The map screen A1 on a written package: its entry in the all-pages table,
// the binding of its widgets, the refresh cycle that drives the guidance
// overlays and the widget states, and its buttons.
#include "hmi/pages/map_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "hmi/commands/dispatcher.h"
#include "hmi/commands/module_actions.h"
#include "map_panels_fixture.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/widget_cache.h"
#include "ui/ui_events.h"

namespace paneltest {
namespace {

// The page's toolbars beside the guidance layers.
constexpr const char* kToolbars = R"(
layer 0 ToolbarUnder 0 60 100 20
control button 0 btnPlayPrompt 30 60 10 10
control button 0 btnPlayPrompt1 30 60 10 10
control button 0 btnMenus 40 60 10 10
control button 0 btnSearch 50 60 10 10
control button 0 btnAvoid 60 60 10 10
control button 0 btnRouteButton 70 60 10 10
control button 0 btnNearByPOI 80 60 10 10
layer 0 TheAngletoolbar 0 0 20 40
control button 0 btnOffenUsed 0 0 10 10
control button 0 btnShowJv 0 10 10 10
control button 0 btnHideJv1 0 20 10 10
control button 0 btnHideJv2 0 20 10 10
control button 0 btnHideJv3 0 20 10 10
control button 0 btnHideJv4 0 20 10 10
control button 0 btnHideJv5 0 20 10 10
layer 0 RightToolbar 80 0 20 40
control button 0 btnTheParkingLot 80 0 10 10
control image 0 imgNavigation 40 30 20 10
control button 0 btnBGTurnIndicator1 0 0 10 10
layer 0 layMapButtons 0 0 100 80
control button 0 btnTNC 60 0 10 10
control button 0 btnTNC1 60 0 10 10
control button 2012013 btnMinimize 70 0 10 10
control button 0 btnBGRemainder1 0 30 10 10
control button 0 btnBGRemainder2 10 30 10 10
control button 0 btnHWBGRemainder 20 30 10 10
control image 0 imgBGNJv3 0 40 100 40
)";

using uitest::Touch;

struct Modules {
  int32_t segments = 1, junctionView = 1, auxFlag = 0, speedValid = 0;
  double kmh = 0;
  int32_t repeats = 0;
  std::vector<int32_t> viewSwitches;
  std::vector<std::string> opened;
};
Modules g_modules;

class MapScreen : public MapPanels {
 protected:
  // The fixture's own package comes first and the toolbars are appended to it, so the guidance
  // layers and the page's buttons end up in one layout.
  std::string Package() const override { return std::string(kPackage) + kToolbars; }
  // The descriptor of A1's entry in a table filled after the page joined.
  TmqPageDescriptor Descriptor() const override {
    // The order matters. The reset clears services left from an earlier test, the join puts the
    // page's handlers where the table filling finds them, and the test modules then replace the
    // services. A table filled before the join would hold an A1 entry without these handlers.
    tmq_hmi_ResetMapScreenServices();
    tmq_hmi_JoinMapScreen();
    JoinTestModules();
    // Static, so the table outlives the call that returns a descriptor taken from it.
    static TmqPageTable table;
    tmq_ui_FillPageTableA(&table);
    TmqPageDescriptor d{};
    EXPECT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(&table, TMQ_A1_PAGE_ENTRY), &d), 0);
    return d;
  }
  static void JoinTestModules() {
    // A fresh state for each joining: counts, opened pages and view switches of one test must not
    // be seen by the next. The services are taken by reference, so the assignments below change
    // the table the page itself uses.
    g_modules = Modules{};
    TmqMapScreenServices& s = tmq_hmi_MapScreenServices();
    s.segmentCount = [] { return g_modules.segments; };
    s.junctionViewOn = [] { return g_modules.junctionView; };
    s.setJunctionView = [](int32_t on) {
      g_modules.junctionView = on;
      g_modules.viewSwitches.push_back(on);
    };
    // The speed is written in every call, but the result says whether it counts. With speedValid
    // at 0 the page has to ignore the number it was given.
    s.vehicleSpeed = [](double* kmh) {
      *kmh = g_modules.kmh;
      return g_modules.speedValid;
    };
    s.auxFlag = [] { return g_modules.auxFlag; };
    s.pointInfo = nullptr;
    s.refreshGuideCopy = nullptr;  // the test sets the guidance state
    s.repeatPrompt = [] { ++g_modules.repeats; };
    // Only the name is logged and success returned. No page is really opened, so A1 stays on top
    // and a test can press several buttons one after the other.
    s.openPage = [](const char* name) {
      g_modules.opened.push_back(name);
      return 0;
    };
    g_world.routeView = 1;
    TmqMapPanelServices& p = tmq_hmi_PanelServices();
    // The panels read the same flag as the page does in junctionViewOn. If the two could differ,
    // the page might hide its toolbars for a view that the panels do not draw.
    p.routeViewFlag = [] { return g_modules.junctionView; };
  }
  // The A1 handlers and the services live outside the fixture, so they are taken back here. The
  // base fixture is torn down last, after the page's own parts are gone.
  void TearDown() override {
    tmq_ui_SetPageHandlers(TMQ_A1_PAGE_ENTRY, nullptr);
    tmq_hmi_ResetMapScreenServices();
    MapPanels::TearDown();
  }
  // The list of drawn pictures is emptied first, so that what a test finds in it afterwards was
  // drawn by this redraw and not by an earlier one.
  void Refresh() {
    uitest::g_drawn.clear();
    tmq_ui_Redraw(m_, 1, 0);
  }
  bool WidgetShown(const char* name) { return Visible(Named(name)); }
  // Writes one byte for values up to 255 and two for larger ones, so a one-byte setting leaves its
  // neighbour alone. Configure(at, 1) touches one byte, while a long-press time of 1500 needs
  // both. Taking the low byte first relies on a little-endian machine.
  void Configure(int at, uint16_t value) { std::memcpy(panelConfig_.data() + at, &value, value > 255 ? 2 : 1); }
  bool LayerShown(const char* name) { return Visible(LayerNamed(name)); }
  // Calls the page's command handler directly, without passing through touch input. Visibility and
  // the enabled state are therefore not checked on the way, and a test can press a hidden or
  // disabled button to see what the handler itself decides.
  int32_t Click(const char* name) { return tmq_hmi_A1_OnCommand(Named(name)); }
};

// Compares the handler addresses in a table filled here, apart from the one the fixture opened the
// page from, and then looks at what opening the page has bound.
TEST_F(MapScreen, TheEntryOfA1OpensThePageWithItsHandlers) {
  TmqPageTable table{};
  tmq_ui_FillPageTableA(&table);
  const TmqPageEntry* a1 = tmq_ui_PageEntry(&table, TMQ_A1_PAGE_ENTRY);
  EXPECT_EQ(a1->OnInit, &tmq_hmi_A1_OnInit);
  EXPECT_EQ(a1->OnCommand, &tmq_hmi_A1_OnCommand);
  EXPECT_EQ(a1->OnBeforeDraw, &tmq_hmi_A1_OnBeforeDraw);
  EXPECT_STREQ(a1->GetPageName(), "A1.lay");
  // Its neighbours keep the handlers that do nothing.
  const TmqPageEntry* a0 = tmq_ui_PageEntry(&table, 0);
  EXPECT_STREQ(a0->GetLayoutName(), "A0.lay");
  EXPECT_NE(a0->OnInit, &tmq_hmi_A1_OnInit);

  // The page on top was opened with them: its id, its layers and buttons bound.
  EXPECT_EQ(tmq_ui_Item(Top())->userValue, static_cast<uint32_t>(TMQ_A1_PAGE_ID));
  EXPECT_EQ(tmq_ui_Item(Named("btnPlayPrompt"))->userValue, static_cast<uint32_t>(kA1PlayPrompt));
  // The hide buttons have consecutive ids starting with 9 for btnHideJv1, so the third one is 9 +
  // 2 = 11. The focus tests below expect the same number.
  EXPECT_EQ(tmq_ui_Item(Named("btnHideJv3"))->userValue, 11u);
  EXPECT_EQ(tmq_ui_Item(LayerNamed("TheAngletoolbar"))->userValue, 2013012u);
  EXPECT_TRUE(LayerShown("TheAngletoolbar"));
  // State right after opening, before any refresh: the full-screen view, the parking button and
  // the second prompt button are hidden, although the layout contains them.
  EXPECT_FALSE(LayerShown("FullJV"));
  EXPECT_FALSE(WidgetShown("btnTheParkingLot"));
  EXPECT_FALSE(WidgetShown("btnPlayPrompt1"));
}

// Each refresh lays out the guidance panel of the state and draws its
// readouts: the status bar with its scale ruler while driving the route, the
// half-screen view when a junction is due.
TEST_F(MapScreen, TheRefreshCycleDrawsTheGuidanceOverlays) {
  // Copied as a whole 16-bit value, because Configure would write a single byte for 100. The
  // configuration is a plain byte buffer, so memcpy also avoids any question of alignment.
  const int16_t ruler = 100;
  std::memcpy(panelConfig_.data() + panel_cfg::kScaleRuler, &ruler, sizeof ruler);
  SetObjects({Object(u"Station Road", 0, 300, 400)});
  Refresh();
  // The view flag is on from the fixture, but no junction is due yet, so the status bar is the one
  // guidance layer shown. Comparing the whole list also proves that no second panel is left
  // visible.
  EXPECT_EQ(ShownLayers(), std::vector<uint32_t>{TMQ_LAYER_STATUS_BAR});
  const std::vector<uint32_t> drawn = Drawn();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), 9190u), drawn.end()) << "the scale ruler's caps";
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), 41160u + 30u), drawn.end()) << "the 3 of 300 m to the turn";
  EXPECT_TRUE(WidgetShown("btnPlayPrompt"));
  EXPECT_TRUE(LayerShown("ToolbarUnder"));

  // Now a junction is due and the view is switched on. Both are needed: the half-screen layer
  // replaces the status bar, and the road name set above moves to the label of that layer.
  SetView(1);
  Refresh();
  EXPECT_EQ(ShownLayers(), std::vector<uint32_t>{TMQ_LAYER_HALF_JV});
  EXPECT_EQ(TextOf(Named("lblNJvRdInfo1")), u"Station Road");
  // A junction view on screen hides the prompt button and the bottom toolbar.
  EXPECT_FALSE(WidgetShown("btnPlayPrompt"));
  EXPECT_FALSE(LayerShown("ToolbarUnder"));
  // The show button stays hidden because the view is already on. It is offered when a view is due
  // but switched off.
  EXPECT_FALSE(WidgetShown("btnShowJv"));
}

TEST_F(MapScreen, TheRemainingTimeFollowsTheSpeed) {
  // 72 km/h are 20 m/s, so 2000 m take 2000 / 20 = 100 seconds. The third argument is the time to
  // fall back on: at speed 0 the division is not possible, and the 999 comes back unchanged.
  EXPECT_EQ(tmq_hmi_A1_RemainingTime(2000, 72.0, 999), 100);
  EXPECT_EQ(tmq_hmi_A1_RemainingTime(2000, 0.0, 999), 999);
  g_guide.destDistance = 2000;
  g_guide.destTime = 999;
  Refresh();
  EXPECT_EQ(g_guide.destTime, 999) << "no valid position: the route's time is kept";
  // Only now does the speed count. The same refresh replaces the 999 seconds by the 100 worked out
  // above.
  g_modules.speedValid = 1;
  g_modules.kmh = 72.0;
  Refresh();
  EXPECT_EQ(g_guide.destTime, 100);
}

// The junction-view buttons switch the view; the focus goes to the hide
// button of the view shown, and back to "btnShowJv" after hiding.
TEST_F(MapScreen, TheJunctionViewButtonsAndTheirFocus) {
  // View 3 is a full-screen view and takes the third hide button, id 11. The right toolbar goes
  // too, since the view covers the whole map.
  SetView(3);
  Refresh();
  EXPECT_EQ(tmq_hmi_MapScreenPage().focusedJvButton, 11) << "btnHideJv3 for a full-screen view";
  EXPECT_FALSE(LayerShown("RightToolbar")) << "hidden under a full-screen view";
  EXPECT_EQ(Click("btnHideJv3"), 0);
  EXPECT_EQ(g_modules.viewSwitches, std::vector<int32_t>{0});
  Refresh();
  EXPECT_TRUE(WidgetShown("btnShowJv")) << "a view is due but off";
  EXPECT_EQ(tmq_hmi_MapScreenPage().focusedJvButton, kA1ShowJv);
  EXPECT_TRUE(LayerShown("RightToolbar"));
  Click("btnShowJv");
  EXPECT_EQ(g_modules.viewSwitches, (std::vector<int32_t>{0, 1}));
}

// The page has to remember that it was the panel, and not the driver, that switched the view off.
// The first refresh with layer 2013013 visible sends 0, the first one after it closes sends 1, and
// a further refresh sends nothing because the memory has been used up.
TEST_F(MapScreen, TheStatusOperationPanelHidesTheJunctionViewUntilItCloses) {
  SetView(1);
  shared_ui::ShowLayerId(2013013, true);
  Refresh();
  EXPECT_EQ(g_modules.viewSwitches, std::vector<int32_t>{0});
  shared_ui::ShowLayerId(2013013, false);
  Refresh();
  EXPECT_EQ(g_modules.viewSwitches, (std::vector<int32_t>{0, 1}));
  Refresh();
  EXPECT_EQ(g_modules.viewSwitches.size(), 2u) << "restored once";
}

// The list is emptied before each press and compared as a whole, so a button that opened two pages
// would fail as well as one that opened the wrong page. The parking button is hidden in this
// state, and Click still reaches its command.
TEST_F(MapScreen, ButtonsOpenTheirPagesAndRepeatThePrompt) {
  struct Case {
    const char* button;
    const char* page;
  } cases[] = {{"btnMenus", "M"},     {"btnSearch", "S1"}, {"btnRouteButton", "R"},    {"btnBGTurnIndicator1", "R2"},
               {"btnNearByPOI", "N"}, {"btnAvoid", "B9"},  {"btnTheParkingLot", "B06"}};
  for (const Case& c : cases) {
    g_modules.opened.clear();
    EXPECT_EQ(Click(c.button), 0) << c.button;
    EXPECT_EQ(g_modules.opened, std::vector<std::string>{c.page}) << c.button;
  }
  Click("btnPlayPrompt");
  EXPECT_EQ(g_modules.repeats, 1);
  // A null handle is refused with -1, which tells it apart from the 0 of a handled command.
  EXPECT_EQ(tmq_hmi_A1_OnCommand(nullptr), -1);
  // Without a route the turn indicator opens nothing and the prompt button goes.
  g_modules.segments = 0;
  // With no segments there is no list of turns to open, so the press leaves the log empty. The
  // prompt button disappears at the next refresh, not at the press.
  g_modules.opened.clear();
  Click("btnBGTurnIndicator1");
  EXPECT_TRUE(g_modules.opened.empty());
  Refresh();
  EXPECT_FALSE(WidgetShown("btnPlayPrompt"));
}

// The result 1 means the gesture was used and the gesture page opened. With a junction view on
// screen the result is 0 and nothing is opened, whatever the gesture was meant to do on the map.
TEST_F(MapScreen, GesturesOpenTheGesturePageOnlyWithoutAJunctionView) {
  EXPECT_EQ(tmq_hmi_A1_OnGesture(0), 1);
  EXPECT_EQ(g_modules.opened, std::vector<std::string>{"A0"});
  EXPECT_EQ(tmq_hmi_MapScreenPage().hintPending, 1) << "an unrecognised gesture leaves the hint for the return";
  SetView(1);
  g_modules.opened.clear();
  EXPECT_EQ(tmq_hmi_A1_OnGesture(2), 0);
  EXPECT_TRUE(g_modules.opened.empty());
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// One recorded message box. The defaulted comparison lets a test compare a whole list of boxes, so
// an extra box or a single wrong field fails the test.
struct Box {
  int32_t style, kind, text, ms;
  bool operator==(const Box&) const = default;
};
std::vector<Box> g_boxes;
// The two button handlers of the latest box are kept, so that a test can compare their addresses
// or press a button by calling it.
TmqUiClickFn g_firstButton = nullptr, g_secondButton = nullptr;
int g_saves = 0, g_closureHooks = 0, g_prompts = 0;
std::vector<int32_t> g_tasks;

class MapScreenNotices : public MapScreen {
 protected:
  // The logs and counters are globals and must start empty for each test. showMessage records the
  // box without showing it, so nothing comes to lie over the map page and AfterDraw can be called
  // again at once.
  void SetUp() override {
    MapScreen::SetUp();
    g_boxes.clear();
    g_tasks.clear();
    g_saves = g_closureHooks = g_prompts = 0;
    TmqMapScreenNoticeServices& s = tmq_hmi_MapScreenNoticeServices();
    s.closureHook = [] { ++g_closureHooks; };
    s.showMessage = [](int32_t style, int32_t kind, int32_t text, int32_t ms, TmqUiClickFn first, TmqUiClickFn second) {
      g_boxes.push_back({style, kind, text, ms});
      g_firstButton = first;
      g_secondButton = second;
    };
    s.startBackgroundTask = [](int32_t mode) { g_tasks.push_back(mode); };
    s.saveSettings = [] { ++g_saves; };
    s.playQueuedPrompts = [] { ++g_prompts; };
  }
  // Runs the step after drawing once. Only the opened pages are cleared beforehand, so they show
  // what this cycle did, while boxes, saves, tasks and prompts go on counting over the whole test.
  void AfterDraw() {
    g_modules.opened.clear();
    tmq_hmi_A1_OnAfterDraw(Top());
  }
};

// In these cases a decimal digit 1 anywhere in the code decides: 210, 1 and 100 contain one and
// get style 16 with text 69, while 222 and 99 do not and get style 48 with text 68.
TEST_F(MapScreenNotices, UpdateMessagesChooseTheirBoxByTheDigits) {
  struct Case {
    int32_t code, style, text;
  } cases[] = {{210, 16, 69}, {222, 48, 68}, {1, 16, 69}, {100, 16, 69}, {99, 48, 68}};
  for (const Case& c : cases) {
    int32_t style = 0, text = 0;
    tmq_hmi_A1_UpdateMessageBox(c.code, &style, &text);
    EXPECT_EQ(style, c.style) << c.code;
    EXPECT_EQ(text, c.text) << c.code;
  }
  // The pending code is used up by the cycle that raises its box. The second cycle finds nothing
  // left to announce, so it reaches the steady state and the prompts are played there, not while
  // the box is raised.
  tmq_hmi_MapScreenNotices().messageCode = 210;
  AfterDraw();
  EXPECT_EQ(g_boxes, (std::vector<Box>{{16, 11, 69, 5000}}));
  AfterDraw();
  EXPECT_EQ(g_boxes.size(), 1u) << "raised once";
  EXPECT_EQ(g_prompts, 1) << "then the steady state plays the queued prompts";
}

// Everything is made due at once, and each cycle may raise one notice. The expected path over four
// cycles is D71, D4, D5 and then nothing, and the queued prompts wait until that last cycle.
TEST_F(MapScreenNotices, OneNoticePerCycleInTheirOrder) {
  TmqMapScreenNotices& n = tmq_hmi_MapScreenNotices();
  n.closureUpdate = 1;
  Configure(a1_cfg::kUpgradeReminder, 1);
  Configure(a1_cfg::kBackupPrompt, 1);
  // Both limits are just reached here: more than 4 months since the update for the reminder, and a
  // counter of at least 5 for the backup prompt.
  n.monthsSinceUpdate = 5;
  n.reminderWanted = n.backupWanted = 1;
  n.backupCounter = 5;
  AfterDraw();
  EXPECT_EQ(g_modules.opened, std::vector<std::string>{"D71"});
  EXPECT_EQ(g_closureHooks, 1);
  EXPECT_EQ(g_tasks, std::vector<int32_t>{1});
  AfterDraw();
  EXPECT_EQ(g_modules.opened, std::vector<std::string>{"D4"}) << "the reminder before the backup prompt";
  // The wish is cleared and the settings are saved in the cycle that opens the page, so the
  // reminder does not return in the next one. The backup prompt saves again, which makes the count
  // 2.
  EXPECT_EQ(n.reminderWanted, 0);
  EXPECT_EQ(g_saves, 1);
  AfterDraw();
  EXPECT_EQ(g_modules.opened, std::vector<std::string>{"D5"});
  EXPECT_EQ(g_saves, 2);
  AfterDraw();
  EXPECT_TRUE(g_modules.opened.empty());
  EXPECT_EQ(g_prompts, 1);
}

// The other side of both limits: 4 months and a counter of 4 are not enough. The notices are still
// marked as done in this cycle, because being looked at counts and not being raised. That is why
// 12 months, set afterwards, change nothing.
TEST_F(MapScreenNotices, NoticesNotDueStayQuiet) {
  TmqMapScreenNotices& n = tmq_hmi_MapScreenNotices();
  Configure(a1_cfg::kUpgradeReminder, 1);
  Configure(a1_cfg::kBackupPrompt, 1);
  n.monthsSinceUpdate = 4;  // not more than 4
  n.reminderWanted = n.backupWanted = 1;
  n.backupCounter = 4;  // below 5
  AfterDraw();
  EXPECT_TRUE(g_modules.opened.empty());
  EXPECT_EQ(n.reminderDone, 1);
  EXPECT_EQ(n.backupDone, 1);
  // Once the steady state was reached, later due notices are not raised.
  n.monthsSinceUpdate = 12;
  AfterDraw();
  EXPECT_TRUE(g_modules.opened.empty());
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// Three touches on the map within five seconds show the hint for two.
TEST_F(MapScreen, ThreeQuickTouchesShowTheHintForTwoSeconds) {
  // The touches fall at 0, 1000 and 2000 ms, all within the window, and the hint starts with the
  // third. The handler returns 0 for press and release alike, so counting does not keep the touch
  // from the map.
  SetObjects({Object(u"Station Road", 0, 300, 400)});
  const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 50, 50), release = Touch(TMQ_UI_TOUCH_RELEASE, 50, 50);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tmq_hmi_A1_OnMapTouch(&press), 0);
    EXPECT_EQ(tmq_hmi_A1_OnMapTouch(&release), 0);
    Elapse(1000);
  }
  Refresh();
  EXPECT_TRUE(WidgetShown("imgNavigation"));
  // One second has already passed since the third touch, so this makes 2200 ms, just beyond the
  // two seconds. The refresh is what takes the picture off the screen.
  Elapse(1200);
  Refresh();
  EXPECT_FALSE(WidgetShown("imgNavigation")) << "gone after two seconds";
  EXPECT_EQ(tmq_hmi_MapScreenPage().hintRunning, 0);

  // Touches further apart than the window start counting again.
  tmq_hmi_A1_OnMapTouch(&press);
  tmq_hmi_A1_OnMapTouch(&press);
  // 5200 ms is longer than the five-second window, so the two presses before it are forgotten. The
  // next press counts as the first of a new series and leaves the counter at 1.
  Elapse(5200);
  tmq_hmi_A1_OnMapTouch(&press);
  EXPECT_EQ(tmq_hmi_MapScreenPage().hintRunning, 0);
  EXPECT_EQ(tmq_hmi_MapScreenPage().touchCount, 1);

  // No hint over a junction view.
  SetView(1);
  // The counter already stands at 1 and no time has passed, so these two presses would make three.
  // The view on screen is the one reason the hint does not start.
  tmq_hmi_A1_OnMapTouch(&press);
  tmq_hmi_A1_OnMapTouch(&press);
  EXPECT_EQ(tmq_hmi_MapScreenPage().hintRunning, 0);
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// The modules' join at start-up gives the table's A1 entry the page's
// handlers and the overlays the HMI's copy of the guidance state.
TEST(MapScreenJoin, TheModulesJoinFillsTheMapPageEntryAndTheOverlays) {
  // This test has no fixture, so it clears the panel services itself before the join and undoes
  // everything at its end. Anything left joined would be seen by the tests that run after it.
  tmq_hmi_ResetPanelServices();
  tmq_hmi_JoinModules();
  TmqPageTable table{};
  tmq_ui_FillPageTableA(&table);
  EXPECT_EQ(tmq_ui_PageEntry(&table, TMQ_A1_PAGE_ENTRY)->OnAfterDraw, &tmq_hmi_A1_OnAfterDraw);
  // Compares addresses, not contents: the overlays must read the very object that the HMI
  // refreshes. A second copy with equal values would pass at start-up and then go stale.
  EXPECT_EQ(tmq_hmi_PanelServices().guide, tmq_hmi_GuideCopy());
  EXPECT_NE(tmq_hmi_MapScreenServices().segmentCount, nullptr);
  tmq_ui_SetPageHandlers(TMQ_A1_PAGE_ENTRY, nullptr);
  tmq_hmi_ResetMapScreenServices();
  tmq_hmi_ResetPanelServices();
  tmq_hmi_ResetCommandServices();
}

// The buttons' pages open from their entries of the all-pages table.
TEST_F(MapScreen, PagesOpenFromTheirTableEntries) {
  TmqPageTable table{};
  tmq_ui_FillPageTableA(&table);
  TmqPageDescriptor d{};
  // An assertion that stops the test, because the next line calls through the descriptor and a
  // failed search would leave it empty.
  ASSERT_TRUE(tmq_hmi_PageTableDescriptor(&table, "B06", &d));
  EXPECT_STREQ(d.GetLayoutName(), "B06.lay");
  ASSERT_TRUE(tmq_hmi_PageTableDescriptor(&table, "A1", &d));
  EXPECT_EQ(d.OnBeforeDraw, &tmq_hmi_A1_OnBeforeDraw);
  // The page name and the layout name are separate. D71 has its own entry in the table but draws
  // the layout D7.lay, so a search by layout name alone could not find it.
  ASSERT_TRUE(tmq_hmi_PageTableDescriptor(&table, "D71", &d)) << "a second page of one layout";
  EXPECT_STREQ(d.GetLayoutName(), "D7.lay");
  // Over the map page the location-code page is named "K1_A.lay"; the map
  // toolbar's code button still finds it by its plain name.
  ASSERT_STREQ(tmq_ui_Item(tmq_ui_TopPage())->name, "A1.lay");
  ASSERT_TRUE(tmq_hmi_PageTableDescriptor(&table, "K1", &d)) << "a page named after the page below it";
  EXPECT_STREQ(d.GetLayoutName(), "K1.lay");
  // The search needs the full name. The beginning of one, such as K, finds nothing, and neither
  // does an unknown name, a name far longer than those of the pages, or a search in a null table.
  // In each case the result is false.
  EXPECT_FALSE(tmq_hmi_PageTableDescriptor(&table, "K", &d));
  EXPECT_FALSE(tmq_hmi_PageTableDescriptor(&table, "Z9", &d));
  EXPECT_FALSE(tmq_hmi_PageTableDescriptor(&table, "AVeryLongNameOfNoPageAtAllAnywhere", &d));
  EXPECT_FALSE(tmq_hmi_PageTableDescriptor(nullptr, "A1", &d));
}

// Back on top: the junction view a page above switched off comes back once,
// the road panels are drawn afresh, and the parking button goes without a route.
TEST_F(MapScreen, ActivationRestoresTheJunctionViewAndRedrawsTheRoadPanels) {
  // The refresh fills the road panels' cache first. Without it, the check that activation makes
  // the cache invalid would prove nothing.
  Refresh();
  EXPECT_TRUE(tmq_hmi_MapScreenPage().cacheValid);
  // Stands for a page above that switched the view off and left a note to bring it back.
  // Activation uses up the note, so the second activation sends no further switch.
  tmq_hmi_MapScreenPage().restoreJv[1] = 1;
  g_modules.segments = 0;
  tmq_ui_SetWidgetVisible(kA1Parking, nullptr, 1);
  tmq_hmi_A1_OnActivate(Top());
  EXPECT_EQ(g_modules.viewSwitches, std::vector<int32_t>{1});
  EXPECT_FALSE(tmq_hmi_MapScreenPage().cacheValid);
  EXPECT_FALSE(WidgetShown("btnTheParkingLot"));
  tmq_hmi_A1_OnActivate(Top());
  EXPECT_EQ(g_modules.viewSwitches.size(), 1u);
}

// A touch on the parking button over the highway panel goes to the button.
TEST_F(MapScreen, TheParkingButtonOverTheHighwayPanelTakesTheTouch) {
  // The button covers x from 80 and y from 0, each for 10 pixels, so (85, 5) lies on it. The touch
  // is taken when three things hold together: the button is visible, the highway layer is shown
  // and the point is on the button. The test adds them one at a time.
  TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 85, 5);  // on "btnTheParkingLot"
  EXPECT_EQ(tmq_hmi_A1_OnInput(Top(), &press), 0) << "hidden button";
  tmq_ui_SetWidgetVisible(kA1Parking, nullptr, 1);
  EXPECT_EQ(tmq_hmi_A1_OnInput(Top(), &press), 0) << "no highway panel";
  shared_ui::ShowLayerId(TMQ_LAYER_HIGHWAY, true);
  EXPECT_EQ(tmq_hmi_A1_OnInput(Top(), &press), 1);
  // Input runs the button's command itself, so its id is remembered and page B06 opens as after an
  // ordinary press. The result 1 keeps the touch from going any further.
  EXPECT_EQ(tmq_hmi_MapScreenPage().lastCommand, kA1Parking);
  EXPECT_EQ(g_modules.opened, std::vector<std::string>{"B06"});
  press.x = 5;
  EXPECT_EQ(tmq_hmi_A1_OnInput(Top(), &press), 0) << "elsewhere";
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// The configured buttons: the TNC indicator and its units digit, the
// minimise button along the top edge, the remaining-distance buttons.
TEST_F(MapScreen, TheTncIndicatorFollowsItsConfigurationAndTheJunctionView) {
  // The units digit picks the button, 1 for btnTNC and 2 for btnTNC1, but a bare 2 shows neither.
  // The views differ as well: with 11 the button goes under view 1, while with 12 it stays there
  // and goes under the full-screen view 3.
  struct Case {
    uint16_t value;
    uint32_t view;
    bool tnc, tnc1;
  } cases[] = {
      {0, 0, false, false}, {11, 0, true, false},  {12, 0, false, true}, {11, 1, false, false},
      {12, 1, false, true}, {12, 3, false, false}, {2, 0, false, false}, {111, 0, true, false},
  };
  for (const Case& c : cases) {
    Configure(a1_cfg::kTncIndicator, c.value);
    // Both buttons are hidden before each case, so one that an earlier case showed cannot be
    // mistaken for the result of this one.
    tmq_ui_SetWidgetVisible(kA1Tnc, nullptr, 0);
    tmq_ui_SetWidgetVisible(kA1Tnc1, nullptr, 0);
    SetView(c.view);
    Refresh();
    EXPECT_EQ(WidgetShown("btnTNC"), c.tnc) << c.value << " view " << c.view;
    EXPECT_EQ(WidgetShown("btnTNC1"), c.tnc1) << c.value << " view " << c.view;
  }
  EXPECT_EQ(Click("btnTNC"), 0);
  EXPECT_TRUE(g_modules.opened.empty()) << "the indicator does nothing when pressed";
}

TEST_F(MapScreen, AFullScreenJunctionViewHidesTheMinimiseButtonOnlyAlongTheTopEdge) {
  // The button lies at y = 0 here, where the full-screen view needs the space. View 1 brings it
  // back, so the refresh must both hide and show it.
  SetView(3);
  Refresh();
  EXPECT_FALSE(WidgetShown("btnMinimize"));
  SetView(1);
  Refresh();
  EXPECT_TRUE(WidgetShown("btnMinimize"));
  // Lower on the screen it is left alone.
  tmq_ui_Item(Named("btnMinimize"))->bounds.y = 20;
  SetView(3);
  Refresh();
  EXPECT_TRUE(WidgetShown("btnMinimize"));
  // Hidden by configuration (value 2), it stays so.
  tmq_ui_Item(Named("btnMinimize"))->bounds.y = 0;
  // The widget is hidden by hand and the setting tells the page to leave it so. Without the value
  // 2, a refresh outside a full-screen view would show it again, as the step with view 1 did.
  tmq_ui_SetWidgetVisible(0, "btnMinimize", 0);
  Configure(a1_cfg::kMinimiseButton, 2);
  SetView(0);
  Refresh();
  EXPECT_FALSE(WidgetShown("btnMinimize"));
}

TEST_F(MapScreen, RemainingDistanceButtonsReplanOnlyWhenConfigured) {
  std::vector<std::vector<int32_t>> plans;
  static std::vector<std::vector<int32_t>>* s_plans = &plans;
  tmq_hmi_MapScreenServices().planRoute = [](int32_t kind, int32_t flags, int32_t mode) {
    s_plans->push_back({kind, flags, mode});
    return 0;
  };
  EXPECT_FALSE(tmq_ui_IsWidgetEnabled(17, nullptr)) << "disabled without the flag";
  // The button is disabled, but Click gets past that. The handler checks the setting too, so no
  // route is planned and no page opened even when the command arrives.
  EXPECT_EQ(Click("btnBGRemainder1"), 0);
  EXPECT_TRUE(plans.empty());
  EXPECT_TRUE(g_modules.opened.empty());

  Configure(a1_cfg::kRemainderButtons, 1);
  // The enabled state is worked out when the page is initialised. Changing the configuration alone
  // would leave the buttons disabled, so the initialisation is run once more.
  tmq_hmi_A1_OnInit(Top());
  EXPECT_TRUE(tmq_ui_IsWidgetEnabled(19, nullptr));
  for (const char* button : {"btnBGRemainder2", "btnHWBGRemainder"}) {
    plans.clear();
    g_modules.opened.clear();
    EXPECT_EQ(Click(button), 0);
    // Both buttons ask for the same plan and then open the same page, B03, where a route can be
    // chosen. The origin and variant checked after the loop are those left by the last press.
    EXPECT_EQ(plans, (std::vector<std::vector<int32_t>>{{7, 0, 27}})) << button;
    EXPECT_EQ(g_modules.opened, std::vector<std::string>{"B03"}) << button;
  }
  EXPECT_EQ(tmq_hmi_MapScreenPage().routeChoiceOrigin, 1);
  EXPECT_EQ(tmq_hmi_MapScreenPage().routeChoiceVariant, 2);
}

// Gestures: the plug-in may take them; a mirrored screen swaps left and right.
TEST_F(MapScreen, MirroredGesturesSwapLeftAndRight) {
  Configure(a1_cfg::kMirrorGestures, 1);
  // Pairs of the gesture coming in and the kind the page stores. 1 changes places with 6 and 2
  // with 5, and the other kinds pass unchanged, including 0 and 7.
  const int32_t stored[][2] = {{1, 6}, {6, 1}, {2, 5}, {5, 2}, {3, 3}, {4, 4}, {7, 7}, {0, 0}};
  for (const auto& k : stored) {
    EXPECT_EQ(tmq_hmi_A1_OnGesture(k[0]), 1);
    EXPECT_EQ(tmq_hmi_MapScreenPage().gestureKind, k[1]) << k[0];
  }
  Configure(a1_cfg::kMirrorGestures, 0);
  tmq_hmi_A1_OnGesture(1);
  EXPECT_EQ(tmq_hmi_MapScreenPage().gestureKind, 1);

  // The two results read in opposite ways. The plug-in returns 0 to say that it took the gesture,
  // and the page then returns 1. The page does nothing else with it: no page opens, and the stored
  // kind is still the 1 from before, not 5.
  tmq_hmi_MapScreenServices().pluginGesture = [](int32_t) { return 0; };
  g_modules.opened.clear();
  EXPECT_EQ(tmq_hmi_A1_OnGesture(5), 1) << "taken by the plug-in";
  EXPECT_TRUE(g_modules.opened.empty());
  EXPECT_EQ(tmq_hmi_MapScreenPage().gestureKind, 1);
}

// A press on the junction view's background held for the configured time
// opens the browse page; released before, it does nothing.
uint32_t g_clock = 0;
// Counts the polls until the release arrives. Together with the clock above it lets a test choose
// how long a press is held without any real waiting.
int g_pollsToRelease = 0;
TEST_F(MapScreen, ALongPressOnTheJunctionViewOpensTheBrowsePage) {
  TmqUiHandle background = Named("imgBGNJv3");
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(tmq_ui_Ops(background)->GetInputHandler(background), &tmq_hmi_A1_OnJunctionViewPress);
  Configure(a1_cfg::kLongPressMs, 1500);
  TmqMapScreenServices& s = tmq_hmi_MapScreenServices();
  // Each reading moves the clock on by 100 ms, so the handler's wait of 1500 ms ends after a small
  // number of readings. A clock that stood still would keep the handler waiting until the release.
  s.tickCount = [] { return g_clock += 100; };
  s.pollInput = [](TmqUiEvent* e) {
    // Returns 0, no event, until the counter reaches zero, and then delivers a single touch
    // release. From 5 that is the fifth poll, before the 1500 ms are over. From 100 it would come
    // long after them, so the press counts as held.
    if (--g_pollsToRelease != 0) return 0;
    e->kind = TMQ_UI_EV_TOUCH;
    e->state = TMQ_UI_TOUCH_RELEASE;
    return 1;
  };
  int browseTips = 0;
  static int* s_tips = &browseTips;
  s.showBrowseTips = [] { ++*s_tips; };
  const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 0, 0);
  g_pollsToRelease = 5;  // released after half a second
  EXPECT_EQ(tmq_hmi_A1_OnJunctionViewPress(background, &press), 0);
  EXPECT_TRUE(g_modules.opened.empty());
  g_pollsToRelease = 100;  // held
  // The whole wait takes place inside this one call: when it returns, the browse page has been
  // opened and its tips shown. The result is 0 both for a held press and for one let go early.
  EXPECT_EQ(tmq_hmi_A1_OnJunctionViewPress(background, &press), 0);
  EXPECT_EQ(g_modules.opened, std::vector<std::string>{"B1"});
  EXPECT_EQ(tmq_hmi_MapScreenPage().browseFromMap, 1);
  EXPECT_EQ(browseTips, 1);
  const TmqUiEvent release = Touch(TMQ_UI_TOUCH_RELEASE, 0, 0);
  g_modules.opened.clear();
  EXPECT_EQ(tmq_hmi_A1_OnJunctionViewPress(background, &release), 0);
  EXPECT_TRUE(g_modules.opened.empty()) << "only a press starts the wait";
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// The question after a resumed route, and its two answers.
struct Resume {
  // What the resume services hand out and what they record. The two bytes are passed to the page
  // by address, so the page changes them here directly and the tests read its decisions from them.
  uint8_t promptByte = 1, holdByte = 0;
  int32_t vehicle = 1;  // 0 no position, 1 taken, 2 not to start from
  TmqPlanPoint vehiclePoint{}, plannerStart{}, storedPoint{};
  std::vector<TmqPlanPoint> starts;
  std::vector<std::vector<int32_t>> plans;
  int32_t planResult = 0;
  int drops = 0, resumed = 0, cleared = 0, waits = 0, closes = 0, destinations = 0;
  uint32_t handedBack = 0;
  std::vector<std::u16string> broadcasts;
};
Resume g_resume;

TmqPlanPoint PlanAt(int32_t x, int32_t y) {
  TmqPlanPoint p{};
  p.x = x;
  p.y = y;
  return p;
}

class MapScreenResume : public MapScreenNotices {
 protected:
  void SetUp() override {
    MapScreenNotices::SetUp();
    g_resume = Resume{};
    // The vehicle and the planner's start get different x values, 400000 and 1. A test can then
    // tell from x alone which of them was set as the start.
    g_resume.vehiclePoint = PlanAt(400000, 300000);
    g_resume.plannerStart = PlanAt(1, 1);
    Configure(a1_cfg::kResumePrompt, 1);
    TmqMapScreenNoticeServices& s = tmq_hmi_MapScreenNoticeServices();
    s.resumePromptByte = [] { return &g_resume.promptByte; };
    s.positionHoldByte = [] { return &g_resume.holdByte; };
    s.waitBackgroundTask = [] { ++g_resume.waits; };
    s.vehicleStart = [](TmqPlanPoint* out) {
      *out = g_resume.vehiclePoint;
      return g_resume.vehicle;
    };
    s.copyStart = [](TmqPlanPoint* out) { *out = g_resume.plannerStart; };
    s.setStart = [](const TmqPlanPoint* p) { g_resume.starts.push_back(*p); };
    // An x of 0 means that no start is stored. An empty TmqPlanPoint in a test case therefore
    // stands for having none.
    s.storedStart = [](TmqPlanPoint* out) {
      *out = g_resume.storedPoint;
      return g_resume.storedPoint.x != 0 ? 1 : 0;
    };
    s.dropStoredStart = [] { ++g_resume.drops; };
    // The preference comes back as the last value of the plan request, so the 8 there shows that
    // the route is planned with the stored preference.
    s.routePreference = [] { return 8; };
    s.markResumed = [] { ++g_resume.resumed; };
    s.routeKind = [] { return 27u; };
    s.handBackRouteKind = [](uint32_t kind) { g_resume.handedBack = kind; };
    s.clearPlanning = [] { ++g_resume.cleared; };
    s.closeBox = [] { ++g_resume.closes; };
    s.promptDestination = [] { ++g_resume.destinations; };
    s.broadcast = [](const char16_t* m) { g_resume.broadcasts.emplace_back(m); };
    tmq_hmi_MapScreenServices().planRoute = [](int32_t kind, int32_t flags, int32_t mode) {
      g_resume.plans.push_back({kind, flags, mode});
      return g_resume.planResult;
    };
  }
};

TEST_F(MapScreenResume, AResumedRouteAsksWhetherToGoOn) {
  AfterDraw();
  // The box stays for 10000 ms and carries the two answers as its button handlers, which the
  // following tests call directly.
  EXPECT_EQ(g_boxes, (std::vector<Box>{{32, 4, 67, 10000}}));
  EXPECT_EQ(g_firstButton, &tmq_hmi_A1_OnResumeContinue);
  EXPECT_EQ(g_secondButton, &tmq_hmi_A1_OnResumeCancel);
  EXPECT_EQ(g_tasks, std::vector<int32_t>{0}) << "the position task runs while it asks";
  EXPECT_EQ(g_resume.destinations, 1);
  // Not configured, or not resumed: no question.
  for (int variant = 0; variant < 2; ++variant) {
    // Each variant takes away one of the two conditions, first the configuration and then the
    // prompt byte. Neither alone may raise the box.
    g_boxes.clear();
    Configure(a1_cfg::kResumePrompt, variant == 0 ? 0 : 1);
    g_resume.promptByte = variant == 0 ? 1 : 0;
    AfterDraw();
    EXPECT_TRUE(g_boxes.empty()) << variant;
  }
  // A run that ended in guidance takes the question back.
  Configure(a1_cfg::kResumePrompt, 1);
  g_resume.promptByte = 1;
  // With the marker set, the question is withdrawn and not just postponed: the prompt byte is
  // cleared as well, so a later cycle does not ask either.
  tmq_hmi_MapScreenNoticeServices().resumeMarker = [] { return 1; };
  AfterDraw();
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(g_resume.promptByte, 0);
}

TEST_F(MapScreenResume, GoingOnPlansFromTheVehicleOrTheStoredStartNearIt) {
  // The cases differ in the vehicle's position, the stored start and the result of planning.
  // Results 0 and 126 both count as planned, while 5 sets a second start with x = 1, which is the
  // planner's old one put back. A vehicle value of 2 still plans, but leaves the start alone.
  struct Case {
    const char* what;
    int32_t vehicle;
    TmqPlanPoint stored;
    int32_t planResult;
    std::vector<int32_t> startXs;  // the starts set, in order
    int drops, resumed;
  } cases[] = {
      {"the vehicle", 1, {}, 0, {400000}, 0, 1},
      {"the stored start 600 m away", 1, PlanAt(400000, 300600), 0, {400000}, 0, 1},
      {"a stored start far away is dropped", 1, PlanAt(480000, 300000), 0, {400000}, 1, 1},
      {"planned over closed roads", 1, {}, 126, {400000}, 0, 1},
      {"a failed plan puts the start back", 1, {}, 5, {400000, 1}, 0, 0},
      {"no position: nothing planned", 0, {}, 0, {}, 0, 0},
      {"a position not to start from", 2, {}, 0, {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Continuing clears the prompt byte, so it is set again for every case. The counts of waits
    // and closed boxes are left running on purpose and are checked after the loop.
    g_resume.promptByte = 1;
    g_resume.starts.clear();
    g_resume.plans.clear();
    g_resume.drops = g_resume.resumed = 0;
    g_resume.broadcasts.clear();
    g_resume.vehicle = c.vehicle;
    g_resume.storedPoint = c.stored;
    g_resume.planResult = c.planResult;
    EXPECT_EQ(tmq_hmi_A1_OnResumeContinue(nullptr), 0);
    std::vector<int32_t> xs;
    for (const TmqPlanPoint& p : g_resume.starts) xs.push_back(p.x);
    // The stored start near the vehicle has the same x, 400000, so the list of x values cannot
    // show which was used. Its y is 300600 and not 300000, and that tells them apart. In the case
    // with the start at 480000 it is dropped and the vehicle's own position used.
    if (c.stored.x != 0 && c.drops == 0) {
      ASSERT_FALSE(g_resume.starts.empty());
      EXPECT_EQ(g_resume.starts[0].y, c.stored.y) << "the stored start is used";
    }
    EXPECT_EQ(xs, c.startXs);
    // Without a position there is no plan request at all. With one there is exactly one, even if
    // it fails, so a failed plan is not tried again.
    EXPECT_EQ(g_resume.plans.size(), c.vehicle != 0 ? 1u : 0u);
    if (!g_resume.plans.empty()) {
      EXPECT_EQ(g_resume.plans[0], (std::vector<int32_t>{-1, 1, 8}));
    }
    EXPECT_EQ(g_resume.drops, c.drops);
    EXPECT_EQ(g_resume.resumed, c.resumed);
    // These hold in every case, also when nothing was planned or the plan failed: the question is
    // settled, the hold byte is 3, the route kind is handed back and the start of planning is
    // broadcast once.
    EXPECT_EQ(g_resume.promptByte, 0);
    EXPECT_EQ(g_resume.holdByte, 3);
    EXPECT_EQ(g_resume.handedBack, 27u);
    EXPECT_EQ(g_resume.broadcasts, std::vector<std::u16string>{u"NAVI_PLAN_ROAD_START"});
  }
  // One wait for the background task and one closed box for each of the seven cases, whatever
  // their outcome.
  EXPECT_EQ(g_resume.waits, 7);
  EXPECT_EQ(g_resume.closes, 7);
}

TEST_F(MapScreenResume, DroppingTheRouteClearsThePlanning) {
  // The refusal also waits for the background task and closes the box, but it clears the planning,
  // broadcasts the end and not the start, and asks for no route.
  EXPECT_EQ(tmq_hmi_A1_OnResumeCancel(nullptr), 0);
  EXPECT_EQ(g_resume.waits, 1);
  EXPECT_EQ(g_resume.cleared, 1);
  EXPECT_EQ(g_resume.promptByte, 0);
  EXPECT_EQ(g_resume.closes, 1);
  EXPECT_EQ(g_resume.broadcasts, std::vector<std::u16string>{u"NAVI_PLAN_ROAD_END"});
  EXPECT_TRUE(g_resume.plans.empty());
  // The steady state after it lets the position handling ask again.
  g_resume.holdByte = 3;
  // 3 is the value the continue answer leaves. The question has been answered and no other notice
  // is pending, so this cycle gets to the steady state, which puts the byte back to 0.
  AfterDraw();
  EXPECT_EQ(g_resume.holdByte, 0);
}

// The update message comes from this run's data check, once; a message
// also settles a resumed route's question.
TEST_F(MapScreenResume, TheUpdateMessageComesFromTheDataCheckOnce) {
  // Cleared so that the initialisation may fetch a code. It then runs twice and only the first run
  // may take one, or the second would queue the same message again.
  tmq_hmi_MapScreenNotices().messageTaken = 0;
  tmq_hmi_MapScreenNoticeServices().updateCode = [] { return 1; };
  tmq_hmi_A1_OnInit(Top());
  tmq_hmi_A1_OnInit(Top());
  AfterDraw();
  EXPECT_EQ(g_boxes, (std::vector<Box>{{16, 11, 69, 5000}}));
  // The message takes the place of the question: the fixture had made a resumed route due, yet one
  // box is raised, and the prompt byte is cleared with it.
  EXPECT_EQ(g_resume.promptByte, 0);
  EXPECT_EQ(g_firstButton, &tmq_ui_GoBack);
  g_modules.opened.clear();
  // The first button just goes back, while the second opens page C2. It is called with a null
  // handle, so it must not depend on the widget that was pressed.
  g_secondButton(nullptr);
  EXPECT_EQ(g_modules.opened, std::vector<std::string>{"C2"});
  AfterDraw();
  EXPECT_EQ(g_boxes.size(), 1u);
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// The device's layout of the page: every control the page binds is there,
// and the map shows through the whole screen under the page's controls.
class MapScreenDeviceLayout : public MapScreen {
 protected:
  // Reads the layout from the source tree and puts a package header with the 800 by 480 screen in
  // front of it. If the file cannot be read, only the header is left, and the tests fail on the
  // missing controls.
  std::string Package() const override {
    std::ifstream file(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/A1.txt");
    std::stringstream text;
    text << "package\nsize 800 480\n" << file.rdbuf();
    return text.str();
  }
};

TEST_F(MapScreenDeviceLayout, HoldsEveryControlThePageBindsOverTheMap) {
  const TmqPageData* d = tmq_ui_Page(Top());
  ASSERT_NE(d, nullptr);
  ASSERT_GT(d->layers[0].count, 0u);
  // The map has to come first in the first layer, so that the controls after it lie on top. It
  // must also cover the full 800 by 480, or a strip beside the toolbars would stay empty.
  TmqUiHandle map = d->layers[0].widgets[0];
  EXPECT_EQ(tmq_ui_TypeOf(map), TMQ_CTL_BLANK_AREA) << "the first control is the map viewport";
  const TmqUiRect whole = tmq_ui_Item(map)->bounds;
  EXPECT_EQ(whole.width, 800);
  EXPECT_EQ(whole.height, 480);

  // The ids are given by the page when it opens and its commands are told apart by them. A control
  // renamed in the layout would still be drawn but no longer be bound, which this table catches.
  const struct {
    const char* name;
    uint32_t id;
  } widgets[] = {
      {"btnPlayPrompt", 1},
      {"btnPlayPrompt1", 21},
      {"btnMenus", 2},
      {"btnSearch", 3},
      {"btnOffenUsed", 4},
      {"btnNearByPOI", 5},
      {"btnAvoid", 7},
      {"btnRouteButton", 6},
      {"btnShowJv", 8},
      {"btnHideJv1", 9},
      {"btnHideJv5", 13},
      {"btnTheParkingLot", 14},
      {"btnTNC", 15},
      {"btnTNC1", 16},
      {"imgNavigation", 2012140},
      {"btnBGTurnIndicator1", 2012051},
      {"lblReRouteTips", 2012129},
      {"btnBGRemainder1", 17},
      {"btnBGRemainder2", 18},
      {"btnHWBGRemainder", 19},
      {"btnZCode", 2012015},
      {"btnAddRoadCamera", 2012014},
      {"lblSystemTime", 2012094},
      {"btnMinimize", 2012013},
      {"lblCurRoad", 2012113},
      {"btnZoomIn", 2012017},
      {"pgbRemDistance1", 2012136},
  };
  for (const auto& w : widgets) {
    TmqUiHandle h = Named(w.name);
    ASSERT_NE(h, nullptr) << w.name;
    EXPECT_EQ(tmq_ui_Item(h)->userValue, w.id) << w.name;
  }
  // For these controls and for the layers below, it is only checked that they can be found by
  // name.
  for (const char* name : {"imgTipsAvoid", "lblBGTips", "imgSelectRoadName", "imgNEW", "imgTipsFind", "imgBGNJv3",
                           "imgBGRemainder3", "btnHideJv2", "btnHideJv3", "btnHideJv4"})
    EXPECT_NE(Named(name), nullptr) << name;
  for (const char* name : {"ToolbarUnder",     "NavigationStatusBar",
                           "LaneInformation",  "Highway",
                           "HalfJV",           "HalfJVLane",
                           "FullJV",           "HalfJVMap",
                           "HalfJVMapLane",    "ElectronicEyeTip",
                           "Intervalvelocity", "Intervalvelocity2",
                           "TheAngletoolbar",  "FMTwo1",
                           "FMTWO2",           "RightToolbar",
                           "OftenUsePopup",    "OftenUsePopup1",
                           "StatusOperation",  "Cloudtoshare"})
    EXPECT_NE(LayerNamed(name), nullptr) << name;

  // Without a route: the bottom toolbar and the side toolbars on the map, no
  // prompt button, no guidance panel, no popup.
  g_modules.segments = 0;
  // The route is removed in both places that report one, the page's segment count and the world
  // state the panels look at. With just one changed, the two could disagree about what to show.
  g_world.route = 0;
  Refresh();
  EXPECT_TRUE(LayerShown("ToolbarUnder"));
  EXPECT_TRUE(LayerShown("TheAngletoolbar"));
  EXPECT_TRUE(LayerShown("RightToolbar"));
  EXPECT_TRUE(LayerShown("MapArea"));
  EXPECT_FALSE(WidgetShown("btnPlayPrompt"));
  EXPECT_FALSE(LayerShown("NavigationStatusBar"));
  EXPECT_FALSE(LayerShown("OftenUsePopup"));
  EXPECT_FALSE(LayerShown("Cloudtoshare"));
}

// Without a route the bottom toolbar takes the prompt button's place, 3
// pixels left of it on this screen, and the search tip moves along; with a
// route both go back.
TEST_F(MapScreenDeviceLayout, WithoutARouteTheBottomToolbarTakesThePromptButtonsPlace) {
  auto x_of = [](TmqUiHandle h) { return tmq_ui_Item(h)->bounds.x; };
  // The positions are read from the layout before the first refresh and the checks below work with
  // differences, so moving the toolbars in the layout does not break the test.
  const int16_t prompt = x_of(Named("btnPlayPrompt")), toolbar = x_of(LayerNamed("ToolbarUnder"));
  const int16_t menus = x_of(Named("btnMenus")), tips = x_of(Named("imgTipsFind"));
  const int16_t width = tmq_ui_Item(Named("btnPlayPrompt"))->bounds.width;
  g_modules.segments = 0;
  Refresh();
  EXPECT_EQ(x_of(LayerNamed("ToolbarUnder")), prompt - 3);
  // Each widget has its own position on the screen, so moving the layer does not carry its buttons
  // along. The page has to add the same shift to them, here prompt - 3 - toolbar.
  EXPECT_EQ(x_of(Named("btnMenus")), menus + (prompt - 3 - toolbar)) << "the buttons move with their toolbar";
  EXPECT_EQ(x_of(Named("imgTipsFind")), tips - width);
  // A second refresh in the same state must not add the shift again, or the toolbar would wander
  // off a step with every redraw.
  Refresh();
  EXPECT_EQ(x_of(LayerNamed("ToolbarUnder")), prompt - 3) << "moved once";
  g_modules.segments = 1;
  Refresh();
  // Back at exactly the layout's positions, so the way there and the way back cancel out with no
  // rounding or leftover.
  EXPECT_EQ(x_of(LayerNamed("ToolbarUnder")), toolbar);
  EXPECT_EQ(x_of(Named("btnMenus")), menus);
  EXPECT_EQ(x_of(Named("imgTipsFind")), tips);
  // On the large screen the gap is 6 pixels.
  Configure(a1_cfg::kScreenWidth, 1024);
  Configure(a1_cfg::kScreenHeight, 600);
  g_modules.segments = 0;
  Refresh();
  EXPECT_EQ(x_of(LayerNamed("ToolbarUnder")), prompt - 6);
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// What the page keeps in the settings and hands to the planner and the tips.
struct Kept {
  // Written with parentheses on purpose: braces around 6464 and 0 would mean a list of two values
  // instead of a buffer of 6464 zeros. The tests use byte 1 for the route preference, 4 for the
  // range question, and 2034 and 2035 for the map scales.
  std::vector<uint8_t> settings = std::vector<uint8_t>(6464, 0);
  std::vector<int32_t> transitions;
  std::vector<uint32_t> applied, tips;
  uint32_t routeKind = 0, storedKind = 0;
  int32_t scale = 2, viewKind = 0;
  int hides = 0, mapRedraws = 0;
};
Kept g_kept;

class MapScreenKept : public MapScreen {
 protected:
  void SetUp() override {
    MapScreen::SetUp();
    g_kept = Kept{};
    TmqMapScreenServices& s = tmq_hmi_MapScreenServices();
    // Hands out the buffer itself, so the page's writes land where the tests read them. The
    // address is asked for anew at each call, so it stays right after g_kept has been replaced.
    s.settings = [] { return g_kept.settings.data(); };
    s.setTransition = [](int kind) { g_kept.transitions.push_back(kind); };
    s.storedRouteKind = [] { return g_kept.storedKind; };
    s.applyRouteKind = [](uint32_t kind) { g_kept.applied.push_back(kind); };
    s.hideMapTips = [] { ++g_kept.hides; };
    s.selectMapTips = [](uint32_t mask) { g_kept.tips.push_back(mask); };
    s.redrawMap = [] { ++g_kept.mapRedraws; };
    s.scaleLevel = [] { return g_kept.scale; };
    s.viewKind = [] { return g_kept.viewKind; };
    tmq_hmi_MapScreenNoticeServices().routeKind = [] { return g_kept.routeKind; };
  }
};

// Transition 7 is requested for the pages that slide in and none at all for B9. The nearby button
// appears twice, as settings byte 4 decides between page N and page N1.
TEST_F(MapScreenKept, MenuAndSearchPagesSlideInAndTheNearbyPageAsksForItsRange) {
  struct Case {
    const char* button;
    uint8_t askForRange;
    const char* page;
    bool slides;
  } cases[] = {{"btnMenus", 0, "M", true},     {"btnSearch", 0, "S1", true},    {"btnRouteButton", 0, "R", true},
               {"btnNearByPOI", 0, "N", true}, {"btnNearByPOI", 1, "N1", true}, {"btnAvoid", 0, "B9", false}};
  for (const Case& c : cases) {
    g_kept.settings[4] = c.askForRange;
    g_kept.transitions.clear();
    g_modules.opened.clear();
    Click(c.button);
    EXPECT_EQ(g_modules.opened, std::vector<std::string>{c.page}) << c.button;
    EXPECT_EQ(g_kept.transitions, c.slides ? std::vector<int32_t>{7} : std::vector<int32_t>{}) << c.button;
  }
}

// Back on top after planning all four preferences: the route takes the kind
// the planner kept, else the settings' preference (1 when unset).
TEST_F(MapScreenKept, ActivationRepairsARouteOfAllPreferences) {
  // 27 is the sum of 1, 2, 8 and 16 and is no single preference, so it has to be replaced. A kept
  // kind of 8 wins; with 0 or 27 kept, the preference is used, and 0 there becomes 1. A route of
  // kind 8, or no route at all, is left as it is.
  struct Case {
    uint32_t current, stored;
    uint8_t preference;
    int32_t segments;
    std::vector<uint32_t> applied;
    uint8_t preferenceAfter;
  } cases[] = {
      {27, 8, 1, 1, {8}, 8}, {27, 0, 0, 1, {1}, 1}, {27, 27, 16, 1, {16}, 16},
      {8, 2, 1, 1, {}, 1},   {27, 8, 1, 0, {}, 1},
  };
  for (const Case& c : cases) {
    g_kept.routeKind = c.current;
    g_kept.storedKind = c.stored;
    g_kept.settings[1] = c.preference;
    g_kept.applied.clear();
    g_modules.segments = c.segments;
    tmq_hmi_A1_OnActivate(Top());
    EXPECT_EQ(g_kept.applied, c.applied) << c.current << "/" << c.stored;
    EXPECT_EQ(g_kept.settings[1], c.preferenceAfter) << c.current << "/" << c.stored;
  }
}

TEST_F(MapScreenKept, TheMapTipsAreOfferedOnceAfterStartUpAndOnEveryReturn) {
  tmq_hmi_MapScreenPage().mapTipsShown = 0;
  g_modules.segments = 0;
  tmq_hmi_A1_OnInit(Top());
  // The mask depends on the route: 9 without one and 12 with segments. The second initialisation
  // offers nothing, whereas a return to the page offers the tips again.
  EXPECT_EQ(g_kept.tips, std::vector<uint32_t>{9}) << "no route";
  tmq_hmi_A1_OnInit(Top());
  EXPECT_EQ(g_kept.tips.size(), 1u) << "once after start-up";
  g_modules.segments = 2;
  tmq_hmi_A1_OnActivate(Top());
  EXPECT_EQ(g_kept.tips, (std::vector<uint32_t>{9, 12}));
  EXPECT_EQ(g_kept.mapRedraws, 1);
  // Tips on screen are hidden in all three calls, two initialisations and one activation, even in
  // the one that offers nothing new.
  EXPECT_EQ(g_kept.hides, 3);
}

TEST_F(MapScreenKept, TheSettingsKeepTheScaleOfTheViewShown) {
  // Byte 2034 starts with the level already shown, so a change to 5 can only come from the
  // refresh. View kind 0 stores to 2034 and kind 2 to 2035, so each view finds its own scale
  // again.
  g_kept.settings[2034] = 2;
  g_kept.scale = 5;
  Refresh();
  EXPECT_EQ(g_kept.settings[2034], 5);
  g_kept.viewKind = 2;
  g_kept.scale = 3;
  Refresh();
  EXPECT_EQ(g_kept.settings[2035], 3);
  EXPECT_EQ(g_kept.settings[2034], 5) << "the 2-D level stays";
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// The page's first look at input: the status-bar panels, the idle timer of
// the radio panel's variants and the road-name hint.
std::vector<std::string> g_statusTouches;
TEST_F(MapScreenDeviceLayout, TheStatusBarPanelsSeeEveryTouchFirst) {
  // Gets the name of the status-bar widget under the touch, or null when there is none there. It
  // returns 1 to take the touch and -1 to leave it, and the page turns these into 1 and 0.
  tmq_hmi_MapScreenServices().statusBarTouch = [](const char* widget, int state, int, int) {
    g_statusTouches.push_back(widget != nullptr ? widget : "-");
    return state == TMQ_UI_TOUCH_RELEASE && widget != nullptr ? 1 : -1;
  };
  g_statusTouches.clear();
  const TmqUiEvent onBar = Touch(TMQ_UI_TOUCH_RELEASE, 10, 10), elsewhere = Touch(TMQ_UI_TOUCH_RELEASE, 600, 300);
  EXPECT_EQ(tmq_hmi_A1_OnInput(Top(), &onBar), 1);
  EXPECT_EQ(tmq_hmi_A1_OnInput(Top(), &elsewhere), 0);
  EXPECT_EQ(g_statusTouches, (std::vector<std::string>{"imgStatusBackground", "-"}));
}

TEST_F(MapScreenDeviceLayout, APressAwayFromTheRadioPanelRestartsTheIdleTimer) {
  // A restart needs variant 2 and a press that is neither on the panel, as at (300, 340), nor on
  // the road's label. The flag falling back to 0 is the sign of it.
  struct Case {
    uint8_t variant;
    int16_t x, y;
    bool restarts;
  } cases[] = {{2, 100, 200, true},
               {2, 300, 340, false},
               {1, 300, 340, false},
               {0, 100, 200, false},
               {2, 300, 450, false}};  // the current road's label
  for (const Case& c : cases) {
    Configure(a1_cfg::kRadioLayer, c.variant);
    // Set again before each press, because the first case clears it and the others could not show
    // that they leave it alone.
    tmq_ui_MapScreenState()->radioPanelExpanded = 1;
    const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, c.x, c.y);
    tmq_hmi_A1_OnInput(Top(), &press);
    EXPECT_EQ(tmq_ui_MapScreenState()->radioPanelExpanded == 0, c.restarts) << int{c.variant} << " " << c.x;
  }
}

uint8_t g_roadNameHint = 0;
TEST_F(MapScreenDeviceLayout, TheRoadNameHintShowsFiveSecondsFromTheReturn) {
  tmq_hmi_MapScreenServices().roadNameHintByte = [] { return &g_roadNameHint; };
  g_roadNameHint = 1;
  tmq_hmi_A1_OnActivate(Top());
  EXPECT_TRUE(WidgetShown("imgSelectRoadName"));
  // 4900 ms is just inside the five seconds, and the 200 ms after it make 5100. The hint goes
  // without any refresh or touch, and the byte behind it is cleared too, so the next return does
  // not show it again.
  Elapse(4900);
  EXPECT_TRUE(WidgetShown("imgSelectRoadName"));
  Elapse(200);
  EXPECT_FALSE(WidgetShown("imgSelectRoadName"));
  EXPECT_EQ(g_roadNameHint, 0);
  // A press, or a junction view coming up, ends it at once.
  g_roadNameHint = 1;
  tmq_hmi_A1_OnActivate(Top());
  const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 400, 200);
  tmq_hmi_A1_OnInput(Top(), &press);
  EXPECT_FALSE(WidgetShown("imgSelectRoadName"));
  EXPECT_EQ(g_roadNameHint, 0);
  g_roadNameHint = 1;
  tmq_hmi_A1_OnActivate(Top());
  // The hint must not lie over a junction view. Here the refresh notices the view and ends the
  // hint, with no press involved.
  SetView(1);
  Refresh();
  EXPECT_FALSE(WidgetShown("imgSelectRoadName"));
  EXPECT_EQ(g_roadNameHint, 0);
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// The main menu acknowledges a pending update's tip, once.
TEST_F(MapScreen, TheMainMenuAcknowledgesAPendingUpdateOnce) {
  static int saves = 0;
  static uint32_t word = 0;
  static int32_t notice = 0;
  saves = 0;
  TmqMapScreenNoticeServices& s = tmq_hmi_MapScreenNoticeServices();
  s.updateWord = [] { return word; };
  s.updateNotice = [] { return notice; };
  s.saveUpdateTip = [] { ++saves; };
  Click("btnMenus");
  EXPECT_EQ(saves, 0) << "nothing pending";
  // With an update pending the first press saves and sets the acknowledged flag, and the second
  // finds the flag and saves nothing, so the count stays at 1.
  word = 3;
  Click("btnMenus");
  Click("btnMenus");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(tmq_hmi_MapScreenPage().updateTipAcknowledged, 1);
  // A notice is not held back by the flag. The menu itself opens on all four presses, whether or
  // not anything was saved.
  notice = 1;
  Click("btnMenus");
  EXPECT_EQ(saves, 2) << "a notice is saved every time";
  EXPECT_EQ(g_modules.opened, (std::vector<std::string>{"M", "M", "M", "M"}));
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// The scheme is the last digit of the group after D, so V5D003G004 gives 3 and not the 4 of the
// second group. 5 is no known scheme and gives 0, as do a name that ends before that digit, a
// foreign name and null.
TEST(MapScreenBuilds, TheEngineBuildComesFromTheLibrarysName) {
  const struct {
    const char* name;
    int32_t scheme;
  } cases[] = {{"V5D003G004", 3}, {"V5D001G002", 1}, {"V5D004G005", 4}, {"V5D005G006", 0},
               {"V5D00", 0},      {"Colvex", 0},     {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(tmq_hmi_A1_EngineScheme(c.name), c.scheme) << (c.name ? c.name : "null");
}

// The other builds give the hide button the focus only after "btnShowJv",
// and only once that button is gone.
TEST_F(MapScreen, OtherBuildsFocusTheHideButtonOnlyAfterTheShowButton) {
  // In the fixture's own build, view 3 gets the focus as soon as it appears. Under scheme 1 it
  // depends on the last command, so the steps below alternate commands and refreshes and read the
  // focus after each one.
  tmq_hmi_PanelServices().scheme = 1;
  SetView(3);
  Refresh();
  EXPECT_EQ(tmq_hmi_MapScreenPage().focusedJvButton, 0) << "no command: the focus is left alone";
  Click("btnHideJv3");
  Refresh();
  EXPECT_EQ(tmq_hmi_MapScreenPage().focusedJvButton, kA1ShowJv) << "after a hide button, as in every build";
  Click("btnShowJv");
  // The show command has switched the view on, so its button is gone and the focus can pass to the
  // hide button, id 11. The next refresh keeps it there, since the button holding it belongs to
  // the junction view.
  Refresh();
  EXPECT_EQ(tmq_hmi_MapScreenPage().focusedJvButton, 11);
  Refresh();
  EXPECT_EQ(tmq_hmi_MapScreenPage().focusedJvButton, 11) << "kept while a junction button holds it";
  Click("btnMenus");
  Refresh();
  EXPECT_EQ(tmq_hmi_MapScreenPage().focusedJvButton, 0) << "other commands leave it alone";
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

TEST_F(MapScreen, TheAvoidButtonAvoidsTheJunctionAheadOnARoadOfClassTwo) {
  static int32_t roadClass = 0;
  tmq_hmi_MapScreenServices().vehicleRoadClass = [] { return roadClass; };
  // Class 2 leads to M81 and the neighbouring classes 1 and 3 to B9. The value -1 takes the
  // ordinary way to B9 as well, so a class outside the usual range does not stop the button from
  // working.
  for (const auto& c : {std::pair{2, "M81"}, std::pair{1, "B9"}, std::pair{3, "B9"}, std::pair{-1, "B9"}}) {
    roadClass = c.first;
    g_modules.opened.clear();
    Click("btnAvoid");
    EXPECT_EQ(g_modules.opened, std::vector<std::string>{c.second}) << c.first;
  }
}

}  // namespace
}  // namespace paneltest
