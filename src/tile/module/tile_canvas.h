// Tile canvas: one tile of the renderer's tile grid (TMS zoom, column, row) turned
// into pixels. A renderer window is set up to cover exactly the tile, and the tile's
// texture is filled either by drawing the vector map into that window or, at zoom
// levels of the raster range, by decoding the tile's raster squares into it. The
// textures are reached through a table of texture operations, the GL core's
// (tmq_tile_GlTextureOps) in a running renderer; the raster squares through the
// host's square source and decoder.
#pragma once

#include <cstdint>

#include "tile/module/tile_placement.h"
#include "tile/renderer.h"
#include "tile/view/tile_grid.h"

// Tile item flag word: bit 0 in use; bits 1-4 state.
inline constexpr uint32_t kTileItemInUse = 1u << 0;
inline constexpr int kTileItemStateShift = 1;
enum : uint32_t { kTileNew = 0, kTileWaiting = 1, kTileDone = 2 };

struct TmqEngine;

struct TmqTileItem {
  uint32_t flags;
  int32_t zoom, column, row;
  uint32_t textureWord;  // bits 0-3 pixel format, 4-17 width, 18-31 height
  void* texture;
  uint32_t key;  // the tile's data key for the feature drawing
};
inline uint32_t tmq_tile_ItemState(const TmqTileItem* t) { return (t->flags >> kTileItemStateShift) & 0xFu; }

// Texture operations; a texture is the operations' own record.
struct TmqTileTextureOps {
  void* host;
  void* (*create)(void* host, int32_t format, int32_t width, int32_t height, const uint8_t* pixels);
  // Replaces a rectangle of the texture with pixels of a pixel type (the window's,
  // or a decoded raster square's).
  int (*update)(void* host, void* texture, int32_t format, int32_t x, int32_t y, int32_t width, int32_t height,
                const uint8_t* pixels);
  void (*destroy)(void* host, void* texture);
};

// A raster square of a tile: its quad key.
struct TmqTileSquare {
  char quadKey[24];
};

struct TmqTileCanvas {
  TmqTileRenderer* renderer;
  int window;               // the grid window tiles are drawn into (tile size square)
  const TmqTileGrid* grid;  // the renderer's tile grid
  int32_t currentZoom;      // the zoom level of the scale being drawn
  int32_t rasterZoomLimit;  // raster tiles up to this zoom level
  bool loadFeaturesFirst;   // the prefetch switch
  int32_t blockSize;        // raster block size (placement alignment)
  TmqTileTextureOps textures;
  void* host;
  // Draws the feature layers of a tile into the window: 0, or the data engine's code.
  int (*drawLayers)(void* host, TmqTileRenderer* renderer, int window, const TmqTileItem* tile);
  // The raster squares of a tile (at most 16): the count, or < 0.
  int (*squares)(void* host, const TmqTileItem* tile, TmqTileSquare* out, int32_t capacity);
  // Fetches a square's bytes: the data engine's code (0, 205, 216, 218, ...).
  int (*fetchSquare)(void* host, const TmqTileSquare* square, const uint8_t** data, int32_t* size);
  // Decodes a square into buffer: 0 with its width, height and pixel format.
  int (*decode)(void* host, const uint8_t* data, int32_t size, uint8_t* buffer, int32_t bufferSize, int32_t* width,
                int32_t* height, int32_t* format);
  bool suspended;  // drawing suspended: a drawn tile does not become done
};

// Sets the canvas window up to cover the tile: 0; -8 bad window; -3 a window that is
// not tile size square.
int tmq_tile_PrepareTileWindow(TmqTileCanvas* canvas, const TmqTileItem* tile);
// Draws the vector map of the tile into the window: 0; -202 data not there yet;
// -203 no network; another drawing error.
int tmq_tile_RenderTileToWindow(TmqTileCanvas* canvas, TmqTileItem* tile);
// Fills the tile's texture (raster or vector by the zoom level): 0, -2, -3, -202,
// -203 or the texture operation's error.
int tmq_tile_BuildTileTexture(TmqTileCanvas* canvas, TmqTileItem* tile);
int tmq_tile_canvas_BuildRasterTile(TmqTileCanvas* canvas, TmqTileItem* tile);
int tmq_tile_canvas_DrawSquares(TmqTileCanvas* canvas, TmqTileItem* tile, int32_t count, const TmqTileSquare* squares);

// The GL core's tile textures as texture operations: a texture is a GL tile texture
// (its size word and GL name) of the engine's GL context, of the pixel types the GL
// takes (2 RGB565, 3 24-bit, 4 32-bit RGBA); create answers null for another type or
// when GL gives no name.
TmqTileTextureOps tmq_tile_GlTextureOps(TmqEngine* engine);
// The size word and GL name of a texture made by those operations (0, 0 for null).
void tmq_tile_GlTextureOf(const void* texture, uint32_t* sizeWord, uint32_t* name);
// Draws a GL-made tile texture as an opaque quad: its corner at the tile's place in
// the tile pass, its size the texture's, both times the frame's two GL scale
// factors. 0; -2 without a texture; the GL core's error.
int tmq_tile_DrawTileTexture(TmqEngine* engine, const TmqTilePass* pass, const TmqTileItem* tile);
