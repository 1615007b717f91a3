// Span writers of the polygon fill: one for a plain colour, one for a pattern
// tiled from the window origin, each for RGB565, 24-bit and 32-bit windows. Every
// pixel written carries the drawn mark in bit 0 (bit 0 of an RGB565 word, bit 0 of
// channel 0 otherwise), except opaque plain spans of 24-bit windows.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

// Pattern kinds: pixels of 2 (RGB565), 3 (three channel bytes) or 4 bytes (three
// channel bytes and alpha).
inline constexpr int32_t kPatternRgb565 = 2;
inline constexpr int32_t kPatternRgb = 3;
inline constexpr int32_t kPatternRgba = 4;

// Columns x0..x1 (either order) of a row; colour: channel 0 in the low byte, alpha on top.
void tmq_tile_FillScanSpan(const TmqTileRenderer* renderer, int32_t x0, int32_t x1, int32_t row, uint32_t colour,
                           TmqMapWindow* window);
// patternImage: rows of patternWidth pixels of the kind, packed.
void tmq_tile_FillScanSpanPattern(const TmqTileRenderer* renderer, int32_t x0, int32_t x1, int32_t row,
                                  int32_t patternWidth, int32_t patternHeight, int32_t patternKind,
                                  const uint8_t* patternImage, TmqMapWindow* window);
