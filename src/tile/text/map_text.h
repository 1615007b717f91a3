// Text helpers of the map drawing: 16-bit text length, bounded byte-string and
// 16-bit string comparison, and name copies bounded by the destination's room.
#pragma once

#include <cstddef>
#include <cstdint>

// 16-bit units before the first zero unit; 0 for a null text.
int32_t tmq_tile_WideTextLength(const char16_t* text);

// 0 when both texts have count bytes before their terminator and those are equal,
// else -1 or 1. A count of 0 gives 0.
int tmq_tile_CompareTextN(const char* a, int32_t count, const char* b);
// -1, 0 or 1 comparing unit by unit as unsigned 16-bit numbers.
int tmq_tile_CompareWideText(const char16_t* a, const char16_t* b);

// Copy a zero-terminated text into dst, which holds capacity units: at most
// capacity - 1 units and the terminator (a longer text is cut). A null src writes
// an empty text. A null dst or a capacity of 0 writes nothing. Returns dst.
char* tmq_tile_CopyText8(char* dst, size_t capacity, const char* src);
char16_t* tmq_tile_CopyWideText(char16_t* dst, size_t capacity, const char16_t* src);
