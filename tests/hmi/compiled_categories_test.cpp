// The POI category files the map compiler writes, read by the HMI as a data
// set's own: the nearby page's nine categories in their fixed places, the
// class tree of the set's classes, and the category search widened from a
// group to its classes while the other categories are searched alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hmi/poi_addon/poi_categories.h"
#include "hmi/poi_addon/poi_search_hooks.h"
#include "poi/module/poi_module.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/category_writer.h"

namespace {

std::vector<TmqDistrictInfo> g_tables[2];
int32_t g_tableCount = 0;

class CompiledCategories : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("compiled_categories_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::map<std::string, std::vector<uint8_t>> files;
    mapc::write_category_files(files);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& [name, bytes] : files) {
      std::ofstream out(dir_ / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    tmq_hmi_ResetPoiCategories();
    tmq_hmi_ResetPoiSearchHooks();
    g_tableCount = 0;
    static std::string root;
    root = dir_.string();
    TmqPoiCategoryServices& s = tmq_hmi_PoiCategoryServices();
    s.dataRoot = [] { return root; };
    s.resourceRoot = [] { return std::string("/nowhere"); };
    s.timedDayNight = [] { return 0; };
    s.addTable = [](TmqDistrictInfo* e, int32_t n) {
      if (g_tableCount < 2) g_tables[g_tableCount++].assign(e, e + n);
      return 0;
    };
    s.selectTable = [](int32_t) { return 0; };
    tmq_poi_GetHooks(&saved_);
    tmq_hmi_LoadPoiAddOnData();
    tmq_hmi_InstallPoiCategories();
  }
  void TearDown() override {
    tmq_hmi_EndCategorySearch();
    tmq_poi_SetHooks(&saved_);
    tmq_hmi_ResetPoiCategories();
    tmq_hmi_ResetPoiSearchHooks();
    std::filesystem::remove_all(dir_);
  }
  static std::u16string Name(const TmqCategoryEntry& e) { return e.name; }
  std::filesystem::path dir_;
  TmqPoiHooks saved_{};
};

TEST_F(CompiledCategories, TheNearbyTableHoldsThePagesNineAtFixedPlacesTheirUseUncounted) {
  ASSERT_TRUE(tmq_hmi_PoiAddOnBuilt());
  ASSERT_EQ(g_tableCount, 2);
  const std::vector<TmqCategoryEntry>& nearby = tmq_hmi_SecondCategoryTable();
  struct Want {
    int32_t code;
    std::u16string name;
  };
  // The buttons' order: fuel, parking, car repair, food, entertainment, then the four named ones.
  const Want want[] = {{1301, u"加油站"}, {1302, u"停车场"}, {1303, u"汽车维修"}, {1100, u"餐饮"}, {2000, u"娱乐"},
                       {1401, u"酒店"},   {1201, u"超市"},   {1501, u"医院"},     {1801, u"银行"}};
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const auto at =
        std::find_if(nearby.begin(), nearby.end(), [&](const TmqCategoryEntry& e) { return e.code == want[i].code; });
    ASSERT_NE(at, nearby.end());
    EXPECT_EQ(
        std::count_if(nearby.begin(), nearby.end(), [&](const TmqCategoryEntry& e) { return e.code == want[i].code; }),
        1);
    EXPECT_EQ(Name(*at), want[i].name);
    EXPECT_EQ(at->flags & kTmqPoiEntryMostUsed, kTmqPoiEntryMostUsed);
    EXPECT_EQ(at->flags >> kTmqPoiEntrySlotShift & kTmqPoiEntrySlotMask, 2 * i) << "its place";
    EXPECT_EQ(at->flags & kTmqPoiEntryCounted, 0u);
  }
  const auto fixed = std::count_if(nearby.begin(), nearby.end(),
                                   [](const TmqCategoryEntry& e) { return (e.flags & kTmqPoiEntryMostUsed) != 0; });
  EXPECT_EQ(fixed, static_cast<long>(std::size(want))) << "no other entry takes a place of the nearby page";
  EXPECT_EQ(g_tables[1].size(), nearby.size());
}

// The type page lists the nearby table's top level as its classes and the
// entries below a class as its types: each group with its classes below it,
// counted, so that a search of a group's types finds them.
TEST_F(CompiledCategories, TheNearbyTableHoldsEachGroupWithItsClassesBelowIt) {
  const std::vector<TmqCategoryEntry>& nearby = tmq_hmi_SecondCategoryTable();
  std::map<int32_t, std::vector<int32_t>> below;
  std::map<int32_t, int16_t> counted;
  std::vector<int32_t> groups;
  for (const TmqCategoryEntry& e : nearby) {
    if (e.level == 1) {
      EXPECT_EQ(e.code % 100, 0) << e.code;
      counted[e.code] = e.subCount;
      groups.push_back(e.code);
    } else {
      EXPECT_EQ(e.level, 2) << e.code;
      EXPECT_EQ(e.parent, e.code / 100 * 100) << e.code;
      EXPECT_EQ(groups.empty() ? 0 : groups.back(), e.parent) << "a class follows its group";
      below[e.parent].push_back(e.code);
    }
  }
  EXPECT_EQ(groups.front(), 1100);
  EXPECT_EQ(below[1300], (std::vector<int32_t>{1301, 1302, 1303, 1304}));
  EXPECT_EQ(below[1100], (std::vector<int32_t>{1101, 1102, 1103, 1104}));
  for (const auto& [group, codes] : below) EXPECT_EQ(counted[group], static_cast<int16_t>(codes.size())) << group;
}

TEST_F(CompiledCategories, TheClassTreeHoldsEachGroupWithItsClassesBelowIt) {
  const std::vector<TmqCategoryEntry>& tree = tmq_hmi_FirstCategoryTable();
  std::map<int32_t, std::vector<int32_t>> below;
  std::map<int32_t, int16_t> counted;
  for (const TmqCategoryEntry& e : tree) {
    if (e.level == 1) {
      EXPECT_EQ(e.code % 100, 0) << e.code;
      counted[e.code] = e.subCount;
    } else {
      EXPECT_EQ(e.level, 2) << e.code;
      EXPECT_EQ(e.parent, e.code / 100 * 100) << e.code;
      below[e.parent].push_back(e.code);
    }
  }
  EXPECT_EQ(below[1300], (std::vector<int32_t>{1301, 1302, 1303, 1304}));
  EXPECT_EQ(below[1100], (std::vector<int32_t>{1101, 1102, 1103, 1104}));
  for (const auto& [group, codes] : below) EXPECT_EQ(counted[group], static_cast<int16_t>(codes.size())) << group;
}

TEST_F(CompiledCategories, ACategorySearchWidensAGroupToItsClassesAndLeavesAClassAlone) {
  struct Case {
    int32_t category;
    std::vector<int32_t> codes;  // sorted
  };
  const Case cases[] = {
      {1100, {1100, 1101, 1102, 1103, 1104}},
      {2000, {2000, 2001, 2002, 2003, 2004, 2005, 2006}},
      {1301, {1301}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    tmq_hmi_BeginCategorySearch(4, c.category);
    TmqPoiHooks h{};
    tmq_poi_GetHooks(&h);
    ASSERT_NE(h.edit_codes, nullptr);
    int32_t codes[400] = {c.category};
    int32_t n = 1;
    h.edit_codes(codes, &n, 400);
    std::vector<int32_t> got(codes, codes + n);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.codes);
    tmq_hmi_EndCategorySearch();
    tmq_poi_GetHooks(&h);
    EXPECT_EQ(h.edit_codes, saved_.edit_codes) << "the search's end puts the hook back";
  }
}

}  // namespace
#endif
