// The tile canvas over the GL core: a tile window drawn by the map's layers
// becomes a GL texture, drawn as an opaque quad where the tile lies in the tile
// pass, north at the top; a texture of the window's pixel type is replaced in
// place, one of another type is made anew; decoded RGB565 raster squares fill
// the raster tile's 24-bit texture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gl_rig.h"
#include "tile/module/tile_canvas.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/render/render.h"

namespace {

constexpr int kTile = 256;
constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kGreen = 0xFF00FF00u;  // 0xAABBGGRR

uint32_t g_top = kRed;  // the colour of the tile's upper half

// The layers of a tile: the upper half in g_top, the lower half blue, a green
// column at the left edge.
int DrawLayers(void*, TmqTileRenderer* r, int window, const TmqTileItem*) {
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(r, window, &info) != 0 || !info.pixels) return -1;
  for (int y = 0; y < info.height; ++y) {
    for (int x = 0; x < info.width; ++x) {
      const uint32_t c = x < 8 ? kGreen : y < info.height / 2 ? g_top : kBlue;
      uint8_t* p = info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x) * info.bytesPerPixel;
      if (info.bytesPerPixel == 4) {
        std::memcpy(p, &c, 4);
      } else {
        p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF;
      }
    }
  }
  return 0;
}

// One raster square of a tile, decoded into 64 x 64 RGB565 pixels of pure green.
constexpr int kSquare = 64;
int Squares(void*, const TmqTileItem* t, TmqTileSquare* out, int32_t) {
  TmqTileGrid grid{};
  tmq_tile_InitTileGrid(&grid, kTile);
  tmq_tile_TileToQuadKey(&grid, t->column, t->row, t->zoom, out[0].quadKey);
  return 1;
}
const uint8_t kSquareBytes[4] = {1, 2, 3, 4};
int Fetch(void*, const TmqTileSquare*, const uint8_t** data, int32_t* size) {
  *data = kSquareBytes;
  *size = sizeof kSquareBytes;
  return 0;
}
int Decode(void*, const uint8_t*, int32_t, uint8_t* buffer, int32_t size, int32_t* w, int32_t* h, int32_t* format) {
  if (size < kSquare * kSquare * 2) return -1;
  const uint16_t green = 0x07E0;
  for (int i = 0; i < kSquare * kSquare; ++i) std::memcpy(buffer + 2 * i, &green, 2);
  *w = *h = kSquare;
  *format = 2;
  return 0;
}

class GlTileCanvas : public ::testing::TestWithParam<int> {
 protected:
  // Starts GL on a tile-sized surface and makes the grid window of a pixel type;
  // false when EGL gives no context.
  bool Start(int pixelType) {
    gl_rig::Options o;
    o.api = GetParam();
    o.width = o.height = kTile;
    if (rig_.Start(o) == 1) return false;
    EXPECT_EQ(rig_.started, 0);
    TmqTileRenderer* r = rig_.renderer.get();
    r->mainWindow = r->linkedWindow = 1;
    EXPECT_EQ(tmq_tile_InitDefaults(r), 0);
    EXPECT_EQ(tmq_tile_CreateWindow(r, kTile, kTile, pixelType, 5, nullptr), 1);
    tmq_tile_InitTileGrid(&grid_, kTile);
    canvas_.renderer = r;
    canvas_.window = 1;
    canvas_.grid = &grid_;
    canvas_.currentZoom = 14;
    canvas_.rasterZoomLimit = 10;
    canvas_.textures = tmq_tile_GlTextureOps(&rig_.engine);
    canvas_.drawLayers = DrawLayers;
    tile_ = TmqTileItem{kTileItemInUse, 14, 13389, 9235, 0, nullptr, 0};  // Sha Tin, TMS row from the south
    return true;
  }
  void TearDown() override {
    if (tile_.texture) canvas_.textures.destroy(canvas_.textures.host, tile_.texture);
    g_top = kRed;
    tmq_tile_CloseAllWindows(rig_.renderer.get());
    tmq_tile_FreeRenderer(rig_.renderer.get());
  }
  // Draws the tile's texture over the whole surface: the tile pass puts the tile
  // at the surface's origin.
  void DrawTile() {
    ASSERT_EQ(tmq_gl_ClearSurface(&rig_.engine), 0);
    tmq_gl_Begin2DProjection(&rig_.engine);
    const TmqTilePass pass{kTile, tile_.column, tile_.row - 1, 0, 0};
    ASSERT_EQ(tmq_tile_DrawTileTexture(&rig_.engine, &pass, &tile_), 0);
  }
  gl_rig::Rig rig_;
  TmqTileGrid grid_{};
  TmqTileCanvas canvas_{};
  TmqTileItem tile_{};
};

TEST_P(GlTileCanvas, TileWindowIsDrawnIntoATextureAndShownAsAQuad) {
  if (!Start(4)) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  ASSERT_EQ(tmq_tile_BuildTileTexture(&canvas_, &tile_), 0);
  EXPECT_EQ(tmq_tile_ItemState(&tile_), kTileDone);
  ASSERT_NE(tile_.texture, nullptr);
  uint32_t sizeWord = 0, name = 0;
  tmq_tile_GlTextureOf(tile_.texture, &sizeWord, &name);
  EXPECT_NE(name, 0u);
  EXPECT_EQ(sizeWord, 4u | (256u << 4) | (256u << 18));
  DrawTile();
  // The window's top row is the tile's north edge: red above, blue below, the
  // green column on the left.
  gl_rig::ExpectNear(rig_.Pixel(128, 20), {255, 0, 0, 255}, 1);
  gl_rig::ExpectNear(rig_.Pixel(128, 235), {0, 0, 255, 255}, 1);
  gl_rig::ExpectNear(rig_.Pixel(3, 128), {0, 255, 0, 255}, 1);
  gl_rig::ExpectNear(rig_.Pixel(250, 127), {255, 0, 0, 255}, 1);
  gl_rig::ExpectNear(rig_.Pixel(250, 128), {0, 0, 255, 255}, 1);
  EXPECT_EQ(gl::GetError(rig_.C()), gl_enum::kNoError);

  // Drawn again, the tile's texture of the window's type is replaced in place.
  g_top = kGreen;
  tile_.flags = kTileItemInUse;  // new again
  void* before = tile_.texture;
  ASSERT_EQ(tmq_tile_BuildTileTexture(&canvas_, &tile_), 0);
  EXPECT_EQ(tile_.texture, before);
  uint32_t nameAfter = 0;
  tmq_tile_GlTextureOf(tile_.texture, nullptr, &nameAfter);
  EXPECT_EQ(nameAfter, name);
  DrawTile();
  gl_rig::ExpectNear(rig_.Pixel(128, 20), {0, 255, 0, 255}, 1);
  gl_rig::ExpectNear(rig_.Pixel(128, 235), {0, 0, 255, 255}, 1);
}

TEST_P(GlTileCanvas, TextureOfAnotherTypeIsMadeAnew) {
  if (!Start(3)) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  // A 32-bit texture held from before; the window has 24-bit pixels.
  const std::vector<uint8_t> grey = gl_rig::Solid(kTile, kTile, 128, 128, 128, 255);
  tile_.texture = canvas_.textures.create(canvas_.textures.host, 4, kTile, kTile, grey.data());
  ASSERT_NE(tile_.texture, nullptr);
  tile_.textureWord = 4u | (256u << 4) | (256u << 18);
  ASSERT_EQ(tmq_tile_BuildTileTexture(&canvas_, &tile_), 0);
  // Made anew in the window's type (the allocator may hand back the old address).
  EXPECT_EQ(tile_.textureWord & 0xFu, 3u);
  uint32_t sizeWord = 0;
  tmq_tile_GlTextureOf(tile_.texture, &sizeWord, nullptr);
  EXPECT_EQ(sizeWord & 0xFu, 3u);
  DrawTile();
  gl_rig::ExpectNear(rig_.Pixel(128, 20), {255, 0, 0, 255}, 1);
  gl_rig::ExpectNear(rig_.Pixel(128, 235), {0, 0, 255, 255}, 1);
  gl_rig::ExpectNear(rig_.Pixel(3, 128), {0, 255, 0, 255}, 1);
  EXPECT_EQ(gl::GetError(rig_.C()), gl_enum::kNoError);
}

TEST_P(GlTileCanvas, TypesTheGlCannotTakeMakeNoTexture) {
  if (!Start(4)) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  const std::vector<uint8_t> pixels(16 * 16 * 4, 0);
  EXPECT_EQ(canvas_.textures.create(canvas_.textures.host, 20, 16, 16, pixels.data()), nullptr);
  EXPECT_EQ(canvas_.textures.create(canvas_.textures.host, 5, 16, 16, pixels.data()), nullptr);
  const TmqTilePass pass{kTile, 0, 0, 0, 0};
  EXPECT_EQ(tmq_tile_DrawTileTexture(&rig_.engine, &pass, &tile_), -2) << "no texture yet";
}

TEST_P(GlTileCanvas, Rgb565RasterSquaresFillTheRasterTilesTexture) {
  if (!Start(4)) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  canvas_.currentZoom = canvas_.rasterZoomLimit;  // the raster range
  canvas_.squares = Squares;
  canvas_.fetchSquare = Fetch;
  canvas_.decode = Decode;
  canvas_.blockSize = 16;
  ASSERT_EQ(tmq_tile_BuildTileTexture(&canvas_, &tile_), 0);
  EXPECT_EQ(tmq_tile_ItemState(&tile_), kTileDone);
  uint32_t sizeWord = 0;
  tmq_tile_GlTextureOf(tile_.texture, &sizeWord, nullptr);
  EXPECT_EQ(sizeWord & 0xFu, 3u);
  DrawTile();
  // The square is drawn whole, in its colour.
  std::vector<uint8_t> surface(static_cast<size_t>(kTile) * kTile * 4);
  gl::Finish(rig_.C());
  gl::ReadPixels(rig_.C(), 0, 0, kTile, kTile, gl_enum::kRgba, gl_enum::kUnsignedByte, surface.data());
  int green = 0;
  for (size_t i = 0; i < surface.size(); i += 4)
    if (surface[i] < 8 && surface[i + 1] > 247 && surface[i + 2] < 8) ++green;
  EXPECT_EQ(green, kSquare * kSquare);
  EXPECT_EQ(gl::GetError(rig_.C()), gl_enum::kNoError);
  // A 32-bit square has no place in the 24-bit texture: the tile stays unfinished.
  tile_.flags = kTileItemInUse;
  canvas_.decode = [](void*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t* w, int32_t* h, int32_t* format) {
    *w = *h = kSquare;
    *format = 4;
    return 0;
  };
  EXPECT_EQ(tmq_tile_BuildTileTexture(&canvas_, &tile_), -3);
  EXPECT_NE(tmq_tile_ItemState(&tile_), kTileDone);
}

INSTANTIATE_TEST_SUITE_P(Es, GlTileCanvas, ::testing::Values(gl_rig::kEs1, gl_rig::kEs2),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param == gl_rig::kEs1 ? "Es1" : "Es2";
                         });

}  // namespace
