// GPS heading adjustment, unlocked track and lock smoothing.
#include "loc/dr/lock_smoothing.h"

#include <cmath>

#include "loc/dr/calibration.h"
#include "loc/dr/calibration_types.h"
#include "loc/dr/pose_pull.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

// Keeps the reported track steady where GPS, dead reckoning and a matched road take over from each
// other. The free pose and the smoothed pose hand over to one another: without a road the smoothed
// pose copies the free one, and while a lock is being smoothed the free pose is pinned to the
// smoothed one. freeCount and smoothCount hold the progress of each easing between calls, and 3
// means it has ended. The pulls themselves are done by pose_pull.cpp with gains set here.
constexpr int32_t kFilterSettledFixes = 15;
// Converts metres per hour to knots times 3600, the unit of the fix speed: 36000 becomes about
// 69978.
constexpr double kKnotsX3600PerMph = 36 * 0.05399568034557235;
constexpr int16_t kEaseFixes = 3;
constexpr int32_t kSmoothFarMetres = 49;
constexpr int32_t kSmoothBehindMetres = -4;

bool dead_reckoning(const TmqLocState* s) { return (s->kf.flags & kKfPartner) != 0; }

bool road_matched(const TmqLocState* s) { return s->match_link >= 1 && s->match_cell >= 1; }

}  // namespace

void DRGPSAngleAdjust(TmqLocState* s) {
  if (s->gps_ready == 0 || s->pos_mode == 1) return;
  if ((s->kf.flags & kKfEnabled) && s->kf.gpsFilter.updates < kFilterSettledFixes) return;
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  if (s->gyro_ok == 1) {
    // Caps both pulls below. tmq_loc_RoadOffsetAdjust may lower it further through
    // tmq_loc_ScheduleGains, and the lowered cap then also holds for the GPS track pull.
    s->gainPosMax = 0.1;
    tmq_loc_RoadOffsetAdjust(s);
    tmq_loc_LogNull("Time=%d,[DRRoadAngleAdjust]", s->fix_time / 1000);
    tmq_loc_GpsTrackAdjust(s);
    tmq_loc_LogNull("Time=%d,[DRGPSAngleAdjust]", s->fix_time / 1000);
  }
  if (s->gyro_cal_started && (s->odo_cal_started || s->odo_fault)) return;
  TmqLocRefFix ref{};
  if (tmq_loc_StateRefFix(s, &ref) != 0) return;
  // A copy, so that the reference position, speed and course put into it do not alter the stored
  // last fix.
  TmqGpsFix fix = s->last_fix;
  fix.x = ref.x;
  fix.y = ref.y;
  fix.speed = static_cast<int32_t>(ref.speed * kKnotsX3600PerMph);
  fix.course = static_cast<int16_t>(ref.heading);
  tmq_loc_AnchorHeadingOnStraight(s, &fix);
}

int tmq_loc_getUnLockRoadDR(TmqLocState* s) {
  if (s->pos_mode == 1 || !dead_reckoning(s)) return -1;
  if (s->gap_hold != 0) {
    // Marks the easing as ended, so after the hold the free pose copies the dead-reckoned one at
    // once if no road is matched.
    s->freeCount = 3;
    return -1;
  }
  if (s->speed_mph <= 0) return -1;
  TmqLocPose* free_pose = tmq_loc_StepPose(s, kPoseFree);
  const TmqLocPose& dr = *tmq_loc_StepPose(s, kPoseDr);
  if (!road_matched(s)) {
    if (s->freeCount == 0) {
      s->freeCount = 1;
    } else if (s->freeCount < kEaseFixes) {
      s->gainAngleBase = 0.2;
      s->gainPosBase = 0.2;
      tmq_loc_PullPose(s, free_pose, dr.bearing, dr.heading, static_cast<int32_t>(dr.x), static_cast<int32_t>(dr.y),
                       nullptr);
      s->freeCount += 1;
      tmq_loc_LogNull("Time=%d,[tmq_loc_getUnLockRoadDR]=%d", s->fix_time / 1000, s->freeCount);
    } else {
      *free_pose = dr;
    }
    return 0;
  }
  // Arms the easing for the next time the road is lost.
  s->freeCount = 0;
  const TmqLocPose& smooth = *tmq_loc_StepPose(s, kPoseSmooth);
  const bool smoothing = s->smoothCount == 1 || s->smoothCount == 2;
  // While the lock is still being smoothed the free pose starts from the smoothed position, so
  // losing the road in that phase causes no jump to the matched point.
  free_pose->x = free_pose->baseX = smoothing ? smooth.x : s->match_x;
  free_pose->y = free_pose->baseY = smoothing ? smooth.y : s->match_y;
  free_pose->heading = dr.heading;
  free_pose->bearing = dr.bearing;
  free_pose->moveX = free_pose->moveY = 0;
  return -1;
}

int tmq_loc_getLockRoadSmooth(TmqLocState* s, int32_t* x, int32_t* y, int32_t* heading) {
  if (s->pos_mode == 1 || !dead_reckoning(s)) return -1;
  if (s->sensor_bit5 && (s->kf.flags & kKfGpsUpdates)) return -1;
  if (s->speed_mph <= 0) return -1;
  TmqLocPose* smooth = tmq_loc_StepPose(s, kPoseSmooth);
  // Without a road the smoothing is reset, and the smoothed pose follows the free one so that the
  // next lock starts from where the track really was.
  if (s->match_cell < 0 || s->match_link < 0) {
    s->smoothCell = -1;
    s->smoothLink = s->smoothDir = -1;
    s->smoothCount = 0;
    *smooth = *tmq_loc_StepPose(s, kPoseFree);
    return -1;
  }
  auto note_road = [s] {
    s->smoothCell = s->match_cell;
    s->smoothLink = s->match_link;
    s->smoothDir = s->match_dir;
  };
  if (s->smoothCell > 0) {
    // The smoothing of this lock has ended; it starts again once the road was lost.
    note_road();
    s->smoothCount = 0;
    return -1;
  }
  if (s->smoothCount == 0) {
    const double d =
        tmq_geo_MapDistance(static_cast<int32_t>(smooth->x), static_cast<int32_t>(smooth->y), s->cur_x, s->cur_y);
    const double to_point = tmq_loc_VectorAngleD(s->cur_x - smooth->x, s->cur_y - smooth->y) * kLocDegPerRad;
    const double ahead = std::cos(tmq_loc_AngleDiffD(to_point, smooth->heading) * kLocRadPerDeg) * d;
    // Tested on the first fix of a lock. A gap of 50 metres or more, or a current point 5 metres
    // or more behind the pose, is not smoothed: easing would take too long or drag the pose
    // backwards. The count of 3 makes the next call note the road, and noting it ends this lock's
    // smoothing.
    if (static_cast<int32_t>(d) > kSmoothFarMetres || static_cast<int32_t>(ahead) < kSmoothBehindMetres) {
      s->smoothCount = kEaseFixes;
      return -1;
    }
  }
  if (s->smoothCount >= kEaseFixes) {
    note_road();
    return -1;
  }
  s->gainPosMax = 0.5;
  s->gainAngleBase = 1.0;
  // With base 0.3 and cap 0.5 each fix closes between 30 and 50 percent of the position gap, so 20
  // metres shrink by 6 to 10.
  s->gainPosBase = 0.3;
  tmq_loc_PullPose(s, smooth, s->heading, s->heading, s->match_x, s->match_y, nullptr);
  s->smoothCount += 1;
  tmq_loc_LogNull("Time=%d,[tmq_loc_getLockRoadSmooth]=%d", s->fix_time / 1000, s->smoothCount);
  // The pose has moved and the fix is counted even when no output is given.
  if (s->match_seg_value != 3) return -1;
  *x = static_cast<int32_t>(smooth->x);
  *y = static_cast<int32_t>(smooth->y);
  *heading = static_cast<int32_t>(smooth->heading);
  return 0;
}
