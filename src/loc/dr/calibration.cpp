// Odometer and gyro calibration.
#include "loc/dr/calibration.h"

#include <algorithm>
#include <cmath>

#include "loc/dr/dr_pose.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/run_mode.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

// Calibrates the odometer, the heading and the gyro scale while driving. Straight stretches fill a
// sample window whose length against its pulses gives the odometer factors and whose last samples
// give the heading; turns are summed from the raw gyro and compared with the turn of the road and
// the GPS track. The estimates are smoothed in TmqLocState and then written to the calibration
// records in use. Poses are edited in the sensor snapshot through tmq_loc_CalPose and reach the
// other records through tmq_loc_PublishPoses.
constexpr int kMinWindowSamples = 5;
constexpr double kStraightTurnMax = 4.0;        // degrees per fix
constexpr int32_t kStraightSpeedMin = 30000;    // metres per hour, exclusive
constexpr int32_t kAnchorSpeedMin = 19999;      // exclusive
constexpr int32_t kStraightSpeedMax = 150000;   // exclusive
constexpr double kOdometerWindowMetres = 1000;  // calibrate once a window is this long
constexpr double kOdometerMinMetres = 300;      // shortest window that counts

// Base and movement are reset along with the position because tmq_loc_DrAdvancePoses recomputes x
// and y from them; setting x and y alone would be undone by the next advance.
void Reseed(TmqLocPose* p, double x, double y) {
  p->x = p->baseX = x;
  p->y = p->baseY = y;
  p->moveX = p->moveY = 0;
}

int32_t SegmentHeading(const TmqLocState* s) { return s->gps_track.fit.heading; }

// Ends the window and opens a new one at the present track heading. The heading needs five samples
// and the odometer ten; both read straight_count, so they run before it is cleared.
void CloseStraightWindow(TmqLocState* s, const TmqGpsFix* fix) {
  if (s->straight_count > 4) tmq_loc_WindowHeading(s, fix);
  if (s->straight_count > 9) tmq_loc_CalibrateOdometer(s);
  s->straight_count = 0;
  s->straight_distance = 0;
  s->straight_ref_heading = SegmentHeading(s);
}

// The values follow the field order of TmqLocCalSample: stepWord2 is the pulses and stepWord1 the
// gyro reading.
TmqLocCalSample SampleOf(const TmqLocState* s, const TmqGpsFix* fix) {
  return {fix->x, fix->y, s->fix_time, fix->stepWord2, fix->stepWord1, tmq_loc_GetSpeedMph(fix), fix->course};
}

// Moves angle a toward b by gain times their signed difference (whole degrees).
double Toward(double a, double b, double gain) {
  // Both angles are rounded for the difference, while a keeps its fraction. Moving 90.3 toward
  // 90.4 therefore changes nothing, as both round to 90.
  const int16_t d = tmq_loc_AngleDiff(static_cast<int16_t>(tmq_loc_RoundD(b) % 360),
                                      static_cast<int16_t>(tmq_loc_RoundD(a) % 360));
  return tmq_loc_NormDegD(a + gain * d);
}

// A direction measured in map units (counter-clockwise from east) as a direction on
// the ground: a map unit of x is shorter on the ground than one of y away from the
// equator, so the two differ except along the axes.
double GroundHeading(const TmqLocState* s, double heading) {
  // Example: with twice as many units per metre along x as along y, a map direction of 45 degrees
  // becomes about 63.4 on the ground.
  const double h = heading * kLocRadPerDeg;
  return tmq_loc_VectorAngleD(std::cos(h) / s->units_per_metre_x, std::sin(h) / s->units_per_metre_y) *
         kLocDegPerRad;
}

// Size of the turn from a to b (map-unit directions) on the ground, 0..360.
double GroundTurn(const TmqLocState* s, double a, double b) {
  // This is the plain difference, not the shorter way round: with equal scales, 350 to 10 gives
  // 340. The caller chooses between that and 360 minus it.
  return std::fabs(tmq_loc_NormDegD(GroundHeading(s, b)) - tmq_loc_NormDegD(GroundHeading(s, a)));
}

}  // namespace

int tmq_loc_StateRefFix(const TmqLocState* s, TmqLocRefFix* out) {
  TmqLocRefInputs in{};
  in.gpsReady = s->gps_ready != 0;
  in.gpsX = s->fix_x;
  in.gpsY = s->fix_y;
  in.gpsSpeed = s->sum_speed;
  in.gpsHeading = s->fix_course;
  in.fusionActive = s->fusionActive != 0;
  in.fusionFixCount = s->kf.gpsFilter.updates;
  const TmqMatrix& x = s->kf.gpsFilter.x;
  // With fewer rows the filter values stay zero, so fusion is reported as inactive rather than
  // offering a zero position.
  if (x.rows >= 6) {
    in.filter[0] = x.e[0];
    in.filter[1] = x.e[1];
    in.filter[2] = x.e[3];
    in.filter[3] = x.e[4];
  } else {
    in.fusionActive = false;
  }
  in.unitsPerMetreX = s->units_per_metre_x;
  in.unitsPerMetreY = s->units_per_metre_y;
  return tmq_loc_GetRefFix(in, out);
}

TmqLocPose* tmq_loc_CalPose(TmqLocState* s, int role) { return &s->sensor_snapshot.dr.poses[role]; }

// Copies the whole pose record, so a change made only in the fusion or step copy is lost here.
void tmq_loc_PublishPoses(TmqLocState* s) {
  s->fusion.dr = s->sensor_snapshot.dr;
  s->step_snapshot.dr = s->sensor_snapshot.dr;
}

void tmq_loc_SetOdometerFactors(TmqLocState* s, double units_per_pulse, double metres_per_pulse) {
  for (TmqLocCalibration* c : {&s->cal, &s->fusion.cal, &s->sensor_snapshot.cal, &s->step_snapshot.cal}) {
    c->odo_units_per_pulse = units_per_pulse;
    c->odo_metres_per_pulse = metres_per_pulse;
  }
}

void tmq_loc_SetGyroScale(TmqLocState* s, double scale) {
  for (TmqLocCalibration* c : {&s->cal, &s->fusion.cal, &s->sensor_snapshot.cal, &s->step_snapshot.cal}) {
    c->gyro_scale = scale;
  }
}

// Returns the new estimate without putting it in use; the caller passes it to
// tmq_loc_SetGyroScale.
double tmq_loc_UpdateGyroScale(TmqLocState* s, double a, double c) {
  // A silent gyro measures no turn; its ratio to the road's turn means nothing.
  if (!(std::fabs(c) > 1e-9) || !std::isfinite(a)) return s->gyro_scale_est;
  const double d = std::fabs(a - c);
  const double r = d / std::fabs(c);
  const double ratio = a / c;
  if (r < 0.3 && d < 30) {
    s->gyro_quality += 1;
    const double k = s->gyro_quality;
    const unsigned h = static_cast<unsigned>(d);
    // The gain falls with the number of good turns and halves for each whole degree of error. For
    // a reference of 90 and a measured 88 on the first good turn it is min(1, 1/4) = 0.25, so with
    // a lower floor an estimate of 1.0 moves to about 1.0057.
    double gain = std::min(1.0 / k, std::ldexp(1.0, -static_cast<int>(h)));
    if (gain < s->gyro_gain_floor) gain = s->gyro_gain_floor;
    s->gyro_scale_est += gain * (ratio - s->gyro_scale_est);
  } else if (d <= 60) {
    // A poorer agreement, up to 60 degrees apart, only nudges the estimate; beyond that it is left
    // unchanged.
    s->gyro_scale_est += 0.001 * (ratio - s->gyro_scale_est);
  }
  return s->gyro_scale_est;
}

double tmq_loc_CalibrateOdometer(TmqLocState* s) {
  const double in_use_units = s->cal.odo_units_per_pulse;
  if (s->odo_fault) return in_use_units;
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  TmqLocRefFix ref{};
  // Until the odometer is calibrated the poses have no usable distance, so they are set on the
  // reference fix first. This happens even when the window then proves too short to measure.
  if (s->odo_ok == 0 && tmq_loc_StateRefFix(s, &ref) == 0) {
    TmqLocPose* pose = tmq_loc_CalPose(s, kPoseDr);
    Reseed(pose, ref.x, ref.y);
    *tmq_loc_CalPose(s, kPoseCorr) = *pose;
    *tmq_loc_CalPose(s, kPoseBak) = *pose;
    tmq_loc_PublishPoses(s);
    s->odo_cal_started = 1;
  }
  double units = 0, metres = 0, pulses = 0;
  for (int k = 1; k < s->straight_count; ++k) {
    const TmqLocCalSample& a = s->straight_window[k - 1];
    const TmqLocCalSample& b = s->straight_window[k];
    units += tmq_loc_DistanceUnits(a.x, a.y, b.x, b.y);
    metres += tmq_geo_MapDistance(a.x, a.y, b.x, b.y);
    // Each leg gets the mean of the pulses at its two ends: readings of 10 and 12 give 11. The
    // window thus has one leg fewer than samples.
    pulses += (a.pulses + b.pulses) * 0.5;
  }
  // A window without pulses measures nothing (and would divide by zero).
  if (!(metres >= kOdometerMinMetres) || !(pulses > 0)) return in_use_units;
  const double measured_units = units / pulses;
  const double measured_metres = metres / pulses;
  const double in_use = s->cal.odo_metres_per_pulse;
  // Relative error against the factor in use; none is known before the first
  // calibration, when the factor in use is still 0.
  uint32_t w = 0;
  double damped = 0;
  if (in_use > 0) {
    const double e = std::fabs(measured_metres - in_use) / in_use;
    // The error is held in thousandths, capped so the conversion stays in range. An error of 4.05
    // percent gives 40 and a damped gain of the base gain divided by 31; the test for 11 keeps the
    // divisor at 2 or more.
    w = e * 1000 >= 4e9 ? 4000000000u : static_cast<uint32_t>(e * 1000);
    if (w >= 11) damped = s->odo_base_gain / (w - 9.0);
  }
  s->odo_stats[kOdoSumUnits] += units;
  s->odo_stats[kOdoSumMetres] += metres;
  s->odo_stats[kOdoSumPulses] += pulses;
  s->odo_stats[kOdoCalCount] += 1;
  const double k = s->odo_stats[kOdoCalCount];
  // The first accepted window is taken whole, since there is no estimate to blend with.
  if (s->odo_est_metres == 0) {
    s->odo_est_units = measured_units;
    s->odo_est_metres = measured_metres;
  } else {
    double gain;
    if (s->odo_cal_trusted) {
      gain = s->odo_base_gain;
      if (w > 10 && damped < gain) gain = damped;
    } else {
      // Early windows weigh more: the second gets a gain of at least 1/3. Damping waits until the
      // count exceeds 1 / base gain, so with a base gain of 0.1 it can start at the eleventh
      // window and a poor first estimate can still be corrected quickly.
      gain = std::max(s->odo_base_gain, 1.0 / (k + 1));
      if (w > 10 && s->odo_base_gain > 0 && k > 1.0 / s->odo_base_gain && damped < gain) gain = damped;
    }
    s->odo_est_units += gain * (measured_units - s->odo_est_units);
    s->odo_est_metres += gain * (measured_metres - s->odo_est_metres);
  }
  tmq_loc_SetOdometerFactors(s, s->odo_est_units, s->odo_est_metres);
  return s->odo_est_units;
}

// Adds the mean course change per sample to the present course. Samples of 90, 91, 92, 93 and 94
// give a mean of 1, so a course of 95 yields 96. With fewer than five samples, or a mean of 3
// degrees or more, the former heading stays.
double tmq_loc_WindowHeading(TmqLocState* s, const TmqGpsFix* fix) {
  const int c = s->straight_count;
  if (c < kMinWindowSamples) return s->dr_heading;
  double sum = 0;
  for (int k = 1; k < c; ++k) {
    sum += tmq_loc_AngleDiff(static_cast<int16_t>(s->straight_window[k].course),
                             static_cast<int16_t>(s->straight_window[k - 1].course));
  }
  const double m = sum / (c - 1);
  if (std::fabs(m) < 3.0) s->dr_heading = tmq_loc_NormDegD(fix->course + m);
  return s->dr_heading;
}

void tmq_loc_CollectStraightWindow(TmqLocState* s, const TmqGpsFix* fix) {
  // A reference of -1 means no window is open. Closing sets the reference, and this fix itself is
  // not stored.
  if (s->straight_ref_heading == -1) {
    CloseStraightWindow(s, fix);
    return;
  }
  const double turn = tmq_loc_GyroRate(fix->stepWord1, s->cal.gyro_zero, s->cal.gyro_scale);
  const int32_t v = tmq_loc_GetSpeedMph(fix);
  const bool straight = std::abs(tmq_loc_AngleDiff(static_cast<int16_t>(s->straight_ref_heading),
                                                   static_cast<int16_t>(SegmentHeading(s)))) <= 5;
  const bool take = straight && std::fabs(turn) < kStraightTurnMax && s->gps_ready != 0 && fix->stepWord2 > 0 &&
                    v > kStraightSpeedMin && v < kStraightSpeedMax;
  // The fix that breaks the straight is not stored; closing evaluates the samples gathered before
  // it.
  if (!take) {
    CloseStraightWindow(s, fix);
    return;
  }
  const int c = s->straight_count;
  s->straight_window[c] = SampleOf(s, fix);
  if (c > 0) {
    const TmqLocCalSample& a = s->straight_window[c - 1];
    s->straight_distance += tmq_geo_MapDistance(a.x, a.y, fix->x, fix->y);
  }
  s->straight_count = c + 1;
  // Closing at the full size keeps the next index inside straight_window.
  if (s->straight_count >= kStraightWindowSamples) {
    CloseStraightWindow(s, fix);
    return;
  }
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  // An uncalibrated odometer does not wait for the straight to end: 1000 m are enough. The count
  // is then 0, which also skips the heading adjustment below for this fix.
  if (s->odo_ok == 0 && s->straight_distance >= kOdometerWindowMetres) {
    tmq_loc_CalibrateOdometer(s);
    tmq_loc_WindowHeading(s, fix);
    s->straight_count = 0;
    s->straight_distance = 0;
    s->straight_ref_heading = SegmentHeading(s);
  }
  if (s->straight_count >= kMinWindowSamples) Loc_Gyro_AbsDirectSigmaAdjust(s);
}

// Turns the dead-reckoned pose toward the direction between the last two window samples. Its
// position is kept unless the odometer is uncalibrated or the pose is more than 99 m away. Fewer
// than two samples change nothing.
double Loc_Gyro_AbsDirectSigmaAdjust(TmqLocState* s) {
  TmqLocPose* pose = tmq_loc_CalPose(s, kPoseDr);
  const int c = s->straight_count;
  if (c < 2) return pose->heading;
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  const TmqLocCalSample& a = s->straight_window[c - 2];
  const TmqLocCalSample& last = s->straight_window[c - 1];
  const double b = tmq_loc_ProjectedDirection(a.x, a.y, last.x, last.y);
  const double t = tmq_loc_VectorAngleD(static_cast<double>(last.x) - a.x, static_cast<double>(last.y) - a.y) *
                   kLocDegPerRad;
  // Without a calibrated gyro there is no heading worth blending, so the track direction is taken
  // directly. Reseeding on the last sample also makes the distance test below false.
  if (s->gyro_ok == 0) {
    pose->bearing = b;
    pose->heading = t;
    Reseed(pose, last.x, last.y);
  }
  // Below 60 km/h a heading 20 degrees off is moved by 1 degree, from there on by 2.
  const double gain = last.speed < 60000 ? 0.05 : 0.1;
  pose->bearing = Toward(pose->bearing, b, gain);
  pose->heading = Toward(pose->heading, t, gain);
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  const bool far = tmq_geo_MapDistance(static_cast<int32_t>(pose->x), static_cast<int32_t>(pose->y), last.x,
                                       last.y) > 99.0;
  if (s->odo_ok == 0 || far) {
    // The pose has drifted too far to be blended back, so the direction is replaced outright and
    // the road lock is dropped along with the position it was based on.
    if (far) {
      s->last_valid_x = last.x;
      s->last_valid_y = last.y;
      s->fitted_heading = static_cast<int16_t>(t);
      pose->heading = t;
      pose->bearing = b;
      s->matching_state = kMatchUnlocked;
      s->correction_distance = 0;
    }
    Reseed(pose, last.x, last.y);
    *tmq_loc_CalPose(s, kPoseFree) = *pose;
    *tmq_loc_CalPose(s, kPoseSmooth) = *pose;
    s->odo_cal_started = 1;
    s->reanchor_count = 3;
  }
  s->gyro_fault = 0;
  s->gyro_cal_started = 1;
  *tmq_loc_CalPose(s, kPoseCorr) = *pose;
  *tmq_loc_CalPose(s, kPoseBak) = *pose;
  // Published last, so the other records receive the finished pose and its copies together.
  tmq_loc_PublishPoses(s);
  tmq_loc_LogNull("Time=%d,[Loc_Gyro_AbsDirectSigmaAdjust]", s->fix_time / 1000);
  return pose->heading;
}

// Sets the pose from GPS after ten straight fixes in a row and returns 1, otherwise 0. A fix that
// fails the test restarts the count and is not stored itself.
int tmq_loc_AnchorHeadingOnStraight(TmqLocState* s, const TmqGpsFix* fix) {
  const double turn = tmq_loc_GyroRate(fix->stepWord1, s->cal.gyro_zero, s->cal.gyro_scale);
  const int32_t v = tmq_loc_GetSpeedMph(fix);
  const bool open = s->anchor_ref_heading != -1;
  const bool straight = open && std::abs(tmq_loc_AngleDiff(static_cast<int16_t>(s->anchor_ref_heading),
                                                           static_cast<int16_t>(SegmentHeading(s)))) <= 5;
  if (!straight || !(std::fabs(turn) < kStraightTurnMax) || s->gps_ready == 0 || v <= kAnchorSpeedMin ||
      v >= kStraightSpeedMax) {
    s->anchor_count = 0;
    s->anchor_ref_heading = SegmentHeading(s);
    return 0;
  }
  s->anchor_window[s->anchor_count] = SampleOf(s, fix);
  s->anchor_count += 1;
  if (s->anchor_count < kAnchorWindowSamples) return 0;
  // Slots 8 and 9 are the last two of the ten samples; the earlier ones only prove the straight.
  const TmqLocCalSample& a = s->anchor_window[8];
  const TmqLocCalSample& b = s->anchor_window[9];
  TmqLocPose* pose = tmq_loc_CalPose(s, kPoseDr);
  pose->heading =
      tmq_loc_VectorAngleD(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y) * kLocDegPerRad;
  pose->bearing = tmq_loc_ProjectedDirection(a.x, a.y, b.x, b.y);
  Reseed(pose, b.x, b.y);
  *tmq_loc_CalPose(s, kPoseCorr) = *pose;
  *tmq_loc_CalPose(s, kPoseBak) = *pose;
  s->gyro_fault = 0;
  s->gyro_cal_started = 1;
  s->odo_cal_started = 1;
  // Moving the anchor to the present step also stops tmq_loc_TrackCrossesMainRoad from looking
  // back past it.
  s->steps.marks[kMarkGpsAnchor] = s->steps.stepCount;
  s->steps.marks[kMarkAdjustFrom] = s->steps.stepCount;
  s->anchor_count = 0;
  s->anchor_ref_heading = SegmentHeading(s);
  return 1;
}

// Measures one turn over many fixes. State 1 means a measurement is running; a fault or a missing
// reference drops it, while low speed or an unsuitable road only delays the comparison and the
// gyro sum goes on.
void tmq_loc_GyroTurnCalibrate(TmqLocState* s, const TmqGpsFix* fix) {
  auto idle = [s] {
    s->turn_cal_state = 0;
    s->turn_gyro_sum = 0;
  };
  // The scale is left out on purpose of the ratio: road turn divided by this unscaled sum is the
  // scale itself.
  const double raw = fix->stepWord1 * 0.01 - s->cal.gyro_zero;
  auto keep_measuring = [s, raw] {
    if (s->turn_cal_state == 1) s->turn_gyro_sum += raw;
  };
  TmqLocRefFix ref{};
  if (s->gyro_fault || s->sensor_bit5 || tmq_loc_StateRefFix(s, &ref) != 0) return idle();
  if (s->steps.stepCount < 1) return idle();
  if (ref.speed < 5000 || s->matching_state == kMatchUnlocked || s->matching_state == kMatchLost) {
    return keep_measuring();
  }
  if (tmq_loc_SeamRoadQualifies(s) == 0) return keep_measuring();
  int straight = 0;
  for (int i = s->steps.stepCount; i >= 1 && std::fabs(s->steps.entries[i].gyroTurn) < 1.0; --i) ++straight;
  if (s->gps_ready == 0 || s->gps_track.historyIndex < 0) return idle();
  const int32_t seg = SegmentHeading(s);
  if (s->turn_cal_state == 0) {
    s->turn_cal_state = 1;
    s->turn_start_track_heading = seg;
    s->turn_start_road_heading = s->heading;
    s->turn_gyro_sum = raw;
  } else {
    s->turn_gyro_sum += raw;
  }
  // The turn counts as finished after five steps of under 1 degree, once track and road headings
  // agree within 9 degrees and the positions within 20 m.
  if (s->locked_choice != -1 && straight >= 5 &&
      tmq_loc_AngleDiffAbs(static_cast<int16_t>(seg), static_cast<int16_t>(s->heading)) <= 9 &&
      tmq_geo_MapDistance(ref.x, ref.y, s->cur_x, s->cur_y) < 20.0) {
    const double g = std::fmod(std::fabs(s->turn_gyro_sum), 360.0);
    // Picks the way round that fits the gyro: for a difference of 340 and a gyro sum of 20 it
    // returns 20.
    auto nearer = [g](double v) { return std::fabs(360.0 - v - g) < std::fabs(v - g) ? 360.0 - v : v; };
    // The gyro turns on the ground; the track and road turns are measured there too.
    const double t = nearer(GroundTurn(s, s->turn_start_track_heading, seg));
    const double r = nearer(GroundTurn(s, s->turn_start_road_heading, s->heading));
    // Road and track must agree on the turn, and a turn under 60 or over 300 degrees is not used.
    if (std::fabs(r - t) <= 10 && std::fabs(r) >= 60 && std::fabs(r) <= 300) {
      s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
      TmqLocPose* dr = tmq_loc_CalPose(s, kPoseDr);
      // A calibrated gyro keeps its heading, and at most the position is set anew; otherwise the
      // road's direction, when known, and the reference position start the pose.
      if (s->gyro_ok) {
        s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
        if (s->odo_ok == 0) {
          for (int role : {kPoseDr, kPoseCorr, kPoseBak}) Reseed(tmq_loc_CalPose(s, role), ref.x, ref.y);
          tmq_loc_PublishPoses(s);
          s->odo_cal_started = 1;
        }
      } else {
        double bearing = -1, direction = -1;
        if (tmq_loc_SeamRoadLocalDirection(s, &bearing, &direction) == 0) {
          dr->heading = direction;
          dr->bearing = bearing;
        }
        Reseed(dr, ref.x, ref.y);
        *tmq_loc_CalPose(s, kPoseCorr) = *dr;
        *tmq_loc_CalPose(s, kPoseBak) = *dr;
        tmq_loc_PublishPoses(s);
        s->odo_cal_started = 1;
        s->gyro_cal_started = 1;
      }
      tmq_loc_SetGyroScale(s, tmq_loc_UpdateGyroScale(s, r, g));
      idle();
    }
  }
  // On a straight the start moves along with the car, so the next turn is measured from the end of
  // the straight and holds little gyro drift. A turn that failed the tests above is dropped here
  // too.
  if (straight >= 5) {
    s->turn_start_track_heading = seg;
    s->turn_start_road_heading = s->heading;
    s->turn_gyro_sum = raw;
  }
}
