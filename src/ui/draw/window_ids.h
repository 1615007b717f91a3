// The call scopes of the drawing facade: a symbolic window id resolved and the
// core lock held for the whole call, the drawing lock, and the guard around
// drawing on the map module's windows.
#pragma once

#include <cstdint>

#include "core/core_block.h"

// Bit 20 of the renderer's display-flag word: UI drawing inside the map's area.
inline constexpr uint32_t kGfxMapUiBit = 1u << 20;

// Resolves the id; a symbolic id that names a window takes the core lock until
// the scope ends. window is -1 when the id names no window.
class TmqGfxWindowCall {
 public:
  explicit TmqGfxWindowCall(int id);
  ~TmqGfxWindowCall();
  TmqGfxWindowCall(const TmqGfxWindowCall&) = delete;
  TmqGfxWindowCall& operator=(const TmqGfxWindowCall&) = delete;
  bool Bad() const { return window == -1; }
  int window;

 private:
  TmqCore* core_ = nullptr;
  bool locked_ = false;
};

// The core lock, when taken is true, until the scope ends.
class TmqGfxCoreLock {
 public:
  explicit TmqGfxCoreLock(bool taken);
  ~TmqGfxCoreLock();
  TmqGfxCoreLock(const TmqGfxCoreLock&) = delete;
  TmqGfxCoreLock& operator=(const TmqGfxCoreLock&) = delete;

 private:
  TmqCore* core_;
};

// The core's drawing lock, when it has one.
class TmqGfxDrawLock {
 public:
  explicit TmqGfxDrawLock(TmqCore* core);
  ~TmqGfxDrawLock();
  TmqGfxDrawLock(const TmqGfxDrawLock&) = delete;
  TmqGfxDrawLock& operator=(const TmqGfxDrawLock&) = delete;

 private:
  TmqCore* core_;
};

// On a map-module window: the facade's clip becomes the window's, the display
// bit and the draw mode tell the renderer whether the clip lies inside the
// map; both are put back when the scope ends. Other windows are left alone.
class TmqGfxMapGuard {
 public:
  explicit TmqGfxMapGuard(int window);
  ~TmqGfxMapGuard();
  TmqGfxMapGuard(const TmqGfxMapGuard&) = delete;
  TmqGfxMapGuard& operator=(const TmqGfxMapGuard&) = delete;
  // True when the UI clip lies wholly outside the window: there is nothing to draw.
  bool Misses() const { return misses_; }

 private:
  int window_;
  int drawMode_ = 0;
  bool active_ = false;
  bool misses_ = false;
};
