// What the GL route-layer tests share: a route style (route blue, driven part
// green, display kind 1 and the single-layer style red, direction marks
// white), a GL map scene with its vertex batch and image cache, and a camera
// looking straight down on a map box, with the screen pixel of a map point.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ogl/gl_rig.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/route_gl/route_layers.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/style/style_tables.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"

namespace route_gl_rig {

inline constexpr int kGreen = 3, kRed = 4, kBlue = 5, kWhite = 6;

inline void BuildStyle(TmqStyleTables* t) {
  t->newFormat = true;
  t->dayColours[kGreen] = 0xFF00FF00u;
  t->dayColours[kRed] = 0xFF0000FFu;   // red in the low byte
  t->dayColours[kBlue] = 0xFFFF0000u;  // blue in the third byte
  t->lineStyles[1] = {kBlue, 6, -1, 0};
  t->lineStyles[2] = {kGreen, 6, -1, 0};
  t->lineStyles[3] = {kRed, 6, -1, 0};
  t->rules[0] = {1, 0, 0, -1, 0, 0};
  t->rules[1] = {10001, 0, 1, -1, 0, 0};
  t->rules[2] = {10050, 0, 2, -1, 0, 0};
  t->rules[3] = {10093, 0, 3, -1, 0, 0};
  t->rules[4] = {10006, 0, 3, -1, 0, 0};
  t->ruleCount = 5;
  t->dayColours[kWhite] = 0xFFFFFFFFu;
  t->fillStyles[1].colour = kWhite;
  t->classStyles[0] = {static_cast<uint32_t>(kGlRouteMarkClass), 1, 0};
  t->classStyleCount = 1;
}

// Attached to the engine while it lives: the GL teardown after it must not
// find its parts.
struct Scene {
  TmqEngine* engine;
  TmqGlSceneParts parts;
  std::vector<TmqGlVertex> vertices = std::vector<TmqGlVertex>(4096);
  std::vector<uint16_t> indices = std::vector<uint16_t>(8192);
  explicit Scene(TmqEngine* e) : engine(e) {
    parts.batch.vertices = vertices.data();
    parts.batch.indices = indices.data();
    parts.batch.count = 4096u << kGlBatchCapacityShift;
    parts.batch.indexCapacity = 8192;
    tmq_gl_AttachScene(engine, &parts);
  }
  ~Scene() {
    if (tmq_gl_SceneOf(engine) == &parts) tmq_gl_AttachScene(engine, nullptr);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
};

inline void ToMercator(TmqMapPoint p, double* x, double* y) {
  tmq_tile_DegToWebMercator(p.x / 3600000.0, p.y / 3600000.0, x, y);
}

// A camera straight above the box (lo, hi) of map points, fitting it into
// `span` x `span * height / width` of the width x height pixels; the route
// layers get its origin and metres per pixel, the view the map rectangle.
struct Camera {
  int width = 0, height = 0;
  double metres = 1, originX = 0, originY = 0;

  void LookAt(gl_rig::Rig& rig, TmqGlRouteLayers* layers, TmqTileView* view, TmqMapPoint lo, TmqMapPoint hi, int span) {
    width = rig.renderer->screenWidth, height = rig.renderer->screenHeight;
    double ax = 0, ay = 0, cx = 0, cy = 0;
    ToMercator(lo, &ax, &ay);
    ToMercator(hi, &cx, &cy);
    metres = std::max(std::fabs(cx - ax) / span, std::fabs(cy - ay) * width / (static_cast<double>(span) * height));
    originX = (ax + cx) / 2, originY = (ay + cy) / 2;
    layers->engine = &rig.engine;
    layers->renderer = rig.renderer.get();
    layers->originX = originX, layers->originY = originY;
    layers->metresPerPixelX = layers->metresPerPixelY = metres;
    layers->sceneMetres = 1;
    view->scale = 1;  // no thinning beyond a pixel
    view->mapRect = {std::min(lo.x, hi.x) - 100000, std::min(lo.y, hi.y) - 100000, std::max(lo.x, hi.x) + 100000,
                     std::max(lo.y, hi.y) + 100000};
    TmqGlState* s = rig.S();
    const float hw = static_cast<float>(metres * width / 2), hh = static_cast<float>(metres * height / 2);
    tmq_gl_MatrixIdentity(s->projection);
    tmq_gl_MatrixOrtho(s->projection, -hw, hw, -hh, hh, -100.0f, 100.0f);
    tmq_gl_MatrixIdentity(s->modelView);
    tmq_gl_Begin3DProjection(&rig.engine, 0);
  }
  // The screen pixel of a map point (y from the top), dy rows below it.
  std::array<uint8_t, 4> PixelAt(gl_rig::Rig& rig, TmqMapPoint p, int dy = 0) const {
    double x = 0, y = 0;
    ToMercator(p, &x, &y);
    const int sx = static_cast<int>(std::lround((x - originX) / metres + width / 2.0));
    const int sy = static_cast<int>(std::lround(height / 2.0 - (y - originY) / metres));
    return rig.Pixel(sx, sy + dy);
  }
};

}  // namespace route_gl_rig
