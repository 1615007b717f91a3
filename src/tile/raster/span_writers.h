// Border span writers (left, right, up, down) and edge span writers (leftwards
// YA, rightwards YB, upwards XA, downwards XB) for 16, 24 and 32-bit windows.
// pixel is the address of (x, y) in the window's pixelBuffer; the left/up and
// YA/XA writers begin one pixel beyond it. 24-bit colours are passed by address.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

#define TMQ_TILE_BORDER_SPANS(Dir)                                                                            \
  void tmq_tile_Span##Dir##16(const TmqTileRenderer* renderer, uint8_t* pixel, uint16_t key, uint16_t colour, \
                              int x, int y, int coverage, int window);                                       \
  void tmq_tile_Span##Dir##24(const TmqTileRenderer* renderer, uint8_t* pixel, const uint8_t* key,            \
                              const uint8_t* colour, int x, int y, int coverage, int window);                \
  void tmq_tile_Span##Dir##32(const TmqTileRenderer* renderer, uint8_t* pixel, uint32_t key, uint32_t colour, \
                              int x, int y, int coverage, int window);
TMQ_TILE_BORDER_SPANS(Left)
TMQ_TILE_BORDER_SPANS(Right)
TMQ_TILE_BORDER_SPANS(Up)
TMQ_TILE_BORDER_SPANS(Down)
#undef TMQ_TILE_BORDER_SPANS

#define TMQ_TILE_EDGE_SPANS(Dir)                                                                                \
  void tmq_tile_EdgeSpan##Dir##16(const TmqTileRenderer* renderer, uint8_t* pixel, uint16_t fillColour,         \
                                  uint16_t borderColour, int x, int y, int coverage, int depthBias, int window); \
  void tmq_tile_EdgeSpan##Dir##24(const TmqTileRenderer* renderer, uint8_t* pixel, const uint8_t* fillColour,   \
                                  const uint8_t* borderColour, int x, int y, int coverage, int depthBias,        \
                                  int window);                                                                  \
  void tmq_tile_EdgeSpan##Dir##32(const TmqTileRenderer* renderer, uint8_t* pixel, uint32_t fillColour,         \
                                  uint32_t borderColour, int x, int y, int coverage, int depthBias, int window);
TMQ_TILE_EDGE_SPANS(YA)
TMQ_TILE_EDGE_SPANS(YB)
TMQ_TILE_EDGE_SPANS(XA)
TMQ_TILE_EDGE_SPANS(XB)
#undef TMQ_TILE_EDGE_SPANS
