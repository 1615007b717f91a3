// Writers of perspective strokes for 16, 24 and 32-bit windows: thick edges and
// round caps, the span-table walks and fill, segment quadrilaterals and bordered
// triangles, and the round-join polyline stroker. pixels is the window's
// pixelBuffer; 24-bit colours are passed by address; border colours have bit 0
// set, fill colours clear.
#pragma once

#include <cstdint>

#include "tile/raster/polygon_clip.h"
#include "tile/raster/span_table.h"
#include "tile/raster/thick_segment.h"
#include "tile/renderer.h"
#include "tile/view/view.h"

// Declares the same set of drawing functions for three pixel depths from a single macro, so that
// their parameter lists cannot drift apart. A caller picks the set that fits the depth of the
// window and passes either a view, which carries its window index, or the index itself. A span
// table belongs to the caller and is the state shared between calls: the edge and cap-bound
// functions take it as writable, the row fill takes it as const and so has to come after them.
// Integer parameters such as isStart, byRows and withHeights act as flags, where any non-zero
// value means yes.
#define TMQ_TILE_PERSPECTIVE_WRITERS(N, Colour)                                                                       \
  void tmq_tile_ThickSegmentX##N(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1, \
                                 uint8_t* pixels, Colour borderColour, Colour fillColour, int32_t centreX,            \
                                 int32_t centreY, int window);                                                        \
  void tmq_tile_ThickSegmentY##N(const TmqTileRenderer* renderer, const TmqScreenPoint* p0, const TmqScreenPoint* p1, \
                                 uint8_t* pixels, Colour borderColour, Colour fillColour, int32_t centreX,            \
                                 int32_t centreY, int window);                                                        \
  int tmq_tile_StrokeRound##N(TmqTileRenderer* renderer, const TmqTileView* view, uint8_t* pixels,                    \
                              Colour borderColour, Colour fillColour, int32_t planeX, int32_t planeY, int32_t radius, \
                              const TmqThickSegment* segment, int32_t isStart);                                       \
  void tmq_tile_CapSpan##N(const TmqTileRenderer* renderer, int32_t left, int32_t right, int32_t top, int32_t bottom, \
                           uint8_t* pixels, Colour fillColour, int window);                                           \
  void tmq_tile_BorderEdgeY##N(const TmqTileRenderer* renderer, TmqSpanTable* table, const TmqScreenPoint* p,         \
                               const TmqScreenPoint* q, uint8_t* pixels, Colour borderColour, Colour fillColour,      \
                               int32_t tableKind, int32_t side, int32_t keep, int32_t writer, int window);            \
  void tmq_tile_BorderEdgeX##N(const TmqTileRenderer* renderer, TmqSpanTable* table, const TmqScreenPoint* p,         \
                               const TmqScreenPoint* q, uint8_t* pixels, Colour borderColour, Colour fillColour,      \
                               int32_t tableKind, int32_t side, int32_t keep, int32_t writer, int window);            \
  void tmq_tile_CapBoundX##N(const TmqTileRenderer* renderer, TmqSpanTable* table, const TmqScreenPoint* p,           \
                             const TmqScreenPoint* q, int32_t tableKind, int32_t side, int32_t keep, int window);     \
  void tmq_tile_CapBoundY##N(const TmqTileRenderer* renderer, TmqSpanTable* table, const TmqScreenPoint* p,           \
                             const TmqScreenPoint* q, int32_t tableKind, int32_t side, int32_t keep, int window);     \
  void tmq_tile_FillRows##N(const TmqTileRenderer* renderer, const TmqSpanTable* table, int32_t byRows,               \
                            Colour fillColour, uint8_t* pixels, int window);                                          \
  void tmq_tile_FillSegmentQuad##N(const TmqTileRenderer* renderer, TmqSpanTable* table,                              \
                                   const TmqThickSegment* segment, uint8_t* pixels, Colour borderColour,              \
                                   Colour fillColour, int window);                                                    \
  int tmq_tile_FillBorderedTriangle##N(const TmqTileRenderer* renderer, const TmqTileView* view,                      \
                                       const int32_t* points, uint8_t* pixels, Colour borderColour,                   \
                                       Colour fillColour);                                                            \
  int tmq_tile_StrokeRoundPolyline##N(TmqTileRenderer* renderer, const TmqTileView* view, const int32_t* points,      \
                                      int32_t count, int32_t defaultHeight, int32_t withHeights, int window);
// Only the colour type differs between the sets: a word by value for 16 and 32, the address of
// three bytes, lowest first, for 24. These lines pair with the expansions in the .cpp, and both
// macros must change together: a parameter type altered in just one place declares a separate
// overload, which compiles but leaves callers without a definition at link time. A further depth
// would also need a traits type and a fitting ColourArg overload. The pixels argument does not
// redirect drawing, since the definitions ignore it and work from the window. The #undef keeps the
// macro out of including files.
TMQ_TILE_PERSPECTIVE_WRITERS(16, uint16_t)
TMQ_TILE_PERSPECTIVE_WRITERS(24, const uint8_t*)
TMQ_TILE_PERSPECTIVE_WRITERS(32, uint32_t)
#undef TMQ_TILE_PERSPECTIVE_WRITERS
