// Extra-POI tables: the named extra POIs of a source (parks, gardens, sports
// grounds), read back through the engine's
// extra-POI search with their names, positions, categories and districts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dal/aux_db/district_db.h"
#include "dal/aux_db/district_queries.h"
#include "dal/aux_db/extra_poi.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/osm_tags.h"
#include "support/shared_data.h"
#include "util/textconv.h"

namespace fs = std::filesystem;

namespace {

struct Engine {
  std::unique_ptr<uint64_t[]> mem;
  explicit Engine(const std::string& root) {
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + (16 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
  }
  ~Engine() {
    tmq_dal_district_close();
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

// An open search over the set's tables, as the POI module opens it.
struct Search {
  std::vector<uint64_t> buffer;
  TmqExtraPoiSearch* s = nullptr;
  explicit Search(const std::string& dir) {
    TmqExtraPoiTableDesc desc{};
    std::snprintf(desc.folder, sizeof desc.folder, "%s", dir.c_str());
    std::snprintf(desc.name, sizeof desc.name, "%s", mapc::kExtraPoiTable);
    desc.flags = 7;
    desc.read_only = 1;
    desc.capacity = 20000;
    const int32_t size = tmq_dal_extra_poi_work_size(&desc);
    EXPECT_GT(size, 0);
    if (size <= 0) return;
    buffer.resize(static_cast<size_t>(size) / 8 + 1);
    EXPECT_EQ(tmq_dal_extra_poi_open(&desc, buffer.data(), size), 0);
    s = reinterpret_cast<TmqExtraPoiSearch*>(buffer.data());
  }
  ~Search() {
    if (s) tmq_dal_close_extra_poi(s);
  }
};

std::u16string from_gbk(const char* s) {
  std::vector<char16_t> w(512);
  tmq_port_GbkToWcs(s, w.data(), static_cast<int32_t>(w.size()));
  return std::u16string(w.data());
}
// A name as it comes back through the 8-bit text: characters without a GBK
// code become '?'.
std::u16string through_gbk(const std::u16string& s) {
  std::vector<char> g(s.size() * 2 + 1);
  tmq_port_WcsToGbk(s.c_str(), g.data(), static_cast<int32_t>(g.size()));
  return from_gbk(g.data());
}

using Row = std::tuple<int32_t, int32_t, int32_t, int32_t, std::u16string>;  // x, y, category, district, name

// Every named POI comes back once, category by category (an empty query
// with the category as the id filter), with the district the engine's own
// district lookup gives at its position.
void expect_pois_come_back(const mapc::MapModel& model, const std::string& dir, size_t written) {
  Engine engine(dir);
  std::map<int32_t, std::multiset<Row>> want;
  size_t named = 0;
  for (const mapc::Poi& p : model.extra_pois) {
    if (p.name.empty()) continue;
    int32_t district = -1;
    ASSERT_EQ(tmq_dal_get_district_at_point(p.pos.x, p.pos.y, &district), 0);
    if (district <= 0) district = mapc::kRootDistrictCode;
    want[p.poi_class].insert({p.pos.x, p.pos.y, p.poi_class, district, through_gbk(p.name)});
    ++named;
  }
  EXPECT_EQ(named, written);
  Search search(dir);
  ASSERT_NE(search.s, nullptr);
  EXPECT_EQ(tmq_dal_extra_poi_search_text(search.s, u"", 0, nullptr, 0, nullptr),
            static_cast<int32_t>(std::min<size_t>(written, kTmqExtraPoiMaxResults)));
  for (const auto& [category, rows] : want) {
    SCOPED_TRACE("category " + std::to_string(category));
    ASSERT_LE(rows.size(), static_cast<size_t>(kTmqExtraPoiMaxResults));
    const int32_t n = tmq_dal_extra_poi_search_text(search.s, u"", 0, nullptr, 1, &category);
    ASSERT_EQ(n, static_cast<int32_t>(rows.size()));
    std::multiset<Row> got;
    for (int32_t i = 0; i < n; ++i) {
      int32_t x = 0, y = 0, cat = 0, district = 0;
      const char* name = nullptr;
      const char *text6 = nullptr, *text5 = nullptr;
      ASSERT_EQ(tmq_dal_extra_poi_get_result(search.s, i, &x, &y, &name, nullptr), 0);
      ASSERT_NE(name, nullptr);
      const std::u16string n16 = from_gbk(name);
      ASSERT_EQ(tmq_dal_extra_poi_get_names(search.s, i, &cat, &district, &text6, &text5), 0);
      ASSERT_NE(text5, nullptr);
      EXPECT_EQ(std::string(text5), mapc::extra_poi_class_info(cat)->label);
      if (text6 != nullptr) {
        TmqDistrictInfo info{};
        ASSERT_EQ(tmq_dal_get_district(district, &info), 0);
      }
      got.insert({x, y, cat, district, n16});
    }
    EXPECT_EQ(got, rows);
  }
  // A UTF-16 search by a whole name finds that POI as an exact match.
  const auto& [category, rows] = *want.begin();
  const Row& first = *rows.begin();
  const std::u16string query = mapc::cut_utf16(std::get<4>(first), 20);
  const int32_t n = tmq_dal_extra_poi_search_text(search.s, query.c_str(), 0, nullptr, 1, &category);
  ASSERT_GE(n, 1);
  bool found = false;
  for (int32_t i = 0; i < n; ++i) {
    int32_t x = 0, y = 0, score = 0;
    const char* name = nullptr;
    ASSERT_EQ(tmq_dal_extra_poi_get_result(search.s, i, &x, &y, &name, &score), 0);
    found = found || (x == std::get<0>(first) && y == std::get<1>(first) && score < 256 * 64);
  }
  EXPECT_TRUE(found);
}

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

void expect_extract(const std::string& rel, const std::string& tag) {
  if (!navi_test::shared_data_present(rel)) GTEST_SKIP() << rel << " is absent";
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  const fs::path dir = fresh_dir(tag);
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir.string(), opt, cs, err)) << err;
  // Both extracts name a score of parks, gardens and sports grounds, none of
  // them a POI of the map's classes.
  EXPECT_GE(cs.extra_pois.written, 15u);
  for (const mapc::Poi& p : model.extra_pois) {
    EXPECT_TRUE(p.poi_class == 2201 || p.poi_class == 2202) << p.poi_class;
    for (const mapc::Poi& q : model.pois) EXPECT_FALSE(q.source_id == p.source_id && q.name == p.name);
  }
  EXPECT_EQ(cs.extra_pois.written + cs.extra_pois.unnamed + cs.extra_pois.outside, model.extra_pois.size());
  std::printf("%s: %zu extra POIs, %zu unnamed left out, %zu outside every district\n", rel.c_str(),
              cs.extra_pois.written, cs.extra_pois.unnamed, cs.extra_pois.without_district);
  expect_pois_come_back(model, dir.string(), cs.extra_pois.written);
  fs::remove_all(dir);
}

TEST(ExtraPois, MonacoReadsBackThroughTheSearch) { expect_extract("osm/monaco.osm.pbf", "mapc_xpoi_monaco"); }

TEST(ExtraPois, ShaTinReadsBackThroughTheSearch) { expect_extract("osm/shatin.osm.bz2", "mapc_xpoi_shatin"); }

// A source without named extra POIs has no extra-POI tables (the named POIs
// of the map's classes are not among them), and a recompile removes those of
// an earlier set.
TEST(ExtraPois, NoNamedPoisNoTables) {
  const fs::path dir = fresh_dir("mapc_xpoi_none");
  mapc::MapModel model;
  model.version = "XPOI";
  mapc::Road r;
  r.points = {{407736000, 83052000}, {407740000, 83052000}};
  r.road_class = mapc::kRcMinor;
  r.display_class = 20;
  model.roads.push_back(r);
  mapc::Poi p;
  p.pos = {407737000, 83052500};
  p.poi_class = 1101;
  p.name = u"饭店 Diner";
  model.pois.push_back(p);
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(model, dir.string(), opt, cs, err)) << err;
  for (const char* name : mapc::kExtraPoiFileNames) EXPECT_FALSE(fs::exists(dir / name)) << name;
  p.poi_class = 2201;
  p.name = u"小公园 Small Park";
  model.extra_pois.push_back(p);
  ASSERT_TRUE(mapc::compile_model(model, dir.string(), opt, cs, err)) << err;
  for (const char* name : mapc::kExtraPoiFileNames) EXPECT_TRUE(fs::exists(dir / name)) << name;
  expect_pois_come_back(model, dir.string(), 1);
  model.extra_pois[0].name.clear();
  ASSERT_TRUE(mapc::compile_model(model, dir.string(), opt, cs, err)) << err;
  for (const char* name : mapc::kExtraPoiFileNames) EXPECT_FALSE(fs::exists(dir / name)) << name;
  fs::remove_all(dir);
}

}  // namespace
