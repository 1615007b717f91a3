#include "tile/ogl/scene/raster_tile_list.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/core_block.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/module/tile_canvas.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/render/frame_context.h"
#include "tile/render/windows.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Room in the list for the ancestors of a view's tiles.
constexpr int kSpanTilesAtMost = kGlRasterTiles * 3 / 4;

// A map point's grid pixel at zoom: x east, y from the south (spherical mercator).
void GridPixel(const TmqTileGrid* grid, int32_t zoom, int32_t x, int32_t y, double* gx, double* gy) {
  const double world = static_cast<double>(grid->tileSize) * std::ldexp(1.0, zoom);
  const double lon = x / kTmqUnitsPerDegree;
  const double lat = std::clamp(y / kTmqUnitsPerDegree, -85.05112878, 85.05112878) * kPi / 180.0;
  *gx = (lon + 180.0) / 360.0 * world;
  *gy = (0.5 + std::log(std::tan(kPi / 4 + lat / 2)) / (2 * kPi)) * world;
}

bool SameTile(const TmqGlRasterTile& t, int32_t zoom, int32_t column, int32_t row) {
  return t.zoom == zoom && t.column == column && t.row == row;
}

// The item a new tile takes: a free one, else the item out of use least useful
// as an ancestor; null when every item is in use.
TmqGlRasterTile* Room(TmqGlRasterTiles* tiles) {
  if (tiles->count < kGlRasterTiles) return &tiles->items[tiles->count++];
  TmqGlRasterTile* best = nullptr;
  auto worth = [](const TmqGlRasterTile& t) { return (t.State(0) == kGlTileReady ? 0 : 100) + t.zoom; };
  for (TmqGlRasterTile& t : tiles->items)
    if ((t.flags & kGlTileInUse) == 0 && (best == nullptr || worth(t) > worth(*best))) best = &t;
  return best;
}

struct Frame {
  TmqTileRenderer* r = nullptr;
  TmqTileContext* c = nullptr;
  TmqGlMapScene* scene = nullptr;
};

bool Make(TmqEngine* engine, Frame* f) {
  f->r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  f->c = f->r != nullptr ? f->r->context : nullptr;
  f->scene = tmq_gl_MapSceneOf(engine);
  return f->c != nullptr && f->scene != nullptr;
}

// A tile holds the map itself: its areas, roads and points. What the frame
// draws over the tiles (the route, names and shields, traffic, the overlay,
// the host's own drawing) stays out of it, as does the GL picture a software
// frame of a GL mode would take for its layers.
struct TileDrawing {
  TmqTileRenderer* r;
  uint8_t compose;
  // The hooks and passes left out, the renderer's while the tile is drawn.
  decltype(TmqMapDrawSettings::stepHook) stepHook = nullptr;
  decltype(TmqMapDrawSettings::beforeDrawHook) beforeDrawHook = nullptr;
  decltype(TmqMapDrawSettings::hostLabelHook) hostLabelHook = nullptr;
  decltype(TmqMapDrawSettings::labelPass) labelPass = nullptr, placedLabelPass = nullptr;
  decltype(TmqMapDrawSettings::routePass) routePass = nullptr;
  decltype(TmqMapDrawSettings::traffic) traffic = nullptr;
  decltype(TmqMapDrawSettings::overlay) overlay = nullptr;

  explicit TileDrawing(TmqTileRenderer* renderer) : r(renderer), compose(renderer->glScene.composeMap) {
    r->glScene.composeMap = 0;
    if (r->mapDraw != nullptr) Swap(*r->mapDraw);
  }
  ~TileDrawing() {
    r->glScene.composeMap = compose;
    if (r->mapDraw != nullptr) Swap(*r->mapDraw);
  }
  void Swap(TmqMapDrawSettings& s) {
    std::swap(s.stepHook, stepHook), std::swap(s.beforeDrawHook, beforeDrawHook);
    std::swap(s.hostLabelHook, hostLabelHook), std::swap(s.labelPass, labelPass);
    std::swap(s.placedLabelPass, placedLabelPass), std::swap(s.routePass, routePass);
    std::swap(s.traffic, traffic), std::swap(s.overlay, overlay);
  }
};

int DrawTileMap(void*, TmqTileRenderer* r, int window, const TmqTileItem*) {
  TileDrawing only(r);
  return tmq_tile_DrawMapWindow(r, window, 0);
}

}  // namespace

bool tmq_gl_ViewTileSpan(const TmqTileGrid* grid, const TmqTileView* view, int32_t zoom, TmqGlTileSpan* span) {
  if (grid == nullptr || view == nullptr || span == nullptr || grid->tileSize <= 0) return false;
  if (zoom < 0 || zoom > kQuadKeyMaxDigits) return false;
  const uint32_t kind = view->Kind();
  if (kind != kViewKindPlain && !(kind == kViewKindRotated && view->rotation == 0)) return false;
  const TmqWindowRect& w = view->screenRect;
  if (w.right <= w.left || w.bottom <= w.top) return false;
  // Two map points a tenth of a degree apart around the view's centre, placed
  // on the screen as the map drawing places every point of the map.
  constexpr int32_t kReach = static_cast<int32_t>(kTmqUnitsPerDegree / 20);
  const int32_t ax = view->centreX - kReach, ay = view->centreY + kReach;
  const int32_t bx = view->centreX + kReach, by = view->centreY - kReach;
  int32_t sax = 0, say = 0, sbx = 0, sby = 0;
  if (tmq_tile_MapToScreenExact(view, ax, ay, &sax, &say) != 0 ||
      tmq_tile_MapToScreenExact(view, bx, by, &sbx, &sby) != 0 || sbx <= sax || sby <= say)
    return false;
  double gax = 0, gay = 0, gbx = 0, gby = 0;
  GridPixel(grid, zoom, ax, ay, &gax, &gay);
  GridPixel(grid, zoom, bx, by, &gbx, &gby);
  if (gbx <= gax || gay <= gby) return false;
  span->screenPerGridX = (sbx - sax) / (gbx - gax);
  span->screenPerGridY = (sby - say) / (gay - gby);
  // The grid pixels of the window's corner pixel (0, 0) and of its far corner.
  span->originX = gax - sax / span->screenPerGridX;
  span->originY = gay + say / span->screenPerGridY;
  const double gx0 = span->originX + w.left / span->screenPerGridX;
  const double gy0 = span->originY - w.top / span->screenPerGridY;
  const double farX = span->originX + (w.right + 1) / span->screenPerGridX;
  const double farY = span->originY - (w.bottom + 1) / span->screenPerGridY;
  span->zoom = zoom;
  const int32_t last = static_cast<int32_t>(std::ldexp(1.0, zoom)) - 1;
  const double side = grid->tileSize;
  span->firstColumn = std::clamp(static_cast<int32_t>(std::floor(gx0 / side)), 0, last);
  span->lastColumn = std::clamp(static_cast<int32_t>(std::floor(farX / side)), 0, last);
  span->firstRow = std::clamp(static_cast<int32_t>(std::floor(farY / side)), 0, last);
  span->lastRow = std::clamp(static_cast<int32_t>(std::floor(gy0 / side)), 0, last);
  const int64_t count =
      int64_t{span->lastColumn - span->firstColumn + 1} * int64_t{span->lastRow - span->firstRow + 1};
  return count <= kSpanTilesAtMost;
}

int32_t tmq_gl_PutSpanTiles(TmqGlRasterTiles* tiles, const TmqTileGrid* grid, const TmqGlTileSpan& span) {
  if (tiles == nullptr) return 0;
  tiles->count = std::clamp<int16_t>(tiles->count, 0, kGlRasterTiles);
  for (int16_t i = 0; i < tiles->count; ++i) tiles->items[i].flags &= ~kGlTileInUse;
  int32_t inUse = 0;
  for (int32_t row = span.firstRow; row <= span.lastRow; ++row)
    for (int32_t column = span.firstColumn; column <= span.lastColumn; ++column) {
      TmqGlRasterTile* t = nullptr;
      for (int16_t i = 0; i < tiles->count && t == nullptr; ++i)
        if (SameTile(tiles->items[i], span.zoom, column, row)) t = &tiles->items[i];
      if (t == nullptr && (t = Room(tiles)) != nullptr) {
        // A reused item keeps its GL textures for the new tile to be drawn into.
        TmqGlTileTextureRecord textures[3] = {t->textures[0], t->textures[1], t->textures[2]};
        *t = TmqGlRasterTile{};
        std::copy(textures, textures + 3, t->textures);
        t->zoom = span.zoom, t->column = column, t->row = row;
        tmq_tile_TileToQuadKey(grid, column, row, span.zoom, t->quadKey);
      }
      if (t == nullptr) continue;
      t->flags |= kGlTileInUse;
      ++inUse;
    }
  return inUse;
}

int32_t tmq_gl_ListViewRasterTiles(TmqEngine* engine) {
  Frame f;
  if (!Make(engine, &f)) return TMQ_GL_MISSING;
  TmqGlRasterTiles& tiles = f.scene->tiles;
  const int32_t m = f.r->mainWindow;
  const TmqTileView* view = m >= 0 && m < kMapWindowCount ? f.r->windows[m].view : nullptr;
  TmqGlTileSpan span;
  if (view == nullptr || f.r->windows[m].RenderKind() != 1 ||
      !tmq_gl_ViewTileSpan(&f.c->grid, view, f.c->lastZoom, &span)) {
    for (int16_t i = 0; i < tiles.count && i < kGlRasterTiles; ++i) tiles.items[i].flags &= ~kGlTileInUse;
    return 0;
  }
  tmq_gl_PutSpanTiles(&tiles, &f.c->grid, span);
  tiles.originX = static_cast<int32_t>(std::lround(span.originX));
  tiles.originY = static_cast<int32_t>(std::lround(span.originY - f.r->windows[m].height / span.screenPerGridY));
  f.c->glScaleX = static_cast<float>(span.screenPerGridX);
  f.c->glScaleY = static_cast<float>(span.screenPerGridY);
  return 0;
}

void tmq_gl_RasterTileToScreen(TmqEngine* engine, int32_t column, int32_t row, int32_t* x, int32_t* y) {
  Frame f;
  if (!Make(engine, &f)) return;
  const int32_t side = f.c->tileSize;
  // The tile canvas draws the tile's centre pixel (side - 1) / 2 at the tile
  // window's column side / 2: its picture starts a pixel west of the tile.
  *x = column * side - 1 - f.scene->tiles.originX;
  *y = row * side - f.scene->tiles.originY;
}

int tmq_gl_LoadRasterTileNow(TmqEngine* engine, TmqGlRasterTile* tile, int32_t) {
  Frame f;
  if (!Make(engine, &f) || tile == nullptr) return TMQ_GL_MISSING;
  if (tile->State(0) == kGlTileReady) return 0;
  if (f.c->ownWindow < 0) return TMQ_GL_MISSING;
  TmqTileCanvas canvas{};
  canvas.renderer = f.r;
  canvas.window = f.c->ownWindow;
  canvas.grid = &f.c->grid;
  canvas.currentZoom = tile->zoom;
  canvas.rasterZoomLimit = -1;  // every zoom is drawn from the vector map
  canvas.drawLayers = &DrawTileMap;
  TmqTileItem item{};
  item.zoom = tile->zoom, item.column = tile->column, item.row = tile->row;
  int rc = tmq_tile_RenderTileToWindow(&canvas, &item);
  if (rc != 0) return rc;
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(f.r, canvas.window, &info) != 0 || info.pixels == nullptr) return TMQ_GL_MISSING;
  rc = tmq_gl_UploadTileSurface(engine, info.pixelType, info.width, info.height, info.pixels, &tile->textures[0]);
  if (rc != 0) return rc;
  tile->SetState(0, kGlTileReady);
  return 0;
}
