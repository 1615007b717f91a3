// The thematic pages on the device's layouts (data/ui/layouts P, P1, P2, P3)
// over a thematic data file written by the test writer, with the pages they
// open (the district picker, the map pages) as bare stand-in layouts. The
// services record what the pages draw, open and plan.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "dal/aux_db/district_db.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyword_history.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/thematic_pages/thematic_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/thematic/thematic_data.h"
#include "mapc/thematic_file_writer.h"
#include "ui/controls/control_classes.h"
#include "ui/draw/text_draw.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/shared/page_access.h"
#include "ui/shared_fixture.h"
#include "util/byte_io.h"

namespace thematictest {

using namespace mapc::thematic;

// One recorded call of the drawText service. Text and area are copied, so an entry stays readable
// after the page has reused its buffers.
struct DrawnLine {
  std::u16string text;
  TmqRect16 area;
  uint32_t flags;
};
struct Blit {
  int32_t x, y, width, height;
};
// What the fake services saw and what they answer. The service lambdas capture nothing, so they
// reach the running test through the global g, which SetUp replaces with a fresh Log.
struct Log {
  std::vector<std::string> opened;
  std::vector<int32_t> transitions;
  std::vector<DrawnLine> drawn;
  std::vector<Blit> blits;
  int saves = 0;
  int32_t browseMode = -1, centreKind = -1;
  int32_t centre[2] = {}, planned[2] = {};
  std::u16string plannedName;
  // From here down the fields are inputs: a test sets them before a call and the services hand
  // them to the pages. The fields above are filled by the services and read by the checks.
  int32_t vehicle[2] = {1000, 1000};
  bool vehicleKnown = true;
  int32_t vehicleDistrict = 0;
  int32_t distance = 0, direction = 1;
  int32_t screen[2] = {800, 480};
};
inline Log g;
inline TmqPageTable g_table;

// Districts the POI module would know: code, name, parent.
inline const std::map<int32_t, std::pair<std::u16string, int32_t>> kDistricts = {
    {110000, {u"北京市", 0}},     {440000, {u"广东省", 0}},   {440100, {u"广州市", 440000}},
    {440300, {u"深圳市", 440000}}, {440103, {u"荔湾区", 440100}}, {150000, {u"内蒙古自治区", 0}},
    {150100, {u"呼和浩特市", 150000}}, {430000, {u"湖南省", 0}}, {430100, {u"长沙市", 430000}},
    {440400, {u"", 440000}}};

// The order of the tests matters, as a province code also divides by 100: 440000 gives 1, 440100
// gives 2 and 440103 gives 3.
inline int16_t LevelOf(int32_t code) { return code % 10000 == 0 ? 1 : code % 100 == 0 ? 2 : 3; }
// Fills the record from kDistricts. An unknown code returns false and leaves *out untouched. The
// copy loop writes no terminator; the zeroed record supplies it, so a name has to be shorter than
// the text array.
inline bool DistrictInfo(int32_t code, TmqDistrictInfo* out) {
  auto it = kDistricts.find(code);
  if (it == kDistricts.end()) return false;
  *out = TmqDistrictInfo{};
  out->code = code;
  out->level = LevelOf(code);
  out->parent = it->second.second;
  for (size_t k = 0; k < it->second.first.size(); ++k) out->text[k] = it->second.first[k];
  return true;
}

// A layout that cannot be opened comes back as an empty string. The failure then shows up later,
// when a page or widget is not found.
inline std::string ReadLayout(const std::string& name) {
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + name + ".txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Stands in for the pages' openPage service and also opens pages for the tests. The name is logged
// before the attempt, so g.opened holds failed opens too. A page whose table entry has an init
// handler opens with its full descriptor; other names open as a layout without handlers.
inline int32_t OpenByName(const char* name) {
  g.opened.push_back(name);
  TmqPageManager* m = tmq_ui_GetPageManager();
  const std::string layout = std::string(name) + ".lay";
  for (int n = 0; n < TMQ_UI_PAGE_ENTRIES; ++n) {
    TmqPageEntry* e = tmq_ui_PageEntry(&g_table, n);
    if (e->GetPageName == nullptr || e->OnInit == nullptr || layout != e->GetPageName()) continue;
    TmqPageDescriptor d{};
    tmq_ui_PageEntryDescriptor(e, &d);
    d.GetPageName = nullptr;
    return tmq_ui_OpenPage(m, &d) != nullptr ? 1 : 0;
  }
  // The pages of other rooms open bare.
  TmqPageDescriptor d{};
  // The layout callback cannot capture the local string and may be called after this function has
  // returned, so the name lives in a static. Each bare open overwrites it.
  static std::string last;
  last = layout;
  d.GetLayoutName = [] { return last.c_str(); };
  return tmq_ui_OpenPage(m, &d) != nullptr ? 1 : 0;
}

// A picture of the image tests' corpus.
inline std::vector<uint8_t> Photo() {
  // A file that cannot be read gives an empty vector, which is why the picture test first asserts
  // that the photo is not empty.
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/fuzz/image/corpus/photo.jpg", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Guangdong with two cities and three listed projects (one hidden), Inner
// Mongolia and Beijing with one each.
inline std::vector<Province> Sample() {
  std::vector<Province> v;
  v.push_back({110000, u"北京", u"BJ", {}, {{501, u"胡同游", {}, {{u"南锣鼓巷", 11, 110000}}}}});
  v.push_back({150000, u"内蒙古", u"NMG", {{150100, u"呼和浩特", u"HHHT", 1}},
               {{701, u"草原", {150100}, {{u"大召寺", 31, 150100}}}}});
  // The first point has two phone numbers parted by a semicolon, a Z code and a description. The
  // second has neither phones nor description, which the moved-up layout of P3 needs.
  Project old{601, u"岭南古迹", {440100}, {}};
  old.description = u"岭南建筑。\n祠堂与园林。";
  old.picture = Photo();
  old.points.push_back({u"陈家祠", 21, 440100, u"中山七路恩龙里34号", u"020-81814559;020-81817068", u"ABC123XYZ",
                        u"广东民间工艺博物馆所在地。"});
  old.points.push_back({u"南越王墓", 22, 440100, u"解放北路867号", u"", u"DEF456UVW", u""});
  Project bay{602, u"湾区新城", {440300}, {{u"深圳湾", 23, 440300, u"滨海大道", u"0755-1;0755-2;0755-3"}}};
  // It lists both cities, so it would turn up under the province and under either city if the
  // filter did not leave out its id.
  Project hidden{thematic_file::kHiddenProjectId, u"隐藏", {440100, 440300}, {}};
  Project both{603, u"美食", {440100, 440300}, {{u"点都德", 24, 440100}, {u"蛇口", 25, 440300}}};
  // Tests change this province as v[2], with projects 0 to 3 in this order. The list rows differ
  // from these indexes: under 440000 row 2 is project 3, because the hidden project takes no row.
  v.push_back({440000, u"广东", u"GD", {{440100, u"广州", u"GZ", 3}, {440300, u"深圳", u"SZ", 2}},
               {old, bay, hidden, both}});
  return v;
}

// Sets up configuration and settings in memory, a temporary data directory, fake services and a
// layout package, then opens A1 as the bottom page. A test normally calls LoadData, opens a page
// with OpenByName and calls the page's handlers directly, reading the results from widgets, page
// state and g.
class ThematicPages : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    g = Log{};
    tmq_hmi_ResetThematicPages();
    tmq_hmi_ResetInputState();
    tmq_hmi_ResetBrowsePages();
    // The process id keeps test processes that run side by side from writing the same data file.
    dir_ = std::filesystem::temp_directory_path() / ("thematic_pages_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    hmiConfig_.assign(hmi_cfg::kRecordSize, 0);
    hmiConfig_[hmi_cfg::kThematicData] = 1;
    std::snprintf(reinterpret_cast<char*>(hmiConfig_.data() + hmi_cfg::kProgramRoot), hmi_cfg::kRootSize, "%s",
                  dir_.string().c_str());
    hmiSettings_.assign(hmi_settings::kSize, 0);
    // Copied before the pointers below are changed, so that TearDown can put the earlier
    // parameters back.
    saved_ = tmq_hmi_Params();
    tmq_hmi_Params().config = hmiConfig_.data();
    tmq_hmi_Params().settings = hmiSettings_.data();
    TmqThematicServices& t = tmq_hmi_ThematicServices();
    // This service answers for level 1 alone: 440103 gives 440000, and other levels give -1.
    t.districtAtLevel = [](int32_t code, int32_t level) { return level == 1 ? code / 10000 * 10000 : -1; };
    t.districtInfo = DistrictInfo;
    // A fixed position, unlike the one computed by the page services below, so a check on
    // coordinates shows which of the two services was asked.
    t.zcodeToPlace = [](const char*, int32_t* x, int32_t* y) {
      *x = 7;
      *y = 9;
      return true;
    };
    t.regionMissing = nullptr;
    history_.assign(hmi_history::kTableSize, 0);
    tmq_hmi_SetHistoryTable(history_.data());
    // The picker lies over P while the recent districts are recorded.
    tmq_hmi_InputServices().topPageName = [] { return shared_ui::TopName(); };
    // Fixes the page below the picker, so recent districts are filed under "P.lay" and the tests
    // look for their history entry by that name.
    tmq_hmi_InputServices().pageBelowLayout = [] { return "P.lay"; };

    std::string description = "package\nsize 800 480\n";
    for (const char* page : {"P", "P1", "P2", "P3"}) description += ReadLayout(page) + "\n";
    description += "layout A1\npage 16689 A1 800 480\nlayer 0 layMap 0 0 800 480\n";
    description += "layout M\npage 77 M 800 480\nlayer 0 layM 0 0 800 480\n";
    description += "layout S0\npage 21296 S0 800 480\nlayer 0 layS0 0 0 800 480\n";
    description += "layout B3\npage 16947 B3 800 480\nlayer 0 layB3 0 0 800 480\n";
    description += "layout B5\npage 16949 B5 800 480\nlayer 0 layB5 0 0 800 480\n";
    LoadPackage(description);
    Install();
    tmq_hmi_JoinThematicPageHandlers();
    g_table = TmqPageTable{};
    tmq_ui_FillPageTableA(&g_table);
    TmqThematicPagesServices& s = tmq_hmi_ThematicPagesServices();
    s.openPage = OpenByName;
    s.setTransition = [](int32_t k) { g.transitions.push_back(k); };
    s.saveSettings = [] { ++g.saves; };
    s.districtInfo = DistrictInfo;
    s.vehiclePoint = [](int32_t* p) {
      p[0] = g.vehicle[0];
      p[1] = g.vehicle[1];
      return g.vehicleKnown ? 0 : -1;
    };
    s.districtAtPoint = [](const int32_t*, int32_t) { return g.vehicleDistrict; };
    // The counterpart for level 2: 440103 gives 440100. Other levels give -1.
    s.districtAtLevel = [](int32_t code, int32_t level) { return level == 2 ? code / 100 * 100 : -1; };
    s.searchDistrict = [] { return rd_i32(tmq_hmi_Params().settings + hmi_settings::kDistrict); };
    s.distanceTo = [](const TmqPoiResult*) { return g.distance; };
    s.directionTo = [](const TmqPoiResult*) { return g.direction; };
    // The position depends on the first and ninth characters, so the code must have at least nine.
    // "ABC123XYZ" gives 'A' * 100 = 6500 and 'Z' * 100 = 9000.
    s.zcodeToPlace = [](const char* z, int32_t* x, int32_t* y) {
      *x = z[0] * 100;
      *y = z[8] * 100;
      return true;
    };
    s.setBrowseMode = [](int32_t m) { g.browseMode = m; };
    s.setCentre = [](int32_t kind, const int32_t* p) {
      g.centreKind = kind;
      g.centre[0] = p[0];
      g.centre[1] = p[1];
    };
    s.planRoute = [](const int32_t* p, const char16_t* name) {
      g.planned[0] = p[0];
      g.planned[1] = p[1];
      g.plannedName = name;
    };
    s.drawText = [](int, const char16_t* text, const TmqRect16* area, int32_t, uint32_t flags) {
      g.drawn.push_back({text, *area, flags});
    };
    s.blitPicture = [](int32_t x, int32_t y, int32_t w, int32_t h, const uint16_t*) {
      g.blits.push_back({x, y, w, h});
    };
    s.screenWidth = [] { return g.screen[0]; };
    s.screenHeight = [] { return g.screen[1]; };
    ASSERT_TRUE(OpenByName("A1"));
    // The opening of A1 is dropped from the log, so a test sees the pages opened after setup.
    g.opened.clear();
  }
  void TearDown() override {
    for (int n : {kThematicEntryP, kThematicEntryP1, kThematicEntryP2, kThematicEntryP3})
      tmq_ui_SetPageHandlers(n, nullptr);
    tmq_hmi_SetHistoryTable(nullptr);
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetThematicPages();
    tmq_hmi_ResetBrowsePages();
    tmq_hmi_FreeThematicData();
    tmq_hmi_ResetThematicServices();
    // The parameters point into this fixture's vectors, so they are restored before the vectors
    // are destroyed. The history table and the loaded data are released above for the same reason.
    tmq_hmi_Params() = saved_;
    std::filesystem::remove_all(dir_);
    SharedFixture::TearDown();
  }

  // Writes the file and loads it with the thematic district `code`.
  void LoadData(const std::vector<Province>& provinces, int32_t code) {
    // The district is written to the settings before the load, and the block is sized by the
    // library from the configuration. The loaded data lies in block_, a member, so it outlives
    // this call. A failed assertion here ends this helper but not the calling test.
    std::vector<uint8_t> file = ThematicFile(provinces);
    std::FILE* f = std::fopen((dir_ / kThematicFileName).c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    wr_i32(hmiSettings_.data() + hmi_settings::kDistrict2, code);
    const uint32_t size = tmq_hmi_GetThematicDataSize(hmiConfig_.data());
    block_.assign(size, 0);
    ASSERT_EQ(1, tmq_hmi_LoadThematicData(block_.data(), size));
  }
  void SetCode(int32_t code) { tmq_hmi_SetThematicCode(code); }
  void Back() { tmq_ui_Back(m_); }

  // Calls the click handler directly instead of sending a touch. A missing widget or handler fails
  // the test softly and returns -1, so the checks that follow still run.
  int32_t Click(const char* name) {
    TmqUiHandle w = Named(name);
    EXPECT_NE(w, nullptr) << name;
    if (w == nullptr) return -1;
    TmqUiClickFn f = tmq_ui_Ops(w)->GetClickHandler(w);
    EXPECT_NE(f, nullptr) << name;
    return f != nullptr ? f(w) : -1;
  }
  std::u16string Text(const char* name) { return TextOf(Named(name)); }
  std::u16string RowText(TmqUiHandle row, const char* name) { return TextOf(tmq_ui_FindChildByName(row, name)); }
  // A missing widget gives an all-zero rectangle and no failure of its own.
  TmqUiRect Bounds(const char* name) {
    TmqUiRect r{};
    if (TmqUiHandle w = Named(name)) w->GetBounds(w, &r);
    return r;
  }
  // The same layer serves whichever row index a test fills, so texts have to be read before the
  // next fill.
  TmqUiHandle Row(uint32_t layer) { return LayerById(layer); }
  int32_t CurrentRow(const char* list) {
    TmqUiHandle l = Named(list);
    // -2 tells a missing list from a list without a selection, which reports -1.
    return l != nullptr ? reinterpret_cast<TmqListBoxOps*>(l)->GetCurrentIndex(l) : -2;
  }
  std::vector<std::u16string> DrawnTexts() {
    std::vector<std::u16string> v;
    for (const DrawnLine& d : g.drawn) v.push_back(d.text);
    return v;
  }
  // Returns the first match. The pointer goes into g.drawn and is void once something more is
  // drawn or the log is cleared.
  const DrawnLine* DrawnText(const std::u16string& text) {
    for (const DrawnLine& d : g.drawn)
      if (d.text == text) return &d;
    return nullptr;
  }

  std::filesystem::path dir_;
  std::vector<uint8_t> hmiConfig_, hmiSettings_, block_, history_;
  TmqHmiParams saved_;
};

}  // namespace thematictest
