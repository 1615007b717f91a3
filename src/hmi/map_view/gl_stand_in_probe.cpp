// A scripted run holds the GL map back: GL's window frame draws nothing and
// shows no view whole, and the software frame's GL map
// step refuses as while the view's meshes are still to come, so the software
// frame stands in with the map drawn by the software renderer (the journal's
// map_renderer hears it). Let go, GL's frame of the view is shown again. A run
// compares the two pictures of one view.
#include "hmi/map_view/gl_stand_in_probe.h"

#include <string>

#include "core/context.h"
#include "core/core_block.h"
#include "hmi/events/page_refresh.h"
#include "platform/script.h"
#include "tile/renderer.h"

namespace {

constexpr int kNotReady = -1;  // the GL map step's refusal: nothing drawn

TmqTileGlHooks g_held;  // the GL scene's hooks while they are held

TmqTileRenderer* RendererOf(TmqEngine* engine) { return static_cast<TmqTileRenderer*>(engine->rendererRecord); }

// GL draws nothing: the view is not whole, as before its meshes are there.
int32_t HeldFrame(TmqEngine* engine, int16_t) {
  RendererOf(engine)->glScene.windowFrameWhole = 0;
  return 0;
}

int HeldMapLayer(TmqEngine* engine, const TmqGlDisplayParams*, TmqMapWindow* window) {
  const TmqTileGlHooks& hooks = RendererOf(engine)->glHooks;
  if (hooks.softwareFrame != nullptr) hooks.softwareFrame(engine, window);
  return kNotReady;
}

bool HoldGlFrames(bool held) {
  const TmqCore* core = tmq_hc_GetCore();
  TmqEngine* engine = tmq_hc_GetEngine();
  if (core == nullptr || engine == nullptr || engine->rendererRecord == nullptr ||
      (core->flags & TMQ_CORE_GL_ACTIVE) == 0)
    return false;
  TmqTileGlHooks& hooks = RendererOf(engine)->glHooks;
  const bool holding = hooks.renderFrame == &HeldFrame;
  if (held && !holding) {
    if (hooks.renderFrame == nullptr || hooks.render3DLayer == nullptr) return false;
    g_held = hooks;
    hooks.renderFrame = &HeldFrame;
    hooks.render3DLayer = &HeldMapLayer;
  } else if (!held && holding) {
    hooks.renderFrame = g_held.renderFrame;
    hooks.render3DLayer = g_held.render3DLayer;
  }
  // The run hears of the hold before the page is drawn again.
  plat::journal_event("gl_stand_in", std::string("\"held\":") + (held ? "true" : "false"));
  if (tmq_hmi_RefreshServices().fullRedraw != nullptr) tmq_hmi_RefreshServices().fullRedraw();
  return true;
}

}  // namespace

void tmq_hmi_InstallGlStandInProbe() {
  plat::ScriptProbes p;
  p.set_gl_stand_in = HoldGlFrames;
  plat::script_set_probes(p);
}
