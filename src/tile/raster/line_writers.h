// Anti-aliased one-pixel lines and axis-aligned runs for 16, 24 and 32-bit windows.
// fraction -1 computes the slope from the end points (and sends axis-aligned lines
// to the run); otherwise fraction (0..1023) and slope (1/1024 per major step) are
// the caller's. pixels is the window's pixelBuffer; colours are fill colours (bit 0 clear).
#pragma once

#include <cstdint>

#include "tile/renderer.h"

void tmq_tile_DrawLine16(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                         int32_t fraction, int32_t slope, uint16_t colour, uint8_t* pixels, int window);
void tmq_tile_DrawLine24(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                         int32_t fraction, int32_t slope, const uint8_t* colour, uint8_t* pixels, int window);
void tmq_tile_DrawLine32(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                         int32_t fraction, int32_t slope, uint32_t colour, uint8_t* pixels, int window);

void tmq_tile_DrawLineRun16(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                            uint16_t colour, uint8_t* pixels, int window);
void tmq_tile_DrawLineRun24(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                            const uint8_t* colour, uint8_t* pixels, int window);
void tmq_tile_DrawLineRun32(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                            uint32_t colour, uint8_t* pixels, int window);
