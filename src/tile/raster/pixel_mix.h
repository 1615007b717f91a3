// Window drawing state (depth mode, blend source, translucency), mixing with the
// underlay by level, ARGB compositing, and the coverage and alpha blends of the
// three pixel depths.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

void tmq_tile_SetDepthMode(TmqTileRenderer* renderer, int32_t flags, int32_t func, int window);
void tmq_tile_SetBlendSource(TmqTileRenderer* renderer, int32_t source, int32_t factorA, int32_t factorB,
                             int window);
void tmq_tile_SetTranslucency(TmqTileRenderer* renderer, int32_t on, int window);

// level: weight of the underlay in 1/256 (0..256).
uint16_t tmq_tile_BlendLevel16(int level, uint16_t colour, uint16_t underlay);
void tmq_tile_BlendLevel24(int level, const uint8_t* colour, const uint8_t* underlay, uint8_t* out);
uint32_t tmq_tile_BlendLevel32(int level, uint32_t colour, uint32_t underlay);

// Composites the 4-byte pixel at source over the one at destination, in place.
void tmq_tile_BlendArgbPixel(uint8_t* destination, const uint8_t* source);

bool tmq_tile_IsTextEmpty(const char16_t* text);

// coverage: weight of the colour in 1/1024; alpha: in 1/255.
uint16_t tmq_tile_BlendCoverage16(const TmqTileRenderer* renderer, uint16_t colour, uint16_t pixel, int coverage);
uint16_t tmq_tile_BlendAlpha16(const TmqTileRenderer* renderer, uint16_t colour, uint16_t pixel, int alpha);
void tmq_tile_BlendCoverage24(const TmqTileRenderer* renderer, const uint8_t* colour, const uint8_t* pixel,
                              int coverage, uint8_t* out);
void tmq_tile_BlendAlpha24(const TmqTileRenderer* renderer, const uint8_t* colour, const uint8_t* pixel, int alpha,
                           uint8_t* out);
uint32_t tmq_tile_BlendCoverage32(const TmqTileRenderer* renderer, uint32_t colour, uint32_t pixel, int coverage,
                                  int window);
uint32_t tmq_tile_BlendAlpha32(const TmqTileRenderer* renderer, uint32_t colour, uint32_t pixel, int alpha,
                               int window);
