// The GL map scene joined to the GL core: the drawer takes the core's style
// textures through the scene's operations, evicted slots leave no reference in
// the layer records, the core's screen-to-map conversion and polygon
// triangulation run on the scene's services.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "ogl/fake_gl.h"
#include "ogl/gl_rig.h"
#include "ogl_scene/layer_surface.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/gl_road_model_route.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/ogl/scene/layer_records.h"
#include "tile/ogl/scene/triangulate.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/render/frame_context.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"

namespace {

constexpr int kSurfaceTolerance = 8;
constexpr uint32_t kRed = 0xFF0000FF;     // ABGR in memory: red
constexpr int32_t kHalfTexture = 0x8000;  // 0.5 in 16.16

TmqGlStyleInfo gLine{1, 4, 0, 0};

// One road record over the left half of the 64 x 64 surface whose batch is
// drawn with the core's road-style texture of line style 1 (red).
struct Joined {
  gl_rig::Rig rig;
  TmqGlMapScene scene;
  std::unique_ptr<TmqStyleTables> tables = std::make_unique<TmqStyleTables>();
  TmqTileContext tile{};
  std::vector<uint8_t> block = std::vector<uint8_t>(4096);
  std::array<TmqGlLayerBatch, 2> storage{};
  TmqGlLayer layer{};
  TmqGlStyleSource source{0, {1, 0, 1, 0}};
  // The batch's style and kind: the road-style line by default.
  const void* batchStyle = &source;
  uint8_t batchKind = kGlBatchRepeatS;

  bool Start() {
    if (!layer_surface::Start(rig, gl_rig::kEs2)) return false;
    tables->dayColours[1] = kRed;
    tables->newFormat = true;
    rig.renderer->style = tables.get();
    rig.renderer->context = &tile;
    scene.style.lineStyle = [](void*, int32_t index, TmqGlStyleInfo* out) {
      if (index != 1) return -1;
      *out = gLine;
      return 0;
    };
    tmq_gl_StartMapScene(&rig.engine, rig.renderer.get(), &scene);
    scene.records[0] = &layer;
    scene.recordCounts[0] = 1;
    Build();
    return true;
  }

  void Build() {
    layer.batches = storage.data();
    layer.SetBatchCapacity(2);
    layer.SetGroup(kGlGroupRoads);
    auto* v = reinterpret_cast<TmqGlVertex*>(block.data());
    const float xs[4] = {0, 32, 32, 0}, ys[4] = {0, 0, 64, 64};
    for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], 0, 0, kHalfTexture};
    layer.vertices = v;
    layer.vertexCount = 4;
    auto* end = reinterpret_cast<uint32_t*>(block.data() + block.size());
    storage[0].fillList = storage[0].borderList = end;
    tmq_gl_AddLayerBatch(&layer, batchStyle, 1, 0, batchKind, 0);
    tmq_gl_ReserveBatchIndices(&layer, 0, 6, 0);
    const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) storage[0].fillList[i] = quad[i];
    storage[0].fillCount = 6;
    layer.key = 1;
    layer.state |= kGlLayerWanted | kGlLayerReady;
    layer.lowestLevel = 0;
    layer.highestLevel = 0;
    tmq_gl_UploadLayerBuffers(rig.C(), &layer);
  }

  std::array<uint8_t, 4> DrawAndRead() {
    rig.ClearTo(0, 0, 0, 1);
    EXPECT_EQ(tmq_gl_DrawLayerBatches(&rig.engine, &layer, 1, kGlDrawFill, 0, 0), 0);
    return rig.Pixel(10, 30);
  }
  ~Joined() {
    tmq_gl_StopMapScene(&rig.engine, rig.renderer.get(), &scene);
    if (rig.started == 0) tmq_gl_DeleteLayerBuffers(rig.C(), &layer, 1);
  }
};

TEST(GlMapScene, DrawerTakesTheCoresStyleTextureAndEvictionUnlinksIt) {
  Joined j;
  if (!j.Start()) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(tmq_gl_SceneOf(&j.rig.engine), &j.scene.parts);
  ASSERT_EQ(j.rig.renderer->glScene.ops, &kGlMapSceneOps);

  gl_rig::ExpectRgb(j.DrawAndRead(), {255, 0, 0}, kSurfaceTolerance);
  TmqGlImageSlot* slot = j.storage[0].fillTexture;
  ASSERT_NE(slot, nullptr);
  const TmqGlImageCache& images = j.scene.parts.images;
  EXPECT_TRUE(slot >= images.slots && slot < images.slots + images.count) << "a slot of the core's image cache";
  EXPECT_NE(slot->texture.name, 0u);
  EXPECT_EQ(slot->stamp >> kGlImageStampShift, j.scene.parts.useClock) << "stamped with the cache's use clock";

  // Drawn again: the same slot, no new texture.
  const uint32_t name = slot->texture.name;
  j.DrawAndRead();
  EXPECT_EQ(j.storage[0].fillTexture, slot);
  EXPECT_EQ(slot->texture.name, name);

  // Evicted: the record no longer points at the slot and the next draw makes the texture again.
  tmq_gl_EvictImageSlot(&j.rig.engine, slot);
  EXPECT_EQ(j.storage[0].fillTexture, nullptr);
  gl_rig::ExpectRgb(j.DrawAndRead(), {255, 0, 0}, kSurfaceTolerance);
  EXPECT_NE(j.storage[0].fillTexture, nullptr);
  EXPECT_EQ(gl::GetError(j.rig.C()), 0u);
}

// A point quad's batch is drawn with the square texture of its class entry's
// symbol, drawn by the map's symbol drawer; an entry without a symbol size
// gives no texture and the batch stays undrawn.
TEST(GlMapScene, PointQuadIsDrawnWithTheSymbolOfItsClassEntry) {
  TmqClassRecord entry{};
  entry.classValue = 9001;
  entry.fixedValue = 42;
  entry.fixedSize = 16;
  Joined j;
  j.batchStyle = &entry;
  j.batchKind = kGlBatchPointQuad;
  if (!j.Start()) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  static int32_t gAsked = 0;
  gAsked = 0;
  j.rig.renderer->hooks.host = j.rig.renderer.get();
  j.rig.renderer->hooks.drawMapSymbol = [](void* host, const TmqMapSymbolRequest* r) {
    const TmqMapWindow& w = static_cast<TmqTileRenderer*>(host)->windows[r->window];
    gAsked = r->symbolId;
    auto* texels = reinterpret_cast<uint32_t*>(w.pixelBuffer);
    std::fill(texels, texels + w.width * w.height, kRed);
    return 1;
  };
  gl_rig::ExpectRgb(j.DrawAndRead(), {255, 0, 0}, kSurfaceTolerance);
  EXPECT_EQ(gAsked, 42) << "the entry's symbol";
  ASSERT_NE(j.storage[0].fillTexture, nullptr);

  entry.fixedSize = 0;
  tmq_gl_EvictImageSlot(&j.rig.engine, j.storage[0].fillTexture);
  gAsked = 0;
  gl_rig::ExpectRgb(j.DrawAndRead(), {0, 0, 0}, kSurfaceTolerance);
  EXPECT_EQ(j.storage[0].fillTexture, nullptr);
  EXPECT_EQ(gAsked, 0);
  EXPECT_EQ(gl::GetError(j.rig.C()), 0u);
}

TEST(GlMapScene, StopDetachesOnlyItsOwnParts) {
  fake_gl::FakeGl g(6);
  TmqGlMapScene a, b;
  tmq_gl_StartMapScene(&g.engine, g.renderer.get(), &a);
  tmq_gl_StartMapScene(&g.engine, g.renderer.get(), &b);
  tmq_gl_StopMapScene(&g.engine, nullptr, &a);
  EXPECT_EQ(tmq_gl_SceneOf(&g.engine), &b.parts);
  tmq_gl_StopMapScene(&g.engine, g.renderer.get(), &b);
  EXPECT_EQ(tmq_gl_SceneOf(&g.engine), nullptr);
  EXPECT_EQ(g.renderer->glScene.ops, nullptr);
}

TEST(GlMapScene, RevisionHookRevisesThroughTheRunningScenesRouteOnly) {
  fake_gl::FakeGl g(6);
  TmqGlState* s = tmq_gl_StateOf(&g.engine);
  ASSERT_NE(s, nullptr);
  s->ready = 1;
  TmqRevisedPosition out{};
  out.valid = 1;
  EXPECT_EQ(tmq_gl_GetRouteReviseInfo(&g.engine, &out), TMQ_GL_BAD_VALUE);  // no scene, no query
  EXPECT_EQ(out.valid, 0);
  TmqGlMapScene scene;
  tmq_gl_StartMapScene(&g.engine, g.renderer.get(), &scene);
  EXPECT_EQ(s->revisionQuery, &tmq_gl_SceneRevisionQuery);
  // A vehicle matched to no link is not revised: the renderer keeps its own.
  g.renderer->engine = TmqTileEngineLinks{};
  g.renderer->engine.positionX = 26568000;
  out.valid = 1;
  EXPECT_EQ(tmq_gl_GetRouteReviseInfo(&g.engine, &out), -1);
  EXPECT_EQ(out.valid, 0);
  EXPECT_EQ(s->revision.valid, 0);
  tmq_gl_StopMapScene(&g.engine, g.renderer.get(), &scene);
  EXPECT_EQ(s->revisionQuery, nullptr);
}

// Monaco, in map units.
constexpr int32_t kCentreX = 26568000, kCentreY = 157284000;

TEST(GlMapScene, CoreScreenToMapAgreesWithTheViewRecord) {
  struct Case {
    int16_t pitch, rotation;
  };
  for (const Case c : {Case{0, 0}, Case{40, 30}, Case{60, -90}}) {
    fake_gl::FakeGl g(6);
    TmqGlMapScene scene;
    tmq_gl_StartMapScene(&g.engine, g.renderer.get(), &scene);
    TmqGlViewParams q{};
    q.densityX = q.densityY = 96;
    q.width = 800, q.height = 480;
    q.pitch = c.pitch, q.rotation = c.rotation;
    q.fieldOfView = -600;
    q.centreRow = -1;
    q.scale = 5000;
    q.centreX = kCentreX, q.centreY = kCentreY;
    q.screenCentreX = 400, q.screenCentreY = 300;
    q.areaRight = 800, q.areaBottom = 480;
    // The scene counts mercator metres from the view's centre, as the meshes do.
    ASSERT_EQ(tmq_gl_UpdateViewRecord(&scene.view, &q, 1, 0, 600), 0);
    // The window's matrices are the view record's.
    TmqGlState* s = g.S();
    std::copy(std::begin(scene.view.modelView), std::end(scene.view.modelView), s->modelView);
    std::copy(std::begin(scene.view.projection), std::end(scene.view.projection), s->projection);
    s->viewport = {0, 0, 800, 480};
    // A mercator window view and a plain-metre one answer alike.
    for (const bool mercator : {true, false}) {
      TmqTileView view{};
      view.centreX = kCentreX, view.centreY = kCentreY;
      if (mercator) {
        view.flags |= 1u << kViewMercatorShift;
        view.centreMetresX = scene.view.centre.mercator[0];
        view.centreMetresY = scene.view.centre.mercator[1];
      } else {
        view.metresPerUnitX = scene.view.unitX * std::cos(43.7 * M_PI / 180);
        view.metresPerUnitY = scene.view.unitY * std::cos(43.7 * M_PI / 180);
        view.centreMetresX = kCentreX * view.metresPerUnitX;
        view.centreMetresY = kCentreY * view.metresPerUnitY;
      }
      for (int sx : {20, 400, 780})
        for (int sy : {300, 470}) {
          int32_t x = 0, y = 0, vx = 0, vy = 0;
          ASSERT_EQ(tmq_gl_ScreenToMapInView(&g.engine, &view, sx, sy, &x, &y), 0);
          ASSERT_EQ(tmq_gl_ScreenToMap(static_cast<float>(sx), static_cast<float>(sy), &vx, &vy, &scene.view), 0);
          EXPECT_NEAR(x, vx, 2) << c.pitch << " " << sx << "," << sy << (mercator ? " mercator" : " plain");
          EXPECT_NEAR(y, vy, 2) << c.pitch << " " << sx << "," << sy << (mercator ? " mercator" : " plain");
        }
    }
  }
}

TEST(GlMapScene, TriangulationServiceTakesThreeFloatVertices) {
  fake_gl::FakeGl g(6);
  TmqGlMapScene scene;
  tmq_gl_StartMapScene(&g.engine, g.renderer.get(), &scene);
  const TmqGlSceneServices& s = tmq_gl_SceneOf(&g.engine)->services;
  ASSERT_NE(s.triangulatePolygon, nullptr);
  // An L-shaped hexagon, counter-clockwise.
  const float l[] = {0, 0, 0, 20, 0, 0, 20, 10, 0, 10, 10, 0, 10, 20, 0, 0, 20, 0};
  uint16_t out[12] = {};
  int16_t scratch[64] = {};
  ASSERT_EQ(s.triangulatePolygon(l, 6, 100, out, 12, scratch, 64), 12);
  for (uint16_t i : out) {
    EXPECT_GE(i, 100);
    EXPECT_LT(i, 106);
  }
  EXPECT_EQ(s.triangulatePolygon(l, 6, 70000, out, 12, scratch, 64), TMQ_TRIANGULATE_FULL);
}

}  // namespace
