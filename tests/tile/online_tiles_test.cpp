// The online tile pass: the tile named by a quad key drawn at the window corner,
// tiles covering a view at the zoom of its scale (capped at the longest quad key),
// text blocks drawn as text, missing tiles asked for, pending fetches ending the pass.
#include "tile/overlay/online_tiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dal/data_path/data_path.h"
#include "dal/status.h"
#include "tile/draw/draw.h"
#include "tile/fill/polygon_fill.h"
#include "tile/test_window.h"
#include "tile/view/tile_grid.h"
#include "util/byte_io.h"

namespace {

struct Host {
  std::vector<std::string> queried;
  std::vector<TmqFeatureKey> keys;
  int answer = 0;  // the query's status
  bool image = true;
  bool textDrawn = true;
  std::vector<std::pair<int32_t, int32_t>> texts;
  int requests = 0;
  const uint8_t* decodedInto = nullptr;  // the buffer the last decode wrote
  bool redTopRow = false;                 // the image's first row red, the rest green
};
Host* g_host = nullptr;
const uint8_t kBlock[4] = {1, 2, 3, 4};

int Query(const TmqFeatureKey* key, TmqDalCell* cell) {
  char text[32] = {};
  tmq_dal_get_quad_key_string(key, text, sizeof(text));
  g_host->queried.push_back(text);
  g_host->keys.push_back(*key);
  cell->data = kBlock;
  cell->size = 4;
  return g_host->answer;
}
int Release(TmqDalCell*) { return 0; }
int Decode(const uint8_t*, int32_t, uint8_t* buffer, int32_t bytes, int32_t* format, int32_t* w, int32_t* h) {
  if (!g_host->image) return -1;
  g_host->decodedInto = buffer;
  *format = 2;
  *w = 8;
  *h = 8;
  EXPECT_GE(bytes, 8 * 8 * 2);
  for (int i = 0; i < 64; ++i) wr_u16(buffer + 2 * i, g_host->redTopRow && i < 8 ? 0xF800 : 0x07E0);
  return 0;
}

class OnlineTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_host = &host_;
    tmq_tile_InitTileGrid(&win_.renderer()->tileGrid, 64);
    ctx_.renderer = win_.renderer();
    ctx_.onlineTilesOn = true;
    ctx_.tileImageDecoder = Decode;
    ctx_.query = Query;
    ctx_.release = Release;
    ctx_.requestOnline = [](const TmqFeatureKey*) {
      ++g_host->requests;
      return 0;
    };
    ctx_.drawHostText = [](void*, const uint8_t*, int32_t, int32_t x, int32_t y, int) {
      g_host->texts.push_back({x, y});
      return g_host->textDrawn ? 0 : -1;
    };
    view_.windowIndex = 0;
    view_.screenCentreX = 32;
    view_.screenCentreY = 32;
    view_.unitsPerPixelX = view_.unitsPerPixelY = 1;
  }
  void ViewAround(int32_t x, int32_t y, int32_t half, int32_t scale) {
    view_.centreX = x;
    view_.centreY = y;
    view_.scale = scale;
    view_.drawMapRect = {x - half, y - half, x + half, y + half};
  }
  Host host_;
  TestWindow win_{2, 64, 64, 0};
  TmqOnlineTileContext ctx_;
  TmqTileView view_;
};

TEST_F(OnlineTilesTest, QuadKeyTileIsDrawnAtTheWindowCorner) {
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, "1234", &view_, 0), 0);
  TmqFeatureKey want{};
  tmq_dal_make_quad_key16("1234", &want);
  ASSERT_EQ(host_.keys.size(), 1u);
  EXPECT_EQ(std::memcmp(&host_.keys[0], &want, sizeof(want)), 0);
  EXPECT_EQ(win_.Get(3, 3), 0x07E0u);
  EXPECT_EQ(win_.Get(9, 9), 0u);
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, "125", &view_, 0), -1);
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, "1234123412341234123412", &view_, 0), -1);  // 22 digits
  EXPECT_EQ(host_.queried.size(), 1u);
  ctx_.onlineTilesOn = false;
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, "1234", &view_, 0), 0);
  EXPECT_EQ(host_.queried.size(), 1u);
}

TEST_F(OnlineTilesTest, TextBlocksAreDrawnAsTextAndUndrawableOnesRequested) {
  host_.image = false;
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, "44", &view_, 0), 0);
  EXPECT_EQ(host_.texts, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
  EXPECT_EQ(host_.requests, 0);
  host_.textDrawn = false;
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, "44", &view_, 0), 0);
  EXPECT_EQ(host_.requests, 1);
}

TEST_F(OnlineTilesTest, ViewTilesAndTheZoomCap) {
  // Sha Tin at a scale whose zoom is far beyond the longest quad key.
  const int32_t x = static_cast<int32_t>(114.19 * 3600000), y = static_cast<int32_t>(22.38 * 3600000);
  ViewAround(x, y, 1, 1);
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, nullptr, &view_, 0), 0);
  ASSERT_FALSE(host_.keys.empty());
  EXPECT_LE(host_.keys.size(), 4u);
  // The tile holding the view centre at the deepest zoom a quad key names is among them.
  char deepest[kQuadKeyMaxDigits + 1] = {};
  int32_t dx, dy;
  ASSERT_EQ(tmq_tile_GridPointToQuadKey(&win_.renderer()->tileGrid, x, y, kQuadKeyMaxDigits, deepest, &dx, &dy), 0);
  TmqFeatureKey want{};
  tmq_dal_make_quad_key16(deepest, &want);
  bool found = false;
  for (const TmqFeatureKey& k : host_.keys) found = found || std::memcmp(&k, &want, sizeof(k)) == 0;
  EXPECT_TRUE(found) << deepest;

  // A rectangle inside one tile draws one tile; one across a tile corner four.
  host_.queried.clear();
  host_.keys.clear();
  const int zoom = 10;
  const double scale = tmq_tile_GridZoomToScale(&win_.renderer()->tileGrid, zoom);
  double lon0, lat0, lon1, lat1;
  tmq_tile_PixelToLonLat(&win_.renderer()->tileGrid, 837 * 64 + 32, 569 * 64 + 32, zoom, &lon0, &lat0);
  tmq_tile_PixelToLonLat(&win_.renderer()->tileGrid, 838 * 64, 570 * 64, zoom, &lon1, &lat1);  // a tile corner
  const int32_t cx = static_cast<int32_t>(lon0 * 3600000), cy = static_cast<int32_t>(lat0 * 3600000);
  ViewAround(cx, cy, 100, static_cast<int32_t>(scale));
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, nullptr, &view_, 0), 0);
  EXPECT_EQ(host_.queried.size(), 1u);
  host_.queried.clear();
  host_.keys.clear();
  const int32_t kx = static_cast<int32_t>(lon1 * 3600000), ky = static_cast<int32_t>(lat1 * 3600000);
  ViewAround(kx, ky, 60000, static_cast<int32_t>(scale));  // about three pixels each way
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, nullptr, &view_, 0), 0);
  EXPECT_EQ(host_.queried.size(), 4u);
}

// At a scale between two zooms a tile covers more of the screen than its image:
// each image is stretched to its tile, so rows and columns of tiles meet. Here
// 8 x 8 images stand for tiles of about 20 x 18 pixels:
//
//    +------+------+---      red: each image's first row, at its tile's north edge
//    |rrrrrr|rrrrrr|
//    |gggggg|gggggg|         no pixel of the window is left undrawn
//    +------+------+---
//    |rrrrrr|rrrrrr|
TEST_F(OnlineTilesTest, ViewTilesAreStretchedToMeet) {
  host_.redTopRow = true;
  const TmqTileGrid* grid = &win_.renderer()->tileGrid;
  const int32_t scale = static_cast<int32_t>(tmq_tile_GridZoomToScale(grid, 10));
  const int zoom = tmq_tile_GridScaleToZoom(grid, scale);
  const int32_t x = static_cast<int32_t>(114.19 * 3600000), y = static_cast<int32_t>(22.38 * 3600000);
  int32_t tx = 0, ty = 0;
  tmq_tile_LonLatToTile(grid, 114.19, 22.38, zoom, &tx, &ty);
  double lon0, lat0, lon1, lat1;
  tmq_tile_TileToLonLat(grid, tx, ty, zoom, &lon0, &lat0, &lon1, &lat1);
  const int32_t unitsPerPixel = static_cast<int32_t>((lon1 - lon0) * 3600000 / 20);  // tiles 20 pixels wide
  view_.unitsPerPixelX = view_.unitsPerPixelY = unitsPerPixel;
  ViewAround(x, y, 32 * unitsPerPixel, scale);
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, nullptr, &view_, 0), 0);
  EXPECT_GE(host_.queried.size(), 9u);
  for (int py = 0; py < 64; ++py) {
    for (int px = 0; px < 64; ++px) ASSERT_NE(win_.Get(px, py), 0u) << px << "," << py;
  }
  std::vector<int> redRows;
  for (int py = 0; py < 64; ++py) {
    // The first row of each red band: a stretched first row spans two or three.
    if (win_.Get(32, py) == 0xF800u && (py == 0 || win_.Get(32, py - 1) != 0xF800u)) redRows.push_back(py);
  }
  ASSERT_GE(redRows.size(), 2u);
  for (size_t i = 1; i < redRows.size(); ++i) {
    EXPECT_GE(redRows[i] - redRows[i - 1], 16) << redRows[i];
    EXPECT_LE(redRows[i] - redRows[i - 1], 22) << redRows[i];
  }
}

TEST_F(OnlineTilesTest, PendingFetchEndsThePass) {
  const int32_t x = static_cast<int32_t>(114.19 * 3600000), y = static_cast<int32_t>(22.38 * 3600000);
  ViewAround(x, y, 200000, 200000);
  host_.answer = kTmqDalRequested;
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, nullptr, &view_, 0), kTmqDalRequested);
  EXPECT_EQ(host_.queried.size(), 1u);
  host_.queried.clear();
  host_.keys.clear();
  host_.answer = kTmqDalNoData;  // other failures skip the tile
  EXPECT_EQ(tmq_tile_DrawOnlineTiles(&ctx_, nullptr, &view_, 0), 0);
  EXPECT_GT(host_.queried.size(), 1u);
}

// The frame lends the pass the buffers the host left out: the window's own fill
// work area first, then the renderer's shared one, taken under the context's lock;
// with neither the pass uses a block of its own.
TEST_F(OnlineTilesTest, FrameLendsTheFillWorkAreas) {
  TmqMapDrawSettings settings;
  settings.onlineTiles = &ctx_;
  TmqTileRenderer* r = win_.renderer();
  r->mapDraw = &settings;
  static int locks = 0, entered = 0;
  ctx_.enterLock = [](void*) { ++locks, ++entered; };
  ctx_.leaveLock = [](void*) { --locks; };
  int lockObject = 0;
  ctx_.sharedLock = &lockObject;
  auto windowArea = std::make_unique<TmqFillWorkArea>();
  auto sharedArea = std::make_unique<TmqFillWorkArea>();
  struct Case {
    TmqFillWorkArea* window;
    TmqFillWorkArea* shared;
    const uint8_t* expected;  // null: a block of the pass's own
  };
  const Case cases[] = {
      {windowArea.get(), sharedArea.get(), reinterpret_cast<uint8_t*>(windowArea.get())},
      {nullptr, sharedArea.get(), reinterpret_cast<uint8_t*>(sharedArea.get())},
      {nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    r->windows[0].fillWorkArea = c.window;
    r->fillWorkArea = c.shared;
    host_.decodedInto = nullptr;
    entered = 0;
    EXPECT_EQ(tmq_tile_DrawFrameOnlineTiles(r, "1234", &view_, 0), 0);
    ASSERT_NE(host_.decodedInto, nullptr);
    const auto* lent = host_.decodedInto;
    const bool ownBlock =
        lent != reinterpret_cast<uint8_t*>(windowArea.get()) && lent != reinterpret_cast<uint8_t*>(sharedArea.get());
    if (c.expected != nullptr) {
      EXPECT_EQ(lent, c.expected);
    } else {
      EXPECT_TRUE(ownBlock);
    }
    EXPECT_EQ(win_.Get(3, 3), 0x07E0u);
    EXPECT_EQ(entered, c.expected == reinterpret_cast<uint8_t*>(sharedArea.get()) ? 1 : 0);
    EXPECT_EQ(locks, 0);  // every lock taken was given back
  }
  r->windows[0].fillWorkArea = nullptr;
  r->fillWorkArea = nullptr;
  r->mapDraw = nullptr;
}

}  // namespace
