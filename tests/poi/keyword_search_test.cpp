// Keyword search over the province POI files of a compiled Monaco set: every
// POI of the extract whose name holds the text is found, incremental typing
// refilters and resumes, the engine's state rules and damaged files.
#include "poi/keyword_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "poi/district_data.h"
#include "poi/extra_index.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_test_util.h"
#include "util/geo_types.h"

namespace {

using poi_test::CompiledExtract;
using poi_test::Engine;

const char* kMonaco = "osm/monaco.osm.pbf";

// The set of result names of the last search.
std::multiset<std::u16string> result_names(int count) {
  std::multiset<std::u16string> out;
  for (int i = 0; i < count; ++i) {
    TmqPoiResult r;
    EXPECT_EQ(tmq_poi_GetResult(i, &r), 0) << i;
    out.insert(std::u16string(r.name));
  }
  return out;
}

TmqPoiSearchParams params_for(int32_t district, int32_t max) {
  TmqPoiSearchParams p;
  p.district = district;
  p.max_results = max;
  p.matcher = kTmqPoiMatchVariants;  // without separators: the text itself only
  return p;
}

class MonacoKeywords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!navi_test::shared_data_present(kMonaco)) return;
    set_ = new CompiledExtract(kMonaco, false);
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA(kMonaco);
    ASSERT_TRUE(set_->ok);
  }
  static std::multiset<std::u16string> expected(int32_t province, const std::u16string& text) {
    return set_->names_holding(province, text);
  }
  static std::vector<int32_t> provinces() { return set_->provinces(); }
  static CompiledExtract* set_;
};
CompiledExtract* MonacoKeywords::set_ = nullptr;

TEST_F(MonacoKeywords, EveryNameHoldingTheTextIsFoundInItsProvince) {
  Engine engine(set_->dir);
  const std::vector<int32_t> provs = provinces();
  ASSERT_FALSE(provs.empty());
  size_t total = 0;
  // By scanning the blocks and through the character index alike.
  for (const std::u16string text : {u"Caf", u"Monte", u"a", u"Pharmacie", u"\u00e9", u"e de"}) {
    for (int32_t prov : provs) {
      for (uint8_t index : {0, 1}) {
        TmqPoiSearchParams p = params_for(prov * 10000, 1000);
        p.use_char_index = index;
        ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0) << prov;
        EXPECT_EQ(tmq_poi_State()->district->char_index != nullptr, index == 1);
        const int n = tmq_poi_KeywordSearch(text.c_str(), 0, 0, nullptr, 0, nullptr);
        ASSERT_GE(n, 0);
        const auto want = expected(prov, text);
        EXPECT_EQ(result_names(n), want) << "province " << prov << (index ? " through the index" : "");
        total += want.size();
        ASSERT_EQ(tmq_poi_CloseDistrictData(), 0);
      }
    }
  }
  EXPECT_GT(total, 50u);
}

TEST_F(MonacoKeywords, TypingOnRefiltersAndAFullArrayResumes) {
  Engine engine(set_->dir);
  const int32_t prov = provinces().back();
  // Complete search, then one more character: only the saved results are refiltered.
  TmqPoiSearchParams p = params_for(prov * 10000, 1000);
  ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
  int n = tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr);
  ASSERT_GT(n, 0);
  EXPECT_EQ(tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr), n);  // the same text stands
  n = tmq_poi_KeywordSearch(u"ar", 0, 0, nullptr, 0, nullptr);
  EXPECT_EQ(result_names(n), expected(prov, u"ar"));
  // A text of 31 characters is refused and leaves the results.
  const std::u16string long_text(31, u'a');
  EXPECT_EQ(tmq_poi_KeywordSearch(long_text.c_str(), 0, 0, nullptr, 0, nullptr), kTmqPoiKeywordBadArgument);
  EXPECT_EQ(result_names(n), expected(prov, u"ar"));
  ASSERT_EQ(tmq_poi_CloseDistrictData(), 0);

  // Capacity 7: over one district the same text again keeps the first results;
  // over all districts it brings the next ones, until together they are every
  // match, each once.
  p = params_for(prov * 10000, 7);
  ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
  n = tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr);
  ASSERT_EQ(n, 7);
  const auto first = result_names(n);
  EXPECT_EQ(tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr), 7);
  EXPECT_EQ(result_names(7), first);
  // The province file opened, the search then runs as one over all districts.
  tmq_poi_State()->district->params.district = 0;
  std::multiset<std::u16string> got;
  got.insert(first.begin(), first.end());
  int pages = 0;
  for (; pages < 200; ++pages) {
    n = tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr);
    ASSERT_GE(n, 0);
    auto page = result_names(n);
    got.insert(page.begin(), page.end());
    if (tmq_poi_State()->district->more == 1) break;
  }
  EXPECT_GT(pages, 0);
  EXPECT_EQ(got, expected(prov, u"a"));
}

TEST_F(MonacoKeywords, StateRulesOfTheEngine) {
  Engine engine(set_->dir);
  TmqPoiResult r;
  EXPECT_EQ(tmq_poi_GetResult(0, &r), kTmqPoiNoData);
  EXPECT_EQ(tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr), kTmqPoiKeywordNotOpen);
  EXPECT_EQ(tmq_poi_CancelSearch(), kTmqPoiWrongState);  // no search runs
  EXPECT_EQ(tmq_poi_State()->cancel.load(), 0);
  const int32_t prov = provinces().front();
  TmqPoiSearchParams p = params_for(prov * 10000, 0);
  EXPECT_EQ(tmq_poi_OpenDistrictData(&p), kTmqPoiBadArgument);
  p.max_results = 50;
  ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
  EXPECT_EQ(tmq_poi_OpenDistrictData(&p), kTmqPoiWrongState);  // one at a time
  const int n = tmq_poi_KeywordSearch(u"", 0, 0, nullptr, 0, nullptr);
  ASSERT_GT(n, 0);
  EXPECT_EQ(tmq_poi_GetResult(n, &r), kTmqPoiBadArgument);
  EXPECT_EQ(tmq_poi_GetResult(-1, &r), kTmqPoiBadArgument);
  EXPECT_EQ(tmq_poi_GetResult(n - 1, &r), 0);
  EXPECT_EQ(tmq_poi_KeywordSearch(u"a", 0, 129, nullptr, 0, nullptr), kTmqPoiKeywordBadArgument);
  // Details: the block and record of a result fill an item from its detail record.
  TmqPoiResultItem item;
  ASSERT_EQ(tmq_poi_FillResultItem(tmq_poi_State()->district, r.handle, static_cast<int32_t>(r.kind >> 4), &item), 0);
  EXPECT_EQ(std::u16string(item.name16), std::u16string(r.name));
  EXPECT_EQ(item.x, r.x);
  EXPECT_EQ(item.district, r.district);
  EXPECT_EQ(tmq_poi_FillResultItem(tmq_poi_State()->district, 0, 0, &item), kTmqPoiBadArgument);
  EXPECT_EQ(tmq_poi_FillResultItem(tmq_poi_State()->district, r.handle, 255, &item), kTmqPoiBadArgument);
}

TEST_F(MonacoKeywords, CloseWaitsForARunningSearchAndCancelStopsIt) {
  Engine engine(set_->dir);
  const int32_t prov = provinces().back();
  TmqPoiSearchParams p = params_for(prov * 10000, 1000);
  static std::atomic<int> started{0};
  started = 0;
  p.on_progress = [](int32_t, int32_t) {
    started = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
  int n = -100;
  std::thread t([&] { n = tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr); });
  while (!started) std::this_thread::yield();
  // Close raises cancel and waits for the search to stop.
  EXPECT_EQ(tmq_poi_CloseDistrictData(), 0);
  t.join();
  EXPECT_GE(n, 0);
  EXPECT_EQ(tmq_poi_State()->open_kind, 0);
}

// Damaged province files: a clear status or an empty search, never a crash.
TEST_F(MonacoKeywords, DamagedProvinceFilesGiveStatusesNotCrashes) {
  const int32_t prov = provinces().back();
  char name[32];
  std::snprintf(name, sizeof name, "POI%02d.QVD", prov);
  const std::vector<uint8_t> good = poi_test::read_bytes(set_->file(name));
  ASSERT_GT(good.size(), 200u);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int open;
  };
  const Case cases[] = {
      {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(60); }, kTmqPoiWrongState},
      {"tables past the end", [](std::vector<uint8_t>& b) { wr_u32(b.data() + 76, 0x7FFFFFF0u); }, kTmqPoiWrongState},
      {"huge counts", [](std::vector<uint8_t>& b) { wr_i32(b.data() + 80, 0x7FFFFFFF); }, kTmqPoiWrongState},
      {"block data cut away", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, 0},
      {"name parts garbled",
       [](std::vector<uint8_t>& b) {
         for (size_t i = b.size() / 3; i < b.size(); i += 7) b[i] ^= 0x5A;
       },
       0},
  };
  for (const Case& c : cases) {
    // The check value of the map header would refuse the changed file: the
    // county form of the name is opened without it.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    char county[32];
    std::snprintf(county, sizeof county, "POI%06d.QVD", prov * 10000 + 1);
    poi_test::write_bytes(set_->file(county), bytes);
    std::filesystem::rename(set_->file(name), set_->file(std::string(name) + ".bak"));
    {
      Engine engine(set_->dir);
      TmqPoiSearchParams p = params_for(prov * 10000 + 1, 100);
      EXPECT_EQ(tmq_poi_OpenDistrictData(&p), c.open) << c.what;
      if (c.open == 0) {
        const int n = tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr);
        EXPECT_GE(n, 0) << c.what;
        TmqPoiResult r;
        for (int i = 0; i < n; ++i) EXPECT_EQ(tmq_poi_GetResult(i, &r), 0);
        EXPECT_EQ(tmq_poi_KeywordSearch("a", 1, 0, nullptr, 0, nullptr) >= 0, true);
      }
    }
    std::filesystem::rename(set_->file(std::string(name) + ".bak"), set_->file(name));
    std::filesystem::remove(set_->file(county));
  }
}

// A damaged copy of a province file of the set whose class entries all name
// every block of its table:
//
//   class 0 ──┐
//   class 1 ──┼──> blocks 0 .. n-1
//   class k ──┘
struct DamagedProvince {
  std::string name;    // the sound file's
  int32_t blocks = 0;  // n
  std::vector<uint8_t> bytes;
};
DamagedProvince every_class_names_every_block(const CompiledExtract& set, int32_t prov) {
  namespace L = poi_layout::province;
  DamagedProvince d;
  char name[32];
  std::snprintf(name, sizeof name, "POI%02d.QVD", prov);
  d.name = name;
  d.bytes = poi_test::read_bytes(set.file(name));
  EXPECT_GT(d.bytes.size(), static_cast<size_t>(L::kHeaderSize));
  const ByteSpan head(d.bytes.data(), d.bytes.size());
  const uint32_t table = head.u32(L::kClassTable);
  const int32_t classes = head.i32(L::kClassCount);
  d.blocks = head.i32(L::kBlockCount);
  EXPECT_GT(classes, 1);
  EXPECT_GT(d.blocks, 0);
  for (int32_t i = 0; i < classes; ++i) {
    const int64_t at = table + int64_t{i} * L::kClassSize;
    if (!head.has(at, L::kClassSize)) {
      ADD_FAILURE() << "class " << i << " outside the file";
      break;
    }
    wr_i32(d.bytes.data() + at + L::kClassFirstBlock, 0);
    wr_u16(d.bytes.data() + at + L::kClassBlocks, static_cast<uint16_t>(d.blocks));
  }
  return d;
}

// The ranked scan over such a file stops after n blocks instead of unpacking
// k times n.
TEST_F(MonacoKeywords, RankedScanVisitsNoMoreBlocksThanTheTableHolds) {
  const int32_t prov = provinces().back();
  const DamagedProvince d = every_class_names_every_block(*set_, prov);
  const std::string& name = d.name;
  // The county form of the name is opened without the map header's check value.
  char county[32];
  std::snprintf(county, sizeof county, "POI%06d.QVD", prov * 10000 + 1);
  poi_test::write_bytes(set_->file(county), d.bytes);
  std::filesystem::rename(set_->file(name), set_->file(name + ".bak"));
  static int32_t visited = 0;
  visited = 0;
  {
    Engine engine(set_->dir);
    TmqPoiSearchParams p = params_for(prov * 10000 + 1, 100);
    p.ranking = 1;
    p.ranked_scan = 1;
    p.use_char_index = 0;
    p.on_progress = [](int32_t n, int32_t) { visited = n; };
    ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
    EXPECT_GE(tmq_poi_KeywordSearch(u"\u4e00\u4e00\u4e00", 0, 0, nullptr, 0, nullptr), 0);
  }
  std::filesystem::rename(set_->file(name + ".bak"), set_->file(name));
  std::filesystem::remove(set_->file(county));
  EXPECT_EQ(visited, d.blocks);
}

// The same file as the extra index: a search over every class and the whole
// world finds each record once, as in the sound file, where it found each
// record once per class entry.
TEST_F(MonacoKeywords, ExtraAreaSearchReadsEachBlockOnce) {
  const DamagedProvince d = every_class_names_every_block(*set_, provinces().back());
  const std::string extra = set_->file("extrapoi.qvd");
  const TmqMapPoint at{0, 0};
  std::vector<TmqPoiResult> out(20000);
  auto find_all = [&]() {
    Engine engine(set_->dir);
    EXPECT_EQ(tmq_poi_OpenExtraIndex("extrapoi.qvd"), 0);
    const int32_t n = tmq_poi_ExtraFindInArea(0, 0x7FFFFFFF, &at, 2000000000, nullptr, 0, nullptr, out.data(),
                                              static_cast<int32_t>(out.size()));
    tmq_poi_CloseExtraIndex();
    return n;
  };
  const bool had = std::filesystem::exists(extra);
  if (had) std::filesystem::rename(extra, extra + ".bak");
  poi_test::write_bytes(extra, poi_test::read_bytes(set_->file(d.name)));
  const int32_t sound = find_all();
  poi_test::write_bytes(extra, d.bytes);
  const int32_t found = find_all();
  std::filesystem::remove(extra);
  if (had) std::filesystem::rename(extra + ".bak", extra);
  ASSERT_GT(sound, 0);
  ASSERT_LT(sound * 2, static_cast<int32_t>(out.size())) << "room for the repeats";
  EXPECT_EQ(found, sound);
}

// Through the character index: two words match names holding both in either
// order; ranked, a name with the text itself comes before scattered letters;
// the exact matcher wants the whole name.
TEST_F(MonacoKeywords, CharacterIndexWordsRankingAndExactNames) {
  Engine engine(set_->dir);
  const int32_t prov = provinces().back();
  TmqPoiSearchParams p = params_for(prov * 10000, 1000);
  p.use_char_index = 1;
  p.separators[0] = u' ';
  ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
  int n = tmq_poi_KeywordSearch(u"Carlo Monte", 0, 0, nullptr, 0, nullptr);
  std::multiset<std::u16string> want;
  for (const auto& name : expected(prov, u"Monte"))
    if (tmq_util_FoldFind(name.c_str(), u"Carlo") != nullptr) want.insert(name);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(result_names(n), want);
  ASSERT_EQ(tmq_poi_CloseDistrictData(), 0);

  p = params_for(prov * 10000, 1000);
  p.use_char_index = 1;
  p.matcher = kTmqPoiMatchTabListInOrder;  // any order, scored by gaps and disorder
  p.ranking = 1;
  ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
  n = tmq_poi_KeywordSearch(u"Cafe", 0, 0, nullptr, 0, nullptr);
  ASSERT_GT(n, 1);
  TmqPoiResult first;
  ASSERT_EQ(tmq_poi_GetResult(0, &first), 0);
  EXPECT_NE(tmq_util_FoldFind(first.name, u"Cafe"), nullptr) << "best first";
  int32_t last = INT32_MIN;
  for (int i = 0; i < n; ++i) {
    TmqPoiResult r;
    ASSERT_EQ(tmq_poi_GetResult(i, &r), 0);
    EXPECT_GE(r.score, last);
    last = r.score;
  }
  ASSERT_EQ(tmq_poi_CloseDistrictData(), 0);

  const mapc::Poi* any = nullptr;
  for (const mapc::Poi& poi : set_->model.pois)
    if (!poi.name.empty() && poi.name.size() < 20 && !expected(prov, poi.name).empty()) any = &poi;
  ASSERT_NE(any, nullptr);
  p = params_for(prov * 10000, 1000);
  p.use_char_index = 1;
  p.matcher = kTmqPoiMatchExact;
  ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
  n = tmq_poi_KeywordSearch(any->name.c_str(), 0, 0, nullptr, 0, nullptr);
  ASSERT_GE(n, 1);
  for (const auto& name : result_names(n)) EXPECT_EQ(name, any->name);
}

// The path joiner puts the folder's own separator between folder and name.
TEST(PoiJoinPath, UsesTheFoldersSeparator) {
  const struct {
    const char* folder;
    const char* want;
  } cases[] = {
      {"a\\b", "a\\b\\N.QVD"}, {"a/b/", "a/b/N.QVD"}, {"ab", "ab/N.QVD"}, {"a/b\\c", "a/b\\c\\N.QVD"}, {"", "N.QVD"}};
  for (const auto& c : cases) {
    char out[64];
    EXPECT_EQ(tmq_poi_JoinPath(c.folder, "N.QVD", out, sizeof out),
              static_cast<int32_t>(std::strlen(c.folder) + 5 + 1));
    EXPECT_STREQ(out, c.want) << c.folder;
  }
}

}  // namespace
