// The named members of the line writer families over the pixel-traits templates.
#include "tile/raster/line_writers.h"

#include "tile/raster/lines.h"

using namespace tile_px;

// The index goes into renderer->windows without a range check, and the renderer and both points
// are dereferenced at once, so callers must pass valid ones; this holds for the whole family.
void tmq_tile_DrawLine16(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                         int32_t fraction, int32_t slope, uint16_t colour, uint8_t* pixels, int window) {
  DrawLine<Px16>(*renderer, renderer->windows[window], *p0, *p1, fraction, slope, colour, pixels);
}

// The colour is read from memory once, before the walk, and used as a pixel value from then on.
void tmq_tile_DrawLine24(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                         int32_t fraction, int32_t slope, const uint8_t* colour, uint8_t* pixels, int window) {
  DrawLine<Px24>(*renderer, renderer->windows[window], *p0, *p1, fraction, slope, Px24::Load(colour), pixels);
}

void tmq_tile_DrawLine32(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                         int32_t fraction, int32_t slope, uint32_t colour, uint8_t* pixels, int window) {
  DrawLine<Px32>(*renderer, renderer->windows[window], *p0, *p1, fraction, slope, colour, pixels);
}

// Called directly, a pair that differs in x is drawn flat along the row of its left point, even if
// the rows differ.
void tmq_tile_DrawLineRun16(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                            uint16_t colour, uint8_t* pixels, int window) {
  DrawLineRun<Px16>(renderer->windows[window], *p0, *p1, colour, pixels);
}

void tmq_tile_DrawLineRun24(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                            const uint8_t* colour, uint8_t* pixels, int window) {
  DrawLineRun<Px24>(renderer->windows[window], *p0, *p1, Px24::Load(colour), pixels);
}

// A run stores or mixes the colour whole, with no coverage blend, and so needs the window but not
// the renderer.
void tmq_tile_DrawLineRun32(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1,
                            uint32_t colour, uint8_t* pixels, int window) {
  DrawLineRun<Px32>(renderer->windows[window], *p0, *p1, colour, pixels);
}
