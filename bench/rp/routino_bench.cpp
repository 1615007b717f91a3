// The route planner beside Routino's library on the same 1,000 random pairs of
// road points, on Sha Tin and Monaco, both in-process with their data loaded
// once. Each side runs in a child process of its own, so that its peak memory
// (the child's maximum resident set) is its own: the planner with its data
// engine heap and node pool, Routino with its database. The quickest route
// (car) on each side; the data loading and the tying of the points to the
// roads (leg ends, waypoints) are excluded on both sides. Routino drives the
// same roads at the same speeds as the compiled map (`--own`: as it runs by
// itself, its own tagging rules and pruning, the compiler's class speeds as
// its profile). A first child routes every pair on both sides: only the pairs
// both route, on routes whose lengths agree within 3% (the same trip), are
// timed; the two sides' total route lengths over those and over all pairs
// both route are printed beside the times.
//
// The two sides' children are interleaved over several rounds (the planner
// first in odd rounds, Routino first in even ones), so that a change of the
// machine's load hits both alike. Each child plans the pairs once to warm up
// (cells cached, database pages resident, the planner's landmark table built)
// and then times several passes over the same pairs; a pass gives one
// per-route figure, its CPU time over its routes. Per side the table gives the
// median of all passes with their quartiles; the ratio is the median of the
// rounds' ratios (Routino's median pass over the planner's in the same round),
// the steadier figure on a loaded machine; beside it the ratio of the two
// sides' least passes and the round least favourable to the planner. Peak memory is the child's peak
// resident set after its warm-up pass and at its end (Routino's library
// leaves some allocations of each route behind, so its peak grows with the
// passes). The load average is printed before and after each region.
//
//   rp_routino_bench              runs both regions and prints the table
//   rp_routino_bench --rounds N --passes M   N rounds (default 7) of M timed
//                                 passes a child (default 5)
//   rp_routino_bench --planner    runs the planner alone on both regions,
//                                 in-process (for a profiler), with a digest of
//                                 every route's links and cost: a change that
//                                 should not alter routes keeps the digest
//   rp_routino_bench --planner shatin|monaco   one region alone
//   rp_routino_bench --planner monaco 20       the timed routes 20 times over
//                                               (the planner's share of a profile)
//   ... --no-landmarks                          the planner with the straight-line
//                                               estimate alone
//   rp_routino_bench --navit      the planner beside Navit's router instead
//                                 (driven headless over D-Bus, navit_peer.h):
//                                 only the pairs both route with lengths
//                                 within 3%, interleaved rounds as above
//   rp_routino_bench --cross      the pairs from the westmost to the eastmost
//                                 tenth of the extract's road points: routes
//                                 across the whole extract (with either peer)
//   rp_routino_bench --extract FILE   FILE's roads alone (.pbf or .osm.bz2), in
//                                 place of Sha Tin and Monaco: with --cross, four
//                                 Monacos bridged (join_copies --bridged)
//   ... --pairs N                               N pairs (default and most 1,000)
//   ... --costs FILE                            the planner alone writes each leg's
//                                               status, cost, nodes popped and link
//                                               ends to FILE (a line a leg), to compare
//                                               two builds' routes leg by leg
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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
#if NAVI_HAVE_GIO
#include "navit_peer.h"
#endif
#include "../common/paired_rounds.h"
#include "util/geo_types.h"

namespace {

constexpr int kPairs = 1000;
// The data engine's heap: the cell cache of the compiled region (both regions
// fit whole; a larger heap only adds untouched memory to the peak).
constexpr int64_t kDataHeap = int64_t{8} << 20;
constexpr int kMaxPasses = 32;  // timed passes a child reports

struct Pair {
  int32_t x0, y0, x1, y1;  // map units
};

// What a child hands back through its pipe (plain data).
struct Result {
  double pass_micros[kMaxPasses] = {};  // CPU time per route of each timed pass
  int passes = 0;
  double nodes_per_route = 0;   // nodes the planner's search popped
  double no_route_share = 0;    // the share of them popped by legs without a route
  int64_t no_route_proofs = 0;  // legs without a route proved without a search
  int64_t peak_kib = 0;         // the child's peak resident set at its end
  int64_t warm_peak_kib = 0;    // and after its warm-up pass (data loaded, one pass planned)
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

int g_pairs = kPairs;  // pairs drawn (--pairs N, at most kPairs)
bool g_cross = false;
std::string g_extract;  // an extract in place of Sha Tin and Monaco  // pairs from the westmost to the eastmost tenth of the roads

// Random pairs of road points of the model (a point of a random road each).
// With `g_cross`, the first point of each pair lies among the westmost tenth
// of the road points and the second among the eastmost tenth: routes across
// the whole extract.
std::vector<Pair> random_pairs(const mapc::MapModel& model) {
  std::vector<Pair> pairs;
  std::mt19937 rng(20261218);
  if (g_cross) {
    std::vector<std::decay_t<decltype(model.roads[0].points[0])>> points;
    for (const auto& r : model.roads) points.insert(points.end(), r.points.begin(), r.points.end());
    if (points.size() < 20) return pairs;
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    const size_t tenth = points.size() / 10;
    while (pairs.size() < static_cast<size_t>(g_pairs)) {
      const auto a = points[rng() % tenth], b = points[points.size() - 1 - rng() % tenth];
      pairs.push_back({a.x, a.y, b.x, b.y});
    }
    return pairs;
  }
  auto point = [&]() {
    const auto& r = model.roads[rng() % model.roads.size()];
    return r.points[rng() % r.points.size()];
  };
  while (pairs.size() < static_cast<size_t>(g_pairs) && !model.roads.empty()) {
    const auto a = point(), b = point();
    pairs.push_back({a.x, a.y, b.x, b.y});
  }
  return pairs;
}

int64_t peak_now_kib() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return use.ru_maxrss;
}

// CPU time of the calling thread: on a shared machine the time the work
// itself takes, whatever else runs beside it.
double cpu_micros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double degrees(int32_t units) { return static_cast<double>(units) / kTmqUnitsPerDegree; }

bool g_landmarks = true;  // the planner's landmark estimate on
// Routino on the same roads at the same speeds as the compiled map (like for
// like); `--own` sets it up as it runs by itself instead.
routino_peer::Setup g_setup = routino_peer::Setup::kSameRoads;
std::string g_costs;      // where the planner alone writes each leg's cost

// The median and quartiles of `v` (sorted in place).
struct Spread {
  double median = 0, low = 0, high = 0;
};
Spread spread(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  auto at = [&](double q) {  // linear between the nearest ranks
    const double i = q * static_cast<double>(v.size() - 1);
    const size_t k = static_cast<size_t>(i);
    return k + 1 < v.size() ? v[k] + (v[k + 1] - v[k]) * (i - static_cast<double>(k)) : v[k];
  };
  s.median = at(0.5), s.low = at(0.25), s.high = at(0.75);
  return s;
}

double median_pass(const Result& r) {
  return spread(std::vector<double>(r.pass_micros, r.pass_micros + r.passes)).median;
}

// The planner on the pairs: one untimed pass (cells cached, landmark table
// built), then `passes` timed ones, each its own figure. With `digest` (the
// planner alone) the last pass also mixes every route into the result's
// digest and counts the nodes popped, inside its timing.
// The planner over a compiled data set: the data engine on its heap, a
// quickest car search and a route store; the data set's files closed at the end.
struct Planner {
  std::unique_ptr<uint64_t[]> mem;
  TmqRpSearch search;
  TmqRouteStore store;
  explicit Planner(const std::string& dir) {
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + kDataHeap;
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
    tmq_dal_init(&setup, nullptr);
    tmq_dal_open_data_set(tmq_dal_current());
    search.useLandmarks = g_landmarks;
    tmq_rp_InitCostParams(&search.cost, kRpFlagFastest);
    tmq_rp_AllocNodePool(&search.storage, 40 << 20, kRpFlagFastest);
    tmq_rp_InitRouteStore(&store, 0);
  }
  ~Planner() { tmq_dal_close_files(); }
  Planner(const Planner&) = delete;
  Planner& operator=(const Planner&) = delete;
};

Result run_planner(const std::string& dir, const std::vector<Pair>& pairs, int passes, bool digest) {
  Planner planner(dir);
  TmqRpSearch& search = planner.search;
  TmqRouteStore& store = planner.store;
  // Leg ends first (the nearest link to each point), as Routino finds its waypoints first.
  std::vector<std::pair<TmqRpLegEnd, TmqRpLegEnd>> legs;
  for (const Pair& p : pairs) {
    TmqRpLegEnd a, b;
    if (tmq_rp_FindLegEnd(2, p.x0, p.y0, 0, 0, &a) == 0 && tmq_rp_FindLegEnd(2, p.x1, p.y1, 0, 0, &b) == 0)
      legs.push_back({a, b});
  }
  Result r;
  if (legs.empty()) return r;
  for (const auto& [a, b] : legs) r.routes += tmq_rp_PlanRoute(&search, &store, {a, b}) == 0 ? 1 : 0;  // cells cached
  r.warm_peak_kib = peak_now_kib();
  r.landmark_micros = search.landmarks.buildMicros;
  r.landmark_kib = static_cast<int64_t>(search.landmarks.bytes() / 1024);
  r.landmark_cells = static_cast<int64_t>(search.landmarks.cellIds.size());
  const int32_t runs_before = search.landmarks.runs;
  r.digest = 0xCBF29CE484222325u;
  const double per = 1.0 / static_cast<double>(legs.size());
  int64_t popped = 0, popped_no_route = 0;
  int32_t proofs_before = search.noRouteProofs;
  for (int pass = 0; pass < passes; ++pass) {
    const bool last = pass + 1 == passes;
    const double t0 = cpu_micros();
    if (!(digest && last)) {
      for (const auto& [a, b] : legs) tmq_rp_PlanRoute(&search, &store, {a, b});
    } else {
      proofs_before = search.noRouteProofs;
      r.routes = 0;
      FILE* costs = g_costs.empty() ? nullptr : std::fopen(g_costs.c_str(), "a");
      for (const auto& [a, b] : legs) {
        const int32_t status = tmq_rp_PlanRoute(&search, &store, {a, b});
        if (costs != nullptr)
          std::fprintf(costs, "%d %lld %d %zu\n", status, static_cast<long long>(search.reachedCost),
                       search.nodesPopped, search.path.size());
        r.routes += status == 0 ? 1 : 0;
        popped += search.nodesPopped;
        if (status != 0) popped_no_route += search.nodesPopped;
        mix(&r.digest, status);
        mix(&r.digest, search.reachedCost);
        for (const TmqRpPathStep& step : search.path)
          mix(&r.digest, (int64_t{step.cellId} << 32) | static_cast<uint32_t>(step.linkEnd));
      }
      if (costs != nullptr) std::fclose(costs);
    }
    const double t = (cpu_micros() - t0) * per;
    if (r.passes < kMaxPasses) r.pass_micros[r.passes++] = t;
  }
  r.landmark_runs = search.landmarks.runs - runs_before;
  r.nodes_per_route = static_cast<double>(popped) * per;
  r.no_route_share = popped > 0 ? static_cast<double>(popped_no_route) / static_cast<double>(popped) : 0;
  r.no_route_proofs = search.noRouteProofs - proofs_before;
  return r;
}

// Routino on the same pairs: one untimed pass (database pages resident),
// then `passes` timed ones.
Result run_routino(const std::string& dir, const std::vector<Pair>& pairs, int passes) {
  routino_peer::Routino routino(dir, g_setup);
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
  if (legs.empty()) return r;
  for (const auto& [a, b] : legs) r.routes += routino.quickest(a, b) > 0 ? 1 : 0;  // pages resident
  r.warm_peak_kib = peak_now_kib();
  for (int pass = 0; pass < passes && r.passes < kMaxPasses; ++pass) {
    const double t0 = cpu_micros();
    for (const auto& [a, b] : legs) routino.quickest(a, b);
    r.pass_micros[r.passes++] = (cpu_micros() - t0) / static_cast<double>(legs.size());
  }
  for (const auto& [a, b] : legs) std::free(a), std::free(b);
  return r;
}

#if NAVI_HAVE_GIO
// Navit on the same pairs: one untimed pass (map pages resident), then
// `passes` timed ones. A pass's figure is Navit's CPU time over the pass less
// its status polls (each poll's cost measured on a finished route after the
// pass), over the routes.
Result run_navit(const std::string& dir, const std::vector<Pair>& pairs, int passes) {
  navit_peer::Navit navit(dir);
  Result r;
  if (!navit.ready()) {
    std::fprintf(stderr, "Navit: %s\n", navit.problem().c_str());
    return r;
  }
  int polls = 0;
  for (const Pair& p : pairs)
    r.routes += navit.route(degrees(p.y0), degrees(p.x0), degrees(p.y1), degrees(p.x1), &polls) ? 1 : 0;
  r.warm_peak_kib = navit.peak_kib();
  for (int pass = 0; pass < passes && r.passes < kMaxPasses; ++pass) {
    polls = 0;
    const double t0 = navit.cpu_micros();
    for (const Pair& p : pairs) navit.route(degrees(p.y0), degrees(p.x0), degrees(p.y1), degrees(p.x1), &polls);
    const double spent = navit.cpu_micros() - t0;
    constexpr int kProbe = 200;  // polls of a finished route: the cost of one
    const double p0 = navit.cpu_micros();
    for (int i = 0; i < kProbe; ++i) navit.status();
    const double per_poll = (navit.cpu_micros() - p0) / kProbe;
    r.pass_micros[r.passes++] = (spent - per_poll * polls) / static_cast<double>(pairs.size());
    r.nodes_per_route = per_poll;  // (kept for the table: a poll's cost)
  }
  r.peak_kib = navit.peak_kib();
  return r;
}

#endif

// Runs `work` in a child process and reads back its result with the child's
// peak resident set.
template <typename Work>
auto in_child(Work work) -> decltype(work()) {
  using Result = decltype(work());
  int fd[2];
  if (pipe(fd) != 0) return {};
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fd[0]), close(fd[1]);
    return {};
  }
  if (pid == 0) {
    close(fd[0]);
    Result r = work();
    if constexpr (requires { r.peak_kib; })
      if (r.peak_kib == 0) r.peak_kib = peak_now_kib();
    const bool ok = write(fd[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    _exit(ok ? 0 : 1);
  }
  close(fd[1]);
  Result r;
  size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&r);
  while (got < sizeof r) {  // a pipe may hand a large record over in several reads
    const ssize_t n = read(fd[0], bytes + got, sizeof r - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != sizeof r) r = {};
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}


// Which pairs both sides route, and each route's length: the timed passes
// plan only those, so that both sides do the same work.
struct Selection {
  uint8_t both[kPairs] = {};
  double ours_m[kPairs] = {}, theirs_m[kPairs] = {};
  int only_ours = 0, only_theirs = 0, neither = 0;
  int64_t peak_kib = 0;
};

double geodesic_m(const std::vector<routino_peer::Routino::RoutePoint>& route) {
  double m = 0;
  for (size_t i = 1; i < route.size(); ++i) {
    const auto& p = route[i - 1];
    const auto& q = route[i];
    const double dlat = q.lat - p.lat, dlon = q.lon - p.lon;
    const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(p.lat) * std::cos(q.lat) * std::sin(dlon / 2) * std::sin(dlon / 2);
    m += 2 * 6371008.8 * std::asin(std::min(1.0, std::sqrt(h)));
  }
  return m;
}

Selection select_pairs(const std::string& ours, const std::string& theirs, const std::vector<Pair>& pairs) {
  Selection sel;
  std::vector<char> planned(pairs.size(), 0);
  {
    Planner planner(ours);
    TmqRpSearch& search = planner.search;
    TmqRouteStore& store = planner.store;
    for (size_t i = 0; i < pairs.size(); ++i) {
      const Pair& p = pairs[i];
      TmqRpLegEnd a, b;
      if (tmq_rp_FindLegEnd(2, p.x0, p.y0, 0, 0, &a) != 0 || tmq_rp_FindLegEnd(2, p.x1, p.y1, 0, 0, &b) != 0) continue;
      if (tmq_rp_PlanRoute(&search, &store, {a, b}) != 0) continue;
      planned[i] = 1;
      for (int32_t k = 0; k < store.linksUsed; ++k) sel.ours_m[i] += tmq_rp_LinkLength(store.links[k]);
    }
  }
  routino_peer::Routino routino(theirs, g_setup);
  if (!routino.ready()) return sel;
  std::vector<routino_peer::Routino::RoutePoint> route;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    const bool theirs_routed =
        routino.quickest(degrees(p.y0), degrees(p.x0), degrees(p.y1), degrees(p.x1), &route) > 0;
    if (theirs_routed) sel.theirs_m[i] = geodesic_m(route);
    sel.both[i] = planned[i] && theirs_routed;
    sel.only_ours += planned[i] && !theirs_routed;
    sel.only_theirs += !planned[i] && theirs_routed;
    sel.neither += !planned[i] && !theirs_routed;
  }
  return sel;
}

int g_rounds = 7, g_passes = 5;  // the table's rounds and timed passes a child
bool g_navit = false;             // Navit's router as the peer instead of Routino

// Each pair's route length by one side (0: not routed).
struct Lengths {
  double m[kPairs] = {};
  int64_t peak_kib = 0;
};

Lengths planner_lengths(const std::string& ours, const std::vector<Pair>& pairs) {
  Lengths l;
  Planner planner(ours);
  for (size_t i = 0; i < pairs.size() && i < static_cast<size_t>(kPairs); ++i) {
    const Pair& p = pairs[i];
    TmqRpLegEnd a, b;
    if (tmq_rp_FindLegEnd(2, p.x0, p.y0, 0, 0, &a) != 0 || tmq_rp_FindLegEnd(2, p.x1, p.y1, 0, 0, &b) != 0) continue;
    if (tmq_rp_PlanRoute(&planner.search, &planner.store, {a, b}) != 0) continue;
    for (int32_t k = 0; k < planner.store.linksUsed; ++k) l.m[i] += tmq_rp_LinkLength(planner.store.links[k]);
  }
  return l;
}

#if NAVI_HAVE_GIO
Lengths navit_lengths(const std::string& dir, const std::vector<Pair>& pairs) {
  Lengths l;
  navit_peer::Navit navit(dir);
  if (!navit.ready()) {
    std::fprintf(stderr, "Navit: %s\n", navit.problem().c_str());
    return l;
  }
  int polls = 0;
  for (size_t i = 0; i < pairs.size() && i < static_cast<size_t>(kPairs); ++i) {
    const Pair& p = pairs[i];
    if (navit.route(degrees(p.y0), degrees(p.x0), degrees(p.y1), degrees(p.x1), &polls)) l.m[i] = navit.length_m();
  }
  return l;
}

// The planner beside Navit's router on the pairs both route with lengths
// within 3%, interleaved rounds as beside Routino.
void navit_region(const char* name, const std::string& osm, const std::string& ours, const std::string& theirs,
                  std::vector<Pair> pairs) {
  if (!navit_peer::build_map(osm, theirs)) {
    std::printf("| %s | Navit's map not built (maptool, %s) |\n", name, theirs.c_str());
    return;
  }
  const Lengths a = in_child([&] { return planner_lengths(ours, pairs); });
  const Lengths b = in_child([&] { return navit_lengths(theirs, pairs); });
  std::vector<Pair> both;
  double ours_all = 0, theirs_all = 0, ours_timed = 0, theirs_timed = 0;
  int routed_by_both = 0, only_ours = 0, only_theirs = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    only_ours += a.m[i] > 0 && b.m[i] <= 0;
    only_theirs += a.m[i] <= 0 && b.m[i] > 0;
    if (a.m[i] <= 0 || b.m[i] <= 0) continue;
    ++routed_by_both;
    ours_all += a.m[i], theirs_all += b.m[i];
    if (std::abs(a.m[i] / b.m[i] - 1) > 0.03) continue;
    both.push_back(pairs[i]);
    ours_timed += a.m[i], theirs_timed += b.m[i];
  }
  if (both.empty()) {
    std::printf("| %s | no pair routed by both sides on routes of the same length |\n", name);
    return;
  }
  const std::string load_before = bench::load_average(3);
  const Result base = in_child([] { return Result{}; });
  std::vector<double> ours_t, theirs_t, ratios, ours_peak, theirs_peak, polls;
  for (int round = 1; round <= g_rounds; ++round) {
    Result x, y;
    auto planner = [&] { x = in_child([&] { return run_planner(ours, both, g_passes, false); }); };
    auto navit = [&] { y = in_child([&] { return run_navit(theirs, both, g_passes); }); };
    if (round % 2 == 1)
      planner(), navit();
    else
      navit(), planner();
    if (x.passes == 0 || y.passes == 0) {
      std::printf("| %s | round %d failed (planner %d passes, Navit %d) |\n", name, round, x.passes, y.passes);
      return;
    }
    ours_t.insert(ours_t.end(), x.pass_micros, x.pass_micros + x.passes);
    theirs_t.insert(theirs_t.end(), y.pass_micros, y.pass_micros + y.passes);
    ratios.push_back(median_pass(y) / median_pass(x));
    ours_peak.push_back(static_cast<double>(x.peak_kib - base.peak_kib) / 1024.0);
    theirs_peak.push_back(static_cast<double>(y.peak_kib) / 1024.0);
    polls.push_back(y.nodes_per_route);
  }
  const Spread p = spread(ours_t), q = spread(theirs_t), r = spread(ratios);
  const auto worst = std::min_element(ratios.begin(), ratios.end());
  const double least_ratio =
      *std::min_element(theirs_t.begin(), theirs_t.end()) / *std::min_element(ours_t.begin(), ours_t.end());
  std::printf(
      "| %s | %.1f µs (%.1f–%.1f) | %.1f MB | %.0f µs (%.0f–%.0f; a status poll %.0f µs, taken off) | %.1f MB "
      "(the whole process) | %.1f× (%.1f–%.1f×) | %.1f× | %.1f× (round %d of %d) | %.3f timed, %.3f all both "
      "route | %zu of %zu (%d both route, %d only ours, %d only Navit's) | %s / %s |\n",
      name, p.median, p.low, p.high, spread(ours_peak).median, q.median, q.low, q.high, spread(polls).median,
      spread(theirs_peak).median, r.median, r.low, r.high, least_ratio, *worst,
      static_cast<int>(worst - ratios.begin()) + 1, g_rounds, ours_timed / theirs_timed, ours_all / theirs_all,
      both.size(), pairs.size(), routed_by_both, only_ours, only_theirs, load_before.c_str(),
      bench::load_average(3).c_str());
  std::fflush(stdout);
}

#else
void navit_region(const char* name, const std::string&, const std::string&, const std::string&, std::vector<Pair>) {
  std::printf("| %s | built without GIO: Navit cannot be driven |\n", name);
}
#endif

void region(const char* name, const char* slug, const std::string& osm, const std::string& work, bool planner_only,
            int repeat) {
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
      (!planner_only && !g_navit && !routino_peer::build_database(osm, theirs, g_setup))) {
    std::printf("| %s | data not built %s |\n", name, err.c_str());
    return;
  }
  std::vector<Pair> pairs = random_pairs(model);
  if (planner_only) {
    const Result a = run_planner(ours, pairs, repeat, true);
    double total = 0;
    for (int i = 0; i < a.passes; ++i) total += a.pass_micros[i];
    std::printf(
        "| %s | %.1f µs (%d routes, %.0f nodes popped a route, %.0f%% of them by legs without a route, %lld of "
        "those proved; digest %016llx; landmarks built in %.1f ms, %lld KiB, %lld cells, %lld runs) |\n",
        name, a.passes > 0 ? total / a.passes : 0.0, a.routes, a.nodes_per_route, 100.0 * a.no_route_share,
        static_cast<long long>(a.no_route_proofs), static_cast<unsigned long long>(a.digest),
        static_cast<double>(a.landmark_micros) / 1000.0, static_cast<long long>(a.landmark_kib),
        static_cast<long long>(a.landmark_cells), static_cast<long long>(a.landmark_runs));
    return;
  }
  if (g_navit) {
    navit_region(name, osm, ours, work + "/" + slug + "_navit", pairs);
    return;
  }
  const Selection sel = in_child([&] { return select_pairs(ours, theirs, pairs); });
  // Timed: the pairs both sides route on routes of the same length within 3%
  // (the same trip); the length totals over all pairs both route beside it.
  std::vector<Pair> both;
  double ours_all = 0, theirs_all = 0, ours_timed = 0, theirs_timed = 0;
  int routed_by_both = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (!sel.both[i]) continue;
    ++routed_by_both;
    ours_all += sel.ours_m[i], theirs_all += sel.theirs_m[i];
    if (sel.theirs_m[i] <= 0 || std::abs(sel.ours_m[i] / sel.theirs_m[i] - 1) > 0.03) continue;
    both.push_back(pairs[i]);
    ours_timed += sel.ours_m[i], theirs_timed += sel.theirs_m[i];
  }
  if (both.empty()) {
    std::printf("| %s | no pair routed by both sides on routes of the same length |\n", name);
    return;
  }
  pairs = both;
  const std::string load_before = bench::load_average(3);
  const Result base = in_child([] { return Result{}; });
  std::vector<double> ours_t, theirs_t, ratios, ours_peak, theirs_peak, ours_warm, theirs_warm;
  int ours_routes = 0, theirs_routes = 0;
  for (int round = 1; round <= g_rounds; ++round) {
    Result a, b;
    auto planner = [&] { a = in_child([&] { return run_planner(ours, pairs, g_passes, false); }); };
    auto routino = [&] { b = in_child([&] { return run_routino(theirs, pairs, g_passes); }); };
    if (round % 2 == 1)
      planner(), routino();
    else
      routino(), planner();
    if (a.passes == 0 || b.passes == 0) {
      std::printf("| %s | round %d failed (planner %d passes, Routino %d) |\n", name, round, a.passes, b.passes);
      return;
    }
    ours_t.insert(ours_t.end(), a.pass_micros, a.pass_micros + a.passes);
    theirs_t.insert(theirs_t.end(), b.pass_micros, b.pass_micros + b.passes);
    ratios.push_back(median_pass(b) / median_pass(a));
    // Each child starts with the bench's own pages (the compiled model): subtract them.
    const auto mb = [&](int64_t kib) { return static_cast<double>(kib - base.peak_kib) / 1024.0; };
    ours_peak.push_back(mb(a.peak_kib)), theirs_peak.push_back(mb(b.peak_kib));
    ours_warm.push_back(mb(a.warm_peak_kib)), theirs_warm.push_back(mb(b.warm_peak_kib));
    ours_routes = a.routes, theirs_routes = b.routes;
  }
  const Spread p = spread(ours_t), q = spread(theirs_t), r = spread(ratios);
  const auto worst = std::min_element(ratios.begin(), ratios.end());
  const double least_ratio =
      *std::min_element(theirs_t.begin(), theirs_t.end()) / *std::min_element(ours_t.begin(), ours_t.end());
  // Peak memory: the median after the warm-up pass / at the end of the child.
  std::printf(
      "| %s | %.1f µs (%.1f–%.1f; %d routes) | %.1f / %.1f MB | %.0f µs (%.0f–%.0f; %d routes) | %.1f / %.1f MB | "
      "%.1f× (%.1f–%.1f×) | %.1f× | %.1f× (round %d of %d) | %.3f timed, %.3f all both route | %zu of %d (%d both "
      "route, %d only ours, %d only Routino's, %d neither) | %s / %s |\n",
      name, p.median, p.low, p.high, ours_routes, spread(ours_warm).median, spread(ours_peak).median, q.median, q.low,
      q.high, theirs_routes, spread(theirs_warm).median, spread(theirs_peak).median, r.median, r.low, r.high,
      least_ratio, *worst, static_cast<int>(worst - ratios.begin()) + 1, g_rounds, ours_timed / theirs_timed,
      ours_all / theirs_all, both.size(), g_pairs, routed_by_both, sel.only_ours, sel.only_theirs, sel.neither,
      load_before.c_str(),
      bench::load_average(3).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-landmarks")
      g_landmarks = false;
    else if (arg == "--pairs" && i + 1 < argc)
      g_pairs = std::clamp(std::atoi(argv[++i]), 1, kPairs);
    else if (arg == "--extract" && i + 1 < argc)
      g_extract = argv[++i];
    else if (arg == "--cross")
      g_cross = true;
    else if (arg == "--navit")
      g_navit = true;
    else if (arg == "--own")
      g_setup = routino_peer::Setup::kOwn;
    else if (arg == "--costs" && i + 1 < argc)
      g_costs = argv[++i];
    else if ((arg == "--rounds" || arg == "--passes") && i + 1 < argc)
      (arg == "--rounds" ? g_rounds : g_passes) =
          std::clamp(std::atoi(argv[++i]), 1, arg == "--rounds" ? 99 : kMaxPasses);
    else
      args.push_back(arg);
  }
  const bool planner_only = !args.empty() && args[0] == "--planner";
  // "shatin" or "monaco": that region alone
  const std::string only = planner_only ? (args.size() > 1 ? args[1] : "") : (args.empty() ? "" : args[0]);
  const int repeat = planner_only && args.size() > 2 ? std::clamp(std::atoi(args[2].c_str()), 1, kMaxPasses) : 1;
  const std::string work =
      (std::filesystem::temp_directory_path() / ("rp_routino_bench_" + std::to_string(getpid()))).string();
  std::printf("Quickest car routes between %d random road points, data loaded once, CPU time per route", g_pairs);
  if (planner_only)
    std::printf(" (planner alone, the mean of %d passes):\n\n", repeat);
  else if (g_navit)
    std::printf(
        "%s,\nNavit's router (Debian's navit, headless over D-Bus, its map from maptool, its car profile), timing only\n"
        "the pairs both sides route with lengths within 3%%: %d rounds, the two sides interleaved, each timing %d passes\n"
        "after a warm-up pass; Navit's time is its process's CPU time (every thread) less its status polls.\n\n",
        g_cross ? " (west tenth to east tenth)" : "", g_rounds, g_passes);
  else
    std::printf(
        "%s,\nRoutino %s, timing only the pairs both sides route with lengths within 3%%:\n%d rounds, the two sides' children interleaved, each "
        "child timing %d passes after a warm-up pass;\n"
        "per side the median pass (quartiles), the median peak memory after the warm-up pass / at the child's\n"
        "end, the median of the rounds' ratios (quartiles), the ratio of the least passes, the least favourable\n"
        "round, our total route length over Routino's, the pairs timed, load average before / after.\n\n",
        g_cross ? " (west tenth to east tenth)" : "",
        g_setup == routino_peer::Setup::kOwn ? "as it runs by itself" : "on the same roads at the same speeds",
        g_rounds, g_passes);
  std::printf("| region | planner | planner peak memory | %s | %s peak memory | planner faster (median of "
              "rounds) | of least passes | worst round | route length, ours / %s's | pairs timed | load |\n",
              g_navit ? "Navit" : "Routino", g_navit ? "Navit" : "Routino", g_navit ? "Navit" : "Routino");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  const std::string data = NAVI_SHARED_DATA_DIR;
  if (!g_extract.empty()) {
    const std::string name = std::filesystem::path(g_extract).filename().string();
    region(name.c_str(), "extract", g_extract, work, planner_only, repeat);
    std::filesystem::remove_all(work);
    return 0;
  }
  if (only.empty() || only == "shatin")
    region("Sha Tin", "shatin", data + "/osm/shatin.osm.bz2", work, planner_only, repeat);
  if (only.empty() || only == "monaco")
    region("Monaco", "monaco", data + "/osm/monaco.osm.pbf", work, planner_only, repeat);
  std::filesystem::remove_all(work);
  return 0;
}
