// Cell fetch and release on a cache hit and on a miss (read, unscramble and
// inflate), a full-screen cell listing, reading a link and collecting all
// links of a road across cells, over the synthetic town with its road
// network; the engine lock's hand-over to a waiting thread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/base/grid.h"
#include "dal/road_network/link_records.h"
#include "dal/data_path/public_entries.h"
#include "dal/road_network/road_chain.h"
#include "mapc/cell_builder.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/synth_town.h"

namespace {

struct Fixture {
  std::string dir;
  std::unique_ptr<uint64_t[]> mem;
  std::vector<int32_t> road_cells;
  std::vector<int32_t> network_cells;  // cells of levels 1 and 2 that carry links

  Fixture() {
    dir = (std::filesystem::temp_directory_path() / ("dal_bench_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    mapc::MapModel town = mapc::make_synthetic_town(1);
    mapc::WriteOptions opt;
    opt.road_network = true;
    mapc::CompileStats stats;
    std::string err;
    std::map<mapc::CellKey, mapc::CellBlocks> cells;
    mapc::build_cells(town, cells, stats.build, err, {}, opt.limits);
    // The largest road cell first.
    size_t largest = 0;
    for (const auto& [k, b] : cells)
      if (k.level == 2 && b.layers.count(2) && b.layers.at(2).size() > 72) {
        int32_t id = static_cast<int32_t>(mapc::cell_id(k.level, k.col, k.row));
        if (b.layers.at(2).size() > largest) {
          largest = b.layers.at(2).size();
          road_cells.insert(road_cells.begin(), id);
        } else {
          road_cells.push_back(id);
        }
      }
    std::vector<int32_t> candidates;
    for (const auto& [k, b] : cells)
      if (k.level == 1 || k.level == 2) candidates.push_back(static_cast<int32_t>(mapc::cell_id(k.level, k.col, k.row)));
    mapc::compile_model(town, dir, opt, stats, err);
    int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + (16 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
    tmq_dal_init(&setup, nullptr);
    tmq_dal_open_data_set(tmq_dal_current());
    for (int32_t id : candidates)
      if (tmq_dal_read_link(1, id, nullptr, 0, nullptr, nullptr) == 0) network_cells.push_back(id);
  }
  ~Fixture() {
    tmq_dal_close_files();
    std::filesystem::remove_all(dir);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_CellFetchHit(benchmark::State& state) {
  Fixture& f = fixture();
  int32_t id = f.road_cells.at(0);
  TmqDalCell c;
  tmq_dal_get_cell(id, 2, &c);
  tmq_dal_release_cell(&c);
  for (auto _ : state) {
    if (tmq_dal_get_cell(id, 2, &c) != 0) state.SkipWithError("fetch failed");
    benchmark::DoNotOptimize(c.data);
    tmq_dal_release_cell(&c);
  }
}
BENCHMARK(BM_CellFetchHit);

void BM_CellFetchMiss(benchmark::State& state) {
  Fixture& f = fixture();
  int32_t id = f.road_cells.at(0);
  TmqDalCell c;
  for (auto _ : state) {
    tmq_dal_drop_cell_blocks(id, 2);
    if (tmq_dal_get_cell(id, 2, &c) != 0) state.SkipWithError("fetch failed");
    benchmark::DoNotOptimize(c.data);
    tmq_dal_release_cell(&c);
  }
  state.counters["bytes"] = c.size;
}
BENCHMARK(BM_CellFetchMiss);

// An 800 x 480 screen at about 1:10000 (level 2 cells, road kind listed at level 1).
void BM_ListScreenCells(benchmark::State& state) {
  fixture();
  const int32_t cx = 407700000, cy = 83100000;
  const int32_t half_w = 2 * 450000, half_h = 2 * 300000 * 480 / 800;
  int32_t ids[256];
  for (auto _ : state) {
    int count = 256;
    int n = tmq_dal_list_cells_in_rect(static_cast<int>(state.range(0)), 2, cx - half_w, cy - half_h, cx + half_w,
                                       cy + half_h, &count, ids);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ListScreenCells)->Arg(2)->Arg(5);

// One link with its name and shape from a cached road cell (the readers work
// on the cached block in place).
void BM_ReadLink(benchmark::State& state) {
  Fixture& f = fixture();
  if (f.network_cells.empty()) return state.SkipWithError("no road network");
  int32_t id = f.network_cells.front();
  TmqLinkInfo info;
  TmqMapPoint points[256];
  for (auto _ : state) {
    int32_t n = 256;
    if (tmq_dal_read_link(1, id, &info, 1, points, &n) != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(points[0]);
  }
}
BENCHMARK(BM_ReadLink);

// All links of the road with the most links in the town, across cells.
void BM_CollectRoadLinks(benchmark::State& state) {
  Fixture& f = fixture();
  std::map<int32_t, std::pair<int, int32_t>> roads;  // road id -> links, a cell holding one
  for (int32_t id : f.network_cells)
    for (int32_t link = 1;; ++link) {
      int32_t road = tmq_dal_get_link_road_id(id, link);
      if (road < 0) break;
      auto& r = roads[road];
      if (r.first++ == 0) r.second = id;
    }
  if (roads.empty()) return state.SkipWithError("no road network");
  auto best = roads.begin();
  for (auto it = roads.begin(); it != roads.end(); ++it)
    if (it->second.first > best->second.first) best = it;
  std::vector<TmqLinkRef> list(4096);
  int32_t count = 0;
  for (auto _ : state) {
    count = static_cast<int32_t>(list.size());
    if (tmq_dal_collect_road_links_in_box(best->second.second, best->first, list.data(), &count, -1) != 0)
      state.SkipWithError("collect failed");
    benchmark::DoNotOptimize(list[0]);
  }
  state.counters["links"] = count;
}
BENCHMARK(BM_CollectRoadLinks)->Unit(benchmark::kMicrosecond);

// From an unlock to the moment the thread already waiting holds the lock
// (target: well under a millisecond; a polling waiter would sleep up to 200 ms).
void BM_EngineLockHandoff(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  TmqDalState s;
  for (auto _ : state) {
    if (tmq_dal_lock(&s) != 0) state.SkipWithError("lock failed");
    std::atomic<int64_t> got{0};
    std::thread waiter([&] {
      if (tmq_dal_lock(&s) != 0) return;
      got = Clock::now().time_since_epoch().count();
      tmq_dal_unlock(&s);
    });
    for (;;) {
      {
        std::lock_guard<std::mutex> g(s.lock_mutex);
        if (s.lock_waiters == 1) break;
      }
      std::this_thread::yield();
    }
    int64_t t0 = Clock::now().time_since_epoch().count();
    tmq_dal_unlock(&s);
    waiter.join();
    if (got == 0) state.SkipWithError("waiter timed out");
    state.SetIterationTime(std::chrono::duration<double>(Clock::duration(got - t0)).count());
  }
}
BENCHMARK(BM_EngineLockHandoff)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
