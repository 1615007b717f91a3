// The positioning state and its engine-side interface: everything positioning knows
// between two fixes (current and output position, the match, the calibration, the
// tracks, the fusion record with its dead-reckoning poses, the input queues and the
// last output record), its initial values, the start position, the parameter
// setters and the status getters.
#pragma once

#include <cstdint>

#include "dal/base.h"
#include "loc/dr/calibration_types.h"
#include "loc/dr/dr_pose.h"
#include "loc/engine/loc_output.h"
#include "loc/engine/match_seam.h"
#include "loc/filter/fusion.h"
#include "loc/gps_records.h"
#include "loc/module/loc_fifo.h"
#include "loc/track/step_history.h"
#include "loc/track/track_ring.h"

// The positioning region: the map grid (every longitude, 80 degrees south to 80
// north), map units, bounds included.
inline constexpr int32_t kLocRegionMinX = kTmqWorldMinX;
inline constexpr int32_t kLocRegionMaxX = kTmqWorldMaxX;
inline constexpr int32_t kLocRegionMinY = kTmqWorldMinY;
inline constexpr int32_t kLocRegionMaxY = kTmqWorldMaxY;
inline constexpr int32_t kLocDefaultX = 410847000;
inline constexpr int32_t kLocDefaultY = 81360601;

// Results of tmq_loc_SetStartPosition.
inline constexpr int kLocStartOk = 0;
inline constexpr int kLocStartOutsideRegion = 1;  // the default position was installed instead

inline constexpr int kLocSensorBuffer = 1024;
inline constexpr int kLocSpeedHistory = 5;

// Matching states.
inline constexpr int32_t kMatchAtEnd = 1;
inline constexpr int32_t kMatchLost = 2;
inline constexpr int32_t kMatchStart = 4;
inline constexpr int32_t kMatchLocked = 8;
inline constexpr int32_t kMatchUnlocked = 12;

// Fix flag bits beyond the source mask.
inline constexpr uint32_t kFixGps = 0x1;
inline constexpr uint32_t kFixGyro = 0x2;
inline constexpr uint32_t kFixOdometer = 0x4;
inline constexpr uint32_t kFixBit4 = 0x10;

// Bits of TmqLocState::flags.
inline constexpr uint32_t kLocFlagSensorsUsable = 1u << 0;
// Bit 1: the limits of matching are capped at 60 (m and degrees).
inline constexpr uint32_t kLocFlagCapLimits = 1u << 1;

// The position and calibration snapshot kept in the location parameter file.
struct TmqLocInfo {
  int32_t x, y;
  int32_t fused_x, fused_y;
  int16_t link;
  int16_t heading;
  int16_t gyro_cal_started;
  int16_t odo_cal_started;
  double fused_heading;
  double sensor_heading;
  double odo_units_per_pulse;
  double odo_metres_per_pulse;
  double odo_stats[4];
  double gyro_zero;
  double gyro_scale;
  double gyro_quality;
  int16_t odo_cal_trusted;
};

struct TmqLocFixStatus {
  int16_t source;  // -1 none, 0 GPS, 1 GPS with sensors, 2 sensors only
  int16_t motion;  // 0 moving, 1 speed 0, 2 no sensor periods
  int16_t turn;
  int16_t sensor_class;
  int16_t heading;
  int16_t gyro_quality;
  int16_t odo_progress;
  int16_t gyro_ok;
  int16_t odo_ok;
  int32_t speed;
  double sensor_heading;
  double constant;
};

struct TmqLocFixDetail {
  int32_t fusion_status;
  int32_t periods;
  int32_t pulses;
  int32_t fused_x, fused_y;
  int32_t fusionPoorFixes;
  double sensor_heading;
  double road_bearing;
  double gyro_turn;
  double distance_sum;
  double pulse_sum;
  double odo_distance;
  double odo_stat;
  double gyro_scale;
  double gyro_quality;
  int16_t gyro_ok;
  int16_t odo_ok;
  int16_t sensor_state;
  int16_t sensor_bit5;
  int32_t fix_speed;
  int32_t fix_course;
};

struct TmqLocCalibration {
  double gyro_zero = 0;
  double gyro_scale = 1.0;
  double odo_units_per_pulse = 0;
  double odo_metres_per_pulse = 0;
  double unit = 1.0;
  double start_metres_per_pulse = 0.182;
};

// The fusion record: the sensor accumulators between two fixes, the batch totals of
// the sensor step and the dead-reckoning poses (pose 0 is the fused position).
struct TmqLocFusion {
  int32_t pulseCount = 0;
  int32_t gyroSum = 0;
  double accum3 = 0;
  int32_t status1 = 0, status2 = 0;
  int32_t sensorPeriods = 1;
  int32_t sensorState = 0;
  int32_t batchPulses = 0;
  int16_t batchDirection = 1;
  int32_t batchGyro = 0;
  int32_t batchMeanHeading = 0;
  int16_t batchHeadingChange = 0;
  int16_t batchTag = 0;
  int32_t sensorSpeed = 0;
  TmqLocDrPoses dr;
  TmqLocCalibration cal;  // the fusion side's calibration copy
};

struct TmqLocSpeedEntry {
  int32_t x, y, time, speed;
};

// One road of the history of passed roads.
struct TmqLocRoadHistoryEntry {
  int32_t cell;
  int16_t link;
  int8_t dir;          // travel direction on the link then (1 along its digitised order)
  uint8_t onewayCode;  // 0 both ways, 1 digitised direction only, 2 against it only, 3 closed
  int16_t nodeA, nodeB;
  int32_t firstX, firstY, lastX, lastY;  // first and last shape points
  int32_t posX, posY;                    // the committed point then
  int16_t heading;                       // degrees
  int16_t linkKind;
};
inline constexpr int kLocRoadHistoryMax = 10;

// A road on which a finished turn's track fits.
struct TmqLocTurnCandidate {
  int32_t cell;
  int16_t link;
  int32_t x, y;          // on the road, map units
  int32_t offsetMetres;  // how far the track had drifted
  double score;          // residual of the fit; lower is better
  int16_t roadDir;       // direction of the link segment in its digitised order, degrees
  int16_t segment;
  int16_t routeElement;  // -1 off the route
  int16_t forward;       // 1 driven in the digitised direction
  int16_t knownParts;    // parts of the road already in the road history
  int16_t projKind;
  int32_t shapeTurn, trackTurn;
};
inline constexpr int kLocTurnCandidateMax = 30;

// A cluster of refused fixes: the running mean of its positions and their number.
struct TmqLocCluster {
  double x, y;  // map units
  int32_t count;
};
inline constexpr int kLocClusterMax = 128;

struct TmqLocState {
  // Last output position.
  int32_t last_out_x, last_out_y, last_out_cell, last_out_link;
  int16_t last_out_dir, last_out_aux;
  // Track origin and start values.
  int32_t track_origin_x, track_origin_y, start_fused_x, start_fused_y;
  double start_fused_heading, start_sensor_heading;
  // Current match and position.
  int16_t route_hold, route_word;
  int32_t cur_x, cur_y, match_x, match_y;
  int32_t sensor_periods, sensor_state, heading;
  // The side hint of this fix (the sensor state 1 or 2 while the receiver reports
  // one; -1 none): at a crossing to a split road's two levels it picks the level.
  int32_t side_hint;
  int16_t sensor_state_class, turn_flag;
  int32_t sample_flags, early_sensor_flag;
  int32_t match_cell;
  int16_t match_link, match_part, match_segment, match_seg_value, match_dir;
  int32_t lock_mode, matching_started, prev_matching_state, matching_state;
  int32_t prev_match_kind, match_kind;
  int32_t match_fresh, speed_mph, last_dr_time, kind_start_x, kind_start_y, kind_start_link;
  int16_t kind_start_segment, link_ok, road_class;
  double kind_distance;
  int32_t reroute_band, kind_start_cell, last_output_word;
  int32_t odo_ok, gyro_ok;
  int16_t pending_flag, pending_count, stop_hold, stop_radius;
  int32_t tracked_fix_count;  // the tracked-fix counter of map matching
  // Tuning parameters.
  int16_t required_match_count;
  int32_t required_lock_distance;
  int16_t segment_break_angle, heading_change_limit, search_radius, crossing_search_radius;
  int16_t match_angle_limit, accept_distance_factor, gps_search_radius, gps_accept_factor, gps_accept_next;
  int16_t limit_a, limit_b;
  int32_t reroute_far, reroute_near;
  int16_t max_turn_per_fix;
  // Tracks: GPS fixes, GPS fixes during dead reckoning, dead-reckoned positions.
  TmqLocTrack gps_track, sensor_gps_track, dr_track;
  // Last fix and its summary.
  TmqGpsFix last_fix;
  int32_t sum_x, sum_y, sum_time, sum_speed, sum_course;
  TmqLocStepHistory steps;
  double units_per_metre_x, units_per_metre_y;
  // Sensor totals and flags.
  double odo_stats[4];  // [0]: distance summed for the odometer calibration, metres
  int16_t odo_fault, odo_cal_started, odo_cal_trusted;
  double gyro_quality;
  double odo_base_gain, gyro_gain_floor;
  int16_t gyro_cal_started, gyro_fault, sensor_bit5;
  int32_t window_int_a, window_int_b;
  double dr_heading;
  int32_t fix_time;  // hhmmss x 1000
  int32_t step_count;
  int16_t restart_hint, fix_course;
  // The recovery of a lost position: refused fixes gathered into clusters.
  TmqLocCluster clusters[kLocClusterMax];
  int16_t cluster_count;
  int32_t fix_x, fix_y, last_valid_x, last_valid_y;
  int16_t fitted_heading, gps_ready;
  int32_t handled_mode;
  int32_t ref_x, ref_y, ref_time, ref_pulses, ref_gyro;
  int32_t prev_ref_x, prev_ref_y, prev_ref_time, prev_ref_pulses, prev_ref_gyro;
  int32_t gps_heading_class;
  int16_t accept_counter;
  uint16_t untrusted_heading;
  double gps_step_speed;
  // The GPS fusion filter.
  TmqLocKf kf;
  int32_t straight_ref_heading, anchor_ref_heading;
  int16_t road_follow_ended;
  // Fusion record, its sensor-side snapshot and the step snapshot.
  TmqLocFusion fusion, sensor_snapshot, step_snapshot;
  TmqLocCalibration cal;
  // Re-delivery and mode words.
  int32_t redeliver_count;
  uint32_t redeliver_tick;
  int32_t redeliver_interval, restart_flag, pos_mode, fix_bit4, reroute_count, check_limit;
  // Sub-mode of the sensor mode; 1 keeps the wide search from relocking (0 by default).
  int32_t sensor_sub_mode;
  TmqLocSpeedEntry speed_history[kLocSpeedHistory];
  int16_t speed_count, speed_index;
  // Sensor step totals.
  double abs_turn_sum;
  int32_t dist_total_a, dist_total_b, dist_total_c, last_batch_distance, moving_time_total;
  uint32_t flags;
  int16_t matrix_snapshot_flag, fusionActive;
  int16_t gps_only_mode, speed_from_fix, road_follow_active;
  // Values that the matched position record of the location module carries.
  uint8_t run_mode_byte;
  int32_t route_segments;
  // Input queues and the sensor buffer (a 32-bit kind and the 48-byte payload each).
  TmqLocFifo* gps_queue;
  TmqLocFifo* sensor_queue;
  uint8_t sensor_buffer[kLocSensorBuffer][52];
  // The heading of each sample of the batch in tenths of a degree: the
  // dead-reckoning heading before the batch, turned by the gyro turns of the
  // samples up to and including that one (the samples carry no heading).
  double sample_headings[kLocSensorBuffer];
  int32_t carry_count;
  TmqLocFixDetail detail;
  TmqLocOutput last_output;
  TmqLocOutput* output_target;
  // Output post-processing: heading hold across fixes.
  int16_t hold_flag;
  double hold_distance;
  // Odometer and gyro calibration.
  double odo_est_units, odo_est_metres;
  double gyro_scale_est;
  TmqLocCalSample straight_window[kStraightWindowSamples];
  int32_t straight_count;
  double straight_distance;  // metres driven inside the straight window
  TmqLocCalSample anchor_window[kAnchorWindowSamples];
  int32_t anchor_count;
  uint8_t turn_cal_state;
  int32_t turn_start_track_heading, turn_start_road_heading;
  double turn_gyro_sum;
  int16_t locked_choice;       // chosen record of map matching's last locked block, -1 none
  int16_t reanchor_count;      // second re-anchor counter of the dead-reckoning adjustments
  double correction_distance;  // correction distance of the dead-reckoning adjustments, metres
  // Dead-reckoning steps.
  double dr_step_units;
  int16_t max_dr_speed;  // metres per second
  // Match commit and position history.
  int16_t match_link_kind, match_oneway, match_heading_diff;
  int32_t match_link_word, latest_raw_x, latest_raw_y, prev_valid_x, prev_valid_y;
  TmqLocPrevMatch prev_match;
  // Step-history analysis.
  int16_t step_ref_heading;  // tenths of a degree
  int32_t crossing_x, crossing_y;
  int32_t stop_x, stop_y;
  int16_t stop_state;
  int32_t hold_x, hold_y;
  int16_t hold_active, hold_countdown;
  int32_t hold_travelled;
  int32_t hold_seen_x, hold_seen_y;  // last position seen by the hold watch
  int16_t turn_window;
  int32_t road_bend;
  // Resets and the manual road choice: the lock limits, the last choice's value and
  // whether the per-fix step is to skip its next automatic reset.
  int32_t lock_limit_a;
  int16_t lock_limit_b;
  uint16_t manual_lock, manual_lock_pending;
  // Per-fix matching thresholds: the dead-reckoning drift they follow, the last
  // limit of the sensor branch, the abnormal road-lock state, the option word and the
  // signal distance accumulator.
  double lateral_drift;  // metres
  double drift_angle;    // degrees, the systematic heading error of dead reckoning
  int16_t last_sensor_limit;
  uint8_t abnorm_lock_state;
  uint16_t option_word;
  int32_t signal_distance;  // metres
  double step_distance;     // metres moved since the previous step
  // Hold after a GPS gap: metres driven since GPS returned (-1 when no hold runs),
  // the fixes left that pull the dead-reckoned pose toward the pose saved when the
  // gap began, whether a matched road was held during the gap, and this fix's
  // answer (the dead-reckoning adjustments read it).
  int32_t gap_distance;
  int16_t reseed_count, reseed_mark, gap_hold;
  // The road-hold flag (map matching keeps the rival roads of an ambiguous crossing
  // in view), the anchor flag (map matching holds a crossing anchor with more than
  // one way on), the links of the last crossing and the branch lock that the
  // turn-away check sets for the next branch switch.
  int16_t road_hold_flag, anchor_flag, crossing_link_count, branch_lock;
  // Road following without GPS in GPS-only mode: the followed route link (its
  // index in the route list, cell, link, travel direction and shape segment), the
  // good and weak fix counters, the tunnel look-ahead (metres), the speed (metres
  // per second), the fixes left after the last tunnel link and the averaged speed.
  int32_t follow_route_index, follow_cell;
  int16_t follow_link_id, follow_part, follow_dir, follow_index;
  int16_t good_fix_count, weak_fix_count, after_tunnel_count;
  int32_t follow_distance, follow_speed, road_follow_result;
  double follow_avg_speed;  // km/h, from the fix when speed_from_fix is set
  // Pose pull of the dead-reckoning corrections: the bases and upper limit of the
  // angle and position gains, the bearing turn of the last windowed pull, the per-fix
  // flags (gains lowered by the schedule, window pull, newest-step pull) and the
  // road-offset pull's last point and distance since it (metres).
  double gainAngleBase, gainPosBase, gainPosMax, lastAngleStep;
  uint16_t gainsReduced, pullWindowOpen, pullSingleStep;
  int32_t lastOffsetX, lastOffsetY;
  double offsetDist;
  // The unlocked track (its ease-in count) and the smoothing after a lock (its count
  // and the road noted when it ended; the cell is -1 while no road is matched).
  int16_t freeCount, smoothCount;
  uint16_t relockTry;  // set while the quick re-lock after a lost road runs
  // GPS credibility test of dead reckoning: the road of the last passes and how
  // many passes in a row were on it or a connected road, the last reference point
  // and the metres of GPS driving since the GPS track last failed its test.
  int32_t sameRoadCell;
  int16_t sameRoadLink, sameRoadCount;
  int32_t creditRefX, creditRefY, creditGpsDistance;
  // Turning adjustment: fixes since the reference track was last bent onto the pose,
  // fixes the straight-stretch bend is held off after a turn, failed turn fits in a row.
  int16_t turnAdjustCount;
  // Backed-up road: the road the backed-up pose follows, what it followed last (1 the
  // matched road, candidates + 1 after scoring, 0 after a fall-back), and the counters
  // of fixes without a backed-up road, on the matched road at speed, and of take-over.
  int32_t bakRoadCell;
  int16_t bakRoadLink, bakRoadUse;
  int32_t bakLostCount, bakMatchedCount, bakTakeOverCount;
  // Abnormal road-lock watch: the side road that explains a lost road (state 2), the
  // last position seen and the metres summed since the state was set.
  uint8_t abnormLockIndex;
  int32_t abnormLastX, abnormLastY, abnormDistance;
  int32_t turnSettleCount, failedTurnCount;
  int32_t smoothCell;
  int16_t smoothLink, smoothDir;
  // The questions to map matching; null until matching installs them.
  // Road history and the turn shape matching.
  TmqLocRoadHistoryEntry roadHistory[kLocRoadHistoryMax];
  int16_t roadHistoryCount;
  TmqLocTurnCandidate turnCandidates[kLocTurnCandidateMax];
  int16_t turnCandidateCount;
  int16_t turnAdjustFlag;  // 1 when a turn candidate was taken despite a large heading difference
  const TmqLocMatchSeam* seam;
};

int32_t tmq_loc_GetStateSize();
// Clears the record and sets the initial values; -1 without a record.
int tmq_loc_Init(TmqLocState* s);
// Installs a start position and calibration and builds an output record. A position
// outside the positioning region is replaced by the default position, reported with
// kLocStartOutsideRegion and a log line.
int tmq_loc_SetStartPosition(TmqLocState* s, const TmqLocInfo* info);
void tmq_loc_GetLocateInfo(const TmqLocState* s, TmqLocInfo* info);
void tmq_loc_SetFactorPair(TmqLocState* s, double a, double b);
void tmq_loc_SetBandBase(TmqLocState* s, int16_t a);
void tmq_loc_SetLimitPair(TmqLocState* s, int16_t a, int16_t b);
void tmq_loc_SetScaledPair(TmqLocState* s, int16_t a, int16_t b);
int tmq_loc_SetCheckLimit(TmqLocState* s, int32_t value);
void tmq_loc_ResetSensors(TmqLocState* s, int a, int b);
void tmq_loc_SetGpsOnlyMode(TmqLocState* s, int16_t value);
void tmq_loc_SetOptionFlag(TmqLocState* s, int16_t value);
int tmq_loc_IsRoadFollowActive(const TmqLocState* s);
// Ends road following: when it was active, road_follow_ended is set; the followed
// link, its position and the counters are cleared.
void tmq_loc_RoadFollowStop(TmqLocState* s);
// which 0 binds the GPS queue, 1 the sensor queue; 1 for a null queue, else 0.
int tmq_loc_SetQueue(TmqLocState* s, TmqLocFifo* queue, int which);
void tmq_loc_SetCounterLimit(TmqLocState* s, int16_t value);
void tmq_loc_GetFixStatus(TmqLocState* s, TmqLocFixStatus* out);
void tmq_loc_GetFixDetail(const TmqLocState* s, TmqLocFixDetail* out);
void tmq_loc_SetOffsetPair(TmqLocState* s, int16_t a, int16_t b);
int tmq_loc_HasPending(const TmqLocState* s);
// 1 while map matching is at a crossing (state 1) with an anchor of several ways on.
int tmq_loc_IsGpsDrMode(const TmqLocState* s);
int32_t tmq_loc_GetCurrentSpeed(const TmqLocState* s);

// Calibration tests and sensor conversions.
int tmq_loc_IsOdometerCalibrated(const TmqLocState* s, double factor);
int tmq_loc_IsGyroCalibrated(const TmqLocState* s);
double tmq_loc_GyroRate(int32_t value, double zero, double scale);
double tmq_loc_PulseDistance(int32_t pulses, double factor);

// Sets the scale pair from the latitude of the point.
void tmq_loc_UpdateLatScale(TmqLocState* s, int32_t x, int32_t y);
// Records an unmatched position: no road, match kind 0.
void tmq_loc_CommitUnmatched(TmqLocState* s, int32_t x, int32_t y, int32_t heading);

// The dead-reckoning pose of a role in the step snapshot.
inline TmqLocPose* tmq_loc_StepPose(TmqLocState* s, int role) { return &s->step_snapshot.dr.poses[role]; }
// The number of the newest step in the step history.
inline int32_t tmq_loc_NewestStep(const TmqLocState* s) {
  return s->steps.stepCount < kStepHistoryMax ? s->steps.stepCount : kStepHistoryMax;
}
