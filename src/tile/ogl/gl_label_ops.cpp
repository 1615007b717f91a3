// The label operations table filled from the GL core.
#include "tile/ogl/gl_label_ops.h"

#include <cstring>
#include <vector>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/ogl/view/window_projection.h"

namespace {

// The `gl` pointer handed to each operation has to be the host, as tmq_gl_FillLabelOps stores it
// in the table.
TmqGlLabelOpsHost* Host(void* gl) { return static_cast<TmqGlLabelOpsHost*>(gl); }
TmqGlTileTexture Texture(TmqGlTextureHandle h) { return TmqGlTileTexture{h.sizeWord, h.name}; }

int BytesPerPixel(int type) { return type == 2 ? 2 : type == 3 ? 3 : 4; }

// Rows of a bitmap as GL reads them (tightly packed); a copy when the caller's
// rows lie further apart.
const uint8_t* TightRows(const uint8_t* pixels, int type, int32_t w, int32_t h, int32_t stride,
                         std::vector<uint8_t>* copy) {
  const int32_t row = w * BytesPerPixel(type);
  // Rows that are already tight are passed through uncopied. For width 3 at 2 bytes a pixel and
  // stride 8, 6 of every 8 bytes are copied. The result then points into `copy`, which must
  // outlive its use.
  if (pixels == nullptr || stride == row || h <= 0 || w <= 0) return pixels;
  copy->resize(static_cast<size_t>(row) * h);
  for (int32_t r = 0; r < h; ++r)
    std::memcpy(copy->data() + static_cast<size_t>(r) * row, pixels + static_cast<size_t>(r) * stride,
                static_cast<size_t>(row));
  return copy->data();
}

// ES 2 has no matrix stacks, so the host keeps its own matrices and their product has to be
// uploaded after each change. The uniform goes to the program in use at that moment. Otherwise
// this does nothing, as GL's own stacks hold the matrices.
void LoadMvp(TmqGlLabelOpsHost* h) {
  TmqGlContext* c = tmq_gl_ContextOf(h->engine);
  if (c == nullptr || c->state == nullptr || !tmq_gl_IsEs2(c)) return;
  float mvp[16];
  tmq_gl_MatrixCopy(h->projection, mvp);
  tmq_gl_MatrixMultiply(h->modelView, mvp);
  gl::UniformMatrix4fv(c, c->state->shader.mvpMatrix, 1, 0, mvp);
}

int DrawQuad(void* g, const TmqGlQuad* q, float z, int32_t tx, int32_t ty, int32_t w, int32_t h, int opacity,
             bool smooth, uint32_t sizeWord, uint32_t name) {
  const TmqGlQuadRect r{q->x0, q->y0, q->x1, q->y1};
  TmqGlLabelOpsHost* host = Host(g);
  // GroundDepth sets `ground`, so it has to be called before the quads it is meant for.
  return (host->ground ? tmq_gl_DrawGroundQuadBlended : tmq_gl_DrawTileQuadBlended)(host->engine, &r, z, tx, ty, w, h,
                                                                                    opacity, sizeWord, name, smooth);
}

void Begin2D(void* g) {
  TmqGlLabelOpsHost* h = Host(g);
  const TmqGlState* s = tmq_gl_StateOf(h->engine);
  if (s == nullptr) return;
  // The host's copies are set alongside the core's projection because Turn and LoadMvp work from
  // them on ES 2.
  tmq_gl_MatrixIdentity(h->projection);
  tmq_gl_MatrixOrtho(h->projection, 0.0f, s->surfaceWidth, 0.0f, s->surfaceHeight, 0.0f, 100.0f);
  tmq_gl_MatrixIdentity(h->modelView);
  tmq_gl_Begin2DProjection(h->engine);
}

void Begin3D(void* g) {
  TmqGlLabelOpsHost* h = Host(g);
  const TmqGlState* s = tmq_gl_StateOf(h->engine);
  if (s == nullptr) return;
  // This also replaces a projection scaled by GroundDepth, so on ES 2 the ground depth has to be
  // set after this call.
  tmq_gl_MatrixCopy(s->projection, h->projection);
  tmq_gl_MatrixCopy(s->modelView, h->modelView);
  tmq_gl_Begin3DProjection(h->engine);
}

int Create(void* g, int type, int32_t w, int32_t h, TmqGlTextureHandle t, const uint8_t* pixels, int32_t stride) {
  // Declared here so that any repacked rows live until the texture call has returned.
  std::vector<uint8_t> copy;
  return tmq_gl_CreateTileTexture(Host(g)->engine, type, w, h, Texture(t),
                                  TightRows(pixels, type, w, h, stride, &copy));
}

int Ensure(void* g, int32_t w, int32_t h, TmqGlTextureHandle t) {
  // Checked before the narrowing to 16 bits, where 70000 would turn into 4464.
  if (w < 0 || h < 0 || w > 0x3FFF || h > 0x3FFF) return TMQ_GL_OUT_OF_RANGE;
  tmq_gl_EnsureTileTexture(Host(g)->engine, static_cast<int16_t>(w), static_cast<int16_t>(h), Texture(t));
  // Success is read from the texture name, which the handle reaches through a pointer.
  return *t.name != 0 ? TMQ_GL_OK : TMQ_GL_CREATE_FAILED;
}

int Update(void* g, int type, int32_t x, int32_t y, int32_t w, int32_t h, TmqGlTextureHandle t, const uint8_t* pixels,
           int32_t stride) {
  std::vector<uint8_t> copy;
  return tmq_gl_UpdateTileTexture(Host(g)->engine, type, x, y, w, h, Texture(t),
                                  TightRows(pixels, type, w, h, stride, &copy));
}

// The frame's time budget is the GL map scene's: without a scene (or its budget
// service) the time never runs out.
int FrameTime(void* g) {
  const TmqGlSceneParts* scene = tmq_gl_SceneOf(Host(g)->engine);
  if (scene == nullptr || scene->services.frameTimeElapsed == nullptr) return 0;
  return scene->services.frameTimeElapsed(scene->services.scene, kGlBudgetLabelTexture);
}

void Release(void* g, TmqGlTextureHandle t) { tmq_gl_ReleaseTexture(Host(g)->engine, Texture(t)); }

int ProjectRect(void* g, float x, float y, float z, float w, float h, int32_t box[4]) {
  return tmq_gl_ProjectLabelRect(Host(g)->engine, x, y, z, w, h, box);
}

// ES 2 has a single slot, so a second Save before Restore overwrites the first; the other path
// pushes on GL's stack and needs a matching Restore to pop it.
void Save(void* g) {
  TmqGlLabelOpsHost* h = Host(g);
  TmqGlContext* c = tmq_gl_ContextOf(h->engine);
  if (c == nullptr || c->state == nullptr) return;
  if (tmq_gl_IsEs2(c))
    tmq_gl_MatrixCopy(h->modelView, h->kept);
  else
    gl::PushMatrix(c);
}

void Turn(void* g, float cx, float cy, float z, float degrees) {
  TmqGlLabelOpsHost* h = Host(g);
  TmqGlContext* c = tmq_gl_ContextOf(h->engine);
  if (c == nullptr || c->state == nullptr) return;
  if (!tmq_gl_IsEs2(c)) {
    gl::Translatef(c, cx, cy, z);
    gl::Rotatef(c, degrees, 0.0f, 0.0f, 1.0f);
    gl::Translatef(c, -cx, -cy, -z);
    return;
  }
  // The last transform added acts first on a point: the centre moves to the origin, the turn
  // follows, and the centre moves back. Turning by 90 degrees about (10, 0) takes (12, 0) through
  // (2, 0) and (0, 2) to (10, 2).
  const float to[3] = {cx, cy, z}, back[3] = {-cx, -cy, -z};
  tmq_gl_MatrixTranslate(to, h->modelView);
  tmq_gl_MatrixRotate(degrees, 0.0f, 0.0f, 1.0f, h->modelView);
  tmq_gl_MatrixTranslate(back, h->modelView);
  LoadMvp(h);
}

void Restore(void* g) {
  TmqGlLabelOpsHost* h = Host(g);
  TmqGlContext* c = tmq_gl_ContextOf(h->engine);
  if (c == nullptr || c->state == nullptr) return;
  if (!tmq_gl_IsEs2(c)) {
    gl::PopMatrix(c);
    return;
  }
  tmq_gl_MatrixCopy(h->kept, h->modelView);
  // Without the upload the shader would go on drawing with the turned matrix.
  LoadMvp(h);
}

// Scaling the eye's coordinates about the eye moves a point along its line of
// sight: its screen place stays, its depth shrinks by the factor.
constexpr float kGroundPull = 1.0f / 1024.0f, kGroundPullStep = 1.0f / 16384.0f;

// A non-negative `order` starts or changes ground drawing, with higher orders nearer to the eye; a
// negative one ends it and switches the depth test off.
void GroundDepth(void* g, int order) {
  TmqGlLabelOpsHost* h = Host(g);
  TmqGlContext* c = tmq_gl_ContextOf(h->engine);
  if (c == nullptr || c->state == nullptr) return;
  const bool es2 = tmq_gl_IsEs2(c);
  // Takes off the projection pushed by the previous ground call, so repeated calls do not grow the
  // stack. It must look at `ground` before the new value is stored.
  if (!es2 && h->ground) {
    gl::MatrixMode(c, gl::Enum(c, gl_enum::kProjection));
    gl::PopMatrix(c);
    gl::MatrixMode(c, gl::Enum(c, gl_enum::kModelview));
  }
  h->ground = order >= 0;
  if (!h->ground) {
    gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
    if (es2) {
      tmq_gl_MatrixCopy(c->state->projection, h->projection);
      LoadMvp(h);
    }
    return;
  }
  gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
  // Less-or-equal lets quads of the same depth draw over each other in turn.
  gl::DepthFunc(c, gl::Enum(c, gl_enum::kLequal));
  // Order 0 gives 1 - 1/1024, and order 16 twice that pull, 1 - 2/1024. The factor stays positive
  // for orders below 16368.
  const float f = 1.0f - kGroundPull - kGroundPullStep * static_cast<float>(order);
  if (es2) {
    const float pull[3] = {f, f, f};
    // Starting from the state's projection each time keeps successive pulls from multiplying.
    tmq_gl_MatrixCopy(c->state->projection, h->projection);
    tmq_gl_MatrixScale(pull, h->projection);
    LoadMvp(h);
    return;
  }
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kProjection));
  gl::PushMatrix(c);
  gl::Scalef(c, f, f, f);
  // Modelview has to be current again, because Save, Turn and Restore act on whichever stack is
  // selected.
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kModelview));
}

bool ReadScreen(void* g, int32_t left, int32_t top, int32_t width, int32_t height, uint8_t* rgba) {
  TmqGlContext* c = tmq_gl_ContextOf(Host(g)->engine);
  if (c == nullptr || c->state == nullptr || rgba == nullptr || !gl::HasReadPixels(c)) return false;
  const int32_t H = c->state->surfaceHeight;
  if (width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > c->state->surfaceWidth || top + height > H)
    return false;
  // GL counts rows from the bottom: on a surface 100 high, top 10 and height 20 start at row 70.
  // Four bytes a pixel also fit GL's default row alignment, so the rows come without padding.
  gl::ReadPixels(c, left, H - top - height, width, height, gl::Enum(c, gl_enum::kRgba),
                 gl::Enum(c, gl_enum::kUnsignedByte), rgba);
  if (gl::GetError(c) != gl::Enum(c, gl_enum::kNoError)) return false;
  // GL's rows run from the bottom.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> swap(row);
  // Swaps rows from the outside inwards; with an odd height the middle row stays where it is.
  for (int32_t y = 0; y < height / 2; ++y) {
    uint8_t* a = rgba + static_cast<size_t>(y) * row;
    uint8_t* b = rgba + static_cast<size_t>(height - 1 - y) * row;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  return true;
}

}  // namespace

// The table points back at the host that contains it, so the host must stay at its address while
// the table is used; in a copied host, `ops.gl` would still name the first one.
void tmq_gl_FillLabelOps(TmqGlLabelOpsHost* host, TmqEngine* engine) {
  *host = TmqGlLabelOpsHost{};
  host->engine = engine;
  // Identity matrices give Turn and LoadMvp defined values even before a projection is begun.
  tmq_gl_MatrixIdentity(host->projection);
  tmq_gl_MatrixIdentity(host->modelView);
  tmq_gl_MatrixIdentity(host->kept);
  TmqGlLabelOps& o = host->ops;
  o.gl = host;
  o.drawTileQuadBlended = &DrawQuad;
  o.begin3DProjection = &Begin3D;
  o.begin2DProjection = &Begin2D;
  o.createTileTexture = &Create;
  o.ensureLabelTexture = &Ensure;
  o.updateTileTexture = &Update;
  o.releaseTexture = &Release;
  o.frameTimeElapsed = &FrameTime;
  o.projectLabelRect = &ProjectRect;
  o.saveMatrix = &Save;
  o.turnAbout = &Turn;
  o.restoreMatrix = &Restore;
  o.groundDepth = &GroundDepth;
  o.readScreen = &ReadScreen;
}
