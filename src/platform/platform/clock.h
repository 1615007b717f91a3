// Time services: 32-bit tick counts, multimedia time, system (UTC) and local
// time, and a fake clock for tests.
//
// Setting the system or local time never touches the machine's clock: it moves a
// virtual offset kept by this process that every later time query adds.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace plat {

// Milliseconds since an arbitrary start, wrapping at 2^32 (about 49.7 days).
// Compare tick values by unsigned subtraction: (uint32_t)(now - then).
PLAT_API uint32_t tick_count();

// The multimedia timer's millisecond time; 32-bit wrapping like tick_count().
PLAT_API uint32_t mm_time();

// Broken-down time as the head unit's OS keeps it (all fields 16-bit).
struct SystemTime {
  uint16_t year;          // 1601 … 30827
  uint16_t month;         // 1 … 12
  uint16_t day_of_week;   // 0 = Sunday … 6
  uint16_t day;           // 1 … 31
  uint16_t hour;          // 0 … 23
  uint16_t minute;        // 0 … 59
  uint16_t second;        // 0 … 59
  uint16_t milliseconds;  // 0 … 999
};

// Current UTC time / local time (UTC plus the time-zone bias), each including the
// virtual offset.
PLAT_API void get_system_time(SystemTime* out);
PLAT_API void get_local_time(SystemTime* out);

// Moves the virtual offset so that the system (UTC) or local time now reads *t.
// day_of_week is ignored. False (kErrorInvalidParameter) for a field out of range
// (month 13, February 30, hour 24 …); nothing changes then.
PLAT_API bool set_system_time(const SystemTime* t);
PLAT_API bool set_local_time(const SystemTime* t);

// The virtual offset in milliseconds (0 until a time is set) and its reset.
PLAT_API int64_t time_offset_ms();
PLAT_API void reset_time_offset();

// Minutes to add to UTC to get local time. By default the host's zone at the
// current instant; set_time_zone_bias_minutes fixes it (tests, NAVI_TZ_BIAS_MIN).
PLAT_API int32_t time_zone_bias_minutes();
PLAT_API void set_time_zone_bias_minutes(int32_t minutes);
PLAT_API void clear_time_zone_bias();

// Conversions between SystemTime and milliseconds since 1970-01-01 00:00 (no
// zone applied). to_unix_ms returns false for a field out of range; from_unix_ms
// fills day_of_week.
PLAT_API bool system_time_to_unix_ms(const SystemTime* t, int64_t* unix_ms);
PLAT_API void unix_ms_to_system_time(int64_t unix_ms, SystemTime* out);

// Current UTC time in milliseconds since 1970, including the virtual offset.
PLAT_API int64_t now_unix_ms();

// Fake clock. While installed, tick_count(), mm_time(), the system/local time,
// wait time-outs and sleep_ms() follow it instead of the machine's clocks:
// - ticks start at start_ticks and the UTC time at start_unix_ms;
// - fake_clock_advance(ms) moves both forward and wakes waits whose time-out has
//   passed;
// - sleep_ms(ms) advances the clock by ms and returns at once when sleep_advances
//   is true; otherwise it blocks until others advance the clock far enough;
// - a wait with a finite time-out ends with kWaitTimeout only once the fake clock
//   has been advanced past its deadline (a time-out of 0 never blocks).
PLAT_API void install_fake_clock(uint32_t start_ticks, int64_t start_unix_ms, bool sleep_advances = true);
PLAT_API void uninstall_fake_clock();
PLAT_API bool fake_clock_installed();
PLAT_API void fake_clock_advance(uint32_t milliseconds);
PLAT_API void fake_clock_set_unix_ms(int64_t unix_ms);

}  // namespace plat
