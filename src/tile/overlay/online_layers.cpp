// The map's online layers: the online tile pass with the PNG decoder, and the
// overlay feature layer, whose records come from the online data service as
// one block per tile of the overlay zoom (kind-6 quad keys), read as outside
// input through the overlay record reader.
#include "tile/overlay/online_layers.h"

#include <algorithm>
#include <atomic>

#include "dal/data_path.h"
#include "dal/status.h"
#include "tile/draw/draw_settings.h"
#include "tile/draw/label_pass.h"
#include "tile/overlay/online_tiles.h"
#include "tile/overlay/overlay_block.h"
#include "tile/overlay/overlay_layer.h"
#include "tile/overlay/tile_png.h"
#include "tile/view/tile_grid.h"
#include "util/geo_types.h"
#include "util/word_hash.h"

namespace {

// A frame asks for at most this many overlay tiles (a view wider than that
// at the overlay zoom shows no overlay).
constexpr int32_t kMaxOverlayTiles = 16;

TmqOnlineTileContext g_tiles;
TmqOverlayContext g_overlay;
TmqLabelHitList g_hits;
bool g_installed = false;

int decode_tile(const uint8_t* data, int32_t size, uint8_t* buffer, int32_t bufferSize, int32_t* format,
                int32_t* width, int32_t* height) {
  return tmq_tile_DecodePngTile(data, size, buffer, bufferSize, format, width, height);
}

int draw_text(void* user, int32_t frameKind, int32_t left, int32_t top, const char16_t* text, uint32_t colour,
              uint32_t haloA, uint32_t haloB, int32_t fontCode, int window) {
  return tmq_tile_DrawStyledTextInWindow(static_cast<TmqTileRenderer*>(user), frameKind, left, top, text, colour,
                                         haloA, haloB, fontCode, window);
}

int walk_overlay_tile(const TmqOverlayCell* cell, uint32_t skipFlags, TmqOverlayRecordFn record, void* ctx,
                      bool* complete) {
  tmq_tile_ForEachOverlayRecord(*static_cast<const ByteSpan*>(cell->source), skipFlags, record, ctx);
  *complete = true;
  return 0;
}

// The overlay cells of the view: the block of every overlay tile the view's
// rectangle touches, asked for from the data service when not here yet.
int query_overlay(void* user, const TmqTileView* view, int, TmqOverlayCellFn visit, void* ctx) {
  auto* r = static_cast<TmqTileRenderer*>(user);
  if (r == nullptr || view == nullptr) return -1;
  // The overlay features come from the online data service only.
  if (!g_tiles.onlineTilesOn) return 0;
  const TmqTileGrid* grid = &r->tileGrid;
  const TmqViewMapRect& m = view->drawMapRect;
  int32_t x0, y0, x1, y1;
  tmq_tile_LonLatToTile(grid, m.minX / kTmqUnitsPerDegree, m.minY / kTmqUnitsPerDegree, kOverlayZoom, &x0, &y0);
  tmq_tile_LonLatToTile(grid, m.maxX / kTmqUnitsPerDegree, m.maxY / kTmqUnitsPerDegree, kOverlayZoom, &x1, &y1);
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  if (int64_t{x1 - x0 + 1} * (y1 - y0 + 1) > kMaxOverlayTiles) return 0;
  int rc = 0;
  for (int32_t x = x0; x <= x1; ++x) {
    for (int32_t y = y0; y <= y1; ++y) {
      char digits[kQuadKeyMaxDigits + 1] = {};
      tmq_tile_TileToQuadKey(grid, x, y, kOverlayZoom, digits);
      TmqFeatureKey key{};
      tmq_dal_make_quad_key(digits, &key);
      TmqDalCell data{};
      const int q = tmq_dal_query(&key, &data, nullptr, 0);
      if (q != 0) {
        rc = q;
        continue;
      }
      const ByteSpan block(data.data, static_cast<size_t>(std::max(data.size, 0)));
      double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
      tmq_tile_TileToLonLat(grid, x, y, kOverlayZoom, &lon0, &lat0, &lon1, &lat1);
      TmqOverlayCell cell;
      // The tile's column and row at the overlay zoom (15 bits each) name its mesh.
      constexpr uint32_t kAxis = (1u << kOverlayZoom) - 1;
      cell.id = 1u << 31 | (static_cast<uint32_t>(x) & kAxis) << kOverlayZoom | (static_cast<uint32_t>(y) & kAxis);
      cell.centre = {static_cast<int32_t>((lon0 + lon1) / 2 * kTmqUnitsPerDegree),
                     static_cast<int32_t>((lat0 + lat1) / 2 * kTmqUnitsPerDegree)};
      // The service may replace a tile's block (a newer answer, an expired one
      // fetched again): its mesh follows the block's bytes.
      cell.dataStamp = static_cast<uint32_t>(tmq_util_WordHash(block.data, block.size));
      cell.walk = walk_overlay_tile;
      cell.source = &block;
      visit(ctx, &cell);
      tmq_dal_free_cell(&data);
    }
  }
  return rc;
}

}  // namespace

int tmq_tile_InstallOnlineLayers(TmqTileRenderer* renderer) {
  if (renderer == nullptr || renderer->mapDraw == nullptr) return -1;
  if (!g_installed) {
    g_tiles = TmqOnlineTileContext{};
    g_tiles.tileImageDecoder = decode_tile;
    g_overlay = TmqOverlayContext{};
    g_overlay.drawStyledText = draw_text;
    g_overlay.queryCells = query_overlay;
    if (tmq_tile_AllocLabelHits(&g_hits, false) == 0) g_overlay.hits = &g_hits;
    g_installed = true;
  }
  g_overlay.user = renderer;
  renderer->mapDraw->onlineTiles = &g_tiles;
  renderer->mapDraw->overlay = &g_overlay;
  return 0;
}

void tmq_tile_SetOnlineTiles(bool on) { g_tiles.onlineTilesOn = on; }
bool tmq_tile_OnlineTilesOn() { return g_tiles.onlineTilesOn; }

int tmq_tile_HitTestOverlay(int32_t x, int32_t y, TmqLabelHit* items, int32_t* capacity) {
  if (capacity == nullptr) return -2;
  if (g_overlay.hits == nullptr) return -1;  // no overlay layer, no labels
  return tmq_tile_HitTestPoiIcons(g_overlay.hits, x, y, items, capacity);
}
