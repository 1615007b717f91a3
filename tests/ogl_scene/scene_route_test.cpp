// The route step of the GL frame: a route of the real planner on a drawn map,
// drawn by the scene's route layers in the metres of the GL view (its centre
// and metres per pixel) and read back where it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ogl/gl_rig.h"
#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/gl_route_step.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/style/style_tables.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;
constexpr int kBlue = 5;
constexpr double kUnits = 3600000.0;

TmqRouteDisplay* Planned(void* host) { return &static_cast<route_test::PlannedRoute*>(host)->display; }

TEST(GlSceneRoute, FrameStepDrawsTheRouteInTheViewsMetres) {
  road_data::DrawnEngine d(drawn::DrawnMap(R"(
      a------------b------------c
  )"));
  ASSERT_TRUE(d.engine);
  auto at = [&](char node) {
    const mapc::MapPoint p = d.set.at(node);
    return TmqMapPoint{p.x, p.y};
  };
  route_test::PlannedRoute route;
  ASSERT_EQ(route.Plan(at('a'), {at('c')}), 0);
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.width = kWidth, o.height = kHeight;
  if (rig.Start(o) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(rig.started, 0);
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(&rig.engine);
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->frame.drawRouteLayers, &tmq_gl_DrawSceneRouteLayers) << "the scene fills the route step";
  // The route style: a blue line 6 pixels wide.
  TmqStyleTables style;
  style.newFormat = true;
  style.dayColours[kBlue] = 0xFFFF0000u;  // blue in the third byte
  style.lineStyles[1] = {kBlue, 6, -1, 0};
  style.rules[0] = {1, 0, 0, -1, 0, 0};
  style.rules[1] = {10001, 0, 1, -1, 0, 0};
  style.ruleCount = 2;
  rig.renderer->style = &style;
  TmqTileView view;
  view.scale = 1;  // no thinning beyond a pixel
  const TmqMapPoint a = at('a'), c = at('c');
  view.mapRect = {std::min(a.x, c.x) - 100000, std::min(a.y, c.y) - 100000, std::max(a.x, c.x) + 100000,
                  std::max(a.y, c.y) + 100000};
  rig.renderer->windows[1].view = &view;
  // The GL view: centred on b, a to c across 300 of the 400 pixels, the camera looking straight down.
  double ax = 0, ay = 0, cx = 0, cy = 0;
  tmq_tile_DegToWebMercator(a.x / kUnits, a.y / kUnits, &ax, &ay);
  tmq_tile_DegToWebMercator(c.x / kUnits, c.y / kUnits, &cx, &cy);
  const double metres = (cx - ax) / 300.0;
  TmqGlState* s = rig.S();
  const TmqMapPoint b = at('b');
  s->display.centreX = b.x, s->display.centreY = b.y;
  s->display.worldUnitsPerPixel[0] = s->display.worldUnitsPerPixel[1] = static_cast<float>(metres);
  const float hw = static_cast<float>(metres * kWidth / 2), hh = static_cast<float>(metres * kHeight / 2);
  tmq_gl_MatrixIdentity(s->projection);
  tmq_gl_MatrixOrtho(s->projection, -hw, hw, -hh, hh, -100.0f, 100.0f);
  tmq_gl_MatrixIdentity(s->modelView);
  tmq_gl_Begin3DProjection(&rig.engine, 0);
  scene->route.source = &Planned;
  scene->route.sourceHost = &route;
  rig.ClearTo(0, 0, 0, 1);
  ASSERT_EQ(tmq_gl_DrawSceneRouteLayers(&rig.engine), 0);
  EXPECT_EQ(scene->route.layers.engine, &rig.engine);
  double bx = 0, by = 0;
  tmq_tile_DegToWebMercator(b.x / kUnits, b.y / kUnits, &bx, &by);
  auto pixel = [&](TmqMapPoint p, int dy) {
    double x = 0, y = 0;
    tmq_tile_DegToWebMercator(p.x / kUnits, p.y / kUnits, &x, &y);
    const int sx = static_cast<int>(std::lround((x - bx) / metres + kWidth / 2.0));
    const int sy = static_cast<int>(std::lround(kHeight / 2.0 - (y - by) / metres));
    return rig.Pixel(sx, sy + dy);
  };
  auto mid = [](TmqMapPoint p, TmqMapPoint q) { return TmqMapPoint{p.x / 2 + q.x / 2, p.y / 2 + q.y / 2}; };
  for (const TmqMapPoint& p : {mid(a, b), b, mid(b, c)}) gl_rig::ExpectRgb(pixel(p, 0), {0, 0, 255}, 40);
  gl_rig::ExpectRgb(pixel(mid(a, b), 12), {0, 0, 0}, 0);  // beside the route
  gl_rig::ExpectRgb(pixel(mid(b, c), -12), {0, 0, 0}, 0);
  // The route is drawn over the GL frame's current window's view while the
  // renderer's active window is another one whose view lies elsewhere (the
  // tile window the raster tiles were last drawn in).
  TmqTileView elsewhere;
  elsewhere.scale = 1;
  elsewhere.mapRect = {view.mapRect.maxX + 1000000, view.mapRect.maxY + 1000000, view.mapRect.maxX + 1100000,
                       view.mapRect.maxY + 1100000};
  rig.renderer->windows[3].view = &elsewhere;
  rig.renderer->activeWindow = 3;
  s->currentWindow = &rig.renderer->windows[1];
  rig.ClearTo(0, 0, 0, 1);
  ASSERT_EQ(tmq_gl_DrawSceneRouteLayers(&rig.engine), 0);
  for (const TmqMapPoint& p : {mid(a, b), b, mid(b, c)}) gl_rig::ExpectRgb(pixel(p, 0), {0, 0, 255}, 40);
  rig.renderer->windows[3].view = nullptr;
  // Without a held route the engine core's route draws nothing.
  scene->route.source = nullptr;
  rig.ClearTo(0, 0, 0, 1);
  EXPECT_EQ(tmq_gl_DrawSceneRouteLayers(&rig.engine), 0);
  gl_rig::ExpectRgb(pixel(b, 0), {0, 0, 0}, 0);
}

// The scene's own route display takes the passed-route mode of the renderer's
// drawing-mode word, so the GL route leaves out what the driver has passed
// as the software route does; the word's other bits are not its own.
TEST(GlSceneRoute, TheSceneRouteDisplayTakesTheRenderersPassedRouteMode) {
  gl_rig::Rig rig;
  if (rig.Start(gl_rig::Options{}) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(rig.started, 0);
  ASSERT_NE(tmq_gl_MapSceneOf(&rig.engine), nullptr);
  const struct {
    uint32_t labelFlags;
    uint32_t mode;
  } cases[] = {{0, 0}, {1u << 4, 1}, {2u << 4, 2}, {(1u << 4) | 0x3005u, 1}, {0x3005u, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labelFlags);
    rig.renderer->display.labelFlags = c.labelFlags;
    const TmqRouteDisplay* d = tmq_gl_SceneRouteDisplay(&rig.engine);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->PassedMode(), c.mode);
    EXPECT_EQ(d->drawingMode & ~kRoutePassedModeBits, 0u);
  }
}

}  // namespace
