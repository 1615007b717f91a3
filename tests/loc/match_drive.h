// Drives for the map-matching tests: a path through the road network (its points
// in map units, each stretch with the link it runs on) is driven at a constant
// speed; one fix a second is derived from the true position with Gaussian noise of
// a chosen sigma and optional dropouts, and handed to the matcher as the per-fix
// step would. The result tells, fix by fix, the match state and whether the matched
// road is the road driven.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_thresholds.h"
#include "loc/engine/run_mode.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/match.h"

namespace match_drive {

constexpr double kMetresPerDegree = 111194.9266;
constexpr double kPi = 3.14159265358979323846;

// A point of the path; the stretch from the previous point runs on (cell, link).
struct PathPoint {
  TmqMapPoint p;
  int32_t cell = 0;
  int16_t link = 0;
};

struct Options {
  double speed = 12.0;        // metres per second
  double sigma = 0.0;         // GPS noise per axis, metres
  double dropout = 0.0;       // share of fixes lost
  double course_sigma = 2.0;  // degrees
  uint32_t seed = 1;
  // Fixes whose true position lies within this many metres (along the path) of a
  // point where the link changes may match either link.
  double junction_slack = 12.0;
  // A GPS outage (a tunnel): no fix from fix number outage_start for outage_length fixes.
  int outage_start = -1;
  int outage_length = 0;
};

struct Fix;
struct Matching;
// Called after each delivered fix with its index (for dumping the matcher's state).
using FixWatch = std::function<void(int, const Fix&, const Matching&)>;

struct Fix {
  int32_t state = 0;
  bool matched = false;
  bool correct = false;
  bool delivered = true;
  int32_t cell = 0;
  int16_t link = 0;
  int32_t truth_cell = 0;
  int16_t truth_link = 0;
  double from_change = 1e9;  // metres along the path to the nearest link change
  double along = 0;          // metres along the path of the true position
  TmqMapPoint truth{0, 0}, fix{0, 0};
};

struct Result {
  std::vector<Fix> fixes;
  int first_lock = -1;  // index of the first fix in state 8
  // Share of delivered fixes after the first lock whose matched road is right.
  double rate() const {
    int n = 0, ok = 0;
    for (size_t i = first_lock < 0 ? fixes.size() : static_cast<size_t>(first_lock); i < fixes.size(); ++i) {
      if (!fixes[i].delivered) continue;
      ++n;
      ok += fixes[i].correct ? 1 : 0;
    }
    return n ? static_cast<double>(ok) / n : 0.0;
  }
  // The states met in order, repeats folded.
  std::vector<int32_t> states() const {
    std::vector<int32_t> v;
    for (const Fix& f : fixes)
      if (f.delivered && (v.empty() || v.back() != f.state)) v.push_back(f.state);
    return v;
  }
};

inline double GroundMetres(TmqMapPoint a, TmqMapPoint b) {
  const double lat = (a.y + b.y) / 2.0 / 3600000.0;
  const double de = (b.x - a.x) / 3600000.0 * kMetresPerDegree * std::cos(lat * kPi / 180);
  const double dn = (b.y - a.y) / 3600000.0 * kMetresPerDegree;
  return std::hypot(de, dn);
}

// A point of the path where the link changes: metres along the path, and the
// links before and after it.
struct LinkChange {
  double along;
  int32_t cell_before, cell_after;
  int16_t link_before, link_after;
};

inline std::vector<LinkChange> LinkChanges(const std::vector<PathPoint>& path) {
  std::vector<LinkChange> changes;
  double d = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    d += GroundMetres(path[i - 1].p, path[i].p);
    if (i + 1 < path.size() && (path[i + 1].link != path[i].link || path[i + 1].cell != path[i].cell))
      changes.push_back({d, path[i].cell, path[i + 1].cell, path[i].link, path[i + 1].link});
  }
  return changes;
}

// Whether (cell, link) is the link before or after a link change within `slack`
// metres of the true position `along`: near a change either link counts.
inline bool EitherLinkOfChange(const std::vector<LinkChange>& changes, double along, double slack, int32_t cell,
                               int16_t link) {
  for (const LinkChange& c : changes) {
    if (std::abs(c.along - along) > slack) continue;
    if ((c.cell_before == cell && c.link_before == link) || (c.cell_after == cell && c.link_after == link)) return true;
  }
  return false;
}

// A positioning state and a matcher installed on it.
struct Matching {
  std::unique_ptr<TmqLocState> state = std::make_unique<TmqLocState>();
  std::unique_ptr<TmqLocMatcher> matcher = std::make_unique<TmqLocMatcher>();
  Matching() {
    tmq_loc_Init(state.get());
    tmq_loc_MatcherInit(matcher.get());
    tmq_loc_InstallMatcher(state.get(), matcher.get());
  }
  // One fix as the per-fix step hands it on (GPS only: the fused position is the fix).
  int fix(const TmqGpsFix& f) {
    TmqLocState* s = state.get();
    s->fix_time = f.utcTime * 1000;
    s->last_fix = f;
    s->fix_x = f.x;
    s->fix_y = f.y;
    s->last_valid_x = f.x;
    s->last_valid_y = f.y;
    s->speed_mph = static_cast<int32_t>(f.speed * 0.5144444);
    s->pos_mode = tmq_loc_GetPosMode(&f);
    tmq_loc_UpdateLatScale(s, f.x, f.y);
    TmqGpsFix g = f;
    g.course = tmq_loc_CompassToMath(f.course);
    tmq_loc_SetMatchThresholds(s);
    return tmq_loc_SeamMatch(s, &g);
  }
};

inline Result Drive(const std::vector<PathPoint>& path, const Options& o, Matching* m = nullptr,
                    const FixWatch& watch = nullptr) {
  Matching own;
  if (m == nullptr) m = &own;
  Result res;
  std::mt19937 rng(o.seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  // Distances along the path and of the link changes.
  std::vector<double> along(path.size(), 0.0);
  const std::vector<LinkChange> changes = LinkChanges(path);
  for (size_t i = 1; i < path.size(); ++i) along[i] = along[i - 1] + GroundMetres(path[i - 1].p, path[i].p);
  const double total = along.empty() ? 0 : along.back();
  size_t seg = 1;
  int32_t second = 36000;
  for (double d = 0; d <= total && path.size() >= 2; d += o.speed, ++second) {
    while (seg + 1 < path.size() && along[seg] < d) ++seg;
    const PathPoint& a = path[seg - 1];
    const PathPoint& b = path[seg];
    const double len = along[seg] - along[seg - 1];
    const double t = len > 0 ? (d - along[seg - 1]) / len : 0;
    const double x = a.p.x + t * (b.p.x - a.p.x), y = a.p.y + t * (b.p.y - a.p.y);
    const double lat = y / 3600000.0;
    const double ux = 3600000.0 / (kMetresPerDegree * std::cos(lat * kPi / 180)), uy = 3600000.0 / kMetresPerDegree;
    const double east = (b.p.x - a.p.x) / ux, north = (b.p.y - a.p.y) / uy;
    Fix f;
    f.truth_cell = b.cell;
    f.truth_link = b.link;
    f.along = d;
    const double nx = noise(rng) * o.sigma, ny = noise(rng) * o.sigma, nc = noise(rng) * o.course_sigma;
    const int index = static_cast<int>(res.fixes.size());
    const bool in_outage = index >= o.outage_start && index < o.outage_start + o.outage_length;
    if (in_outage || (o.dropout > 0 && uni(rng) < o.dropout)) {
      f.delivered = false;
      res.fixes.push_back(f);
      continue;
    }
    TmqGpsFix g{};
    g.x = static_cast<int32_t>(std::lround(x + nx * ux));
    g.y = static_cast<int32_t>(std::lround(y + ny * uy));
    g.speed = static_cast<int32_t>(std::lround(o.speed * 3600 / 0.5144444));
    double compass = 90.0 - std::atan2(north, east) * 180 / kPi + nc;
    compass = std::fmod(std::fmod(compass, 360.0) + 360.0, 360.0);
    g.course = static_cast<int16_t>(std::lround(compass) % 360);
    g.satellites = 8;
    g.flags = 1;
    g.utcTime = (second / 3600) * 10000 + (second / 60 % 60) * 100 + second % 60;
    f.matched = m->fix(g) == 1;
    f.state = m->state->matching_state;
    f.cell = m->state->match_cell;
    f.link = m->state->match_link;
    for (const LinkChange& c : changes) f.from_change = std::min(f.from_change, std::abs(c.along - d));
    f.correct = f.matched && ((f.cell == f.truth_cell && f.link == f.truth_link) ||
                              EitherLinkOfChange(changes, d, o.junction_slack, f.cell, f.link));
    f.truth = {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
    f.fix = {g.x, g.y};
    if (res.first_lock < 0 && f.state == kMatchLocked) res.first_lock = static_cast<int>(res.fixes.size());
    if (watch) watch(index, f, *m);
    res.fixes.push_back(f);
  }
  return res;
}

}  // namespace match_drive
