// Per-fix matching thresholds, the start of matching and the movement tests.
#include "loc/engine/match_thresholds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/track/step_history.h"

namespace {

constexpr int16_t kEnvOneDistance = 120;
constexpr int16_t kEnvOneHeading = 60;
constexpr int16_t kHeadingTolerance = 60;
constexpr int16_t kSearchRadius = 80;
constexpr double kFastMph = 10000.0;
constexpr int16_t kSensorCap = 60;
constexpr double kTurnRelax = 5.0;
constexpr int kTurnSteps = 6;
constexpr int32_t kMovedMetres = 5;
constexpr int32_t kSignalMetres = 15;
constexpr int32_t kRunModeGuidance = 1;

bool sensor_mode(const TmqLocState* s) { return s->pos_mode == 4 || s->pos_mode == 5; }

int32_t drift_metres(const TmqLocState* s, int32_t k) { return tmq_loc_RoundD(s->dist_total_a * 0.001 * k); }

// Sum of the gyro turns of the newest n dead-reckoning steps.
double newest_turns(const TmqLocState* s, int n) {
  double sum = 0;
  const TmqLocStepHistory& h = s->steps;
  for (int i = h.stepCount - 1; i >= 1 && n > 0; --i, --n) sum += h.entries[i].gyroTurn;
  return sum;
}

int moved_since(const TmqLocState* s, int mark) {
  if (s->pos_mode == 1 || !(s->flags & kLocFlagSensorsUsable) || (s->option_word & 2) ||
      (s->gps_ready != 0 && (s->flags & kLocFlagCapLimits)) || s->steps.stepCount <= 1 || !s->odo_ok || !s->gyro_ok) {
    return 1;
  }
  const TmqLocStepHistory& h = s->steps;
  double metres = 0;
  for (int i = std::max<int>(h.marks[mark] + 1, 1); i <= h.stepCount && i <= kStepHistoryMax; ++i)
    metres += tmq_loc_PulseDistance(h.entries[i].pulses, s->cal.odo_metres_per_pulse);
  return static_cast<int32_t>(metres) > kMovedMetres ? 1 : 0;
}

}  // namespace

int32_t tmq_loc_ClassDistanceBonus(int32_t road_class) {
  if (road_class >= 0 && road_class <= 2) return 15;
  if (road_class == 3) return 10;
  return 8;
}

int tmq_loc_RoadEnvironment(const TmqLocState* s, int32_t cell, int16_t link) {
  const TmqLocMatchSeam* m = s->seam;
  uint32_t attr = 0;
  if (m == nullptr || m->link_attr == nullptr || m->link_attr(m->ctx, cell, link, &attr) != 0) return kLocEnvNone;
  const uint32_t kind = attr & 0xF;
  if (kind == 10) return kLocEnvKindTen;
  if (((attr >> 8) & 0xF) == 1) return kLocEnvAttributeOne;
  if (kind == 7) return kLocEnvKindSeven;
  return kLocEnvNone;
}

void tmq_loc_SetMatchThresholds(TmqLocState* s) {
  if (s->run_mode_byte == kRunModeGuidance) return;
  int env = tmq_loc_RoadEnvironment(s, s->match_cell, s->match_link);
  const TmqLocMatchSeam* seam = s->seam;
  if (env == kLocEnvNone && seam != nullptr && seam->near_kind_seven != nullptr &&
      seam->near_kind_seven(seam->ctx, s) == 1) {
    env = kLocEnvKindSeven;
  }
  if (env == kLocEnvAttributeOne) {
    s->accept_distance_factor = std::max<int16_t>(s->limit_a, kEnvOneDistance);
    s->match_angle_limit = std::max<int16_t>(s->limit_b, kEnvOneHeading);
    s->search_radius = s->accept_distance_factor;
  } else {
    s->accept_distance_factor = s->gps_accept_factor;
    s->match_angle_limit = kHeadingTolerance;
    s->search_radius = kSearchRadius;
    // A manual road choice widens the normal limits by half until a reset restores
    // them; recomputing them here must not undo that at the next fix.
    if (s->manual_lock != 0) {
      s->search_radius = static_cast<int16_t>((s->search_radius * 3) >> 1);
      s->accept_distance_factor = static_cast<int16_t>((s->accept_distance_factor * 3) >> 1);
    }
  }
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  if (!s->odo_ok || !s->gyro_ok) return;
  // The drift angle acts over the last batch's distance (degrees turned to radians).
  if (s->drift_angle > 0) s->lateral_drift += s->last_batch_distance * std::sin(s->drift_angle * kLocRadPerDeg);
  if (!sensor_mode(s)) return;
  int32_t base = 20;
  if (env == kLocEnvKindSeven) {
    s->match_angle_limit = 15;
    base = 10;
  } else if (env == kLocEnvThree) {
    base = 10;
    s->abnorm_lock_state = 0;
    s->match_angle_limit = 10;
  }
  const int32_t k = s->speed_mph > kFastMph ? 3 : 5;
  if (s->match_link == -1 || s->match_cell == -1) {
    s->dist_total_c = 0;
    s->required_lock_distance = 20;
    s->required_match_count = 5;
    const int32_t limit = base + drift_metres(s, k) + static_cast<int32_t>(s->lateral_drift);
    s->accept_distance_factor = static_cast<int16_t>(limit);
    s->gps_accept_factor = s->accept_distance_factor;
    s->match_angle_limit = static_cast<int16_t>(s->drift_angle + 15.0);
  } else {
    base += tmq_loc_ClassDistanceBonus(s->road_class);
    if (s->dist_total_a > 0) base += drift_metres(s, s->speed_mph >= kFastMph ? 3 : 5);
    if (s->match_heading_diff <= 5) {
      s->lateral_drift = 0;
      s->dist_total_b = 0;
    }
    const int32_t limit = base + static_cast<int32_t>(s->lateral_drift);
    s->accept_distance_factor = static_cast<int16_t>(limit);
    s->gps_accept_factor = s->accept_distance_factor;
    s->last_sensor_limit = s->accept_distance_factor;
    s->abnorm_lock_state = 0;
    s->match_angle_limit = static_cast<int16_t>(s->match_angle_limit + static_cast<int32_t>(s->drift_angle));
  }
  if (s->flags & kLocFlagCapLimits) {
    s->accept_distance_factor = std::min<int16_t>(s->accept_distance_factor, kSensorCap);
    s->match_angle_limit = std::min<int16_t>(s->match_angle_limit, kSensorCap);
  }
  auto relax = [s](int16_t distance, int16_t heading) {
    s->required_match_count = 1;
    s->required_lock_distance = 0;
    s->accept_distance_factor = std::max(s->accept_distance_factor, distance);
    s->gps_accept_factor = std::max(s->gps_accept_factor, distance);
    s->match_angle_limit = std::max(s->match_angle_limit, heading);
  };
  if (env == kLocEnvAttributeOne) {
    relax(kEnvOneDistance, kEnvOneHeading);
  } else if (env == kLocEnvKindTen && std::fabs(newest_turns(s, kTurnSteps)) > kTurnRelax) {
    relax(60, 60);
  }
  if (s->abnorm_lock_state != 0) {
    s->required_match_count = 1;
    s->required_lock_distance = 0;
    s->accept_distance_factor = std::max(s->accept_distance_factor, s->last_sensor_limit);
    s->match_angle_limit = std::max<int16_t>(s->match_angle_limit, kHeadingTolerance);
  }
}

int tmq_loc_StartMatching(TmqLocState* s, const TmqGpsFix* fix, int heading_valid) {
  if (!(s->flags & kLocFlagSensorsUsable)) {
    if (!heading_valid || fix->satellites <= 2 || s->matching_started != 0) return 0;
  }
  s->matching_started = 1;
  s->matching_state = kMatchStart;
  if (s->pos_mode >= 1 && s->pos_mode <= 4) {
    s->fitted_heading = fix->course;
    s->dr_heading = fix->course;
  }
  return 1;
}

int tmq_loc_MovedSinceWindow(const TmqLocState* s) { return moved_since(s, kMarkMatchFrom); }
int tmq_loc_MovedSinceLockWindow(const TmqLocState* s) { return moved_since(s, kMarkMatchTo); }

int tmq_loc_AccumulateSignalDist(TmqLocState* s) {
  s->signal_distance += static_cast<int32_t>(s->step_distance);
  if (s->signal_distance >= kSignalMetres) {
    s->signal_distance = 0;
    return 0;
  }
  tmq_loc_LogNull("Time=%d,[tmq_loc_AccumulateSignalDist] dist=%d", s->fix_time / 1000, s->signal_distance);
  return 1;
}
