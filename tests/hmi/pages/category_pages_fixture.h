// The category and list search pages' fixture: the pages S4, S41, S42, S412,
// S5, S7, S71, S8, S81 and S9 on the device's own layouts over a bare map
// screen, opened as their openers open them, over a class tree, POI results,
// roads and districts of the test that record what the pages ask of them,
// and the engine's own address book.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "address_book_fixture.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyword_history.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/category_pages/category_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "ui/controls/class_support.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/shared_fixture.h"
#include "userdata/addressbook/address_book.h"
#include "util/byte_io.h"

namespace cattest {

// An unreadable file gives an empty string rather than an error, so a missing layout only shows up
// later as a page absent from the package. "S4" reads data/ui/layouts/S4.txt under the source
// directory.
inline std::string ReadLayout(const char* entry) {
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + entry + ".txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies at most 31 units of the name. The value-initialised struct keeps the rest of the text and
// every unset field zero.
inline TmqDistrictInfo Entry(int32_t code, int16_t level, int32_t parent, const char16_t* name, int16_t children) {
  TmqDistrictInfo d{};
  d.code = code;
  d.level = level;
  d.parent = parent;
  d.child_count = children;
  for (int i = 0; name[i] != 0 && i < 31; ++i) d.text[i] = name[i];
  return d;
}

// The position follows from the distance: Result(u"A", 250) has score 250 and lies at (1250,
// 2000). Results with equal metres therefore share one position, and one key in World::described.
inline TmqPoiResult Result(const char16_t* name, int32_t metres) {
  TmqPoiResult r{};
  for (int i = 0; name[i] != 0 && i < 32; ++i) r.name[i] = name[i];
  r.score = metres;
  r.x = 1000 + metres;
  r.y = 2000;
  return r;
}

// Lay these out in the same order as the results they belong to, since the readers pair the two
// lists by index. Each name is cut at 32 units.
inline TmqPoiResultDetail Place(const char16_t* district, const char16_t* near, uint32_t direction) {
  TmqPoiResultDetail p{};
  for (int i = 0; district[i] != 0 && i < 32; ++i) p.district_name[i] = district[i];
  for (int i = 0; near[i] != 0 && i < 32; ++i) p.second_name[i] = near[i];
  p.direction = direction;
  return p;
}

struct ClassSearch {
  int32_t code;
  std::u16string text;
  int32_t district;
};

// What the modules hold and what the pages did.
struct World {
  int32_t searchDistrict = 110100;
  std::map<int32_t, TmqDistrictInfo> districts;
  std::vector<int32_t> districtList;  // kind 4, by code
  // Goes up on every districtResult call, including those that fail, so a test can tell how often
  // the page read the list.
  int32_t districtListReads = 0;
  std::vector<int32_t> failingDistricts;  // codes whose list read fails
  // The class tree: every entry of the active table, and the module's current list.
  std::vector<TmqDistrictInfo> classes;
  // Rebuilt by classLevel for levels other than 1 and by classChildren; classEntry reads it when
  // fromTable is 0, and its size is the count of kind 2.
  std::vector<TmqDistrictInfo> current;
  std::vector<int32_t> failingTop;  // top-level indexes whose read fails
  std::vector<ClassSearch> classSearches;
  std::vector<std::u16string> childSearches;
  // Results by kind.
  std::map<int32_t, std::vector<TmqPoiResult>> results;
  // Runs parallel to results. It may be shorter, and a result without a place gets a zeroed one.
  std::map<int32_t, std::vector<TmqPoiResultDetail>> places;
  // classSearch sets this to 1 and searchRoads to 8. searchCrossings leaves it alone, so crossings
  // are read back only while kind 8 is already the shown one.
  int32_t shownKind = 1;  // the kind the result reads hand out
  std::vector<TmqPoiResult> roads, crossings;
  std::vector<TmqPoiResultDetail> roadPlaces, crossingPlaces;
  // crossingRoad stays -1 until the first crossing search, which tells "never asked" from road 0.
  int32_t roadSearches = 0, crossingSearches = 0, roadsBack = 0, crossingRoad = -1;
  std::vector<int32_t> cleared;
  std::vector<int32_t> orderings;
  std::vector<std::string> opened;
  int32_t transition = 0, backs = 0, homes = 0, picks = 0;
  std::map<int32_t, std::pair<uint16_t, uint16_t>> pictures;
  std::vector<std::vector<int32_t>> drawn;
  int32_t vehicle[2] = {11600000, 3990000};
  std::map<std::string, std::u16string> described;  // "x,y" -> text
  // The history module is given a raw pointer to this buffer, so the vector must not be resized or
  // replaced while a test runs.
  std::vector<uint8_t> historyTable = std::vector<uint8_t>(hmi_history::kTableSize, 0);
};
// The service lambdas capture nothing, so they reach the test's data through this global and the
// page manager through self_.
inline World g;

inline std::string Key(const int32_t* p) { return std::to_string(p[0]) + "," + std::to_string(p[1]); }
// Null or empty text matches every name; otherwise the text may sit anywhere in the name, with
// case significant.
inline bool Holds(const char16_t* name, const char16_t* text) {
  return text == nullptr || text[0] == 0 || std::u16string(name).find(text) != std::u16string::npos;
}

class CategoryPages : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    // Must come before SetHistoryTable below, because the assignment replaces the history buffer
    // along with everything else left by the previous test.
    g = World{};
    tmq_hmi_ResetSearchPages();
    tmq_hmi_ResetCategoryPages();
    tmq_hmi_ResetInputState();
    tmq_hmi_ResetInputServices();
    tmq_hmi_SetPageTransition(kHmiTransitionNone);
    // These four pages carry nothing but a map layer; they give the openers somewhere to go
    // without their real layouts. The layouts under test are appended from disk.
    std::string package =
        "package\nsize 800 480\nlayout A1\npage 16689 A1 800 480\nlayer 0 layMap 0 0 800 480\n"
        "layout B3\npage 16947 B3 800 480\nlayer 0 layMap 0 0 800 480\n"
        "layout S0\npage 21296 S0 800 480\nlayer 0 layMap 0 0 800 480\n"
        "layout S3\npage 21299 S3 800 480\nlayer 0 layMap 0 0 800 480\n";
    for (const char* page : {"S4", "S41", "S42", "S5", "S7", "S71", "S8", "S9"}) package += ReadLayout(page);
    LoadPackage(package);
    Install();
    udtest::LayAddressBook(book_memory_, TmqAddressBookParams{}, false);
    tmq_hmi_InstallInputPageServices();
    tmq_hmi_JoinCategoryPageServices();
    tmq_hmi_JoinCategoryPageHandlers();
    tmq_ui_FillPageTableA(&table_);
    tmq_ui_FillPageTableB(&table_);
    // Comes after the pages' own services are joined, so that where both set the same entry the
    // test's version stands.
    JoinWorld();
    tmq_hmi_SetHistoryTable(g.historyTable.data());
    // A1 is opened first as the bare map screen, so that pages opened by a test have one beneath
    // them.
    TmqPageDescriptor a1{};
    a1.GetLayoutName = [] { return "A1.lay"; };
    ASSERT_NE(tmq_ui_OpenPage(m_, &a1), nullptr);
    self_ = this;
  }
  void TearDown() override {
    for (int entry : {kCatEntryS4, kCatEntryS41, kCatEntryS42, kCatEntryS5, kCatEntryS7, kCatEntryS71, kCatEntryS8,
                      kCatEntryS81, kCatEntryS9})
      tmq_ui_SetPageHandlers(entry, nullptr);
    // Drops the module's pointer into g, whose buffer the next SetUp replaces.
    tmq_hmi_SetHistoryTable(nullptr);
    tmq_hmi_ResetCategoryPages();
    tmq_hmi_ResetSearchPages();
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    tmq_ud_addr_Release();
    self_ = nullptr;
    SharedFixture::TearDown();
  }

  // Opens a page as its opener does.
  TmqUiHandle Open(const char* name) {
    // An unknown name gives a descriptor without a layout callback, and then nothing is opened and
    // null is returned.
    const TmqPageDescriptor d = tmq_hmi_CategoryPageDescriptor(name);
    return d.GetLayoutName != nullptr ? tmq_ui_OpenPage(m_, &d) : nullptr;
  }
  // Goes through the page table filled in SetUp, so it also checks that the entry has a
  // descriptor.
  TmqUiHandle OpenEntry(int entry) {
    TmqPageDescriptor d{};
    EXPECT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(&table_, entry), &d), 0);
    return tmq_ui_OpenPage(m_, &d);
  }
  TmqUiHandle OpenBare(const char* name) {
    // The layout callback cannot capture, so the name lives in a static that outlives this call.
    // Each call overwrites it.
    static std::string layout;
    layout = std::string(name) + ".lay";
    TmqPageDescriptor d{};
    d.GetLayoutName = [] { return layout.c_str(); };
    return tmq_ui_OpenPage(m_, &d);
  }

  static const std::vector<TmqPoiResult>& Shown() {
    if (g.shownKind == 8) return g.results[8];
    return g.results[g.shownKind];
  }

  static void JoinWorld() {
    TmqSearchServices& s = tmq_hmi_SearchServices();
    s.searchDistrict = [] { return g.searchDistrict; };
    s.setSearchDistrict = [](int32_t c) { g.searchDistrict = c; };
    // Kinds 2 and 4 are counted from the class and district lists, the others from results. The
    // lookup uses find so that asking does not create an empty kind.
    s.resultCount = [](int32_t kind) {
      if (kind == 2) return static_cast<int32_t>(g.current.size());
      if (kind == 4) return static_cast<int32_t>(g.districtList.size());
      auto it = g.results.find(kind);
      return it != g.results.end() ? static_cast<int32_t>(it->second.size()) : 0;
    };
    // Empties only results[kind]; the places, the class list and the district list keep their
    // contents.
    s.clearResults = [](int32_t kind) {
      g.cleared.push_back(kind);
      g.results[kind].clear();
    };
    s.result = [](int32_t i, TmqPoiResult* out, TmqPoiResultDetail* place) {
      const auto& rs = g.results[g.shownKind];
      if (i < 0 || i >= static_cast<int32_t>(rs.size())) return -1;
      *out = rs[static_cast<size_t>(i)];
      const auto& ps = g.places[g.shownKind];
      *place = i < static_cast<int32_t>(ps.size()) ? ps[static_cast<size_t>(i)] : TmqPoiResultDetail{};
      return 0;
    };
    s.districtInfo = [](int32_t code, TmqDistrictInfo* out) {
      auto it = g.districts.find(code);
      if (it == g.districts.end()) return -1;
      *out = it->second;
      return 0;
    };
    s.districtResult = [](int32_t i, TmqDistrictInfo* out) {
      ++g.districtListReads;
      if (i < 0 || i >= static_cast<int32_t>(g.districtList.size())) return -1;
      const int32_t code = g.districtList[static_cast<size_t>(i)];
      // A listed code can be made to fail its read while still being counted, which lets a test
      // put a bad row in the middle of a list.
      for (int32_t f : g.failingDistricts)
        if (f == code) return -1;
      *out = g.districts[code];
      return 0;
    };
    // An unknown code leaves the buffer untouched. copy writes no terminator, so the caller's
    // buffer must be zeroed and units at least 1.
    s.districtText = [](int32_t, int32_t code, char16_t* out, int32_t units) {
      auto it = g.districts.find(code);
      if (it != g.districts.end()) std::u16string(it->second.text).copy(out, static_cast<size_t>(units - 1));
    };
    s.districtAt = [](const int32_t*) { return 110101; };
    // Opens by layout name alone, with no other callback in the descriptor. The name is recorded
    // even when opening fails.
    s.openPage = [](const char* name) {
      g.opened.push_back(name);
      return self_->OpenBare(name) != nullptr ? 1 : 0;
    };
    // Really leaves the page, whereas home below is only counted.
    s.back = [] {
      ++g.backs;
      tmq_ui_Back(self_->m_);
    };
    s.home = [] { ++g.homes; };
    s.setTransition = [](int32_t kind) { g.transition = kind; };
    s.saveParams = [] {};

    TmqInputServices& i = tmq_hmi_InputServices();
    // Kind 50 is the pool the test fills and kind 5 is what the search finds. With "Park" and
    // "Bank" in 50, the text "ar" leaves only "Park" in 5.
    i.plainSearch = [](const char16_t* text, const TmqMapPoint*) {
      g.results[5].clear();
      for (const TmqPoiResult& r : g.results[50])
        if (Holds(r.name, text)) g.results[5].push_back(r);
      return static_cast<int32_t>(g.results[5].size());
    };
    i.resultCount = [](int kind) { return tmq_hmi_SearchServices().resultCount(kind); };
    // With text, the name alone decides and the district is ignored; with empty text, the direct
    // children of the district are listed. Map order keeps the list sorted by code.
    i.districtSearch = [](const char16_t* text, int32_t district) {
      g.districtList.clear();
      for (const auto& [code, d] : g.districts)
        if ((text[0] != 0 && Holds(d.text, text)) || (text[0] == 0 && d.parent == district))
          g.districtList.push_back(code);
      return static_cast<int32_t>(g.districtList.size());
    };

    TmqCategoryServices& c = tmq_hmi_CategoryServices();
    // Level 1 is only counted and leaves the current list as it was; any other level replaces that
    // list with its entries.
    c.classLevel = [](int32_t level) {
      int32_t n = 0;
      if (level != 1) g.current.clear();
      for (const TmqDistrictInfo& e : g.classes)
        if (e.level == level) {
          ++n;
          if (level != 1) g.current.push_back(e);
        }
      return n;
    };
    c.classEntry = [](int32_t fromTable, int32_t index, TmqDistrictInfo* out) {
      if (fromTable != 0) {
        for (int32_t f : g.failingTop)
          if (f == index) return -1;
        // The index counts level 1 entries only: with levels 1, 2, 1 in the table, index 1 gives
        // the third entry. seen advances only when the level matches.
        int32_t seen = 0;
        for (const TmqDistrictInfo& e : g.classes)
          if (e.level == 1 && seen++ == index) return *out = e, 0;
        return -1;
      }
      if (index < 0 || index >= static_cast<int32_t>(g.current.size())) return -1;
      *out = g.current[static_cast<size_t>(index)];
      return 0;
    };
    // Null text is recorded as empty and matches all children of the code.
    c.classChildren = [](int32_t code, const char16_t* text) {
      g.childSearches.push_back(text != nullptr ? text : u"");
      g.current.clear();
      for (const TmqDistrictInfo& e : g.classes)
        if (e.parent == code && Holds(e.text, text)) g.current.push_back(e);
      return static_cast<int32_t>(g.current.size());
    };
    // Applies no filter: the call is recorded and whatever the test put in results[1] is the
    // answer. The text must not be null, as a string is built from it.
    c.classSearch = [](const TmqDistrictInfo* e, const char16_t* text, const int32_t*, int32_t district) {
      g.classSearches.push_back({e->code, text, district});
      g.shownKind = 1;
      return static_cast<int32_t>(g.results[1].size());
    };
    c.setOrdering = [](int32_t order) { g.orderings.push_back(order); };
    c.classPicture = [](int32_t picture, uint16_t* w, uint16_t* h) {
      auto it = g.pictures.find(picture);
      if (it == g.pictures.end()) return -1;
      *w = it->second.first, *h = it->second.second;
      return 0;
    };
    c.drawClassPicture = [](int32_t picture, int32_t x, int32_t y) { g.drawn.push_back({picture, x, y}); };
    c.searchRoads = [](const char16_t* text, int32_t) {
      ++g.roadSearches;
      g.shownKind = 8;
      g.results[8].clear();
      g.places[8].clear();
      // The place is taken by the road's index in the full list, not in the filtered one, so a
      // road keeps its own place when earlier roads are dropped.
      for (size_t k = 0; k < g.roads.size(); ++k)
        if (Holds(g.roads[k].name, text)) {
          g.results[8].push_back(g.roads[k]);
          g.places[8].push_back(k < g.roadPlaces.size() ? g.roadPlaces[k] : TmqPoiResultDetail{});
        }
      return static_cast<int32_t>(g.results[8].size());
    };
    // Only counts the return; kind 8 still holds the crossings until roads are searched again.
    c.leaveCrossings = [] {
      ++g.roadsBack;
      return 0;
    };
    // The road is recorded but does not narrow the crossings; only the text does. Results go into
    // kind 8, replacing the roads.
    c.searchCrossings = [](int32_t road, const char16_t* text) {
      ++g.crossingSearches;
      g.crossingRoad = road;
      g.results[8].clear();
      g.places[8].clear();
      for (size_t k = 0; k < g.crossings.size(); ++k)
        if (Holds(g.crossings[k].name, text)) {
          g.results[8].push_back(g.crossings[k]);
          g.places[8].push_back(k < g.crossingPlaces.size() ? g.crossingPlaces[k] : TmqPoiResultDetail{});
        }
      return static_cast<int32_t>(g.results[8].size());
    };
    // Ignores the text and lists direct children only.
    c.listDistricts = [](const char16_t*, int32_t parent) {
      g.districtList.clear();
      for (const auto& [code, d] : g.districts)
        if (d.parent == parent) g.districtList.push_back(code);
      return static_cast<int32_t>(g.districtList.size());
    };
    c.parentDistrict = [](int32_t code) {
      auto it = g.districts.find(code);
      return it != g.districts.end() ? it->second.parent : 0;
    };
    c.vehicle = [](int32_t* p) {
      p[0] = g.vehicle[0], p[1] = g.vehicle[1];
      return 0;
    };
    // Matches exact coordinates through Key, so a point one unit off is reported as -2 with the
    // buffer untouched.
    c.describe = [](const int32_t* p, char16_t* out, int32_t units) {
      auto it = g.described.find(Key(p));
      if (it == g.described.end()) return -2;
      it->second.copy(out, static_cast<size_t>(units - 1));
      return 0;
    };
    c.openDescriptor = [](const TmqPageDescriptor* d) {
      // Records the page name where the descriptor has one, else the layout name, which includes
      // its ".lay" ending.
      g.opened.push_back(d->GetPageName != nullptr ? d->GetPageName() : d->GetLayoutName());
      return tmq_ui_OpenPage(self_->m_, d) != nullptr ? 1 : 0;
    };
  }

  // ---- the address book ----
  int16_t AddGroup(const char16_t* name) {
    int16_t index = -1;
    EXPECT_EQ(tmq_ud_addr_AddCategory(name, &index), 0);
    return index;
  }
  void AddEntry(const char16_t* name, int32_t x, int32_t y, int16_t group = -2) {
    TmqAddressEntry e{};
    e.x = x;
    e.y = y;
    tmq_ud_addr_CopyName(e.name, name);
    // The default of -2 leaves the entry without a category; group 0 is a real index and is
    // stored.
    if (group >= 0) {
      addr_flags::set_category_count(e, 1);
      e.categories[0] = group;
    }
    ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  }

  void Refresh() { tmq_ui_Redraw(m_, 1, 0); }
  std::string TopStem() {
    std::string n = TopName();
    // Turns "S41.lay" into "S41". A name without the ending, or consisting of it alone, comes back
    // whole.
    return n.size() > 4 && n.compare(n.size() - 4, 4, ".lay") == 0 ? n.substr(0, n.size() - 4) : n;
  }
  bool Shown(const char* name) { return Visible(Named(name)); }
  bool LayerShown(const char* name) { return Visible(LayerNamed(name)); }
  bool IsEnabled(const char* name) { return Enabled(Named(name)); }
  std::u16string Text(const char* name) {
    TmqUiHandle w = Named(name);
    // The marker keeps a missing control distinct from one whose text is empty.
    return w != nullptr ? TextOf(w) : u"<none>";
  }
  // Calls the control's click handler directly, with no touch input involved. A missing control or
  // handler fails the test and returns -1 instead of crashing.
  int32_t Click(const char* name) {
    TmqUiHandle w = Named(name);
    EXPECT_NE(w, nullptr) << name;
    TmqUiClickFn fn = w != nullptr ? tmq_ui_Ops(w)->GetClickHandler(w) : nullptr;
    EXPECT_NE(fn, nullptr) << name;
    return fn != nullptr ? fn(w) : -1;
  }
  // The index is not checked, so it must name a row the list box has; only a missing list gives
  // null.
  TmqUiHandle Row(int32_t i, const char* list) {
    TmqUiHandle l = Named(list);
    return l != nullptr ? tmq_ui_class::inst<TmqListBox>(l)->rows[i] : nullptr;
  }
  TmqUiHandle RowChild(int32_t i, const char* name, const char* list = "lstSearchResults") {
    TmqUiHandle row = Row(i, list);
    if (row == nullptr) return nullptr;
    // A row is a state button whose first child holds the labels, so the search by name starts
    // there.
    TmqUiHandle content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
    return content != nullptr ? tmq_ui_FindChildByName(content, name) : nullptr;
  }
  std::u16string RowText(int32_t i, const char* name, const char* list = "lstSearchResults") {
    TmqUiHandle w = RowChild(i, name, list);
    return w != nullptr ? TextOf(w) : u"<none>";
  }
  // Draws row i of the list through the page's row filler.
  template <typename Fill>
  std::u16string Filled(Fill fill, int32_t index, const char* label, const char* list = "lstSearchResults") {
    // Row 0 is used whatever the data index: Filled(fill, 7, ...) draws item 7 into the first row
    // and reads the label there. The row's former content is overwritten.
    TmqUiHandle row = Row(0, list);
    if (row == nullptr) return u"<none>";
    fill(index, row);
    return RowText(0, label, list);
  }
  uint8_t& Config(int offset) { return config_[static_cast<size_t>(offset)]; }
  uint8_t& Setting(int offset) { return settings_[static_cast<size_t>(offset)]; }
  uint8_t* Typing() { return tmq_hmi_InputServices().typingFlag; }

  // Set at the end of SetUp and cleared in TearDown; openPage, back and openDescriptor dereference
  // it, so they work only in between.
  inline static CategoryPages* self_ = nullptr;
  TmqPageTable table_{};
  std::vector<uint8_t> book_memory_;
};

}  // namespace cattest
