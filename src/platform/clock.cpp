// Tick counts, system and local time with a virtual offset, and the fake clock.
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sched.h>
#include <thread>

#include "plat_internal.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "platform/thread.h"

namespace plat {
namespace {

// Guarded by g_fake_mutex. ticks serves durations and time-outs, unix_ms the calendar; advancing
// moves both, while fake_clock_set_unix_ms moves the calendar alone.
struct FakeClock {
  bool installed = false;
  // When true, sleep_ms moves the clock itself and returns; when false, the sleeper waits until
  // another thread advances it.
  bool sleep_advances = true;
  uint64_t ticks = 0;     // 64-bit so deadlines never wrap
  int64_t unix_ms = 0;
};

std::mutex g_fake_mutex;
FakeClock g_fake;
// Copy of g_fake.installed that lets readers skip the mutex when no fake clock is in use. Those
// that see true check again under the mutex, as it may have been uninstalled in between.
std::atomic<bool> g_fake_installed{false};
std::atomic<int64_t> g_offset_ms{0};
std::atomic<bool> g_bias_fixed{false};
std::atomic<int32_t> g_bias_minutes{0};
std::once_flag g_bias_env_once;

int64_t real_unix_ms() {
  if (g_fake_installed.load()) {
    std::lock_guard<std::mutex> lock(g_fake_mutex);
    if (g_fake.installed) return g_fake.unix_ms;
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day falls at the end. 1970-01-01 is handled as year
  // 1969, day 306, and comes out as 0.
  y -= m <= 2;
  // An era is 400 years or 146097 days. The adjustment for negative years makes the division round
  // down, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. For day 0, doe is 135080 and yoe 369; with era
  // 4 that is 1969, and the January correction makes it 1970.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool leap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

void read_bias_env() {
  std::call_once(g_bias_env_once, [] {
    std::string v = config_value("tz_bias_min");
    if (!v.empty() && !g_bias_fixed.load()) {
      char* end = nullptr;
      long minutes = std::strtol(v.c_str(), &end, 10);
      // The whole text must be a number within a day either way; "60x" or 2000 is ignored and the
      // system's zone stays in use.
      if (end != v.c_str() && *end == '\0' && minutes >= -24 * 60 && minutes <= 24 * 60) {
        g_bias_minutes = static_cast<int32_t>(minutes);
        g_bias_fixed = true;
      }
    }
  });
}

}  // namespace

uint64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

bool fake_clock_now(uint64_t* ms) {
  if (!g_fake_installed.load()) return false;
  std::lock_guard<std::mutex> lock(g_fake_mutex);
  if (!g_fake.installed) return false;
  *ms = g_fake.ticks;
  return true;
}

// Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days; intervals should be taken
// by unsigned subtraction.
uint32_t tick_count() {
  uint64_t fake = 0;
  if (fake_clock_now(&fake)) return static_cast<uint32_t>(fake);
  return static_cast<uint32_t>(monotonic_ms());
}

uint32_t mm_time() { return tick_count(); }

bool system_time_to_unix_ms(const SystemTime* t, int64_t* unix_ms) {
  static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t == nullptr || unix_ms == nullptr) return false;
  if (t->year < 1601 || t->year > 30827 || t->month < 1 || t->month > 12 || t->day < 1 || t->hour > 23 ||
      t->minute > 59 || t->second > 59 || t->milliseconds > 999)
    return false;
  // Needs the month already checked, since it indexes the table. February gets 29 days in 2000 but
  // 28 in 1900.
  unsigned dim = kDays[t->month - 1] + ((t->month == 2 && leap(t->year)) ? 1 : 0);
  if (t->day > dim) return false;
  int64_t days = days_from_civil(t->year, t->month, t->day);
  *unix_ms = ((days * 24 + t->hour) * 60 + t->minute) * 60000 + t->second * 1000 + t->milliseconds;
  return true;
}

void unix_ms_to_system_time(int64_t unix_ms, SystemTime* out) {
  if (out == nullptr) return;
  // Rounds down for times before 1970 so that rest is never negative: -1 gives day -1 and rest
  // 86399999, which is 23:59:59.999 on 1969-12-31.
  int64_t days = unix_ms >= 0 ? unix_ms / 86400000 : -((-unix_ms + 86399999) / 86400000);
  int64_t rest = unix_ms - days * 86400000;
  int64_t y = 0;
  unsigned m = 0, d = 0;
  civil_from_days(days, &y, &m, &d);
  out->year = static_cast<uint16_t>(y);
  out->month = static_cast<uint16_t>(m);
  out->day = static_cast<uint16_t>(d);
  // Adding 7 keeps the remainder positive for earlier days: day -1 gives (-1 + 7 + 4) % 7 = 3, a
  // Wednesday.
  out->day_of_week = static_cast<uint16_t>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  out->hour = static_cast<uint16_t>(rest / 3600000);
  out->minute = static_cast<uint16_t>(rest / 60000 % 60);
  out->second = static_cast<uint16_t>(rest / 1000 % 60);
  out->milliseconds = static_cast<uint16_t>(rest % 1000);
}

int64_t now_unix_ms() { return real_unix_ms() + g_offset_ms.load(); }

// Minutes to add to UTC for local time: a zone one hour ahead has tm_gmtoff 3600 and gives 60. The
// zone is looked up for the virtual time, so its daylight-saving state follows a changed clock.
int32_t time_zone_bias_minutes() {
  read_bias_env();
  if (g_bias_fixed.load()) return g_bias_minutes.load();
  time_t now = static_cast<time_t>(now_unix_ms() / 1000);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return static_cast<int32_t>(local.tm_gmtoff / 60);
}

void set_time_zone_bias_minutes(int32_t minutes) {
  read_bias_env();
  g_bias_minutes = minutes;
  g_bias_fixed = true;
}

void clear_time_zone_bias() {
  // Uses up the one-time read of the setting first; otherwise the next query would load it and fix
  // the bias again.
  read_bias_env();
  g_bias_fixed = false;
}

void get_system_time(SystemTime* out) { unix_ms_to_system_time(now_unix_ms(), out); }

void get_local_time(SystemTime* out) {
  unix_ms_to_system_time(now_unix_ms() + static_cast<int64_t>(time_zone_bias_minutes()) * 60000, out);
}

bool set_system_time(const SystemTime* t) {
  int64_t wanted = 0;
  if (!system_time_to_unix_ms(t, &wanted)) {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  // The host's clock isn't touched. With a real time of 1000 and 5000 wanted, the offset is 4000,
  // and 500 ms later now_unix_ms gives 5500.
  g_offset_ms = wanted - real_unix_ms();
  return true;
}

bool set_local_time(const SystemTime* t) {
  int64_t wanted = 0;
  if (!system_time_to_unix_ms(t, &wanted)) {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  // Undoes what get_local_time adds: with a bias of 120, a local 12:00 is stored as 10:00 UTC.
  g_offset_ms = wanted - static_cast<int64_t>(time_zone_bias_minutes()) * 60000 - real_unix_ms();
  return true;
}

int64_t time_offset_ms() { return g_offset_ms.load(); }
void reset_time_offset() { g_offset_ms = 0; }

void install_fake_clock(uint32_t start_ticks, int64_t start_unix_ms, bool sleep_advances) {
  {
    std::lock_guard<std::mutex> lock(g_fake_mutex);
    g_fake.installed = true;
    g_fake.sleep_advances = sleep_advances;
    g_fake.ticks = start_ticks;
    g_fake.unix_ms = start_unix_ms;
    g_fake_installed = true;
  }
  // Waiters are woken after the mutex is released, so they can read the new time at once and work
  // out their time-outs again.
  notify_waiters();
}

void uninstall_fake_clock() {
  {
    std::lock_guard<std::mutex> lock(g_fake_mutex);
    g_fake.installed = false;
    g_fake_installed = false;
  }
  notify_waiters();
}

bool fake_clock_installed() { return g_fake_installed.load(); }

void fake_clock_advance(uint32_t milliseconds) {
  {
    std::lock_guard<std::mutex> lock(g_fake_mutex);
    if (!g_fake.installed) return;
    g_fake.ticks += milliseconds;
    g_fake.unix_ms += milliseconds;
  }
  notify_waiters();
}

// Leaves ticks alone, so a sleep in progress becomes neither shorter nor longer.
void fake_clock_set_unix_ms(int64_t unix_ms) {
  std::lock_guard<std::mutex> lock(g_fake_mutex);
  if (g_fake.installed) g_fake.unix_ms = unix_ms;
}

void sleep_ms(uint32_t milliseconds) {
  int mode = 0;  // 0 real, 1 advance the fake clock, 2 wait for the fake clock
  {
    // The mode is copied out and the lock dropped before acting, because fake_clock_advance takes
    // the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(g_fake_mutex);
    if (g_fake.installed) mode = g_fake.sleep_advances ? 1 : 2;
  }
  if (mode == 1) {
    fake_clock_advance(milliseconds);
    std::this_thread::yield();
    return;
  }
  if (mode == 2) {
    sleep_on_fake_clock(milliseconds);
    return;
  }
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal can interrupt nanosleep; the remaining time is written back into ts, so the loop
  // sleeps just the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

// A sleep has no object to be woken through, so it polls the fake clock in short
// real intervals until others have advanced it far enough.
void sleep_on_fake_clock(uint32_t ms) {
  uint64_t start = 0;
  if (!fake_clock_now(&start)) return;
  for (;;) {
    uint64_t now = 0;
    // Uninstalling the fake clock also ends the sleep, so the thread isn't left waiting for a
    // clock that no longer moves.
    if (!fake_clock_now(&now) || now >= start + ms) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace plat
