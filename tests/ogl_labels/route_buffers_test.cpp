// Routes of GL windows drawn from one-frame buffers: a route of the real
// planner on a drawn map meshed into style groups in the window's pixel
// buffer, uploaded, drawn and read back where it runs (driven part in the
// descriptor's passed style or hidden, a styled range in its kind's style,
// through the map-window route dispatch of render kind 2), and the style
// groups' index lists kept contiguous per style as runs are appended.
#include "tile/ogl/route_gl/route_buffers.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "drawn_route_gl.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/gl_route_step.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/route/route_in_window.h"

namespace {

using namespace route_gl_rig;

constexpr int kWidth = 400, kHeight = 300;
constexpr int kCasing = 7;
constexpr std::array<int, 3> kBlueRgb{0, 0, 255}, kGreenRgb{0, 255, 0}, kRedRgb{255, 0, 0}, kBlackRgb{0, 0, 0};

class GlRouteBuffers : public DrawnRouteGl {
 protected:
  void SetUp() override {
    StartOn(kWidth, kHeight);
    if (!Started()) return;
    // The route textures have a casing: a dark grey line wider than every route fill.
    style.dayColours[8] = 0xFF404040u;
    style.lineStyles[kCasing] = {8, 10, -1, 0};
    for (int i = 1; i < style.ruleCount; ++i) style.rules[i].outlineStyle = kCasing;
    // The GL view centred between a and c: the buffers draw around its origin.
    TmqGlState* s = rig.S();
    s->display.centreX = at('a').x / 2 + at('c').x / 2;
    s->display.centreY = at('a').y / 2 + at('c').y / 2;
    s->display.worldUnitsPerPixel[0] = s->display.worldUnitsPerPixel[1] = static_cast<float>(camera.metres);
    tmq_gl_SceneOrigin(s, &camera.originX, &camera.originY);
    view.scale = 20000;
    view.metresPerPixelX = view.metresPerPixelY = camera.metres;
    pixels.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    TmqMapWindow& w = rig.renderer->windows[1];
    w.pixelBuffer = pixels.data();
    w.width = kWidth, w.height = kHeight, w.stride = kWidth * 4;
    w.view = &view;
  }
  void Expect(TmqMapPoint p, std::array<int, 3> rgb, int dy = 0) {
    gl_rig::ExpectRgb(camera.PixelAt(rig, p, dy), rgb, rgb == kBlackRgb ? 0 : 40);
  }
  int Draw(int32_t styleId = 10001, bool planned = false) {
    rig.ClearTo(0, 0, 0, 1);
    return tmq_gl_DrawRouteBuffers(&rig.engine, &route.display, &view, 1, styleId, 1, planned);
  }
  // A context over a build buffer of `bytes`, with the route's line set-up.
  TmqGlRouteBuffers Context(std::vector<uint8_t>* space, int32_t bytes) {
    space->assign(static_cast<size_t>(bytes), 0);
    TmqGlRouteBuffers c;
    c.engine = &rig.engine;
    c.buffer = space->data();
    c.capacity = bytes;
    c.params.width = static_cast<float>(7 * camera.metres);
    c.lineStyle.imageHeight = c.lineStyle.textureHeight = c.lineStyle.imageWidth = c.lineStyle.textureWidth = 1;
    c.lineStyle.lineWidth = c.params.width;
    return c;
  }
  std::vector<float> Line(float x0, float x1) const { return {x0, 0, 0, (x0 + x1) / 2, 1, 0, x1, 0, 0}; }

  std::vector<uint8_t> pixels;
};

TEST_P(GlRouteBuffers, RouteIsDrawnWhereItRuns) {
  ASSERT_EQ(Draw(), 0);
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  for (const TmqMapPoint& p : {mid(a, b), b, mid(b, c)}) Expect(p, kBlueRgb);
  Expect(mid(a, b), kBlackRgb, 20);  // beside the route
  Expect(mid(a, b), kBlackRgb, -20);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
  // The style of its own class without a descriptor: one plain group.
  ASSERT_EQ(Draw(10093), 0);
  Expect(b, kRedRgb);
  // Without the route rule: refused; without a pixel buffer: nothing drawn.
  EXPECT_EQ(Draw(12345), kGlRouteBuffersMissing);
  rig.renderer->windows[1].pixelBuffer = nullptr;
  ASSERT_EQ(Draw(), 0);
  Expect(b, kBlackRgb);
}

TEST_P(GlRouteBuffers, PlannedRouteAtCellBlockScalesIsLeftToTheCellBlocks) {
  view.scale = kGlRouteCellBlockScale;
  ASSERT_EQ(Draw(10001, true), 0);
  Expect(at('b'), kBlackRgb);
  view.scale = kGlRouteCellBlockScale + 1;
  ASSERT_EQ(Draw(10001, true), 0);
  Expect(at('b'), kBlueRgb);
}

// Passed-route option 2: the driven part in the descriptor's passed style
// (green); option 1: the driven part left out.
TEST_P(GlRouteBuffers, DrivenPartInThePassedStyleOrHidden) {
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  route.PutVehicleOn(0, mid(a, b));
  route.display.drawingMode = 2u << 4;
  ASSERT_EQ(Draw(), 0);
  Expect(mid(a, mid(a, b)), kGreenRgb);
  Expect(mid(b, c), kBlueRgb);
  route.display.drawingMode = 1u << 4;
  ASSERT_EQ(Draw(), 0);
  Expect(mid(a, mid(a, b)), kBlackRgb);
  Expect(mid(b, c), kBlueRgb);
}

// A styled range of display kind 1 goes to the descriptor's kind-1 style (red).
TEST_P(GlRouteBuffers, StyledRangeInItsKindsStyle) {
  TmqRouteSegmentStyle styles[1] = {{7, 1, 1, 0, 1}};  // shape link 1 (b-c)
  route.display.styles = styles;
  route.display.styleCount = 1;
  ASSERT_EQ(Draw(), 0);
  Expect(mid(at('a'), at('b')), kBlueRgb);
  Expect(mid(at('b'), at('c')), kRedRgb);
  route.display.styles = nullptr;
  route.display.styleCount = 0;
}

// The map-window route dispatch draws windows of render kind 2 through the buffers.
TEST_P(GlRouteBuffers, WindowOfRenderKindTwoIsDrawnThroughTheBuffers) {
  TmqTileRenderer* r = rig.renderer.get();
  r->windows[1].flags = kWindowInUse | (2u << kWindowRenderKindShift);
  r->glHooks.engine = &rig.engine;
  rig.ClearTo(0, 0, 0, 1);
  ASSERT_EQ(tmq_tile_DrawRouteInWindow(r, &route.holder, route.header, 1, 10001, 10050, nullptr, 0), 0);
  Expect(at('b'), kBlueRgb);
  r->glHooks.engine = nullptr;
  EXPECT_EQ(tmq_tile_DrawRouteInWindow(r, &route.holder, route.header, 1, 10001, 10050, nullptr, 0),
            kRouteInWindowNoGl);
}

TmqRouteDisplay* Planned(void* host) { return &static_cast<route_test::PlannedRoute*>(host)->display; }

// The GL map scene fills the frame's route buffers step, which draws the
// frame's route into the frame's window.
TEST_P(GlRouteBuffers, SceneRouteBuffersStepDrawsTheFramesRoute) {
  // The GL start's own scene, in place of the fixture's.
  auto* map = static_cast<TmqGlMapScene*>(rig.renderer->glScene.ownScene);
  ASSERT_NE(map, nullptr);
  tmq_gl_AttachScene(&rig.engine, &map->parts);
  ASSERT_EQ(tmq_gl_MapSceneOf(&rig.engine), map);
  EXPECT_EQ(map->frame.drawRouteBuffers, &tmq_gl_DrawSceneRouteBuffers);
  map->route.source = &Planned;
  map->route.sourceHost = &route;
  rig.renderer->activeWindow = 1;
  rig.ClearTo(0, 0, 0, 1);
  ASSERT_EQ(tmq_gl_DrawSceneRouteBuffers(&rig.engine), 0);
  Expect(mid(at('a'), at('b')), kBlueRgb);
  Expect(at('b'), kBlueRgb);
  // A source without a route: nothing.
  map->route.sourceHost = nullptr;
  map->route.source = [](void*) -> TmqRouteDisplay* { return nullptr; };
  rig.ClearTo(0, 0, 0, 1);
  EXPECT_EQ(tmq_gl_DrawSceneRouteBuffers(&rig.engine), 0);
  Expect(at('b'), kBlackRgb);
  map->route.source = nullptr;
}

// Runs appended style by style: each style's indices stay one contiguous list
// and point at the vertices of its own runs; a 17th style, a buffer without
// room and a negative style add nothing.
TEST_P(GlRouteBuffers, StyleGroupsStayContiguous) {
  std::vector<uint8_t> space;
  TmqGlRouteBuffers c = Context(&space, 1 << 20);
  struct Step {
    int32_t style;
    float x0, x1;
  };
  const Step steps[] = {{100, 0, 40}, {200, 50, 90}, {100, 100, 140}, {300, 150, 190}, {200, 200, 240}};
  std::vector<std::pair<uint16_t, uint16_t>> vertexRanges;  // per step
  for (const Step& s : steps) {
    const uint16_t before = c.vertexCount;
    const std::vector<float> pts = Line(s.x0, s.x1);
    ASSERT_EQ(tmq_gl_AppendRouteStyleGroup(&c, s.style, pts.data(), 3, 1), 0);
    ASSERT_GT(c.vertexCount, before);
    vertexRanges.push_back({before, c.vertexCount});
  }
  ASSERT_EQ(c.groupCount, 3);
  const uint16_t* area = reinterpret_cast<const uint16_t*>(space.data() + space.size()) - c.indexTotal;
  int32_t total = 0;
  for (int gi = 0; gi < c.groupCount; ++gi) {
    const TmqGlRouteStyleGroup& g = c.groups[gi];
    SCOPED_TRACE(g.styleId);
    total += g.indexCount;
    ASSERT_LE(g.firstIndex + g.indexCount, c.indexTotal);
    // Every index of the group lies in a run of its style.
    for (int i = g.firstIndex; i < g.firstIndex + g.indexCount; ++i) {
      bool own = false;
      for (size_t k = 0; k < std::size(steps); ++k)
        own |= steps[k].style == g.styleId && area[i] >= vertexRanges[k].first && area[i] < vertexRanges[k].second;
      EXPECT_TRUE(own) << i;
    }
  }
  EXPECT_EQ(total, c.indexTotal);
  // The most recently opened group lies lowest.
  EXPECT_EQ(c.groups[2].firstIndex, 0);
  EXPECT_GT(c.groups[0].firstIndex, c.groups[1].firstIndex);

  // A negative style: nothing.
  const uint16_t indices = c.indexTotal;
  const std::vector<float> pts = Line(0, 40);
  EXPECT_EQ(tmq_gl_AppendRouteStyleGroup(&c, -1, pts.data(), 3, 1), 0);
  EXPECT_EQ(c.indexTotal, indices);
  // Sixteen styles fill the table; the seventeenth is refused and adds nothing.
  for (int32_t s = 0; s < kGlRouteStyleGroups - 3; ++s)
    ASSERT_EQ(tmq_gl_AppendRouteStyleGroup(&c, 1000 + s, pts.data(), 3, 1), 0);
  ASSERT_EQ(c.groupCount, kGlRouteStyleGroups);
  const uint16_t full = c.indexTotal, vertices = c.vertexCount;
  EXPECT_EQ(tmq_gl_AppendRouteStyleGroup(&c, 5000, pts.data(), 3, 1), kGlRouteBuffersNoGroup);
  EXPECT_EQ(c.indexTotal, full);
  EXPECT_EQ(c.vertexCount, vertices);
  EXPECT_EQ(tmq_gl_AppendRouteStyleGroup(&c, 100, pts.data(), 3, 1), 0);  // a known style still goes in

  // A buffer too small for the run's room.
  TmqGlRouteBuffers small = Context(&space, 256);
  EXPECT_EQ(tmq_gl_AppendRouteStyleGroup(&small, 100, pts.data(), 3, 1), kGlRouteBuffersNoRoom);
  EXPECT_EQ(small.groupCount, 0);
}

// A build space larger than 16-bit indices can address: appending stops with
// no room before the vertex count passes 65535, and every stored index still
// names a vertex of the buffer.
TEST_P(GlRouteBuffers, SixteenBitIndicesNeverWrap) {
  std::vector<uint8_t> space;
  TmqGlRouteBuffers c = Context(&space, 8 << 20);
  std::vector<float> pts;
  for (int i = 0; i < 400; ++i) pts.insert(pts.end(), {static_cast<float>(i * 20), (i % 2) * 20.0f, 0});
  int32_t rc = 0;
  for (int k = 0; k < 200 && rc == 0; ++k) rc = tmq_gl_AppendRouteStyleGroup(&c, 100 + k % 3, pts.data(), 400, 1);
  EXPECT_EQ(rc, kGlRouteBuffersNoRoom);
  ASSERT_GT(c.vertexCount, 30000);
  const uint16_t* area = reinterpret_cast<const uint16_t*>(space.data() + space.size()) - c.indexTotal;
  int32_t outside = 0;
  for (int i = 0; i < c.indexTotal; ++i) outside += area[i] >= c.vertexCount ? 1 : 0;
  EXPECT_EQ(outside, 0);
}

// A run that starts where the previous run ended goes on without a new start;
// a run that the walker's output does not hold whole is left out.
TEST_P(GlRouteBuffers, RunsThatContinueAndRunsThatDoNotFit) {
  std::vector<uint8_t> space;
  const TmqMapPoint a = at('a'), b = at('b'), c = at('c');
  TmqShapePoint first[2] = {{a.x, a.y, 0}, {b.x, b.y, 0}};
  TmqShapePoint second[2] = {{b.x, b.y, 0}, {c.x, c.y, 0}};
  std::vector<int32_t> scratch(64);
  auto added = [&](TmqGlRouteBuffers* k, TmqShapePoint* run, int32_t capacity) {
    const uint16_t before = k->vertexCount;
    EXPECT_EQ(tmq_gl_RoutePieceCallback(&route.display, k, run, 2, 0, scratch.data(), capacity, nullptr), 0);
    return k->vertexCount - before;
  };
  TmqGlRouteBuffers fresh = Context(&space, 1 << 20);
  fresh.plainStyle = 10001;
  fresh.originX = camera.originX, fresh.originY = camera.originY;
  fresh.metresPerPixelX = fresh.metresPerPixelY = camera.metres;
  fresh.params.joinStep = fresh.lineStyle.capStep = static_cast<float>(camera.metres);
  TmqGlRouteBuffers chained = fresh;
  std::vector<uint8_t> chainedSpace(space.size());
  chained.buffer = chainedSpace.data();
  const int alone = added(&fresh, second, 32);
  ASSERT_GT(alone, 0);
  ASSERT_GT(added(&chained, first, 32), 0);
  EXPECT_TRUE(chained.hasLast);
  EXPECT_LT(added(&chained, second, 32), alone);  // no start cap
  EXPECT_EQ(added(&chained, second, 1), 0);       // 8 bytes of output for 2 points of 12
}

INSTANTIATE_TEST_SUITE_P(Api, GlRouteBuffers, ::testing::Values(gl_rig::kEs1, gl_rig::kEs2),
                         [](const auto& i) { return i.param == gl_rig::kEs1 ? "Es1" : "Es2"; });

}  // namespace
