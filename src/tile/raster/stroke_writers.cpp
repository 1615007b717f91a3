// The named members of the dot and stroker families over the pixel-traits templates.
#include "tile/raster/stroke_writers.h"

#include "tile/raster/arrows.h"
#include "tile/raster/stroke.h"

using namespace tile_px;

int tmq_tile_StampRoundDot16(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t*,
                             uint16_t borderColour, uint16_t fillColour, int32_t x, int32_t y, int32_t width,
                             int window) {
  StampRoundDot<Px16>(*renderer, renderer->windows[window], *segment, borderColour, fillColour, x, y, width);
  return 0;
}

int tmq_tile_StampRoundDot24(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t*,
                             const uint8_t* borderColour, const uint8_t* fillColour, int32_t x, int32_t y,
                             int32_t width, int window) {
  StampRoundDot<Px24>(*renderer, renderer->windows[window], *segment, Px24::Load(borderColour),
                      Px24::Load(fillColour), x, y, width);
  return 0;
}

int tmq_tile_StampRoundDot32(const TmqTileRenderer* renderer, const TmqThickSegment* segment, uint8_t*,
                             uint32_t borderColour, uint32_t fillColour, int32_t x, int32_t y, int32_t width,
                             int window) {
  StampRoundDot<Px32>(*renderer, renderer->windows[window], *segment, borderColour, fillColour, x, y, width);
  return 0;
}

int tmq_tile_StrokePolyline16(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,
                              int32_t count, int32_t defaultHeight, int32_t withHeights, int window,
                              int32_t arrowDirection) {
  return StrokePolyline<Px16>(*renderer, *view, points, count, defaultHeight, withHeights, window, arrowDirection);
}

int tmq_tile_DrawSegmentArrows16(TmqTileRenderer* renderer, const TmqTileView* view, int window, int32_t width,
                                 int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction) {
  return DrawSegmentArrows<Px16>(*renderer, *view, window, width, x0, y0, x1, y1, direction);
}

int tmq_tile_DrawDirectionArrow16(TmqTileRenderer* renderer, const TmqTileView* view, int32_t x, int32_t y,
                                  int32_t size, int32_t length, int32_t angle, int32_t sinA, int32_t cosA,
                                  int window) {
  return DrawDirectionArrow<Px16>(*renderer, *view, x, y, size, length, angle, sinA, cosA, window);
}

int tmq_tile_StrokePolyline24(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,
                              int32_t count, int32_t defaultHeight, int32_t withHeights, int window,
                              int32_t arrowDirection) {
  return StrokePolyline<Px24>(*renderer, *view, points, count, defaultHeight, withHeights, window, arrowDirection);
}

int tmq_tile_DrawSegmentArrows24(TmqTileRenderer* renderer, const TmqTileView* view, int window, int32_t width,
                                 int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction) {
  return DrawSegmentArrows<Px24>(*renderer, *view, window, width, x0, y0, x1, y1, direction);
}

int tmq_tile_DrawDirectionArrow24(TmqTileRenderer* renderer, const TmqTileView* view, int32_t x, int32_t y,
                                  int32_t size, int32_t length, int32_t angle, int32_t sinA, int32_t cosA,
                                  int window) {
  return DrawDirectionArrow<Px24>(*renderer, *view, x, y, size, length, angle, sinA, cosA, window);
}

int tmq_tile_StrokePolyline32(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,
                              int32_t count, int32_t defaultHeight, int32_t withHeights, int window,
                              int32_t arrowDirection) {
  return StrokePolyline<Px32>(*renderer, *view, points, count, defaultHeight, withHeights, window, arrowDirection);
}

int tmq_tile_DrawSegmentArrows32(TmqTileRenderer* renderer, const TmqTileView* view, int window, int32_t width,
                                 int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction) {
  return DrawSegmentArrows<Px32>(*renderer, *view, window, width, x0, y0, x1, y1, direction);
}

int tmq_tile_DrawDirectionArrow32(TmqTileRenderer* renderer, const TmqTileView* view, int32_t x, int32_t y,
                                  int32_t size, int32_t length, int32_t angle, int32_t sinA, int32_t cosA,
                                  int window) {
  return DrawDirectionArrow<Px32>(*renderer, *view, x, y, size, length, angle, sinA, cosA, window);
}
