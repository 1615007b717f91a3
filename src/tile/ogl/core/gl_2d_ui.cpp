// 2-D UI elements drawn through GL: rectangle slots of the elements and their
// drawing under a screen-pixel orthographic projection.
#include <cmath>
#include <cstring>

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/texture/ui_textures.h"
#include "tile/ogl/ui/ui_element_quads.h"
#include "tile/renderer.h"

namespace {

// Draws the UI's elements over the map through GL. tmq_gl_Init2DUIRender checks the texture
// limits, starts the UI textures and hangs tmq_gl_Draw2DUI on the renderer's hook; only then is
// ui.ready set, which is what tmq_gl_Release2DUIRender looks at. Drawing sets the viewport and a
// screen-pixel projection, then passes each element to tmq_gl_Draw2DUIElement. The slot table in
// the state, served by tmq_gl_Get2DUIRectIdx, holds geometry and colour per image key.
constexpr const char* kSource = "tmq_gl_Render2DUI";
constexpr int32_t kSmallestTexture = 512;

// Geometry is narrowed to 16 bits, so coordinates must lie within -32768 to 32767. The use count
// starts again at 1, whatever the slot held before.
void FillSlot(TmqGl2DUIRect& slot, const TmqGlUiElement* e) {
  for (int i = 0; i < 4; ++i) slot.geometry[i] = static_cast<int16_t>(e->geometry[i]);
  std::memcpy(slot.colour, e->colour, 4);
  slot.use = 1;
  slot.imageKey = e->imageKey;
}

}  // namespace

// With sharing mode 0 the call succeeds but leaves ready at 0, so neither the textures nor the
// drawing hook are set up.
int tmq_gl_Init2DUIRender(TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr) return TMQ_GL_MISSING;
  s->ui.ready = 0;
  s->npotAllowed = 0;
  s->sharedImages = 0;
  if (s->ui.sharingMode == 0) return TMQ_GL_OK;
  gl::GetIntegerv(c, gl::Enum(c, gl_enum::kMaxTextureSize), &s->maxTextureSize);
  if (s->maxTextureSize < kSmallestTexture) {
    tmq_gl_SetError(s, TMQ_GL_FULL, __LINE__, "tmq_gl_Init2DUIRender", kSource);
    return TMQ_GL_FULL;
  }
  // Refused only when both sides exceed the limit: with a limit of 4096, a 5000 x 3000 surface
  // passes and 5000 x 4500 does not.
  if (s->surfaceWidth > s->maxTextureSize && s->surfaceHeight > s->maxTextureSize) {
    tmq_gl_SetError(s, TMQ_GL_NOT_READY, __LINE__, "tmq_gl_Init2DUIRender", kSource);
    return TMQ_GL_NOT_READY;
  }
  s->sharedImages = (c->options & kGlOptionSharedImages) != 0 && c->mode == kGlModeHooks &&
                            c->createSharedImage != nullptr && c->releaseSharedImage != nullptr
                        ? 1
                        : 0;
  const int textures = tmq_gl_InitUITexManager(s);
  if (textures != 0) return textures;
  if (engine->rendererRecord != nullptr)
    static_cast<TmqTileRenderer*>(engine->rendererRecord)->glHooks.draw2DUI = &tmq_gl_Draw2DUI;
  s->ui.ready = 1;
  return TMQ_GL_OK;
}

int tmq_gl_Release2DUIRender(TmqEngine* engine) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s != nullptr && s->ui.ready) {
    tmq_gl_ReleaseUITextures(tmq_gl_ContextOf(engine));
    s->ui.ready = 0;
  }
  return TMQ_GL_OK;
}

// An element with image key -1 never matches an existing slot and takes a new one on each call.
// The result is a slot index, or an error code.
int tmq_gl_Get2DUIRectIdx(TmqGlState* s, const TmqGlUiElement* e) {
  TmqGl2DUI& ui = s->ui;
  if (e->imageKey != -1) {
    for (int i = 0; i < ui.rectCount; ++i)
      if (ui.rects[i].imageKey == e->imageKey) {
        for (int k = 0; k < 4; ++k) ui.rects[i].geometry[k] = static_cast<int16_t>(e->geometry[k]);
        std::memcpy(ui.rects[i].colour, e->colour, 4);
        return i;
      }
  }
  // With the table full, the slot with the lowest use count is overwritten, the first one on a
  // tie. A count of 0 cannot be beaten, so the search stops there.
  if (ui.rectCount >= kGl2DUIRects) {
    int best = -1;
    for (int i = 0; i < kGl2DUIRects; ++i) {
      if (best < 0 || ui.rects[i].use < ui.rects[best].use) best = i;
      if (ui.rects[best].use == 0) break;
    }
    if (best < 0) {
      tmq_gl_SetError(s, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_Get2DUIRectIdx", kSource);
      return TMQ_GL_BAD_VALUE;
    }
    FillSlot(ui.rects[best], e);
    return best;
  }
  FillSlot(ui.rects[ui.rectCount], e);
  return ui.rectCount++;
}

int tmq_gl_Draw2DUI(TmqEngine* engine, int32_t count, const TmqGlUiElement* elements) {
  if (count < 1) return TMQ_GL_OK;
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr || elements == nullptr) return TMQ_GL_MISSING;
  const auto* r = static_cast<const TmqTileRenderer*>(engine->rendererRecord);
  if (r != nullptr && (r->renderMode & 3u) == 3) gl::Clear(c, gl::Enum(c, gl_enum::kDepthBufferBit));
  const TmqGlViewport& v = s->viewport;
  gl::Viewport(c, v.x, v.y, v.width, v.height);
  float ortho[16];
  tmq_gl_MatrixIdentity(ortho);
  tmq_gl_MatrixOrtho(ortho, 0.0f, s->surfaceWidth, 0.0f, s->surfaceHeight, 0.0f, 100.0f);
  // Truncated to 16.16, the scale 2 / width loses half a percent: an element
  // at x 300 of an 800-pixel surface landed at 298, at the right edge 4
  // pixels short. ES 2 takes the projection as it is (the model-view is the
  // identity). ES 1 takes 16.16 matrices: the model-view scales by 1/64,
  // exact in 16.16, and the projection spans the surface in those units,
  // rounded, so the product keeps the pixels.
  if (tmq_gl_IsEs2(c)) {
    gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, ortho);
  } else {
    constexpr float kUnitPixels = 64.0f;
    float scaled[16];
    tmq_gl_MatrixIdentity(scaled);
    // For 800 pixels the span is 12.5 units, so the scale 2 / 12.5 = 0.16 becomes 10486 in 16.16.
    // Directly, 2 / 800 would be 163.84 and lose its fraction. The model-view factor is exactly
    // 1024.
    tmq_gl_MatrixOrtho(scaled, 0.0f, s->surfaceWidth / kUnitPixels, 0.0f, s->surfaceHeight / kUnitPixels, 0.0f, 100.0f);
    int32_t projection[16], modelView[16];
    for (int i = 0; i < 16; ++i) projection[i] = static_cast<int32_t>(std::lround(scaled[i] * 65536.0f));
    tmq_gl_MatrixIdentityFixed(modelView);
    modelView[0] = modelView[5] = static_cast<int32_t>(65536.0f / kUnitPixels);
    gl::MatrixMode(c, gl::Enum(c, gl_enum::kProjection));
    gl::LoadIdentity(c);
    gl::MultMatrixx(c, projection);
    gl::MatrixMode(c, gl::Enum(c, gl_enum::kModelview));
    gl::LoadIdentity(c);
    gl::MultMatrixx(c, modelView);
  }
  // The first failing element ends the call; those before it are already drawn.
  for (int32_t i = 0; i < count; ++i) {
    const int rc = tmq_gl_Draw2DUIElement(c, &elements[i]);
    if (rc != 0) return rc;
  }
  return TMQ_GL_OK;
}
