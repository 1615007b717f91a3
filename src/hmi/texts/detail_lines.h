// The line layout of the detail pages' long texts (descriptions, addresses,
// phone numbers) in fixed label areas: counting the wrapped lines, taking
// line k, and the lines that fit a height. Widths are in half-width units (a
// character below U+0100 takes one, any other two); a separator character
// (a line feed, or ';' for phone numbers) ends a line and belongs to it.
#pragma once

#include <cstdint>

int32_t tmq_hmi_CountTextLines(int32_t width, int32_t fontSize, const char16_t* text, char16_t separator);
// Line k into buffer (room units, terminated); null when the text has no
// line k by the estimate.
char16_t* tmq_hmi_GetTextLine(int32_t width, int32_t fontSize, int32_t k, const char16_t* text, int32_t textUnits,
                              char16_t* buffer, int32_t room, char16_t separator);
int16_t tmq_hmi_LinesPerArea(int32_t height, int32_t fontSize);
int32_t tmq_hmi_EstimateTextLines(int32_t width, int32_t fontSize, int32_t units);
int32_t tmq_hmi_CountSeparators(const char16_t* text, char16_t separator);
// One line of at most `budget` units into buffer (room units); the rest of
// the text, or null when nothing is left.
const char16_t* tmq_hmi_TakeTextLine(const char16_t* text, char16_t* buffer, int32_t room, int32_t budget,
                                     char16_t separator);
// 1 when the character at position is a closing punctuation mark that ends
// the text or a paragraph.
int tmq_hmi_IsClosingPunctuation(const char16_t* position);
