// The raster-tile step of GL map windows: results taken into textures, posted
// requests kept or freed, missing tiles requested or covered by a held
// ancestor, and the step that moves on once every tile is ready.
#include "tile/ogl/scene/raster_tiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hml/porting.h"
#include "ogl/gl_rig.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/scene/gl_frame_driver.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/render/frame_context.h"

namespace {

constexpr int kSize = 256;

void NoLock(void*) {}

struct Tiles {
  gl_rig::Rig rig;
  TmqTileContext tile{};
  int lockObject = 0;
  std::vector<int32_t> requested;
  int cellsAnswer = 0;

  bool Start(bool workers) {
    if (rig.Start() == 1) return false;
    EXPECT_EQ(rig.started, 0);
    TmqTileRenderer* r = rig.renderer.get();
    r->context = &tile;
    tile.tileSize = kSize;
    tile.glScaleX = tile.glScaleY = 1.0f;
    tile.frameStart = tmq_port_GetTickCount();  // a frame has just begun
    if (workers) {
      tile.lock1 = &lockObject;
      r->services.enterLock = &NoLock;
      r->services.leaveLock = &NoLock;
    }
    TmqGlFrameHooks& h = Scene()->frame;
    h.host = this;
    auto record = [](TmqEngine* e, TmqGlRasterTile* t, int32_t) {
      Of(e)->requested.push_back(t->column);
      return 0;
    };
    h.requestTile = record;
    h.loadTileNow = record;
    h.requestTiles = [](TmqEngine* e, TmqTileView*, int32_t) { return Of(e)->cellsAnswer; };
    tmq_gl_SetFrameStep(&tile, kGlStepViewChanged);
    return true;
  }
  static Tiles* Of(TmqEngine* e) { return static_cast<Tiles*>(tmq_gl_MapSceneOf(e)->frame.host); }
  TmqGlMapScene* Scene() { return tmq_gl_MapSceneOf(&rig.engine); }
  TmqGlRasterTile& Add(int32_t column, const char* key, bool inUse) {
    TmqGlRasterTiles& list = Scene()->tiles;
    TmqGlRasterTile& t = list.items[list.count++];
    t = TmqGlRasterTile{};
    t.column = column;
    t.zoom = static_cast<int32_t>(std::strlen(key));
    std::memcpy(t.quadKey, key, static_cast<size_t>(t.zoom));
    if (inUse) t.flags |= kGlTileInUse;
    return t;
  }
};

TEST(GlRasterTiles, AncestorPartFollowsTheQuadKeyDigits) {
  TmqGlRasterTile t;
  t.zoom = 15;
  std::memset(t.quadKey, '2', 15);
  t.quadKey[13] = '4';
  t.quadKey[14] = '1';
  int32_t x = 0, y = 0, side = 0;
  tmq_gl_AncestorPart(&t, 13, kSize, &x, &y, &side);
  EXPECT_EQ(x, kSize / 2 + kSize / 4);
  EXPECT_EQ(y, kSize / 2);
  EXPECT_EQ(side, kSize / 4);
}

TEST(GlRasterTiles, PostedRequestsStayForListedTilesAndResultsMarkTheirTextures) {
  Tiles t;
  if (!t.Start(true)) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  t.Add(7, "12", true);
  TmqGlRasterTile& held = t.Add(8, "13", false);
  TmqGlTileRequest* q = t.Scene()->tileRequests;
  q[0] = TmqGlTileRequest{-1, 7, 0, 0, 0, kGlTileRequestPosted | 1u << kGlTileRequestTypeShift};
  q[1] = TmqGlTileRequest{-1, 99, 0, 0, 0, kGlTileRequestPosted | 1u << kGlTileRequestTypeShift};  // tile gone
  // A second-texture result without its image: only the stamp and the state.
  q[2] = TmqGlTileRequest{-1, 8, 0, kGlTileResultOwnStamp, 4242, kGlTileRequestResult | 2u << kGlTileRequestTypeShift};
  tmq_gl_SetFrameStep(&t.tile, kGlStepComplete);  // no requests this time
  EXPECT_EQ(tmq_gl_UpdateTileTextures(&t.rig.engine), 0);
  EXPECT_EQ(q[0].status & kGlTileRequestStatusMask, kGlTileRequestPosted);
  EXPECT_NE(q[0].status & kGlTileRequestWanted, 0u);
  EXPECT_EQ(q[1].status, 0u);
  EXPECT_EQ(q[2].status, 0u);
  EXPECT_EQ(held.State(1), kGlTileReady);
  EXPECT_EQ(held.secondStamp, 4242);
  EXPECT_EQ(held.State(0), kGlTileNone);
}

TEST(GlRasterTiles, WithoutWorkersAboveTheMinimumZoomNothingIsRequested) {
  Tiles t;
  if (!t.Start(false)) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  t.tile.option = 10u << 5;  // minimum zoom 10, all-zoom requests off
  t.tile.lastZoom = 14;
  t.Add(3, "12222222222222", true);
  EXPECT_EQ(tmq_gl_UpdateTileTextures(&t.rig.engine), 0);
  EXPECT_TRUE(t.requested.empty());
  // At the minimum zoom the missing tile is loaded on the frame.
  t.tile.lastZoom = 10;
  EXPECT_EQ(tmq_gl_UpdateTileTextures(&t.rig.engine), 0);
  EXPECT_EQ(t.requested, std::vector<int32_t>{3});
}

TEST(GlRasterTiles, AllReadyAsksForTheCellsAndARefusalKeepsTheStep) {
  Tiles t;
  if (!t.Start(true)) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  t.Add(1, "1", true).SetState(0, kGlTileReady);
  t.cellsAnswer = kGlTileQueueFull;
  EXPECT_EQ(tmq_gl_DrawReadyTiles(&t.rig.engine), 0);
  EXPECT_EQ(tmq_gl_FrameStep(&t.tile), kGlStepViewChanged);
  t.cellsAnswer = 0;
  EXPECT_EQ(tmq_gl_DrawReadyTiles(&t.rig.engine), 0);
  EXPECT_EQ(tmq_gl_FrameStep(&t.tile), kGlStepCollectLabels);
}

// A missing tile at zoom 1 with key "4" is covered by the quarter of its held
// zoom-0 ancestor's texture that the digit names: texels 128..255 each way.
TEST(GlRasterTiles, PlaceholderDrawsTheAncestorsQuarter) {
  Tiles t;
  if (!t.Start(false)) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  t.tile.glScaleX = t.tile.glScaleY = 0.25f;  // the 256-pixel tile on the 64-pixel surface
  t.Scene()->frame.tileToScreen = [](TmqEngine*, int32_t, int32_t, int32_t* x, int32_t* y) { *x = *y = 0; };
  std::vector<uint8_t> bitmap(static_cast<size_t>(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      uint8_t* p = &bitmap[(static_cast<size_t>(y) * kSize + x) * 4];
      const bool right = x >= kSize / 2, low = y >= kSize / 2;
      p[0] = !right || low ? 255 : 0;  // red, and white where both
      p[1] = right ? 255 : 0;          // green
      p[2] = low ? 255 : 0;            // blue
      p[3] = 255;
    }
  }
  TmqGlRasterTile& ancestor = t.Add(0, "", false);
  ASSERT_EQ(tmq_gl_CreateTileTexture(&t.rig.engine, 4, kSize, kSize,
                                     TmqGlTileTexture{&ancestor.textures[0].word, &ancestor.textures[0].handle},
                                     bitmap.data()),
            0);
  ancestor.SetState(0, kGlTileReady);
  const TmqGlRasterTile& missing = t.Add(1, "4", true);
  const TmqGlRasterTile& stranger = t.Add(2, "", true);  // no ancestor at all
  ASSERT_EQ(tmq_gl_ClearSurface(&t.rig.engine), 0);
  tmq_gl_Begin2DProjection(&t.rig.engine);
  EXPECT_EQ(tmq_gl_DrawTilePlaceholder(&t.rig.engine, &stranger), 0);
  gl_rig::ExpectRgb(t.rig.Pixel(32, 32), {0, 0, 0}, 8);
  ASSERT_EQ(tmq_gl_DrawTilePlaceholder(&t.rig.engine, &missing), 0);
  for (const auto& [x, y] : {std::pair{8, 8}, {32, 32}, {56, 56}, {8, 56}})
    gl_rig::ExpectRgb(t.rig.Pixel(x, y), {255, 255, 255}, 8);
}

// A view of raster tiles is whole only with tiles of it, every one ready with
// its texture: a frame with no tile listed draws nothing and must not pass for
// the view's map.
TEST(GlRasterTiles, TheViewIsWholeOnlyWithEveryTileOfItReady) {
  Tiles t;
  if (!t.Start(false)) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  EXPECT_FALSE(tmq_gl_RasterTilesWhole(&t.rig.engine));  // no tile at all
  t.Add(0, "", false).SetState(0, kGlTileReady);          // a held tile out of the view
  EXPECT_FALSE(tmq_gl_RasterTilesWhole(&t.rig.engine));
  TmqGlRasterTile& a = t.Add(1, "1", true);
  a.SetState(0, kGlTileReady);
  EXPECT_FALSE(tmq_gl_RasterTilesWhole(&t.rig.engine));  // ready, but no texture
  a.textures[0].handle = 7;
  EXPECT_TRUE(tmq_gl_RasterTilesWhole(&t.rig.engine));
  t.Add(2, "2", true).SetState(0, kGlTileRequested);
  EXPECT_FALSE(tmq_gl_RasterTilesWhole(&t.rig.engine));
}

}  // namespace
