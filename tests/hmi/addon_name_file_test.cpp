// The add-on POI file's name searches over small files written here: a city
// (district 4401) with two counties (440105, 440106), points laid out along a
// line east of the city's origin, one location code each:
//
//    origin  +100   +200   +300  ...   map units east
//      A      B      C      D
//
// and a second city (4402) in the index after it.
#include "hmi/poi_addon/addon_name_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "hmi/params/param_files.h"
#include "hmi/poi_addon/poi_categories.h"
#include "hmi/poi_addon/poi_search_hooks.h"
#include "poi/search_types.h"
#include "ud_fixture.h"
#include "util/byte_io.h"
#include "util/geodesy.h"
#include "util/pinyin.h"

namespace {

namespace af = addon_file;

// The default category build() writes into the header. A search has to pass the same number, and
// kCategory + 1 serves as one that matches nothing.
constexpr int32_t kCategory = 20170001;
// A county code is its city's code with two more digits, so 440105 / 100 gives 4401. The replaced
// level and city services in SetUp depend on this.
constexpr int32_t kCity = 4401, kCountyA = 440105, kCountyB = 440106, kOtherCity = 4402;
constexpr int32_t kOriginX = 410000000, kOriginY = 80000000;

// An empty detail means that build() writes no detail block and leaves the record's detail offset
// at 0.
struct Point {
  int32_t district;
  std::u16string name;
  int32_t east;  // map units east of the origin
  std::u16string detail;
};

// Location codes of the stand-in decoder: "P" and the units east.
std::u16string code_of(int32_t east) {
  // The code is plain ASCII, so widening it char by char loses nothing: 200 becomes "P200", which
  // decode() turns back into kOriginX + 200.
  const std::string s = "P" + std::to_string(east);
  return std::u16string(s.begin(), s.end());
}
// Takes the place of the location decoder through codeToPoint. A code without the leading P gives
// -1 and leaves x and y untouched. The y is the same for every point, so distances depend on the
// units east alone.
int decode(const char* code, int32_t* x, int32_t* y) {
  if (code[0] != 'P') return -1;
  *x = kOriginX + std::atoi(code + 1);
  *y = kOriginY;
  return 0;
}

// The file: header, records of each city in index order, details, index.
std::vector<uint8_t> build(const std::vector<std::pair<int32_t, std::vector<Point>>>& cities,
                           int32_t category = kCategory) {
  // The header is reserved as zeros first and filled in last, because the index offset is known
  // only once everything before it is written. Offsets taken from out.size() therefore count from
  // the start of the file.
  std::vector<uint8_t> out(af::kHeaderSize, 0);
  std::vector<std::pair<int32_t, std::pair<uint32_t, int32_t>>> index;
  // Holds a position in out and not a pointer, since out may move its bytes whenever it grows.
  std::vector<std::pair<size_t, std::u16string>> details;
  for (const auto& [city, points] : cities) {
    // Must run before the city's records are appended: out.size() is then the offset of its first
    // record. For the first city that is kHeaderSize.
    index.push_back({city, {static_cast<uint32_t>(out.size()), static_cast<int32_t>(points.size())}});
    for (const Point& p : points) {
      // Starting from zeros ends short names and codes with a zero unit and leaves the detail
      // offset at 0 until the second pass sets it.
      std::vector<uint8_t> r(af::kRecordSize, 0);
      wr_i32(r.data() + af::kRecordDistrict, p.district);
      // A longer name is cut at the field's end, so that it does not run into the bytes behind it.
      for (size_t k = 0; k < p.name.size() && k < af::kRecordNameUnits; ++k)
        wr_u16(r.data() + af::kRecordName + 2 * k, p.name[k]);
      const std::u16string code = code_of(p.east);
      for (size_t k = 0; k < code.size(); ++k) wr_u16(r.data() + af::kRecordCode + 2 * k, code[k]);
      // Has to come before the insert below, while out.size() is still the start of this record.
      if (!p.detail.empty()) details.push_back({out.size(), p.detail});
      out.insert(out.end(), r.begin(), r.end());
    }
  }
  // Details go in a second pass, behind the records of all cities. An index entry gives only a
  // first offset and a count, so a city's records must lie next to each other.
  for (const auto& [at, text] : details) {
    // The offset is written before the detail is appended, when the end of out is exactly where
    // that text will begin.
    wr_u32(out.data() + at + af::kRecordDetail, static_cast<uint32_t>(out.size()));
    std::vector<uint8_t> d(af::kDetailSize, 0);
    for (size_t k = 0; k < text.size(); ++k) wr_u16(d.data() + 2 * k, text[k]);
    out.insert(out.end(), d.begin(), d.end());
  }
  // The index closes the file, so its last entry starts kEntrySize bytes before the end.
  // DamagedFilesFindNothing finds the entry to spoil that way.
  const uint32_t indexAt = static_cast<uint32_t>(out.size());
  for (const auto& [district, where] : index) {
    std::vector<uint8_t> e(af::kEntrySize, 0);
    wr_i32(e.data() + af::kEntryDistrict, district);
    wr_i32(e.data() + af::kEntryCount, where.second);
    wr_u32(e.data() + af::kEntryRecords, where.first);
    out.insert(out.end(), e.begin(), e.end());
  }
  wr_u32(out.data() + af::kMagic, af::kMagicValue);
  wr_i32(out.data() + af::kCategory, category);
  wr_u32(out.data() + af::kEntries, static_cast<uint32_t>(index.size()));
  wr_u32(out.data() + af::kIndex, indexAt);
  return out;
}

// The order matters to the tests that use result indexes: record 0 has a detail text and record 1
// has none. Two records belong to county A, one to county B and one directly to the city, and two
// names contain 火炭.
std::vector<Point> city_points() {
  return {{kCountyA, u"火炭站", 0, u"车站旁"},
          {kCountyB, u"沙田公园", 100, u""},
          {kCountyA, u"火炭路口", 200, u""},
          {kCity, u"城门河", 300, u""}};
}

std::u16string name_of(const TmqPoiResult& r) { return std::u16string(r.name); }

// Swaps the district and location services for small fixed ones, so that the results depend only
// on the bytes a test builds. A test calls Open() with those bytes and then searches.
class AddOnNameFile : public udtest::UdTest {
 protected:
  void SetUp() override {
    udtest::UdTest::SetUp();
    TmqAddOnNameServices& s = tmq_hmi_AddOnNameServices();
    // The services are one shared object, taken here by reference. The copy lets TearDown put back
    // what was there before.
    saved_ = s;
    // Every point is said to lie in county A, and cityOf turns that into 4401. Point searches
    // still return county B's record, so they are not narrowed to the county.
    s.districtAt = [](int32_t, int32_t) { return kCountyA; };
    // Six-digit codes are counties, level 2, and four-digit codes are cities, level 1.
    s.districtLevel = [](int32_t code) { return code >= 100000 ? 2 : 1; };
    s.cityOf = [](int32_t code) { return code / 100; };
    s.codeToPoint = decode;
  }
  void TearDown() override {
    tmq_hmi_CloseAddOnNameFile();
    tmq_hmi_AddOnNameServices() = saved_;
    udtest::UdTest::TearDown();
  }
  // A failed ASSERT here leaves only this function, and the calling test goes on.
  void Open(const std::vector<uint8_t>& bytes) {
    // The name has to be kHmiAddOnNameFile under dir_, because the start-up test gives only the
    // directory and expects the file to be found in it.
    path_ = dir_ + "/" + kHmiAddOnNameFile;
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    // Closing writes out the buffered bytes, so it must come before the file is opened for the
    // searches.
    std::fclose(f);
    ASSERT_EQ(tmq_hmi_OpenAddOnNameFile(path_.c_str()), 0);
  }
  // Reads the results of the latest search by index, so it has to run before the next search. With
  // n at 0 the list is empty.
  std::vector<std::u16string> Names(int32_t n) {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < n; ++i) {
      TmqPoiResult r{};
      EXPECT_EQ(tmq_hmi_ExtGetResult(i, &r), 1);
      names.push_back(name_of(r));
    }
    return names;
  }
  TmqAddOnNameServices saved_{};
  std::string path_;
};

TEST_F(AddOnNameFile, TheCitySearchTakesTheDistrictsRecordsThatMatch) {
  // The second city's records and index entry come after the first's, so finding 大围 requires going
  // past the first entry to the right offset.
  Open(build({{kCity, city_points()}, {kOtherCity, {{440201, u"大围", 0, u""}}}}));
  struct Case {
    const char16_t* pattern;
    int type;
    int32_t district;
    std::vector<std::u16string> names;
  };
  const Case cases[] = {
      {nullptr, kAddOnMatchText, kCity, {u"火炭站", u"沙田公园", u"火炭路口", u"城门河"}},
      {u"火炭", kAddOnMatchText, kCity, {u"火炭站", u"火炭路口"}},
      {nullptr, kAddOnMatchText, kCountyA, {u"火炭站", u"火炭路口"}},  // a county: its own records only
      {u"公园", kAddOnMatchText, kCountyA, {}},
      {u"公园", kAddOnMatchContains, kCity, {}},  // other types take nothing with a pattern
      {nullptr, kAddOnMatchText, 440201, {u"大围"}},
  };
  // Each search replaces the results of the one before, so a case that finds nothing must not show
  // older names.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.district);
    const int32_t n = tmq_hmi_ExtSearchByName(c.pattern, c.type, kCategory, c.district);
    EXPECT_EQ(Names(n), c.names);
  }
  EXPECT_EQ(tmq_hmi_ExtSearchByName(nullptr, kAddOnMatchText, kCategory + 1, kCity), 0) << "another category";
  int32_t count = -1;
  // 4403 is not in the index. The block call tells this reason apart with its own code, while the
  // name search below just gives 0.
  EXPECT_EQ(tmq_hmi_ExtFindCodeBlock(kCategory, 4403, &count), kAddOnBlockNoDistrict);
  EXPECT_EQ(tmq_hmi_ExtSearchByName(nullptr, kAddOnMatchText, kCategory, 4403), 0);
}

// Typed letters match the pinyin initials of consecutive characters,
// anywhere in the name.
TEST_F(AddOnNameFile, TypedLettersFindNamesByTheInitialsOfTheirCharacters) {
  const std::string table = std::string(NAVI_DEVICE_DATA_DIR) + "/NAVIPY.QVD";
  if (!std::filesystem::exists(table)) GTEST_SKIP() << "no pinyin table at " << table;
  ASSERT_EQ(0, tmq_util_LoadPinyinFile(table.c_str()));
  Open(build({{kCity, city_points()}}));
  // The initials of 火炭站 are h, t, z, so "tz" matches from its second character. 火炭路口 gives h, t,
  // l, k and 沙田公园 gives s, t, g, y, where no t is followed by z.
  EXPECT_EQ(Names(tmq_hmi_ExtSearchByName(u"tz", kAddOnMatchInitials, kCategory, kCity)),
            std::vector<std::u16string>{u"火炭站"});
  TmqPoiResult out[4];
  int32_t count = 0;
  const TmqMapPoint at{kOriginX, kOriginY};
  // The radius reaches far beyond the 300 units of the line, so the letters alone decide which
  // record is taken.
  ASSERT_EQ(tmq_hmi_ExtSearchNear(&at, 1000, kCategory, u"stgy", kAddOnMatchInitials, &count, out, 4), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(name_of(out[0]), u"沙田公园");
  tmq_util_UnloadPinyinData();
}

TEST_F(AddOnNameFile, TheSameCityIsReadOnceAndOnlyItsFirst200RecordsAreSearched) {
  std::vector<Point> many;
  // The names repeat after ten points, but each point has its own place east. 350 records are more
  // than one block takes.
  for (int i = 0; i < 350; ++i) many.push_back({kCity, u"点" + std::u16string(1, char16_t(u'0' + i % 10)), i, u""});
  Open(build({{kCity, many}}));
  int32_t count = 0;
  // The count is that of the records loaded, 200, and not the 350 in the index entry.
  EXPECT_EQ(tmq_hmi_ExtFindCodeBlock(kCategory, kCity, &count), kAddOnBlockLoaded);
  EXPECT_EQ(count, af::kBlockRecords);
  EXPECT_EQ(tmq_hmi_ExtFindCodeBlock(kCategory, kCity, &count), kAddOnBlockAlready);
  EXPECT_EQ(tmq_hmi_ExtSearchByName(nullptr, kAddOnMatchText, kCategory, kCity), af::kBlockRecords);
}

TEST_F(AddOnNameFile, TheRadiusSearchTakesTheRecordAtTheRadiusAndGivesTheNearestFirst) {
  // Reversed along the line, so that the nearest comes last in the file.
  std::vector<Point> points = city_points();
  // The file order is now D, C, B, A, so a result in file order would fail the checks below.
  std::reverse(points.begin(), points.end());
  Open(build({{kCity, points}}));
  const TmqMapPoint at{kOriginX, kOriginY};
  // The radius is computed with the geodesy function and cut to a whole number, so C lies on the
  // edge and its score can be compared exactly. D, 100 units further, stays out.
  const int32_t toC = static_cast<int32_t>(tmq_geo_MapDistance(kOriginX, kOriginY, kOriginX + 200, kOriginY));
  TmqPoiResult out[8];
  int32_t count = 0;
  ASSERT_EQ(tmq_hmi_ExtSearchNear(&at, toC, kCategory, nullptr, 0, &count, out, 8), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(name_of(out[0]), u"火炭站");
  EXPECT_EQ(name_of(out[1]), u"沙田公园");
  EXPECT_EQ(name_of(out[2]), u"火炭路口");
  EXPECT_EQ(out[2].score, toC);
  // build() puts no category in a record, only in the header, so the class code of a result has to
  // come from the category.
  EXPECT_EQ(out[0].class_code, static_cast<uint32_t>(kCategory));
  // Counting alone, and a pattern.
  ASSERT_EQ(tmq_hmi_ExtSearchNear(&at, toC, kCategory, u"火炭", kAddOnMatchContains, &count, nullptr, 0), 0);
  // A and C contain 火炭. The contains type works with a pattern here, unlike in the city search,
  // and no result buffer is needed to get the count.
  EXPECT_EQ(count, 2);
  // Another category is an error here, while the search by name reports it as 0 results.
  EXPECT_EQ(tmq_hmi_ExtSearchNear(&at, toC, kCategory + 1, nullptr, 0, &count, out, 8), -1) << "another category";
}

TEST_F(AddOnNameFile, TheAreaSearchTakesThePointsInsideTheArea) {
  Open(build({{kCity, city_points()}}));
  // A box around the points 100 and 200 east of the origin.
  const TmqMapPoint box[4] = {{kOriginX + 50, kOriginY - 50},
                              {kOriginX + 250, kOriginY - 50},
                              {kOriginX + 250, kOriginY + 50},
                              {kOriginX + 50, kOriginY + 50}};
  TmqPoiResult out[8];
  int32_t count = 0;
  ASSERT_EQ(tmq_hmi_ExtSearchInArea(box, 4, kCategory, nullptr, 0, &count, out, 8), 0);
  // The box spans 50 to 250 east, so B at 100 and C at 200 are inside, and A at 0 and D at 300 are
  // not.
  ASSERT_EQ(count, 2);
  EXPECT_EQ(name_of(out[0]), u"沙田公园");
  EXPECT_EQ(name_of(out[1]), u"火炭路口");
  // An area has no centre to measure from, so the score is -1 and not a distance.
  EXPECT_EQ(out[0].score, -1);
}

TEST_F(AddOnNameFile, TheDetailTextOfAResultIsRead) {
  Open(build({{kCity, city_points()}}));
  // This search comes first because ExtReadDetail takes an index into its results.
  ASSERT_EQ(tmq_hmi_ExtSearchByName(nullptr, kAddOnMatchText, kCategory, kCity), 4);
  char16_t detail[af::kDetailSize / 2] = {};
  ASSERT_EQ(tmq_hmi_ExtReadDetail(0, detail), 1);
  EXPECT_EQ(std::u16string(detail), u"车站旁");
  EXPECT_EQ(tmq_hmi_ExtReadDetail(1, detail), 0) << "a record without a detail text";
  EXPECT_EQ(tmq_hmi_ExtReadDetail(-1, detail), 0);
}

// The detail text at a point (the keyword rows of the configured category
// page show it): the loaded block's record at exactly that point, cut to 60
// units and to the room given; a point without a record, a record without a
// text and no loaded block give 0 and an empty text.
TEST_F(AddOnNameFile, TheDetailTextAtAPointIsTheLoadedRecordsThere) {
  std::vector<Point> points = city_points();
  // 80 units are more than the 60 a point lookup gives, so this record shows the cut.
  points.push_back({kCountyB, u"长详情", 400, std::u16string(80, u'长')});
  Open(build({{kCity, points}}));
  // The old text shows that a lookup without a result empties the buffer and does not just leave
  // it.
  char16_t text[80] = u"old";
  TmqMapPoint at{};
  const std::u16string first = code_of(0);
  // Going through decode() gives the same coordinates as the record's own code, which the exact
  // comparison of points needs.
  ASSERT_EQ(decode(std::string(first.begin(), first.end()).c_str(), &at.x, &at.y), 0);
  EXPECT_EQ(tmq_hmi_ExtFindDetailByPoint(&at, text, 80), 0) << "no block loaded yet";
  EXPECT_EQ(text[0], 0);
  // Searching loads the city's block, which opening the file alone did not do. The five records
  // are the usual four and the long one.
  ASSERT_EQ(tmq_hmi_ExtSearchByName(nullptr, kAddOnMatchText, kCategory, kCity), 5);
  struct Case {
    int32_t east;
    int32_t units;
    int found;
    std::u16string want;
  };
  // The units given include the closing zero: room for 3 leaves two characters, 车站. With room for
  // 80, the long text stops at kAddOnDetailPointUnits.
  const Case cases[] = {
      {0, 80, 1, u"车站旁"},
      {0, 3, 1, u"车站"},
      {100, 80, 0, u""},  // a record without a detail text
      {400, 80, 1, std::u16string(kAddOnDetailPointUnits, u'长')},
      {50, 80, 0, u""},  // no record at the point
  };
  // The buffer is shared between the cases, so text left from the case before would show up in one
  // that finds nothing.
  for (const Case& c : cases) {
    const std::u16string code = code_of(c.east);
    ASSERT_EQ(decode(std::string(code.begin(), code.end()).c_str(), &at.x, &at.y), 0);
    EXPECT_EQ(tmq_hmi_ExtFindDetailByPoint(&at, text, c.units), c.found) << c.east;
    EXPECT_EQ(std::u16string(text), c.want) << c.east;
  }
  EXPECT_EQ(tmq_hmi_ExtFindDetailByPoint(nullptr, text, 80), 0);
  EXPECT_EQ(tmq_hmi_ExtFindDetailByPoint(&at, nullptr, 80), 0);
}

// Damaged files are refused at the opening, or their block fails to load:
// never a read past the file.
TEST_F(AddOnNameFile, DamagedFilesFindNothing) {
  const std::vector<uint8_t> good = build({{kCity, city_points()}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool opens;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, false});
  cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 40), false});
  std::vector<uint8_t> magic = good;
  wr_u32(magic.data() + af::kMagic, 1);
  cases.push_back({"wrong magic", magic, false});
  std::vector<uint8_t> entries = good;
  // With this many entries the index would run far beyond the file's end, which can be seen from
  // the header alone.
  wr_u32(entries.data() + af::kEntries, 0x7FFFFFFF);
  cases.push_back({"index longer than the file", entries, false});
  std::vector<uint8_t> records = good;
  // The only index entry now places its four records at the very end of the file. Header and index
  // still fit, so the file opens and the failure comes when the block is loaded.
  wr_u32(records.data() + good.size() - af::kEntrySize + af::kEntryRecords, static_cast<uint32_t>(good.size()));
  cases.push_back({"records past the end", records, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    path_ = dir_ + "/damaged.qvd";
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector may have a null data pointer, so nothing is written and the file stays at 0
    // bytes.
    if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    EXPECT_EQ(tmq_hmi_OpenAddOnNameFile(path_.c_str()) == 0, c.opens);
    // Runs for the refused files too: a search with no file open gives 0.
    EXPECT_EQ(tmq_hmi_ExtSearchByName(nullptr, kAddOnMatchText, kCategory, kCity), 0);
  }
}

// The start-up: the configuration's add-on category taken over, the file of
// the data root opened, and the hooks' searches answering from it.
TEST_F(AddOnNameFile, TheConfiguredCategoryIsAnsweredFromTheDataRootsFile) {
  // The category configuration outlives a test, so it is reset here and again at the end.
  tmq_hmi_ResetPoiCategories();
  Open(build({{kCity, city_points()}}));
  // Open() served only to write the file. It is closed so that the answers below must come from
  // the start-up opening it again.
  tmq_hmi_CloseAddOnNameFile();
  std::vector<uint8_t> config(hmi_cfg::kRecordSize, 0);
  std::snprintf(reinterpret_cast<char*>(config.data() + hmi_cfg::kDataRoot), hmi_cfg::kRootSize, "%s", dir_.c_str());
  wr_u16(config.data() + addon_cfg::kMode, 10);
  wr_i32(config.data() + addon_cfg::kCode, kCategory);
  const std::u16string name = u"加油站";
  // The name is stored as 16-bit units, unlike the data root, which is a byte string.
  for (size_t k = 0; k < name.size(); ++k) wr_u16(config.data() + addon_cfg::kName + 2 * k, name[k]);
  tmq_hmi_StartAddOnSearches(config.data());
  EXPECT_EQ(tmq_hmi_PoiAddOnConfig().mode, 10);
  EXPECT_EQ(tmq_hmi_PoiAddOnConfig().code, kCategory);
  EXPECT_EQ(std::u16string(tmq_hmi_PoiAddOnConfig().name), name);
  // A reference to the shared hooks, so it shows what the start-up has set and stays usable after
  // the stop.
  const TmqPoiHookServices& hooks = tmq_hmi_PoiHookServices();
  ASSERT_NE(hooks.extSearchByName, nullptr);
  TmqPoiResult out[8];
  // The hook takes no category, so the configured one must be used. The two matches are copied to
  // out in file order, which puts 火炭路口 second.
  EXPECT_EQ(hooks.extSearchByName(u"火炭", kAddOnMatchText, kCity, 10, out, 8), 2);
  EXPECT_EQ(name_of(out[1]), u"火炭路口");
  const TmqMapPoint at{kOriginX, kOriginY};
  const int32_t toB = static_cast<int32_t>(tmq_geo_MapDistance(kOriginX, kOriginY, kOriginX + 100, kOriginY));
  // The radius ends exactly at B, so A at 0 and B at 100 count and C does not.
  EXPECT_EQ(hooks.extSearchNear(nullptr, 0, &at, toB, nullptr, 0), 2);
  tmq_hmi_StopAddOnSearches();
  // The hook can still be called after the stop and then finds nothing.
  EXPECT_EQ(hooks.extSearchByName(nullptr, kAddOnMatchText, kCity, 10, out, 8), 0) << "closed at the shutdown";
  tmq_hmi_ResetPoiCategories();
}

}  // namespace
