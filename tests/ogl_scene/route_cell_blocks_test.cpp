// The route ribbon of street scales: a route of the real planner on a drawn
// map built into route cell blocks, drawn from them at every level and level
// by level, with the vehicle's link cut at the vehicle into its passed and
// ahead parts, and read back where the route runs; and laid on the road
// surface of a bridge's square from its square block.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ogl/gl_rig.h"
#include "ogl_labels/route_gl_rig.h"
#include "planned_route.h"
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "tile/ogl/model/square_models.h"
#include "tile/ogl/road_models/road_model_access.h"
#include "tile/ogl/route_gl/route_block_support.h"
#include "tile/ogl/route_gl/route_blocks.h"
#include "tile/ogl/route_gl/route_square_blocks.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/style/style_tables.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;
constexpr double kUnits = 3600000.0;
constexpr int kWindow = 1;
constexpr int kCasing = 7;
constexpr std::array<int, 3> kRouteColour{0, 0, 255}, kPassedColour{0, 255, 0}, kBlack{0, 0, 0};

TEST(GlRouteLevels, LevelsRoundAwayFromZeroAndGiveTheTransition) {
  struct Case {
    int8_t start, end;
    int8_t upper, lower;
    int transition;
  } cases[] = {
      {0, 0, 0, 0, kGlFlat},     {15, 0, 20, 0, kGlFalling}, {0, 15, 20, 0, kGlRising},    {-15, 0, 0, -20, kGlRising},
      {10, 10, 10, 10, kGlFlat}, {11, 19, 20, 20, kGlFlat},  {-1, -10, -10, -10, kGlFlat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.start} << " -> " << int{c.end});
    EXPECT_EQ(tmq_gl_RoundRouteLevel(std::max(c.start, c.end)), c.upper);
    EXPECT_EQ(tmq_gl_RoundRouteLevel(std::min(c.start, c.end)), c.lower);
    EXPECT_EQ(tmq_gl_RouteTransition(c.start, c.end), c.transition);
  }
}

TEST(GlRouteBlocks, AcquisitionFindsReusesAndRunsOut) {
  auto blocks = std::make_unique<TmqGlRouteBlocks>();
  std::memset(static_cast<void*>(blocks.get()), 0, sizeof(*blocks));
  for (int i = 0; i < kGlRouteCellBlockCount; ++i)
    EXPECT_EQ(tmq_gl_TakeCellBufferSlot(nullptr, blocks.get(), 100 + i, 500), 0);
  EXPECT_EQ(tmq_gl_TakeCellBufferSlot(nullptr, blocks.get(), 103, 500), kGlRouteBlockPresent);
  EXPECT_EQ(tmq_gl_TakeCellBufferSlot(nullptr, blocks.get(), 200, 500), kGlRouteBlockNone) << "all eight wanted";
  // A new frame: nothing wanted; the least recently drawn block goes to the new cell.
  for (int i = 0; i < kGlRouteCellBlockCount; ++i) {
    blocks->cells[i].pieceWord &= ~kGlRouteBlockWanted;
    blocks->cells[i].drawnStamp = 10 + static_cast<uint32_t>((i + 3) % kGlRouteCellBlockCount);
  }
  EXPECT_EQ(tmq_gl_TakeCellBufferSlot(nullptr, blocks.get(), 200, 500), 0);
  EXPECT_EQ(blocks->cells[5].key, 200u) << "block 5 was drawn longest ago";
  // The same cell at another scale is another block.
  EXPECT_EQ(tmq_gl_TakeCellBufferSlot(nullptr, blocks.get(), 200, 1000), 0);
  EXPECT_EQ(tmq_gl_FreeCellBufferSlots(nullptr, blocks.get()), 0);
  for (const TmqGlRouteCellBlock& b : blocks->cells) EXPECT_EQ(b.key, 0u);
  EXPECT_EQ(tmq_gl_FreeCellBufferSlots(nullptr, nullptr), -2);
}

// A straight road of three links, a route over it, and a GL view looking
// straight down on it with the route in blue and its driven part in green.
struct RibbonRig {
  static constexpr const char* kStraight = R"(
      a------------b------------c------------d
  )";
  // Its middle link a bridge.
  static constexpr const char* kBridgeTable = R"(
      | nodes | bridge |
      | bc    | yes    |
  )";
  road_data::DrawnEngine d;
  // The road's table (empty: unnamed roads).
  explicit RibbonRig(const std::string& table = "")
      : d(table.empty() ? drawn::DrawnMap(kStraight) : drawn::DrawnMap(kStraight, table)) {}
  route_test::PlannedRoute route;
  gl_rig::Rig rig;
  TmqStyleTables style;
  TmqTileView view;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight * 4);
  TmqGlMapScene* scene = nullptr;
  double metres = 1, centreX = 0, centreY = 0;

  TmqMapPoint At(char node) {
    const mapc::MapPoint p = d.set.at(node);
    return TmqMapPoint{p.x, p.y};
  }
  // 0 ready, 1 no GL here.
  int Start(int32_t scale) {
    if (!d.engine) return -1;
    if (route.Plan(At('a'), {At('d')}) != 0) return -1;
    gl_rig::Options o;
    o.width = kWidth, o.height = kHeight;
    if (rig.Start(o) == 1) return 1;
    if (rig.started != 0) return -1;
    // The GL start's own scene, attached so that its image cache holds the route textures.
    scene = static_cast<TmqGlMapScene*>(rig.renderer->glScene.ownScene);
    if (scene == nullptr) return -1;
    tmq_gl_AttachScene(&rig.engine, &scene->parts);
    if (tmq_gl_MapSceneOf(&rig.engine) != scene) return -1;
    route_gl_rig::BuildStyle(&style);  // the route blue, its driven part green
    // The route textures have a casing: a dark grey line wider than every route fill.
    style.dayColours[8] = 0xFF404040u;
    style.lineStyles[kCasing] = {8, 10, -1, 0};
    for (int i = 1; i < style.ruleCount; ++i) style.rules[i].outlineStyle = kCasing;
    rig.renderer->style = &style;
    const TmqMapPoint a = At('a'), dd = At('d');
    view.scale = scale;
    view.mapRect = {std::min(a.x, dd.x) - 100000, std::min(a.y, dd.y) - 100000, std::max(a.x, dd.x) + 100000,
                    std::max(a.y, dd.y) + 100000};
    TmqMapWindow& w = rig.renderer->windows[kWindow];
    w.view = &view;
    w.pixelBuffer = pixels.data();
    w.width = kWidth, w.height = kHeight;
    w.stride = kWidth * 4;
    rig.renderer->activeWindow = kWindow;
    // The GL view: centred between b and c, a to d across 360 of the 400 pixels.
    double ax = 0, ay = 0, dx = 0, dy = 0;
    tmq_tile_DegToWebMercator(a.x / kUnits, a.y / kUnits, &ax, &ay);
    tmq_tile_DegToWebMercator(dd.x / kUnits, dd.y / kUnits, &dx, &dy);
    metres = (dx - ax) / 360.0;
    view.metresPerPixelX = view.metresPerPixelY = metres;
    TmqGlState* s = rig.S();
    const TmqMapPoint b = At('b'), c = At('c');
    s->display.centreX = b.x / 2 + c.x / 2, s->display.centreY = b.y / 2 + c.y / 2;
    tmq_tile_DegToWebMercator(s->display.centreX / kUnits, s->display.centreY / kUnits, &centreX, &centreY);
    s->display.worldUnitsPerPixel[0] = s->display.worldUnitsPerPixel[1] = static_cast<float>(metres);
    const float hw = static_cast<float>(metres * kWidth / 2), hh = static_cast<float>(metres * kHeight / 2);
    tmq_gl_MatrixIdentity(s->projection);
    tmq_gl_MatrixOrtho(s->projection, -hw, hw, -hh, hh, -100.0f, 100.0f);
    tmq_gl_MatrixIdentity(s->modelView);
    tmq_gl_Begin3DProjection(&rig.engine, 0);
    scene->route.source = [](void* host) { return &static_cast<route_test::PlannedRoute*>(host)->display; };
    scene->route.sourceHost = &route;
    return 0;
  }
  // The frame's route steps in the order of the frame driver.
  void Build() {
    EXPECT_EQ(tmq_gl_StartSceneRouteBlocks(&rig.engine), 0);
    EXPECT_EQ(tmq_gl_BuildSceneRouteCellBlocks(&rig.engine), 0);
    EXPECT_EQ(tmq_gl_BuildSceneVehicleLinkPiece(&rig.engine), 0);
  }
  void DrawAllLevels() {
    tmq_gl_DrawSceneRouteBand(scene, 1, kGlRouteAllLevels);
    tmq_gl_DrawSceneRouteBand(scene, 2, kGlRouteAllLevels);
  }
  int32_t Pieces() const {
    int32_t n = 0;
    for (const TmqGlRouteCellBlock& b : scene->route.blocks.cells)
      if (b.key != 0 && b.Wanted()) n += b.PieceCount();
    return n;
  }
  // The surface pixel of a map point, dy pixels below it.
  std::array<uint8_t, 4> Pixel(TmqMapPoint p, int dy = 0) {
    double x = 0, y = 0;
    tmq_tile_DegToWebMercator(p.x / kUnits, p.y / kUnits, &x, &y);
    const int sx = static_cast<int>(std::lround((x - centreX) / metres + kWidth / 2.0));
    const int sy = static_cast<int>(std::lround(kHeight / 2.0 - (y - centreY) / metres));
    return rig.Pixel(sx, sy + dy);
  }
  // The road model of route shape link i, held; false without one.
  bool HoldModel(int32_t i, road_model_access::HeldModel* held) {
    const TmqShapeRecord& record = tmq_tile_ShapeRecordsOf(route.display.shapes)[i];
    return road_model_access::FindModel(nullptr, nullptr, 0, road_model_access::RecordCell(record),
                                        road_model_access::RecordLink(record), held);
  }
  TmqMapPoint Between(char from, char to, double t) {
    const TmqMapPoint p = At(from), q = At(to);
    return TmqMapPoint{static_cast<int32_t>(std::lround(p.x + (q.x - p.x) * t)),
                       static_cast<int32_t>(std::lround(p.y + (q.y - p.y) * t))};
  }
};

TEST(GlRouteBlocks, StreetScalesDrawTheRouteFromTheCellBlocks) {
  RibbonRig r;
  const int started = r.Start(1000);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0);
  EXPECT_EQ(r.scene->passes.services.drawRouteBand, &tmq_gl_DrawSceneRouteBand) << "the layer passes draw the blocks";
  r.Build();
  EXPECT_EQ(r.Pieces(), r.route.ShapeLinks()) << "every link of the route lies in a block";
  for (const TmqGlRouteCellBlock& b : r.scene->route.blocks.cells)
    if (b.key != 0) {
      EXPECT_NE(b.vertexBuffer, 0u);
      EXPECT_NE(b.indexBuffer, 0u);
      EXPECT_EQ(b.data, nullptr) << "the borrowed build space is given back";
      EXPECT_EQ(b.lowestLevel, 0);
      EXPECT_EQ(b.highestLevel, 0);
    }
  r.rig.ClearTo(0, 0, 0, 1);
  r.DrawAllLevels();
  for (const TmqMapPoint& p : {r.Between('a', 'b', 0.5), r.At('b'), r.Between('b', 'c', 0.5), r.Between('c', 'd', 0.5)})
    gl_rig::ExpectRgb(r.Pixel(p), kRouteColour, 40);
  gl_rig::ExpectRgb(r.Pixel(r.Between('a', 'b', 0.5), 12), kBlack, 0);  // beside the route

  // Level by level: the flat route lies at level 0 only.
  r.rig.ClearTo(0, 0, 0, 1);
  tmq_gl_DrawSceneRouteBand(r.scene, 1, 10);
  tmq_gl_DrawSceneRouteBand(r.scene, 2, 10);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.5)), kBlack, 0);
  tmq_gl_DrawSceneRouteBand(r.scene, 1, 0);
  tmq_gl_DrawSceneRouteBand(r.scene, 2, 0);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.5)), kRouteColour, 40);

  // The next frame keeps the blocks it built; the route buffers leave street scales to them.
  const uint32_t buffer = r.scene->route.blocks.cells[0].vertexBuffer;
  r.Build();
  EXPECT_EQ(r.scene->route.blocks.cells[0].vertexBuffer, buffer);
  r.rig.ClearTo(0, 0, 0, 1);
  EXPECT_EQ(tmq_gl_DrawSceneRouteBuffers(&r.rig.engine), 0);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.5)), kBlack, 0);

  // Another route releases the blocks and builds new ones.
  ASSERT_EQ(r.route.Plan(r.At('b'), {r.At('d')}), 0);
  r.Build();
  EXPECT_EQ(r.Pieces(), r.route.ShapeLinks());
  r.rig.ClearTo(0, 0, 0, 1);
  r.DrawAllLevels();
  gl_rig::ExpectRgb(r.Pixel(r.Between('a', 'b', 0.5)), kBlack, 0);
  gl_rig::ExpectRgb(r.Pixel(r.Between('c', 'd', 0.5)), kRouteColour, 40);
}

// A tilted window view is sized at its own centre row, finer than the GL
// frame; and the renderer's active window is the last one set up, not
// necessarily the one drawn. The ribbon is still built for the drawn window,
// as wide as the GL frame's pixels make it.
TEST(GlRouteBlocks, TheRibbonTakesTheDrawnWindowAndTheGlFramesPixelSize) {
  RibbonRig r;
  const int started = r.Start(1000);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0);
  r.rig.ClearTo(0, 0, 0, 1);
  r.Build();
  r.DrawAllLevels();
  const TmqMapPoint mid = r.Between('b', 'c', 0.5);
  int half = 0;  // the ribbon's half width in pixels, as the GL frame's pixels give it
  while (half < 40 && r.Pixel(mid, half + 1)[2] > 100) ++half;
  ASSERT_GE(half, 2);

  ASSERT_EQ(r.route.Plan(r.At('a'), {r.At('c')}), 0);  // new blocks
  r.view.metresPerPixelX = r.view.metresPerPixelY = r.metres / 4;
  TmqTileView other = r.view;
  other.mapRect = {0, 0, 1, 1};  // far from the route
  r.rig.renderer->windows[2].view = &other;
  r.rig.renderer->activeWindow = 2;
  r.rig.S()->currentWindow = &r.rig.renderer->windows[kWindow];
  r.rig.ClearTo(0, 0, 0, 1);
  r.Build();
  EXPECT_GT(r.Pieces(), 0) << "the drawn window's route cells";
  r.DrawAllLevels();
  gl_rig::ExpectRgb(r.Pixel(mid), kRouteColour, 40);
  EXPECT_GT(r.Pixel(mid, half)[2], 100) << "as wide as before, not a quarter";
  r.rig.renderer->windows[2].view = nullptr;
}

TEST(GlRouteBlocks, CoarserScalesBuildNothingAndDrawThroughTheRouteBuffers) {
  RibbonRig r;
  const int started = r.Start(kGlRouteBlockScaleLimit + 1);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0);
  r.Build();
  EXPECT_EQ(r.Pieces(), 0);
  for (const TmqGlRouteCellBlock& b : r.scene->route.blocks.cells) EXPECT_EQ(b.key, 0u);
  r.rig.ClearTo(0, 0, 0, 1);
  r.DrawAllLevels();
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.5)), kBlack, 0);
  EXPECT_EQ(tmq_gl_DrawSceneRouteBuffers(&r.rig.engine), 0);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.5)), kRouteColour, 40);
}

TEST(GlRouteBlocks, TheVehiclesLinkIsSplitIntoItsPassedAndAheadParts) {
  RibbonRig r;
  const int started = r.Start(1000);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0);
  ASSERT_EQ(r.route.ShapeLinks(), 3);
  r.route.display.drawingMode = 2u << 4;  // the driven part in its own style
  r.route.PutVehicleOn(1, r.Between('b', 'c', 0.5));
  r.Build();
  const TmqGlVehicleLinkPiece& v = r.scene->route.blocks.vehicle;
  ASSERT_TRUE(v.Ready());
  EXPECT_EQ(v.link, 1);
  EXPECT_GT(v.PassedCount(), 0);
  EXPECT_GT(v.aheadCount, 0);
  r.rig.ClearTo(0, 0, 0, 1);
  r.DrawAllLevels();
  gl_rig::ExpectRgb(r.Pixel(r.Between('a', 'b', 0.5)), kPassedColour, 40);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.25)), kPassedColour, 40);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.75)), kRouteColour, 40);
  gl_rig::ExpectRgb(r.Pixel(r.Between('c', 'd', 0.5)), kRouteColour, 40);
  // The route drawn again in the same frame (another layer group) still shows the split.
  r.DrawAllLevels();
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.25)), kPassedColour, 40);

  // The driven part hidden: nothing behind the vehicle, one part ahead.
  r.route.display.drawingMode = 1u << 4;
  r.Build();
  EXPECT_TRUE(v.Ready());
  EXPECT_EQ(v.PassedCount(), 0);
  r.rig.ClearTo(0, 0, 0, 1);
  r.DrawAllLevels();
  gl_rig::ExpectRgb(r.Pixel(r.Between('a', 'b', 0.5)), kBlack, 0);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.25)), kBlack, 0);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.75)), kRouteColour, 40);

  // At the very end of its link the vehicle drives the next one: no piece.
  r.route.display.drawingMode = 2u << 4;
  r.route.PutVehicleOn(1, r.Between('b', 'c', 0.9999999));
  r.Build();
  EXPECT_FALSE(v.Ready());
  EXPECT_EQ(v.link, 2);
}

// Route following's link and the vehicle point are updated apart, so under
// load the matched link lags the point by a link or leads it. The car stands
// at * on the middle link whichever link route following holds:
//
//      a------------b------*-----c------------d
//        link 0        link 1        link 2
//
// The piece is cut at the car on link 1; with the driven part hidden the
// route starts at the car, with it shown the driven part ends there.
TEST(GlRouteBlocks, TheRouteStartsAtTheCarWhileTheMatchedLinkLagsOrLeads) {
  RibbonRig r;
  const int started = r.Start(1000);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0);
  ASSERT_EQ(r.route.ShapeLinks(), 3);
  const TmqGlVehicleLinkPiece& v = r.scene->route.blocks.vehicle;
  // The colours at a-b 0.5, b-c 0.4, b-c 0.6 and c-d 0.5.
  struct Mode {
    uint32_t drawing;
    std::array<std::array<int, 3>, 4> colours;
  } modes[] = {
      {1u << 4, {kBlack, kBlack, kRouteColour, kRouteColour}},               // the driven part hidden
      {2u << 4, {kPassedColour, kPassedColour, kRouteColour, kRouteColour}},  // in its own style
  };
  const TmqMapPoint samples[] = {r.Between('a', 'b', 0.5), r.Between('b', 'c', 0.4), r.Between('b', 'c', 0.6),
                                 r.Between('c', 'd', 0.5)};
  for (int32_t matched : {0, 2})
    for (const Mode& m : modes) {
      SCOPED_TRACE(::testing::Message() << "route following on link " << matched << ", mode " << m.drawing);
      r.route.display.drawingMode = m.drawing;
      r.route.PutVehicleOn(matched, r.Between('b', 'c', 0.5));
      EXPECT_EQ(tmq_gl_VehicleShapeLinkAt(&r.route.display, matched), 1) << "the road-model slab's link too";
      r.Build();
      ASSERT_TRUE(v.Ready());
      EXPECT_EQ(v.link, 1);
      r.rig.ClearTo(0, 0, 0, 1);
      r.DrawAllLevels();
      for (int i = 0; i < 4; ++i) gl_rig::ExpectRgb(r.Pixel(samples[i]), m.colours[i], m.colours[i] == kBlack ? 0 : 40);
    }
}

// Heights of the drawn road: b-c a ramp from the ground at b up to level 15 at c, c-d at level 15.
struct Ramp {
  static inline int32_t rampLink = -1, raisedLink = -1;
  static int Shape(int32_t link, int32_t cell, int32_t kind, TmqMapPoint* points, int32_t* count, int16_t* startHeight,
                   int16_t* endHeight) {
    const int rc = tmq_tile_DalLinkShape(link, cell, kind, points, count, startHeight, endHeight);
    if (link == rampLink) *startHeight = 0, *endHeight = 15;
    if (link == raisedLink) *startHeight = *endHeight = 15;
    return rc;
  }
  // The ramp's own direction is b to c when the route from a to d travels its links forward.
  static void On(route_test::PlannedRoute& route) {
    Ramp::rampLink = static_cast<int32_t>(route.Record(1).word1 & 0xFFFF);
    Ramp::raisedLink = static_cast<int32_t>(route.Record(2).word1 & 0xFFFF);
    route.display.linkShape = &Ramp::Shape;
  }
};

TEST(GlRouteBlocks, RampsLieBetweenTheirLevelsAndAreDrawnAtTheirUpperLevel) {
  RibbonRig r;
  const int started = r.Start(1000);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0);
  ASSERT_EQ(r.route.ShapeLinks(), 3);
  ASSERT_EQ(r.route.Record(1).word1 & kShapeDirectionBits, 0u) << "the drawing runs from a to d";
  Ramp::On(r.route);
  TmqGlRouteLinkPoints ramp;
  ASSERT_TRUE(tmq_gl_ReadRouteLinkPoints(&r.route.display, 1, &ramp));
  EXPECT_EQ(ramp.startLevel, 0);
  EXPECT_EQ(ramp.endLevel, 15);
  r.Build();
  int ramps = 0;
  for (const TmqGlRouteCellBlock& b : r.scene->route.blocks.cells) {
    if (b.key == 0) continue;
    EXPECT_EQ(b.lowestLevel, 0);
    EXPECT_EQ(b.highestLevel, 20);
    for (int32_t i = 0; i < b.PieceCount(); ++i) {
      const TmqGlRoutePiece& p = b.pieces[i];
      if (p.link != 1) continue;
      ++ramps;
      EXPECT_EQ(p.upperLevel, 20);
      EXPECT_EQ(p.lowerLevel, 0);
      EXPECT_GT(p.split, 0) << "a rising ramp with a casing keeps its start at the lower level";
      EXPECT_LT(p.split, p.indexCount);
    }
  }
  EXPECT_EQ(ramps, 1);
  auto drawLevel = [&](int32_t level) {
    r.rig.ClearTo(0, 0, 0, 1);
    tmq_gl_DrawSceneRouteBand(r.scene, 1, level);
    tmq_gl_DrawSceneRouteBand(r.scene, 2, level);
  };
  drawLevel(0);
  gl_rig::ExpectRgb(r.Pixel(r.Between('a', 'b', 0.5)), kRouteColour, 40);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.75)), kBlack, 0);
  gl_rig::ExpectRgb(r.Pixel(r.Between('c', 'd', 0.5)), kBlack, 0);
  drawLevel(20);
  gl_rig::ExpectRgb(r.Pixel(r.Between('a', 'b', 0.5)), kBlack, 0);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.75)), kRouteColour, 40);
  gl_rig::ExpectRgb(r.Pixel(r.Between('c', 'd', 0.5)), kRouteColour, 40);

  // Travelled the other way the ramp falls: its levels follow the travel order.
  ASSERT_EQ(r.route.Plan(r.At('d'), {r.At('a')}), 0);
  ASSERT_NE(r.route.Record(1).word1 & kShapeDirectionBits, 0u);
  ASSERT_TRUE(tmq_gl_ReadRouteLinkPoints(&r.route.display, 1, &ramp));
  EXPECT_EQ(ramp.startLevel, 15);
  EXPECT_EQ(ramp.endLevel, 0);
  EXPECT_EQ(tmq_gl_RouteTransition(ramp.startLevel, ramp.endLevel), kGlFalling);
}

// The drawn road with its middle link a bridge, which the map compiler gives
// a road model; a link without a model is drawn flat.
//
//      a------------b============c------------d       (b-c the bridge)
//
// The pieces of the route ribbon follow their links' models, lifted 0.3 m
// over them.
TEST(GlRouteBlocks, ALinkWithARoadModelIsLaidAlongItLiftedOverIt) {
  RibbonRig r(RibbonRig::kBridgeTable);
  const int started = r.Start(1000);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0);
  const TmqShapeRecord* records = tmq_tile_ShapeRecordsOf(r.route.display.shapes);
  int32_t models = 0;
  bool bridgeModelled = false;
  for (int32_t i = 0; i < r.route.ShapeLinks(); ++i) {
    road_model_access::HeldModel held;
    std::vector<TmqGlFloatPoint> points;
    const int32_t n = tmq_gl_RouteLinkModelPoints(&r.rig.engine, &r.route.display, i, r.centreX, r.centreY, &points);
    if (!r.HoldModel(i, &held)) {
      EXPECT_EQ(n, 0) << "link " << i << " has no model: it is drawn flat";
      continue;
    }
    ++models;
    bridgeModelled = bridgeModelled || i == 1;
    ASSERT_EQ(n, held.model.count) << "link " << i;
    // Every point stands 0.3 m over the model, whichever way the route runs.
    const bool forward = road_model_access::RecordForward(records[i]);
    for (int32_t k = 0; k < n; ++k) {
      const TmqScenePoint m = held.model.Point(forward ? k : n - 1 - k);
      EXPECT_NEAR(points[k].z, m.z / 65536.0f + 0.3f, 0.01f) << "point " << k;
    }
    // The model's ends meet the link's shape ends around the scene's origin.
    TmqGlRouteLinkPoints shape;
    ASSERT_TRUE(tmq_gl_ReadRouteLinkPoints(&r.route.display, i, &shape));
    for (const auto& [point, end] : {std::pair{points.front(), shape.map.front()}, std::pair{points.back(), shape.map.back()}}) {
      double mx = 0, my = 0;
      tmq_tile_DegToWebMercator(end.x / kUnits, end.y / kUnits, &mx, &my);
      EXPECT_NEAR(point.x, mx - r.centreX, 1.0);
      EXPECT_NEAR(point.y, my - r.centreY, 1.0);
    }
    road_model_access::Give(nullptr, &held);
  }
  ASSERT_GE(models, 1);
  EXPECT_TRUE(bridgeModelled) << "the bridge b-c has a model";
  r.Build();
  int32_t pieces = 0, onModels = 0;
  for (const TmqGlRouteCellBlock& b : r.scene->route.blocks.cells)
    if (b.key != 0 && b.Wanted()) pieces += b.PieceCount(), onModels += b.modelPieces;
  EXPECT_EQ(pieces, r.route.ShapeLinks());
  EXPECT_EQ(onModels, models) << "each modelled link's piece lies on its model";
  // Seen from above the ribbon runs on unbroken over the bridge.
  r.rig.ClearTo(0, 0, 0, 1);
  r.DrawAllLevels();
  for (const TmqMapPoint& p : {r.Between('a', 'b', 0.5), r.Between('b', 'c', 0.5), r.Between('c', 'd', 0.5)})
    gl_rig::ExpectRgb(r.Pixel(p), kRouteColour, 40);
}

}  // namespace

// ---- the route on the road surfaces of the building squares ----

TmqSquareModelSlot SquareSlot(int32_t key, double originX, double originY, TmqMapRect rect) {
  TmqSquareModelSlot s;
  s.key = key;
  s.originX = originX, s.originY = originY;
  s.rect = rect;
  return s;
}

TEST(GlRouteSquareBlocks, AcquisitionFindsReusesAndRunsOut) {
  auto blocks = std::make_unique<TmqGlRouteBlocks>();
  std::memset(static_cast<void*>(blocks.get()), 0, sizeof(*blocks));
  TmqGlRouteBlocks& b = *blocks;
  const TmqMapRect rect{10, 20, 30, 40};
  // Each step runs on the blocks as the steps before left them.
  struct Step {
    const char* what;
    int32_t key, scale;
    bool newFrame;  // the building pass starts a frame first (no block wanted)
    int32_t answer;
    int block;  // the block holding the key afterwards, -1: none looked at
  } steps[] = {
      {"a new square takes the first free block", -5, 500, false, 0, 0},
      {"the same square at the same scale is there", -5, 500, false, kGlRouteBlockPresent, 0},
      {"the same square at another scale takes a block of its own", -5, 1000, false, 0, 1},
      {"square 3", 3, 500, false, 0, 2},
      {"square 4", 4, 500, false, 0, 3},
      {"square 5", 5, 500, false, 0, 4},
      {"square 6", 6, 500, false, 0, 5},
      {"square 7", 7, 500, false, 0, 6},
      {"square 8", 8, 500, false, 0, 7},
      {"all eight wanted: none for a ninth", 9, 500, false, kGlRouteBlockNone, -1},
      {"a square without an id takes none", 0, 500, false, kGlRouteBlockNone, -1},
      {"a new frame: the least recently drawn block goes to the new square", 9, 500, true, 0, 6},
      {"an earlier square comes back into its own block", 3, 500, false, kGlRouteBlockPresent, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.newFrame) {
      tmq_gl_ClearRouteSquareWants(&b);
      for (int i = 0; i < kGlRouteSquareBlockCount; ++i)  // block 6 drawn longest ago, 7 as long after it
        b.squares[i].drawnStamp = i == 6 ? 3 : 10 + static_cast<uint32_t>(i);
      b.squares[7].drawnStamp = 3;
    }
    EXPECT_EQ(tmq_gl_AcquireRouteSquareBlock(nullptr, &b, SquareSlot(s.key, 100.5, 200.5, rect), s.scale), s.answer);
    if (s.block < 0) continue;
    const TmqGlRouteSquareBlock& got = b.squares[s.block];
    EXPECT_EQ(got.key, static_cast<uint32_t>(s.key));
    EXPECT_EQ(got.scale, s.scale);
    EXPECT_TRUE(got.Wanted());
    EXPECT_EQ(got.rect[0], 10);
    EXPECT_EQ(got.rect[3], 40);
    EXPECT_DOUBLE_EQ(got.originX, 100.5);
    EXPECT_DOUBLE_EQ(got.originY, 200.5);
  }
  EXPECT_EQ(tmq_gl_FreeCellBufferSlots(nullptr, &b), 0);
  for (const TmqGlRouteSquareBlock& q : b.squares) EXPECT_EQ(q.key, 0u);
}

// A road-surface polyline of four points (metres east and north of its cell's
// centre, 16.16), the first three flat and the last raised:
//
//      north
//        ^
//     20 |            C (20, 20, h 5)
//        |            |
//      0 A------------B
//        0           20   east        D at (20, 40, 5)
//
// A (0, 0, 0), B (20, 0, 0), C (20, 20, 0), D (20, 40, 5).
struct MeshFixture {
  std::vector<uint8_t> bytes;
  TmqRoadModel model;
  MeshFixture() {
    const int32_t pts[][3] = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {20, 40, 5}};
    for (const auto& p : pts)
      for (int32_t v : p) {
        const int32_t f = v * 65536;
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(f) >> (8 * k)));
      }
    model.count = 4;
    model.points = ByteSpan(bytes.data(), bytes.size());
  }
};

TEST(GlRouteSquareBlocks, MeshPointsFollowTheSurfaceInTheDirectionOfTravelAndCutToTheRoute) {
  MeshFixture m;
  const double total = 40 + std::sqrt(400.0 + 25.0);             // A-B-C 40 m, C-D raised
  const float rise = static_cast<float>(10 / std::sqrt(425.0));  // 10 m of C-D's length
  struct Case {
    const char* what;
    bool reversed;
    double start, end;
    int32_t capacity;
    std::vector<std::array<float, 3>> points;  // metres from the block origin
  } cases[] = {
      {"the whole polyline", false, 0, 1, 10, {{-1, -2, 0}, {19, -2, 0}, {19, 18, 0}, {19, 38, 5}}},
      {"travelled against it", true, 0, 1, 10, {{19, 38, 5}, {19, 18, 0}, {19, -2, 0}, {-1, -2, 0}}},
      {"a route that starts halfway along A-B",
       false,
       10 / total,
       1,
       10,
       {{9, -2, 0}, {19, -2, 0}, {19, 18, 0}, {19, 38, 5}}},
      {"a route that ends halfway along B-C", false, 0, 30 / total, 10, {{-1, -2, 0}, {19, -2, 0}, {19, 8, 0}}},
      {"a route inside the link", false, 10 / total, 30 / total, 10, {{9, -2, 0}, {19, -2, 0}, {19, 8, 0}}},
      {"the cut of a reversed link counts from its travelled start",
       true,
       10 / total,
       1,
       10,
       {{19, 38 - 20 * rise, 5 - 5 * rise}, {19, 18, 0}, {19, -2, 0}, {-1, -2, 0}}},
      {"no more than the capacity", false, 0, 1, 2, {{-1, -2, 0}, {19, -2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TmqGlFloatPoint> out(10);
    // The cell's centre lies 1 m west and 2 m south of the block's origin.
    const int32_t n = tmq_gl_RouteMeshPoints(1000.0, 2000.0, 1001.0, 2002.0, m.model, c.reversed,
                                             TmqGlRouteLinkSpan{c.start, c.end}, out.data(), c.capacity);
    ASSERT_EQ(n, static_cast<int32_t>(c.points.size()));
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(out[i].x, c.points[i][0], 0.05) << "point " << i;
      EXPECT_NEAR(out[i].y, c.points[i][1], 0.05) << "point " << i;
      EXPECT_NEAR(out[i].z, c.points[i][2], 0.05) << "point " << i;
    }
  }
  TmqRoadModel one = m.model;
  one.count = 1;
  std::vector<TmqGlFloatPoint> out(4);
  EXPECT_EQ(tmq_gl_RouteMeshPoints(0, 0, 0, 0, one, false, {}, out.data(), 4), 0) << "a single point is no polyline";
}

// The drawn road with its middle link a bridge: the map compiler lays the
// bridge's deck as a square of the 3-D city and names the square in the
// link's road model.
//
//      a------------b============c------------d       (b-c the bridge)
TEST(GlRouteSquareBlocks, TheRouteOverTheBridgeIsLaidOnItsSquare) {
  RibbonRig r(RibbonRig::kBridgeTable);
  const int started = r.Start(1000);
  if (started == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(started, 0);
  // The square the bridge's road model names.
  uint32_t square = 0;
  int32_t bridgeLinks = 0;
  for (int32_t i = 0; i < r.route.ShapeLinks(); ++i) {
    road_model_access::HeldModel held;
    if (!r.HoldModel(i, &held)) continue;
    if (held.model.blockId != 0) square = held.model.blockId, ++bridgeLinks;
    road_model_access::Give(nullptr, &held);
  }
  ASSERT_NE(square, 0u) << "the bridge's road model names its square";
  EXPECT_EQ(bridgeLinks, 1) << "only the bridge lies on the square";
  const TmqMapPoint a = r.At('a'), d = r.At('d');
  const TmqMapRect rect{a.x - 1000, a.y - 1000, d.x + 1000, d.y + 1000};
  TmqGlRouteBlocks& blocks = r.scene->route.blocks;
  r.Build();  // the first frame of a route releases what the blocks held
  // The frame's building pass draws the square, then the route builders run.
  tmq_gl_ClearRouteSquareWants(&blocks);
  ASSERT_EQ(tmq_gl_AcquireRouteSquareBlock(nullptr, &blocks,
                                           SquareSlot(static_cast<int32_t>(square), r.centreX, r.centreY, rect), 1000),
            0);
  r.Build();
  const TmqGlRouteSquareBlock& b = blocks.squares[0];
  EXPECT_EQ(b.PieceCount(), 1) << "the bridge's link";
  EXPECT_NE(b.vertexBuffer, 0u);
  EXPECT_NE(b.indexBuffer, 0u);
  EXPECT_EQ(b.data, nullptr) << "the borrowed build space is given back";
  EXPECT_EQ(blocks.squareCounts.built, 1);
  EXPECT_NE(blocks.vehicle.flags & kGlVehicleOnSquares, 0u) << "a square block is wanted";
  r.rig.ClearTo(0, 0, 0, 1);
  EXPECT_EQ(tmq_gl_DrawSceneRouteSquareBlocks(&r.rig.engine), 0);
  EXPECT_EQ(blocks.squareCounts.drawn, 1);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.5)), kRouteColour, 40);
  gl_rig::ExpectRgb(r.Pixel(r.Between('a', 'b', 0.5)), kBlack, 0);  // the ground links are the cell blocks'
  gl_rig::ExpectRgb(r.Pixel(r.Between('c', 'd', 0.5)), kBlack, 0);
  // The vehicle halfway over the bridge: its link is drawn from its own piece
  // on the deck, the driven half in the passed style, both lifted as the block.
  r.route.display.drawingMode = 2u << 4;
  r.route.PutVehicleOn(1, r.Between('b', 'c', 0.5));
  r.Build();
  const TmqGlVehicleLinkPiece& v = blocks.vehicle;
  ASSERT_TRUE(v.Ready());
  EXPECT_NE(v.flags & kGlVehicleOnSquares, 0u) << "the piece lies on the square";
  r.rig.ClearTo(0, 0, 0, 1);
  tmq_gl_DrawSceneRouteSquareBlocks(&r.rig.engine);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.25)), kPassedColour, 40);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.75)), kRouteColour, 40);

  // A frame whose building pass did not draw the square draws nothing of it,
  // and the vehicle's piece is the flat map's again.
  tmq_gl_ClearRouteSquareWants(&blocks);
  r.Build();
  EXPECT_EQ(v.flags & kGlVehicleOnSquares, 0u);
  r.rig.ClearTo(0, 0, 0, 1);
  tmq_gl_DrawSceneRouteSquareBlocks(&r.rig.engine);
  gl_rig::ExpectRgb(r.Pixel(r.Between('b', 'c', 0.5)), kBlack, 0);
}
