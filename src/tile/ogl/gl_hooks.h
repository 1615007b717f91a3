// The hooks the GL core installs in the renderer at GL start: the read-back of
// the GL picture into a software window, the route-revision query, the id
// exclusion test, the 2-D UI drawing and the 3-D layer of a GL-drawn window.
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqGlBlendTarget;
struct TmqGlUiElement;
struct TmqGlDisplayParams;
struct TmqMapWindow;
struct TmqRevisedPosition;
struct TmqTileView;

// Renderer flag-word bit: GL is present (set by the GL start-up).
inline constexpr uint32_t kRendererGlPresent = 1u << 12;

struct TmqTileGlHooks {
  TmqEngine* engine = nullptr;  // the engine whose GL the hooks draw with
  // The GL frame of the main window (the GL map scene's frame driver).
  int32_t (*renderFrame)(TmqEngine* engine, int16_t window) = nullptr;
  int (*readBack)(TmqEngine* engine, TmqGlBlendTarget* target) = nullptr;
  int (*routeRevision)(TmqEngine* engine, TmqRevisedPosition* out) = nullptr;
  int (*excludedId)(TmqEngine* engine, int32_t id) = nullptr;
  int (*draw2DUI)(TmqEngine* engine, int32_t count, const TmqGlUiElement* elements) = nullptr;
  int (*render3DLayer)(TmqEngine* engine, const TmqGlDisplayParams* params, TmqMapWindow* window) = nullptr;
  // Told of each view the software rasteriser draws while the render mode is
  // software with GL started (a host switched the map to software).
  void (*softwareFrame)(TmqEngine* engine, const TmqMapWindow* window) = nullptr;
  // Releases the GL objects the renderer's dirty mask names: bits 0 and 1 (map
  // and received data changed) drop the meshes built from that data.
  void (*releaseObjects)(TmqEngine* engine, uint32_t mask) = nullptr;
  // Screen to map for a window's view through GL: scene true, through the
  // renderer's GL view record (the window shows the GL map scene); false,
  // through the GL window's camera. The GL conversion's status.
  int (*screenToMap)(TmqEngine* engine, const TmqTileView* view, bool scene, int32_t sx, int32_t sy, int32_t* outX,
                     int32_t* outY) = nullptr;
};
