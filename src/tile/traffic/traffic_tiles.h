// Traffic overlay tiles of the GL map: each visible GL tile gets a texture into
// which the traffic lines of that tile were drawn by the software rasteriser;
// textures are re-rendered when their data are older than the refresh age and
// dropped after the drop age. With tile workers the tiles are rendered as jobs;
// without, in the UI thread in the synchronous tile window. GL texture work and
// the tile view set-up go through seams (the GL scene is a separate room).
#pragma once

#include <cstdint>

#include "tile/jobs/tile_jobs.h"
#include "tile/overlay/request_list.h"
#include "tile/overlay/sign_boards.h"
#include "tile/traffic/traffic_lines.h"

// Traffic state of a tile item (flags bits 5-8).
inline constexpr uint32_t kTrafficTileNone = 0;
inline constexpr uint32_t kTrafficTileStale = 1;
inline constexpr uint32_t kTrafficTileCurrent = 2;
inline constexpr uint32_t kTileItemInUse = 1;
inline constexpr uint32_t kTileOptionOnline = 1u << 13;
inline constexpr uint32_t kTileStateRefresh = 1u << 0;
inline constexpr uint32_t kTileStatePending = 1u << 1;
inline constexpr uint32_t kTileStateUnreachable = 1u << 2;
inline constexpr uint32_t kTrafficTileHookBefore = 2;
inline constexpr uint32_t kTrafficTileHookAfter = 0x80000002u;
inline constexpr int kTrafficTileNoCells = -5;

struct TmqTrafficTileItem {
  uint32_t flags = 0;
  uint32_t trafficStamp = 0;
  int32_t zoom = 0;
  int32_t column = 0;
  int32_t row = 0;
  char quadKey[32] = {};
  void* hookData = nullptr;
  TmqSignTexture trafficTexture;

  uint32_t TrafficState() const { return (flags >> 5) & 0xF; }
  void SetTrafficState(uint32_t s) { flags = (flags & ~(0xFu << 5)) | (s & 0xF) << 5; }
};

// Host tile hook: (window, code, quad key, map rectangle, hook data, zero); -1 drops the tile.
using TmqTileDrawHook = int (*)(int32_t window, uint32_t code, const char* quadKey, const TmqViewMapRect* rect,
                                void* hookData, int32_t zero);

struct TmqTrafficTileState {
  TmqTrafficContext traffic;  // renderer, settings, cancel request and data seams
  TmqTileJobState* jobs = nullptr;  // null without tile workers
  TmqRequestList* requests = nullptr;
  int16_t syncTileWindow = -1;
  TmqTrafficTileItem* tileItems = nullptr;
  int32_t tileItemCount = 0;
  uint16_t trafficRefreshAge = 300;
  uint16_t textureDropAge = 1800;
  uint32_t now = 0;
  int32_t zoom = 0;
  uint32_t tileState = 0;
  uint32_t tileOptions = kTileOptionOnline;
  TmqTileDrawHook tileDrawHook = nullptr;
  uint32_t backgroundColour = 0;
  float glScaleX = 1.0f;
  float glScaleY = 1.0f;

  // Seams of the GL scene and the renderer API.
  int (*setupTileView)(void* user, int window, int32_t column, int32_t row, int32_t zoom, TmqTileView** view) = nullptr;
  int (*deleteTexture)(void* user, TmqSignTexture* texture) = nullptr;
  int (*createTexture)(void* user, int window, TmqSignTexture* texture) = nullptr;
  int (*updateTexture)(void* user, int window, TmqSignTexture* texture) = nullptr;
  int (*tileToScreen)(void* user, const TmqTrafficTileItem* item, int32_t* x, int32_t* y) = nullptr;
  int (*drawQuad)(void* user, const float quad[4], int32_t width, int32_t height, uint32_t alpha,
                  const TmqSignTexture* texture) = nullptr;
  uint32_t (*hostTime)(void* user) = nullptr;
  void* user = nullptr;
};

// Draws (draw 1) the traffic of the view's cells into the window, or (draw 0) only
// finds the newest time stamp. 0, -202, -203 (wins over -202), -5 without a cell
// list, or the last block result.
int tmq_tile_DrawTrafficTileLines(TmqTrafficTileState* state, TmqTileView* view, int window, int draw,
                                  int32_t* pendingCells, int32_t* pendingCount, uint32_t* stampOut);
// Job runner of kind 2: renders one tile into the slot's window.
int tmq_tile_RenderTrafficTile(TmqTrafficTileState* state, TmqTileJobSlot* slot, const TmqTileJobRequest* job,
                               TmqTileJobOutput* out);
// The per-frame pass. 0, or the first error of a texture operation, a view set-up or a clear.
int tmq_tile_DrawTrafficTiles(TmqTrafficTileState* state);
