// Automatic day and night by the sun.
#include "hmi/map_view/day_night.h"

#include <algorithm>
#include <cmath>

#include "hmi/map_view/map_view_services.h"
#include "hmi/settings/settings_fields.h"
#include "util/geo_types.h"

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t kChinaMeridianX = 432000000;  // 120 degrees east
// One hour is 15 degrees of longitude, which at 3600000 units per degree is 54000000 units; this
// is its reciprocal.
constexpr double kHoursPerMapUnit = 1.8518518518518518e-08;
constexpr double kDegreesToRadians = 0.017453292519944444;
constexpr double kHoursPerRadian = 7.639437268410473;  // 24 / pi
constexpr int kUtcOffsetHours = 8;

bool Leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int MonthLength(int year, int month) {
  if (month < 1 || month > 12) return 31;
  return month == 2 && Leap(year) ? 29 : kMonthDays[month - 1];
}

// Cuts fractional hours down to whole units without rounding: 6.3125 becomes 6:18:45. It expects a
// value from 0 up to below 24, so callers wrap to the neighbouring day first. Milliseconds and
// weekday keep what the caller copied in.
void SetClock(plat::SystemTime* t, double hours) {
  t->hour = static_cast<uint16_t>(static_cast<int>(hours));
  t->minute = static_cast<uint16_t>(static_cast<int64_t>(hours * 60) % 60);
  t->second = static_cast<uint16_t>(static_cast<int64_t>(hours * 3600) % 60);
}

bool AllZero(const plat::SystemTime& t) {
  return t.year == 0 && t.month == 0 && t.day == 0 && t.hour == 0 && t.minute == 0 && t.second == 0 &&
         t.milliseconds == 0 && t.day_of_week == 0;
}

void CheckTimer() { tmq_hmi_CheckDayNight(); }

}  // namespace

int tmq_hmi_DayOfYear(const plat::SystemTime* date) {
  int doy = date->day;
  for (int m = 1; m < date->month && m <= 12; ++m) doy += MonthLength(date->year, m);
  return doy;
}

// Result in degrees, north positive: day 172 gives about +23.45, day 355 about -23.45.
double tmq_hmi_SunDeclination(int doy) { return -23.45 * std::cos(0.017214206321041096 * (doy + 10)); }

// The sum is in minutes and the last factor turns it into hours, the unit in which SunTimes
// subtracts it from 12.
double tmq_hmi_EquationOfTime(int doy) {
  const double b = 0.017261498096648353 * (doy - 81);
  return (9.87 * std::sin(2 * b) - 7.53 * std::cos(b) - 1.5 * std::sin(b)) * 0.016666666666666666;
}

// A null argument gives 0, which SunTimes reads as a sun that does not rise.
double tmq_hmi_DayLength(const int32_t* position, const plat::SystemTime* date) {
  if (!position || !date) return 0;
  // Integer division drops the fraction of a degree: y 144190896 counts as latitude 40.
  const int latitude = static_cast<int>(position[1] / static_cast<int32_t>(kTmqUnitsPerDegree));
  const double declination = tmq_hmi_SunDeclination(tmq_hmi_DayOfYear(date));
  const double arg = -1.0 * std::tan(declination * kDegreesToRadians) * std::tan(latitude * kDegreesToRadians);
  // Beyond the polar circles the sun stays up or down all day: the argument
  // leaves [-1, 1] (acos has no value there; 24 / pi x pi also falls short of 24).
  if (arg <= -1.0) return 24.0;
  if (arg >= 1.0) return 0.0;
  // At latitude 0 the argument is 0, acos gives pi / 2 and the day lasts 12 hours.
  return kHoursPerRadian * std::acos(arg);
}

void tmq_hmi_NextDay(plat::SystemTime* t) {
  if (++t->day > MonthLength(t->year, t->month)) {
    t->day = 1;
    if (++t->month > 12) {
      t->month = 1;
      ++t->year;
    }
  }
}

// The month is stepped back before its length is looked up, so 1 March 2024 becomes 29 February.
void tmq_hmi_PreviousDay(plat::SystemTime* t) {
  if (t->day <= 1) {
    if (t->month <= 1) {
      t->month = 12;
      --t->year;
    } else {
      --t->month;
    }
    t->day = static_cast<uint16_t>(MonthLength(t->year, t->month));
  } else {
    --t->day;
  }
}

int tmq_hmi_CompareTimes(const plat::SystemTime* a, const plat::SystemTime* b) {
  const uint16_t av[6] = {a->year, a->month, a->day, a->hour, a->minute, a->second};
  const uint16_t bv[6] = {b->year, b->month, b->day, b->hour, b->minute, b->second};
  for (int i = 0; i < 6; ++i) {
    if (av[i] > bv[i]) return 1;
    if (av[i] < bv[i]) return 2;
  }
  return 0;
}

// Takes a UTC date but writes both results as UTC+8 clock times. When the sun does not rise or
// set, it returns before writing to either output.
int tmq_hmi_SunTimes(const int32_t* position, const plat::SystemTime* utc, plat::SystemTime* sunrise,
                     plat::SystemTime* sunset) {
  const double d = tmq_hmi_DayLength(position, utc);
  if (d >= 24) return kHmiSunNeverSets;
  if (d <= 0) return kHmiSunNeverRises;
  // Hours by which the sun runs behind the 120 degree meridian: x 419247694 lies 12752306 units
  // west of it, about 0.24 hours or 14 minutes later.
  const double longitude = (kChinaMeridianX - static_cast<double>(position[0])) * kHoursPerMapUnit;
  const double noon = 12 - tmq_hmi_EquationOfTime(tmq_hmi_DayOfYear(utc));
  double s = d * 0.5 + noon + longitude;
  *sunset = *utc;
  // A time past midnight belongs to the neighbouring date: 24.5 becomes 0:30 on the next day.
  // Sunrise is handled the same way backwards below.
  if (s >= 24) {
    tmq_hmi_NextDay(sunset);
    s -= 24;
  }
  double r = noon + longitude - d * 0.5;
  *sunrise = *utc;
  if (r <= 0) {
    tmq_hmi_PreviousDay(sunrise);
    r += 24;
  }
  SetClock(sunset, s);
  SetClock(sunrise, r);
  // The dates so far are the UTC date. From 16:00 UTC on, the UTC+8 date is already one day ahead,
  // so both results move along; otherwise CompareTimes would set the local time against
  // yesterday's sun.
  if (utc->hour + kUtcOffsetHours >= 24) {
    tmq_hmi_NextDay(sunrise);
    tmq_hmi_NextDay(sunset);
  }
  return kHmiSunOk;
}

int tmq_hmi_CheckDayNight() {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  plat::SystemTime local{};
  if (s.rawInput) {
    if (const int r = s.rawInput(nullptr, nullptr, &local, nullptr); r != 0) return r;
  }
  // No clock reading yet, or no input service at all: the current colours stay as they are.
  if (AllZero(local)) return 0;
  int32_t position[2] = {0, 0};
  if (s.centre) s.centre(0, position);
  plat::SystemTime utc = local;
  // Local 05:00 becomes 21:00 of the day before.
  if (utc.hour < kUtcOffsetHours) {
    utc.hour = static_cast<uint16_t>(utc.hour + 24 - kUtcOffsetHours);
    tmq_hmi_PreviousDay(&utc);
  } else {
    utc.hour = static_cast<uint16_t>(utc.hour - kUtcOffsetHours);
  }
  plat::SystemTime sunrise{}, sunset{};
  const int r = tmq_hmi_SunTimes(position, &utc, &sunrise, &sunset);
  // Both comparisons are strict, so the exact second of sunrise or sunset still counts as night,
  // as does a sun that never rises.
  const bool day = r == kHmiSunNeverSets || (r == kHmiSunOk && tmq_hmi_CompareTimes(&local, &sunrise) == 1 &&
                                             tmq_hmi_CompareTimes(&local, &sunset) == 2);
  uint8_t* settings = tmq_hmi_MapSettings();
  // Without settings there is nothing to compare with, so each check counts as a change and
  // redraws. The setting stores 1 for day and 0 for night, while setDayNightMode takes 1 and 2.
  const bool changed = settings == nullptr || settings[hmi_settings::kDayChoice] != (day ? 1 : 0);
  if (settings) settings[hmi_settings::kDayChoice] = day ? 1 : 0;
  if (s.setDayNightMode) s.setDayNightMode(day ? 1 : 2);
  // The tiles drawn so far carry the other colours.
  if (changed && s.redrawMapAll) s.redrawMapAll();
  if (s.saveSettings) s.saveSettings();
  return 0;
}

void tmq_hmi_StartDayNightTimer() {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  // Dropping the old timer first lets this be called again while one is running. The direct check
  // then sets the colours at once instead of after the first period.
  if (s.killTimer) s.killTimer(kHmiDayNightTimer);
  tmq_hmi_CheckDayNight();
  if (s.setTimer) s.setTimer(kHmiDayNightTimer, kHmiDayNightPeriodMs, CheckTimer);
  tmq_hmi_MapViewState().dayNightTimerStarted = 1;
}

void tmq_hmi_StopDayNightTimer() {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  if (s.killTimer) s.killTimer(kHmiDayNightTimer);
  tmq_hmi_MapViewState().dayNightTimerStarted = 0;
}
