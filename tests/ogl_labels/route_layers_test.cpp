// The planned route in a GL-drawn map window: a route of the real planner on a
// drawn map, its layers' line-profile textures from the route classes' styles,
// and the route meshed in the GL scene's metres and read back where it runs,
// its driven part in its own layer, a bottom band kept free by the scissor.
#include "tile/ogl/route_gl/route_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ogl/gl_rig.h"
#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/style/style_tables.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"

namespace {

using road_data::DrawnEngine;

constexpr int kWidth = 400, kHeight = 300;
constexpr int kGreen = 3, kRed = 4, kBlue = 5;

// Route blue 6 px, driven part green, display kind 1 red.
void BuildStyle(TmqStyleTables* t) {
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
  t->ruleCount = 4;
}

struct Scene {
  TmqGlSceneParts parts;
  std::vector<TmqGlVertex> vertices = std::vector<TmqGlVertex>(4096);
  std::vector<uint16_t> indices = std::vector<uint16_t>(8192);
  explicit Scene(TmqEngine* engine) {
    parts.batch.vertices = vertices.data();
    parts.batch.indices = indices.data();
    parts.batch.count = 4096u << kGlBatchCapacityShift;
    parts.batch.indexCapacity = 8192;
    tmq_gl_AttachScene(engine, &parts);
  }
};

class GlRouteLayers : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a------------b------------c
    )"));
    ASSERT_TRUE(d->engine);
    ASSERT_EQ(route.Plan(at('a'), {at('c')}), 0);
    gl_rig::Options o;
    o.api = GetParam();
    o.width = kWidth, o.height = kHeight;
    if (rig.Start(o) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    ASSERT_EQ(rig.started, 0);
    scene = std::make_unique<Scene>(&rig.engine);
    BuildStyle(&style);
    rig.renderer->style = &style;
    // The camera looks down on the route: a to c across 300 of the 400 pixels.
    const TmqMapPoint a = at('a'), c = at('c');
    double ax = 0, ay = 0, cx = 0, cy = 0;
    tmq_tile_DegToWebMercator(a.x / 3600000.0, a.y / 3600000.0, &ax, &ay);
    tmq_tile_DegToWebMercator(c.x / 3600000.0, c.y / 3600000.0, &cx, &cy);
    metres = (cx - ax) / 300.0;
    layers.engine = &rig.engine;
    layers.renderer = rig.renderer.get();
    layers.originX = (ax + cx) / 2, layers.originY = (ay + cy) / 2;
    layers.metresPerPixelX = layers.metresPerPixelY = metres;
    layers.sceneMetres = 1;
    view.scale = 1;  // no thinning beyond a pixel
    view.mapRect = {std::min(a.x, c.x) - 100000, std::min(a.y, c.y) - 100000, std::max(a.x, c.x) + 100000,
                    std::max(a.y, c.y) + 100000};
    TmqGlState* s = rig.S();
    const float hw = static_cast<float>(metres * kWidth / 2), hh = static_cast<float>(metres * kHeight / 2);
    tmq_gl_MatrixIdentity(s->projection);
    tmq_gl_MatrixOrtho(s->projection, -hw, hw, -hh, hh, -100.0f, 100.0f);
    tmq_gl_MatrixIdentity(s->modelView);
    tmq_gl_Begin3DProjection(&rig.engine, 0);
  }
  TmqMapPoint at(char node) const {
    const mapc::MapPoint p = d->set.at(node);
    return {p.x, p.y};
  }
  // The screen pixel of a map point under the camera (y from the top).
  std::array<uint8_t, 4> PixelAt(TmqMapPoint p, int dy = 0) {
    double x = 0, y = 0;
    tmq_tile_DegToWebMercator(p.x / 3600000.0, p.y / 3600000.0, &x, &y);
    const int sx = static_cast<int>(std::lround((x - layers.originX) / metres + kWidth / 2.0));
    const int sy = static_cast<int>(std::lround(kHeight / 2.0 - (y - layers.originY) / metres));
    return rig.Pixel(sx, sy + dy);
  }
  static TmqMapPoint mid(TmqMapPoint p, TmqMapPoint q) { return {p.x / 2 + q.x / 2, p.y / 2 + q.y / 2}; }
  int Draw() {
    rig.ClearTo(0, 0, 0, 1);
    return tmq_tile_DrawRouteByHooks(&layers, &route.display, &view, 1, kGlRouteStyle, 0, nullptr, 0);
  }

  std::unique_ptr<DrawnEngine> d;
  route_test::PlannedRoute route;
  gl_rig::Rig rig;
  std::unique_ptr<Scene> scene;
  TmqStyleTables style;
  TmqGlRouteLayers layers;
  TmqTileView view;
  double metres = 1;
};

TEST_P(GlRouteLayers, RouteIsDrawnWhereItRuns) {
  ASSERT_EQ(Draw(), 0);
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  EXPECT_NE(layers.layers[0].Name(), 0u);
  EXPECT_EQ(layers.layers[1].Name(), 0u);  // no driven-part layer without route-style selector 2
  EXPECT_EQ(layers.layers[2].Name(), 0u);  // no segment styles
  EXPECT_EQ(layers.layers[0].usedWidth, 60);
  EXPECT_FLOAT_EQ(layers.layers[0].metricLine, static_cast<float>(7 * metres));  // fill 6 + 1 without a casing
  for (const TmqMapPoint& p : {mid(a, b), b, mid(b, c)}) gl_rig::ExpectRgb(PixelAt(p), {0, 0, 255}, 40);
  gl_rig::ExpectRgb(PixelAt(mid(a, b), 12), {0, 0, 0}, 0);  // beside the route
  gl_rig::ExpectRgb(PixelAt(mid(a, b), -12), {0, 0, 0}, 0);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
  // The layer texture stays in the image cache: a second frame finds it there.
  const TmqGlImageSlot* slot = layers.layers[0].slot;
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(Draw(), 0);
  EXPECT_EQ(layers.layers[0].slot, slot);
}

TEST_P(GlRouteLayers, DrivenPartInItsLayerAndTheBottomBandKeptFree) {
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  route.PutVehicleOn(0, mid(a, b));
  route.display.drawingMode = 2u << 4;  // the driven part drawn in the passed-route style
  layers.displayFlags = 2u << 4;        // route-style selector 2: the driven-part layer
  ASSERT_EQ(Draw(), 0);
  EXPECT_NE(layers.layers[1].Name(), 0u);
  gl_rig::ExpectRgb(PixelAt(mid(a, mid(a, b))), {0, 255, 0}, 40);  // behind the vehicle
  gl_rig::ExpectRgb(PixelAt(mid(b, c)), {0, 0, 255}, 40);          // ahead of it
  // A bottom margin reaching above the route leaves it undrawn; the scissor is off again afterwards.
  layers.bottomMargin = kHeight / 2 + 20;
  ASSERT_EQ(Draw(), 0);
  gl_rig::ExpectRgb(PixelAt(mid(b, c)), {0, 0, 0}, 0);
  layers.bottomMargin = kHeight / 2 - 20;
  ASSERT_EQ(Draw(), 0);
  gl_rig::ExpectRgb(PixelAt(mid(b, c)), {0, 0, 255}, 40);
  rig.ClearTo(1, 1, 1, 1);
  gl_rig::ExpectRgb(rig.Pixel(10, kHeight - 5), {255, 255, 255}, 0);
}

TEST_P(GlRouteLayers, WithoutARouteStyleNothingIsDrawn) {
  style.ruleCount = 1;  // no rule of class 10001
  EXPECT_EQ(Draw(), kGlRouteNoLayer0);
  EXPECT_EQ(layers.layers[0].Name(), 0u);
  // A style without a descriptor draws the route in a single layer of its own class.
  style.ruleCount = 4;
  rig.ClearTo(0, 0, 0, 1);
  EXPECT_EQ(tmq_tile_DrawRouteByHooks(&layers, &route.display, &view, 1, 10093, 0, nullptr, 0), 0);
  gl_rig::ExpectRgb(PixelAt(at('b')), {255, 0, 0}, 40);
}

// A styled range of display kind 1 is drawn in layer 3 (the descriptor's class
// 10093, red), the rest of the route in layer 0 (blue).
TEST_P(GlRouteLayers, StyledRangeInItsKindsLayer) {
  TmqRouteSegmentStyle styles[1] = {{7, 1, 1, 0, 1}};  // shape link 1 (b-c)
  route.display.styles = styles;
  route.display.styleCount = 1;
  ASSERT_EQ(Draw(), 0);
  EXPECT_NE(layers.layers[3].Name(), 0u);
  EXPECT_EQ(layers.layers[1].Name(), 0u);
  gl_rig::ExpectRgb(PixelAt(mid(at('a'), at('b'))), {0, 0, 255}, 40);
  gl_rig::ExpectRgb(PixelAt(mid(at('b'), at('c'))), {255, 0, 0}, 40);
}

// Without a GL map scene there is no image cache: each layer makes a texture of
// its own, which lasts one drawing and is deleted with the layers.
TEST_P(GlRouteLayers, WithoutAnImageCacheLayerTexturesLastOneDrawing) {
  tmq_gl_AttachScene(&rig.engine, nullptr);
  Draw();
  EXPECT_EQ(layers.layers[0].slot, nullptr);
  EXPECT_NE(layers.layers[0].ownName, 0u);
  tmq_tile_ReleaseRouteLayers(&layers);
  EXPECT_EQ(layers.layers[0].ownName, 0u);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, GlRouteLayers, ::testing::Values(gl_rig::kEs1, gl_rig::kEs2),
                         [](const auto& info) { return info.param == gl_rig::kEs1 ? "Es1" : "Es2"; });

}  // namespace
