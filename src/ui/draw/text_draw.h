// Text measuring, fitting and drawing of the drawing facade (table slots
// 10-14 and 58-62). Sizes are pixel heights; areas are inclusive. Alignment
// flags: bit 0 centre, bit 1 centre vertically, bit 2 right, bit 3 bottom,
// bit 4 wrap when wider than the area, bits 16-31 a signed extra line pitch.
#pragma once

#include <cstdint>

#include "core/core_block.h"

inline constexpr int kTmqTextScratch = 1024;  // UTF-16 units of the facade's text buffer

// The renderer's size code of a pixel size (12 -> 1 ... 40 -> 40).
int32_t tmq_ui_FontSizeToCode(int32_t size);
// Width and height of count characters. The fixed measure adds half the size
// below code 128, else the size, and the spacing between characters; with a
// wrap width, a line break moves the width on to the next multiple of it.
int tmq_ui_MeasureRunFixed(const char16_t* text, int32_t count, int32_t* width, int32_t* height, int32_t wrap,
                           int32_t size, int32_t spacing);
int tmq_ui_MeasureRunGdi(const char16_t* text, int32_t count, int32_t* width, int32_t* height, int32_t wrap,
                         int32_t size, int window);

// Slot 10 and 62: right and bottom of the area become left + width - 1 and
// top + height - 1. 0, or -1.
int tmq_ui_MeasureText(const char16_t* text, int32_t size, TmqRect16* area);
int tmq_ui_MeasureTextSpaced(const char16_t* text, int32_t size, int32_t spacing, TmqRect16* area);
// Slot 11 and 60: the text cut to the area's width (modes 1 and 3 keep the
// start, 0 and 2 the end; 2 and 3 add ".." when they cut). The destination,
// or null for bad arguments.
char16_t* tmq_ui_FitText(int32_t mode, const char16_t* text, int32_t size, const TmqRect16* area, char16_t* destination,
                         int32_t length);
char16_t* tmq_ui_FitTextSpaced(int32_t mode, const char16_t* text, int32_t size, int32_t spacing, const TmqRect16* area,
                               char16_t* destination, int32_t length);
// Slots 12, 13, 14, 58, 59 and 61.
void tmq_ui_DrawTextGbk(int window, const char* text, const TmqRect16* area, uint32_t colour, uint32_t background,
                        int32_t size, uint32_t flags);
void tmq_ui_DrawTextWide(int window, const char16_t* text, const TmqRect16* area, uint32_t colour, uint32_t background,
                         int32_t size, uint32_t flags);
void tmq_ui_DrawTextClipped(int window, const char16_t* text, const TmqRect16* area, const TmqRect16* clip,
                            uint32_t colour, uint32_t background, int32_t size, uint32_t flags);
void tmq_ui_DrawTextSpacedGbk(int window, const char* text, const TmqRect16* area, uint32_t colour, uint32_t background,
                              int32_t size, int32_t spacing, uint32_t flags);
void tmq_ui_DrawTextSpaced(int window, const char16_t* text, const TmqRect16* area, uint32_t colour,
                           uint32_t background, int32_t size, int32_t spacing, uint32_t flags);
void tmq_ui_DrawTextSpacedClipped(int window, const char16_t* text, const TmqRect16* area, const TmqRect16* clip,
                                  uint32_t colour, uint32_t background, int32_t size, int32_t spacing, uint32_t flags);
