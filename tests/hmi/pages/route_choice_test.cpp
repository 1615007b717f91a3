// The route choice page B03 and the route overview B04 on their layouts: the
// figures of the four planned routes, the choice and where it leads, the
// countdowns, the closure question, the favourite routes and Back.
#include <gtest/gtest.h>

#include "route_pages_fixture.h"
#include "ui/pages/page_manager.h"

namespace routepages {
namespace {

// Pins the unit switches of both formatters at their edges: a length and its neighbour just past a
// limit stand side by side, so a moved comparison fails on one exact pair.
TEST(RouteFigureTexts, LengthsAndTimesAsTheChoiceAndOverviewShowThem) {
  // One decimal is kept up to 100 m and again from 1.0 km to 100.5 km; 101 m and 101 km already
  // read as whole numbers. Whole kilometres are cut, not rounded: 150700 m gives 150km. Zero is a
  // real length, while a negative one reads as dashes.
  const struct {
    int32_t metres;
    const char16_t* text;
  } lengths[] = {{85, u"85.0m"},     {100, u"100.0m"},   {101, u"101m"},       {350, u"350m"},       {999, u"999m"},
                 {1000, u"1.0km"},   {12345, u"12.3km"}, {100000, u"100.0km"}, {100500, u"100.5km"}, {101000, u"101km"},
                 {150700, u"150km"}, {0, u"0.0m"},       {-1, u"--"}};
  for (const auto& c : lengths) EXPECT_EQ(tmq_hmi_B03_FormatLength(c.metres), c.text) << c.metres;
  // Times are hours and minutes with the seconds dropped: 3725 s is 1 h 2 min 5 s, so 01:02.
  // Anything below a minute, negatives included, is raised to 00:01, and the hours run on past a
  // day, as 40:00 shows.
  const struct {
    int32_t seconds;
    const char16_t* text;
  } times[] = {{0, u"00:01"}, {59, u"00:01"}, {60, u"00:01"}, {3725, u"01:02"}, {40 * 3600, u"40:00"}, {-5, u"00:01"}};
  for (const auto& c : times) EXPECT_EQ(tmq_hmi_B03_FormatTime(c.seconds), c.text) << c.seconds;
  // A route without figures (the planner answers -1) shows no time either.
  EXPECT_EQ(tmq_hmi_B03_RouteTimeText(-1, -1), u"--");
  // The length decides: with -1 metres the valid 120 s are not shown either. FormatTime alone
  // would turn a negative time into 00:01, so the dashes have to come from this function.
  EXPECT_EQ(tmq_hmi_B03_RouteTimeText(-1, 120), u"--");
  EXPECT_EQ(tmq_hmi_B03_RouteTimeText(500, 3725), u"01:02");
}

class RouteChoice : public RoutePagesTest {
 protected:
  // The layout has to be in the state before the page opens, as it selects the layer that is
  // shown: 1 for RouteSelect1, 2 for the compact RouteSelect2. A failed ASSERT ends only this
  // helper, and the calling test runs on.
  void OpenChoice(int32_t layout = 1) {
    tmq_hmi_RoutePagesState().routeChoiceLayout = layout;
    ASSERT_NE(OpenEntry(TMQ_B03_PAGE_ENTRY), nullptr);
    ASSERT_EQ(TopName(), "B03.lay");
  }
  // Calls the command handler directly, without a touch going through the page manager. A test
  // that needs a press sends Press() itself, and one that needs a ticked box sets the toggle
  // first.
  int32_t Click(const char* name) { return tmq_hmi_B03_OnCommand(Named(name)); }
};

TEST_F(RouteChoice, ShowsTheFourRoutesAndHighlightsTheCurrentPreference) {
  // The keys are preference values, not row numbers. The rows stand in the order 1, 2, 16, 8, so
  // the third row shows the 999 m of preference 16 and the fourth the 101 km of preference 8.
  g_world.figures = {{1, {12345, 3725}}, {2, {15000, 3000}}, {16, {999, 59}}, {8, {101000, 40 * 3600}}};
  g_world.flagged = {2};
  Setting(route_set::kRoutePreference) = 16;
  OpenChoice();
  EXPECT_TRUE(LayerShown("RouteSelect1"));
  EXPECT_FALSE(LayerShown("RouteSelect2"));
  EXPECT_EQ(Text("lblDistance1"), u"12.3km");
  EXPECT_EQ(Text("lblTime1"), u"01:02");
  EXPECT_EQ(Text("lblDistance3"), u"999m");
  EXPECT_EQ(Text("lblTime3"), u"00:01");
  EXPECT_EQ(Text("lblDistance4"), u"101km");
  EXPECT_EQ(Text("lblTime4"), u"40:00");
  EXPECT_TRUE(Shown("imgFIHighWayPrior1"));
  EXPECT_FALSE(Shown("imgFISuggested1"));
  // The least-toll row has the focus and the highlighted pictures.
  EXPECT_EQ(FocusedId(), 4);
  // 43880 is the highlighted picture of this button; the recommended button below keeps its plain
  // 43640 because only the current preference is highlighted.
  EXPECT_EQ(PictureOf(Named("btnLeastToll1")), 43880u);
  EXPECT_EQ(PictureOf(Named("btnSuggestted1")), 43640u);
  EXPECT_EQ(PictureOf(Named("imgFILeastToll1")), 43812u);
  EXPECT_EQ(Text("lblCountdown1"), u"(10)");
  // The map is narrowed to the left of the panel.
  ASSERT_EQ(g_world.mapAreas.size(), 1u);
  // The panel takes the remaining 300 of the 800 pixels. Exactly one call is expected, so opening
  // the page must not set the area twice.
  EXPECT_EQ(g_world.mapAreas[0], std::make_pair(500, 480));
  EXPECT_EQ(tmq_hmi_RoutePagesState().mapAreaFlags, 1);
  EXPECT_EQ(g_world.browseMode, 1);
}

TEST_F(RouteChoice, ChoosingARouteGoesToTheOverviewOrHome) {
  OpenChoice();
  // The route kind is shown, the preference stored and saved, and the overview opened, all within
  // this one call.
  EXPECT_EQ(Click("btnHighwayPrior1"), 0);
  EXPECT_EQ(g_world.shown, std::vector<int32_t>{2});
  EXPECT_EQ(Setting(route_set::kRoutePreference), 2);
  EXPECT_EQ(g_world.opened, std::vector<std::string>{"B04"});
  EXPECT_EQ(tmq_hmi_RoutePagesState().routeChoiceOrigin, 0);
  EXPECT_EQ(g_world.saves, 1);

  // Opened from the map screen with all four kinds planned: home, never the overview.
  g_world = World{};
  // The origin is set on both sides of the activation, so the click below finds 1 whatever the
  // activation does with it.
  tmq_hmi_RoutePagesState().routeChoiceOrigin = 1;
  tmq_hmi_B03_OnActivate(Top());
  tmq_hmi_RoutePagesState().routeChoiceOrigin = 1;
  Click("btnShortest1");
  EXPECT_TRUE(g_world.opened.empty());
  EXPECT_EQ(g_world.homes, 1);
  EXPECT_EQ(g_world.finished, 1);

  // With the start prompt set, the choice also starts guidance at once.
  g_world = World{};
  // Settings live in the parameter block and not in World, so replacing g_world clears the records
  // but keeps the preference and prompts of the earlier steps.
  Setting(route_set::kStartPrompt) = 1;
  Click("btnSuggestted1");
  EXPECT_EQ(g_world.homes, 1);
}

TEST_F(RouteChoice, TheNoAskBoxFlipsThePromptAndATickedBoxIsStoredWithTheChoice) {
  OpenChoice();
  // Each click on the box flips the stored prompt between 0 and 2 and saves at once, which makes
  // two saves before any route is chosen.
  Click("cbCondNoAsk1");
  EXPECT_EQ(Setting(route_set::kRouteChoicePrompt), 2);
  Click("cbCondNoAsk1");
  EXPECT_EQ(Setting(route_set::kRouteChoicePrompt), 0);
  EXPECT_EQ(g_world.saves, 2);
  tmq_ui_SetToggleChecked(Named("cbCondNoAsk1"), 1);
  // The button clicked below carries preference 1 as well, so the ticked box has to be stored even
  // when the preference itself does not change.
  Setting(route_set::kRoutePreference) = 1;
  Click("btnSuggestted1");
  EXPECT_EQ(Setting(route_set::kRouteChoicePrompt), 2);
}

TEST_F(RouteChoice, TheCountdownChoosesTheFocusedRouteAndAPressStopsIt) {
  Setting(route_set::kRoutePreference) = 8;
  OpenChoice();
  // The label counts down from 10: after 3 s it reads 7, and the further 7 s bring it to zero,
  // where it becomes a single space and the focused route is chosen.
  Tick(3000);
  EXPECT_EQ(Text("lblCountdown1"), u"(7)");
  Tick(7000);
  EXPECT_EQ(Text("lblCountdown1"), u" ");
  EXPECT_EQ(g_world.shown, std::vector<int32_t>{8});
  EXPECT_EQ(g_world.opened, std::vector<std::string>{"B04"});
  Tick(3000);
  EXPECT_EQ(g_world.opened.size(), 1u) << "the countdown ran once";
}

TEST_F(RouteChoice, APressStopsTheCountdownForGoodAndLiftsTheHighlight) {
  Setting(route_set::kRoutePreference) = 2;
  OpenChoice();
  Tick(2000);
  Press();
  EXPECT_EQ(Text("lblCountdown1"), u" ");
  // 43650 is the plain picture, so the press has taken the highlight off the button of the current
  // preference.
  EXPECT_EQ(PictureOf(Named("btnHighwayPrior1")), 43650u);
  // Activating the page again, as happens when it returns to the top, must not restart a countdown
  // that a press has stopped; 12 s are more than the full ten.
  tmq_hmi_B03_OnActivate(Top());
  Tick(12000);
  EXPECT_TRUE(g_world.opened.empty());
}

TEST_F(RouteChoice, TheCompactPanelHasNoCountdownNoHighlightAndItsOwnLabels) {
  // Only preference 1 has figures. The compact panel's labels are numbered on from the four of the
  // full panel, so its first row is lblDistance5.
  g_world.figures = {{1, {500, 600}}};
  OpenChoice(2);
  EXPECT_TRUE(LayerShown("RouteSelect2"));
  EXPECT_FALSE(LayerShown("RouteSelect1"));
  EXPECT_EQ(Text("lblDistance5"), u"500m");
  EXPECT_EQ(PictureOf(Named("btnSuggestted2")), 43640u) << "not highlighted";
  Tick(12000);
  EXPECT_TRUE(g_world.opened.empty());
  tmq_hmi_B03_OnCommand(Named("btnLeastToll2"));
  EXPECT_EQ(Setting(route_set::kRoutePreference), 16);
}

TEST_F(RouteChoice, ARouteOverClosedRoadsAsksAndAFailedDetourKeepsTheRoute) {
  // A non-zero follow-up makes the page ask before it goes on; nothing else in the choice itself
  // differs from the plain case.
  g_world.followUp = 1;
  OpenChoice();
  Click("btnSuggestted1");
  EXPECT_EQ(g_world.questions, std::vector<int32_t>{126});
  EXPECT_TRUE(g_world.opened.empty()) << "nothing more until the driver answers";
  // Fatal on purpose: calling a null function pointer below would crash the whole test program.
  ASSERT_NE(g_world.confirm, nullptr);
  // The plan result is read when the driver confirms, so it can be set after the question has been
  // asked. 75 counts as a failed detour.
  g_world.planResult = 75;
  g_world.confirm();
  EXPECT_EQ(g_world.boxes, std::vector<int32_t>{146});
  EXPECT_EQ(g_world.notAvoidable, 1);
  EXPECT_TRUE(g_world.opened.empty());
  // Only closing the message clears the recalculation flag and moves on to the overview, with the
  // route over the closed roads kept.
  g_world.boxOk();
  EXPECT_EQ(g_world.cleared, 1);
  EXPECT_EQ(g_world.opened, std::vector<std::string>{"B04"});
}

TEST_F(RouteChoice, KeepingTheClosedRoadsProceedsAndASuccessfulDetourToo) {
  g_world.followUp = 1;
  OpenChoice();
  Click("btnSuggestted1");
  g_world.cancel();
  EXPECT_EQ(g_world.cleared, 1);
  EXPECT_EQ(g_world.opened, std::vector<std::string>{"B04"});
  // The page never left the top, so the second round just activates it again; the list of opened
  // pages is emptied to see that round alone.
  tmq_hmi_B03_OnActivate(Top());
  g_world.opened.clear();
  Click("btnSuggestted1");
  // 126 is also a non-zero result, yet the page takes it as a detour that worked: no message box,
  // straight on to the overview.
  g_world.planResult = 126;
  g_world.confirm();
  EXPECT_TRUE(g_world.boxes.empty());
  EXPECT_EQ(g_world.opened, std::vector<std::string>{"B04"});
}

TEST_F(RouteChoice, LeavingWithoutAChoiceAppliesThePreferenceStoringZeroAsRecommended) {
  // Zero means that no preference has been stored. It is treated as 1 for the focus and written
  // back as 1 on leaving.
  Setting(route_set::kRoutePreference) = 0;
  OpenChoice();
  EXPECT_EQ(FocusedId(), 2) << "the recommended button";
  // The back service of the fixture only counts, so the page stays open after this click and can
  // really be popped further down.
  Click("btnReturn1");
  EXPECT_EQ(Setting(route_set::kRoutePreference), 1);
  EXPECT_EQ(g_world.selected, std::vector<int32_t>{1});
  EXPECT_EQ(g_world.backs, 1);
  EXPECT_EQ(tmq_hmi_RoutePagesState().returnMarker, tmq_hmi_PageTagWord("B03.lay"));
  // The page is popped without a choice: the preference again, the map whole.
  g_world.selected.clear();
  tmq_ui_GoBack();
  EXPECT_EQ(g_world.selected, std::vector<int32_t>{1});
  // A width and height of 0 stand for the whole map. The last entry is checked because the list
  // still begins with the narrowed area from opening.
  EXPECT_EQ(g_world.mapAreas.back(), std::make_pair(0, 0));
  EXPECT_EQ(tmq_hmi_RoutePagesState().mapAreaFlags, 0);
}

class RouteOverview : public RoutePagesTest {
 protected:
  void OpenOverview() {
    ASSERT_NE(OpenEntry(TMQ_B04_PAGE_ENTRY), nullptr);
    ASSERT_EQ(TopName(), "B04.lay");
  }
  int32_t Click(const char* name) { return tmq_hmi_B04_OnCommand(Named(name)); }
  // The base SetUp replaces g_world, so the two ends of the route must be filled in after it or
  // they would be lost.
  void SetUp() override {
    RoutePagesTest::SetUp();
    g_world.start = Point(1000, 2000, u"甲");
    g_world.destination = Point(3000, 4000, u"乙");
  }
};

TEST_F(RouteOverview, ShowsTheEndsThePreferenceAndItsFigures) {
  Setting(route_set::kRoutePreference) = 8;
  g_world.figures = {{8, {12345, 3725}}};
  g_world.flagged = {8};
  OpenOverview();
  EXPECT_EQ(Text("lblStarted"), u"甲");
  EXPECT_EQ(Text("lblDestName"), u"乙");
  EXPECT_EQ(Text("lblRouting_way"), u"距离优先");
  EXPECT_EQ(Text("lblDistance"), u"12.3km");
  EXPECT_EQ(Text("lblTime"), u"01:02");
  EXPECT_EQ(PictureOf(Named("imgFISuggested")), 43820u);
  EXPECT_EQ(PictureOf(Named("imgSUCBlueGreen")), 43770u);
  EXPECT_TRUE(Shown("imgFISuggested"));
  // 43960 is the highlighted picture of Navigate; it falls back to 43920 once a press stops the
  // countdown.
  EXPECT_EQ(PictureOf(Named("btnNavigate")), 43960u);
  EXPECT_EQ(FocusedId(), 1);
  EXPECT_EQ(PictureOf(Named("btnCollection")), 53080u);
  EXPECT_FALSE(Shown("btnObeyTMC")) << "no share option";
}

TEST_F(RouteOverview, PreferenceZeroLeavesTheFiguresEmpty) {
  Setting(route_set::kRoutePreference) = 0;
  // With preference 0 the name comes from the plan kind, here 2 for the highway text. No figures
  // are looked up for it, so 0 m and 0 s go through the formatters and read 0.0m and 00:01.
  g_world.planKind = 2;
  g_world.figures = {{1, {5000, 600}}};
  OpenOverview();
  EXPECT_EQ(Text("lblRouting_way"), u"高速优先");
  EXPECT_EQ(Text("lblDistance"), u"0.0m");
  EXPECT_EQ(Text("lblTime"), u"00:01");
}

TEST_F(RouteOverview, WithoutARouteTheEndsAndFiguresReadDashes) {
  Setting(route_set::kRoutePreference) = 8;
  // The service succeeds here and delivers negative figures, unlike a preference missing from the
  // map, for which it returns an error. The page has to turn the values themselves into dashes.
  g_world.figures = {{8, {-1, -1}}};  // the planner's answer without a route
  g_world.start = TmqPlanPoint{};
  g_world.destination = TmqPlanPoint{};
  OpenOverview();
  EXPECT_EQ(Text("lblStarted"), u"--");
  EXPECT_EQ(Text("lblDestName"), u"--");
  EXPECT_EQ(Text("lblDistance"), u"--");
  EXPECT_EQ(Text("lblTime"), u"--");
}

TEST_F(RouteOverview, TheCountdownStartsGuidanceWithTheShownRoute) {
  g_world.planKind = 27;
  g_world.shownKind = 16;
  OpenOverview();
  // The focus is moved to the simulation button to prove that the countdown does not simply
  // trigger what has the focus, as it does on the choice page.
  tmq_ui_FocusWidget(Top(), 3, nullptr);
  Tick(9000);
  EXPECT_EQ(Text("lblCountdown"), u"(1)");
  EXPECT_EQ(g_world.homes, 0);
  Tick(1000);
  // Several routes are planned, so the one on the map, 16, is adopted before guidance starts.
  EXPECT_EQ(g_world.selected, std::vector<int32_t>{16});
  EXPECT_EQ(g_world.finished, 1);
  EXPECT_EQ(g_world.homes, 1);
  EXPECT_TRUE(g_world.opened.empty()) << "Navigate, not the simulation that had the focus";
}

TEST_F(RouteOverview, APressStopsTheCountdownAndTheTickedBoxSkipsThePageNextTime) {
  OpenOverview();
  Press();
  EXPECT_EQ(PictureOf(Named("btnNavigate")), 43920u);
  tmq_hmi_B04_OnActivate(Top());
  Tick(12000);
  EXPECT_EQ(g_world.homes, 0);
  // Ticking the box alone stores nothing; the prompt is written and saved when Navigate is
  // pressed.
  tmq_ui_SetToggleChecked(Named("cbNaviNoAsk"), 1);
  Click("btnNavigate");
  EXPECT_EQ(Setting(route_set::kStartPrompt), 1);
  EXPECT_EQ(g_world.saves, 1);
}

TEST_F(RouteOverview, AFavouriteAddedAndRemovedAtOnceRemovesTheStoresFirstEntry) {
  TmqRouteScheme other{};
  // The x of 7 marks the older entry, so a removal that hits the wrong favourite is seen in what
  // remains.
  other.start.x = 7;
  g_world.favourites = {other};
  OpenOverview();
  Click("btnCollection");
  ASSERT_EQ(g_world.favourites.size(), 2u);
  EXPECT_EQ(std::u16string(g_world.favourites[0].name), u"甲--乙");
  EXPECT_EQ(g_world.favourites[0].start.x, 1000);
  // -1 marks a favourite added just now whose position was not looked up. Removing it deletes
  // entry 0, which is right because the store puts new entries first.
  EXPECT_EQ(tmq_hmi_RoutePagesState().favouriteIndex, -1);
  EXPECT_EQ(PictureOf(Named("btnCollection")), 53090u);
  EXPECT_EQ(g_world.tips.back(), u"#5") << "text 135";
  Click("btnCollection");
  EXPECT_EQ(g_world.deletedFavourites, std::vector<int32_t>{0});
  ASSERT_EQ(g_world.favourites.size(), 1u);
  EXPECT_EQ(g_world.favourites[0].start.x, 7);
  EXPECT_EQ(g_world.tips.back(), u"#7") << "text 137";

  // A route among the favourites is found when the page opens again.
  Click("btnCollection");
  // Activation compares the route with the store and replaces the -1 by the real index, 0.
  tmq_hmi_B04_OnActivate(Top());
  EXPECT_EQ(tmq_hmi_RoutePagesState().favouriteIndex, 0);
  EXPECT_EQ(PictureOf(Named("btnCollection")), 53090u);
}

// Names that fill their 20 units have no terminator.
TEST_F(RouteOverview, FullLengthNamesAreReadToTheirEndAndAFavouriteKeepsTwentyCharacters) {
  // Five characters four times over make exactly 20, so the name field is full. The non-zero mark
  // set below must not turn up in the text read from it.
  g_world.start = Point(1000, 2000, u"沙田第一城沙田第一城沙田第一城沙田第一城");
  g_world.destination = Point(3000, 4000, u"大围港铁站大围港铁站大围港铁站大围港铁站");
  g_world.start.mark = 0x41;
  OpenOverview();
  EXPECT_EQ(Text("lblStarted"), u"沙田第一城沙田第一城沙田第一城沙田第一城");
  Click("btnCollection");
  ASSERT_EQ(g_world.favourites.size(), 1u);
  // Both names with the dashes would take 20 + 2 + 20 = 42 characters; the favourite keeps the
  // first 20, which here is the start name alone.
  EXPECT_EQ(std::u16string(g_world.favourites[0].name), u"沙田第一城沙田第一城沙田第一城沙田第一城");
}

TEST_F(RouteOverview, ARefusedFavouriteLeavesTheStoreAloneWhenRemovedAgain) {
  TmqRouteScheme other{};
  other.start.x = 7;
  g_world.favourites = {other};
  g_world.storeRefuses = true;
  OpenOverview();
  Click("btnCollection");
  // -2 records the refused attempt. It differs from -1 so that the next click does not delete
  // entry 0, which belongs to another route.
  EXPECT_EQ(tmq_hmi_RoutePagesState().favouriteIndex, -2);
  EXPECT_EQ(g_world.tips.back(), u"#6") << "text 136";
  Click("btnCollection");
  EXPECT_TRUE(g_world.deletedFavourites.empty());
  EXPECT_EQ(g_world.favourites.size(), 1u);
}

TEST_F(RouteOverview, BackOverTheTooltipDialogOverTheChoicePopsBothAndHandsTheMapOver) {
  // Nearest page first: popping the overview and D2 uncovers B03, hence two steps back.
  g_world.below = {"D2", "B03", "A1"};
  OpenOverview();
  EXPECT_EQ(tmq_hmi_RoutePagesState().mapAreaFlags, 2);
  Click("btnReturn");
  EXPECT_EQ(g_world.backs, 2);
  EXPECT_EQ(g_world.shown, std::vector<int32_t>{27}) << "the choice shows all four again";
  // Emptied so that only the calls made by the exit count. The exit is called by hand because the
  // recorded back steps pop nothing.
  g_world.mapAreas.clear();
  tmq_hmi_B04_OnExit(Top());
  EXPECT_TRUE(g_world.mapAreas.empty()) << "the narrowed map stays for the choice";
  EXPECT_EQ(tmq_hmi_RoutePagesState().mapAreaFlags, 1);
}

TEST_F(RouteOverview, BackElsewhereRestoresTheWholeMap) {
  // B03 is not below this time, so Back pops the overview, D1 and R1 to reach A1, which makes
  // three steps, and the exit gives the map its full size.
  g_world.below = {"D1", "R1", "A1"};
  Setting(route_set::kRouteChoicePrompt) = 2;
  OpenOverview();
  Click("btnReturn");
  EXPECT_EQ(g_world.backs, 3);
  EXPECT_TRUE(g_world.shown.empty());
  tmq_hmi_B04_OnExit(Top());
  EXPECT_EQ(g_world.mapAreas.back(), std::make_pair(0, 0));
  EXPECT_EQ(tmq_hmi_RoutePagesState().mapAreaFlags, 0);
}

TEST_F(RouteOverview, TheSimulationStartsAtTheRoutesStart) {
  // With one kind planned there is nothing to choose between, so selectRoute must not be called,
  // in contrast to the countdown test with kind 27.
  g_world.planKind = 1;
  OpenOverview();
  Click("btnEmuDriving");
  EXPECT_EQ(g_world.centre[0][0], 1000);
  EXPECT_EQ(g_world.centre[0][1], 2000);
  EXPECT_EQ(g_world.opened, std::vector<std::string>{"A5"});
  EXPECT_TRUE(g_world.selected.empty()) << "a single planned route needs no adoption";
  EXPECT_EQ(tmq_hmi_RoutePagesState().mapAreaFlags, 0);
  Click("btnRDInfo");
  EXPECT_EQ(g_world.opened.back(), "R2");
  EXPECT_EQ(tmq_hmi_RoutePagesState().returnMarker, tmq_hmi_PageTagWord("B04.lay"));
}

}  // namespace
}  // namespace routepages
