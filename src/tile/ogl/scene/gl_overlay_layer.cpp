#include "tile/ogl/scene/gl_overlay_layer.h"

#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/renderer.h"

int tmq_gl_DrawSceneOverlayLayer(TmqEngine* engine, int32_t window) {
  TmqGlMapScene* scene = tmq_gl_MapSceneOf(engine);
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (scene == nullptr || scene->renderer == nullptr || c == nullptr || window < 0 || window >= kMapWindowCount)
    return TMQ_GL_MISSING;
  TmqTileRenderer* r = scene->renderer;
  TmqTileView* view = r->windows[window].view;
  if (view == nullptr) return TMQ_GL_MISSING;
  // Without an overlay source there is nothing to draw: the GL state stays as it is.
  if (tmq_tile_DrawSettings(r).overlay == nullptr) return 0;
  // Screen shapes lie over everything drawn so far: no depth, no stencil marks.
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
  gl::Disable(c, gl::Enum(c, gl_enum::kStencilTest));
  tmq_gl_Begin2DProjection(engine);
  const int rc = tmq_tile_DrawFrameOverlayShapesGl(r, view, window, engine);
  tmq_gl_Begin3DProjection(engine, 0);
  return rc;
}
