// Positioning state: initial values, start position, setters and status getters.
#include "loc/engine/loc_state.h"

#include <cmath>

#include "loc/engine/loc_log.h"
#include "loc/engine/match_commit.h"
#include "loc/geometry/loc_geometry.h"

namespace {

// Both ends of each range are inclusive, so a point exactly on the region's edge still counts as
// inside.
bool InRegion(int32_t x, int32_t y) {
  return x >= kLocRegionMinX && x <= kLocRegionMaxX && y >= kLocRegionMinY && y <= kLocRegionMaxY;
}

// Wipes the whole flag word along with the step history and the running totals. Callers that need
// flag bits must set them after this call, as tmq_loc_Init and tmq_loc_ResetSensors do.
void ClearSensorBlock(TmqLocState* s) {
  tmq_loc_StepInit(&s->steps);
  s->abs_turn_sum = 0;
  s->dist_total_a = s->dist_total_b = s->dist_total_c = 0;
  s->last_batch_distance = s->moving_time_total = 0;
  s->flags = 0;
}

}  // namespace

int32_t tmq_loc_GetStateSize() { return static_cast<int32_t>(sizeof(TmqLocState)); }

// The assignment zeroes the record, or gives members their own defaults, so only the differing
// values are listed below. It also drops the queue pointers, so tmq_loc_SetQueue has to come after
// this call. Most of the -1 values mean "none yet", because 0 could be a real index or coordinate.
int tmq_loc_Init(TmqLocState* s) {
  if (s == nullptr) return -1;
  *s = TmqLocState{};
  s->match_cell = -1;
  s->match_link = s->match_part = s->match_segment = -1;
  s->kind_start_link = -1;
  s->kind_start_segment = -1;
  s->road_class = -1;
  s->route_word = 5;
  s->lock_mode = -1;
  s->matching_state = kMatchStart;
  s->prev_matching_state = kMatchLocked;
  s->stop_hold = 100;
  s->side_hint = -1;
  s->stop_radius = 300;
  s->required_match_count = 3;
  s->required_lock_distance = 10;
  s->segment_break_angle = kDefaultSegmentBreakAngle;
  s->heading_change_limit = 5;
  s->search_radius = 80;
  s->crossing_search_radius = 30;
  s->match_angle_limit = 60;
  s->accept_distance_factor = 60;
  s->gps_search_radius = 80;
  s->gps_accept_factor = 60;
  s->gps_accept_next = 100;
  s->limit_a = 120;
  s->limit_b = 60;
  s->lock_limit_a = 350;
  s->lock_limit_b = 500;
  s->drift_angle = 2.0;
  s->gap_distance = -1;  // no hold at start
  s->gainAngleBase = 0.4;
  s->gainPosBase = 0.04;
  s->gainPosMax = 0.5;
  s->lastOffsetX = s->lastOffsetY = -1;
  s->smoothCell = -1;
  s->creditRefX = s->creditRefY = -1;
  s->creditGpsDistance = 60;
  s->abnormLastX = s->abnormLastY = -1;
  s->smoothLink = s->smoothDir = -1;
  s->follow_distance = 200;
  s->reroute_far = 2400;
  s->reroute_near = 1600;
  s->max_turn_per_fix = 60;
  tmq_loc_TrackInit(&s->gps_track);
  tmq_loc_TrackInit(&s->sensor_gps_track);
  tmq_loc_TrackInit(&s->dr_track);
  s->units_per_metre_x = s->units_per_metre_y = 1.0;
  s->odo_base_gain = 0.05;
  s->gyro_gain_floor = 0.01;
  s->window_int_a = s->window_int_b = -1;
  s->fix_time = static_cast<int32_t>(tmq_loc_GetTick());
  s->redeliver_count = -1;
  s->restart_flag = 1;
  s->reroute_count = -1;
  s->check_limit = 2000;
  s->gyro_scale_est = 1.0;
  s->straight_ref_heading = s->anchor_ref_heading = -1;
  s->locked_choice = -1;
  s->max_dr_speed = 55;
  s->turn_window = 45;
  s->speed_index = -1;
  ClearSensorBlock(s);
  // Has to follow ClearSensorBlock, which would zero these bits again.
  s->flags |= 0xF000u;
  if (s->run_mode_byte == 1) {
    s->accept_distance_factor = 20;
    s->gps_accept_factor = 20;
    s->flags &= ~0x30u;
  }
  return 0;
}

// Works on a local copy, so the caller's record keeps its values even when parts are replaced.
// Position, gyro and odometer values are checked separately: a bad gyro scale does not discard a
// good position or odometer calibration. Both pointers must be valid.
int tmq_loc_SetStartPosition(TmqLocState* s, const TmqLocInfo* given) {
  TmqLocInfo info = *given;
  int result = kLocStartOk;
  // One bad pair replaces both, so the current and the fused position never start in different
  // places.
  if (!InRegion(info.x, info.y) || !InRegion(info.fused_x, info.fused_y)) {
    // Positioning works only inside its region; the caller learns that its start
    // position was not used.
    tmq_loc_LogNull("Time=%d,[tmq_loc_SetStartPosition] start X=%d,Y=%d outside the region, default used",
                    s->fix_time / 1000, info.x, info.y);
    info.x = info.fused_x = kLocDefaultX;
    info.y = info.fused_y = kLocDefaultY;
    result = kLocStartOutsideRegion;
  }
  // Written as a negated range so that a NaN scale fails too. The bounds are exclusive: 2.0 is
  // refused, 1.99 kept. Clearing gyro_cal_started makes tmq_loc_IsGyroCalibrated answer 0 below.
  if (!(info.gyro_scale > 0.1 && info.gyro_scale < 2.0)) {
    info.gyro_zero = 0;
    info.gyro_scale = 1.0;
    info.gyro_quality = 0;
    info.gyro_cal_started = 0;
  }
  // The same negated test for the odometer. Both factors and the collected statistics go together,
  // since distances summed under a refused factor say nothing about a new one.
  if (!(info.odo_metres_per_pulse > 0 && info.odo_metres_per_pulse < 5.0)) {
    info.odo_units_per_pulse = info.odo_metres_per_pulse = 0;
    for (double& v : info.odo_stats) v = 0;
    info.odo_cal_started = 0;
  }
  s->track_origin_x = s->cur_x = s->match_x = s->last_valid_x = info.x;
  s->track_origin_y = s->cur_y = s->match_y = s->last_valid_y = info.y;
  s->heading = info.heading;
  s->dr_heading = info.heading;
  s->start_fused_x = info.fused_x;
  s->start_fused_y = info.fused_y;
  s->start_fused_heading = info.fused_heading;
  s->start_sensor_heading = info.sensor_heading;
  s->match_link = info.link;
  for (int i = 0; i < 4; ++i) s->odo_stats[i] = info.odo_stats[i];
  s->odo_cal_started = info.odo_cal_started;
  s->odo_cal_trusted = info.odo_cal_trusted;
  s->cal.odo_units_per_pulse = info.odo_units_per_pulse;
  s->cal.odo_metres_per_pulse = info.odo_metres_per_pulse;
  s->cal.gyro_zero = info.gyro_zero;
  s->cal.gyro_scale = info.gyro_scale;
  s->gyro_quality = info.gyro_quality;
  s->gyro_cal_started = info.gyro_cal_started;
  s->gyro_scale_est = info.gyro_scale;
  s->odo_est_units = info.odo_units_per_pulse;
  s->odo_est_metres = info.odo_metres_per_pulse;
  // The fusion side has its own calibration copy. It must be filled before the two snapshots are
  // taken from s->fusion, or they would carry the old calibration.
  s->fusion.cal = s->cal;
  // Every pose starts at the fused position with the two start headings.
  TmqLocPose pose{};
  tmq_loc_PoseSeed(&pose, info.fused_x, info.fused_y, tmq_loc_NormDegD(info.fused_heading));
  // Set after seeding so that the pose's bearing holds the sensor heading while its heading keeps
  // the fused one.
  pose.bearing = tmq_loc_NormDegD(info.sensor_heading);
  for (TmqLocPose& p : s->fusion.dr.poses) p = pose;
  s->sensor_snapshot = s->fusion;
  s->step_snapshot = s->fusion;
  // Reads the calibration fields installed above, so it cannot move ahead of them.
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  if (s->odo_ok == 0) {
    s->odo_cal_started = 0;
    // Replaces the two-bit field in bits 2-3 with the value 1 and leaves the other bits alone:
    // 0xF00C becomes 0xF004.
    s->flags = (s->flags & ~0xCu) | 0x4u;
  }
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  if (s->gyro_ok == 0) s->gyro_cal_started = 0;
  // tmq_loc_Init sets this flag, and it is cleared here only when both sensors start out
  // calibrated.
  if (s->odo_ok && s->gyro_ok) s->restart_flag = 0;
  if (s->gyro_gain_floor <= 0) s->gyro_gain_floor = 0.01;
  if (s->odo_base_gain <= 0) s->odo_base_gain = 0.05;
  // Comes last because the output record is built from the state installed above.
  tmq_loc_GetLocateOutput(s);
  return result;
}

// The counterpart of tmq_loc_SetStartPosition: the filled record can be handed back to it at a
// later start. The fused position comes from pose 0 of the step snapshot, not from the live fusion
// record, and its fractions are cut off. With a null argument nothing is written.
void tmq_loc_GetLocateInfo(const TmqLocState* s, TmqLocInfo* info) {
  if (s == nullptr || info == nullptr) return;
  *info = TmqLocInfo{};
  const TmqLocPose& pose = s->step_snapshot.dr.poses[0];
  info->x = s->cur_x;
  info->y = s->cur_y;
  info->fused_x = static_cast<int32_t>(pose.x);
  info->fused_y = static_cast<int32_t>(pose.y);
  info->link = s->match_link;
  info->heading = static_cast<int16_t>(s->heading);
  info->fused_heading = pose.heading;
  info->sensor_heading = pose.bearing;
  info->odo_units_per_pulse = s->cal.odo_units_per_pulse;
  info->odo_metres_per_pulse = s->cal.odo_metres_per_pulse;
  for (int i = 0; i < 4; ++i) info->odo_stats[i] = s->odo_stats[i];
  info->gyro_zero = s->cal.gyro_zero;
  info->gyro_scale = s->cal.gyro_scale;
  info->gyro_quality = s->gyro_quality;
  info->gyro_cal_started = s->gyro_cal_started;
  info->odo_cal_started = s->odo_cal_started;
  info->odo_cal_trusted = s->odo_cal_trusted;
}

// Each value is taken on its own, and only strictly between 0 and 1; otherwise the earlier gain
// stays.
void tmq_loc_SetFactorPair(TmqLocState* s, double a, double b) {
  if (a > 0 && a < 1.0) s->gyro_gain_floor = a;
  if (b > 0 && b < 1.0) s->odo_base_gain = b;
}

// Derives two limits from one base: 60 gives 120 for gps_accept_next and 140 for
// gps_search_radius. The base must not exceed 32687, or the larger sum no longer fits 16 bits.
void tmq_loc_SetBandBase(TmqLocState* s, int16_t a) {
  s->gps_accept_factor = a;
  s->gps_accept_next = static_cast<int16_t>(a + 60);
  s->gps_search_radius = static_cast<int16_t>(a + 80);
}

// Zero or a negative value leaves that limit unchanged, so one can be set without the other.
void tmq_loc_SetLimitPair(TmqLocState* s, int16_t a, int16_t b) {
  if (a > 0) s->limit_a = a;
  if (b > 0) s->limit_b = b;
}

// Stored in units of 1/32 of the argument: 75 and 50 give the initial 2400 and 1600. Unlike in
// tmq_loc_SetLimitPair, 0 is accepted here, and only negative values are ignored.
void tmq_loc_SetScaledPair(TmqLocState* s, int16_t a, int16_t b) {
  if (a >= 0) s->reroute_far = 32 * a;
  if (b >= 0) s->reroute_near = 32 * b;
}

int tmq_loc_SetCheckLimit(TmqLocState* s, int32_t value) {
  if (s == nullptr) return -1;
  s->check_limit = value;
  return 0;
}

// Only the lowest bit of a and b counts. ClearSensorBlock empties s->flags completely, including
// the bits tmq_loc_Init set, whereas the filter's own word loses just bits 4-6.
void tmq_loc_ResetSensors(TmqLocState* s, int a, int b) {
  s->matrix_snapshot_flag = 0;
  s->fusionActive = 0;
  ClearSensorBlock(s);
  s->kf.flags &= ~0x70u;
  if (a & 1) {
    s->flags |= 0x30u;
    s->kf.flags |= 0x30u;  // the fusion filter is enabled
  }
  if (b & 1) {
    s->flags |= 0x40u;
    s->kf.flags |= kKfInfoFusion;
  }
}

// Ends active road following even when the mode does not change. It does not go through
// tmq_loc_RoadFollowStop, so road_follow_ended and the followed link stay as they were.
void tmq_loc_SetGpsOnlyMode(TmqLocState* s, int16_t value) {
  s->gps_only_mode = value;
  s->road_follow_active = 0;
}

void tmq_loc_SetOptionFlag(TmqLocState* s, int16_t value) { s->speed_from_fix = value; }

int tmq_loc_IsRoadFollowActive(const TmqLocState* s) { return s->road_follow_active != 0 ? 1 : 0; }

// Only the pointer is kept, so the queue must outlive its use by the state. Any other value of
// which binds nothing and still returns 0.
int tmq_loc_SetQueue(TmqLocState* s, TmqLocFifo* queue, int which) {
  if (queue == nullptr) return 1;
  if (which == 0) s->gps_queue = queue;
  if (which == 1) s->sensor_queue = queue;
  return 0;
}

// Values outside 1..999 are stored as 0, not clamped: 1000 gives 0, not 999.
void tmq_loc_SetCounterLimit(TmqLocState* s, int16_t value) {
  s->redeliver_interval = (value >= 1 && value <= 999) ? value : 0;
}

// Takes a non-const state because it refreshes gyro_ok and odo_ok on the way.
void tmq_loc_GetFixStatus(TmqLocState* s, TmqLocFixStatus* out) {
  *out = TmqLocFixStatus{};
  const bool sensors = (s->flags & kLocFlagSensorsUsable) != 0;
  out->source = sensors ? (s->gps_ready ? 1 : 2) : 0;
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  // Overrides the choice above: without GPS, one uncalibrated sensor is enough to report no
  // source.
  if ((s->gyro_ok == 0 || s->odo_ok == 0) && s->gps_ready == 0) out->source = -1;
  // Missing sensor periods take precedence over the speed, so a speed of 0 is reported only when
  // periods exist.
  out->motion = s->sensor_periods == -1 ? 2 : (s->speed_mph == 0 ? 1 : 0);
  out->turn = s->turn_flag;
  out->sensor_class = s->match_kind != 0 ? s->sensor_state_class : 0;
  out->heading = static_cast<int16_t>(s->heading);
  out->gyro_quality = static_cast<int16_t>(std::fmin(std::trunc(s->gyro_quality), 100.0));
  // A percentage that is full at 20000 m: 5000 m gives 25. This is a longer scale than the 1000 m
  // at which the odometer already counts as calibrated.
  out->odo_progress = static_cast<int16_t>(std::fmin(std::trunc(s->odo_stats[0] * 0.005), 100.0));
  out->gyro_ok = static_cast<int16_t>(s->gyro_ok);
  out->odo_ok = static_cast<int16_t>(s->odo_ok);
  out->speed = s->speed_mph;
  out->sensor_heading = s->step_snapshot.dr.poses[0].bearing;
  out->constant = -1.0;
}

void tmq_loc_GetFixDetail(const TmqLocState* s, TmqLocFixDetail* out) {
  if (out != nullptr) *out = s->detail;
}

void tmq_loc_SetOffsetPair(TmqLocState* s, int16_t a, int16_t b) {
  s->stop_hold = a;
  s->stop_radius = b;
}

int tmq_loc_HasPending(const TmqLocState* s) { return (s->pending_flag != 0 || s->pending_count > 0) ? 1 : 0; }

// An empty history or an index outside it gives 0, so callers cannot tell "no entry" from standing
// still.
int32_t tmq_loc_GetCurrentSpeed(const TmqLocState* s) {
  if (s == nullptr || s->speed_count <= 0 || s->speed_index < 0 || s->speed_index >= kLocSpeedHistory) return 0;
  return s->speed_history[s->speed_index].speed;
}

// A factor below 0.001 truncates to 0 and fails. After that, either 1000 m of summed distance
// (999.9 is not enough) or the trusted mark suffices.
int tmq_loc_IsOdometerCalibrated(const TmqLocState* s, double factor) {
  if (s->odo_cal_started == 0 || s->odo_fault != 0 || static_cast<int64_t>(factor * 1000) == 0) return 0;
  if (static_cast<int64_t>(s->odo_stats[0]) > 999) return 1;
  return s->odo_cal_trusted != 0 ? 1 : 0;
}

// Truncation toward zero means a quality of -0.5 still passes; it fails from -1 downwards.
int tmq_loc_IsGyroCalibrated(const TmqLocState* s) {
  if (s->gyro_cal_started == 0 || s->gyro_fault != 0) return 0;
  return static_cast<int64_t>(s->gyro_quality) >= 0 ? 1 : 0;
}

double tmq_loc_GyroRate(int32_t value, double zero, double scale) { return (value * 0.01 - zero) * scale; }

// The result has the factor's unit: metres or map units, depending on which per-pulse factor is
// passed.
double tmq_loc_PulseDistance(int32_t pulses, double factor) { return pulses * factor; }

void tmq_loc_UpdateLatScale(TmqLocState* s, int32_t x, int32_t y) {
  tmq_loc_UnitsPerMetre(x, y, &s->units_per_metre_x, &s->units_per_metre_y);
}

void tmq_loc_CommitUnmatched(TmqLocState* s, int32_t x, int32_t y, int32_t heading) {
  TmqLocMatchCommit m;
  m.heading = heading;
  m.x = m.x2 = x;
  m.y = m.y2 = y;
  // The road attributes are carried over from the state instead of being left at the commit
  // record's defaults.
  m.road_class = s->road_class;
  m.link_kind = s->match_link_kind;
  m.oneway = s->match_oneway;
  m.link_word = s->match_link_word;
  tmq_loc_CommitMatch(s, m);
}

void tmq_loc_RoadFollowStop(TmqLocState* s) {
  // Must be read before road_follow_active is cleared below. A repeated call leaves
  // road_follow_ended as it is.
  if (s->road_follow_active) s->road_follow_ended = 1;
  s->follow_route_index = -1;
  s->follow_cell = 0;
  s->follow_link_id = 0;
  s->follow_part = 0;
  s->road_follow_active = 0;
  s->follow_index = 0;
  s->after_tunnel_count = 0;
  s->good_fix_count = 0;
}

int tmq_loc_IsGpsDrMode(const TmqLocState* s) {
  // The conditional binds more loosely than &&, so all three tests together decide between 1 and
  // 0, and a null state gives 0.
  return s != nullptr && s->matching_state == kMatchAtEnd && s->anchor_flag != 0 ? 1 : 0;
}
