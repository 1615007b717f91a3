// Real OpenStreetMap data: the Monaco and Sha Tin extracts compile into data
// sets whose roads, names and POIs come back where the source has them; bad
// input is refused with a clear message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "mapc/dataset_checker.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

struct Compiled {
  mapc::MapModel model;
  checker::DataSet ds;
};

void compile(const std::string& rel, Compiled& c) {
  const std::string dir = (fs::temp_directory_path() / ("mapc_osm_" + std::to_string(::getpid()))).string();
  fs::remove_all(dir);
  std::string err;
  mapc::OsmReadStats st;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), c.model, st, err)) << err;
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(c.model, dir, opt, cs, err)) << err;
  ASSERT_TRUE(checker::check_dataset(dir, c.ds, err)) << err;
  fs::remove_all(dir);
}

// Every road of the model is found at level 2 under its name, each of its
// points within 16 map units of a decoded point of a record of that name: the
// level-2 steps resolve 6.9 units, but the last step before a cell's far edge
// is about 30 units wide (the steps are truncated), so half of that is the
// worst rounding.
void expect_roads_come_back(const Compiled& c) {
  std::map<std::u16string, std::vector<const checker::RoadRec*>> by_name;
  for (const auto& r : c.ds.roads)
    if (r.level == 2) by_name[r.name].push_back(&r);
  std::size_t checked = 0;
  for (const mapc::Road& road : c.model.roads) {
    auto it = by_name.find(road.name);
    ASSERT_NE(it, by_name.end()) << "road " << road.source_id << " " << mapc::utf16_to_utf8(road.name);
    for (const auto& p : road.points) {
      bool found = false;
      for (const auto* rec : it->second) {
        for (const auto& q : rec->pts)
          if (std::llabs(q.x - p.x) <= 16 && std::llabs(q.y - p.y) <= 16) {
            found = true;
            break;
          }
        if (found) break;
      }
      ASSERT_TRUE(found) << "road " << road.source_id << " point " << p.x << "," << p.y;
    }
    ++checked;
  }
  EXPECT_EQ(checked, c.model.roads.size());
}

const checker::RoadRec* find_road(const Compiled& c, const std::u16string& name) {
  for (const auto& r : c.ds.roads)
    if (r.level == 2 && r.name == name) return &r;
  return nullptr;
}

}  // namespace

TEST(OsmCompile, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  Compiled c;
  compile("osm/monaco.osm.pbf", c);
  if (HasFatalFailure()) return;
  EXPECT_GT(c.model.roads.size(), 1000u);
  expect_roads_come_back(c);
  EXPECT_EQ(c.ds.pois.size(), c.model.pois.size());
  // A known street in Monaco (about 7.42 E, 43.74 N).
  const checker::RoadRec* r = find_road(c, u"Boulevard Princesse Charlotte");
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(r->pts[0].x / 3600000.0, 7.42, 0.02);
  EXPECT_NEAR(r->pts[0].y / 3600000.0, 43.74, 0.02);
  // A known museum as a POI of the museum class.
  EXPECT_TRUE(std::any_of(c.ds.pois.begin(), c.ds.pois.end(), [](const checker::PoiRec& p) {
    return p.poi_class == 2001 && p.name.find(u"Océanographique") != std::u16string::npos;
  }));
}

TEST(OsmCompile, ShaTinBilingual) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  Compiled c;
  compile("osm/shatin.osm.bz2", c);
  if (HasFatalFailure()) return;
  expect_roads_come_back(c);
  EXPECT_EQ(c.ds.pois.size(), c.model.pois.size());
  const checker::RoadRec* street = find_road(c, u"沙田正街 Sha Tin Centre Street");
  ASSERT_NE(street, nullptr);
  EXPECT_EQ(street->group_class, 18);  // tertiary
  EXPECT_NEAR(street->pts[0].x / 3600000.0, 114.19, 0.02);
  EXPECT_NEAR(street->pts[0].y / 3600000.0, 22.38, 0.02);
  // The expressway carries its road number and is kept on the coarse levels.
  const checker::RoadRec* tai_po = find_road(c, u"大埔公路－沙田段 Tai Po Road – Sha Tin");
  ASSERT_NE(tai_po, nullptr);
  EXPECT_EQ(tai_po->attr, u"RouteNo=[9]");
  EXPECT_TRUE(std::any_of(c.ds.roads.begin(), c.ds.roads.end(), [](const checker::RoadRec& r) {
    return r.level == 7 && r.group_class == 10;
  }));
  EXPECT_TRUE(std::any_of(c.ds.pois.begin(), c.ds.pois.end(), [](const checker::PoiRec& p) {
    return p.poi_class == 1905 && p.name == u"沙田公共圖書館 Sha Tin Public Library";
  }));
  EXPECT_TRUE(std::any_of(c.ds.places.begin(), c.ds.places.end(),
                          [](const checker::PlaceRec& p) { return p.name == u"沙田 Sha Tin"; }));
}

TEST(OsmCompile, MalformedInputIsRefused) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_bad_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"garbage.osm", "<osm version=\"0.6\"><node id=\"1\" lat=\"x\" "},
      {"empty.osm.pbf", ""},
      {"noise.osm.pbf", std::string(4096, '\x7f')},
      {"notxml.osm", "this is not xml at all"},
      {"bad.osm.bz2", "BZh9 broken"},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    mapc::MapModel m;
    mapc::OsmReadStats st;
    std::string err;
    EXPECT_FALSE(mapc::read_osm(path, m, st, err)) << c.name;
    EXPECT_NE(err.find(path), std::string::npos) << err;
  }
  if (navi_test::shared_data_present("osm/monaco.osm.pbf")) {
    // A truncated extract.
    std::ifstream in(navi_test::shared_data_path("osm/monaco.osm.pbf"), std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = (dir / "cut.osm.pbf").string();
    std::ofstream(path, std::ios::binary) << all.substr(0, all.size() / 2 + 17);
    mapc::MapModel m;
    mapc::OsmReadStats st;
    std::string err;
    EXPECT_FALSE(mapc::read_osm(path, m, st, err));
  }
  mapc::MapModel m;
  mapc::OsmReadStats st;
  std::string err;
  EXPECT_FALSE(mapc::read_osm((dir / "absent.osm.pbf").string(), m, st, err));
  fs::remove_all(dir);
}

TEST(OsmCompile, XmlMultipolygonKeepsItsHole) {
  // A lake with an island: the area record runs round the outer ring and the
  // island in the opposite sense, joined by a bridge.
  const fs::path dir = fs::temp_directory_path() / ("mapc_mp_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
 <node id="1" lat="22.380" lon="114.180"/>
 <node id="2" lat="22.380" lon="114.190"/>
 <node id="3" lat="22.390" lon="114.190"/>
 <node id="4" lat="22.390" lon="114.180"/>
 <node id="5" lat="22.384" lon="114.184"/>
 <node id="6" lat="22.384" lon="114.186"/>
 <node id="7" lat="22.386" lon="114.186"/>
 <node id="8" lat="22.386" lon="114.184"/>
 <node id="9" lat="22.385" lon="114.185"><tag k="amenity" v="cafe"/><tag k="name" v="島上茶座 Island Cafe"/></node>
 <way id="10"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/></way>
 <way id="11"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="5"/></way>
 <relation id="20"><member type="way" ref="10" role="outer"/><member type="way" ref="11" role="inner"/>
  <tag k="type" v="multipolygon"/><tag k="natural" v="water"/><tag k="name" v="湖 Lake"/></relation>
</osm>
)";
  const std::string path = (dir / "lake.osm").string();
  std::ofstream(path) << xml;
  mapc::MapModel m;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(path, m, st, err)) << err;
  ASSERT_EQ(m.areas.size(), 1u);
  EXPECT_EQ(m.areas[0].display_class, 101);
  EXPECT_EQ(m.areas[0].ring.size(), 4u + 4u + 2u);
  ASSERT_EQ(m.pois.size(), 1u);
  const std::string out = (dir / "set").string();
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(m, out, opt, cs, err)) << err;
  checker::DataSet ds;
  ASSERT_TRUE(checker::check_dataset(out, ds, err)) << err;
  bool found = false;
  for (const auto& s : ds.shapes) {
    if (s.level != 2 || s.group_class != 101) continue;
    bool has_island_corner = false;
    for (const auto& p : s.pts)
      has_island_corner = has_island_corner || (std::llabs(p.x - 411062400) <= 16 && std::llabs(p.y - 80582400) <= 16);
    found = found || has_island_corner;
  }
  EXPECT_TRUE(found);
  ASSERT_EQ(ds.pois.size(), 1u);
  EXPECT_EQ(ds.pois[0].name, u"島上茶座 Island Cafe");
  EXPECT_EQ(ds.pois[0].poi_class, 1103);
  fs::remove_all(dir);
}
