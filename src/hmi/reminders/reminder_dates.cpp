/*
 * Converts packed dates, shifts them by months and counts distinct days towards two reminders.
 * Callers pack a YYYYMMDD number, move it by months, and compare results as seconds. The day
 * counter compares dates through an order key instead and keeps its state in the caller's
 * structure, so the same structure must come back for each new date.
 */
#include "hmi/reminders/reminder_dates.h"

namespace {
constexpr int32_t kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kFirstYear = 2002;
}  // namespace

uint32_t tmq_hmi_PackDate(uint32_t* out, uint32_t value) {
  // 20240315 gives year 2024, month 202403 - 202400 = 3 and day 15.
  const uint32_t year = value / 10000;
  const uint32_t month = value / 100 - year * 100;
  const uint32_t packed = tmq_hmi_MakePackedDate(year, month, value % 100);
  if (out) *out = packed;
  return packed;
}

uint32_t tmq_hmi_AddMonths(uint32_t packed, int32_t months) {
  int64_t year = tmq_hmi_PackedYear(packed);
  int64_t month = static_cast<int64_t>(tmq_hmi_PackedMonth(packed)) + (months > 0 ? months : 0);
  if (month > 12) {
    // Month 6 plus 9 is 15: 14 / 12 carries one year and 14 % 12 + 1 gives 3. Taking 1 off first
    // keeps a sum of 24 at month 12 of the next year.
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
  }
  return tmq_hmi_MakePackedDate(static_cast<uint32_t>(year), static_cast<uint32_t>(month), tmq_hmi_PackedDay(packed));
}

int64_t tmq_hmi_DateToSeconds(const TmqSystemTime& t) {
  if (t.year < kFirstYear || t.month < 1 || t.month > 12) return -1;
  int64_t days = int64_t{t.year - kFirstYear} * 365 + (t.year - 2000) / 4 + kMonthStart[t.month - 1];
  // The division by 4 already counts this year's leap day, which January and February have not
  // reached.
  if (t.year % 4 == 0 && t.month <= 2) days -= 1;
  days += int64_t{t.day} - 1;
  return days * 86400 + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second;
}

int64_t tmq_hmi_PackedDateToSeconds(uint32_t packed) {
  const int32_t year = tmq_hmi_PackedYear(packed);
  if (year < kFirstYear) return -1;
  TmqSystemTime t{};
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint16_t>(tmq_hmi_PackedMonth(packed));
  t.day = static_cast<uint16_t>(tmq_hmi_PackedDay(packed));
  return tmq_hmi_DateToSeconds(t);
}

namespace {
// Dates compare as year, month and day.
uint64_t date_order(uint32_t packed) {
  // The day sits in the top bits of a packed date, so raw values do not sort; the offset keeps
  // negative years below 0.
  return (static_cast<uint64_t>(static_cast<uint32_t>(tmq_hmi_PackedYear(packed) + 0x8000)) << 16) |
         (tmq_hmi_PackedMonth(packed) << 8) | tmq_hmi_PackedDay(packed);
}
constexpr int32_t kReminderOff = -1;
constexpr int32_t kBackupCountsAbove = 2001;
constexpr int32_t kCountedYears = 3;
}  // namespace

int tmq_hmi_CountReminderDay(TmqReminderDays* d, uint32_t date, int32_t dataYear) {
  if (d == nullptr) return 0;
  const int32_t year = tmq_hmi_PackedYear(date);
  const uint32_t month = tmq_hmi_PackedMonth(date), day = tmq_hmi_PackedDay(date);
  if (dataYear <= 0 || year < dataYear || year > dataYear + kCountedYears || month < 1 || month > 12 || day < 1 ||
      day > 31)
    return 0;
  if (d->lastDate != 0 && date_order(date) == date_order(d->lastDate)) return 0;
  const int8_t upgradeBefore = d->upgradeCounter;
  // Stepping back clears the counters but not the due flags, and lastDate follows, so later days
  // count again.
  if (d->lastDate != 0 && date_order(date) < date_order(d->lastDate)) {
    d->upgradeCounter = 0;
    d->backupCounter = 0;
  } else {
    if (tmq_hmi_PackedYear(d->upgradeDate) != kReminderOff) {
      if (date_order(date) >= date_order(d->upgradeDate)) {
        // Stopping at 127 keeps the signed counter from turning negative.
        if (d->upgradeCounter < INT8_MAX) ++d->upgradeCounter;
        if (d->upgradeCounter >= kReminderDueFrom) d->upgradeDue = 1;
      } else {
        d->upgradeCounter = 0;
      }
    }
    if (tmq_hmi_PackedYear(d->backupDate) > kBackupCountsAbove) {
      if (date_order(date) >= date_order(d->backupDate)) {
        if (d->backupCounter < UINT8_MAX) ++d->backupCounter;
        if (d->backupCounter >= kReminderDueFrom) d->backupDue = 1;
      } else {
        d->backupCounter = 0;
      }
    }
  }
  d->lastDate = date;
  return 1 | (d->upgradeCounter != upgradeBefore ? 2 : 0);
}
