// The search pages' fixture: the pages S, S0, S01, S1, S2, S3, K1 and K2 on
// the device's own layouts over a bare map screen, opened with the handlers
// of their all-pages table entries, over a POI module, map, address book and
// history store of the test that record what the pages ask of them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyword_history.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "ui/controls/class_support.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/shared_fixture.h"
#include "util/byte_io.h"

namespace searchtest {

// Reads the whole layout file through its stream buffer. An entry whose file cannot be opened
// gives an empty string and reports nothing here, so that page's layout is simply absent from the
// package SetUp builds.
inline std::string ReadLayout(const char* entry) {
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + entry + ".txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// At most 30 units of the name are copied. A shorter name ends at the zeros that value
// initialisation left in the record.
inline TmqDistrictInfo District(int32_t code, int16_t level, int32_t parent, const char16_t* name, int16_t children) {
  TmqDistrictInfo d{};
  d.code = code;
  d.level = level;
  d.parent = parent;
  d.child_count = children;
  for (int i = 0; name[i] != 0 && i < 30; ++i) d.text[i] = name[i];
  return d;
}

// marker: the member flag (the flag word's fourth byte), 1 for a result with parts.
inline TmqPoiResult Result(const char16_t* name, int32_t metres, uint32_t marker = 0) {
  // The point follows from the distance, so results with different distances lie at different
  // places: 250 metres gives x 1250, y 2000. A marker of 1 makes the flag word 0x01000000.
  TmqPoiResult r{};
  for (int i = 0; name[i] != 0 && i < 31; ++i) r.name[i] = name[i];
  r.score = metres;
  r.flag = marker << 24;
  r.x = 1000 + metres;
  r.y = 2000;
  return r;
}

// What the modules hold and what the pages did.
struct World {
  // POI module.
  int32_t searchDistrict = 110100;
  // The index of a result also selects its entry in places and addresses. Either of those may be
  // shorter: a missing place reads as an empty detail and a missing address as none.
  std::vector<TmqPoiResult> results;
  std::vector<TmqPoiResultDetail> places;
  std::vector<int32_t> addresses;  // per result: 1 with an address
  std::map<int32_t, TmqDistrictInfo> districts;
  // Replaced as a whole by listSubDistricts. A code listed here also needs its record in
  // districts, or reading that result fails.
  std::vector<int32_t> districtResults;  // kind 3, by code
  int32_t districtAtPoint = 0;
  uint32_t options = 0;
  // The kinds passed to clearResults in call order, with 0 pushed for freeResults. The result
  // lists themselves stay filled.
  std::vector<int32_t> cleared;
  int32_t categoryRuns = 0, category = 0;
  std::u16string categoryText;
  // Map.
  int32_t centre[3][2] = {{11600000, 3990000}, {11610000, 3991000}, {11600000, 3990000}};
  int32_t browseMode = 0, fix = 1;
  // One log for centring and mode changes, such as "centre1:7,8" and "mode0", so a test can check
  // their order against each other.
  std::vector<std::string> mapCalls;
  std::map<std::string, std::string> codes;  // point "x,y" -> code
  // Address book.
  std::vector<std::pair<std::vector<int32_t>, std::u16string>> book;
  // Written by prepareAddressEntry and taken over by addAddressEntry, which has no arguments of
  // its own.
  int32_t prepared[2] = {};
  std::u16string preparedName;
  // History points.
  std::vector<std::pair<uint32_t, std::u16string>> history;
  // Pages.
  std::vector<std::string> opened;
  int32_t transition = 0;
  int32_t backs = 0, homes = 0, saves = 0, prompts = 0, picks = 0, hookCalls = 0, hookAnswer = 1;
  std::vector<std::u16string> boxes, tips;
  std::vector<int32_t> chosen;  // district-chosen callback calls
  // SetUp hands out a pointer to these bytes, so the vector must not be resized or replaced while
  // that pointer is installed.
  std::vector<uint8_t> historyTable = std::vector<uint8_t>(hmi_history::kTableSize, 0);
};
// The service lambdas capture nothing and reach the test's data through this object. SetUp
// replaces it with a fresh World, so a test fills it in after SetUp has run.
inline World g_world;

// This text is the key format of World::codes and is parsed back by decodeZcode with "%d,%d", so
// the two formats must change together.
inline std::string Key(const int32_t* p) { return std::to_string(p[0]) + "," + std::to_string(p[1]); }

// A page's request runs through the joined services into g_world, which records it. openPage and
// back also act on the real page manager through self_, so the page stack follows what the pages
// ask for.
class SearchPages : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    // The world is renewed before the history table pointer is taken from it further down.
    // Assigning it after that would leave the pointer at freed storage.
    g_world = World{};
    tmq_hmi_ResetSearchPages();
    tmq_hmi_ResetInputState();
    tmq_hmi_ResetInputServices();
    tmq_hmi_SetPageTransition(kHmiTransitionNone);
    // A1 and B1 are bare pages holding just a map layer. The eight search pages are appended to
    // the same package text from their layout files.
    std::string package =
        "package\nsize 800 480\nlayout A1\npage 16689 A1 800 480\nlayer 0 layMap 0 0 800 480\n"
        "layout B1\npage 16945 B1 800 480\nlayer 0 layMap 0 0 800 480\n";
    for (const char* page : {"S", "S0", "S01", "S1", "S2", "S3", "K1", "K2"}) package += ReadLayout(page);
    LoadPackage(package);
    Install();
    tmq_hmi_InstallInputPageServices();
    tmq_hmi_JoinSearchPageHandlers();
    tmq_ui_FillPageTableA(&table_);
    tmq_ui_FillPageTableB(&table_);
    // Runs after the input services are installed, so the test's functions are the ones left in
    // every slot that JoinWorld sets.
    JoinWorld();
    tmq_hmi_SetHistoryTable(g_world.historyTable.data());
    // A1 goes to the bottom of the stack, giving the page under test a map screen beneath it to go
    // back to.
    TmqPageDescriptor a1{};
    a1.GetLayoutName = [] { return "A1.lay"; };
    ASSERT_NE(tmq_ui_OpenPage(m_, &a1), nullptr);
    // The openPage and back services dereference this pointer, so no page may call them earlier.
    // It stays null if the assertion above ends SetUp.
    self_ = this;
  }
  void TearDown() override {
    // Handlers are registered by entry number, outside this fixture's table_, so they would
    // outlast the fixture if they were not removed one by one.
    for (int entry : {kSearchEntryS, kSearchEntryS0, kSearchEntryS01, kSearchEntryS1, kSearchEntryS2, kSearchEntryS3,
                      kSearchEntryK1, kSearchEntryK2})
      tmq_ui_SetPageHandlers(entry, nullptr);
    tmq_hmi_SetHistoryTable(nullptr);
    tmq_hmi_ResetSearchPages();
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    self_ = nullptr;
    SharedFixture::TearDown();
  }

  static int EntryOf(const char* name) {
    static const std::map<std::string, int> kEntries = {
        {"S", kSearchEntryS},   {"S0", kSearchEntryS0}, {"S01", kSearchEntryS01}, {"S1", kSearchEntryS1},
        {"S2", kSearchEntryS2}, {"S3", kSearchEntryS3}, {"K1", kSearchEntryK1},   {"K2", kSearchEntryK2}};
    auto it = kEntries.find(name);
    // The negative answer is what OpenByName uses to tell the other pages from the search pages.
    return it != kEntries.end() ? it->second : -1;
  }
  TmqUiHandle OpenEntry(int entry) {
    TmqPageDescriptor d{};
    EXPECT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(&table_, entry), &d), 0);
    return tmq_ui_OpenPage(m_, &d);
  }
  // Opens the page as the search pages open it.
  TmqUiHandle OpenNamed(const char* name) {
    TmqPageDescriptor d{};
    return tmq_hmi_SearchPageDescriptor(&table_, name, &d) ? tmq_ui_OpenPage(m_, &d) : nullptr;
  }
  // Opens a page over the one on top: the search pages with their handlers,
  // a bare page of that name for the others.
  TmqUiHandle OpenByName(const char* name) {
    if (EntryOf(name) >= 0) return OpenNamed(name);
    TmqPageDescriptor d{};
    // B1 is the one other page with a layout here. Any other name leaves the descriptor empty and
    // gives a null handle.
    if (std::strcmp(name, "B1") == 0) d.GetLayoutName = [] { return "B1.lay"; };
    return d.GetLayoutName != nullptr ? tmq_ui_OpenPage(m_, &d) : nullptr;
  }

  static void JoinWorld() {
    TmqSearchServices& s = tmq_hmi_SearchServices();
    s.searchDistrict = [] { return g_world.searchDistrict; };
    s.setSearchDistrict = [](int32_t c) { g_world.searchDistrict = c; };
    s.resultCount = [](int32_t kind) {
      if (kind == 1) return static_cast<int32_t>(g_world.results.size());
      if (kind == 3) return static_cast<int32_t>(g_world.districtResults.size());
      return 0;
    };
    s.clearResults = [](int32_t kind) { g_world.cleared.push_back(kind); };
    s.freeResults = [] { g_world.cleared.push_back(0); };
    s.result = [](int32_t i, TmqPoiResult* out, TmqPoiResultDetail* place) {
      // An index outside the set fails the test and leaves both outputs unwritten.
      if (i < 0 || i >= static_cast<int32_t>(g_world.results.size())) {
        ADD_FAILURE() << "result " << i << " read outside the set";  // the module does not check
        return -1;
      }
      *out = g_world.results[static_cast<size_t>(i)];
      *place = i < static_cast<int32_t>(g_world.places.size()) ? g_world.places[static_cast<size_t>(i)]
                                                               : TmqPoiResultDetail{};
      return 0;
    };
    s.resultAddress = [](int32_t i, char16_t* out, int32_t units) {
      if (i >= static_cast<int32_t>(g_world.addresses.size()) || g_world.addresses[static_cast<size_t>(i)] == 0)
        return 0;
      // copy writes no terminating zero, so the caller's buffer has to be zeroed beforehand. The
      // limit of units - 1 keeps its last unit free.
      std::u16string(u"长安街1号").copy(out, static_cast<size_t>(units - 1));
      return 1;
    };
    s.districtInfo = [](int32_t code, TmqDistrictInfo* out) {
      auto it = g_world.districts.find(code);
      if (it == g_world.districts.end()) return -1;
      *out = it->second;
      return 0;
    };
    s.districtResult = [](int32_t i, TmqDistrictInfo* out) {
      // Fails in two cases: an index outside the list, and a listed code that has no record in
      // districts.
      if (i < 0 || i >= static_cast<int32_t>(g_world.districtResults.size())) return -1;
      auto it = g_world.districts.find(g_world.districtResults[static_cast<size_t>(i)]);
      if (it == g_world.districts.end()) return -1;
      *out = it->second;
      return 0;
    };
    // The map is walked in ascending code order, so the children come out sorted by code whatever
    // order the test added them in. With 110102 and 110101 under one parent, 110101 is result 0.
    s.listSubDistricts = [](int32_t parent) {
      g_world.districtResults.clear();
      for (const auto& [code, d] : g_world.districts)
        if (d.parent == parent) g_world.districtResults.push_back(code);
      return static_cast<int32_t>(g_world.districtResults.size());
    };
    s.districtAt = [](const int32_t*) { return g_world.districtAtPoint; };
    // Climbs the parent links, starting with the code itself. If 110101 has level 3 and its parent
    // 110100 has level 2, asking for level 2 gives 110100. A chain that reaches 0 or an unlisted
    // code gives 0. The links must not form a loop, or a level that is not on it would never end
    // the search.
    s.containingDistrict = [](int32_t code, int32_t level) {
      for (int32_t c = code; c != 0;) {
        auto it = g_world.districts.find(c);
        if (it == g_world.districts.end()) return 0;
        if (it->second.level == level) return c;
        c = it->second.parent;
      }
      return 0;
    };
    s.searchOptions = [] { return g_world.options; };
    s.setSearchOptions = [](uint32_t w) { g_world.options = w; };
    // Runs no search: it records the request and answers with the number of results the test has
    // already put in place. The point is ignored.
    s.categorySearch = [](int32_t category, const char16_t* text, const int32_t*, int32_t) {
      ++g_world.categoryRuns;
      g_world.category = category;
      g_world.categoryText = text;
      return static_cast<int32_t>(g_world.results.size());
    };
    s.centre = [](int32_t kind, int32_t* p) {
      // The kind indexes the array directly, so it must be 0, 1 or 2.
      p[0] = g_world.centre[kind][0], p[1] = g_world.centre[kind][1];
      return 0;
    };
    // Only logged: centre goes on returning the point the test has set.
    s.setCentre = [](int32_t kind, const int32_t* p) {
      g_world.mapCalls.push_back("centre" + std::to_string(kind) + ":" + Key(p));
    };
    s.browseMode = [] { return g_world.browseMode; };
    s.setBrowseMode = [](int32_t m) {
      g_world.browseMode = m;
      g_world.mapCalls.push_back("mode" + std::to_string(m));
    };
    s.fixValid = [] { return g_world.fix; };
    s.describe = [](const int32_t*, char16_t* out, int32_t units) {
      std::u16string(u"天安门").copy(out, static_cast<size_t>(units - 1));
    };
    s.placePath = [](int32_t district, char16_t* out, int32_t units) {
      if (district != 0) std::u16string(u"北京市东城区").copy(out, static_cast<size_t>(units - 1));
    };
    s.districtText = [](int32_t, int32_t code, char16_t* out, int32_t units) {
      auto it = g_world.districts.find(code);
      if (it != g_world.districts.end()) std::u16string(it->second.text).copy(out, static_cast<size_t>(units - 1));
    };
    s.encodeZcode = [](const int32_t* p, char* out) {
      auto it = g_world.codes.find(Key(p));
      // A point without a listed code gets the nine-digit default, so the buffer needs at least
      // ten bytes.
      std::strcpy(out, it != g_world.codes.end() ? it->second.c_str() : "612345678");
      return 0;
    };
    s.decodeZcode = [](const char* code, int32_t* p) {
      // Listed codes are looked up first, and the point is parsed back from the map's key. An
      // unlisted code still succeeds: one starting with 1 gives the origin, any other gives (7,
      // 8).
      for (const auto& [point, c] : g_world.codes)
        if (c == code) return std::sscanf(point.c_str(), "%d,%d", &p[0], &p[1]) == 2 ? 0 : -1;
      if (code[0] == '1') return p[0] = p[1] = 0, 0;  // out of range: the origin
      return p[0] = 7, p[1] = 8, 0;
    };
    s.prepareAddressEntry = [](const int32_t* p, const char16_t* name) {
      // Without a point the entry takes centre kind 2, and without a name the same text that
      // describe gives. The answer is 1 when the book already holds that exact point and name. The
      // prepared entry is stored in both cases.
      const int32_t* at = p != nullptr ? p : g_world.centre[2];
      g_world.prepared[0] = at[0], g_world.prepared[1] = at[1];
      g_world.preparedName = name != nullptr ? name : u"天安门";
      for (const auto& e : g_world.book)
        if (e.first[0] == at[0] && e.first[1] == at[1] && e.second == g_world.preparedName) return 1;
      return 0;
    };
    s.addAddressEntry = [] {
      // Adds whatever was prepared last and does not look for duplicates, so prepareAddressEntry
      // has to run first and its answer is the duplicate check.
      g_world.book.push_back({{g_world.prepared[0], g_world.prepared[1]}, g_world.preparedName});
    };
    s.findAddressEntry = [](const int32_t* p, const char16_t* name) {
      for (size_t i = 0; i < g_world.book.size(); ++i)
        if (g_world.book[i].first[0] == p[0] && g_world.book[i].first[1] == p[1] && g_world.book[i].second == name)
          return static_cast<int32_t>(i);
      return -1;
    };
    // The index must be a valid one, such as findAddressEntry returns when it finds a match. Later
    // entries move down by one.
    s.deleteAddressEntry = [](int32_t i) { g_world.book.erase(g_world.book.begin() + i); };
    s.historyCount = [] { return static_cast<int32_t>(g_world.history.size()); };
    s.historyPoint = [](int32_t i, uint32_t* flags, char16_t* name, int32_t units) {
      if (i < 0 || i >= static_cast<int32_t>(g_world.history.size())) return -1;
      *flags = g_world.history[static_cast<size_t>(i)].first;
      g_world.history[static_cast<size_t>(i)].second.copy(name, static_cast<size_t>(units - 1));
      return 0;
    };
    s.openPage = [](const char* name) {
      // Recorded before the attempt, so a page without a layout here is still listed in opened
      // although the answer is 0.
      g_world.opened.push_back(name);
      return self_->OpenByName(name) != nullptr ? 1 : 0;
    };
    s.back = [] {
      ++g_world.backs;
      tmq_ui_Back(self_->m_);
    };
    // Only counted, unlike back: the page stack stays as it is.
    s.home = [] { ++g_world.homes; };
    s.setTransition = [](int32_t kind) { g_world.transition = kind; };
    s.saveParams = [] { ++g_world.saves; };
    // Any number other than 138 and 139 gives the third text.
    s.loadString = [](int32_t n) -> const char16_t* { return n == 138 ? u"已添加" : n == 139 ? u"未添加" : u"已删除"; };
    s.showTip = [](const char16_t* t) { g_world.tips.push_back(t); };
    s.messageBox = [](const char16_t* t) { g_world.boxes.push_back(t); };
    s.refusalPrompt = [] { ++g_world.prompts; };
    s.categoryClickHook = [](TmqUiHandle, TmqUiHandle, int32_t) {
      ++g_world.hookCalls;
      return g_world.hookAnswer;
    };
  }

  void Refresh() { tmq_ui_Redraw(m_, 1, 0); }
  // The top page's name without its layout's extension.
  std::string TopStem() {
    std::string n = TopName();
    // "S01.lay" becomes "S01", while a name without that ending is returned whole.
    return n.size() > 4 && n.compare(n.size() - 4, 4, ".lay") == 0 ? n.substr(0, n.size() - 4) : n;
  }
  bool Shown(const char* name) { return Visible(Named(name)); }
  bool LayerShown(const char* name) { return Visible(LayerNamed(name)); }
  bool IsEnabled(const char* name) { return Enabled(Named(name)); }
  std::u16string Text(const char* name) {
    TmqUiHandle w = Named(name);
    // The marker text keeps a missing widget apart from one whose text is empty.
    return w != nullptr ? TextOf(w) : u"<none>";
  }
  // Clicks the named widget through the page's click handler.
  int32_t Click(const char* name) {
    TmqUiHandle w = Named(name);
    EXPECT_NE(w, nullptr) << name;
    // The handler is called directly, without checking here whether the widget is visible or
    // enabled. A missing widget or handler fails the test and gives -1.
    TmqUiClickFn fn = w != nullptr ? tmq_ui_Ops(w)->GetClickHandler(w) : nullptr;
    EXPECT_NE(fn, nullptr) << name;
    return fn != nullptr ? fn(w) : -1;
  }
  TmqUiHandle Row(int32_t i, const char* list) {
    TmqUiHandle l = Named(list);
    // The index is not checked against the list's rows, so the caller must pass one that exists.
    return l != nullptr ? tmq_ui_class::inst<TmqListBox>(l)->rows[i] : nullptr;
  }
  TmqUiHandle RowChild(int32_t i, const char* name, const char* list = "lstSearchResults") {
    TmqUiHandle row = Row(i, list);
    if (row == nullptr) return nullptr;
    // The named widgets sit under the row's first child. The search starts there, so it stays
    // within this one row.
    TmqUiHandle content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
    return content != nullptr ? tmq_ui_FindChildByName(content, name) : nullptr;
  }
  std::u16string RowText(int32_t i, const char* name, const char* list = "lstSearchResults") {
    TmqUiHandle w = RowChild(i, name, list);
    return w != nullptr ? TextOf(w) : u"<none>";
  }
  uint8_t& Config(int offset) { return config_[static_cast<size_t>(offset)]; }
  uint8_t& Setting(int offset) { return settings_[static_cast<size_t>(offset)]; }
  int32_t SettingI32(int offset) {
    int32_t v;
    // Copied bytewise because a byte offset into the settings need not be aligned for a 32-bit
    // read.
    std::memcpy(&v, settings_.data() + offset, 4);
    return v;
  }

  inline static SearchPages* self_ = nullptr;
  TmqPageTable table_{};
};

}  // namespace searchtest
