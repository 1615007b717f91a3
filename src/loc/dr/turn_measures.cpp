// Turn measures of the reference track.
#include "loc/dr/turn_measures.h"

#include <algorithm>
#include <cmath>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/track/step_history.h"
#include "util/geodesy.h"

namespace {

constexpr int16_t kAgreeDegrees = 5;
constexpr int16_t kTurningDegrees = 9;
constexpr double kTurningGyro = 2.0;
constexpr double kStraightTurn = 5.0;
constexpr int kNewestSteps = 5;
constexpr double kWalkMetres = 180;
constexpr double kMinSinceLock = 30;
constexpr double kMinTurning = 30;
constexpr double kMinTrack = 60;
constexpr double kMinStraight = 30;
constexpr int32_t kDeviationMetres = 10;
constexpr double kRoadTurnMetres = 30;
constexpr int32_t kRoadBoxMetres = 10;
constexpr int32_t kRoadEndMetres = 20;
constexpr int32_t kJoinedMax = 512;
constexpr int kJoinedRoads = 4;  // the matched road and up to three before it

struct Ref {
  int32_t x, y;
};

Ref ref(const TmqLocState* s, int32_t i) { return {s->steps.entries[i].refX, s->steps.entries[i].refY}; }

// Whole-degree direction of the step a -> b.
int16_t direction(Ref a, Ref b) {
  return static_cast<int16_t>(static_cast<int32_t>(tmq_loc_VectorAngle(b.x - a.x, b.y - a.y) * kLocDegPerRad) % 360);
}

bool agree(int16_t a, int16_t b) { return std::abs(tmq_loc_AngleDiff(a, b)) <= kAgreeDegrees; }

double metres(Ref a, Ref b) { return tmq_geo_MapDistance(a.x, a.y, b.x, b.y); }

double point_segment(Ref p, Ref a, Ref b) {
  const double vx = static_cast<double>(b.x) - a.x, vy = static_cast<double>(b.y) - a.y;
  const double wx = static_cast<double>(p.x) - a.x, wy = static_cast<double>(p.y) - a.y;
  const double len2 = vx * vx + vy * vy;
  double t = len2 > 0 ? (wx * vx + wy * vy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(wx - t * vx, wy - t * vy);
}

int32_t newest(const TmqLocState* s) { return std::min<int32_t>(s->steps.stepCount, kStepHistoryMax); }

}  // namespace

int32_t tmq_loc_StraightBack(const TmqLocState* s, int32_t* start) {
  const int32_t n = newest(s);
  if (n < 3) return 0;
  const int16_t d0 = direction(ref(s, n), ref(s, n - 1));
  int32_t i = n - 2;
  for (; i > s->steps.marks[kMarkAdjustFrom] && i >= 1; --i)
    if (!agree(direction(ref(s, i + 1), ref(s, i)), d0)) break;
  if (start != nullptr) *start = i;
  return static_cast<int32_t>(metres(ref(s, n), ref(s, i + 1)));
}

int32_t tmq_loc_StraightAhead(const TmqLocState* s, int32_t* index) {
  const int32_t n = newest(s);
  const int32_t a = *index;
  if (n < 3 || a < 0 || a + 2 > n) return 0;
  const int16_t d0 = direction(ref(s, a + 1), ref(s, a + 2));
  int32_t i = a + 1;
  for (; i < n - 1; ++i)
    if (!agree(direction(ref(s, i + 1), ref(s, i + 2)), d0)) break;
  *index = i;
  return static_cast<int32_t>(metres(ref(s, a + 1), ref(s, i + 1)));
}

int32_t tmq_loc_MaxChordDeviation(const TmqLocState* s, int32_t a) {
  const int32_t n = newest(s);
  if (a < 0 || a > n - 1) return 0;
  double best = 0;
  for (int32_t i = a + 2; i <= n - 1; ++i) best = std::max(best, point_segment(ref(s, i), ref(s, a + 1), ref(s, n)));
  return static_cast<int32_t>(best);
}

int32_t tmq_loc_TurningLength(const TmqLocState* s, int32_t a) {
  const int32_t n = newest(s);
  if (a < 0 || a > n - 1 || a + 2 > n) return 0;
  const int16_t d0 = direction(ref(s, a + 1), ref(s, a + 2));
  double sum = 0;
  for (int32_t j = a + 2; j <= n - 1; ++j) {
    if (std::abs(tmq_loc_AngleDiff(direction(ref(s, j), ref(s, j + 1)), d0)) > kTurningDegrees)
      sum += metres(ref(s, j), ref(s, j + 1));
  }
  return static_cast<int32_t>(sum);
}

int tmq_loc_DetectTurn(const TmqLocState* s, int32_t* oldest) {
  const int32_t n = newest(s);
  const int32_t from = s->steps.marks[kMarkAdjustFrom], to = s->steps.marks[kMarkAdjustTo];
  *oldest = from;
  if (n < 1) return -1;
  double total = 0, t5 = 0, straight = 0, since_lock = 0, turning = 0;
  bool run = true;
  for (int32_t c = n - 1; c >= from && c >= 0; --c) {
    double u = 0, w = 0;
    if (c > from && c >= 1) {
      u = s->steps.entries[c + 1].gyroTurn;
      w = metres(ref(s, c), ref(s, c + 1));
    }
    total += w;
    if (n - c <= kNewestSteps) {
      t5 += u;
      straight += w;
    } else if (run && std::fabs(u) < kTurningGyro) {
      straight += w;
    } else {
      run = false;
    }
    if (c > to) {
      since_lock += w;
    } else if (since_lock < kMinSinceLock) {
      return -1;
    }
    if (std::fabs(u) >= kTurningGyro) turning += w;
    *oldest = c;
    if (total > kWalkMetres) break;
  }
  const double h = std::min<double>(turning, tmq_loc_TurningLength(s, *oldest));
  if (h < kMinTurning) return -1;
  const auto unit = static_cast<int32_t>((s->units_per_metre_x + s->units_per_metre_y) / 2);
  if (tmq_loc_MaxChordDeviation(s, *oldest) < unit * kDeviationMetres || total < kMinTrack) return -1;
  if (s->matching_state == kMatchUnlocked && s->match_link == -1 && std::fabs(t5) > kStraightTurn && h >= 60) return 0;
  int32_t start = 0;
  const double t = std::max<double>(tmq_loc_StraightBack(s, &start), straight);
  if (std::fabs(t5) <= kStraightTurn && t >= kMinStraight) return 1;
  int32_t ahead = *oldest;
  if (since_lock >= kWalkMetres && tmq_loc_StraightAhead(s, &ahead) < kMinStraight) return 0;
  return -1;
}

namespace {

// Appends a link's shape in driving order; a shape that does not start where the
// joined one ends starts it afresh.
int32_t append_road(const TmqLocState* s, int32_t cell, int16_t link, bool forward, TmqMapPoint* pts, int32_t n,
                    int32_t max) {
  TmqMapPoint shape[kJoinedMax];
  const int got = tmq_loc_SeamReadLinkShape(s, cell, link, shape, kJoinedMax);
  if (got < 2) return n;
  if (!forward) std::reverse(shape, shape + got);
  int first = 0;
  if (n > 0) {
    if (pts[n - 1].x == shape[0].x && pts[n - 1].y == shape[0].y) {
      first = 1;  // the shared point once
    } else {
      n = 0;
    }
  }
  for (int i = first; i < got && n < max; ++i) pts[n++] = shape[i];
  return n;
}

struct Foot {
  int32_t segment = -1;
  TmqMapPoint point{};
};

// Nearest segment of pts[0..n-1] to p in ground metres.
Foot project(const TmqLocState* s, const TmqMapPoint* pts, int32_t n, TmqMapPoint p) {
  Foot best;
  double best_d = 0;
  const double ux = s->units_per_metre_x > 0 ? s->units_per_metre_x : 1, uy = s->units_per_metre_y > 0 ? s->units_per_metre_y : 1;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const double ax = pts[i].x / ux, ay = pts[i].y / uy;
    const double vx = pts[i + 1].x / ux - ax, vy = pts[i + 1].y / uy - ay;
    const double wx = p.x / ux - ax, wy = p.y / uy - ay;
    const double len2 = vx * vx + vy * vy;
    const double t = len2 > 0 ? std::clamp((wx * vx + wy * vy) / len2, 0.0, 1.0) : 0;
    const double d = std::hypot(wx - t * vx, wy - t * vy);
    if (best.segment < 0 || d < best_d) {
      best_d = d;
      best.segment = i;
      best.point = {static_cast<int32_t>((ax + t * vx) * ux), static_cast<int32_t>((ay + t * vy) * uy)};
    }
  }
  return best;
}

bool in_box(TmqMapPoint p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// 1 when the segment a-b meets the box (tested by sampling its points densely
// enough for the box's size).
bool segment_meets(TmqMapPoint a, TmqMapPoint b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (std::max(a.x, b.x) < x0 || std::min(a.x, b.x) > x1 || std::max(a.y, b.y) < y0 || std::min(a.y, b.y) > y1)
    return false;
  if (in_box(a, x0, y0, x1, y1) || in_box(b, x0, y0, x1, y1)) return true;
  // Liang-Barsky clip of the segment against the box.
  double t0 = 0, t1 = 1;
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(a.x) - x0, static_cast<double>(x1) - a.x, static_cast<double>(a.y) - y0,
                       static_cast<double>(y1) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
  }
  return t0 <= t1;
}

}  // namespace

int32_t tmq_loc_JoinDrivenRoads(const TmqLocState* s, TmqMapPoint* points, int32_t max) {
  if (s->match_link <= 0 || s->match_cell <= 0) return -1;
  const int count = std::clamp<int>(s->roadHistoryCount, 0, kLocRoadHistoryMax);
  int first = count;
  // The history's newest roads up to (and without) the matched road itself.
  int end = count;
  if (end > 0 && s->roadHistory[end - 1].cell == s->match_cell && s->roadHistory[end - 1].link == s->match_link) --end;
  first = std::max(0, end - (kJoinedRoads - 1));
  int32_t n = 0;
  for (int i = first; i < end; ++i)
    n = append_road(s, s->roadHistory[i].cell, s->roadHistory[i].link, s->roadHistory[i].dir == 1, points, n, max);
  n = append_road(s, s->match_cell, s->match_link, s->match_dir == 1, points, n, max);
  return n >= 2 ? n : -1;
}

int tmq_loc_RoadTurnAhead(TmqLocState* s, int32_t* x, int32_t* y, int32_t* turn, int32_t* step) {
  *turn = 0;
  *step = -1;
  TmqMapPoint pts[kJoinedMax];
  const int32_t count = tmq_loc_JoinDrivenRoads(s, pts, kJoinedMax);
  if (count < 2) return -1;
  const int32_t n = newest(s);
  if (n < 1) return -1;
  const Ref p = ref(s, n);
  int32_t x0 = p.x, x1 = p.x, y0 = p.y, y1 = p.y;
  int visited = 0;
  int32_t oldest = -1;
  const int32_t from = std::max<int32_t>(s->steps.marks[kMarkAdjustFrom], 1);
  for (int32_t k = n; k >= from; --k) {
    const Ref r = ref(s, k);
    ++visited;
    x0 = std::min(x0, r.x);
    x1 = std::max(x1, r.x);
    y0 = std::min(y0, r.y);
    y1 = std::max(y1, r.y);
    if (static_cast<int32_t>(metres(r, p)) > kRoadTurnMetres && visited > 2) {
      *step = k - 1;
      oldest = k;
      break;
    }
  }
  if (oldest < 0) return -1;
  const auto unit = static_cast<int32_t>((s->units_per_metre_x + s->units_per_metre_y) / 2);
  x0 -= unit * kRoadBoxMetres;
  y0 -= unit * kRoadBoxMetres;
  x1 += unit * kRoadBoxMetres;
  y1 += unit * kRoadBoxMetres;
  int32_t clip_first = -1;
  for (int32_t i = 0; i + 1 < count && clip_first < 0; ++i)
    if (segment_meets(pts[i], pts[i + 1], x0, y0, x1, y1)) clip_first = i;
  const Ref o = ref(s, oldest);
  const Foot from_foot = project(s, pts, count, {o.x, o.y});
  int32_t start = clip_first;
  if (from_foot.segment >= 0 && (start < 0 || from_foot.segment < start)) start = from_foot.segment;
  if (start < 0) return -1;
  int32_t end = -1;
  const Foot to_foot = project(s, pts, count, {p.x, p.y});
  if (to_foot.segment >= 0) {
    end = std::min(to_foot.segment + 1, count - 1);
    *x = to_foot.point.x;
    *y = to_foot.point.y;
  }
  const double want = metres(o, p);
  double sum = 0;
  int32_t reached = start;
  while (reached + 1 < count && sum < want) {
    sum += tmq_geo_MapDistance(pts[reached].x, pts[reached].y, pts[reached + 1].x, pts[reached + 1].y);
    ++reached;
  }
  if (sum < want) return -1;
  end = std::max(end, reached);
  if (end < 0 || start >= end) return -1;
  if (end - start > 1) {
    int32_t t = 0;
    for (int32_t i = start; i + 2 <= end; ++i) {
      const int16_t a = direction({pts[i].x, pts[i].y}, {pts[i + 1].x, pts[i + 1].y});
      const int16_t b = direction({pts[i + 1].x, pts[i + 1].y}, {pts[i + 2].x, pts[i + 2].y});
      t += tmq_loc_AngleDiff(b, a);
    }
    *turn = t;
    return 0;
  }
  const double dx = static_cast<double>(pts[count - 1].x) - o.x, dy = static_cast<double>(pts[count - 1].y) - o.y;
  const double limit = static_cast<double>(unit) * kRoadEndMetres;
  return dx * dx + dy * dy >= limit * limit ? 0 : -1;
}
