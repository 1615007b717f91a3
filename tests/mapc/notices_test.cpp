// Road notices: traffic signals, stop signs, speed cameras, level crossings and
// toll booths of the source come back through the engine's notice search at
// their positions with their types and headings, on a drawn network and on
// real extracts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_network/road_records.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/osm_tags.h"
#include "mapc/sketch_map.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

struct Engine {
  std::unique_ptr<uint64_t[]> mem;
  explicit Engine(const std::string& root) {
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + (32 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
  }
  ~Engine() {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
};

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

// Real extracts: every notice node comes back.
void expect_extract_notices(const std::string& rel, const std::string& name) {
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  ASSERT_FALSE(model.notices.empty());
  const fs::path dir = fresh_dir(name);
  mapc::WriteOptions opt;
  opt.road_network = true;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir.string(), opt, cs, err)) << err;
  EXPECT_EQ(cs.notices.written, model.notices.size());
  expect_notices_come_back(model, dir.string());
  fs::remove_all(dir);
}

TEST(Notices, MonacoNoticesReadBack) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  expect_extract_notices("osm/monaco.osm.pbf", "mapc_notices_monaco");
}

TEST(Notices, ShaTinNoticesReadBack) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  expect_extract_notices("osm/shatin.osm.bz2", "mapc_notices_shatin");
}

}  // namespace
