// Tile placement and GL label anchors: where a tile of the current tile pass lands
// on the screen, where the centre of a raster tile lies in the renderer's own tile
// grid, the scale a GL label is drawn at and the projection of a label anchor; and
// the small geometry of the tile canvas (a tile's centre pixel, the left-turn test).
#pragma once

#include <cstdint>

#include "tile/view/tile_grid.h"

// The current tile pass: tile size, the origin tile and the pixel offsets.
struct TmqTilePass {
  int32_t tileSize;
  int32_t originColumn, originRow;
  int32_t offsetX, offsetY;
};

// x = size * (column - origin column) - offset x; y = offset y + size * (row - origin row - 1).
void tmq_tile_TileToScreen(const TmqTilePass* pass, int32_t column, int32_t row, int32_t* outX, int32_t* outY);

// The centre of raster tile (column, row) at tileZoom, as a pixel position inside the
// tile of the renderer's grid (at requestZoom) that holds it.
void tmq_tile_TileCentreToGrid(const TmqTileGrid* ownGrid, const TmqTileGrid* rasterGrid, int requestZoom,
                               int tileZoom, int32_t column, int32_t row, int32_t* outX, int32_t* outY);

// The GL depth limits G1 and G2 and the view's GL scale factor.
struct TmqGlLabelLimits {
  float nearLimit;  // G1
  float farLimit;   // G2
  float viewScale;
};
// 2-D views: the view scale; 3-D: -1.0 (not drawn) unless 5 * depth <= G1 and
// depth <= G2, else G1 / depth * the view scale.
float tmq_tile_GlLabelScale(bool threeD, const TmqGlLabelLimits* limits, float depth);

// The GL core's projection of a scene point to the screen: fills out[3] and answers
// the depth. Absent until the GL core exists.
using TmqGlProjectFn = float (*)(double x, double y, float* out);
// Projects a label anchor (1/3,600,000 degree) minus the view's GL origin (Web
// Mercator metres) and answers its label scale; -1.0 without a projection.
float tmq_tile_ProjectLabelPoint(bool threeD, const TmqGlLabelLimits* limits, const double origin[2], int32_t x,
                                 int32_t y, TmqGlProjectFn project, float* out);

// The global centre pixel of tile (column, row) of size s: (s*x + (s-1)/2, s*y + s/2).
void tmq_tile_TileCentrePixel(int32_t tileSize, int32_t column, int32_t row, int32_t* outX, int32_t* outY);

// 1 when the 16.16 fixed-point cross product (b - a) x (c - a) is positive.
int tmq_tile_IsLeftTurn(const int32_t a[2], const int32_t b[2], const int32_t c[2]);
