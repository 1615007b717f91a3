// Settings, host hooks and the stop flag of the 2-D map drawing: what the map-view
// control and the host set and the feature passes read. The renderer holds one of
// these through its mapDraw pointer; without it the passes use the defaults below.
#pragma once

#include <atomic>
#include <cstdint>

#include "tile/renderer.h"

struct TmqTileView;
struct TmqMapLabels;  // tile/draw/label_pass.cpp
struct TmqDalCell;
struct TmqTrafficContext;
struct TmqOverlayContext;
struct TmqOnlineTileContext;

// Tick pattern of the symbol style file (44 bytes): short strokes across a line.
struct TmqTickPattern {
  int16_t patternId = 0;
  int16_t patternColour = 0;  // colour index
  int16_t tickSpacing = 0;    // pixels
  int16_t tickWidth = 0;      // pen width in pixels
  uint8_t unread[36] = {};
};
inline constexpr int kTickPatternCapacity = 256;

// A window's own class list: count > 0 lists suffixes left out, count < 0 the only
// suffixes drawn (-count entries), 0 none.
struct TmqWindowClassList {
  int16_t count = 0;
  const int32_t* list = nullptr;
};

// The host surface record handed to a host that draws the labels itself.
struct TmqHostSurface {
  uint8_t reserved = 0;
  uint8_t pixelFormat = 0;  // 2 RGB565; 1 32-bit, 5 32-bit with red and blue swapped
  int16_t windowIndex = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t anchorX = 0;
  int16_t anchorY = 0;
  int32_t rect[4] = {};  // left, top, right, bottom
  uint8_t* pixels = nullptr;
};

// layerFlags bits.
inline constexpr uint32_t kLayerPointClassMask = 7u;       // bits 0-2: 1/4 every point class, 2 none, 3 the list
inline constexpr uint32_t kLayerNoPointNames = 1u << 3;    // also hides geometry kind 4
inline constexpr uint32_t kLayerHideAreas = 1u << 4;       // geometry kinds 1 and 14
inline constexpr uint32_t kLayerHideRoads = 1u << 5;       // geometry kinds 5 and 17
inline constexpr uint32_t kLayerHideKind3 = 1u << 7;
inline constexpr uint32_t kLayerNoOverlay30 = 1u << 8;     // also: skip banded area records
inline constexpr uint32_t kLayerNoOnlineTiles = 1u << 9;

struct TmqMapDrawSettings {
  void* host = nullptr;  // first argument of every hook
  // Set by the map-view control (another thread may set it); passes stop at the
  // next record, group, cell or step.
  std::atomic<uint8_t> cancelFlag{0};

  uint32_t layerFlags = 4;  // every point class shown
  uint32_t clipFlags = 0;   // bit 16 no near cells, bit 20 segment clip mode 3, bit 30 point icons keep apart
  uint32_t levelFlags = 0;  // bit 1 finest level only; bits 2-16 and 17-31 arrow spacings
  uint32_t modeFlags = 0;   // bits 12-19 and 20-27 perspective name sizes, 28-30 listing level, 31 bands
  int32_t backgroundClass = 0;  // class whose class style is the background
  uint32_t flagWord = 0;        // bit 12 skip points inside near cells, bits 13 and 16 elevated roads

  const int32_t* hiddenClasses = nullptr;
  int16_t hiddenClassCount = 0;
  const int32_t* pointClasses = nullptr;  // ascending
  int32_t pointClassCount = 0;
  const int32_t* excludedSuffixes = nullptr;
  uint16_t excludedSuffixCount = 0;
  TmqWindowClassList classLists[kMapWindowCount];
  uint32_t backgroundPixel[kMapWindowCount] = {};  // written by the background fill

  TmqTickPattern tickPatterns[kTickPatternCapacity];
  int16_t tickPatternCount = 0;

  int16_t roadLayer = 2;  // 23 when the newer road data are in use
  int16_t areaLayer = 0;  // 21 when the extended area data are in use

  // Host hooks, each optional.
  void (*stepHook)(void* host, int32_t window, const TmqTileView* view, int32_t code) = nullptr;
  int (*beforeDrawHook)(void* host, int32_t window, const TmqTileView* view) = nullptr;  // -1 ends the frame
  int (*roadLevelHook)(void* host, int32_t cellValue, int32_t recordValue, int8_t* start, int8_t* end,
                       int8_t* spare) = nullptr;
  int (*areaFillHook)(void* host, const int32_t* points, int32_t count, uint32_t outline, uint32_t fill,
                      int32_t outlineWidth, int32_t classCode, uint32_t fillInfo, int32_t window) = nullptr;
  int32_t (*classMapHook)(void* host, int32_t classCode) = nullptr;
  int (*poiLabelHook)(void* host, const char16_t* text, int32_t classCode, int32_t x, int32_t y) = nullptr;
  int (*pointMarkHook)(void* host, const TmqTileView* view, int32_t x, int32_t y, int32_t markFlags, int32_t spare,
                       int32_t window) = nullptr;
  // Arrow hooks: 0 means the host drew the arrow.
  int (*arrowHook)(void* host, int32_t x, int32_t y, int32_t size, int32_t length, int32_t sinA, int32_t cosA,
                   int32_t window) = nullptr;
  int (*arrowHook2)(void* host, int32_t x, int32_t y, int32_t size, int32_t length, int32_t sinA, int32_t cosA,
                    int32_t window) = nullptr;
  int (*drawBackgroundHook)(void* host, const int32_t* corners, int32_t count, uint32_t colour, uint32_t colour2,
                            int32_t styleValue, int32_t classCode, uint32_t pattern, int32_t window) = nullptr;
  int (*hostLabelHook)(void* host, const TmqHostSurface* surface) = nullptr;

  // Passes drawn by other parts of the renderer (online tiles, labels, placed
  // labels, the route line); a null pass is skipped.
  int (*onlineTilePass)(TmqTileRenderer* renderer, const char* quadKey, TmqTileView* view, int window) = nullptr;
  int (*labelPass)(TmqTileRenderer* renderer, TmqTileView* view, int window) = nullptr;
  int (*placedLabelPass)(TmqTileRenderer* renderer, TmqTileView* view, int window) = nullptr;
  int (*routePass)(TmqTileRenderer* renderer, TmqTileView* view, int passType, int window) = nullptr;
  TmqMapLabels* labels = nullptr;  // the label pass's engine and lists, made on first use

  // Cell source of the layer queries: opens the block of (cell, layer) into a
  // descriptor and gives it back; null uses the data engine.
  int (*openLayerCell)(void* host, int32_t cellId, int layer, TmqDalCell* cell) = nullptr;
  void (*closeLayerCell)(void* host, TmqDalCell* cell) = nullptr;
  // Layers the map-view control draws over the map of a frame, each off when null.
  // The frame fills in the renderer, view, window and stop flag, and the seams left
  // null are the drawing's own: cell listing, layer query and software strokes.
  const TmqTrafficContext* traffic = nullptr;         // traffic lines, over the roads
  const TmqOverlayContext* overlay = nullptr;         // overlay feature layer (map layer 32)
  const TmqOnlineTileContext* onlineTiles = nullptr;  // online raster tiles, over the areas
  uint16_t symbolOptions = 0;                         // bit 0: the symbol layer (map layer 47)
};

// The renderer's drawing settings, or the shared read-only defaults when it has none.
const TmqMapDrawSettings& tmq_tile_DrawSettings(const TmqTileRenderer* renderer);
// Allocates the renderer's settings record (kept when present); -4 without memory.
int tmq_tile_InitMapDrawing(TmqTileRenderer* renderer);
void tmq_tile_FreeMapDrawing(TmqTileRenderer* renderer);
// Copies the 2-D and 3-D scale steps of the renderer's style tables into the renderer.
void tmq_tile_UseStyleScaleSteps(TmqTileRenderer* renderer);
// True when the renderer's stop flag is set.
bool tmq_tile_DrawCancelled(const TmqTileRenderer* renderer);
