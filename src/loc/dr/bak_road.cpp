// Backed-up current road adjustment.
#include "loc/dr/bak_road.h"

#include <cmath>

#include "loc/dr/calibration_types.h"
#include "loc/dr/pose_pull.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_commit.h"
#include "loc/engine/match_seam.h"

namespace {

// Steers the backup pose along a followed road and decides when that guess replaces the match.
// Each call scores the followed roads at the backup pose; a best road pulls the pose and may count
// toward take_over, while without one the matched road pulls it or the loss is counted. Counters
// in TmqLocState carry the decision from fix to fix, and no pose moves until both sensors are
// calibrated.
constexpr int32_t kLostFixes = 5;
constexpr int32_t kFirmPullFixes = 10;
constexpr int32_t kOnRoadMph = 20000;

bool road_matched(const TmqLocState* s) { return s->match_cell > 0 && s->match_link > 0; }

// Makes the backup's road the match. Pose, match kinds, position and saved lock change together,
// and the counter restarts so that another take-over needs a new run.
void take_over(TmqLocState* s, const TmqLocRoadScore& best) {
  s->bakTakeOverCount = 0;
  *tmq_loc_StepPose(s, kPoseDr) = *tmq_loc_StepPose(s, kPoseBak);
  s->match_kind = s->prev_match_kind = kMatchKindOffRoute;
  s->match_segment = best.segment;
  s->match_link = best.link;
  s->match_dir = best.direction;
  s->cur_x = s->match_x = s->latest_raw_x = best.point.x;
  s->cur_y = s->match_y = s->latest_raw_y = best.point.y;
  s->match_cell = best.cell;
  s->heading = static_cast<int32_t>(best.heading);
  tmq_loc_SeamSaveLockedPos(s, &best, s->heading);
  tmq_loc_LogNull("Time=%d,[DRBakCurrRoadAdjust]=2", s->fix_time / 1000);
}

}  // namespace

void DRBakCurrRoadAdjust(TmqLocState* s) {
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
  if (s->odo_ok != 1 || s->gyro_ok != 1 || s->gap_hold != 0) return;
  if (tmq_loc_SeamFollowedCount(s) <= 0) return;
  const int time = s->fix_time / 1000;
  TmqLocPose* bak = tmq_loc_StepPose(s, kPoseBak);
  TmqLocPose* dr = tmq_loc_StepPose(s, kPoseDr);
  // bakRoadUse still holds the earlier result here, a road count plus one, so it has to be read
  // before the scoring below overwrites it.
  if (s->bakRoadUse > 1 && s->match_cell == s->bakRoadCell && s->match_link == s->bakRoadLink) *dr = *bak;
  s->gainAngleBase = 0.4;
  s->gainPosBase = 0.04;
  s->gainPosMax = 0.5;
  const TmqMapPoint at{static_cast<int32_t>(bak->x), static_cast<int32_t>(bak->y)};
  int32_t count = 0;
  TmqLocRoadScore best{};
  const bool have_best = tmq_loc_SeamScoreFollowed(s, at, static_cast<int32_t>(bak->heading), &count, &best) == 0;
  s->bakRoadUse = static_cast<int16_t>(count + 1);
  if (have_best) {
    tmq_loc_ScheduleGains(s);
    tmq_loc_PullPoseWindow(s, bak, best.bearing, best.heading, best.point.x, best.point.y, nullptr);
    s->bakRoadCell = best.cell;
    s->bakRoadLink = best.link;
    s->bakLostCount = 0;
    s->bakMatchedCount = 0;
    tmq_loc_LogNull("Time=%d,[DRBakCurrRoadAdjust],CellID=%d,LinkID=%d", time, best.cell, best.link);
    const bool matched_followed = road_matched(s) && tmq_loc_SeamRoadFollowed(s, s->match_cell, s->match_link) == 1;
    if (tmq_loc_SeamCandidateChosen(s) == 0 && !matched_followed) {
      s->bakTakeOverCount += 1;
      // With a required count of 3 the fourth counted fix takes over. A fix that does not qualify
      // leaves the counter alone; the paths without a best road clear it.
      if (s->bakTakeOverCount > s->required_match_count) take_over(s, best);
    }
    return;
  }
  if (!road_matched(s)) {
    s->bakLostCount += 1;
    // Four lost fixes keep the backup pose; the fifth gives it up for the dead-reckoned one.
    if (s->bakLostCount < kLostFixes) {
      s->bakTakeOverCount = 0;
      s->bakMatchedCount -= 1;
    } else {
      *bak = *dr;
      s->bakRoadUse = 0;
      s->bakLostCount = 0;
      s->bakTakeOverCount = 0;
      s->bakMatchedCount = -1;
    }
    return;
  }
  if (s->speed_mph >= kOnRoadMph) s->bakMatchedCount += 1;
  s->bakLostCount = 0;
  s->bakTakeOverCount = 0;
  s->gainAngleBase = 0.5;
  s->gainPosBase = 0.1;
  tmq_loc_ScheduleGains(s);
  double b = -1.0, a = -1.0;
  // A bearing of -1 marks an unknown road direction: nothing is pulled, but the count stays, so
  // the firm pull can come on a later fix.
  if (tmq_loc_SeamRoadLocalDirection(s, &b, &a) != 0) b = -1.0;
  if (b != -1.0) tmq_loc_PullPose(s, bak, b, a, s->latest_raw_x, s->latest_raw_y, nullptr);
  s->bakRoadCell = s->match_cell;
  s->bakRoadLink = s->match_link;
  s->bakRoadUse = 1;
  // Counting from 0, the eleventh fix at 20 km/h or more gets here; slower fixes neither count nor
  // reset.
  if (s->bakMatchedCount > kFirmPullFixes && b != -1.0) {
    s->gainAngleBase = 1.0;
    s->gainPosBase = 0.1;
    s->gainPosMax = 1.0;
    tmq_loc_ScheduleGains(s);
    tmq_loc_PullPoseWindow(s, dr, b, a, s->latest_raw_x, s->latest_raw_y, nullptr);
    s->bakMatchedCount = 0;
    tmq_loc_LogNull("Time=%d,[DRBakCurrRoadAdjust]==1-1", time);
  } else {
    tmq_loc_LogNull("Time=%d,[DRBakCurrRoadAdjust]==1", time);
  }
  tmq_loc_SeamFollowOnly(s, s->match_cell, s->match_link);
}
