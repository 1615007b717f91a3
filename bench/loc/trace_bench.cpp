// The whole positioning step along the real Andorra trace over its compiled
// extract (both shifted into the positioning region), cells cached: per fix the
// queue, run mode, fusion filter, thresholds, map matching, dead-reckoning
// adjustments and output, at a car's pace and at walking pace. The peer on the same
// fixes in the same run is a plain nearest-road projection (the links within 50 m
// fetched, their shapes read and the fix projected on each, the nearest kept).
// Beside the positioning step, guidance's per-fix update on the same fixes: a
// route planned through the trace, guidance started on it, and each fix's
// matched position handed to the update, as the running system does after
// each step. Skipped when the shared data is absent. `--pairs` makes the
// documented ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dal/data_path/data_set_open.h"
#include "dal/data_path/work_area_setup.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/match.h"
#include "loc/module/loc_input.h"
#include "core/routes/route_catalog.h"
#include "core/routes/shape_buffer.h"
#include "guide/guide.h"
#include "guide/guide_params.h"
#include "guide/guide_update.h"
#include "loc/module/loc_module.h"
#include "mapc/dataset_writer.h"
#include "rp/plan/planner.h"
#include "rp/record/stored_route.h"
#include "mapc/osm_reader.h"
#include "step_rig.h"
#include "../common/paired_rounds.h"
#include "../common/pairs_main.h"

namespace {

constexpr int32_t kShift = 112 * 3600000;  // 112 degrees of longitude, in map units
constexpr double kPi = 3.14159265358979323846;

struct Fix {
  TmqMapPoint p;
  int16_t compass;
};

struct Fixture {
  std::string dir;
  std::unique_ptr<uint64_t[]> mem;
  std::vector<TmqMapPoint> trace;
  bool ok = false;

  Fixture() {
    const std::string data = std::string(NAVI_SHARED_DATA_DIR) + "/traces/";
    if (!std::filesystem::exists(data + "andorra.osm.pbf") ||
        !std::filesystem::exists(data + "andorra_for_map_matching.gpx"))
      return;
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    if (!mapc::read_osm(data + "andorra.osm.pbf", model, st, err)) return;
    for (auto& r : model.roads)
      for (auto& p : r.points) p.x += kShift;
    model.areas.clear();
    model.lines.clear();
    model.pois.clear();
    model.places.clear();
    model.boundaries.clear();
    dir = (std::filesystem::temp_directory_path() / ("trace_bench_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    mapc::WriteOptions opt;
    opt.version = model.version;
    opt.road_network = true;
    mapc::CompileStats stats;
    if (!mapc::compile_model(model, dir, opt, stats, err)) return;
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + (64 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
    if (tmq_dal_init(&setup, nullptr) != 0) return;
    tmq_dal_open_data_set(tmq_dal_current());
    // The trace points (lat and lon attributes of trkpt), shifted.
    std::ifstream in(data + "andorra_for_map_matching.gpx");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    for (size_t at = text.find("<trkpt"); at != std::string::npos; at = text.find("<trkpt", at + 1)) {
      const size_t lat = text.find("lat=\"", at), lon = text.find("lon=\"", at);
      if (lat == std::string::npos || lon == std::string::npos) break;
      trace.push_back({static_cast<int32_t>(std::lround(std::stod(text.substr(lon + 5)) * 3600000)) + kShift,
                       static_cast<int32_t>(std::lround(std::stod(text.substr(lat + 5)) * 3600000))});
    }
    ok = trace.size() >= 2;
  }
  ~Fixture() {
    if (!dir.empty()) {
      tmq_dal_close_files();
      std::filesystem::remove_all(dir);
    }
  }

  // One fix a second along the trace at `speed` m/s.
  std::vector<Fix> Fixes(double speed) const {
    std::vector<double> at(trace.size(), 0.0);
    for (size_t i = 1; i < trace.size(); ++i) {
      double ux, uy;
      tmq_loc_UnitsPerMetre(trace[i].x, trace[i].y, &ux, &uy);
      at[i] = at[i - 1] + tmq_loc_MetresBetween(trace[i - 1], trace[i], ux, uy);
    }
    std::vector<Fix> out;
    size_t seg = 1;
    for (double d = 0; d <= at.back(); d += speed) {
      while (seg + 1 < trace.size() && at[seg] < d) ++seg;
      const TmqMapPoint a = trace[seg - 1], b = trace[seg];
      const double t = at[seg] > at[seg - 1] ? (d - at[seg - 1]) / (at[seg] - at[seg - 1]) : 0;
      const double k = std::cos(a.y / 3600000.0 * kPi / 180);
      const double compass = std::fmod(std::atan2((b.x - a.x) * k, b.y - a.y) * 180 / kPi + 360.0, 360.0);
      out.push_back({{static_cast<int32_t>(std::lround(a.x + t * (b.x - a.x))),
                      static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)))},
                     static_cast<int16_t>(std::lround(compass) % 360)});
    }
    return out;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// One fix of the trace at a pace in m/s through the whole step; whether it
// published a road.
bool StepAlong(StepRig& rig, const Fix& fix, double speed) {
  const auto knots2 = static_cast<int32_t>(std::lround(speed * 3600 / 0.5144444));
  return rig.Step(fix.p, fix.compass, knots2) == kLocStepDone && rig.out.linkId > 0;
}

// The argument is the pace in decimetres a second (100: a car in town, 10: walking).
void BM_TraceWholeStep(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no Andorra trace");
  const double speed = static_cast<double>(state.range(0)) / 10;
  const std::vector<Fix> fixes = f.Fixes(speed);
  auto rig = std::make_unique<StepRig>();
  size_t i = 0;
  int64_t matched = 0;
  for (auto _ : state) {
    if (i == fixes.size()) {
      // The trace again from its start, with a fresh engine.
      state.PauseTiming();
      rig = std::make_unique<StepRig>();
      i = 0;
      state.ResumeTiming();
    }
    matched += StepAlong(*rig, fixes[i++], speed) ? 1 : 0;
  }
  state.counters["matched"] = benchmark::Counter(static_cast<double>(matched), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TraceWholeStep)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

// Guidance on a route planned through the trace (its start, three via points
// and its end, quickest), fed the matched position of every fix.
struct GuideRig {
  TmqRouteStore store;
  TmqRpPlanner planner;
  TmqMatchedPos matched{};
  std::unique_ptr<TmqGuideWork> work = std::make_unique<TmqGuideWork>();
  TmqGuideEngine engine;
  bool ok = false;

  static GuideRig*& current() {
    static GuideRig* rig = nullptr;
    return rig;
  }
  static const TmqShapeRoute* route_source() {
    static TmqShapeRouteView view;
    GuideRig* r = current();
    if (r == nullptr || !r->store.valid) return nullptr;
    tmq_rp_ShapeRouteOf(&r->store, &view);
    return &view.route;
  }
  explicit GuideRig(const std::vector<TmqMapPoint>& trace) {
    current() = this;
    tmq_rp_InitRouteStore(&store, 3);
    if (tmq_rp_Init(&planner, &store) != 0 || tmq_hc_CatalogCreateSized(0, 0) != 0) return;
    tmq_hc_SetShapeRouteSource(&GuideRig::route_source);
    engine.work = work.get();
    engine.route = &store;
    engine.matched = &matched;
    engine.maxViaPoints = 3;
    engine.cancelRoute = [] {};
    tmq_gd_SetEngine(&engine);
    if (tmq_gd_Init(&engine) != 0) return;
    const size_t n = trace.size();
    TmqRpRequest r;
    r.start = trace.front();
    r.points = {trace[n / 4], trace[n / 2], trace[3 * n / 4], trace.back()};
    ok = tmq_rp_Plan(&planner, &r) == 0 && store.valid != 0;
    tmq_hc_ResetShapeBuffer(nullptr);
  }
  ~GuideRig() {
    tmq_gd_Shutdown(&engine);
    tmq_gd_SetEngine(nullptr);
    tmq_hc_SetShapeRouteSource(nullptr);
    tmq_hc_CatalogDestroy(nullptr);
    current() = nullptr;
  }
  GuideRig(const GuideRig&) = delete;
  GuideRig& operator=(const GuideRig&) = delete;
  // Guidance again from the route's start.
  bool restart() {
    matched.output = TmqLocOutput{};
    return tmq_gd_Restart(&engine) == 0;
  }
};

// The peer: the nearest road within 50 m of a fix; its link, or -1.
int16_t NearestRoad(const TmqMapPoint p) {
  double ux, uy;
    tmq_loc_UnitsPerMetre(p.x, p.y, &ux, &uy);
    TmqLinkRef refs[kLocCandidateMax];
    int32_t n = 0;
    tmq_loc_FetchNearbyLinks(p.x, p.y, static_cast<int32_t>((ux + uy) / 2 * 50), kLocCandidateMax, &n, refs);
    double best = 1e18;
    int16_t link = -1;
    for (int32_t k = 0; k < n; ++k) {
      TmqLocLinkInfo info;
      TmqMapPoint pts[512];
      int32_t count = 512;
      const auto l = static_cast<int16_t>(refs[k].code & 0xFFFF);
      if (tmq_loc_ReadLinkShape(refs[k].cell_id, l, &info, 0, pts, &count) != 0 || count < 2) continue;
      TmqLocProjection pr;
      if (tmq_loc_ProjectOnShape(p, pts, 0, count - 1, ux, uy, &pr) && pr.metres < best) best = pr.metres, link = l;
    }
    return link;
}

void BM_TraceNearestRoad(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no Andorra trace");
  const std::vector<Fix> fixes = f.Fixes(static_cast<double>(state.range(0)) / 10);
  size_t i = 0;
  int64_t matched = 0;
  for (auto _ : state) {
    const int16_t link = NearestRoad(fixes[i++ % fixes.size()].p);
    benchmark::DoNotOptimize(link);
    matched += link > 0 ? 1 : 0;
  }
  state.counters["matched"] = benchmark::Counter(static_cast<double>(matched), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TraceNearestRoad)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

// The claim: the whole step per fix beside the nearest-road projection, over
// the whole trace at each pace, in interleaved rounds of CPU time (each of our
// passes starts a fresh engine, outside the time).
int RunPairs(int rounds) {
  Fixture& f = fixture();
  if (!f.ok) {
    std::fprintf(stderr, "no Andorra trace\n");
    return 1;
  }
  std::printf("The Andorra trace, CPU time per fix, %d interleaved rounds of 3 passes over the trace a side (a "
              "round's figure: the median pass):\n\n",
              rounds);
  bench::print_pair_header("µs");
  for (const double speed : {10.0, 1.0}) {
    const std::vector<Fix> fixes = f.Fixes(speed);
    const double n = static_cast<double>(fixes.size());
    const bench::Side ours{"the whole step", [&] {
                             auto rig = std::make_unique<StepRig>();
                             return bench::cpu_seconds_of([&] {
                                      for (const Fix& fix : fixes) benchmark::DoNotOptimize(StepAlong(*rig, fix, speed));
                                    }) /
                                    n;
                           }};
    const bench::Side peer{"nearest-road projection", [&] {
                             return bench::cpu_seconds_of([&] {
                                      for (const Fix& fix : fixes) benchmark::DoNotOptimize(NearestRoad(fix.p));
                                    }) /
                                    n;
                           }};
    bench::run_pair(speed > 5 ? "positioning, car pace (10 m/s)" : "positioning, walking pace (1 m/s)", ours, peer,
                    rounds, 3, 1e6, bench::Reading::kOverPeer);
  }
  // Guidance's per-fix update beside the positioning step: each pass runs the
  // step on every fix and hands its matched position to guidance; the update's
  // CPU time alone is guidance's figure, the step's alone the other side's.
  GuideRig guide(f.trace);
  if (!guide.ok) {
    std::printf("\nguidance: no route planned through the trace\n");
    return 0;
  }
  std::printf("\nGuidance's per-fix update on a route planned through the trace (start, three via points, end), "
              "beside the positioning step of the same fixes; updates done / fixes:\n\n");
  bench::print_pair_header("µs");
  for (const double speed : {10.0, 1.0}) {
    const std::vector<Fix> fixes = f.Fixes(speed);
    const double n = static_cast<double>(fixes.size());
    int updated = 0;
    const bench::Side ours{"guidance's update", [&] {
                             auto rig = std::make_unique<StepRig>();
                             if (!guide.restart()) return 0.0;
                             double spent = 0;
                             updated = 0;
                             for (const Fix& fix : fixes) {
                               StepAlong(*rig, fix, speed);
                               guide.matched.output = rig->out;
                               const double t0 = bench::thread_cpu_seconds();
                               updated += tmq_gd_Update(&guide.engine) == 0 ? 1 : 0;
                               spent += bench::thread_cpu_seconds() - t0;
                             }
                             return spent / n;
                           }};
    const bench::Side peer{"the positioning step", [&] {
                             auto rig = std::make_unique<StepRig>();
                             return bench::cpu_seconds_of([&] {
                                      for (const Fix& fix : fixes) benchmark::DoNotOptimize(StepAlong(*rig, fix, speed));
                                    }) /
                                    n;
                           }};
    bench::run_pair(speed > 5 ? "guidance update, car pace (10 m/s)" : "guidance update, walking pace (1 m/s)", ours,
                    peer, rounds, 3, 1e6, bench::Reading::kOverPeer);
    std::printf("(updates done: %d of %zu fixes)\n", updated, fixes.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::pairs_or_benchmarks(argc, argv, RunPairs, 9); }
