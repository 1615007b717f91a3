// The layer passes of a GL map window. A pass of one kind lists the map cells
// of its kind in the view, refreshes the GL layer records holding their
// meshes, adopts the meshes the background worker has finished, and draws the
// records depth band by depth band, interleaving the other layer arrays and
// the planned route when the stencil can keep them apart. The layer records,
// their building and drawing belong to the GL map scene, which fills the
// record below and its services; this is only the driver.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/gl_layer.h"

struct TmqEngine;

// Pass kinds, each with its array of layer records.
inline constexpr int kGlPassRoads = 32;    // array A
inline constexpr int kGlPassAreas = 64;    // array B
inline constexpr int kGlPassLayerC = 128;  // array C
inline constexpr int kGlPassTop = 256;     // array D

// An array of the scene's layer records (TmqGlLayer, the first member of each
// element) `stride` bytes apart; records null: the array does not exist.
struct TmqGlLayerArray {
  uint8_t* records = nullptr;
  int32_t stride = 0;
  int32_t count = 0;
  TmqGlLayer* At(int32_t i) const { return reinterpret_cast<TmqGlLayer*>(records + static_cast<intptr_t>(i) * stride); }
};

// A background request: state in bits 0-3 (3 done), kind in bits 4-13.
inline constexpr uint32_t kGlRequestStateMask = 0xFu;
inline constexpr uint32_t kGlRequestDone = 3;
inline constexpr int kGlRequestKindShift = 4;
inline constexpr uint32_t kGlRequestKindMask = 0x3FFu;
struct TmqGlLayerRequest {
  uint32_t state = 0;
  const TmqGlLayer* prepared = nullptr;  // the prepared layer record
  // The record it was built for: its cell, view scale and resolution (a
  // cell's meshes of one scale differ by resolution between the flat and the
  // tilted view).
  uint32_t key = 0;
  int32_t scale = 0;
  double resolution = 0;
  uint32_t stamp = 0;
  uint8_t hasPrepared = 0;
  uint8_t absolute = 0;  // the time stamp is absolute host time
  void* block = nullptr;
  uint32_t blockSize = 0;
};
inline constexpr int kGlLayerRequests = 4;
inline constexpr int kGlCellListCapacity = 200;

struct TmqGlLayerServices {
  void* scene = nullptr;
  // The cells of a cell type inside the current view into the window's list; 0 or an error.
  int (*listCells)(void* scene, int32_t cellType, int32_t window, int32_t* cells, int32_t capacity,
                   int32_t* count) = nullptr;
  // Readiness codes of the newer map data (23 and 21 switch the road and area cell types).
  int (*roadDataReady)(void* scene) = nullptr;
  int (*areaDataReady)(void* scene) = nullptr;
  void (*refreshRecords)(void* scene, const TmqGlLayerArray* array, int32_t cell, int32_t kind) = nullptr;
  void (*clearRecord)(void* scene, TmqGlLayer* record) = nullptr;
  void (*copyRecord)(void* scene, TmqGlLayer* target, const TmqGlLayer* source) = nullptr;
  void (*uploadRecord)(void* scene, TmqGlLayer* record) = nullptr;
  void (*deleteBuffers)(void* scene, TmqGlLayer* record) = nullptr;
  void (*drawBand)(void* scene, const TmqGlLayerArray* array, int32_t pass, int32_t band,
                   int32_t depthOffset) = nullptr;
  void (*drawRouteBand)(void* scene, int32_t pass, int32_t band) = nullptr;
  void (*freeBlock)(void* scene, void* block, uint32_t size) = nullptr;
  // Sets the clock offset from an absolute host time stamp.
  void (*setClockOffset)(void* scene, uint32_t hostTime) = nullptr;
  void (*lock)(void* handle) = nullptr;
  void (*unlock)(void* handle) = nullptr;
  void (*freeBuildingBuffers)(void* scene) = nullptr;
};

struct TmqGlLayerPasses {
  TmqGlLayerArray arrays[4];  // A, B, C, D
  TmqGlLayerRequest requests[kGlLayerRequests];
  void* lockHandle = nullptr;
  uint32_t scaleWord = 0;  // mode in bits 29-31, map scale in bits 9-28
  int32_t farScaleThreshold = 0;
  uint32_t displayWord = 0;  // bits 2-3: the depth-offset area pass
  uint8_t layerC = 0;        // array C takes part
  uint8_t clockHold = 0;
  int32_t clockOffset = 0;  // seconds
  uint32_t now = 0;         // seconds
  uint8_t stencil = 0;      // the GL state's stencil option
  uint8_t perspective = 0;  // the view is perspective
  int32_t viewScale = 0;
  int32_t cells[kGlCellListCapacity] = {};
  TmqGlLayerServices services;
};

// 0; -2 for missing records, a missing lock handle or another kind; or the listing's error.
int tmq_gl_DrawLayerPass(TmqEngine* engine, int32_t kind, int32_t window);
int tmq_gl_DrawAreaLayerPass(TmqEngine* engine, int32_t window);
// The pass of kind 128, then, when it succeeded, the pass of kind 32.
int tmq_gl_DrawRoadLayerPass(TmqEngine* engine, int32_t window);
int tmq_gl_DrawTopLayerPass(TmqEngine* engine, int32_t window);
int tmq_gl_ReleaseBuildings(TmqEngine* engine);
