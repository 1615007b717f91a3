// The route-plan pages' fixture: the device's own layouts of the pages over a
// bare map page, opened through their entries of the all-pages table, with
// the real route-planning module over a drawn town (a grid of three by three
// junctions), the route commands joined to it, and the route-scheme and
// often-used stores writing into a scratch folder.
//
//     a-----b-----c        the plan points lie halfway along links:
//     |     |     |        start S on a-d, destination D on c-f,
//     d-----e-----f        V1 on g-h and V2 on h-i
//     |     |     |
//     g-----h-----i
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "hmi/settings/settings_fields.h"
#include "rp/module/params_file.h"
#include "rp/module/plan_points.h"
#include "rp/module/route_kinds.h"
#include "rp_module_fixture.h"
#include "support/drawn_map.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/shared/shared_widgets.h"
#include "ui/shared_fixture.h"
#include "userdata/often/often_used.h"
#include "userdata/route/scheme_api.h"
#include "userdata/route/scheme_store.h"
#include "util/geodesy.h"

namespace planpages {

inline const char* const kPlanPages[] = {"R", "R0", "R1", "R2", "R3", "R31", "R32", "R4", "R41", "R12", "R13", "R14"};
// Pages the route-plan pages open that belong to other rooms: bare pages here.
inline const char* const kOtherPages[] = {"A1", "S1", "B7", "B04", "M9", "B6", "M8", "A5", "D02", "B02", "B01"};

inline std::string ReadLayout(const std::string& page) {
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + page + ".txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Package() {
  std::string p = "package\nsize 800 480\n";
  for (const char* page : {"D1", "D2", "D21", "D3"}) p += ReadLayout(page) + "\n";
  for (const char* page : kPlanPages) p += ReadLayout(page) + "\n";
  for (const char* page : kOtherPages)
    p += std::string("layout ") + page + "\npage " + std::to_string(26000 + page[0] * 7 + page[1] * 3 + page[2]) + " " +
         page + " 800 480\nlayer 0 lay" + page + " 0 0 800 480\n";
  return p;
}

// The drawn town, compiled once for the test program.
struct Town {
  drawn::DrawnSet set;
  TmqPlanPoint S, D, V1, V2;
};
inline TmqPlanPoint Mid(const drawn::DrawnSet& s, char p, char q, const char16_t* name) {
  TmqPlanPoint out{};
  out.x = static_cast<int32_t>((s.at(p).x + s.at(q).x) / 2);
  out.y = static_cast<int32_t>((s.at(p).y + s.at(q).y) / 2);
  tmq_hmi_SetPlanPointName(&out, name, kPlanPointNameChars - 1);
  return out;
}
inline const Town& TheTown() {
  static const Town town = [] {
    drawn::Options o;
    o.metres_x = 20;
    o.metres_y = 40;
    Town t;
    t.set = drawn::DrawnMap(R"(
        a-----b-----c
        |     |     |
        d-----e-----f
        |     |     |
        g-----h-----i
    )",
                            R"(
        | nodes | name       | class     |
        | abc   | North Road | secondary |
        | def   | Mid Road   | secondary |
        | ghi   | South Road | secondary |
        | adg   | West Road  | secondary |
        | beh   | Centre Way | secondary |
        | cfi   | East Road  | secondary |
    )",
                            o)
                .compile(std::filesystem::temp_directory_path().string() + "/route_plan_pages_town_" +
                         std::to_string(::getpid()));
    // The compiled town goes when the test program ends.
    static std::string folder;
    folder = t.set.dir;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
    t.S = Mid(t.set, 'a', 'd', u"起点");
    t.D = Mid(t.set, 'c', 'f', u"终点");
    t.V1 = Mid(t.set, 'g', 'h', u"途经一");
    t.V2 = Mid(t.set, 'h', 'i', u"途经二");
    return t;
  }();
  return town;
}

struct World {
  int32_t vx = 0, vy = 0;
  int32_t fixValid = 0;
  double distance = -1;  // >= 0: the distance service answers this
  std::vector<std::string> opened;
  std::vector<int32_t> transitions;
  std::vector<std::pair<int32_t, int32_t>> events;
  std::vector<uint32_t> settingsSaved;
  int32_t booked = 0, bookRefuses = 0;
};
inline World g;
inline TmqPageTable g_table;

inline int32_t OpenByName(const char* name) {
  g.opened.push_back(name);
  const std::string layout = std::string(name) + ".lay";
  for (int n = 0; n < TMQ_UI_PAGE_ENTRIES; ++n) {
    TmqPageEntry* e = tmq_ui_PageEntry(&g_table, n);
    if (e->GetPageName == nullptr || layout != e->GetPageName()) continue;
    TmqPageDescriptor d{};
    tmq_ui_PageEntryDescriptor(e, &d);
    d.GetPageName = nullptr;
    return tmq_ui_OpenPage(tmq_ui_GetPageManager(), &d) != nullptr ? 1 : 0;
  }
  // Pages without an entry of the table: a bare page of that layout.
  static std::string bare;
  bare = layout;
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return bare.c_str(); };
  return tmq_ui_OpenPage(tmq_ui_GetPageManager(), &d) != nullptr ? 1 : 0;
}

class RoutePlanPages : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    g = World{};
    town_ = &TheTown();
    ASSERT_FALSE(town_->set.dir.empty());
    // The stores' folder: a short scratch folder (the core keeps 128 characters).
    char pattern[] = "/tmp/rpp-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    ASSERT_LT(scratch_.size(), sizeof state_->userDataFolder);
    std::snprintf(state_->userDataFolder, sizeof state_->userDataFolder, "%s", scratch_.c_str());
    engine_ = std::make_unique<engine_test::Engine>(town_->set.dir, 16 << 20);
    // The HMI's creation parameters: two via points, one avoid point.
    module_ = std::make_unique<rp_module_test::ModuleState>(2, 1);
    module_->state.paramsPath = scratch_ + "/" + kRpParamsFileName;
    module_->state.dataSetName = "DRAWN";
    tmq_hmi_ResetParams();
    tmq_hmi_Params().settings[hmi_settings::kRoutePreference] = 1;
    tmq_hmi_ResetRouteServices();
    tmq_hmi_JoinRouteModules();
    TmqHmiRouteServices& r = tmq_hmi_RouteServices();
    r.getCenter = [](int, int32_t* x, int32_t* y) {
      *x = g.vx;
      *y = g.vy;
      return 0;
    };
    r.setCenter = [](int, int32_t x, int32_t y) {
      g.vx = x;
      g.vy = y;
      return 0;
    };
    r.describe = [](int32_t, int32_t, int32_t, char16_t* name, int units) {
      const std::u16string here = u"当前位置";
      int n = 0;
      for (; n + 1 < units && n < static_cast<int>(here.size()); ++n) name[n] = here[static_cast<size_t>(n)];
      name[n] = 0;
      return n;
    };
    r.broadcast = nullptr;
    r.matchClass = nullptr;
    r.avoidedRoadCount = nullptr;
    r.currentPageName = nullptr;
    r.home = nullptr;
    r.redraw = nullptr;
    r.openPage = nullptr;
    r.voicePlay = nullptr;
    r.speak = nullptr;
    tmq_ud_rs_Setup(16);
    tmq_ud_rs_Load();
    tmq_ud_often_Setup(8);
    tmq_ud_often_Load();

    tmq_hmi_ResetSysPages();
    tmq_hmi_ResetRoutePlanPages();
    LoadPackage(Package());
    Install();
    tmq_hmi_JoinSystemPageHandlers();
    tmq_hmi_JoinRoutePlanPageHandlers();
    g_table = TmqPageTable{};
    tmq_ui_FillPageTableA(&g_table);
    TmqSysPagesServices& s = tmq_hmi_SysPagesServices();
    s.openPage = OpenByName;
    s.setTransition = [](int32_t k) { g.transitions.push_back(k); };
    s.loadString = [](int32_t n) -> const char16_t* {
      static std::u16string texts[200];
      if (n < 0 || n >= 200 || n == 75) return u"";  // text 75 is missing from the resource
      texts[n] = u"T" + Digits(n);
      return texts[n].c_str();
    };
    TmqRoutePlanPageServices& p = tmq_hmi_RoutePlanPageServices();
    p.fixValid = [] { return g.fixValid; };
    p.distance = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      return g.distance >= 0 ? g.distance : tmq_geo_MapDistance(x1, y1, x2, y2);
    };
    p.eventHook = [](int32_t e, int32_t v) {
      g.events.push_back({e, v});
      return 0;
    };
    p.saveSettings = [](uint32_t part) { g.settingsSaved.push_back(part); };
    p.addToAddressBook = [](int32_t, int32_t, const char16_t*) { return g.bookRefuses != 0 ? 1 : (++g.booked, 0); };
    ASSERT_TRUE(OpenByName("A1"));
    g.opened.clear();
  }
  void TearDown() override {
    for (int n : {kRpEntryR, kRpEntryR0, kRpEntryR1, kRpEntryR13, kRpEntryR12, kRpEntryR2, kRpEntryR3, kRpEntryR31,
                  kRpEntryR32, kRpEntryR4, kRpEntryR41})
      tmq_ui_SetPageHandlers(n, nullptr);
    for (int n : {kSysEntryD1, kSysEntryD2, kSysEntryD21, kSysEntryD3}) tmq_ui_SetPageHandlers(n, nullptr);
    tmq_hmi_ResetRoutePlanPages();
    tmq_hmi_ResetSysPages();
    tmq_ud_often_Release();
    tmq_ud_rs_Release();
    tmq_hmi_ResetRouteServices();
    tmq_hmi_ResetParams();
    module_.reset();
    engine_.reset();
    SharedFixture::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
  }
  static std::u16string Digits(int n) {
    std::u16string s;
    for (char c : std::to_string(n)) s += static_cast<char16_t>(c);
    return s;
  }

  TmqRoutePlanPagesState& S() { return tmq_hmi_RoutePlanPagesState(); }
  TmqPlanPoint* Record() { return tmq_hmi_RoutePlan().points; }
  const Town& T() { return *town_; }

  // ---- the route module ----
  static TmqMapPoint At(const TmqPlanPoint& p) { return TmqMapPoint{p.x, p.y}; }
  void SetEnds(const TmqPlanPoint& a, const TmqPlanPoint& b) {
    TmqMapPoint pa = At(a), pb = At(b);
    ASSERT_EQ(tmq_hc_rp_SetStart(&pa, a.name), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&pb, b.name), 0);
  }
  void AppendVia(const TmqPlanPoint& v) {
    TmqMapPoint p = At(v);
    ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&p, v.name), 0);
  }
  std::vector<TmqPlanPoint> Vias() {
    std::vector<TmqPlanPoint> out;
    for (int16_t i = 0; i < tmq_hc_rp_GetWaypointCount(); ++i) {
      TmqPlanPoint v{};
      tmq_hc_rp_CopyWaypoint(i, &v);
      out.push_back(v);
    }
    return out;
  }
  // The held route's length: the metres of its links (-1 without a route).
  int32_t RouteMetres() {
    const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
    if (tmq_hc_rp_GetRouteStatus() < 1 || store == nullptr) return -1;
    int32_t metres = 0;
    for (int16_t i = 0; i < store->linksUsed && i < static_cast<int16_t>(store->links.size()); ++i)
      metres += tmq_rp_LinkLength(store->links[static_cast<size_t>(i)]);
    return metres;
  }
  // Plans the module's points as they stand; the route's length or -1.
  int32_t PlanNow(uint32_t mode = 1) {
    const int32_t r = tmq_hc_rp_Plan(mode, 0);
    EXPECT_EQ(r, 0) << "planning";
    if (r != 0) return -1;
    return RouteMetres();
  }

  // ---- the pages ----
  TmqUiHandle OpenEntry(int entry) {
    TmqPageDescriptor d{};
    EXPECT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(&g_table, entry), &d), 0);
    d.GetPageName = nullptr;
    return tmq_ui_OpenPage(m_, &d);
  }
  int32_t Click(const char* name) {
    TmqUiHandle w = Named(name);
    EXPECT_NE(w, nullptr) << name;
    if (w == nullptr) return -1;
    TmqUiClickFn f = tmq_ui_Ops(w)->GetClickHandler(w);
    EXPECT_NE(f, nullptr) << name;
    return f != nullptr ? f(w) : -1;
  }
  TmqPageDescriptor TopDescriptor() {
    TmqPageDescriptor d{};
    tmq_ui_PageOps(Top())->GetDescriptor(Top(), &d);
    return d;
  }
  void Activate() {
    TmqPageDescriptor d = TopDescriptor();
    if (d.OnActivate != nullptr) d.OnActivate(Top());
  }
  void BeforeDraw() {
    TmqPageDescriptor d = TopDescriptor();
    if (d.OnBeforeDraw != nullptr) d.OnBeforeDraw(Top());
  }
  int32_t Select(int32_t index) {
    TmqUiHandle l = ById(kRpListId);
    EXPECT_NE(l, nullptr);
    if (l == nullptr) return -1;
    TmqListSelectFn f = reinterpret_cast<TmqListBoxOps*>(l)->GetSelectHandler(l);
    EXPECT_NE(f, nullptr);
    return f != nullptr ? f(l, nullptr, index) : -1;
  }
  std::u16string Text(const char* name) {
    TmqUiHandle w = Named(name);
    return w != nullptr ? TextOf(w) : u"<none>";
  }
  bool Shown(const char* name) { return Visible(Named(name)); }
  bool IsEnabled(const char* name) { return Enabled(Named(name)); }
  bool BoxShown() { return Visible(ById(TMQ_MBOX_PLAIN)) || Visible(ById(TMQ_MBOX_TIMED)); }
  std::u16string BoxText() {
    std::u16string all;
    for (const char* name : {"lblToolTip3", "lblToolTip4", "lblToolTip5", "lblToolTip", "lblToolTip1", "lblToolTip2"})
      if (TmqUiHandle l = Named(name)) all += TextOf(l);
    return all;
  }
  void Press(int32_t k) {
    TmqUiHandle d = ById(TMQ_MBOX_TIMED);
    if (d == nullptr || !Visible(d)) d = ById(TMQ_MBOX_PLAIN);
    ASSERT_NE(d, nullptr);
    TmqUiHandle b = reinterpret_cast<TmqDialogBoxOps*>(d)->GetButton(d, k);
    ASSERT_NE(b, nullptr);
    TmqUiClickFn f = tmq_ui_Ops(b)->GetClickHandler(b);
    ASSERT_NE(f, nullptr);
    f(b);
  }
  // The keyword search and the destination browse page handing back a place.
  void ChoosePlace(const TmqPlanPoint& p) {
    ASSERT_EQ(TopName(), "S1");
    ASSERT_NE(tmq_hmi_SearchHandover().pick, nullptr);
    tmq_hmi_SearchHandover().pick(0);
    ASSERT_EQ(TopName(), "B7");
    TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
    ASSERT_NE(h.chooser, nullptr);
    TmqPoiResult r{};
    r.x = p.x;
    r.y = p.y;
    for (int i = 0; i < 31 && p.name[i] != 0; ++i) r.name[i] = p.name[i];
    ASSERT_EQ(h.chooser(&r), 0);
    tmq_ui_BackToPage(m_, h.chooserReturnPage);
    Activate();
  }
  // The text-input page answering the request.
  int32_t Type(const char16_t* text) {
    const TmqTextInputRequest& q = tmq_hmi_SettingsPagesState().request;
    EXPECT_NE(q.onDone, nullptr);
    const int32_t kept = q.onDone != nullptr ? q.onDone(text, nullptr) : -1;
    if (kept == 0 && TopName() == "M9") tmq_ui_Back(m_);
    return kept;
  }

  // ---- the stores ----
  // A saved route made from the module's plan, with the mode and name.
  void SaveRoute(const char16_t* name, uint32_t mode) {
    TmqSchemePoint avoid[1], vias[5];
    TmqRouteScheme s{};
    s.list1 = avoid;
    s.list2 = vias;
    s.count1 = 1;
    s.count2 = 5;
    ASSERT_EQ(tmq_ud_rs_FromCurrentPlan(&s), 0);
    std::fill(std::begin(s.name), std::end(s.name), u'\0');
    for (int i = 0; i + 1 < kSchemeNameChars && name[i] != 0; ++i) s.name[i] = name[i];
    s.flags = mode;
    ASSERT_EQ(tmq_ud_rs_Add(&s), 0);
  }
  std::u16string RouteName(int32_t index) {
    TmqRouteScheme s{};
    if (tmq_ud_rs_Get(index, &s) != 0) return u"<none>";
    return s.name;
  }

  const Town* town_ = nullptr;
  std::string scratch_;
  std::unique_ptr<engine_test::Engine> engine_;
  std::unique_ptr<rp_module_test::ModuleState> module_;
};

}  // namespace planpages
