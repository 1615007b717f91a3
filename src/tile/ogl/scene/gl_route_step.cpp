#include "tile/ogl/scene/gl_route_step.h"

#include <algorithm>
#include <string>

#include "core/routes.h"
#include "platform/config.h"
#include "platform/script.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/route_gl/route_block_support.h"
#include "tile/ogl/route_gl/route_buffers.h"
#include "tile/ogl/route_gl/route_square_blocks.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/renderer.h"

namespace {

int BuildShapes(TmqRouteDisplay*) { return tmq_hc_GetShapeBuffer(nullptr, nullptr) > 0 ? 0 : -1; }

}  // namespace

TmqGlRouteLayers* tmq_gl_SceneRouteLayers(TmqEngine* engine) {
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  const TmqGlState* s = tmq_gl_StateOf(engine);
  if (scene == nullptr || scene->renderer == nullptr || s == nullptr) return nullptr;
  TmqGlRouteLayers& l = scene->route.layers;
  l.engine = engine;
  l.renderer = scene->renderer;
  tmq_gl_SceneOrigin(s, &l.originX, &l.originY);
  l.metresPerPixelX = s->display.worldUnitsPerPixel[0];
  l.metresPerPixelY = s->display.worldUnitsPerPixel[1];
  return &l;
}

namespace {

// The route of the scene's frames: the source's, else the engine core's held
// route with its shape buffer and a work area laid out for its legs; null
// when the source has none.
TmqRouteDisplay* SceneRouteDisplay(TmqGlSceneRoute& route, TmqTileRenderer* r) {
  if (route.source != nullptr) return route.source(route.sourceHost);
  TmqRouteDisplay& d = route.display;
  d.renderer = r;
  d.drawingMode = r->display.labelFlags & kRoutePassedModeBits;
  const TmqTileEngineLinks& e = r->engine;
  d.vehicle = TmqRouteVehicle{e.positionX, e.positionY, e.vehicleLink, e.vehicleCell, e.vehicleState};
  d.route = tmq_hc_GetHeldRoute();
  d.shapes = tmq_hc_CatalogShapeBuffer();
  d.buildShapes = &BuildShapes;
  const int32_t legs = d.route != nullptr ? d.route->segmentCount : 0;
  if (legs != route.workAreaLegs) {
    route.workArea.assign(tmq_tile_RouteWorkAreaSize(legs), 0);
    tmq_tile_InitRouteWorkArea(&d, route.workArea.data(), legs);
    route.workAreaLegs = legs;
  }
  return &d;
}

}  // namespace

TmqRouteDisplay* tmq_gl_SceneRouteDisplay(TmqEngine* engine) {
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  if (scene == nullptr || scene->renderer == nullptr) return nullptr;
  return SceneRouteDisplay(scene->route, scene->renderer);
}

int tmq_gl_DrawSceneRouteLayers(TmqEngine* engine) {
  TmqGlRouteLayers* layers = tmq_gl_SceneRouteLayers(engine);
  if (layers == nullptr) return 0;
  TmqRouteDisplay* d = SceneRouteDisplay(tmq_gl_MapSceneOf(engine)->route, layers->renderer);
  return d != nullptr ? tmq_tile_DrawRouteLayers(layers, d, false) : 0;
}

int tmq_gl_DrawSceneRouteBuffers(TmqEngine* engine) {
  TmqGlRouteLayers* layers = tmq_gl_SceneRouteLayers(engine);
  if (layers == nullptr) return 0;
  TmqRouteDisplay* d = SceneRouteDisplay(tmq_gl_MapSceneOf(engine)->route, layers->renderer);
  if (d == nullptr || d->route == nullptr || d->route->segmentCount < 1) return 0;
  const int32_t window = layers->window >= 0 ? layers->window : tmq_gl_RouteFrameWindow(engine);
  // Street scales are drawn from the route cell blocks.
  return tmq_gl_DrawRouteBuffers(engine, d, nullptr, window, kGlRouteStyle, 0, true);
}

namespace {

// The route block work of the scene's frame; false without a scene.
bool BlockJob(TmqGlMapScene* scene, TmqGlRouteBlockJob* job) {
  if (scene == nullptr || scene->engine == nullptr || scene->renderer == nullptr) return false;
  job->engine = scene->engine;
  job->display = SceneRouteDisplay(scene->route, scene->renderer);
  job->blocks = &scene->route.blocks;
  return job->display != nullptr;
}

}  // namespace

namespace {

// A scripted run hears what the square blocks built and drew whenever it changes.
void JournalSquareBlocks(TmqGlSceneRoute& route) {
  if (!plat::journal_active()) return;
  const TmqGlRouteSquareCounts& n = route.blocks.squareCounts;
  int32_t wanted = 0;
  for (const TmqGlRouteSquareBlock& b : route.blocks.squares) wanted += b.key != 0 && b.Wanted() ? 1 : 0;
  const int32_t now[4] = {n.built, n.pieces, n.drawn, wanted};
  if (std::equal(now, now + 4, route.squaresJournalled)) return;
  std::copy(now, now + 4, route.squaresJournalled);
  plat::journal_event("route_square_blocks",
                      "\"built\":" + std::to_string(now[0]) + ",\"pieces\":" + std::to_string(now[1]) +
                          ",\"drawn\":" + std::to_string(now[2]) + ",\"wanted\":" + std::to_string(now[3]));
}

}  // namespace

int tmq_gl_StartSceneRouteBlocks(TmqEngine* engine) {
  TmqGlRouteBlockJob job;
  if (!BlockJob(tmq_gl_MapSceneOf(engine), &job)) return 0;
  tmq_gl_CheckRouteBlocksRoute(tmq_gl_ContextOf(engine), job.blocks, job.display);
  // A frame whose square blocks cannot be built draws the map without them.
  tmq_gl_BuildRouteSquareBlocks(job);
  return 0;
}

int tmq_gl_DrawSceneRouteSquareBlocks(TmqEngine* engine) {
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  TmqGlRouteBlockJob job;
  if (!BlockJob(scene, &job)) return 0;
  // A run may leave the square blocks undrawn (setting config.gl_route_squares
  // 0) to show what they add to the frame.
  if (plat::config_value("config.gl_route_squares") != "0")
    tmq_gl_DrawRouteSquareBlocks(job);
  else
    job.blocks->squareCounts.drawn = 0;
  JournalSquareBlocks(scene->route);
  return 0;
}

TmqGlRouteBlocks* tmq_gl_SceneRouteBlocks(TmqEngine* engine, bool* routeActive) {
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  TmqGlRouteBlockJob job;
  if (!BlockJob(scene, &job)) return nullptr;
  *routeActive = job.display->route != nullptr && job.display->route->state == 1;
  return job.blocks;
}

namespace {

// A scripted run hears how many pieces of the wanted cell blocks lie on road
// models whenever that changes.
void JournalCellBlocks(TmqGlSceneRoute& route) {
  if (!plat::journal_active()) return;
  int32_t now[2] = {};
  for (const TmqGlRouteCellBlock& b : route.blocks.cells)
    if (b.key != 0 && b.Wanted()) now[0] += b.PieceCount(), now[1] += b.modelPieces;
  if (std::equal(now, now + 2, route.cellsJournalled)) return;
  std::copy(now, now + 2, route.cellsJournalled);
  plat::journal_event("route_cell_blocks",
                      "\"pieces\":" + std::to_string(now[0]) + ",\"on_models\":" + std::to_string(now[1]));
}

}  // namespace

int tmq_gl_BuildSceneRouteCellBlocks(TmqEngine* engine) {
  TmqGlRouteBlockJob job;
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  if (!BlockJob(scene, &job)) return 0;
  // A frame whose route ribbon cannot be built (no window view, no drawing
  // rule) draws the map without it.
  tmq_gl_BuildRouteCellBlocks(job);
  JournalCellBlocks(scene->route);
  return 0;
}

int tmq_gl_BuildSceneVehicleLinkPiece(TmqEngine* engine) {
  TmqGlRouteBlockJob job;
  if (!BlockJob(tmq_gl_MapSceneOf(engine), &job)) return 0;
  tmq_gl_BuildVehicleLinkPiece(job);
  return 0;
}

void tmq_gl_DrawSceneRouteBand(void* scene, int32_t pass, int32_t band) {
  TmqGlRouteBlockJob job;
  if (BlockJob(static_cast<TmqGlMapScene*>(scene), &job)) tmq_gl_DrawRouteCellBlocks(job, pass, band);
}

void tmq_gl_ReleaseSceneRoute(TmqGlSceneRoute* route, TmqGlContext* context) {
  if (route == nullptr) return;
  if (route->layers.engine != nullptr) tmq_tile_ReleaseRouteLayers(&route->layers);
  tmq_gl_FreeCellBufferSlots(context, &route->blocks);
  // The lock the work area made for the held route's display.
  TmqRouteDisplay& d = route->display;
  if (d.hostLock != nullptr && d.renderer != nullptr && d.renderer->services.deleteLock != nullptr)
    d.renderer->services.deleteLock(d.hostLock);
  d.hostLock = nullptr;
}
