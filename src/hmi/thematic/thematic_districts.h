// The thematic district search: the provinces of the thematic data that have
// projects and the cities that have points, as district records, for the
// district picker and the keyword box while they search thematic districts.
#pragma once

#include <cstdint>

struct TmqDistrictInfo;

inline constexpr int32_t kThematicAllProvinces = -1;
inline constexpr int32_t kThematicMatching = -2;
inline constexpr int kThematicPatternLetters = 1;
inline constexpr int kThematicPatternCharacters = 2;
inline constexpr int kThematicPatternBytes = 256;
inline constexpr int kThematicPatternUnits = 21;

// 1 when every unit before the terminator is below 128.
int tmq_hmi_IsAsciiText(const char16_t* text);
// The search pattern of the typed text into buffer (kThematicPatternBytes):
// letters in upper case as single bytes (kind 1), or the characters after the
// look-alike mapping as UTF-16 (kind 2). *kind 0 on entry is decided here.
void tmq_hmi_PrepareThematicPattern(uint8_t* buffer, const char16_t* text, int* kind);
// Fills up to *count items; *count receives the items written.
void tmq_hmi_SearchThematicDistricts(int32_t selector, const char16_t* text, int32_t* count, TmqDistrictInfo* items);
