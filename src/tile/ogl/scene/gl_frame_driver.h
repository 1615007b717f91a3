// The GL frame of the main map window: the frame budget, the choice between
// the 3-D city, the pitched tile road and the layer road, the passes of each
// in their fixed order, the label steps that advance the tile context's frame
// step, and the redraw timer that brings the next frame while work is left.
// Steps that belong to the neighbours (building squares, route ribbon, route
// signs, labels, raster tiles, the host's sky) are reached through the frame
// hooks; a hook left null is an empty step.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/road_label_cells.h"

struct TmqEngine;
struct TmqGlRasterTile;
struct TmqGlState;
struct TmqTileContext;
struct TmqTileRenderer;
struct TmqTileView;

inline constexpr uint32_t kGlRedrawTimerId = 75892;
inline constexpr int32_t kGlFrameInterrupted = static_cast<int32_t>(0x80041005u);

// Frame steps (bits 3-7 of the tile context's step word).
inline constexpr uint32_t kGlStepViewChanged = 1;
inline constexpr uint32_t kGlStepLayersDone = 3;
inline constexpr uint32_t kGlStepCollectLabels = 4;
inline constexpr uint32_t kGlStepLabelsCollected = 5;
inline constexpr uint32_t kGlStepComplete = 6;
// Flag-word bits of the frame (the tile context's flag word).
inline constexpr uint32_t kGlFrameLatch = 1u << 0;
inline constexpr uint32_t kGlFrameSlowRedraw = 1u << 1;
inline constexpr uint32_t kGlFrameDataMissing = 1u << 2;
inline constexpr uint32_t kGlFrameViewMoved = 1u << 3;
inline constexpr uint32_t kGlFrameBit31 = 1u << 31;

// The road-label cells of the view (the cells of a TmqGlRoadLabelSet, built by
// the tile workers): flag bit 0 wanted, bits 1-3 the built state (0 not built).
inline constexpr int kGlRoadLabelCells = kGlRoadLabelCellCount;
inline constexpr uint32_t kGlRoadLabelWanted = kGlLabelCellWanted;
inline constexpr int kGlRoadLabelBuiltShift = kGlLabelCellStateShift;
inline constexpr uint32_t kGlRoadLabelBuiltMask = kGlLabelCellStateMask;

// The steps of the frame that other parts of the system provide.
struct TmqGlFrameHooks {
  void* host = nullptr;
  // The host: redraw timer (a handle, 0 when none was started), sky overlay, drawing callback, clock.
  uintptr_t (*setRedrawTimer)(void* host, uint32_t id, uint32_t periodMs) = nullptr;
  void (*killRedrawTimer)(void* host, uintptr_t handle, uint32_t id) = nullptr;
  void (*overlay)(void* host, int32_t left, int32_t top, int32_t width, int32_t height, int32_t flag,
                  int32_t window) = nullptr;
  void (*hostDraw)(void* host, int32_t window, const TmqTileView* view, int32_t stage) = nullptr;
  int (*clock)(void* host, int32_t selector, int32_t* seconds) = nullptr;
  // Building squares, 3-D city and buildings.
  int (*updateSquares)(TmqEngine* engine) = nullptr;
  int (*loadViewSquares)(TmqEngine* engine, TmqTileView* view) = nullptr;
  int (*render3DCity)(TmqEngine* engine) = nullptr;
  int (*drawSquares)(TmqEngine* engine, TmqTileView* view, int32_t stencilRef) = nullptr;
  int (*drawLoadedSquares)(TmqEngine* engine, int32_t window) = nullptr;
  int (*drawBuildings)(TmqEngine* engine) = nullptr;
  // Route: suggested-route preparation, signs, ribbon and buffers, the software route layers.
  int (*suggestRoutePrepare)(TmqEngine* engine) = nullptr;
  int (*flushDataRequests)(TmqEngine* engine) = nullptr;
  int (*drawRouteSigns)(TmqEngine* engine, TmqTileView* view) = nullptr;
  int (*buildRouteSquareBlocks)(TmqEngine* engine) = nullptr;
  int (*buildRouteCellBlocks)(TmqEngine* engine) = nullptr;
  int (*buildVehicleLinkPiece)(TmqEngine* engine) = nullptr;
  int (*drawRouteSquareBlocks)(TmqEngine* engine) = nullptr;
  int (*drawRouteBuffers)(TmqEngine* engine) = nullptr;
  int (*drawRouteLayers)(TmqEngine* engine) = nullptr;
  // The map-view control's overlay layer over the map of the window.
  int (*drawOverlayLayer)(TmqEngine* engine, int32_t window) = nullptr;
  // Labels: the label pass, collection, drawing, the label pool and tile requests.
  int (*runLabelPass)(TmqEngine* engine) = nullptr;
  int (*collectLabels)(TmqEngine* engine) = nullptr;  // moves the step to 5 on success
  int (*labelDrawPassA)(TmqEngine* engine) = nullptr;
  int (*labelDrawPassB)(TmqEngine* engine) = nullptr;
  int (*labelDrawAll)(TmqEngine* engine) = nullptr;
  int (*findCellLabels)(TmqEngine* engine, int32_t cell) = nullptr;  // 1 when the pool has the cell
  void (*trimLabelPool)(TmqEngine* engine, int32_t mode) = nullptr;
  int (*requestTiles)(TmqEngine* engine, TmqTileView* view, int32_t type) = nullptr;
  // Raster tiles (render kind 1): the tile step (set by the scene), the request of a tile's
  // texture to the workers or its loading on the frame, and a tile's screen position.
  int (*updateTileTextures)(TmqEngine* engine) = nullptr;
  int (*drawReadyTiles)(TmqEngine* engine) = nullptr;
  int (*requestTile)(TmqEngine* engine, TmqGlRasterTile* tile, int32_t type) = nullptr;
  int (*loadTileNow)(TmqEngine* engine, TmqGlRasterTile* tile, int32_t type) = nullptr;
  void (*tileToScreen)(TmqEngine* engine, int32_t column, int32_t row, int32_t* x, int32_t* y) = nullptr;
  // The 3-D city is on (with its hook).
  uint8_t city3D = 0;
};

// 1 when the frame's budget is spent (the latch stays set for the frame).
uint8_t tmq_gl_FrameTimeElapsed(TmqTileContext* context, int shortBudget);
// One frame of window windowIndex: 0, the first error of a pass, or 0x80041005 when interrupted.
int32_t tmq_gl_RenderFrame(TmqEngine* engine, int16_t windowIndex);
int32_t tmq_gl_DrawMapLayers(TmqEngine* engine);
int32_t tmq_gl_RenderPitchedFrame(TmqEngine* engine);
int32_t tmq_gl_CollectAndDrawLabels(TmqEngine* engine);
int32_t tmq_gl_DrawLabelsPassB(TmqEngine* engine);
int32_t tmq_gl_RunLabelStep(TmqEngine* engine);
// The four road-label cells of the GL state for the cells of the view: 0
// nothing to request, -1 a request is needed. A null list clears every wanted bit.
int32_t tmq_gl_AssignRoadLabelCells(TmqTileRenderer* renderer, TmqGlState* state, const int32_t* cells, int32_t count);
// The frame step of the tile context.
uint32_t tmq_gl_FrameStep(const TmqTileContext* context);
void tmq_gl_SetFrameStep(TmqTileContext* context, uint32_t step);
