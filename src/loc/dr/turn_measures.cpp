// Turn measures of the reference track.
#include "loc/dr/turn_measures.h"

#include <algorithm>
#include <cmath>

#include "loc/engine/loc_state.h"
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
