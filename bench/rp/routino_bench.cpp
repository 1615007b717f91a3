// The route planner beside Routino's library on the same 1,000 random pairs of
// road points, on Sha Tin and Monaco, both in-process with their data loaded
// once. Each side runs in a child process of its own, so that its peak memory
// (the child's maximum resident set) is its own: the planner with its data
// engine heap and node pool, Routino with its database. The quickest route
// (car) on each side; the per-route time is the mean CPU time over all pairs,
// the data loading and the tying of the points to the roads (leg ends,
// waypoints) excluded on both sides. Routino runs as it does by itself (its own tagging rules
// and pruning), with the compiler's class speeds as its profile.
//
//   rp_routino_bench              runs both regions and prints the table
//   rp_routino_bench --planner    runs the planner alone on both regions,
//                                 in-process (for a profiler), with a digest of
//                                 every route's links and cost: a change that
//                                 should not alter routes keeps the digest
//   rp_routino_bench --planner shatin|monaco   one region alone
//   rp_routino_bench --planner monaco 20       the timed routes 20 times over
//                                               (the planner's share of a profile)
//   ... --no-landmarks                          the planner with the straight-line
//                                               estimate alone
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dal/data_path/data_set_open.h"
#include "dal/data_path/work_area_setup.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "rp/plan/leg_ends.h"
#include "rp/plan/leg_store.h"
#include "support/routino_peer.h"
#include "util/geo_types.h"

namespace {

constexpr int kPairs = 1000;
// The data engine's heap: the cell cache of the compiled region (both regions
// fit whole; a larger heap only adds untouched memory to the peak).
constexpr int64_t kDataHeap = int64_t{8} << 20;

struct Pair {
  int32_t x0, y0, x1, y1;  // map units
};

struct Result {
  double micros_per_route = 0;
  double nodes_per_route = 0;   // nodes the planner's search popped
  double no_route_share = 0;    // the share of them popped by legs without a route
  int64_t no_route_proofs = 0;  // legs without a route proved without a search
  int64_t peak_kib = 0;
  int routes = 0;
  uint64_t digest = 0;          // of the routes' link ends and costs, in pair order
  int64_t landmark_micros = 0;  // building the landmark table (in the untimed first pass)
  int64_t landmark_kib = 0;
  int64_t landmark_cells = 0, landmark_runs = 0;  // cells the table holds, timed runs it served
};

// FNV-1a over one value.
void mix(uint64_t* digest, int64_t value) {
  for (int i = 0; i < 8; ++i) *digest = (*digest ^ ((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF)) * 0x100000001B3u;
}

// Random pairs of road points of the model (a point of a random road each).
std::vector<Pair> random_pairs(const mapc::MapModel& model) {
  std::vector<Pair> pairs;
  std::mt19937 rng(20261218);
  auto point = [&]() {
    const auto& r = model.roads[rng() % model.roads.size()];
    return r.points[rng() % r.points.size()];
  };
  while (pairs.size() < kPairs && !model.roads.empty()) {
    const auto a = point(), b = point();
    pairs.push_back({a.x, a.y, b.x, b.y});
  }
  return pairs;
}

// CPU time of the calling thread: on a shared machine the time the work
// itself takes, whatever else runs beside it.
double cpu_micros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double degrees(int32_t units) { return static_cast<double>(units) / kTmqUnitsPerDegree; }

int g_repeat = 1;         // times the planner-only run plans the pairs
bool g_landmarks = true;  // the planner's landmark estimate on

Result run_planner(const std::string& dir, const std::vector<Pair>& pairs, int repeat = 1) {
  const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + kDataHeap;
  std::unique_ptr<uint64_t[]> mem(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
  tmq_dal_init(&setup, nullptr);
  tmq_dal_open_data_set(tmq_dal_current());
  TmqRpSearch search;
  search.useLandmarks = g_landmarks;
  tmq_rp_InitCostParams(&search.cost, kRpFlagFastest);
  tmq_rp_AllocNodePool(&search.storage, 40 << 20, kRpFlagFastest);
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 0);
  // Leg ends first (the nearest link to each point), as Routino finds its waypoints first.
  std::vector<std::pair<TmqRpLegEnd, TmqRpLegEnd>> legs;
  for (const Pair& p : pairs) {
    TmqRpLegEnd a, b;
    if (tmq_rp_FindLegEnd(2, p.x0, p.y0, 0, 0, &a) == 0 && tmq_rp_FindLegEnd(2, p.x1, p.y1, 0, 0, &b) == 0)
      legs.push_back({a, b});
  }
  for (const auto& [a, b] : legs) tmq_rp_PlanRoute(&search, &store, {a, b});  // cells cached
  Result r;
  r.landmark_micros = search.landmarks.buildMicros;
  r.landmark_kib = static_cast<int64_t>(search.landmarks.bytes() / 1024);
  r.landmark_cells = static_cast<int64_t>(search.landmarks.cellIds.size());
  const int32_t runs_before = search.landmarks.runs;
  r.digest = 0xCBF29CE484222325u;
  const double t0 = cpu_micros();
  int64_t popped = 0, popped_no_route = 0;
  for (int pass = 1; pass < repeat; ++pass)
    for (const auto& [a, b] : legs) tmq_rp_PlanRoute(&search, &store, {a, b});
  const int32_t proofs_before = search.noRouteProofs;
  for (const auto& [a, b] : legs) {
    const int32_t status = tmq_rp_PlanRoute(&search, &store, {a, b});
    r.routes += status == 0 ? 1 : 0;
    popped += search.nodesPopped;
    if (status != 0) popped_no_route += search.nodesPopped;
    mix(&r.digest, status);
    mix(&r.digest, search.reachedCost);
    for (const TmqRpPathStep& step : search.path)
      mix(&r.digest, (int64_t{step.cellId} << 32) | static_cast<uint32_t>(step.linkEnd));
  }
  r.landmark_runs = search.landmarks.runs - runs_before;
  r.nodes_per_route = static_cast<double>(popped) / static_cast<double>(legs.size());
  r.no_route_share = popped > 0 ? static_cast<double>(popped_no_route) / static_cast<double>(popped) : 0;
  r.no_route_proofs = search.noRouteProofs - proofs_before;
  r.micros_per_route = (cpu_micros() - t0) / static_cast<double>(legs.size() * static_cast<size_t>(repeat));
  tmq_dal_close_files();
  return r;
}

Result run_routino(const std::string& dir, const std::vector<Pair>& pairs) {
  routino_peer::Routino routino(dir, routino_peer::Setup::kOwn);
  Result r;
  if (!routino.ready()) {
    std::fprintf(stderr, "Routino: %s\n", routino.problem().c_str());
    return r;
  }
  // Waypoints first, as the planner finds its leg ends first: both sides
  // are timed on the route calculation alone.
  std::vector<std::pair<Routino_Waypoint*, Routino_Waypoint*>> legs;
  for (const Pair& p : pairs) {
    Routino_Waypoint* a = routino.waypoint(degrees(p.y0), degrees(p.x0));
    Routino_Waypoint* b = routino.waypoint(degrees(p.y1), degrees(p.x1));
    if (a != nullptr && b != nullptr)
      legs.push_back({a, b});
    else
      std::free(a), std::free(b);
  }
  for (const auto& [a, b] : legs) routino.quickest(a, b);  // database pages resident
  const double t0 = cpu_micros();
  for (const auto& [a, b] : legs) r.routes += routino.quickest(a, b) > 0 ? 1 : 0;
  r.micros_per_route = (cpu_micros() - t0) / static_cast<double>(legs.size());
  for (const auto& [a, b] : legs) std::free(a), std::free(b);
  return r;
}

// Runs `work` in a child process and reads back its result with the child's
// peak resident set.
template <typename Work>
Result in_child(Work work) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    Result r = work();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    r.peak_kib = use.ru_maxrss;
    const bool ok = write(fd[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    _exit(ok ? 0 : 1);
  }
  close(fd[1]);
  Result r;
  if (read(fd[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {};
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

void region(const char* name, const char* slug, const std::string& osm, const std::string& work, bool planner_only) {
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  if (!std::filesystem::exists(osm) || !mapc::read_osm(osm, model, st, err)) {
    std::printf("| %s | extract %s not read %s |\n", name, osm.c_str(), err.c_str());
    return;
  }
  const std::string ours = work + "/" + slug + "_navi", theirs = work + "/" + slug + "_routino";
  std::filesystem::create_directories(ours);
  std::filesystem::create_directories(theirs);
  mapc::WriteOptions opt;
  opt.version = model.version;
  opt.road_network = true;
  mapc::CompileStats stats;
  if (!mapc::compile_model(model, ours, opt, stats, err) ||
      (!planner_only && !routino_peer::build_database(osm, theirs, routino_peer::Setup::kOwn))) {
    std::printf("| %s | data not built %s |\n", name, err.c_str());
    return;
  }
  const std::vector<Pair> pairs = random_pairs(model);
  if (planner_only) {
    const Result a = run_planner(ours, pairs, g_repeat);
    std::printf(
        "| %s | %.1f µs (%d routes, %.0f nodes popped a route, %.0f%% of them by legs without a route, %lld of "
        "those proved; digest %016llx; landmarks built in %.1f ms, %lld KiB, %lld cells, %lld runs) |\n",
        name, a.micros_per_route, a.routes, a.nodes_per_route, 100.0 * a.no_route_share,
        static_cast<long long>(a.no_route_proofs), static_cast<unsigned long long>(a.digest),
        static_cast<double>(a.landmark_micros) / 1000.0, static_cast<long long>(a.landmark_kib),
        static_cast<long long>(a.landmark_cells), static_cast<long long>(a.landmark_runs));
    return;
  }
  const Result base = in_child([] { return Result{}; });
  const Result a = in_child([&] { return run_planner(ours, pairs); });
  const Result b = in_child([&] { return run_routino(theirs, pairs); });
  // Each child starts with the bench's own pages (the compiled model): subtract them.
  auto mb = [&](const Result& r) { return static_cast<double>(r.peak_kib - base.peak_kib) / 1024.0; };
  std::printf("| %s | %.0f µs (%d routes) | %.1f MB | %.0f µs (%d routes) | %.1f MB | %.1f× |\n", name,
              a.micros_per_route, a.routes, mb(a), b.micros_per_route, b.routes, mb(b),
              a.micros_per_route > 0 ? b.micros_per_route / a.micros_per_route : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--no-landmarks") g_landmarks = false, argc = i;  // the last argument
  const bool planner_only = argc > 1 && std::string(argv[1]) == "--planner";
  const std::string only = argc > 2 ? argv[2] : "";  // "shatin" or "monaco": that region alone
  if (planner_only && argc > 3) g_repeat = std::max(1, std::atoi(argv[3]));
  const std::string work =
      (std::filesystem::temp_directory_path() / ("rp_routino_bench_" + std::to_string(getpid()))).string();
  std::printf("Quickest car routes between %d random road points, data loaded once, the mean per route:\n\n", kPairs);
  std::printf("| region | planner | planner peak memory | Routino | Routino peak memory | planner faster |\n");
  std::printf("|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  const std::string data = NAVI_SHARED_DATA_DIR;
  if (only.empty() || only == "shatin") region("Sha Tin", "shatin", data + "/osm/shatin.osm.bz2", work, planner_only);
  if (only.empty() || only == "monaco") region("Monaco", "monaco", data + "/osm/monaco.osm.pbf", work, planner_only);
  std::filesystem::remove_all(work);
  return 0;
}
