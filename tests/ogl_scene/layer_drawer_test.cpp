// The layer batch drawer on a real GL context: which batches each pass and
// level draws, plain and shaded colours, textures from the style-texture
// makers, and the state it leaves; read back from the GL surface.
#include "tile/ogl/scene/layer_drawer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ogl/gl_rig.h"
#include "ogl_scene/layer_surface.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/ogl/scene/layer_records.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/render/frame_context.h"
#include "tile/style/style_tables.h"

namespace {

constexpr uint32_t kBlendCap = 0x0BE2;
constexpr int kSurfaceTolerance = 8;  // the surface may keep fewer bits per channel

// A style record whose first field is its colour index.
struct ColourStyle {
  int16_t colourIndex;
};

TmqGlImageSlot g_green{}, g_blue{};
int g_requests = 0;
TmqGlImageSlot* Textures(TmqEngine*, TmqTileRenderer*, const void*, int32_t, uint32_t flags) {
  // Border variants get blue, fill variants green.
  return (flags & 0x60000) == 0x60000 ? &g_blue : &g_green;
}
void Request(TmqEngine*, TmqGlLayer*, uint32_t) { ++g_requests; }
const TmqGlSceneOps kOps = {&Textures, nullptr, nullptr, &Request, nullptr, nullptr};

uint32_t SolidTexture(TmqGlContext* c, uint8_t r, uint8_t g, uint8_t b) {
  uint32_t name = 0;
  gl::GenTextures(c, 1, &name);
  gl::BindTexture(c, gl_enum::kTexture2D, name);
  const uint8_t pixel[4] = {r, g, b, 255};
  gl::TexImage2D(c, gl_enum::kTexture2D, 0, static_cast<int32_t>(gl_enum::kRgba), 1, 1, 0, gl_enum::kRgba,
                 gl_enum::kUnsignedByte, pixel);
  return name;
}

// One record: a quad over the left half of the 64 x 64 surface in one batch.
struct Scene {
  gl_rig::Rig rig;
  std::unique_ptr<TmqStyleTables> tables = std::make_unique<TmqStyleTables>();
  TmqTileContext tile{};
  std::vector<uint8_t> block = std::vector<uint8_t>(4096);
  std::array<TmqGlLayerBatch, 4> storage{};
  TmqGlLayer layer{};
  ColourStyle red{5};

  bool Start(int api) {
    if (!layer_surface::Start(rig, api)) return false;
    rig.renderer->style = tables.get();
    rig.renderer->context = &tile;
    rig.renderer->glScene.ops = &kOps;
    tables->dayColours[5] = 0x0000C8;  // red 200
    g_green.texture.name = SolidTexture(rig.C(), 0, 255, 0);
    g_blue.texture.name = SolidTexture(rig.C(), 0, 0, 255);
    g_green.stamp = g_blue.stamp = 0;
    g_requests = 0;
    return true;
  }

  // Builds the record with one batch of the kind, class and level; the quad's
  // two triangles go into the fill list, or into the border list.
  void Build(uint8_t kind, uint16_t cls, int8_t level, bool asBorder = false, bool hasBorder = false) {
    layer = TmqGlLayer{};
    storage = {};
    layer.batches = storage.data();
    layer.SetBatchCapacity(4);
    layer.SetGroup(kGlGroupRoads);
    auto* v = reinterpret_cast<TmqGlVertex*>(block.data());
    const float xs[4] = {0, 32, 32, 0}, ys[4] = {0, 0, 64, 64};
    for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], 0, 0, 0};
    layer.vertices = v;
    layer.vertexCount = 4;
    auto* end = reinterpret_cast<uint32_t*>(block.data() + block.size());
    storage[0].fillList = storage[0].borderList = end;
    tmq_gl_AddLayerBatch(&layer, &red, cls, level, kind, hasBorder ? 1 : 0);
    tmq_gl_ReserveBatchIndices(&layer, 0, 6, 0);
    const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
    TmqGlLayerBatch& b = storage[0];
    for (int i = 0; i < 6; ++i) b.fillList[i] = quad[i];
    b.fillCount = 6;
    if (asBorder) {  // the same six entries counted as the border list
      b.borderList = b.fillList;
      b.borderCount = 6;
      b.fillList += 6;
      b.fillCount = 0;
    }
    layer.key = 1;
    layer.state |= kGlLayerWanted | kGlLayerReady;
    layer.lowestLevel = 0;
    layer.highestLevel = 20;
    tmq_gl_UploadLayerBuffers(rig.C(), &layer);
  }

  std::array<uint8_t, 4> DrawAndRead(int kind, int level, int32_t filter = 0) {
    rig.ClearTo(0, 0, 0, 1);
    EXPECT_EQ(tmq_gl_DrawLayerBatches(&rig.engine, &layer, 1, kind, level, filter), 0);
    EXPECT_EQ(rig.Pixel(50, 30)[0], 0);  // the right half stays clear
    return rig.Pixel(10, 30);
  }
  ~Scene() {
    if (rig.started == 0) tmq_gl_DeleteLayerBuffers(rig.C(), &layer, 1);
  }
};

#define SCENE_START(scene, api) \
  if (!(scene).Start(api)) GTEST_SKIP() << "EGL gives no OpenGL ES context here"

TEST(LayerDrawer, BatchesOfALevelDrawOnlyInTheirPasses) {
  for (int api : {gl_rig::kEs2, gl_rig::kEs1}) {
    Scene s;
    SCENE_START(s, api);
    s.Build(kGlBatchArea, 7, 20);
    gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 20), {200, 0, 0}, kSurfaceTolerance);
    gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, kGlAllLevels), {200, 0, 0}, kSurfaceTolerance);
    gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 0), {0, 0, 0}, kSurfaceTolerance);
    gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 30), {0, 0, 0},
                      kSurfaceTolerance);  // outside the record's level range
    gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFillLate, 20), {0, 0, 0}, kSurfaceTolerance);
    EXPECT_EQ(gl::GetError(s.rig.C()), 0u) << api;
  }
}

TEST(LayerDrawer, ClassFilter) {
  Scene s;
  SCENE_START(s, gl_rig::kEs2);
  s.Build(kGlBatchArea, 49, 0);
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 0, -49), {0, 0, 0}, kSurfaceTolerance);
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 0, 49), {200, 0, 0}, kSurfaceTolerance);
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 0, -48), {200, 0, 0}, kSurfaceTolerance);
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 0, 48), {0, 0, 0}, kSurfaceTolerance);
}

TEST(LayerDrawer, ShadedPlainColours) {
  for (int api : {gl_rig::kEs2, gl_rig::kEs1}) {
    Scene s;
    SCENE_START(s, api);
    // Kind 0x50: each channel + 0x50 x 20 - 1320 = + 280, modulo 256.
    s.Build(kGlBatchPlainColour | kGlBatchArea, 1, 0);
    gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 0), {224, 24, 24}, kSurfaceTolerance);
  }
}

TEST(LayerDrawer, LineTexturesComeFromTheStyleTextureMaker) {
  Scene s;
  SCENE_START(s, gl_rig::kEs2);
  s.Build(kGlBatchRepeatS, 1, 0);
  s.rig.renderer->glScene.drawClock = 9;
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 0), {0, 255, 0}, kSurfaceTolerance);
  EXPECT_EQ(s.storage[0].fillTexture, &g_green);
  EXPECT_EQ(g_green.stamp >> kGlImageStampShift, 9u);
  EXPECT_EQ(s.layer.drawnStamp, 9u);
  // Drawn again at the same clock: the first stamp moves the clock on.
  s.DrawAndRead(kGlDrawFill, 0);
  EXPECT_EQ(g_green.stamp >> kGlImageStampShift, 10u);
  EXPECT_EQ(s.layer.drawnStamp, 10u);
  EXPECT_EQ(s.rig.renderer->glScene.drawClock, 10u);
  // Without a maker nothing is drawn and nothing is kept.
  const TmqGlSceneOps none = {};
  s.rig.renderer->glScene.ops = &none;
  s.storage[0].fillTexture = nullptr;
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 0), {0, 0, 0}, kSurfaceTolerance);
}

TEST(LayerDrawer, BorderPassDrawsBorderListsWithTheBorderTexture) {
  Scene s;
  SCENE_START(s, gl_rig::kEs2);
  s.Build(kGlBatchRepeatS, 1, 0, true, true);
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawBorder, 0), {0, 0, 255}, kSurfaceTolerance);
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 0), {0, 0, 0}, kSurfaceTolerance);  // an empty fill list
  // Bodies behind the cap split go to the border pass as well.
  s.Build(kGlBatchRepeatS, 1, 0, false, true);
  s.storage[0].capSplit = 3;  // the first triangle is a cap: only the second is drawn
  s.rig.ClearTo(0, 0, 0, 1);
  tmq_gl_DrawLayerBatches(&s.rig.engine, &s.layer, 1, kGlDrawBorder, 0, 0);
  gl_rig::ExpectRgb(s.rig.Pixel(5, 5), {0, 0, 255}, kSurfaceTolerance);  // triangle 0, 2, 3 (upper left)
  gl_rig::ExpectRgb(s.rig.Pixel(30, 60), {0, 0, 0}, kSurfaceTolerance);  // triangle 0, 1, 2 (lower right) is the cap
}

TEST(LayerDrawer, FlatViewsDrawOnlyBordersAndFills) {
  Scene s;
  SCENE_START(s, gl_rig::kEs2);
  s.Build(kGlBatchArea | kGlBatchSecondKind, 1, 0);
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFillLate, 0), {200, 0, 0}, kSurfaceTolerance);
  s.rig.S()->display.projectionKind = 1;
  gl::Disable(s.rig.C(), kBlendCap);
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFillLate, 0), {0, 0, 0}, kSurfaceTolerance);
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawGround, 0), {0, 0, 0}, kSurfaceTolerance);
  int32_t blend = -1;
  gl::GetIntegerv(s.rig.C(), kBlendCap, &blend);
  EXPECT_EQ(blend, 0);  // the state is left as it was
}

TEST(LayerDrawer, RecordsNotReadyAreRequested) {
  Scene s;
  SCENE_START(s, gl_rig::kEs2);
  s.Build(kGlBatchArea, 1, 0);
  s.layer.state &= ~kGlLayerReady;
  s.tile.state = 5u << kFrameStateShift;
  gl_rig::ExpectRgb(s.DrawAndRead(kGlDrawFill, 0), {0, 0, 0}, kSurfaceTolerance);
  EXPECT_EQ(g_requests, 1);
  EXPECT_EQ((s.tile.state >> kFrameStateShift) & 0x1F, 1u);
  // Records not wanted in this frame are left alone.
  s.layer.state &= ~kGlLayerWanted;
  s.DrawAndRead(kGlDrawFill, 0);
  EXPECT_EQ(g_requests, 1);
}

}  // namespace
