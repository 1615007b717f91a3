// Road notices: traffic signals, stop signs, speed cameras, level crossings and
// toll booths of the source come back through the engine's notice search at
// their positions with their types and headings, on a drawn network and on
// real extracts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_network/road_records.h"
#include "mapc/compiled_set.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/osm_tags.h"
#include "mapc/sketch_map.h"
#include "mapc/synth_town.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

using Engine = mapc_test::CompiledSet;

using Found = std::tuple<int32_t, int32_t, int32_t, uint16_t>;  // x, y, type, heading

// Every source notice is found by a search of 2 m around its own position,
// with its type and heading, and no notice comes back that the source lacks.
void expect_notices_come_back(const mapc::MapModel& model, const std::string& dir) {
  std::multiset<Found> want;
  for (const mapc::Notice& n : model.notices) want.insert({n.pos.x, n.pos.y, n.type, n.heading});
  Engine engine(dir);
  std::multiset<Found> got;
  std::set<std::pair<int32_t, int32_t>> asked;
  for (const mapc::Notice& n : model.notices) {
    if (!asked.insert({n.pos.x, n.pos.y}).second) continue;  // notices sharing a node: one search
    std::vector<TmqNoticeHit> hits(200);
    int32_t count = static_cast<int32_t>(hits.size());
    ASSERT_EQ(tmq_dal_find_notices(n.pos.x, n.pos.y, 2, -1, 0, 0, &count, hits.data()), 0);
    for (int32_t i = 0; i < count; ++i)
      if (hits[i].x == n.pos.x && hits[i].y == n.pos.y)
        got.insert({hits[i].x, hits[i].y, hits[i].value8, hits[i].heading});
  }
  EXPECT_EQ(got, want);
}

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

TEST(Notices, DrawnNoticesReadBackWithTypeAndHeading) {
  const std::string text = R"(
map:
  A-----B-----C
        |
        D-----E
roads:
  ABC name=Main class=primary
  BDE name=Side
node B highway=traffic_signals
node C highway=speed_camera direction=270
node D highway=stop direction=NE
node E railway=level_crossing
node A barrier=toll_booth direction=400
)";
  const fs::path dir = fresh_dir("mapc_notices");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(text, dir.string(), sketch, err)) << err;
  ASSERT_EQ(sketch.model.notices.size(), 5u);
  const std::set<std::tuple<char, int32_t, uint16_t>> expected = {
      {'B', mapc::kNoticeTrafficSignals, 0}, {'C', mapc::kNoticeSpeedCamera, 270}, {'D', mapc::kNoticeStopSign, 45},
      {'E', mapc::kNoticeLevelCrossing, 0},  {'A', mapc::kNoticeTollBooth, 0},  // 400 degrees: not understood
  };
  std::set<std::tuple<char, int32_t, uint16_t>> parsed;
  for (const mapc::Notice& n : sketch.model.notices)
    for (const auto& [c, p] : sketch.nodes)
      if (p == n.pos) parsed.insert({c, n.type, n.heading});
  EXPECT_EQ(parsed, expected);
  EXPECT_TRUE(fs::exists(dir / mapc::kNoticeFileName));
  expect_notices_come_back(sketch.model, dir.string());

  // A wide search finds all five, nearest first.
  Engine engine(dir.string());
  const mapc::MapPoint b = sketch.nodes['B'];
  std::vector<TmqNoticeHit> hits(8);
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_find_notices(b.x, b.y, 1000, -1, 0, 0, &count, hits.data()), 0);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(hits[0].value8, mapc::kNoticeTrafficSignals);
  for (int32_t i = 1; i < count; ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);
  fs::remove_all(dir);
}

TEST(Notices, SetWithoutNoticesHasNoNoticeFile) {
  const fs::path dir = fresh_dir("mapc_no_notices");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch("map:\n  A---B\nroads:\n  AB name=Only\n", dir.string(), sketch, err)) << err;
  EXPECT_FALSE(fs::exists(dir / mapc::kNoticeFileName));
  // Recompiling a set with notices into the folder of one without leaves none behind, and back.
  ASSERT_TRUE(mapc::compile_sketch("map:\n  A---B\nroads:\n  AB name=Only\nnode A highway=stop\n", dir.string(), sketch,
                                   err))
      << err;
  EXPECT_TRUE(fs::exists(dir / mapc::kNoticeFileName));
  ASSERT_TRUE(mapc::compile_sketch("map:\n  A---B\nroads:\n  AB name=Only\n", dir.string(), sketch, err)) << err;
  EXPECT_FALSE(fs::exists(dir / mapc::kNoticeFileName));
  fs::remove_all(dir);
}

TEST(Notices, BadNodeLinesAreRefusedWithTheirLine) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"node B highway=traffic_signals", "is not drawn"},
      {"node A amenity=bench", "make no road notice"},
      {"node A highway", "no key=value tag"},
      {"node A", "a node line is"},
  };
  for (const auto& c : cases) {
    mapc::SketchMap sketch;
    std::string err;
    EXPECT_FALSE(mapc::parse_sketch(std::string("map:\n  A---C\nroads:\n  AC\n") + c.line + "\n", sketch, err))
        << c.line;
    EXPECT_NE(err.find("line 5"), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(Notices, HeadingsOfDirectionValues) {
  const struct {
    const char* value;
    int heading;
  } cases[] = {{nullptr, 0}, {"", 0},      {"0", 360},    {"360", 360}, {"90", 90},       {"12.6", 13},
               {"N", 360},   {"SSW", 203}, {"W", 270},    {"-5", 0},    {"forward", 0},   {"90;270", 0}};
  for (const auto& c : cases) EXPECT_EQ(mapc::notice_heading(c.value), c.heading) << (c.value ? c.value : "null");
}

// Metres from a point to the shape of a road record (1e9 when it has none).
double metres_to_road(int32_t cell, int32_t record, const mapc::MapPoint& p) {
  std::vector<TmqMapPoint> pts(4096);
  int32_t n = static_cast<int32_t>(pts.size());
  if (tmq_dal_get_road_shape(cell, record, &n, pts.data()) <= 0 || n < 1) return 1e9;
  const double ky = 111319.49 / 3600000.0, kx = ky * std::cos(p.y / 3600000.0 * M_PI / 180.0);
  double best = 1e9;
  for (int32_t i = 0; i < n; ++i) {
    const TmqMapPoint& a = pts[static_cast<size_t>(i)];
    const TmqMapPoint& b = pts[static_cast<size_t>(std::min(i + 1, n - 1))];
    const double ax = (a.x - p.x) * kx, ay = (a.y - p.y) * ky, dx = (b.x - a.x) * kx, dy = (b.y - a.y) * ky;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(ax + t * dx, ay + t * dy));
  }
  return best;
}

// The hit of the engine's search at a notice's own position.
bool hit_at(const mapc::MapPoint& p, int32_t type, TmqNoticeHit& out) {
  std::vector<TmqNoticeHit> hits(64);
  int32_t count = static_cast<int32_t>(hits.size());
  if (tmq_dal_find_notices(p.x, p.y, 2, -1, 0, 0, &count, hits.data()) != 0) return false;
  for (int32_t i = 0; i < count; ++i)
    if (hits[i].x == p.x && hits[i].y == p.y && hits[i].value8 == type) return out = hits[i], true;
  return false;
}

// Every notice that lies on a road point comes back with a road whose shape
// passes through it; every other one with a road within reach, or none.
void expect_notice_roads(const mapc::MapModel& model, const std::string& dir, size_t& on_road) {
  std::set<std::pair<int32_t, int32_t>> road_points;
  for (const mapc::Road& r : model.roads)
    if (r.vehicles == mapc::kVehiclesAll)
      for (const mapc::MapPoint& p : r.points) road_points.insert({p.x, p.y});
  Engine engine(dir);
  on_road = 0;
  for (const mapc::Notice& n : model.notices) {
    SCOPED_TRACE("notice " + std::to_string(n.source_id));
    TmqNoticeHit h;
    ASSERT_TRUE(hit_at(n.pos, n.type, h));
    const mapc::MapPoint at = n.has_from ? n.from : n.pos;
    if (h.road_cell == 0) {
      EXPECT_FALSE(road_points.count({at.x, at.y}));
      continue;
    }
    ++on_road;
    const double d = metres_to_road(h.road_cell, h.road_record, at);
    EXPECT_LE(d, road_points.count({at.x, at.y}) ? 1.0 : mapc::kNoticeRoadReach + 1);
  }
}

TEST(Notices, DrawnNoticesNameTheirRoad) {
  const std::string text = R"(
map:
  A-----B-----C
        |
        D-----E
roads:
  ABC name=Main class=primary
  BD name=Up
  DE name=Side
node C highway=speed_camera direction=270
node A highway=stop
node E railway=level_crossing
)";
  const fs::path dir = fresh_dir("mapc_notice_roads");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(text, dir.string(), sketch, err)) << err;
  size_t on_road = 0;
  expect_notice_roads(sketch.model, dir.string(), on_road);
  EXPECT_EQ(on_road, 3u);
  Engine engine(dir.string());
  const struct {
    char node;
    int32_t type;
    const char16_t* road;
    int direction;
  } cases[] = {{'C', mapc::kNoticeSpeedCamera, u"Main", 1},  // facing west on a road drawn eastwards
               {'A', mapc::kNoticeStopSign, u"Main", 0},
               {'E', mapc::kNoticeLevelCrossing, u"Side", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.node));
    TmqNoticeHit h;
    ASSERT_TRUE(hit_at(sketch.nodes[c.node], c.type, h));
    char16_t name[64] = {};
    ASSERT_EQ(tmq_dal_get_road_name(h.road_cell, h.road_record, name, sizeof name), 0);
    EXPECT_EQ(std::u16string(name), c.road);
    EXPECT_EQ(h.direction, c.direction);
  }
  // Searching ahead with a heading: the level crossing without a heading of
  // its own gets the bearing of its road (Side runs east).
  const mapc::MapPoint d = sketch.nodes['D'];
  std::vector<TmqNoticeHit> hits(8);
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_find_notices(d.x, d.y, 500, 90, 30, 0, &count, hits.data()), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(hits[0].value8, mapc::kNoticeLevelCrossing);
  EXPECT_NEAR(hits[0].heading, 90, 2);
  fs::remove_all(dir);
}

// Enforcement relations: the device becomes a notice on the road of its
// `from` node, in the direction of its `to` node; relations without their
// device and enforcements not announced are counted.
TEST(Notices, EnforcementRelationsBecomeNoticesOnTheirRoad) {
  const fs::path dir = fresh_dir("mapc_enforcement");
  fs::create_directories(dir);
  const std::string src = (dir / "enforcement.osm").string();
  {
    std::ofstream o(src);
    o << R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="43.7300" lon="7.4200"/>
  <node id="2" lat="43.7300" lon="7.4210"/>
  <node id="3" lat="43.7300" lon="7.4220"/>
  <node id="4" lat="43.7300" lon="7.4230"/>
  <node id="10" lat="43.73008" lon="7.42250"/>
  <node id="11" lat="43.73008" lon="7.42050"><tag k="highway" v="speed_camera"/></node>
  <way id="20"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/>
    <tag k="highway" v="primary"/><tag k="name" v="Boulevard"/></way>
  <relation id="30"><member type="node" ref="10" role="device"/><member type="node" ref="3" role="from"/>
    <member type="node" ref="2" role="to"/><tag k="type" v="enforcement"/><tag k="enforcement" v="maxspeed"/></relation>
  <relation id="31"><member type="node" ref="11" role="device"/><member type="node" ref="1" role="from"/>
    <member type="node" ref="2" role="to"/><tag k="type" v="enforcement"/><tag k="enforcement" v="maxspeed"/></relation>
  <relation id="32"><member type="node" ref="99" role="device"/><member type="node" ref="2" role="from"/>
    <tag k="type" v="enforcement"/><tag k="enforcement" v="traffic_signals"/></relation>
  <relation id="33"><member type="node" ref="2" role="from"/>
    <tag k="type" v="enforcement"/><tag k="enforcement" v="average_speed"/></relation>
  <relation id="34"><member type="node" ref="10" role="device"/><tag k="type" v="enforcement"/>
    <tag k="enforcement" v="check"/></relation>
</osm>
)";
  }
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(src, model, rs, err)) << err;
  EXPECT_EQ(rs.enforcements_kept, 2u);
  EXPECT_EQ(rs.enforcements_incomplete, 2u);  // device outside the extract; no device
  EXPECT_EQ(rs.enforcements_other, 1u);
  ASSERT_EQ(model.notices.size(), 2u);  // node 11 is a camera node already: one notice
  mapc::WriteOptions opt;
  opt.road_network = true;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, (dir / "set").string(), opt, cs, err)) << err;
  EXPECT_EQ(cs.notices.on_road, 2u);
  size_t on_road = 0;
  expect_notice_roads(model, (dir / "set").string(), on_road);
  Engine engine((dir / "set").string());
  for (const mapc::Notice& n : model.notices) {
    SCOPED_TRACE(n.source_id);
    TmqNoticeHit h;
    ASSERT_TRUE(hit_at(n.pos, mapc::kNoticeSpeedCamera, h));
    char16_t name[64] = {};
    ASSERT_EQ(tmq_dal_get_road_name(h.road_cell, h.road_record, name, sizeof name), 0);
    EXPECT_EQ(std::u16string(name), u"Boulevard");
    // Relation 30 runs from node 3 back to node 2 (against the way), 31 from 1 to 2 (along).
    EXPECT_EQ(h.direction, n.source_id == 10 ? 1 : 0);
  }
  fs::remove_all(dir);
}

// Real extracts: every notice node comes back.
void expect_extract_notices(const std::string& rel, const std::string& name, size_t max_road_records = 0) {
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  ASSERT_FALSE(model.notices.empty());
  const fs::path dir = fresh_dir(name);
  mapc::WriteOptions opt;
  opt.road_network = true;
  if (max_road_records) opt.limits.max_road_records = max_road_records;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir.string(), opt, cs, err)) << err;
  EXPECT_EQ(cs.notices.written, model.notices.size());
  expect_notices_come_back(model, dir.string());
  size_t on_road = 0;
  expect_notice_roads(model, dir.string(), on_road);
  EXPECT_EQ(on_road, cs.notices.on_road);
  EXPECT_EQ(cs.notices.on_road + cs.notices.off_road, model.notices.size());
  EXPECT_GT(on_road * 10, model.notices.size() * 9);  // notices stand on or beside roads
  fs::remove_all(dir);
}

TEST(Notices, MonacoNoticesReadBack) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  expect_extract_notices("osm/monaco.osm.pbf", "mapc_notices_monaco");
}

// With dense cells a notice's road lies in a level-1 cell.
TEST(Notices, MonacoDenseNoticesReadBack) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  expect_extract_notices("osm/monaco.osm.pbf", "mapc_notices_monaco_dense", 300);
}

TEST(Notices, ShaTinNoticesReadBack) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  expect_extract_notices("osm/shatin.osm.bz2", "mapc_notices_shatin");
}

}  // namespace

// The synthetic default town carries warning signs besides its speed cameras,
// every one on its avenue, so that the default run announces objects ahead.
TEST(Notices, SyntheticTownCarriesWarningSignsOnItsRoads) {
  const mapc::MapModel town = mapc::make_synthetic_town(1);
  std::set<int32_t> types;
  for (const mapc::Notice& n : town.notices) types.insert(n.type);
  for (const int32_t t : {mapc::kNoticeLevelCrossing, mapc::kNoticeTrafficSignals, mapc::kNoticeStopSign})
    EXPECT_TRUE(types.count(t)) << t;
  const fs::path dir = fresh_dir("mapc_notices_town");
  mapc::WriteOptions opt;
  opt.road_network = true;
  mapc::CompileStats cs;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(town, dir.string(), opt, cs, err)) << err;
  EXPECT_EQ(cs.notices.written, town.notices.size());
  EXPECT_EQ(cs.notices.on_road, town.notices.size());
  fs::remove_all(dir);
}
