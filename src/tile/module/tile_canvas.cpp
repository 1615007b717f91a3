// Tile canvas: tile windows, vector and raster tile textures.
#include "tile/module/tile_canvas.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/core_block.h"
#include "tile/module/tile_placement.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/render/frame_context.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"
#include "util/geo_types.h"

namespace {

// Turns one map tile into a texture and puts that texture on the screen. The build call takes the
// raster or the vector path by zoom level; both work through one shared canvas window, whose
// pixels are either the drawn map or scratch space for decoded squares. The state bits in the tile
// item steer repeated calls: a done tile returns at once, while pending data or a lost network
// leaves the state alone, so the next call tries again. Textures are reached only through the
// canvas's operation table, and the second half of the file supplies that table for GL.
constexpr int kMaxSquares = 16;
constexpr int kDataPending = 216, kDataNoNetwork = 218, kDataMissing = 205;
constexpr int kTilePending = -202, kTileNoNetwork = -203;

// Clears bits 1-4 before setting them, so the in-use bit survives: flags 1 with state 2 becomes 5.
// The state itself is not masked and must fit in four bits.
void SetState(TmqTileItem* t, uint32_t state) {
  t->flags = (t->flags & ~(0xFu << kTileItemStateShift)) | (state << kTileItemStateShift);
}
// Format 3 at 256 by 256 packs to 0x04001003. Each side has 14 bits, so 16383 is the largest size
// that can be held.
uint32_t TextureWord(int32_t format, int32_t w, int32_t h) {
  return (static_cast<uint32_t>(format) & 0xFu) | ((static_cast<uint32_t>(w) & 0x3FFFu) << 4) |
         ((static_cast<uint32_t>(h) & 0x3FFFu) << 18);
}
int32_t WordFormat(uint32_t w) { return static_cast<int32_t>(w & 0xFu); }
int32_t WordWidth(uint32_t w) { return static_cast<int32_t>((w >> 4) & 0x3FFFu); }
int32_t WordHeight(uint32_t w) { return static_cast<int32_t>(w >> 18); }

// Replaces the tile's texture with a new one of format and size.
int NewTexture(TmqTileCanvas* c, TmqTileItem* t, int32_t format, int32_t w, int32_t h, const uint8_t* pixels) {
  // Tested before the old texture is destroyed, so a canvas without a create operation keeps what
  // it has.
  if (!c->textures.create) return -2;
  if (t->texture && c->textures.destroy) c->textures.destroy(c->textures.host, t->texture);
  t->texture = c->textures.create(c->textures.host, format, w, h, pixels);
  // Written even when create answers null, so the word means something only while the texture
  // pointer is set.
  t->textureWord = TextureWord(format, w, h);
  return t->texture ? 0 : -5;
}

}  // namespace

int tmq_tile_PrepareTileWindow(TmqTileCanvas* c, const TmqTileItem* t) {
  if (!c || !c->renderer || !c->grid || !t) return -2;
  TmqTileRenderer* r = c->renderer;
  if (tmq_tile_CheckWindow(r, c->window) != 0) return -8;
  const int32_t s = c->grid->tileSize;
  const TmqMapWindow& w = r->windows[c->window];
  if (w.width != s || w.height != s) return -3;
  int32_t px = 0, py = 0;
  tmq_tile_TileCentrePixel(s, t->column, t->row, &px, &py);
  double lon = 0, lat = 0;
  tmq_tile_PixelToLonLat(c->grid, px, py, t->zoom, &lon, &lat);
  // The window's ground resolution is the grid's at the tile's latitude.
  const double metresPerPixel = tmq_tile_GridResolution(c->grid, t->zoom) * std::cos(lat * 3.14159265358979 / 180.0);
  // Metres per pixel times screen pixels per metre leaves a plain scale denominator: 2 m per pixel
  // at 5000 pixels per metre gives 10000.
  const double scale = metresPerPixel * r->ScreenPixelsPerMetre();
  TmqTileViewRequest q{};
  q.x = static_cast<int32_t>(lon * kTmqUnitsPerDegree + 0.5);
  q.y = static_cast<int32_t>(lat * kTmqUnitsPerDegree + 0.5);
  q.left = 0;
  q.top = 0;
  // The edges are inclusive: a 256-pixel tile spans 0 to 255.
  q.right = s - 1;
  q.bottom = s - 1;
  q.centreColumn = s / 2;
  q.centreRow = s / 2;
  // The view takes a whole scale of at least 1, so 2.6 becomes 3 and 0.4 becomes 1.
  q.scale = scale >= 1.0 ? static_cast<int32_t>(std::lround(scale)) : 1;
  const int rc = tmq_tile_SetWindowView(r, &q, c->window);
  if (rc != 0) return rc;
  tmq_tile_SetWindowClip(r, c->window, 0, 0, s - 1, s - 1);
  return 0;
}

int tmq_tile_RenderTileToWindow(TmqTileCanvas* c, TmqTileItem* t) {
  int rc = tmq_tile_PrepareTileWindow(c, t);
  if (rc != 0) return rc;
  TmqTileRenderer* r = c->renderer;
  const uint32_t background = r->dayNight & 1u ? 0xFF3A2E26u : 0xFFF2EFE9u;
  // The window is reused from tile to tile; without the clear, the previous tile would show
  // wherever no layer draws.
  tmq_tile_ClearWindow(r, background, c->window);
  // Without a layer callback the tile is plain background and still counts as drawn.
  rc = c->drawLayers ? c->drawLayers(c->host, r, c->window, t) : 0;
  if (rc == kDataPending) return kTilePending;
  if (rc == kDataNoNetwork) return kTileNoNetwork;
  if (rc != 0) return rc;
  // While suspended the call still answers 0 but the state stays as it was, so the next build
  // draws the tile again.
  if (!c->suspended) SetState(t, kTileDone);
  return 0;
}

int tmq_tile_BuildTileTexture(TmqTileCanvas* c, TmqTileItem* t) {
  if (!c || !t) return -2;
  if (tmq_tile_ItemState(t) == kTileDone) return 0;
  // The limit is inclusive: with a limit of 9, zoom 9 is raster and zoom 10 is vector. The
  // canvas's zoom decides, not the tile's own.
  if (c->currentZoom <= c->rasterZoomLimit) return tmq_tile_canvas_BuildRasterTile(c, t);
  const int rc = tmq_tile_RenderTileToWindow(c, t);
  if (rc != 0) return rc;
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(c->renderer, c->window, &info) != 0 || !info.pixels) return -3;
  const int32_t format = info.pixelType;
  // A texture of the same pixel format is overwritten in place; a change of format needs a new
  // texture.
  if (t->texture && WordFormat(t->textureWord) == format) {
    if (!c->textures.update) return -2;
    return c->textures.update(c->textures.host, t->texture, format, 0, 0, info.width, info.height, info.pixels);
  }
  return NewTexture(c, t, format, info.width, info.height, info.pixels);
}

int tmq_tile_canvas_BuildRasterTile(TmqTileCanvas* c, TmqTileItem* t) {
  if (!c || !t) return -2;
  if (tmq_tile_ItemState(t) == kTileDone) return 0;
  if (!c->squares || !c->fetchSquare || !c->decode) return -2;
  TmqTileSquare squares[kMaxSquares];
  const int n = c->squares(c->host, t, squares, kMaxSquares);
  if (n < 0) return n;
  // A tile without squares answers 0 but does not become done, so it is asked about again.
  if (n == 0) return 0;
  // The source may report more squares than the array holds; only the filled part is walked.
  const int count = n > kMaxSquares ? kMaxSquares : n;
  bool pending = false;
  for (int i = 0; i < count; ++i) {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    const int q = c->fetchSquare(c->host, &squares[i], &data, &size);
    // The loop goes on after a pending square, so the remaining ones are asked for in the same
    // call. A later missing or no-network answer takes precedence over pending.
    if (q == kDataPending) pending = true;
    if (q == kDataMissing) return 0;  // no raster data: the tile stays unfinished
    if (q == kDataNoNetwork) return kTileNoNetwork;
  }
  if (pending) return kTilePending;
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(c->renderer, c->window, &info) != 0 || !info.pixels) return -3;
  // The texture starts without pixels, since the squares are uploaded into it one at a time.
  if (!(t->texture && WordFormat(t->textureWord) == 3)) {
    const int rc = NewTexture(c, t, 3, info.width, info.height, nullptr);
    if (rc != 0) return rc;
  }
  const int rc = tmq_tile_canvas_DrawSquares(c, t, count, squares);
  if (rc != 0) return rc;
  SetState(t, kTileDone);
  return 0;
}

int tmq_tile_canvas_DrawSquares(TmqTileCanvas* c, TmqTileItem* t, int32_t count, const TmqTileSquare* squares) {
  if (!c || !t || !squares || !c->fetchSquare || !c->decode) return -2;
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(c->renderer, c->window, &info) != 0 || !info.pixels) return -3;
  // The stride may be negative, so its absolute value is used to keep the buffer size positive.
  const int32_t bufferSize = std::abs(info.stride) * info.height;
  // A block size of 0 or less turns alignment off and keeps the divisions below from dividing by
  // zero.
  const int32_t block = c->blockSize > 0 ? c->blockSize : 1;
  const int32_t tileHeight = WordHeight(t->textureWord);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    // Fetched again because the readiness pass in the caller keeps no data pointers.
    const int q = c->fetchSquare(c->host, &squares[i], &data, &size);
    if (q == kDataPending) return kTilePending;
    if (q == kDataNoNetwork) return kTileNoNetwork;
    if (q != 0 || !data) continue;
    // The square's place in the tile: its centre in the renderer's grid, aligned down
    // to the block size, rows counted from the bottom.
    int32_t tx = 0, ty = 0, levels = 0, ox = 0, oy = 0;
    if (tmq_tile_QuadKeyToTile(c->grid, squares[i].quadKey, &tx, &ty, &levels) == 1)
      tmq_tile_TileCentreToGrid(c->grid, c->grid, t->zoom, levels, tx, ty, &ox, &oy);
    // With block 256, tile height 512 and a centre at (384, 128), x is 256 and y is 256 * (384 /
    // 256) = 256.
    const int32_t x = (ox / block) * block;
    const int32_t y = block * ((tileHeight - oy) / block);
    int32_t w = 0, h = 0, format = 0;
    // Each square is decoded over the last one in the window's buffer, so it must be uploaded
    // before the next decode. A failed decode is reported as pending, which leaves the tile to be
    // tried again.
    if (c->decode(c->host, data, size, info.pixels, bufferSize, &w, &h, &format) != 0) return kTilePending;
    if (format != 2 && format != 3 && format != 4 && format != 20) return -3;
    if (w > WordWidth(t->textureWord) || h > WordHeight(t->textureWord)) return -3;
    if (!c->textures.update) return -2;
    const int rc = c->textures.update(c->textures.host, t->texture, format, x, y, w, h, info.pixels);
    if (rc != 0) return rc;
  }
  return 0;
}

namespace {

// The handle points into this record, so the GL core reads and writes the fields directly and the
// record must outlive the call.
struct GlTexture {
  uint32_t sizeWord = 0;
  uint32_t name = 0;
  TmqGlTileTexture Handle() { return TmqGlTileTexture{&sizeWord, &name}; }
};

void* GlCreate(void* host, int32_t format, int32_t w, int32_t h, const uint8_t* pixels) {
  auto* engine = static_cast<TmqEngine*>(host);
  auto* t = new (std::nothrow) GlTexture;
  if (!t) return nullptr;
  // A zero name counts as failure even when the call succeeds.
  if (tmq_gl_CreateTileTexture(engine, format, w, h, t->Handle(), pixels) != 0 || t->name == 0) {
    delete t;
    return nullptr;
  }
  return t;
}

// The pixels go up in their own type: RGB565 and 24-bit rows both fill an RGB
// texture (of either type); 32-bit rows need a 32-bit texture. GL converts
// nothing else.
int GlUpdate(void* host, void* texture, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
             const uint8_t* pixels) {
  auto* t = static_cast<GlTexture*>(texture);
  if (!t) return -2;
  const int32_t type = static_cast<int32_t>(t->sizeWord & 0xFu);
  const bool rgb = (format == 2 || format == 3) && (type == 2 || type == 3);
  // On a texture of type 3, formats 2 and 3 go up while 4 or 20 end here.
  if (format != type && !rgb) return -3;
  return tmq_gl_UpdateTileTexture(static_cast<TmqEngine*>(host), format, x, y, w, h, t->Handle(), pixels);
}

void GlDestroy(void* host, void* texture) {
  auto* t = static_cast<GlTexture*>(texture);
  if (!t) return;
  // The release needs the name held in the record, so it comes before the delete.
  tmq_gl_ReleaseTexture(static_cast<TmqEngine*>(host), t->Handle());
  delete t;
}

}  // namespace

TmqTileTextureOps tmq_tile_GlTextureOps(TmqEngine* engine) {
  return TmqTileTextureOps{engine, GlCreate, GlUpdate, GlDestroy};
}

// The pointer is cast unchecked and must come from GlCreate.
void tmq_tile_GlTextureOf(const void* texture, uint32_t* sizeWord, uint32_t* name) {
  const auto* t = static_cast<const GlTexture*>(texture);
  if (sizeWord) *sizeWord = t ? t->sizeWord : 0;
  if (name) *name = t ? t->name : 0;
}

int tmq_tile_DrawTileTexture(TmqEngine* engine, const TmqTilePass* pass, const TmqTileItem* tile) {
  // Only the texture is required, not the done state, so an unfinished tile is drawn with what its
  // texture holds.
  if (!engine || !pass || !tile || !tile->texture) return -2;
  uint32_t sizeWord = 0, name = 0;
  tmq_tile_GlTextureOf(tile->texture, &sizeWord, &name);
  int32_t x = 0, y = 0;
  tmq_tile_TileToScreen(pass, tile->column, tile->row, &x, &y);
  const auto* r = static_cast<const TmqTileRenderer*>(engine->rendererRecord);
  const float kx = r && r->context ? r->context->glScaleX : 1.0f;
  const float ky = r && r->context ? r->context->glScaleY : 1.0f;
  const int32_t w = WordWidth(tile->textureWord), h = WordHeight(tile->textureWord);
  // Both edges are scaled, not just the corner: x 100 and width 256 at factor 0.5 run from 50 to
  // 178.
  const TmqGlQuadRect quad{x * kx, y * ky, (x + w) * kx, (y + h) * ky};
  return tmq_gl_DrawTileQuad(engine, &quad, 0, 0, w, h, sizeWord, name, false);
}
