// The nearby pages on the device's layouts (data/ui/layouts N, N1, N2, with
// B4 and B3 beside them), opened through their all-pages table entries. The
// services record what the pages save, open and search; a category table
// and the types a search finds are the test's.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/startup/links.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/browse_pages/nearby_results_page.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/nearby_pages/nearby_pages.h"
#include "hmi/settings/settings_fields.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/shared/page_access.h"
#include "ui/shared_fixture.h"

namespace nearbytest {

// Runs the nearby pages against a scripted world instead of the real modules. Tests set inputs in
// the global g, the lambdas bound by InstallWorld answer from it, and what the pages do comes back
// as counters and lists in the same g. SetUp resets the pages, installs that world, joins the
// handlers and loads the layouts, so a test only has to fill g, open a page and click. ReadLayout
// gives an empty string for a file it cannot open.
inline std::string ReadLayout(const std::string& name) {
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/ui/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The entry starts zeroed and at most kNearbyNameUnits - 1 units are copied, so the name stays
// terminated even when it is cut.
inline TmqNearbyClassEntry Entry(int32_t code, const char16_t* name, int16_t level = 1, int32_t parent = 0) {
  TmqNearbyClassEntry e{};
  e.code = code;
  e.level = level;
  e.parent = parent;
  for (int i = 0; name[i] != 0 && i < kNearbyNameUnits - 1; ++i) e.name[i] = name[i];
  return e;
}

// The modules of the test.
struct World {
  int32_t segments = 0;
  TmqNearbyPlanPoint dest{};
  bool hasDest = false;
  int32_t browseMode = 0;
  int32_t centre[2] = {300, 400};
  int saves = 0, listSaves = 0, dirtyMarks = 0, homes = 0;
  std::vector<int32_t> transitions, tables;
  std::vector<std::string> opened;
  std::vector<TmqNearbyClassEntry> classes;  // the active table's top-level classes
  std::vector<TmqNearbyClassEntry> all;      // every entry of the active table
  std::vector<TmqNearbyClassEntry> types;    // what a type search finds
  int32_t typeResult = 0;                    // overrides the count a search answers when non-zero
  std::vector<std::string> searches;
  std::vector<uint32_t> drawnIcons;  // the codes the class-icon handler drew, in order
  bool started = true;
};
// Shared by all tests and replaced whole by InstallWorld, so values must be set after that call or
// they are lost.
inline World g;
inline TmqPageTable g_table;

// Opens a page by name with its entry of the all-pages table; a page on the
// stack is popped back to.
inline int32_t OpenByName(const char* name) {
  tmq_ui_FillPageTableA(&g_table);
  TmqPageDescriptor d{};
  // An unknown name answers 0, which Open turns into a test failure.
  if (!tmq_hmi_PageTableDescriptor(&g_table, name, &d)) return 0;
  // Without the name callback N2 goes by its layout, so TopName() is "N2" where the other pages
  // read "N.lay" or "N1.lay".
  if (std::string(name) == "N2") d.GetPageName = nullptr;
  return tmq_ui_OpenPage(tmq_ui_GetPageManager(), &d) != nullptr ? 1 : 0;
}

inline void InstallWorld() {
  g = World{};
  TmqNearbyPagesServices& s = tmq_hmi_NearbyPagesServices();
  s.openPage = [](const char* name) {
    // Recorded before the attempt, so a page that fails to open is listed too.
    g.opened.push_back(name);
    return OpenByName(name);
  };
  s.setTransition = [](int32_t kind) { g.transitions.push_back(kind); };
  s.goBack = [] { tmq_ui_Back(tmq_ui_GetPageManager()); };
  s.goHome = [] { ++g.homes; };
  s.saveSettings = [] { ++g.saves; };
  s.saveListParams = [] { ++g.listSaves; };
  s.markSettingsDirty = [] { ++g.dirtyMarks; };
  s.segmentCount = [] { return g.segments; };
  s.destination = [](TmqNearbyPlanPoint* out) {
    if (!g.hasDest) return -1;
    *out = g.dest;
    return 0;
  };
  s.browseMode = [] { return g.browseMode; };
  s.mapCentre = [](int32_t* p) {
    p[0] = g.centre[0], p[1] = g.centre[1];
    return 0;
  };
  s.selectCategoryTable = [](int32_t t) { g.tables.push_back(t); };
  s.categoryCount = [](int32_t kind) { return static_cast<int32_t>(kind == 1 ? g.classes.size() : g.all.size()); };
  s.categoryEntry = [](int32_t flag, int32_t kind, int32_t i, TmqNearbyClassEntry* out) {
    // A zero flag picks the found types whatever the kind; otherwise kind 1 means the top-level
    // classes and other kinds the full table.
    const std::vector<TmqNearbyClassEntry>& v = flag == 0 ? g.types : kind == 1 ? g.classes : g.all;
    // Out-of-range indexes fail without touching out: with seven entries in g.all, index 7 answers
    // -1 and page N leaves that label empty.
    if (i < 0 || i >= static_cast<int32_t>(v.size())) return -1;
    *out = v[static_cast<size_t>(i)];
    return 0;
  };
  s.searchTypesNear = [](int32_t code, const int32_t* p, int32_t r) {
    // One string holds the whole request, such as "near:90000000:300,400:10000" for class, point
    // and radius, so a test compares a single value.
    g.searches.push_back("near:" + std::to_string(code) + ":" + std::to_string(p[0]) + "," + std::to_string(p[1]) +
                         ":" + std::to_string(r));
    // A non-zero typeResult wins over the list size, so -3 plays a failed search even while
    // g.types has entries.
    return g.typeResult != 0 ? g.typeResult : static_cast<int32_t>(g.types.size());
  };
  s.searchTypesAlongRoute = [](int32_t code, int32_t w, int32_t len) {
    g.searches.push_back("route:" + std::to_string(code) + ":" + std::to_string(w) + ":" + std::to_string(len));
    return g.typeResult != 0 ? g.typeResult : static_cast<int32_t>(g.types.size());
  };
  s.classIcon = [](TmqUiHandle image) {
    TmqImageRef ref{};
    tmq_ui_Ops(image)->GetImageRef(image, &ref);
    // A 0 in the list marks an image whose reference was not of the kind that carries a class
    // code.
    g.drawnIcons.push_back(ref.flags == 2 ? ref.picture : 0);
    return int32_t{1};
  };
  s.startupComplete = [] { return g.started; };
}

class NearbyPages : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    tmq_hmi_ResetNearbyPages();
    tmq_hmi_ResetBrowsePages();
    tmq_hmi_SetPageTransition(kHmiTransitionNone);
    // A test that calls tmq_hmi_JoinNearbyPages later has to install the world again, because that
    // join binds the services anew.
    InstallWorld();
    tmq_hmi_JoinNearbyPageHandlers();
    tmq_hmi_JoinNearbyResultsPage();
    std::string description = ReadLayout("NaviLayer.txt");
    for (const char* page : {"N", "N1", "N2", "B4", "B3"}) description += ReadLayout(std::string("layouts/") + page + ".txt");
    LoadPackage(description);
    Install();
    // Tests begin with the question asked before each search, so cbNoPrompt starts unchecked.
    settings_[hmi_settings::kAskSearchRange] = 1;
  }
  void TearDown() override {
    // Handlers are registered globally and would outlive the test. The int casts give the list one
    // element type.
    for (int entry : {int{kNearbyEntryN}, int{kNearbyEntryN1}, int{kNearbyEntryN2}, TMQ_B4_PAGE_ENTRY})
      tmq_ui_SetPageHandlers(entry, nullptr);
    tmq_hmi_ResetNearbyPages();
    tmq_hmi_ResetBrowsePages();
    tmq_sys_StartupLinks()->toggleResultTip = nullptr;  // a joined test set it
    SharedFixture::TearDown();
  }
  // A failed ASSERT leaves only this helper; the test itself runs on.
  void Open(const char* name) { ASSERT_EQ(OpenByName(name), 1) << name; }
  // A page with its layout only (no handlers), for the pages outside this room.
  void OpenBare(const char* (*layout)()) {
    TmqPageDescriptor d{};
    d.GetLayoutName = layout;
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
  }
  // Calls the top page's OnCommand directly, without input routing or an enabled check. A disabled
  // button therefore still reaches its handler, which is how tests prove that paging past the end
  // does nothing.
  int32_t Click(const char* name) {
    TmqUiHandle w = Named(name);
    EXPECT_NE(w, nullptr) << name;
    TmqPageTable table{};
    tmq_ui_FillPageTableA(&table);
    for (int entry : {kNearbyEntryN, kNearbyEntryN1, kNearbyEntryN2})
      if (TopName() == tmq_ui_PageEntry(&table, entry)->GetLayoutName() ||
          TopName() + ".lay" == tmq_ui_PageEntry(&table, entry)->GetLayoutName())
        return tmq_ui_PageEntry(&table, entry)->OnCommand(w);
    ADD_FAILURE() << "no nearby page on top: " << TopName();
    return -1;
  }
  // The tests use 0 for the car or cursor, 1 for the destination and 2 for the route.
  uint8_t Range() const { return settings_[hmi_settings::kByte3]; }
  // Returned by reference so tests can also set it: 1 asks, 0 does not, and 11 is 1 with the mark
  // that N1 was opened from N.
  uint8_t& Ask() { return settings_[hmi_settings::kAskSearchRange]; }
  bool Shown(const char* name) { return Visible(Named(name)); }
  bool IsEnabled(const char* name) { return Enabled(Named(name)); }
  std::u16string Text(const char* name) { return TextOf(Named(name)); }
  // The cast is unchecked, so box must be a toggle button; null counts as not checked.
  static bool Checked(TmqUiHandle box) {
    return box != nullptr && reinterpret_cast<TmqToggleButtonOps*>(box)->GetChecked(box) != 0;
  }
};

}  // namespace nearbytest
