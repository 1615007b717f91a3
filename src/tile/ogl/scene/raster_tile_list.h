// The raster tiles a GL window of render kind 1 shows: each frame the tiles of
// the tile grid at the view's zoom that cover the window are put in the scene's
// tile list (in use); tiles that left the view stay (not in use) with their
// textures, as ancestors for the placeholders, until their room is needed. A
// tile without workers is drawn on the frame: the software map drawing renders
// it into the tile context's tile window, whose pixels become its texture.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/raster_tiles.h"
#include "tile/view/tile_grid.h"

struct TmqEngine;
struct TmqTileView;

// The tiles covering a flat north-up window at zoom: the column and row range
// (rows from the south, both inclusive), the grid pixel at the window's
// top-left corner (x east, y from the south) and the screen pixels per grid pixel.
struct TmqGlTileSpan {
  int32_t zoom = 0;
  int32_t firstColumn = 0, lastColumn = -1;
  int32_t firstRow = 0, lastRow = -1;
  double originX = 0, originY = 0;
  double screenPerGridX = 1, screenPerGridY = 1;
};

// The span of the view's window rectangle at zoom: false for a rotated or
// tilted view, a view that cannot be converted or a span over more tiles than
// the list holds.
bool tmq_gl_ViewTileSpan(const TmqTileGrid* grid, const TmqTileView* view, int32_t zoom, TmqGlTileSpan* span);
// Puts the span's tiles in the list in use and every other tile out of use.
// A tile already listed keeps its textures; a new one takes a free item, else
// the item out of use that is least useful as an ancestor (one without a ready
// texture, then the finest zoom). The number of tiles in use.
int32_t tmq_gl_PutSpanTiles(TmqGlRasterTiles* tiles, const TmqTileGrid* grid, const TmqGlTileSpan& span);
// The frame's listing for the main window (the scene's squares hook of render
// kind 1): lists the view's tiles and sets the tile context's GL view scale
// factors (a host's, through the map module's GL view scale) to the window's
// screen pixels per tile pixel, so that the tiles show the map at the view's
// own scale. A view it cannot list (tilted, turned) lists none, and the
// software frame stands in. 0, or -2 without a scene.
int32_t tmq_gl_ListViewRasterTiles(TmqEngine* engine);
// A listed tile's bottom-left corner in grid pixels from the window's
// bottom-left corner, y up (the scene's tile position hook); times the GL
// scale factors it is the window's, as the 2-D projection takes it.
void tmq_gl_RasterTileToScreen(TmqEngine* engine, int32_t column, int32_t row, int32_t* x, int32_t* y);
// Draws a tile into the tile context's own tile window through the software
// map drawing and uploads it into the tile's first texture (the scene's hook
// for a tile without workers): 0, also when it was ready already; -202 / -203
// when the map data is not there yet; -2 without a tile window; else the
// drawing's or the upload's error.
int tmq_gl_LoadRasterTileNow(TmqEngine* engine, TmqGlRasterTile* tile, int32_t type);
