// Date arithmetic of the update reminder and the backup prompt: packed dates
// (year in bits 0..15, month in 16..23, day in 24..31) and seconds since
// 1 January 2002.
#pragma once

#include <cstdint>

#include "core/port_api.h"

inline uint32_t tmq_hmi_MakePackedDate(uint32_t year, uint32_t month, uint32_t day) {
  return (year & 0xFFFFu) | ((month & 0xFFu) << 16) | ((day & 0xFFu) << 24);
}
inline int32_t tmq_hmi_PackedYear(uint32_t packed) { return static_cast<int16_t>(packed & 0xFFFFu); }
inline uint32_t tmq_hmi_PackedMonth(uint32_t packed) { return (packed >> 16) & 0xFFu; }
inline uint32_t tmq_hmi_PackedDay(uint32_t packed) { return packed >> 24; }

// YYYYMMDD into a packed date at out; answers it.
uint32_t tmq_hmi_PackDate(uint32_t* out, uint32_t yyyymmdd);
// Adds months, carrying into the year above 12.
uint32_t tmq_hmi_AddMonths(uint32_t packed, int32_t months);
// Seconds since 1 January 2002; -1 for an earlier year or a month outside 1..12.
int64_t tmq_hmi_DateToSeconds(const TmqSystemTime& time);
int64_t tmq_hmi_PackedDateToSeconds(uint32_t packed);

// The day counters of the update reminder and the backup prompt, which a
// newly seen date moves. Dates are packed; a year of -1 switches a reminder
// off, and the backup counter runs only for a backup year above 2001.
struct TmqReminderDays {
  uint32_t lastDate;      // the date last counted (0: none yet)
  uint32_t upgradeDate;   // from this date on the update reminder is due
  int8_t upgradeCounter;  // new dates counted on or after it
  uint8_t upgradeDue;
  uint32_t backupDate;
  uint8_t backupCounter;
  uint8_t backupDue;
};
inline constexpr int kReminderDueFrom = 5;  // counted days that make a reminder due
// Counts a date, as seen on the first fix of a run: only a date whose year
// lies within three years after the installed data's year counts. A new
// date on or after a reminder's date raises its counter, one before it
// resets the counter; from 5 on the reminder is due. A date earlier than the
// last one resets both counters. Answers bit 0 when anything changed, bit 1
// when the upgrade counter changed (the update information is then saved).
int tmq_hmi_CountReminderDay(TmqReminderDays* days, uint32_t date, int32_t dataYear);
