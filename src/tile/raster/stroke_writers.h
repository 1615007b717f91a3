// Round dots and polyline strokers of flat windows for 16, 24 and 32-bit windows.
// points: pairs (x, y) or, with withHeights 1, triples (x, y, height) in window pixels.
#pragma once

#include <cstdint>

#include "tile/raster/thick_segment.h"
#include "tile/renderer.h"
#include "tile/view/view.h"

int tmq_tile_StampRoundDot16(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t* pixels,
                             uint16_t borderColour, uint16_t fillColour, int32_t x, int32_t y, int32_t width,
                             int window);
int tmq_tile_StampRoundDot24(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t* pixels,
                             const uint8_t* borderColour, const uint8_t* fillColour, int32_t x, int32_t y,
                             int32_t width, int window);
int tmq_tile_StampRoundDot32(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t* pixels,
                             uint32_t borderColour, uint32_t fillColour, int32_t x, int32_t y, int32_t width,
                             int window);

// Arrows along the segments are not drawn by this build; arrowDirection is accepted and ignored.
int tmq_tile_StrokePolyline16(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,
                              int32_t count, int32_t defaultHeight, int32_t withHeights, int window,
                              int32_t arrowDirection);
int tmq_tile_StrokePolyline24(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,
                              int32_t count, int32_t defaultHeight, int32_t withHeights, int window,
                              int32_t arrowDirection);
int tmq_tile_StrokePolyline32(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,
                              int32_t count, int32_t defaultHeight, int32_t withHeights, int window,
                              int32_t arrowDirection);
