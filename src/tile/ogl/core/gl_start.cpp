// GL start and release for an engine.
#include "tile/ogl/core/gl_start.h"

#include <cstdlib>

#include "core/core_block.h"
#include "dal/data_path.h"
#include "platform/config.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/layers/layer_passes.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/scene/gl_scene_settings.h"
#include "tile/renderer.h"

namespace {
constexpr int kOutOfMemory = 3;
constexpr int kBadArgument = 22;
// Layer-scale word: mode 2 (bit 30) draws the plus-block layers with the road layers.
constexpr uint32_t kPlusLayersWithRoads = 1u << 30;
constexpr long kPlusLayerScaleMax = 1000000;

void Unhook(TmqEngine* engine) {
  auto* r = static_cast<TmqTileRenderer*>(engine->rendererRecord);
  if (r == nullptr) return;
  r->glHooks = TmqTileGlHooks{};
  r->glLabelOps = nullptr;
  r->flagWord &= ~kRendererGlPresent;
  r->glScene.composeMap = 0;
}
}  // namespace

int tmq_ui_StartGl(TmqEngine* engine, TmqGlFillerFn filler, void* hostRecord) {
  if (engine == nullptr || filler == nullptr) return kBadArgument;
  void* block = std::calloc(1, tmq_gl_ContextBytes());
  if (block == nullptr) return kOutOfMemory;
  auto* c = static_cast<TmqGlContext*>(block);
  // The 3-D model table of the current area for the city's building models. A
  // data set without one still draws its map through GL, without those models.
  (void)tmq_dal_set_3d_area(0, 0);
  int rc = filler(c, hostRecord);
  if (rc == 0) {
    engine->glContext = c;
    rc = tmq_gl_Init(engine);
  }
  if (rc != 0) {
    // The wrapper may hold GL for the context already: let it go.
    if (TmqGlProc release = c->funcs.slot[kGlSlotRelease]) reinterpret_cast<TmqGlReleaseFn>(release)(c);
    Unhook(engine);
    engine->glContext = nullptr;
    std::free(block);
    return rc;
  }
  if (engine->core != nullptr) engine->core->flags |= TMQ_CORE_GL_ACTIVE;
  // A run may show the plus blocks' road surfaces and lane markings (setting
  // config.gl_plus_layers: the scale their meshes are built at, 0 off); the
  // layer-scale word then draws them over the road layers.
  if (auto* r = static_cast<TmqTileRenderer*>(engine->rendererRecord)) {
    const long scale = std::strtol(plat::config_value("config.gl_plus_layers").c_str(), nullptr, 10);
    if (scale > 0 && scale <= kPlusLayerScaleMax)
      r->glScene.layerScaleWord = kPlusLayersWithRoads | static_cast<uint32_t>(scale) << kGlLayerScaleShift;
  }
  // The GL map scene: the map windows draw through GL from here on, the
  // software frame taking the GL picture of the map under its own symbols.
  tmq_gl_CreateMapScene(engine);
  if (auto* r = static_cast<TmqTileRenderer*>(engine->rendererRecord)) r->glScene.composeMap = 1;
  return 0;
}

void tmq_ui_GlTeardown(TmqEngine* engine) {
  if (engine == nullptr || engine->glContext == nullptr) return;
  // The building buffers first, then the map scene that holds them, then the
  // GL renderer, all while the context is there.
  tmq_gl_ReleaseBuildings(engine);
  tmq_gl_DestroyMapScene(engine);
  tmq_gl_Free(engine);
  Unhook(engine);
  if (engine->core != nullptr) engine->core->flags &= ~TMQ_CORE_GL_ACTIVE;
  std::free(engine->glContext);
  engine->glContext = nullptr;
}
