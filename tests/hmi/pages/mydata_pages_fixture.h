// The my-data pages' fixture: the device's own layouts of the pages over a
// map page, opened through their entries of the all-pages table, with the
// engine's address book and track store laid out in memory and reached
// through their own tables, and logging services of the test.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "address_book_fixture.h"
#include "core/api_tables.h"
#include "core/engine_creation.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/pages/widget_cache.h"
#include "ui/shared_fixture.h"
#include "userdata/addressbook/address_book.h"
#include "userdata/track/his_track_store.h"

namespace mydatatest {

// Combines two roles: the vectors and counters record what the pages did, while fields such as
// gps, closureFile and runState are answers a test sets in advance. Pairs like optionWord and
// scale serve both, since the setter writes what the getter returns.
struct Log {
  std::vector<std::string> opened;
  std::vector<int32_t> transitions;
  std::vector<std::pair<int32_t, int32_t>> events;
  std::vector<int32_t> prompts;
  std::vector<std::u16string> spoken;
  std::vector<std::u16string> planned;
  std::vector<uint32_t> saved;
  uint32_t optionWord = 0;
  uint16_t optionDistance = 0;
  std::vector<std::string> centres;
  TmqMyDataGps gps{};
  // The -1 of viewMode marks that no page has set a mode yet. Scale 7 is the value a details page
  // has to bring back when it closes.
  int32_t browseMode = 0, viewKind = 1, scale = 7, viewMode = -1;
  int32_t centre[3][2] = {};
  uint8_t runState[4] = {};
  int32_t fitRect[4] = {};
  std::vector<int32_t> options2;
  int pluginNotes = 0, closureExports = 0, closureFile = 0;
};
inline Log g;
inline TmqPageTable g_table;
inline TmqDebugOptions g_debug;

// Finds a page by its layout name and serves both the tests and the pages' own openPage service.
// The name is logged before the search, so g.opened also holds requests that matched no entry and
// returned 0.
inline int32_t OpenByName(const char* name) {
  g.opened.push_back(name);
  TmqPageManager* m = tmq_ui_GetPageManager();
  const std::string layout = std::string(name) + ".lay";
  for (int n = 0; n < TMQ_UI_PAGE_ENTRIES; ++n) {
    TmqPageEntry* e = tmq_ui_PageEntry(&g_table, n);
    // Compares the complete name with its suffix, so "M5" does not match "M51.lay". Entries
    // without a name getter are passed over, as calling it would go through a null pointer.
    if (e->GetPageName == nullptr || layout != e->GetPageName()) continue;
    TmqPageDescriptor d{};
    tmq_ui_PageEntryDescriptor(e, &d);
    d.GetPageName = nullptr;
    return tmq_ui_OpenPage(m, &d) != nullptr ? 1 : 0;
  }
  return 0;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline const char* const kMyPages[] = {"M5",  "M51", "M511", "M58", "M52", "M53", "M54", "M55",
                                       "M551", "M552", "M56", "M57", "M2",  "M21", "M3",  "M4"};

inline std::string DevicePackage() {
  std::string p = "package\nsize 800 480\n";
  for (const char* page : {"D1", "D2", "D3"})
    p += ReadFile(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + page + ".txt") + "\n";
  for (const char* page : kMyPages) {
    const std::string file = std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + page + ".txt";
    // An absent layout is left out here without a failure; it shows up when a test opens the page
    // or looks for a widget on it.
    if (std::ifstream(file).good()) p += ReadFile(file) + "\n";
  }
  // The page number adds the codes of the first two characters to 16000: "A1" gives 16000 + 65 +
  // 49 = 16114, and "B71" counts just B and 7. Two names with equal sums would share a number,
  // which the seven names here do not.
  for (const char* page : {"A1", "M9", "S7", "B5", "B71", "R0", "A2"})
    p += std::string("layout ") + page + "\npage " + std::to_string(16000 + page[0] + page[1]) + " " + page +
         " 800 480\nlayer 0 lay" + page + " 0 0 800 480\n";
  return p;
}

// A place code from the position: equal positions give equal codes.
inline void Code(int32_t x, int32_t y, char out[10]) {
  // Nine digits and the terminator fill the ten characters exactly: 123 and 456 give "012300456".
  // The cast to unsigned before the remainder keeps a minus sign from widening the text.
  std::snprintf(out, 10, "%04u%05u", static_cast<uint32_t>(x) % 10000u, static_cast<uint32_t>(y) % 100000u);
}

// Runs the pages' handlers against a real address book in the fixture's memory, while the services
// around them are logged in g. Tests can change the book directly, but a page learns of it when
// Activate or BeforeDraw is called.
class MyDataPages : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    g = Log{};
    tmq_hmi_ResetSysPages();
    tmq_hmi_ResetMyDataPages();
    LoadPackage(DevicePackage());
    Install();
    tmq_hmi_JoinSystemPageHandlers();
    tmq_hmi_JoinMyDataPageHandlers();
    g_table = TmqPageTable{};
    tmq_ui_FillPageTableA(&g_table);
    TmqSysPagesServices& s = tmq_hmi_SysPagesServices();
    s.openPage = OpenByName;
    s.setTransition = [](int32_t k) { g.transitions.push_back(k); };
    // Gives each string number a text of its own, such as T17 for 17, so that a test can name the
    // string it expects in any language. The static array keeps returned pointers valid; numbers
    // outside 0 to 129 give an empty text.
    s.loadString = [](int32_t n) -> const char16_t* {
      static std::u16string texts[130];
      if (n < 0 || n >= 130) return u"";
      texts[n] = u"T";
      for (char c : std::to_string(n)) texts[n] += static_cast<char16_t>(c);
      return texts[n].c_str();
    };
    udtest::LayAddressBook(book_memory_, TmqAddressBookParams{}, false);
    tmq_ud_InstallAddressBookApi(&book_);
    tmq_ud_InstallHisTrackApi(&tracks_);
    tmq_hmi_MyDataUseStores(&book_, &tracks_);
    // Both records must have their final size before their addresses go into g_settings and
    // g_config below, since a later reallocation would leave those pointers dangling.
    config_record_.assign(1648, 0);
    settings_record_.assign(6464, 0);
    TmqMyDataServices& m = tmq_hmi_MyDataServices();
    m.settings = [] { return g_settings; };
    m.config = [] { return g_config; };
    g_settings = settings_record_.data();
    g_config = config_record_.data();
    m.eventHook = [](int32_t e, int32_t v) {
      g.events.push_back({e, v});
      return 0;
    };
    m.planTo = [](int32_t, int32_t, const char16_t* name) {
      g.planned.push_back(name);
      return 0;
    };
    m.vehicle = [](int32_t* x, int32_t* y) {
      *x = 0;
      *y = 0;
      return 0;
    };
    // A plain sum of the coordinate differences and not a true distance. With the vehicle at 0, 0
    // an entry at 1500, 0 is 1500 away.
    m.distance = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      return static_cast<double>((x2 - x1) + (y2 - y1));
    };
    // Derives the compass point from the target's x alone: x 8 gives direction 8 and x 1500 gives
    // 1500 % 9 = 6.
    m.direction = [](int32_t, int32_t, int32_t x2, int32_t) { return x2 % 9; };
    m.zcode = Code;
    m.playPrompt = [](int32_t c) { g.prompts.push_back(c); };
    m.speak = [](const char16_t* t) { g.spoken.push_back(t); };
    m.routeOptions = [](uint32_t* w, uint16_t* d) {
      *w = g.optionWord;
      *d = g.optionDistance;
    };
    m.setRouteOptions = [](uint32_t w, uint16_t d) {
      g.optionWord = w;
      g.optionDistance = d;
    };
    m.saveParams = [](uint32_t part) { g.saved.push_back(part); };
    m.browseMode = [] { return g.browseMode; };
    m.setBrowseMode = [](int32_t v) { g.browseMode = v; };
    m.viewKind = [] { return g.viewKind; };
    m.setViewKind = [](int32_t v) { g.viewKind = v; };
    m.scaleLevel = [] { return g.scale; };
    m.setScaleLevel = [](int32_t v) { g.scale = v; };
    m.centre = [](int32_t type, int32_t out[2]) {
      out[0] = g.centre[type][0];
      out[1] = g.centre[type][1];
      return 0;
    };
    m.setCentre = [](int32_t type, const int32_t at[2]) {
      g.centre[type][0] = at[0];
      g.centre[type][1] = at[1];
    };
    m.setViewMode = [](int32_t v) { g.viewMode = v; };
    // Hands out the log's own array, so a test that writes g.runState while a page is open changes
    // what that page reads next.
    m.runState = [] { return g.runState; };
    m.gps = [](TmqMyDataGps* out) {
      *out = g.gps;
      return 0;
    };
    m.fitScale = [](const int32_t r[4], int32_t, int32_t) {
      std::copy(r, r + 4, g.fitRect);
      return 3;
    };
    m.debugOptions = [] { return &g_debug; };
    // Answers for any file name, so closureFile decides alone whether the file is said to exist.
    m.fileInDataRoot = [](const char*) { return g.closureFile; };
    m.exportClosures = [] { ++g.closureExports; };
    m.setOption2 = [](int32_t, intptr_t v) { g.options2.push_back(static_cast<int32_t>(v)); };
    m.pluginNotify = [] { ++g.pluginNotes; };
    tmq_hmi_FillDebugOptions(&g_debug);
    // A1 has to lie at the bottom before a test opens anything, because the pages return to it.
    // Clearing the list afterwards makes g.opened start with the test's own pages.
    ASSERT_TRUE(OpenByName("A1"));
    g.opened.clear();
  }
  void TearDown() override {
    for (int n = kMyEntryM2; n <= kMyEntryM57; ++n) tmq_ui_SetPageHandlers(n, nullptr);
    for (int n : {kSysEntryD1, kSysEntryD2, kSysEntryD21, kSysEntryD3}) tmq_ui_SetPageHandlers(n, nullptr);
    // The stores are members of this fixture, so the pages must let go of them before the fixture
    // is destroyed.
    tmq_hmi_MyDataUseStores(nullptr, nullptr);
    tmq_hmi_ResetMyDataPages();
    tmq_hmi_ResetSysPages();
    tmq_ud_addr_Release();
    SharedFixture::TearDown();
  }
  TmqMyDataState& S() { return tmq_hmi_MyDataState(); }

  // ---- the book ----
  int16_t AddGroup(const char16_t* name) {
    int16_t index = -1;
    EXPECT_EQ(tmq_ud_addr_AddCategory(name, &index), 0);
    return index;
  }
  // A negative group leaves the category count at 0, which makes the entry ungrouped; that is the
  // default.
  void AddEntry(const char16_t* name, int32_t x, int32_t y, int16_t group = -2, const char16_t* address = u"") {
    TmqAddressEntry e{};
    e.x = x;
    e.y = y;
    tmq_ud_addr_CopyName(e.name, name);
    tmq_ud_addr_CopyName(e.extra1, address);
    if (group >= 0) {
      addr_flags::set_category_count(e, 1);
      e.categories[0] = group;
    }
    ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  }
  // Filter -1 stands for all entries, -2 for the ungrouped ones and 0 upwards for a group index.
  // The names are sorted here, so an expectation does not depend on the order of the view.
  std::vector<std::u16string> Names(int16_t filter) {
    std::vector<std::u16string> out;
    const int32_t n = tmq_ud_addr_Search(filter, nullptr, 0, nullptr);
    for (int32_t p = 0; p < n; ++p) {
      TmqAddressEntry e{};
      tmq_ud_addr_GetViewEntry(p, &e);
      out.push_back(e.name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // ---- the pages ----
  int32_t Click(const char* name) {
    TmqUiHandle w = Named(name);
    EXPECT_NE(w, nullptr) << name;
    if (w == nullptr) return -1;
    TmqUiClickFn f = tmq_ui_Ops(w)->GetClickHandler(w);
    EXPECT_NE(f, nullptr) << name;
    return f != nullptr ? f(w) : -1;
  }
  // The top page's handler of the entry.
  TmqPageDescriptor Top_() {
    TmqPageDescriptor d{};
    tmq_ui_PageOps(Top())->GetDescriptor(Top(), &d);
    return d;
  }
  int32_t Input(const TmqUiEvent& e) {
    TmqPageDescriptor d = Top_();
    return d.OnInput != nullptr ? d.OnInput(Top(), &e) : 0;
  }
  void BeforeDraw() {
    TmqPageDescriptor d = Top_();
    if (d.OnBeforeDraw != nullptr) d.OnBeforeDraw(Top());
  }
  void Activate() {
    TmqPageDescriptor d = Top_();
    if (d.OnActivate != nullptr) d.OnActivate(Top());
  }
  // The list's select handler for a row.
  int32_t Select(int32_t index, uint32_t id = kMyListId) {
    // Calls the handler as a tap on the row would, but with a null row handle, so it works for
    // rows that were not drawn.
    TmqUiHandle l = ById(id);
    EXPECT_NE(l, nullptr);
    if (l == nullptr) return -1;
    TmqListSelectFn f = reinterpret_cast<TmqListBoxOps*>(l)->GetSelectHandler(l);
    EXPECT_NE(f, nullptr);
    return f != nullptr ? f(l, nullptr, index) : -1;
  }
  // The row template layer of the page (the rows' children live there).
  TmqUiHandle Row(const char* layer) { return LayerNamed(layer); }
  std::u16string RowText(TmqUiHandle row, const char* name) { return TextOf(tmq_ui_FindChildByName(row, name)); }
  std::u16string Text(const char* name) { return TextOf(Named(name)); }
  static bool Ticked(TmqUiHandle box) { return reinterpret_cast<TmqToggleButtonOps*>(box)->GetChecked(box) != 0; }
  // The texts of the message box on top.
  std::u16string BoxText() {
    std::u16string all;
    // Joins whichever of these labels the box has, so a test searches the result for a part of the
    // text instead of comparing it whole.
    for (const char* name : {"lblToolTip3", "lblToolTip4", "lblToolTip5", "lblToolTip", "lblToolTip1", "lblToolTip2"})
      if (TmqUiHandle l = Named(name)) all += TextOf(l);
    return all;
  }
  // The pair -1, -1 stands for no event yet, which keeps back() from being called on an empty
  // vector.
  std::pair<int32_t, int32_t> Last() { return g.events.empty() ? std::make_pair(-1, -1) : g.events.back(); }
  bool BoxShown() { return ById(TMQ_MBOX_PLAIN) != nullptr; }
  void Press(int32_t k) {
    TmqUiHandle d = ById(TMQ_MBOX_PLAIN);
    ASSERT_NE(d, nullptr);
    TmqUiHandle b = reinterpret_cast<TmqDialogBoxOps*>(d)->GetButton(d, k);
    ASSERT_NE(b, nullptr);
    TmqUiClickFn f = tmq_ui_Ops(b)->GetClickHandler(b);
    ASSERT_NE(f, nullptr);
    f(b);
  }
  // The text-input page answering the request; it closes on an accepted answer.
  int32_t Type(const char16_t* text) {
    // The request stays in the page state after it was answered, so a test may call Type again for
    // a second answer without clicking the edit button anew.
    const TmqMyDataTextRequest& r = S().textRequest;
    EXPECT_NE(r.done, nullptr);
    const int32_t kept = r.done != nullptr ? r.done(r.mode, text) : -1;
    // Zero means accepted. A refusal leaves the input page open under its message box, and the
    // test closes that box itself. The check of the top page keeps a repeated answer from closing
    // the page beneath.
    if (kept == 0 && TopName() == "M9") tmq_ui_Back(m_);
    return kept;
  }

  // Static because the settings and config services are lambdas without captures and cannot reach
  // members of the fixture object.
  static inline uint8_t* g_settings = nullptr;
  static inline uint8_t* g_config = nullptr;
  std::vector<uint8_t> book_memory_, config_record_, settings_record_;
  TmqAddressBookApi book_{};
  TmqHisTrackApi tracks_{};
};

}  // namespace mydatatest
