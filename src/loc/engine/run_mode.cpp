// Positioning run modes and GPS acceptance.
#include "loc/engine/run_mode.h"

#include <cmath>
#include <cstdlib>

#include "loc/dr/calibration.h"
#include "loc/dr/dr_steps.h"
#include "loc/engine/loc_state.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

void PushGps(TmqLocState* s, const TmqGpsFix* fix, int32_t speed_mph, int32_t fix_time) {
  tmq_loc_TrackPush(&s->gps_track, fix->x, fix->y, speed_mph, fix_time, fix->course, true);
  s->last_dr_time = s->fix_time;
  int32_t fitted = s->fitted_heading;
  tmq_loc_TrackFit(&s->gps_track, s->matching_state, s->segment_break_angle, &fitted);
  s->fitted_heading = static_cast<int16_t>(fitted);
}

void SetReference(TmqLocState* s, int32_t x, int32_t y, const TmqGpsFix* fix) {
  s->ref_x = x;
  s->ref_y = y;
  s->ref_time = s->fix_time;
  s->ref_pulses = fix->stepWord2;
  s->ref_gyro = fix->stepWord1;
}

}  // namespace

int32_t tmq_loc_GetPosMode(const TmqGpsFix* fix) {
  const bool gps = (fix->flags & kFixGps) != 0;
  const bool gyro = (fix->flags & kFixGyro) != 0;
  const bool odo = (fix->flags & kFixOdometer) != 0;
  if (gps) return gyro ? (odo ? 4 : 2) : (odo ? 3 : 1);
  return (gyro && odo) ? 5 : 0;
}

int32_t tmq_loc_GetSpeedMph(const TmqGpsFix* fix) {
  return static_cast<int32_t>(fix->speed * 0.5144444444444444);
}

int tmq_loc_ConvertFixCourse(const TmqLocState* s, TmqGpsFix* fix) {
  if (s->gps_ready == 0) return 0;
  fix->course = tmq_loc_CompassToMath(fix->course);
  return 1;
}

int tmq_loc_IsStandingJump(TmqLocState* s, const TmqGpsFix* fix) {
  if (tmq_loc_GetSpeedMph(fix) < 2000 && tmq_loc_DistanceUnits(s->ref_x, s->ref_y, fix->x, fix->y) >= 70) {
    s->accept_counter = 0;
    return 1;
  }
  return 0;
}

namespace {
constexpr double kTurnTestMetres = 20.0;
}  // namespace

int tmq_loc_AcceptGpsFix(TmqLocState* s, int32_t t, const TmqGpsFix* fix) {
  const int32_t v = tmq_loc_GetSpeedMph(fix);
  if (s->run_mode_byte == 2) {
    PushGps(s, fix, v, t);
    return 1;
  }
  const TmqLocTrack& track = s->gps_track;
  const TmqLocTrackPoint* newest = track.writeIndex >= 0 ? tmq_loc_TrackGetEntry(&track, track.writeIndex) : nullptr;
  if (s->run_mode_byte == 1) {
    if (v <= 100) return 0;
  } else if (s->untrusted_heading == 0) {
    if (v <= 2000) return 0;
    if (v <= s->check_limit &&
        (newest == nullptr || tmq_geo_MapDistance(newest->x, newest->y, fix->x, fix->y) < 10.0)) {
      return 0;
    }
  }
  if (newest != nullptr) {
    double m = tmq_geo_MapDistance(newest->x, newest->y, fix->x, fix->y);
    if (m < s->check_limit / 3600.0 && s->untrusted_heading == 0) return 0;
    if (s->run_mode_byte == 0 && s->matching_state == kMatchUnlocked && m < 1.0) return 0;
    if (t - newest->time < 1) {
      s->accept_counter = 0;
    } else {
      const int32_t secs = tmq_loc_HhmmssDiff(newest->time / 1000, t / 1000);
      if (secs > 0) {
        m /= secs;
        s->gps_step_speed = m;
      }
      if (m > 40) s->accept_counter = 0;
    }
    const int prev_index = track.writeIndex == 0 ? kTrackPoints - 1 : track.writeIndex - 1;
    const TmqLocTrackPoint* before = tmq_loc_TrackGetEntry(&track, prev_index);
    const bool two_points = before != nullptr && (before->x != 0 || before->y != 0);
    // The turn between two steps is told only by steps long beside the fixes'
    // noise: a few metres of noise turn a ten-metre step by more than the limit.
    const bool long_steps = two_points && tmq_geo_MapDistance(newest->x, newest->y, fix->x, fix->y) >= kTurnTestMetres &&
                            tmq_geo_MapDistance(before->x, before->y, newest->x, newest->y) >= kTurnTestMetres;
    if (s->accept_counter != 0 && long_steps) {
      const double h1 = tmq_loc_VectorAngle(fix->x - newest->x, fix->y - newest->y) * kLocDegPerRad;
      const double h0 = tmq_loc_VectorAngle(newest->x - before->x, newest->y - before->y) * kLocDegPerRad;
      const double d = std::fabs(h0 - h1);
      if (d > s->max_turn_per_fix && 360.0 - d > s->max_turn_per_fix) s->accept_counter = -1;
    }
  }
  s->accept_counter = static_cast<int16_t>(s->accept_counter + 1);
  PushGps(s, fix, v, t);
  if (s->accept_counter > 0) {
    s->accept_counter = 1;
    return 1;
  }
  return s->matching_state == kMatchStart ? 1 : 0;
}

int tmq_loc_CheckGpsFix(TmqLocState* s, const TmqGpsFix* fix) {
  if (s->gps_ready == 0 || fix->satellites < 3) return 0;
  if (tmq_loc_IsStandingJump(s, fix)) return 2;
  return tmq_loc_AcceptGpsFix(s, s->fix_time, fix) ? 1 : 2;
}

namespace {

constexpr double kMphToKnotsX3600 = 36 * 0.05399568034557235;

void SetReferenceAt(TmqLocState* s, int32_t pulses, int32_t gyro) {
  tmq_loc_SetReference(s, s->last_valid_x, s->last_valid_y, s->fix_time, pulses, gyro);
}

// Mode 4: GPS with both sensors. The acceptance test and the straight window see the
// reference fix; the dead-reckoning step runs on the fix itself.
int RunSensorMode(TmqLocState* s, TmqGpsFix* fix, bool* ended) {
  *ended = true;
  TmqGpsFix work = *fix;
  TmqLocRefFix ref{};
  if (tmq_loc_StateRefFix(s, &ref) == 0) {
    work.x = ref.x;
    work.y = ref.y;
    work.course = static_cast<int16_t>(ref.heading);
    work.speed = static_cast<int32_t>(ref.speed * kMphToKnotsX3600);
  } else {
    work.speed = 0;
  }
  s->last_valid_x = fix->x;
  s->last_valid_y = fix->y;
  const int d = tmq_loc_DeadReckonSensor(s, fix);
  if (s->odo_ok == 0) {
    const int a = tmq_loc_CheckGpsFix(s, &work);
    tmq_loc_CollectStraightWindow(s, &work);
    if (a == 0) return 0;
    *ended = false;
    s->match_angle_limit = 60;
    SetReferenceAt(s, fix->stepWord2 == -1 ? s->ref_pulses : fix->stepWord2, fix->stepWord1);
    s->ref_x = fix->x;
    s->ref_y = fix->y;
    if (a == 1 && tmq_loc_IsGyroCalibrated(s)) s->fitted_heading = fix->course;
    s->handled_mode = 1;
    return a == 1 ? 1 : 0;
  }
  if (fix->stepWord2 == 0) {
    s->fitted_heading = fix->course;
    SetReferenceAt(s, fix->stepWord2, fix->stepWord1);
    return d;
  }
  const int a = tmq_loc_CheckGpsFix(s, &work);
  tmq_loc_CollectStraightWindow(s, &work);
  *ended = false;
  if (d != 0) {
    s->last_dr_time = s->fix_time;
    tmq_loc_TrackPush(&s->sensor_gps_track, fix->x, fix->y, fix->speed, s->fix_time / 1000, fix->course, false);
    tmq_loc_TrackFit(&s->sensor_gps_track, s->matching_state, s->segment_break_angle, nullptr);
    s->fitted_heading = a == 1 ? fix->course : static_cast<int16_t>(s->step_snapshot.dr.poses[kPoseDr].heading);
    s->handled_mode = 4;
    SetReferenceAt(s, fix->stepWord2, fix->stepWord1);
    return d;
  }
  if (tmq_loc_IsGyroCalibrated(s)) s->fitted_heading = fix->course;
  if (a != 0) SetReferenceAt(s, fix->stepWord2, fix->stepWord1);
  s->handled_mode = 1;
  return a;
}

}  // namespace

int tmq_loc_RunMode(TmqLocState* s, const TmqGpsFix* given) {
  TmqGpsFix fix = *given;
  int result = 0;
  switch (s->pos_mode) {
    case 1: {
      const int a = tmq_loc_CheckGpsFix(s, &fix);
      if (a != 0) {
        s->last_valid_x = fix.x;
        s->last_valid_y = fix.y;
        SetReference(s, fix.x, fix.y, &fix);
        if (a == 2) return 0;
      }
      s->dr_heading = s->fitted_heading;
      s->handled_mode = 1;
      result = a;
      break;
    }
    case 2:
      result = tmq_loc_DeadReckonGyro(s, &fix);
      s->handled_mode = 1;
      break;
    case 3:
      result = tmq_loc_OdometerSpeedFix(s, &fix);
      s->handled_mode = 1;
      break;
    case 4: {
      bool ended = false;
      result = RunSensorMode(s, &fix, &ended);
      if (ended) return result;
      break;
    }
    case 5:
      tmq_loc_CollectStraightWindow(s, &fix);
      result = tmq_loc_DeadReckonSensorFix(s, &fix);
      s->handled_mode = 5;
      break;
    default:
      return 0;
  }
  if ((fix.flags & kFixGyro) != 0) {
    s->gps_heading_class = 0;
  } else if (tmq_loc_GetSpeedMph(&fix) <= 1000) {
    s->gps_heading_class = 2;
  } else {
    s->gps_heading_class = fix.satellites < 3 ? 1 : 0;
  }
  return result;
}
