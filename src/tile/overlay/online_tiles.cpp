#include "tile/overlay/online_tiles.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "dal/data_path.h"
#include "dal/road_events.h"
#include "dal/status.h"
#include "tile/blit/icon_blit.h"
#include "tile/view/tile_grid.h"
#include "util/geo_types.h"

namespace {

int32_t ToUnits(double degrees) { return static_cast<int32_t>(degrees * kTmqUnitsPerDegree + 0.5); }

// The decoded image stretched by nearest pixel to w x h, the size the tile covers on
// screen: the view's scale lies between two zooms, so a tile drawn at its own size
// would leave bands between its neighbours. Empty when the type is not packed or the
// size is beyond any sane stretch.
std::vector<uint8_t> Stretch(const uint8_t* pixels, int32_t format, int32_t srcW, int32_t srcH, int32_t w, int32_t h) {
  // Type 30 keeps its alpha in a plane of its own, which this copy does not follow.
  const int32_t bpp = format == kImageRgb565Alpha ? 0 : tmq_tile_IconImageBytes(format);
  if (bpp == 0 || w <= 0 || h <= 0 || w > 4 * srcW || h > 4 * srcH) return {};
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * bpp);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(static_cast<int64_t>(y) * srcH / h) * srcW * bpp;
    uint8_t* dst = out.data() + static_cast<size_t>(y) * w * bpp;
    for (int32_t x = 0; x < w; ++x) {
      std::memcpy(dst + static_cast<size_t>(x) * bpp, row + static_cast<size_t>(static_cast<int64_t>(x) * srcW / w) * bpp,
                  bpp);
    }
  }
  return out;
}

}  // namespace

int tmq_tile_DrawOnlineTiles(const TmqOnlineTileContext* ctx, const char* quadKey, const TmqTileView* view,
                             int window) {
  if (ctx == nullptr || ctx->renderer == nullptr || !ctx->onlineTilesOn || ctx->tileImageDecoder == nullptr) return 0;
  if (view == nullptr) return -1;
  TmqTileRenderer* r = ctx->renderer;
  const TmqTileGrid* grid = &r->tileGrid;
  int32_t x0, y0, x1, y1, zoom;
  if (quadKey != nullptr) {
    if (tmq_tile_QuadKeyToTile(grid, quadKey, &x0, &y0, &zoom) == 0) return -1;
    x1 = x0;
    y1 = y0;
  } else {
    zoom = tmq_tile_GridScaleToZoom(grid, view->scale);
    // Quad keys hold at most 21 digits: deeper zooms would name another tile.
    if (zoom > kQuadKeyMaxDigits) zoom = kQuadKeyMaxDigits;
    if (zoom < 0) zoom = 0;
    const TmqViewMapRect& m = view->drawMapRect;
    tmq_tile_LonLatToTile(grid, m.minX / kTmqUnitsPerDegree, m.minY / kTmqUnitsPerDegree, zoom, &x0, &y0);
    tmq_tile_LonLatToTile(grid, m.maxX / kTmqUnitsPerDegree, m.maxY / kTmqUnitsPerDegree, zoom, &x1, &y1);
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
  }
  const int32_t size = grid->tileSize;
  if (size <= 0) return 3;
  const int64_t bytes = 4LL * size * size;
  uint8_t* buffer = nullptr;
  bool locked = false;
  std::unique_ptr<uint8_t[]> own;
  if (bytes <= kOnlineTileLentBytes && ctx->windowBuffer != nullptr && ctx->windowBufferBytes >= bytes) {
    buffer = ctx->windowBuffer;
  } else if (bytes <= kOnlineTileLentBytes && ctx->sharedBuffer != nullptr && ctx->sharedBufferBytes >= bytes) {
    buffer = ctx->sharedBuffer;
    if (ctx->enterLock != nullptr && ctx->sharedLock != nullptr) {
      ctx->enterLock(ctx->sharedLock);
      locked = true;
    }
  } else {
    own.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    if (!own) return 3;
    buffer = own.get();
  }
  int result = 0;
  for (int32_t x = x0; x <= x1 && result == 0; ++x) {
    for (int32_t y = y0; y <= y1; ++y) {
      char key[kQuadKeyMaxDigits + 1] = {};
      tmq_tile_TileToQuadKey(grid, x, y, zoom, key);
      TmqFeatureKey fk{};
      tmq_dal_make_quad_key16(key, &fk);
      TmqDalCell cell{};
      const int q = ctx->query != nullptr ? ctx->query(&fk, &cell) : tmq_dal_query(&fk, &cell, nullptr, 0);
      if (q == kTmqDalRequested || q == kTmqDalServiceRefused) {
        result = q;
        break;
      }
      if (q != 0) continue;
      // The tile's north-west and south-east corners on screen (a quad-key tile is
      // drawn at the window corner at its own size).
      int32_t px = 0, py = 0, ex = 0, ey = 0;
      if (quadKey == nullptr) {
        double lon = 0, lat = 0, lon1 = 0, lat1 = 0;
        tmq_tile_PixelToLonLat(grid, x * size, (y + 1) * size, zoom, &lon, &lat);
        tmq_tile_PixelToLonLat(grid, (x + 1) * size, y * size, zoom, &lon1, &lat1);
        if (tmq_tile_MapToScreen(view, ToUnits(lon), ToUnits(lat), &px, &py) != 0 ||
            tmq_tile_MapToScreen(view, ToUnits(lon1), ToUnits(lat1), &ex, &ey) != 0) {
          px = INT32_MIN / 2;  // off any window
        }
      }
      int32_t format = 0, w = size, h = size;
      bool drawn = ctx->tileImageDecoder(cell.data, cell.size, buffer, static_cast<int32_t>(bytes), &format, &w, &h) == 0 &&
                   w > 0 && h > 0 && 4LL * w * h <= bytes;
      if (drawn) {
        std::vector<uint8_t> stretched;
        if (quadKey == nullptr && (ex - px != w || ey - py != h)) {
          stretched = Stretch(buffer, format, w, h, ex - px, ey - py);
        }
        drawn = stretched.empty()
                    ? tmq_tile_DrawIcon(r, px, py, w, h, 0, 0, w, h, format, 0, buffer, window) == 0
                    : tmq_tile_DrawIcon(r, px, py, ex - px, ey - py, 0, 0, ex - px, ey - py, format, 0,
                                        stretched.data(), window) == 0;
      }
      if (!drawn && ctx->drawHostText != nullptr) {
        drawn = ctx->drawHostText(ctx->user, cell.data, cell.size, px, py, window) == 0;
      }
      if (!drawn) {
        if (ctx->requestOnline != nullptr) {
          ctx->requestOnline(&fk);
        } else {
          tmq_dal_request_online_data(&fk);
        }
      }
      if (ctx->release != nullptr) {
        ctx->release(&cell);
      } else {
        tmq_dal_free_cell(&cell);
      }
    }
  }
  if (locked && ctx->leaveLock != nullptr) ctx->leaveLock(ctx->sharedLock);
  return result;
}
