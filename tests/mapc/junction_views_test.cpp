// Junction views of motorway exits: the compiler's views, exits and pictures
// come back through the engine's junction-view lookup and picture reader, on
// a drawn motorway exit and on the exits of the real extracts.
#include "dal/aux_db/junction_views.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dal/aux_db/picture_files.h"
#include "dal/base/data_files.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_network/junction_items.h"
#include "dal/road_network/link_records.h"
#include "mapc/compiled_set.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/sketch_map.h"
#include "mapc/synth_town.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

// The engine over a set, with the junction-view cache empty and the picture
// reader closed before the engine goes.
struct Engine {
  explicit Engine(const std::string& root) : engine(root) { tmq_dal_junction_cache_clear(); }
  ~Engine() {
    tmq_dal_junction_cache_clear();
    tmq_dal_close_picture_reader(tmq_dal_current());
  }
  mapc_test::CompiledSet engine;
};

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

double metres(const TmqMapPoint& a, const mapc::MapPoint& b) {
  const double k = 111319.49 / 3600000.0;
  const double dx = (static_cast<double>(a.x) - b.x) * k * std::cos(b.y / 3600000.0 * M_PI / 180.0);
  const double dy = (static_cast<double>(a.y) - b.y) * k;
  return std::hypot(dx, dy);
}

// The road cell and node of the network at a point, with the road ids of the
// links that start or end there.
struct NodeAt {
  int32_t cell = 0;
  int32_t node = 0;
  std::set<int32_t> road_ids;
};

bool node_at(const mapc::MapPoint& p, NodeAt& out) {
  for (int level : {2, 1}) {
    const int32_t cell = tmq_dal_cell_id_at(level, p.x, p.y, nullptr);
    std::vector<TmqMapPoint> pts(4096);
    for (int32_t link = 1;; ++link) {
      TmqLinkInfo info;
      int32_t n = static_cast<int32_t>(pts.size());
      if (tmq_dal_read_link(link, cell, &info, 0, pts.data(), &n) != 0) break;
      if (n < 2) continue;
      int32_t node = 0;
      if (metres(pts[0], p) <= 2) node = info.start_node;
      if (metres(pts[static_cast<size_t>(n) - 1], p) <= 2) node = info.end_node;
      if (node == 0) continue;
      out.cell = info.cell_id;
      out.node = node;
      out.road_ids.insert(info.road_id);
    }
    if (out.node != 0) return true;
  }
  return false;
}

uint16_t pixel(const std::vector<uint8_t>& px, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * mapc::kPictureWidth + static_cast<size_t>(x)) * 2;
  return static_cast<uint16_t>(px[at] | (px[at + 1] << 8));
}

std::vector<uint8_t> read_picture(const TmqJunctionView& v, int32_t kind, int type) {
  std::vector<uint8_t> buf(mapc::kPictureWidth * mapc::kPictureHeight * 2);
  TmqPictureInfo info{};
  info.buffer = buf.data();
  info.capacity = static_cast<int32_t>(buf.size());
  EXPECT_EQ(tmq_dal_get_view_picture(&v, kind, type, &info), 0) << "kind " << kind << " type " << type;
  EXPECT_EQ(info.width, mapc::kPictureWidth);
  EXPECT_EQ(info.height, mapc::kPictureHeight);
  EXPECT_EQ(info.capacity, static_cast<int32_t>(buf.size()));
  EXPECT_EQ(info.value24, v.picture_id);
  return buf;
}

std::u16string text_of(const uint8_t* bytes, size_t n) {
  std::u16string s;
  for (size_t i = 0; i + 1 < n && (bytes[i] | (bytes[i + 1] << 8)); i += 2)
    s.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return s;
}

// Checks the view of every exit of the item at the node: exits on distinct
// road ids of the node's links, one view with both kinds of background and
// arrow, the arrow through the node, the code text's digit equal to the
// arrow kind. Returns the exits' arrow kinds by exit code.
std::map<int32_t, int> expect_view_of_node(const NodeAt& at) {
  std::map<int32_t, int> kinds;
  int32_t codes[64];
  int32_t count = 64;
  EXPECT_EQ(tmq_dal_get_junction_picture_ids(at.cell, at.node, &count, codes), 0);
  EXPECT_GE(count, 2);
  EXPECT_LE(count, 15);
  std::set<int32_t> distinct(codes, codes + count);
  EXPECT_EQ(distinct.size(), static_cast<size_t>(count));
  for (int32_t code : distinct) EXPECT_TRUE(at.road_ids.count(code)) << "exit code " << code;
  for (int32_t i = 0; i < count; ++i) {
    SCOPED_TRACE("exit " + std::to_string(codes[i]));
    TmqJunctionView v;
    if (tmq_dal_get_junction_picture(at.cell, at.node, codes[i], &v) != 0) {
      ADD_FAILURE() << "no view";
      continue;
    }
    EXPECT_EQ(v.picture_id, mapc::kFirstViewPictureId + v.view_index);
    EXPECT_EQ(v.exit_selector, i + 1);
    EXPECT_EQ(v.kind_count, 2);
    const std::u16string name = text_of(v.name, sizeof v.name);
    EXPECT_FALSE(name.empty());
    if (!name.empty()) {
      EXPECT_EQ(name[0], u'0' + v.arrow_kind);
    }
    kinds[codes[i]] = v.arrow_kind;
    TmqPictureName pn;
    EXPECT_EQ(tmq_dal_get_picture_by_record(&v, &pn), 0);
    EXPECT_EQ(text_of(pn.text, sizeof pn.text), name);
    const int cx = mapc::kPictureWidth / 2, cy = mapc::kPictureHeight * 2 / 3;
    for (int32_t kind : {mapc::kPictureKindDay, mapc::kPictureKindNight}) {
      const std::vector<uint8_t> bg = read_picture(v, kind, 1);
      const std::vector<uint8_t> arrow = read_picture(v, kind, 2);
      if (bg.empty() || arrow.empty()) continue;
      EXPECT_NE(pixel(bg, cx, cy), pixel(bg, 0, mapc::kPictureHeight - 1));  // a road at the node
      EXPECT_NE(pixel(arrow, cx, cy), mapc::kPictureKeyColour);              // the arrow passes the node
      EXPECT_EQ(pixel(arrow, 0, 0), mapc::kPictureKeyColour);                // and leaves the corners clear
    }
    TmqFeatureKey bg_key, arrow_key;
    EXPECT_EQ(tmq_dal_get_junction_picture_keys(at.cell, at.node, codes[i], mapc::kPictureKindDay, &bg_key, &arrow_key),
              0);
    EXPECT_EQ(bg_key.id, v.picture_id);
    EXPECT_EQ(arrow_key.p7, i + 1);
  }
  return kinds;
}

// A motorway running north with a slip road leaving to the right at B; a
// second exit node at the motorway's start, where nothing forks.
constexpr const char* kExitSketch = R"(
map:
  D   E
  |  /
  | /
  |/
  B
  |
  |
  A
roads:
  ABD name=Tolo class=motorway oneway=yes ref=9
  BE class=motorway_link oneway=yes
node B highway=motorway_junction ref=3 name="Sha*Tin"
node A highway=motorway_junction ref=1
)";

TEST(JunctionViews, DrawnMotorwayExitReadsBackThroughTheEngine) {
  const fs::path dir = fresh_dir("mapc_junction_views");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::parse_sketch(kExitSketch, sketch, err)) << err;
  ASSERT_EQ(sketch.model.exits.size(), 2u);
  mapc::WriteOptions opt;
  opt.version = "SKETCH";
  opt.road_network = true;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(sketch.model, dir.string(), opt, cs, err)) << err;
  EXPECT_EQ(cs.junction_views.written, 1u);
  EXPECT_EQ(cs.junction_views.not_a_fork, 1u);  // A: only a way out
  EXPECT_TRUE(fs::exists(dir / mapc::kJunctionFileName));
  EXPECT_TRUE(fs::exists(dir / mapc::kPictureFileName));

  Engine engine(dir.string());
  EXPECT_EQ(tmq_dal_init_picture_reader(100, 100), 205);  // no set of that size
  ASSERT_EQ(tmq_dal_init_picture_reader(mapc::kPictureWidth, mapc::kPictureHeight), 0);
  NodeAt b;
  ASSERT_TRUE(node_at(sketch.nodes['B'], b));
  const std::map<int32_t, int> kinds = expect_view_of_node(b);
  ASSERT_EQ(kinds.size(), 2u);
  // The motorway goes straight on, the slip road slightly right.
  std::multiset<int> got;
  for (const auto& kv : kinds) got.insert(kv.second);
  EXPECT_EQ(got, (std::multiset<int>{mapc::kTurnStraight, mapc::kTurnSlightRight}));
  TmqJunctionView v;
  for (const auto& [code, kind] : kinds) {
    ASSERT_EQ(tmq_dal_get_junction_picture(b.cell, b.node, code, &v), 0);
    const std::u16string name = text_of(v.name, sizeof v.name);
    EXPECT_EQ(name, std::u16string(1, char16_t(u'0' + kind)) + u" ShaTin");  // '*' left out
    // The slip road's arrow runs into the upper right; the straight one does not.
    const std::vector<uint8_t> arrow = read_picture(v, mapc::kPictureKindDay, 2);
    int upper_right = 0;
    for (int y = 0; y < mapc::kPictureHeight / 2; ++y)
      for (int x = mapc::kPictureWidth * 5 / 8; x < mapc::kPictureWidth; ++x)
        upper_right += pixel(arrow, x, y) != mapc::kPictureKeyColour;
    if (kind == mapc::kTurnSlightRight) {
      EXPECT_GT(upper_right, 100);
    } else {
      EXPECT_EQ(upper_right, 0);
    }
  }
  // Nodes without a view have no exits; an item past the cell's nodes is refused.
  NodeAt d;
  ASSERT_TRUE(node_at(sketch.nodes['D'], d));
  int32_t codes[64];
  int32_t count = 64;
  EXPECT_EQ(tmq_dal_get_junction_picture_ids(d.cell, d.node, &count, codes), 205);
  count = 64;
  EXPECT_EQ(tmq_dal_get_junction_picture_ids(b.cell, 999, &count, codes), 210);
  EXPECT_EQ(tmq_dal_get_junction_picture(b.cell, b.node, 123456, &v), 210);
  fs::remove_all(dir);
}

// A picture file of another run than the map file is not used.
TEST(JunctionViews, PictureFileOfAnotherRunIsRefused) {
  const fs::path dir = fresh_dir("mapc_junction_stamp");
  mapc::SketchMap sketch;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(kExitSketch, dir.string(), sketch, err)) << err;
  {
    std::fstream f(dir / mapc::kPictureFileName, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.good());
    f.seekp(0);
    f.put('\x5A');
  }
  Engine engine(dir.string());
  EXPECT_EQ(tmq_dal_init_picture_reader(0, 0), 205);
  fs::remove_all(dir);
}

// Every junction view an extract compiles to is found at its exit node, with
// its exits and pictures.
void expect_views_of(const mapc::MapModel& model, std::size_t at_least, std::size_t max_road_records = 0) {
  std::string err;
  const fs::path dir = fresh_dir("mapc_junction_extract");
  mapc::WriteOptions opt;
  opt.road_network = true;
  if (max_road_records) opt.limits.max_road_records = max_road_records;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir.string(), opt, cs, err)) << err;
  if (max_road_records) {
    EXPECT_GT(cs.build.dense_cells, 0u);
  }
  const mapc::JunctionViewStats& j = cs.junction_views;
  EXPECT_EQ(j.exits, model.exits.size());
  EXPECT_EQ(j.written + j.not_in_network + j.on_border + j.not_a_fork + j.exits_alike, j.exits);
  EXPECT_GE(j.written, at_least);
  Engine engine(dir.string());
  if (j.written == 0) {
    EXPECT_EQ(tmq_dal_init_picture_reader(0, 0), 205);
    EXPECT_FALSE(fs::exists(dir / mapc::kPictureFileName));
    fs::remove_all(dir);
    return;
  }
  ASSERT_EQ(tmq_dal_init_picture_reader(0, 0), 0);
  std::size_t found = 0;
  for (const mapc::MotorwayExit& e : model.exits) {
    NodeAt at;
    if (!node_at(e.pos, at)) continue;
    int32_t codes[64];
    int32_t count = 64;
    if (tmq_dal_get_junction_picture_ids(at.cell, at.node, &count, codes) != 0) continue;
    SCOPED_TRACE("exit node " + std::to_string(e.source_id));
    expect_view_of_node(at);
    ++found;
  }
  EXPECT_EQ(found, j.written);
  fs::remove_all(dir);
}

void expect_extract_views(const std::string& rel, std::size_t at_least, std::size_t max_road_records = 0) {
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  expect_views_of(model, at_least, max_road_records);
}

// The town's four exit nodes, where its ramps leave the motorway.
TEST(JunctionViews, SyntheticTownExitsReadBack) { expect_views_of(mapc::make_synthetic_town(1), 4); }

TEST(JunctionViews, ShaTinMotorwayExitsReadBack) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  expect_extract_views("osm/shatin.osm.bz2", 5);
}

// Monaco also with dense cells: the views lie in level-1 road cells, in the
// sub-level part of their level-2 cell's entry.
TEST(JunctionViews, MonacoMotorwayExitsReadBack) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  expect_extract_views("osm/monaco.osm.pbf", 1);
  expect_extract_views("osm/monaco.osm.pbf", 1, 300);
}

}  // namespace
