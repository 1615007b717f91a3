// The road-ahead view and the junction picture at the end of a frame while a route
// is followed: the third window shows either the next junction's picture (decoded
// once, then blitted into the linked window each frame) or the road-ahead view the
// renderer draws, brought into the linked window by one of two view updaters. A host
// view block can give the drawing its own view values for its duration; the values
// in force before are given back afterwards, also when the drawing fails.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/script.h"
#include "tile/blit/icon_blit.h"
#include "tile/module/map_module.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/render/render.h"

namespace {

constexpr uint32_t kJunctionStateMask = 3u;  // redraw bits 0-1
constexpr uint32_t kLastViewBit = 1u << 12;
constexpr int kGuideViewHookSlot = 77;
constexpr uint32_t kDisplayRoadAheadSimple = 1u << 22;  // display word 3

bool Empty(const int32_t* r) { return r[2] < r[0] || r[3] < r[1]; }
int RouteMode(const TmqHcMapState* s) { return s->neighbours.routeMode ? s->neighbours.routeMode() : 0; }
void LockRoute(const TmqHcMapState* s, int lock) {
  if (s->neighbours.lockRoute) s->neighbours.lockRoute(lock);
}
uint32_t JunctionState(const TmqHcMapState* s) { return s->redraw & kJunctionStateMask; }

struct SavedView {
  int32_t viewValueA;
  int16_t pitch, fieldOfView;
};
SavedView Save(const TmqHcMapState* s) { return {s->view.viewValueA, s->view.pitch, s->view.fieldOfView}; }
void Restore(TmqHcMapState* s, const SavedView& v) {
  s->view.viewValueA = v.viewValueA;
  s->view.pitch = v.pitch;
  s->view.fieldOfView = v.fieldOfView;
}

bool Clip(const int32_t* a, const int32_t* b, int32_t* out) {
  out[0] = std::max(a[0], b[0]);
  out[1] = std::max(a[1], b[1]);
  out[2] = std::min(a[2], b[2]);
  out[3] = std::min(a[3], b[3]);
  return !Empty(out);
}

void ScreenRect(const TmqHcMapState* s, int32_t* r) {
  r[0] = s->core->screenRect.left;
  r[1] = s->core->screenRect.top;
  r[2] = s->core->screenRect.right;
  r[3] = s->core->screenRect.bottom;
}

void ResetClip(TmqTileRenderer* r, int window) {
  if (tmq_tile_CheckWindow(r, window) != 0) return;
  tmq_tile_SetWindowClip(r, window, 0, 0, r->windows[window].width - 1, r->windows[window].height - 1);
}

// The host block of the values in force, so that they can be applied back.
void CurrentBlock(const TmqHcMapState* s, int32_t* b) {
  const TmqTileDisplayFlags& f = s->renderer->display;
  std::memset(b, 0, sizeof(int32_t) * 8);
  uint32_t flags = kHostViewGuideParams;
  flags |= ((s->mode1 >> kMode1ViewKindShift) & 3u) << 13;
  flags |= ((f.optionWord & kDisplayRoadAheadSimple) ? 1u : 0u) << 12;
  flags |= ((f.mapFlags >> 2) & 3u) << 15;
  b[kHostViewFlags] = static_cast<int32_t>(flags);
  b[kHostViewStyle] = static_cast<int32_t>(f.word6);
  b[kHostViewValues] = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(f.tail[1])) << 16) |
                                            static_cast<uint16_t>(f.tail[0]));
  b[kHostViewAPitch] = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(s->view.pitch)) << 16) |
                                            static_cast<uint16_t>(s->view.viewValueA));
  b[kHostViewFov] = s->view.fieldOfView;
}

// A scripted run's journal learns when the junction picture comes on the
// screen (with the area it fills) and when it goes.
void JournalPicture(TmqHcMapState* s, bool shown) {
  if (shown == (s->junctionShown != 0)) return;
  s->junctionShown = shown ? 1 : 0;
  if (!plat::journal_active()) return;
  const int32_t* d = s->view.drawRect;
  std::string fields = std::string("\"shown\":") + (shown ? "true" : "false");
  if (shown)
    fields += ",\"x\":" + std::to_string(d[0]) + ",\"y\":" + std::to_string(d[1]) + ",\"width\":" +
              std::to_string(d[2] - d[0] + 1) + ",\"height\":" + std::to_string(d[3] - d[1] + 1);
  plat::journal_event("junction_view", fields);
}

// The third window's picture over the area of the GL surface, for a GL frame
// that shows on the surface itself. One read back into the window's pixels
// needs none: the software steps draw the view into those pixels (false).
bool ThirdWindowThroughGl(TmqHcMapState* s, const int32_t* area) {
  TmqTileRenderer* r = s->renderer;
  const int third = r->thirdWindow;
  if (r->glScene.windowHoldsGlPicture != 0 || tmq_tile_CheckWindow(r, third) != 0) return false;
  const TmqMapWindow& w = r->windows[third];
  if (w.pixelBuffer == nullptr || r->glHooks.engine == nullptr) return false;
  return tmq_gl_DrawImage(r->glHooks.engine, area[0], area[1], area[2] - area[0] + 1, area[3] - area[1] + 1, area[0],
                          area[1], w.width, w.height, kImageRgb565, 0, w.pixelBuffer) == 0;
}

// A scripted run hears how the road-ahead view of a GL frame reaches the
// screen whenever that changes: through GL onto the surface, or in the
// pixels the GL picture was read back into.
void JournalGlThirdView(TmqHcMapState* s, bool throughGl) {
  const uint8_t now = throughGl ? 2 : 1;
  if (s->thirdThroughGl == now) return;
  s->thirdThroughGl = now;
  if (plat::journal_active())
    plat::journal_event("road_ahead_gl", std::string("\"through\":\"") + (throughGl ? "gl" : "pixels") + "\"");
}

}  // namespace

void tmq_hc_map_ApplyGuideViewParams(TmqHcMapState* s, const int32_t* b) {
  if (!s || !s->renderer || !b) return;
  TmqTileRenderer* r = s->renderer;
  TmqTileDisplayFlags& f = r->display;
  const uint32_t flags = static_cast<uint32_t>(b[kHostViewFlags]);
  s->view.viewValueA = static_cast<int16_t>(b[kHostViewAPitch] & 0xFFFF);
  s->view.pitch = static_cast<int16_t>(static_cast<uint32_t>(b[kHostViewAPitch]) >> 16);
  s->view.fieldOfView = static_cast<int16_t>(b[kHostViewFov]);
  const uint32_t kind = (flags >> 13) & 3u;
  r->viewValueA = static_cast<int16_t>(s->view.viewValueA);
  r->pitch = s->view.pitch;
  if (s->view.fieldOfView > 0) r->fieldOfView = s->view.fieldOfView;
  r->threeD = kind == 2 || kind == 3 ? 1 : 0;
  f.word6 = static_cast<uint32_t>(b[kHostViewStyle]);
  f.optionWord = (f.optionWord & ~kDisplayRoadAheadSimple) | (((flags >> 12) & 1u) ? kDisplayRoadAheadSimple : 0u);
  f.mapFlags = (f.mapFlags & ~(3u << 2)) | (((flags >> 15) & 3u) << 2);
  f.tail[0] = static_cast<int16_t>(b[kHostViewValues] & 0xFFFF);
  f.tail[1] = static_cast<int16_t>(static_cast<uint32_t>(b[kHostViewValues]) >> 16);
}

int tmq_hc_map_DrawGuideView(TmqHcMapState* s, int32_t x, int32_t y, int32_t rotation) {
  if (!s || !s->renderer) return 0;
  if (!(s->mode2 & kMode2RouteView) || Empty(s->view.drawRect)) {
    JournalPicture(s, false);
    return 0;
  }
  const SavedView saved = Save(s);
  s->view.viewValueA = 0;
  s->view.pitch = 0;
  s->view.fieldOfView = 0;
  const int mode = RouteMode(s);
  bool pictureFirst = false;
  if (mode == 1 || mode == 2) {
    pictureFirst = false;
  } else if (mode == 3 || mode == 4 || (mode > 4 && (s->flags & kFlagGuideView))) {
    pictureFirst = true;
  } else {
    JournalPicture(s, false);
    Restore(s, saved);
    return 0;
  }
  bool shown = false;
  if (pictureFirst) {
    const bool pictures = s->junctionPictureWidth > 0 && s->junctionPictureHeight > 0;
    const bool roadAhead = s->neighbours.roadAheadView && s->neighbours.roadAheadView() == 1;
    shown = pictures && tmq_hc_map_DrawJunctionPicture(s) == 1;
    if (shown || !roadAhead) {
      JournalPicture(s, shown);
      Restore(s, saved);
      return 0;
    }
  }
  JournalPicture(s, shown);
  // A host block with road-ahead parameters is in force for the drawing only.
  const uint32_t hostFlags = static_cast<uint32_t>(s->hostView[kHostViewFlags]);
  const bool hostBlock = (hostFlags & kHostViewGuideParams) != 0;
  const bool ownThird = (hostFlags & kHostViewOwnThird) != 0;
  int32_t savedBlock[8];
  if (hostBlock) {
    CurrentBlock(s, savedBlock);
    savedBlock[kHostViewAPitch] = static_cast<int32_t>(
        (static_cast<uint32_t>(static_cast<uint16_t>(saved.pitch)) << 16) | static_cast<uint16_t>(saved.viewValueA));
    savedBlock[kHostViewFov] = saved.fieldOfView;
    tmq_hc_map_ApplyGuideViewParams(s, s->hostView);
  }
  auto restore = [&]() {
    if (hostBlock)
      tmq_hc_map_ApplyGuideViewParams(s, savedBlock);
    else
      Restore(s, saved);
  };
  LockRoute(s, 1);
  TmqTileRenderer* r = s->renderer;
  const int updated = s->viewUpdater ? s->viewUpdater(s, x, y, rotation, static_cast<int>(r->renderMode & 3u))
                                     : kMapNotReady;
  if (updated != 0) {
    restore();
    LockRoute(s, 0);
    return 0;
  }
  // Where the vehicle lies in the third window: its point, the direction to the next
  // guidance object (low half of the flag word) and whether it lies inside the
  // drawing rectangle (byte 3); byte 2 is cleared.
  s->hostView[kHostViewFlags] = static_cast<int32_t>(hostFlags & 0x0000FFFFu);
  int32_t sx = 0, sy = 0;
  if (tmq_hc_map_ConvertPoint(s->position.x, s->position.y, &sx, &sy, r->thirdWindow) == 0) {
    int32_t direction = 0;
    if (s->neighbours.nextObjectDirection) s->neighbours.nextObjectDirection(&direction);
    int32_t d = s->position.heading + 90;
    if (d >= 360) d -= 360;
    d -= direction;
    if (d < 0) d += 360;
    d = ((d % 360) + 360) % 360;  // also for headings or directions outside 0..359
    const int32_t* rect = s->view.drawRect;
    const bool inside = sx >= rect[0] && sx <= rect[2] && sy >= rect[1] && sy <= rect[3];
    s->hostView[kHostViewPoint] =
        static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(sy)) << 16) | static_cast<uint16_t>(sx));
    s->hostView[kHostViewMinus] = -1;
    s->hostView[kHostViewFlags] = static_cast<int32_t>(static_cast<uint32_t>(d) | ((inside ? 1u : 0u) << 24));
  }
  if (s->redraw & kRedrawFull) {
    TmqProc hook = tmq_hc_map_HostSlot(s, kGuideViewHookSlot);
    if (ownThird && hook)
      reinterpret_cast<int (*)(TmqHcMapViewBlock*, int)>(hook)(&s->view, r->thirdWindow);
    else
      tmq_hc_map_CallViewHook(s, s->view.drawRect, hook);
  }
  restore();
  LockRoute(s, 0);
  return 1;
}

int tmq_hc_map_UpdateViewSingle(TmqHcMapState* s, int32_t, int32_t, int32_t, int gl) {
  if (!s || !s->renderer) return kMapNotReady;
  TmqTileRenderer* r = s->renderer;
  const int third = r->thirdWindow;
  if (tmq_tile_CheckWindow(r, third) != 0) return tmq_tile_CheckWindow(r, third);
  const int32_t* d = s->view.drawRect;
  tmq_tile_SetWindowClip(r, third, d[0], d[1], d[2], d[3]);
  const int result = tmq_tile_UpdateAutoView(r, 0, (s->redraw & kRedrawThirdView) ? 1 : 0);
  s->redraw |= kRedrawThirdView;
  const bool ownThird = (static_cast<uint32_t>(s->hostView[kHostViewFlags]) & kHostViewOwnThird) != 0;
  if (gl != 0 && !ownThird) JournalGlThirdView(s, ThirdWindowThroughGl(s, d));
  ResetClip(r, third);
  return result;
}

int tmq_hc_map_UpdateViewLinked(TmqHcMapState* s, int32_t, int32_t, int32_t, int gl) {
  if (!s || !s->renderer) return kMapNotReady;
  TmqTileRenderer* r = s->renderer;
  const int third = r->thirdWindow;
  if (tmq_tile_CheckWindow(r, third) != 0) return tmq_tile_CheckWindow(r, third);
  ResetClip(r, third);
  int result = 0;
  if ((s->redraw & kRedrawThirdView) || (s->lastParams & kLastViewBit) || s->thirdDrawCount != 0) {
    result = tmq_tile_UpdateAutoView(r, 0, 1);
    s->redraw &= ~kRedrawThirdView;
    s->lastParams &= ~kLastViewBit;
  }
  ResetClip(r, third);
  const bool ownThird = (static_cast<uint32_t>(s->hostView[kHostViewFlags]) & kHostViewOwnThird) != 0;
  // A GL frame on the surface gets the third window's picture through GL; one
  // read back into the linked window's pixels takes the view over it as a
  // software frame does.
  if ((s->redraw & kRedrawFull) && result == 0 && !ownThird) {
    int32_t screen[4], clip[4];
    ScreenRect(s, screen);
    if (Clip(s->view.drawRect, screen, clip)) {
      const int linked = r->linkedWindow;
      tmq_tile_SetWindowClip(r, linked, clip[0], clip[1], clip[2], clip[3]);
      const bool throughGl = gl != 0 && ThirdWindowThroughGl(s, clip);
      if (gl != 0) JournalGlThirdView(s, throughGl);
      if (!throughGl) tmq_tile_ComposeWindow(r, clip[0], clip[1], clip[2], clip[3], third, linked);
      ResetClip(r, linked);
    }
  }
  return result;
}

void tmq_hc_map_ReleaseJunctionPicture(TmqHcMapState* s) {
  if (!s) return;
  std::free(s->junctionPixels);
  s->junctionPixels = nullptr;
  s->junctionPixelsWidth = s->junctionPixelsHeight = 0;
}

namespace {

// Blits the kept picture into the linked window over the drawing rectangle and lets
// the host's guidance-view hook draw over it.
void ShowJunctionPicture(TmqHcMapState* s) {
  TmqTileRenderer* r = s->renderer;
  const int32_t* d = s->view.drawRect;
  tmq_tile_DrawIcon(r, d[0], d[1], s->junctionPixelsWidth, s->junctionPixelsHeight, 0, 0, s->junctionPixelsWidth,
                    s->junctionPixelsHeight, kImageRgb565, 0, reinterpret_cast<const uint8_t*>(s->junctionPixels),
                    r->linkedWindow);
  tmq_hc_map_CallViewHook(s, d, tmq_hc_map_HostSlot(s, kGuideViewHookSlot));
}

}  // namespace

int tmq_hc_map_DrawJunctionPicture(TmqHcMapState* s) {
  if (!s || !s->renderer) return 0;
  const uint32_t state = JunctionState(s);
  if (state == 0) {
    tmq_hc_map_ReleaseJunctionPicture(s);
    return 0;
  }
  if (state == 3) return 0;
  if (state == 1) {
    if (!(s->redraw & kRedrawFull)) return 1;
    if (!s->junctionPixels) return 0;
    LockRoute(s, 1);
    ShowJunctionPicture(s);
    LockRoute(s, 0);
    return 1;
  }
  // State 2: decode again.
  tmq_hc_map_ReleaseJunctionPicture(s);
  const int32_t* d = s->view.drawRect;
  const int32_t w = d[2] - d[0] + 1, h = d[3] - d[1] + 1;
  const int32_t pw = s->junctionPictureWidth, ph = s->junctionPictureHeight;
  if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0 || !s->neighbours.junctionPicture) return 0;
  LockRoute(s, 1);
  int result = 0;
  auto* picture = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(w) * h, sizeof(uint16_t)));
  auto* decoded = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(pw) * ph, sizeof(uint16_t)));
  if (picture && decoded) {
    const int day = (s->redraw & kRedrawDay) ? 1 : 0;
    if (s->neighbours.junctionPicture(day, decoded, pw, ph) == 0) {
      // The picture at the drawing rectangle's size (nearest pixel).
      for (int32_t row = 0; row < h; ++row)
        for (int32_t col = 0; col < w; ++col)
          picture[static_cast<size_t>(row) * w + col] =
              decoded[static_cast<size_t>(row * ph / h) * pw + static_cast<size_t>(col * pw / w)];
      s->junctionPixels = picture;
      s->junctionPixelsWidth = w;
      s->junctionPixelsHeight = h;
      picture = nullptr;
      if (s->redraw & kRedrawFull) ShowJunctionPicture(s);
      s->redraw = (s->redraw & ~kJunctionStateMask) | 1u;
      result = 1;
    } else if (s->neighbours.junctionPictureFailed) {
      s->neighbours.junctionPictureFailed(0, day);
    }
  }
  LockRoute(s, 0);
  std::free(decoded);
  std::free(picture);
  return result;
}

void tmq_hc_map_ReleaseSnapshot(TmqHcMapState* s, int type) {
  if (!s) return;
  if (type == 3) {
    tmq_hc_map_ReleaseJunctionPicture(s);
    if (JunctionState(s) == 1) s->redraw = (s->redraw & ~kJunctionStateMask) | 2u;
    return;
  }
  s->redraw = (s->redraw & ~kJunctionStateMask) | (static_cast<uint32_t>(type) & kJunctionStateMask);
  if (type == 1) {
    if (!s->junctionPixels) s->redraw = (s->redraw & ~kJunctionStateMask) | 2u;
  } else if (type == 0 || (type == 2 && !(s->mode2 & kMode2RouteView))) {
    tmq_hc_map_ReleaseJunctionPicture(s);
  }
}
