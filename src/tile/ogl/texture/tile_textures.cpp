// Tile textures and textured quads.
#include "tile/ogl/texture/tile_textures.h"

#include <cstring>
#include <vector>

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_memory.h"
#include "tile/ogl/core/gl_rows.h"
#include "tile/ogl/core/gl_texture_params.h"
#include "tile/ogl/model/model_drawing.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"

namespace {

// Creates, updates, grows and releases 2-D textures, and draws textured quads under both ES 1 and
// ES 2. A texture is a pair of caller-owned words, a GL name and a size word packing type, width
// and height, which the functions here keep in step. Creation takes a name, binds it, sets the
// mipmap parameter and then uploads, since parameters and pixels go to whichever texture is bound.
// Drawing sets depth and blend state, binds the texture or a plain colour, points the vertex
// arrays at four corners, draws and disables the arrays. GL state set on the way is not restored.
constexpr const char* kSourceFile = "tmq_tile_ogltexture";
constexpr const char* kFunctionText = "undefine __FUNCTION__";
// Counted in pixels, so the stack part of an edge buffer takes 512 bytes.
constexpr int kStackEdge = 128;
constexpr uint32_t kTypeMask = 0xFu;
constexpr int8_t kAutomaticMipmaps = 6;

// One vertex of a quad: float position, 16.16 texture coordinate at byte 24.
struct QuadVertex {
  float x, y, z;
  int32_t unused[3];
  int32_t s, t;
};
static_assert(sizeof(QuadVertex) == 32 && offsetof(QuadVertex, s) == 24, "quad vertices are 32 bytes");
// Two triangles that share the diagonal from corner 0 to corner 2.
constexpr uint16_t kQuadIndices[6] = {0, 3, 2, 0, 2, 1};

bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Type in bits 0-3, width in bits 4-17, height in bits 18-31. Type 4 at 256 x 128 gives
// 0x02001004. Sides must stay below 16384, as higher bits are cut off.
uint32_t SizeWord(uint32_t type, int32_t w, int32_t h) {
  return (type & kTypeMask) | ((static_cast<uint32_t>(w) & 0x3FFFu) << 4) |
         ((static_cast<uint32_t>(h) & 0x3FFFu) << 18);
}

// Types 2, 3 and 4 are RGB565, RGB and RGBA. For other types the outputs are left unwritten, so
// the result must be tested before they are used.
bool Format(const TmqGlContext* c, int type, uint32_t* format, uint32_t* glType) {
  static constexpr TmqGlPixels kLayouts[] = {TmqGlPixels::kRgb565, TmqGlPixels::kRgb, TmqGlPixels::kRgba};
  if (type < 2 || type > 4) return false;
  tmq_gl_UploadFormat(c, kLayouts[type - 2], format, glType);
  return true;
}

void TexParameter(TmqGlContext* c, uint32_t pname, int32_t value) { tmq_gl_TexParameter(c, pname, value, false); }

// Needs the texture bound already, and must come before the upload: GL builds the smaller levels
// when level 0 is written.
void AutomaticMipmaps(TmqGlContext* c) {
  if (c->state->control.mipmapMode == kAutomaticMipmaps) TexParameter(c, gl_enum::kGenerateMipmap, 1);
}

// A texture name from GL; 0 (with GL's error flag read and cleared) when it gives none.
uint32_t NewName(TmqGlContext* c, uint32_t* name) {
  gl::GenTextures(c, 1, name);
  if (*name == 0) gl::GetError(c);
  return *name;
}

// Pixels for an edge copy: the stack buffer when it is large enough, else a work block.
struct EdgeBuffer {
  uint32_t stack[kStackEdge];
  uint32_t* pixels = nullptr;
  // The pixels are null when the work block cannot be had; users check this and leave out the
  // edge.
  explicit EdgeBuffer(size_t n) {
    pixels = n <= kStackEdge ? stack : static_cast<uint32_t*>(tmq_gl_AllocWork(n * sizeof(uint32_t)));
  }
  ~EdgeBuffer() {
    if (pixels != stack) tmq_gl_FreeWork(pixels);
  }
};

}  // namespace

// Gives 1 for 0, 8 for 5 and 8 for 8. The loop stops at 0x80000000, because one more shift would
// yield 0 and never end.
uint32_t tmq_gl_NextPow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

// Uploads an image into the bound texture and repeats its last column and row just outside it, so
// linear filtering at the border does not mix in texels that were never written. A negative hs
// means the height without its sign and no repeated row. A 100 x 60 image in a 128 x 64 texture
// gets a column at x + 100 and a row of 101 texels at y + 60.
void tmq_gl_UploadRgbaWithEdges(TmqGlContext* c, int32_t x, int32_t y, int32_t w, int32_t hs, const void* bitmap,
                                uint32_t sizeWord) {
  const int32_t h = hs < 0 ? -hs : hs;
  if (w <= 0 || h == 0 || bitmap == nullptr) return;
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  const uint32_t rgba = gl::Enum(c, gl_enum::kRgba), byte = gl::Enum(c, gl_enum::kUnsignedByte);
  gl::TexSubImage2D(c, target, 0, x, y, w, h, rgba, byte, bitmap);
  const auto* rows = static_cast<const uint8_t*>(bitmap);
  int column = 0;
  // No column is added when the image spans the full texture width, where there is no room for
  // one, or when its width is a power of two.
  if (w != tmq_gl_TextureWidth(sizeWord) && !PowerOfTwo(w)) {
    EdgeBuffer edge(static_cast<size_t>(h));
    if (edge.pixels != nullptr) {
      // Gathers the last pixel of each row into one contiguous strip; memcpy also copes with a
      // bitmap that is not aligned to four bytes.
      for (int32_t i = 0; i < h; ++i)
        std::memcpy(&edge.pixels[i], rows + (static_cast<size_t>(i) * w + (w - 1)) * 4, 4);
      gl::TexSubImage2D(c, target, 0, x + w, y, 1, h, rgba, byte, edge.pixels);
      // Recorded only after the column was written, so the row below covers the corner exactly
      // when there is one.
      column = 1;
    }
  }
  if (hs >= 0 && h != tmq_gl_TextureHeight(sizeWord) && !PowerOfTwo(h)) {
    EdgeBuffer edge(static_cast<size_t>(w + column));
    if (edge.pixels == nullptr) return;
    const uint8_t* last = rows + static_cast<size_t>(h - 1) * w * 4;
    std::memcpy(edge.pixels, last, static_cast<size_t>(w) * 4);
    // The corner texel repeats the image's last pixel.
    if (column == 1) std::memcpy(&edge.pixels[w], last + static_cast<size_t>(w - 1) * 4, 4);
    gl::TexSubImage2D(c, target, 0, x, y + h, w + column, 1, rgba, byte, edge.pixels);
  }
}

// Writes a new name and size word over the caller's, without deleting a texture named there
// before. TMQ_GL_OK does not prove that a texture exists: when GL gives no name the result is
// still OK and the name is 0, so callers must look at the name. The new texture is left bound.
int tmq_gl_CreateTileTexture(TmqEngine* engine, int type, int32_t w, int32_t h, TmqGlTileTexture t,
                             const void* bitmap) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr || t.sizeWord == nullptr || t.name == nullptr) return TMQ_GL_MISSING;
  uint32_t format = 0, glType = 0;
  // Checked before a name is taken, so an unknown type leaves the caller's words unchanged.
  if (!Format(c, type, &format, &glType)) {
    if (engine->rendererRecord != nullptr)
      tmq_tile_SetError(static_cast<TmqTileRenderer*>(engine->rendererRecord), TMQ_GL_OUT_OF_RANGE, __LINE__,
                        kFunctionText, kSourceFile);
    return TMQ_GL_OUT_OF_RANGE;
  }
  if (NewName(c, t.name) == 0) return TMQ_GL_OK;
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  gl::BindTexture(c, target, *t.name);
  AutomaticMipmaps(c);
  std::vector<uint8_t> rows;  // padded rows of 16-bit and 24-bit bitmaps
  // When other sizes are not allowed, the storage is rounded up and the image fills only its
  // corner: 100 x 60 is kept in 128 x 64. The size word records the rounded size, which texture
  // coordinates are divided by.
  if (c->state->npotAllowed == 0 && (!PowerOfTwo(w) || !PowerOfTwo(h))) {
    const int32_t pw = static_cast<int32_t>(tmq_gl_NextPow2(static_cast<uint32_t>(w)));
    const int32_t ph = static_cast<int32_t>(tmq_gl_NextPow2(static_cast<uint32_t>(h)));
    *t.sizeWord = SizeWord(static_cast<uint32_t>(type), pw, ph);
    // Allocates the storage without pixels, because the bitmap is smaller than the texture and has
    // to go in as a sub-image.
    gl::TexImage2D(c, target, 0, static_cast<int32_t>(format), pw, ph, 0, format, glType, nullptr);
    if (bitmap != nullptr) {
      // Only RGBA images get their border repeated; the other types are uploaded as they are.
      if (type == 4)
        tmq_gl_UploadRgbaWithEdges(c, 0, 0, w, h, bitmap, *t.sizeWord);
      else
        gl::TexSubImage2D(c, target, 0, 0, 0, w, h, format, glType, tmq_gl_AlignedRows(bitmap, w, h, type, &rows));
    }
    return TMQ_GL_OK;
  }
  *t.sizeWord = SizeWord(static_cast<uint32_t>(type), w, h);
  gl::TexImage2D(c, target, 0, static_cast<int32_t>(format), w, h, 0, format, glType,
                 tmq_gl_AlignedRows(bitmap, w, h, type, &rows));
  return TMQ_GL_OK;
}

// Replaces a rectangle of an existing texture; its storage and size word stay as they are. Without
// a name there is nothing to update and the call succeeds. The texture is left bound.
int tmq_gl_UpdateTileTexture(TmqEngine* engine, int type, int32_t x, int32_t y, int32_t w, int32_t h,
                             TmqGlTileTexture t, const void* bitmap) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr || t.sizeWord == nullptr || t.name == nullptr) return TMQ_GL_MISSING;
  if (*t.name == 0) return TMQ_GL_OK;
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  gl::BindTexture(c, target, *t.name);
  AutomaticMipmaps(c);
  uint32_t format = 0, glType = 0;
  std::vector<uint8_t> rows;  // padded rows of 16-bit and 24-bit bitmaps
  // Types 2 and 3 use the height without its sign. Other types go in as RGBA, where a negative
  // height also suppresses the repeated bottom row.
  if ((type == 2 || type == 3) && Format(c, type, &format, &glType))
    gl::TexSubImage2D(c, target, 0, x, y, w, h < 0 ? -h : h, format, glType,
                      tmq_gl_AlignedRows(bitmap, w, h < 0 ? -h : h, type, &rows));
  else
    tmq_gl_UploadRgbaWithEdges(c, x, y, w, h, bitmap, *t.sizeWord);
  return TMQ_GL_OK;
}

// Keeps the texture when it is large enough both ways, judged by the size word alone; otherwise
// replaces it by an empty one, losing its pixels. The new size follows the request, not the larger
// of old and new: 256 x 64 asked for 100 x 100 becomes 128 x 128 when powers of two are needed.
void tmq_gl_EnsureTileTexture(TmqEngine* engine, int16_t w16, int16_t h16, TmqGlTileTexture t) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr || t.sizeWord == nullptr || t.name == nullptr) return;
  int32_t w = w16, h = h16;
  if (tmq_gl_TextureWidth(*t.sizeWord) >= w && tmq_gl_TextureHeight(*t.sizeWord) >= h) return;
  tmq_gl_DeleteTexture(c, t.name);
  if (c->state->npotAllowed == 0) {
    // Raised to 1 before the cast, since a negative side would turn into a huge unsigned value.
    w = static_cast<int32_t>(tmq_gl_NextPow2(static_cast<uint32_t>(w > 0 ? w : 1)));
    h = static_cast<int32_t>(tmq_gl_NextPow2(static_cast<uint32_t>(h > 0 ? h : 1)));
  }
  *t.sizeWord = SizeWord(*t.sizeWord & kTypeMask, w, h);
  if (NewName(c, t.name) == 0) return;
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  gl::BindTexture(c, target, *t.name);
  AutomaticMipmaps(c);
  const uint32_t rgba = gl::Enum(c, gl_enum::kRgba);
  gl::TexImage2D(c, target, 0, static_cast<int32_t>(rgba), w, h, 0, rgba, gl::Enum(c, gl_enum::kUnsignedByte), nullptr);
}

// Clears the name, so a second call does nothing, and keeps only the type in the size word. Width
// and height then read as 0, which makes tmq_gl_EnsureTileTexture create a new texture at the next
// positive size.
void tmq_gl_ReleaseTexture(TmqEngine* engine, TmqGlTileTexture t) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || t.sizeWord == nullptr || t.name == nullptr || *t.name == 0) return;
  tmq_gl_DeleteTexture(c, t.name);
  *t.name = 0;
  *t.sizeWord &= kTypeMask;
}

namespace {

// The texture coordinates (16.16) of the source rectangle, moved inside the
// texture when it reaches its right or bottom edge, onto the quad's corners.
void tmq_gl_SetQuadTexCoords(QuadVertex v[4], int32_t x, int32_t y, int32_t w, int32_t h, uint32_t sizeWord) {
  // The caller has ruled out zero sides, which are divisors here. 64 bits keep the products with
  // 65536 from overflowing.
  const int64_t tw = tmq_gl_TextureWidth(sizeWord), th = tmq_gl_TextureHeight(sizeWord);
  // With width 256, w = 64 and x = 224 the sum 288 is too far, so x moves to 192 and s runs from
  // 49152 to 65536, which is 0.75 to 1.0. The unsigned comparison also catches a negative sum.
  if (static_cast<uint32_t>(x + w) >= static_cast<uint32_t>(tw)) x = static_cast<int32_t>(tw - w);
  if (static_cast<uint32_t>(y + h) >= static_cast<uint32_t>(th)) y = static_cast<int32_t>(th - h);
  const int32_t s0 = static_cast<int32_t>(int64_t{x} * 65536 / tw),
                s1 = static_cast<int32_t>((int64_t{x} + w) * 65536 / tw);
  const int32_t t0 = static_cast<int32_t>(int64_t{y} * 65536 / th),
                t1 = static_cast<int32_t>((int64_t{y} + h) * 65536 / th);
  // Same corner order as the vertices: the source's first row lies along y1 and its last along y0.
  const int32_t st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
  for (int i = 0; i < 4; ++i) v[i].s = st[i][0], v[i].t = st[i][1];
}

}  // namespace

// Draws with the texture that is already bound; the name is only tested for 0, which draws nothing
// and counts as success.
int tmq_gl_DrawTexturedQuad(TmqEngine* engine, const TmqGlQuadRect* r, float z, int32_t x, int32_t y, int32_t w,
                            int32_t h, uint32_t sizeWord, uint32_t name) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr || r == nullptr) return TMQ_GL_MISSING;
  if (name == 0) return TMQ_GL_OK;
  // Rejects empty source rectangles, and textures without a size before they are divided by.
  if (w == 0 || h == 0 || tmq_gl_TextureWidth(sizeWord) == 0 || tmq_gl_TextureHeight(sizeWord) == 0)
    return TMQ_GL_OUT_OF_RANGE;
  QuadVertex v[4] = {{r->x0, r->y1, z, {}, 0, 0},
                     {r->x1, r->y1, z, {}, 0, 0},
                     {r->x1, r->y0, z, {}, 0, 0},
                     {r->x0, r->y0, z, {}, 0, 0}};
  tmq_gl_SetQuadTexCoords(v, x, y, w, h, sizeWord);
  // The arrays point into v on the stack, and GL reads them at the draw call, so the draw and the
  // reset must both come before this function returns.
  tmq_gl_SetVertexArrays(c, sizeof(QuadVertex), &v[0].x, &v[0].s);
  gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), 6, gl::Enum(c, gl_enum::kUnsignedShort), kQuadIndices);
  tmq_gl_ResetVertexArrays(c);
  return TMQ_GL_OK;
}

// Draws an opaque quad at depth 0. Depth test and blending remain off afterwards, so later drawing
// that needs them must enable them itself.
int tmq_gl_DrawTileQuad(TmqEngine* engine, const TmqGlQuadRect* r, int32_t x, int32_t y, int32_t w, int32_t h,
                        uint32_t sizeWord, uint32_t name, bool linear) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr) return TMQ_GL_MISSING;
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
  gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
  const uint32_t clamp = gl_enum::kClampToEdge;
  // The mipmap filter is only a request; it becomes plain linear when automatic mipmaps are off.
  tmq_gl_BindTextureOrColour(c, name, linear ? gl_enum::kLinearMipmapLinear : gl_enum::kNearest, clamp, clamp, 1.0f);
  return tmq_gl_DrawTexturedQuad(engine, r, 0.0f, x, y, w, h, sizeWord, name);
}

namespace {

// Opacity runs from 0 to 255 and reaches the shader or the ES 1 colour as a factor: 128 gives
// about 0.5. Blending stays enabled afterwards.
int DrawBlended(TmqEngine* engine, const TmqGlQuadRect* r, float z, int32_t x, int32_t y, int32_t w, int32_t h,
                int opacity, uint32_t sizeWord, uint32_t name, bool linear, bool depth) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr) return TMQ_GL_MISSING;
  // With depth set, the test is left as the caller had it rather than switched on.
  if (!depth) gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
  gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
  gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  const uint32_t clamp = gl_enum::kClampToEdge;
  tmq_gl_BindTextureOrColour(c, name, linear ? gl_enum::kLinearMipmapLinear : gl_enum::kNearest, clamp, clamp,
                             static_cast<float>(opacity) * (1.0f / 255.0f));
  return tmq_gl_DrawTexturedQuad(engine, r, z, x, y, w, h, sizeWord, name);
}

}  // namespace

// The depth test is turned off, so the quad covers what was drawn before whatever its z.
int tmq_gl_DrawTileQuadBlended(TmqEngine* engine, const TmqGlQuadRect* r, float z, int32_t x, int32_t y, int32_t w,
                               int32_t h, int opacity, uint32_t sizeWord, uint32_t name, bool linear) {
  return DrawBlended(engine, r, z, x, y, w, h, opacity, sizeWord, name, linear, false);
}

// Keeps the caller's depth test, so z decides whether nearer geometry hides the quad.
int tmq_gl_DrawGroundQuadBlended(TmqEngine* engine, const TmqGlQuadRect* r, float z, int32_t x, int32_t y, int32_t w,
                                 int32_t h, int opacity, uint32_t sizeWord, uint32_t name, bool linear) {
  return DrawBlended(engine, r, z, x, y, w, h, opacity, sizeWord, name, linear, true);
}

// Both arrays share one stride, as positions and coordinates are interleaved. Coordinates are
// 16.16 fixed point, so 65536 stands for 1.0. Pair each call with tmq_gl_ResetVertexArrays while
// the arrays are still alive.
void tmq_gl_SetVertexArrays(TmqGlContext* c, int32_t stride, const void* positions, const void* texCoords) {
  const uint32_t fixedType = gl::Enum(c, gl_enum::kFixed);
  tmq_gl_SetPositionArray(c, gl_enum::kFloat, stride, positions);
  if (tmq_gl_IsEs2(c)) {
    const TmqGlShaderProgram& p = c->state->shader;
    // A negative location means that the shader has no such attribute, and it must not be passed
    // on as an unsigned index.
    if (p.texCoord0 >= 0) {
      gl::EnableVertexAttribArray(c, static_cast<uint32_t>(p.texCoord0));
      gl::VertexAttribPointer(c, static_cast<uint32_t>(p.texCoord0), 2, fixedType, 0, stride, texCoords);
    }
    return;
  }
  gl::EnableClientState(c, gl::Enum(c, gl_enum::kTextureCoordArray));
  gl::TexCoordPointer(c, 2, fixedType, stride, texCoords);
}

// Follows the same ES 1 and ES 2 split as the setter, so what was enabled there is disabled here
// and no later draw reads the old pointers.
void tmq_gl_ResetVertexArrays(TmqGlContext* c) {
  tmq_gl_ResetPositionArray(c);
  if (tmq_gl_IsEs2(c)) {
    const TmqGlShaderProgram& p = c->state->shader;
    if (p.texCoord0 >= 0) gl::DisableVertexAttribArray(c, static_cast<uint32_t>(p.texCoord0));
    return;
  }
  gl::DisableClientState(c, gl::Enum(c, gl_enum::kTextureCoordArray));
}

// Sets what the next quad is coloured with: the texture under a white colour, or plain grey when
// the name is 0. In both cases factor goes into the alpha. Filters and wrap modes belong to the
// texture object, so they are set after binding and stay with it.
void tmq_gl_BindTextureOrColour(TmqGlContext* c, uint32_t name, uint32_t filter, uint32_t wrapS, uint32_t wrapT,
                                float factor) {
  const bool es2 = tmq_gl_IsEs2(c);
  const TmqGlShaderProgram& p = c->state->shader;
  const uint32_t texture2D = gl::Enum(c, gl_enum::kTexture2D);
  // ES 2 takes the colour as floats in a uniform, ES 1 as 16.16 fixed point, where 1.0 is 65536.
  auto colour = [&](float grey) {
    if (es2)
      gl::Uniform4f(c, p.color, grey, grey, grey, factor);
    else
      gl::Color4x(c, static_cast<int32_t>(grey * 65536.0f), static_cast<int32_t>(grey * 65536.0f),
                  static_cast<int32_t>(grey * 65536.0f), static_cast<int32_t>(factor * 65536.0f));
  };
  if (name == 0) {
    if (es2)
      gl::Uniform1i(c, p.useTexture, 0);
    else
      gl::Disable(c, texture2D);
    colour(0.5f);
    return;
  }
  if (es2) {
    gl::Uniform1i(c, p.useTexture, 1);
    // The sampler is given texture unit 0.
    gl::Uniform1i(c, p.texture0, 0);
  } else {
    gl::Enable(c, texture2D);
  }
  // White leaves the texture's own colours unchanged when the two are multiplied.
  colour(1.0f);
  gl::BindTexture(c, texture2D, name);
  const bool mipmaps = c->state->control.mipmapMode == kAutomaticMipmaps;
  uint32_t minFilter = filter, magFilter = filter;
  // Magnification has no mipmap filters in GL, so it gets plain linear. Minification uses mipmaps
  // only when they are generated, because a texture without its smaller levels is incomplete under
  // such a filter.
  if (filter == gl_enum::kLinearMipmapLinear) {
    minFilter = mipmaps ? gl_enum::kLinearMipmapLinear : gl_enum::kLinear;
    magFilter = gl_enum::kLinear;
  }
  TexParameter(c, gl_enum::kTextureMinFilter, static_cast<int32_t>(gl::Enum(c, minFilter)));
  TexParameter(c, gl_enum::kTextureMagFilter, static_cast<int32_t>(gl::Enum(c, magFilter)));
  TexParameter(c, gl_enum::kTextureWrapS, static_cast<int32_t>(gl::Enum(c, wrapS)));
  TexParameter(c, gl_enum::kTextureWrapT, static_cast<int32_t>(gl::Enum(c, wrapT)));
}
