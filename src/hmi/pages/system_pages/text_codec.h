// UTF-8 and UTF-16 texts of the share links and the page labels.
#pragma once

#include <cstdint>

namespace sys_text {

// UTF-16 to UTF-8, cut at a whole character within capacity - 1 bytes and
// terminated; the bytes written.
int32_t ToUtf8(const char16_t* text, char* out, int32_t capacity);
// UTF-8 to UTF-16 (malformed bytes become U+FFFD), terminated; the units written.
int32_t FromUtf8(const char* text, char16_t* out, int32_t capacity);
// Characters before the terminator.
int32_t Length(const char16_t* text);

}  // namespace sys_text
