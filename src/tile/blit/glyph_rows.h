// Host-rendered text: the host renders glyph rows and hands each one back through
// a row writer that clips it to the window and writes every pixel with the pixel
// writer of the window's depth and colour order.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

// Writes one glyph pixel of red, green, blue and alpha (0..255) at a window pixel.
using TmqGlyphPixelWriter = void (*)(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);

struct TmqGlyphTarget {
  TmqMapWindow* window;
  TmqGlyphPixelWriter writer;
  int32_t x;  // text origin in the window
  int32_t y;
};

// -6 no host text callback; -8 bad window index or window not in use; -9 window of
// another pixel type; else the host callback's result. textA and textB go to the host unread.
int tmq_tile_DrawHostText(TmqTileRenderer* renderer, const void* textA, const void* textB, int32_t x, int32_t y,
                          int window);

// Writes glyph row `row` (rowWidth pixels of 4 bytes red, green, blue, alpha, or of
// 3 bytes red, green, blue for any other bytesPerPixel). 0 go on; -1 no further row
// can be visible.
int tmq_tile_PutGlyphRow(TmqGlyphTarget* target, const uint8_t* rowPixels, int32_t row, int32_t rowWidth,
                         int32_t bytesPerPixel);

void tmq_tile_PutGlyphPixel16(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
void tmq_tile_PutGlyphPixel24(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
void tmq_tile_PutGlyphPixel24Bgr(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
void tmq_tile_PutGlyphPixel32(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
void tmq_tile_PutGlyphPixel32Bgr(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
void tmq_tile_PutGlyphPixel32Argb(uint8_t* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
