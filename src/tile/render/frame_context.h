// The frame context: tile size and memory budget, zoom grids, the option word of the
// parameter switch, the per-pass state, the first-error record, the job windows and
// the background workers of GL buffer-object mode, and the main-window tile pass.
// Without a GL scene the pass keeps its state and draws through the map drawing.
#pragma once

#include <cstdint>

#include "tile/renderer.h"
#include "tile/view/tile_grid.h"
#include "tile/view/view.h"

struct TmqTileError {
  uint8_t set;
  int32_t code;
  int32_t line;
  char message[128];
  char file[128];
};

// The view-option record of parameter 0x4000.
struct TmqTileViewOptions {
  uint32_t first;
  uint32_t second;  // bits 2-8 percentage p, bits 9-18 value c of the derived perspective values
  int32_t rect[4];
  int16_t sizes[2];  // points when handed in and out, pixels while kept
  uint8_t spare[16];
};

struct TmqTileJob {
  uint32_t state;  // bits 0-3: 0 idle, 1 queued, 2 running, 4 done-waiting; 4-13 layer mask; 14 still wanted
  int16_t window;
};

struct TmqTileWorker {
  TmqTileRenderer* renderer;
  void* doneEvent;
  void* thread;
};

// Recorded parameters of the main window's tile pass: the map drawing's
// set-up runs again only when they changed or a redraw was requested.
inline constexpr uint32_t kPassViewChanged = 1u << 1;   // passFlags
inline constexpr uint32_t kTileRedrawRequested = 1u << 6;  // tileState
struct TmqTileMapPass {
  int32_t passCentreX = 0, passCentreY = 0;
  int32_t passScreenX = 0, passScreenY = 0;
  int32_t passScale = 0;
  int32_t styleScale = 0;
  uint16_t zoom = 0;
  int16_t passPitch = 0;
  int16_t passRotation = 0;
  int32_t passRect[4] = {};
  int32_t vehicleX = 0, vehicleY = 0;
  uint32_t passFlags = kPassViewChanged;
  uint32_t tileState = 0;
};

inline constexpr int kTileJobCount = 4;
inline constexpr int kMaxTileWorkers = 2;
inline constexpr uint32_t kInitialOptionWord = 0x3171;

struct TmqTileContext {
  int16_t tileSize;
  int16_t ownWindow;  // -1 with workers
  int16_t usedTiles;
  int16_t tileCapacity;
  int32_t tileCount;  // tiles a view needs (render mode 1)
  int32_t labelCapacity;
  TmqTileViewOptions viewOptions;
  int16_t vertexCapacity;
  uint32_t vertexBufferSize;
  uint8_t* vertexBuffer;
  int16_t eyeDistance;
  TmqTileGrid grid;
  TmqTileGrid grid256;
  uint32_t state;  // bit 0 created, 1 full redraw, 2 new zoom level, 3-7 frame state, 16 view changed
  TmqTileError error;
  void* tileCallbacks[2];
  void* hostCallback;
  float glScaleX;
  float glScaleY;
  uint32_t option;
  uint32_t budget;
  uint16_t textureAge;
  uint16_t refreshAge;
  float perspective[7];  // base, near, far, A, B, C, D
  uint32_t flags;        // bits 4-5 kept display bits, 6 pass bit, 16 shutdown, 18-20 workers
  uint32_t dirty;
  int32_t clockOffset;
  int32_t clock;
  TmqTileJob jobs[kTileJobCount];
  TmqTileWorker workers[kMaxTileWorkers];
  void* workEvent;
  void* lock1;
  void* lock2;
  uint32_t singleJobLayers;
  // What the last tile pass drew.
  int32_t lastZoom, lastRotation, lastPitch, lastCentreColumn, lastCentreRow, lastX, lastY, lastScale;
  int32_t lastRect[4];
  TmqTileMapPass mapPass;
  // The main window's view as the last tile pass left it: another drawer that
  // changed it since (the software frame, a view request) asks for the set-up.
  TmqTileView passView;
  // The GL frames: start of the current frame and end of the last (tick milliseconds), the redraw timer.
  uint32_t frameStart;
  uint32_t lastFrameEnd;
  uintptr_t redrawTimer;
};

inline constexpr uint32_t kContextShutdown = 1u << 16;
inline constexpr int kContextWorkerShift = 18;
inline constexpr int kFrameStateShift = 3;

// 0; -3 for a tile size that is not a power of two of at least 256; -5 when the
// context or one of its windows cannot be made; -1 when a host object cannot be made.
int tmq_tile_api_Init(TmqTileRenderer* renderer, int32_t tileSize, int32_t workers);
int tmq_tile_api_Free(TmqTileRenderer* renderer);
// Workers actually used: capped at 2, none unless render mode 2 with complete host services.
int tmq_tile_api_WorkerCount(const TmqTileRenderer* renderer, int32_t workers);
uint32_t tmq_tile_GetGlWorkerHeapSize(int32_t mode, int32_t workers);
int32_t tmq_tile_GetTileRowBytes(const TmqTileRenderer* renderer);
int tmq_tile_MarkDirty(TmqTileRenderer* renderer, uint32_t mask);
int tmq_tile_ReleaseTileObjects(TmqTileRenderer* renderer, TmqTileContext* context, uint32_t mask);
int tmq_tile_RefreshGlObjects(TmqTileRenderer* renderer, uint32_t mask);
// Keeps the first error only.
void tmq_tile_SetError(TmqTileRenderer* renderer, int32_t code, int32_t line, const char* message, const char* file);
int tmq_tile_api_SetParam(TmqTileRenderer* renderer, uint32_t selector, intptr_t value);
int tmq_tile_api_GetParam(TmqTileRenderer* renderer, uint32_t selector, void* out);
// The GL vertex buffer of buffer-object mode, lent to the data engine while idle: 0
// (also outside that mode or when present); -2 without workers; 3 without memory.
int tmq_tile_AcquireVertexBuffer(TmqTileRenderer* renderer);
int tmq_tile_ReleaseVertexBuffer(TmqTileRenderer* renderer);
// Pitch: the view's camera pitch in degrees (0..89).
int tmq_tile_DrawTilePass(TmqTileRenderer* renderer, int32_t x, int32_t y, const TmqWindowRect* rect,
                          int32_t centreColumn, int32_t centreRow, int32_t scale, int32_t rotation, int32_t pitch);
