// Ribbon pieces and the ribbon segment for 16, 24 and 32-bit windows. pixels is
// the window's pixelBuffer; the fill colour F has bit 0 clear, the border colour B
// bit 0 set, and a B of all ones means no border. 24-bit colours are passed by address.
#pragma once

#include <cstdint>

#include "tile/renderer.h"
#include "tile/view/view.h"

#define TMQ_TILE_RIBBON_WRITERS(N, Colour)                                                                          \
  void tmq_tile_DrawRibbonJoint##N(const TmqTileRenderer* renderer, uint8_t* pixels, int32_t x, int32_t y,          \
                                   int32_t width, int32_t* radiusOut, Colour borderColour, Colour fillColour,       \
                                   int window);                                                                     \
  void tmq_tile_RibbonSpan##N(const TmqTileRenderer* renderer, uint8_t* pixels, int32_t x, int32_t y,               \
                              int32_t vertical, int32_t width, Colour borderColour, Colour fillColour, int window); \
  void tmq_tile_RibbonCutSpan##N(const TmqTileRenderer* renderer, uint8_t* pixels, int32_t x, int32_t y,            \
                                 int32_t vertical, int32_t width, int32_t weight, int32_t cutAtStart, int32_t cut,  \
                                 Colour borderColour, Colour fillColour, int window);                               \
  void tmq_tile_MarkRibbonJoint##N(const TmqTileRenderer* renderer, uint8_t* pixels, int32_t x, int32_t y,          \
                                   Colour fillColour, int window);                                                  \
  /* view: the window's view, through which line arrows are stroked (null: no arrows). */                           \
  int tmq_tile_DrawRibbonSegment##N(TmqTileRenderer* renderer, const TmqTileView* view, uint8_t* pixels,            \
                                    const TmqScreenPoint* p0, const TmqScreenPoint* p1, int32_t notFirst,           \
                                    int32_t direction, int window);
TMQ_TILE_RIBBON_WRITERS(16, uint16_t)
TMQ_TILE_RIBBON_WRITERS(24, const uint8_t*)
TMQ_TILE_RIBBON_WRITERS(32, uint32_t)
#undef TMQ_TILE_RIBBON_WRITERS

// Colour mixes at weight k (0..128): 16 and 24-bit give a at 0 and b at 128; the
// 32-bit mix weighs the other way and is opaque.
uint16_t tmq_tile_MixColour16(uint16_t a, uint16_t b, int32_t k);
void tmq_tile_MixColour24(const uint8_t* a, const uint8_t* b, int32_t k, uint8_t* out);
uint32_t tmq_tile_MixColour32(uint32_t a, uint32_t b, int32_t k);
