// Positioning run modes: the handler of the fix's mode decides whether its GPS
// position is believable, sets the run-mode position and heading and feeds the GPS
// track. Also the shared GPS acceptance test and the GPS motion class.
#pragma once

#include <cstdint>

#include "loc/gps_records.h"

struct TmqLocState;

// Mode of the fix from flag bits 0 (GPS), 1 (gyro) and 2 (odometer): 0 none, 1 GPS,
// 2 GPS+gyro, 3 GPS+odometer, 4 all three, 5 gyro+odometer.
int32_t tmq_loc_GetPosMode(const TmqGpsFix* fix);
// 0 no new position for matching, 1 a new position.
int tmq_loc_RunMode(TmqLocState* s, const TmqGpsFix* fix);
// 0 no usable GPS, 1 accepted, 2 refused.
int tmq_loc_CheckGpsFix(TmqLocState* s, const TmqGpsFix* fix);
int tmq_loc_IsStandingJump(TmqLocState* s, const TmqGpsFix* fix);
int tmq_loc_AcceptGpsFix(TmqLocState* s, int32_t fix_time, const TmqGpsFix* fix);
// Knots x 3600 to metres per hour.
int32_t tmq_loc_GetSpeedMph(const TmqGpsFix* fix);
int tmq_loc_ConvertFixCourse(const TmqLocState* s, TmqGpsFix* fix);
