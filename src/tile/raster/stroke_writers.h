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

// arrowDirection: 1 arrows from the first point towards the last, 2 the other way, else none.
int tmq_tile_StrokePolyline16(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,
                              int32_t count, int32_t defaultHeight, int32_t withHeights, int window,
                              int32_t arrowDirection);
int tmq_tile_StrokePolyline24(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,
                              int32_t count, int32_t defaultHeight, int32_t withHeights, int window,
                              int32_t arrowDirection);
int tmq_tile_StrokePolyline32(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,
                              int32_t count, int32_t defaultHeight, int32_t withHeights, int window,
                              int32_t arrowDirection);

// Direction arrows along one segment (direction 1 from (x0, y0) towards (x1, y1), 2
// the other way, else none): 1 when arrows were considered, else 0. The view is the
// window's own; a line arrow is stroked through it.
int tmq_tile_DrawSegmentArrows16(TmqTileRenderer* renderer, const TmqTileView* view, int window, int32_t width,
                                 int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction);
int tmq_tile_DrawSegmentArrows24(TmqTileRenderer* renderer, const TmqTileView* view, int window, int32_t width,
                                 int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction);
int tmq_tile_DrawSegmentArrows32(TmqTileRenderer* renderer, const TmqTileView* view, int window, int32_t width,
                                 int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction);
// One arrow whose back edge is centred on (x, y), pointing along angle (sinA, cosA x1024).
int tmq_tile_DrawDirectionArrow16(TmqTileRenderer* renderer, const TmqTileView* view, int32_t x, int32_t y,
                                  int32_t size, int32_t length, int32_t angle, int32_t sinA, int32_t cosA,
                                  int window);
int tmq_tile_DrawDirectionArrow24(TmqTileRenderer* renderer, const TmqTileView* view, int32_t x, int32_t y,
                                  int32_t size, int32_t length, int32_t angle, int32_t sinA, int32_t cosA,
                                  int window);
int tmq_tile_DrawDirectionArrow32(TmqTileRenderer* renderer, const TmqTileView* view, int32_t x, int32_t y,
                                  int32_t size, int32_t length, int32_t angle, int32_t sinA, int32_t cosA,
                                  int window);
