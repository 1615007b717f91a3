// The nearby pages: the result tip's showing, hiding and timer; the category
// page's range line, category buttons and its way to the range page and
// back; the range page's buttons, check box and press feedback; the type
// list page's class paging, its type search by the range and its list; and
// the layouts holding every widget the pages bind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "hmi/params/param_files.h"
#include "nearby_pages_fixture.h"
#include "poi/module/poi_module.h"

#ifdef NAVI_HAVE_MAPC
#include "dal/data_path/work_area_setup.h"
#include "mapc/dataset_writer.h"
#include "mapc/synth_town.h"
#include "poi/poi_index.h"
#include "poi/search_engine.h"
#endif

namespace nearbytest {
namespace {

const char* B3Layout() { return "B3.lay"; }
const char* NLayout() { return "N.lay"; }

TmqUiEvent Event(uint16_t kind, uint16_t state, int16_t x = 0, int16_t y = 0) {
  TmqUiEvent e{};
  e.kind = kind;
  e.state = state;
  e.x = x;
  e.y = y;
  return e;
}

// ---- the result tip ----

class ResultTip : public NearbyPages {
 protected:
  void HideTip() { shared_ui::Show(Named("lblBGTips"), false); }
  void ShowTip(const char16_t* text) {
    tmq_hmi_SetResultTipText(text);
    tmq_hmi_ToggleResultTip(nullptr, 1);
  }
};

TEST_F(ResultTip, ShownByThePageAndHiddenByThePressOrAfterTwoSeconds) {
  OpenBare(B3Layout);
  HideTip();  // the page's own start-up hides it
  ShowTip(u"已添加到地址簿");
  EXPECT_TRUE(Shown("lblBGTips"));
  EXPECT_EQ(Text("lblBGTips"), u"已添加到地址簿");
  Elapse(1900);
  EXPECT_TRUE(Shown("lblBGTips"));
  Elapse(200);
  EXPECT_FALSE(Shown("lblBGTips"));

  // A pen press or a key press hides it at once.
  for (uint16_t kind : {TMQ_EV_POINTER, TMQ_EV_KEY}) {
    SCOPED_TRACE(kind);
    ShowTip(u"x");
    const TmqUiEvent press = Event(kind, TMQ_EV_PRESS, 700, 400);
    tmq_hmi_ToggleResultTip(&press, 0);
    EXPECT_FALSE(Shown("lblBGTips"));
  }
}

TEST_F(ResultTip, ShowingAgainOrANonPressEventStartsTheTwoSecondsAnew) {
  OpenBare(B3Layout);
  HideTip();  // the page's own start-up hides it
  ShowTip(u"a");
  Elapse(1500);
  ShowTip(u"b");  // one timer: the first one's end does not hide the second tip
  Elapse(1000);
  EXPECT_TRUE(Shown("lblBGTips"));
  const TmqUiEvent release = Event(TMQ_EV_POINTER, TMQ_EV_RELEASE);
  tmq_hmi_ToggleResultTip(&release, 0);
  Elapse(1900);
  EXPECT_TRUE(Shown("lblBGTips"));
  Elapse(200);
  EXPECT_FALSE(Shown("lblBGTips"));
}

TEST_F(ResultTip, NothingHappensOnOtherPagesOrBeforeTheStartUpEnds) {
  OpenBare(B3Layout);
  HideTip();  // the page's own start-up hides it
  EXPECT_TRUE(tmq_hmi_ResultTipPage());
  g.started = false;
  ShowTip(u"x");
  EXPECT_FALSE(Shown("lblBGTips"));
  EXPECT_NE(Text("lblBGTips"), u"x");
  g.started = true;
  ShowTip(u"y");
  // Page N is not one of the tip's pages: nothing shows there, and the tip
  // of B3 stays as it was while N is on top.
  OpenBare(NLayout);
  EXPECT_FALSE(tmq_hmi_ResultTipPage());
  ShowTip(u"z");
  Elapse(2100);
  tmq_ui_Back(m_);
  EXPECT_TRUE(Shown("lblBGTips"));
  EXPECT_EQ(Text("lblBGTips"), u"y");
}

TEST_F(ResultTip, TheMainWindowsPressReachesTheTipThroughItsHook) {
  tmq_hmi_JoinNearbyPages();
  InstallWorld();  // the test's pages and start-up state again
  auto hook = tmq_sys_StartupLinks()->toggleResultTip;
  ASSERT_NE(hook, nullptr);
  OpenBare(B3Layout);
  HideTip();  // the page's own start-up hides it
  ShowTip(u"x");
  const TmqUiEvent press = Event(TMQ_EV_KEY, TMQ_EV_PRESS);
  hook(&press);
  EXPECT_FALSE(Shown("lblBGTips"));
  hook(nullptr);  // no event: nothing to hide or show
  EXPECT_FALSE(Shown("lblBGTips"));
}

// ---- N ----

class CategoryPage : public NearbyPages {
 protected:
  void SetUp() override {
    NearbyPages::SetUp();
    const char16_t* names[] = {u"加油站", u"停车场", u"汽车维修", u"餐馆", u"娱乐",
                               u"酒店",   u"医院",   u"银行",     u"学校"};
    for (int i = 0; i < 9; ++i) g.all.push_back(Entry(1000 + i, names[i], 2, 1));
  }
};

TEST_F(CategoryPage, TheRangeLineSaysWhereTheSearchLooks) {
  struct Case {
    const char* what;
    int32_t segments;
    bool dest;
    uint8_t range, ask;
    int32_t browseMode;
    const char16_t* line;
    uint8_t rangeAfter;
    int saves;
  };
  const Case cases[] = {
      {"near the car", 0, false, 0, 1, 0, u"在车标附近搜索", 0, 0},
      {"near the cursor while browsing", 0, false, 0, 1, 2, u"在浏览标附近搜索", 0, 0},
      {"destination without one: reset, saved later", 0, false, 1, 1, 0, u"在车标附近搜索", 0, 0},
      {"destination without one: reset and saved", 0, false, 1, 0, 3, u"在浏览标附近搜索", 0, 1},
      {"destination", 0, true, 1, 1, 0, u"在目的地附近搜索", 1, 0},
      {"along the route, whatever the browse mode", 3, true, 2, 1, 2, u"沿导航路径搜索", 2, 0},
      {"a range byte past the known values", 3, true, 7, 1, 0, u"在车标附近搜索", 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.segments = c.segments;
    g.hasDest = c.dest;
    g.dest = TmqNearbyPlanPoint{5000, 6000, {u'家'}};
    g.browseMode = c.browseMode;
    g.saves = 0;
    settings_[hmi_settings::kByte3] = c.range;
    Ask() = c.ask;
    Open("N");
    EXPECT_EQ(Text("lblCityChoose"), c.line);
    EXPECT_EQ(Range(), c.rangeAfter);
    EXPECT_EQ(g.saves, c.saves);
    tmq_ui_Back(m_);
  }
}

TEST_F(CategoryPage, CategoryButtonsOpenTheResultsWithTheirIndex) {
  Open("N");
  EXPECT_EQ(g.tables, std::vector<int32_t>{2});
  // The four further buttons are named from entries 5 to 8.
  EXPECT_EQ(Text("lblSiteName1"), u"酒店");
  EXPECT_EQ(Text("lblSiteName4"), u"学校");
  struct Case {
    const char* button;
    int16_t index;
  };
  for (const Case& c : {Case{"btnGasStation", 0}, Case{"btnEntertainment", 4}, Case{"btnNearBy3", 7}}) {
    SCOPED_TRACE(c.button);
    TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
    h.nearbyCategoryIndex = -1;
    h.nearbyCategoryTable = 0;
    g.opened.clear();
    Click(c.button);
    EXPECT_EQ(g.opened, std::vector<std::string>{"B4"});
    EXPECT_EQ(h.nearbyCategoryIndex, c.index);
    EXPECT_EQ(h.nearbyCategoryTable, 1);
    EXPECT_EQ(TopName(), "B4.lay");
    tmq_ui_Back(m_);
  }
  // Leaving puts the first table back and saves the list part.
  g.tables.clear();
  Click("btnReturn");
  EXPECT_EQ(g.transitions.back(), 2);
  EXPECT_EQ(g.tables, std::vector<int32_t>{1});
  EXPECT_EQ(g.listSaves, 1);
}

TEST_F(CategoryPage, AnEntryThatCannotBeReadLeavesItsLabelEmpty) {
  g.all.resize(7);
  // A name that fills its whole field is cut before its last unit.
  for (char16_t& c : g.all[5].name) c = u'名';
  Open("N");
  EXPECT_EQ(Text("lblSiteName1"), std::u16string(kNearbyNameUnits - 1, u'名'));
  EXPECT_EQ(Text("lblSiteName2"), u"医院");
  EXPECT_EQ(Text("lblSiteName3"), u"");
  EXPECT_EQ(Text("lblSiteName4"), u"");
  EXPECT_EQ(tmq_hmi_N_OnCommand(nullptr), -1);
}

TEST_F(CategoryPage, TheRangeButtonLeadsToTheRangePageAndTheChoiceBack) {
  g.hasDest = true;
  g.dest = TmqNearbyPlanPoint{5000, 6000, {u'家'}};
  Open("N");
  EXPECT_EQ(Text("lblCityChoose"), u"在车标附近搜索");
  Click("btnChangeRange");
  ASSERT_EQ(TopName(), "N1.lay");
  // Opened from N: no check box, and the ask byte is back as it was.
  EXPECT_FALSE(Shown("cbNoPrompt"));
  EXPECT_EQ(Ask(), 1);
  Click("btnNearByDest");
  EXPECT_EQ(Range(), 1);
  EXPECT_EQ(g.dirtyMarks, 0);  // asked before every search: saved with the next save
  // N was on the stack: the page manager went back to it, which read the range again.
  ASSERT_EQ(TopName(), "N.lay");
  EXPECT_EQ(Text("lblCityChoose"), u"在目的地附近搜索");
  EXPECT_EQ(tmq_hmi_BrowseHandover().returnMarker, tmq_hmi_N1_Marker());
}

TEST_F(CategoryPage, TheFromNMarkIsAddedOnce) {
  Open("N");
  Ask() = 11;  // already marked
  Click("btnChangeRange");
  EXPECT_EQ(TopName(), "N1.lay");
  EXPECT_EQ(Ask(), 1);
}

// ---- N1 ----

TEST_F(NearbyPages, TheRangePageOffersOnlyTheRangesThatExist) {
  struct Case {
    const char* what;
    bool dest;
    TmqNearbyPlanPoint point;
    int32_t segments;
    bool destOn, routeOn;
  };
  const Case cases[] = {
      {"nothing planned", false, {}, 0, false, false},
      {"a destination without a name", true, {5000, 6000, {}}, 0, false, false},
      {"a destination off the map", true, {5000, 0, {u'家'}}, 0, false, false},
      {"a named destination and a route", true, {5000, 6000, {u'家'}}, 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.hasDest = c.dest;
    g.dest = c.point;
    g.segments = c.segments;
    Open("N1");
    EXPECT_EQ(IsEnabled("btnNearByDest"), c.destOn);
    EXPECT_EQ(IsEnabled("btnAlongRoute"), c.routeOn);
    EXPECT_TRUE(IsEnabled("btnNearByCar"));
    EXPECT_TRUE(Shown("cbNoPrompt"));
    tmq_ui_Back(m_);
  }
}

TEST_F(NearbyPages, TheCheckBoxSavesAtOnceOnlyWhenItStopsTheQuestion) {
  Open("N1");
  TmqUiHandle box = Named("cbNoPrompt");
  EXPECT_FALSE(Checked(box));
  Click("cbNoPrompt");
  EXPECT_EQ(Ask(), 0);
  EXPECT_TRUE(Checked(box));
  EXPECT_EQ(g.saves, 1);
  Click("cbNoPrompt");
  EXPECT_EQ(Ask(), 1);
  EXPECT_FALSE(Checked(box));
  EXPECT_EQ(g.saves, 1);
  // Without the question a chosen range is saved with the next deferred save.
  Click("cbNoPrompt");
  Click("btnNearByCar");
  EXPECT_EQ(g.dirtyMarks, 1);
  EXPECT_EQ(Range(), 0);
  // Opened from the map, N1 goes on to N.
  EXPECT_EQ(g.opened.back(), "N");
  EXPECT_EQ(TopName(), "N.lay");
}

TEST_F(NearbyPages, ThePressShowsOnTheRangeBackground) {
  g.segments = 1;
  Open("N1");
  TmqUiHandle back = Named("imgBGSelectRange");
  auto press_on = [&](const char* name, uint16_t kind = TMQ_EV_POINTER) {
    TmqUiRect r{};
    Named(name)->GetBounds(Named(name), &r);
    const TmqUiEvent e = Event(kind, TMQ_EV_PRESS, static_cast<int16_t>(r.x + r.width / 2),
                               static_cast<int16_t>(r.y + r.height / 2));
    EXPECT_EQ(tmq_hmi_N1_OnInput(Top(), &e), 0);
    return PictureOf(back);
  };
  EXPECT_EQ(press_on("btnAlongRoute"), 57000u);
  EXPECT_EQ(press_on("btnNearByCar"), 57010u);
  EXPECT_EQ(press_on("btnNearByDest"), 56980u);  // disabled without a destination
  EXPECT_EQ(press_on("btnNearByCar", TMQ_EV_KEY), 56980u);  // a key press has no point
  const TmqUiEvent release = Event(TMQ_EV_POINTER, TMQ_EV_RELEASE, 10, 10);
  shared_ui::SetPicture(back, 1);
  tmq_hmi_N1_OnInput(Top(), &release);
  EXPECT_EQ(PictureOf(back), 1u);
}

TEST_F(NearbyPages, TheCarPicturesFollowTheBrowseMode) {
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    g.browseMode = mode;
    Open("N1");
    EXPECT_EQ(PictureOf(Named("imgCarCursor")), mode == 1 ? 57030u : 57020u);
    if (mode == 1) {
      EXPECT_EQ(PictureOf(Named("btnNearByCar")), 57070u);
    }
    Click("btnReturn");
    EXPECT_EQ(g.transitions.back(), 8);
  }
}

// ---- N2 ----

class TypeList : public NearbyPages {
 protected:
  void SetUp() override {
    NearbyPages::SetUp();
    for (int i = 0; i < 13; ++i) g.classes.push_back(Entry(10000000 * (i + 1), (u"类" + std::u16string(1, u'A' + i)).c_str()));
    g.types = {Entry(1301, u"加油站", 2, 10000000), Entry(1302, u"停车场", 2, 10000000),
               Entry(1303, u"汽车维修", 2, 10000000)};
  }
  TmqUiHandle Row() { return LayerNamed("layTypeRow"); }
};

TEST_F(TypeList, ClassesComeSixAPageWithPaging) {
  Open("N2");
  EXPECT_EQ(tmq_hmi_NearbyPagesState().typedTextReset, 1);
  EXPECT_EQ(Text("btnPOIType1"), u"类A");
  EXPECT_FALSE(IsEnabled("btnPageUp"));
  EXPECT_TRUE(IsEnabled("btnPageDown"));
  Click("btnPageDown");
  EXPECT_EQ(Text("btnPOIType1"), u"类G");
  EXPECT_TRUE(IsEnabled("btnPageUp"));
  Click("btnPageDown");
  EXPECT_EQ(Text("btnPOIType1"), u"类M");
  EXPECT_TRUE(IsEnabled("btnPOIType1"));
  for (const char* b : {"btnPOIType2", "btnPOIType3", "btnPOIType4", "btnPOIType5", "btnPOIType6"}) {
    EXPECT_FALSE(IsEnabled(b)) << b;
    EXPECT_EQ(Text(b), u"") << b;
  }
  EXPECT_FALSE(IsEnabled("btnPageDown"));
  // Paging past the last page of classes, or an empty button, does nothing.
  Click("btnPageDown");
  EXPECT_EQ(tmq_hmi_NearbyPagesState().classPage, 2);
  g.searches.clear();
  Click("btnPOIType2");
  EXPECT_EQ(tmq_hmi_NearbyPagesState().chosenClass, 0);
  EXPECT_TRUE(g.searches.empty());
  Click("btnPageUp");
  EXPECT_EQ(tmq_hmi_NearbyPagesState().classPage, 1);
  // The highlight stays until a class is pressed; the third button of page 1 is class 8.
  g.searches.clear();
  Click("btnPOIType3");
  EXPECT_EQ(tmq_hmi_NearbyPagesState().chosenClass, 8);
  EXPECT_EQ(g.searches, std::vector<std::string>{"near:90000000:300,400:10000"});
  EXPECT_EQ(PictureOf(Named("btnPOIType3")), 63290u);
  EXPECT_EQ(PictureOf(Named("btnPOIType1")), 63280u);
}

TEST_F(TypeList, TheTypeSearchLooksWhereTheRangeSays) {
  g.hasDest = true;
  g.dest = TmqNearbyPlanPoint{5000, 6000, {u'家'}};
  struct Case {
    uint8_t range;
    std::string search;
  };
  for (const Case& c : {Case{0, "near:10000000:300,400:10000"}, Case{1, "near:10000000:5000,6000:10000"},
                        Case{2, "route:10000000:80:10000"}}) {
    SCOPED_TRACE(c.range);
    settings_[hmi_settings::kByte3] = c.range;
    g.searches.clear();
    Open("N2");
    EXPECT_EQ(g.searches, std::vector<std::string>{c.search});
    tmq_ui_Back(m_);
  }
  // Without the chosen class there is nothing to search.
  g.classes.clear();
  g.searches.clear();
  Open("N2");
  EXPECT_TRUE(g.searches.empty());
  EXPECT_EQ(tmq_hmi_N2_GetTypeCount(), 0);
}

TEST_F(TypeList, TheListShowsTheTypesAndOpensTheResults) {
  Open("N2");
  ASSERT_EQ(tmq_hmi_N2_GetTypeCount(), 3);
  tmq_hmi_N2_DrawTypeItem(1, Row());
  EXPECT_EQ(TextOf(tmq_ui_FindChildByName(Row(), "lblClassName")), u"停车场");
  // The icon is drawn by the class-icon handler from the type's code.
  TmqUiHandle icon = tmq_ui_FindChildByName(Row(), "imgPOI");
  EXPECT_EQ(PictureOf(icon), 1302u);
  g.drawnIcons.clear();
  tmq_ui_Ops(icon)->SetVisible(icon, 1);
  tmq_ui_Ops(icon)->Draw(icon);
  EXPECT_EQ(g.drawnIcons, std::vector<uint32_t>{1302u});
  // A row past the types read opens nothing.
  g.opened.clear();
  tmq_hmi_N2_OpenType(3);
  tmq_hmi_N2_OpenType(-1);
  EXPECT_TRUE(g.opened.empty());
  tmq_hmi_N2_OpenType(2);
  EXPECT_EQ(g.opened, std::vector<std::string>{"B4"});
  EXPECT_EQ(tmq_hmi_BrowseHandover().nearbyCategoryIndex, 2);
  EXPECT_EQ(tmq_hmi_BrowseHandover().nearbyCategoryTable, 0);
  EXPECT_EQ(tmq_hmi_NearbyPagesState().chosenTypeCode, 1303);
  // Back from B4 the search runs again and its type is chosen where it now is.
  g.types.erase(g.types.begin());
  tmq_ui_Back(m_);
  ASSERT_EQ(TopName(), "N2");  // named after its layout when opened from N
  EXPECT_EQ(tmq_hmi_N2_GetTypeCount(), 2);
  TmqUiHandle list = Named("lstPOITypes");
  EXPECT_EQ(reinterpret_cast<TmqListBoxOps*>(list)->GetCurrentIndex(list), 1);
  Click("btnExit");
  EXPECT_EQ(g.transitions.back(), 3);
  EXPECT_EQ(g.homes, 1);
  // Leaving puts the first table back.
  g.tables.clear();
  Click("btnReturn");
  EXPECT_EQ(g.transitions.back(), 2);
  EXPECT_EQ(g.tables, std::vector<int32_t>{1});
}

TEST_F(TypeList, AFailedSearchLeavesAnEmptyList) {
  g.typeResult = -3;
  Open("N2");
  EXPECT_EQ(tmq_hmi_NearbyPagesState().typesFound, -3);
  EXPECT_EQ(tmq_hmi_N2_GetTypeCount(), 0);
  g.opened.clear();
  tmq_hmi_N2_OpenType(0);
  EXPECT_TRUE(g.opened.empty());
}

// ---- the layouts ----

TEST_F(NearbyPages, EachLayoutHoldsWhatItsPageBinds) {
  struct Case {
    const char* page;
    std::vector<const char*> widgets;
  };
  const Case cases[] = {
      {"N",
       {"btnReturn", "btnExit", "btnGasStation", "btnParkingLots", "btnAutoRepair", "btnRestaurant",
        "btnEntertainment", "btnNearBy1", "btnNearBy2", "btnNearBy3", "btnNearBy4", "btnWhole", "btnChangeRange",
        "lblCityChoose", "lblSiteName1", "lblSiteName2", "lblSiteName3", "lblSiteName4"}},
      {"N1",
       {"btnReturn", "btnExit", "btnNearByDest", "btnAlongRoute", "btnNearByCar", "cbNoPrompt", "imgBGSelectRange",
        "imgCarCursor"}},
      {"N2",
       {"btnReturn", "btnExit", "btnPOIType1", "btnPOIType2", "btnPOIType3", "btnPOIType4", "btnPOIType5",
        "btnPOIType6", "btnPageUp", "btnPageDown", "lstPOITypes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Open(c.page);
    for (const char* w : c.widgets) EXPECT_NE(Named(w), nullptr) << w;
    tmq_ui_Back(m_);
  }
  Open("N2");
  ASSERT_NE(LayerNamed("layTypeRow"), nullptr);
  EXPECT_NE(tmq_ui_FindChildByName(LayerNamed("layTypeRow"), "lblClassName"), nullptr);
  EXPECT_NE(tmq_ui_FindChildByName(LayerNamed("layTypeRow"), "imgPOI"), nullptr);
  EXPECT_EQ(Named("lstPOITypes")->GetUserValue(Named("lstPOITypes")), 2012276u);
}

// ---- on a compiled town with the POI module ----

#ifdef NAVI_HAVE_MAPC
// The synthetic town compiled once, with its POIs for the expected answers.
struct CompiledTown {
  std::string dir;
  mapc::MapModel model;
  bool ok = false;
  CompiledTown() {
    dir = (std::filesystem::temp_directory_path() / ("nearby_town_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    model = mapc::make_synthetic_town(1);
    mapc::WriteOptions opt;
    opt.version = model.version;
    mapc::CompileStats stats;
    std::string err;
    ok = mapc::compile_model(model, dir, opt, stats, err);
    EXPECT_TRUE(ok) << err;
  }
  ~CompiledTown() { std::filesystem::remove_all(dir); }
  std::vector<const mapc::Poi*> of_class(int cls) const {
    std::vector<const mapc::Poi*> out;
    for (const mapc::Poi& p : model.pois)
      if (p.poi_class == cls) out.push_back(&p);
    return out;
  }
};

TmqDistrictInfo ListEntry(int32_t code, const char16_t* name, int16_t level, int32_t parent) {
  TmqDistrictInfo d{};
  d.code = code;
  d.level = level;
  d.parent = parent;
  int n = 0;
  for (; name[n] != 0; ++n) d.text[n] = name[n];
  d.name_size = static_cast<int16_t>((n + 1) * 2);
  return d;
}

// The nearby pages over the real POI module: the category table of the
// town's classes as the module's current list, the results page's searches
// through the module, the map and the route of the test.
class NearbyOnTown : public NearbyPages {
 protected:
  static void SetUpTestSuite() { town_ = new CompiledTown(); }
  static void TearDownTestSuite() {
    delete town_;
    town_ = nullptr;
  }
  void SetUp() override {
    NearbyPages::SetUp();
    ASSERT_TRUE(town_->ok);
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + (48 << 20);
    mem_.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem_.get(), size, town_->dir.c_str(), nullptr, 0};
    ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);
    tmq_poi_EngineInit(town_->dir.c_str());
    tmq_poi_ResetDataSet();
    // Nine categories for page N, then the top-level classes for N2.
    list_ = {ListEntry(1301, u"加油站", 2, 13), ListEntry(1302, u"停车场", 2, 13), ListEntry(1303, u"汽车维修", 2, 13),
             ListEntry(1101, u"餐厅", 2, 11),   ListEntry(1201, u"超市", 2, 12),   ListEntry(1401, u"酒店", 2, 14),
             ListEntry(1501, u"医院", 2, 15),   ListEntry(1801, u"银行", 2, 18),   ListEntry(1601, u"学校", 2, 16),
             ListEntry(13, u"汽车服务", 1, 0),  ListEntry(11, u"餐饮", 1, 0)};
    ASSERT_EQ(tmq_poi_AddDistrictList(list_.data(), static_cast<int32_t>(list_.size()), nullptr), 0);
    // A second table, the nearby pages' own, where a test asks for one.
    second_ = SecondTable();
    if (!second_.empty()) {
      ASSERT_EQ(tmq_poi_AddDistrictList(second_.data(), static_cast<int32_t>(second_.size()), nullptr), 0);
    }
    ASSERT_EQ(tmq_poi_Init(), 0);
    tmq_hmi_JoinNearbyPages();
    EXPECT_NE(tmq_sys_StartupLinks()->toggleResultTip, nullptr);
    // The map, the route and the page moves are the test's; the category
    // tables and the type search stay the module's.
    const TmqNearbyPagesServices joined = tmq_hmi_NearbyPagesServices();
    InstallWorld();
    TmqNearbyPagesServices& s = tmq_hmi_NearbyPagesServices();
    s.categoryCount = joined.categoryCount;
    s.categoryEntry = joined.categoryEntry;
    s.searchTypesNear = joined.searchTypesNear;
    s.searchTypesAlongRoute = joined.searchTypesAlongRoute;
    s.classIcon = nullptr;
    TmqBrowseServices& b = tmq_hmi_BrowseServices();
    b.selectCategoryTable = nullptr;
    b.getCentre = [](int32_t, int32_t* p) {
      p[0] = g.centre[0], p[1] = g.centre[1];
      return 0;
    };
    b.routeDestination = [](int32_t* p) {
      p[0] = g.dest.x, p[1] = g.dest.y;
      return g.hasDest ? 0 : -1;
    };
    b.openPage = [](const char* name) { return OpenByName(name); };
    b.nearbyCount = [] { return tmq_poi_GetResultCount(kTmqPoiModeCategoryNear); };
    b.nearbyResult = [](int32_t i, int32_t flag, TmqPoiResult* out, int32_t* d, int32_t* dir, char16_t* area,
                        char16_t* road) {
      TmqPoiResultDetail detail{};
      if (tmq_poi_FetchCategoryResult(i, flag, out, &detail) != 0) return -1;
      *d = out->score;
      *dir = static_cast<int32_t>(detail.direction & 0xFF);
      std::memcpy(area, detail.district_name, sizeof detail.district_name);
      std::memcpy(road, detail.second_name, sizeof detail.second_name);
      return 0;
    };
    b.searchNearPoint = [](const TmqNearbyCategory* c, const char16_t* k, int32_t matcher, const int32_t* p,
                           int32_t radius, int32_t) {
      TmqPoiCategoryKey key{};
      if (c != nullptr) tmq_poi_MakeCategoryKey(&key, &c->code, 1);
      const TmqMapPoint at{p[0], p[1]};
      return tmq_poi_SearchCategory(c != nullptr ? &key : nullptr, k, matcher,
                                    c != nullptr ? kTmqPoiModeCategoryNear : kTmqPoiModeKeywordNear, &at, radius);
    };
    // Around the first gas station of the town.
    const mapc::Poi* station = town_->of_class(1301).front();
    g.centre[0] = static_cast<int32_t>(station->pos.x);
    g.centre[1] = static_cast<int32_t>(station->pos.y);
  }
  void TearDown() override {
    while (Top() != nullptr) tmq_ui_Back(m_);
    tmq_poi_Release();
    tmq_poi_CloseIndex();
    tmq_poi_CloseDistrictData();
    tmq_dal_district_close();
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
    NearbyPages::TearDown();
  }
  std::vector<TmqPoiResult> Results() {
    std::vector<TmqPoiResult> out;
    for (int32_t i = 0; i < tmq_hmi_B4_GetResultCount(); ++i) {
      TmqPoiResult r{};
      TmqPoiResultDetail d{};
      EXPECT_EQ(tmq_poi_FetchCategoryResult(i, 0, &r, &d), 0);
      out.push_back(r);
    }
    return out;
  }
  virtual std::vector<TmqDistrictInfo> SecondTable() const { return {}; }
  static CompiledTown* town_;
  std::unique_ptr<uint64_t[]> mem_;
  std::vector<TmqDistrictInfo> list_, second_;
};
CompiledTown* NearbyOnTown::town_ = nullptr;

// The first table current, as the start-up leaves it, and the nearby pages'
// table of three entries beside it.
class NearbyTwoTablesOnTown : public NearbyOnTown {
 protected:
  std::vector<TmqDistrictInfo> SecondTable() const override {
    return {ListEntry(11, u"餐饮", 1, 0), ListEntry(1101, u"餐厅", 2, 11), ListEntry(1301, u"加油站", 1, 0)};
  }
};

// The parameter file keeps the class order of the nearby pages' table (the
// POI module's access mode 2), whichever table is current; the current one
// stays current.
TEST_F(NearbyTwoTablesOnTown, TheParameterFileKeepsTheNearbyTablesOrder) {
  ASSERT_EQ(tmq_poi_CurrentListIndex(), 1);
  const TmqHmiParamServices& p = tmq_hmi_Params().services;
  ASSERT_NE(p.getPoiOrder, nullptr);
  ASSERT_NE(p.setPoiOrder, nullptr);
  EXPECT_EQ(p.getPoiOrder(nullptr, 0), static_cast<int32_t>(second_.size() * 4)) << "the nearby table's pairs";
  EXPECT_EQ(tmq_poi_CurrentListIndex(), 1);
  // An order of the nearby table's size is taken; one of the first table's is not.
  std::vector<uint8_t> order(second_.size() * 4);
  ASSERT_EQ(p.getPoiOrder(order.data(), static_cast<int32_t>(order.size())), static_cast<int32_t>(order.size()));
  EXPECT_EQ(p.setPoiOrder(order.data(), static_cast<int32_t>(order.size())), 0);
  EXPECT_EQ(tmq_poi_CurrentListIndex(), 1);
  ASSERT_EQ(tmq_poi_SelectDistrictList(2), 0);  // the type page's table current: it stays so
  EXPECT_EQ(p.getPoiOrder(nullptr, 0), static_cast<int32_t>(second_.size() * 4));
  EXPECT_EQ(tmq_poi_CurrentListIndex(), 2);
}

TEST_F(NearbyOnTown, ACategoryAroundTheCarFindsTheTownsPoisNearestFirstAndTheRangeDecides) {
  Open("N");
  EXPECT_EQ(Text("lblSiteName1"), u"酒店");
  Click("btnGasStation");
  ASSERT_EQ(TopName(), "B4.lay");
  const std::vector<TmqPoiResult> found = Results();
  const std::vector<const mapc::Poi*> stations = town_->of_class(1301);
  ASSERT_EQ(found.size(), stations.size());
  EXPECT_LE(found.front().score, 5);  // the station the car stands at
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].class_code, 1301u);
    if (i > 0) {
      EXPECT_LE(found[i - 1].score, found[i].score);
    }
  }
  EXPECT_EQ(Text("lblTitle"), u"加油站");
  EXPECT_FALSE(Shown("imgNoResults"));
  tmq_ui_Back(m_);

  // Near a destination far outside the town there is none.
  g.hasDest = true;
  g.dest = TmqNearbyPlanPoint{g.centre[0] + 1500000, g.centre[1], {u'远'}};
  Click("btnChangeRange");
  ASSERT_EQ(TopName(), "N1.lay");
  Click("btnNearByDest");
  ASSERT_EQ(TopName(), "N.lay");
  EXPECT_EQ(Text("lblCityChoose"), u"在目的地附近搜索");
  Click("btnGasStation");
  EXPECT_EQ(tmq_hmi_B4_GetResultCount(), 0);
  EXPECT_TRUE(Shown("imgNoResults"));
}

TEST_F(NearbyOnTown, TheTypeListShowsTheClassesTypesFoundNearbyAndSearchesOne) {
  Open("N");
  Click("btnWhole");
  ASSERT_EQ(TopName(), "N2");
  EXPECT_EQ(tmq_hmi_N2_ClassCount(), 2);
  EXPECT_EQ(Text("btnPOIType1"), u"汽车服务");
  EXPECT_EQ(Text("btnPOIType2"), u"餐饮");
  EXPECT_FALSE(IsEnabled("btnPOIType3"));
  // The town has gas stations and car parks, no car repair.
  ASSERT_EQ(tmq_hmi_N2_GetTypeCount(), 2);
  TmqUiHandle row = LayerNamed("layTypeRow");
  std::vector<std::u16string> names;
  int32_t parking = -1;
  for (int32_t i = 0; i < 2; ++i) {
    tmq_hmi_N2_DrawTypeItem(i, row);
    names.push_back(TextOf(tmq_ui_FindChildByName(row, "lblClassName")));
    if (names.back() == u"停车场") parking = i;
  }
  EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()), (std::set<std::u16string>{u"加油站", u"停车场"}));
  ASSERT_GE(parking, 0);
  tmq_hmi_N2_OpenType(parking);
  ASSERT_EQ(TopName(), "B4.lay");
  EXPECT_EQ(static_cast<size_t>(tmq_hmi_B4_GetResultCount()), town_->of_class(1302).size());
  for (const TmqPoiResult& r : Results()) EXPECT_EQ(r.class_code, 1302u);
  EXPECT_EQ(Text("lblTitle"), u"停车场");
  // The second class: restaurants only.
  tmq_ui_Back(m_);
  Click("btnPOIType2");
  ASSERT_EQ(tmq_hmi_N2_GetTypeCount(), 1);
  tmq_hmi_N2_DrawTypeItem(0, row);
  EXPECT_EQ(TextOf(tmq_ui_FindChildByName(row, "lblClassName")), u"餐厅");
}
#endif  // NAVI_HAVE_MAPC

}  // namespace
}  // namespace nearbytest
