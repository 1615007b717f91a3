// Styled map text drawn on the CPU: a text style kind (plain, background box,
// halo, shadow, halo with shadow) made of passes, each rendering the text's
// glyphs into a glyph buffer and blitting them into a map window of 16-bit
// RGB565, 24-bit, 32-bit or 32-bit ARGB pixels, clipped to the text clip.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

// Renders the glyphs of `text` at `size` pixels one character after the other:
// s rows per character, below 20 pixels (advance + 7) / 8 bytes of 1-bit pixels
// (most significant bit first) per row, from 20 pixels one coverage byte per pixel.
using TmqGlyphRenderFn = uint8_t* (*)(const char16_t* text, int32_t size, int32_t capacity, uint8_t* buffer);

struct TmqTextTarget {
  TmqMapWindow* window = nullptr;
  TmqWindowRect textClip{};  // inclusive
  uint8_t* glyphBuffer = nullptr;
  int32_t glyphBufferSize = 0;
  TmqGlyphRenderFn renderGlyphs = nullptr;  // none: the porting layer's bitmap fonts
  void (*beforeText)(void* data) = nullptr;
  void (*afterText)(void* data) = nullptr;
  void* callbackData = nullptr;
};

// Advance of one character at a font size: half the size below 128, else the size.
int32_t tmq_tile_GlyphAdvance(char16_t c, int32_t size);
int32_t tmq_tile_MeasureStyledText(const char16_t* text, int32_t size);
// Bytes the glyphs of a text take in the glyph buffer.
int64_t tmq_tile_GlyphBytes(const char16_t* text, int32_t size);
// The text's glyph images from `render` (null: the porting layer's fonts) into
// the buffer. The porting layer leaves the buffer as it was for a size it has
// no font for: with it the text's cells are cleared first, so that such a text
// draws blank rather than the glyphs of the text before.
uint8_t* tmq_tile_RenderGlyphs(TmqGlyphRenderFn render, const char16_t* text, int32_t size, int32_t capacity,
                               uint8_t* buffer);

// 0, or -2 for a missing target or window.
int tmq_tile_DrawStyledText(TmqTextTarget* target, int kind, int32_t x, int32_t y, const char16_t* text,
                            uint32_t colour, uint32_t frameColour, uint32_t haloColour, int32_t size);
// One pass: 0 (also when clipped away or the glyphs do not fit the buffer), -2
// missing text, -3 a pixel type without a blitter.
int tmq_tile_RenderTextImage(TmqTextTarget* target, int32_t x, int32_t y, const char16_t* text, uint32_t colour,
                             uint32_t background, int32_t size);
