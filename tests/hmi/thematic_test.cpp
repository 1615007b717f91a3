// The thematic data file "NAVISUB.QVD" (written here from a small drawn set
// of provinces, cities, projects and points), its loader and filters, the
// thematic district search and the detail pages' line layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "dal/aux_db/district_db.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/texts/detail_lines.h"
#include "hmi/thematic/thematic_data.h"
#include "hmi/thematic/thematic_districts.h"
#include "util/byte_io.h"
#include "mapc/district_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/thematic_file_writer.h"
#include "mapc/thematic_writer.h"
#include "support/shared_data.h"
#include "util/zcode.h"

namespace F = thematic_file;

namespace {

using namespace mapc::thematic;

// Two provinces with projects (Guangdong 440000, Beijing 110000), one
// without (Hunan 430000, whose city still has points).
std::vector<Province> Sample() {
  // A city's last number is its point count, and a project lists its districts and then its points
  // as name, id and district. Codes rise through the list, and Guangdong stays last, which the
  // truncation test depends on.
  std::vector<Province> v;
  v.push_back({110000, u"北京", u"BJ", {{110100, u"北京城区", u"BJCQ", 2}}, {{501, u"胡同游", {110100}, {{u"南锣鼓巷", 11, 110100}, {u"烟袋斜街", 12, 110100}}}}});
  v.push_back({430000, u"湖南", u"HN", {{430100, u"长沙", u"CS", 1}}, {}});
  // The largest province sets the capacities in the file header: 3 cities, 3 projects and 2 + 1 =
  // 3 points. Zhuhai with 0 points and the hidden project are there to be filtered out.
  v.push_back({440000, u"广东", u"GD", {{440100, u"广州", u"GZ", 2}, {440300, u"深圳", u"SZ", 1}, {440400, u"珠海", u"ZH", 0}},
               {{601, u"岭南古迹", {440100}, {{u"陈家祠", 21, 440100}, {u"南越王墓", 22, 440100}}},
                {602, u"湾区新城", {440300}, {{u"深圳湾", 23, 440300}}},
                {F::kHiddenProjectId, u"隐藏", {440100, 440300}, {}}}});
  return v;
}

// Two digits each for province, city and county: 440000 is level 1, 440100 level 2 and 440305
// level 3.
int16_t level_of(int32_t code) { return code % 10000 == 0 ? 1 : code % 100 == 0 ? 2 : 3; }

class Thematic : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("thematic_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    config_.assign(hmi_cfg::kRecordSize, 0);
    // The loader reads both the switch and the program root from the config record. With the flag
    // at 0 it refuses even a good file.
    config_[hmi_cfg::kThematicData] = 1;
    std::snprintf(reinterpret_cast<char*>(config_.data() + hmi_cfg::kProgramRoot), hmi_cfg::kRootSize, "%s",
                  dir_.string().c_str());
    settings_.assign(hmi_settings::kSize, 0);
    // The parameters are global and are pointed at this fixture's vectors below, so the old values
    // are kept for TearDown to put back.
    saved_ = tmq_hmi_Params();
    tmq_hmi_Params().config = config_.data();
    tmq_hmi_Params().settings = settings_.data();
    TmqThematicServices& s = tmq_hmi_ThematicServices();
    // Rounds down to the province for level 1, so 440305 gives 440000. Other levels get -1.
    s.districtAtLevel = [](int32_t code, int32_t level) { return level == 1 ? code / 10000 * 10000 : -1; };
    s.districtInfo = [](int32_t code, TmqDistrictInfo* out) {
      *out = TmqDistrictInfo{};
      out->code = code;
      out->level = level_of(code);
      // The parent is the code with its last used pair cleared: 440305 belongs to 440300, 440300
      // to 440000, and a province has parent 0.
      out->parent = out->level == 1 ? 0 : out->level == 2 ? code / 10000 * 10000 : code / 100 * 100;
      return true;
    };
    // A fixed place for any code, so that an x of 7 in a result shows that it came through this
    // service.
    s.zcodeToPlace = [](const char*, int32_t* x, int32_t* y) {
      *x = 7;
      *y = 9;
      return true;
    };
    s.regionMissing = nullptr;
  }
  void TearDown() override {
    // The loaded data is released while block_ and the parameters are still in place. The folder
    // goes last.
    tmq_hmi_FreeThematicData();
    tmq_hmi_ResetThematicServices();
    tmq_hmi_Params() = saved_;
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::vector<uint8_t>& bytes) {
    // Opening with "wb" empties an earlier file, so a test can put a shorter one in its place.
    std::FILE* f = std::fopen((dir_ / kThematicFileName).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  int Load(const std::vector<uint8_t>& bytes) {
    Write(bytes);
    // The size comes from the header of the file just written and is 0 when that file cannot be
    // used; the loader is then given a null block.
    const uint32_t size = tmq_hmi_GetThematicDataSize(config_.data());
    // Filled with 0xCD and not zero, so a loader that counted on cleared memory would show up. The
    // block is a member because the loaded data is used long after this call.
    block_.assign(size, 0xCD);
    return tmq_hmi_LoadThematicData(size ? block_.data() : nullptr, size);
  }
  std::u16string Name(const TmqDistrictInfo& d) { return std::u16string(d.text); }
  std::vector<std::u16string> Search(int32_t selector, const char16_t* text, int32_t wanted = 200) {
    std::vector<TmqDistrictInfo> items(static_cast<size_t>(wanted));
    // In and out: the room in items going in, the number of entries found coming back.
    int32_t count = wanted;
    tmq_hmi_SearchThematicDistricts(selector, text, &count, items.data());
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < count; ++i) names.push_back(Name(items[static_cast<size_t>(i)]));
    return names;
  }

  std::filesystem::path dir_;
  std::vector<uint8_t> config_, settings_, block_;
  TmqHmiParams saved_;
};

TEST_F(Thematic, TheBlockIsSizedFromTheHeaderAndTheFileLoads) {
  const std::vector<uint8_t> file = ThematicFile(Sample());
  // The size is asked of the file on disk, before anything is loaded. Here it is 612 + 360 + 408 +
  // 456 + 2124 = 3960 bytes.
  Write(file);
  // Capacities 3 projects, 3 points, 3 cities; 3 provinces of 152 bytes.
  EXPECT_EQ(204u * 3 + 120u * 3 + 136u * 3 + 152u * 3 + 2124u, tmq_hmi_GetThematicDataSize(config_.data()));
  ASSERT_EQ(1, Load(file));
  EXPECT_EQ(3, tmq_hmi_ThematicProvinceCount());
  // The code was unset: the first province with projects, and its projects read.
  EXPECT_EQ(110000, tmq_hmi_GetThematicCode());
  EXPECT_EQ(1, tmq_hmi_ThematicProjectCount());
  EXPECT_EQ(2, tmq_hmi_ThematicResultCount());

  tmq_hmi_FreeThematicData();
  EXPECT_EQ(0, Load(ThematicFile(Sample(), 0x12345678))) << "another magic";
  EXPECT_EQ(0u, tmq_hmi_GetThematicDataSize(config_.data()));
  // The file is good and 4096 bytes are more than the 3960 needed, so the flag is the one thing
  // left that can refuse the load.
  config_[hmi_cfg::kThematicData] = 0;
  block_.assign(4096, 0);
  Write(file);
  EXPECT_EQ(0, tmq_hmi_LoadThematicData(block_.data(), 4096)) << "the flag is off";
  config_[hmi_cfg::kThematicData] = 1;
  // Capacities no block could hold are a damaged header, not an allocation.
  std::vector<uint8_t> huge = file;
  // At 120 bytes a point this capacity gives a product far beyond 32 bits. The size has to come
  // back as 0, not as a wrapped small number.
  wr_i32(huge.data() + F::kHdrPointCapacity, 0x7FFFFFFF);
  Write(huge);
  EXPECT_EQ(0u, tmq_hmi_GetThematicDataSize(config_.data()));
  // A block smaller than the header asks is refused.
  Write(file);
  block_.assign(100, 0);
  EXPECT_EQ(0, tmq_hmi_LoadThematicData(block_.data(), 100));
}

TEST_F(Thematic, ProvincesProjectsAndPoints) {
  ASSERT_EQ(1, Load(ThematicFile(Sample())));
  // Selecting returns the number of projects, the hidden one included.
  EXPECT_EQ(3, tmq_hmi_SelectThematicProvince(440000));
  const int32_t reads = tmq_hmi_ThematicReads();
  EXPECT_EQ(3, tmq_hmi_SelectThematicProvince(440000));
  EXPECT_EQ(reads, tmq_hmi_ThematicReads()) << "selecting the current province again reads nothing";
  EXPECT_EQ(-1, tmq_hmi_SelectThematicProvince(999999));

  // Rows are project indexes within the selected province. 440300 is listed by project 1 and by
  // the hidden project 2, so it gives both until skip drops the hidden one. Zhuhai has no project
  // and gives none.
  struct Case {
    int32_t code;
    bool skip;
    std::vector<int32_t> rows;
  } cases[] = {
      {440000, false, {0, 1, 2}}, {440000, true, {0, 1}}, {440100, true, {0}},
      {440300, false, {1, 2}},    {440400, false, {}},    {440101, false, {}},  // a county: no rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const int32_t n = tmq_hmi_FilterThematicProjects(c.code, c.skip);
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < n; ++r) rows.push_back(tmq_hmi_GetFilteredProject(r));
    EXPECT_EQ(c.rows, rows);
  }

  int32_t count = -1;
  // Under a province code both points of the project are listed, though each belongs to the city
  // 440100.
  EXPECT_EQ(2, tmq_hmi_FilterProjectPoints(601, 440000, &count));
  EXPECT_EQ(2, count);
  const TmqPoiResult* first = tmq_hmi_GetThematicPoint(0);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(std::u16string(u"陈家祠"), std::u16string(first->name));
  EXPECT_EQ(601u, first->class_code);
  // The point's id sits above the low four bits of kind.
  EXPECT_EQ(21u, first->kind >> 4);
  EXPECT_EQ(-1, first->score);
  EXPECT_EQ(7, first->x);
  EXPECT_EQ(first, tmq_hmi_GetThematicPoint(-1)) << "row -1 is row 0";
  EXPECT_EQ(u"南越王墓", std::u16string(tmq_hmi_GetThematicPoint(1)->name));
  EXPECT_EQ(nullptr, tmq_hmi_GetThematicPoint(-3)) << "row -3 counts as row 3, past the list";
  // A new filter replaces the list that tmq_hmi_GetThematicPoint reads, so the checks on the rows
  // of project 601 have to come before this call.
  EXPECT_EQ(1, tmq_hmi_FilterProjectPoints(602, 440300, &count));
  EXPECT_EQ(-1, tmq_hmi_FilterProjectPoints(0, 440000, &count));

  // A point found by the id a search result carries (its ninth word).
  int32_t detail[12] = {};
  detail[8] = 23;
  int32_t found = 0;
  TmqPoiResult out{};
  // 440305 is a county in the province that holds point 23; the point itself is filed under the
  // city 440300.
  EXPECT_EQ(1, tmq_hmi_FindThematicPoint(detail, 440305, &found, &out, 1));
  EXPECT_EQ(1, found);
  EXPECT_EQ(u"深圳湾", std::u16string(out.name));
  // No point has the id 99. The found count must go back to 0 and not keep the 1 from the call
  // before.
  detail[8] = 99;
  EXPECT_EQ(0, tmq_hmi_FindThematicPoint(detail, 440305, &found, &out, 1));
  EXPECT_EQ(0, found);
}

TEST_F(Thematic, OnlyTheFirst380DistrictPairsAreRead) {
  std::vector<Province> v = Sample();
  // The filler 440900 is a city that no check asks for. The one pair that matters lies at index
  // 390, behind the 380 that are read.
  std::vector<int32_t> pairs(400, 440900);
  pairs[390] = 440300;  // beyond the 380 read
  v[2].projects[1].districts = pairs;
  ASSERT_EQ(1, Load(ThematicFile(v)));
  tmq_hmi_SelectThematicProvince(440000);
  // The index counts within the selected province, so the province has to be chosen first. Index 1
  // is project 602.
  EXPECT_EQ(380, tmq_hmi_ReadProjectDistricts(1));
  EXPECT_EQ(1, tmq_hmi_FilterThematicProjects(440300, false)) << "only the hidden project lists 440300 in reach";
}

TEST_F(Thematic, ATruncatedProvinceLeavesNoStaleRecords) {
  std::vector<uint8_t> file = ThematicFile(Sample());
  ASSERT_EQ(1, Load(file));
  // Guangdong's records come last: cut the file inside its second project.
  const int32_t projects = rd_i32(tmq_hmi_ThematicProvince(2) + F::kProvProjects);
  // Keeps one whole project record and 10 bytes of the next.
  file.resize(static_cast<size_t>(projects) + F::kProjectSize + 10);
  tmq_hmi_FreeThematicData();
  ASSERT_EQ(1, Load(file));
  // Beijing's project and two points are in the buffers before the switch, so anything left over
  // from them would show in the checks that follow.
  EXPECT_EQ(1, tmq_hmi_SelectThematicProvince(110000));
  EXPECT_EQ(2, tmq_hmi_ThematicResultCount());
  EXPECT_EQ(1, tmq_hmi_SelectThematicProvince(440000)) << "the one whole project record";
  EXPECT_EQ(601, rd_i32(tmq_hmi_ThematicProject(0) + F::kProjId));
  EXPECT_EQ(nullptr, tmq_hmi_ThematicProject(1));
  EXPECT_EQ(0, tmq_hmi_ThematicResultCount()) << "its points lie past the end; Beijing's are gone";
  // 501 is Beijing's project and must not be found once Guangdong is selected.
  EXPECT_EQ(-1, tmq_hmi_FilterProjectPoints(501, 440000, nullptr));
}

TEST_F(Thematic, DistrictSearch) {
  ASSERT_EQ(1, Load(ThematicFile(Sample())));
  using Names = std::vector<std::u16string>;
  // Hunan is left out because it has no projects.
  EXPECT_EQ((Names{u"北京", u"广东"}), Search(kThematicAllProvinces, nullptr));
  // An empty text matches everything. Provinces come first, then the cities that have points, both
  // in file order.
  EXPECT_EQ((Names{u"北京", u"广东", u"北京城区", u"长沙", u"广州", u"深圳"}), Search(kThematicMatching, u""))
      << "Hunan has no projects but its city has points; Zhuhai has none";
  EXPECT_EQ(Search(kThematicMatching, u"bj"), Search(kThematicMatching, u"BJ"));
  EXPECT_EQ((Names{u"北京", u"北京城区"}), Search(kThematicMatching, u"bj"));
  EXPECT_EQ((Names{u"北京城区"}), Search(kThematicMatching, u"BQ")) << "letters in order, gaps allowed";
  EXPECT_EQ((Names{}), Search(kThematicMatching, u"QB"));
  // Chinese text is matched against the name. Guangdong shares the first character alone and is
  // not listed.
  EXPECT_EQ((Names{u"广州"}), Search(kThematicMatching, u"广州"));
  // A province code as selector lists that province's cities with points, so Zhuhai is missing
  // here too.
  EXPECT_EQ((Names{u"广州", u"深圳"}), Search(440000, nullptr));
  EXPECT_EQ((Names{u"深圳"}), Search(440000, u"sz"));
  EXPECT_EQ((Names{}), Search(440100, nullptr)) << "a city code is no province";
  EXPECT_EQ((Names{u"北京"}), Search(kThematicMatching, u"", 1)) << "the count wanted ends the list";

  std::vector<TmqDistrictInfo> items(4);
  // Room for four; the search sets it to the two cities found.
  int32_t count = 4;
  tmq_hmi_SearchThematicDistricts(440000, nullptr, &count, items.data());
  ASSERT_EQ(2, count);
  EXPECT_EQ(2, items[0].level);
  EXPECT_EQ(440000, items[0].parent);
  EXPECT_EQ(0, items[0].child_count);

  // A missing region takes its cities with it: Guangdong, Guangzhou and Shenzhen all drop out.
  tmq_hmi_ThematicServices().regionMissing = [](int32_t code) { return code == 440000 ? 1 : 0; };
  EXPECT_EQ((Names{u"北京", u"北京城区", u"长沙"}), Search(kThematicMatching, u""));
}

// The places to visit of the Sha Tin extract, written by the compiler and read
// by the loader: the museum and the parks as two topics of Hong Kong's
// province, their points placed by their location codes, with the address
// and the tagged details as the point's text.
TEST_F(Thematic, TheCompiledShaTinPlacesToVisitLoad) {
  if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  mapc::DistrictStats ds;
  // The district file is built first because the thematic writer takes it as input.
  const std::vector<uint8_t> districts = mapc::write_district_file(model, ds);
  std::map<std::string, std::vector<uint8_t>> files;
  mapc::ThematicStats ts;
  mapc::write_thematic_file(model, districts, {}, files, ts);
  ASSERT_EQ(1u, files.count(kThematicFileName));
  // The park drawn in three pieces is one point.
  EXPECT_GE(ts.repeated, 2u);
  // Replaces the fixed 7 and 9 of the fixture with the real decoder, as this test compares
  // positions. The decoder reports success as 0, the service as true, hence the comparison.
  tmq_hmi_ThematicServices().zcodeToPlace = [](const char* z, int32_t* x, int32_t* y) {
    return tmq_zcode_ToPlace(z, x, y) == 0;
  };
  ASSERT_EQ(1, Load(files[kThematicFileName]));
  EXPECT_EQ(850000, tmq_hmi_GetThematicCode()) << "the one province, Hong Kong's";
  ASSERT_EQ(2, tmq_hmi_FilterThematicProjects(850000, true));
  auto project_name = [](int32_t row) {
    const uint8_t* p = tmq_hmi_ThematicProject(tmq_hmi_GetFilteredProject(row));
    std::u16string n;
    // Stops at a zero unit or at the full field width, so a name that fills its field needs no
    // terminator.
    for (size_t i = 0; i < F::kProjNameUnits && rd_u16(p + F::kProjName + 2 * i); ++i)
      n.push_back(static_cast<char16_t>(rd_u16(p + F::kProjName + 2 * i)));
    return n;
  };
  EXPECT_EQ(u"博物馆 Museums", project_name(0));
  EXPECT_EQ(u"公园与花园 Parks and gardens", project_name(1));
  // The city of the points lists the same topics.
  EXPECT_EQ(2, tmq_hmi_FilterThematicProjects(852000, true));

  int32_t count = 0;
  ASSERT_EQ(1, tmq_hmi_FilterProjectPoints(2001, 850000, &count));
  EXPECT_EQ(u"香港文化博物館", std::u16string(tmq_hmi_GetThematicPoint(0)->name)) << "the Chinese name, as the whole one does not fit";
  const int32_t parks = tmq_hmi_FilterProjectPoints(2201, 852000, &count);
  ASSERT_GE(parks, 10);
  const TmqPoiResult* park = nullptr;
  for (int32_t r = 0; r < parks; ++r)
    if (std::u16string(tmq_hmi_GetThematicPoint(r)->name) == u"圓洲角公園 Yuen Chau Kok Park")
      park = tmq_hmi_GetThematicPoint(r);
  ASSERT_NE(nullptr, park);
  // Placed by its location code within one code step (1/36,000 degree, 100
  // map units) of the middle of its outline.
  const auto source = std::find_if(model.extra_pois.begin(), model.extra_pois.end(),
                                   [](const mapc::Poi& p) { return p.name == u"圓洲角公園 Yuen Chau Kok Park"; });
  ASSERT_NE(model.extra_pois.end(), source);
  EXPECT_NEAR(source->pos.x, park->x, 100);
  EXPECT_NEAR(source->pos.y, park->y, 100);
  TmqThematicPoint pt;
  int32_t read = 0;
  // The handle of a listed point leads back to its record in the file. The call returns 0 on
  // success and gives the number of records in read.
  ASSERT_EQ(0, tmq_hmi_ReadThematicRecords(park->handle, 1, &pt, 1, &read));
  ASSERT_EQ(1, read);
  EXPECT_EQ(u"17A Yuen Chau Kok Road", std::u16string(pt.address));
  EXPECT_EQ(852000, pt.district);
  // textBytes counts bytes, two to a unit. The string is sized to the text exactly, with no
  // terminator read.
  std::u16string text(static_cast<size_t>(pt.textBytes / 2), u'\0');
  ASSERT_EQ(pt.textBytes, tmq_hmi_ReadThematicText(pt.textOffset, pt.textBytes, text.data(), pt.textBytes));
  EXPECT_EQ(u"开放时间: Mo-Su 06:30-23:00\n维基百科: zh:圓洲角公園", text);
}

TEST(DetailLines, WrapCountAndPullUp) {
  // Width 24 at size 4 fits (24 - 4) / 2 = 10 units.
  const std::u16string twelve(12, u'字');
  char16_t line[64];
  // The closing full stop is pulled up onto the full first line instead of starting a second one.
  // "0755-1234;" is exactly 10 units, and the separator stays at the end of its line. Separator 10
  // is the line feed.
  struct Case {
    std::u16string text;
    char16_t separator;
    std::vector<std::u16string> lines;
  } cases[] = {
      {twelve, 10, {std::u16string(5, u'字'), std::u16string(5, u'字'), std::u16string(2, u'字')}},
      {std::u16string(5, u'字') + u"。", 10, {std::u16string(5, u'字') + u"。"}},
      {u"0755-1234;0755-5678", u';', {u"0755-1234;", u"0755-5678"}},
      {u"abcdefghi字", 10, {u"abcdefghi", u"字"}},  // 2 units needed, 1 left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    // Counting and fetching must use the same width, size and separator, or the line numbers would
    // not match the count.
    const int32_t n = tmq_hmi_CountTextLines(24, 4, c.text.c_str(), c.separator);
    ASSERT_EQ(static_cast<int32_t>(c.lines.size()), n);
    for (int32_t k = 0; k < n; ++k) {
      ASSERT_NE(nullptr, tmq_hmi_GetTextLine(24, 4, k, c.text.c_str(), 24, line, 64, c.separator));
      EXPECT_EQ(c.lines[static_cast<size_t>(k)], std::u16string(line));
    }
  }
  // The separator that ends the text is not counted, so two semicolons give 1.
  EXPECT_EQ(1, tmq_hmi_CountSeparators(u"1;2;", u';'));
  EXPECT_EQ(0, tmq_hmi_CountTextLines(0, 4, twelve.c_str(), 10));
  EXPECT_EQ(nullptr, tmq_hmi_GetTextLine(0, 4, 0, twelve.c_str(), 24, line, 64, 10));
  EXPECT_EQ(0, tmq_hmi_LinesPerArea(0, 24));
  // 100 / 24 would leave room for four lines by plain division; the expected number is 3.
  EXPECT_EQ(3, tmq_hmi_LinesPerArea(100, 24));
  EXPECT_EQ(1, tmq_hmi_EstimateTextLines(24, 4, 0));
  // The results match two units a character at 10 units a line: 10 characters need 20 / 10 = 2
  // lines and 20 need 4. An empty text still gets one line.
  EXPECT_EQ(2, tmq_hmi_EstimateTextLines(24, 4, 10));
  EXPECT_EQ(4, tmq_hmi_EstimateTextLines(24, 4, 20));
}

}  // namespace
