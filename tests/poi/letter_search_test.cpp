// Initial-letter search through the letter index of a compiled Sha Tin set:
// the POIs found for a run of initials are those of the extract whose names'
// initials (from the Unihan readings, worked out here on their own) hold the
// run; results are read back through the detail file's records.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <map>
#include <set>

#include "poi/char_search.h"
#include "poi/detail_access.h"
#include "poi/district_data.h"
#include "poi/keyword_search.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_test_util.h"
#include "util/byte_io.h"
#include "util/maptext.h"
#include "util/text_fold.h"

namespace {

using poi_test::CompiledExtract;
using poi_test::Engine;

const char* kShaTin = "osm/shatin.osm.bz2";

using poi_test::cjk;
using poi_test::initials_of;

// The detail file read back: (block, record) -> name.
std::map<std::pair<int, int>, std::u16string> detail_names(const std::vector<uint8_t>& file) {
  std::map<std::pair<int, int>, std::u16string> out;
  const ByteSpan f(file.data(), file.size());
  TmqPoiDetailHeader h;
  if (!tmq_poi_ReadDetailHeader(f.sub(poi_layout::detail::kHeaderAt, poi_layout::detail::kHeaderSize), &h)) return out;
  for (int32_t g = 0; g < h.group_count; ++g) {
    TmqPoiGroupEntry ge;
    if (!tmq_poi_ReadGroupEntry(f, int64_t{h.group_table} + g * poi_layout::detail::kGroupSize, &ge)) break;
    for (int16_t k = 0; k < ge.blocks; ++k) {
      TmqPoiBlockEntry be;
      if (!tmq_poi_ReadBlockEntry(f, int64_t{ge.entries} + k * poi_layout::detail::kBlockSize, &be)) break;
      std::vector<uint8_t> block(be.unpacked);
      const ByteSpan stored = f.sub(be.offset, be.stored);
      if (stored.data == nullptr) continue;
      if (be.stored == be.unpacked) {
        std::copy(stored.data, stored.data + stored.size, block.begin());
      } else {
        uLongf got = be.unpacked;
        if (uncompress(block.data(), &got, stored.data, stored.size) != Z_OK) continue;
      }
      const ByteSpan b(block.data(), block.size());
      for (int r = 0; r < be.records; ++r) {
        TmqPoiRecordDesc d;
        TmqPoiRecordData data;
        if (!tmq_poi_ReadRecordDesc(b, r, &d) || !tmq_poi_ReadRecordData(b, d, &data)) continue;
        char16_t name[64];
        tmq_poi_CopyWide(data.name, name, 64);
        out[{be.number, r}] = name;
      }
    }
  }
  return out;
}

class ShaTinLetters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!navi_test::shared_data_present(kShaTin) || poi_test::initials().empty()) return;
    set_ = new CompiledExtract(kShaTin, true);
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA(kShaTin);
    if (poi_test::initials().empty()) GTEST_SKIP() << "no Unihan readings at " << mapc::kDefaultReadings;
    ASSERT_TRUE(set_->ok);
  }
  // Names of the extract whose initials hold the run, and whether every named
  // POI could be judged.
  static std::multiset<std::u16string> expected(const std::string& run, std::set<std::u16string>* unjudged) {
    std::multiset<std::u16string> out;
    for (const mapc::Poi& p : set_->model.pois) {
      if (p.name.empty()) continue;
      const std::u16string name = p.name.substr(0, 63);
      std::string s;
      if (!initials_of(name, &s)) {
        unjudged->insert(name);
        continue;
      }
      // One letter alone is no key: a run of one needs a letter behind it.
      const size_t at = s.find(run);
      if (at != std::string::npos && (run.size() > 1 || at + 1 < s.size())) out.insert(name);
    }
    return out;
  }
  static std::multiset<std::u16string> search(const std::string& run) {
    std::multiset<std::u16string> out;
    const int n = tmq_poi_IndexSearch(run.c_str(), 0, nullptr, 0, nullptr);
    EXPECT_GE(n, 0) << run;
    static const auto names = detail_names(poi_test::read_bytes(set_->file("NAVIPOI1.QVD")));
    for (int i = 0; i < n; ++i) {
      TmqPoiPosting p;
      EXPECT_TRUE(tmq_poi_IndexResult(i, &p));
      EXPECT_EQ(p.file, 1);
      auto it = names.find({p.block, p.record});
      EXPECT_NE(it, names.end());
      if (it != names.end()) out.insert(it->second);
    }
    return out;
  }
  // The letter index moved aside, so that letter searches scan the detail
  // file; the index and the detail file's bytes come back when it goes.
  struct ScanOnly {
    std::string index = set_->file("NAVIIDX1.QVD"), detail = set_->file("NAVIPOI1.QVD");
    std::vector<uint8_t> bytes = poi_test::read_bytes(detail);
    ScanOnly() { std::filesystem::rename(index, index + ".bak"); }
    ~ScanOnly() {
      poi_test::write_bytes(detail, bytes);
      std::filesystem::rename(index + ".bak", index);
    }
  };
  // The codes the detail-file scan finds for a run, in order.
  static std::vector<TmqPoiCode> scan_codes(const char* run) {
    Engine engine(set_->dir);
    TmqPoiSearchParams p;
    p.max_results = 100;
    std::vector<TmqPoiCode> found;
    if (tmq_poi_OpenIndex(&p) != 0) return found;
    EXPECT_EQ(tmq_poi_IndexState()->mode, kTmqPoiIndexScanLetters);
    const int n = tmq_poi_IndexSearch(run, 0, nullptr, 0, nullptr);
    for (int i = 0; i < n; ++i) found.push_back(tmq_poi_GetIndexResultCode(i));
    tmq_poi_CloseIndex();
    std::sort(found.begin(), found.end());
    return found;
  }
  // The first of a few runs whose search finds names, fewer than the scan
  // holds (*found, what it found); nullptr when none does.
  template <typename Search, typename Found>
  static const char* small_run(Search search, Found* found) {
    for (const char* r : {"S", "ST", "SH", "T", "C", "H", "M", "W", "L", "Y"})
      if (*found = search(r); !found->empty() && found->size() < 100) return r;
    return nullptr;
  }
  static CompiledExtract* set_;
};
CompiledExtract* ShaTinLetters::set_ = nullptr;

TEST_F(ShaTinLetters, RunsOfInitialsFindTheNamesThatHoldThem) {
  Engine engine(set_->dir);
  TmqPoiSearchParams p;
  p.max_results = 1000;
  ASSERT_EQ(tmq_poi_OpenIndex(&p), 0);
  EXPECT_EQ(tmq_poi_IndexState()->mode, kTmqPoiIndexLetters);
  // Runs taken from the names themselves: every prefix of 1 to 6 initials of
  // a few Chinese names, and two runs from the middle of a name.
  std::set<std::string> runs;
  int chinese = 0;
  for (const mapc::Poi& poi : set_->model.pois) {
    std::string s;
    if (poi.name.empty() || !cjk(poi.name[0]) || !initials_of(poi.name.substr(0, 63), &s) || s.size() < 4) continue;
    for (size_t k = 1; k <= std::min<size_t>(6, s.size()); ++k) runs.insert(s.substr(0, k));
    runs.insert(s.substr(1, 3));
    runs.insert(s.substr(s.size() - 4));
    if (++chinese == 6) break;
  }
  ASSERT_GE(chinese, 3);
  size_t found = 0;
  for (const std::string& run : runs) {
    std::set<std::u16string> unjudged;
    const auto want = expected(run, &unjudged);
    // A name holding the run at two places is found once per place: compare names.
    std::set<std::u16string> got_names, want_names(want.begin(), want.end());
    for (const auto& n : search(run))
      if (!unjudged.count(n)) got_names.insert(n);
    EXPECT_EQ(got_names, want_names) << "initials " << run;
    found += want.size();
  }
  EXPECT_GT(found, runs.size());
}

TEST_F(ShaTinLetters, LettersOutsideTheAlphabetAndStateRules) {
  Engine engine(set_->dir);
  EXPECT_EQ(tmq_poi_IndexSearch("AB", 0, nullptr, 0, nullptr), kTmqPoiIndexNotOpen);
  TmqPoiSearchParams p;
  EXPECT_EQ(tmq_poi_OpenIndex(&p), kTmqPoiBadArgument);  // no maximum
  p.max_results = 100;
  p.district = 990000;  // a province no directory entry covers
  EXPECT_EQ(tmq_poi_OpenIndex(&p), kTmqPoiNoData);
  p.district = 0;
  ASSERT_EQ(tmq_poi_OpenIndex(&p), 0);
  EXPECT_EQ(tmq_poi_OpenIndex(&p), kTmqPoiWrongState);
  EXPECT_EQ(tmq_poi_IndexSearch("1AB", 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(tmq_poi_IndexSearch("a", 0, nullptr, 0, nullptr), 0);  // letters are compared as given
  EXPECT_EQ(tmq_poi_CloseIndex(), 0);
  // Without the letter index, letter searches fall back to the detail-file scan.
  std::filesystem::rename(set_->file("NAVIIDX1.QVD"), set_->file("NAVIIDX1.QVD.bak"));
  EXPECT_EQ(tmq_poi_OpenIndex(&p), 0);
  EXPECT_EQ(tmq_poi_IndexState()->mode, kTmqPoiIndexScanLetters);
  EXPECT_EQ(tmq_poi_CloseIndex(), 0);
  std::filesystem::rename(set_->file("NAVIIDX1.QVD.bak"), set_->file("NAVIIDX1.QVD"));
}

// Without the letter index the search scans the detail file group by group.
// A damaged group whose block range spans every int ends at once: it finds the
// records of the blocks it lists, as the whole file did, and no others.
TEST_F(ShaTinLetters, ScanOfAGroupSpanningEveryBlockNumberEnds) {
  const ScanOnly restore;
  const std::string& detail = restore.detail;
  const std::vector<uint8_t>& good = restore.bytes;
  ASSERT_GT(good.size(), 1000u);
  auto scan = [](const char* run) {
    std::set<std::pair<int, int>> found;
    for (const TmqPoiCode code : scan_codes(run)) {
      int32_t file = 0, block = 0, record = 0;
      tmq_poi_SplitCode(code, &file, &block, &record);
      found.insert({block, record});
    }
    return found;
  };
  const char* run = nullptr;
  std::set<std::pair<int, int>> whole;
  for (const char* r : {"S", "ST", "SH", "T", "C", "H", "M", "W", "L", "Y"})
    if (whole = scan(r); !whole.empty()) {
      run = r;
      break;
    }
  ASSERT_NE(run, nullptr) << "no run finds a name";
  // The first group's range made INT32_MIN .. INT32_MAX.
  std::vector<uint8_t> bytes = good;
  const uint32_t groups = rd_u32(bytes.data() + poi_layout::detail::kHeaderAt + poi_layout::detail::kGroupTable);
  ASSERT_LT(groups + poi_layout::detail::kGroupSize, bytes.size());
  wr_i32(bytes.data() + groups + poi_layout::detail::kGroupFirstBlock, INT32_MIN);
  wr_i32(bytes.data() + groups + poi_layout::detail::kGroupLastBlock, INT32_MAX);
  poi_test::write_bytes(detail, bytes);
  const auto start = std::chrono::steady_clock::now();
  const std::set<std::pair<int, int>> damaged = scan(run);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  // Block numbers are looked up in the first group whose range holds them,
  // now the first group's: its own blocks' records are found, as before.
  TmqPoiDetailHeader h;
  ASSERT_TRUE(tmq_poi_ReadDetailHeader(
      ByteSpan(good.data(), good.size()).sub(poi_layout::detail::kHeaderAt, poi_layout::detail::kHeaderSize), &h));
  TmqPoiGroupEntry first;
  ASSERT_TRUE(tmq_poi_ReadGroupEntry(ByteSpan(good.data(), good.size()), h.group_table, &first));
  std::set<std::pair<int, int>> expected;
  for (const auto& [block, record] : whole) {
    for (int16_t k = 0; k < first.blocks; ++k) {
      TmqPoiBlockEntry be;
      if (tmq_poi_ReadBlockEntry(ByteSpan(good.data(), good.size()),
                                 int64_t{first.entries} + k * poi_layout::detail::kBlockSize, &be) &&
          be.number == block)
        expected.insert({block, record});
    }
  }
  EXPECT_FALSE(damaged.empty() && !expected.empty());
  EXPECT_TRUE(std::includes(expected.begin(), expected.end(), damaged.begin(), damaged.end()) || whole.size() >= 100)
      << "only records of the first group's blocks";
  if (whole.size() < 100) {
    EXPECT_EQ(damaged, expected);
  }
}

// A detail file whose first group holds each block entry three times in a
// row, and whose group table ends in 20,000 groups of no blocks: the scan
// finds the codes of the sound file, and each reads back its name there.
TEST_F(ShaTinLetters, RepeatedBlockEntriesAndEmptyGroupsAnswerAsTheSoundFile) {
  const ScanOnly restore;
  const std::vector<uint8_t>& good = restore.bytes;
  auto found = [](const char* run) {
    std::map<TmqPoiCode, std::u16string> out;
    Engine engine(set_->dir);
    TmqPoiSearchParams p;
    p.max_results = 100;
    if (tmq_poi_OpenIndex(&p) != 0) return out;
    const int n = tmq_poi_IndexSearch(run, 0, nullptr, 0, nullptr);
    for (int i = 0; i < n; ++i) {
      TmqPoiResult r;
      const TmqPoiCode code = tmq_poi_GetIndexResultCode(i);
      out[code] = tmq_poi_GetPoiByCode(code, &r) == 0 ? std::u16string(r.name) : u"(none)";
    }
    tmq_poi_CloseIndex();
    return out;
  };
  std::map<TmqPoiCode, std::u16string> whole;
  const char* run = small_run(found, &whole);
  ASSERT_NE(run, nullptr) << "no run finds fewer names than the scan holds";
  namespace D = poi_layout::detail;
  std::vector<uint8_t> bytes = good;
  const int32_t groups = rd_i32(bytes.data() + D::kHeaderAt + D::kGroupCount);
  const uint32_t table = rd_u32(bytes.data() + D::kHeaderAt + D::kGroupTable);
  ASSERT_GT(groups, 0);
  // The first group's entries, each three times, at the end of the file.
  const uint8_t* first = good.data() + table;
  const int16_t blocks = rd_i16(first + D::kGroupBlocks);
  const uint32_t entries = rd_u32(first + D::kGroupEntries);
  ASSERT_GT(blocks, 0);
  ASSERT_LT(blocks, 10000);
  ASSERT_LE(entries + int64_t{blocks} * D::kBlockSize, int64_t(good.size()));
  const uint32_t repeated = static_cast<uint32_t>(bytes.size());
  for (int16_t k = 0; k < blocks; ++k)
    for (int copy = 0; copy < 3; ++copy)
      bytes.insert(bytes.end(), good.begin() + entries + k * D::kBlockSize,
                   good.begin() + entries + (k + 1) * D::kBlockSize);
  // The group table moved behind them, with the empty groups at its end.
  const uint32_t moved = static_cast<uint32_t>(bytes.size());
  bytes.insert(bytes.end(), good.begin() + table, good.begin() + table + int64_t{groups} * D::kGroupSize);
  wr_i16(bytes.data() + moved + D::kGroupBlocks, static_cast<int16_t>(3 * blocks));
  wr_u32(bytes.data() + moved + D::kGroupEntries, repeated);
  constexpr int32_t kEmpty = 20000;
  std::vector<uint8_t> empty(D::kGroupSize, 0);
  wr_i32(empty.data() + D::kGroupFirstBlock, INT32_MIN);
  wr_i32(empty.data() + D::kGroupLastBlock, INT32_MAX);
  for (int32_t g = 0; g < kEmpty; ++g) bytes.insert(bytes.end(), empty.begin(), empty.end());
  wr_i32(bytes.data() + D::kHeaderAt + D::kGroupCount, groups + kEmpty);
  wr_u32(bytes.data() + D::kHeaderAt + D::kGroupTable, moved);
  poi_test::write_bytes(restore.detail, bytes);
  EXPECT_EQ(found(run), whole);
}

// A damaged detail file whose group table names the first group again at its
// end (the same district, range and block entries twice): the scan finds each
// record once, as in the whole file.
TEST_F(ShaTinLetters, ScanOfOverlappingGroupsFindsEachRecordOnce) {
  const ScanOnly restore;
  const std::vector<uint8_t>& good = restore.bytes;
  auto scan = scan_codes;
  std::vector<TmqPoiCode> whole;
  const char* run = small_run(scan, &whole);
  ASSERT_NE(run, nullptr) << "no run finds fewer names than the scan holds";
  namespace D = poi_layout::detail;
  std::vector<uint8_t> bytes = good;
  uint8_t* head = bytes.data() + D::kHeaderAt;
  const int32_t groups = rd_i32(head + D::kGroupCount);
  const uint32_t table = rd_u32(head + D::kGroupTable);
  ASSERT_GT(groups, 0);
  ASSERT_LE(table + int64_t{groups} * D::kGroupSize, int64_t(good.size()));
  const uint32_t moved = static_cast<uint32_t>(bytes.size());
  bytes.insert(bytes.end(), good.begin() + table, good.begin() + table + int64_t{groups} * D::kGroupSize);
  bytes.insert(bytes.end(), good.begin() + table, good.begin() + table + D::kGroupSize);
  head = bytes.data() + D::kHeaderAt;
  wr_i32(head + D::kGroupCount, groups + 1);
  wr_u32(head + D::kGroupTable, moved);
  poi_test::write_bytes(restore.detail, bytes);
  EXPECT_EQ(scan(run), whole);
}

// Keyword search of Chinese names: typed in simplified characters, names in
// traditional ones are found by scanning (names are mapped in the Hong Kong
// and Macau districts) and through the character index (which holds the
// mapped names) alike.
TEST_F(ShaTinLetters, SimplifiedTextFindsTraditionalNames) {
  Engine engine(set_->dir);
  int tried = 0;
  for (const mapc::Poi& poi : set_->model.pois) {
    if (poi.name.size() < 3 || !cjk(poi.name[0]) || !cjk(poi.name[1])) continue;
    std::u16string text = poi.name.substr(0, 2);
    for (char16_t& ch : text)
      if (char16_t m = tmq_util_MapChar2(ch)) ch = m;
    if (text == poi.name.substr(0, 2)) continue;  // already simplified
    for (uint8_t index : {0, 1}) {
      TmqPoiSearchParams p;
      p.district = 850000;
      p.max_results = 1000;
      p.use_char_index = index;
      ASSERT_EQ(tmq_poi_OpenDistrictData(&p), 0);
      const int32_t district = 852000;  // the Hong Kong districts: names mapped
      const int n = tmq_poi_KeywordSearch(text.c_str(), 0, index ? 0 : 1, &district, 0, nullptr);
      bool found = false;
      for (int i = 0; i < n; ++i) {
        TmqPoiResult r;
        ASSERT_EQ(tmq_poi_GetResult(i, &r), 0);
        found = found || std::u16string(r.name) == poi.name.substr(0, 31);
      }
      EXPECT_TRUE(found) << (index ? "index " : "scan ") << tried;
      ASSERT_EQ(tmq_poi_CloseDistrictData(), 0);
    }
    if (++tried == 5) break;
  }
  EXPECT_GE(tried, 2);
}

// Character index search: the typed characters of a name, not necessarily
// adjacent. Expected names are worked out from the extract's POI names: one
// character anywhere in the name, two characters side by side, three or more
// in the name's order; all under the search fold.
bool holds_in_order(const std::u16string& name, const std::u16string& text) {
  size_t k = 0;
  for (char16_t u : name)
    if (k < text.size() && tmq_util_FoldChar(u) == tmq_util_FoldChar(text[k])) ++k;
  return k == text.size();
}

std::set<std::u16string> names_with_chars(const std::vector<mapc::Poi>& pois, const std::u16string& text) {
  std::set<std::u16string> out;
  for (const mapc::Poi& p : pois) {
    if (p.name.empty()) continue;
    const std::u16string name = p.name.substr(0, 63);
    const bool hit =
        text.size() <= 2 ? tmq_util_FoldFind(name.c_str(), text.c_str()) != nullptr : holds_in_order(name, text);
    if (hit) out.insert(name);
  }
  return out;
}

// Opens the character index of the data set the engine has open.
void open_char_index() {
  TmqPoiSearchParams p;
  p.max_results = 1000;
  p.index_kind = 1;
  ASSERT_EQ(tmq_poi_OpenIndex(&p), 0);
}

std::set<std::u16string> char_search(const std::u16string& text, int district_count, const int32_t* districts,
                                     const std::map<std::pair<int, int>, std::u16string>& names, int* count) {
  std::set<std::u16string> out;
  *count = tmq_poi_IndexSearch(text.c_str(), district_count, districts, 0, nullptr);
  EXPECT_GE(*count, 0);
  std::set<uint32_t> codes;
  for (int i = 0; i < *count; ++i) {
    TmqPoiPosting p;
    EXPECT_TRUE(tmq_poi_IndexResult(i, &p));
    EXPECT_TRUE(codes.insert(tmq_poi_PostingCode(p)).second) << "a posting found twice";
    auto it = names.find({p.block, p.record});
    EXPECT_NE(it, names.end());
    if (it != names.end()) out.insert(it->second);
  }
  return out;
}

TEST_F(ShaTinLetters, CharacterIndexFindsTheTypedCharactersOfNames) {
  Engine engine(set_->dir);
  open_char_index();
  const auto names = detail_names(poi_test::read_bytes(set_->file("NAVIPOI1.QVD")));
  std::vector<std::u16string> queries;
  int long_names = 0;
  for (const mapc::Poi& poi : set_->model.pois) {
    const std::u16string& n = poi.name;
    if (n.size() < 6 || !cjk(n[0]) || !cjk(n[2]) || !cjk(n[4])) continue;
    queries.push_back(n.substr(0, 1));
    queries.push_back(n.substr(2, 2));
    queries.push_back({n[0], n[2], n[4]});  // first, third and fifth
    queries.push_back({n[4], n[2], n[0]});  // the same out of order
    queries.push_back({n[1], n[3], n[4], n[5]});
    if (++long_names == 8) break;
  }
  ASSERT_GE(long_names, 3);
  int checked = 0;
  for (const std::u16string& q : queries) {
    const auto want = names_with_chars(set_->model.pois, q);
    int count = 0;
    const auto got = char_search(q, 0, nullptr, names, &count);
    if (want.size() >= 800) {
      EXPECT_EQ(count, 800) << "a result is capped at 800";
      continue;
    }
    EXPECT_EQ(got, want) << "query of " << q.size() << " characters";
    ++checked;
  }
  EXPECT_GE(checked, 3 * long_names);
  // Nothing typed finds nothing; a character no name holds finds nothing.
  int count = -1;
  EXPECT_TRUE(char_search(u"", 0, nullptr, names, &count).empty());
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(char_search(u"\u9FA5\u9FA4\u9FA3", 0, nullptr, names, &count).empty());
  EXPECT_EQ(tmq_poi_CloseIndex(), 0);
}

// The plan takes the characters rarest first, ties in the typed order, with
// the counts of their postings at name positions not below their own.
TEST_F(ShaTinLetters, CharacterPlanIsRarestFirst) {
  Engine engine(set_->dir);
  open_char_index();
  TmqPoiIndexCursor* cursor = &tmq_poi_IndexState()->context->cursors[0];
  auto brute = [&](char16_t ch, int q) {
    int32_t n = 0;
    for (const auto& [at, name] : detail_names(poi_test::read_bytes(set_->file("NAVIPOI1.QVD"))))
      for (size_t i = static_cast<size_t>(q); i < name.size() && i < 127; ++i) n += tmq_util_FoldChar(name[i]) == ch;
    return n;
  };
  std::u16string text;
  for (const mapc::Poi& poi : set_->model.pois)
    if (poi.name.size() >= 4 && cjk(poi.name[0]) && cjk(poi.name[1]) && cjk(poi.name[2])) {
      text = poi.name.substr(0, 3);
      text += poi.name[0];  // the first character again, at position 3
      break;
    }
  ASSERT_EQ(text.size(), 4u);
  // The index keys folded characters; the search folds the text before planning.
  for (char16_t& u : text) u = tmq_util_FoldChar(u);
  TmqPoiPlanEntry plan[kTmqPoiPlanEntries];
  ASSERT_EQ(tmq_poi_PlanCharacters(text.c_str(), cursor, plan, kTmqPoiPlanEntries), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(plan[i].count, brute(static_cast<char16_t>(plan[i].character), plan[i].query_position)) << i;
    EXPECT_EQ(plan[i].character, static_cast<int16_t>(text[static_cast<size_t>(plan[i].query_position)]));
    if (i > 0) {
      EXPECT_LE(plan[i - 1].count, plan[i].count);
      if (plan[i - 1].count == plan[i].count) {
        EXPECT_LT(plan[i - 1].query_position, plan[i].query_position);
      }
    }
  }
  // A capacity below the text keeps the rarest.
  TmqPoiPlanEntry two[2];
  ASSERT_EQ(tmq_poi_PlanCharacters(text.c_str(), cursor, two, 2), 2);
  EXPECT_EQ(two[0].query_position, plan[0].query_position);
  EXPECT_EQ(two[1].query_position, plan[1].query_position);
  EXPECT_EQ(tmq_poi_CloseIndex(), 0);
}

// A district code keeps only the names of that district: every record found
// lies in it, and they are those found without the code that lie in it.
TEST_F(ShaTinLetters, CharacterSearchKeepsToTheDistricts) {
  Engine engine(set_->dir);
  open_char_index();
  const auto names = detail_names(poi_test::read_bytes(set_->file("NAVIPOI1.QVD")));
  std::u16string text;
  for (const mapc::Poi& poi : set_->model.pois)
    if (poi.name.size() >= 5 && cjk(poi.name[0]) && cjk(poi.name[2]) && cjk(poi.name[4])) {
      text = {poi.name[0], poi.name[2], poi.name[4]};
      break;
    }
  ASSERT_FALSE(text.empty());
  for (const std::u16string& q : {text.substr(0, 1), text}) {
    const int n = tmq_poi_IndexSearch(q.c_str(), 0, nullptr, 0, nullptr);
    ASSERT_GT(n, 0);
    std::map<uint32_t, int32_t> district_of;
    for (int i = 0; i < n; ++i) {
      TmqPoiPosting posting;
      ASSERT_TRUE(tmq_poi_IndexResult(i, &posting));
      TmqPoiResult r;
      ASSERT_EQ(tmq_poi_GetPoiByCode(tmq_poi_PostingCode(posting), &r), 0);
      district_of[tmq_poi_PostingCode(posting)] = r.district;
    }
    const int32_t district = district_of.begin()->second;
    std::set<uint32_t> want;
    for (const auto& [code, d] : district_of)
      if (d == district) want.insert(code);
    const int m = tmq_poi_IndexSearch(q.c_str(), 1, &district, 0, nullptr);
    std::set<uint32_t> got;
    for (int i = 0; i < m; ++i) {
      TmqPoiPosting posting;
      ASSERT_TRUE(tmq_poi_IndexResult(i, &posting));
      got.insert(tmq_poi_PostingCode(posting));
    }
    if (n < 800) {
      EXPECT_EQ(got, want) << q.size() << " characters in district " << district;
    }
  }
  EXPECT_EQ(tmq_poi_CloseIndex(), 0);
}

// Many names over a few characters: joins large enough for the refinement and
// the 800 cap. Every name found holds the typed characters in order, none is
// found twice; a query led by a rare character is answered exactly.
TEST_F(ShaTinLetters, CharacterSearchOverCommonCharactersStaysSound) {
  mapc::MapModel model = set_->model;
  const std::u16string alphabet = u"甲乙丙丁";
  const char16_t rare = u'庚';
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const std::vector<mapc::Poi> base = model.pois;
  ASSERT_FALSE(base.empty());
  for (int i = 0; i < 2400; ++i) {
    mapc::Poi p = base[static_cast<size_t>(i) % base.size()];
    p.name.clear();
    for (int k = 0; k < 6; ++k) p.name += alphabet[next() % alphabet.size()];
    if (i % 40 == 0) p.name.insert(p.name.begin() + static_cast<std::ptrdiff_t>(next() % 6), rare);
    p.name_zh.clear();
    p.name_en.clear();
    p.source_id = 900000 + i;
    model.pois.push_back(p);
  }
  const std::string dir = set_->dir + "_common";
  std::filesystem::remove_all(dir);
  mapc::WriteOptions opt;
  opt.poi_initials = poi_test::initials();
  mapc::CompileStats stats;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
  {
    Engine engine(dir);
    open_char_index();
    const auto names = detail_names(poi_test::read_bytes(dir + "/NAVIPOI1.QVD"));
    const std::u16string common[] = {u"甲丙丁", u"乙乙丁甲", u"丁丙乙甲", u"甲乙丙丁乙"};
    for (const std::u16string& q : common) {
      int count = 0;
      const auto got = char_search(q, 0, nullptr, names, &count);
      EXPECT_GT(count, 0) << q.size();
      EXPECT_LE(count, 800);
      for (const auto& n : got) EXPECT_TRUE(holds_in_order(n, q)) << "a name without the typed characters";
    }
    // Led by the rare character the join stays small and the records decide.
    for (const std::u16string& q : {std::u16string{rare, u'甲', u'乙'}, std::u16string{u'丙', rare, u'丁'}}) {
      int count = 0;
      const auto got = char_search(q, 0, nullptr, names, &count);
      EXPECT_EQ(got, names_with_chars(model.pois, q));
    }
    EXPECT_EQ(tmq_poi_CloseIndex(), 0);
  }
  std::filesystem::remove_all(dir);
}

// A code naming a detail file that is not there leaves the loaded file in
// place, and the file is not looked for again while the index stays open;
// the next opening looks anew.
TEST_F(ShaTinLetters, CodesOfAMissingDetailFileKeepTheLoadedOne) {
  const std::string seventh = set_->file("NAVIPOI7.QVD");
  std::filesystem::remove(seventh);
  Engine engine(set_->dir);
  TmqPoiSearchParams p;
  p.max_results = 100;
  ASSERT_EQ(tmq_poi_OpenIndex(&p), 0);
  ASSERT_GT(tmq_poi_IndexSearch("S", 0, nullptr, 0, nullptr), 0);
  const TmqPoiCode code = tmq_poi_GetIndexResultCode(0);
  TmqPoiResult first;
  ASSERT_EQ(tmq_poi_GetPoiByCode(code, &first), 0);
  const TmqPoiWorkArea* wa = tmq_poi_IndexState()->work;
  ASSERT_NE(wa, nullptr);
  TmqFile* const loaded = wa->file;
  const TmqPoiCode in_seventh = (code & 0x00FFFFFFu) | (7u << 24);
  TmqPoiResult r;
  EXPECT_EQ(tmq_poi_GetPoiByCode(in_seventh, &r), kTmqPoiBadArgument);
  EXPECT_EQ(wa->file, loaded);
  EXPECT_EQ(wa->current_file, 1);
  ASSERT_EQ(tmq_poi_GetPoiByCode(code, &r), 0);
  EXPECT_EQ(std::u16string(r.name), std::u16string(first.name));
  std::filesystem::copy_file(set_->file("NAVIPOI1.QVD"), seventh);
  EXPECT_EQ(tmq_poi_GetPoiByCode(in_seventh, &r), kTmqPoiBadArgument);
  EXPECT_EQ(tmq_poi_CloseIndex(), 0);
  ASSERT_EQ(tmq_poi_OpenIndex(&p), 0);
  ASSERT_EQ(tmq_poi_GetPoiByCode(in_seventh, &r), 0);
  EXPECT_EQ(std::u16string(r.name), std::u16string(first.name));
  EXPECT_EQ(tmq_poi_IndexState()->work->current_file, 7);
  EXPECT_EQ(tmq_poi_CloseIndex(), 0);
  std::filesystem::remove(seventh);
}

// Index parts that do not add up: nothing found, never a crash.
TEST_F(ShaTinLetters, DamagedLetterIndexFindsNothingWrong) {
  const std::vector<uint8_t> good = poi_test::read_bytes(set_->file("NAVIIDX1.QVD"));
  ASSERT_GT(good.size(), 1000u);
  const struct {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"cut in the node table", [](std::vector<uint8_t>& b) { b.resize(b.size() * 2 / 3); }},
      {"key table past the end", [](std::vector<uint8_t>& b) { wr_u32(b.data() + 84, 0x7FFFFF00u); }},
      {"nodes pointing anywhere",
       [](std::vector<uint8_t>& b) {
         const uint32_t nodes = rd_u32(b.data() + 92);
         for (size_t i = nodes; i + 20 <= b.size() && i < nodes + 20 * 4000; i += 20) {
           wr_i32(b.data() + i, static_cast<int32_t>(i * 7919));
           wr_i32(b.data() + i + 12, -5);
         }
       }},
      {"huge key table size", [](std::vector<uint8_t>& b) { wr_u32(b.data() + 124, 0xFFFFFFF0u); }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    poi_test::write_bytes(set_->file("NAVIIDX1.QVD"), bytes);
    {
      Engine engine(set_->dir);
      TmqPoiSearchParams p;
      p.max_results = 100;
      const int rc = tmq_poi_OpenIndex(&p);
      EXPECT_TRUE(rc == 0 || rc == kTmqPoiNoData) << c.what;
      for (const char* run : {"", "S", "ST", "SHT", "SHTZ", "ABCDEFGHIJ"}) {
        const int n = tmq_poi_IndexSearch(run, 0, nullptr, 0, nullptr);
        EXPECT_TRUE(n >= 0 || n == kTmqPoiIndexNotOpen) << c.what << " " << run;
      }
    }
  }
  poi_test::write_bytes(set_->file("NAVIIDX1.QVD"), good);
}

}  // namespace
