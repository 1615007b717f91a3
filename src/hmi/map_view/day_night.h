// Automatic day and night: with the day/night mode "automatic by time zone"
// the map shows day colours between sunrise and sunset at the vehicle's
// position on the date of the last GPS fix, night colours outside. Times are
// China standard time (UTC+8); the sun follows a closed-form model.
#pragma once

#include <cstdint>

#include "platform/clock.h"

inline constexpr int kHmiDayNightTimer = 22;
inline constexpr int kHmiDayNightPeriodMs = 30000;
inline constexpr int kHmiDayNightAutomatic = 3;  // the settings' day/night mode selector

enum : int {
  kHmiSunOk = 0,
  kHmiSunNeverSets = -2,
  kHmiSunNeverRises = -3,
};

void tmq_hmi_StartDayNightTimer();
// A day/night mode the driver fixed (day, night, headlights, own period) stops the timer.
void tmq_hmi_StopDayNightTimer();
int tmq_hmi_CheckDayNight();
// position: map x, y (1/3600000 degree).
int tmq_hmi_SunTimes(const int32_t* position, const plat::SystemTime* utc, plat::SystemTime* sunrise,
                     plat::SystemTime* sunset);
double tmq_hmi_DayLength(const int32_t* position, const plat::SystemTime* date);
double tmq_hmi_SunDeclination(int doy);
double tmq_hmi_EquationOfTime(int doy);
int tmq_hmi_DayOfYear(const plat::SystemTime* date);
void tmq_hmi_NextDay(plat::SystemTime* t);
void tmq_hmi_PreviousDay(plat::SystemTime* t);
// 1 when a is later than b, 2 when earlier, 0 when equal (to the second).
int tmq_hmi_CompareTimes(const plat::SystemTime* a, const plat::SystemTime* b);
