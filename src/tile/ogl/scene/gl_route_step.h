// The planned route of GL frames drawn as route layers (the raster-tile, the
// pitched tile and the 3-D city roads of the frame): the held route of the
// engine core with its shape buffer, drawn in the GL view's metres.
#pragma once

#include <cstdint>
#include <vector>

#include "tile/ogl/route_gl/route_blocks.h"
#include "tile/ogl/route_gl/route_layers.h"
#include "tile/route/route.h"

struct TmqEngine;
struct TmqGlContext;

struct TmqGlSceneRoute {
  TmqGlRouteLayers layers;  // the layer textures, kept from frame to frame
  // The route to draw; without a source, the engine core's held route.
  TmqRouteDisplay* (*source)(void* host) = nullptr;
  void* sourceHost = nullptr;
  TmqRouteDisplay display;
  std::vector<uint8_t> workArea;
  int32_t workAreaLegs = -1;  // the legs the work area is laid out for
  TmqGlRouteBlocks blocks{};  // the route cell and square blocks of street scales and the vehicle link piece
  int32_t squaresJournalled[4] = {-1, -1, -1, -1};
  int32_t cellsJournalled[2] = {-1, -1};
};

// The route the scene's frames draw (the source's, else the engine core's
// held route with its shape buffer); null without a scene.
TmqRouteDisplay* tmq_gl_SceneRouteDisplay(TmqEngine* engine);
// The scene's route layers with the GL view's origin and metres per pixel
// taken in; null without a scene.
TmqGlRouteLayers* tmq_gl_SceneRouteLayers(TmqEngine* engine);
// The frame's route layers step: the GL view's origin and metres per pixel
// into the scene's route record, then the held route drawn. 0 without a
// scene or route, else the drawing's answer.
int tmq_gl_DrawSceneRouteLayers(TmqEngine* engine);
// The frame's route buffers step (vector branch): the held route drawn
// through the GL route buffers into the frame's window. 0 without a scene or
// route, else the drawing's answer.
int tmq_gl_DrawSceneRouteBuffers(TmqEngine* engine);
// The frame's route ribbon steps at street scales: the vehicle link piece
// cleared and its link located and the square blocks of new squares built
// (the blocks are released first when the route changed), the cell blocks of
// new cells built, the vehicle link piece built, the square blocks drawn.
int tmq_gl_StartSceneRouteBlocks(TmqEngine* engine);
int tmq_gl_DrawSceneRouteSquareBlocks(TmqEngine* engine);
// The scene's route blocks for the building pass, and whether a route is
// present; null without a scene.
TmqGlRouteBlocks* tmq_gl_SceneRouteBlocks(TmqEngine* engine, bool* routeActive);
int tmq_gl_BuildSceneRouteCellBlocks(TmqEngine* engine);
int tmq_gl_BuildSceneVehicleLinkPiece(TmqEngine* engine);
// The route blocks of one level band in pass 1 or 2 (the layer passes' route band).
void tmq_gl_DrawSceneRouteBand(void* scene, int32_t pass, int32_t band);
// Deletes the textures the route layers made of their own and the route blocks' buffers.
void tmq_gl_ReleaseSceneRoute(TmqGlSceneRoute* route, TmqGlContext* context);
