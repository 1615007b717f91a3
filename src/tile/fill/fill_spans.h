// Span writers of the polygon fill: one for a plain colour, one for a pattern
// tiled from the window origin, each for RGB565, 24-bit and 32-bit windows. Every
// pixel written carries the drawn mark in bit 0 (bit 0 of an RGB565 word, bit 0 of
// channel 0 otherwise), except opaque plain spans of 24-bit windows.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tile/raster/pixel.h"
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

// Opaque plain spans of an RGB565 window, the case of nearly every map area: the
// surface found once, then each row chosen and each span clipped and written as
// tmq_tile_FillScanSpan writes it.
struct TmqOpaqueSpans565 {
  uint8_t* row0;  // column 0 of row 0
  ptrdiff_t stride;
  int32_t left, right;
  uint32_t pixel;  // the colour packed, marked
  uint8_t* row = nullptr;
  void Select(int32_t y) { row = row0 + y * stride; }
  void Fill(int32_t x0, int32_t x1) const {  // x0 <= x1, on the selected row
    if (x1 < left || x0 > right) return;
    x0 = std::max(x0, left);
    x1 = std::min(x1, right);
    tile_px::FillRun16(row + static_cast<ptrdiff_t>(x0) * 2, x1 - x0 + 1, pixel);
  }
};
// False when the window is not RGB565 or the colour not opaque.
bool tmq_tile_OpaqueSpans565(const TmqMapWindow* window, uint32_t colour, TmqOpaqueSpans565* spans);
