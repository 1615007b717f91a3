// Toll points: the toll booths of the source become chains of layer-47
// records on the links they lie on, in NAVITLT.QVD beside the lanes. Read back
// through the engine's kind-47 readers, every booth comes back once, on its
// link, in the order of the link's points, on a drawn map and on the Andorra
// and Monaco extracts; the network fetch attaches the same block as its
// layer-47 sub-layer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/road_network/cell_preparation.h"
#include "dal/road_network/link_side_tables.h"
#include "mapc/compiled_set.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/osm_tags.h"
#include "mapc/sketch_map.h"
#include "support/shared_data.h"
#include "util/byte_io.h"

namespace fs = std::filesystem;

namespace {

std::string temp_dir(const std::string& tag) {
  return (fs::temp_directory_path() / ("mapc_tollpts_" + tag + "_" + std::to_string(::getpid()))).string();
}

// One entry of a link's kind-47 chain as the engine reads it.
struct ChainEntry {
  int32_t cell, link, number;
  mapc::MapPoint pos;
};

// Fields of a layer-47 record the test reads itself.
namespace rec47 {
constexpr int kNext = 12, kPointX = 16, kPointY = 18;
}

std::vector<mapc::MapPoint> chain_points(int32_t cell, int32_t link);

// Every chain entry of the road cells over the model's box, in link and chain
// order: its number from the kind-47 reader (which gives the point of the
// link's first record only), its point from the chain's own record.
std::vector<ChainEntry> chain_entries(const mapc::MapModel& model) {
  std::vector<ChainEntry> out;
  for (int32_t cell : mapc_test::road_cells(model)) {
    TmqDalCell c;
    if (tmq_dal_get_cell(cell, 6, &c) != 0) continue;
    const int32_t links = c.item_count;
    tmq_dal_release_cell(&c);
    for (int32_t l = 1; l <= links; ++l) {
      const int32_t n = tmq_dal_get_kind47_value(cell, l);
      if (n <= 0) continue;
      const std::vector<mapc::MapPoint> pts = chain_points(cell, l);
      EXPECT_EQ(pts.size(), static_cast<size_t>(n)) << "cell " << cell << " link " << l;
      for (int32_t k = 0; k < n; ++k) {
        int32_t x = -1, y = -1;
        const int32_t number = tmq_dal_get_kind47_entry(cell, l, k, &x, &y);
        if (k == 0 && !pts.empty()) {
          EXPECT_EQ(x, pts[0].x);
          EXPECT_EQ(y, pts[0].y);
        }
        out.push_back({cell, l, number, k < static_cast<int32_t>(pts.size()) ? pts[k] : mapc::MapPoint{x, y}});
      }
    }
  }
  return out;
}

double metres(const mapc::MapPoint& a, const mapc::MapPoint& b) {
  const double ky = 111319.49 / 3600000.0, kx = ky * std::cos(a.y / 3600000.0 * M_PI / 180.0);
  return std::hypot((a.x - b.x) * kx, (a.y - b.y) * ky);
}

// The points of a link's chain in order, read from the records the chain
// names in the layer-47 sub-layer that the network fetch attaches.
std::vector<mapc::MapPoint> chain_points(int32_t cell, int32_t link) {
  std::vector<mapc::MapPoint> pts;
  TmqDalCell c;
  if (tmq_dal_get_network_cell(cell, 8, &c) != 0) return pts;
  if ((c.flags & 8) != 0 && c.sub47_start != nullptr) {
    const int64_t records = (c.sub47_end - c.sub47_start) / kTmqKind47RecordSize;
    const uint8_t* table = c.sub47_end;
    int32_t x0, y0, x1, y1;
    tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1);
    int32_t v = rd_i32(table + 4 * link);
    for (int guard = 0; v >= 1 && v <= records && guard < 200; ++guard) {
      const uint8_t* r = c.sub47_start + (v - 1) * kTmqKind47RecordSize;
      int32_t x, y;
      tmq_dal_decode_level_point(rd_u16(r + rec47::kPointX), rd_u16(r + rec47::kPointY), c.level, x0, y0, x1, y1, &x,
                                 &y);
      pts.push_back({x, y});
      v = rd_i32(r + rec47::kNext);
    }
  }
  tmq_dal_release_cell(&c);
  return pts;
}

TEST(TollPoints, DrawnBoothsComeBackOnTheirLinksInTheLinksOrder) {
  // Booths X and Y on the one-way link A..B (X first along it), Z at the end of
  // the side road; B..C has none. The lanes of A..B share the file.
  const std::string sketch = R"(origin 113.26 23.07
scale 20 20
map:
A--X--Y--B-----C
         |
         Z
roads:
A-X-Y-B name=Toll toll=yes oneway=yes lanes=2
B-C name=On
B-Z name=Side
node X barrier=toll_booth
node Y barrier=toll_booth
node Z barrier=toll_booth
)";
  mapc::SketchMap sm;
  std::string err;
  ASSERT_TRUE(mapc::parse_sketch(sketch, sm, err)) << err;
  const std::string dir = temp_dir("drawn");
  fs::remove_all(dir);
  // A lane file of an older set in the folder is removed by the new set.
  fs::create_directories(dir);
  { std::ofstream(fs::path(dir) / mapc::kOldLaneFileName) << "old"; }
  mapc::WriteOptions opt;
  opt.version = "TOLLPTS";
  opt.road_network = true;
  mapc::CompileStats stats;
  ASSERT_TRUE(mapc::compile_model(sm.model, dir, opt, stats, err)) << err;
  EXPECT_EQ(stats.toll_points.booths, 3u);
  EXPECT_EQ(stats.toll_points.written, 3u);
  EXPECT_TRUE(fs::exists(fs::path(dir) / mapc::kLaneFileName));
  EXPECT_FALSE(fs::exists(fs::path(dir) / mapc::kOldLaneFileName));
  {
    mapc_test::CompiledSet e(dir);
    const std::vector<ChainEntry> entries = chain_entries(sm.model);
    ASSERT_EQ(entries.size(), 3u);
    std::set<int32_t> numbers;
    std::map<std::pair<int32_t, int32_t>, int> per_link;
    for (const ChainEntry& c : entries) {
      numbers.insert(c.number);
      ++per_link[{c.cell, c.link}];
    }
    EXPECT_EQ(numbers, (std::set<int32_t>{1, 2, 3}));
    ASSERT_EQ(per_link.size(), 2u);
    // The two booths of the tolled link, in the order of its points.
    bool found = false;
    for (const auto& [key, count] : per_link) {
      const std::vector<mapc::MapPoint> pts = chain_points(key.first, key.second);
      ASSERT_EQ(pts.size(), static_cast<size_t>(count));
      if (count != 2) {
        EXPECT_LT(metres(pts[0], sm.nodes.at('Z')), 1.0);
        continue;
      }
      found = true;
      EXPECT_LT(metres(pts[0], sm.nodes.at('X')), 1.0);
      EXPECT_LT(metres(pts[1], sm.nodes.at('Y')), 1.0);
    }
    EXPECT_TRUE(found);
  }
  // A recompiled set without lanes and booths has no such file.
  sm.model.notices.clear();
  for (auto& r : sm.model.roads) r.lanes = {};
  ASSERT_TRUE(mapc::compile_model(sm.model, dir, opt, stats, err)) << err;
  EXPECT_FALSE(fs::exists(fs::path(dir) / mapc::kLaneFileName));
  fs::remove_all(dir);
}

// The toll booths of the real extracts.
class TollPointsOfExtracts : public ::testing::TestWithParam<const char*> {};

TEST_P(TollPointsOfExtracts, EveryBoothComesBackOnceNearItsPlace) {
  const std::string rel = GetParam();
  NAVI_REQUIRE_SHARED_DATA(rel);
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(rel), model, rs, err)) << err;
  std::vector<mapc::MapPoint> booths;
  for (const mapc::Notice& n : model.notices)
    if (n.type == mapc::kNoticeTollBooth) booths.push_back(n.pos);
  ASSERT_FALSE(booths.empty()) << "the extract has toll booths";
  mapc::WriteOptions opt;
  opt.version = model.version;
  opt.road_network = true;
  const std::string dir = temp_dir(fs::path(rel).stem().stem().string());
  fs::remove_all(dir);
  mapc::CompileStats stats;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
  EXPECT_EQ(stats.toll_points.booths, booths.size());
  EXPECT_EQ(stats.toll_points.written + stats.toll_points.off_road + stats.toll_points.over_limit, booths.size());
  EXPECT_GT(stats.toll_points.written, 0u);
  {
    mapc_test::CompiledSet e(dir);
    const std::vector<ChainEntry> entries = chain_entries(model);
    EXPECT_EQ(entries.size(), stats.toll_points.written);
    std::set<int32_t> numbers;
    for (const ChainEntry& c : entries) {
      EXPECT_TRUE(numbers.insert(c.number).second) << "number " << c.number << " twice";
      double nearest = 1e9;
      for (const mapc::MapPoint& b : booths) nearest = std::min(nearest, metres(c.pos, b));
      // Each point lies on its link within the notices' reach of a booth.
      EXPECT_LE(nearest, mapc::kNoticeRoadReach + 1.0) << "cell " << c.cell << " link " << c.link;
    }
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Extracts, TollPointsOfExtracts,
                         ::testing::Values("traces/andorra.osm.pbf", "osm/monaco.osm.pbf"));

}  // namespace
