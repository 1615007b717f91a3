// The POI update table: the compiler writes the classes a newer source changes
// into "patches/<version>_00U", and the keyword search over the province file
// takes those classes from the table's rows instead of the file's blocks.
#include "poi/update_tables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "mapc/poi_search_writer.h"
#include "mapc/sketch_map.h"
#include "poi/detail_access.h"
#include "poi/district_data.h"
#include "poi/keyword_search.h"
#include "poi/poi_index.h"
#include "poi/poi_test_util.h"
#include "textdata.h"
#include "util/pinyin.h"

namespace {

namespace fs = std::filesystem;
using poi_test::Engine;

// A street of three junctions; the POIs stand at the nodes:
//
//   A-----B-----C      Main Street
//
//   A: Alpha Cafe (1)   Zeta Bank (6)
//   B: Beta Cafe (2)    Gamma Bank (3)
//   C: Delta Bank (4)   Kappa Fuel (7)
const char* kSketch = R"(version UPDT
map:
A-----B-----C
roads:
A-B-C name="Main Street" class=residential
)";

constexpr int kCafe = 1103, kBank = 1801, kFuel = 1301;

// A POI of the given class and name at a node of the sketch.
void add_poi(mapc::MapModel& model, const mapc::SketchMap& sketch, int64_t id, char node, int cls,
             const char16_t* name) {
  mapc::Poi p;
  p.pos = sketch.nodes.at(node);
  p.poi_class = cls;
  p.name = name;
  p.source_id = id;
  model.pois.push_back(p);
}

// The province of a compiled set: the number in its province file's name.
int32_t province_of(const std::string& set) {
  for (const auto& e : fs::directory_iterator(set)) {
    const std::string n = e.path().filename().string();
    if (n.size() == 9 && n.rfind("POI", 0) == 0) return std::stoi(n.substr(3, 2));
  }
  return -1;
}

std::multiset<std::u16string> search(const char16_t* text) {
  std::multiset<std::u16string> out;
  const int n = tmq_poi_KeywordSearch(text, 0, 0, nullptr, 0, nullptr);
  EXPECT_GE(n, 0) << "search failed";
  for (int i = 0; i < n; ++i) {
    TmqPoiResult r;
    EXPECT_EQ(tmq_poi_GetResult(i, &r), 0);
    out.insert(std::u16string(r.name));
  }
  return out;
}

class PoiUpdateTable : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (fs::temp_directory_path() / ("poi_update_" + std::to_string(::getpid()))).string();
    fs::remove_all(dir_);
    std::string err;
    ASSERT_TRUE(mapc::parse_sketch(kSketch, sketch_, err)) << err;
    mapc::MapModel& m = sketch_.model;
    auto add = [&](mapc::MapModel& model, int64_t id, char node, int cls, const char16_t* name) {
      add_poi(model, sketch_, id, node, cls, name);
    };
    add(m, 1, 'A', kCafe, u"Alpha Cafe");
    add(m, 2, 'B', kCafe, u"Beta Cafe");
    add(m, 3, 'B', kBank, u"Gamma Bank");
    add(m, 4, 'C', kBank, u"Delta Bank");
    add(m, 6, 'A', kBank, u"Zeta Bank");
    add(m, 7, 'C', kFuel, u"Kappa Fuel");
    mapc::WriteOptions opt;
    opt.version = "UPDT";
    mapc::CompileStats stats;
    ASSERT_TRUE(mapc::compile_model(m, dir_, opt, stats, err)) << err;
    // The newer source: Alpha Cafe renamed, Delta Bank gone, a new cafe;
    // the fuel station stays as it was.
    newer_ = m;
    for (mapc::Poi& p : newer_.pois)
      if (p.source_id == 1) p.name = u"Omega Cafe";
    std::erase_if(newer_.pois, [](const mapc::Poi& p) { return p.source_id == 4; });
    add(newer_, 5, 'C', kCafe, u"Epsilon Cafe");
    district_file_ = poi_test::read_bytes(dir_ + "/" + mapc::kDistrictFileName);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the update table into the set's patches folder under `stem`.
  mapc::PoiUpdateStats write_table(const std::string& stem = "UPDT_00U") {
    std::map<std::string, std::vector<uint8_t>> files;
    mapc::PoiUpdateStats st;
    std::string err;
    EXPECT_TRUE(mapc::write_poi_update_table(sketch_.model, newer_, district_file_, "UPDT",
                                             mapc::province_block_buffers(dir_), files, st, err))
        << err;
    fs::create_directories(dir_ + "/patches");
    for (const auto& [name, bytes] : files) {
      EXPECT_EQ(name.substr(0, 8), "UPDT_00U");
      poi_test::write_bytes(dir_ + "/patches/" + stem + name.substr(8), bytes);
    }
    return st;
  }
  int32_t province() const { return province_of(dir_); }
  void open(int32_t max_results = 100) {
    TmqPoiSearchParams p;
    p.district = province() * 10000;
    p.max_results = max_results;
    p.matcher = kTmqPoiMatchVariants;
    p.use_char_index = 1;
    ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
  }

  std::string dir_;
  mapc::SketchMap sketch_;
  mapc::MapModel newer_;
  std::vector<uint8_t> district_file_;
};

TEST_F(PoiUpdateTable, ChangedClassesComeFromTheTableTheOthersFromTheFile) {
  const mapc::PoiUpdateStats st = write_table();
  EXPECT_EQ(st.changed, 1u);
  EXPECT_EQ(st.added, 1u);
  EXPECT_EQ(st.removed, 1u);
  EXPECT_EQ(st.classes, 2u);  // cafes and banks; the fuel station's class is unchanged
  Engine engine(dir_);
  open();
  TmqPoiSearchContext* c = tmq_poi_State()->district;
  ASSERT_EQ(c->update_count, 1);
  EXPECT_EQ(c->char_index, nullptr);  // the character index is not used with update tables
  // The cafes' and banks' class entries and their blocks are marked; the fuel station's is not.
  TmqPoiClassEntry e;
  for (int32_t i = 0; tmq_poi_ClassAt(c, i, &e); ++i) {
    EXPECT_EQ(e.superseded, e.class_code != static_cast<uint32_t>(kFuel)) << e.class_code;
    TmqPoiProvBlock b;
    ASSERT_TRUE(tmq_poi_BlockAt(c, e.first_block, &b));
    EXPECT_EQ(b.superseded, e.superseded);
  }
  using Names = std::multiset<std::u16string>;
  EXPECT_EQ(search(u"Cafe"), (Names{u"Omega Cafe", u"Beta Cafe", u"Epsilon Cafe"}));
  EXPECT_EQ(search(u"Alpha"), Names{});
  EXPECT_EQ(search(u"Delta"), Names{});
  EXPECT_EQ(search(u"Bank"), (Names{u"Gamma Bank", u"Zeta Bank"}));
  EXPECT_EQ(search(u"Kappa"), Names{u"Kappa Fuel"});
  // A row's result reads its details from the row: its name, its place.
  ASSERT_EQ(tmq_poi_KeywordSearch(u"Omega", 0, 0, nullptr, 0, nullptr), 1);
  TmqPoiResult r;
  ASSERT_EQ(tmq_poi_GetResult(0, &r), 0);
  EXPECT_EQ(r.copy & 3u, 1u);  // an update-table row
  EXPECT_EQ(r.x, sketch_.nodes.at('A').x);
  EXPECT_EQ(r.y, sketch_.nodes.at('A').y);
  EXPECT_EQ(r.class_code, static_cast<uint32_t>(kCafe));
  const int32_t size = tmq_poi_GetDetailSize(&r);
  ASSERT_GT(size, 0);
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  TmqPoiDetailEntry d;
  ASSERT_EQ(tmq_poi_GetDetailTexts(&r, &d, buffer.data()), 0);
  ASSERT_EQ(d.name_length, 20);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(d.name), 10), u"Omega Cafe");
  // A file record after the row: the loaded block changes back.
  ASSERT_EQ(tmq_poi_KeywordSearch(u"Kappa", 0, 0, nullptr, 0, nullptr), 1);
  ASSERT_EQ(tmq_poi_GetResult(0, &r), 0);
  EXPECT_NE(r.copy & 3u, 1u);
  ASSERT_GT(tmq_poi_GetDetailSize(&r), 0);
}

TEST_F(PoiUpdateTable, AFullListResumesInsideTheTable) {
  write_table();
  Engine engine(dir_);
  open(2);
  // Searched as over all districts, the same text again brings the next results.
  tmq_poi_State()->district->params.district = 0;
  std::multiset<std::u16string> all;
  // "a" is in every name: two results a search, the next search the next two,
  // from the file's blocks into the table's rows.
  for (int round = 0; round < 4; ++round) {
    const int n = tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr);
    for (int i = 0; i < n; ++i) {
      TmqPoiResult r;
      ASSERT_EQ(tmq_poi_GetResult(i, &r), 0);
      all.insert(std::u16string(r.name));
    }
    if (tmq_poi_State()->district->more == 1) break;
  }
  EXPECT_EQ(all, (std::multiset<std::u16string>{u"Omega Cafe", u"Beta Cafe", u"Epsilon Cafe", u"Gamma Bank",
                                                 u"Zeta Bank", u"Kappa Fuel"}));
}

// The set's cafes fill small blocks; the update brings 70 more with long
// names, more than one row of 64 holds within the block buffer the engine
// sizes from the file. The rows take fewer POIs each and every cafe is found.
TEST_F(PoiUpdateTable, RowsThatWouldOutgrowTheBlockBufferAreSplit) {
  const auto buffers = mapc::province_block_buffers(dir_);
  ASSERT_EQ(buffers.size(), 1u);
  const uint32_t room = buffers.begin()->second;
  std::vector<std::u16string> added;
  for (int i = 0; i < 70; ++i) {
    mapc::Poi p = newer_.pois.front();
    p.source_id = 100 + i;
    p.poi_class = kCafe;
    p.name = u"Cafe " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
             std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u" " + std::u16string(40, u'x');
    added.push_back(p.name.substr(0, 31));  // as a result holds it
    newer_.pois.push_back(p);
  }
  const mapc::PoiUpdateStats st = write_table();
  // 73 cafes: at 64 a row, two rows; the buffer (a few hundred bytes) takes far fewer.
  EXPECT_GT(st.rows, 3u) << room;
  Engine engine(dir_);
  open(200);
  ASSERT_EQ(tmq_poi_State()->district->buffer_size, static_cast<int32_t>(room));
  std::multiset<std::u16string> want(added.begin(), added.end());
  want.insert({u"Omega Cafe", u"Beta Cafe", u"Epsilon Cafe"});
  EXPECT_EQ(search(u"Cafe"), want);
  // A POI that alone does not fit a buffer is refused, not written to be skipped.
  std::map<std::string, std::vector<uint8_t>> files;
  mapc::PoiUpdateStats tiny;
  std::string err;
  EXPECT_FALSE(mapc::write_poi_update_table(sketch_.model, newer_, district_file_, "UPDT", {{province(), 64u}}, files,
                                            tiny, err));
  EXPECT_NE(err.find("does not fit the 64-byte block buffer"), std::string::npos) << err;
  EXPECT_TRUE(files.empty());
}

TEST_F(PoiUpdateTable, TablesTheSetDoesNotUseLeaveTheFileAsItIs) {
  struct Case {
    const char* stem;  // the table's name in the patches folder; null: none
    const char* what;
    bool listed;  // a listed table turns the character index off, used or not
  } cases[] = {
      {nullptr, "no table", false},
      {"UPDT_00A", "letter A, whose option byte the data engine leaves unset", true},
      {"OTHR_00U", "a table of another data version", false},
  };
  for (const Case& k : cases) {
    fs::remove_all(dir_ + "/patches");
    if (k.stem != nullptr) write_table(k.stem);
    Engine engine(dir_);
    open();
    EXPECT_EQ(search(u"Alpha"), std::multiset<std::u16string>{u"Alpha Cafe"}) << k.what;
    EXPECT_EQ(search(u"Delta"), std::multiset<std::u16string>{u"Delta Bank"}) << k.what;
    EXPECT_EQ(tmq_poi_State()->district->char_index == nullptr, k.listed) << k.what;
    ASSERT_EQ(tmq_poi_CloseDistrictData(), 0);
  }
}

// The letter and character indexes are written with the province file and
// know nothing of its update tables. A library renamed by the update:
//
//   A-----B      Main Street
//
//   A: 瀝源公共圖書館 (initials LYGGTSG), in the update 瀝源社區圖書館 (LYSQTSG)
//   B: 沙田公園 (STGY), unchanged, in a class of its own
//
// The index still finds the old name, by its initials and by its
// characters, and reads it from the detail file; the library's class is one
// the open district data's update table replaces, so those index results
// are stale, and the keyword engine finds the renamed library in the row by
// its new initials (the row's names answer initials through the pinyin
// table) and not by the old ones.
class PoiUpdateInitials : public ::testing::Test {
 protected:
  static constexpr int kLibrary = 2403, kPark = 2601;
  void SetUp() override {
    dir_ = (fs::temp_directory_path() / ("poi_update_initials_" + std::to_string(::getpid()))).string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::map<char16_t, std::string> initials = {
        {u'瀝', "L"}, {u'源', "Y"}, {u'公', "G"}, {u'共', "G"}, {u'圖', "T"}, {u'書', "S"}, {u'館', "G"},
        {u'社', "S"}, {u'區', "Q"}, {u'沙', "S"}, {u'田', "T"}, {u'園', "Y"}};
    std::string err;
    ASSERT_TRUE(textdata::WritePinyinTable(initials, dir_ + "/NAVIPY.QVD", &err)) << err;
    ASSERT_EQ(tmq_util_LoadPinyinFile((dir_ + "/NAVIPY.QVD").c_str()), 0);
    mapc::SketchMap sketch;
    ASSERT_TRUE(mapc::parse_sketch("version UPDT\nmap:\nA-----B\nroads:\nA-B name=\"Main Street\" class=residential\n",
                                   sketch, err))
        << err;
    auto add = [&](mapc::MapModel& model, int64_t id, char node, int cls, const char16_t* name) {
      add_poi(model, sketch, id, node, cls, name);
    };
    mapc::MapModel& m = sketch.model;
    add(m, 1, 'A', kLibrary, u"瀝源公共圖書館");
    add(m, 2, 'B', kPark, u"沙田公園");
    mapc::WriteOptions opt;
    opt.version = "UPDT";
    opt.poi_initials = initials;
    mapc::CompileStats stats;
    ASSERT_TRUE(mapc::compile_model(m, dir_ + "/set", opt, stats, err)) << err;
    mapc::MapModel newer = m;
    newer.pois[0].name = u"瀝源社區圖書館";
    std::map<std::string, std::vector<uint8_t>> files;
    mapc::PoiUpdateStats st;
    const auto district_file = poi_test::read_bytes(dir_ + "/set/" + mapc::kDistrictFileName);
    ASSERT_TRUE(mapc::write_poi_update_table(m, newer, district_file, "UPDT",
                                             mapc::province_block_buffers(dir_ + "/set"), files, st, err))
        << err;
    ASSERT_EQ(st.classes, 1u);
    updates_ = files;
  }
  void TearDown() override {
    tmq_util_UnloadPinyinData();
    fs::remove_all(dir_);
  }
  void put_updates() {
    fs::create_directories(dir_ + "/set/patches");
    for (const auto& [name, bytes] : updates_) poi_test::write_bytes(dir_ + "/set/patches/" + name, bytes);
  }
  // Opens the keyword engine's district data (the whole province) and the
  // index of the given kind (0 letters, 1 characters).
  void open(int index_kind) {
    const int32_t province = province_of(dir_ + "/set");
    ASSERT_GT(province, 0);
    TmqPoiSearchParams p;
    p.district = province * 10000;
    p.max_results = 100;
    p.matcher = kTmqPoiMatchVariants;
    ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
    TmqPoiSearchParams q;
    q.max_results = 100;
    q.index_kind = static_cast<uint8_t>(index_kind);
    ASSERT_EQ(tmq_poi_OpenIndex(&q), 0);
  }
  // The index engine's results: name and whether an update replaces its class.
  static std::map<std::u16string, bool> index_search(const void* text) {
    std::map<std::u16string, bool> out;
    const int n = tmq_poi_IndexSearch(text, 0, nullptr, 0, nullptr);
    for (int i = 0; i < n; ++i) {
      TmqPoiResult r;
      EXPECT_EQ(tmq_poi_GetPoiByCode(tmq_poi_GetIndexResultCode(i), &r), 0);
      out[r.name] = tmq_poi_ClassSuperseded(r.district, r.class_code);
    }
    return out;
  }
  static std::multiset<std::u16string> keyword_search(const char* letters) {
    std::multiset<std::u16string> out;
    const int n = tmq_poi_KeywordSearch(letters, 1, 0, nullptr, 0, nullptr);
    for (int i = 0; i < n; ++i) {
      TmqPoiResult r;
      EXPECT_EQ(tmq_poi_GetResult(i, &r), 0);
      out.insert(std::u16string(r.name));
    }
    return out;
  }
  std::string dir_;
  std::map<std::string, std::vector<uint8_t>> updates_;
};

TEST_F(PoiUpdateInitials, IndexResultsOfAReplacedClassAreStaleAndTheRowsAnswerInitials) {
  using Found = std::map<std::u16string, bool>;
  using Names = std::multiset<std::u16string>;
  {
    // Without the update nothing is stale, and the initials reach the file's
    // names through the index alone.
    Engine engine(dir_ + "/set");
    open(0);
    EXPECT_EQ(index_search("LYGG"), (Found{{u"瀝源公共圖書館", false}}));
    EXPECT_EQ(index_search("STGY"), (Found{{u"沙田公園", false}}));
    EXPECT_EQ(keyword_search("LYGG"), Names{});
  }
  put_updates();
  {
    Engine engine(dir_ + "/set");
    open(0);
    EXPECT_EQ(index_search("LYGG"), (Found{{u"瀝源公共圖書館", true}}));
    EXPECT_EQ(index_search("LYSQ"), Found{});
    EXPECT_EQ(index_search("STGY"), (Found{{u"沙田公園", false}}));  // its class is not in the update
    EXPECT_EQ(keyword_search("LYSQ"), Names{u"瀝源社區圖書館"});
    EXPECT_EQ(keyword_search("lysqtsg"), Names{u"瀝源社區圖書館"});
    EXPECT_EQ(keyword_search("TSG"), Names{u"瀝源社區圖書館"});
    EXPECT_EQ(keyword_search("LYGG"), Names{});
    EXPECT_EQ(keyword_search("STGY"), Names{});  // the park's class: the index answers for it
  }
  {
    // The character index: the old name's characters find it there, stale.
    Engine engine(dir_ + "/set");
    open(1);
    EXPECT_EQ(index_search(u"公共"), (Found{{u"瀝源公共圖書館", true}}));
  }
  // No pinyin table: the rows answer their 8-bit texts alone.
  tmq_util_UnloadPinyinData();
  Engine engine(dir_ + "/set");
  open(0);
  EXPECT_EQ(keyword_search("LYSQ"), Names{});
}

TEST(PoiUpdateTableName, VersionPrefix) {
  EXPECT_EQ(mapc::poi_update_table_name("UPDT"), "UPDT_00U");
  EXPECT_EQ(mapc::poi_update_table_name("ABCDEFGHIJKLMNOP"), "ABCH_00U");
}

}  // namespace
