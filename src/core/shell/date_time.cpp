// HMI callbacks, date and time services: calendar arithmetic of the date
// services, the GPS time setting and small callbacks of the HMI.
#include <cstring>

#include "core/shell/shell.h"
#include "core/startup/host_app.h"
#include "core/startup/startup.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/script.h"
#include "util/byte_io.h"

namespace {

// Word positions in the eight-word time records handled below. The day of week sits between month
// and day, so the day is word 3, not 2; the order matches the fields of plat::SystemTime as
// tmq_hmi_SetSystemTimeFromGps lists them.
enum { kYear = 0, kMonth = 1, kDayOfWeek = 2, kDay = 3, kHour = 4, kMinute = 5, kSecond = 6, kMs = 7 };

// Month lengths of the step back of the GPS time (February 29 in years
// divisible by 4).
int SimpleMonthDays(int year, int month) {
  // Indexed by month minus one; February has its common-year length because leap years have
  // already returned.
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0) return 29;
  // The range test comes before the lookup, so a month outside 1 to 12 gives 28 instead of reading
  // past the table.
  return month >= 1 && month <= 12 ? kDays[month - 1] : 28;
}

}  // namespace

// Gregorian month length. An invalid month gives 28, which is positive, so the loops of
// tmq_hmi_AddDays move on with every pass.
int tmq_hmi_DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 28;
  // 2024 and 2000 give 29 days; 1900 is divisible by 100 but not by 400 and gives 28.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// Works on one running month count, year * 12 + month, and leaves any day to the caller. November
// 2023 plus 3 gives 24290: 24289 / 12 is 2024 and 24290 % 12 is 2, so February 2024.
void tmq_hmi_AddMonthsToYearMonth(int* year, int* month, int months) {
  if (!year || !month) return;
  // Months run from 1, so December is a multiple of 12. That is why the year uses total - 1 and a
  // remainder of 0 stands for 12.
  const int total = months + *month + *year * 12;
  *year = (total - 1) / 12;
  *month = total % 12 == 0 ? 12 : total % 12;
}

// Moves a date in place by a positive or negative number of days, one month per loop pass. The
// first loop handles an overshoot, the second a day of zero or less.
void tmq_hmi_AddDays(int* year, int* month, int* day, int days) {
  if (!year || !month || !day) return;
  *day += days;
  // The length of the current month is taken off before the month advances. 28 February 2024 plus
  // 2 is day 30, over 29, and becomes 1 March.
  while (*day > tmq_hmi_DaysInMonth(*year, *month)) {
    *day -= tmq_hmi_DaysInMonth(*year, *month);
    if (++*month > 12) {
      *month = 1;
      ++*year;
    }
  }
  // Going back, the month moves first and then its own length is added: 1 March 2024 minus 1 is
  // day 0, which becomes 29 February.
  while (*day <= 0) {
    if (--*month < 1) {
      *month = 12;
      --*year;
    }
    *day += tmq_hmi_DaysInMonth(*year, *month);
  }
}

// Keeps the hour within 0 to 23 and passes whole days on to tmq_hmi_AddDays, which checks the date
// pointers itself.
void tmq_hmi_AddHours(int* year, int* month, int* day, int* hour, int hours) {
  if (!hour) return;
  const int total = *hour + hours;
  int days = total / 24;
  int rest = total % 24;
  // Division truncates towards zero, so a negative total needs correcting: hour 3 minus 5 is -2,
  // with 0 days and rest -2, and becomes hour 22 of the day before.
  if (rest < 0) {
    rest += 24;
    --days;
  }
  *hour = rest;
  if (days) tmq_hmi_AddDays(year, month, day, days);
}

// One day back in place, without pointer checks: the caller must pass three valid pointers. The
// new day is looked up after month and year have moved, since it depends on both.
void tmq_hmi_PreviousDay(int* year, int* month, int* day) {
  if (--*day >= 1) return;
  if (--*month < 1) {
    *month = 12;
    --*year;
  }
  *day = SimpleMonthDays(*year, *month);
}

// Moves the date one day on when the hour is 0 to 7, and leaves later hours alone. Hour and day of
// week stay as they are: 31 December 2023, 03:00 becomes 1 January 2024, 03:00. The result is 0
// whether or not the record changed.
int tmq_hmi_AdjustTimeRecord(uint16_t* r) {
  if (!r || r[kHour] > 7) return 0;
  const int year = r[kYear], month = r[kMonth], day = r[kDay];
  bool roll = false;
  switch (month) {
    // roll means that the day is at or past the end of its month, so the next day is the 1st.
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: roll = day >= 31; break;
    case 4: case 6: case 9: case 11: roll = day >= 30; break;
    case 2: roll = day >= 29 || (day >= 28 && (year % 4 != 0 || year % 100 == 0)); break;
    default: break;
  }
  if (!roll) {
    r[kDay] = static_cast<uint16_t>(day + 1);
  } else {
    r[kDay] = 1;
    if (month >= 12) {
      r[kMonth] = 1;
      r[kYear] = static_cast<uint16_t>(year + 1);
    } else {
      r[kMonth] = static_cast<uint16_t>(month + 1);
    }
  }
  return 0;
}

// Builds the time to set in out. A result of 0 means that the clock is to be set, 1 that it is
// not; out is filled in both cases once the pointers have passed the check.
int tmq_hmi_GpsTimeToSet(uint8_t mode, const uint16_t* gps, const uint16_t* now, uint16_t* out) {
  if (!gps || !now || !out) return 1;
  // The copy of the current time supplies the day of week and the milliseconds, which the loop
  // below does not take from the GPS record.
  std::memcpy(out, now, 8 * sizeof(uint16_t));
  for (int f : {kYear, kMonth, kDay, kHour, kMinute, kSecond}) out[f] = gps[f];
  int year = out[kYear], month = out[kMonth], day = out[kDay], hour = out[kHour];
  // Mode 1 goes eight hours back. 03:00 on 1 March 2024 becomes 19:00 on 29 February.
  if (mode == 1) {
    if (hour < 8) {
      hour += 16;
      tmq_hmi_PreviousDay(&year, &month, &day);
    } else {
      hour -= 8;
    }
  }
  // From mode 10 on, the tens give hours to add: 35 adds 3. Modes 1 and 2 divide to 0, so the two
  // shifts do not combine.
  if (mode / 10 != 0) tmq_hmi_AddHours(&year, &month, &day, &hour, mode / 10);
  out[kYear] = static_cast<uint16_t>(year);
  out[kMonth] = static_cast<uint16_t>(month);
  out[kDay] = static_cast<uint16_t>(day);
  out[kHour] = static_cast<uint16_t>(hour);
  return mode == 1 || mode == 2 ? 0 : 1;
}

int tmq_hmi_SetSystemTimeFromGps(const uint16_t* time) {
  const uint8_t mode = tmq_hmi_CfgU8(hmi_cfg::kGpsTimeMode);
  plat::SystemTime now{};
  plat::get_system_time(&now);
  uint16_t current[8] = {now.year, now.month, now.day_of_week, now.day, now.hour, now.minute, now.second,
                         now.milliseconds};
  uint16_t set[8];
  const int none = tmq_hmi_GpsTimeToSet(mode, time, current, set);
  using TimeHook = int (*)(uint16_t* time);
  // The hook comes before the test of none, so it is also called in modes that set no clock. A
  // result of 0 ends the matter; otherwise any change it made to the array carries into the
  // setting below.
  if (auto hook = reinterpret_cast<TimeHook>(tmq_hmi_Hook(0)); hook && hook(set) == 0) return 0;
  if (none) return 0;
  plat::SystemTime t{set[0], set[1], set[2], set[3], set[4], set[5], set[6], set[7]};
  // Mode 1 has been shifted back and is set as system time; mode 2, unshifted, is set as local
  // time.
  const bool ok = mode == 1 ? plat::set_system_time(&t) : plat::set_local_time(&t);
  return ok ? 0 : -1;
}

int tmq_hmi_GetDefaultValueBuiltIn(int kind, int index) {
  static const int16_t kTable[4] = {70, 68, 66, 64};
  // Kind 2 has four entries, so (2, 1) gives 68; any other kind or index gives 0.
  return kind == 2 && index >= 0 && index < 4 ? kTable[index] : 0;
}

int tmq_hmi_GetDefaultValue(int kind, int index) {
  using ValueHook = int (*)(int, int);
  if (auto hook = reinterpret_cast<ValueHook>(tmq_hmi_Hook(65))) {
    const int v = hook(kind, index);
    // -1 from the hook means that it has no answer, and the built-in table is used.
    if (v != -1) return v;
  }
  return tmq_hmi_GetDefaultValueBuiltIn(kind, index);
}

int tmq_hmi_FileExists(const char16_t* path) {
  if (!path || !path[0]) return 0;
  plat::FindData d;
  plat::FindState* s = plat::find_first(path, &d);
  if (!s) return 0;
  // A hit leaves a search open, which has to be closed before returning.
  plat::find_close(s);
  return 1;
}

namespace {

// A scripted run's journal hears each passed waypoint (event 0) and cancelled
// route (1) the HMI answers: the event, the flag word as route planning handed
// it and as the HMI gives it back (none on the second call without a word),
// and the HMI's answer. The guidance objects reported as event 2 are not
// written: they come with every object.
void JournalRouteEvent(int event, const uint32_t* flags, uint32_t before, int answer) {
  if (!plat::journal_active() || (event != 0 && event != 1)) return;
  std::string fields = "\"event\":" + std::to_string(event);
  if (flags)
    fields += ",\"flags_in\":" + std::to_string(before) + ",\"flags_out\":" + std::to_string(*flags);
  else
    fields += ",\"flags_in\":null,\"flags_out\":null";
  fields += ",\"answer\":" + std::to_string(answer);
  plat::journal_event("route_event", fields);
}

int AnswerRouteEvent(int event, uint32_t* flags) {
  // Without a flag word the event number is not looked at: route control is called if it is there,
  // and the answer is 1 either way.
  if (!flags) {
    // Route control (route planning's control table, slot 37).
    constexpr int kRpSlotRouteControl = 37;
    auto* rp = tmq_hc_Module<TmqHcRpApi>(TMQ_ID_HC_RP);
    if (rp && rp->slot[kRpSlotRouteControl]) reinterpret_cast<intptr_t (*)()>(rp->slot[kRpSlotRouteControl])();
    return 1;
  }
  if (event == 0) {
    // Bit 0 chooses the change: with it set, bit 1 is cleared (3 becomes 1); without it, bit 2 is
    // set (2 becomes 6).
    if (*flags & 1u) *flags &= ~2u; else *flags |= 4u;
    return 1;
  }
  if (event == 1) tmq_sys_BroadcastState(9);
  return 0;
}

}  // namespace

int tmq_hmi_OnRouteEvent(int event, uint32_t* flags) {
  // Event 2's record is a road-name entry, not a flag word.
  const uint32_t before = flags && (event == 0 || event == 1) ? *flags : 0;
  // The answer may change the flag word in place, so the value for the journal is taken before
  // this call.
  const int answer = AnswerRouteEvent(event, flags);
  JournalRouteEvent(event, flags, before, answer);
  return answer;
}

void tmq_hmi_ReplaceColour(uint16_t* pixels, int count) {
  const uint16_t from = tmq_hmi_CfgU16(hmi_cfg::kReplaceColour);
  const uint16_t to = tmq_hmi_CfgU16(hmi_cfg::kReplacementColour);
  // Equal colours would change nothing, so the pass over the pixels is skipped.
  if (!pixels || from == to) return;
  for (int i = 0; i < count; ++i)
    if (pixels[i] == from) pixels[i] = to;
}

int tmq_hmi_ApplyInputParams() {
  uint8_t* config = tmq_hmi_Config();
  TmqInputParams p{};
  // The current parameters are fetched first, so fields not assigned below go back unchanged.
  if (!config || !tmq_sys_GetInputParams(&p)) return 0;
  // The configured times, with their defaults written back.
  if (rd_i16(config + hmi_cfg::kLongPress) == 0) wr_i16(config + hmi_cfg::kLongPress, 350);
  if (rd_i16(config + hmi_cfg::kSecondDelay) == 0) wr_i16(config + hmi_cfg::kSecondDelay, 200);
  const uint8_t* s = tmq_hmi_Settings();
  // Dragging needs the configuration switch on and the map flag of the settings clear; missing
  // settings count as clear.
  const bool dragging = config[hmi_cfg::kMapDragging] && !(s && s[hmi_set::kMapFlag]);
  // 29 is binary 11101 and 15 is 01111: dragging sets bit 4 and drops bit 1.
  p.flags = dragging ? 29 : 15;
  p.maxStep = rd_i16(config + hmi_cfg::kInputStep);
  p.stopBits = rd_i16(config + hmi_cfg::kInputStop);
  p.pauseMs = 0;
  p.longPressMs = rd_i16(config + hmi_cfg::kLongPress);
  p.strokeWaitMs = rd_i16(config + hmi_cfg::kSecondDelay);
  tmq_sys_SetInputParams(&p);
  if (config[hmi_cfg::kInputPoll]) tmq_sys_SetPollFunction(&tmq_sys_PollInput);
  return 1;
}

int tmq_hmi_CheckBackgroundHook() {
  using Hook = int (*)();
  // A hook result of 0 is reported as 1 at once; any other result falls through to the base
  // services' check.
  if (auto hook = reinterpret_cast<Hook>(tmq_hmi_Hook(14)); hook && hook() == 0) return 1;
  return tmq_sys_CheckBackground() ? 1 : 0;
}
