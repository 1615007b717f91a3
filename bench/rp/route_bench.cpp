// Route planning over a compiled data set: Monaco from the reference data when
// it is there, else the synthetic town. Each iteration plans one leg between
// two of 64 fixed random points on the roads, cells cached after the first
// round; the counters give the nodes popped and cells loaded per leg.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dal/data_path/data_set_open.h"
#include "dal/data_path/work_area_setup.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/synth_town.h"
#include "rp/plan/leg_ends.h"
#include "rp/plan/leg_store.h"

namespace {

// Both benchmarks share one map, compiled into a directory named after the process id and opened
// through the data engine, which works inside `mem`. The constructor must finish before any
// planning, since it opens the data set and ties the random points to it as `ends`. `plan_legs`
// then gives each benchmark its own search and route store and steps through pairs of those ends.
struct Fixture {
  std::string dir;
  std::unique_ptr<uint64_t[]> mem;
  std::vector<TmqRpLegEnd> ends;

  Fixture() {
    dir = (std::filesystem::temp_directory_path() / ("rp_bench_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    const std::string monaco = std::string(NAVI_SHARED_DATA_DIR) + "/osm/monaco.osm.pbf";
    if (!std::filesystem::exists(monaco) || !mapc::read_osm(monaco, model, st, err))
      model = mapc::make_synthetic_town(1);
    mapc::WriteOptions opt;
    opt.version = model.version;
    opt.road_network = true;
    mapc::CompileStats stats;
    mapc::compile_model(model, dir, opt, stats, err);
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + (48 << 20);
    // Whole 64-bit words keep the block aligned, and the extra word covers the division's
    // remainder: 20 bytes would take 3 words. The trailing parentheses zero it.
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
    tmq_dal_init(&setup, nullptr);
    tmq_dal_open_data_set(tmq_dal_current());
    std::mt19937 rng(11);
    // Points that tie to no link are skipped, so the cap on tries ends the loop and `ends` may
    // hold fewer than 64.
    for (int i = 0; ends.size() < 64 && i < 1000 && !model.roads.empty(); ++i) {
      const auto& r = model.roads[rng() % model.roads.size()];
      const auto& p = r.points[rng() % r.points.size()];
      TmqRpLegEnd e;
      if (tmq_rp_FindLegEnd(2, p.x, p.y, 0, 0, &e) == 0) ends.push_back(e);
    }
  }
  // The files are closed before their directory goes; `mem` is freed only after this body.
  ~Fixture() {
    tmq_dal_close_files();
    std::filesystem::remove_all(dir);
  }
};

Fixture& fixture() {
  // Built on the first call, ahead of the timed loop, and destroyed at exit.
  static Fixture f;
  return f;
}

void plan_legs(benchmark::State& state, uint32_t flags) {
  Fixture& f = fixture();
  if (f.ends.size() < 2) {
    state.SkipWithError("no leg ends");
    return;
  }
  TmqRpSearch search;
  tmq_rp_InitCostParams(&search.cost, flags);
  tmq_rp_AllocNodePool(&search.storage, 40 << 20, flags);
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 0);
  size_t i = 0;
  int64_t popped = 0, cells = 0, legs = 0;
  for (auto _ : state) {
    const TmqRpLegEnd& a = f.ends[i % f.ends.size()];
    // With 64 ends, leg 0 runs from end 0 to 3 and leg 1 from 1 to 10. The two indices never meet,
    // as 6i + 3 is odd, and the sequence repeats after 64 legs.
    const TmqRpLegEnd& b = f.ends[(i * 7 + 3) % f.ends.size()];
    ++i;
    benchmark::DoNotOptimize(tmq_rp_PlanRoute(&search, &store, {a, b}));
    popped += search.nodesPopped, cells += search.cellsLoaded, ++legs;
  }
  state.counters["popped"] = benchmark::Counter(static_cast<double>(popped) / static_cast<double>(legs));
  // A mean over the whole run, so first-round loads weigh less the more iterations there are.
  state.counters["cells"] = benchmark::Counter(static_cast<double>(cells) / static_cast<double>(legs));
}

void BM_PlanShortest(benchmark::State& state) { plan_legs(state, kRpFlagPlainLength); }
void BM_PlanRecommended(benchmark::State& state) { plan_legs(state, 0); }

BENCHMARK(BM_PlanShortest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanRecommended)->Unit(benchmark::kMicrosecond);

}  // namespace
