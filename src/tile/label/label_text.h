// Map-text helpers of the labels: UTF-16 texts of 16-bit units ending in 0.
#pragma once

#include <cstdint>

int tmq_tile_CompareText(const char16_t* a, const char16_t* b);
int tmq_tile_TextLength(const char16_t* text);
int tmq_tile_TextDisplayWidth(const char16_t* text);
// Copies at most `count` units, cut on a whole character, and terminates; 1
// when the source had more.
int tmq_tile_CopyText(const char16_t* source, char16_t* destination, int count);
void tmq_tile_AppendTextN(char16_t* destination, int capacity, const char16_t* source, int limit);
// Tells ASCII letters and digits from other units; leaves the text as it is.
void tmq_tile_NormalizeLabelText(char16_t* text);
char16_t* tmq_tile_CopyWideTextN(char16_t* destination, const char16_t* source, int count);
const char16_t* tmq_tile_FindWideChar(const char16_t* text, char16_t unit);
// Width in pixels of the first `count` units: units from 256 the full character
// width, others half of it below 128 and the full width otherwise.
int tmq_tile_TextWidth(int charWidth, const char16_t* text, int count);
