// Road and crossing search over the crossing files of a compiled Sha Tin set:
// the roads the extract names are found by their names, each lists the roads
// that share a point with it at one of those points, a second name narrows
// the list, the engine's state rules hold, and damaged files give statuses.
#include "poi/crossing_data.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "mapc/crossing_writer.h"
#include "poi/district_data.h"
#include "poi/keyword_search.h"
#include "poi/module/poi_module.h"
#include "poi/poi_test_util.h"

namespace {

using poi_test::CompiledExtract;
using poi_test::Engine;

const char* kShatin = "osm/shatin.osm.bz2";

// From the model on its own: the points each pair of named car roads share.
using PointSet = std::set<std::pair<int32_t, int32_t>>;
std::map<std::pair<std::u16string, std::u16string>, PointSet> shared_points(const mapc::MapModel& m) {
  std::map<std::pair<int32_t, int32_t>, std::set<std::u16string>> at;
  for (const mapc::Road& r : m.roads)
    if (!r.name.empty() && r.vehicles != mapc::kVehiclesNone)
      for (const mapc::MapPoint& p : r.points) at[{p.x, p.y}].insert(r.name.substr(0, 63));
  std::map<std::pair<std::u16string, std::u16string>, PointSet> out;
  for (const auto& [p, names] : at)
    for (const auto& a : names)
      for (const auto& b : names)
        if (a != b) out[{a, b}].insert(p);
  return out;
}

TmqPoiSearchParams params_for(int32_t max) {
  TmqPoiSearchParams p;
  p.district = -1;
  p.max_results = max;
  p.matcher = kTmqPoiMatchVariants;
  return p;
}

std::string crossing_file(const CompiledExtract& set) {
  for (const auto& e : std::filesystem::directory_iterator(set.dir))
    if (mapc::is_crossing_file_name(e.path().filename().string())) return e.path().string();
  return {};
}

class ShatinCrossings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!navi_test::shared_data_present(kShatin)) return;
    set_ = new CompiledExtract(kShatin, true);
    pairs_ = new std::map<std::pair<std::u16string, std::u16string>, PointSet>(shared_points(set_->model));
  }
  static void TearDownTestSuite() {
    delete set_;
    delete pairs_;
    set_ = nullptr;
    pairs_ = nullptr;
  }
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA(kShatin);
    ASSERT_TRUE(set_->ok);
    engine_ = std::make_unique<Engine>(set_->dir);
  }
  void TearDown() override { engine_.reset(); }
  // The open crossing data's province: the first crossing file's.
  static int32_t province() {
    const std::string f = std::filesystem::path(crossing_file(*set_)).filename().string();
    return f.empty() ? 0 : std::stoi(f.substr(5, 2)) * 10000;
  }
  // The found road of exactly this name.
  static int find_road(int count, const std::u16string& name) {
    for (int i = 0; i < count; ++i) {
      TmqPoiResult r;
      EXPECT_EQ(tmq_poi_GetRoadResult(i, &r), 0);
      if (std::u16string(r.name) == name.substr(0, 31)) return i;
    }
    return -1;
  }
  static CompiledExtract* set_;
  static std::map<std::pair<std::u16string, std::u16string>, PointSet>* pairs_;
  std::unique_ptr<Engine> engine_;
};
CompiledExtract* ShatinCrossings::set_ = nullptr;
std::map<std::pair<std::u16string, std::u16string>, PointSet>* ShatinCrossings::pairs_ = nullptr;

TEST_F(ShatinCrossings, EveryCrossingOfTheExtractIsListedAtAPointTheRoadsShare) {
  ASSERT_FALSE(crossing_file(*set_).empty());
  ASSERT_FALSE(pairs_->empty());
  TmqPoiSearchParams p = params_for(200);
  p.district = province();
  ASSERT_EQ(tmq_poi_OpenCrossingData(&p), 0);
  // Roads whose name is short enough to type, each with every road it crosses.
  std::map<std::u16string, std::set<std::u16string>> crossing;
  for (const auto& [names, points] : *pairs_)
    if (names.first.size() <= 30 && names.second.size() <= 31) crossing[names.first].insert(names.second);
  ASSERT_GT(crossing.size(), 20u);
  int checked = 0;
  for (const auto& [road, others] : crossing) {
    const int n = tmq_poi_RoadNameSearch(road.c_str(), 0, 0, nullptr);
    ASSERT_GT(n, 0) << "road not found";
    const int i = find_road(n, road);
    ASSERT_GE(i, 0);
    // A road of this name in more than one district lists its crossings in each.
    std::set<std::u16string> listed;
    for (int k = 0; k < n; ++k) {
      TmqPoiResult r;
      ASSERT_EQ(tmq_poi_GetRoadResult(k, &r), 0);
      EXPECT_EQ(r.class_code, 0xFFFFFFFFu);
      EXPECT_EQ(r.kind & 0xF, 2u);
      if (std::u16string(r.name) != road.substr(0, 31)) continue;
      const int c = tmq_poi_ListCrossings(k, nullptr, 0);
      ASSERT_GE(c, 0);
      for (int j = 0; j < c; ++j) {
        TmqPoiResult x;
        ASSERT_EQ(tmq_poi_GetCrossingResult(j, &x), 0);
        EXPECT_EQ(x.class_code, 0xFFFFFFFFu);
        EXPECT_EQ(x.district, -1);
        EXPECT_EQ(static_cast<int32_t>(x.kind), -13);
        const std::u16string other(x.name);
        listed.insert(other);
        // The crossing lies at a point both roads pass through.
        bool at_shared = false;
        for (const auto& [names, points] : *pairs_)
          if (names.first == road && names.second.substr(0, 31) == other && points.count({x.x, x.y})) at_shared = true;
        EXPECT_TRUE(at_shared) << "crossing not at a shared point";
      }
    }
    for (const auto& o : others) EXPECT_TRUE(listed.count(o.substr(0, 31))) << "a crossing road is missing";
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(crossing.size()));
}

TEST_F(ShatinCrossings, LatinLettersAndASecondNameNarrowTheLists) {
  TmqPoiSearchParams p = params_for(200);
  p.district = province();
  ASSERT_EQ(tmq_poi_OpenCrossingData(&p), 0);
  // Typed as the driver's letters run together, upper case (8-bit text).
  struct Case {
    const char* typed;
    std::u16string road, other;
  };
  const Case cases[] = {
      {"YUENWO", u"源禾路 Yuen Wo Road", u"火炭路 Fo Tan Road"},
      {"FOTANROAD", u"火炭路 Fo Tan Road", u"源禾路 Yuen Wo Road"},
      {"FO TAN R", u"火炭路 Fo Tan Road", u"源禾路 Yuen Wo Road"},
  };
  for (const Case& c : cases) {
    if (!pairs_->count({c.road, c.other})) GTEST_SKIP() << "the extract no longer has this crossing";
    const int n = tmq_poi_RoadNameSearch(c.typed, 1, 0, nullptr);
    ASSERT_GT(n, 0) << c.typed;
    const int i = find_road(n, c.road);
    ASSERT_GE(i, 0) << c.typed;
    const int all = tmq_poi_ListCrossings(i, nullptr, 0);
    ASSERT_GT(all, 0);
    // The second name narrows the list of the same road, 16-bit and 8-bit.
    const std::u16string part = c.other.substr(c.other.size() - 7, 4);
    const int some = tmq_poi_ListCrossings(i, part.c_str(), 0);
    ASSERT_GE(some, 1);
    EXPECT_LE(some, all);
    bool found = false;
    for (int j = 0; j < some; ++j) {
      TmqPoiResult x;
      ASSERT_EQ(tmq_poi_GetCrossingResult(j, &x), 0);
      EXPECT_NE(std::u16string(x.name).find(part), std::u16string::npos);
      found = found || std::u16string(x.name) == c.other;
    }
    EXPECT_TRUE(found);
    EXPECT_GE(tmq_poi_ListCrossings(i, "ZZZZQQ", 1), 0);
    EXPECT_EQ(tmq_poi_ListCrossings(i, "ZZZZQQ", 1), 0);
    // A typed text extends: the earlier list is filtered, the road stays.
    const int longer = tmq_poi_RoadNameSearch((std::string(c.typed) + "R").c_str(), 1, 0, nullptr);
    EXPECT_LE(longer, n);
  }
}

TEST_F(ShatinCrossings, StateRulesOfTheEngine) {
  TmqPoiResult r;
  EXPECT_EQ(tmq_poi_RoadNameSearch(u"Road", 0, 0, nullptr), kTmqPoiKeywordNoData);
  EXPECT_EQ(tmq_poi_ListCrossings(0, nullptr, 0), -1);
  EXPECT_EQ(tmq_poi_GetRoadResult(0, &r), kTmqPoiNoData);
  EXPECT_EQ(tmq_poi_GetCrossingResult(0, &r), kTmqPoiNoData);
  TmqPoiSearchParams p = params_for(0);
  p.district = province();
  EXPECT_EQ(tmq_poi_OpenCrossingData(&p), kTmqPoiBadArgument);
  p.district = 990000;  // a province with no file
  p.max_results = 10;
  EXPECT_EQ(tmq_poi_OpenCrossingData(&p), kTmqPoiNoData);
  p.district = province();
  ASSERT_EQ(tmq_poi_OpenCrossingData(&p), 0);
  EXPECT_EQ(tmq_poi_OpenCrossingData(&p), kTmqPoiWrongState);
  EXPECT_EQ(tmq_poi_OpenDistrictData(&p), kTmqPoiWrongState);
  const int32_t many[129] = {};
  EXPECT_EQ(tmq_poi_RoadNameSearch(u"Road", 0, 129, many), kTmqPoiKeywordBadArgument);
  EXPECT_EQ(tmq_poi_RoadNameSearch(u"0123456789012345678901234567890", 0, 0, nullptr), kTmqPoiKeywordBadArgument);
  // A full array of ten stops the search; the roads are handed out, no more.
  const int n = tmq_poi_RoadNameSearch(u"Road", 0, 0, nullptr);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(tmq_poi_GetRoadResult(10, &r), kTmqPoiBadArgument);
  EXPECT_EQ(tmq_poi_GetRoadResult(-1, &r), kTmqPoiBadArgument);
  EXPECT_EQ(tmq_poi_ListCrossings(10, nullptr, 0), -2);
  EXPECT_EQ(tmq_poi_GetCrossingResult(0, &r), kTmqPoiBadArgument);
  // The keyword search refuses the crossing data, and closing frees the slot.
  EXPECT_EQ(tmq_poi_KeywordSearch(u"Road", 0, 0, nullptr, 0, nullptr), kTmqPoiKeywordNotOpen);
  EXPECT_EQ(tmq_poi_CloseDistrictData(), 0);
  EXPECT_EQ(tmq_poi_RoadNameSearch(u"Road", 0, 0, nullptr), kTmqPoiKeywordNoData);
  ASSERT_EQ(tmq_poi_OpenCrossingData(&p), 0);
}

TEST_F(ShatinCrossings, DamagedFilesGiveStatusesNotCrashes) {
  const std::string path = crossing_file(*set_);
  ASSERT_FALSE(path.empty());
  const std::vector<uint8_t> good = poi_test::read_bytes(path);
  // Opened by its county name, the file is not checked against the map header.
  const int32_t county = province() + 1;
  char county_name[32];
  std::snprintf(county_name, sizeof county_name, "RDCRS%06d.QVD", county);
  const std::string county_path = set_->dir + "/" + county_name;
  std::filesystem::rename(path, path + ".away");
  struct Damage {
    const char* what;
    size_t at;  // where the bytes are overwritten (or the file cut, for cut > 0)
    uint32_t value;
    size_t cut;
  };
  const Damage damages[] = {
      {"short header", 0, 0, 60},
      {"cut in the tables", 0, 0, 140},
      {"cut in the blocks", 0, 0, good.size() / 2},
      {"huge district count", 72, 0x7FFFFFFF, 0},
      {"negative block count", 80, 0xFFFFFFFF, 0},
      {"huge buffers", 84, 0x7FFFFFFF, 0},
      {"tiny buffers", 84, 4, 0},
      {"tiny list area", 92, 8, 0},
      {"district table outside", 68, 0x7FFFFF00, 0},
      {"block table outside", 76, 0x7FFFFF00, 0},
      {"first block entry's name part outside", 0, 0, 0},
      {"first road block's first number 0", 0, 0, 0},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bytes = good;
    if (d.cut > 0) bytes.resize(std::min(d.cut, bytes.size()));
    if (d.cut == 0 && d.at > 0) wr_u32(bytes.data() + d.at, d.value);
    const uint32_t blocks = rd_u32(good.data() + 76), districts = rd_u32(good.data() + 68);
    if (std::string(d.what).find("name part outside") != std::string::npos) wr_u32(bytes.data() + blocks + 4, 0x7FFFFFF0);
    if (std::string(d.what).find("number 0") != std::string::npos) wr_u32(bytes.data() + districts + 8, 0);
    poi_test::write_bytes(county_path, bytes);
    TmqPoiSearchParams p = params_for(50);
    p.district = county;
    const int open = tmq_poi_OpenCrossingData(&p);
    if (open == 0) {
      for (const char16_t* text : {u"Road", u"", u"Street"}) {
        const int n = tmq_poi_RoadNameSearch(text, 0, 0, nullptr);
        EXPECT_GE(n, -1) << d.what;
        for (int i = 0; i < n; ++i) {
          TmqPoiResult r;
          EXPECT_EQ(tmq_poi_GetRoadResult(i, &r), 0) << d.what;
          const int c = tmq_poi_ListCrossings(i, nullptr, 0);
          EXPECT_TRUE(c >= 0 || c == -5) << d.what;
          for (int j = 0; j < c; ++j) tmq_poi_GetCrossingResult(j, &r);
        }
      }
    } else {
      EXPECT_TRUE(open == kTmqPoiNoData || open == kTmqPoiNoMemory) << d.what << " " << open;
    }
    tmq_poi_CloseDistrictData();
  }
  std::filesystem::remove(county_path);
  std::filesystem::rename(path + ".away", path);
}

// The POI module's mode-8 slots over the same files: roads into list 1 from
// its start, the crossings of the chosen road into its last entries, each
// handed out through the fetch slot, and back to the roads.
TEST_F(ShatinCrossings, TheModuleListsRoadsThenTheCrossingsOfTheChosenOne) {
  engine_.reset();
  tmq_hc_ResetContextForTests();
  TmqHostServices hs{};
  hs.alloc = std::malloc;
  hs.free = std::free;
  TmqContext* ctx = tmq_hc_GetContext();
  ASSERT_EQ(tmq_hc_InitCore(ctx, 0, &hs), 0);
  auto state = std::make_unique<TmqHcState>();
  ctx->core->state = state.get();
  engine_ = std::make_unique<Engine>(set_->dir);
  ASSERT_EQ(tmq_poi_Init(), 0);
  const std::u16string road = u"源禾路 Yuen Wo Road", other = u"火炭路 Fo Tan Road";
  if (!pairs_->count({road, other})) GTEST_SKIP() << "the extract no longer has this crossing";
  const int32_t district = province();
  const int32_t roads = tmq_poi_SearchRoads(u"Yuen Wo", 0, district);
  ASSERT_GE(roads, 1);
  int32_t chosen = -1;
  for (int32_t i = 0; i < roads; ++i) {
    TmqPoiResult r;
    ASSERT_EQ(tmq_poi_FetchResult(i, &r, nullptr), 0);
    if (std::u16string(r.name) == road.substr(0, 31)) chosen = i;
  }
  ASSERT_GE(chosen, 0);
  const int32_t crossings = tmq_poi_SearchCrossings(chosen, u"Fo Tan", 0);
  ASSERT_GE(crossings, 1);
  bool found = false;
  for (int32_t i = 0; i < crossings; ++i) {
    TmqPoiResult x;
    TmqPoiResultDetail d;
    ASSERT_EQ(tmq_poi_FetchResult(i, &x, &d), 0);
    EXPECT_EQ(static_cast<int32_t>(x.kind), -13);
    // The detail names the chosen road beside the crossing one.
    EXPECT_EQ(std::u16string(d.second_name), road.substr(0, 31));
    if (std::u16string(x.name) == other) {
      found = true;
      EXPECT_TRUE(pairs_->at({road, other}).count({x.x, x.y}));
    }
  }
  EXPECT_TRUE(found);
  TmqPoiResult beyond;
  EXPECT_NE(tmq_poi_FetchResult(crossings, &beyond, nullptr), 0);
  // Back to the roads: the first road is in place again.
  EXPECT_EQ(tmq_poi_LeaveCrossings(), roads);
  TmqPoiResult first;
  ASSERT_EQ(tmq_poi_FetchResult(chosen, &first, nullptr), 0);
  EXPECT_EQ(std::u16string(first.name), road.substr(0, 31));
  // A district without a crossing file finds no road.
  EXPECT_EQ(tmq_poi_SearchRoads(u"Yuen Wo", 0, 10000), 0);
  tmq_poi_Release();
  engine_.reset();
  ctx->core->state = nullptr;
  tmq_hc_ReleaseCore(ctx);
  tmq_hc_ResetContextForTests();
}

}  // namespace
