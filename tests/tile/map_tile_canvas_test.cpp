// The tile canvas with fake textures: a window set up over a tile shows that tile,
// the raster or the vector path is taken by the zoom level, textures of the window's
// format are updated in place, and raster squares that are pending, missing or too
// large leave the tile unfinished.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tile/module/tile_canvas.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"

namespace {

// Builds tile textures on a real renderer and window, with fakes for the texture functions, layer
// drawing, raster squares, fetching and decoding. A build either lists squares, fetches and
// decodes them, or draws the layers, and then creates or updates a texture. The fakes for
// textures, layers and squares log their calls in one record, while fetching and decoding take
// their outcome from fields a test sets there. Each test gets a fresh record, which must be in
// place before a build because the fakes reach it through a global pointer.
struct Fake {
  std::vector<std::string> log;
  int fetchCode = 0;
  int32_t decodedSize = 64;
  int textures = 0;
};
// Needed because the fakes ignore their user pointer. It is valid only between SetUp and TearDown.
Fake* g = nullptr;

// The handle is a running number from 1, so it is never null; nothing may dereference it.
void* Create(void*, int32_t format, int32_t w, int32_t h, const uint8_t*) {
  g->log.push_back("create " + std::to_string(format) + " " + std::to_string(w) + "x" + std::to_string(h));
  return reinterpret_cast<void*>(static_cast<intptr_t>(++g->textures));
}
int Update(void*, void* t, int32_t, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t*) {
  g->log.push_back("update " + std::to_string(reinterpret_cast<intptr_t>(t)) + " at " + std::to_string(x) + "," +
                   std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h));
  return 0;
}
void Destroy(void*, void* t) { g->log.push_back("destroy " + std::to_string(reinterpret_cast<intptr_t>(t))); }
// Clears the real window through the renderer, so the vector path has actual pixels to turn into a
// texture, and a failed clear is passed on.
int DrawLayers(void*, TmqTileRenderer* r, int window, const TmqTileItem*) {
  g->log.push_back("layers");
  return tmq_tile_ClearWindow(r, 0xFF0000FFu, window);
}
// Reports one square, the tile's own quad key. The grid is set up again here because the callback
// receives only the tile.
int Squares(void*, const TmqTileItem* t, TmqTileSquare* out, int32_t) {
  g->log.push_back("squares");
  TmqTileGrid grid{};
  tmq_tile_InitTileGrid(&grid, 256);
  tmq_tile_TileToQuadKey(&grid, t->column, t->row, t->zoom, out[0].quadKey);
  return 1;
}
// Static storage, as Fetch gives out a pointer that is read after it returns.
const uint8_t kBytes[4] = {1, 2, 3, 4};
int Fetch(void*, const TmqTileSquare*, const uint8_t** data, int32_t* size) {
  *data = kBytes;
  *size = 4;
  return g->fetchCode;
}
// Sets only size and format and leaves the pixel buffer alone, so these tests check the path taken
// and not the picture.
int Decode(void*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t* w, int32_t* h, int32_t* format) {
  *w = *h = g->decodedSize;
  *format = 3;
  return 0;
}

class TileCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = Fake{};
    g = &fake_;
    r_ = std::make_unique<TmqTileRenderer>();
    r_->mainWindow = r_->linkedWindow = 1;
    ASSERT_EQ(tmq_tile_InitDefaults(r_.get()), 0);
    // The first window must get number 1, which the renderer's main and linked window and the
    // canvas already use.
    ASSERT_EQ(tmq_tile_CreateWindow(r_.get(), 256, 256, 4, 5, nullptr), 1);
    tmq_tile_InitTileGrid(&grid_, 256);
    canvas_ = TmqTileCanvas{};
    canvas_.renderer = r_.get();
    canvas_.window = 1;
    canvas_.grid = &grid_;
    canvas_.rasterZoomLimit = 10;
    canvas_.textures = TmqTileTextureOps{nullptr, Create, Update, Destroy};
    canvas_.drawLayers = DrawLayers;
    canvas_.squares = Squares;
    canvas_.fetchSquare = Fetch;
    canvas_.decode = Decode;
    canvas_.blockSize = 16;
    // Sha Tin at zoom 14.
    tile_ = TmqTileItem{kTileItemInUse, 14, 13389, 9235, 0, nullptr, 0};  // TMS row: counted from the south
  }
  void TearDown() override {
    // Windows are closed while the renderer still exists, and only then is it freed.
    tmq_tile_CloseAllWindows(r_.get());
    tmq_tile_FreeRenderer(r_.get());
    g = nullptr;
  }
  Fake fake_;
  std::unique_ptr<TmqTileRenderer> r_;
  TmqTileGrid grid_{};
  TmqTileCanvas canvas_{};
  TmqTileItem tile_{};
};

TEST_F(TileCanvasTest, WindowCoversTheTile) {
  ASSERT_EQ(tmq_tile_PrepareTileWindow(&canvas_, &tile_), 0);
  double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
  tmq_tile_TileToLonLat(&grid_, tile_.column, tile_.row, tile_.zoom, &lon0, &lat0, &lon1, &lat1);
  // Opposite corner pixels are enough to catch a shifted or wrongly scaled window. At zoom 14 a
  // tile is 360 / 16384 = 0.022 degrees wide, so one pixel is about 309 map units.
  for (const auto& corner : {std::pair<int, int>{0, 0}, std::pair<int, int>{255, 255}}) {
    int32_t x = 0, y = 0;
    ASSERT_EQ(tmq_tile_ScreenToMapInWindow(r_.get(), corner.first, corner.second, &x, &y, 1), 0);
    const double lon = x / 3600000.0, lat = y / 3600000.0;
    const double pixel = (lon1 - lon0) / 256.0;
    // Two pixels of slack absorb rounding to whole map units. Minimum and maximum are taken so
    // that the order of the tile's corners does not matter.
    EXPECT_GE(lon, std::min(lon0, lon1) - 2 * pixel);
    EXPECT_LE(lon, std::max(lon0, lon1) + 2 * pixel);
    EXPECT_GE(lat, std::min(lat0, lat1) - 2 * pixel);
    EXPECT_LE(lat, std::max(lat0, lat1) + 2 * pixel);
  }
  // A window that is not tile size square.
  ASSERT_EQ(tmq_tile_CreateWindow(r_.get(), 100, 256, 4, 5, nullptr), 2);
  // Window 2 exists but is 100 pixels wide instead of 256, giving -3; window 9 was never created,
  // giving -8.
  canvas_.window = 2;
  EXPECT_EQ(tmq_tile_PrepareTileWindow(&canvas_, &tile_), -3);
  canvas_.window = 9;
  EXPECT_EQ(tmq_tile_PrepareTileWindow(&canvas_, &tile_), -8);
}

TEST_F(TileCanvasTest, RasterOrVectorPathByZoomLevel) {
  // The path follows the canvas's current zoom and not the tile's own, which stays 14 in these
  // tests.
  canvas_.currentZoom = 10;  // at the raster limit: raster
  ASSERT_EQ(tmq_tile_BuildTileTexture(&canvas_, &tile_), 0);
  EXPECT_EQ(fake_.log.front(), "squares");
  EXPECT_EQ(tmq_tile_ItemState(&tile_), kTileDone);
  fake_.log.clear();
  EXPECT_EQ(tmq_tile_BuildTileTexture(&canvas_, &tile_), 0);  // done: left alone
  EXPECT_TRUE(fake_.log.empty());
  TmqTileItem second = tile_;
  // The copy carries the done state and the first tile's texture. Without resetting both, the
  // build would be skipped or would not have to create a texture.
  second.flags = kTileItemInUse;
  second.texture = nullptr;
  canvas_.currentZoom = 11;  // one above: vector
  ASSERT_EQ(tmq_tile_BuildTileTexture(&canvas_, &second), 0);
  EXPECT_EQ(fake_.log, (std::vector<std::string>{"layers", "create 4 256x256"}));
}

TEST_F(TileCanvasTest, TextureOfTheWindowsFormatIsUpdatedInPlace) {
  canvas_.currentZoom = 14;
  tile_.texture = reinterpret_cast<void*>(static_cast<intptr_t>(77));
  // The word packs the format in the low 4 bits and the two sizes from bits 4 and 18: 4 + 4096 +
  // 67108864 = 67112964. All three match the window here, so the texture is reused.
  tile_.textureWord = 4u | (256u << 4) | (256u << 18);
  ASSERT_EQ(tmq_tile_BuildTileTexture(&canvas_, &tile_), 0);
  EXPECT_EQ(fake_.log, (std::vector<std::string>{"layers", "update 77 at 0,0 256x256"}));
  fake_.log.clear();
  TmqTileItem other = tile_;
  other.flags = kTileItemInUse;
  // Same sizes but format 2 against the window's 4: the old texture is destroyed before its
  // replacement is created.
  other.textureWord = 2u | (256u << 4) | (256u << 18);  // another format
  ASSERT_EQ(tmq_tile_BuildTileTexture(&canvas_, &other), 0);
  EXPECT_EQ(fake_.log, (std::vector<std::string>{"layers", "destroy 77", "create 4 256x256"}));
}

TEST_F(TileCanvasTest, RasterSquaresPendingMissingOrTooLarge) {
  canvas_.currentZoom = 9;
  const struct {
    int fetchCode;
    int32_t decoded;
    int result;
  } cases[] = {{216, 64, -202}, {218, 64, -203}, {205, 64, 0}, {0, 300, -3}, {0, 256, 0}};
  // Codes 216 and 218 come back as -202 and -203. Code 205 returns 0 yet leaves the tile
  // unfinished, so the result alone does not tell whether it is done. A side of 256 still fits the
  // tile, 300 does not.
  for (const auto& c : cases) {
    fake_.fetchCode = c.fetchCode;
    fake_.decodedSize = c.decoded;
    // A fresh copy per case, since a tile finished by one case would be skipped by the next.
    TmqTileItem t = tile_;
    EXPECT_EQ(tmq_tile_BuildTileTexture(&canvas_, &t), c.result) << c.fetchCode << " " << c.decoded;
    const bool done = c.fetchCode == 0 && c.decoded <= 256;
    EXPECT_EQ(tmq_tile_ItemState(&t) == kTileDone, done) << c.fetchCode << " " << c.decoded;
  }
  // The last case left fetching successful, so the missing decoder is what yields -2.
  canvas_.decode = nullptr;
  TmqTileItem t = tile_;
  EXPECT_EQ(tmq_tile_BuildTileTexture(&canvas_, &t), -2);
}

}  // namespace
