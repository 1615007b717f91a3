// Quadrilateral fills of thick segments for 16, 24 and 32-bit windows: the dispatch
// (FillQuad), the rectangle fills of axis-aligned segments (FillFlatQuadV by columns,
// H by rows) and the general fills (FillQuadV, FillQuadH). pixels is the window's
// pixelBuffer; the border colour has bit 0 set, the fill colour clear.
#pragma once

#include <cstdint>

#include "tile/raster/thick_segment.h"
#include "tile/renderer.h"

#define TMQ_TILE_QUAD_FILLS(Name)                                                                                  \
  void tmq_tile_##Name##16(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t* pixels,        \
                           uint16_t borderColour, uint16_t fillColour, int window);                                \
  void tmq_tile_##Name##24(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t* pixels,        \
                           const uint8_t* borderColour, const uint8_t* fillColour, int window);                    \
  void tmq_tile_##Name##32(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t* pixels,        \
                           uint32_t borderColour, uint32_t fillColour, int window);
TMQ_TILE_QUAD_FILLS(FillQuad)
TMQ_TILE_QUAD_FILLS(FillFlatQuadV)
TMQ_TILE_QUAD_FILLS(FillFlatQuadH)
TMQ_TILE_QUAD_FILLS(FillQuadV)
TMQ_TILE_QUAD_FILLS(FillQuadH)
#undef TMQ_TILE_QUAD_FILLS
