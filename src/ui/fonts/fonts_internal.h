// Helpers shared by the bitmap-font source files.
#pragma once

#include <cstdint>

#include "ui/fonts/bitmap_fonts.h"

// Index 0..4 of a pixel size 20, 24, 28, 32 or 40; -1 for another.
int32_t tmq_ui_font_size_index(int32_t pixelSize);
// Where a code's glyph lies in the font file.
int64_t tmq_ui_font_glyph_offset(const TmqBitmapFont* f, uint16_t code);
// Reads a code's glyph (width x height bytes); false when the file does not hold it.
bool tmq_ui_font_read_glyph(TmqBitmapFont* f, uint16_t code, uint8_t* glyph);
void tmq_ui_close_font(TmqBitmapFont* f);
