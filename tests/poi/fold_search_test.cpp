// Names are found as a driver types them: whatever the case (Latin, Greek,
// Cyrillic), "е" for "ё", Latin letters without their diacritics, full-width
// letters for half-width ones and simplified characters for traditional ones,
// by scanning the province file's blocks and through its character index
// alike, over a small hand-drawn extract compiled into a data set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "poi/district_data.h"
#include "poi/keyword_search.h"
#include "poi/poi_test_util.h"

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

}  // namespace
