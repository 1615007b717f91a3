// Per-fix map matching over the compiled Sha Tin extract, cells cached: a search
// fix among up to 100 candidate roads at the densest places (candidate fetch,
// shapes and segment table, evaluation, choice and commit), and a tracking fix on
// a locked road. Skipped when the shared extract is absent.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dal/data_path/data_set_open.h"
#include "dal/data_path/work_area_setup.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/module/loc_input.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/match.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "step_rig.h"

namespace {

struct Fixture {
  std::string dir;
  std::unique_ptr<uint64_t[]> mem;
  std::vector<TmqMapPoint> dense;  // places with the most candidate roads within the search radius
  std::vector<TmqMapPoint> drive;  // 10 m steps along one road
  int16_t drive_course = 0;        // its direction, degrees counter-clockwise from east
  bool ok = false;

  Fixture() {
    const std::string osm = std::string(NAVI_SHARED_DATA_DIR) + "/osm/shatin.osm.bz2";
    if (!std::filesystem::exists(osm)) return;
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    if (!mapc::read_osm(osm, model, st, err)) return;
    dir = (std::filesystem::temp_directory_path() / ("match_bench_" + std::to_string(::getpid()))).string();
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
    // Every road point is a place; keep the 64 with the most candidates.
    std::vector<std::pair<int32_t, TmqMapPoint>> places;
    for (size_t r = 0; r < model.roads.size(); r += 3) {
      for (const auto& p : model.roads[r].points) {
        double ux, uy;
        tmq_loc_UnitsPerMetre(p.x, p.y, &ux, &uy);
        TmqLinkRef refs[kLocCandidateMax];
        int32_t n = 0;
        tmq_loc_FetchNearbyLinks(p.x, p.y, static_cast<int32_t>((ux + uy) / 2 * 80), kLocCandidateMax, &n, refs);
        places.push_back({n, {p.x, p.y}});
        break;
      }
    }
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < places.size() && i < 64; ++i) dense.push_back(places[i].second);
    // A straight stretch of a long road, in 10 m steps.
    for (const auto& r : model.roads) {
      if (r.points.size() < 2) continue;
      const TmqMapPoint a{r.points[0].x, r.points[0].y}, b{r.points[1].x, r.points[1].y};
      double ux, uy;
      tmq_loc_UnitsPerMetre(a.x, a.y, &ux, &uy);
      const double len = tmq_loc_MetresBetween(a, b, ux, uy);
      if (len < 200) continue;
      drive_course = static_cast<int16_t>(tmq_loc_GroundHeading(a, b, ux, uy));
      for (double d = 0; d <= len; d += 10)
        drive.push_back(
            {static_cast<int32_t>(a.x + d / len * (b.x - a.x)), static_cast<int32_t>(a.y + d / len * (b.y - a.y))});
      break;
    }
    ok = !dense.empty() && !drive.empty();
  }
  ~Fixture() {
    if (!dir.empty()) {
      tmq_dal_close_files();
      std::filesystem::remove_all(dir);
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

struct Rig {
  std::unique_ptr<TmqLocState> s = std::make_unique<TmqLocState>();
  std::unique_ptr<TmqLocMatcher> m = std::make_unique<TmqLocMatcher>();
  int32_t second = 36000;
  Rig() {
    tmq_loc_Init(s.get());
    tmq_loc_MatcherInit(m.get());
    tmq_loc_InstallMatcher(s.get(), m.get());
  }
  int Fix(TmqMapPoint p, int32_t state, int16_t course = 0) {
    TmqGpsFix f{};
    f.x = p.x;
    f.y = p.y;
    f.speed = 84000;  // 12 m/s
    f.course = course;
    f.utcTime = (second / 3600) * 10000 + (second / 60 % 60) * 100 + second % 60;
    ++second;
    s->fix_time = f.utcTime * 1000;
    s->last_fix = f;
    s->last_valid_x = p.x;
    s->last_valid_y = p.y;
    s->matching_state = state;
    tmq_loc_UpdateLatScale(s.get(), p.x, p.y);
    return tmq_loc_MatchFix(m.get(), s.get(), &f);
  }
};

// A search fix at the densest places: every candidate read, cut, evaluated. The
// argument is the search radius in metres (80 by default; 250 fills the 100
// candidates).
void BM_SearchFixDense(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no Sha Tin extract");
  Rig rig;
  rig.s->search_radius = static_cast<int16_t>(state.range(0));
  size_t i = 0;
  int64_t candidates = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig.Fix(f.dense[i++ % f.dense.size()], kMatchUnlocked));
    candidates += rig.m->candidate_count;
  }
  state.counters["candidates"] =
      benchmark::Counter(static_cast<double>(candidates), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SearchFixDense)->Arg(80)->Arg(250)->Unit(benchmark::kMicrosecond);

// A tracking fix on a locked road at the same places.
void BM_TrackFix(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no Sha Tin extract");
  Rig rig;
  size_t i = 0;
  for (; i < f.drive.size() && rig.s->matching_state != kMatchLocked; ++i)
    rig.Fix(f.drive[i], rig.s->matching_state, f.drive_course);
  if (rig.s->matching_state != kMatchLocked) return state.SkipWithError("no lock");
  const size_t from = i;
  for (auto _ : state) {
    if (i >= f.drive.size()) i = from;
    benchmark::DoNotOptimize(rig.Fix(f.drive[i++], kMatchLocked, f.drive_course));
  }
}
BENCHMARK(BM_TrackFix)->Unit(benchmark::kMicrosecond);

// One fix at 12 m/s through the whole step; whether a road is matched.
bool StepAt(StepRig& rig, TmqMapPoint p, int16_t compass) {
  rig.Step(p, compass, 84000);
  return rig.s->match_link > 0;
}

// The whole positioning step (queue, run mode, fusion filter, thresholds, map
// matching, dead-reckoning adjustments, output) of GPS fixes along the straight
// stretch, or hopping between the densest places (every fix a search among the
// candidates there). "matched": the share of steps that published a road.
void BM_WholeStep(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) return state.SkipWithError("no Sha Tin extract");
  StepRig rig;
  const bool dense = state.range(0) == 1;
  rig.s->search_radius = 80;
  // Compass course of the straight stretch (its course is counter-clockwise from east).
  const auto compass = static_cast<int16_t>(((90 - f.drive_course) % 360 + 360) % 360);
  size_t i = 0;
  int64_t matched = 0, candidates = 0;
  for (auto _ : state) {
    if (dense) {
      matched += StepAt(rig, f.dense[i++ % f.dense.size()], 0) ? 1 : 0;
    } else {
      if (i >= f.drive.size()) i = 0;
      matched += StepAt(rig, f.drive[i++], compass) ? 1 : 0;
    }
    candidates += rig.m->candidate_count;
  }
  state.counters["matched"] = benchmark::Counter(static_cast<double>(matched), benchmark::Counter::kAvgIterations);
  state.counters["candidates"] =
      benchmark::Counter(static_cast<double>(candidates), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
