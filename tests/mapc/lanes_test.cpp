// Lanes: `lanes`, `lanes:forward|backward` and `turn:lanes` become lane
// records of the links towards each end node; read back through the engine's
// lane reader they equal the source tags for every way that has them, on a
// drawn map (the extracts carry no `turn:lanes`) and on the real extracts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dal/base/data_files.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/road_records.h"
#include "dal/status.h"
#include "mapc/compiled_set.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/osm_tags.h"
#include "mapc/sketch_map.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

using Engine = mapc_test::CompiledSet;

using mapc_test::road_cells;

// Lanes towards one end of a link as the engine reads them.
struct EndLanes {
  int count = 0;  // 0: no lane record
  int other = 0;
  std::vector<uint8_t> arrows;
};

EndLanes lanes_at(int32_t cell, int32_t link, int32_t node) {
  TmqLaneInfo info;
  EndLanes out;
  if (tmq_dal_get_lane_info(cell, link, node, &info) != 0) return out;
  out.count = info.lane_count;
  out.other = info.value17;
  out.arrows.assign(info.arrows, info.arrows + (info.data[0] & 0xF));
  return out;
}

// The source road a link belongs to: the road with a segment through the
// middle of the link's first segment, running the same way (links follow
// their way's points). -1 when none or several different ones.
class RoadFinder {
 public:
  explicit RoadFinder(const mapc::MapModel& m) : model_(m) {
    for (size_t r = 0; r < m.roads.size(); ++r)
      for (size_t i = 0; i + 1 < m.roads[r].points.size(); ++i) {
        const auto& a = m.roads[r].points[i];
        const auto& b = m.roads[r].points[i + 1];
        for (int64_t gx = std::min(a.x, b.x) / kGrid; gx <= std::max(a.x, b.x) / kGrid; ++gx)
          for (int64_t gy = std::min(a.y, b.y) / kGrid; gy <= std::max(a.y, b.y) / kGrid; ++gy)
            grid_[{gx, gy}].push_back({r, i});
      }
  }
  long find(const TmqMapPoint& p, const TmqMapPoint& q) const {
    const double mx = (static_cast<double>(p.x) + q.x) / 2, my = (static_cast<double>(p.y) + q.y) / 2;
    // Stored points sit up to a few units off their source: the grid cells
    // around the midpoint are searched too.
    std::set<std::pair<size_t, size_t>> segments;
    for (int64_t gx = -1; gx <= 1; ++gx)
      for (int64_t gy = -1; gy <= 1; ++gy) {
        auto it = grid_.find({static_cast<int64_t>(mx) / kGrid + gx, static_cast<int64_t>(my) / kGrid + gy});
        if (it != grid_.end()) segments.insert(it->second.begin(), it->second.end());
      }
    std::set<size_t> found;
    for (const auto& [r, i] : segments) {
      const auto& a = model_.roads[r].points[i];
      const auto& b = model_.roads[r].points[i + 1];
      const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
      const double len = std::hypot(dx, dy);
      if (len == 0) continue;
      const double off = std::fabs((mx - a.x) * dy - (my - a.y) * dx) / len;
      const double t = ((mx - a.x) * dx + (my - a.y) * dy) / (len * len);
      const double along = (static_cast<double>(q.x) - p.x) * dx + (static_cast<double>(q.y) - p.y) * dy;
      if (off <= 4 && t >= -0.01 && t <= 1.01 && along > 0) found.insert(r);
    }
    return found.size() == 1 ? static_cast<long>(*found.begin()) : -1;
  }

 private:
  static constexpr int64_t kGrid = 2000;
  const mapc::MapModel& model_;
  std::map<std::pair<int64_t, int64_t>, std::vector<std::pair<size_t, size_t>>> grid_;
};

// Every link of every road cell: its lanes at both ends equal its way's tags.
// Returns the number of ways with lanes seen on some link.
size_t expect_lanes_come_back(const mapc::MapModel& model) {
  const RoadFinder finder(model);
  std::set<size_t> seen;
  size_t checked_links = 0;
  for (int32_t cell : road_cells(model)) {
    for (int32_t link = 1; link < 32768; ++link) {
      TmqLinkInfo info;
      TmqMapPoint pts[2048];
      int32_t n = 2048;
      const int rc = tmq_dal_read_link(link, cell, &info, 0, pts, &n);
      if (rc != 0 || n < 2) break;
      const long r = finder.find(pts[0], pts[1]);
      if (r < 0) continue;
      const mapc::Road& road = model.roads[static_cast<size_t>(r)];
      const mapc::RoadLanes& want = road.lanes;
      SCOPED_TRACE("way " + std::to_string(road.source_id) + " cell " + std::to_string(cell) + " link " +
                   std::to_string(link));
      const bool fw = want.forward != 0 && road.oneway != mapc::kOneWayBackward;
      const bool bw = want.backward != 0 && road.oneway != mapc::kOneWayForward;
      const EndLanes at_end = lanes_at(cell, link, info.end_node);
      const EndLanes at_start = lanes_at(cell, link, info.start_node);
      if (info.start_node == info.end_node) continue;  // a loop: one node for both ends
      EXPECT_EQ(at_end.count, fw ? want.forward : 0);
      EXPECT_EQ(at_start.count, bw ? want.backward : 0);
      if (fw) {
        EXPECT_EQ(at_end.other, want.backward);
        EXPECT_EQ(at_end.arrows, want.forward_arrows);
      }
      if (bw) {
        EXPECT_EQ(at_start.other, want.forward);
        EXPECT_EQ(at_start.arrows, want.backward_arrows);
      }
      if (want.any()) seen.insert(static_cast<size_t>(r));
      ++checked_links;
    }
  }
  EXPECT_GT(checked_links, 0u);
  return seen.size();
}

std::string temp_dir(const std::string& tag) {
  return (fs::temp_directory_path() / ("mapc_lanes_" + tag + "_" + std::to_string(::getpid()))).string();
}

TEST(Lanes, DrawnRoadsReadBackAsTagged) {
  // Rows 20 m apart; each road is two links (cut at its middle node, where a
  // side road meets it), so the lanes repeat on every link of the way.
  const std::string sketch = R"(origin 113.26 23.07
scale 10 20
map:
A---B---C
    |
D---E---F
    |
G---H---I
    |
J---K---L
    |
M---N---O
roads:
A-B-C name=One oneway=yes lanes=3 turn:lanes="left|through|through;right"
D-E-F name=Two lanes=4
G-H-I name=Three lanes:forward=2 lanes:backward=1 turn:lanes:forward="left;through|right" turn:lanes:backward="reverse"
J-K-L name=Four oneway=-1 turn:lanes="slight_left|through|"
M-N-O name=Five
B-E-H-K-N name=Side
)";
  const std::string dir = temp_dir("sketch");
  fs::remove_all(dir);
  mapc::SketchMap sm;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(sketch, dir, sm, err)) << err;
  EXPECT_TRUE(fs::exists(fs::path(dir) / mapc::kLaneFileName));
  {
    Engine e(dir);
    EXPECT_EQ(expect_lanes_come_back(sm.model), 4u);
  }
  // A recompiled set without lanes has no lane file.
  const std::string plain = sketch.substr(0, sketch.find("roads:")) + "roads:\nA-B-C name=One\n";
  ASSERT_TRUE(mapc::compile_sketch(plain, dir, sm, err)) << err;
  EXPECT_FALSE(fs::exists(fs::path(dir) / mapc::kLaneFileName));
  fs::remove_all(dir);
}

TEST(Lanes, DrawnLaneValuesOutOfRangeAreRefused) {
  mapc::SketchMap sm;
  std::string err;
  for (const char* road : {"A-B lanes=0", "A-B lanes=16", "A-B turn:lanes=\"left|upwards\""}) {
    const std::string sketch = std::string("map:\nA---B\nroads:\n") + road + "\n";
    EXPECT_FALSE(mapc::parse_sketch(sketch, sm, err)) << road;
    EXPECT_NE(err.find("line"), std::string::npos) << err;
  }
}

TEST(Lanes, RealExtractsReadBackAsTagged) {
  // Monaco also with dense cells: their links and lanes lie in level-1 cells.
  const struct {
    const char* file;
    size_t max_road_records;
  } cases[] = {{"osm/monaco.osm.pbf", 0}, {"osm/monaco.osm.pbf", 300}, {"osm/shatin.osm.bz2", 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.file) + (k.max_road_records ? " dense" : ""));
    if (!navi_test::shared_data_present(k.file)) GTEST_SKIP() << k.file << " is absent";
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(k.file), model, st, err)) << err;
    const size_t with_lanes = static_cast<size_t>(
        std::count_if(model.roads.begin(), model.roads.end(), [](const mapc::Road& r) { return r.lanes.any(); }));
    EXPECT_GT(with_lanes, 0u);
    const std::string dir = temp_dir("real");
    fs::remove_all(dir);
    mapc::WriteOptions opt;
    opt.version = model.version;
    opt.road_network = true;
    if (k.max_road_records) opt.limits.max_road_records = k.max_road_records;
    mapc::CompileStats stats;
    ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
    EXPECT_GT(stats.lanes.records, 0u);
    if (k.max_road_records) {
      EXPECT_TRUE(fs::exists(fs::path(dir) / mapc::kExtraFileName));
    }
    {
      Engine e(dir);
      // Every way with lanes is found on some link (a way whose links all
      // overlap another way's cannot be told apart and is not counted).
      const size_t seen = expect_lanes_come_back(model);
      EXPECT_GE(seen * 100, with_lanes * 95) << seen << " of " << with_lanes;
    }
    fs::remove_all(dir);
  }
}

}  // namespace
