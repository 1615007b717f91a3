// The online tile pass: raster tiles delivered by the online data service as
// blocks keyed by quad key, drawn over the map features of a window, either all
// tiles covering the view at the zoom of its scale, each stretched to the rectangle
// it covers on screen, or the one tile named by a quad key at its own size. Missing
// tiles are asked for; blocks that are not images are drawn as text.
#pragma once

#include <cstdint>

#include "tile/renderer.h"
#include "tile/view/view.h"

struct TmqFeatureKey;
struct TmqDalCell;

// Largest image buffer a window or the shared polygon-fill area lends to the pass.
inline constexpr int32_t kOnlineTileLentBytes = 409624;

struct TmqOnlineTileContext {
  TmqTileRenderer* renderer = nullptr;
  bool onlineTilesOn = false;
  // Host decoder of one tile block: 0 on success, with the image's format, width and height.
  int (*tileImageDecoder)(const uint8_t* data, int32_t size, uint8_t* buffer, int32_t bufferSize, int32_t* format,
                          int32_t* width, int32_t* height) = nullptr;
  uint8_t* windowBuffer = nullptr;  // the window's tile image buffer (may be null)
  int32_t windowBufferBytes = 0;
  uint8_t* sharedBuffer = nullptr;  // the renderer's polygon-fill area, used under its lock
  int32_t sharedBufferBytes = 0;
  void (*enterLock)(void* lock) = nullptr;
  void (*leaveLock)(void* lock) = nullptr;
  void* sharedLock = nullptr;
  // Host text drawing of a block that is not an image: 0 when drawn.
  int (*drawHostText)(void* user, const uint8_t* data, int32_t size, int32_t x, int32_t y, int window) = nullptr;
  // Data seams (null: tmq_dal_query, tmq_dal_free_cell, tmq_dal_request_online_data).
  int (*query)(const TmqFeatureKey* key, TmqDalCell* cell) = nullptr;
  int (*release)(TmqDalCell* cell) = nullptr;
  int (*requestOnline)(const TmqFeatureKey* key) = nullptr;
  void* user = nullptr;
};

// 0 when done or disabled; -1 for a quad key that names no tile; 3 when no image
// buffer can be had; 216 or 218 when the data engine reports a pending or
// impossible fetch. The zoom is capped at the longest quad key the grid builds.
int tmq_tile_DrawOnlineTiles(const TmqOnlineTileContext* ctx, const char* quadKey, const TmqTileView* view,
                             int window);
