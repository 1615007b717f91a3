// Software polygon fill: an even-odd scan-line fill over an edge table with an
// active edge list, in a plain colour or a pattern tiled from the window origin,
// with an optional outline; in edge mode (drawing-option bit 19) the outline is
// one pixel in the fill colour and plain spans stop one pixel short on the right.
#pragma once

#include <cstdint>

#include "tile/renderer.h"
#include "util/geo_types.h"

inline constexpr int32_t kFillMaxPoints = 4096;
inline constexpr int32_t kFillMaxClipPoints = 32768;
inline constexpr int32_t kFillMaxEdges = 4096;
inline constexpr uint32_t kFillEdgeModeBit = 1u << 19;  // in TmqTileDisplayFlags::mapFlags

// One polygon edge while it is scanned: x on the current row and its integer
// error-term stepping.
struct TmqFillEdge {
  int32_t x;
  int32_t topRow;
  int32_t rowsLeft;
  int32_t dy;
  int32_t sign;       // -1 or +1
  int32_t wholeStep;  // whole pixels per row
  int32_t increment;  // remainder per row, in 1/dy pixels
  int32_t error;
  TmqFillEdge* next;
};

struct TmqFillWorkArea {
  int32_t patternWidth;
  int32_t patternHeight;
  int32_t patternKind;
  const uint8_t* patternImage;
  TmqFillEdge* edgeTable;   // sorted by top row, then x
  TmqFillEdge* activeList;  // sorted by x
  TmqMapPoint points[kFillMaxClipPoints];
  TmqMapPoint clipScratch[kFillMaxClipPoints];  // the clipper's second buffer
  TmqFillEdge edges[kFillMaxEdges];
};

// Lines of a tile's cut: outline edges along x = xa or xb (vertical) or y = ya or yb
// (horizontal) are drawn one pixel wide in the fill colour, so that areas cut into
// tiles show no seams.
struct TmqFillSeamLines {
  int32_t xa, xb;
  int32_t ya, yb;
};

// points: count (x, y) pairs in window pixels; a negative count means the points
// lie inside the window and are not clipped. seams: null, or the tile cut lines.
// 0, or -2 no renderer, -7 count outside 3..4096 or more than 4096 points after
// clipping, -8 bad window, -4 no work area.
int tmq_tile_FillPolygon(TmqTileRenderer* renderer, const TmqMapPoint* points, int32_t count, int32_t outlineWidth,
                         uint32_t outlineColour, uint32_t fillColour, int32_t patternWidth, int32_t patternHeight,
                         int32_t patternKind, const uint8_t* patternImage, const TmqFillSeamLines* seams, int window);

// The scan-line fill of a closed polygon of count points (the work area holds the pattern).
void tmq_tile_ScanFillPolygon(TmqTileRenderer* renderer, const TmqMapPoint* polygon, int32_t count, uint32_t fillColour,
                              TmqFillWorkArea* work, TmqMapWindow* window);
// Builds the edge table from the polygon (offsets added to every point).
void tmq_tile_BuildEdgeTable(const TmqMapPoint* polygon, int32_t count, TmqFillEdge* storage, int32_t xOffset,
                             int32_t yOffset, TmqFillWorkArea* work);
void tmq_tile_ActivateEdges(int32_t row, TmqFillWorkArea* work);
void tmq_tile_FillScanLine(TmqTileRenderer* renderer, int32_t row, uint32_t fillColour, TmqFillWorkArea* work,
                           TmqMapWindow* window);
void tmq_tile_AdvanceEdges(TmqFillWorkArea* work);
void tmq_tile_SortActiveEdges(TmqFillWorkArea* work);
