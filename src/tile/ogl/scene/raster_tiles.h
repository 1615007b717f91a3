// The raster-tile step of GL map windows of render kind 1: finished worker
// results become tile textures, missing tiles are requested, ready tiles are
// drawn, and a missing tile is covered by the matching part of a held
// ancestor so that the map shows no holes while it loads.
#pragma once

#include <cstdint>

#include "tile/label/tile_squares.h"

struct TmqEngine;
struct TmqLabelSet;

// A tile of the view: flag word bit 0 in use; bits 1-4, 5-8, 9-12 the states
// of the three textures (0 none, 1 requested, 2 ready).
inline constexpr uint32_t kGlTileInUse = 1u << 0;
inline constexpr int kGlTileStateBits = 4;
inline constexpr uint32_t kGlTileNone = 0, kGlTileRequested = 1, kGlTileReady = 2;
inline constexpr int kGlTileQuadKeyLength = 24;
struct TmqGlTileTextureRecord {
  uint32_t word = 0;    // pixel type bits 0-3, width bits 4-17, height bits 18-31
  uint32_t handle = 0;  // GL texture name, 0 when none
};
struct TmqGlRasterTile {
  uint32_t flags = 0;
  int32_t secondStamp = 0;  // seconds of host time
  int32_t zoom = 0;         // the length of the quad key
  int32_t column = 0, row = 0;
  char quadKey[kGlTileQuadKeyLength] = {};  // '1' to '4' per level from the top down
  TmqGlTileTextureRecord textures[3];

  uint32_t State(int texture) const { return (flags >> (1 + kGlTileStateBits * texture)) & 0xFu; }
  void SetState(int texture, uint32_t state) {
    const int shift = 1 + kGlTileStateBits * texture;
    flags = (flags & ~(0xFu << shift)) | ((state & 0xFu) << shift);
  }
};
inline constexpr int kGlRasterTiles = 64;
// The tiles of the view are the label set's tile squares: item i is the
// picture of square i, kept with its textures while the square is reused.
struct TmqGlRasterTiles {
  int16_t count = 0;
  TmqGlRasterTile items[kGlRasterTiles];
  TmqTmsSquare squares[kGlRasterTiles];
  // The grid pixel of the view's centre (x east, y from the south) when the
  // tiles were listed: the origin of the window camera's ground.
  int32_t originX = 0, originY = 0;
  int32_t unplaced = 0;  // tiles of the view the full list had no room for
  // The label set whose square list `squares` is (null while the tiles were
  // listed otherwise): a missing tile's ancestor is its square's.
  const TmqLabelSet* squareSet = nullptr;
};

// A request for a tile texture: status bits 0-3 (0 free, 1 posted, 3 result
// ready; 2 and 4 the workers'), type bits 4-13 (1 first texture, 2 second,
// 3 refresh of the first, 4 cells of the view), bit 14 still wanted.
inline constexpr uint32_t kGlTileRequestStatusMask = 0xFu;
inline constexpr uint32_t kGlTileRequestPosted = 1, kGlTileRequestResult = 3;
inline constexpr int kGlTileRequestTypeShift = 4;
inline constexpr uint32_t kGlTileRequestWanted = 1u << 14;
inline constexpr uint32_t kGlTileResultOwnStamp = 1u << 10;
inline constexpr uint32_t kGlTileResultSecondImage = 1u << 11;
struct TmqGlTileRequest {
  int16_t surface = -1;  // the map window holding the rendered bitmap
  int32_t column = 0, row = 0;
  uint32_t resultFlags = 0;
  int32_t resultStamp = 0;  // seconds
  uint32_t status = 0;
};
inline constexpr int kGlTileRequests = 4;

inline constexpr int32_t TMQ_GL_TILES_UNSERVED = -1000;
inline constexpr int32_t kGlTilePending = -202, kGlTileOffline = -203, kGlTileQueueFull = -204;

// 0, a request's error, or -1000 when tiles had to be requested and none could be served or covered.
int32_t tmq_gl_UpdateTileTextures(TmqEngine* engine);
// Draws every ready tile; when all are ready at step 1 the labels' cells are
// asked for and the step moves on. 0 or the first drawing error.
int32_t tmq_gl_DrawReadyTiles(TmqEngine* engine);
// Whether the raster tiles show the whole view: at least one tile of the
// view, every one of them ready, and none left out for want of room.
bool tmq_gl_RasterTilesWhole(const TmqEngine* engine);
// Covers a tile that is not ready with the part of its nearest held ancestor:
// 0 when nothing had to be drawn or it was drawn, else the drawing error.
int32_t tmq_gl_DrawTilePlaceholder(TmqEngine* engine, const TmqGlRasterTile* tile);
// Uploads a bitmap into a tile's texture record: in place when the record has
// a texture of the pixel type, else into a new one. 0 or the GL core's error.
int32_t tmq_gl_UploadTileSurface(TmqEngine* engine, int32_t pixelType, int32_t width, int32_t height,
                                 const uint8_t* pixels, TmqGlTileTextureRecord* texture);
// The sub-square of the ancestor's texture that covers the tile: offsets and side in pixels.
void tmq_gl_AncestorPart(const TmqGlRasterTile* tile, int32_t ancestorZoom, int32_t tileSize, int32_t* x, int32_t* y,
                         int32_t* side);
