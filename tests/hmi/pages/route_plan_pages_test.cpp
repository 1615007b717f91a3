// The route-plan record and the route-plan pages over the real route-planning
// module on a drawn town: the record's fill and push, the route-plan page
// planning through the via points picked on it, the distant-start question
// and a failed run giving the module its points back, the through-point
// choices, the saved routes started, edited and renamed, the frequent places
// set through the keyword search and kept across a restart, the records page
// and the route detail's figures.
#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include "route_plan_pages_fixture.h"

namespace planpages {
namespace {

namespace hs = hmi_settings;

bool SamePoint(const TmqPlanPoint& a, const TmqPlanPoint& b) { return a.x == b.x && a.y == b.y; }

// ---- the route-plan record ----

TEST_F(RoutePlanPages, FillTakesStartAndDestinationAndLeavesTheRestZero) {
  SetEnds(T().S, T().D);
  Record()[kPlanSlotPendingVia] = T().V1;
  tmq_hmi_LoadRoutePlanFromRoute();
  EXPECT_TRUE(SamePoint(Record()[kPlanSlotStart], T().S));
  EXPECT_EQ(std::u16string(Record()[kPlanSlotStart].name), u"起点");
  EXPECT_TRUE(SamePoint(Record()[kPlanSlotDestination], T().D));
  for (int k : {1, 2, 3, 4, 5, 7, 8, 9}) EXPECT_EQ(Record()[k].x, 0) << k;
}

TEST_F(RoutePlanPages, FillWithoutStartMakesTheVehicleTheNamedStart) {
  TmqMapPoint d = At(T().D);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&d, u"终点"), 0);
  tmq_hc_rp_SetDescriber([](const TmqMapPoint*, int32_t, char16_t* name, int32_t) {
    name[0] = u'路';
    name[1] = 0;
  });
  int redraws = 0;
  static int* counter = nullptr;
  counter = &redraws;
  tmq_hmi_RouteServices().redraw = [](int) { return ++*counter; };
  g.vx = T().V1.x, g.vy = T().V1.y;
  tmq_hmi_LoadRoutePlanFromRoute();
  tmq_hc_rp_SetDescriber(nullptr);
  TmqPlanPoint start{};
  tmq_hc_rp_CopyStart(&start);
  EXPECT_TRUE(SamePoint(start, T().V1));
  EXPECT_EQ(std::u16string(start.name), u"路");
  EXPECT_TRUE(SamePoint(Record()[kPlanSlotStart], T().V1));
  EXPECT_EQ(redraws, 1);
}

TEST_F(RoutePlanPages, PushKeepsLaterViaPointsInPlaceWithPlaceholders) {
  struct Case {
    int setSlot;
    std::vector<bool> viaSet;  // the module's entries, set or placeholder
  };
  // The module takes two via points: a third slot behind two empty ones
  // leaves two placeholders.
  const Case cases[] = {{2, {false, true}}, {3, {false, false}}, {1, {true}}};
  for (const Case& c : cases) {
    tmq_hmi_ResetRoutePlan();
    Record()[kPlanSlotStart] = T().S;
    Record()[kPlanSlotDestination] = T().D;
    Record()[c.setSlot] = T().V2;
    tmq_hmi_ApplyRoutePlanToRoute();
    const std::vector<TmqPlanPoint> vias = Vias();
    ASSERT_EQ(vias.size(), c.viaSet.size()) << c.setSlot;
    for (size_t i = 0; i < vias.size(); ++i) EXPECT_EQ(vias[i].x != 0, c.viaSet[i]) << c.setSlot << " " << i;
  }
}

TEST_F(RoutePlanPages, PushSendsNoAvoidPointWithoutItsPositionAndFillReadsBackWhatWasSent) {
  Record()[kPlanSlotStart] = T().S;
  Record()[kPlanSlotDestination] = T().D;
  Record()[kPlanSlotAvoid] = T().V1;
  Record()[kPlanSlotAvoid].x = 0;
  Record()[kPlanSlotFirstVia + 1] = T().V2;
  tmq_hmi_ApplyRoutePlanToRoute();
  EXPECT_EQ(tmq_hc_rp_GetPointCount(), 0);
  tmq_hmi_LoadRoutePlanFromRoute();
  EXPECT_TRUE(SamePoint(Record()[kPlanSlotStart], T().S));
  EXPECT_TRUE(SamePoint(Record()[kPlanSlotDestination], T().D));
  EXPECT_EQ(Record()[kPlanSlotFirstVia].x, 0) << "the placeholder comes back as a zero slot";
  EXPECT_TRUE(SamePoint(Record()[kPlanSlotFirstVia + 1], T().V2));
  EXPECT_EQ(std::u16string(Record()[kPlanSlotFirstVia + 1].name), u"途经二");
  // An avoid point that is set goes, and comes back in its slot.
  Record()[kPlanSlotAvoid] = T().V1;
  tmq_hmi_ApplyRoutePlanToRoute();
  tmq_hmi_LoadRoutePlanFromRoute();
  EXPECT_TRUE(SamePoint(Record()[kPlanSlotAvoid], T().V1));
}

// ---- R1 ----

class RoutePlanPage : public RoutePlanPages {
 protected:
  void OpenR1() {
    ASSERT_NE(OpenEntry(kRpEntryR1), nullptr);
    ASSERT_EQ(TopName(), "R1");
  }
  void Pick(const char* button, const TmqPlanPoint& p) {
    Click(button);
    ChoosePlace(p);
    ASSERT_EQ(TopName(), "R1");
  }
};

TEST_F(RoutePlanPage, ViaPointsPickedOnThePageGiveARouteThroughThemInOrder) {
  SetEnds(T().S, T().D);
  const int32_t direct = PlanNow();
  ASSERT_GT(direct, 0);
  // The lengths of the two orders on the module itself.
  tmq_hc_rp_ClearPlanPoints(8);
  AppendVia(T().V1);
  AppendVia(T().V2);
  const int32_t inOrder = PlanNow(kRpModeShortest);
  tmq_hc_rp_ClearPlanPoints(8);
  AppendVia(T().V2);
  AppendVia(T().V1);
  const int32_t reversed = PlanNow(kRpModeShortest);
  ASSERT_GT(inOrder, direct);
  ASSERT_NE(inOrder, reversed);
  tmq_hc_rp_ClearPlanPoints(8);
  tmq_hc_rp_DiscardRoute();

  OpenR1();
  EXPECT_EQ(Text("lblStartedName"), u"起点");
  EXPECT_EQ(Text("lblPassedName1"), u"未设定");
  Pick("btnPassedName1", T().V1);
  Pick("btnPassedName2", T().V2);
  EXPECT_EQ(Text("lblPassedName1"), u"途经一");
  EXPECT_EQ(Text("lblPassedName2"), u"途经二");
  BeforeDraw();
  EXPECT_TRUE(IsEnabled("btnStartNavi"));
  EXPECT_TRUE(IsEnabled("btnClearPassed1"));
  Click("rbShortest");
  EXPECT_EQ(tmq_hmi_R1_GetRouteMode(), kRpModeShortest);
  Click("btnStartNavi");
  EXPECT_EQ(g.opened.back(), "B04");
  const std::vector<TmqPlanPoint> vias = Vias();
  ASSERT_EQ(vias.size(), 2u);
  EXPECT_TRUE(SamePoint(vias[0], T().V1));
  EXPECT_TRUE(SamePoint(vias[1], T().V2));
  EXPECT_EQ(tmq_hc_rp_GetRouteKey() & 0xFF, static_cast<uint32_t>(kRpModeShortest));
  EXPECT_EQ(RouteMetres(), inOrder) << "the route goes through V1, then V2";
  EXPECT_EQ(tmq_hmi_Params().settings[hs::kRoutePreference], kRpModeShortest);
}

TEST_F(RoutePlanPage, RouteModeComesFromTheRouteOrTheSettings) {
  struct Case {
    uint8_t preference;
    bool planned;
    int32_t expected;
  };
  const Case cases[] = {{16, false, 16}, {0, false, 1}, {17, false, 1}, {1, true, 8}};
  for (const Case& c : cases) {
    tmq_hmi_Params().settings[hs::kRoutePreference] = c.preference;
    tmq_hc_rp_DiscardRoute();
    if (c.planned) {
      SetEnds(T().S, T().D);
      ASSERT_EQ(tmq_hc_rp_Plan(8, 0), 0);
    }
    OpenR1();
    EXPECT_EQ(tmq_hmi_R1_GetRouteMode(), c.expected) << int(c.preference) << " " << c.planned;
    tmq_ui_Back(m_);
  }
}

TEST_F(RoutePlanPage, EmptyStartShowsTheVehicleAddressAndClearingAViaShowsUnset) {
  TmqMapPoint d = At(T().D);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&d, u"终点"), 0);
  OpenR1();
  // The fill made the vehicle the start; its name is empty without a describer.
  Record()[kPlanSlotStart].name[0] = 0;
  Record()[kPlanSlotFirstVia] = T().V1;
  Activate();
  EXPECT_EQ(Text("lblStartedName"), u"当前位置");
  EXPECT_EQ(Text("lblPassedName1"), u"途经一");
  Click("btnClearPassed1");
  EXPECT_EQ(Text("lblPassedName1"), u"未设定");
  EXPECT_EQ(Record()[kPlanSlotFirstVia].x, 0);
  BeforeDraw();
  EXPECT_FALSE(IsEnabled("btnClearPassed1"));
}

TEST_F(RoutePlanPage, DistantStartIsAskedFromOneHundredWholeMetresWithAValidFix) {
  struct Case {
    int32_t fix;
    double metres;
    bool asked;
  };
  const Case cases[] = {{1, 99.9, false}, {1, 100.0, true}, {0, 5000.0, false}};
  for (const Case& c : cases) {
    tmq_hc_rp_DiscardRoute();
    SetEnds(T().S, T().D);
    g.fixValid = c.fix;
    g.distance = c.metres;
    OpenR1();
    Click("btnStartNavi");
    EXPECT_EQ(BoxShown(), c.asked) << c.metres << " " << c.fix;
    if (c.asked) {
      EXPECT_EQ(BoxText(), u"出发地不是当前位置，是否切换后开始导航？");
      g.vx = T().V1.x, g.vy = T().V1.y;
      Press(1);  // start from the vehicle
      TmqPlanPoint start{};
      tmq_hc_rp_CopyStart(&start);
      EXPECT_TRUE(SamePoint(start, T().V1));
      EXPECT_EQ(std::u16string(start.name), u"当前位置");
    }
    EXPECT_GT(tmq_hc_rp_GetRouteStatus(), 0) << c.metres;
    while (TopName() != "A1") tmq_ui_Back(m_);
  }
}

TEST_F(RoutePlanPage, FailedPlanningShowsTheMessageAndGivesTheModuleItsPointsBack) {
  SetEnds(T().S, T().D);
  AppendVia(T().V1);
  TmqMapPoint avoid = At(T().V2);
  ASSERT_EQ(tmq_hc_rp_AddAvoidPoint(&avoid, u"避开"), 0);
  g.fixValid = 1;
  g.distance = 500;
  OpenR1();
  // A destination far off the drawn town cannot be reached.
  TmqPlanPoint nowhere = T().D;
  nowhere.x += 3600000;
  Record()[kPlanSlotDestination] = nowhere;
  Click("btnStartNavi");
  ASSERT_TRUE(BoxShown());
  Press(2);  // keep the start
  ASSERT_TRUE(BoxShown()) << "the planning error";
  EXPECT_EQ(tmq_hc_rp_GetRouteStatus() > 0, false);
  TmqPlanPoint start{}, destination{};
  tmq_hc_rp_CopyStart(&start);
  tmq_hc_rp_CopyDestination(&destination);
  EXPECT_TRUE(SamePoint(start, T().S));
  EXPECT_TRUE(SamePoint(destination, T().D)) << "the destination of before, not the record's";
  const std::vector<TmqPlanPoint> vias = Vias();
  ASSERT_EQ(vias.size(), 1u) << "the via point cleared before planning is back";
  EXPECT_TRUE(SamePoint(vias[0], T().V1));
  EXPECT_EQ(tmq_hc_rp_GetPointCount(), 1) << "and the avoid point";
}

TEST_F(RoutePlanPage, FailureTextFallsBackToTextFiftyEight) {
  tmq_hmi_HandlePlanResult(75, 1, nullptr);  // text 75 is missing from the resource
  EXPECT_EQ(BoxText(), u"T58");
  Press(1);
  tmq_hmi_HandlePlanResult(73, 1, nullptr);
  EXPECT_EQ(BoxText(), u"T73");
}

TEST_F(RoutePlanPage, ClosureQuestionSecondButtonOpensTheOverview) {
  tmq_hmi_HandlePlanResult(kHmiPlanClosedRoads, kRpModeHighway, nullptr);
  ASSERT_NE(ById(TMQ_MBOX_TIMED), nullptr);
  Press(2);
  EXPECT_EQ(g.opened.back(), "B04");
  EXPECT_EQ(tmq_hmi_Params().settings[hs::kRoutePreference], kRpModeHighway);
  // With the no-overview setting the map page comes back instead.
  tmq_hmi_Params().settings[hs::kDirectGuidance] = 1;
  g.opened.clear();
  tmq_hmi_HandlePlanResult(0, 1, nullptr);
  EXPECT_TRUE(g.opened.empty());
  EXPECT_EQ(TopName(), "A1");
}

// ---- R4 and R41 ----

TEST_F(RoutePlanPages, AddAfterTheOnlyViaAtIndexOneKeepsTheOldOneFirst) {
  SetEnds(T().S, T().D);
  const TmqPlanPoint empty{};
  TmqMapPoint zero = At(empty);
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&zero, nullptr), 0);
  AppendVia(T().V2);
  tmq_hmi_RunState().pendingVia = T().V1;
  ASSERT_NE(OpenEntry(kRpEntryR4), nullptr);
  EXPECT_EQ(S().viaIndex, 1);
  EXPECT_EQ(Text("lblName1"), u"添加在途经二后");
  EXPECT_EQ(Text("lblName2"), u"替换途经二");
  Click("btnThroughToName1");
  const std::vector<TmqPlanPoint> vias = Vias();
  ASSERT_EQ(vias.size(), 2u);
  EXPECT_TRUE(SamePoint(vias[0], T().V2));
  EXPECT_TRUE(SamePoint(vias[1], T().V1));
  EXPECT_GT(tmq_hc_rp_GetRouteStatus(), 0) << "the choice plans at once";
  EXPECT_EQ(g.settingsSaved, std::vector<uint32_t>{1});
}

TEST_F(RoutePlanPages, ThroughPointChoicesChangeTheViaList) {
  struct Case {
    int entry;
    const char* button;
    std::vector<const TmqPlanPoint*> expected;
  };
  const TmqPlanPoint& v1 = T().V1;
  const TmqPlanPoint& v2 = T().V2;
  TmqPlanPoint fresh = Mid(T().set, 'e', 'h', u"新点");
  const Case cases[] = {{kRpEntryR4, "btnThroughToName2", {&fresh}},
                        {kRpEntryR4, "btnThroughToName3", {&fresh, &v1}},
                        {kRpEntryR41, "btnThroughToName1", {&v1, &fresh}},
                        {kRpEntryR41, "btnThroughToName2", {&fresh, &v2}}};
  for (const Case& c : cases) {
    tmq_hc_rp_ClearPlanPoints(15);
    SetEnds(T().S, T().D);
    AppendVia(v1);
    if (c.entry == kRpEntryR41) AppendVia(v2);
    tmq_hmi_RunState().pendingVia = fresh;
    ASSERT_NE(OpenEntry(c.entry), nullptr);
    Click(c.button);
    const std::vector<TmqPlanPoint> vias = Vias();
    ASSERT_EQ(vias.size(), c.expected.size()) << c.button;
    for (size_t i = 0; i < vias.size(); ++i) EXPECT_TRUE(SamePoint(vias[i], *c.expected[i])) << c.button << " " << i;
    while (TopName() != "A1") tmq_ui_Back(m_);
  }
}

TEST_F(RoutePlanPages, ThroughPointPageGoesBackWhenTheViaPointsChangedElsewhere) {
  SetEnds(T().S, T().D);
  AppendVia(T().V1);
  ASSERT_NE(OpenEntry(kRpEntryR4), nullptr);
  tmq_hc_rp_ClearPlanPoints(8);
  Activate();
  EXPECT_EQ(TopName(), "A1");
}

// ---- saved routes ----

class SavedRoutes : public RoutePlanPages {
 protected:
  void SaveTwoViaRoute(const char16_t* name, uint32_t mode) {
    SetEnds(T().S, T().D);
    AppendVia(T().V1);
    AppendVia(T().V2);
    SaveRoute(name, mode);
    tmq_hc_rp_ClearPlanPoints(15);
  }
  void OpenR13() {
    ASSERT_NE(OpenEntry(kRpEntryR13), nullptr);
    ASSERT_EQ(TopName(), "R13");
  }
  // The row filler binds the row's start button; pressing it starts the route.
  void StartRow(int32_t row) {
    TmqUiHandle item = LayerNamed("laySchemeRow");
    ASSERT_NE(item, nullptr);
    tmq_hmi_R13_FillRow(row, item);
    EXPECT_EQ(TextOf(tmq_ui_FindChildByName(item, "lblPOIName")), RouteName(row));
    TmqUiHandle go = tmq_ui_FindChildByName(item, "btnLoge");
    ASSERT_NE(go, nullptr);
    TmqUiClickFn f = tmq_ui_Ops(go)->GetClickHandler(go);
    ASSERT_NE(f, nullptr);
    f(go);
  }
};

TEST_F(SavedRoutes, EmptyStoreShowsTheHintAndNoDelete) {
  OpenR13();
  EXPECT_TRUE(Shown("lblTextHint"));
  EXPECT_FALSE(IsEnabled("btnDelete"));
}

TEST_F(SavedRoutes, ASavedRouteReloadsToTheSameRoute) {
  SetEnds(T().S, T().D);
  AppendVia(T().V1);
  AppendVia(T().V2);
  ASSERT_EQ(tmq_hc_rp_Plan(8, 0), 0);
  const int32_t planned = RouteMetres();
  ASSERT_GT(planned, 0);
  SaveRoute(u"上班", 8);
  tmq_hc_rp_ClearPlanPoints(255);
  tmq_hc_rp_DiscardRoute();

  OpenR13();
  EXPECT_FALSE(Shown("lblTextHint"));
  StartRow(0);
  EXPECT_EQ(g.opened.back(), "B04");
  EXPECT_EQ(RouteMetres(), planned);
  EXPECT_EQ(tmq_hc_rp_GetRouteKey() & 0xFF, 8u);
  const std::vector<TmqPlanPoint> vias = Vias();
  ASSERT_EQ(vias.size(), 2u);
  EXPECT_TRUE(SamePoint(vias[0], T().V1));
  EXPECT_TRUE(SamePoint(vias[1], T().V2));
  EXPECT_TRUE(SamePoint(Record()[kPlanSlotFirstVia + 1], T().V2));
}

TEST_F(SavedRoutes, EditorSavesAChangedModeAndKeepsAnEmptyFirstVia) {
  SaveTwoViaRoute(u"周末", 1);
  OpenR13();
  Select(0);
  ASSERT_EQ(TopName(), "R14");
  EXPECT_EQ(Text("lblT_SDisplay"), u"周末");
  EXPECT_EQ(Text("lblPassedName2"), u"途经二");
  Click("rbHighwayPrior");
  Click("btnClearPassed1");
  Click("btnReturn");
  EXPECT_EQ(TopName(), "R13");
  ASSERT_EQ(tmq_ud_rs_GetCount(), 1);
  TmqSchemePoint avoid[1], vias[5];
  TmqRouteScheme s{};
  s.list1 = avoid, s.list2 = vias, s.count1 = 1, s.count2 = 5;
  ASSERT_EQ(tmq_ud_rs_Get(0, &s), 0);
  EXPECT_EQ(std::u16string(s.name), u"周末");
  EXPECT_EQ(s.flags & 0xFF, static_cast<uint32_t>(kRpModeHighway));
  ASSERT_EQ(s.count2, 2) << "two via entries, the first empty";
  EXPECT_EQ(vias[0].x, 0);
  EXPECT_EQ(vias[1].x, T().V2.x);
}

// The platform's file writes counted; the writes of one window fail (cut
// short), as a full card would make them.
TmqFileWriteFn g_realWrite = nullptr;
int g_writes = 0, g_failFrom = -1, g_failTo = -1;
size_t CountedWrite(const void* buffer, size_t size, size_t count, void* file) {
  const int n = g_writes++;
  if (n >= g_failFrom && n < g_failTo) return 0;
  return g_realWrite(buffer, size, count, file);
}

TEST_F(SavedRoutes, EditorSaveThatTheStoreRefusesKeepsTheSavedRoute) {
  SaveTwoViaRoute(u"周末", 1);
  g_realWrite = core_->portApi.write;
  core_->portApi.write = CountedWrite;
  // The writes one change of the store makes.
  g_writes = 0;
  g_failFrom = g_failTo = -1;
  TmqRouteScheme same{};
  ASSERT_EQ(tmq_ud_rs_Get(0, &same), 0);
  ASSERT_EQ(tmq_ud_rs_Update(0, &same), 0);
  const int perChange = g_writes;
  ASSERT_GT(perChange, 0);
  OpenR13();
  Select(0);
  Click("rbShortest");
  // The delete is written, the new form's add is cut short.
  g_writes = 0;
  g_failFrom = perChange;
  g_failTo = perChange + 1;
  Click("btnReturn");
  core_->portApi.write = g_realWrite;
  ASSERT_EQ(tmq_ud_rs_GetCount(), 1) << "the old form is back";
  EXPECT_EQ(RouteName(0), u"周末");
  tmq_ud_rs_Release();
  tmq_ud_rs_Setup(16);
  tmq_ud_rs_Load();
  EXPECT_EQ(tmq_ud_rs_GetCount(), 1) << "and in the file";
}

TEST_F(SavedRoutes, EditorRenamesAndDeletes) {
  SaveTwoViaRoute(u"甲", 1);
  SaveTwoViaRoute(u"乙", 1);
  OpenR13();
  Select(0);
  const std::u16string first = RouteName(0);
  Click("btnRenameGroup");
  EXPECT_EQ(TopName(), "M9");
  EXPECT_EQ(Type(u"新名"), 0);
  EXPECT_EQ(RouteName(0), u"新名");
  EXPECT_EQ(TopName(), "R14");
  Click("btnDelete");
  Press(1);
  EXPECT_EQ(TopName(), "R13");
  EXPECT_EQ(tmq_ud_rs_GetCount(), 1);
  EXPECT_NE(RouteName(0), u"新名");
  (void)first;
}

TEST_F(SavedRoutes, DialogDeletingTheLastRouteMovesTheIndexAndRenameRefusesAUsedName) {
  SaveTwoViaRoute(u"甲", 1);
  SaveTwoViaRoute(u"乙", 1);
  OpenR13();
  S().currentRoute = 1;
  const std::u16string other = RouteName(0);
  ASSERT_NE(OpenEntry(kRpEntryR12), nullptr);
  Click("btnReName");
  EXPECT_EQ(Type(other.c_str()), 1) << "a name another saved route has keeps the input open";
  EXPECT_TRUE(BoxShown());
  EXPECT_EQ(BoxText(), u"T36");
  tmq_ui_Back(m_);  // the box
  tmq_ui_Back(m_);  // the input page; the dialog closes with it
  EXPECT_EQ(TopName(), "R13");
  EXPECT_EQ(RouteName(1), u"甲") << "the name stays";
  ASSERT_NE(OpenEntry(kRpEntryR12), nullptr);
  Click("btnDelete");
  Press(1);
  EXPECT_EQ(TopName(), "R13");
  EXPECT_EQ(tmq_ud_rs_GetCount(), 1);
  EXPECT_EQ(S().currentRoute, 0);
}

TEST_F(SavedRoutes, ADistantStartIsAskedAndTheFirstButtonStartsAtTheVehicle) {
  SaveTwoViaRoute(u"远", 1);
  g.fixValid = 1;
  g.distance = 150;
  const TmqPlanPoint here = Mid(T().set, 'b', 'e', u"");
  g.vx = here.x, g.vy = here.y;
  OpenR13();
  StartRow(0);
  ASSERT_TRUE(BoxShown());
  EXPECT_EQ(BoxText(), u"出发地不是当前位置，是否切换后开始导航？");
  Press(1);
  EXPECT_GT(tmq_hc_rp_GetRouteStatus(), 0);
  TmqPlanPoint start{};
  tmq_hc_rp_CopyStart(&start);
  EXPECT_TRUE(SamePoint(start, here));
  EXPECT_EQ(std::u16string(start.name), u"当前位置");
  EXPECT_EQ(Vias().size(), 2u);
}

TEST_F(SavedRoutes, DialogStartSendsBothViaEntriesWhenOnlyTheSecondIsSet) {
  SetEnds(T().S, T().D);
  const TmqPlanPoint empty{};
  TmqMapPoint zero = At(empty);
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&zero, nullptr), 0);
  AppendVia(T().V2);
  SaveRoute(u"二", kRpModeShortest);
  tmq_hc_rp_ClearPlanPoints(15);
  OpenR13();
  S().currentRoute = 0;
  ASSERT_NE(OpenEntry(kRpEntryR12), nullptr);
  Click("btnStartNavi");
  const std::vector<TmqPlanPoint> vias = Vias();
  ASSERT_EQ(vias.size(), 2u);
  EXPECT_EQ(vias[0].x, 0);
  EXPECT_TRUE(SamePoint(vias[1], T().V2));
  EXPECT_GT(tmq_hc_rp_GetRouteStatus(), 0);
  EXPECT_EQ(tmq_hmi_Params().settings[hs::kRoutePreference], kRpModeShortest);
  EXPECT_EQ(g.opened.back(), "B04");
}

TEST_F(SavedRoutes, DialogLoadFillsTheRoutePlanPage) {
  SaveTwoViaRoute(u"甲", kRpModeLeastToll);
  OpenR13();
  S().currentRoute = 0;
  ASSERT_NE(OpenEntry(kRpEntryR12), nullptr);
  Click("btnLoad");
  EXPECT_EQ(TopName(), "R1");
  EXPECT_EQ(tmq_hmi_R1_GetRouteMode(), kRpModeLeastToll);
  Activate();
  EXPECT_EQ(Text("lblPassedName1"), u"途经一");
  EXPECT_EQ(Text("lblDestName"), u"终点");
}

// ---- frequent places ----

class FrequentPlaces : public RoutePlanPages {
 protected:
  void OpenR3() {
    ASSERT_NE(OpenEntry(kRpEntryR3), nullptr);
    BeforeDraw();
  }
  std::u16string PlaceName(int32_t index) {
    uint8_t rec[kOftenUsedCallerSize] = {};
    if (tmq_ud_often_GetItem(index, rec) != 0) return u"<none>";
    std::u16string s;
    for (int i = 0; i < kOftenUsedTextUnits; ++i) {
      const char16_t c = rd_u16(rec + often_item::kName + 2 * i);
      if (c == 0) break;
      s += c;
    }
    return s;
  }
  uint32_t PlaceFlags(int32_t index) {
    uint8_t rec[kOftenUsedCallerSize] = {};
    tmq_ud_often_GetItem(index, rec);
    return rd_u32(rec + often_item::kFlags);
  }
};

TEST_F(FrequentPlaces, HomeSetThroughTheSearchSurvivesARestartAndIsDrivenTo) {
  OpenR3();
  EXPECT_EQ(Text("btnGoHome"), u"设置 家");
  EXPECT_EQ(Text("lblSiteName1"), u"点击设置");
  Click("btnGoHome");
  EXPECT_EQ(S().r3Place, 0);
  ChoosePlace(T().D);
  ASSERT_EQ(TopName(), "R3");
  EXPECT_EQ(PlaceName(0), u"终点");
  EXPECT_EQ(g.events.back(), std::make_pair(2, 2));
  // A restart: the store is read back from its file.
  tmq_ud_often_Release();
  tmq_ud_often_Setup(8);
  tmq_ud_often_Load();
  EXPECT_EQ(PlaceName(0), u"终点");
  EXPECT_EQ(PlaceFlags(0) & often_item::kUnset, 0u);
  BeforeDraw();
  EXPECT_EQ(Text("btnGoHome"), u"家");
  // Set: one press plans the route there from the vehicle.
  g.vx = T().S.x, g.vy = T().S.y;
  Click("btnGoHome");
  EXPECT_GT(tmq_hc_rp_GetRouteStatus(), 0);
  TmqPlanPoint d{};
  tmq_hc_rp_CopyDestination(&d);
  EXPECT_TRUE(SamePoint(d, T().D));
}

TEST_F(FrequentPlaces, ListEditsAPlaceAndRenameRefusesAnotherPlacesName) {
  ASSERT_EQ(tmq_hmi_StorePickedPlace(2, T().V1), 0);
  ASSERT_EQ(tmq_hmi_StorePickedPlace(3, T().V2), 0);
  ASSERT_NE(OpenEntry(kRpEntryR31), nullptr);
  Select(2);
  ASSERT_EQ(TopName(), "R32");
  EXPECT_EQ(S().currentPlace, 2);
  Click("btnReName");
  ASSERT_EQ(TopName(), "M9");
  EXPECT_EQ(Type(u"途经二"), 1) << "place 3 has that name";
  EXPECT_EQ(BoxText(), u"该名称已经存在,请重新输入!");
  tmq_ui_Back(m_);
  EXPECT_EQ(Type(u"公园"), 0);
  EXPECT_EQ(PlaceName(2), u"公园");
  tmq_ud_often_Release();
  tmq_ud_often_Setup(8);
  tmq_ud_often_Load();
  EXPECT_EQ(PlaceName(2), u"公园") << "the new name is in the file";
}

TEST_F(FrequentPlaces, DialogDeletesAPlaceAndCopiesOneToTheAddressBook) {
  ASSERT_EQ(tmq_hmi_StorePickedPlace(4, T().V1), 0);
  ASSERT_NE(OpenEntry(kRpEntryR31), nullptr);
  Select(4);
  ASSERT_EQ(TopName(), "R32");
  Click("btnAddrBook");
  EXPECT_EQ(g.booked, 1);
  EXPECT_EQ(g.events.back(), std::make_pair(4, 0));
  EXPECT_EQ(Text("lblBGTips"), u"T138");
  g.bookRefuses = 1;
  Click("btnAddrBook");
  EXPECT_EQ(Text("lblBGTips"), u"T139");
  Click("btnDelete");
  EXPECT_EQ(BoxText(), u"您确定要删除该常用地点吗?");
  Press(1);
  EXPECT_NE(PlaceFlags(4) & often_item::kUnset, 0u);
}

TEST_F(FrequentPlaces, APlaceWithZeroXIsUnsetForThePressButKeepsItsLabel) {
  ASSERT_EQ(tmq_hmi_StorePickedPlace(2, T().V1), 0);
  uint8_t rec[kOftenUsedCallerSize] = {};
  ASSERT_EQ(tmq_ud_often_GetItem(2, rec), 0);
  wr_i32(rec + often_item::kX, 0);
  ASSERT_EQ(tmq_ud_often_SetItem(2, rec), 0);
  OpenR3();
  EXPECT_EQ(Text("lblSiteName1"), u"途经一");
  Click("btnOffenUsed1");
  EXPECT_EQ(TopName(), "S1");
}

// ---- R0 ----

class RecordsPage : public SavedRoutes {
 protected:
  void OpenR0(int n) {
    SetEnds(T().S, T().D);
    for (int i = 0; i < n; ++i) {
      const char16_t name[] = {u'行', static_cast<char16_t>(u'0' + i), 0};
      SaveRoute(name, 1);
    }
    OpenR13();
    Click("btnDelete");
    ASSERT_EQ(TopName(), "R0");
  }
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> out;
    for (int i = 0; i < tmq_ud_rs_GetCount(); ++i) out.push_back(RouteName(i));
    return out;
  }
};

TEST_F(RecordsPage, AllRowsMarkedAreDeletedTogether) {
  OpenR0(3);
  EXPECT_EQ(Text("lblT_RouteScheme"), u"行程管理");
  EXPECT_FALSE(IsEnabled("btnDelete"));
  for (int i = 0; i < 3; ++i) Select(i);
  EXPECT_EQ(PictureOf(Named("btnSelectAll")), 52870u);
  EXPECT_TRUE(IsEnabled("btnDelete"));
  Click("btnDelete");
  Press(1);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 0);
  EXPECT_EQ(S().recordsCount, 0);
}

TEST_F(RecordsPage, MarkedRowsAreTheRowsAsTheyWere) {
  OpenR0(4);
  const std::vector<std::u16string> before = Names();
  Select(0);
  Select(2);
  EXPECT_EQ(PictureOf(Named("btnSelectAll")), 52860u);
  Click("btnDelete");
  Press(1);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{before[1], before[3]}));
}

TEST_F(RecordsPage, SelectAllMarksAndClearsEveryRow) {
  OpenR0(2);
  Click("btnSelectAll");
  EXPECT_EQ(S().marks[0], 1);
  EXPECT_EQ(S().marks[1], 1);
  EXPECT_TRUE(IsEnabled("btnDelete"));
  Click("btnSelectAll");
  EXPECT_EQ(S().marks[0], 0);
  EXPECT_FALSE(IsEnabled("btnDelete"));
}

TEST_F(RecordsPage, AnEmptyStoreDisablesSelectAll) {
  OpenR13();
  Click("btnDelete");
  ASSERT_EQ(TopName(), "R0");
  Activate();
  EXPECT_FALSE(IsEnabled("btnSelectAll"));
}

// A store of the records page that refuses to delete some entries, and one
// with more entries than the page has marks for.
struct StandInStore {
  std::vector<std::u16string> names;
  std::vector<std::u16string> refused;
  int finishes = 0;
  int32_t shown = -1;  // non-negative: the count the store claims
};
StandInStore g_store;

class RecordsOfOtherStores : public RoutePlanPages {
 protected:
  void SetUp() override {
    RoutePlanPages::SetUp();
    g_store = StandInStore{};
    TmqRecordsStore& r = tmq_hmi_RoutePlanPageServices().records[kRecordsTracks];
    r.count = [] { return g_store.shown >= 0 ? g_store.shown : static_cast<int32_t>(g_store.names.size()); };
    r.name = [](int32_t row, char16_t* out, int32_t capacity) {
      out[0] = 0;
      if (row < 0 || row >= static_cast<int32_t>(g_store.names.size())) return;
      const std::u16string& n = g_store.names[static_cast<size_t>(row)];
      size_t i = 0;
      for (; i + 1 < static_cast<size_t>(capacity) && i < n.size(); ++i) out[i] = n[i];
      out[i] = 0;
    };
    r.remove = [](int32_t row) {
      if (row < 0 || row >= static_cast<int32_t>(g_store.names.size())) return 22;
      const std::u16string n = g_store.names[static_cast<size_t>(row)];
      for (const std::u16string& k : g_store.refused)
        if (k == n) return 5;
      g_store.names.erase(g_store.names.begin() + row);
      return 0;
    };
    r.finish = [] { ++g_store.finishes; };
  }
  void OpenR0() {
    S().recordsKind = kRecordsTracks;
    ASSERT_NE(OpenEntry(kRpEntryR0), nullptr);
    EXPECT_EQ(Text("lblT_RouteScheme"), u"轨迹管理");
  }
};

TEST_F(RecordsOfOtherStores, ARefusedDeleteKeepsItsRowAndTheLaterMarksStayOnTheirEntries) {
  g_store.names = {u"a", u"b", u"c", u"d"};
  g_store.refused = {u"b"};
  OpenR0();
  Select(1);
  Select(3);
  Click("btnDelete");
  Press(1);
  EXPECT_EQ(g_store.names, (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(S().recordsCount, 3);
  EXPECT_EQ(g_store.finishes, 1);
}

TEST_F(RecordsOfOtherStores, MoreEntriesThanMarksLeaveTheSelectAllFlagItsOwnByte) {
  g_store.shown = 600;
  OpenR0();
  EXPECT_EQ(S().recordsCount, kRpMarkRows);
  Click("btnSelectAll");
  EXPECT_EQ(S().marks[kRpMarkRows - 1], 1);
  EXPECT_EQ(S().marks[kRpMarks - 1], 1) << "the flag, set because every row is marked";
  Click("btnSelectAll");
  EXPECT_EQ(S().marks[kRpMarks - 1], 0);
  EXPECT_EQ(S().marks[0], 0);
}

// ---- R and R2 ----

TEST_F(RoutePlanPages, RouteMenuEnablesByTheRouteAndCancelsNavigation) {
  ASSERT_NE(OpenEntry(kRpEntryR), nullptr);
  EXPECT_FALSE(IsEnabled("btnRoadInfos"));
  EXPECT_FALSE(IsEnabled("btnGoBack"));
  EXPECT_FALSE(Shown("btnHearRoad")) << "without the traffic feature";
  tmq_ui_Back(m_);
  SetEnds(T().S, T().D);
  ASSERT_GT(PlanNow(), 0);
  ASSERT_NE(OpenEntry(kRpEntryR), nullptr);
  EXPECT_TRUE(IsEnabled("btnRoadInfos"));
  EXPECT_TRUE(IsEnabled("btnCancelNavi"));
  EXPECT_TRUE(IsEnabled("btnGoBack"));
  Click("btnRoutePlan");
  EXPECT_EQ(TopName(), "R1");
  EXPECT_EQ(g.transitions.back(), 1);
  tmq_ui_Back(m_);
  Activate();
  Click("btnCancelNavi");
  EXPECT_EQ(TopName(), "A1");
  EXPECT_EQ(tmq_hc_rp_GetRouteStatus(), 0);
  TmqPlanPoint d{};
  tmq_hc_rp_CopyDestination(&d);
  EXPECT_EQ(d.x, 0) << "the plan is cleared";
}

// Maneuvers of a route as the route detail reads them: kind, road class,
// passed, metres, name.
struct StandInManeuver {
  int32_t kind, roadClass;
  bool passed;
  int32_t metres;
  std::u16string name;
};
std::vector<StandInManeuver> g_maneuvers;

class RouteDetail : public RoutePlanPages {
 protected:
  void SetUp() override {
    RoutePlanPages::SetUp();
    g_maneuvers.clear();
    TmqRoutePlanPageServices& p = tmq_hmi_RoutePlanPageServices();
    p.maneuverCount = [] { return static_cast<int32_t>(g_maneuvers.size()); };
    p.maneuver = [](int32_t i, TmqRpManeuver* out) {
      if (i < 0 || i >= static_cast<int32_t>(g_maneuvers.size())) return 22;
      const StandInManeuver& m = g_maneuvers[static_cast<size_t>(i)];
      *out = TmqRpManeuver{};
      out->metres = m.metres;
      out->flags = static_cast<uint32_t>(m.kind) | static_cast<uint32_t>(m.roadClass) << 6 | (m.passed ? 1u << 28 : 0);
      for (size_t k = 0; k < m.name.size() && k < 31; ++k) out->name[k] = m.name[k];
      return 0;
    };
    p.remaining = [](int32_t, int32_t* metres, int32_t* seconds) {
      *metres = 100400;
      *seconds = 3660;
      return 0;
    };
  }
  std::u16string Row(int32_t r) {
    TmqUiHandle item = LayerNamed("layManeuverRow");
    EXPECT_NE(item, nullptr);
    tmq_hmi_R2_FillRow(r, item);
    return TextOf(tmq_ui_FindChildByName(item, "lblListOn"));
  }
  bool AvoidShown(int32_t r) {
    TmqUiHandle item = LayerNamed("layManeuverRow");
    tmq_hmi_R2_FillRow(r, item);
    return Visible(tmq_ui_FindChildByName(item, "btnAovid"));
  }
};

TEST_F(RouteDetail, RowsShowDistancesNamesAndTheFirstUpcomingManeuver) {
  g_maneuvers = {{2, 0, true, 0, u"北路"},      {3, 1, true, 1500, u"东路"}, {4, 0, false, 250, u""},
                 {3, 0, false, 120000, u"南路"}, {0, 0, false, 80, u"终点"}};
  SetEnds(T().S, T().D);
  ASSERT_GT(PlanNow(), 0);
  ASSERT_NE(OpenEntry(kRpEntryR2), nullptr);
  EXPECT_EQ(S().firstUpcoming, 2);
  EXPECT_EQ(Text("lblDistance"), u"100.4km");
  EXPECT_EQ(Text("lblTime"), u"1小时1分");
  EXPECT_EQ(Text("lblDestName"), u"终点");
  EXPECT_EQ(Row(0), u"北路") << "row 0 shows no distance";
  EXPECT_EQ(Row(1), u"1.5km 东路辅道");
  EXPECT_EQ(Row(2), u"250m 岔路口");
  EXPECT_EQ(Row(3), u"120km 南路");
  EXPECT_FALSE(AvoidShown(1)) << "passed";
  EXPECT_FALSE(AvoidShown(2)) << "the next maneuver itself";
  EXPECT_TRUE(AvoidShown(3));
  EXPECT_FALSE(AvoidShown(4)) << "kind 0";
  // No route any more: the page goes home when it is on top again.
  tmq_hc_rp_DiscardRoute();
  Activate();
  EXPECT_EQ(TopName(), "A1");
}

// The list's own rows (copies of the row layer inside state buttons) show the
// maneuvers, and a touch released on a page arrow pages them.
TEST_F(RouteDetail, ListRowsShowTheManeuversAndPageByTheirArrows) {
  for (int i = 0; i < 15; ++i) {
    const std::string name = "Road " + std::to_string(i);
    g_maneuvers.push_back({3, 0, false, 100 + i, std::u16string(name.begin(), name.end())});
  }
  SetEnds(T().S, T().D);
  ASSERT_GT(PlanNow(), 0);
  ASSERT_NE(OpenEntry(kRpEntryR2), nullptr);
  TmqUiHandle l = ById(kRpListId);
  ASSERT_NE(l, nullptr);
  const auto* box = static_cast<const TmqListBox*>(tmq_ui_Ops(l)->item.instance);
  ASSERT_NE(box, nullptr);
  ASSERT_GE(box->rowCount, 5);
  TmqUiHandle view = reinterpret_cast<TmqListBoxOps*>(l)->GetItemView(l);
  auto* vops = reinterpret_cast<TmqItemViewOps*>(view);
  const auto row_text = [&](int position) {
    tmq_ui_ListRefreshRows(l);
    TmqUiHandle row = box->rows[position];
    TmqUiHandle content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
    return content != nullptr ? TextOf(tmq_ui_FindChildByName(content, "lblListOn")) : u"<no content>";
  };
  const auto release_on = [&](TmqUiHandle button) {
    TmqUiRect r{};
    tmq_ui_Ops(button)->item.GetBounds(button, &r);
    TmqUiEvent e{};
    e.kind = TMQ_UI_EV_TOUCH;
    e.state = TMQ_UI_TOUCH_RELEASE;
    e.x = static_cast<int16_t>(r.x + r.width / 2);
    e.y = static_cast<int16_t>(r.y + r.height / 2);
    return TopDescriptor().OnInput(Top(), &e);
  };
  EXPECT_EQ(row_text(0), u"Road 0");
  EXPECT_EQ(row_text(1), u"101m Road 1");
  TmqUiHandle down = vops->GetPageDownButton(view), up = vops->GetPageUpButton(view);
  ASSERT_NE(down, nullptr);
  ASSERT_NE(up, nullptr);
  struct Step {
    TmqUiHandle arrow;
    int32_t answer, first;
    const char16_t* top;
  };
  const Step steps[] = {{up, 0, 0, u"Road 0"},           // nothing before the first page
                        {down, 1, 5, u"105m Road 5"},    // the second page
                        {down, 1, 10, u"110m Road 10"},  // the last
                        {down, 0, 10, u"110m Road 10"},  // nothing after it
                        {up, 1, 5, u"105m Road 5"},
                        {up, 1, 0, u"Road 0"}};
  for (const Step& k : steps) {
    EXPECT_EQ(release_on(k.arrow), k.answer) << k.first;
    EXPECT_EQ(vops->GetFirstIndex(view), k.first);
    EXPECT_EQ(row_text(0), k.top) << k.first;
  }
}

TEST_F(RouteDetail, FirstUpcomingIsZeroWhenTheFirstIsNotPassed) {
  g_maneuvers = {{2, 0, false, 0, u"a"}, {3, 0, false, 10, u"b"}};
  EXPECT_EQ(tmq_hmi_R2_FirstUpcoming(), 0);
  g_maneuvers = {{2, 0, true, 0, u"a"}, {3, 0, true, 10, u"b"}, {3, 0, true, 10, u"c"}, {3, 0, false, 10, u"d"}};
  EXPECT_EQ(tmq_hmi_R2_FirstUpcoming(), 3);
}

// ---- R2's figures ----

TEST(RouteDetailFigures, DistanceTimeAndTopRow) {
  EXPECT_EQ(tmq_hmi_R2_FormatDistance(1000), u"1000m");
  EXPECT_EQ(tmq_hmi_R2_FormatDistance(1001), u"1.0km");
  EXPECT_EQ(tmq_hmi_R2_FormatDistance(150000), u"150km");
  EXPECT_EQ(tmq_hmi_R2_FormatDistance(100400), u"100.4km");
  EXPECT_EQ(tmq_hmi_R2_FormatTime(30), u"1分钟");
  EXPECT_EQ(tmq_hmi_R2_FormatTime(3660), u"1小时1分");
  struct Case {
    int32_t c, v, b, top;
  };
  const Case cases[] = {{20, 5, 17, 15}, {20, 5, 12, 11}, {23, 5, 20, 19}, {23, 5, 21, 18}, {4, 5, 3, 0}, {20, 5, 0, 0}};
  for (const Case& k : cases) EXPECT_EQ(tmq_hmi_R2_TopRow(k.c, k.v, k.b), k.top) << k.c << " " << k.b;
}

// ---- layouts ----

TEST_F(RoutePlanPages, PackageHoldsEveryLayoutAndTheWidgetsThePagesBind) {
  struct Page {
    int entry;
    std::vector<const char*> widgets;
  };
  const Page pages[] = {
      {kRpEntryR1, {"btnReturn", "btnExit", "btnSave", "btnManager", "btnStartNavi", "btnStartedName",
                    "btnPassedName1", "btnPassedName2", "btnAvoided", "btnDestName", "btnClearPassed1",
                    "btnClearPassed2", "btnClearAvoided", "rbSuggestted", "rbHighwayPrior", "rbLeastToll",
                    "rbShortest", "lblStartedName", "lblPassedName1", "lblPassedName2", "lblAvoided", "lblDestName"}},
      {kRpEntryR, {"btnRoutePlan", "btnRoadInfos", "btnEmuDriving", "btnHearRoad", "btnCancelNavi", "btnGoBack",
                   "imgHearRoad", "imgPicture"}},
      {kRpEntryR2, {"btnSelectAll", "lstAddressBook", "lblDestName", "lblDistance", "lblTime"}},
      {kRpEntryR13, {"btnDelete", "lstDistricts", "lblTextHint"}},
      {kRpEntryR12, {"btnDelete", "btnLoad", "btnStartNavi", "btnReName"}},
      {kRpEntryR3, {"btnGoHome", "btnGoOffice", "btnOffenUsed1", "btnOffenUsed6", "btnSetup", "lblSiteName1",
                    "lblSiteName6"}},
      {kRpEntryR31, {"lstPOITypes"}},
      {kRpEntryR32, {"btnChangePos", "btnReName", "btnDelete", "btnAddrBook", "lblBGTips"}},
      {kRpEntryR0, {"btnDelete", "btnSelectAll", "lstAddressBook", "lblT_RouteScheme"}},
  };
  for (const Page& p : pages) {
    ASSERT_NE(OpenEntry(p.entry), nullptr) << p.entry;
    for (const char* w : p.widgets) EXPECT_NE(Named(w), nullptr) << p.entry << " " << w;
    while (TopName() != "A1") tmq_ui_Back(m_);
  }
  SetEnds(T().S, T().D);
  AppendVia(T().V1);
  tmq_hmi_RunState().pendingVia = T().V2;
  ASSERT_NE(OpenEntry(kRpEntryR4), nullptr);
  for (const char* w : {"btnThroughToName1", "btnThroughToName2", "btnThroughToName3", "lblName1", "lblName2",
                        "lblName3", "imgBGThroughTo"})
    EXPECT_NE(Named(w), nullptr) << w;
}

}  // namespace
}  // namespace planpages
#endif
