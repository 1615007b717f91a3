// The per-fix map update: the update guard, route following, rotation, the view
// parameters and their change detection, the frame renderers, the frame backup
// that restores an unchanged view without drawing, the layer drawing's seam and the
// mapping of renderer and data errors.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/module_hooks.h"
#include "core/task_api.h"
#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/ogl/road_models/vehicle_placement.h"
#include "tile/ogl/scene/gl_road_model_route.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/route/route.h"
#include "tile/render/render.h"
#include "tile/style/style.h"

namespace {

using ViewHook = int (*)(TmqHcMapViewBlock* view, int window);
using ViewParamHook = int (*)(uint32_t* pair, TmqHcMapViewBlock* view, void* displayParams, int32_t* hostView,
                              int catalogMode);
using NotifyHook = int (*)(int code, intptr_t a, intptr_t b, intptr_t c);
using EndLayersHook = int (*)(int window);

constexpr uint32_t kDisplayNoBackupSave = 1u << 20;  // display word 3
constexpr int kDrawingKindShift = 8;                 // display word 0 bits 8-11
constexpr int kLandColour = 1;
constexpr uint32_t kVehicleOnLink = (1u << 24) | (1u << 30);  // match class 1, good match

bool CoreReady(const TmqHcMapState* s) {
  return s && s->core && (s->core->flags & TMQ_CORE_CREATION_ENDED) && s->renderer && s->renderer->ready;
}

uint32_t Mode1(const TmqHcMapState* s, int shift, uint32_t mask) { return (s->mode1 >> shift) & mask; }

bool AreaEmpty(const int32_t* r) { return r[2] <= r[0] || r[3] <= r[1]; }

void EndGuard(TmqHcMapState* s) {
  s->control &= ~kCtlGuard;
  if (s->updateEvent && s->core && s->core->portApi.setEvent) s->core->portApi.setEvent(s->updateEvent);
}

int RouteMode(const TmqHcMapState* s) { return s->neighbours.routeMode ? s->neighbours.routeMode() : 0; }

int Level(const TmqHcMapState* s) {
  const uint32_t kind = Mode1(s, kMode1ViewKindShift, 3);
  return static_cast<int>((s->mode2 >> (kind >= 2 ? kMode2Level3dShift : kMode2Level2dShift)) & 31u);
}

uint32_t PackedWord(const TmqHcMapState* s, int day) {
  uint32_t w = s->mode1 & 0x3Fu;
  if (day) w |= kPackedDay;
  w |= (static_cast<uint32_t>(RouteMode(s)) & 0x3Fu) << 9;
  if (s->mode2 & kMode2RouteView) w |= kPackedRouteView;
  w |= (static_cast<uint32_t>(Level(s)) & 31u) << kPackedLevelShift;
  if (s->overviewWord & kOverviewOn) w |= kPackedOverview;
  w |= s->pair[1] & kPackedGlOverlay;
  return w;
}

void ScreenRect(const TmqHcMapState* s, int32_t* out) {
  const TmqRect16& r = s->core->screenRect;
  out[0] = r.left;
  out[1] = r.top;
  out[2] = r.right;
  out[3] = r.bottom;
}

bool Intersect(const int32_t* a, const int32_t* b, int32_t* out) {
  out[0] = std::max(a[0], b[0]);
  out[1] = std::max(a[1], b[1]);
  out[2] = std::min(a[2], b[2]);
  out[3] = std::min(a[3], b[3]);
  return out[0] <= out[2] && out[1] <= out[3];
}

void Notify(TmqHcMapState* s, int code, intptr_t a, intptr_t b, intptr_t c) {
  if (auto fn = reinterpret_cast<NotifyHook>(tmq_hc_map_HostSlot(s, kMapSlotNotify))) fn(code, a, b, c);
}

// The engine's object lock around the user-data layers, through the user-data seam.
struct ObjectLock {
  ObjectLock() {
    if (tmq_hc_map_UserData().lockObjects) tmq_hc_map_UserData().lockObjects(1);
  }
  ~ObjectLock() {
    if (tmq_hc_map_UserData().lockObjects) tmq_hc_map_UserData().lockObjects(0);
  }
};

void ResetClip(TmqHcMapState* s, int window) {
  TmqTileRenderer* r = s->renderer;
  if (tmq_tile_CheckWindow(r, window) != 0) return;
  tmq_tile_SetWindowClip(r, window, 0, 0, r->windows[window].width - 1, r->windows[window].height - 1);
}

}  // namespace

void tmq_hc_map_CallViewHook(TmqHcMapState* s, const int32_t* area, TmqProc hook) {
  if (!hook) return;
  int32_t screen[4], clip[4];
  ScreenRect(s, screen);
  if (!Intersect(area, screen, clip)) return;
  const int linked = s->renderer->linkedWindow;
  tmq_tile_SetWindowClip(s->renderer, linked, clip[0], clip[1], clip[2], clip[3]);
  reinterpret_cast<ViewHook>(hook)(&s->view, linked);
  ResetClip(s, linked);
}

namespace {

uint8_t* WindowPixels(TmqTileRenderer* r, int window, uint32_t* bytes, int32_t* stride) {
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(r, window, &info) != 0 || !info.pixels) return nullptr;
  *stride = info.stride;
  *bytes = static_cast<uint32_t>(std::abs(info.stride)) * info.height;
  return info.pixels;
}

}  // namespace

int tmq_hc_map_MapDataError(int code) {
  switch (static_cast<uint32_t>(code)) {
    case 0x80041000u: case static_cast<uint32_t>(-4): return kMapIndex;
    case 0x80041002u: return kMapDataBad;
    case 0x80041003u: case static_cast<uint32_t>(-201): return kMapNoData;
    case 0x80041005u: return kMapSkipped;
    case 0x80041006u: case static_cast<uint32_t>(-5): return kMapNoMemory;
    case 0x80041007u: case static_cast<uint32_t>(-3): return kMapBadArgument;
    case static_cast<uint32_t>(-202): return kMapDataMissing;
    default: return code;
  }
}

int tmq_hc_map_ViewParamsChanged(TmqHcMapState* s) {
  const int day = tmq_hc_map_ApplyDayNight(s, 1);
  const uint32_t packed = PackedWord(s, day);
  const uint32_t compare = 0x3Fu | kPackedDay | (0x3Fu << 9) | kPackedRouteView | (31u << kPackedLevelShift) |
                           kPackedOverview;
  const int32_t* a = s->view.viewArea;
  bool changed = (packed & compare) != (s->pair[1] & compare) || static_cast<int32_t>(s->pair[0]) != s->currentScale;
  if (a[0] == a[2] && a[1] == a[3]) changed = true;
  if (changed) s->lastParams |= kLastParamsChanged;
  return (s->lastParams & kLastParamsChanged) ? 1 : 0;
}

int tmq_hc_map_UpdateViewParams(TmqHcMapState* s) {
  tmq_hc_map_ViewParamsChanged(s);
  const TmqHcMapViewBlock before = s->view;
  const int day = (s->redraw & kRedrawDay) ? 1 : 0;
  s->pair[1] = PackedWord(s, day);
  s->pair[0] = static_cast<uint32_t>(s->currentScale);
  s->hostView[2] &= ~(1 << 4);
  // The host is handed the display parameters as slot 4 gives them, not the
  // renderer's own flags; what it changes there is applied as slot 5 would.
  TmqHcMapDisplayParams params{};
  auto hook = reinterpret_cast<ViewParamHook>(tmq_hc_map_HostSlot(s, kMapSlotViewParamHook));
  if (hook != nullptr && tmq_hc_map_GetDisplayParams(&params) == kMapOk) {
    const int mode = RouteMode(s);
    if (mode == 1 || mode == 2) {
      const int catalog = s->core && (s->core->flags & TMQ_CORE_CATALOG_MODE) ? 1 : 0;
      s->hostView[2] &= ~(3 << 10);
      if (catalog == 0) s->hostView[2] |= 1 << 5;
      hook(s->pair, &s->view, &params, s->hostView, catalog);
      // The drawing kind (display word 0 bits 8-11): 2 unless the host set host-view bit 5.
      const uint32_t kind = (s->hostView[2] & (1 << 5)) != 0 ? 0u : 2u;
      if (s->display != nullptr)
        s->display->labelFlags = (s->display->labelFlags & ~(0xFu << kDrawingKindShift)) | kind << kDrawingKindShift;
    } else {
      hook(s->pair, &s->view, &params, nullptr, 0);
    }
    tmq_hc_map_SetDisplayParams(&params);
  }
  if (s->view.viewValueA != before.viewValueA || s->view.pitch != before.pitch ||
      s->view.fieldOfView != before.fieldOfView) {
    const uint32_t kind = Mode1(s, kMode1ViewKindShift, 3);
    tmq_tile_SetViewSetup(s->renderer, kind >= 2 ? 1 : 0, s->view.pitch, s->view.fieldOfView, s->view.viewValueA);
  }
  // The traffic styles follow the scale; the traffic module's answer is not used.
  if (auto step = tmq_hc_Hooks()->eventsScaleStep) step(s->currentScale);
  if (std::memcmp(before.drawRect, s->view.drawRect, sizeof(before.drawRect)) != 0) {
    tmq_hc_map_ReleaseSnapshot(s, 3);  // the picture was made for the old rectangle
    s->lastParams |= kLastParamsChanged | kLastViewChanged;
    return 1;
  }
  if (std::memcmp(&before, &s->view, sizeof(before)) != 0) {
    s->lastParams |= kLastParamsChanged | kLastViewChanged;
    return 1;
  }
  return 0;
}

int tmq_hc_map_ViewChanged(TmqHcMapState* s) {
  const uint32_t rotation = static_cast<uint32_t>(tmq_hc_map_GetRotation(s));
  const uint32_t gesture = (s->redraw >> kRedrawGestureShift) & 3u;
  const bool sameLook = (s->lastParams & 0x1FFu) == rotation && ((s->lastParams >> 9) & 3u) == gesture;
  if (sameLook) {
    const uint32_t kind = Mode1(s, kMode1ViewKindShift, 3);
    const int32_t heading = static_cast<int32_t>((s->mode2 >> kMode2HeadingShift) & 0x1FFu);
    if (Mode1(s, kMode1BrowseShift, 3) != 0) {
      if (s->lastX != s->browseX || s->lastY != s->browseY) return 1;
      if ((kind == 1 || kind == 2) && heading != s->position.heading) return 1;
      return 0;
    }
    if (s->lastX == s->position.x && s->lastY == s->position.y && heading == s->position.heading) return 0;
  }
  s->lastParams |= kLastViewChanged;
  return 1;
}

void tmq_hc_map_PrepareFrameBackup(TmqHcMapState* s) {
  if (!(s->flags & kFlagBackupAllowed)) return;
  if (!s->backup) {
    uint32_t bytes = 0;
    int32_t stride = 0;
    if (WindowPixels(s->renderer, s->renderer->linkedWindow, &bytes, &stride)) {
      s->backupSize = bytes;
      TmqEngine* e = s->core ? s->core->engine : nullptr;
      const uint32_t heap = e ? e->dataHeapSize : 0;
      // The backup is taken only when it needs less than half of the data heap.
      if (heap == 0 || bytes < heap / 2) s->backup = static_cast<uint8_t*>(std::malloc(bytes));
      s->redraw &= ~kRedrawBackupValid;
    }
    tmq_hc_map_SetRedrawStage(s, 1);
  }
}

void tmq_hc_map_ReleaseFrameBackup(TmqHcMapState* s) {
  if (!s->backup) return;
  std::free(s->backup);
  s->backup = nullptr;
  s->backupSize = 0;
  s->redraw &= ~kRedrawBackupValid;
  tmq_hc_map_SetRedrawStage(s, 1);  // the next frame is drawn whole
}

namespace {

void PrepareFillWorkArea(TmqHcMapState* s) {
  if (tmq_tile_GetFillWorkArea(s->renderer) != nullptr) return;
  const uint32_t size = tmq_tile_GetFillWorkSize();
  void* area = std::calloc(1, size);
  if (!area) return;  // the renderer keeps its own
  s->control |= kCtlFillArea;
  tmq_tile_SetFillWorkArea(s->renderer, area, size);
}

}  // namespace

int tmq_hc_map_ClearToBackground(TmqHcMapState* s, int window, const int32_t*) {
  TmqTileRenderer* r = s->renderer;
  const bool day = (s->redraw & kRedrawDay) != 0;
  // The style's land colour (palette entry 1), or the default style's.
  uint32_t colour = day ? 0xFFE9EFF2u : 0xFF30221Du;
  if (r->style) {
    const uint32_t c = day ? r->style->dayColours[kLandColour] : r->style->nightColours[kLandColour];
    if (c >> 24) colour = c;
  }
  return tmq_tile_ClearWindow(r, colour, window);
}

namespace {

// Copies the frame backup into the window moved by (dx, dy); the uncovered part
// shows the style's background.
void BlitBackup(TmqHcMapState* s, int window, int32_t dx, int32_t dy) {
  TmqTileRenderer* r = s->renderer;
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(r, window, &info) != 0 || !info.pixels || info.stride <= 0) return;
  const uint32_t bytes = static_cast<uint32_t>(info.stride) * info.height;
  if (bytes != s->backupSize) return;  // the backup was taken of another window size
  if (dx != 0 || dy != 0) tmq_hc_map_ClearToBackground(s, window, nullptr);
  const int32_t w = info.width, h = info.height, bpp = info.bytesPerPixel;
  const int32_t x0 = std::max(0, dx), x1 = std::min(w, w + dx);
  if (x1 <= x0) return;
  for (int32_t y = std::max(0, dy); y < std::min(h, h + dy); ++y) {
    std::memcpy(info.pixels + static_cast<size_t>(y) * info.stride + static_cast<size_t>(x0) * bpp,
                s->backup + static_cast<size_t>(y - dy) * info.stride + static_cast<size_t>(x0 - dx) * bpp,
                static_cast<size_t>(x1 - x0) * bpp);
  }
}

}  // namespace

int tmq_hc_map_DrawLayers(TmqHcMapState* s, int, const int32_t rect[4]) {
  TmqTileRenderer* r = s->renderer;
  const int linked = r->linkedWindow;
  const int main = r->mainWindow;
  tmq_tile_SetWindowClip(r, linked, rect[0], rect[1], rect[2], rect[3]);
  if (main != linked) tmq_tile_ComposeWindow(r, rect[0], rect[1], rect[2], rect[3], main, linked);
  int32_t mapRect[4] = {0, 0, 0, 0};
  if (tmq_tile_GetWindowMapRect(r, main, mapRect) == 0) {
    if (s->display && (s->display->optionWord & kDisplayNoBackupSave)) {
      s->display->optionWord &= ~kDisplayNoBackupSave;
    } else {
      std::memcpy(s->lastFrameRect, mapRect, sizeof(mapRect));
      s->drawnScale = s->currentScale;
    }
  }
  std::memcpy(s->widenedRect, s->lastFrameRect, sizeof(s->widenedRect));
  if (Mode1(s, kMode1ViewKindShift, 3) < 2) {
    int32_t* w = s->widenedRect;
    const int32_t halfW = (s->lastFrameRect[2] - s->lastFrameRect[0] + 1) / 2;
    const int32_t halfH = (s->lastFrameRect[3] - s->lastFrameRect[1] + 1) / 2;
    if (w[0] > 0 && w[2] != INT32_MAX) {
      w[0] -= halfW;
      w[2] += halfW;
    }
    if (w[1] > 0 && w[3] != INT32_MAX) {
      w[1] -= halfH;
      w[3] += halfH;
    }
  }
  const intptr_t mainArg = main;
  Notify(s, 6, mainArg, mainArg << 16, static_cast<intptr_t>(s->mode1));
  int result = 0;
  if (!(s->control & kCtlGlScene)) {
    // A GL render mode with an active overlay draws the user's layers in its scene.
    const bool userLayers = !((r->renderMode & 3u) == 2 && (s->glOverlayWord & 0xFu) != 0);
    const TmqHcMapNeighbours& n = s->neighbours;
    if (userLayers) {
      ObjectLock lock;
      tmq_hc_map_DrawHistoryTracks(s, s->widenedRect, linked);
    }
    Notify(s, 7, mainArg, mainArg << 16, 0);
    tmq_hc_map_DrawRouteRoadAtCursor(s, linked);
    Notify(s, 8, mainArg, mainArg << 16, 0);
    // The stage notifications come whether or not a stage drew.
    if (userLayers) tmq_hc_map_DrawGuideMarkers(s, s->widenedRect, linked);
    Notify(s, 9, mainArg, mainArg << 16, 0);
    Notify(s, 10, mainArg, mainArg << 16, 0);
    const bool snapshot = (s->control & kCtlSnapshot) && ((s->redraw >> kRedrawGestureShift) & 3u) == 2 &&
                          s->backup && (s->redraw & kRedrawBackupValid);
    if (snapshot) {
      // While a drag moves the map the renderer skipped the window: the last frame
      // is shown at the drag offset.
      int32_t dy = s->dragOffsetY;
      if (Mode1(s, kMode1ViewKindShift, 3) >= 2) dy += s->view.viewArea[1];
      BlitBackup(s, linked, s->dragOffsetX, dy);
    } else {
      int32_t screen[4];
      ScreenRect(s, screen);
      tmq_tile_SetWindowClip(r, linked, screen[0], screen[1], screen[2], screen[3]);
      // The map's own layers: the drawing seam, by default the style's background
      // when nothing else draws the windows.
      if (s->frameDrawer)
        result = s->frameDrawer(s, linked, rect);
      else if (!r->drawWindow)
        result = tmq_hc_map_ClearToBackground(s, linked, rect);
      Notify(s, 11, mainArg, mainArg << 16, 0);
      Notify(s, 12, mainArg, mainArg << 16, 0);
      tmq_tile_SetWindowClip(r, linked, rect[0], rect[1], rect[2], rect[3]);
    }
    if (userLayers) {
      ObjectLock lock;
      tmq_hc_map_DrawFavouritePlaces(s, 0, 0, linked);
      if ((s->control & kCtlOftenUsedPlaces) && tmq_hc_map_UserData().drawOftenUsed)
        tmq_hc_map_UserData().drawOftenUsed(s->widenedRect, linked);
    }
    if (userLayers && n.drawRoadNotices && s->core) {
      const TmqRect16& r16 = s->core->screenRect;
      const int32_t screen[4] = {r16.left, r16.top, r16.right, r16.bottom};
      n.drawRoadNotices(linked, s->lastFrameRect, screen);
    }
    if (userLayers && n.drawClosures) n.drawClosures(linked);
    Notify(s, 13, mainArg, mainArg << 16, 0);
    if (n.hasFollowOverlays && n.hasFollowOverlays() == 1 && n.drawFollowOverlays)
      n.drawFollowOverlays(linked, 0, s->currentScale);
    Notify(s, 14, mainArg, mainArg << 16, 0);
    if (n.layerCallback) {
      for (int slot : {92, 93, 99, 100})
        if (TmqProc callback = tmq_hc_map_HostSlot(s, slot))
          n.layerCallback(slot, callback, main, s->widenedRect, s->view.viewArea, linked);
    }
  }
  if (auto end = reinterpret_cast<EndLayersHook>(tmq_hc_map_HostSlot(s, 96))) end(linked);
  Notify(s, 15, mainArg, mainArg << 16, 0);
  ResetClip(s, linked);
  return result;
}

namespace {
// The linked window renders through GL: a GL render mode with the GL map scene's frame in place.
bool LinkedRendersThroughGl(const TmqTileRenderer* r) {
  return (r->renderMode & 3u) != 0 && r->glHooks.renderFrame != nullptr && r->glHooks.engine != nullptr;
}
}  // namespace

namespace {

// The GL scene path: the GL map scene's frame draws the linked window whole (its
// data walk and its window pass) around the centre; the host hears the pass's
// result (notification 4). The frame itself always succeeds. Until the browse
// centre has been taken, the centre goes through the host's point transform
// when there is one (a point the host moved for its traffic data); a
// failed transform leaves the centre as it is.
void DrawGlScenePass(TmqHcMapState* s, int32_t x, int32_t y, int32_t rotation) {
  TmqTileRenderer* r = s->renderer;
  const int linked = r->linkedWindow;
  if (!(s->control & kCtlBrowseMoved)) {
    int32_t tx = -1, ty = -1;
    const bool moved = s->trafficDraw.transformPoint != nullptr && tmq_hc_map_TransformPoint(s, x, y, &tx, &ty) == 0;
    if (Mode1(s, kMode1BrowseShift, 3) != 0 && x == s->browseX && y == s->browseY) s->control |= kCtlBrowseMoved;
    if (moved) x = tx, y = ty;
  }
  int pass = kRenderNotReady;
  if (r->glHooks.renderFrame && r->glHooks.engine) {
    TmqMapWindow& w = r->windows[linked];
    if (w.view) {
      const int32_t* a = s->view.viewArea;
      const TmqTileViewRect area{a[0], a[1], a[2], a[3], s->view.centreX, s->view.centreY};
      tmq_tile_PrepareWindowDraw(r, linked, x, y, &area, s->currentScale, rotation,
                                 static_cast<int32_t>(r->display.labelFlags & 3u), 1, w.view);
    }
    pass = r->glHooks.renderFrame(r->glHooks.engine, static_cast<int16_t>(linked));
  }
  TmqMapWindowInfo info{};
  tmq_tile_GetWindowInfo(r, linked, &info);
  Notify(s, 4, reinterpret_cast<intptr_t>(&info), pass, tmq_hc_map_MapDataError(pass));
}

// The engine of the GL renderer, null while the map draws in software.
TmqEngine* GlEngine(const TmqTileRenderer* r) {
  return (r->renderMode & 3u) != 0 ? r->glHooks.engine : nullptr;
}

// The vehicle the GL frames draw: the module's position and heading, and
// positioning's matched link under it.
void HandVehicleToRenderer(TmqHcMapState* s) {
  TmqTileEngineLinks& e = s->renderer->engine;
  e.positionX = s->position.x;
  e.positionY = s->position.y;
  e.vehicleHeading = static_cast<int16_t>(s->position.heading);
  int32_t cell = 0, link = 0;
  int along = 0;
  if (s->neighbours.matchedLink != nullptr && s->neighbours.matchedLink(&cell, &link, &along) == 0) {
    e.vehicleLink = static_cast<uint16_t>(link);
    e.vehicleCell = cell;
    e.vehicleState = kVehicleOnLink | (along != 0 ? kVehicleDirectionBit : 0u);
  } else {
    e.vehicleLink = 0;
    e.vehicleCell = 0;
    e.vehicleState = 0;
  }
}

// GL message bit 0: a host's message is pending, and the route overlay is not
// used for the frame.
constexpr uint32_t kGlMessageNoOverlay = 1u << 0;

// The GL facade's message record; null without the core.
TmqGlMessage* GlMessage(const TmqHcMapState* s) {
  return s->core != nullptr ? tmq_ui_GetGlMessageRecord(s->core) : nullptr;
}

// Clears the GL message record's bit 0 in place: the message display is not
// told, as the bit is not part of the message.
void ClearGlMessageNoOverlay(const TmqHcMapState* s) {
  if (TmqGlMessage* m = GlMessage(s)) m->flags &= ~kGlMessageNoOverlay;
}

// Journals the route overlay when it goes on or off; held: the GL message
// kept it off.
void JournalOverlay(bool active, bool held, uint32_t zoomKind) {
  static int last = -1;
  const int now = (active ? 1 : 0) | (held ? 2 : 0);
  if (!plat::journal_active() || now == last) return;
  last = now;
  plat::journal_event("map_overlay", std::string("\"active\":") + (active ? "true" : "false") +
                                         ",\"held\":" + (held ? "true" : "false") +
                                         ",\"zoom_kind\":" + std::to_string(zoomKind));
}

// While following the vehicle in a GL render mode with the route overlay
// switched on, the 3-D mode goes on and the vehicle is placed on the road
// models. False when it is not placed.
bool PlaceOnRoadModels(const TmqHcMapState* s, TmqEngine* gl, TmqRevisedPosition* placed) {
  if (gl == nullptr || s->glRouteOverlay == 0) return false;
  tmq_gl_Set3DMode(gl, 1);
  return tmq_gl_UpdateRouteOverlay(gl, placed) == 0 && placed->valid != 0;
}

// Without a placement on the road models, the renderer's route-revision
// hook may still revise its vehicle onto the model of its link; when it
// cannot, the renderer keeps the matched vehicle.
void ReviseRendererVehicle(TmqTileRenderer* r, TmqEngine* gl) {
  if (gl == nullptr || r->glHooks.routeRevision == nullptr) return;
  TmqRevisedPosition revised{};
  if (r->glHooks.routeRevision(gl, &revised) != 0 || revised.valid == 0) return;
  r->engine.positionX = revised.x;
  r->engine.positionY = revised.y;
  r->engine.vehicleHeading = revised.heading;
}

// From a towards b by the factor, the move rounded half up: floored, so that
// a move downwards reaches b too (truncated, -199.5 would stop one short).
int32_t Towards(int32_t a, int32_t b, double factor) {
  return a + static_cast<int32_t>(std::floor(static_cast<double>(b - a) * std::clamp(factor, 0.0, 1.0) + 0.5));
}

// The camera pitch the tilted GL map takes on and near a marked range of the
// road models (a bridge) while the vehicle is placed there in a 3-D view:
// the overlay zoom's pitch; false otherwise. The frame keeps the driver's
// scale: on Sha Tin the overlay zoom's scales (1:200 to 1:400, finer than the
// 3-D table's finest step) put the camera among the buildings, and in the
// split layout beside the road-ahead view the frame lost the vehicle.
bool OverlayPitch(const TmqHcMapState* s, int32_t* pitch) {
  if ((s->renderer->renderMode & 3u) == 0 || (s->pair[1] & kPackedGlOverlay) == 0 || (s->glOverlayWord & 0xFu) == 0 ||
      Mode1(s, kMode1ViewKindShift, 3) < 2)
    return false;
  const TmqGlMessage* m = GlMessage(s);
  int32_t scale = 0;
  return m != nullptr && (m->flags & kGlMessageNoOverlay) == 0 && tmq_hc_map_GlOverlayPitch(s, *m, pitch, &scale);
}

// Journals the overlay zoom's pitch when it changes (0, 0 when none).
void JournalOverlayPitch(uint32_t kind, int32_t pitch) {
  static int32_t lastKind = -1, lastPitch = -1;
  if (!plat::journal_active() || (static_cast<int32_t>(kind) == lastKind && pitch == lastPitch)) return;
  lastKind = static_cast<int32_t>(kind), lastPitch = pitch;
  plat::journal_event("overlay_camera",
                      "\"zoom_kind\":" + std::to_string(kind) + ",\"pitch\":" + std::to_string(pitch));
}

// The renderer's view: the frame's tilt, or the view block's again.
void SetRendererPitch(TmqHcMapState* s, int32_t pitch) {
  const uint32_t kind = Mode1(s, kMode1ViewKindShift, 3);
  tmq_tile_SetViewSetup(s->renderer, kind >= 2 ? 1 : 0, pitch, s->view.fieldOfView, s->view.viewValueA);
}

}  // namespace

bool tmq_hc_map_GlOverlayPitch(const TmqHcMapState* s, const TmqGlMessage& m, int32_t* pitch, int32_t* scale) {
  if (s == nullptr || pitch == nullptr || scale == nullptr) return false;
  const double value = s->glOverlayValue;
  switch (s->glOverlayWord & 0xFu) {
    case 1:
      *pitch = m.pitch[1];
      *scale = m.scale[1];
      break;
    case 2: {
      // Nearer the range, nearer its camera; a reference of 0 counts as there.
      const double d = m.value[0] > 0 ? 1.0 - value / m.value[0] : 1.0;
      *pitch = Towards(m.pitch[0], m.pitch[1], d);
      *scale = Towards(m.scale[0], m.scale[1], d);
      break;
    }
    case 3: {
      const double c = m.value[1] > 0 ? value / m.value[1] : 1.0;
      *pitch = Towards(m.pitch[1], m.pitch[2], c);
      *scale = Towards(m.scale[1], m.scale[2], c);
      break;
    }
    default: return false;
  }
  // The renderer takes pitches of 0 to 89 degrees.
  *pitch = std::clamp<int32_t>(std::max<int32_t>(*pitch, s->view.pitch), 0, 89);
  return *scale > 0;
}

bool tmq_hc_map_TakeOverlayPlacement(TmqHcMapState* s, TmqEngine* gl, const TmqRevisedPosition* placed,
                                     int32_t* rotation) {
  if (s == nullptr) return false;
  const TmqGlMessage* m = GlMessage(s);
  const bool held = placed != nullptr && m != nullptr && (m->flags & kGlMessageNoOverlay) != 0;
  if (placed != nullptr && !held) {
    s->pair[1] |= kPackedGlOverlay;
    s->glOverlayCentre[0] = placed->x;
    s->glOverlayCentre[1] = placed->y;
    s->glOverlayCentre[2] = placed->height;
    s->glOverlayWord = (s->glOverlayWord & ~0xFu) | (placed->state & 0xFu);
    s->glOverlayHeading = placed->heading;
    s->glOverlayValue = static_cast<uint16_t>(placed->flags & 0xFFFFu);
    // The views that turn with the vehicle turn to the model's heading; a
    // north-up view stays north up.
    const uint32_t kind = Mode1(s, kMode1ViewKindShift, 3);
    const bool turns = kind == 1 || kind == 2;
    if (placed->heading != s->position.heading) {
      tmq_hc_map_SetHeading(placed->heading, turns ? 1 : 0);
      if (turns && rotation != nullptr) *rotation = std::abs(450 - placed->heading) % 360;
    }
    JournalOverlay(true, false, s->glOverlayWord & 0xFu);
    return true;
  }
  // No overlay for the frame: the 3-D mode goes off, and the overlay and the
  // message's hold on it are cleared.
  if (gl != nullptr) tmq_gl_Set3DMode(gl, 0);
  s->pair[1] &= ~kPackedGlOverlay;
  ClearGlMessageNoOverlay(s);
  std::memset(s->glOverlayCentre, 0, sizeof(s->glOverlayCentre));
  s->glOverlayWord &= ~0xFu;
  JournalOverlay(false, held, 0);
  return false;
}

namespace {
// The GL frame of a view whose picture is not the window's: nothing drawn,
// no view shown whole.
int32_t NoGlFrame(TmqEngine*, int16_t) { return 0; }

// A GL picture that could not be read back leaves the window without the
// view: the software frame draws it for this frame, without the GL map, as
// it stands in while GL builds a view's meshes. The renderer stays in its GL
// render mode, so that a tilted view keeps the GL view's centre of
// perspective (the view area's middle, not the screen's); the next frame is
// GL's again.
int DrawViewInSoftware(TmqHcMapState* s, int32_t x, int32_t y, int32_t rotation) {
  TmqTileRenderer* r = s->renderer;
  TmqTileGlHooks& h = r->glHooks;
  const auto frame = h.renderFrame;
  const uint8_t compose = r->glScene.composeMap;
  h.renderFrame = &NoGlFrame;
  r->glScene.windowFrameWhole = 0;
  r->glScene.composeMap = 0;
  if (h.softwareFrame != nullptr && h.engine != nullptr) h.softwareFrame(h.engine, &r->windows[r->mainWindow]);
  const int result = tmq_tile_UpdateView(r, x, y, s->view.viewArea[0], s->view.viewArea[1], s->view.viewArea[2],
                                         s->view.viewArea[3], s->view.centreX, s->view.centreY, s->currentScale,
                                         rotation, 1);
  h.renderFrame = frame;
  r->glScene.composeMap = compose;
  return result;
}
}  // namespace

int tmq_hc_map_RenderFrame(TmqHcMapState* s, int32_t x, int32_t y, int32_t rotation) {
  TmqTileRenderer* r = s->renderer;
  const int linked = r->linkedWindow;
  int32_t screen[4];
  ScreenRect(s, screen);
  tmq_tile_SetWindowClip(r, linked, screen[0], screen[1], screen[2], screen[3]);
  bool saveBackup = true;
  const bool snapshot = (s->control & kCtlSnapshot) && ((s->redraw >> kRedrawGestureShift) & 3u) == 2;
  if (tmq_hc_map_GetRedrawStage(s) == 2 && !snapshot) {
    const bool changed = tmq_hc_map_ViewChanged(s) != 0;
    if (!(s->lastParams & kLastParamsChanged) && !changed) {
      uint32_t bytes = 0;
      int32_t stride = 0;
      uint8_t* pixels = WindowPixels(r, linked, &bytes, &stride);
      if (s->backup && (s->flags & kFlagBackupAllowed) && (s->redraw & kRedrawBackupValid) && pixels &&
          bytes == s->backupSize) {
        std::memcpy(pixels, s->backup, bytes);
        ResetClip(s, linked);
        return kMapOk;
      }
      if (s->display) s->display->optionWord |= kDisplayNoBackupSave;
      saveBackup = false;
    }
  }
  // A linked window of a GL render mode is drawn by the GL map scene's frame.
  const bool linkedGl = LinkedRendersThroughGl(r);
  if (linkedGl)
    s->redraw |= kRedrawLinkedGl;
  else
    s->redraw &= ~kRedrawLinkedGl;
  int result = kMapOk;
  if (s->control & kCtlGlScene) {
    DrawGlScenePass(s, x, y, rotation);
  } else {
    // On and near a marked range the tilted GL map takes the overlay zoom's pitch.
    int32_t pitch = 0;
    const bool overlayPitch = OverlayPitch(s, &pitch);
    JournalOverlayPitch(overlayPitch ? s->glOverlayWord & 0xFu : 0, overlayPitch ? pitch : 0);
    if (overlayPitch) SetRendererPitch(s, pitch);
    result = tmq_tile_UpdateView(r, x, y, s->view.viewArea[0], s->view.viewArea[1], s->view.viewArea[2],
                                 s->view.viewArea[3], s->view.centreX, s->view.centreY, s->currentScale, rotation,
                                 tmq_hc_map_GetRedrawStage(s));
    if (overlayPitch) SetRendererPitch(s, s->view.pitch);
  }
  s->redraw &= ~kRedrawLinkedGl;
  tmq_hc_map_SetRedrawStage(s, linkedGl ? 0 : 2);
  // The GL frame goes into the window's pixels, where the pages take the map
  // from; the layers over it are then drawn there in software, as over a
  // software frame (a view GL left to the software frame is there already).
  if (result == 0 && linkedGl) {
    const int readBack = tmq_tile_ReadBackGlWindow(r, r->mainWindow);
    if (readBack == 0) {
      for (int index : {r->mainWindow, linked})
        if (index >= 0 && index < kMapWindowCount) r->windows[index].flags &= ~(3u << kWindowRenderKindShift);
    } else if (readBack == kGlReadBackFailed) {
      result = DrawViewInSoftware(s, x, y, rotation);
    }
  }
  if (result == 0) {
    int32_t area[4];
    std::memcpy(area, s->view.viewArea, sizeof(area));
    if (Mode1(s, kMode1ViewKindShift, 3) >= 2) area[1] += s->view.viewValueA;
    int32_t clip[4];
    if (Intersect(area, screen, clip)) result = tmq_hc_map_DrawLayers(s, linked, clip);
  } else {
    result = tmq_hc_map_MapDataError(result);
  }
  if (s->display) s->display->optionWord &= ~kDisplayNoBackupSave;
  ResetClip(s, linked);
  // A frame on the snapshot path shows the backup moved: it is not the new backup.
  if (saveBackup && !snapshot && s->backup && (s->flags & kFlagBackupAllowed) && tmq_hc_map_GetRedrawStage(s) == 2) {
    uint32_t bytes = 0;
    int32_t stride = 0;
    uint8_t* pixels = WindowPixels(r, linked, &bytes, &stride);
    if (pixels && bytes == s->backupSize) {
      std::memcpy(s->backup, pixels, bytes);
      s->redraw |= kRedrawBackupValid;
    }
  }
  return result;
}

int tmq_hc_map_RenderFrameSimple(TmqHcMapState* s, int32_t x, int32_t y, int32_t rotation) {
  TmqTileRenderer* r = s->renderer;
  const int main = r->mainWindow;
  ResetClip(s, main);
  tmq_hc_map_ViewChanged(s);
  int result = tmq_tile_UpdateView(r, x, y, s->view.viewArea[0], s->view.viewArea[1], s->view.viewArea[2],
                                   s->view.viewArea[3], s->view.centreX, s->view.centreY, s->currentScale, rotation,
                                   tmq_hc_map_GetRedrawStage(s));
  result = tmq_hc_map_MapDataError(result);
  tmq_hc_map_SetRedrawStage(s, 0);
  ResetClip(s, main);
  if ((s->redraw & kRedrawFull) && result == 0) {
    int32_t screen[4], clip[4];
    ScreenRect(s, screen);
    if (Intersect(s->view.viewArea, screen, clip)) result = tmq_hc_map_DrawLayers(s, main, clip);
  }
  return result;
}

int tmq_hc_map_RenderView(TmqHcMapState* s, int32_t x, int32_t y, int32_t rotation) {
  if (AreaEmpty(s->view.viewArea)) return kMapOk;
  if (!s->frameRenderer) return kMapNotReady;
  const int result = s->frameRenderer(s, x, y, rotation);
  if (s->redraw & kRedrawFull) {
    s->lastX = x;
    s->lastY = y;
    const uint32_t gesture = (s->redraw >> kRedrawGestureShift) & 3u;
    s->lastParams = (s->lastParams & ~0xFFFu) | static_cast<uint32_t>(tmq_hc_map_GetRotation(s)) | (gesture << 9);
    if (result == 0) tmq_hc_map_CallViewHook(s, s->view.viewArea, tmq_hc_map_HostSlot(s, kMapSlotAfterViewHook));
  }
  return result;
}

int tmq_hc_map_DrawFrame(TmqHcMapState* s, int32_t rotation) {
  const bool browsing = Mode1(s, kMode1BrowseShift, 3) != 0;
  const bool overlay = !browsing && (s->pair[1] & kPackedGlOverlay) != 0;
  const int32_t x = browsing ? s->browseX : overlay ? s->glOverlayCentre[0] : s->position.x;
  const int32_t y = browsing ? s->browseY : overlay ? s->glOverlayCentre[1] : s->position.y;
  bool render = true;
  if (!browsing && RouteMode(s) != 0 && (s->mode2 & kMode2RouteView) &&
      std::memcmp(s->view.viewArea, s->view.drawRect, sizeof(s->view.drawRect)) == 0)
    render = false;  // the road-ahead view covers the whole view area
  if (render) {
    const int result = tmq_hc_map_RenderView(s, x, y, rotation);
    if (result != 0) return result;
  }
  if (!browsing && tmq_hc_map_DrawGuideView(s, x, y, rotation) == 1) return kMapOk;
  s->redraw |= kRedrawThirdView;
  return kMapOk;
}

int tmq_hc_map_Update(int mode) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!CoreReady(s)) return kMapNotReady;
  if (s->control & kCtlGuard) return kMapBusy;
  s->control |= kCtlGuard;
  TmqTileRenderer* r = s->renderer;
  tmq_hc_map_JoinGlScene(s);
  tmq_tile_ResumeDraw(r);
  if (s->positionSource) s->positionSource(&s->position);
  tmq_hc_ResetModules(1, 0);
  tmq_hc_map_RunJunctionZoom(s);
  if (mode == 1 && (r->linkedWindow == r->mainWindow || r->linkedWindow == r->thirdWindow)) {
    s->control &= ~kCtlGuard;
    return kMapOk;
  }
  if (s->updateEvent && s->core->portApi.resetEvent) s->core->portApi.resetEvent(s->updateEvent);
  int result = kMapOk;
  if (!(s->control & kCtlEnabled)) {
    result = kMapSkipped;
  } else {
    PrepareFillWorkArea(s);
    tmq_hc_map_PrepareFrameBackup(s);
    if (tmq_hc_map_UserData().prepareMapItems) tmq_hc_map_UserData().prepareMapItems();
    s->redraw = mode == 0 ? (s->redraw | kRedrawFull) : (s->redraw & ~kRedrawFull);
    tmq_hc_map_RunRouteFollowing(s, 0, 0);
    int32_t rotation = tmq_hc_map_UpdateRotation();
    HandVehicleToRenderer(s);
    TmqEngine* gl = GlEngine(r);
    if (gl != nullptr) tmq_gl_Set3DMode(gl, 0);
    const bool following = Mode1(s, kMode1BrowseShift, 3) == 0;
    TmqRevisedPosition placed{};
    const bool onModels = following && PlaceOnRoadModels(s, gl, &placed);
    if (!tmq_hc_map_TakeOverlayPlacement(s, gl, onModels ? &placed : nullptr, &rotation) && following)
      ReviseRendererVehicle(r, gl);
    const bool gesture = ((s->redraw >> kRedrawGestureShift) & 3u) != 0;
    if (!(Mode1(s, kMode1BrowseShift, 3) != 0 && gesture && !tmq_hc_map_ViewParamsChanged(s))) {
      s->glOverlayWord |= 1u << 4;
      tmq_hc_map_UpdateViewParams(s);
    }
    int32_t screen[4];
    ScreenRect(s, screen);
    const int32_t* a = s->view.viewArea;
    if (AreaEmpty(a) && AreaEmpty(s->view.drawRect)) {
      result = kMapNothingToDraw;
    } else if (tmq_hc_map_GetRedrawStage(s) == 1 && (r->renderMode & 3u) == 0 &&
               !(a[0] >= screen[0] && a[1] >= screen[1] && a[2] <= screen[2] && a[3] <= screen[3])) {
      result = kMapSkipped;
    } else if (Mode1(s, kMode1BrowseShift, 3) == 1) {
      result = tmq_hc_map_RenderView(s, s->browseX, s->browseY, rotation);
    } else {
      result = tmq_hc_map_DrawFrame(s, rotation);
    }
  }
  tmq_hc_SetLastError(s->core, result, "hmi_core_map", "tmq_hc_map_Update", 7915);
  EndGuard(s);
  return result;
}

int tmq_hc_map_UpdateNow() { return tmq_hc_map_Update(0); }

int tmq_hc_map_UpdateLocked() {
  TmqCore* core = tmq_hc_GetCore();
  tmq_hc_Lock(core);
  const int r = tmq_hc_map_Update(0);
  tmq_hc_Unlock(core);
  return r;
}

int tmq_hc_map_SuspendUpdates(int close) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->updateEvent) return kMapNoEvent;
  s->control &= ~kCtlEnabled;
  if (s->core->portApi.wait) s->core->portApi.wait(s->updateEvent, 0xFFFFFFFFu);
  if (close) {
    if (s->core->portApi.closeEvent) s->core->portApi.closeEvent(s->updateEvent);
    s->updateEvent = nullptr;
  }
  return kMapOk;
}

int tmq_hc_map_ResumeUpdates() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  s->control |= kCtlEnabled;
  if (s->updateEvent && s->core->portApi.setEvent) s->core->portApi.setEvent(s->updateEvent);
  return kMapOk;
}
