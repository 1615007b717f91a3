// Glyphs of map label text for the render tool: FreeType renders the WenQuanYi
// font into the glyph-buffer layout of the styled map text (1-bit rows below
// 20 pixels, coverage bytes from 20 pixels).
#pragma once

#include <cstdint>

namespace map_render {

// The glyph renderer, or null when FreeType or the font is not there.
using LabelGlyphFn = uint8_t* (*)(const char16_t* text, int32_t size, int32_t capacity, uint8_t* buffer);
LabelGlyphFn LabelGlyphRenderer();

}  // namespace map_render
