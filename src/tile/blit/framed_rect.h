// Filled rectangles with a border outside them (text boxes and UI frames) in
// 16, 24 and 32-bit windows. Colours: red in bits 0-7, green 8-15, blue 16-23,
// alpha 24-31 (0 not drawn, 255 opaque).
#pragma once

#include <cstdint>

#include "tile/renderer.h"

// -1 no renderer; -8 bad window; -3 window of another pixel type; else the depth form's result.
int tmq_tile_DrawFramedRect(TmqTileRenderer* renderer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            int32_t borderWidth, uint32_t borderColour, uint32_t fillColour, int window);

// 0, or -1 when the clipped rectangle is empty.
int tmq_tile_FillFramedRect16(TmqTileRenderer* renderer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              int32_t borderWidth, uint32_t borderColour, uint32_t fillColour, TmqMapWindow* window);
int tmq_tile_FillFramedRect24(TmqTileRenderer* renderer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              int32_t borderWidth, uint32_t borderColour, uint32_t fillColour, TmqMapWindow* window);
int tmq_tile_FillFramedRect32(TmqTileRenderer* renderer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              int32_t borderWidth, uint32_t borderColour, uint32_t fillColour, TmqMapWindow* window);
