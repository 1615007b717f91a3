// The settings pages' fixture: the device's layouts of M7, M70, M71, M711,
// M73, M75, M76 and M9 over a main menu page, opened through their entries of
// the all-pages table, on a settings model trimmed for a fully equipped
// machine and services that record what the pages ask of the modules.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "hmi/config_fields.h"
#include "hmi/input/input_state.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_record.h"
#include "ui/controls/class_support.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/shared_fixture.h"
#include "util/byte_io.h"

namespace settest {

namespace hs = hmi_settings;

// Each name is a file stem under data/ui/layouts, and DevicePackage joins the files in this order.
// A page whose layout isn't listed here or added in DevicePackage has no layout in the package.
inline const char* const kLayouts[] = {"M7", "M70", "M71", "M711", "M73", "M75", "M76", "M9", "M8", "M6", "M60", "M61", "M64", "M62", "M63", "M81"};

// A file that can't be opened yields an empty string and no error, so a wrong path shows only
// later, when a page lacks its layout.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds one package text from the 800 by 480 header and the layout files. The newline after each
// file keeps its last line from running into the first line of the next.
inline std::string DevicePackage() {
  std::string p = "package\nsize 800 480\n";
  for (const char* page : kLayouts) p += ReadFile(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + page + ".txt") + "\n";
  // The message boxes' host page and a menu page to lie over.
  for (const char* box : {"D1", "D2"}) p += ReadFile(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + box + ".txt") + "\n";
  // MenuPage asks for this layout as "M.lay"; it has one full-screen layer and no controls.
  p += "layout M\npage 77 M 800 480\nlayer 0 layM 0 0 800 480\n";
  return p;
}

// Both the input and the record of the fake services: a test sets fields such as planResult, shown
// or exits before acting, then reads calls, saves or plans afterwards.
struct World {
  std::vector<std::string> calls;  // module calls in order
  std::vector<uint32_t> saves;
  int32_t pending = 0, routePoints = 0, planResult = 0, styles = 5, refreshDayNight = 1;
  // Filled by the same planRoute call as planKinds, so equal indexes in the two lists describe one
  // call.
  std::vector<int32_t> plans;  // preferences planned with
  std::vector<int32_t> mutes, volumes;
  TmqRouteOptions options{};
  TmqHmiMapMode mode{};
  int32_t timerStops = 0;
  // POI categories: shown flags and sub-classes.
  std::vector<int32_t> shown;
  // How many sub-classes poiSubClasses reports for whichever class is asked, up to the caller's
  // capacity.
  int32_t subClasses = 0;
  std::vector<uint32_t> handedClasses;
  // The avoided-roads store: entries of 396 bytes.
  std::vector<std::vector<uint8_t>> avoided;
  std::vector<int32_t> planKinds;
  // The user-camera store and the pages opened outside the room.
  std::vector<TmqUserCamera> cams;
  int32_t camSaves = 0;
  std::vector<std::string> opened;
  // The exits ahead on the route, and whether the avoided-roads store is full.
  std::vector<std::vector<uint8_t>> exits;
  // Makes setRouteExit refuse an entry flagged as avoided; an entry without that flag is still
  // stored.
  bool storeFull = false;
};
// Global because the service lambdas capture nothing; SetUp replaces it whole, so no test sees
// what an earlier one recorded.
inline World g_world;

// A test adjusts g_world or the model, opens a page with Open, drives it with Click or
// ClickDialog, and then checks the controls, the record or g_world. The pages, model and services
// are process-wide, which is why SetUp and TearDown both reset them.
class SettingsPages : public uitest::SharedFixture {
 protected:
  // The order matters: old state is reset first, the package is loaded before any page opens, the
  // defaults are computed from a finished cfg_, and the model has its record before Trim works on
  // it.
  void SetUp() override {
    SharedFixture::SetUp();
    g_world = World{};
    tmq_hmi_ResetSysPages();
    tmq_hmi_ResetSettingsPages();
    tmq_hmi_ResetSettingsModel();
    tmq_hmi_ResetSettingsServices();
    tmq_hmi_ResetParams();
    tmq_hmi_ResetInputState();
    LoadPackage(DevicePackage());
    Install();
    tmq_hmi_JoinSettingsPageHandlers();
    tmq_hmi_JoinMessageBoxHosts();
    cfg_.assign(hmi_cfg::kRecordSize, 0);
    // The same level that AllFeatures gives as level3d.
    cfg_[hmi_cfg::kGlLevel] = 5;
    // The volume range is 0 to 30, written before tmq_hmi_FillDefaultSettings reads cfg_.
    wr_u16(cfg_.data() + hmi_conf::kVolumeMinimum, 0);
    wr_u16(cfg_.data() + hmi_conf::kVolumeMaximum, 30);
    record_.assign(hs::kSize, 0);
    tmq_hmi_FillDefaultSettings(record_.data(), cfg_.data(), 0);
    // Set before the model receives the mode; the getModeWords and setModeWords fakes work on this
    // same g_world.mode.
    g_world.mode.word1 = 0x00980700;
    tmq_hmi_SetSettingsModelRecord(record_.data(), &g_world.mode);
    InstallServices();
    Trim(AllFeatures());
    // A fatal failure here makes gtest skip the test body, so tests can rely on the menu page
    // lying underneath.
    ASSERT_NE(tmq_ui_OpenPage(m_, MenuPage()), nullptr);
  }
  // Takes the page handlers out again and resets the model and services while record_ and cfg_
  // still exist, since gtest destroys the fixture only after TearDown. The base class goes last,
  // the reverse of SetUp.
  void TearDown() override {
    for (int n : {kSetEntryM6, kSetEntryM60, kSetEntryM61, kSetEntryM62, kSetEntryM63, kSetEntryM631, kSetEntryM64,
                  kSetEntryM8, kSetEntryM81, kSetEntryM7, kSetEntryM70, kSetEntryM71, kSetEntryM711, kSetEntryM73, kSetEntryM75, kSetEntryM76,
                  kSetEntryM9})
      tmq_ui_SetPageHandlers(n, nullptr);
    tmq_hmi_ResetSettingsPages();
    tmq_hmi_ResetSettingsModel();
    tmq_hmi_ResetSettingsServices();
    tmq_hmi_ResetSysPages();
    SharedFixture::TearDown();
  }
  // The descriptor is static so that the returned pointer outlives the call; all its other hooks
  // stay null.
  static const TmqPageDescriptor* MenuPage() {
    static TmqPageDescriptor d{};
    d.GetLayoutName = [] { return "M.lay"; };
    return &d;
  }
  static TmqSettingsFeatures AllFeatures() {
    TmqSettingsFeatures f{};
    f.level3d = 5;
    // Style entry i stands for style i, giving 0, 1, 2, 3, 4.
    for (int i = 0; i < 5; ++i) f.styleEntries[i] = i;
    f.startupWarning = f.mapMoveChoice = f.headlight = f.fourRoutes = 1;
    return f;
  }
  // Works on the live model, so a test can call it again with its own feature set.
  void Trim(const TmqSettingsFeatures& f) { tmq_hmi_TrimSettingsMenu(&tmq_hmi_SettingsModel(), f); }
  // Fills three service tables: the menu's, the settings model's and the pages'. It must run after
  // their reset in SetUp.
  void InstallServices() {
    TmqSettingsMenuServices& ms = tmq_hmi_SettingsMenuServices();
    // Resolves only M71, M70 and M73, through a freshly filled page table. Any other name leaves
    // entry at -1, which is tested before the lookup, and gives 0, as does a failed lookup.
    ms.describePage = [](const char* name, TmqPageDescriptor* out) {
      const int entry = std::string(name) == "M71" ? kSetEntryM71 : std::string(name) == "M70" ? kSetEntryM70
                        : std::string(name) == "M73" ? kSetEntryM73 : -1;
      TmqPageTable table{};
      tmq_ui_FillPageTableA(&table);
      if (entry < 0 || tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(&table, entry), out) != 0) return 0;
      out->GetPageName = nullptr;
      return 1;
    };
    // Goes through Self() to the running fixture's buffer, so a test that changes cfg_ changes
    // what the menu reads.
    ms.config = [] { return static_cast<const uint8_t*>(Self()->cfg_.data()); };
    // The comma expression copies first and then yields 0 as the result; the setter below and the
    // mode word pair do likewise.
    ms.getRouteOptions = [](TmqRouteOptions* o) { return *o = g_world.options, 0; };
    ms.setRouteOptions = [](const TmqRouteOptions* o) { return g_world.options = *o, 0; };
    ms.markPending = [] { ++g_world.pending; };
    ms.stopDayNightTimer = [] { ++g_world.timerStops; };
    // The argument becomes part of the recorded text: set 3 is logged as "style3".
    ms.switchResourceSet = [](int32_t s) { g_world.calls.push_back("style" + std::to_string(s)); };
    ms.poiCategoryCount = [] { return static_cast<int32_t>(g_world.shown.size()); };
    ms.poiCategoryShown = [](int32_t i) { return g_world.shown[static_cast<size_t>(i)]; };
    TmqHmiSettingsServices& ss = tmq_hmi_SettingsServices();
    ss.getModeWords = [](TmqHmiMapMode* m) { return *m = g_world.mode, 0; };
    ss.setModeWords = [](const TmqHmiMapMode* m) { return g_world.mode = *m, 0; };
    TmqSettingsPagesServices& s = tmq_hmi_SettingsPagesServices();
    // Text 42 reads "text42". Strings are built once and kept in a static map, whose nodes don't
    // move, so pointers handed out earlier stay valid as more texts are added.
    s.loadString = [](int32_t n) -> const char16_t* {
      static std::map<int32_t, std::u16string> texts;
      std::u16string& t = texts[n];
      if (t.empty())
        for (char c : "text" + std::to_string(n)) if (c != 0) t.push_back(static_cast<char16_t>(c));
      return t.c_str();
    };
    s.camCount = [] { return static_cast<int32_t>(g_world.cams.size()); };
    // An index outside the store gives 22 and leaves out untouched.
    s.camGet = [](int32_t i, TmqUserCamera* out) {
      if (i < 0 || i >= static_cast<int32_t>(g_world.cams.size())) return 22;
      *out = g_world.cams[static_cast<size_t>(i)];
      return 0;
    };
    s.camUpdate = [](int32_t i, const TmqUserCamera* p) {
      if (i < 0 || i >= static_cast<int32_t>(g_world.cams.size())) return 22;
      g_world.cams[static_cast<size_t>(i)] = *p;
      return 0;
    };
    s.camAdd = [](const TmqUserCamera* p) { g_world.cams.push_back(*p); };
    // Later cameras move down one place, so after deleting 0 the former camera 1 is at 0. The
    // index must be valid.
    s.camDelete = [](int32_t i) {
      g_world.calls.push_back("camdelete" + std::to_string(i));
      g_world.cams.erase(g_world.cams.begin() + i);
    };
    s.camSave = [] { ++g_world.camSaves; };
    // Returns the first camera in store order with exactly this name, or -1.
    s.camFindByName = [](const char16_t* name) {
      for (size_t i = 0; i < g_world.cams.size(); ++i)
        if (std::u16string(g_world.cams[i].name) == name) return static_cast<int32_t>(i);
      return -1;
    };
    // Map units as metres here: a point within 50 of another.
    s.camFindByPosition = [](int32_t x, int32_t y) {
      // The area is a square with its edge included: for a camera at (100, 100), the point (150,
      // 50) matches and (151, 100) does not.
      for (size_t i = 0; i < g_world.cams.size(); ++i)
        if (std::abs(g_world.cams[i].x - x) <= 50 && std::abs(g_world.cams[i].y - y) <= 50) return static_cast<int32_t>(i);
      return -1;
    };
    // With three exits, indexes 0 and 1 return 0, index 2 returns '>' with its entry still copied,
    // and 3 returns '%'. An empty list returns '/' for any index. Entries in g_world.exits must be
    // at least kSetAvoidEntrySize bytes long.
    s.routeExit = [](int32_t i, uint8_t* e) -> int32_t {
      const int32_t n = static_cast<int32_t>(g_world.exits.size());
      if (n == 0) return '/';
      if (i < 0 || i >= n) return '%';
      std::memcpy(e, g_world.exits[static_cast<size_t>(i)].data(), kSetAvoidEntrySize);
      return i == n - 1 ? '>' : 0;
    };
    s.setRouteExit = [](int32_t i, const uint8_t* e) {
      if (i < 0 || i >= static_cast<int32_t>(g_world.exits.size())) return 22;
      // The refusal comes before the copy, so the stored exit keeps its old flags.
      if (g_world.storeFull && (rd_u32(e + hmi_avoid_entry::kFlags) & kAvoidAvoided) != 0) return 37;
      std::memcpy(g_world.exits[static_cast<size_t>(i)].data(), e, kSetAvoidEntrySize);
      return 0;
    };
    // Only records the name and reports success; no page opens. backToPage, by contrast, acts on
    // the real page manager.
    s.openPage = [](const char* name) {
      g_world.opened.push_back(name);
      return 1;
    };
    s.backToPage = [](const char* name) { tmq_ui_BackToPage(tmq_ui_GetPageManager(), name); };
    s.saveParams = [](uint32_t parts) { g_world.saves.push_back(parts); };
    s.clearOftenUsed = [] { g_world.calls.push_back("often"); };
    s.clearTrackTable = [] { g_world.calls.push_back("tracktable"); };
    s.clearHistoryPositions = [] { g_world.calls.push_back("positions"); };
    s.clearAddressBook = [] { g_world.calls.push_back("book"); };
    s.clearHistoryTracks = [] { g_world.calls.push_back("tracks"); };
    s.clearUserCameras = [] { g_world.calls.push_back("cameras"); };
    s.clearRouteFiles = [] { g_world.calls.push_back("routes"); };
    // Both numbers follow the word directly: 3 and 0 give "event30".
    s.eventHook = [](int32_t a, int32_t b) { g_world.calls.push_back("event" + std::to_string(a) + std::to_string(b)); };
    s.clearRoutePoints = [] { g_world.calls.push_back("points"); };
    s.prepareAvoidRoads = [] { g_world.calls.push_back("avoid"); };
    s.routePointCount = [] { return g_world.routePoints; };
    s.cancelRoute = [] { g_world.calls.push_back("cancel"); };
    s.broadcastState = [](int32_t e) { g_world.calls.push_back("broadcast" + std::to_string(e)); };
    s.saveRouteParams = [] { g_world.calls.push_back("routeparams"); };
    // Answers with the value the test chose and records nothing.
    s.refreshDayNight = [] { return g_world.refreshDayNight; };
    s.resetSettings = [] { g_world.calls.push_back("reset"); };
    s.installedStyles = [] { return g_world.styles; };
    // Rebuilds nothing and returns the category count, so shown flags set by a test survive.
    s.rebuildPoiCategories = [] { return static_cast<int32_t>(g_world.shown.size()); };
    // Category 2 gets class 102 and picture 702. The name copy writes two characters and no
    // terminator, so the caller's structure must come zeroed.
    s.poiCategory = [](int32_t i, TmqSetPoiCategory* out) {
      if (i < 0 || i >= static_cast<int32_t>(g_world.shown.size())) return -1;
      out->classId = 100 + i;
      out->shown = g_world.shown[static_cast<size_t>(i)];
      out->picture = 700 + static_cast<uint32_t>(i);
      std::u16string(u"类别").copy(out->name, 2);
      return 0;
    };
    s.setPoiCategoryState = [](int32_t i, int32_t st) { g_world.shown[static_cast<size_t>(i)] = st; };
    // Uses the class numbers of poiCategory: shown flags 1, 0, 1 give 100 and 102 and a count of
    // 2. It stops once capacity is reached.
    s.listShownPoiClasses = [](uint32_t* out, int32_t capacity) {
      int32_t n = 0;
      for (size_t i = 0; i < g_world.shown.size() && n < capacity; ++i)
        if (g_world.shown[i]) out[n++] = 100 + static_cast<uint32_t>(i);
      return n;
    };
    // Matches the numbering used here: categories start at 100 and count as level 1, while
    // sub-classes lie above 1000 and count as level 3.
    s.poiClassLevel = [](uint32_t id) { return id < 1000 ? 1 : 3; };
    s.poiSubClasses = [](uint32_t id, uint32_t* out, int32_t capacity) {
      int32_t n = 0;
      // Class 100 with two sub-classes gives 101000 and 101001, so each parent has its own block
      // of a thousand numbers.
      for (; n < g_world.subClasses && n < capacity; ++n) out[n] = 1000 + id * 1000 + static_cast<uint32_t>(n);
      return n;
    };
    // Replaces the earlier list, so handedClasses holds just the last one handed over.
    s.setShownPoiClasses = [](const uint32_t* c, int32_t n) { g_world.handedClasses.assign(c, c + n); };
    s.setMute = [](int32_t m) { g_world.mutes.push_back(m); };
    s.setVolume = [](int32_t v) { g_world.volumes.push_back(v); };
    s.avoidCount = [] { return static_cast<int32_t>(g_world.avoided.size()); };
    s.avoidEntry = [](int32_t i, uint8_t* e) {
      if (i < 0 || i >= static_cast<int32_t>(g_world.avoided.size())) return 22;
      std::memcpy(e, g_world.avoided[static_cast<size_t>(i)].data(), kSetAvoidEntrySize);
      return 0;
    };
    // Logged in the same list as avoidSave, so a test can check that the deletion came before the
    // save. Later entries move down one place.
    s.avoidDelete = [](int32_t i) {
      g_world.calls.push_back("delete" + std::to_string(i));
      g_world.avoided.erase(g_world.avoided.begin() + i);
    };
    s.avoidSave = [] { g_world.calls.push_back("save"); };
    s.clearRecalcFlag = [] { g_world.calls.push_back("clearrecalc"); };
    s.tellClosureNotAvoidable = [] { g_world.calls.push_back("closure"); };
    // The middle argument is ignored. The request is recorded whatever planResult says, so a
    // failed plan leaves its trace too.
    s.planRoute = [](int32_t kind, int32_t, int32_t preference) {
      g_world.planKinds.push_back(kind);
      g_world.plans.push_back(preference);
      return g_world.planResult;
    };
  }
  // Returns a reference so that the constructor can store into the slot.
  static SettingsPages*& SelfSlot() {
    static SettingsPages* self = nullptr;
    return self;
  }
  static SettingsPages* Self() { return SelfSlot(); }
  // gtest builds a new fixture object for each test, so the slot follows the running test.
  SettingsPages() { SelfSlot() = this; }

  TmqSettingsModel& M() { return tmq_hmi_SettingsModel(); }
  TmqSettingsPagesState& S() { return tmq_hmi_SettingsPagesState(); }
  uint8_t* Rec() { return record_.data(); }
  // The assertion ends only this method; a test that must stop on failure has to check for it
  // after the call.
  void Open(int entry) { ASSERT_EQ(tmq_hmi_OpenSettingsEntry(entry), 1) << entry; }
  void Redraw() { tmq_ui_Redraw(m_, 1, 0); }
  // Calls the control's click handler directly, without touch input and without checking that the
  // control is visible or enabled. A missing control or handler fails the test and returns -1.
  int32_t Click(const char* name) {
    TmqUiHandle w = Named(name);
    EXPECT_NE(w, nullptr) << name;
    if (w == nullptr) return -1;
    TmqUiClickFn f = tmq_ui_Ops(w)->GetClickHandler(w);
    EXPECT_NE(f, nullptr) << name;
    return f != nullptr ? f(w) : -1;
  }
  // Button k (1 confirm, 2 cancel) of the named dialog box.
  int32_t ClickDialog(const char* dialog, int k) {
    TmqUiHandle d = Named(dialog);
    EXPECT_NE(d, nullptr) << dialog;
    if (d == nullptr) return -1;
    // The cast requires that the named control really is a dialog box. A null button falls through
    // to the handler check below and fails there.
    TmqUiHandle b = reinterpret_cast<TmqDialogBoxOps*>(d)->GetButton(d, k);
    TmqUiClickFn f = b != nullptr ? tmq_ui_Ops(b)->GetClickHandler(b) : nullptr;
    EXPECT_NE(f, nullptr) << dialog << " button " << k;
    return f != nullptr ? f(b) : -1;
  }
  // Unchecked: the list must exist and i must be one of its rows.
  TmqUiHandle Row(const char* list, int32_t i) { return tmq_ui_class::inst<TmqListBox>(Named(list))->rows[i]; }
  TmqUiHandle RowChild(const char* list, int32_t i, const char* name) {
    TmqUiHandle row = Row(list, i);
    // The row is a state button whose first child holds the content. Searching from there finds
    // this row's own child even when other rows use the same name.
    TmqUiHandle content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
    return tmq_ui_FindChildByName(content, name);
  }
  std::u16string RowText(const char* list, int32_t i, const char* name) {
    TmqUiHandle w = RowChild(list, i, name);
    // The marker separates a missing child from one whose text is empty.
    return w != nullptr ? TextOf(w) : u"<none>";
  }
  uint32_t RowPicture(const char* list, int32_t i, const char* name) {
    TmqUiHandle w = RowChild(list, i, name);
    // Here 0 can mean either a missing child or a picture number of 0.
    return w != nullptr ? PictureOf(w) : 0;
  }
  std::u16string Text(const char* name) { return TextOf(Named(name)); }
  static TmqUserCamera Camera(const char16_t* name, int32_t x, int32_t y, int32_t kind = 1, uint32_t distance = 500) {
    TmqUserCamera c{};
    // Copies at most 31 characters; longer names are cut, and the zeroed structure supplies the
    // end of a shorter one.
    std::u16string(name).copy(c.name, 31);
    c.x = x;
    c.y = y;
    c.kind = kind;
    // A distance of 500 gives 0x1001F4. The extra bit lets a test see whether an edit of the
    // distance keeps the rest of flags; distances must stay below 1 << 20.
    c.flags = distance | (1u << 20);  // a store bit above the distance
    return c;
  }
  bool IsEnabled(const char* name) { return Enabled(Named(name)); }
  bool Shown(const char* name) { return Visible(Named(name)); }

  // Sized in SetUp. The model is given record_, and the pages read cfg_ through the config
  // service.
  std::vector<uint8_t> record_, cfg_;
};

}  // namespace settest
