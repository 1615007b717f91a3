// The POI category add-on files (written here by the category file writer):
// the tables built from them, the configured add-on category, the extra
// categories, the code pairs, and the POI search hooks that read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dal/aux_db/district_db.h"
#include "hmi/poi_addon/poi_categories.h"
#include "hmi/poi_addon/poi_search_hooks.h"
#include "poi/module/poi_module.h"
#include "support/category_file_writer.h"

namespace {

using namespace category_fixture;
namespace C = category_file;

// Records what the category code hands over. The tables are copied, so they can still be checked
// after the originals are freed.
struct Installed {
  std::vector<std::vector<TmqDistrictInfo>> tables;
  std::vector<int32_t> selected;
};
Installed g_installed;
// The topPage service returns a pointer into this string, which stays valid only until the next
// assignment.
std::string g_top = "S1";

// Gives each test its own directory and replaces the services with fakes. Category tables, code
// pairs and POI hooks are global, so they are reset before and after each test.
class PoiAddOn : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("poi_addon_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    tmq_hmi_ResetPoiCategories();
    tmq_hmi_ResetPoiSearchHooks();
    g_installed = Installed{};
    g_top = "S1";
    // Static because the lambda below captures nothing and is called after SetUp has returned.
    static std::string root;
    root = dir_.string();
    TmqPoiCategoryServices& s = tmq_hmi_PoiCategoryServices();
    s.dataRoot = [] { return root; };
    // With the timed day and night setting off, the files come from the data root, so this folder
    // need not exist.
    s.resourceRoot = [] { return std::string("/nowhere"); };
    s.timedDayNight = [] { return 0; };
    s.addTable = [](TmqDistrictInfo* e, int32_t n) {
      g_installed.tables.emplace_back(e, e + n);
      return 0;
    };
    // Answers 0 only for a table number not above the number of tables added so far, so a table
    // has to be added before it is selected.
    s.selectTable = [](int32_t t) {
      g_installed.selected.push_back(t);
      return t <= static_cast<int32_t>(g_installed.tables.size()) ? 0 : 37;
    };
    TmqPoiHookServices& h = tmq_hmi_PoiHookServices();
    h.topPage = [] { return g_top.c_str(); };
    h.pluginNameHook = nullptr;
    tmq_poi_GetHooks(&savedHooks_);
  }
  void TearDown() override {
    // The tests put their own functions into the module's hooks, so the earlier set goes back in
    // before the rest is reset.
    tmq_poi_SetHooks(&savedHooks_);
    tmq_hmi_ResetPoiCategories();
    tmq_hmi_ResetPoiSearchHooks();
    std::filesystem::remove_all(dir_);
  }
  void Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<int32_t> Codes(const std::vector<TmqCategoryEntry>& t) {
    std::vector<int32_t> v;
    for (const TmqCategoryEntry& e : t) v.push_back(e.code);
    return v;
  }
  // Copies at most 31 units into a zeroed result, so unit 31 stays 0 and ends the name.
  static TmqPoiResult Result(uint32_t code, const std::u16string& name) {
    TmqPoiResult r{};
    r.class_code = code;
    for (size_t k = 0; k < name.size() && k < 31; ++k) r.name[k] = name[k];
    return r;
  }
  std::filesystem::path dir_;
  TmqPoiHooks savedHooks_{};
};

// A base of 100 records: 60 of type 1, 20 of type 2, 10 each of types 3, 4.
std::vector<Category> HundredRecords() {
  std::vector<Category> v;
  for (int32_t i = 0; i < 100; ++i) {
    // From record 80 on, even numbers are type 3 and odd ones type 4, so both kinds alternate: 80
    // is type 3 and 99 is type 4.
    const int32_t type = i < 60 ? 1 : i < 80 ? 2 : i % 2 == 0 ? 3 : 4;
    v.push_back({10000000 + i, u"类", 1, 2, 0, type});
  }
  return v;
}

// Types 1 and 2 each fill a table of their own; types 3 and 4 share the side list, 10 and 10
// making 20.
TEST_F(PoiAddOn, TheBaseFileFillsTheTwoTablesAndTheSideList) {
  Write(kCategoryBaseFile, CategoryFile(HundredRecords()));
  tmq_hmi_LoadPoiAddOnData();
  ASSERT_TRUE(tmq_hmi_PoiAddOnBuilt());
  EXPECT_EQ(tmq_hmi_FirstCategoryTable().size(), 60u);
  EXPECT_EQ(tmq_hmi_SecondCategoryTable().size(), 20u);
  const std::vector<int32_t> side = Codes(tmq_hmi_SideCategoryList());
  ASSERT_EQ(side.size(), 20u);
  EXPECT_EQ(side.front(), 10000099) << "in reverse file order";
  EXPECT_EQ(side.back(), 10000080);
  // Without a logic record: 0x10000 with the defaults of each table.
  EXPECT_EQ(tmq_hmi_FirstCategoryTable()[0].flags, 0x10000u | 2u << 18);
  // The two defaults sit in different bits: the first table's flags are 0x90000, the second's
  // 0x810000.
  EXPECT_EQ(tmq_hmi_SecondCategoryTable()[0].flags, 0x10000u | 2u << 22);
  // A type-4 record links the entry written before it; the type is kept.
  const TmqCategoryEntry& odd = tmq_hmi_SideCategoryList()[0];
  // Entry 0 comes from record 99, which is odd and so type 4. Entry 1 comes from record 98, of
  // type 3, and its link holds the code of entry 0.
  EXPECT_EQ(odd.value, 4);
  EXPECT_EQ(tmq_hmi_SideCategoryList()[1].link, 10000099);
  // A second load changes nothing; the install hands both tables over.
  Write(kCategoryBaseFile, CategoryFile({{1, u"x", 1, 1, 0, 1}}));
  // The file now holds one record, but the tables are already built, so the 60 entries stay until
  // they are freed.
  tmq_hmi_LoadPoiAddOnData();
  EXPECT_EQ(tmq_hmi_FirstCategoryTable().size(), 60u);
  tmq_hmi_InstallPoiCategories();
  ASSERT_EQ(g_installed.tables.size(), 2u);
  EXPECT_EQ(g_installed.tables[0].size(), 60u);
  // The flags travel in the score field of the district entry, reinterpreted as a signed number.
  EXPECT_EQ(g_installed.tables[0][0].score, static_cast<int32_t>(0x10000u | 2u << 18));
  EXPECT_EQ(std::u16string(g_installed.tables[0][0].text), u"类");
  // Only table 1 is selected, and only after both have been added; the fake would answer 37 for a
  // table not there yet.
  EXPECT_EQ(g_installed.selected, std::vector<int32_t>{1});
  tmq_hmi_FreePoiAddOnData();
  EXPECT_FALSE(tmq_hmi_PoiAddOnBuilt());
}

// Each damaged file is tried twice: directly in the check, which names the reason, and through
// loading and installing, which must leave nothing behind.
TEST_F(PoiAddOn, DamagedFilesAreRefusedWithAReason) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string reason;
  } cases[] = {
      {std::vector<uint8_t>(20, 0), "shorter than its header"},
      {CategoryFile({{1, u"a", 1, 1, 0, 1}}, -1, "TFCL"), "not a TFCB file"},
      {CategoryFile({}), "no records"},
      {CategoryFile({{1, u"a", 1, 1, 0, 1}}, -1, C::kCategoryMagic, 2), "shorter than its 2 records"},
      {CategoryFile({{1, u"a", 1, 1, 0, 1}}, -1, C::kCategoryMagic, -5), "no records"},
      {CategoryFile({{1, u"a", 1, 1, 0, 1}}, -1, C::kCategoryMagic, 0x7FFFFFFF), "shorter than its 2147483647 records"},
  };
  for (const Case& c : cases) {
    TmqCategoryFile f;
    EXPECT_EQ(tmq_hmi_CheckCategoryFile(ByteSpan(c.bytes.data(), c.bytes.size()), C::kCategoryMagic, C::kRecordSize, &f),
              c.reason);
    // The count stays 0 for a refused file, even where its header claims 2 or 2147483647 records.
    EXPECT_EQ(f.count, 0);
    Write(kCategoryBaseFile, c.bytes);
    tmq_hmi_LoadPoiAddOnData();
    EXPECT_FALSE(tmq_hmi_PoiAddOnBuilt()) << c.reason;
    tmq_hmi_InstallPoiCategories();
    EXPECT_TRUE(g_installed.tables.empty());
    // Puts the loader back to its start, so that one row cannot influence the next.
    tmq_hmi_FreePoiAddOnData();
  }
}

TEST_F(PoiAddOn, AWrongTypeOneCountCannotMoveTheSecondTable) {
  // The header claims one type-1 record; there are three.
  Write(kCategoryBaseFile, CategoryFile({{1, u"a", 0, 1, 0, 1}, {2, u"b", 0, 1, 0, 1}, {3, u"c", 0, 1, 0, 1},
                                         {4, u"d", 0, 1, 0, 2}},
                                        1));
  tmq_hmi_LoadPoiAddOnData();
  // The tables are split by the type in each record, so all three type-1 records land here
  // although the header says one.
  EXPECT_EQ(Codes(tmq_hmi_FirstCategoryTable()), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Codes(tmq_hmi_SecondCategoryTable()), (std::vector<int32_t>{4}));
}

TEST_F(PoiAddOn, LogicRecordsAndTheAddOnCategoryFollowTheReference) {
  // 20160000 stands in both tables, under 20000000 at level 2 in the first and under 30000000 at
  // level 3 in the second.
  Write(kCategoryBaseFile, CategoryFile({{20000000, u"购物", 1, 1, 1, 1},
                                         {20160000, u"超市", 20000000, 2, 0, 1},
                                         {30000000, u"购物", 0, 1, 1, 2},
                                         {20160000, u"超市", 30000000, 3, 0, 2}}));
  // Only 20000000 has a logic record. Its 0x30000000 becomes 0xC0000000 in the entry, and of
  // 0x12345 the low 16 bits remain, 0x2345.
  Write(kCategoryLogicFile, LogicFile({{20000000, 0x30000000u | 7u << 18 | 5u, 0x12345}}));
  TmqPoiAddOnConfig& c = tmq_hmi_PoiAddOnConfig();
  c.mode = 12;
  // Shares its leading digits with 20160000, the category whose place in the tables it is expected
  // to take.
  c.code = 20169900;
  for (size_t k = 0; k < 3; ++k) c.name[k] = u"便利店"[k];
  tmq_hmi_LoadPoiAddOnData();
  const auto& first = tmq_hmi_FirstCategoryTable();
  const auto& second = tmq_hmi_SecondCategoryTable();
  // Bits 28-29 of the logic word move to 30-31; the value keeps its low half.
  EXPECT_EQ(first[0].flags, 0xC0000000u | 7u << 18 | 5u);
  EXPECT_EQ(first[0].value, 0x2345);
  // The add-on category is appended at the end of each table.
  ASSERT_EQ(Codes(first), (std::vector<int32_t>{20000000, 20160000, 20169900}));
  ASSERT_EQ(Codes(second), (std::vector<int32_t>{30000000, 20160000, 20169900}));
  // Under the parent of the reference in the second table, at its level.
  for (const TmqCategoryEntry* e : {&first[2], &second[2]}) {
    // This also holds for the entry in the first table, although 30000000 is not a code of that
    // table.
    EXPECT_EQ(e->parent, 30000000);
    EXPECT_EQ(e->level, 3);
    // Together these bits make 0x88A0000, the same in both tables.
    EXPECT_EQ(e->flags, 1u << 17 | 2u << 18 | 2u << 22 | 1u << 27);
    EXPECT_EQ(std::u16string(e->name), u"便利店");
  }
  // The entry names 30000000 as its parent, yet here the count of 20000000 goes from 1 to 2,
  // because that is where 20160000 hangs in this table.
  EXPECT_EQ(first[0].subCount, 2) << "the first table's parent of the reference";
  EXPECT_EQ(second[0].subCount, 2);
}

TEST_F(PoiAddOn, ExtraRecordsReflagCategoriesAndAddSubCategories) {
  // 20000000 is in both tables at different levels, 1 and 2, which later decides the levels of its
  // new sub-categories. 20160000 is only in the first.
  Write(kCategoryBaseFile, CategoryFile({{20000000, u"餐饮", 1, 1, 0, 1}, {20000000, u"餐饮", 1, 2, 0, 2},
                                         {20160000, u"购物", 1, 1, 0, 1}}));
  Write(kCategoryExtraFile, CategoryFile({{20000000, u"", 0, 0, 0, 0},
                                          {20000100, u"小吃", 20000000, 0, 3, 0},
                                          {20000200, u"火锅", 20000000, 0, 0, 0},
                                          {99990000, u"", 0, 0, 0, 0},     // in neither table
                                          {99990100, u"孤儿", 99990000, 0, 0, 0}}));  // no parent: skipped
  // The logic record belongs to 20160000, not to the category named in the extra file. Its
  // 0x10000000 moves to 0x40000000, and the 9 stays.
  Write(kCategoryLogicFile, LogicFile({{20160000, 0x10000000u | 9u, 3}}));
  tmq_hmi_LoadPoiAddOnData();
  const auto& first = tmq_hmi_FirstCategoryTable();
  const auto& second = tmq_hmi_SecondCategoryTable();
  // The sub-categories go to the end of each table that has their parent. 99990100 is missing
  // because 99990000 is in neither.
  EXPECT_EQ(Codes(first), (std::vector<int32_t>{20000000, 20160000, 20000100, 20000200}));
  EXPECT_EQ(Codes(second), (std::vector<int32_t>{20000000, 20000100, 20000200}));
  // The named category takes the reference's logic word (its bits 28-29 kept).
  EXPECT_EQ(first[0].flags, 0x40000000u | 9u);
  EXPECT_EQ(first[0].value, 3);
  EXPECT_EQ(first[0].subCount, 2);
  // One below the parent of the same table: 1 + 1 here and 2 + 1 in the second table. The level 0
  // in the file is not used.
  EXPECT_EQ(first[2].level, 2);
  EXPECT_EQ(second[1].level, 3);
  EXPECT_EQ(first[2].subCount, 3);
  // An added sub-category without a logic record gets no flags, while a base record gets 0x10000
  // and its table's defaults.
  EXPECT_EQ(first[2].flags, 0u);
}

TEST_F(PoiAddOn, CodePairsGiveTheSortedListAndTheCategoryOrder) {
  Write(kCategoryPairFile, PairFile({{20170000, 0, 1}, {20160000, 20160000, 1}, {30000000, 30000001, 4},
                                     {20000000, 20000005, 2}}));
  EXPECT_EQ(tmq_hmi_LoadNavicsData(), 0);
  // Both codes of a pair go in, but a 0 is left out and 20160000, paired with itself, appears
  // once. The pair whose third value is 4 adds nothing.
  EXPECT_EQ(tmq_hmi_SortedCsCodes(), (std::vector<int32_t>{20000000, 20000005, 20160000, 20170000}));
  // The index follows the file, where 20160000 is the second pair; in the sorted list it would be
  // 2.
  EXPECT_EQ(tmq_hmi_FindCsEntry(20160000), 1);
  EXPECT_EQ(tmq_hmi_FindCsEntry(1), -1);
  // The place in the file decides, not the number: 20170000 is the first pair and so comes before
  // 20160000.
  EXPECT_LT(tmq_hmi_CompareByCsOrder(20170000, 20160000), 0);
  EXPECT_GT(tmq_hmi_CompareByCsOrder(5, 20000000), 0) << "codes without a pair come last";
  EXPECT_EQ(tmq_hmi_CompareByCsOrder(5, 6), 0);
  tmq_hmi_FreeNavicsData();
  EXPECT_TRUE(tmq_hmi_SortedCsCodes().empty());
  // A damaged pair file leaves no pairs.
  Write(kCategoryPairFile, CategoryFile({{1, u"a", 1, 1, 0, 1}}));
  // The file written above is a category file and not a pair file, so it is refused and the list
  // stays empty.
  tmq_hmi_LoadNavicsData();
  EXPECT_TRUE(tmq_hmi_CsEntries().empty());
}

TEST_F(PoiAddOn, TheTimedDayNightFolderGoesBehindTheResourceRoot) {
  const std::filesystem::path res = dir_ / "res";
  std::filesystem::create_directories(res / "NaviResFile" / "data");
  static std::string resRoot, dataRoot;
  resRoot = res.string();
  // No pair file is ever written here, so the code 7 can only have come from the folder under the
  // resource root.
  dataRoot = (res / "data").string();
  tmq_hmi_PoiCategoryServices().resourceRoot = [] { return resRoot; };
  tmq_hmi_PoiCategoryServices().dataRoot = [] { return dataRoot; };
  tmq_hmi_PoiCategoryServices().timedDayNight = [] { return 1; };
  // The vector returned by PairFile lives until the end of this statement, so its data stays valid
  // for the write. The one pair takes the last 12 bytes, three values of four.
  std::ofstream(res / "NaviResFile" / "data" / kCategoryPairFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(PairFile({{7, 0, 1}}).data()), 28 + 12);
  tmq_hmi_LoadNavicsData();
  EXPECT_EQ(tmq_hmi_SortedCsCodes(), std::vector<int32_t>{7});
}

// S1 and B4 drop the bracketed part, S3 and S41 keep only what is inside it, and B01 leaves the
// name alone. A missing closing bracket means that the bracketed part runs to the end.
TEST_F(PoiAddOn, NamesAreCleanedByThePageOnTop) {
  Write(kCategoryPairFile, PairFile({{20160000, 0, 1}}));
  tmq_hmi_LoadNavicsData();
  struct Case {
    std::string page;
    uint32_t code;
    std::u16string name, cleaned;
  } cases[] = {
      {"S1", 20160000, u"好又多[沃尔玛]超市", u"好又多超市"},
      {"B4", 20160000, u"好又多[沃尔玛", u"好又多"},
      {"S1", 20160000, u"好又多沃尔玛", u"好又多沃尔玛"},
      {"S1", 20160000, u"好]又多[沃尔玛", u"好]又多"},
      {"S3", 20160000, u"好又多[沃尔玛]超市", u"沃尔玛"},
      {"S41", 20160000, u"好又多[沃尔玛", u"沃尔玛"},
      {"B01", 20160000, u"好又多[沃尔玛]超市", u"好又多[沃尔玛]超市"},
      {"S1", 20175555, u"甲[乙]丙", u"甲丙"},  // the 2017 range without a pair
      {"S1", 20180000, u"甲[乙]丙", u"甲[乙]丙"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    g_top = c.page;
    TmqPoiResult r = Result(c.code, c.name);
    // The answer is 0 whether or not the name was changed.
    EXPECT_EQ(tmq_hmi_OnPoiResult(1, &r), 0);
    EXPECT_EQ(std::u16string(r.name), c.cleaned);
  }
  // Kinds other than 1, 2, 6 and 7 keep their names.
  TmqPoiResult r = Result(20160000, u"甲[乙]丙");
  // Kind 3 leaves the brackets in r, so the same result can be used again for the check without
  // code pairs.
  tmq_hmi_OnPoiResult(3, &r);
  EXPECT_EQ(std::u16string(r.name), u"甲[乙]丙");
  // Without code pairs nothing is cleaned.
  tmq_hmi_FreeNavicsData();
  g_top = "S1";
  tmq_hmi_OnPoiResult(1, &r);
  EXPECT_EQ(std::u16string(r.name), u"甲[乙]丙");
}

// The name field holds 30 characters and the opening bracket, 31 units in all, so the brand itself
// was cut off. It has to be taken from the full name, where it follows that bracket.
TEST_F(PoiAddOn, ACutNameTakesItsBrandFromTheFullName) {
  Write(kCategoryPairFile, PairFile({{20160000, 0, 1}}));
  tmq_hmi_LoadNavicsData();
  g_top = "S3";
  tmq_hmi_PoiHookServices().fullName = [](const TmqPoiResult*, char16_t* out, int32_t units) {
    const std::u16string full = u"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十[品牌名]店";
    for (size_t k = 0; k < full.size() && k < static_cast<size_t>(units); ++k) out[k] = full[k];
    // Returns the length of the whole name, 36 units, even if the buffer took fewer.
    return static_cast<int32_t>(full.size());
  };
  TmqPoiResult r = Result(20160000, u"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十[");
  tmq_hmi_CleanPoiName(&r);
  EXPECT_EQ(std::u16string(r.name), u"品牌名");
}

TEST_F(PoiAddOn, TheSupplementTextStaysWithinTheNameField) {
  tmq_hmi_PoiHookServices().marked = [](const TmqPoiResult*) { return true; };
  tmq_hmi_PoiHookServices().supplement = [](const TmqPoiResult*, char16_t* out, int32_t) {
    // 15 units. Together with the one-unit name and two brackets that makes 18, which fits the
    // field uncut.
    const std::u16string s = u"东门店东门店东门店东门店东门店";
    for (size_t k = 0; k < s.size(); ++k) out[k] = s[k];
    return static_cast<int32_t>(s.size());
  };
  TmqPoiResult r = Result(1, u"店");
  tmq_hmi_AppendPoiDetailText(&r);
  EXPECT_EQ(std::u16string(r.name), u"店(东门店东门店东门店东门店东门店)");
  // 25 units leave 6 of the 31. The two brackets take 2, so 4 units of the supplement fit, and the
  // closing bracket is still written.
  r = Result(1, u"一二三四五六七八九十一二三四五六七八九十一二三四五");
  tmq_hmi_AppendPoiDetailText(&r);
  EXPECT_EQ(std::u16string(r.name), u"一二三四五六七八九十一二三四五六七八九十一二三四五(东门店东)");
  EXPECT_EQ(r.name[31], 0);
}

TEST_F(PoiAddOn, TheSearchedCategoryIsExpandedIntoItsCodes) {
  // The side list runs in reverse file order: 51, 43, 42, 41. Under category 40 that gives 43 and
  // 41 for type 3, and 42 for type 4.
  Write(kCategoryBaseFile, CategoryFile({{1, u"a", 0, 1, 0, 1},
                                         {41, u"s1", 40, 2, 0, 3},
                                         {42, u"s2", 40, 2, 0, 4},
                                         {43, u"s3", 40, 2, 0, 3},
                                         {51, u"t", 50, 2, 0, 3}}));
  tmq_hmi_LoadPoiAddOnData();
  Write(kCategoryPairFile, PairFile({{60, 61, 1}}));
  tmq_hmi_LoadNavicsData();
  // The list is the one before the expansion and maximum is its limit in codes, counting those
  // already there.
  struct Case {
    int32_t type, category;
    std::vector<int32_t> list;
    int32_t maximum;
    std::vector<int32_t> expanded;
  } cases[] = {
      {3, 40, {40, 7}, 8, {40, 7, 43, 41}},  // side-list entries of type 3, list order, unchanged start
      {4, 40, {7}, 8, {40, 7, 42}},          // the category put first
      {3, 40, {}, 8, {40, 43, 41}},
      {3, 40, {40, 7}, 3, {40, 7, 43}},      // until the maximum
      {3, 60, {5}, 8, {60, 5, 60, 61}},      // a mapped code pair
      {3, 60, {5}, 3, {60, 5, 60}},          // as far as the list has room
      {3, 70, {5}, 8, {70, 5}},              // nothing to add
      {3, 40, {1, 2, 3}, 3, {1, 2, 3}},      // already full
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    tmq_hmi_BeginCategorySearch(c.type, c.category);
    std::vector<int32_t> list = c.list;
    // The buffer always has 8 places, so the maximum of a row, and not the size of the vector, is
    // what stops the expansion.
    list.resize(8, 0);
    int32_t count = static_cast<int32_t>(c.list.size());
    // The return value is the new count, the same number that is left in count.
    EXPECT_EQ(tmq_hmi_ExpandCategoryList(list.data(), &count, c.maximum), static_cast<int32_t>(c.expanded.size()));
    list.resize(static_cast<size_t>(count));
    EXPECT_EQ(list, c.expanded);
    tmq_hmi_EndCategorySearch();
  }
}

// The earlier hook is needed during the search as well as after it: where the expansion finds
// nothing to add, the list goes to that hook.
TEST_F(PoiAddOn, ACategorySearchSwapsTheListHookAndPutsTheEarlierOneBack) {
  TmqPoiHooks h{};
  // Captures nothing and so converts to a plain function pointer. It appends 99 behind the codes
  // already in the list.
  auto earlier = [](int32_t* codes, int32_t* count, int32_t) { codes[(*count)++] = 99; };
  h.edit_codes = earlier;
  tmq_poi_SetHooks(&h);
  tmq_hmi_BeginCategorySearch(3, 70);
  tmq_poi_GetHooks(&h);
  ASSERT_NE(h.edit_codes, nullptr);
  int32_t codes[4] = {70};
  int32_t count = 1;
  h.edit_codes(codes, &count, 4);
  EXPECT_EQ(count, 2) << "without pairs or side-list entries the earlier hook answers";
  EXPECT_EQ(codes[1], 99);
  EXPECT_EQ(tmq_hmi_EndCategorySearch(), 0);
  tmq_poi_GetHooks(&h);
  // Compared by address, so the hook put back is the earlier function itself.
  EXPECT_EQ(h.edit_codes, static_cast<void (*)(int32_t*, int32_t*, int32_t)>(earlier));
  EXPECT_EQ(tmq_hmi_EndCategorySearch(), 0) << "a second end does nothing";
}

TEST_F(PoiAddOn, TheAddOnModeChoosesTheHooks) {
  struct Case {
    uint16_t mode;
    bool nameSearch, counts;
  } cases[] = {{0, false, false}, {5, false, true}, {12, true, true}, {25, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Starts each row with no hooks at all, so that a hook found afterwards was set for this mode.
    TmqPoiHooks clean{};
    tmq_poi_SetHooks(&clean);
    tmq_hmi_PoiAddOnConfig().mode = c.mode;
    tmq_hmi_InstallPoiSearchHooks();
    TmqPoiHooks h{};
    tmq_poi_GetHooks(&h);
    EXPECT_NE(h.post, nullptr);
    EXPECT_NE(h.district_compare, nullptr);
    // Only mode 12 brings the name search and the two steps after a search; 5, 12 and 25 bring the
    // counts. The hooks checked just above are set in all four modes.
    EXPECT_EQ(h.host_search != nullptr, c.nameSearch);
    EXPECT_EQ(h.after_near != nullptr, c.nameSearch);
    EXPECT_EQ(h.after_route != nullptr, c.nameSearch);
    EXPECT_EQ(h.near_district != nullptr, c.counts);
    EXPECT_EQ(h.route_district != nullptr, c.counts);
    // The code-list hook is not part of the installation; BeginCategorySearch sets it for one
    // search.
    EXPECT_EQ(h.edit_codes, nullptr);
  }
}

// Global so that the lambdas, which capture nothing, can count their calls.
int g_nearSearches = 0, g_countNear = 0;

TEST_F(PoiAddOn, NearCountsOfOnePointAskOnce) {
  TmqPoiHookServices& s = tmq_hmi_PoiHookServices();
  s.extSearchNear = [](const char16_t*, int, const TmqMapPoint*, int32_t, TmqPoiResult*, int32_t) {
    ++g_nearSearches;
    return 3;
  };
  s.countNear = [](int32_t, int32_t, const TmqMapPoint*, int32_t) {
    ++g_countNear;
    return 2;
  };
  TmqPoiAddOnConfig& c = tmq_hmi_PoiAddOnConfig();
  c.mode = 12;
  c.code = 20169901;
  // The points differ by one unit in x, which is enough for a new search: the remembered answer
  // holds for exactly the same point only.
  const TmqMapPoint p{100, 200}, q{101, 200};
  g_nearSearches = 0;
  // The answer is 1 although the search found 3: it says that there is something near, not how
  // many.
  EXPECT_EQ(tmq_hmi_AddOnCountNear(&p, 20169901, 500), 1);
  EXPECT_NE(tmq_hmi_AddOnCountNear(&p, 20169901, 500), 0);
  EXPECT_EQ(g_nearSearches, 1);
  EXPECT_EQ(tmq_hmi_AddOnCountNear(&q, 20169901, 500), 1);
  EXPECT_EQ(g_nearSearches, 2);
  EXPECT_EQ(tmq_hmi_AddOnCountNear(&p, 5, 500), 0) << "another code";
  // Mode 5: the module counts the add-on's class range, once per point.
  c.mode = 5;
  g_countNear = 0;
  // A point not asked before, so an answer remembered from mode 12 cannot stand in for the count.
  const TmqMapPoint r{7, 7};
  EXPECT_EQ(tmq_hmi_AddOnCountNear(&r, 20169901, 500), 1);
  EXPECT_EQ(tmq_hmi_AddOnCountNear(&r, 20169901, 500), 1) << "the cached answer";
  EXPECT_EQ(g_countNear, 1);
  // A code that is a multiple of ten answers whether it was asked negated.
  c.code = 20169910;
  // Two new points, so that neither answer comes from an earlier question. 20169910 is a multiple
  // of ten: asked as a negative code it answers 1, as a positive one 0.
  const TmqMapPoint t{8, 8}, u{9, 9};
  EXPECT_EQ(tmq_hmi_AddOnCountNear(&t, -20169910, 500), 1);
  EXPECT_EQ(tmq_hmi_AddOnCountNear(&u, 20169910, 500), 0);
  c.mode = 0;
  const TmqMapPoint w{1, 1};
  EXPECT_EQ(tmq_hmi_AddOnCountNear(&w, 20169910, 500), 0);
}

TEST_F(PoiAddOn, TheNameSearchAnswersOnlyForTheAddOnCategory) {
  TmqPoiHookServices& s = tmq_hmi_PoiHookServices();
  static int kind = -1;
  // Claims 5 hits whatever the capacity, but writes only as many as there is room for, each of
  // them zeroed.
  s.extSearchByName = [](const char16_t*, int k, int32_t, int32_t, TmqPoiResult* out, int32_t capacity) {
    kind = k;
    for (int32_t i = 0; i < capacity; ++i) out[i] = TmqPoiResult{};
    return 5;
  };
  TmqPoiAddOnConfig& c = tmq_hmi_PoiAddOnConfig();
  c.mode = 12;
  c.code = 20169901;
  const int32_t code = 20169901, other = 3;
  TmqPoiResult results[3];
  // -1 passes the search on as not handled: here because the code is not the add-on's, next
  // because the fifth argument is 0.
  EXPECT_EQ(tmq_hmi_AddOnNameSearch(u"ab", u"", 440000, &other, 10, results, 3), -1);
  EXPECT_EQ(tmq_hmi_AddOnNameSearch(u"ab", u"", 440000, &code, 0, results, 3), -1);
  // The 5 claimed hits are cut to the 3 places in results.
  EXPECT_EQ(tmq_hmi_AddOnNameSearch(u"ab", u"", 440000, &code, 10, results, 3), 3);
  EXPECT_EQ(kind, 1);
  // The fake left the handle at 0, so the 2 was set by the name search itself: it numbers the
  // results by their place.
  EXPECT_EQ(results[2].handle, 2);
  tmq_hmi_AddOnNameSearch(u"", u"字", 440000, &code, 10, results, 3);
  // The second text is used when the first is empty, and the kind changes from 1 to 0 with it.
  EXPECT_EQ(kind, 0);
  c.mode = 5;
  // Code and texts are the same as in the successful call; only the mode differs. Mode 5 counts
  // but has no name search.
  EXPECT_EQ(tmq_hmi_AddOnNameSearch(u"ab", u"", 440000, &code, 10, results, 3), -1);
}

}  // namespace
