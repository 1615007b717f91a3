// Dead-reckoning steps.
#include "loc/dr/dr_steps.h"

#include <cmath>
#include <cstdlib>

#include "loc/engine/loc_state.h"
#include "loc/engine/run_mode.h"
#include "loc/geometry/loc_geometry.h"

namespace {

// Turns one fix and its gyro and pulse readings into a heading and a position. The steps that use
// the gyro add its turn to dr_heading; tmq_loc_OdometerSpeedFix leaves that heading alone and may
// rewrite the speed of the fix instead. Positions are advanced from the current point or from the
// reference point, and the time since ref_time bounds or sizes the move, so the old reference has
// to be read before tmq_loc_SetReference replaces it. The two sensor steps also push their point
// onto dr_track and refit it.
constexpr double kMetresPerHourToKnotsX3600 = 1.0 / 0.5144444444444444;
constexpr double kCourseAgreement = 45.0;  // degrees between the integrated heading and the fix course

double Turn(const TmqLocState* s, const TmqGpsFix* fix) {
  return tmq_loc_GyroRate(fix->stepWord1, s->cal.gyro_zero, s->cal.gyro_scale);
}

void PushDrPoint(TmqLocState* s, int32_t x, int32_t y) {
  tmq_loc_TrackPush(&s->dr_track, x, y, 0, 0, 0, false);
  tmq_loc_TrackFit(&s->dr_track, s->matching_state, s->segment_break_angle, nullptr);
}

}  // namespace

void tmq_loc_SetReference(TmqLocState* s, int32_t x, int32_t y, int32_t time, int32_t pulses, int32_t gyro) {
  s->ref_x = x;
  s->ref_y = y;
  s->ref_time = time;
  s->ref_pulses = pulses;
  s->ref_gyro = gyro;
}

void tmq_loc_AdvanceMetres(const TmqLocState* s, double x, double y, double heading, double metres, double* out_x,
                           double* out_y) {
  // Cosine feeds x and sine y, so a heading of 90 with 100 metres leaves x in place and adds 100 *
  // units_per_metre_y to y.
  const double h = heading * kLocRadPerDeg;
  *out_x = x + std::cos(h) * metres * s->units_per_metre_x;
  *out_y = y + std::sin(h) * metres * s->units_per_metre_y;
}

int tmq_loc_DeadReckonGyro(TmqLocState* s, TmqGpsFix* fix) {
  s->last_valid_x = fix->x;
  s->last_valid_y = fix->y;
  s->fitted_heading = fix->course;
  const int a = tmq_loc_CheckGpsFix(s, fix);
  s->dr_heading += Turn(s, fix);
  // The integrated heading and the course are compared across north: 359.6 and 0
  // are a fraction of a degree apart, not 359.
  const double e = std::trunc(s->dr_heading);
  // Within 45 degrees the gyro heading wins and is reported rounded; otherwise it restarts from
  // the course. With dr_heading 100.6 and course 80 the fitted heading becomes 101; with course
  // 200 it stays 200 and dr_heading is set to 200.
  if (std::fabs(tmq_loc_AngleDiffD(fix->course, tmq_loc_NormDegD(e))) < kCourseAgreement) {
    const double t = std::trunc(s->dr_heading);
    // dr_heading is summed here without wrapping, so the remainder by 360 comes before the
    // narrowing to 16 bits; 359.6 rounds to 360 and ends as 0.
    const int32_t r = static_cast<int32_t>(t) + (s->dr_heading - t >= 0.5 ? 1 : 0);
    s->fitted_heading = tmq_loc_NormDeg(static_cast<int16_t>(r % 360));
  } else {
    s->dr_heading = fix->course;
  }
  if (a == 1) {
    tmq_loc_SetReference(s, fix->x, fix->y, s->fix_time, fix->stepWord2, fix->stepWord1);
    return 1;
  }
  // From the last committed point along the integrated heading, at the fix's speed
  // for the seconds since the reference point.
  const int32_t secs = tmq_loc_HhmmssDiff(s->ref_time / 1000, s->fix_time / 1000);
  // Metres per second are cut to a whole number before the multiplication: 50000 metres per hour
  // gives 13, so 2 seconds move the point 26 metres.
  const double metres = static_cast<int32_t>(tmq_loc_GetSpeedMph(fix) / 3600) * static_cast<double>(secs);
  double x = 0, y = 0;
  tmq_loc_AdvanceMetres(s, s->cur_x, s->cur_y, s->dr_heading, metres, &x, &y);
  const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
  tmq_loc_SetReference(s, ix, iy, s->fix_time, fix->stepWord2, fix->stepWord1);
  s->last_valid_x = ix;
  s->last_valid_y = iy;
  return 1;
}

int tmq_loc_OdometerSpeedFix(TmqLocState* s, TmqGpsFix* fix) {
  s->last_valid_x = fix->x;
  s->last_valid_y = fix->y;
  s->fitted_heading = fix->course;
  // Without pulses there is no sensor speed to use, but the last valid position and the fitted
  // heading have already been taken from the fix.
  if (fix->stepWord2 == 0) return 0;
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  // The sensor speed (metres per hour) goes back into the fix's own unit.
  if (s->odo_ok) fix->speed = static_cast<int32_t>(s->speed_mph * kMetresPerHourToKnotsX3600);
  // Runs after the speed was replaced, so the check sees the sensor speed whenever the odometer is
  // calibrated.
  const int a = tmq_loc_CheckGpsFix(s, fix);
  if (a == 1 || a == 2) tmq_loc_SetReference(s, fix->x, fix->y, s->fix_time, fix->stepWord2, fix->stepWord1);
  return 1;
}

int tmq_loc_DeadReckonSensor(TmqLocState* s, TmqGpsFix* fix) {
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  const double turn = Turn(s, fix);
  // No pulses and a turn of at most 1 degree count as standing still, which keeps small gyro
  // readings out of the heading.
  if (fix->stepWord2 == 0 && std::fabs(turn) <= 1.0) return 0;
  // The heading turns before the calibration test, so it keeps following the gyro even while this
  // step produces no point.
  s->dr_heading = tmq_loc_NormDegD(s->dr_heading + turn);
  if (s->odo_ok == 0 || s->gyro_ok == 0) return 0;
  int32_t x = 0, y = 0;
  const double mpp = s->cal.odo_metres_per_pulse;
  if (s->dr_track.writeIndex >= 0) {
    const int32_t secs = tmq_loc_HhmmssDiff(s->ref_time / 1000, s->fix_time / 1000);
    // More metres than max_dr_speed allows for the elapsed seconds are not believed: at a limit of
    // 50, 2 seconds allow 100 metres. The pulses of the reference point then stand in, and the
    // distance is computed again from them below.
    if (tmq_loc_PulseDistance(fix->stepWord2, mpp) > static_cast<double>(s->max_dr_speed) * secs) {
      s->straight_count = 0;
      fix->stepWord2 = s->ref_pulses;
    }
    // The step is laid out in metres and each axis scaled by its own factor: one
    // map-units-per-pulse figure would stretch east-west steps away from the equator.
    const double metres = tmq_loc_PulseDistance(fix->stepWord2, mpp);
    double fx = 0, fy = 0;
    tmq_loc_AdvanceMetres(s, s->ref_x, s->ref_y, s->dr_heading, metres, &fx, &fy);
    s->dr_step_units = std::hypot(fx - s->ref_x, fy - s->ref_y);
    x = tmq_loc_RoundD(fx);
    y = tmq_loc_RoundD(fy);
  } else {
    // With no point on the track the limit is that of a single second. A larger step is marked
    // with -1 pulses and yields no point.
    if (tmq_loc_PulseDistance(fix->stepWord2, mpp) > s->max_dr_speed) {
      s->straight_count = 0;
      fix->stepWord2 = -1;
      return 0;
    }
    const bool gps = s->gps_ready != 0 && (fix->flags & kFixGps) != 0;
    x = gps ? fix->x : s->cur_x;
    y = gps ? fix->y : s->cur_y;
  }
  s->last_dr_time = s->fix_time;
  PushDrPoint(s, x, y);
  return 1;
}

int tmq_loc_DeadReckonSensorFix(TmqLocState* s, TmqGpsFix* fix) {
  const double turn = Turn(s, fix);
  if (fix->stepWord2 == 0 && std::fabs(turn) <= 1.0) return 0;
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  if (s->odo_ok == 0) return 0;
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  if (s->gyro_ok == 0) return 0;
  // Reached only with both sensors calibrated, so unlike in tmq_loc_DeadReckonSensor a missing
  // calibration leaves the heading unchanged.
  s->dr_heading += turn;
  s->last_valid_x = fix->x;
  s->last_valid_y = fix->y;
  s->fitted_heading = fix->course;
  tmq_loc_SetReference(s, fix->x, fix->y, s->fix_time, fix->stepWord2, fix->stepWord1);
  s->last_dr_time = s->fix_time;
  PushDrPoint(s, fix->x, fix->y);
  return 1;
}
