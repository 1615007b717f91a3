// Location codes: nine characters naming a map position to 1/36,000 degree
// over longitudes 70..140 east and latitudes 5..75 north.
#pragma once

#include <cstdint>

// The encoder's text for a position outside the covered area.
inline constexpr char kTmqZcodeOutOfRange[] = "100000000";

// Writes the form-B (base 34, lower case) code of a map position into text
// (10 bytes with the terminator) and returns it.
char* tmq_zcode_FromPlace(int32_t x, int32_t y, char* text);
// Reads a code of either form: 0 with the position written; -1 when the text
// is not 9 characters long; -2 for a bad quadrant character, a bad form-A
// character or the out-of-range text; -3 for a bad form-B character.
int32_t tmq_zcode_ToPlace(const char* text, int32_t* x, int32_t* y);

char* tmq_zcode_EncodeForm34(int32_t code_x, int32_t code_y, char* text);
int32_t tmq_zcode_DecodeForm34(const char* text, int32_t* code_x, int32_t* code_y);
char* tmq_zcode_EncodeForm35(int32_t code_x, int32_t code_y, char* text);
int32_t tmq_zcode_DecodeForm35(const char* text, int32_t* code_x, int32_t* code_y);
