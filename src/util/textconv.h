// Text code conversion between GBK (code page 936) and UTF-16 by the engine's
// own tables, and bounded conversions between UTF-8 and UTF-16.
//
// Every converter takes the capacity of its destination (units for UTF-16,
// bytes for GBK and UTF-8, terminator included), never writes past it and
// always terminates when the capacity is at least 1. A character that does
// not fit whole is not written.
#pragma once

#include <cstdint>

// GBK to UTF-16: unmapped input becomes "?".
char16_t* tmq_port_GbkToWcs(const char* source, char16_t* destination, int32_t capacity);
// UTF-16 to GBK: every code point with a GBK code (ideographs, full-width
// forms, ideographic punctuation, Latin-1 letters) is converted; a code point
// without one becomes "?" instead of vanishing.
char* tmq_port_WcsToGbk(const char16_t* source, char* destination, int32_t capacity);
char16_t* tmq_port_Utf8ToWcsN(const char* source, int32_t capacity, char16_t* destination);
char* tmq_port_WcsToUtf8N(const char16_t* source, int32_t capacity, char* destination);

// One two-byte GBK code (lead << 8 | trail) to UTF-16, "?" when invalid.
char16_t tmq_port_GbkCodeToWcs(uint16_t code);
// The GBK code of a code point (lead << 8 | trail, or a single byte below
// 0x80), 0 when it has none.
uint16_t tmq_port_WcsToGbkCode(char16_t unit);
