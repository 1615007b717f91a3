// Names are found as a driver types them: whatever the case (Latin, Greek,
// Cyrillic), "е" for "ё", Latin letters without their diacritics, full-width
// letters for half-width ones and simplified characters for traditional ones,
// by scanning the province file's blocks and through its character index
// alike, over a small hand-drawn extract compiled into a data set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <set>
#include <vector>
#include <string>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "poi/district_data.h"
#include "poi/keyword_search.h"
#include "poi/poi_test_util.h"
#include "support/shared_data.h"

namespace {

namespace fs = std::filesystem;

const char* kXml = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="43.7300" lon="7.4200"><tag k="place" v="town"/><tag k="name" v="Testville"/></node>
  <node id="2" lat="43.7301" lon="7.4201"><tag k="tourism" v="museum"/><tag k="name" v="Музей Ёлки"/></node>
  <node id="3" lat="43.7302" lon="7.4202"><tag k="amenity" v="cafe"/><tag k="name" v="Café Łódź"/></node>
  <node id="4" lat="43.7303" lon="7.4203"><tag k="tourism" v="museum"/><tag k="name" v="香港文化博物館"/></node>
  <node id="5" lat="43.7304" lon="7.4204"><tag k="amenity" v="restaurant"/><tag k="name" v="Ελληνική Ταβέρνα"/></node>
  <node id="6" lat="43.7305" lon="7.4205"><tag k="railway" v="station"/><tag k="name" v="Sha Tin Station"/></node>
  <node id="7" lat="43.7306" lon="7.4206"><tag k="amenity" v="cafe"/><tag k="name" v="Москва Кафе"/></node>
  <node id="8" lat="43.7307" lon="7.4207"><tag k="amenity" v="bank"/><tag k="name" v="MUSEUM BANK"/></node>
</osm>
)xml";

class FoldSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("poi_fold_" + std::to_string(::getpid())));
    fs::remove_all(*dir_);
    fs::create_directories(*dir_);
    const std::string src = (*dir_ / "fold.osm").string();
    std::ofstream(src) << kXml;
    mapc::MapModel model;
    mapc::OsmReadStats rs;
    std::string err;
    ok_ = mapc::read_osm(src, model, rs, err);
    EXPECT_TRUE(ok_) << err;
    mapc::WriteOptions opt;
    mapc::CompileStats stats;
    ok_ = ok_ && mapc::compile_model(model, (*dir_ / "set").string(), opt, stats, err);
    EXPECT_TRUE(ok_) << err;
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  void SetUp() override { ASSERT_TRUE(ok_); }
  static std::string set_dir() { return (*dir_ / "set").string(); }
  static int32_t province() {
    for (const auto& e : fs::directory_iterator(set_dir())) {
      const std::string n = e.path().filename().string();
      if (n.size() == 9 && n.rfind("POI", 0) == 0) return std::stoi(n.substr(3, 2));
    }
    return -1;
  }
  static fs::path* dir_;
  static bool ok_;
};
fs::path* FoldSearch::dir_ = nullptr;
bool FoldSearch::ok_ = false;

std::set<std::u16string> search(int32_t district, uint8_t index, int matcher, const std::u16string& typed) {
  TmqPoiSearchParams p;
  p.district = district;
  p.max_results = 100;
  p.matcher = matcher;
  p.use_char_index = index;
  std::set<std::u16string> out;
  EXPECT_EQ(tmq_poi_OpenDistrictData(&p), 0);
  const int n = tmq_poi_KeywordSearch(typed.c_str(), 0, 0, nullptr, 0, nullptr);
  EXPECT_GE(n, 0);
  for (int i = 0; i < n; ++i) {
    TmqPoiResult r;
    EXPECT_EQ(tmq_poi_GetResult(i, &r), 0);
    out.insert(r.name);
  }
  EXPECT_EQ(tmq_poi_CloseDistrictData(), 0);
  return out;
}

TEST_F(FoldSearch, TypedFormsFindTheStoredNamesByBlockScanAndThroughTheIndex) {
  struct Case {
    const char16_t* typed;
    std::set<std::u16string> want;
  };
  const Case cases[] = {
      {u"музей ёлки", {u"Музей Ёлки"}},            // Cyrillic typed in lower case
      {u"МУЗЕЙ ЕЛКИ", {u"Музей Ёлки"}},            // upper case, е for ё
      {u"cafe lodz", {u"Café Łódź"}},              // without the diacritics
      {u"博物馆", {u"香港文化博物館"}},            // simplified for traditional
      {u"ελληνική", {u"Ελληνική Ταβέρνα"}},        // Greek case
      {u"ｓｈａ ｔｉｎ", {u"Sha Tin Station"}},    // full-width letters
      {u"кафе", {u"Москва Кафе"}},
      {u"museum", {u"MUSEUM BANK"}},
      {u"музеи", {}},  // и is not й
  };
  const int32_t prov = province();
  ASSERT_GT(prov, 0);
  poi_test::Engine engine(set_dir());
  for (const Case& c : cases)
    for (uint8_t index : {0, 1})
      EXPECT_EQ(search(prov * 10000, index, kTmqPoiMatchVariants, c.typed), c.want)
          << std::u16string(c.typed).size() << " units" << (index ? " through the index" : " by block scan");
}

TEST_F(FoldSearch, ExactNamesMatchInAnyCaseAndForm) {
  const int32_t prov = province();
  ASSERT_GT(prov, 0);
  poi_test::Engine engine(set_dir());
  for (uint8_t index : {0, 1}) {
    EXPECT_EQ(search(prov * 10000, index, kTmqPoiMatchExact, u"sha tin station"),
              std::set<std::u16string>{u"Sha Tin Station"});
    EXPECT_EQ(search(prov * 10000, index, kTmqPoiMatchExact, u"музей елки"), std::set<std::u16string>{u"Музей Ёлки"});
    EXPECT_TRUE(search(prov * 10000, index, kTmqPoiMatchExact, u"музей").empty());
  }
}

// The same rules on the real extracts as compiled: each typed form finds the
// POI whose stored name it stands for, by block scan and through the
// character index. The names are the extracts' own; a museum mapped as a
// multipolygon relation and the railway stations are among them. (Neither
// extract has POIs named in Cyrillic or Greek letters: the hand-drawn
// extract above covers those.)
struct RealCase {
  const char16_t* typed;
  const char16_t* stored;  // the POI's whole name in the extract
  int poi_class;           // 0: any
};

void expect_found(const char* rel, const RealCase* cases, size_t n) {
  NAVI_REQUIRE_SHARED_DATA(rel);
  poi_test::CompiledExtract set(rel, false);
  ASSERT_TRUE(set.ok);
  const std::vector<int32_t> provinces = set.provinces();
  ASSERT_FALSE(provinces.empty());
  poi_test::Engine engine(set.dir);
  for (size_t i = 0; i < n; ++i) {
    const RealCase& c = cases[i];
    const std::u16string stored(c.stored);
    const bool in_extract = std::any_of(set.model.pois.begin(), set.model.pois.end(), [&](const mapc::Poi& p) {
      return p.name == stored && (c.poi_class == 0 || p.poi_class == c.poi_class);
    });
    EXPECT_TRUE(in_extract) << "case " << i << ": the extract has no such POI";
    // Results carry the first 31 units of a name.
    const std::u16string want = stored.substr(0, 31);
    for (uint8_t index : {0, 1}) {
      std::set<std::u16string> found;
      for (int32_t prov : provinces) {
        const std::set<std::u16string> names = search(prov * 10000, index, kTmqPoiMatchVariants, c.typed);
        found.insert(names.begin(), names.end());
      }
      EXPECT_EQ(found.count(want), 1u) << "case " << i << (index ? " through the index" : " by block scan") << ", "
                                       << found.size() << " found";
    }
  }
}

TEST(FoldSearchOnRealData, ShaTin) {
  const RealCase cases[] = {
      // The Heritage Museum, a multipolygon relation.
      {u"hong kong heritage museum", u"香港文化博物館 Hong Kong Heritage Museum", 2001},  // Latin, lower case
      {u"HONG KONG HERITAGE", u"香港文化博物館 Hong Kong Heritage Museum", 2001},         // upper case
      {u"香港文化博物馆", u"香港文化博物館 Hong Kong Heritage Museum", 2001},             // simplified
      {u"ｈｅｒｉｔａｇｅ ｍｕｓｅｕｍ", u"香港文化博物館 Hong Kong Heritage Museum", 2001},  // full width
      // MTR stations, mapped as outlines.
      {u"沙田 sha tin", u"沙田 Sha Tin", 1702},
      {u"第一城 CITY ONE", u"第一城 City One", 1702},
      // Full-width brackets in the stored name, half-width ones typed, with
      // simplified characters.
      {u"浸信会(沙田围)", u"浸信會（沙田圍）呂明才小學 Baptist (Sha Tin Wai) Lui Ming Choi Primary School", 0},
  };
  expect_found("osm/shatin.osm.bz2", cases, std::size(cases));
}

TEST(FoldSearchOnRealData, Monaco) {
  const RealCase cases[] = {
      {u"musee oceanographique", u"Musée Océanographique", 0},  // without the diacritics
      {u"EGLISE SAINT-CHARLES", u"Église Saint-Charles", 0},    // upper case, without them
      {u"hôtel de paris", u"Hôtel de Paris", 0},                // with them, lower case
      {u"HOTEL DE PARIS", u"Hôtel de Paris", 0},
  };
  expect_found("osm/monaco.osm.pbf", cases, std::size(cases));
}

}  // namespace
