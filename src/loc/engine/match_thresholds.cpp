// Per-fix matching thresholds, the start of matching and the movement tests.
#include "loc/engine/match_thresholds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "loc/dr/calibration_types.h"
#include "loc/dr/dr_pose.h"
#include "loc/dr/pose_pull.h"
#include "loc/dr/turn_measures.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/track/step_history.h"
#include "util/geodesy.h"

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
constexpr int32_t kGapHoldMetres = 30;
constexpr int16_t kReseedFixes = 10;
constexpr int kPoseSaved = 5;  // the spare pose keeps the pose of the gap's start
constexpr int kTurnAwayHeading = 10;
constexpr double kTurnAwayAgree = 5.0;
constexpr double kTurnAwayBand = 15.0;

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

namespace {

TmqLocPose* dr_pose(TmqLocState* s) { return &s->step_snapshot.dr.poses[kPoseDr]; }

// The foot of the pose on the line through the matched point along the matched
// heading, in ground metres on each axis.
TmqMapPoint onto_matched_road(const TmqLocState* s, const TmqLocPose& pose) {
  const double ux = s->units_per_metre_x > 0 ? s->units_per_metre_x : 1;
  const double uy = s->units_per_metre_y > 0 ? s->units_per_metre_y : 1;
  const double h = s->heading * kLocRadPerDeg;
  const double along = (pose.x - s->match_x) / ux * std::cos(h) + (pose.y - s->match_y) / uy * std::sin(h);
  return {static_cast<int32_t>(std::lround(s->match_x + along * std::cos(h) * ux)),
          static_cast<int32_t>(std::lround(s->match_y + along * std::sin(h) * uy))};
}

int gap_answer(TmqLocState* s) {
  const TmqLocStepHistory& h = s->steps;
  const int32_t n = std::min<int32_t>(h.stepCount, kStepHistoryMax);
  if (n < 2) {
    if (s->gap_distance != -1) return 1;
    s->reseed_mark = 0;
    return 0;
  }
  if (s->gap_distance == -1) {
    s->reseed_mark = 0;
    return 0;
  }
  if (s->speed_mph > 0) {
    const TmqLocStepEntry& a = h.entries[n - 1];
    const TmqLocStepEntry& b = h.entries[n];
    s->gap_distance += static_cast<int32_t>(tmq_geo_MapDistance(a.refX, a.refY, b.refX, b.refY));
  }
  if (s->gap_distance < kGapHoldMetres) return 1;
  s->reseed_count = s->reseed_mark != 0 ? kReseedFixes : 0;
  s->gap_distance = -1;
  s->reseed_mark = 0;
  return 0;
}

}  // namespace

int tmq_loc_HoldAfterGpsGap(TmqLocState* s) {
  int answer = 0;
  if ((s->option_word & 1) == 0 && tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse) &&
      tmq_loc_IsGyroCalibrated(s)) {
    if (s->gps_ready == 0) {
      if (s->speed_mph > 0) {
        if (s->match_link > 0 && s->match_cell > 0) {
          TmqLocPose* pose = dr_pose(s);
          if (s->reseed_count < 1) s->step_snapshot.dr.poses[kPoseSaved] = *pose;
          // Onto the matched road: the pose keeps the distance it has driven since
          // the match (the matched point is the previous fix's) and loses its
          // sideways error.
          const TmqMapPoint on = onto_matched_road(s, *pose);
          pose->x = pose->baseX = on.x;  // heading and bearing stay
          pose->y = pose->baseY = on.y;
          pose->moveX = pose->moveY = 0;
          s->last_valid_x = on.x;
          s->last_valid_y = on.y;
          s->reseed_mark = 1;
        }
        s->gap_distance = 0;
        s->reseed_count = 0;
      }
      answer = 1;
    } else {
      answer = gap_answer(s);
    }
  }
  // The pull after the hold runs on every fix until its count is used up.
  if (s->reseed_count > 0) {
    s->gainAngleBase = 0.2;
    s->gainPosBase = 0.1;
    TmqLocPose* pose = dr_pose(s);
    const TmqLocPose& saved = s->step_snapshot.dr.poses[kPoseSaved];
    tmq_loc_PullPose(s, pose, pose->bearing, pose->heading, static_cast<int32_t>(saved.x),
                     static_cast<int32_t>(saved.y), nullptr);
    s->reseed_count = static_cast<int16_t>(s->reseed_count - 1);
    if (s->reseed_count == 0) *pose = saved;
  }
  s->gap_hold = static_cast<int16_t>(answer);
  return answer;
}

int tmq_loc_CheckTurnAway(TmqLocState* s) {
  const int env = tmq_loc_RoadEnvironment(s, s->match_cell, s->match_link);
  if (env == kLocEnvThree || env == kLocEnvKindSeven || (s->option_word & 2) != 0) return 0;
  if ((s->flags & kLocFlagCapLimits) != 0 && s->gps_ready != 0) return 0;
  if (s->steps.stepCount <= 1 || !tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse) ||
      !tmq_loc_IsGyroCalibrated(s) || s->crossing_link_count <= 1) {
    return 0;
  }
  const int16_t fused = static_cast<int16_t>(static_cast<int32_t>(s->step_snapshot.dr.poses[kPoseDr].heading) % 360);
  if (std::abs(tmq_loc_AngleDiff(fused, static_cast<int16_t>(s->heading % 360))) < kTurnAwayHeading) return 0;
  int32_t x = 0, y = 0, turn = 0, step = -1;
  if (tmq_loc_RoadTurnAhead(s, &x, &y, &turn, &step) == -1 || step == -1) return 0;
  double gyro = 0;
  const int32_t n = std::min<int32_t>(s->steps.stepCount, kStepHistoryMax);
  for (int32_t i = std::max<int32_t>(step + 1, 1); i <= n; ++i) gyro += s->steps.entries[i].gyroTurn;
  const double road = turn;
  const bool same = tmq_loc_SignD(road) == tmq_loc_SignD(gyro);
  const double gap = std::fabs(road - gyro);
  if (env == kLocEnvKindTen && same && std::fabs(gyro) > kTurnAwayAgree) return 0;
  if ((same && gap <= kTurnAwayBand) || gap <= kTurnAwayAgree) return 0;
  s->branch_lock = 0;
  if (gap > kTurnAwayBand && !(same && std::abs(turn) >= 5 && std::fabs(gyro) >= kTurnAwayAgree)) s->branch_lock = 1;
  s->prev_matching_state = s->matching_state;
  s->matching_state = kMatchLost;
  return 1;
}
