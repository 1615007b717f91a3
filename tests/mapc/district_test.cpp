// The district file from administrative boundaries: compiled from the Monaco
// and Andorra extracts and opened by the data engine, the district at a point
// equals a brute-force point-in-polygon over the OSM boundaries for a grid of
// points; a source without boundaries gets one district covering it; broken
// boundaries are skipped and counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "dal/aux_db/district_db.h"
#include "dal/aux_db/district_queries.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "mapc/builtin_initials.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/synth_town.h"
#include "support/shared_data.h"
#include "util/polyline.h"

namespace fs = std::filesystem;

namespace {

std::string temp_dir(const std::string& tag) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_district_" + tag + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir.string();
}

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

bool ring_holds(const std::vector<mapc::MapPoint>& r, int32_t x, int32_t y) {
  std::vector<TmqMapPoint> pts;
  for (const mapc::MapPoint& p : r) pts.push_back(TmqMapPoint{p.x, p.y});
  return tmq_geo_PointInPolygon(x, y, static_cast<int32_t>(pts.size()), pts.data()) != 0;
}

bool boundary_holds(const mapc::Boundary& b, int32_t x, int32_t y) {
  for (const mapc::BoundaryPolygon& p : b.polygons) {
    if (!ring_holds(p.outer, x, y)) continue;
    if (std::none_of(p.holes.begin(), p.holes.end(), [&](const auto& h) { return ring_holds(h, x, y); }))
      return true;
  }
  return false;
}

std::u16string record_name(const TmqDistrictInfo& info) {
  std::u16string s;
  for (int i = 0; i < kTmqDistrictTextBytes / 2 && info.text[i] != 0; ++i) s.push_back(info.text[i]);
  return s;
}

class DistrictsFromBoundaries : public ::testing::TestWithParam<const char*> {};

TEST_P(DistrictsFromBoundaries, PointLookupMatchesBruteForceOverTheBoundaries) {
  const std::string rel = GetParam();
  NAVI_REQUIRE_SHARED_DATA(rel);
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  ASSERT_FALSE(model.boundaries.empty());
  const std::string dir = temp_dir(fs::path(rel).stem().stem().string());
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;
  const mapc::DistrictStats& ds = cs.districts;
  EXPECT_TRUE(ds.warning.empty());
  ASSERT_FALSE(ds.code_of.empty());
  // Codes lie outside province 85 (Hong Kong and Macau, left-hand traffic)
  // and every boundary has its own.
  std::set<int32_t> codes;
  for (const auto& [id, code] : ds.code_of) {
    EXPECT_NE(code / 10000, 85) << id;
    EXPECT_TRUE(codes.insert(code).second) << "code " << code << " given twice";
  }

  int32_t minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
  for (const mapc::Boundary& b : model.boundaries)
    for (const auto& p : b.polygons)
      for (const auto& q : p.outer) {
        minx = std::min(minx, q.x), maxx = std::max(maxx, q.x);
        miny = std::min(miny, q.y), maxy = std::max(maxy, q.y);
      }
  {
    Engine engine(dir);
    // Names: the record carries the boundary's name (cut to the record).
    for (const mapc::Boundary& b : model.boundaries) {
      auto it = ds.code_of.find(b.source_id);
      if (it == ds.code_of.end()) continue;
      TmqDistrictInfo info{};
      ASSERT_EQ(tmq_dal_get_district(it->second, &info), 0) << it->second;
      EXPECT_EQ(record_name(info), mapc::cut_utf16(b.name, 31)) << b.source_id;
    }
    // A 61 x 61 grid over the boundaries' box, a little wider on every side.
    const int kSteps = 60;
    const int64_t wx = maxx - minx, wy = maxy - miny;
    std::set<int32_t> seen;
    int inside = 0;
    for (int i = 0; i <= kSteps; ++i)
      for (int j = 0; j <= kSteps; ++j) {
        const int32_t x = static_cast<int32_t>(minx - wx / 20 + (wx * 11 / 10) * i / kSteps + 7);
        const int32_t y = static_cast<int32_t>(miny - wy / 20 + (wy * 11 / 10) * j / kSteps + 3);
        // The deepest written boundary holding the point.
        int32_t want = -1;
        int want_level = 0;
        for (const mapc::Boundary& b : model.boundaries) {
          auto it = ds.code_of.find(b.source_id);
          if (it == ds.code_of.end() || b.admin_level <= want_level || !boundary_holds(b, x, y)) continue;
          want = it->second;
          want_level = b.admin_level;
        }
        int32_t got = -2;
        ASSERT_EQ(tmq_dal_get_district_at_point(x, y, &got), 0);
        EXPECT_EQ(got, want) << rel << " at " << x << "," << y;
        if (want >= 0) ++inside, seen.insert(want);
      }
    EXPECT_GT(inside, 100);
    EXPECT_GE(seen.size(), 2u);
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Extracts, DistrictsFromBoundaries,
                         ::testing::Values("osm/monaco.osm.pbf", "traces/andorra.osm.pbf"));

// A boundary too large for one outline (more points than the engine's outline
// buffer holds, more holes than an outline's sixteen rings) is cut into pieces
// that together answer every point as the whole boundary does.
TEST(DistrictOutlines, LargeBoundaryIsCutIntoPiecesTheEngineReads) {
  mapc::MapModel model = mapc::make_synthetic_town(1);
  mapc::Boundary b;
  b.admin_level = 4;
  b.name = u"大区";
  b.source_id = 1;
  const double cx = 7.42 * 3600000, cy = 43.73 * 3600000, rad = 40000;
  auto circle = [](double x0, double y0, double r, int n) {
    std::vector<mapc::MapPoint> ring;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * 3.14159265358979 * i / n;
      // A wavy edge, so that the cuts meet concave stretches.
      const double rr = r * (1 + 0.1 * std::sin(37 * a));
      ring.push_back({static_cast<int32_t>(x0 + rr * std::cos(a)), static_cast<int32_t>(y0 + rr * std::sin(a))});
    }
    ring.push_back(ring.front());
    return ring;
  };
  mapc::BoundaryPolygon poly;
  poly.outer = circle(cx, cy, rad, 9000);
  for (int k = 0; k < 24; ++k)
    poly.holes.push_back(circle(cx + (k % 6 - 2.5) * 9000, cy + (k / 6 - 1.5) * 9000, 2500, k == 0 ? 3000 : 12));
  b.polygons.push_back(poly);
  model.boundaries.push_back(b);
  const std::string dir = temp_dir("large");
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;
  EXPECT_GT(cs.districts.outlines, 4u);
  {
    Engine engine(dir);
    int inside = 0;
    for (int i = 0; i <= 80; ++i)
      for (int j = 0; j <= 80; ++j) {
        const int32_t x = static_cast<int32_t>(cx - 1.2 * rad + 2.4 * rad * i / 80 + 5);
        const int32_t y = static_cast<int32_t>(cy - 1.2 * rad + 2.4 * rad * j / 80 + 3);
        const int32_t want = boundary_holds(b, x, y) ? 110000 : -1;
        int32_t got = -2;
        ASSERT_EQ(tmq_dal_get_district_at_point(x, y, &got), 0);
        EXPECT_EQ(got, want) << x << "," << y;
        inside += want >= 0;
      }
    EXPECT_GT(inside, 1000);
  }
  fs::remove_all(dir);
}

// A source without boundaries (the synthetic town) gets one district covering
// it, named after its most important place, and a warning.
TEST(DistrictFallback, SourceWithoutBoundariesGetsOneDistrictCoveringIt) {
  const mapc::MapModel model = mapc::make_synthetic_town(1);
  ASSERT_TRUE(model.boundaries.empty());
  ASSERT_FALSE(model.roads.empty());
  const std::string dir = temp_dir("fallback");
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;
  EXPECT_FALSE(cs.districts.warning.empty());
  {
    Engine engine(dir);
    for (const mapc::Road& r : model.roads) {
      int32_t code = -2;
      ASSERT_EQ(tmq_dal_get_district_at_point(r.points.front().x, r.points.front().y, &code), 0);
      EXPECT_EQ(code, 110101);
    }
    const mapc::Place* best = nullptr;
    for (const mapc::Place& p : model.places)
      if (best == nullptr || p.place_class < best->place_class) best = &p;
    TmqDistrictInfo info{};
    ASSERT_EQ(tmq_dal_get_district(110101, &info), 0);
    if (best != nullptr) {
      EXPECT_EQ(record_name(info), mapc::cut_utf16(best->name, 31));
    }
    int32_t province = 0, city = 0;
    tmq_dal_get_district_at_level(110101, 1, &province);
    tmq_dal_get_district_at_level(110101, 2, &city);
    EXPECT_EQ(province, 110000);
    EXPECT_EQ(city, 110100);
  }
  fs::remove_all(dir);
}

// The single district of a source without boundaries lies in the code range
// of the source's country: the one its objects name most often, else the
// region its features' centre lies in.
TEST(DistrictFallback, SingleDistrictTakesTheCodeRangeOfTheSourceCountry) {
  struct Case {
    const char* what;
    double lon, lat;      // centre of the town
    const char* country;  // named by the source's objects, or null
    int32_t district, city, province;
  };
  const Case cases[] = {
      {"in Sha Tin, no country named", 114.19, 22.38, nullptr, 852001, 852000, 850000},
      {"in Sha Tin, named Macau", 114.19, 22.38, "MO", 853001, 853000, 850000},
      {"in Guangzhou, named Hong Kong", 113.25, 23.0833, "HK", 852001, 852000, 850000},
      {"in Guangzhou, named China", 113.25, 23.0833, "CN", 110101, 110100, 110000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mapc::SynthTownLayout layout;
    layout.centre_x = static_cast<int32_t>(std::lround(c.lon * 3600000));
    layout.centre_y = static_cast<int32_t>(std::lround(c.lat * 3600000));
    mapc::MapModel model = mapc::make_synthetic_town(1, layout);
    if (c.country != nullptr) model.countries[c.country] = 3;
    const std::string dir = temp_dir("region");
    mapc::WriteOptions opt;
    mapc::CompileStats cs;
    std::string err;
    ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;
    EXPECT_FALSE(cs.districts.warning.empty());
    {
      Engine engine(dir);
      for (const mapc::Place& p : model.places) {
        int32_t code = -2;
        ASSERT_EQ(tmq_dal_get_district_at_point(p.pos.x, p.pos.y, &code), 0);
        EXPECT_EQ(code, c.district);
      }
      int32_t province = 0, city = 0;
      tmq_dal_get_district_at_level(c.district, 1, &province);
      tmq_dal_get_district_at_level(c.district, 2, &city);
      EXPECT_EQ(province, c.province);
      EXPECT_EQ(city, c.city);
    }
    fs::remove_all(dir);
  }
}

// Boundaries in Hong Kong and Macau get codes under 852000 and 853000 (the
// region's own boundary the city code, its districts the city code + n by OSM
// id), found by the country a boundary names, the named boundary holding it
// or its location; the rest of the source keeps the ordinary numbering.
TEST(DistrictCodes, HongKongAndMacauBoundariesGetTheirRegionCodes) {
  const std::string dir = temp_dir("hkmo");
  fs::create_directories(dir);
  const std::string src = dir + "/hkmo.osm";
  {
    std::ofstream o(src);
    int node = 0, way = 1000;
    std::string body;
    // A closed way around a box, its id returned.
    auto box = [&](double lon0, double lat0, double lon1, double lat1) {
      const double pts[4][2] = {{lon0, lat0}, {lon1, lat0}, {lon1, lat1}, {lon0, lat1}};
      std::string nds;
      const int first = node + 1;
      for (const auto& p : pts) {
        body += "<node id=\"" + std::to_string(++node) + "\" lat=\"" + std::to_string(p[1]) + "\" lon=\"" +
                std::to_string(p[0]) + "\"/>\n";
        nds += "<nd ref=\"" + std::to_string(node) + "\"/>";
      }
      nds += "<nd ref=\"" + std::to_string(first) + "\"/>";
      body += "<way id=\"" + std::to_string(++way) + "\">" + nds + "</way>\n";
      return way;
    };
    auto boundary = [&](int id, int w, int level, const std::string& name, const std::string& tags) {
      body += "<relation id=\"" + std::to_string(id) + "\"><member type=\"way\" ref=\"" + std::to_string(w) +
              "\" role=\"outer\"/><tag k=\"type\" v=\"boundary\"/><tag k=\"boundary\" v=\"administrative\"/>" +
              "<tag k=\"admin_level\" v=\"" + std::to_string(level) + "\"/><tag k=\"name\" v=\"" + name + "\"/>" +
              tags + "</relation>\n";
    };
    boundary(100, box(113.40, 22.00, 114.60, 23.00), 2, "中国", "<tag k=\"ISO3166-1\" v=\"CN\"/>");
    boundary(200, box(113.90, 22.20, 114.40, 22.50), 3, "香港", "<tag k=\"ISO3166-1\" v=\"HK\"/>");
    boundary(301, box(113.92, 22.22, 114.15, 22.48), 6, "西区", "<tag k=\"name:en\" v=\"Western\"/>");
    boundary(300, box(114.15, 22.22, 114.38, 22.48), 6, "东区", "");
    boundary(400, box(113.90, 22.55, 114.40, 22.80), 4, "深圳", "");
    // Outside the SAR boundary, held only by China's: placed by its location.
    boundary(600, box(114.41, 22.20, 114.44, 22.30), 6, "离岛", "");
    boundary(500, box(113.54, 22.19, 113.58, 22.21), 6, "澳门半岛", "<tag k=\"addr:country\" v=\"MO\"/>");
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n" << body << "</osm>\n";
  }
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(src, model, rs, err)) << err;
  ASSERT_EQ(model.boundaries.size(), 7u);
  const std::string out = dir + "/set";
  mapc::WriteOptions opt;
  opt.poi_initials = mapc::builtin_initials();
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, out, opt, cs, err)) << err;
  const std::map<int64_t, int32_t> want_codes = {{100, 110000}, {200, 852000}, {300, 852001},
                                                 {301, 852002}, {400, 110100}, {500, 853000},
                                                 {600, 852003}};
  EXPECT_EQ(cs.districts.code_of, want_codes);
  {
    Engine engine(out);
    struct Probe {
      double lon, lat;
      int32_t code;
    };
    const Probe probes[] = {{114.0, 22.3, 852002}, {114.3, 22.3, 852001}, {113.91, 22.3, 852000},
                            {114.0, 22.65, 110100}, {113.7, 22.1, 110000}, {113.56, 22.2, 853000},
                            {114.425, 22.25, 852003}};
    for (const Probe& p : probes) {
      int32_t code = -2;
      ASSERT_EQ(tmq_dal_get_district_at_point(static_cast<int32_t>(std::lround(p.lon * 3600000)),
                                              static_cast<int32_t>(std::lround(p.lat * 3600000)), &code),
                0);
      EXPECT_EQ(code, p.code) << p.lon << "," << p.lat;
    }
    int32_t province = 0, city = 0;
    tmq_dal_get_district_at_level(852001, 1, &province);
    tmq_dal_get_district_at_level(852001, 2, &city);
    EXPECT_EQ(province, 850000);
    EXPECT_EQ(city, 852000);
    TmqDistrictInfo info{};
    ASSERT_EQ(tmq_dal_get_district(852002, &info), 0);
    EXPECT_EQ(record_name(info), u"西区");
    // Typed letters find a district by the initials of its name and by its
    // English name, run together or word by word.
    struct Letters {
      const char* typed;
      int32_t code;
    };
    for (const Letters& l : {Letters{"XQ", 852002}, Letters{"WESTERN", 852002}, Letters{"DQ", 852001},
                             Letters{"XG", 852000}}) {
      TmqDistrictInfo found[8]{};
      int32_t n = 8;
      tmq_dal_find_districts(kTmqDistrictAll, l.typed, 1, 0, &n, found);
      std::set<int32_t> codes;
      for (int32_t i = 0; i < n; ++i) codes.insert(found[i].code);
      EXPECT_TRUE(codes.count(l.code)) << l.typed;
    }
  }
  fs::remove_all(dir);
}

// A boundary relation with a missing member, one whose ring does not close and
// one with an admin_level out of range are skipped and counted; the good one
// is written with its names in both languages.
TEST(DistrictFaults, BrokenBoundariesAreSkippedAndCounted) {
  const std::string dir = temp_dir("faults");
  fs::create_directories(dir);
  const std::string src = dir + "/bad.osm";
  {
    std::ofstream o(src);
    o << R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="43.70" lon="7.40"/><node id="2" lat="43.70" lon="7.44"/>
  <node id="3" lat="43.74" lon="7.44"/><node id="4" lat="43.74" lon="7.40"/>
  <node id="5" lat="43.71" lon="7.41"/><node id="6" lat="43.71" lon="7.42"/><node id="7" lat="43.72" lon="7.42"/>
  <way id="10"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/></way>
  <way id="11"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="5"/>
    <tag k="boundary" v="administrative"/><tag k="admin_level" v="99"/></way>
  <way id="12"><nd ref="5"/><nd ref="6"/><nd ref="7"/></way>
  <way id="13"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/></way>
  <relation id="100"><member type="way" ref="10" role="outer"/>
    <tag k="type" v="boundary"/><tag k="boundary" v="administrative"/><tag k="admin_level" v="2"/>
    <tag k="name" v="Testland"/><tag k="name:zh" v="测试国"/><tag k="name:en" v="Testland"/></relation>
  <relation id="101"><member type="way" ref="99" role="outer"/>
    <tag k="type" v="boundary"/><tag k="boundary" v="administrative"/><tag k="admin_level" v="8"/></relation>
  <relation id="102"><member type="way" ref="12" role="outer"/>
    <tag k="type" v="boundary"/><tag k="boundary" v="administrative"/><tag k="admin_level" v="4"/></relation>
</osm>
)";
  }
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(src, model, rs, err)) << err;
  EXPECT_EQ(rs.boundaries_incomplete, 1u);
  EXPECT_EQ(rs.boundaries_bad_level, 1u);
  EXPECT_EQ(rs.boundaries_not_assembled, 1u);
  ASSERT_EQ(model.boundaries.size(), 1u);
  const std::string out = dir + "/set";
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, out, opt, cs, err)) << err;
  {
    Engine engine(out);
    int32_t code = -2;
    ASSERT_EQ(tmq_dal_get_district_at_point(7 * 3600000 + 42 * 36000, 43 * 3600000 + 72 * 36000, &code), 0);
    EXPECT_EQ(code, 110000);
    TmqDistrictInfo info{};
    ASSERT_EQ(tmq_dal_get_district(110000, &info), 0);
    EXPECT_EQ(record_name(info), u"测试国");
    ASSERT_NE(info.display, nullptr);
    EXPECT_EQ(std::u16string(info.display, static_cast<size_t>(info.display_length / 2)), u"测试国 Testland");
  }
  fs::remove_all(dir);
}

}  // namespace
