// The pronunciation text of a key, as a NUL-terminated string.
#pragma once

#include <cstdint>

// Texts longer than this are not taken from the pronunciation table.
inline constexpr int32_t kTmqDalPronTextLimit = 192;
// Second key word of the pronunciation rows read by key alone.
inline constexpr int32_t kTmqDalPronDefaultTable = 3;

// Looks the key up in "NAVIPRON" (second key word kTmqDalPronDefaultTable).
// With text found: the buffer is cleared and receives the text cut to size - 1
// bytes, 0. Otherwise the lookup's status (1 not found, 205 no table); a text
// longer than the limit counts as not found, and a buffer of size below 1 is
// refused with 210.
int tmq_dal_get_pron_text(int32_t key, char* buffer, int32_t size);
