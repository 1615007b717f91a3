// Dead-reckoning adjustment dispatcher.
#include "loc/dr/dr_adjust.h"

#include "loc/dr/abnorm_lock.h"
#include "loc/dr/bak_road.h"
#include "loc/dr/gps_credit.h"
#include "loc/dr/lock_smoothing.h"
#include "loc/dr/pose_pull.h"
#include "loc/dr/turning_adjust.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/match_seam.h"

namespace {

// Runs the adjustments of one fix in a fixed order, choosing between the turning, GPS and
// backup-road steps by two filter flags, while the pull marks and fault flags in TmqLocState link
// these steps to each other and to the calibration.
bool dead_reckoning(const TmqLocState* s) { return (s->kf.flags & kKfPartner) != 0; }
bool gps_updates(const TmqLocState* s) { return (s->kf.flags & kKfGpsUpdates) != 0; }

}  // namespace

int tmq_loc_QuickRelock(TmqLocState* s) { return tmq_loc_SeamQuickRelock(s); }

void tmq_loc_DRAdjust(TmqLocState* s) {
  tmq_loc_UpdateGyroSysErr(s);
  s->gainsReduced = 0;
  s->pullWindowOpen = 0;
  s->pullSingleStep = 0;
  // Comes before AbnormLockRoad, which then judges the match as the re-lock left it.
  tmq_loc_QuickRelock(s);
  AbnormLockRoad(s);
  // The flags are read anew at each step: an adjustment may change them for the
  // later ones.
  if (dead_reckoning(s)) {
    tmq_loc_DRTurningAdjust(s);
  } else if (gps_updates(s)) {
    DRGPSAngleAdjust(s);
    s->early_sensor_flag = 0;
  }
  if (dead_reckoning(s) && gps_updates(s)) {
    tmq_loc_GpsDrAdjust(s);
  } else if (dead_reckoning(s)) {
    DRBakCurrRoadAdjust(s);
  }
  // These faults stop the odometer and gyro turn calibration, so clearing them lets both resume
  // under GPS.
  if (gps_updates(s)) {
    s->odo_fault = 0;
    s->gyro_fault = 0;
  }
  if (dead_reckoning(s)) tmq_loc_getUnLockRoadDR(s);
  if (s->pullWindowOpen == 1) s->steps.marks[kMarkPullFrom] = static_cast<int16_t>(s->steps.stepCount - 1);
}
