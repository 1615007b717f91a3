// 2-D UI elements drawn through GL: rectangle slots of the elements and their
// quads under a screen-pixel orthographic projection.
#include <cstring>

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/renderer.h"

namespace {

constexpr const char* kSource = "tmq_gl_Render2DUI";
constexpr int32_t kSmallestTexture = 512;

// One vertex of an element quad: 16.16 position and texture coordinate.
struct UiVertex {
  int32_t x, y, z, w;
  int32_t s, t, spare[2];
};
static_assert(sizeof(UiVertex) == 32, "element vertices are 32 bytes apart");

void FillSlot(TmqGl2DUIRect& slot, const TmqGlUiElement* e) {
  for (int i = 0; i < 4; ++i) slot.geometry[i] = static_cast<int16_t>(e->geometry[i]);
  std::memcpy(slot.colour, e->colour, 4);
  slot.use = 1;
  slot.imageKey = e->imageKey;
}

// Draws one element: its slot's flat colour over the element's rectangle. An
// element with image data needs its UI texture, which this drawer does not make.
int DrawElement(TmqGlContext* c, const TmqGlUiElement* e) {
  TmqGlState* s = c->state;
  const int slot = tmq_gl_Get2DUIRectIdx(s, e);
  if (slot < 0) return slot;
  if (e->imageData != nullptr) {
    tmq_gl_SetError(s, TMQ_GL_NO_ENTRY, __LINE__, "tmq_gl_Draw2DUI", kSource);
    return TMQ_GL_NO_ENTRY;
  }
  const TmqGl2DUIRect& r = s->ui.rects[slot];
  const int32_t left = r.geometry[0], right = r.geometry[0] + r.geometry[2];
  const int32_t top = s->surfaceHeight - r.geometry[1], bottom = top - r.geometry[3];
  const UiVertex quad[4] = {{left << 16, bottom << 16, 0, 0x10000, 0, 0, {0, 0}},
                            {right << 16, bottom << 16, 0, 0x10000, 0x10000, 0, {0, 0}},
                            {left << 16, top << 16, 0, 0x10000, 0, 0x10000, {0, 0}},
                            {right << 16, top << 16, 0, 0x10000, 0x10000, 0x10000, {0, 0}}};
  const float red = r.colour[0] / 256.0f, green = r.colour[1] / 256.0f, blue = r.colour[2] / 256.0f,
              alpha = r.colour[3] / 256.0f;
  const uint32_t fixed = gl::Enum(c, gl_enum::kFixed);
  gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
  if (tmq_gl_IsEs2(c)) {
    const TmqGlShaderProgram& p = s->shader;
    gl::Uniform1i(c, p.useTexture, 0);
    gl::Uniform1i(c, p.useLighting, 0);
    gl::Uniform4f(c, p.color, red, green, blue, alpha);
    gl::EnableVertexAttribArray(c, static_cast<uint32_t>(p.position));
    gl::VertexAttribPointer(c, static_cast<uint32_t>(p.position), 2, fixed, 0, sizeof(UiVertex), &quad[0].x);
    gl::DrawArrays(c, gl::Enum(c, gl_enum::kTriangleStrip), 0, 4);
    gl::DisableVertexAttribArray(c, static_cast<uint32_t>(p.position));
  } else {
    gl::Disable(c, gl::Enum(c, gl_enum::kTexture2D));
    gl::Color4x(c, r.colour[0] << 8, r.colour[1] << 8, r.colour[2] << 8, r.colour[3] << 8);
    gl::EnableClientState(c, gl::Enum(c, gl_enum::kVertexArray));
    gl::VertexPointer(c, 2, fixed, sizeof(UiVertex), &quad[0].x);
    gl::DrawArrays(c, gl::Enum(c, gl_enum::kTriangleStrip), 0, 4);
    gl::DisableClientState(c, gl::Enum(c, gl_enum::kVertexArray));
  }
  return TMQ_GL_OK;
}

}  // namespace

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
  if (s->surfaceWidth > s->maxTextureSize && s->surfaceHeight > s->maxTextureSize) {
    tmq_gl_SetError(s, TMQ_GL_NOT_READY, __LINE__, "tmq_gl_Init2DUIRender", kSource);
    return TMQ_GL_NOT_READY;
  }
  s->sharedImages = (c->options & kGlOptionSharedImages) != 0 && c->mode == kGlModeHooks &&
                            c->createSharedImage != nullptr && c->releaseSharedImage != nullptr
                        ? 1
                        : 0;
  if (engine->rendererRecord != nullptr)
    static_cast<TmqTileRenderer*>(engine->rendererRecord)->glHooks.draw2DUI = &tmq_gl_Draw2DUI;
  s->ui.ready = 1;
  return TMQ_GL_OK;
}

int tmq_gl_Release2DUIRender(TmqEngine* engine) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s != nullptr && s->ui.ready) s->ui.ready = 0;
  return TMQ_GL_OK;
}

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
  int32_t projection[16], modelView[16];
  tmq_gl_MatrixFloatToFixed(ortho, projection);
  tmq_gl_MatrixIdentityFixed(modelView);
  if (tmq_gl_IsEs2(c)) {
    int32_t product[16];
    std::memcpy(product, projection, sizeof(product));
    tmq_gl_MatrixMultiplyFixed(modelView, product);
    float mvp[16];
    tmq_gl_MatrixFixedToFloat(product, mvp);
    gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, mvp);
  } else {
    gl::MatrixMode(c, gl::Enum(c, gl_enum::kProjection));
    gl::LoadIdentity(c);
    gl::MultMatrixx(c, projection);
    gl::MatrixMode(c, gl::Enum(c, gl_enum::kModelview));
    gl::LoadIdentity(c);
    gl::MultMatrixx(c, modelView);
  }
  for (int32_t i = 0; i < count; ++i) {
    const int rc = DrawElement(c, &elements[i]);
    if (rc != 0) return rc;
  }
  return TMQ_GL_OK;
}
