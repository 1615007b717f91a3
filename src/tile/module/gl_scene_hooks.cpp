// The module's side of the GL map scene: the host steps of the scene's frame
// that belong to the map module. A GL frame that leaves meshes to be built
// arms the redraw timer; its expiry asks for the map to be drawn again, whole
// rather than from the frame backup, so that the next frame takes the built
// meshes over. The sky over a tilted GL view is the host's sky band, as over
// a tilted software view.
#include "core/core_block.h"
#include "tile/draw/draw.h"
#include "tile/module/map_module.h"
#include "tile/module/map_symbols.h"
#include "tile/ogl/scene/gl_map_scene.h"

namespace {

TmqCore* CoreOf(const TmqHcMapState* s) { return s != nullptr && s->core != nullptr ? s->core : tmq_hc_GetCore(); }

// One expiry is one redraw: the timer stops, and the window is asked to draw
// the map before the page (the message a finished query posts).
void RedrawExpired(TmqWnd window, uint32_t, uintptr_t id, uint32_t) {
  TmqCore* core = CoreOf(tmq_hc_map_GetState());
  if (core == nullptr || window != core->mainWindow) return;
  if (core->portApi.killTimer != nullptr) core->portApi.killTimer(window, 0, id);
  if (TmqHcMapState* s = tmq_hc_map_GetState()) tmq_hc_map_SetRedrawStage(s, 1);
  tmq_hc_map_OnQueryDone(0);
}

uintptr_t SetRedrawTimer(void* host, uint32_t id, uint32_t periodMs) {
  auto* s = static_cast<TmqHcMapState*>(host);
  if (s == nullptr || (s->redraw & kRedrawQuality) == 0) return 0;
  TmqCore* core = CoreOf(s);
  if (core == nullptr || core->portApi.setTimer == nullptr) return 0;
  return core->portApi.setTimer(core->mainWindow, id, periodMs, &RedrawExpired);
}

void KillRedrawTimer(void* host, uintptr_t handle, uint32_t id) {
  TmqCore* core = CoreOf(static_cast<TmqHcMapState*>(host));
  if (core != nullptr && core->portApi.killTimer != nullptr) core->portApi.killTimer(core->mainWindow, handle, id);
}

// The strip above the tilted map: the host draws its sky band into the
// window, where the GL picture read back below the map's top leaves it. The
// window takes the map's background first, as under a tilted software view:
// a host without a sky picture would otherwise leave the previous frame there.
void SkyOverlay(void* host, int32_t left, int32_t top, int32_t width, int32_t height, int32_t, int32_t window) {
  if (width <= 0 || height <= 0) return;
  auto* s = static_cast<TmqHcMapState*>(host);
  TmqTileRenderer* r = s != nullptr ? s->renderer : nullptr;
  if (r != nullptr && window >= 0 && window < kMapWindowCount)
    tmq_tile_FillWindowBackground(r, r->windows[window].view, window);
  tmq_hc_map_CallOverlayHook(left, top, width, height, window);
}

}  // namespace

void tmq_hc_map_JoinGlScene(TmqHcMapState* s) {
  if (s == nullptr || s->renderer == nullptr || s->renderer->glHooks.engine == nullptr) return;
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(s->renderer->glHooks.engine);
  if (scene == nullptr || scene->frame.setRedrawTimer == &SetRedrawTimer) return;
  scene->frame.host = s;
  scene->frame.setRedrawTimer = &SetRedrawTimer;
  scene->frame.killRedrawTimer = &KillRedrawTimer;
  scene->frame.overlay = &SkyOverlay;
}
