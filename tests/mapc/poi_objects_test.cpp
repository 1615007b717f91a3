// Which OSM objects become POIs and where they stand: named multipolygon
// relations at their label point (also when the extract cuts off one of their
// rings), railway stations, halts and tram stops as nodes and as outlines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "mapc/map_grid.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  fs::path dir;
  std::string path;
  explicit Fixture(const std::string& xml) {
    dir = fs::temp_directory_path() / ("mapc_poi_objects_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "pois.osm").string();
    std::ofstream(path) << xml;
  }
  ~Fixture() { fs::remove_all(dir); }
};

int32_t units(double degrees) { return mapc::degrees_to_units(degrees); }

bool inside(const std::vector<std::pair<double, double>>& ring, const mapc::MapPoint& p) {
  bool in = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double xi = units(ring[i].first), yi = units(ring[i].second);
    const double xj = units(ring[j].first), yj = units(ring[j].second);
    if ((yi > p.y) != (yj > p.y) && p.x < xi + (p.y - yi) * (xj - xi) / (yj - yi)) in = !in;
  }
  return in;
}

// lon, lat of the U-shaped school (its centroid lies in the gap of the U).
const std::vector<std::pair<double, double>> kU = {{7.410, 43.730}, {7.416, 43.730}, {7.416, 43.736},
                                                   {7.414, 43.736}, {7.414, 43.732}, {7.412, 43.732},
                                                   {7.412, 43.736}, {7.410, 43.736}};

const char* kXml = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="43.720" lon="7.400"/>
  <node id="2" lat="43.720" lon="7.404"/>
  <node id="3" lat="43.724" lon="7.404"/>
  <node id="4" lat="43.724" lon="7.400"/>
  <node id="11" lat="43.730" lon="7.410"/>
  <node id="12" lat="43.730" lon="7.416"/>
  <node id="13" lat="43.736" lon="7.416"/>
  <node id="14" lat="43.736" lon="7.414"/>
  <node id="15" lat="43.732" lon="7.414"/>
  <node id="16" lat="43.732" lon="7.412"/>
  <node id="17" lat="43.736" lon="7.412"/>
  <node id="18" lat="43.736" lon="7.410"/>
  <node id="21" lat="43.740" lon="7.420"/>
  <node id="22" lat="43.740" lon="7.424"/>
  <node id="23" lat="43.744" lon="7.424"/>
  <node id="24" lat="43.744" lon="7.420"/>
  <node id="25" lat="43.741" lon="7.421"><tag k="name" v="not a POI itself"/></node>
  <node id="31" lat="43.750" lon="7.430"/>
  <node id="32" lat="43.750" lon="7.432"/>
  <node id="33" lat="43.751" lon="7.432"/>
  <node id="34" lat="43.751" lon="7.430"/>
  <node id="41" lat="43.760" lon="7.440"/>
  <node id="42" lat="43.760" lon="7.441"/>
  <node id="43" lat="43.761" lon="7.441"/>
  <node id="44" lat="43.761" lon="7.440"/>
  <node id="51" lat="43.770" lon="7.450"><tag k="railway" v="halt"/><tag k="name" v="Полустанок"/></node>
  <node id="52" lat="43.771" lon="7.451"><tag k="railway" v="tram_stop"/><tag k="name" v="Трамвай"/></node>
  <node id="53" lat="43.772" lon="7.452"><tag k="railway" v="station"/><tag k="name" v="Вокзал"/></node>
  <way id="101"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/></way>
  <way id="102"><nd ref="11"/><nd ref="12"/><nd ref="13"/><nd ref="14"/><nd ref="15"/></way>
  <way id="103"><nd ref="15"/><nd ref="16"/><nd ref="17"/><nd ref="18"/><nd ref="11"/></way>
  <way id="104"><nd ref="21"/><nd ref="22"/><nd ref="23"/><nd ref="24"/><nd ref="21"/></way>
  <way id="105"><nd ref="31"/><nd ref="32"/><nd ref="33"/><nd ref="34"/><nd ref="31"/></way>
  <way id="106"><nd ref="41"/><nd ref="42"/><nd ref="43"/><nd ref="44"/><nd ref="41"/>
    <tag k="railway" v="station"/><tag k="name" v="Станция Ёлки"/></way>
  <relation id="201"><member type="way" ref="101" role="outer"/><member type="way" ref="999" role="inner"/>
    <tag k="type" v="multipolygon"/><tag k="tourism" v="museum"/><tag k="name" v="Музей Ёлки"/></relation>
  <relation id="202"><member type="way" ref="102" role="outer"/><member type="way" ref="103" role="outer"/>
    <tag k="type" v="multipolygon"/><tag k="amenity" v="school"/><tag k="name" v="École Saint-Étienne"/></relation>
  <relation id="203"><member type="way" ref="104" role="outer"/><member type="node" ref="25" role="label"/>
    <tag k="type" v="multipolygon"/><tag k="tourism" v="attraction"/><tag k="name" v="Labelled"/></relation>
  <relation id="204"><member type="way" ref="105" role="outer"/>
    <tag k="type" v="multipolygon"/><tag k="amenity" v="library"/></relation>
  <relation id="205"><member type="way" ref="998" role="outer"/>
    <tag k="type" v="multipolygon"/><tag k="amenity" v="bank"/><tag k="name" v="Nowhere"/></relation>
</osm>
)xml";

TEST(PoiObjects, RelationsAndStationsBecomePoisAtTheirLabelPoints) {
  Fixture f(kXml);
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(f.path, model, rs, err)) << err;
  std::multimap<int64_t, const mapc::Poi*> by_id;
  std::map<std::u16string, const mapc::Poi*> by_name;
  for (const mapc::Poi& p : model.pois) {
    by_id.emplace(p.source_id, &p);
    if (!p.name.empty()) by_name[p.name] = &p;
  }
  // The museum's inner ring lies outside the extract: it stays a POI, inside its outer ring.
  ASSERT_EQ(by_id.count(201), 1u);
  const mapc::Poi& museum = *by_id.find(201)->second;
  EXPECT_EQ(museum.name, u"Музей Ёлки");
  EXPECT_EQ(museum.poi_class, 2001);
  EXPECT_TRUE(inside({{7.400, 43.720}, {7.404, 43.720}, {7.404, 43.724}, {7.400, 43.724}}, museum.pos));
  // Two ways make the U-shaped ring; its centroid lies in the gap, the label point in the school.
  ASSERT_EQ(by_id.count(202), 1u);
  EXPECT_EQ(by_id.find(202)->second->poi_class, 1601);
  EXPECT_TRUE(inside(kU, by_id.find(202)->second->pos));
  // A label node places the POI.
  ASSERT_EQ(by_id.count(203), 1u);
  EXPECT_EQ(by_id.find(203)->second->pos.x, units(7.421));
  EXPECT_EQ(by_id.find(203)->second->pos.y, units(43.741));
  // An unnamed relation keeps its POI from its assembled area, once.
  EXPECT_EQ(by_id.count(204), 1u);
  // A named relation without a single located member way has nowhere to stand.
  EXPECT_EQ(by_id.count(205), 0u);
  EXPECT_EQ(rs.poi_relations_without_geometry, 1u);
  EXPECT_EQ(rs.poi_relations_kept, 3u);
  // Stations, halts and tram stops, as nodes and as an outline without other tags.
  for (const char16_t* name : {u"Полустанок", u"Трамвай", u"Вокзал", u"Станция Ёлки"}) {
    ASSERT_TRUE(by_name.count(name)) << std::string(name, name + 1).size();
    EXPECT_EQ(by_name[name]->poi_class, 1702);
  }
}

// In the Sha Tin extract the Heritage Museum is a multipolygon relation whose
// inner ring lies outside the extract, and the MTR stations are outlines.
TEST(PoiObjects, ShaTinsMuseumAndStationsArePois) {
  const char* kShaTin = "osm/shatin.osm.bz2";
  NAVI_REQUIRE_SHARED_DATA(kShaTin);
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(kShaTin), model, rs, err)) << err;
  int museums = 0, stations = 0;
  for (const mapc::Poi& p : model.pois) {
    if (p.source_id == 1846636) {
      ++museums;
      EXPECT_EQ(p.name, u"香港文化博物館 Hong Kong Heritage Museum");
      EXPECT_EQ(p.poi_class, 2001);
    }
    if (p.poi_class == 1702 && (p.name == u"沙田 Sha Tin" || p.name == u"第一城 City One")) ++stations;
  }
  EXPECT_EQ(museums, 1);
  EXPECT_EQ(stations, 2);
}

}  // namespace
