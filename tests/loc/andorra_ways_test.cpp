// The real Andorra trace over its shifted extract through the whole per-fix step
// (NMEA text in, output record out), judged by OSM way: fix by fix, the way of the
// published link against the ways the trace runs along there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifdef NAVI_HAVE_MAPC
#include "andorra_trace.h"

namespace {

// A trace point runs along a way that lies this near it, or along the nearest way
// where none does.
constexpr double kAlongMetres = 3.0;
// Within this many metres of a node the ways along the trace share, either counts.
constexpr double kNodeMetres = 12.0;

// The ways the trace runs along, in order, checked once against the extract: the
// general road (way 177526454), past the fork on it the general road on (24374048),
// and, once the trace has crossed over to it east of the fork, the unnamed road
// (23857247) that left the general road at the fork. Where the trace crosses over
// it lies along no way: no road joins the two there.
constexpr int64_t kWaysAlong[] = {177526454, 24374048, 23857247};

struct TraceFix {
  TmqMapPoint fix;        // the position sent
  TmqMapPoint on{0, 0};   // the trace's own point
  double along = 0;       // metres along the trace
  double compass = 0;     // course of the trace there
  double speed = 0;       // m/s
};

// How the trace is driven: at `first_speed` m/s for its first `first_metres`, then
// at `speed` m/s; one fix a second with GPS noise of `sigma` metres per axis.
struct Pace {
  double speed = 10;
  double first_speed = 0;
  double first_metres = 0;
  double sigma = 0;
  uint32_t seed = 1;
};

std::vector<TraceFix> TraceFixes(const std::vector<TmqMapPoint>& trace, const Pace& pace) {
  std::mt19937 rng(pace.seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> at(trace.size(), 0.0);
  for (size_t i = 1; i < trace.size(); ++i) at[i] = at[i - 1] + match_drive::GroundMetres(trace[i - 1], trace[i]);
  std::vector<TraceFix> out;
  size_t seg = 1;
  const double upm = 3600000.0 / match_drive::kMetresPerDegree;
  for (double d = 0, speed = 0; d <= at.back(); d += speed) {
    speed = d < pace.first_metres ? pace.first_speed : pace.speed;
    while (seg + 1 < trace.size() && at[seg] < d) ++seg;
    const TmqMapPoint a = trace[seg - 1], b = trace[seg];
    const double t = at[seg] > at[seg - 1] ? (d - at[seg - 1]) / (at[seg] - at[seg - 1]) : 0;
    const double k = std::cos(a.y / 3600000.0 * match_drive::kPi / 180);
    const double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
    TraceFix f;
    f.on = {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
    f.fix = {static_cast<int32_t>(std::lround(x + noise(rng) * pace.sigma * upm / k)),
             static_cast<int32_t>(std::lround(y + noise(rng) * pace.sigma * upm))};
    f.speed = speed;
    f.along = d;
    f.compass = std::fmod(std::atan2((b.x - a.x) * k, b.y - a.y) * 180 / match_drive::kPi + 360.0, 360.0);
    out.push_back(f);
  }
  return out;
}

struct Step {
  int result = 0;
  int32_t state = 0;
  int64_t way = 0;     // of the published link, 0 for none
  bool right = false;  // a way the trace runs along there
  double lag = 0;      // metres from the trace point to the published position
  double along = 0;
};

struct Drive {
  std::vector<Step> steps;
  int first_lock = -1;
  // Share of the steps from the first lock on whose way is right.
  double share() const {
    if (first_lock < 0) return 0;
    int n = 0, ok = 0;
    for (size_t i = static_cast<size_t>(first_lock); i < steps.size(); ++i, ++n) ok += steps[i].right ? 1 : 0;
    return n ? static_cast<double>(ok) / n : 0;
  }
  // The published ways in order, repeats and steps without a road folded.
  std::vector<int64_t> ways() const {
    std::vector<int64_t> v;
    for (const Step& s : steps)
      if (s.way != 0 && (v.empty() || v.back() != s.way)) v.push_back(s.way);
    return v;
  }
};

class AndorraWays : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!navi_test::shared_data_present("traces/andorra.osm.pbf") ||
        !navi_test::shared_data_present("traces/andorra_for_map_matching.gpx"))
      GTEST_SKIP() << "shared Andorra trace data absent";
    ASSERT_TRUE(net_.Load("loc_andorra_ways"));
    engine_ = std::make_unique<engine_test::Engine>(net_.dir, 32 << 20);
    trace_ = andorra::ReadTrace(navi_test::shared_data_path("traces/andorra_for_map_matching.gpx"));
    ASSERT_GE(trace_.size(), 10u);
    for (const auto& r : net_.model.roads) {
      bool along = false;
      for (const TmqMapPoint& p : trace_) along |= andorra::ToPolyline(p, r.points) <= kAlongMetres;
      if (along) along_.push_back(&r);
    }
    for (size_t i = 0; i < along_.size(); ++i)
      for (size_t j = i + 1; j < along_.size(); ++j)
        for (const auto& p : along_[i]->points)
          for (const auto& q : along_[j]->points)
            if (p.x == q.x && p.y == q.y) nodes_.push_back({{p.x, p.y}, {along_[i]->source_id, along_[j]->source_id}});
  }

  // The ways the trace runs along at its point p.
  std::set<int64_t> WaysAt(TmqMapPoint p) const {
    double nearest = 1e18;
    for (const mapc::Road* r : along_) nearest = std::min(nearest, andorra::ToPolyline(p, r->points));
    std::set<int64_t> ways;
    for (const mapc::Road* r : along_)
      if (andorra::ToPolyline(p, r->points) <= std::max(kAlongMetres, nearest)) ways.insert(r->source_id);
    for (const Node& n : nodes_)
      if (match_drive::GroundMetres(p, n.p) <= kNodeMetres) ways.insert(n.ways.begin(), n.ways.end());
    return ways;
  }

  // Where the trace first runs along the side road rather than the general road.
  double SideRoadReachedAt() const {
    for (const TraceFix& f : TraceFixes(trace_, Pace{1.0})) {
      if (f.along < 200) continue;  // past the fork, where both start together
      const std::set<int64_t> ways = WaysAt(f.on);
      if (ways.count(kWaysAlong[2]) && !ways.count(kWaysAlong[1])) return f.along;
    }
    return -1;
  }

  // The trace through the whole per-fix step as NMEA text.
  Drive Run(const Pace& pace) {
    andorra::NmeaEngine nmea;
    Drive d;
    int32_t second = 12 * 3600;
    for (const TraceFix& f : TraceFixes(trace_, pace)) {
      Step s;
      s.result = nmea.Feed(andorra::FixSentences(f.fix, second++, f.speed, f.compass));
      const TmqLocOutput& out = nmea.output();
      s.state = nmea.state()->matching_state;
      s.way = out.linkId > 0 ? net_.WayOf(out.cellId, out.linkId) : 0;
      s.right = WaysAt(f.on).count(s.way) > 0;
      s.lag = match_drive::GroundMetres({out.x, out.y}, f.on);
      s.along = f.along;
      if (d.first_lock < 0 && s.state == kMatchLocked) d.first_lock = static_cast<int>(d.steps.size());
      if (std::getenv("ANDORRA_PRINT") != nullptr)
        std::printf("  %6.1f m: step %d state %2d way %9lld lag %5.1f m%s\n", f.along, s.result, s.state,
                    static_cast<long long>(s.way), s.lag, s.right ? "" : "  <- wrong");
      d.steps.push_back(s);
    }
    return d;
  }

  struct Node {
    TmqMapPoint p;
    std::vector<int64_t> ways;
  };
  andorra::Network net_;
  std::unique_ptr<engine_test::Engine> engine_;
  std::vector<TmqMapPoint> trace_;
  std::vector<const mapc::Road*> along_;
  std::vector<Node> nodes_;
};

std::string Ways(const std::vector<int64_t>& v) {
  std::string s;
  for (int64_t w : v) s += std::to_string(w) + " ";
  return s;
}

TEST_F(AndorraWays, TheTraceRunsAlongThreeWays) {
  // The ways along the trace point by point, in order.
  std::vector<int64_t> seq;
  for (const TraceFix& f : TraceFixes(trace_, Pace{1.0})) {
    double best = 1e18;
    int64_t way = 0;
    for (const mapc::Road* r : along_)
      if (const double d = andorra::ToPolyline(f.on, r->points); d < best) best = d, way = r->source_id;
    if (seq.empty() || seq.back() != way) seq.push_back(way);
  }
  EXPECT_EQ(seq, std::vector<int64_t>(std::begin(kWaysAlong), std::end(kWaysAlong))) << Ways(seq);
  EXPECT_EQ(along_.size(), 3u);
  EXPECT_EQ(nodes_.size(), 3u);  // the fork, seen from each pair of the three ways
}

// The trace at a car's pace, at walking pace, and slowing from a car's pace to
// walking pace before the fork: from the first lock on, the published road is a
// road the trace runs along at 95 % of the steps or more, the roads follow each
// other as the trace's do (no jump to the road beside and back), and the step
// answers with a position (not "no match") that keeps up with the trace.
struct PaceCase {
  const char* name;
  Pace pace;
  double max_lag;  // metres from the trace point to the position shown, after the lock
};

class AndorraPace : public AndorraWays, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(AndorraPace, MatchedToTheWaysAlongTheTrace) {
  const PaceCase c = GetParam();
  const Drive d = Run(c.pace);
  ASSERT_GE(d.first_lock, 0) << "never locked";
  int no_match = 0, late = 0;
  for (size_t i = static_cast<size_t>(d.first_lock); i < d.steps.size(); ++i) {
    no_match += d.steps[i].result != kLocStepDone ? 1 : 0;
    late += d.steps[i].lag > c.max_lag ? 1 : 0;
  }
  const int n = static_cast<int>(d.steps.size()) - d.first_lock;
  std::printf("%s: %zu steps, locked at step %d, right road %.1f %%, %d without a match, %d more than %.0f m off\n",
              c.name, d.steps.size(), d.first_lock, 100 * d.share(), no_match, late, c.max_lag);
  EXPECT_GE(d.share(), 0.95);
  EXPECT_EQ(d.ways(), std::vector<int64_t>(std::begin(kWaysAlong), std::end(kWaysAlong))) << Ways(d.ways());
  EXPECT_LE(no_match, n / 20);
  EXPECT_LE(late, n / 20);
}

INSTANTIATE_TEST_SUITE_P(Andorra, AndorraPace,
                         ::testing::Values(PaceCase{"Car", Pace{10.0}, 15.0}, PaceCase{"Town", Pace{5.0}, 15.0},
                                           PaceCase{"Walking", Pace{1.0}, 15.0},
                                           PaceCase{"SlowingToWalking", Pace{1.0, 10.0, 100.0}, 15.0},
                                           // 5 m of noise: short steps turned by it are not refused.
                                           PaceCase{"TownNoisy", Pace{5.0, 0, 0, 5.0}, 20.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the side road is first shown after the general road on, -1 never.
double SideRoadShownAt(const Drive& d) {
  bool general = false;
  for (const Step& s : d.steps) {
    general |= s.way == kWaysAlong[1];
    if (general && s.way == kWaysAlong[2]) return s.along;
  }
  return -1;
}

// Past the fork, the road that left the general road there is shown only once the
// trace runs along it: not while the trace still runs along the general road beside
// it, turning across to the side road (at most one step early at each pace).
TEST_F(AndorraWays, TheSideRoadIsNotTakenEarly) {
  const double reached = SideRoadReachedAt();
  for (double speed : {10.0, 5.0, 1.0}) {
    const double first = SideRoadShownAt(Run(Pace{speed}));
    EXPECT_GE(first, reached - speed) << speed << " m/s: shown at " << first << " m, reached at " << reached << " m";
  }
}

// The trace with 5 m of GPS noise per axis, one drive per noise seed.
class AndorraNoise : public AndorraWays {
 protected:
  static constexpr uint32_t kSeeds = 9;
  std::vector<Drive> Drives(double speed) {
    std::vector<Drive> out;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) out.push_back(Run(Pace{speed, 0, 0, 5.0, seed}));
    return out;
  }
  // The lowest and the median share of right steps over the drives, printed.
  static std::pair<double, double> Shares(const std::vector<Drive>& drives, double speed) {
    std::vector<double> shares;
    for (const Drive& d : drives) shares.push_back(d.share());
    std::sort(shares.begin(), shares.end());
    std::printf("%.0f m/s, sigma 5 m, %zu seeds: right road lowest %.1f %%, median %.1f %%\n", speed, shares.size(),
                100 * shares.front(), 100 * shares[shares.size() / 2]);
    return {shares.front(), shares[shares.size() / 2]};
  }
};

// At a car's pace the fixes scatter about the two roads leaving the fork, which
// part at a shallow angle: the road shown goes from the general road to the general
// road on and later to the side road, as the trace does, never to the road beside
// and back.
TEST_F(AndorraNoise, AtACarsPaceTheRoadShownDoesNotTurnToTheRoadBeside) {
  const std::vector<Drive> drives = Drives(10.0);
  for (uint32_t seed = 1; seed <= kSeeds; ++seed)
    EXPECT_EQ(drives[seed - 1].ways(), std::vector<int64_t>(std::begin(kWaysAlong), std::end(kWaysAlong)))
        << "seed " << seed << ": " << Ways(drives[seed - 1].ways());
  EXPECT_GE(Shares(drives, 10.0).first, 0.98);
}

// At a car's pace the side road is shown only once the trace runs along it (one
// step early at most), not while the trace turns across towards it over ground no
// road covers and a noisy fix lies nearer the side road than the general road.
TEST_F(AndorraNoise, AtACarsPaceTheSideRoadIsNotTakenEarly) {
  const double reached = SideRoadReachedAt();
  const std::vector<Drive> drives = Drives(10.0);
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    const double first = SideRoadShownAt(drives[seed - 1]);
    EXPECT_GE(first, reached - 10.0) << "seed " << seed << ": shown at " << first << " m, reached at " << reached;
  }
}

// At walking pace the fixes near the fork cannot tell its roads apart for a while
// (they part by less than the noise): the road shown is still the right one at 97 %
// of the steps or more on every seed.
TEST_F(AndorraNoise, AtWalkingPaceTheRoadShownIsMostlyRight) { EXPECT_GE(Shares(Drives(1.0), 1.0).first, 0.97); }

}  // namespace
#endif
