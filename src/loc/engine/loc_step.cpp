// Per-fix positioning step.
#include "loc/engine/loc_step.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "loc/dr/calibration.h"
#include "loc/dr/dr_pose.h"
#include "loc/track/step_history.h"
#include "loc/dr/dr_adjust.h"
#include "loc/engine/fuse_step.h"
#include "loc/engine/loc_output.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"
#include "loc/engine/match_thresholds.h"
#include "loc/engine/run_mode.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/module/loc_input.h"
#include "loc/track/step_analysis.h"
#include "util/geodesy.h"

namespace {

void CommitUnmatched(TmqLocState* s, int32_t x, int32_t y, int32_t heading) {
  tmq_loc_CommitUnmatched(s, x, y, heading);
  if (s->matching_state != kMatchStart) s->matching_state = kMatchUnlocked;
}

void PublishUnmatched(TmqLocState* s, int32_t x, int32_t y, int32_t heading) {
  CommitUnmatched(s, x, y, heading);
  tmq_loc_GetLocateOutput(s);
}

constexpr int32_t kStandingMph = 2000;  // metres per hour: at or below it the vehicle stands

// Whether a fix the run mode refused is matched all the same: with GPS alone, a
// fix of a vehicle moving at walking pace (above standing, below the check speed)
// that has not yet moved far from the last accepted one. The run mode keeps such
// fixes out of its track fit, but matching them keeps the shown position with the
// vehicle instead of holding it until the vehicle has crept on some ten metres.
bool MatchSlowFix(const TmqLocState* s, const TmqGpsFix* fix) {
  const int32_t v = tmq_loc_GetSpeedMph(fix);
  return s->pos_mode == 1 && s->gps_ready != 0 && fix->satellites >= 3 && v > kStandingMph && v <= s->check_limit;
}

// The GPS record a step takes: the newest, unless the newest ones stand and an
// older one still moved. A step that came late (a loaded unit) may find the last
// moving fix and the first standing one queued together; standing fixes never move
// the vehicle, so taking only the newest would leave it short of where it stopped
// for as long as it stands. The moving fix goes first and the standing ones stay
// for the next step.
int ChooseGpsRecord(const uint8_t* records, int count, size_t record_size) {
  const auto speed = [&](int i) {
    TmqGpsFix fix;
    std::memcpy(&fix, records + static_cast<size_t>(i) * record_size + 4, sizeof fix);
    return tmq_loc_GetSpeedMph(&fix);
  };
  int i = count - 1;
  while (i >= 0 && speed(i) <= kStandingMph) --i;
  return i >= 0 ? i : count - 1;
}

}  // namespace

void tmq_loc_UpdateSensorUse(TmqLocState* s) {
  s->flags &= ~kLocFlagSensorsUsable;
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  if (s->gyro_ok == 1 && s->odo_ok == 1) s->flags |= kLocFlagSensorsUsable;
}

int tmq_loc_PrepareFix(TmqLocState* s, TmqGpsFix* fix) {
  s->pos_mode = tmq_loc_GetPosMode(fix);
  s->fix_bit4 = (fix->flags & kFixBit4) != 0 ? 1 : 0;
  s->fix_time = fix->utcTime * 1000;
  if ((fix->flags & kFixNoValid) != 0) {
    s->gps_ready = 0;
    tmq_loc_UpdateLatScale(s, s->last_valid_x, s->last_valid_y);
  } else {
    s->gps_ready = 1;
    tmq_loc_UpdateLatScale(s, fix->x, fix->y);
  }
  tmq_loc_ConvertFixCourse(s, fix);
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  const int32_t v = tmq_loc_GetSpeedMph(fix);
  s->accept_distance_factor = 60;
  s->required_lock_distance = 20;
  s->match_angle_limit = 60;
  s->required_match_count = 3;
  const bool no_pulses = fix->stepWord2 <= 0;
  switch (s->pos_mode) {
    case 1:
      s->accept_distance_factor = s->gps_accept_factor;
      s->search_radius = s->gps_search_radius;
      s->window_int_a = s->window_int_b = -1;
      return (v > 300000 || v == 0) ? 1 : 0;
    case 2:
      s->required_lock_distance = 15;
      s->window_int_a = s->window_int_b = -1;
      return v > 300000 ? 1 : 0;
    case 3:
      s->window_int_a = s->window_int_b = -1;
      if (no_pulses && v < 2000) fix->speed = 0;
      return v > 300000 ? 1 : 0;
    case 4:
      s->required_match_count = 1;
      s->required_lock_distance = 0;
      if (no_pulses && v < 2000) {
        fix->speed = 0;
        return 1;
      }
      return 0;
    case 5:
      s->required_match_count = 1;
      s->required_lock_distance = 0;
      s->window_int_a = s->window_int_b = -1;
      return (no_pulses || s->odo_ok == 0) ? 1 : 0;
    default:
      return 0;
  }
}

int tmq_loc_DrStartAdvance(TmqLocState* s, const TmqGpsFix* fix) {
  s->sensor_snapshot = s->fusion;
  TmqLocFusion& snap = s->sensor_snapshot;
  TmqLocPose& pose = snap.dr.poses[0];
  if (s->gyro_cal_started == 0) pose.heading = s->heading;
  if (snap.cal.odo_metres_per_pulse > 0) snap.cal.start_metres_per_pulse = snap.cal.odo_metres_per_pulse;
  if (fix->stepWord2 < 1) return 0;
  const double d = fix->stepWord2 * snap.cal.start_metres_per_pulse * s->sensor_periods;
  double mx = 0, my = 0;  // metres per map unit along x and y
  if (tmq_geo_LatScaleD(static_cast<int32_t>(pose.x), static_cast<int32_t>(pose.y), &mx, &my) != 0 || mx <= 0 ||
      my <= 0) {
    double ux = 1, uy = 1;
    tmq_loc_UnitsPerMetre(static_cast<int32_t>(pose.x), static_cast<int32_t>(pose.y), &ux, &uy);
    mx = 1.0 / ux;
    my = 1.0 / uy;
  }
  const double bearing = pose.bearing * kLocRadPerDeg;
  pose.moveX += std::cos(bearing) * d;
  pose.moveY += std::sin(bearing) * d;
  pose.x = pose.moveX / mx + pose.baseX;
  pose.y = pose.moveY / my + pose.baseY;
  s->fusion = snap;
  return 1;
}

void tmq_loc_ClearClusters(TmqLocState* s) {
  s->cluster_count = 0;
  std::memset(s->clusters, 0, sizeof s->clusters);
}

namespace {

// Moves the unmatched position and the step snapshot's poses to (x, y): the
// fixes gathered there tell where the vehicle is.
void ReseedAt(TmqLocState* s, double x, double y, int32_t heading) {
  CommitUnmatched(s, static_cast<int32_t>(x), static_cast<int32_t>(y), heading);
  tmq_loc_GetLocateOutput(s);
  s->restart_hint = 0;
  TmqLocPose* poses = s->step_snapshot.dr.poses;
  poses[0].x = poses[0].baseX = x;
  poses[0].y = poses[0].baseY = y;
  poses[0].moveX = poses[0].moveY = 0;
  poses[1] = poses[2] = poses[0];
  s->fusion = s->step_snapshot;
  s->sensor_snapshot = s->step_snapshot;
  s->odo_cal_started = 1;
}

}  // namespace

int tmq_loc_ClusterRecover(TmqLocState* s, const TmqGpsFix* fix) {
  TmqLocRefFix ref{};
  if (fix->satellites < 3 || s->gps_ready == 0 || tmq_loc_StateRefFix(s, &ref) != 0) return 0;
  if (ref.speed > s->check_limit || s->lock_mode == 1) return 0;
  if ((s->flags & kLocFlagSensorsUsable) != 0 && s->early_sensor_flag == 0) {
    s->restart_hint = 0;
    return 0;
  }
  const double metres = (s->match_link == -1 || s->match_cell < 1) ? 100.0 : 500.0;
  const double r = metres * (s->units_per_metre_x + s->units_per_metre_y) / 2;
  if (s->cluster_count >= kLocClusterMax) {
    // The smallest cluster after the first (the earliest on ties) makes room.
    int smallest = 1;
    for (int i = 2; i < kLocClusterMax; ++i)
      if (s->clusters[i].count < s->clusters[smallest].count) smallest = i;
    for (int i = smallest; i + 1 < kLocClusterMax; ++i) s->clusters[i] = s->clusters[i + 1];
    s->clusters[kLocClusterMax - 1] = {};
    s->cluster_count = kLocClusterMax - 1;
  }
  if (s->cluster_count == 0) {
    s->clusters[0] = {static_cast<double>(s->cur_x), static_cast<double>(s->cur_y), 1};
    s->cluster_count = 1;
  }
  int joined = -1;
  for (int i = 0; i < s->cluster_count && joined < 0; ++i) {
    TmqLocCluster& c = s->clusters[i];
    if (std::fabs(c.x - ref.x) <= r && std::fabs(c.y - ref.y) <= r) {
      c.x = (c.x * c.count + ref.x) / (c.count + 1);
      c.y = (c.y * c.count + ref.y) / (c.count + 1);
      c.count += 1;
      joined = i;
    }
  }
  if (joined < 0) s->clusters[s->cluster_count++] = {static_cast<double>(ref.x), static_cast<double>(ref.y), 1};
  int w = 0;
  for (int i = 1; i < s->cluster_count; ++i)
    if (s->clusters[i].count > s->clusters[w].count) w = i;
  const TmqLocCluster best = s->clusters[w];
  if ((best.count > 9 || (s->restart_hint != 0 && best.count > 2)) && w != 0) {
    s->clusters[0] = best;
    s->cluster_count = 1;
    ReseedAt(s, best.x, best.y, fix->course);
  } else if (s->early_sensor_flag != 0 && best.count > 9) {
    const TmqLocPose& fused = s->step_snapshot.dr.poses[0];
    if (tmq_geo_MapDistance(static_cast<int32_t>(best.x), static_cast<int32_t>(best.y),
                            static_cast<int32_t>(fused.x), static_cast<int32_t>(fused.y)) > 99.0)
      ReseedAt(s, best.x, best.y, fix->course);
  }
  return 1;
}

int tmq_loc_SensorOnlyStep(TmqLocState* s) {
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  if (s->odo_ok == 0 || s->gyro_ok == 0 || s->sensor_queue == nullptr) return -1;
  int wanted = kLocSensorBuffer - s->carry_count;
  if (wanted <= 0 || tmq_loc_FifoPopAll(s->sensor_queue, s->sensor_buffer[s->carry_count], &wanted, 1) != 0) return -1;
  int result = -1;
  int32_t pulses = 0, gyro = 0, samples = 0;
  double interval = 0;
  int16_t flags = 0;
  // Closes a group: its turn and distance move the matched position (groups with a
  // flag word other than 0 do not move it). false ends the step.
  auto close = [&](bool last) {
    const double turn = tmq_loc_GyroRate(gyro, s->cal.gyro_zero, s->cal.gyro_scale);
    const double metres = tmq_loc_PulseDistance(pulses, s->cal.odo_metres_per_pulse);
    s->dr_heading = tmq_loc_NormDegD(s->dr_heading + turn);
    bool go_on = true;
    if (flags == 0) {
      if (metres <= 0 && std::fabs(turn) <= 1.0) {
        go_on = !last;
      } else {
        const auto d = static_cast<int32_t>(metres);
        const int r = tmq_loc_SeamCarryAlong(s, d - (d >> 2), s->dr_heading, turn);
        if (r == 0) {
          tmq_loc_GetLocateOutput(s);
          result = 0;
        } else if (r < 0) {
          go_on = false;
        }
      }
    }
    tmq_loc_StepMatchUpdate(&s->steps, s->match_x, s->match_y, s->dr_heading, s->match_x, s->match_y, s->dr_heading,
                            turn, static_cast<int16_t>(pulses), samples > 0 ? interval / samples : 0);
    pulses = gyro = samples = 0;
    interval = 0;
    return go_on;
  };
  const int count = s->carry_count + wanted;
  s->carry_count = 0;
  for (int i = 0; i < count; ++i) {
    TmqSensorSample r;
    std::memcpy(&r, s->sensor_buffer[i] + 4, sizeof r);
    if (samples > 0 && r.flags != flags && !close(false)) return result;
    flags = r.flags;
    pulses += r.pulses;
    gyro += r.gyro;
    interval += r.intervalMs;
    ++samples;
  }
  if (samples > 0) close(true);
  return result;
}

int tmq_loc_Step(TmqLocState* s, TmqGpsFix* fix, TmqLocOutput* output) {
  s->output_target = output;
  if (output != nullptr) *output = s->last_output;
  uint8_t record[kLocQueueRecordSize];
  const bool got = s->gps_queue != nullptr && tmq_loc_FifoTake(s->gps_queue, record, ChooseGpsRecord) == 0;
  const uint32_t now = tmq_loc_GetTick();
  if (!got) {
    if (s->redeliver_count == -1 || s->redeliver_interval == 0) return kLocStepNoFix;
    const int64_t since = static_cast<int64_t>(now) - static_cast<int64_t>(s->redeliver_tick);
    if (std::llabs(since) < s->redeliver_interval) return kLocStepNoFix;
    s->redeliver_tick = now;
    s->redeliver_count += 1;
    *fix = s->last_fix;
    return tmq_loc_SensorOnlyStep(s) == 0 ? kLocStepRedelivered : kLocStepNoFix;
  }
  s->redeliver_count = 0;
  s->redeliver_tick = now;
  std::memcpy(fix, record + 4, sizeof(TmqGpsFix));
  s->last_fix = *fix;
  s->speed_mph = tmq_loc_GetSpeedMph(fix);
  const int sensed = tmq_loc_SensorStep(s, fix);
  s->step_snapshot = s->fusion;
  fix->stepWord1 = s->fusion.gyroSum;
  fix->stepWord2 = s->fusion.pulseCount;
  const TmqLocPose& fused = s->step_snapshot.dr.poses[0];
  const double turn = tmq_loc_GyroRate(fix->stepWord1, s->cal.gyro_zero, s->cal.gyro_scale);
  s->detail.fused_x = static_cast<int32_t>(fused.x);
  s->detail.fused_y = static_cast<int32_t>(fused.y);
  s->detail.sensor_heading = fused.bearing;
  s->detail.road_bearing = -1.0;
  s->detail.gyro_turn = turn;
  s->detail.pulses = fix->stepWord2;
  s->detail.fusion_status = s->fusion.status1;
  s->detail.odo_distance = s->odo_stats[0];
  s->detail.odo_stat = s->odo_stats[1];
  s->detail.gyro_scale = s->fusion.cal.gyro_scale;
  s->detail.gyro_quality = s->gyro_quality;
  s->detail.sensor_bit5 = s->sensor_bit5;
  s->sensor_state = s->fusion.sensorState;
  s->detail.sensor_state = static_cast<int16_t>(s->sensor_state);
  s->sensor_periods = s->fusion.sensorPeriods;
  s->detail.periods = s->sensor_periods;
  s->sensor_state_class = s->sensor_state == 0 ? 0 : (s->sensor_state == 2 ? 2 : 1);
  s->turn_flag = std::fabs(turn) >= 2.0 ? (turn < 0 ? 2 : 1) : 0;
  s->fusion.pulseCount = 0;
  s->fusion.gyroSum = 0;
  s->fusion.accum3 = 0;
  s->fusion.sensorPeriods = 1;
  s->flags &= ~kLocFlagSensorsUsable;
  s->kf.flags &= ~kKfPartner;
  if (sensed) {
    fix->flags |= kFixGyro | kFixOdometer;
    tmq_loc_UpdateSensorUse(s);
    // The filter's dead-reckoning partner runs while both sensors are calibrated.
    if (s->flags & kLocFlagSensorsUsable) s->kf.flags |= kKfPartner;
  } else {
    s->sensor_state = -1;
  }
  tmq_loc_PrepareFix(s, fix);
  tmq_loc_StepFill(s, fix);
  tmq_loc_WatchHoldPoint(s);
  s->fix_course = fix->course;
  s->fix_x = s->sum_x = fix->x;
  s->fix_y = s->sum_y = fix->y;
  s->sum_time = s->fix_time;
  s->sum_speed = fix->speed;
  s->sum_course = fix->course;
  // A unit without sensors bridges a GPS gap near a tunnel by following the route.
  if (s->gps_only_mode) {
    tmq_loc_SeamRoadFollowCheck(s, fix);
    if (s->road_follow_active && tmq_loc_SeamRoadFollowAdvance(s) == 0) {
      s->road_follow_result = 4;
      tmq_loc_GetLocateOutput(s);
      return kLocStepFollowed;
    }
  }
  tmq_loc_RoadFollowStop(s);
  s->prev_ref_x = s->ref_x;
  s->prev_ref_y = s->ref_y;
  s->prev_ref_time = s->ref_time;
  s->prev_ref_pulses = s->ref_pulses;
  s->prev_ref_gyro = s->ref_gyro;
  s->detail.fix_speed = fix->speed;
  s->detail.fix_course = fix->course;
  // Dead-reckoning start: before the odometer is calibrated, GPS gaps are bridged by
  // the pulses at the start factor along the last heading.
  if (s->odo_ok == 1) {
    s->restart_flag = 0;
  } else if (s->restart_flag != 0 && s->gps_ready == 0 && (s->pos_mode == 4 || s->pos_mode == 5)) {
    if (tmq_loc_DrStartAdvance(s, fix)) {
      s->step_snapshot = s->fusion;
      const TmqLocPose& pose = s->step_snapshot.dr.poses[0];
      PublishUnmatched(s, static_cast<int32_t>(pose.x), static_cast<int32_t>(pose.y),
                       static_cast<int32_t>(pose.heading));
      tmq_loc_StepPush(&s->steps);
      return kLocStepDone;
    }
  }
  tmq_loc_FuseStep(s, fix);
  s->side_hint = s->sensor_state == 1 || s->sensor_state == 2 ? s->sensor_state : -1;
  const int ran = tmq_loc_RunMode(s, fix);
  if (ran == 0 && !MatchSlowFix(s, fix)) {
    // Matching has started once a full step has run.
    if (s->step_count > 0) tmq_loc_ClusterRecover(s, fix);
    tmq_loc_StepPush(&s->steps);
    return kLocStepNoMatch;
  }
  tmq_loc_ClearClusters(s);
  // Without map matching the run mode's position is published unmatched, with the
  // compass heading of the fitted GPS track. The fit runs in map units,
  // whose x unit is shorter on the ground than the y unit away from the equator, so
  // its direction is turned into a ground direction with each axis's own scale.
  const double fit = s->fitted_heading * kLocRadPerDeg;
  const double ground =
      tmq_loc_VectorAngleD(std::cos(fit) / s->units_per_metre_x, std::sin(fit) / s->units_per_metre_y) * kLocDegPerRad;
  const int32_t fitted = tmq_loc_CompassToMath(static_cast<int16_t>(tmq_loc_RoundD(ground) % 360));
  // After a GPS gap matching pauses until the vehicle has driven on a little: the
  // position published meanwhile is unmatched (dead-reckoned with usable sensors).
  if (tmq_loc_HoldAfterGpsGap(s) == 1) {
    int32_t x = s->last_valid_x, y = s->last_valid_y;
    if (s->flags & kLocFlagSensorsUsable) {
      const TmqLocPose& free_pose = s->step_snapshot.dr.poses[kPoseFree];
      x = static_cast<int32_t>(free_pose.x);
      y = static_cast<int32_t>(free_pose.y);
    }
    CommitUnmatched(s, x, y, fitted);
  } else {
    tmq_loc_SetMatchThresholds(s);
    if (tmq_loc_SeamMatch(s, fix) != 1) CommitUnmatched(s, s->last_valid_x, s->last_valid_y, fitted);
  }
  tmq_loc_GyroTurnCalibrate(s, fix);
  // The dead-reckoning adjustments work on the step snapshot's poses, which then
  // go back into the live fusion record.
  tmq_loc_DRAdjust(s);
  tmq_loc_GetLocateOutput(s);
  tmq_loc_SeamPushRoadHistory(s);
  s->fusion.dr = s->step_snapshot.dr;
  s->step_snapshot = s->fusion;
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  s->detail.odo_ok = static_cast<int16_t>(s->odo_ok);
  s->detail.gyro_ok = static_cast<int16_t>(s->gyro_ok);
  tmq_loc_StepPush(&s->steps);
  s->step_count += 1;
  return kLocStepDone;
}
