// Patterned polylines of window pixel points: a two-entry pattern (dashes, or
// pieces alternating fill and border colour) runs on across the vertices. Each
// segment is walked along its major axis; a thick line fills every drawn piece as
// its own quadrilateral, a thin line draws every dash as an anti-aliased line.
#pragma once

#include <cstdint>

#include "tile/raster/thick_segment.h"
#include "tile/renderer.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"


inline constexpr int32_t kPatternDashed = 1;
inline constexpr int32_t kPatternTwoColour = 20;

struct TmqLinePattern {
  int32_t kind;
  int32_t entryCount;
  int32_t entryIndex;
  int32_t majorIsY;
  int32_t progress;  // major-axis length walked in the current segment
  int32_t bearing;   // 0..359
  int32_t sinB;
  int32_t cosB;
  struct {
    int32_t gap;     // 1: the piece is not drawn
    int32_t length;  // along the line, in pixels
  } entries[2];
};

struct TmqPatternWalker {
  uint8_t started;
  uint8_t reverse;
  uint8_t majorIsY;
  int16_t startFraction;
  int16_t endFraction;
  int32_t pieceStart[3];
  int32_t pieceEnd[3];
  int32_t origin[3];
  TmqQuadCorner edgeOrigin1;
  TmqQuadCorner edgeOrigin2;
  TmqQuadCorner* edge1First;
  TmqQuadCorner* edge1Second;
  TmqQuadCorner* edge2First;
  TmqQuadCorner* edge2Second;
  int32_t slope;
  TmqThickSegment segment;
};

// Draws count (x, y) points with the pattern of style->kind. 0, -8 for a bad window
// index or -10 for a window without pixels; the window's pixel tests and row widths
// are the same afterwards.
int tmq_tile_DrawPolyline(TmqTileRenderer* renderer, const TmqTileView* view, int32_t count, const int32_t* points,
                          const TmqLineStyle* style, int window);
// 0, or -8 for a pattern kind other than 1 and 20.
int tmq_tile_DrawPolyline16(TmqTileRenderer* renderer, const TmqTileView* view, int32_t count, const int32_t* points,
                            const TmqLineStyle* style, int window);
int tmq_tile_DrawPolyline24(TmqTileRenderer* renderer, const TmqTileView* view, int32_t count, const int32_t* points,
                            const TmqLineStyle* style, int window);
int tmq_tile_DrawPolyline32(TmqTileRenderer* renderer, const TmqTileView* view, int32_t count, const int32_t* points,
                            const TmqLineStyle* style, int window);

int tmq_tile_InitLinePattern(TmqLinePattern* pattern, int32_t kind, int32_t penWidth);
void tmq_tile_SetPatternDirection(const TmqTileRenderer* renderer, int32_t dx, int32_t dy, TmqLinePattern* pattern);
// The major-axis extent of a length along the segment, rounded half up.
int32_t tmq_tile_PatternMajorLength(const TmqLinePattern* pattern, int32_t length);
// 0, or -1 when the segment's quadrilateral cannot be set up.
int tmq_tile_StartPatternWalk(TmqTileRenderer* renderer, const TmqTileView* view, int32_t x0, int32_t y0, int32_t x1,
                              int32_t y1, TmqPatternWalker* walker);
void tmq_tile_AdvancePatternWalk(const TmqTileRenderer* renderer, int32_t step, TmqPatternWalker* walker, int window);
// which 1: the fraction goes to startFraction, 0: to endFraction.
void tmq_tile_WalkPointAt(const TmqTileRenderer* renderer, int32_t offset, int32_t which, int32_t* out,
                          TmqPatternWalker* walker);
// edge 1: the first long edge, 0: the second.
void tmq_tile_WalkCornerAt(const TmqTileRenderer* renderer, int32_t offset, int32_t edge, TmqQuadCorner* out,
                           TmqPatternWalker* walker);
