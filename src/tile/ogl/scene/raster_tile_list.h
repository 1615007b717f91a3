// The raster tiles a GL window of render kind 1 shows: each frame the tile
// squares the window's camera sees at the view's zoom are the scene's tiles in
// use; tiles that left the view stay (not in use) with their textures, as
// ancestors for the placeholders, until their square is reused. A
// tile without workers is drawn on the frame: the software map drawing renders
// it into the tile context's tile window, whose pixels become its texture.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/raster_tiles.h"

struct TmqEngine;
struct TmqTileView;

// The frame's listing for the main window (the scene's squares hook of render
// kind 1): the label set's tile squares of the view at the frame's zoom,
// found through the window's camera, flat or tilted, become the tiles in use,
// each at its square's index; a tile whose square was reused keeps its GL
// textures to be drawn into. The tile context's GL scale factors become the
// mercator metres of a grid pixel, so the tiles lie on the camera's ground. A
// window of another kind lists none. 0, the squares' error, or -2 without a
// scene or labels.
int32_t tmq_gl_UpdateRasterSquares(TmqEngine* engine);
// A listed tile's bottom-left corner in grid pixels from the view's centre, y
// up (the scene's tile position hook); times the GL scale factors it is the
// ground of the window's camera.
void tmq_gl_RasterTileToScreen(TmqEngine* engine, int32_t column, int32_t row, int32_t* x, int32_t* y);
// Draws a tile into the tile context's own tile window through the software
// map drawing and uploads it into the tile's first texture (the scene's hook
// for a tile without workers): 0, also when it was ready already; -202 / -203
// when the map data is not there yet; -2 without a tile window; else the
// drawing's or the upload's error.
int tmq_gl_LoadRasterTileNow(TmqEngine* engine, TmqGlRasterTile* tile, int32_t type);
