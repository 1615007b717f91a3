// Overlay lines, polygons and rectangles drawn through GL.
#include "tile/ogl/mesh/overlay_shapes.h"

#include <algorithm>
#include <new>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_memory.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/geometry/float_point.h"
#include "tile/ogl/geometry/plane_shapes.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/model/model_drawing.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/texture/line_textures.h"
#include "tile/ogl/texture/tile_textures.h"

namespace {

// The size serves both the allocation and the capacity passed to the triangulator, so both follow
// when it changes.
constexpr int32_t kScratchEntries = 512;
constexpr int32_t kMinimumRing = 4;  // three corners and the closing point
constexpr int kNoMemory = -5;

// One byte of the colour word as 0 to 1: for 0x80FF0000, shift 16 takes 0xFF and gives 1.0, shift
// 0 gives 0.0.
float Channel(uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; }

// Flat colour, no texture, positions only (three floats a vertex).
void BeginFlat(TmqGlContext* c, uint32_t colour, const TmqGlFloatPoint* vertices) {
  gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
  gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  tmq_gl_BindTextureOrColour(c, 0, gl_enum::kNearest, gl_enum::kClampToEdge, gl_enum::kClampToEdge, 1.0f);
  // Alpha 0 is read as opaque, so 0x000000FF draws solid red while 0x800000FF draws red at
  // 128/255, about half. A caller that wants nothing drawn has to skip the call.
  const uint32_t alpha = colour >> 24;
  const float r = Channel(colour, 0), g = Channel(colour, 8), b = Channel(colour, 16);
  const float a = alpha == 0 ? 1.0f : static_cast<float>(alpha) / 255.0f;
  if (tmq_gl_IsEs2(c)) {
    const TmqGlShaderProgram& p = c->state->shader;
    gl::Uniform4f(c, p.color, r, g, b, a);
    // These vertices carry no texture coordinates. An array left enabled would still be read by
    // the draw from an earlier pointer. A negative location means the program has no such
    // attribute.
    if (p.texCoord0 >= 0) gl::DisableVertexAttribArray(c, static_cast<uint32_t>(p.texCoord0));
  } else {
    gl::Color4f(c, r, g, b, a);
    gl::DisableClientState(c, gl::Enum(c, gl_enum::kTextureCoordArray));
  }
  // The array refers to the caller's memory, so the vertices must stay allocated until the draw
  // call has been made.
  tmq_gl_SetPositionArray(c, gl_enum::kFloat, sizeof(TmqGlFloatPoint), vertices);
}

// Pairs with BeginFlat once the draw is issued; blending ends up off whatever it was before.
void EndFlat(TmqGlContext* c) {
  tmq_gl_ResetPositionArray(c);
  gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
}

}  // namespace

int tmq_gl_DrawOverlayLine(TmqEngine* engine, const int32_t* points, int32_t count, uint32_t fill, uint32_t border,
                           int32_t lineWidth, int32_t borderWidth, const uint8_t* strip) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr) return TMQ_GL_MISSING;
  TmqGlTexture texture;
  TmqGlLineStyle style;
  uint8_t mode = 0;
  int result;
  // Without a strip the texture is made from the two colours and widths; with one, `fill` is no
  // longer a colour and only picks the mesh mode.
  if (strip == nullptr) {
    result = tmq_gl_PrepareLineProfileTexture(engine, fill, border, lineWidth, borderWidth, &texture, &style);
  } else {
    result = tmq_gl_PrepareStripTexture(engine, strip, lineWidth, borderWidth, &texture, &style);
    mode = fill != 0 ? 1 : 0;
  }
  if (result == 0)
    result = tmq_gl_BuildLineMesh(engine, c, points, nullptr, count, nullptr, nullptr, &texture, &style, mode,
                                  kGlLineScreen, 1, 1);
  // Runs after a failure as well, which is why the result is held in a variable and not returned
  // early.
  tmq_gl_FinishImageUse(engine, &texture, strip == nullptr ? 1 : 0);
  return result;
}

// Triangulates the ring on the CPU, draws it in one flat colour, then hands the untouched input
// points to tmq_gl_DrawOverlayLine for the outline.
int tmq_gl_DrawOverlayPolygon(TmqEngine* engine, const int32_t* points, int32_t k, int32_t w, uint32_t outline,
                              uint32_t fill) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr || points == nullptr) return TMQ_GL_MISSING;
  const TmqGlSceneParts* scene = c->state->scene;
  if (k < kMinimumRing || scene == nullptr || scene->services.triangulatePolygon == nullptr) return TMQ_GL_BAD_VALUE;
  // One block holds three arrays: k vertices, the scratch entries and 3 * k indices. With k = 5
  // that is 60 + 1024 + 30 = 1114 bytes. The floats come first, so each array starts at an offset
  // that suits its type.
  const size_t bytes = static_cast<size_t>(k) * sizeof(TmqGlFloatPoint) + kScratchEntries * sizeof(int16_t) +
                       static_cast<size_t>(3 * k) * sizeof(uint16_t);
  auto* block = static_cast<uint8_t*>(tmq_gl_AllocWork(bytes));
  if (block == nullptr) return kNoMemory;
  auto* vertices = reinterpret_cast<TmqGlFloatPoint*>(block);
  auto* scratch = reinterpret_cast<int16_t*>(block + static_cast<size_t>(k) * sizeof(TmqGlFloatPoint));
  auto* indices = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(scratch) + kScratchEntries * sizeof(int16_t));
  const float vh = c->state->viewport.height;
  // Screen y runs down and GL y runs up: in a viewport 600 high, y = 100 becomes 500.
  for (int32_t i = 0; i < k - 1; ++i)
    vertices[i] = {static_cast<float>(points[2 * i]), vh - static_cast<float>(points[2 * i + 1]), 0.0f};
  vertices[k - 1] = vertices[0];
  // The triangulator gets one winding only. Reversing all k points, closing point included, keeps
  // the first and last equal.
  if (tmq_gl_PolygonAreaSign(vertices, k) == 0) std::reverse(vertices, vertices + k);
  // The closing point is left out, so k - 1 distinct corners go in; a simple polygon then needs 3
  // * (k - 3) indices, which fits the room for 3 * k.
  const int n = scene->services.triangulatePolygon(&vertices[0].x, k - 1, 0, indices, 3 * k, scratch, kScratchEntries);
  if (n <= 0 || n > 3 * k) {
    tmq_gl_FreeWork(block);
    return TMQ_GL_BAD_VALUE;
  }
  const bool outlined = w >= 1 && outline != 0;
  // A solid fill without an outline gets a line of width 1 in its own colour along the edge. With
  // a translucent fill the overlap of line and area would show as a darker or denser rim.
  if (!outlined && (fill >> 24) == 0xFF) tmq_gl_DrawOverlayLine(engine, points, k, fill, 0, 1, 0, nullptr);
  BeginFlat(c, fill, vertices);
  gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), n, gl::Enum(c, gl_enum::kUnsignedShort), indices);
  // The draw call has already read the vertices and indices, so the block can go before the state
  // is reset.
  tmq_gl_FreeWork(block);
  EndFlat(c);
  // The outline comes after the fill so that it lies on top; its result becomes the result of the
  // whole call.
  return outlined ? tmq_gl_DrawOverlayLine(engine, points, k, outline, 0, w, 0, nullptr) : 0;
}

int tmq_gl_DrawOverlayRect(TmqEngine* engine, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w,
                           uint32_t outline, uint32_t fill) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr) return TMQ_GL_MISSING;
  const float vh = c->state->viewport.height;
  const TmqGlFloatPoint vertices[4] = {{static_cast<float>(left), vh - top, 0},
                                       {static_cast<float>(left), vh - bottom, 0},
                                       {static_cast<float>(right), vh - bottom, 0},
                                       {static_cast<float>(right), vh - top, 0}};
  // The corners are stored round the rectangle, but a strip needs them in zigzag: 0, 1, 3, 2 gives
  // triangles 0-1-3 and 1-3-2. In stored order the triangles would overlap and leave part of the
  // area empty.
  static constexpr uint16_t kStrip[4] = {0, 1, 3, 2};
  // Without the depth test the rectangle covers what is already drawn, whatever depth that has.
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
  BeginFlat(c, fill, vertices);
  gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangleStrip), 4, gl::Enum(c, gl_enum::kUnsignedShort), kStrip);
  EndFlat(c);
  // Colour 0 means no outline here, so a black one needs its alpha byte set, as in 0xFF000000.
  if (w < 1 || outline == 0) return 0;
  // The outline goes round all four sides, back to the first corner.
  const int32_t ring[10] = {left, top, left, bottom, right, bottom, right, top, left, top};
  return tmq_gl_DrawOverlayLine(engine, ring, 5, outline, 0, w, 0, nullptr);
}
