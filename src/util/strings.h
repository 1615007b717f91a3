// The engine's own string, number and time routines over GBK (8-bit) and
// UTF-16 (char16_t) zero-terminated strings.
#pragma once

#include <cstddef>
#include <cstdint>

// The operating system's local-time layout.
struct TmqDateTime {
  uint16_t year;
  uint16_t month;
  // The weekday stands between month and day, so a positional initializer has to supply it: {1, 2,
  // 3} puts 3 here and leaves day at 0.
  uint16_t day_of_week;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
// Eight 2-byte fields make 16 bytes without padding. Adding or widening a field stops the build,
// since the layout has to stay that of the operating system.
static_assert(sizeof(TmqDateTime) == 16);

// No capacity is passed, so dst needs room for the whole of src and its terminator before the
// call.
char* tmq_util_StrCopy(char* dst, const char* src);
char* tmq_util_StrCopyN(char* dst, const char* src, int32_t n);
char16_t* tmq_util_WcsCopy(char16_t* dst, const char16_t* src);
char16_t* tmq_util_WcsCopyN(char16_t* dst, const char16_t* src, int32_t n);
int32_t tmq_util_StrLen(const char* s);
int32_t tmq_util_WcsLen(const char16_t* s);
int32_t tmq_util_StrCmp(const char* a, const char* b);
int32_t tmq_util_WcsCmp(const char16_t* a, const char16_t* b);
const char16_t* tmq_util_WcsStr(const char16_t* text, const char16_t* pattern);
const char16_t* tmq_util_WcsChr(const char16_t* text, char16_t unit);
const char16_t* tmq_util_WcsIdentity(const char16_t* text);
const char16_t* tmq_util_WcsStrLoose(const char16_t* text, const char16_t* pattern, int32_t* exact);
int32_t tmq_util_StrToLong(const char* text, const char** end, int32_t base);
// The value is unsigned, so a negative int32_t is converted on the way in: -1 arrives as
// 4294967295. In base 2 such a value has 32 digits, 33 bytes with a terminator.
int32_t tmq_util_UIntToStr(uint32_t value, char* buffer, int32_t size, int32_t base);
int32_t tmq_util_IntToWcs(int32_t value, char16_t* buffer, int32_t size, int32_t base);
char* tmq_util_FormatTimeStamp(const TmqDateTime* t, char* buffer);
// Current local time source for tmq_util_GetTimeStamp and
// tmq_util_TimeToSeconds(null); the engine core installs the platform's.
using TmqLocalTimeFn = void (*)(TmqDateTime* out);
// fn returns nothing, so filling *out is its one way to hand back the time.
void tmq_util_SetLocalTimeSource(TmqLocalTimeFn fn);
char* tmq_util_GetTimeStamp(char* buffer);
char16_t* tmq_util_FormatTimeStampW(const TmqDateTime* t, char16_t* buffer, char16_t separator);
int32_t tmq_util_TimeToSeconds(const TmqDateTime* t, uint32_t* seconds);
int32_t tmq_util_FindIntInRange(const int32_t* values, int32_t first, int32_t last, int32_t value);
int32_t tmq_util_CompareNameKeys(const char16_t* name_a, const char16_t* name_b, uint32_t* key_a, uint32_t* key_b);
using TmqCompareFn = int (*)(const void*, const void*);
void tmq_util_BubbleSort(void* base, int32_t count, int32_t size, TmqCompareFn compare, void* swap_buffer);
