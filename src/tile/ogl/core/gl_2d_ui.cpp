// 2-D UI elements drawn through GL: rectangle slots of the elements and their
// quads under a screen-pixel orthographic projection.
#include <cstring>

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/texture/ui_textures.h"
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

// Draws one element over its rectangle: its picture (a TmqGlUIImage, through the
// UI texture manager) tinted by the slot's colour, or the flat colour alone.
int DrawElement(TmqGlContext* c, const TmqGlUiElement* e) {
  TmqGlState* s = c->state;
  const int slot = tmq_gl_Get2DUIRectIdx(s, e);
  if (slot < 0) return slot;
  const TmqGlUITexSlot* picture = nullptr;
  const auto* image = static_cast<const TmqGlUIImage*>(e->imageData);
  if (image != nullptr) {
    const int index = tmq_gl_GetUITextureIdx(c, image);
    if (index < 0) return index;
    picture = &s->uiTextures.slots[index];
  }
  const TmqGl2DUIRect& r = s->ui.rects[slot];
  const int32_t left = r.geometry[0], right = r.geometry[0] + r.geometry[2];
  const int32_t top = s->surfaceHeight - r.geometry[1], bottom = top - r.geometry[3];
  // The picture's first row at the top; only its own part of a padded texture.
  int32_t s1 = 0x10000, t1 = 0x10000;
  if (picture != nullptr && picture->width > 0 && picture->height > 0) {
    s1 = static_cast<int32_t>((int64_t{image->width} << 16) / picture->width);
    t1 = static_cast<int32_t>((int64_t{image->height} << 16) / picture->height);
  }
  const UiVertex quad[4] = {{left << 16, bottom << 16, 0, 0x10000, 0, t1, {0, 0}},
                            {right << 16, bottom << 16, 0, 0x10000, s1, t1, {0, 0}},
                            {left << 16, top << 16, 0, 0x10000, 0, 0, {0, 0}},
                            {right << 16, top << 16, 0, 0x10000, s1, 0, {0, 0}}};
  const float red = r.colour[0] / 256.0f, green = r.colour[1] / 256.0f, blue = r.colour[2] / 256.0f,
              alpha = r.colour[3] / 256.0f;
  const uint32_t fixed = gl::Enum(c, gl_enum::kFixed);
  const uint32_t texture2D = gl::Enum(c, gl_enum::kTexture2D);
  if (picture != nullptr && tmq_gl_UITextureKind(picture->flags) == kGlUIRgba) {
    gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
    gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  } else {
    gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
  }
  if (picture != nullptr) gl::BindTexture(c, texture2D, picture->texture);
  if (tmq_gl_IsEs2(c)) {
    const TmqGlShaderProgram& p = s->shader;
    gl::Uniform1i(c, p.useTexture, picture != nullptr ? 1 : 0);
    if (picture != nullptr) gl::Uniform1i(c, p.texture0, 0);
    gl::Uniform1i(c, p.useLighting, 0);
    gl::Uniform4f(c, p.color, red, green, blue, alpha);
    gl::EnableVertexAttribArray(c, static_cast<uint32_t>(p.position));
    gl::VertexAttribPointer(c, static_cast<uint32_t>(p.position), 2, fixed, 0, sizeof(UiVertex), &quad[0].x);
    const bool coords = picture != nullptr && p.texCoord0 >= 0;
    if (coords) {
      gl::EnableVertexAttribArray(c, static_cast<uint32_t>(p.texCoord0));
      gl::VertexAttribPointer(c, static_cast<uint32_t>(p.texCoord0), 2, fixed, 0, sizeof(UiVertex), &quad[0].s);
    }
    gl::DrawArrays(c, gl::Enum(c, gl_enum::kTriangleStrip), 0, 4);
    gl::DisableVertexAttribArray(c, static_cast<uint32_t>(p.position));
    if (coords) gl::DisableVertexAttribArray(c, static_cast<uint32_t>(p.texCoord0));
  } else {
    if (picture != nullptr)
      gl::Enable(c, texture2D);
    else
      gl::Disable(c, texture2D);
    gl::Color4x(c, r.colour[0] << 8, r.colour[1] << 8, r.colour[2] << 8, r.colour[3] << 8);
    gl::EnableClientState(c, gl::Enum(c, gl_enum::kVertexArray));
    gl::VertexPointer(c, 2, fixed, sizeof(UiVertex), &quad[0].x);
    if (picture != nullptr) {
      gl::EnableClientState(c, gl::Enum(c, gl_enum::kTextureCoordArray));
      gl::TexCoordPointer(c, 2, fixed, sizeof(UiVertex), &quad[0].s);
    }
    gl::DrawArrays(c, gl::Enum(c, gl_enum::kTriangleStrip), 0, 4);
    gl::DisableClientState(c, gl::Enum(c, gl_enum::kVertexArray));
    if (picture != nullptr) gl::DisableClientState(c, gl::Enum(c, gl_enum::kTextureCoordArray));
  }
  if (picture != nullptr) gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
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
