// Flat 2-D UI element quads (see ui_element_quads.h).
#include "tile/ogl/ui/ui_element_quads.h"

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/texture/ui_textures.h"

namespace {

// Draws one UI element as a strip of four vertices in 16.16 fixed point, either with its picture
// or in a flat colour. tmq_gl_Draw2DUIElement finds the element's rectangle slot, gets the
// picture's texture from the UI texture manager, has tmq_gl_Build2DUIQuad compute the corners and
// then feeds them to GL, through shader attributes on ES 2 or client arrays otherwise. The colour
// of the rectangle slot is used only when there is no texture.
int32_t Fixed(float v) { return static_cast<int32_t>(v * 65536.0f); }

}  // namespace

// Corners run bottom left, bottom right, top left, top right, as a triangle strip needs.
// Coordinates must stay within 16 bits signed, or the multiplication by 65536 overflows.
void tmq_gl_Build2DUIQuad(const TmqGlState* s, const TmqGlUiElement* e, const TmqGlUITexSlot* texture,
                          TmqGlUiVertex v[4]) {
  // The element's rectangle is counted from the surface's top; GL's rows from its bottom.
  const int32_t x0 = e->geometry[0], x1 = e->geometry[0] + e->geometry[2];
  // On a surface 800 high, an element at top 20 with height 50 spans y 730 to 780.
  const int32_t y1 = s->surfaceHeight - e->geometry[1], y0 = y1 - e->geometry[3];
  int32_t u = 0, t = 0;
  const auto* image = static_cast<const TmqGlUIImage*>(e->imageData);
  if (texture != nullptr && image != nullptr && texture->width > 0 && texture->height > 0) {
    // Only the part of the texture that holds the picture is shown: 100 pixels in a texture 128
    // wide give 0.78125, or 51200. The picture's first row lies at t = 0, which is why the upper
    // vertices take 0 and the lower ones t.
    u = Fixed(static_cast<float>(image->width) / static_cast<float>(texture->width));
    t = Fixed(static_cast<float>(image->height) / static_cast<float>(texture->height));
  }
  v[0] = TmqGlUiVertex{x0 * 65536, y0 * 65536, 0, {0, 0, 0}, 0, t};
  v[1] = TmqGlUiVertex{x1 * 65536, y0 * 65536, 0, {0, 0, 0}, u, t};
  v[2] = TmqGlUiVertex{x0 * 65536, y1 * 65536, 0, {0, 0, 0}, 0, 0};
  v[3] = TmqGlUiVertex{x1 * 65536, y1 * 65536, 0, {0, 0, 0}, u, 0};
}

// A component of 128 becomes 0.5, or 32768 in fixed point. ES 2 has no current colour, so there
// the value goes into the shader's uniform.
void tmq_gl_Set2DUIColour(TmqGlContext* c, const TmqGl2DUIRect* slot) {
  const float k = 1.0f / 256.0f;
  const float r = slot->colour[0] * k, g = slot->colour[1] * k, b = slot->colour[2] * k, a = slot->colour[3] * k;
  if (tmq_gl_IsEs2(c)) {
    gl::Uniform4f(c, c->state->shader.color, r, g, b, a);
    return;
  }
  gl::Color4x(c, static_cast<int32_t>(r * 65536.0f), static_cast<int32_t>(g * 65536.0f),
              static_cast<int32_t>(b * 65536.0f), static_cast<int32_t>(a * 65536.0f));
}

int tmq_gl_Draw2DUIElement(TmqGlContext* c, const TmqGlUiElement* e) {
  if (c == nullptr || c->state == nullptr || e == nullptr) return TMQ_GL_MISSING;
  TmqGlState* s = c->state;
  // A negative result here or from the texture lookup is passed on before any drawing state is
  // set.
  const int slot = tmq_gl_Get2DUIRectIdx(s, e);
  if (slot < 0) return slot;
  const TmqGlUITexSlot* texture = nullptr;
  if (const auto* image = static_cast<const TmqGlUIImage*>(e->imageData); image != nullptr) {
    // The element's picture is looked up as a fresh one (eviction weight 0).
    TmqGlUIImage fresh = *image;
    fresh.weight = 0;
    // Each draw that finds its key raises the use count, so pictures drawn often are the last to
    // go when the table is full.
    const int index = tmq_gl_GetUITextureIdx(c, &fresh);
    if (index < 0) return index;
    texture = &s->uiTextures.slots[index];
  }
  TmqGlUiVertex quad[4];
  tmq_gl_Build2DUIQuad(s, e, texture, quad);
  const bool textured = texture != nullptr && texture->texture != 0;
  const uint32_t texture2D = gl::Enum(c, gl_enum::kTexture2D);
  const bool es2 = tmq_gl_IsEs2(c);
  if (textured) {
    // Only RGBA pictures carry alpha; the others are drawn with blending off.
    if (tmq_gl_UITextureKind(texture->flags) == kGlUIRgba) {
      gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
      gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
    } else {
      gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
    }
    if (es2) {
      gl::ActiveTexture(c, gl::Enum(c, gl_enum::kTexture0));
      gl::Uniform1i(c, s->shader.useTexture, 1);
      gl::Uniform4f(c, s->shader.color, 1.0f, 1.0f, 1.0f, 1.0f);
    } else {
      gl::Enable(c, texture2D);
      // 0x10000 is 1.0. GL keeps the last colour set, and white stops a flat quad drawn earlier
      // from tinting the picture.
      gl::Color4x(c, 0x10000, 0x10000, 0x10000, 0x10000);
    }
    gl::BindTexture(c, texture2D, texture->texture);
  } else {
    if (es2)
      gl::Uniform1i(c, s->shader.useTexture, 0);
    else
      gl::Disable(c, texture2D);
    tmq_gl_Set2DUIColour(c, &s->ui.rects[slot]);
  }
  const uint32_t fixed = gl::Enum(c, gl_enum::kFixed);
  const uint8_t notNormalised = static_cast<uint8_t>(gl::Enum(c, 0));
  if (es2) {
    const TmqGlShaderProgram& p = s->shader;
    gl::Uniform1i(c, p.useLighting, 0);
    gl::EnableVertexAttribArray(c, static_cast<uint32_t>(p.position));
    // The pointer leads into the local array, so the draw must happen before this function
    // returns. It also needs no array buffer bound, as GL would then read the address as an
    // offset.
    gl::VertexAttribPointer(c, static_cast<uint32_t>(p.position), 3, fixed, notNormalised, sizeof(TmqGlUiVertex),
                            &quad[0].x);
    // A location of -1 means the program has no such attribute; cast to unsigned it would be an
    // invalid index.
    const bool coords = p.texCoord0 >= 0;
    if (coords) {
      gl::EnableVertexAttribArray(c, static_cast<uint32_t>(p.texCoord0));
      gl::VertexAttribPointer(c, static_cast<uint32_t>(p.texCoord0), 2, fixed, notNormalised, sizeof(TmqGlUiVertex),
                              &quad[0].s);
    }
    // The sampler reads unit 0, the unit made active before the texture was bound.
    gl::Uniform1i(c, p.texture0, 0);
    gl::DrawArrays(c, gl::Enum(c, gl_enum::kTriangleStrip), 0, 4);
    gl::DisableVertexAttribArray(c, static_cast<uint32_t>(p.position));
    if (coords) gl::DisableVertexAttribArray(c, static_cast<uint32_t>(p.texCoord0));
  } else {
    gl::EnableClientState(c, gl::Enum(c, gl_enum::kVertexArray));
    gl::VertexPointer(c, 3, fixed, sizeof(TmqGlUiVertex), &quad[0].x);
    gl::EnableClientState(c, gl::Enum(c, gl_enum::kTextureCoordArray));
    gl::TexCoordPointer(c, 2, fixed, sizeof(TmqGlUiVertex), &quad[0].s);
    gl::DrawArrays(c, gl::Enum(c, gl_enum::kTriangleStrip), 0, 4);
    // Switched off again so that a later draw does not read vertices from a stack frame that is
    // gone.
    gl::DisableClientState(c, gl::Enum(c, gl_enum::kVertexArray));
    gl::DisableClientState(c, gl::Enum(c, gl_enum::kTextureCoordArray));
  }
  return TMQ_GL_OK;
}
