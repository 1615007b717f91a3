#include "tile/ogl/scene/gl_route_step.h"

#include "core/routes/route_catalog.h"
#include "core/routes/route_holder.h"
#include "core/routes/shape_buffer.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_state.h"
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

int tmq_gl_DrawSceneRouteLayers(TmqEngine* engine) {
  TmqGlRouteLayers* layers = tmq_gl_SceneRouteLayers(engine);
  if (layers == nullptr) return 0;
  TmqGlRouteLayers& l = *layers;
  TmqTileRenderer* r = l.renderer;
  TmqGlSceneRoute& route = tmq_gl_MapSceneOf(engine)->route;
  if (route.source != nullptr) {
    TmqRouteDisplay* own = route.source(route.sourceHost);
    return own != nullptr ? tmq_tile_DrawRouteLayers(&l, own, false) : 0;
  }
  TmqRouteDisplay& d = route.display;
  d.renderer = r;
  d.route = tmq_hc_GetHeldRoute();
  d.shapes = tmq_hc_CatalogShapeBuffer();
  d.buildShapes = &BuildShapes;
  const int32_t legs = d.route != nullptr ? d.route->segmentCount : 0;
  if (legs != route.workAreaLegs) {
    route.workArea.assign(tmq_tile_RouteWorkAreaSize(legs), 0);
    tmq_tile_InitRouteWorkArea(&d, route.workArea.data(), legs);
    route.workAreaLegs = legs;
  }
  return tmq_tile_DrawRouteLayers(&l, &d, false);
}

void tmq_gl_ReleaseSceneRoute(TmqGlSceneRoute* route) {
  if (route != nullptr && route->layers.engine != nullptr) tmq_tile_ReleaseRouteLayers(&route->layers);
}
