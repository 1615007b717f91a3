// Nearest-road queries over the synthetic town with its road network, cells
// cached: the nearest road (capacity 1 and 8) and the nearest level-1 link
// from points beside the roads, and a query far from every road (every pass
// of the growing radius runs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/base/grid.h"
#include "dal/road_network/near_roads.h"
#include "mapc/dataset_writer.h"
#include "mapc/synth_town.h"
#include "util/geodesy.h"

namespace {

// Builds a map data set in a temporary directory, opens it through the tmq_dal calls and times
// nearest-road and nearest-link queries against it. The benchmarks share one fixture, made on
// first use, so compiling the town stays outside the timed loops. Two of them walk its list of
// points in turn, wrapping at the end, while the third repeats a single distant point.
struct Fixture {
  std::string dir;
  std::unique_ptr<uint64_t[]> mem;
  std::vector<TmqMapPoint> points;  // within about 300 metres of a road
  TmqMapPoint far{};

  Fixture() {
    dir = (std::filesystem::temp_directory_path() / ("near_roads_bench_" + std::to_string(::getpid()))).string();
    // The name ends in the process id, which the system can reuse, so leftovers of an earlier run
    // are cleared before compiling.
    std::filesystem::remove_all(dir);
    mapc::MapModel town = mapc::make_synthetic_town(1);
    mapc::WriteOptions opt;
    opt.version = town.version;
    opt.road_network = true;
    mapc::CompileStats stats;
    std::string err;
    mapc::compile_model(town, dir, opt, stats, err);
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + (16 << 20);
    // Allocated as 64-bit words for 8-byte alignment; the extra word covers the remainder of size
    // / 8, and the trailing () zeroes the block.
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
    tmq_dal_init(&setup, nullptr);
    tmq_dal_open_data_set(tmq_dal_current());
    // The fixed seed repeats the same offsets from run to run, keeping timings comparable.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> off(-10000, 10000);
    int32_t max_x = INT32_MIN, min_y = INT32_MAX;
    for (const auto& r : town.roads)
      for (const auto& p : r.points) max_x = std::max(max_x, p.x), min_y = std::min(min_y, p.y);
    for (int i = 0; i < 256 && !town.roads.empty(); ++i) {
      // One index picks both road and vertex: with 100 roads, i = 105 takes road 5 and its vertex
      // 105 % size, so later laps can reach other vertices.
      const auto& r = town.roads[static_cast<size_t>(i) % town.roads.size()];
      const auto& p = r.points[static_cast<size_t>(i) % r.points.size()];
      points.push_back({p.x + off(rng), p.y + off(rng)});
    }
    // Three level-2 cell widths east of the easternmost road point.
    far = {max_x + 3 * kTmqCellWidth[2], min_y};
  }
  ~Fixture() {
    // Files are closed before their directory is deleted.
    tmq_dal_close_files();
    std::filesystem::remove_all(dir);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_NearestRoad(benchmark::State& state) {
  Fixture& f = fixture();
  if (f.points.empty()) return state.SkipWithError("no roads");
  TmqNearRoad list[8];
  size_t i = 0;
  for (auto _ : state) {
    const TmqMapPoint& p = f.points[i++ % f.points.size()];
    // Passed by address, so it is set anew to the full capacity for each query; list has room for
    // the largest argument, 8.
    int32_t count = static_cast<int32_t>(state.range(0));
    benchmark::DoNotOptimize(tmq_dal_find_nearest_road(p.x, p.y, 500, &count, list));
  }
}
BENCHMARK(BM_NearestRoad)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_NearestLink(benchmark::State& state) {
  Fixture& f = fixture();
  if (f.points.empty()) return state.SkipWithError("no roads");
  double sx = 0, sy = 0;
  tmq_geo_LatScaleD(f.points[0].x, f.points[0].y, &sx, &sy);
  // Turns 500 into map units with the x scale at the first point: a scale of 0.01 would give
  // 50000. Computed once, it serves every point and stays out of the timing.
  const int32_t d = static_cast<int32_t>(500 / sx);
  size_t i = 0;
  for (auto _ : state) {
    const TmqMapPoint& p = f.points[i++ % f.points.size()];
    int16_t link;
    int32_t cell;
    benchmark::DoNotOptimize(tmq_dal_find_link_near(1, p.x, p.y, d, &link, &cell));
  }
}
BENCHMARK(BM_NearestLink)->Unit(benchmark::kMicrosecond);

void BM_NearestRoadNoneNear(benchmark::State& state) {
  Fixture& f = fixture();
  TmqNearRoad list[1];
  for (auto _ : state) {
    int32_t count = 1;
    benchmark::DoNotOptimize(tmq_dal_find_nearest_road(f.far.x, f.far.y, 1600, &count, list));
  }
}
BENCHMARK(BM_NearestRoadNoneNear)->Unit(benchmark::kMicrosecond);

}  // namespace
