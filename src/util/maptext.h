// Map text routines (16-bit names of roads, places and exits) and the
// conversions between simplified and traditional Chinese characters.
#pragma once

#include <cstdint>

// A (key, value) pair of character codes; tables are sorted by key.
struct TmqCharPair {
  uint16_t key;
  uint16_t value;
};

// The first half of a character of two units: a text cut after it has lost the character's second half.
inline bool tmq_util_IsLeadUnit(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

int32_t tmq_util_MapTextIsEmpty(const char16_t* text);
int16_t tmq_util_MapTextCmp(const char16_t* a, const char16_t* b);
int32_t tmq_util_WcsCmp2(const char16_t* a, const char16_t* b);
const char16_t* tmq_util_MapTextChr(const char16_t* text, int32_t ch);
int32_t tmq_util_WcsLen2(const char16_t* text);
char16_t* tmq_util_WcsCopy2(char16_t* target, const char16_t* source);
char16_t* tmq_util_WcsCopyN2(char16_t* target, const char16_t* source, int32_t capacity);
const char16_t* tmq_util_WcsStr2(const char16_t* text, const char16_t* pattern);
char16_t* tmq_util_MapTextToWcs(const char16_t* text, char16_t* out);
int32_t tmq_util_MapWideChars1(char16_t* text);
int32_t tmq_util_MapWideChars2(char16_t* text);
char16_t tmq_util_MapChar1(char16_t ch);
char16_t tmq_util_MapChar2(char16_t ch);
char16_t tmq_util_PairTableSearch(char16_t ch, const TmqCharPair* table, int32_t count);

// The built-in tables: 1 simplified -> traditional, 2 traditional -> simplified.
const TmqCharPair* tmq_util_PairTable(int which, int32_t* count);
