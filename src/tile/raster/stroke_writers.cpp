// The named members of the dot and stroker families over the pixel-traits templates.
#include "tile/raster/stroke_writers.h"

#include "tile/raster/arrows.h"
#include "tile/raster/stroke.h"

using namespace tile_px;

#define TMQ_TILE_STROKE_MEMBERS(N, Colour)                                                                             \
  int tmq_tile_StampRoundDot##N(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t*,             \
                                Colour borderColour, Colour fillColour, int32_t x, int32_t y, int32_t width,           \
                                int window) {                                                                          \
    StampRoundDot<Px##N>(*renderer, renderer->windows[window], *segment, ColourArg(borderColour),                      \
                         ColourArg(fillColour), x, y, width);                                                          \
    return 0;                                                                                                          \
  }                                                                                                                    \
  int tmq_tile_StrokePolyline##N(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,            \
                                 int32_t count, int32_t defaultHeight, int32_t withHeights, int window,                \
                                 int32_t arrowDirection) {                                                             \
    return StrokePolyline<Px##N>(*renderer, *view, points, count, defaultHeight, withHeights, window, arrowDirection); \
  }                                                                                                                    \
  int tmq_tile_DrawSegmentArrows##N(TmqTileRenderer* renderer, const TmqTileView* view, int window, int32_t width,     \
                                    int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction) {               \
    return DrawSegmentArrows<Px##N>(*renderer, *view, window, width, x0, y0, x1, y1, direction);                       \
  }                                                                                                                    \
  int tmq_tile_DrawDirectionArrow##N(TmqTileRenderer* renderer, const TmqTileView* view, int32_t x, int32_t y,         \
                                     int32_t size, int32_t length, int32_t angle, int32_t sinA, int32_t cosA,          \
                                     int window) {                                                                     \
    return DrawDirectionArrow<Px##N>(*renderer, *view, x, y, size, length, angle, sinA, cosA, window);                 \
  }
TMQ_TILE_STROKE_MEMBERS(16, uint16_t)
TMQ_TILE_STROKE_MEMBERS(24, const uint8_t*)
TMQ_TILE_STROKE_MEMBERS(32, uint32_t)
#undef TMQ_TILE_STROKE_MEMBERS
