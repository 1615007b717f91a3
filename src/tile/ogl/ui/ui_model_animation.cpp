/*
 * Plays a short animation of a textured box before a flat background, blocking the calling thread
 * until the last frame or an error. The show call checks its arguments and allocates a model, the
 * init functions fill its records with corners and texture windows, and the player uploads the
 * textures, draws each step and deletes them again. Background quads live in the records from 12
 * on and box faces from 0 on, and one draw routine serves both. The counts in the model decide
 * what is uploaded and drawn, so the records must be filled before playing starts. Coordinates are
 * 16.16 fixed point on both GL paths.
 */
#include "tile/ogl/ui/ui_model_animation.h"

#include <cstring>
#include <memory>
#include <new>

#include "hml/porting.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/model/model_drawing.h"

namespace {

constexpr const char* kShowSource = "tmq_gl_Show3DUIModel";
constexpr const char* kInitSource = "tmq_gl_Init3DUIModel";
// Eight 32-bit integers: position in 0-2, zeros in 3-5, texture coordinates in 6-7. Stride and
// offsets in the draw routine depend on this layout.
constexpr int32_t kVertexBytes = 32;
constexpr float kFieldOfView = 90.0f, kNear = 1.0f, kFar = 5000.0f;

// Records the error and hands the code back, so that a caller can record and return in one
// statement.
int Fail(TmqGlState* s, int code, int line, const char* function, const char* source) {
  tmq_gl_SetError(s, code, line, function, source);
  return code;
}

// Whole number to 16.16. The shift goes through unsigned because shifting a negative signed value
// left is not defined in older C++; the input must fit in 16 signed bits.
int32_t Fixed(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); }

// The first match wins when an id occurs twice. Null means that no picture has the id, and the
// face is then drawn black.
const TmqGl3DUIPicture* tmq_gl_Find3DUIPicture(const TmqGl3DUIPicture* pictures, int32_t count, uint8_t id) {
  for (int32_t i = 0; i < count; ++i)
    if (pictures[i].id == id) return &pictures[i];
  return nullptr;
}

// A quad of four corners (x, y, z each, 16.16) with the picture's window.
void Quad(TmqGl3DUIFace& f, const int32_t corners[4][3], int32_t a, int32_t b, const TmqGl3DUIPicture* p) {
  // Without a picture the record keeps its default one, whose null pixels later stop a texture
  // from being made.
  if (p != nullptr) f.picture = *p;
  int32_t w[4];
  tmq_gl_3DUITexWindow(a, b, p, w);
  // The corners come as lower left, lower right, upper left, upper right. The lower ones take the
  // larger t, since the first uploaded row lies at t = 0 and belongs at the top.
  const int32_t st[4][2] = {{w[0], w[3]}, {w[1], w[3]}, {w[0], w[2]}, {w[1], w[2]}};
  for (int k = 0; k < 4; ++k) {
    std::memset(f.vertices[k], 0, sizeof f.vertices[k]);
    for (int i = 0; i < 3; ++i) f.vertices[k][i] = corners[k][i];
    f.vertices[k][6] = st[k][0];
    f.vertices[k][7] = st[k][1];
  }
  // A non-zero count is what makes the draw routine take this record. The array has room for six
  // vertices, a quad strip uses four.
  f.vertexCount = 4;
}

// Gives each counted record its texture. A record left at texture 0 is no error; it is drawn in
// plain black.
void tmq_gl_Create3DUITextures(TmqGlContext* c, TmqGl3DUIModel* m) {
  const uint32_t target = gl::Enum(c, gl_enum::kTexture2D);
  auto create = [&](TmqGl3DUIFace& f) {
    const TmqGl3DUIPicture& p = f.picture;
    f.texture = 0;
    if (p.pixels == nullptr || p.width <= 0 || p.height <= 0 || (p.kind != kGl3DUIRgba && p.kind != kGl3DUIRgb565))
      return;
    gl::GenTextures(c, 1, &f.texture);
    if (f.texture == 0) return;
    gl::BindTexture(c, target, f.texture);
    const bool rgb = p.kind == kGl3DUIRgb565;
    const uint32_t format = gl::Enum(c, rgb ? gl_enum::kRgb : gl_enum::kRgba);
    // OpenGL ES wants the internal format to equal the pixel format, so the same value is passed
    // twice.
    gl::TexImage2D(c, target, 0, static_cast<int32_t>(format), p.width, p.height, 0, format,
                   gl::Enum(c, rgb ? gl_enum::kUnsignedShort565 : gl_enum::kUnsignedByte), p.pixels);
    const auto linear = static_cast<int32_t>(gl::Enum(c, gl_enum::kLinear));
    // Only level 0 is uploaded, while GL's default minifying filter expects mipmaps; without a
    // linear filter the texture would be incomplete and not sampled.
    for (uint32_t name : {gl_enum::kTextureMinFilter, gl_enum::kTextureMagFilter}) {
      if (gl::HasTexParameterx(c))
        gl::TexParameterx(c, target, gl::Enum(c, name), linear);
      else
        gl::TexParameteri(c, target, gl::Enum(c, name), linear);
    }
  };
  for (int i = 0; i < m->backgroundCount; ++i) create(m->records[kGl3DUIBackgroundFirst + i]);
  for (int i = 0; i < m->faceCount; ++i) create(m->records[i]);
}

// Goes over all records instead of the counts; those that never got a texture hold 0 and are
// skipped.
void tmq_gl_Delete3DUITextures(TmqGlContext* c, TmqGl3DUIModel* m) {
  for (TmqGl3DUIFace& f : m->records)
    if (f.texture != 0) tmq_gl_DeleteTexture(c, &f.texture);
}

// Draws records straight from client memory, so they must stay in place during the call and no
// array buffer may be bound.
void tmq_gl_Draw3DUIFaces(TmqGlContext* c, int32_t count, TmqGl3DUIFace* first) {
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  const uint32_t fixed = gl::Enum(c, gl_enum::kFixed), target = gl::Enum(c, gl_enum::kTexture2D);
  if (es2) {
    gl::ActiveTexture(c, gl::Enum(c, gl_enum::kTexture0));
    gl::Uniform1i(c, s->shader.texture0, 0);
  }
  for (int32_t i = 0; i < count; ++i) {
    TmqGl3DUIFace& f = first[i];
    if (f.vertexCount < 1) continue;
    const void* positions = f.vertices[0];
    const void* coords = &f.vertices[0][6];
    tmq_gl_SetPositionArray(c, gl_enum::kFixed, kVertexBytes, positions);
    if (es2) {
      const auto texCoord = static_cast<uint32_t>(s->shader.texCoord0);
      gl::EnableVertexAttribArray(c, texCoord);
      // Not normalised: GL turns the fixed values into floats, 65536 becoming 1.0.
      gl::VertexAttribPointer(c, texCoord, 2, fixed, 0, kVertexBytes, coords);
    } else {
      gl::EnableClientState(c, gl::Enum(c, gl_enum::kTextureCoordArray));
      gl::TexCoordPointer(c, 2, fixed, kVertexBytes, coords);
    }
    static const uint8_t kWhite[4] = {255, 255, 255, 255}, kBlack[4] = {0, 0, 0, 255};
    if (f.texture != 0) {
      if (es2)
        gl::Uniform1i(c, s->shader.useTexture, 1);
      else
        gl::Enable(c, target);
      gl::BindTexture(c, target, f.texture);
      tmq_gl_SetDrawColour(c, kWhite);
    } else {
      if (es2)
        gl::Uniform1i(c, s->shader.useTexture, 0);
      else
        gl::Disable(c, target);
      tmq_gl_SetDrawColour(c, kBlack);
    }
    // Four vertices in strip order give two triangles, 0-1-2 and 1-2-3, which share the quad's
    // diagonal.
    gl::DrawArrays(c, gl::Enum(c, gl_enum::kTriangleStrip), 0, f.vertexCount);
    // The arrays point into the model, which is freed after playing, so none is left enabled for
    // later drawing.
    tmq_gl_ResetPositionArray(c);
    if (es2)
      gl::DisableVertexAttribArray(c, static_cast<uint32_t>(s->shader.texCoord0));
    else
      gl::DisableClientState(c, gl::Enum(c, gl_enum::kTextureCoordArray));
  }
  if (es2)
    gl::Uniform1i(c, s->shader.useTexture, 0);
  else
    gl::Disable(c, target);
}

// Loads the matrix into GL for the fixed-function path (in 16.16), or into
// the program as the model-view-projection product.
void LoadMatrices(TmqGlContext* c, const float projection[16], const float modelView[16]) {
  // The shader takes one matrix, so projection and model-view are multiplied here. The copy keeps
  // the caller's projection unchanged for the next frame.
  if (tmq_gl_IsEs2(c)) {
    float mvp[16];
    tmq_gl_MatrixCopy(projection, mvp);
    tmq_gl_MatrixMultiply(modelView, mvp);
    gl::UniformMatrix4fv(c, c->state->shader.mvpMatrix, 1, 0, mvp);
    return;
  }
  int32_t fixed[16];
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kProjection));
  gl::LoadIdentity(c);
  tmq_gl_MatrixFloatToFixed(projection, fixed);
  gl::MultMatrixx(c, fixed);
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kModelview));
  gl::LoadIdentity(c);
  tmq_gl_MatrixFloatToFixed(modelView, fixed);
  gl::MultMatrixx(c, fixed);
}

// An unset size counts as 1, which avoids a division by zero in the aspect and an eye lying on its
// own target.
float SurfaceWidth(const TmqGlState* s) { return s->surfaceWidth > 0 ? s->surfaceWidth : 1; }
float SurfaceHeight(const TmqGlState* s) { return s->surfaceHeight > 0 ? s->surfaceHeight : 1; }

// The perspective of 90 degrees up and across the surface: aspect 1, scaled
// by the surface's width over its height.
void tmq_gl_Set3DUIProjection(const TmqGlState* s, float projection[16]) {
  tmq_gl_MatrixIdentity(projection);
  tmq_gl_MatrixPerspective(projection, kFieldOfView, 1.0f, kNear, kFar);
  // With an 800 x 480 surface the eye is 400 away and 90 degrees show 400 units to either side.
  // Scaling y by 800 / 480 leaves 240 up and down, so a unit is one pixel both ways.
  const float aspect[3] = {1.0f, SurfaceWidth(s) / SurfaceHeight(s), 1.0f};
  tmq_gl_MatrixScale(aspect, projection);
}

// The eye half the surface's width in front of the origin, so that the plane
// z = 0 shows one unit a pixel.
void tmq_gl_Set3DUIModelView(const TmqGlState* s, float modelView[16]) {
  tmq_gl_MatrixIdentity(modelView);
  tmq_gl_MatrixLookAt(modelView, 0, 0, SurfaceWidth(s) / 2, 0, 0, 0, 0, 1, 0);
}

int tmq_gl_Draw3DUIModelAnimation(TmqGlContext* c, TmqGl3DUIModel* m, const TmqGl3DUIAnimation* a,
                                  const float projection[16], const float modelView[16]) {
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  // Whole milliseconds: 24 frames a second give 41. A rate of 0 or less, or above 1000, gives 0
  // and the frames run without a pause.
  const uint32_t frameMs = a->framesPerSecond > 0 ? 1000u / static_cast<uint32_t>(a->framesPerSecond) : 0;
  const uint32_t noError = gl::Enum(c, gl_enum::kNoError);
  const uint32_t baseline = c->funcs.slot[kGlSlotTranslate] != nullptr ? gl::GetError(c) : noError;
  static const uint8_t kWhite[4] = {255, 255, 255, 255};
  tmq_gl_SetDrawColour(c, kWhite);
  // With a buffer bound, GL would read the vertex pointers as offsets into it.
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), 0);
  tmq_gl_Create3DUITextures(c, m);
  // The strips do not wind alike: seen from outside, front, left and top run counter-clockwise,
  // back, right and bottom clockwise. Culling would drop half of the box.
  gl::Disable(c, gl::Enum(c, gl_enum::kCullFace));
  gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
  if (m->backgroundCount == 0) gl::ClearColor(c, 0, 0, 0, 0);
  int result = 0;
  uint32_t error = baseline;
  for (int32_t i = 0; i < a->frameCount; ++i) {
    const uint32_t start = tmq_port_GetTickCount();
    gl::Clear(c, gl::Enum(c, gl_enum::kColorBufferBit) | gl::Enum(c, gl_enum::kDepthBufferBit));
    if (m->backgroundCount > 0) {
      // Switching the depth test off also stops depth writes. The background lies at z = 0,
      // through the middle of an unmoved box, and would otherwise hide the box's rear half.
      gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
      LoadMatrices(c, projection, modelView);
      tmq_gl_Draw3DUIFaces(c, m->backgroundCount, &m->records[kGl3DUIBackgroundFirst]);
    }
    gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
    const TmqGl3DUIStep& step = a->steps[i];
    float mv[16];
    // Each step starts from the base camera, so steps are absolute poses and do not add up from
    // frame to frame.
    tmq_gl_MatrixCopy(modelView, mv);
    if (step.translate[0] != 0 || step.translate[1] != 0 || step.translate[2] != 0)
      tmq_gl_MatrixTranslate(step.translate, mv);
    // Matrices are multiplied on the right, so a point is scaled first, then turned about x, y and
    // z, and moved last. Reordering these calls changes the pose.
    if (step.rotate[2] != 0) tmq_gl_MatrixRotate(step.rotate[2], 0, 0, 1, mv);
    if (step.rotate[1] != 0) tmq_gl_MatrixRotate(step.rotate[1], 0, 1, 0, mv);
    if (step.rotate[0] != 0) tmq_gl_MatrixRotate(step.rotate[0], 1, 0, 0, mv);
    if (step.scale[0] != 1 || step.scale[1] != 1 || step.scale[2] != 1) tmq_gl_MatrixScale(step.scale, mv);
    LoadMatrices(c, projection, mv);
    tmq_gl_Draw3DUIFaces(c, m->faceCount, m->records);
    // Read-back into the host's buffer, or the frame shown.
    const TmqGlUiReadBack& rb = s->uiReadBack;
    if (rb.pixels != nullptr && rb.notify != nullptr && gl::HasReadPixels(c)) {
      const uint8_t format = s->control.readBackFormat;
      if (format != 1 && format != 2) {
        // Leaves the loop instead of returning, so that the textures are still deleted and the
        // state below is set.
        result = -1;
        break;
      }
      if (c->mode == kGlModeHooks && c->surfaceBegin != nullptr) c->surfaceBegin(c);
      const uint32_t pixelFormat = gl::Enum(c, format == 1 ? gl_enum::kRgba : gl_enum::kRgb);
      // The buffer must hold width x height pixels of 4 bytes for format 1 or 2 bytes for format
      // 2. The next frame writes into the same buffer if the host leaves it set.
      gl::ReadPixels(c, rb.x, rb.y, rb.width, rb.height, pixelFormat,
                     gl::Enum(c, format == 1 ? gl_enum::kUnsignedByte : gl_enum::kUnsignedShort565), rb.pixels);
      rb.notify(rb.pixels, rb.x, rb.y, rb.width, rb.height, static_cast<uint16_t>(pixelFormat));
    } else if (c->mode == kGlModeHooks && c->surfaceEnd != nullptr) {
      c->surfaceEnd(c, 0, 0);
    }
    error = gl::GetError(c);
    if (error != baseline) break;
    // Unsigned subtraction stays right when the tick counter wraps. A 41 ms frame that took 15
    // sleeps 26; a late frame is not made up for, and none is skipped.
    const uint32_t spent = tmq_port_GetTickCount() - start;
    if (spent < frameMs) tmq_port_Sleep(frameMs - spent);
  }
  (void)es2;
  tmq_gl_Delete3DUITextures(c, m);
  // These are fixed values, not the ones found on entry. The depth test stays on after a drawn
  // frame, and blending stays off.
  gl::Enable(c, gl::Enum(c, gl_enum::kCullFace));
  gl::ClearColor(c, 1, 1, 1, 1);
  if (result != 0) return result;
  if (error != baseline)
    return Fail(s, static_cast<int>(error), __LINE__, "tmq_gl_Draw3DUIModelAnimation", kShowSource);
  return 0;
}

}  // namespace

void tmq_gl_3DUITexWindow(int32_t a, int32_t b, const TmqGl3DUIPicture* p, int32_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (p == nullptr || p->pixels == nullptr || p->width <= 0 || p->height <= 0) return;
  const int32_t w = p->width, h = p->height;
  int32_t f, e, g, k;
  // A picture smaller than the face in either direction is shown at double size: the window spans
  // half the face's pixels. For a picture 40 wide on a face of 100, f = -5 and e = 45, so s runs
  // from -8192 to 73728, beyond the picture's edges.
  if (w < a || h < b) {
    f = (w - (a >> 1)) >> 1, e = (a >> 1) + f, g = -(b >> 1), k = b >> 1;
  } else {
    // A large enough picture is cropped around its centre, one texel a pixel. A 128 x 64 picture
    // on a 100 x 50 face gives f = 14 and e = 114, so s runs from 7168 to 58368, and t likewise
    // from 7 / 64 to 57 / 64.
    f = (w - a) >> 1, e = a + f, g = -b, k = b;
  }
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  out[0] = static_cast<int32_t>(static_cast<float>(f) / fw * 65536.0f);
  out[1] = static_cast<int32_t>(static_cast<float>(e) / fw * 65536.0f);
  out[2] = static_cast<int32_t>(static_cast<float>((h + g) >> 1) / fh * 65536.0f);
  out[3] = static_cast<int32_t>(static_cast<float>(k + ((h - k) >> 1)) / fh * 65536.0f);
}

int tmq_gl_3DUIInitBackGround(TmqGlState* s, int32_t width, int32_t height, const TmqGl3DUIPicture* pictures,
                              int32_t count, TmqGl3DUIModel* m) {
  const TmqGl3DUIPicture* whole = nullptr;
  const TmqGl3DUIPicture* left = nullptr;
  const TmqGl3DUIPicture* right = nullptr;
  int met = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t id = pictures[i].id;
    if (id == kGl3DUIBackground) {
      whole = &pictures[i];
      ++met;
      // A whole background ends the search, and later entries are ignored. Halves met before it
      // still count, so a left half followed by a whole one ends in -7.
      break;
    }
    if (id == kGl3DUIBackgroundLeft) left = &pictures[i], ++met;
    if (id == kGl3DUIBackgroundRight) right = &pictures[i], ++met;
  }
  if (met >= 3) return Fail(s, -7, 188, "tmq_gl_3DUIInitBackGround", kInitSource);
  // The sizes are read as signed 16-bit, so they must not exceed 32767. Halving drops an odd
  // pixel: 101 gives a quad 100 wide.
  const int32_t w2 = Fixed(static_cast<int16_t>(width) >> 1), h2 = Fixed(static_cast<int16_t>(height) >> 1);
  if (met == 1) {
    // A single half without its partner.
    if (whole == nullptr) return Fail(s, -3, 193, "tmq_gl_3DUIInitBackGround", kInitSource);
    const int32_t q[4][3] = {{-w2, -h2, 0}, {w2, -h2, 0}, {-w2, h2, 0}, {w2, h2, 0}};
    Quad(m->records[kGl3DUIBackgroundFirst], q, width, height, whole);
  } else if (met == 2) {
    // Two matches must be one of each side; the same half twice fails here.
    if (left == nullptr || right == nullptr) return Fail(s, -7, 198, "tmq_gl_3DUIInitBackGround", kInitSource);
    const int32_t ql[4][3] = {{-w2, -h2, 0}, {0, -h2, 0}, {-w2, h2, 0}, {0, h2, 0}};
    const int32_t qr[4][3] = {{0, -h2, 0}, {w2, -h2, 0}, {0, h2, 0}, {w2, h2, 0}};
    Quad(m->records[kGl3DUIBackgroundFirst], ql, width, height, left);
    Quad(m->records[kGl3DUIBackgroundFirst + 1], qr, width, height, right);
  }
  // No background at all is valid and stores 0; the player then clears to transparent black. A
  // failed call leaves the count as it was.
  m->backgroundCount = static_cast<int16_t>(met);
  return 0;
}

int tmq_gl_3DUIInitCube(TmqGlState* s, int32_t width, int32_t height, int32_t depth, const TmqGl3DUIPicture* pictures,
                        int32_t count, TmqGl3DUIModel* m) {
  const int rc = tmq_gl_3DUIInitBackGround(s, width, height, pictures, count, m);
  if (rc != 0) return rc;
  const int32_t w2 = Fixed(static_cast<int16_t>(width) >> 1), h2 = Fixed(static_cast<int16_t>(height) >> 1),
                d2 = Fixed(static_cast<int16_t>(depth) >> 1);
  // The order of the faces is that of the picture ids 0 to 5, as the loop below uses the index for
  // both.
  const int32_t faces[6][4][3] = {
      {{-w2, -h2, d2}, {w2, -h2, d2}, {-w2, h2, d2}, {w2, h2, d2}},
      {{-w2, -h2, -d2}, {w2, -h2, -d2}, {-w2, h2, -d2}, {w2, h2, -d2}},
      {{-w2, -h2, -d2}, {-w2, -h2, d2}, {-w2, h2, -d2}, {-w2, h2, d2}},
      {{w2, -h2, -d2}, {w2, -h2, d2}, {w2, h2, -d2}, {w2, h2, d2}},
      {{-w2, h2, d2}, {w2, h2, d2}, {-w2, h2, -d2}, {w2, h2, -d2}},
      {{-w2, -h2, d2}, {w2, -h2, d2}, {-w2, -h2, -d2}, {w2, -h2, -d2}},
  };
  // Each face's size in pixels for centring its picture: the sides are depth wide, top and bottom
  // are depth high.
  const int32_t sizes[6][2] = {{width, height}, {width, height}, {depth, height},
                               {depth, height}, {width, depth},  {width, depth}};
  for (int i = 0; i < 6; ++i)
    Quad(m->records[i], faces[i], sizes[i][0], sizes[i][1],
         tmq_gl_Find3DUIPicture(pictures, count, static_cast<uint8_t>(i)));
  m->faceCount = 6;
  return 0;
}

int tmq_gl_Show3DUIModelAnimation(TmqEngine* engine, uint32_t size, int32_t depth, int32_t modelKind,
                                  const TmqGl3DUIPicture* pictures, int32_t count,
                                  const TmqGl3DUIAnimation* animation) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  // Without a GL state there is nowhere to record an error, so only the code is returned.
  if (c == nullptr || s == nullptr) return -2;
  constexpr const char* kFn = "tmq_gl_Show3DUIModelAnimation";
  if (pictures == nullptr || count < 1 || animation == nullptr || animation->steps == nullptr)
    return Fail(s, -2, 767, kFn, kShowSource);
  if (modelKind == 0 && depth <= 0) return Fail(s, -3, 773, kFn, kShowSource);
  // An empty animation succeeds before anything is allocated, and before the model kind is looked
  // at.
  if (animation->frameCount <= 0) return 0;
  // A model takes a few kilobytes, so it goes on the heap; the pointer frees it on every return
  // below.
  std::unique_ptr<TmqGl3DUIModel> model(new (std::nothrow) TmqGl3DUIModel());
  if (model == nullptr) return Fail(s, -4, 782, kFn, kShowSource);
  if (modelKind != 0) return Fail(s, -3, 796, kFn, kShowSource);
  // For example 0x00C80140 is 320 wide and 200 high.
  const int32_t width = static_cast<int32_t>(size & 0xFFFF), height = static_cast<int32_t>(size >> 16);
  const int rc = tmq_gl_3DUIInitCube(s, width, height, depth, pictures, count, model.get());
  if (rc != 0) return Fail(s, rc, 796, kFn, kShowSource);
  float projection[16], modelView[16];
  tmq_gl_Set3DUIProjection(s, projection);
  tmq_gl_Set3DUIModelView(s, modelView);
  // The viewport must cover the whole surface for the one-unit-a-pixel projection to hold; it
  // stays set after the call.
  gl::Viewport(c, 0, 0, s->surfaceWidth, s->surfaceHeight);
  return tmq_gl_Draw3DUIModelAnimation(c, model.get(), animation, projection, modelView);
}
