// The guidance overlays of the map page on a real page of a written package:
// the panel layers chosen by view kind, highway flag and lanes, the turn
// indicator and junction label, the progress bars, the focus kept across a
// junction view, the highway facility rows and exits, the digit readouts as
// drawn pictures, the next-road label and lane rows, and the notice panel.
#include "map_panels_fixture.h"

namespace {

using namespace paneltest;

// ---- layers and the next-junction panel ----

TEST_F(MapPanels, TheLayerFollowsTheViewKindTheRouteViewTheHighwayAndTheLanes) {
  struct Case {
    int32_t route, kind, routeView, highway, laneLayer, lanes;
    std::vector<uint32_t> shown;
  } cases[] = {
      {1, 0, 1, 0, 0, 0, {TMQ_LAYER_STATUS_BAR}},
      {1, 1, 1, 0, 0, 0, {TMQ_LAYER_HALF_JV}},
      {1, 2, 1, 0, 0, 0, {TMQ_LAYER_HALF_JV_MAP}},
      {1, 14, 1, 0, 0, 0, {TMQ_LAYER_HALF_JV_MAP}},
      {1, 3, 1, 0, 0, 0, {TMQ_LAYER_FULL_JV}},
      // A full-screen view the map does not show leaves the status bar.
      {1, 3, 0, 0, 0, 0, {TMQ_LAYER_STATUS_BAR}},
      {1, 0, 1, 1, 0, 0, {TMQ_LAYER_HIGHWAY}},
      {1, 1, 0, 1, 0, 0, {TMQ_LAYER_STATUS_BAR}},
      {1, 1, 1, 0, 1, 4, {TMQ_LAYER_HALF_JV_LANE}},
      {1, 0, 1, 0, 1, 4, {TMQ_LAYER_LANE_INFO}},
      {1, 2, 1, 0, 1, 3, {TMQ_LAYER_HALF_JV_MAP_LANE}},
      {1, 1, 1, 0, 1, 0, {TMQ_LAYER_HALF_JV}},
      {0, 1, 1, 0, 1, 4, {}},
  };
  for (const Case& c : cases) {
    g_world.route = c.route;
    g_world.routeView = c.routeView;
    g_world.highway = c.highway;
    panelConfig_[panel_cfg::kLaneLayer] = static_cast<uint8_t>(c.laneLayer);
    SetView(static_cast<uint32_t>(c.kind));
    std::vector<uint8_t> lanes(static_cast<size_t>(c.lanes), 1);
    std::memset(g_guide.lanes, 1, sizeof g_guide.lanes);
    tmq_hc_rp_SetField(g_guide.infoWord, guide_word::kLaneCountShift, guide_word::kLaneCountMask,
                       static_cast<uint32_t>(c.lanes));
    tmq_hmi_UpdateGuidancePanel(Top());
    EXPECT_EQ(ShownLayers(), c.shown) << "kind " << c.kind << " view " << c.routeView << " highway " << c.highway
                                      << " lanes " << c.lanes << " route " << c.route;
  }
}

TEST_F(MapPanels, AnActiveViewHidesTheMapTips) {
  SetView(1);
  tmq_hmi_UpdateGuidancePanel(Top());
  EXPECT_EQ(g_world.tipsHidden, 1);
  SetView(0);
  tmq_hmi_UpdateGuidancePanel(Top());
  EXPECT_EQ(g_world.tipsHidden, 1);
}

TEST_F(MapPanels, TheTurnIndicatorShowsTheTurnOfTheNextJunction) {
  struct Case {
    uint32_t kind, turn;
    const char* widget;
    uint32_t picture;
  } cases[] = {
      {0, 1, "imgTurnIndicator1", 9680},     {0, 4, "imgTurnIndicator1", 9710},
      {0, 7, "imgTurnIndicator1", 9660},     {1, 2, "imgNJvTurnIndicator1", 41810},
      {2, 6, "imgNJvTurnIndicator2", 41780}, {3, 3, "imgNJvTurnIndicator3", 41830},
  };
  for (const Case& c : cases) {
    SetView(c.kind, 0, c.turn);
    tmq_hmi_SetTurnIndicator(g_guide);
    EXPECT_EQ(PictureOf(Named(c.widget)), c.picture) << c.widget << " turn " << c.turn;
    EXPECT_TRUE(Visible(Named(c.widget)));
  }
  // A turn type past the table keeps the picture.
  SetView(0, 0, 9);
  tmq_hmi_SetTurnIndicator(g_guide);
  EXPECT_EQ(PictureOf(Named("imgTurnIndicator1")), 9660u);
  // During a simulated drive that the map does not follow, no indicator.
  g_world.naviState = 2;
  g_world.simulationShown = 1;
  tmq_hmi_SetTurnIndicator(g_guide);
  EXPECT_FALSE(Visible(Named("imgTurnIndicator1")));
  g_world.simulationShown = 0;
  tmq_hmi_SetTurnIndicator(g_guide);
  EXPECT_TRUE(Visible(Named("imgTurnIndicator1")));
}

TEST_F(MapPanels, TheJunctionLabelNamesTheObjectOrItsKindAndCentresTheRoadSign) {
  struct Case {
    uint32_t kind, sub;
    const char16_t* name;
    const char16_t* second;
    const char* label;
    std::u16string text;
  } cases[] = {
      {1, 0, u"Tai Po Road", u"", "lblNJvRdInfo1", u"Tai Po Road"},
      {1, 0, u"Exit A", u"Sha Tin", "lblNJvRdInfo1", u"Exit A;Sha Tin"},
      {2, 0, u"", u"", "lblNJvRdInfo2", u"大桥"},
      {4, 2, u"", u"", "lblNJvRdInfo2", u"大桥"},
      {4, 1, u"", u"", "lblNJvRdInfo2", u"Road"},
      {13, 0, u"", u"", "lblNJvRdInfo2", u"收费站"},
      {15, 0, u"", u"", "lblNJvRdInfo2", u"服务区"},
      {16, 0, u"", u"", "lblNJvRdInfo2", u"隧道"},
      {3, 1, u"", u"", "lblNJvRdInfo3", u"Road"},
  };
  for (const Case& c : cases) {
    SetView(c.kind, c.sub);
    SetObjects({Object(c.name, 0, 300, 500, c.second)});
    tmq_hmi_SetJunctionInfoLabel(g_guide);
    EXPECT_EQ(TextOf(Named(c.label)), c.text) << c.kind << "/" << c.sub;
  }
  // A road number: the sign of width 15 (+5) and the 4-character text
  // (39 pixels less one) centred in the 80-pixel label from x 10.
  g_world.signWidth = 15;
  SetView(1);
  SetObjects({Object(u"Exit", 0, 300, 500)});
  SetName(g_guide.roadNames[0].roadNumber, u"9", kRoadNumberUnits);
  tmq_hmi_SetJunctionInfoLabel(g_guide);
  TmqUiHandle sign = Named("imgStreetSigns3");
  EXPECT_TRUE(Visible(sign));
  EXPECT_EQ(Bounds(sign).width, 20);
  EXPECT_EQ(Bounds(sign).x, 10 + (80 - (4 * kGlyph - 1) - 20) / 2);
  // Without a number the sign goes.
  g_guide.roadNames[0].roadNumber[0] = 0;
  tmq_hmi_SetJunctionInfoLabel(g_guide);
  EXPECT_FALSE(Visible(sign));
}

TEST_F(MapPanels, TheProgressBarsFollowTheRouteAndTheApproach) {
  g_guide.routeLength = 5000;
  g_guide.destDistance = 1200;
  SetView(0);
  tmq_hmi_UpdateGuidancePanel(Top());
  TmqUiHandle route = Named("pgbRemDistance1");
  EXPECT_EQ(BarMax(route), 5000u);
  EXPECT_EQ(BarValue(route), 3800u);
  EXPECT_EQ(PictureOf(Named("imgCondition1")), 40830u) << "recommended route";
  // The half view's bar runs over the approach to the junction.
  SetView(1);
  SetObjects({Object(u"Exit", 0, 150, 400)});
  g_world.routeMode = 8;
  tmq_hmi_UpdateGuidancePanel(Top());
  TmqUiHandle approach = Named("pgbNJvIndicator1");
  EXPECT_EQ(BarMax(approach), 400u);
  EXPECT_EQ(BarValue(approach), 250u);
  // No approach length: the bar keeps what it showed.
  g_guide.roadNames[0].viewStartDistance = 0;
  tmq_hmi_UpdateGuidancePanel(Top());
  EXPECT_EQ(BarValue(approach), 250u);
  // A distance beyond the approach reads as its start, not as a wrapped value.
  g_guide.roadNames[0].viewStartDistance = 400;
  g_guide.roadNames[0].distance = 450;
  tmq_hmi_UpdateGuidancePanel(Top());
  EXPECT_EQ(BarValue(approach), 0u);
}

TEST_F(MapPanels, TheFocusComesBackAfterAJunctionViewInTheBuildThatKeepsIt) {
  tmq_hmi_PanelServices().scheme = TMQ_SCHEME_D003G004;
  auto focus = [this](uint32_t id) { tmq_ui_PageOps(Top())->SetFocus(Top(), ById(id)); };
  // A view with the focus moved to a toolbar button (id 10, not remembered on A1).
  auto view_with_toolbar_focus = [&] {
    SetView(1);
    tmq_hmi_UpdateGuidancePanel(Top());
    focus(2012010);
    tmq_hmi_UpdateGuidancePanel(Top());
    SetView(0);
    tmq_hmi_UpdateGuidancePanel(Top());
  };
  // No view has ended on this page yet: nothing to come back to.
  focus(2012003);
  view_with_toolbar_focus();
  EXPECT_EQ(Focused(), ById(2012010));
  // Now the page is known: the focus before the view returns.
  focus(2012003);
  view_with_toolbar_focus();
  EXPECT_EQ(Focused(), ById(2012003));
  // A remembered id 1 asks for the play-prompt button instead.
  focus(2012001);
  view_with_toolbar_focus();
  EXPECT_EQ(tmq_hmi_TakePlayPromptFocusRequest(), 1);
  EXPECT_EQ(tmq_hmi_TakePlayPromptFocusRequest(), 0);
}

TEST_F(MapPanels, OtherBuildsLeaveTheFocusAlone) {
  tmq_ui_PageOps(Top())->SetFocus(Top(), ById(2012003));
  SetView(1);
  tmq_hmi_UpdateGuidancePanel(Top());
  tmq_ui_PageOps(Top())->SetFocus(Top(), ById(2012010));
  SetView(0);
  tmq_hmi_UpdateGuidancePanel(Top());
  tmq_hmi_UpdateGuidancePanel(Top());
  EXPECT_EQ(Focused(), ById(2012010));
}

// ---- highway facility panel ----

TEST_F(MapPanels, FacilityDistancesAreTruncatedBelowTwoKilometresAndRoundedAbove) {
  struct Case {
    int32_t metres;
    std::u16string text;
  } cases[] = {{0, u"0m"},     {999, u"999m"}, {1000, u"1.0km"}, {1499, u"1.4km"}, {1999, u"1.9km"},
               {2000, u"2km"}, {2499, u"2km"}, {2500, u"3km"},   {12960, u"13km"}};
  for (const Case& c : cases) {
    char16_t text[16];
    tmq_hmi_FormatFacilityDistance(c.metres, text);
    EXPECT_EQ(std::u16string(text), c.text) << c.metres;
  }
}

TEST_F(MapPanels, TheHighwayPanelListsTheNamedFacilitiesNearestAtTheBottom) {
  g_world.highway = 1;
  SetView(0);
  g_guide.infoWord |= guide_word::kAheadNamesReady;
  // The unnamed object and the one without a facility kind are dropped.
  SetObjects({Object(u"", 1, 300), Object(u"Tai Po Interchange", 2, 1499), Object(u"Sha Tin Toll", 0, 1800)});
  tmq_hmi_UpdateGuidancePanel(Top());
  EXPECT_EQ(ShownLayers(), std::vector<uint32_t>{TMQ_LAYER_HIGHWAY});
  EXPECT_EQ(tmq_hc_rp_RoadNameCount(g_guide), 1u);
  EXPECT_EQ(TextOf(ById(2012101)), u"Tai Po Interchange");
  EXPECT_EQ(TextOf(ById(2012102)), u"1.4km");
  EXPECT_EQ(PictureOf(ById(2012071)), 11920u) << "kind 2 in the nearest row";
  EXPECT_TRUE(Visible(ById(2012080))) << "the crossing marker of the interchange's row";
  EXPECT_FALSE(Visible(ById(2012072))) << "row 2 is empty";
  EXPECT_FALSE(Visible(ById(2012079))) << "an interchange has no exits";
  EXPECT_EQ(PictureOf(ById(2012076)), 40830u);
  EXPECT_EQ(BarValue(ById(2012135)), 0u);
  // Name labels reach the right edge of their row less the font's gap.
  EXPECT_EQ(Bounds(ById(2012101)).width, 100 - 10 - 16 / 8);
}

TEST_F(MapPanels, AnObjectCountBeyondTheThreeRecordsShowsThreeRows) {
  g_world.highway = 1;
  SetView(0);
  SetObjects({Object(u"A", 4, 500), Object(u"B", 4, 900), Object(u"C", 4, 1500)});
  tmq_hc_rp_SetRoadNameCount(g_guide, 200);
  tmq_hmi_UpdateGuidancePanel(Top());
  EXPECT_EQ(tmq_hc_rp_RoadNameCount(g_guide), 3u);
  EXPECT_EQ(TextOf(ById(2012105)), u"C");
  EXPECT_TRUE(Visible(ById(2012074)));
}

TEST_F(MapPanels, OnlyTheNearestServiceAreaOffersItsExitsAndTheSelectionFollows) {
  g_world.highway = 1;
  SetView(0);
  g_guide.infoWord |= guide_word::kAheadNamesReady;
  SetObjects({Object(u"Service A", 1, 800), Object(u"Service B", 1, 5200), Object(u"Tunnel", 4, 9000)});
  tmq_hmi_UpdateGuidancePanel(Top());
  EXPECT_TRUE(Visible(ById(2012079)));
  EXPECT_FALSE(Visible(ById(2012078))) << "a nearer row shows its button already";
  EXPECT_EQ(PictureOf(ById(2012079)), 12000u);
  EXPECT_EQ(PictureOf(ById(2012073)), 11870u) << "kind 1 in row 2";
  EXPECT_EQ(PictureOf(ById(2012075)), 11860u) << "kind 4 in row 3";
  EXPECT_EQ(TextOf(ById(2012106)), u"9km");
  EXPECT_EQ(Bounds(ById(2012101)).width, 100 - 10 - 16 / 8 - 8) << "less the button";
  EXPECT_FALSE(Visible(ById(2012059))) << "no row selected";

  // Row 1 selected with two exits: middle and near columns.
  tmq_ui_MapScreenState()->highwayPanelSize = 1;
  g_world.exits = {Object(u"Exit 9", 0, 400), Object(u"Exit 10", 0, 2600)};
  tmq_hmi_UpdateGuidancePanel(Top());
  EXPECT_EQ(PictureOf(ById(2012079)), 12010u) << "the selected row's button";
  EXPECT_TRUE(Visible(ById(2012059)));
  EXPECT_EQ(PictureOf(ById(2012059)), 12070u);
  EXPECT_FALSE(Visible(ById(2012060)));
  EXPECT_TRUE(Visible(ById(2012061)));
  EXPECT_EQ(TextOf(ById(2012108)), u"Exit 9");
  EXPECT_EQ(TextOf(ById(2012112)), u"3km");

  // The facility flag goes: the button goes, the selection and the exit panel with it.
  g_guide.infoWord &= ~guide_word::kAheadNamesReady;
  tmq_hmi_UpdateGuidancePanel(Top());
  EXPECT_FALSE(Visible(ById(2012079)));
  EXPECT_EQ(tmq_ui_MapScreenState()->highwayPanelSize, 0);
  EXPECT_FALSE(Visible(ById(2012059)));
  EXPECT_FALSE(Visible(ById(2012061)));
}

TEST_F(MapPanels, TheExitColumnsDependOnTheSelectedRowAndTheExitCount) {
  struct Case {
    int row;
    size_t exits;
    uint32_t background;
    std::vector<uint32_t> columns;  // far, middle, near backgrounds shown
  };
  const std::vector<Case> cases = {
      {1, 1, 12100, {2012062}},
      {2, 1, 12090, {2012061}},
      {3, 1, 12080, {2012060}},
      {3, 2, 12050, {2012060, 2012061}},
      {2, 3, 12030, {2012060, 2012061, 2012062}},
      {1, 0, 12040, {2012060, 2012061, 2012062}},
  };
  g_world.highway = 1;
  SetView(0);
  g_guide.infoWord |= guide_word::kAheadNamesReady;
  for (const Case& c : cases) {
    // The selected row's facility is the only one with exits.
    std::vector<TmqRoadNameEntry> objects = {Object(u"A", 4, 500), Object(u"B", 4, 900), Object(u"C", 4, 1500)};
    objects[static_cast<size_t>(c.row - 1)] = Object(u"Service", 1, 700);
    SetObjects({objects[0], objects[1], objects[2]});
    g_world.exits.assign(c.exits, Object(u"Exit", 0, 300));
    tmq_ui_MapScreenState()->highwayPanelSize = static_cast<uint8_t>(c.row);
    tmq_hmi_UpdateGuidancePanel(Top());
    EXPECT_EQ(PictureOf(ById(2012059)), c.background) << int(c.row) << "/" << c.exits;
    std::vector<uint32_t> shown;
    for (uint32_t id : {2012060u, 2012061u, 2012062u})
      if (Visible(ById(id))) shown.push_back(id);
    EXPECT_EQ(shown, c.columns) << int(c.row) << "/" << c.exits;
  }
}

// ---- digit readouts ----

TEST_F(MapPanels, TheManeuverDistanceIsDrawnAsTruncatedDigitsWithItsUnit) {
  ASSERT_GT(tmq_hmi_BindGuidanceDrawCallbacks(), 0);
  constexpr uint32_t d = 41160, k = 41260, m = 41270, point = 41280;  // set 2 bitmaps
  struct Case {
    int32_t metres;
    std::vector<uint32_t> drawn;
  } cases[] = {
      {999, {d + 90, d + 90, d + 90, m}},
      {5, {d + 50, m}},
      {1000, {d + 10, point, d, k, m}},
      {1999, {d + 10, point, d + 90, k, m}},
      {99999, {d + 90, d + 90, point, d + 90, k, m}},
      {100000, {d + 10, d, d, k, m}},
      {100001, {}},
  };
  SetView(0);
  for (const Case& c : cases) {
    SetObjects({Object(u"Next", 0, c.metres)});
    g_guide.roadNames[0].flags |= road_name::kActive;
    uitest::g_drawn.clear();
    TmqUiHandle w = ById(2012115);
    tmq_ui_Ops(w)->Draw(w);
    EXPECT_EQ(Drawn(), c.drawn) << c.metres;
  }
  // Metres: centred over the digits and the unit; the unit follows the last digit.
  SetObjects({Object(u"Next", 0, 999)});
  uitest::g_drawn.clear();
  TmqUiHandle w = ById(2012115);
  tmq_ui_Ops(w)->Draw(w);
  const int x0 = (100 - 3 * 10 - 6) / 2;
  EXPECT_EQ(DrawnAt(), (std::vector<std::string>{std::to_string(d + 90) + "@" + std::to_string(x0) + ",10",
                                                 std::to_string(d + 90) + "@" + std::to_string(x0 + 10) + ",10",
                                                 std::to_string(d + 90) + "@" + std::to_string(x0 + 20) + ",10",
                                                 std::to_string(m) + "@" + std::to_string(x0 + 30) + ",10"}));
  // A destination without its view reads nothing.
  SetObjects({Object(u"Dest", 0, 500)});
  g_guide.roadNames[0].flags = 1;
  tmq_ui_Ops(w)->Draw(w);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(MapPanels, RemainingDistanceAndTimeReadouts) {
  tmq_hmi_BindGuidanceDrawCallbacks();
  TmqUiHandle distance = ById(2012122), time = ById(2012124);
  g_guide.destDistance = 123456;
  tmq_ui_Ops(distance)->Draw(distance);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{40590, 40600, 40610, 40680, 40690})) << "123 km without a decimal";
  // Too wide for its 30-pixel widget: the first digit moves halfway back in.
  g_guide.destDistance = 123456;
  TmqUiHandle narrow = ById(2012126);
  tmq_ui_Ops(narrow)->Draw(narrow);
  EXPECT_EQ(DrawnAt().front(), "40590@-3,50");
  g_guide.destDistance = -1;
  tmq_ui_Ops(distance)->Draw(distance);
  EXPECT_TRUE(Drawn().empty()) << "not known";

  struct Case {
    int32_t seconds;
    std::vector<uint32_t> drawn;
  } cases[] = {
      {0, {40710, 40710, 40810, 40710, 40720}},       // 00:01
      {59, {40710, 40710, 40810, 40710, 40720}},      // 00:01
      {3725, {40710, 40720, 40810, 40710, 40730}},    // 01:02
      {360000, {40820, 40820, 40810, 40820, 40820}},  // 100 hours: dashes
  };
  for (const Case& c : cases) {
    g_guide.destTime = c.seconds;
    tmq_ui_Ops(time)->Draw(time);
    EXPECT_EQ(Drawn(), c.drawn) << c.seconds;
  }
}

TEST_F(MapPanels, TheClockSpeedAndSatelliteReadouts) {
  tmq_hmi_BindGuidanceDrawCallbacks();
  // The clock: 9:05 from the GPS fix.
  shared_ui::ShowLayerId(2013013, false);
  tmq_hmi_DrawSystemTime();
  EXPECT_EQ(DrawnAt(),
            (std::vector<std::string>{"40390@40,40", "40480@50,40", "40490@60,40", "40390@66,40", "40440@76,40"}));
  // On an 800 x 480 screen the clock rises above a bottom bar showing its
  // large background, and once more above a junction view.
  const int16_t screen[2] = {800, 480};
  std::memcpy(panelConfig_.data() + panel_cfg::kScreenWidth, screen, sizeof screen);
  shared_ui::SetPicture(Named("lblCurRoad1"), 41030);
  tmq_hmi_DrawSystemTime();
  EXPECT_EQ(DrawnAt().front(), "40390@40,30");
  SetView(1);
  tmq_hmi_DrawSystemTime();
  EXPECT_EQ(DrawnAt().front(), "40390@40,20");
  shared_ui::ShowLayerId(TMQ_LAYER_FULL_JV, true);
  tmq_hmi_DrawSystemTime();
  EXPECT_TRUE(Drawn().empty()) << "not over the full-screen view";
  shared_ui::ShowLayerId(TMQ_LAYER_FULL_JV, false);
  SetView(0);
  // The plug-in may take the clock over.
  tmq_hmi_PanelServices().clockHook = [](int32_t*, int32_t*) { return 0; };
  tmq_hmi_DrawSystemTime();
  EXPECT_TRUE(Drawn().empty());
  tmq_hmi_PanelServices().clockHook = nullptr;
  // Not while the toolbars are folded away.
  shared_ui::ShowLayerId(2013013, true);
  tmq_hmi_DrawSystemTime();
  EXPECT_TRUE(Drawn().empty());

  // Twelve satellites: a digit centred in each half of the 40-pixel widget.
  g_world.satellites = 12;
  TmqUiHandle sat = ById(2012086);
  tmq_ui_Ops(sat)->Draw(sat);
  EXPECT_EQ(DrawnAt(), (std::vector<std::string>{"42130@5,10", "42140@25,10"}));
  g_world.gpsValid = 0;
  tmq_ui_Ops(sat)->Draw(sat);
  EXPECT_TRUE(Drawn().empty());

  TmqUiHandle speed = ById(2012297);
  SetNotice(1, 0, 1, 80, 92, 500, 300);
  tmq_ui_Ops(speed)->Draw(speed);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{55190, 55120})) << "92 above the limit of 80";
  SetNotice(1, 0, 1, 80, 58, 500, 300);
  tmq_ui_Ops(speed)->Draw(speed);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{56370, 55080})) << "58 within the limit";
  SetNotice(1, 0, 1, 80, 1000, 500, 300);
  tmq_ui_Ops(speed)->Draw(speed);
  EXPECT_TRUE(Drawn().empty()) << "1000 is no speed";
  SetNotice(1, 0, 1, 80, 58, 500, 300);
  g_world.naviState = 2;
  tmq_ui_Ops(speed)->Draw(speed);
  EXPECT_EQ(DrawnAt(), std::vector<std::string>{"73130@40,25"}) << "the placeholder during a simulated drive";
}

TEST_F(MapPanels, TheScaleRulerIsCappedAtBothEndsOverTheWidgetsImage) {
  tmq_hmi_BindGuidanceDrawCallbacks();
  const int16_t ruler = 100;  // 41 pixels
  std::memcpy(panelConfig_.data() + panel_cfg::kScaleRuler, &ruler, sizeof ruler);
  TmqUiHandle scale = ById(2012040);
  tmq_ui_Ops(scale)->Draw(scale);
  // (41 - 8) / 10 = 3 middle pieces, bottoms on the caps' bottom.
  const int left = (100 - 41) / 2;
  EXPECT_EQ(DrawnAt(), (std::vector<std::string>{
                           "9020@0,20", "9190@" + std::to_string(left) + ",30",
                           "9200@" + std::to_string(left + 4) + ",36", "9200@" + std::to_string(left + 14) + ",36",
                           "9200@" + std::to_string(left + 24) + ",36", "9190@" + std::to_string(left + 34) + ",30"}));
}

// ---- next-road labels and lanes ----

TEST_F(MapPanels, LanePicturesByCode) {
  struct Case {
    uint8_t code;
    uint32_t picture;
  } cases[] = {{0, 46870},   {1, 46430},      {129, 46420}, {65, 46450}, {193, 46440}, {4, 46370},
               {132, 46360}, {2 | 64, 46370}, {31, 47430},  {32, 46890}, {160, 46880}, {40, 46370}};
  for (const Case& c : cases) EXPECT_EQ(tmq_hmi_LanePictureOf(c.code), c.picture) << int(c.code);
}

TEST_F(MapPanels, SevenLanesAreCutToSixAroundTheRecommendedLane) {
  SetLanes({1, 2, 3 | 0x80, 5, 6, 7, 8});
  tmq_hmi_ReduceLanes(g_guide);
  EXPECT_EQ(tmq_hc_rp_LaneCount(g_guide), 6u);
  EXPECT_EQ(std::vector<uint8_t>(g_guide.lanes, g_guide.lanes + 6), (std::vector<uint8_t>{1, 2, 3 | 0x80, 5, 6, 0}));
  SetLanes({1, 2, 3, 5, 6 | 0x80, 7, 8});
  tmq_hmi_ReduceLanes(g_guide);
  EXPECT_EQ(std::vector<uint8_t>(g_guide.lanes, g_guide.lanes + 6), (std::vector<uint8_t>{0, 3, 5, 6 | 0x80, 7, 8}));
}

TEST_F(MapPanels, ALaneCountBeyondTheLaneCodesReadsOnlyTheCodesThereAre) {
  // 20 lanes announced, 16 codes held, the recommended one the last of them.
  SetLanes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3 | 0x80});
  tmq_hc_rp_SetField(g_guide.infoWord, guide_word::kLaneCountShift, guide_word::kLaneCountMask, 20);
  g_guide.roadNames[0].flags = 0xFF;  // what lies behind the codes
  tmq_hmi_ReduceLanes(g_guide);
  EXPECT_EQ(tmq_hc_rp_LaneCount(g_guide), 6u);
  EXPECT_EQ(std::vector<uint8_t>(g_guide.lanes, g_guide.lanes + 6), (std::vector<uint8_t>{0, 1, 1, 1, 1, 3 | 0x80}));
  EXPECT_EQ(g_guide.roadNames[0].flags, 0xFFu);
}

TEST_F(MapPanels, LaneRowsAreCentredWithEdgesExceptTheCompactRowOfSix) {
  tmq_hmi_BindGuidanceDrawCallbacks();
  SetLanes({1, 1 | 0x80});
  TmqUiHandle row = ById(2012146);
  tmq_ui_Ops(row)->Draw(row);
  // 2 lanes of 10, a separator of 2, edges of 3: 28 pixels centred in 100.
  EXPECT_EQ(DrawnAt(),
            (std::vector<std::string>{"46250@36,10", "46430@39,10", "46260@49,10", "46420@51,10", "46250@61,10"}));
  SetLanes({1, 1, 1, 1, 1, 1});
  TmqUiHandle compact = ById(2012147);
  tmq_ui_Ops(compact)->Draw(compact);
  const std::vector<uint32_t> drawn = Drawn();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 46250u), 0) << "no edges";
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 46430u), 6);
  EXPECT_EQ(drawn.size(), 11u);
}

TEST_F(MapPanels, TheNextRoadLabelTakesTheSmallestBackgroundThatHoldsSignAndText) {
  tmq_hmi_BindGuidanceDrawCallbacks();
  TmqUiHandle label = ById(2012095);
  struct Case {
    const char16_t* name;
    int32_t sign;
    uint32_t background;
  } cases[] = {{u"Lion", 0, 40520}, {u"Lion Rock", 0, 40550}, {u"Lion R", 15, 40540}};
  for (const Case& c : cases) {
    g_world.signWidth = c.sign;
    SetObjects({Object(c.name, 0, 300)});
    SetName(g_guide.roadNames[0].roadNumber, c.sign > 0 ? u"1" : u"", kRoadNumberUnits);
    uitest::g_drawn.clear();
    g_world.signs.clear();
    tmq_ui_Ops(label)->Draw(label);
    const std::vector<uint32_t> drawn = Drawn();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), c.background) << std::string(c.name, c.name + 4);
    EXPECT_EQ(g_world.signs.size(), c.sign > 0 ? 1u : 0u);
  }
  // The sign and its text (20 + 59 pixels) centred in the medium background of 80.
  EXPECT_EQ(g_world.signs.front(), "1@0,50");
  // Styles 3 and 4: the label takes the layout rectangle of "lblNextRoadl1".
  const uint16_t style4 = 1u << 4;
  std::memcpy(panelConfig_.data() + panel_cfg::kUiStyles, &style4, sizeof style4);
  g_world.signs.clear();
  tmq_ui_Ops(label)->Draw(label);
  EXPECT_EQ(Bounds(label).x, 5);
  EXPECT_EQ(Bounds(label).width, 70);
  EXPECT_EQ(g_world.signs.front(), "1@5,50") << "sign and text (79 pixels) wider than 70 start at its left";
  // Without a name the string resource's road text is shown (and kept in the copy).
  SetObjects({Object(u"", 0, 300)});
  tmq_ui_Ops(label)->Draw(label);
  EXPECT_EQ(std::u16string(g_guide.roadNames[0].name), u"Road");
}

// A resource set without the label's backgrounds: the label keeps its own
// width, draw after draw, and its text is still written.
TEST_F(MapPanels, TheNextRoadLabelWithoutBackgroundsKeepsItsWidth) {
  tmq_hmi_BindGuidanceDrawCallbacks();
  TmqUiHandle label = ById(2012095);
  const int16_t width = Bounds(label).width;
  ASSERT_GT(width, 0);
  for (uint32_t bitmap : {40520u, 40540u, 40550u}) uitest::g_pictures.erase(bitmap);
  SetObjects({Object(u"Lion Rock", 0, 300)});
  for (int i = 0; i < 2; ++i) {
    tmq_ui_Ops(label)->Draw(label);
    EXPECT_EQ(Bounds(label).width, width) << "draw " << i;
  }
}

// ---- road notice panel ----

TEST_F(MapPanels, NoticeIconsByTypeKindAndLimit) {
  struct Case {
    uint32_t type;
    int32_t kind, limit, speed;
    uint32_t icon;
  } cases[] = {
      {1, 1, 60, 0, 7290}, {1, 1, 175, 0, 0},     {1, 2, 0, 0, 7060},  {3, 3, 169, 0, 7560}, {1, 14, 100, 0, 7670},
      {1, 4, 80, 92, 0},   {1, 5, 0, 0, 7060},    {1, 13, 0, 0, 7970}, {1, 15, 0, 0, 0},     {2, 1001, 0, 0, 7930},
      {2, 1007, 0, 0, 0},  {2, 1020, 0, 0, 8000}, {0, 1, 60, 0, 0},
  };
  for (const Case& c : cases) {
    const int32_t word = static_cast<int32_t>(static_cast<uint32_t>(c.limit) | static_cast<uint32_t>(c.speed) << 16);
    EXPECT_EQ(tmq_hmi_NoticeIcon(c.type, c.kind, word), c.icon) << c.type << "/" << c.kind << "/" << c.limit;
  }
}

TEST_F(MapPanels, TheNoticePanelShowsTheCameraItsApproachAndTheUnit) {
  tmq_hmi_BindGuidanceDrawCallbacks();
  SetNotice(1, 0, 1, 60, 0, 1200, 999);
  EXPECT_EQ(tmq_hmi_UpdateNoticePanel(Top()), 1);
  EXPECT_TRUE(Shown(TMQ_LAYER_NOTICE));
  EXPECT_EQ(PictureOf(Named("imgElectronicEye")), 7290u);
  EXPECT_EQ(BarMax(Named("pgbCamera")), 1200u);
  EXPECT_EQ(BarValue(Named("pgbCamera")), 201u);
  EXPECT_EQ(PictureOf(Named("imgdistanceunit")), 73580u);
  EXPECT_FALSE(Visible(Named("btnAddRoadCamera")));
  // The notice distance readout: 999 in set 8, no unit pictures.
  TmqUiHandle distance = ById(2012298);
  tmq_ui_Ops(distance)->Draw(distance);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{56130, 56130, 56130}));
  SetNotice(1, 0, 1, 60, 0, 1200, 1000);
  tmq_hmi_UpdateNoticePanel(Top());
  EXPECT_EQ(PictureOf(Named("imgdistanceunit")), 73570u);
  tmq_ui_Ops(distance)->Draw(distance);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{55220, 56170, 55210})) << "1.0 with the point";
  // A limit past the table: no icon, the layer goes.
  SetNotice(1, 0, 1, 175, 0, 1200, 500);
  EXPECT_EQ(tmq_hmi_UpdateNoticePanel(Top()), 0);
  EXPECT_FALSE(Shown(TMQ_LAYER_NOTICE));
  // Under the often-used popup the layer stays hidden.
  g_world.popup = 1;
  SetNotice(1, 0, 1, 60, 0, 1200, 500);
  EXPECT_EQ(tmq_hmi_UpdateNoticePanel(Top()), 1);
  EXPECT_FALSE(Shown(TMQ_LAYER_NOTICE));
}

TEST_F(MapPanels, SectionChecksUseTheirOwnLayers) {
  SetNotice(1, 1, 4, 80, 0, 2000, 500);
  EXPECT_EQ(tmq_hmi_UpdateNoticePanel(Top()), 1);
  EXPECT_TRUE(Shown(TMQ_LAYER_SECTION));
  EXPECT_FALSE(Shown(TMQ_LAYER_SECTION2));
  EXPECT_FALSE(Shown(TMQ_LAYER_NOTICE));
  EXPECT_EQ(PictureOf(Named("imgElectronicEye1")), 7650u);
  EXPECT_EQ(BarValue(Named("pgbstartingpoint")), 1500u);
  EXPECT_FALSE(Visible(Named("btnZCode")));
  // Sub-kind 2 with the measured speed beside the limit: the limit picks the icon.
  shared_ui::ShowNamed("btnZCode", true);
  SetNotice(1, 2, 4, 80, 92, 2000, 500);
  EXPECT_EQ(tmq_hmi_UpdateNoticePanel(Top()), 0);
  EXPECT_TRUE(Shown(TMQ_LAYER_SECTION2));
  EXPECT_FALSE(Shown(TMQ_LAYER_SECTION));
  EXPECT_EQ(PictureOf(Named("imgElectronicEye2")), 7650u);
  EXPECT_FALSE(Visible(Named("btnZCode")));
}

TEST_F(MapPanels, AFullScreenViewOrNoNoticeHidesEveryNoticeLayer) {
  SetNotice(1, 0, 1, 60, 0, 1200, 500);
  ASSERT_EQ(tmq_hmi_UpdateNoticePanel(Top()), 1);
  SetView(3);
  EXPECT_EQ(tmq_hmi_UpdateNoticePanel(Top()), 0);
  for (uint32_t id : {TMQ_LAYER_NOTICE, TMQ_LAYER_SECTION, TMQ_LAYER_SECTION2}) EXPECT_FALSE(Shown(id)) << id;
  SetView(0);
  shared_ui::ShowLayerId(TMQ_LAYER_SECTION, true);
  SetNotice(0, 0, 1, 60, 0, 1200, 500);
  EXPECT_EQ(tmq_hmi_UpdateNoticePanel(Top()), 0);
  for (uint32_t id : {TMQ_LAYER_NOTICE, TMQ_LAYER_SECTION, TMQ_LAYER_SECTION2}) EXPECT_FALSE(Shown(id)) << id;
}

// The notice export is asked first when the configuration's digit is set.
TEST_F(MapPanels, TheNoticeGoesToTheExportWhenConfigured) {
  static int sent = 0;
  sent = 0;
  tmq_hmi_PanelServices().sendNotice = [](const TmqGuideState*) { ++sent; };
  SetNotice(1, 0, 1, 60, 0, 1200, 500);
  tmq_hmi_UpdateNoticePanel(Top());
  EXPECT_EQ(sent, 0);
  panelConfig_[panel_cfg::kStatusExport] = 21;
  tmq_hmi_UpdateNoticePanel(Top());
  EXPECT_EQ(sent, 1);
}

}  // namespace
