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
