// Symbolic window ids, the renderer the facade draws with, the choice between
// the GL and the software path, and the map-module windows.
#include "ui/draw/window_ids.h"

#include "tile/module.h"
#include "tile/tile.h"
#include "ui/draw/gfx.h"

// Window ids reach drawing code either as real handles or as symbolic negative values, and the
// functions here turn the latter into handles using the renderer held by the map state and the
// core block. The renderer is looked up anew on each use, so a null result is an ordinary case
// that every user of it handles. Scope objects build on these lookups: they take a lock or change
// a map window's clip, flag and draw mode in the constructor, and the destructor undoes just what
// was recorded as done.
TmqTileRenderer* tmq_ui_Renderer() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? s->renderer : nullptr;
}

int tmq_ui_ResolveWindowId(int id) {
  if (id >= 0) return id;
  // The default bitmap is answered before the renderer is asked for, so it resolves to 0 even when
  // no map state exists.
  if (id == kTmqWindowDefaultBitmap) return 0;
  const TmqTileRenderer* r = tmq_ui_Renderer();
  if (!r) return id;
  switch (id) {
    case kTmqWindowMain:
      return r->mainWindow;
    case kTmqWindowSecondUi:
      return r->thirdWindow;
    case kTmqWindowMap:
      return r->linkedWindow;
    case kTmqWindow32Bit: {
      const TmqCore* core = tmq_hc_GetCore();
      // An extra window that is not set (0 or less) leaves the symbolic id unchanged, so the
      // caller never mistakes it for window 0, the back buffer.
      return core && core->extraRenderWindow > 0 ? core->extraRenderWindow : id;
    }
    default:
      return id;
  }
}

uint8_t* tmq_ui_GetWindowBitmap(int window) {
  if (window == 0) {
    TmqCore* core = tmq_hc_GetCore();
    return core ? static_cast<uint8_t*>(core->backBuffer) : nullptr;
  }
  const TmqTileRenderer* r = tmq_ui_Renderer();
  TmqMapWindowInfo info{};
  // tmq_tile_GetWindowInfo returns 0 on success; info is filled in only for a window the renderer
  // knows.
  if (!r || tmq_tile_GetWindowInfo(r, window, &info) != 0) return nullptr;
  return info.pixels;
}

bool tmq_ui_IsGlWindow(int window) {
  const TmqCore* core = tmq_hc_GetCore();
  const TmqTileRenderer* r = tmq_ui_Renderer();
  if (!core || !r || !(core->flags & TMQ_CORE_CREATION_ENDED)) return false;
  if (tmq_tile_GetWindowRenderKind(r, window) == 0) return false;
  // A GL window with pixels of its own takes the GL picture read back into
  // them: the pages draw over it and present it in software.
  TmqMapWindowInfo info{};
  return tmq_tile_GetWindowInfo(r, window, &info) != 0 || info.pixels == nullptr;
}

bool tmq_ui_IsMapModuleWindow(int window) {
  const TmqTileRenderer* r = tmq_ui_Renderer();
  // Window 0 is the back buffer. Rejecting it first also keeps it from matching a renderer or core
  // field that still holds 0.
  if (!r || window <= 0) return false;
  const TmqCore* core = tmq_hc_GetCore();
  return window == r->mainWindow || window == r->linkedWindow || window == r->thirdWindow ||
         (core && window == core->extraRenderWindow);
}

TmqGfxWindowCall::TmqGfxWindowCall(int id) : window(id) {
  // A real handle passes through without the lock; locked_ then stays false and the destructor
  // does nothing.
  if (id >= 0) return;
  window = tmq_ui_ResolveWindowId(id);
  if (window == -1) return;
  core_ = tmq_hc_GetCore();
  tmq_hc_Lock(core_);
  locked_ = true;
}

TmqGfxWindowCall::~TmqGfxWindowCall() {
  if (locked_) tmq_hc_Unlock(core_);
}

TmqGfxCoreLock::TmqGfxCoreLock(bool taken) : core_(taken ? tmq_hc_GetCore() : nullptr) {
  if (core_) tmq_hc_Lock(core_);
}

TmqGfxCoreLock::~TmqGfxCoreLock() {
  if (core_) tmq_hc_Unlock(core_);
}

TmqGfxDrawLock::TmqGfxDrawLock(TmqCore* core) : core_(core) {
  // The destructor repeats this test instead of keeping a flag, so drawLock must not change while
  // the scope is open.
  if (core_ && core_->drawLock && core_->portApi.enterLock) core_->portApi.enterLock(core_->drawLock);
}

TmqGfxDrawLock::~TmqGfxDrawLock() {
  if (core_ && core_->drawLock && core_->portApi.leaveLock) core_->portApi.leaveLock(core_->drawLock);
}

TmqGfxMapGuard::TmqGfxMapGuard(int window) : window_(window) {
  TmqTileRenderer* r = tmq_ui_Renderer();
  TmqHcMapState* s = tmq_hc_map_GetState();
  TmqCore* core = tmq_hc_GetCore();
  if (!r || !core || !tmq_ui_IsMapModuleWindow(window)) return;
  // Set before the miss test below, so the destructor restores the draw mode on that path too.
  active_ = true;
  drawMode_ = tmq_tile_GetWindowDrawMode(r, window);
  const int32_t clip[4] = {core->clipRect.left, core->clipRect.top, core->clipRect.right, core->clipRect.bottom};
  // A clip that does not meet the window cannot become its clip: the window's
  // last clip would stay, so nothing is drawn instead.
  TmqMapWindowInfo own{};
  // Clip edges are inclusive: in a window 800 wide, a clip starting at 799 still covers one
  // column, while one starting at 800 misses.
  if (tmq_tile_GetWindowInfo(r, window, &own) != 0 || clip[2] < clip[0] || clip[3] < clip[1] || clip[2] < 0 ||
      clip[3] < 0 || clip[0] >= own.width || clip[1] >= own.height) {
    misses_ = true;
    return;
  }
  tmq_hc_map_SetWindowClip(nullptr, window, clip);
  // The extra window gets the clip only; the map flag and the draw mode concern the windows that
  // share the map's area.
  if (window == core->extraRenderWindow || !s) return;
  // The map's screen rectangle: the map window's area.
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(r, r->linkedWindow, &info) != 0) return;
  const int32_t map[4] = {0, 0, info.width - 1, info.height - 1};
  if (!(map[0] < map[2] && map[1] < map[3])) return;
  // An 800 x 480 map gives 0, 0, 799, 479. A clip ending at 799, 479 is inside and selects mode 3;
  // one ending at 800 is not and selects mode 1.
  const bool inside = clip[0] >= map[0] && clip[1] >= map[1] && clip[2] <= map[2] && clip[3] <= map[3];
  TmqTileDisplayFlags* flags = tmq_tile_GetDisplayFlags(r);
  if (flags) {
    if (inside)
      flags->mapFlags |= kGfxMapUiBit;
    else
      flags->mapFlags &= ~kGfxMapUiBit;
  }
  tmq_tile_SetWindowDrawMode(r, inside ? 3 : 1, window);
}

TmqGfxMapGuard::~TmqGfxMapGuard() {
  if (!active_) return;
  TmqTileRenderer* r = tmq_ui_Renderer();
  // The renderer may have gone during the scope; then there is nothing left to restore.
  if (!r) return;
  if (TmqTileDisplayFlags* flags = tmq_tile_GetDisplayFlags(r)) flags->mapFlags &= ~kGfxMapUiBit;
  tmq_tile_SetWindowDrawMode(r, drawMode_, window_);
}
