// The pages' small string toolkit: null-tolerant GBK (8-bit) and UTF-16
// string functions, GBK / UTF-16 conversion, the formatted prints (GBK, GBK
// converted to UTF-16, and the HMI's own formatter that expands a format with
// UTF-16 string arguments), grouping of characters for display and
// display-width arithmetic in half-width units.
//
// The formatted prints write into buffers of a given capacity (units for
// UTF-16, bytes for GBK, terminator included): output that does not fit is
// cut and always terminated.
#pragma once

#include <cstdarg>
#include <cstdint>

// ---- 8-bit strings ----
int32_t tmq_ui_StrLen(const char* text);
int32_t tmq_ui_StrCompare(const char* a, const char* b);
char* tmq_ui_StrCopy(char* destination, const char* source);
char* tmq_ui_StrAppend(char* destination, const char* source);
// Copies the text up to the separator (or the whole text) into destination
// (size bytes, zeroed first, cut to size - 1); returns the address after the
// separator, or that of the source's terminator.
const char* tmq_ui_TakeField(const char* source, char separator, char* destination, uint16_t size);
// The source with a blank after every group of groupLength characters.
char* tmq_ui_GroupCharacters(int32_t groupLength, const char* source, char* destination, int32_t size);
// A 9-byte location code rewritten in place as three groups of 3 (size > 11).
void tmq_ui_FormatZcodeGroups(char* code, int32_t size);

// ---- UTF-16 strings ----
int32_t tmq_ui_TextLength(const char16_t* text);
int32_t tmq_ui_WideLength(const char16_t* text);
int32_t tmq_ui_WideCompare(const char16_t* a, const char16_t* b);
char16_t* tmq_ui_WideAppend(char16_t* destination, const char16_t* source);
char16_t* tmq_ui_WideCopy(char16_t* destination, const char16_t* source);
char16_t* tmq_ui_WideCopyN(char16_t* destination, const char16_t* source, int32_t count);
const char16_t* tmq_ui_WideFind(const char16_t* text, const char16_t* pattern);
const char16_t* tmq_ui_WideFindLast(const char16_t* text, char16_t character);
int32_t tmq_ui_MapWideChars1(char16_t* text);
int32_t tmq_ui_IsDigitChar(char16_t character);
int32_t tmq_ui_ParseWideDecimal(const char16_t* text);
// Width in half-width units: 1 per unit below 256, 2 per other unit.
int16_t tmq_ui_TextDisplayWidth(const char16_t* text);
// Characters of a font size fitting a width: (width - 4) / (size / 2).
int32_t tmq_ui_CharsFitting(int32_t width, int32_t fontSize);

// ---- conversion (0, or -1 on failure) ----
// The unbounded forms take a destination sized for the text: GBK to UTF-16
// needs at most one unit per byte, UTF-16 to GBK two bytes per unit.
int32_t tmq_ui_WideToGbk(const char16_t* text, char* destination);
int32_t tmq_ui_GbkToWide(const char* text, char16_t* destination);
int32_t tmq_ui_WideToGbkN(const char16_t* text, char* destination, int32_t size);
int32_t tmq_ui_GbkToWideN(const char* text, char16_t* destination, int32_t size);
char16_t* tmq_ui_NarrowToWide(const char* text, char16_t* destination, int32_t size);
char* tmq_ui_WideToNarrow(const char16_t* text, char* destination, int32_t size);

// ---- formatted print ----
// The C library's formatted print; returns the bytes written.
int32_t tmq_ui_FormatGbk(char* buffer, int32_t size, const char* format, ...);
// Formats GBK into 256 bytes (cut at 255) and converts it to UTF-16; returns
// the GBK byte count.
int32_t tmq_ui_FormatToWide(char16_t* destination, int32_t capacity, const char* format, ...);
// The GBK format converted to UTF-16 and expanded by the HMI's formatter
// (%s takes a UTF-16 string); 0 when the format cannot be converted, else 1.
int32_t tmq_ui_FormatWide(char16_t* destination, int32_t capacity, const char* format, ...);
int32_t tmq_ui_ExpandWideFormat(char16_t* destination, int32_t capacity, const char16_t* format, va_list args);
