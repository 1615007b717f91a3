// The planned route in a GL-drawn map window: a route of the real planner on a
// drawn map, its layers' textures from the host's route pictures or generated
// from the route classes' styles (with direction marks), and the route meshed
// in the GL scene's metres and read back where it runs: its driven part in its
// own layer, a bottom band kept free by the scissor, the last on-route vehicle
// position kept by the frame entry, and in 3-D the walker's link ranges drawn
// from the vehicle to the destination.
#include "tile/ogl/route_gl/route_layers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drawn_route_gl.h"
#include "tile/ogl/core/gl_state.h"

namespace {

using namespace route_gl_rig;

constexpr int kWidth = 400, kHeight = 300;

class GlRouteLayers : public DrawnRouteGl {
 protected:
  void SetUp() override {
    StartOn(kWidth, kHeight);
    if (!Started()) return;
    metres = camera.metres;
  }
  std::array<uint8_t, 4> PixelAt(TmqMapPoint p, int dy = 0) { return camera.PixelAt(rig, p, dy); }
  int Draw(TmqRouteDisplay* display = nullptr) {
    rig.ClearTo(0, 0, 0, 1);
    return tmq_tile_DrawRouteByHooks(&layers, display != nullptr ? display : &route.display, &view, 1, kGlRouteStyle, 0,
                                     nullptr, 0);
  }
  // The frame entry, drawing into window 1 with the test's view.
  int DrawFrame(uint8_t positionState) {
    rig.ClearTo(0, 0, 0, 1);
    rig.renderer->windows[1].view = &view;
    layers.window = 1;
    return tmq_tile_DrawRouteLayers(&layers, &route.display, positionState);
  }
  // The pixels along the route's row from a to c, as (r, g, b) triples.
  std::vector<std::array<uint8_t, 3>> RowAlongRoute() {
    std::vector<std::array<uint8_t, 3>> out;
    const TmqMapPoint a = at('a'), c = at('c');
    for (int i = 1; i < 100; ++i) {
      const TmqMapPoint p{a.x + static_cast<int32_t>((int64_t{c.x} - a.x) * i / 100),
                          a.y + static_cast<int32_t>((int64_t{c.y} - a.y) * i / 100)};
      const auto px = PixelAt(p);
      out.push_back({px[0], px[1], px[2]});
    }
    return out;
  }
  static int Count(const std::vector<std::array<uint8_t, 3>>& row, std::array<uint8_t, 3> want) {
    int n = 0;
    for (const auto& px : row)
      if (std::abs(px[0] - want[0]) < 40 && std::abs(px[1] - want[1]) < 40 && std::abs(px[2] - want[2]) < 40) ++n;
    return n;
  }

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

// The frame entry keeps the vehicle's last position on a single-segment route
// (display-flag bit 7) and draws the driven part from it while the vehicle is
// off the route; the display's vehicle is left as it was.
TEST_P(GlRouteLayers, FrameEntryDrawsFromTheLastOnRoutePosition) {
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  ASSERT_EQ(route.display.route->segmentCount, 1);
  route.display.drawingMode = 2u << 4;
  layers.displayFlags = (2u << 4) | kGlRouteKeepOnRoute;
  route.PutVehicleOn(0, mid(a, b));
  ASSERT_EQ(DrawFrame(0), 0);
  EXPECT_TRUE(layers.hasLastOnRoute);
  gl_rig::ExpectRgb(PixelAt(mid(a, mid(a, b))), {0, 255, 0}, 40);
  // Off the route: still drawn from the kept position, and the vehicle given back.
  route.display.vehicle.state = 0;
  ASSERT_EQ(DrawFrame(0), 0);
  EXPECT_EQ(route.display.vehicle.state, 0u);
  gl_rig::ExpectRgb(PixelAt(mid(a, mid(a, b))), {0, 255, 0}, 40);
  gl_rig::ExpectRgb(PixelAt(mid(b, c)), {0, 0, 255}, 40);
  // Told not to keep it (state byte bit 1), or without display-flag bit 7: the whole route ahead.
  for (const auto& [state, flags] :
       {std::pair<uint8_t, uint32_t>{kGlRouteNoKeep, layers.displayFlags}, std::pair<uint8_t, uint32_t>{0, 2u << 4}}) {
    layers.displayFlags = flags;
    ASSERT_EQ(DrawFrame(state), 0);
    gl_rig::ExpectRgb(PixelAt(mid(a, mid(a, b))), {0, 0, 255}, 40);
  }
  // State byte bit 0: the single-layer style of its own class.
  ASSERT_EQ(DrawFrame(kGlRouteSingleLayer), 0);
  gl_rig::ExpectRgb(PixelAt(mid(b, c)), {255, 0, 0}, 40);
  EXPECT_EQ(layers.layers[1].Name(), 0u);
}

// In 3-D the walker reports link ranges: each link's points are fetched again,
// from the vehicle on (the driven part is not drawn) and up to the destination
// where it lies inside the last link.
TEST_P(GlRouteLayers, InThreeDLinkRangesRunFromTheVehicleToTheDestination) {
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  route_test::PlannedRoute shorter;
  ASSERT_EQ(shorter.Plan(a, {mid(b, c)}), 0);
  rig.S()->placement.word = kGlPlacementOn | 1;
  ASSERT_EQ(Draw(&shorter.display), 0);
  gl_rig::ExpectRgb(PixelAt(mid(a, b)), {0, 0, 255}, 40);
  gl_rig::ExpectRgb(PixelAt(mid(b, mid(b, c))), {0, 0, 255}, 40);
  gl_rig::ExpectRgb(PixelAt(mid(mid(b, c), c)), {0, 0, 0}, 0);  // beyond the destination
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
  // With the route-style selector the range starts at the vehicle.
  shorter.PutVehicleOn(0, mid(a, b));
  shorter.display.drawingMode = 1u << 4;
  layers.displayFlags = 1u << 4;
  ASSERT_EQ(Draw(&shorter.display), 0);
  gl_rig::ExpectRgb(PixelAt(mid(a, mid(a, b))), {0, 0, 0}, 0);
  gl_rig::ExpectRgb(PixelAt(mid(mid(a, b), b)), {0, 0, 255}, 40);
  // Out of 3-D the same route is a point list again: the driven part in the route layer.
  rig.S()->placement.word = 0;
  ASSERT_EQ(Draw(&shorter.display), 0);
  gl_rig::ExpectRgb(PixelAt(mid(a, mid(a, b))), {0, 0, 255}, 40);
}

// Direction marks (display-flag bits 12-13) go into the route texture: the
// host's mark when it draws one, else the mark picture of the map symbol
// drawer, else a chevron in the mark class's colour.
struct MarkCalls {
  int marks = 0, symbols = 0;
  bool hostDraws = false, symbolDraws = false;
  TmqTileRenderer* renderer = nullptr;
  TmqMapSymbolRequest request{};
  // A red mark in the middle of the lent window 0.
  void Paint() const {
    TmqMapWindow& w = renderer->windows[0];
    auto* t = reinterpret_cast<uint32_t*>(w.pixelBuffer);
    for (int y = w.height / 2 - 2; y <= w.height / 2 + 1; ++y)
      for (int x = w.width / 2 - 3; x <= w.width / 2 + 2; ++x) t[y * w.width + x] = 0xFF0000FFu;
  }
};
MarkCalls* g_marks = nullptr;

TEST_P(GlRouteLayers, DirectionMarksFromTheHostTheSymbolDrawerOrAChevron) {
  MarkCalls calls;
  calls.renderer = rig.renderer.get();
  g_marks = &calls;
  layers.host.directionMark = [](void*, int32_t width, int32_t length, int32_t, int32_t, int32_t a, int32_t b,
                                 int32_t c) {
    ++g_marks->marks;
    EXPECT_EQ(width, 10);  // the mark class gives no width: 10 across, 5 along
    EXPECT_EQ(length, 5);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1024);
    EXPECT_EQ(c, 0);
    if (!g_marks->hostDraws) return -1;
    g_marks->Paint();
    return 0;
  };
  rig.renderer->hooks.drawMapSymbol = [](void*, const TmqMapSymbolRequest* r) {
    ++g_marks->symbols;
    g_marks->request = *r;
    if (!g_marks->symbolDraws) return 0;
    g_marks->Paint();
    return 1;
  };
  layers.displayFlags = 1u << 12;
  struct Case {
    bool host, symbol;
    std::array<uint8_t, 3> mark;
    int symbolCalls;
  };
  const Case cases[] = {
      {false, false, {255, 255, 255}, 1}, {false, true, {255, 0, 0}, 1}, {true, false, {255, 0, 0}, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "host " << k.host << " symbol " << k.symbol);
    calls.hostDraws = k.host, calls.symbolDraws = k.symbol;
    scene = std::make_unique<Scene>(&rig.engine);  // a fresh image cache: the texture is made again
    const int marks = calls.marks, symbols = calls.symbols;
    ASSERT_EQ(Draw(), 0);
    EXPECT_EQ(calls.marks, marks + 1);
    EXPECT_EQ(calls.symbols, symbols + k.symbolCalls);
    if (k.symbolCalls != 0) {
      EXPECT_EQ(calls.request.flags, kSymbolDirectionArrow);
      EXPECT_EQ(calls.request.symbolId, kGlRouteStyle);
      EXPECT_EQ(calls.request.window, 0);
    }
    const auto row = RowAlongRoute();
    EXPECT_GT(Count(row, k.mark), 0);
    EXPECT_GT(Count(row, {0, 0, 255}), 30);                    // the route's own colour between the marks
    EXPECT_EQ(rig.renderer->windows[0].pixelBuffer, nullptr);  // window 0 given back
  }
  // Without the mark bits no mark is asked for.
  layers.displayFlags = 0;
  scene = std::make_unique<Scene>(&rig.engine);
  const int marks = calls.marks;
  ASSERT_EQ(Draw(), 0);
  EXPECT_EQ(calls.marks, marks);
  EXPECT_EQ(Count(RowAlongRoute(), {255, 255, 255}), 0);
  g_marks = nullptr;
}

// The host's route-line picture becomes the layer's texture (two transparent
// edge rows added, cached under the host's key); a picture too large for the
// scratch window, or one the host fails to draw, leaves the generated profile.
TEST_P(GlRouteLayers, HostRoutePictureOrTheGeneratedProfile) {
  struct Host {
    int measures = 0, draws = 0;
    int32_t width = 16, height = 6;
    bool drawOk = true;
    int32_t drawnWidth = 0, drawnHeight = 0;
  } host;
  layers.host.host = &host;
  layers.host.routeImage = [](void* p, int32_t cls, int, TmqMapWindow* w, int32_t* width, int32_t* height,
                              uint32_t* key) {
    auto* h = static_cast<Host*>(p);
    if (cls != kGlRouteStyle) return 0;
    if (w == nullptr) {
      ++h->measures;
      *width = h->width, *height = h->height, *key = 777;
      return 1;
    }
    ++h->draws;
    h->drawnWidth = w->width, h->drawnHeight = w->height;
    if (!h->drawOk) return 0;
    for (int y = 0; y < w->height; ++y)
      for (int x = 0; x < w->width; ++x) reinterpret_cast<uint32_t*>(w->pixelBuffer)[y * w->width + x] = 0xFFFF00FFu;
    return 1;
  };
  ASSERT_EQ(Draw(), 0);
  EXPECT_EQ(host.draws, 1);
  EXPECT_EQ(host.drawnWidth, 16);
  EXPECT_EQ(host.drawnHeight, 6);
  EXPECT_EQ(layers.layers[0].imageKey, 777u);
  EXPECT_EQ(layers.layers[0].usedWidth, 16);
  EXPECT_EQ(layers.layers[0].usedHeight, 8);
  gl_rig::ExpectRgb(PixelAt(at('b')), {255, 0, 255}, 40);
  // The next frame finds it in the cache: measured again, not drawn again.
  ASSERT_EQ(Draw(), 0);
  EXPECT_EQ(host.draws, 1);
  EXPECT_EQ(host.measures, 2);
  gl_rig::ExpectRgb(PixelAt(at('b')), {255, 0, 255}, 40);
  // Too large for the scratch window (16 x 8 > 2 x 2), or failing to draw: the profile in blue.
  struct Case {
    uint16_t side;
    bool drawOk;
  };
  for (const Case& k : {Case{2, true}, Case{256, false}}) {
    SCOPED_TRACE(testing::Message() << "side " << k.side << " drawn " << k.drawOk);
    scene = std::make_unique<Scene>(&rig.engine);
    layers.scratchSide = k.side;
    host.drawOk = k.drawOk;
    ASSERT_EQ(Draw(), 0);
    EXPECT_NE(layers.layers[0].imageKey, 777u);
    EXPECT_EQ(layers.layers[0].usedWidth, 60);
    gl_rig::ExpectRgb(PixelAt(at('b')), {0, 0, 255}, 40);
  }
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, GlRouteLayers, ::testing::Values(gl_rig::kEs1, gl_rig::kEs2),
                         [](const auto& info) { return info.param == gl_rig::kEs1 ? "Es1" : "Es2"; });

}  // namespace
