// Step-history analysis.
#include "loc/track/step_analysis.h"

#include <climits>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

constexpr double kTurningStep = 0.5;    // degrees: a step turns above this
constexpr double kRefStretch = 60.0;    // metres of the reference stretch
constexpr double kCrossingSquare = 45;  // metres, half side around the crossing
constexpr int kCandidatesMax = 100;

bool HasMotion(int32_t v) { return v != 0 && v != INT32_MIN; }

void DropOpened(TmqLocState* s) {
  if (s->steps.stepCount > 0) s->steps.stepCount -= 1;
}

const TmqLocStepEntry& Entry(const TmqLocState* s, int i) { return s->steps.entries[i]; }

bool InSquare(const TmqLocStepEntry& e, int32_t cx, int32_t cy, double half) {
  return std::fabs(static_cast<double>(e.x) - cx) <= half && std::fabs(static_cast<double>(e.y) - cy) <= half;
}

// Integer mean of the two map-units-per-metre figures.
int32_t MeanUnits(const TmqLocState* s) {
  return static_cast<int32_t>((s->units_per_metre_x + s->units_per_metre_y) / 2);
}

void ForgetReference(TmqLocState* s) {
  s->steps.marks[kMarkHeadingRef] = -1;
  s->step_ref_heading = static_cast<int16_t>(Entry(s, s->steps.stepCount).sensorA);
}

void LowerCountdown(TmqLocState* s) {
  if (!s->hold_active && s->hold_countdown > 0) s->hold_countdown -= 1;
}

struct Episode {
  bool found = false;
  int entry = 0;  // episode entry: smaller is older
  double turn = 0;
  double lateral = 0;
};

// One run of the episode search for turns of sign `sign`.
Episode SearchEpisodes(const TmqLocState* s, int sign, int entry_point, int locked, double window, double half) {
  const double mpp = s->cal.odo_metres_per_pulse;
  Episode best;
  int start = s->steps.stepCount;
  bool left_window = false;
  while (!left_window && start > locked) {
    double straight = 0, pulses = 0, sum = 0;
    int episode = -1;
    int next_start = locked;
    for (int i = start; i >= locked; --i) {
      const TmqLocStepEntry& e = Entry(s, i);
      const bool turning = std::fabs(e.gyroTurn) > kTurningStep;
      const int es = tmq_loc_SignD(e.gyroTurn);
      if (!turning) pulses += e.pulses;
      if (turning && es != sign && episode < 0) pulses = 0;
      if (episode >= 0 && es != sign && es != 0) {
        next_start = i;
        break;
      }
      if (turning && es == sign) {
        sum += e.gyroTurn;
        pulses += e.pulses;
        episode = i;
        next_start = i - 1;
      } else if (episode < 0) {
        straight += e.pulses;
        next_start = i;
      }
      if (i < entry_point && !InSquare(e, s->crossing_x, s->crossing_y, half)) {
        left_window = true;
        if (pulses * mpp > 5.0 || episode < 0) break;
      }
      if (i == locked) next_start = locked;
    }
    if (next_start >= start) next_start = start - 1;  // the scan always moves on
    start = next_start;
    if (straight * mpp > 2 * window) {
      if (sign > 0) break;
      continue;
    }
    const double d = pulses * mpp;
    if (episode < 0 || static_cast<int32_t>(d) < 6 || std::fabs(sum) <= 5) continue;
    const double lateral = std::sin(std::fabs(sum) * kLocRadPerDeg) * d;
    if (!best.found) {
      best = {true, episode, sum, lateral};
    } else if (std::fabs(sum - best.turn) <= 1.0 || (sign > 0 ? sum > best.turn : sum < best.turn)) {
      best = {true, episode, sum, lateral};
    }
  }
  if (best.found && tmq_loc_SignD(s->road_bend) == sign && std::fabs(s->road_bend - best.turn) < 15) best = {};
  return best;
}

}  // namespace

void tmq_loc_StepFill(TmqLocState* s, const TmqGpsFix* fix) {
  const int32_t pulses = fix->stepWord2, gyro = fix->stepWord1;
  if (!HasMotion(pulses) && !HasMotion(gyro)) return DropOpened(s);
  const double turn = tmq_loc_GyroRate(gyro, s->cal.gyro_zero, s->cal.gyro_scale);
  if (!(pulses > 0) && turn <= 1.0) return DropOpened(s);
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  const TmqLocPose& dr = s->step_snapshot.dr.poses[kPoseDr];
  const TmqLocPose& corr = s->step_snapshot.dr.poses[kPoseCorr];
  const bool both = s->gyro_ok && s->odo_ok;
  tmq_loc_StepRecord(&s->steps, both ? static_cast<int32_t>(dr.x) : fix->x, both ? static_cast<int32_t>(dr.y) : fix->y,
                     dr.heading, both ? static_cast<int32_t>(corr.x) : fix->x,
                     both ? static_cast<int32_t>(corr.y) : fix->y, corr.heading, turn,
                     static_cast<int16_t>(pulses), dr.heading * 10.0, dr.bearing * 10.0);
}

int32_t tmq_loc_CircularMeanTenths(const double* h, int count) {
  if (count <= 0) return 0;
  double sum = h[0];
  int note = 0;
  for (int i = 1; i < count; ++i) {
    double v = h[i];
    if (std::fabs(v - h[0]) > 1799) {
      if (v - h[0] < 1) {
        v += 3600;
        note = 2;
      } else {
        v -= 3600;
        note = 1;
      }
    }
    sum += v;
  }
  double mean = sum / count;
  if (note == 1) mean += 3600;
  if (note == 2) mean -= 3600;
  if (mean >= 3600) mean -= 3600 * std::floor(mean / 3600);
  if (mean < 0) mean = mean - 3600 * std::trunc(mean / 3600) + 3600;
  if (mean >= 3600) mean -= 3600;
  return static_cast<int32_t>(mean);
}

int32_t tmq_loc_MeanHeadingFrom(const TmqLocState* s, int first) {
  double h[kStepHistoryMax];
  int n = 0;
  for (int i = first + 1; i <= s->steps.stepCount && n < kStepHistoryMax; ++i) {
    if (i >= 1) h[n++] = Entry(s, i).sensorA;
  }
  return tmq_loc_CircularMeanTenths(h, n);
}

int32_t tmq_loc_MeanHeading(const TmqLocState* s, int count) {
  return tmq_loc_CircularMeanTenths(s->sample_headings, std::clamp(count, 0, kLocSensorBuffer));
}

void tmq_loc_StepRefHeading(TmqLocState* s) {
  const int newest = s->steps.stepCount;
  if (newest < 3) return;
  const double mpp = s->cal.odo_metres_per_pulse;
  double pulses = 0;
  int stop = 1, visited = 0;
  for (int i = newest; i >= 1; --i) {
    pulses += Entry(s, i).pulses;
    ++visited;
    stop = i;
    if (pulses * mpp >= kRefStretch && visited > 4) break;
  }
  s->steps.marks[kMarkHeadingRef] = static_cast<int16_t>(newest - 1);
  s->step_ref_heading = static_cast<int16_t>(mpp == 0 ? Entry(s, newest).sensorA : tmq_loc_MeanHeadingFrom(s, stop));
}

int32_t tmq_loc_StepHeadingChange(TmqLocState* s, int32_t a) {
  const int newest = s->steps.stepCount;
  if (newest <= 1) {
    s->step_ref_heading = static_cast<int16_t>(a);
    return 0;
  }
  int16_t& ref = s->steps.marks[kMarkHeadingRef];
  if (ref == -1) return 0;
  if (ref >= newest) ref = static_cast<int16_t>(newest - 1);
  if (s->stop_hold <= 0) return 0;
  int32_t d = a - s->step_ref_heading;
  while (d > 1800) d -= 3600;
  while (d < -1800) d += 3600;
  return d / 10;
}

int tmq_loc_LeftStopPoint(const TmqLocState* s) {
  if (s->stop_state <= 0) return 1;
  if (s->sensor_state > 0 && ((s->sensor_state == 1) != (s->stop_state == 1))) {
    return tmq_geo_MapDistance(s->last_valid_x, s->last_valid_y, s->stop_x, s->stop_y) <= s->stop_radius ? 0 : 1;
  }
  return 1;
}

void tmq_loc_WatchHoldPoint(TmqLocState* s) {
  if (s->steps.stepCount < 3) return;
  auto remember = [s] {
    s->hold_seen_x = s->last_valid_x;
    s->hold_seen_y = s->last_valid_y;
  };
  auto note_stop = [s] {
    s->stop_x = s->last_valid_x;
    s->stop_y = s->last_valid_y;
    s->stop_state = static_cast<int16_t>(s->sensor_state);
  };
  auto rest = [&] {
    s->hold_travelled = 0;
    s->hold_active = 0;
    s->hold_countdown = 0;
    ForgetReference(s);
    remember();
  };
  if (s->stop_hold <= 0) return rest();
  if (tmq_loc_LeftStopPoint(s) == 0) {
    rest();
    if (s->sensor_state >= 1) note_stop();
    return;
  }
  if (s->sensor_state > 0) note_stop();
  if (s->hold_x != 0 || s->hold_y != 0) {
    s->hold_travelled += static_cast<int32_t>(
        tmq_geo_MapDistance(s->hold_seen_x, s->hold_seen_y, s->last_valid_x, s->last_valid_y));
    if (tmq_geo_MapDistance(s->last_valid_x, s->last_valid_y, s->hold_x, s->hold_y) <= s->stop_hold &&
        s->hold_travelled <= s->stop_hold + 20) {
      int32_t cells[kCandidatesMax];
      int16_t links[kCandidatesMax];
      const int n = tmq_loc_SeamCandidateLinks(s, cells, links, kCandidatesMax);
      for (int i = 0; i < n; ++i) {
        TmqMapPoint shape[2];
        if (tmq_loc_SeamReadLinkShape(s, cells[i], links[i], shape, 2) < 0) continue;
        if (tmq_loc_SeamLinkSide(s, cells[i], links[i], s->match_dir) != 0) {
          LowerCountdown(s);
          remember();
          return;
        }
      }
    }
    s->hold_x = s->hold_y = 0;
    s->hold_active = s->hold_countdown = 0;
    s->hold_travelled = 0;
  } else {
    s->hold_travelled = 0;
    s->hold_active = 0;
  }
  ForgetReference(s);
  LowerCountdown(s);
  remember();
}

int tmq_loc_TurnEvidence(TmqLocState* s, double* turn, double* lateral) {
  const double window = s->turn_window < 61 ? 60 : s->turn_window;
  const int newest = s->steps.stepCount;
  const double mpp = s->cal.odo_metres_per_pulse;
  int16_t& locked = s->steps.marks[kMarkLockedRoad];
  if ((s->sample_flags & 0x2) != 0 || newest < 2 || !(mpp > 0) || locked < 0 || locked > newest - 2) return -1;
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, mpp);
  const int32_t u = MeanUnits(s);
  const double near_half = kCrossingSquare * u, window_half = window * u;
  // Entry point: the oldest step, walking back, that still lies near the crossing.
  int entry_point = newest;
  double pulses = 0;
  for (int i = newest; i >= 1; --i) {
    const TmqLocStepEntry& e = Entry(s, i);
    pulses += e.pulses;
    const double d = pulses * mpp;
    if (s->odo_ok && d > 2 * window) break;
    if (!s->odo_ok || d >= 20) {
      if (!InSquare(e, s->crossing_x, s->crossing_y, near_half)) break;
    }
    entry_point = i;
  }
  if (entry_point < locked) locked = static_cast<int16_t>(entry_point);
  double sum = 0, turning_pulses = 0;
  int visited = 0;
  for (int i = newest; i >= locked && i >= 1; --i) {
    const TmqLocStepEntry& e = Entry(s, i);
    ++visited;
    if (i < entry_point && visited >= 4 && !InSquare(e, s->crossing_x, s->crossing_y, window_half)) break;
    if (std::fabs(e.gyroTurn) > kTurningStep) {
      sum += e.gyroTurn;
      turning_pulses += e.pulses;
    }
  }
  // The turn sums are degrees; the sine takes radians.
  const double d = s->odo_ok ? turning_pulses * mpp : 0;
  const double offset = std::sin(std::fabs(sum) * kLocRadPerDeg) * (d <= window ? d : window);
  if (!s->odo_ok) {
    *turn = sum;
    *lateral = offset;
    return 0;
  }
  const Episode p = SearchEpisodes(s, 1, entry_point, locked, window, window_half);
  const Episode m = SearchEpisodes(s, -1, entry_point, locked, window, window_half);
  *turn = 0;
  *lateral = 0;
  if (p.found && !m.found) {
    *turn = p.turn;
    *lateral = p.lateral;
  } else if (m.found && !p.found) {
    *turn = m.turn;
    *lateral = m.lateral;
  } else if (!p.found && !m.found) {
    *lateral = offset;
  } else {
    const Episode& older = p.entry <= m.entry ? p : m;
    const Episode& newer = p.entry <= m.entry ? m : p;
    if (std::fabs(std::fabs(p.turn) - std::fabs(m.turn)) <= 5) {
      if (p.entry != m.entry) {
        *turn = older.turn;
        *lateral = older.lateral;
      }
    } else {
      const Episode& pick =
          std::fabs(older.turn) >= 15 ? older : (std::fabs(older.turn) >= std::fabs(newer.turn) ? older : newer);
      *turn = pick.turn;
      *lateral = pick.lateral;
    }
  }
  return 0;
}
