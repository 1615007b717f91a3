// Dead-reckoning steps of the run modes with sensors: the gyro turn of a fix is
// integrated into the dead-reckoning heading, and the position is either advanced
// along that heading from the reference point or taken from the fix. Each step
// records the reference point that the next fix advances from.
#pragma once

#include <cstdint>

#include "loc/gps_records.h"

struct TmqLocState;

void tmq_loc_SetReference(TmqLocState* s, int32_t x, int32_t y, int32_t time, int32_t pulses, int32_t gyro);
// Moves a point by a distance in metres along a ground heading (degrees,
// counter-clockwise from east), each axis scaled by its own map units per metre.
void tmq_loc_AdvanceMetres(const TmqLocState* s, double x, double y, double heading, double metres, double* out_x,
                           double* out_y);
// Mode 2: gyro heading over GPS positions; 1.
int tmq_loc_DeadReckonGyro(TmqLocState* s, TmqGpsFix* fix);
// Mode 3: odometer speed on GPS positions; 0 when the fix has no pulses, else 1.
int tmq_loc_OdometerSpeedFix(TmqLocState* s, TmqGpsFix* fix);
// Mode 4: full dead reckoning; 1 when a dead-reckoning point was produced.
int tmq_loc_DeadReckonSensor(TmqLocState* s, TmqGpsFix* fix);
// Mode 5: the sensor position taken as it is; 1 when the fix was taken.
int tmq_loc_DeadReckonSensorFix(TmqLocState* s, TmqGpsFix* fix);
