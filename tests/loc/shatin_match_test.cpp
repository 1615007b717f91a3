// Map matching on synthetic drives over the compiled Sha Tin extract: routes are
// walked through the road network itself (junctions, ramps, tunnels and all),
// driven with GPS noise of sigma 0-8 m, dropouts and a 60 s outage, and the matched
// road is compared with the road driven, fix by fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "loc/engine/match_seam.h"
#include "loc/match/credit_roads.h"
#include "loc/match/match.h"
#include "loc/match/turn_shape_match.h"
#include "loc/track/step_history.h"
#include "match_drive.h"

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"

namespace {

// The compiled extract, shared by the tests of this file.
struct ShaTin {
  mapc::MapModel model;
  std::string dir;
  std::unique_ptr<engine_test::Engine> engine;
};

ShaTin* Extract() {
  static ShaTin* s = nullptr;
  if (s != nullptr) return s;
  s = new ShaTin;
  mapc::OsmReadStats st;
  std::string err;
  EXPECT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), s->model, st, err)) << err;
  s->dir = road_data::compile_shared_network(s->model, "loc_shatin_match");
  return s;
}

// Whether a barrier closed to cars stands at `p`: the network forbids every way
// through its node, so a drive ends there.
bool BarrierAt(const TmqMapPoint& p) {
  for (const mapc::Barrier& b : Extract()->model.barriers)
    if (b.pos.x == p.x && b.pos.y == p.y) return true;
  return false;
}

// A route walked from the link nearest a seed point: at each node a way on is
// picked at random among those that do not turn back, until `metres` are covered
// or a barrier closes the way.
std::vector<match_drive::PathPoint> WalkRoute(TmqMapPoint seed, double metres, std::mt19937* rng) {
  std::vector<match_drive::PathPoint> path;
  double ux, uy;
  tmq_loc_UnitsPerMetre(seed.x, seed.y, &ux, &uy);
  TmqLinkRef refs[100];
  int32_t n = 0;
  tmq_loc_FetchNearbyLinks(seed.x, seed.y, static_cast<int32_t>(ux * 100), 100, &n, refs);
  if (n == 0) return path;
  TmqLinkRef cur = refs[(*rng)() % n];
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(cur.cell_id, static_cast<int16_t>(cur.code & 0xFFFF), &info, 0, nullptr, nullptr) != 0)
    return path;
  const int travel = tmq_loc_LinkTravel(info);
  if (travel == kLocTravelClosed) return path;
  bool forward = travel == kLocTravelForward ? true : travel == kLocTravelBackward ? false : ((*rng)() & 1);
  double total = 0;
  for (int guard = 0; guard < 400 && total < metres; ++guard) {
    const auto link = static_cast<int16_t>(cur.code & 0xFFFF);
    TmqMapPoint pts[kLocShapeMax];
    const int32_t k = tmq_loc_ReadShapePoints(cur.cell_id, link, pts, kLocShapeMax);
    if (k < 2) break;
    for (int32_t i = 0; i < k; ++i) {
      const TmqMapPoint p = forward ? pts[i] : pts[k - 1 - i];
      if (!path.empty() && i == 0) continue;
      if (!path.empty()) total += tmq_loc_MetresBetween(path.back().p, p, ux, uy);
      path.push_back({p, cur.cell_id, link});
    }
    const TmqMapPoint exit = forward ? pts[k - 1] : pts[0];
    const TmqMapPoint before = forward ? pts[k - 2] : pts[1];
    if (BarrierAt(exit)) break;
    if (BarrierAt(exit)) break;
    const int32_t in_heading = tmq_loc_GroundHeading(before, exit, ux, uy);
    TmqLinkRef next[20];
    int32_t count = 20;
    if (tmq_loc_GetLinkEndConnections(link, cur.cell_id, 1, next, &count, nullptr) != 0) break;
    std::vector<std::pair<TmqLinkRef, bool>> ways;
    for (int32_t i = 0; i < count; ++i) {
      TmqMapPoint q[kLocShapeMax];
      const auto l = static_cast<int16_t>(next[i].code & 0xFFFF);
      const int32_t qn = tmq_loc_ReadShapePoints(next[i].cell_id, l, q, kLocShapeMax);
      if (qn < 2) continue;
      const bool from_first = q[0].x == exit.x && q[0].y == exit.y;
      const bool from_last = q[qn - 1].x == exit.x && q[qn - 1].y == exit.y;
      if (!from_first && !from_last) continue;
      const int travel_next = tmq_loc_RefTravel(next[i]);
      if ((from_first && travel_next == kLocTravelBackward) || (!from_first && travel_next == kLocTravelForward))
        continue;
      // No turning back on a sharp angle (a U-turn at a junction is no drive).
      const int32_t h =
          from_first ? tmq_loc_GroundHeading(q[0], q[1], ux, uy) : tmq_loc_GroundHeading(q[qn - 1], q[qn - 2], ux, uy);
      if (h < 0 || tmq_loc_AngleDiffAbs(static_cast<int16_t>(h), static_cast<int16_t>(in_heading)) > 135) continue;
      ways.push_back({next[i], from_first});
    }
    if (ways.empty()) break;
    const auto& w = ways[(*rng)() % ways.size()];
    cur = w.first;
    forward = w.second;
  }
  return path;
}

struct Tally {
  int fixes = 0, correct = 0, lock_late = 0, routes = 0;
  int max_lock_in = 0;   // fixes before the first lock, the slowest route
  int max_recovery = 0;  // fixes after the outage until the road is right again, the slowest route
  // Junction switches: per road change the vehicle drove, with the road right just
  // before it, the fixes after the change until the matched road is the new one.
  std::vector<int> switches;
  int switch_percentile(double p) const {
    if (switches.empty()) return 0;
    std::vector<int> v = switches;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
  }
  double rate() const { return fixes ? static_cast<double>(correct) / fixes : 0; }
  // The wrong fixes by where they fell: in the first fixes after the lock, on a
  // road left or not yet reached at a link change (within 60 m of it), on a
  // stretch shorter than 40 m, unmatched, or on a road the drive never took there.
  int miss_start = 0, miss_late = 0, miss_early = 0, miss_short = 0, miss_unmatched = 0, miss_aside = 0;
  void print_misses() const {
    std::printf(
        "  wrong fixes: %d after the start, %d still on the road left, %d already on the road ahead, %d on short "
        "links, %d unmatched, %d on a road beside\n",
        miss_start, miss_late, miss_early, miss_short, miss_unmatched, miss_aside);
  }
};

// The stretches of a path that run on one link, with where they start and end.
struct Run {
  int32_t cell;
  int16_t link;
  double from, to;
};
std::vector<Run> RunsOf(const std::vector<match_drive::PathPoint>& path) {
  std::vector<Run> runs;
  double d = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    const double step = match_drive::GroundMetres(path[i - 1].p, path[i].p);
    if (runs.empty() || runs.back().cell != path[i].cell || runs.back().link != path[i].link)
      runs.push_back({path[i].cell, path[i].link, d, d});
    d += step;
    runs.back().to = d;
  }
  return runs;
}

// Files a wrong fix under its kind.
void FileMiss(Tally* t, const std::vector<Run>& runs, const match_drive::Fix& f, bool start) {
  if (start) {
    ++t->miss_start;
    return;
  }
  if (!f.matched) {
    ++t->miss_unmatched;
    return;
  }
  size_t k = 0;
  while (k + 1 < runs.size() && runs[k].to < f.along) ++k;
  const auto same = [&](size_t i) { return i < runs.size() && runs[i].cell == f.cell && runs[i].link == f.link; };
  if (k > 0 && same(k - 1) && f.along - runs[k].from < 60) {
    ++t->miss_late;
  } else if (same(k + 1) && runs[k].to - f.along < 60) {
    ++t->miss_early;
  } else if (runs[k].to - runs[k].from < 40) {
    ++t->miss_short;
  } else {
    ++t->miss_aside;
  }
}

// What the dump of the wrong fixes prints of a fix: the matcher's records and state.
std::string DescribeFix(const match_drive::Fix& f, const match_drive::Matching& mm) {
  const TmqLocMatcher* m = mm.matcher.get();
  char buf[256];
  std::snprintf(buf, sizeof buf, "truth %d:%d matched %d:%d st %d hist %d/%d off %.1f m lock %d/%d |", f.truth_cell,
                f.truth_link, f.cell, f.link, f.state, m->history, m->history_count,
                match_drive::GroundMetres(f.fix, f.truth),
                static_cast<int>(m->candidates[kLocCandidateMax].code & 0xFFFF), m->locked_link);
  std::string out = buf;
  for (int32_t i = 0; i < m->record_count; ++i) {
    const TmqLocCandidateRecord& r = m->records[i];
    const TmqLinkRef& ref = m->candidates[r.candidate];
    std::snprintf(buf, sizeof buf, " %d%s d%.1f h%d r%.2f k%d%s%s", static_cast<int>(ref.code & 0xFFFF),
                  r.direction == 1 ? "+" : "-", r.distance, r.heading_diff, r.rate, r.kind, r.beyond ? "B" : "",
                  r.candidate == 0 ? "*" : "");
    out += buf;
  }
  if (m->way_on_count > 0) {
    out += " | ways";
    for (int32_t k = 0; k < m->way_on_count; ++k) {
      std::snprintf(buf, sizeof buf, " %d:%.1f", static_cast<int>(m->way_on[k].ref.code & 0xFFFF),
                    m->way_on[k].fit_sum);
      out += buf;
    }
  }
  if (m->evidence_count > 0) {
    out += " | ev";
    for (int32_t k = 0; k < m->evidence_count; ++k) {
      std::snprintf(buf, sizeof buf, " %d:%.1f", static_cast<int>(m->evidence_links[k].code & 0xFFFF), m->evidence[k]);
      out += buf;
    }
  }
  return out;
}

Tally DriveMany(double sigma, double dropout, int routes, uint32_t seed, int outage_start = -1, bool dump = false) {
  ShaTin* st = Extract();
  Tally t;
  std::mt19937 rng(seed);
  const auto& roads = st->model.roads;
  for (int r = 0; r < routes * 4 && t.routes < routes; ++r) {
    const auto& road = roads[rng() % roads.size()];
    if (road.points.empty()) continue;
    const TmqMapPoint seed_point{road.points[0].x, road.points[0].y};
    const auto path = WalkRoute(seed_point, 2500, &rng);
    if (path.size() < 2) continue;
    match_drive::Options o;
    o.sigma = sigma;
    o.dropout = dropout;
    o.speed = 12;
    o.seed = seed + static_cast<uint32_t>(r);
    o.outage_start = outage_start;
    o.outage_length = outage_start >= 0 ? 60 : 0;
    std::vector<std::string> lines;
    match_drive::FixWatch watch = nullptr;
    if (dump)
      watch = [&lines](int i, const match_drive::Fix& f, const match_drive::Matching& mm) {
        lines.resize(static_cast<size_t>(i) + 1);
        lines[static_cast<size_t>(i)] = DescribeFix(f, mm);
      };
    const match_drive::Result res = match_drive::Drive(path, o, nullptr, watch);
    if (res.fixes.size() < static_cast<size_t>(outage_start >= 0 ? outage_start + 80 : 60)) continue;
    if (dump) {
      std::printf("route %d:", t.routes);
      for (const Run& run : RunsOf(path)) std::printf(" %d(%.0f)", run.link, run.to - run.from);
      std::printf("\n");
      const size_t first = res.first_lock < 0 ? 0 : static_cast<size_t>(res.first_lock);
      size_t shown = 0;
      for (size_t i = first; i < res.fixes.size(); ++i) {
        if (!res.fixes[i].delivered || res.fixes[i].correct) continue;
        for (size_t k = std::max(shown, i >= 4 ? i - 4 : 0); k < std::min(res.fixes.size(), i + 3); ++k)
          if (k < lines.size() && res.fixes[k].delivered)
            std::printf("  %s%zu %s\n", res.fixes[k].correct ? " " : "X", k, lines[k].c_str());
        shown = std::min(res.fixes.size(), i + 3);
        std::printf("  --\n");
      }
    }
    ++t.routes;
    if (res.first_lock < 0 || res.first_lock > 5) ++t.lock_late;
    t.max_lock_in = std::max(t.max_lock_in, res.first_lock < 0 ? 9999 : res.first_lock);
    if (outage_start >= 0) {
      int k = 0;
      for (size_t i = static_cast<size_t>(outage_start + 60); i < res.fixes.size() && !res.fixes[i].correct; ++i) ++k;
      t.max_recovery = std::max(t.max_recovery, k);
    }
    for (size_t i = res.first_lock < 0 ? 1 : res.first_lock + 1; i + 5 < res.fixes.size(); ++i) {
      const match_drive::Fix &before = res.fixes[i - 1], &at = res.fixes[i];
      if (at.truth_link == before.truth_link && at.truth_cell == before.truth_cell) continue;
      const auto on = [](const match_drive::Fix& f) {
        return f.delivered && f.matched && f.link == f.truth_link && f.cell == f.truth_cell;
      };
      // Only roads driven for five fixes and more, reached on the right road.
      bool stays = true;
      for (size_t k = i; k < i + 5; ++k) stays &= res.fixes[k].truth_link == at.truth_link;
      if (!stays || !on(before)) continue;
      int k = 0;
      while (i + k < res.fixes.size() && !on(res.fixes[i + k]) && k < 20) ++k;
      t.switches.push_back(k);
    }
    const std::vector<Run> runs = RunsOf(path);
    const size_t counted = res.first_lock < 0 ? 0 : static_cast<size_t>(res.first_lock);
    for (size_t i = counted; i < res.fixes.size(); ++i) {
      if (!res.fixes[i].delivered) continue;
      ++t.fixes;
      t.correct += res.fixes[i].correct ? 1 : 0;
      if (!res.fixes[i].correct) FileMiss(&t, runs, res.fixes[i], i < counted + 10);
    }
  }
  return t;
}

struct NoiseCase {
  double sigma;
  double dropout;
  double min_rate;
  int max_lock_in;  // fixes before the first lock, on the slowest route
};

class ShaTinDrives : public ::testing::TestWithParam<NoiseCase> {
 protected:
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
    ShaTin* st = Extract();
    ASSERT_FALSE(st->dir.empty());
    engine = std::make_unique<engine_test::Engine>(st->dir, 64 << 20);
  }
  std::unique_ptr<engine_test::Engine> engine;
};

TEST_P(ShaTinDrives, MatchedRoadRate) {
  const NoiseCase& c = GetParam();
  const Tally t = DriveMany(c.sigma, c.dropout, 48, 7);
  std::printf(
      "sigma %.0f m, dropout %.0f%%: %d routes, %d fixes, matched road right %.2f%%, lock-in after more "
      "than 5 fixes on %d routes, slowest %d fixes; %zu junction switches, fixes until the new road: median %d, "
      "95%% %d, slowest %d\n",
      c.sigma, c.dropout * 100, t.routes, t.fixes, t.rate() * 100, t.lock_late, t.max_lock_in, t.switches.size(),
      t.switch_percentile(0.5), t.switch_percentile(0.95), t.switch_percentile(1.0));
  t.print_misses();
  ASSERT_GE(t.routes, 32);
  EXPECT_GE(t.rate(), c.min_rate);
  EXPECT_LE(t.max_lock_in, c.max_lock_in);
  // A road change shows within two fixes (24 m at 12 m/s) on 95% of the switches.
  ASSERT_GE(t.switches.size(), 200u);
  EXPECT_LE(t.switch_percentile(0.95), 2);
}

// The same drives from other seeds: the figures there lie lower at 8 m (roads beside
// the one driven within a few metres, slip roads leaving at shallow angles, small
// service-road loops); the floors hold today's figures against regressions.
TEST_F(ShaTinDrives, MatchedRoadRateOnOtherSeeds) {
  struct SeedCase {
    uint32_t seed;
    double sigma, min_rate;
  };
  for (const SeedCase& c :
       {SeedCase{11, 5, 0.99}, SeedCase{13, 5, 0.99}, SeedCase{17, 5, 0.99}, SeedCase{23, 5, 0.99},
        SeedCase{11, 8, 0.972}, SeedCase{13, 8, 0.977}, SeedCase{17, 8, 0.975}, SeedCase{23, 8, 0.981}}) {
    const Tally t = DriveMany(c.sigma, 0, 48, c.seed);
    std::printf("seed %u, sigma %.0f m: %d routes, %d fixes, matched road right %.2f%%\n", c.seed, c.sigma, t.routes,
                t.fixes, t.rate() * 100);
    t.print_misses();
    EXPECT_GE(t.rate(), c.min_rate) << "seed " << c.seed << ", sigma " << c.sigma;
  }
}

// The figures on every seed and noise level at once, for tuning the matcher (run
// with --gtest_also_run_disabled_tests): the rate, the slowest lock-in and the
// switch latency per case, and the slowest recovery after an outage per seed.
TEST_F(ShaTinDrives, DISABLED_FiguresOnEverySeed) {
  for (uint32_t seed : {7u, 11u, 13u, 17u, 23u}) {
    std::printf("seed %2u:", seed);
    for (double sigma : {0.0, 2.0, 5.0, 8.0}) {
      const Tally t = DriveMany(sigma, 0, 48, seed);
      std::printf("  s%.0f %.2f%% (lock %d, sw95 %d)", sigma, t.rate() * 100, t.max_lock_in, t.switch_percentile(0.95));
    }
    const Tally d = DriveMany(5, 0.1, 48, seed);
    const Tally o = DriveMany(3, 0, 12, seed, 60);
    std::printf("  drop %.2f%%  outage %d\n", d.rate() * 100, o.max_recovery);
  }
}

// The wrong fixes of one case with the matcher's records around them (run with
// --gtest_also_run_disabled_tests, the case in DUMP_SEED and DUMP_SIGMA).
TEST_F(ShaTinDrives, DISABLED_DumpWrongFixes) {
  const char* seed = std::getenv("DUMP_SEED");
  const char* sigma = std::getenv("DUMP_SIGMA");
  const Tally t =
      DriveMany(sigma ? std::atof(sigma) : 5, 0, 48, seed ? static_cast<uint32_t>(std::atoi(seed)) : 17, -1, true);
  std::printf("%.2f%%\n", t.rate() * 100);
  t.print_misses();
}

// A 60 s outage (a tunnel) in the middle of each drive: the matched road is right
// again within three fixes of the receiver's return.
TEST_F(ShaTinDrives, BackOnTheRoadAfterAnOutage) {
  const Tally t = DriveMany(3, 0, 12, 11, 60);
  std::printf("60 s outage, sigma 3 m: %d routes, slowest recovery %d fixes, matched road right %.2f%%\n", t.routes,
              t.max_recovery, t.rate() * 100);
  ASSERT_GE(t.routes, 6);
  EXPECT_LE(t.max_recovery, 3);
}

// The roads the GPS credibility test of dead reckoning weighs around a reference
// fix: on routes walked through the extract, a fix on a road with the road's heading
// finds that road under it, travelled the right way; whatever a fix off to the side
// finds lies within 30 m of it.
TEST_F(ShaTinDrives, CredibilityScoresTheRoadUnderTheFix) {
  std::mt19937 rng(21);
  const auto& roads = Extract()->model.roads;
  match_drive::Matching m;
  TmqLocState* s = m.state.get();
  int tried = 0, own = 0;
  for (int r = 0; r < 40 && tried < 200; ++r) {
    const auto& road = roads[rng() % roads.size()];
    if (road.points.empty()) continue;
    const auto path = WalkRoute({road.points[0].x, road.points[0].y}, 600, &rng);
    for (size_t i = 1; i < path.size(); ++i) {
      const TmqMapPoint a = path[i - 1].p, b = path[i].p;
      if (path[i].cell != path[i - 1].cell || path[i].link != path[i - 1].link) continue;
      tmq_loc_UpdateLatScale(s, a.x, a.y);
      if (tmq_loc_MetresBetween(a, b, s->units_per_metre_x, s->units_per_metre_y) < 20) continue;
      const int32_t heading = tmq_loc_GroundHeading(a, b, s->units_per_metre_x, s->units_per_metre_y);
      TmqLocRefFix ref{(a.x + b.x) / 2, (a.y + b.y) / 2, 36000, heading};
      TmqLocRoadScore best{};
      ASSERT_EQ(tmq_loc_MatcherScoreRoads(m.matcher.get(), s, &ref, &best), 0);
      ++tried;
      EXPECT_LT(best.distance, 1.5);
      EXPECT_LT(std::abs(tmq_loc_AngleDiff(static_cast<int16_t>(best.bearing), static_cast<int16_t>(heading))), 30);
      if (best.cell == path[i].cell && best.link == path[i].link) ++own;
      // Off to the side: nothing, or a road within 30 m.
      for (double side : {20.0, 35.0, 50.0}) {
        const double h = (heading + 90) * 3.14159265358979 / 180;
        TmqLocRefFix off = ref;
        off.x += static_cast<int32_t>(std::cos(h) * side * s->units_per_metre_x);
        off.y += static_cast<int32_t>(std::sin(h) * side * s->units_per_metre_y);
        TmqLocRoadScore other{};
        if (tmq_loc_MatcherScoreRoads(m.matcher.get(), s, &off, &other) == 0) {
          EXPECT_LE(other.distance, 30.0);
        }
      }
    }
  }
  std::printf("credibility scoring: %d fixes on roads, the road under the fix best for %d\n", tried, own);
  ASSERT_GE(tried, 50);
  EXPECT_GE(own, tried * 9 / 10);
}

// Turn shape matching on real junctions: at clear turns of routes walked through
// the extract, the newest 180 m of track around the turn, drifted 8 m east and 6 m
// north as dead reckoning leaves it, are laid onto the roads; a placed position
// lies on the road driven, near where the track really ends.
TEST_F(ShaTinDrives, TurnShapeMatchPlacesTurnsOnTheDrivenRoad) {
  std::mt19937 rng(123);
  const auto& roads = Extract()->model.roads;
  struct Sample {
    TmqMapPoint p;
    int32_t cell;
    int16_t link;
  };
  int turns = 0, placed = 0, on_road = 0;
  for (int r = 0; r < 60 && turns < 60; ++r) {
    const auto& road = roads[rng() % roads.size()];
    if (road.points.empty()) continue;
    const auto path = WalkRoute({road.points[0].x, road.points[0].y}, 2000, &rng);
    if (path.size() < 2) continue;
    double ux, uy;
    tmq_loc_UnitsPerMetre(path[0].p.x, path[0].p.y, &ux, &uy);
    // The route sampled every 10 m.
    std::vector<Sample> s10;
    double carry = 0;
    for (size_t i = 1; i < path.size(); ++i) {
      const TmqMapPoint a = path[i - 1].p, b = path[i].p;
      const double len = tmq_loc_MetresBetween(a, b, ux, uy);
      for (double d = carry; d < len; d += 10) {
        const double f = d / len;
        s10.push_back({{static_cast<int32_t>(a.x + f * (b.x - a.x)), static_cast<int32_t>(a.y + f * (b.y - a.y))},
                       path[i].cell,
                       path[i].link});
      }
      carry = std::fmod(carry - len, 10.0);
      if (carry < 0) carry += 10;
    }
    const int n = static_cast<int>(s10.size());
    for (int i = 12; i + 6 < n && turns < 60; ++i) {
      const int32_t h_in = tmq_loc_GroundHeading(s10[i - 5].p, s10[i].p, ux, uy);
      const int32_t h_out = tmq_loc_GroundHeading(s10[i].p, s10[i + 5].p, ux, uy);
      if (h_in < 0 || h_out < 0 ||
          std::abs(tmq_loc_AngleDiff(static_cast<int16_t>(h_out), static_cast<int16_t>(h_in))) < 60)
        continue;
      const int end = i + 6, first = std::max(0, end - 18);
      match_drive::Matching m;
      TmqLocState* s = m.state.get();
      tmq_loc_UpdateLatScale(s, s10[end].p.x, s10[end].p.y);
      s->accept_distance_factor = 30;
      s->match_angle_limit = 45;
      s->matching_state = kMatchUnlocked;
      const auto dx = static_cast<int32_t>(8 * s->units_per_metre_x),
                 dy = static_cast<int32_t>(6 * s->units_per_metre_y);
      s->steps.stepCount = end - first + 1;
      for (int k = first; k <= end; ++k) {
        s->steps.entries[k - first + 1].refX = s10[k].p.x + dx;
        s->steps.entries[k - first + 1].refY = s10[k].p.y + dy;
      }
      const TmqMapPoint a = s10[end - 1].p, b = s10[end].p;
      tmq_loc_PoseSeed(&s->step_snapshot.dr.poses[kPoseDr], b.x + dx, b.y + dy,
                       tmq_loc_VectorAngle(b.x - a.x, b.y - a.y) * kLocDegPerRad);
      ++turns;
      int shift = 0;
      if (tmq_loc_TurnShapeMatch(m.matcher.get(), s, 0, &shift) == 0) {
        ++placed;
        const bool same = s->match_cell == s10[end].cell && s->match_link == s10[end].link;
        const double off = tmq_loc_MetresBetween({s->cur_x, s->cur_y}, b, ux, uy);
        if (same && off < 15) ++on_road;
      }
      i += 20;
    }
  }
  std::printf("turn shape matching: %d turns, %d placed, %d on the driven road within 15 m\n", turns, placed, on_road);
  ASSERT_GE(turns, 20);
  EXPECT_GE(placed, turns / 2);
  EXPECT_GE(on_road, placed * 8 / 10);
}

// 48 routes per case: twelve gave figures that swung by three points between
// seeds (with 48, other seeds give 99.0-99.2% at 5 m). At 8 m the floor lies above
// the goal (97%); at 5 m the floors hold today's figures (99.2% and 99.1% with
// dropouts) against regressions, a little below them.
INSTANTIATE_TEST_SUITE_P(Noise, ShaTinDrives,
                         ::testing::Values(NoiseCase{0, 0, 0.995, 5}, NoiseCase{2, 0, 0.995, 5},
                                           NoiseCase{5, 0, 0.99, 10}, NoiseCase{5, 0.1, 0.988, 10},
                                           NoiseCase{8, 0, 0.981, 20}),
                         [](const ::testing::TestParamInfo<NoiseCase>& i) {
                           return "Sigma" + std::to_string(static_cast<int>(i.param.sigma)) + "Dropout" +
                                  std::to_string(static_cast<int>(i.param.dropout * 100));
                         });

}  // namespace
#endif
