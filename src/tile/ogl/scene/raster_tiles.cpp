/*
 * Keeps the raster tiles of a GL frame supplied and drawn: finished worker results become tile
 * textures, missing ones are requested, parts of ancestor tiles fill the gaps and ready tiles are
 * drawn as quads. The tile list and the frame step tie the passes together. Requests go out only
 * while the step is view-changed, and the drawing pass moves the step on once the tiles in use are
 * ready. The request records are shared with the workers, so their status is read and written
 * under the context's first lock; without that lock tiles are loaded on the frame itself.
 */
#include "tile/ogl/scene/raster_tiles.h"

#include "core/core_block.h"
#include "tile/draw/draw_settings.h"
#include "tile/label/tile_squares.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/scene/gl_frame_driver.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"

namespace {

constexpr int kFirst = 0, kSecond = 1;
constexpr uint32_t kTypeFirst = 1, kTypeSecond = 2, kTypeRefresh = 3, kTypeCells = 4;
constexpr uint32_t kWorkerOwnA = 2, kWorkerOwnB = 4;
constexpr int kMinZoomShift = 5;
constexpr uint32_t kMinZoomMask = 0x1Fu;
constexpr uint32_t kOptionAllZooms = 1u << 13;
constexpr uint32_t kOptionStepThree = 1u << 12;
constexpr uint32_t kPixelTypeMask = 0xFu;
constexpr int kSurfaceTypeShift = 3;
constexpr uint32_t kSurfaceTypeMask = 0xFFu;
constexpr uint32_t kFrameDataMissing = 1u << 2;

struct Step {
  TmqEngine* engine = nullptr;
  TmqTileRenderer* r = nullptr;
  TmqTileContext* c = nullptr;
  TmqGlMapScene* scene = nullptr;
};

// True only with both a context and a scene; the callers use the renderer, context and scene
// unchecked after that.
bool Make(TmqEngine* engine, Step* s) {
  s->engine = engine;
  s->r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  s->c = s->r != nullptr ? s->r->context : nullptr;
  s->scene = tmq_gl_MapSceneOf(engine);
  return s->c != nullptr && s->scene != nullptr;
}

int32_t MinZoom(const TmqTileContext* c) { return static_cast<int32_t>((c->option >> kMinZoomShift) & kMinZoomMask); }
uint32_t Status(uint32_t word) { return word & kGlTileRequestStatusMask; }
uint32_t Type(uint32_t word) { return (word >> kGlTileRequestTypeShift) & 0x3FFu; }

void Lock(const Step& s) {
  if (s.c->lock1 != nullptr) s.r->services.enterLock(s.c->lock1);
}
void Unlock(const Step& s) {
  if (s.c->lock1 != nullptr) s.r->services.leaveLock(s.c->lock1);
}

TmqGlRasterTile* FindTile(TmqGlRasterTiles& tiles, int32_t column, int32_t row) {
  for (int16_t i = 0; i < tiles.count && i < kGlRasterTiles; ++i)
    if (tiles.items[i].column == column && tiles.items[i].row == row) return &tiles.items[i];
  return nullptr;
}

int Upload(const Step& s, const TmqMapWindow& surface, TmqGlTileTextureRecord& t) {
  const int type = static_cast<int>((surface.flags >> kSurfaceTypeShift) & kSurfaceTypeMask);
  return tmq_gl_UploadTileSurface(s.engine, type, surface.width, surface.height, surface.pixelBuffer, &t);
}

// Takes one finished result into its tile: false when the record is to stay.
bool TakeResult(const Step& s, TmqGlTileRequest& record, const TmqGlTileRequest& copy) {
  // A true answer lets the caller free the record, also when the result could not be used; a first
  // texture that failed to arrive leaves its tile not ready, so it can be requested again.
  TmqGlRasterTile* tile = FindTile(s.scene->tiles, copy.column, copy.row);
  if (tile == nullptr) return true;  // its tile is gone: freed
  if (Status(copy.status) == kGlTileRequestPosted) {
    Lock(s);
    // The caller's copy may be out of date by now, so the status is tested again under the lock; a
    // record that has moved on since is not overwritten. While it is still posted, only its wanted
    // flag follows whether the tile is in use.
    if (Status(record.status) == kGlTileRequestPosted)
      record.status =
          (record.status & ~kGlTileRequestWanted) | ((tile->flags & kGlTileInUse) != 0 ? kGlTileRequestWanted : 0u);
    Unlock(s);
    return false;
  }
  const uint32_t type = Type(copy.status);
  const bool second = type == kTypeSecond;
  // A second-type result may come without an image; then only the tile's state and stamp change.
  const bool image = !second || (copy.resultFlags & kGlTileResultSecondImage) != 0;
  if (image) {
    if (copy.surface < 0 || copy.surface >= kMapWindowCount) return true;
    const TmqMapWindow& surface = s.r->windows[copy.surface];
    if (surface.pixelBuffer == nullptr || Upload(s, surface, tile->textures[second ? kSecond : kFirst]) != 0)
      return true;  // a failed upload changes no tile state
  }
  if (type == kTypeFirst) {
    tile->SetState(kFirst, kGlTileReady);
  } else {
    int32_t stamp = copy.resultStamp + s.c->clockOffset;
    if ((copy.resultFlags & kGlTileResultOwnStamp) != 0) {
      // The first own-stamped result fixes the offset between the stamps and the local clock. With
      // clock 1000 and own stamp 1600 the offset becomes 600, and a later result stamped 1100
      // without the flag is stored as 1700.
      if (s.c->clockOffset == 0) s.c->clockOffset = copy.resultStamp - s.c->clock;
      stamp = copy.resultStamp;
    }
    tile->SetState(kSecond, kGlTileReady);
    tile->secondStamp = stamp;
  }
  return true;
}

}  // namespace

int32_t tmq_gl_UploadTileSurface(TmqEngine* engine, int32_t type, int32_t width, int32_t height,
                                 const uint8_t* pixels, TmqGlTileTextureRecord* texture) {
  if (texture == nullptr) return TMQ_GL_MISSING;
  TmqGlTileTextureRecord& t = *texture;
  const TmqGlTileTexture ref{&t.word, &t.handle};
  // A held texture of the same pixel type is refilled in place; another type needs a new texture,
  // and the old one is deleted first so that its handle is not lost.
  if (t.handle != 0 && static_cast<int>(t.word & kPixelTypeMask) == type)
    return tmq_gl_UpdateTileTexture(engine, type, 0, 0, width, height, ref, pixels);
  if (t.handle != 0) tmq_gl_DeleteTexture(tmq_gl_ContextOf(engine), &t.handle);
  // Width goes to bits 4-17 and height to bits 18-31, so either holds at most 16383; the low four
  // type bits are kept.
  t.word = (t.word & kPixelTypeMask) | ((static_cast<uint32_t>(width) & 0x3FFFu) << 4) |
           ((static_cast<uint32_t>(height) & 0x3FFFu) << 18);
  return tmq_gl_CreateTileTexture(engine, type, width, height, ref, pixels);
}

void tmq_gl_AncestorPart(const TmqGlRasterTile* tile, int32_t ancestorZoom, int32_t tileSize, int32_t* x, int32_t* y,
                         int32_t* side) {
  int32_t size = tileSize, ox = 0, oy = 0;
  // The digit at index z picks the quarter taken when going from zoom z to z + 1. For a 256-pixel
  // tile at zoom 5 under an ancestor at zoom 3, digits '4' then '1' give offset (128, 128) with
  // side 128, then (192, 128) with side 64. An ancestor at the tile's own zoom gives the whole
  // picture.
  for (int32_t level = ancestorZoom; level < tile->zoom && level < kGlTileQuadKeyLength; ++level) {
    size /= 2;
    const char digit = tile->quadKey[level];
    if (digit == '1' || digit == '4') ox += size;
    if (digit == '3' || digit == '4') oy += size;
  }
  *x = ox, *y = oy, *side = size;
}

// An answer of 0 also covers the cases where nothing is drawn: a zoom below the minimum, or no
// usable ancestor.
int32_t tmq_gl_DrawTilePlaceholder(TmqEngine* engine, const TmqGlRasterTile* tile) {
  Step s;
  if (!Make(engine, &s) || tile == nullptr) return TMQ_GL_MISSING;
  const int32_t minZoom = MinZoom(s.c);
  if (tile->zoom < minZoom) return 0;
  // The nearest held ancestor: not in use, first texture ready, its key a
  // prefix of the tile's; of tiles listed from the label set's squares, the
  // square's nearest loaded ancestor.
  const TmqGlRasterTiles& tiles = s.scene->tiles;
  const TmqGlRasterTile* best = nullptr;
  // The tile's place in the array is also its square's index, so the tile must be an element of
  // the scene's list for the square lookup to apply.
  const ptrdiff_t index = tile - tiles.items;
  if (tiles.squareSet != nullptr && index >= 0 && index < tiles.count) {
    const TmqTmsSquare* a = tmq_tile_tmssquare_FindAncestor(tiles.squareSet, &tiles.squares[index]);
    const TmqGlRasterTile* held = a != nullptr ? &tiles.items[a - tiles.squares] : nullptr;
    if (held != nullptr && held->zoom >= minZoom && held->State(kFirst) == kGlTileReady) best = held;
  }
  for (int16_t i = 0; tiles.squareSet == nullptr && i < tiles.count && i < kGlRasterTiles; ++i) {
    const TmqGlRasterTile& a = s.scene->tiles.items[i];
    if ((a.flags & kGlTileInUse) != 0 || a.State(kFirst) != kGlTileReady || a.zoom >= tile->zoom || a.zoom < minZoom)
      continue;
    bool prefix = a.zoom <= kGlTileQuadKeyLength;
    for (int32_t k = 0; prefix && k < a.zoom; ++k) prefix = a.quadKey[k] == tile->quadKey[k];
    // The deepest match wins: for a tile with key 1423, a held 142 is preferred to a held 1.
    if (prefix && (best == nullptr || a.zoom > best->zoom)) best = &a;
  }
  if (best == nullptr) return 0;
  int32_t ox = 0, oy = 0, side = 0;
  tmq_gl_AncestorPart(tile, best->zoom, s.c->tileSize, &ox, &oy, &side);
  int32_t sx = 0, sy = 0;
  if (s.scene->frame.tileToScreen != nullptr) s.scene->frame.tileToScreen(engine, tile->column, tile->row, &sx, &sy);
  const float kx = s.c->glScaleX, ky = s.c->glScaleY;
  // Grid pixels times the scale factors: with sx 256, scale 2 and a 256-pixel tile the quad runs
  // from 512 to 1024.
  const TmqGlQuadRect rect{sx * kx, sy * ky, sx * kx + s.c->tileSize * kx, sy * ky + s.c->tileSize * ky};
  return tmq_gl_DrawTileQuad(engine, &rect, ox, oy, side, side, best->textures[kFirst].word,
                             best->textures[kFirst].handle, true);
}

// Takes in worker results first, then requests what is still missing, then draws placeholders for
// what has not arrived. Running out of frame time cuts the first two short, and the rest waits for
// a later frame.
int32_t tmq_gl_UpdateTileTextures(TmqEngine* engine) {
  Step s;
  if (!Make(engine, &s)) return TMQ_GL_MISSING;
  TmqGlRasterTiles& tiles = s.scene->tiles;
  bool needed = false;
  int served = 0;
  auto placeholders = [&] {
    for (int16_t i = 0; i < tiles.count && i < kGlRasterTiles; ++i) {
      const TmqGlRasterTile& t = tiles.items[i];
      if ((t.flags & kGlTileInUse) != 0 && t.State(kFirst) != kGlTileReady &&
          tmq_gl_DrawTilePlaceholder(engine, &t) == 0)
        ++served;
    }
  };
  if (s.c->lock1 != nullptr) {
    for (TmqGlTileRequest& record : s.scene->tileRequests) {
      Lock(s);
      // The record is copied under the lock and the upload works from the copy, so workers are not
      // held up while GL takes the pixels.
      const TmqGlTileRequest copy = record;
      Unlock(s);
      const uint32_t status = Status(copy.status);
      if (Type(copy.status) > kTypeRefresh || status == 0 || status == kWorkerOwnA || status == kWorkerOwnB) continue;
      if (TakeResult(s, record, copy)) {
        Lock(s);
        // Freed only when the status is still the one that was copied; a record changed in the
        // meantime keeps its new status.
        if (record.status == copy.status) record.status = 0;
        Unlock(s);
      }
      if (tmq_gl_FrameTimeElapsed(s.c, 0) != 0) {
        // Placeholders are drawn before leaving early too, so tiles whose results were not reached
        // are still covered where an ancestor is held.
        placeholders();
        return 0;
      }
    }
  }
  if (tmq_gl_FrameStep(s.c) != kGlStepViewChanged) return 0;
  const int32_t zoom = s.c->lastZoom;
  // Without workers a tile is loaded during the frame, which is allowed only up to the minimum
  // zoom unless the option opens every zoom.
  const bool requests = s.c->lock1 != nullptr || (s.c->option & kOptionAllZooms) != 0 || zoom <= MinZoom(s.c);
  int sent = 0;
  for (int16_t i = 0; requests && i < tiles.count && i < kGlRasterTiles; ++i) {
    TmqGlRasterTile& t = tiles.items[i];
    if ((t.flags & kGlTileInUse) == 0 || t.State(kFirst) == kGlTileReady) continue;
    needed = true;
    const TmqGlFrameHooks& h = s.scene->frame;
    int (*request)(TmqEngine*, TmqGlRasterTile*, int32_t) = s.c->lock1 != nullptr ? h.requestTile : h.loadTileNow;
    const int rc = request != nullptr ? request(engine, &t, kTypeFirst) : 0;
    if (rc == kGlTilePending) {
      s.c->flags |= kFrameDataMissing;
      if (!tmq_tile_DrawCancelled(s.r) && tmq_gl_FrameTimeElapsed(s.c, 0) != 0) break;
    } else if (rc == kGlTileOffline) {
      s.c->flags |= kFrameDataMissing;
    } else if (rc == kGlTileQueueFull) {
      // A full queue counts as served and ends the requests; the tiles left over are asked for
      // again while the step stays at view-changed.
      ++served;
      break;
    } else if (rc == 0) {
      ++sent;
      if (!tmq_tile_DrawCancelled(s.r)) {
        ++served;
        if (tmq_gl_FrameTimeElapsed(s.c, 0) != 0) break;
      }
    } else {
      return rc;
    }
  }
  // One accepted request clears the missing-data mark, even if other tiles in this pass were
  // pending or offline.
  if ((s.c->flags & kFrameDataMissing) != 0 && sent > 0) s.c->flags &= ~kFrameDataMissing;
  placeholders();
  // The error needs both a missing tile and nothing served, neither by a request nor by the
  // placeholder pass.
  return needed && served == 0 ? TMQ_GL_TILES_UNSERVED : 0;
}

bool tmq_gl_RasterTilesWhole(const TmqEngine* engine) {
  const TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  if (scene == nullptr || scene->tiles.unplaced != 0) return false;
  int inView = 0;
  for (int16_t i = 0; i < scene->tiles.count && i < kGlRasterTiles; ++i) {
    const TmqGlRasterTile& t = scene->tiles.items[i];
    if ((t.flags & kGlTileInUse) == 0) continue;
    if (t.State(kFirst) != kGlTileReady || t.textures[kFirst].handle == 0) return false;
    ++inView;
  }
  // An empty list is not whole: at least one tile must be in use.
  return inView > 0;
}

int32_t tmq_gl_DrawReadyTiles(TmqEngine* engine) {
  Step s;
  if (!Make(engine, &s)) return TMQ_GL_MISSING;
  // A view without tiles, or with tiles the list had no room for, is not
  // complete: its step stays, and the next frame asks again.
  TmqGlRasterTiles& tiles = s.scene->tiles;
  bool allReady = tiles.unplaced == 0;
  int inView = 0;
  for (int16_t i = 0; i < tiles.count && i < kGlRasterTiles; ++i) {
    const TmqGlRasterTile& t = tiles.items[i];
    if ((t.flags & kGlTileInUse) == 0) continue;
    ++inView;
    // One tile that is not ready holds back the step but not the drawing of the others.
    if (t.State(kFirst) != kGlTileReady) {
      allReady = false;
      continue;
    }
    if (t.textures[kFirst].handle == 0) continue;
    int32_t sx = 0, sy = 0;
    if (s.scene->frame.tileToScreen != nullptr) s.scene->frame.tileToScreen(engine, t.column, t.row, &sx, &sy);
    const float kx = s.c->glScaleX, ky = s.c->glScaleY, size = static_cast<float>(s.c->tileSize);
    const TmqGlQuadRect rect{sx * kx, sy * ky, (sx + size) * kx, (sy + size) * ky};
    const int rc = tmq_gl_DrawTileQuad(engine, &rect, 0, 0, s.c->tileSize, s.c->tileSize, t.textures[kFirst].word,
                                       t.textures[kFirst].handle, true);
    if (rc != 0) return rc;
  }
  if (allReady && inView > 0 && tmq_gl_FrameStep(s.c) == kGlStepViewChanged) {
    if (s.c->lock1 != nullptr) {
      const TmqGlFrameHooks& h = s.scene->frame;
      TmqTileView* view = s.r->windows[s.r->mainWindow < 0 ? 0 : s.r->mainWindow % kMapWindowCount].view;
      // With workers the step moves on only after the cell request is accepted; otherwise it
      // stays, and the next call tries again.
      if (h.requestTiles == nullptr || h.requestTiles(engine, view, kTypeCells) != 0) return 0;
    }
    // Leaving the view-changed step also stops the texture requests of the update pass.
    tmq_gl_SetFrameStep(s.c, (s.c->option & kOptionStepThree) != 0 ? kGlStepLayersDone : kGlStepCollectLabels);
  }
  return 0;
}
