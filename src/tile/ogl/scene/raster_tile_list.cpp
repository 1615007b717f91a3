#include "tile/ogl/scene/raster_tile_list.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/core_block.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/module/tile_canvas.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/scene/gl_map_labels.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/gl_map_squares.h"
#include "tile/render/frame_context.h"
#include "tile/render/windows.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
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

  // A tile is a flat map whatever the view it is shown in.
  uint8_t threeD;
  int16_t pitch;

  explicit TileDrawing(TmqTileRenderer* renderer)
      : r(renderer), compose(renderer->glScene.composeMap), threeD(renderer->threeD), pitch(renderer->pitch) {
    r->glScene.composeMap = 0;
    r->threeD = 0;
    r->pitch = 0;
    if (r->mapDraw != nullptr) Swap(*r->mapDraw);
  }
  ~TileDrawing() {
    r->glScene.composeMap = compose;
    r->threeD = threeD;
    r->pitch = pitch;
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

int32_t tmq_gl_UpdateRasterSquares(TmqEngine* engine) {
  Frame f;
  if (!Make(engine, &f)) return TMQ_GL_MISSING;
  TmqGlRasterTiles& tiles = f.scene->tiles;
  tiles.count = std::clamp<int16_t>(tiles.count, 0, kGlRasterTiles);
  for (int16_t i = 0; i < tiles.count; ++i) tiles.items[i].flags &= ~kGlTileInUse;
  tiles.unplaced = 0;
  const int32_t m = f.r->mainWindow;
  TmqTileView* view = m >= 0 && m < kMapWindowCount ? f.r->windows[m].view : nullptr;
  const TmqGlMapLabels* labels = tmq_gl_MapLabelsOf(engine);
  if (view == nullptr || f.r->windows[m].RenderKind() != 1) return 0;
  if (labels == nullptr) return TMQ_GL_MISSING;
  const TmqTileGrid& grid = f.c->grid;
  int32_t zoom = f.c->lastZoom;
  int16_t count = tiles.count;
  const int rc = tmq_gl_UpdateMapTileSquares(engine, view, grid, &zoom, tiles.squares, kGlRasterTiles, &count);
  tiles.unplaced = labels->set.tiles.unplaced;
  tiles.squareSet = &labels->set;
  for (int16_t i = 0; i < count; ++i) {
    TmqTmsSquare& q = tiles.squares[i];
    TmqGlRasterTile& t = tiles.items[i];
    if (i >= tiles.count || !SameTile(t, q.zoom, q.column, q.row)) {
      // A reused square's tile keeps its GL textures for the new tile to be drawn into.
      const TmqGlRasterTile old = i < tiles.count ? t : TmqGlRasterTile{};
      t = TmqGlRasterTile{};
      std::copy(old.textures, old.textures + 3, t.textures);
      t.zoom = q.zoom, t.column = q.column, t.row = q.row;
      tmq_tile_TileToQuadKey(&grid, q.column, q.row, std::min(q.zoom, kGlTileQuadKeyLength - 1), t.quadKey);
    }
    if ((q.state & square_state::kInView) != 0) t.flags |= kGlTileInUse;
    // The square's raster is its tile's picture: done once that is ready.
    const uint32_t raster = t.State(0) == kGlTileReady && t.textures[0].handle != 0 ? 2u : 1u;
    q.state = (q.state & ~(0xFu << square_state::kRasterShift)) | raster << square_state::kRasterShift;
    q.rasterTexture = TmqSquareTexture{t.textures[0].word, t.textures[0].handle};
  }
  tiles.count = count;
  double cx = 0, cy = 0;
  GridPixel(&grid, zoom, view->centreX, view->centreY, &cx, &cy);
  tiles.originX = static_cast<int32_t>(std::lround(cx));
  tiles.originY = static_cast<int32_t>(std::lround(cy));
  f.c->glScaleX = f.c->glScaleY = static_cast<float>(tmq_gl_GridPixelMetres(grid, zoom));
  return rc;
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
