// Odometer and gyro calibration against GPS and the matched road: the distance per
// odometer pulse from straight stretches, the absolute heading of the dead-reckoning
// pose from the GPS track, and the gyro scale from turns whose angle the road and
// the GPS track agree on. The calibration tests and sensor conversions themselves
// are part of the positioning state (loc/engine/loc_state.h).
#pragma once

#include <cstdint>

#include "loc/gps_records.h"
#include "loc/track/step_history.h"

struct TmqLocState;
struct TmqLocPose;

// The reference fix of the state's current fix; -1 without a usable GPS fix.
int tmq_loc_StateRefFix(const TmqLocState* s, TmqLocRefFix* out);
// The dead-reckoning pose of the sensor-side snapshot, and its publication into the
// live fusion record and the step snapshot.
TmqLocPose* tmq_loc_CalPose(TmqLocState* s, int role);
void tmq_loc_PublishPoses(TmqLocState* s);
// Sets the odometer factors (or the gyro scale) in the state and in every copy.
void tmq_loc_SetOdometerFactors(TmqLocState* s, double units_per_pulse, double metres_per_pulse);
void tmq_loc_SetGyroScale(TmqLocState* s, double scale);

// Moves the scale estimate toward reference / measured; a measured turn of zero
// (a silent gyro) leaves it unchanged.
double tmq_loc_UpdateGyroScale(TmqLocState* s, double reference, double measured);
// Updates the odometer estimates from the straight window; map units per pulse.
double tmq_loc_CalibrateOdometer(TmqLocState* s);
double tmq_loc_WindowHeading(TmqLocState* s, const TmqGpsFix* fix);
void tmq_loc_CollectStraightWindow(TmqLocState* s, const TmqGpsFix* fix);
double Loc_Gyro_AbsDirectSigmaAdjust(TmqLocState* s);
int tmq_loc_AnchorHeadingOnStraight(TmqLocState* s, const TmqGpsFix* fix);
void tmq_loc_GyroTurnCalibrate(TmqLocState* s, const TmqGpsFix* fix);
