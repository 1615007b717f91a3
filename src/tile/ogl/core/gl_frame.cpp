// Frame set-up of a GL-drawn window: display parameters, projection and
// model-view matrices, viewport and surface clearing; the deferred deletion
// of texture ids, the stage timers and the over-pass records.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/core_block.h"
#include "platform/clock.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/scene/gl_camera_matrices.h"
#include "tile/renderer.h"

namespace {

// Turns a window's display parameters into the state that the rest of the frame reads, and builds
// the camera matrices from it. tmq_gl_InitDisplayParams fills the display and camera state and
// tmq_gl_SetViewport the viewport and aspect ratio; both have to run before the projection matrix
// is built, which reads all of these. The matrix functions write into the caller's array and do
// not load the result into GL. Texture ids can be parked in a queue in the state and deleted
// together at a flush, and stage timers collect ticks only while the profiling option is on.
constexpr const char* kSource = "tmq_gl_Common";
// Degrees to radians, pi / 180: 30 degrees become about 0.5236.
constexpr float kRadians = 0.0174532924f;

// Stage 4 has no timer, so stage 5 moves down into slot 4 and the array has no gap. The -1 for
// other stages makes begin and end do nothing.
int TimerIndex(int stage) {
  switch (stage) {
    case 0:
    case 1:
    case 2:
    case 3:
      return stage;
    case 5:
      return 4;
    default:
      return -1;
  }
}

// Compares the whole masked field, so a field that holds some other non-zero value does not count
// as on.
bool Profiling(const TmqGlState* s) { return (s->control.options & kGlOptProfilingMask) == kGlOptProfilingOn; }

// Fixed point with 1024 as 1.0: the sine of 30 degrees is stored as 512. Sines and cosines stay
// within -1024 to 1024 and so fit 16 bits.
int16_t Scaled1024(double v) { return static_cast<int16_t>(std::lround(v * 1024.0)); }

// The perspective of render kinds other than 0: a frustum whose centre of
// projection lies on the anchor (screen pixels, y down).
void PerspectiveFromAnchor(float m[16], int32_t anchorX, int32_t anchorY, int fieldOfView, int32_t width,
                           int32_t height, float nearZ, float farZ) {
  // Avoids a division by a zero height and an empty depth range; m is then not written.
  if (width <= 0 || height <= 0 || farZ == nearZ) return;
  // The field of view sets the size of one pixel on the near plane, and the anchor only slides the
  // frustum. With near 1, 90 degrees, a window of 800 x 600 and the anchor at (400, 400), a pixel
  // is 2/600, which gives left -1.333, right 1.333, top 1.333 and bottom -0.667: still 2 high, but
  // off centre.
  const float top = nearZ * std::tan(fieldOfView * 0.5f * kRadians);
  const float pixel = 2.0f * top / static_cast<float>(height);
  const float l = -anchorX * pixel, r = (width - anchorX) * pixel;
  const float t = anchorY * pixel, b = -(height - anchorY) * pixel;
  tmq_gl_Frustum(m, l, r, b, t, nearZ, farZ);
}

}  // namespace

void tmq_gl_ProfileBegin(TmqGlState* s, int stage) {
  const int i = TimerIndex(stage);
  if (s == nullptr || i < 0 || !Profiling(s)) return;
  s->timers[i].running = 1;
  s->timers[i].start = plat::tick_count();
}

void tmq_gl_ProfileEnd(TmqGlState* s, int stage) {
  const int i = TimerIndex(stage);
  if (s == nullptr || i < 0 || !Profiling(s) || s->timers[i].running == 0) return;
  TmqGlStageTimer& t = s->timers[i];
  // The difference is held in 32 unsigned bits, so a 32-bit counter that wraps once between begin
  // and end still gives the right span: from 0xFFFFFFF0 to 0x10 is 32 ticks.
  const uint32_t ticks = plat::tick_count() - t.start;
  t.running = 0;
  t.total += ticks;
  ++t.runs;
  t.minimum = std::min(t.minimum, ticks);
  t.maximum = std::max(t.maximum, ticks);
}

int tmq_gl_InitDisplayParams(TmqGlState* s, const TmqGlDisplayParams* p, int renderKind) {
  if (p == nullptr) {
    tmq_gl_SetError(s, TMQ_GL_MISSING, __LINE__, "tmq_gl_InitDisplayParams", kSource);
    return TMQ_GL_MISSING;
  }
  // Cleared before the checks and set again at the very end, so parameters refused below leave the
  // state marked as not valid. A null p returns earlier and leaves the flag alone.
  s->displayParamsValid = 0;
  const TmqGlControlValues& v = s->control;
  if (p->mapScale > v.largest3DScale) return TMQ_GL_BAD_VALUE;
  // Filter 4 refuses every window and 3 accepts every projection kind; another value accepts only
  // the kind equal to it.
  if (v.windowFilter == 4 || (v.windowFilter != 3 && v.windowFilter != p->projectionKind)) return TMQ_GL_BAD_VALUE;
  TmqGlDisplayState& d = s->display;
  d.renderKind = static_cast<uint8_t>(renderKind);
  d.projectionKind = p->projectionKind;
  d.coordinateMode = p->coordinateMode;
  d.pitchSin = Scaled1024(std::sin(p->pitch * kRadians));
  d.pitchCos = Scaled1024(std::cos(p->pitch * kRadians));
  d.rotationSin = Scaled1024(std::sin(p->rotation * kRadians));
  d.rotationCos = Scaled1024(std::cos(p->rotation * kRadians));
  s->camera.fieldOfView = static_cast<float>(p->fieldOfView);
  d.anchorX = p->anchorX;
  d.anchorY = p->anchorY;
  // Whole degrees to 16.16 fixed point: 45 becomes 2949120.
  d.pitch = p->pitch * 65536;
  d.rotation = p->rotation * 65536;
  // Pixels to world units in 16.16: 10 pixels at 0.5 units each are 5.0, stored as 327680. The
  // shift in world units has to stay below 32768 in size to fit.
  d.shift[0] = static_cast<int32_t>(p->shift[0] * p->worldUnitsPerPixel[0] * 65536.0f);
  d.shift[1] = static_cast<int32_t>(p->shift[1] * p->worldUnitsPerPixel[1] * 65536.0f);
  d.shift[2] = static_cast<int32_t>(p->shift[2] * p->worldUnitsPerPixel[0] * 65536.0f);
  // The sign is flipped and all three axes use the x factor: -200 at 0.5 becomes 100. The
  // projection later takes eye[2] as the depth of the view.
  for (int i = 0; i < 3; ++i) s->camera.eye[i] = -static_cast<float>(p->eye[i]) * p->worldUnitsPerPixel[0];
  std::memcpy(d.mapUnitsPerPixel, p->mapUnitsPerPixel, sizeof(d.mapUnitsPerPixel));
  std::memcpy(d.worldUnitsPerPixel, p->worldUnitsPerPixel, sizeof(d.worldUnitsPerPixel));
  std::memcpy(d.worldUnitsPerMapUnit, p->worldUnitsPerMapUnit, sizeof(d.worldUnitsPerMapUnit));
  d.centreX = p->centreX;
  d.centreY = p->centreY;
  d.mapScale = p->mapScale;
  for (int i = 0; i < 4; ++i) d.clip[i] = static_cast<int16_t>(p->clip[i]);
  std::memcpy(d.visibleRect, p->visibleRect, sizeof(d.visibleRect));
  std::memcpy(d.polygon, p->polygon, sizeof(d.polygon));
  // The count comes from the control values; the clamp keeps the loop inside both arrays.
  const int rings = std::clamp<int>(v.ringCount, 0, kGlDetailRings);
  for (int i = 0; i < rings; ++i) {
    // Bits 6 to 19 of the ring word hold half the side of the square in world units. The word 6400
    // gives 100; at 0.5 world units per map unit that is 200 map units, so a centre at 1000 spans
    // 800 to 1200. A zero factor shrinks the rectangle to the centre instead of dividing by zero.
    const float half = static_cast<float>((v.rings[i] >> 6) & 0x3FFFu);
    const int32_t gx = p->worldUnitsPerMapUnit[0] != 0.0f ? static_cast<int32_t>(half / p->worldUnitsPerMapUnit[0]) : 0;
    const int32_t gy = p->worldUnitsPerMapUnit[1] != 0.0f ? static_cast<int32_t>(half / p->worldUnitsPerMapUnit[1]) : 0;
    int32_t* r = d.detailRects[i];
    r[0] = d.centreX - gx, r[1] = d.centreY - gy, r[2] = d.centreX + gx, r[3] = d.centreY + gy;
  }
  TmqGlCameraRecord& cam = s->cameraRecord;
  cam.mode = p->cameraMode;
  // Only mode 0 derives the camera here; other modes keep the eye, centre and up vectors already
  // in the record.
  if (cam.mode == 0) {
    const float eyeDistance = s->camera.eye[1];
    const float cosine = static_cast<float>(d.pitchCos);
    // Eye distance times the tangent of the pitch; the 1024 scale of sine and cosine cancels out.
    // At 30 degrees 512 / 887 is 0.577, so a distance of 100 moves the centre by 57.7. This tilts
    // render kind 0 only; other kinds look straight down here and get their pitch as a rotation in
    // tmq_gl_SetModelViewMatrix.
    const float c = renderKind == 0 && cosine != 0.0f ? eyeDistance * d.pitchSin / cosine : 0.0f;
    const float eye[3] = {0, 0, eyeDistance}, centre[3] = {0, c, 0}, up[3] = {0, 1, 0};
    std::memcpy(cam.eye, eye, sizeof(eye));
    std::memcpy(cam.centre, centre, sizeof(centre));
    std::memcpy(cam.up, up, sizeof(up));
  }
  s->displayParamsValid = 1;
  return TMQ_GL_OK;
}

void tmq_gl_SetProjectionMatrix(TmqGlContext* c, float m[16]) {
  TmqGlState* s = c->state;
  if (!tmq_gl_IsEs2(c)) {
    gl::MatrixMode(c, gl::Enum(c, gl_enum::kProjection));
    gl::LoadIdentity(c);
  }
  const TmqGlDisplayState& d = s->display;
  float nearZ = 1.0f, farZ = 1000.0f;
  // Camera mode 1 keeps the fixed range of 1 to 1000. Otherwise the near plane is one pixel's
  // world size, or for render kind 0 it drops to 0.1 when both map factors are below 1, and the
  // far plane lies eye[2] behind it: 0.1 and 200 give 200.1.
  if (s->cameraRecord.mode != 1) {
    if (d.renderKind != 0)
      nearZ = d.worldUnitsPerPixel[0];
    else
      nearZ = d.mapUnitsPerPixel[0] < 1.0f && d.mapUnitsPerPixel[1] < 1.0f ? 0.1f : 1.0f;
    farZ = nearZ + s->camera.eye[2];
  }
  if (d.renderKind != 0)
    PerspectiveFromAnchor(m, d.anchorX, d.anchorY, static_cast<int>(s->camera.fieldOfView), s->viewport.width,
                          s->viewport.height, nearZ, farZ);
  else
    tmq_gl_MatrixPerspective(m, s->camera.fieldOfView, s->camera.aspect, nearZ, farZ);
  tmq_gl_MatrixCopy(m, s->projection);
}

void tmq_gl_SetModelViewMatrix(TmqGlContext* c, float m[16]) {
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  if (!es2) {
    gl::MatrixMode(c, gl::Enum(c, gl_enum::kModelview));
    gl::LoadIdentity(c);
  }
  const TmqGlCameraRecord& cam = s->cameraRecord;
  const TmqGlDisplayState& d = s->display;
  // Brings the 16.16 angles and shifts of the display state back to floats.
  const float f = s->fixedToFloat;
  auto lookAt = [&] {
    tmq_gl_MatrixLookAt(m, cam.eye[0], cam.eye[1], cam.eye[2], cam.centre[0], cam.centre[1], cam.centre[2], cam.up[0],
                        cam.up[1], cam.up[2]);
  };
  // These modes take the view from the camera record and leave before the shift, rotation and
  // placement steps; s->modelView is written only on the path below.
  if (cam.mode == 1 || cam.mode == 2) {
    lookAt();
    if (cam.mode == 1) {
      if (!es2)
        gl::Rotatex(c, -d.pitch, 0x10000, 0, 0);
      else
        tmq_gl_MatrixRotate(d.rotation * f, 1.0f, 0.0f, 0.0f, m);
    }
    return;
  }
  lookAt();
  const float shift[3] = {d.shift[0] * f, d.shift[1] * f, 0.0f};
  tmq_gl_MatrixTranslate(shift, m);
  // Render kind 0 already has its tilt in the look-at centre, so a rotation here would apply the
  // pitch twice. Translations and rotations do not commute, so the order of these steps is part of
  // the result.
  if (d.renderKind != 0) tmq_gl_MatrixRotate(-d.pitch * f, 1.0f, 0.0f, 0.0f, m);
  tmq_gl_MatrixRotate(d.rotation * f, 0.0f, 0.0f, 1.0f, m);
  const uint32_t word = s->placement.word;
  // For render kind 2 either bit is enough; kind 1 needs the on bit and a non-zero state field;
  // kind 0 is never placed.
  const bool placed = (d.renderKind == 2 && (word & (kGlPlacementOn | kGlPlacementValid)) != 0) ||
                      (d.renderKind == 1 && (word & kGlPlacementOn) != 0 && (word & kGlPlacementStateMask) != 0);
  if (placed) {
    const float lift[3] = {0.0f, 0.0f, -s->placement.heightMetres};
    tmq_gl_MatrixTranslate(lift, m);
  }
  tmq_gl_MatrixCopy(m, s->modelView);
}

int tmq_gl_SetViewport(TmqEngine* engine, int32_t x, int32_t y, int32_t w, int32_t h) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr || engine->rendererRecord == nullptr) return TMQ_GL_MISSING;
  const auto* r = static_cast<const TmqTileRenderer*>(engine->rendererRecord);
  s->surfaceWidth = static_cast<int16_t>(r->screenWidth);
  s->surfaceHeight = static_cast<int16_t>(r->screenHeight);
  // The stored viewport counts y from the top while GL counts from the bottom: on a surface 1000
  // high, y 100 with height 300 is stored as 600. GL itself gets the y passed in.
  s->viewport = TmqGlViewport{static_cast<int16_t>(x), static_cast<int16_t>(s->surfaceHeight - y - h),
                              static_cast<int16_t>(w), static_cast<int16_t>(h)};
  // A zero height gives the ratio 1 instead of a division by zero.
  s->camera.aspect = h != 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
  gl::Viewport(c, x, y, w, h);
  return TMQ_GL_OK;
}

int tmq_gl_ClearSurface(TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr) return TMQ_GL_MISSING;
  if (s->ready != 1) return TMQ_GL_OUT_OF_RANGE;
  // Sharing mode 0 leaves the surface as it is and still reports success.
  if (s->ui.sharingMode == 0) return TMQ_GL_OK;
  // Both branches set opaque black; the ES 1 call takes 16.16 values, so 0x10000 is alpha 1.0.
  if (tmq_gl_IsEs2(c))
    gl::ClearColor(c, 0.0f, 0.0f, 0.0f, 1.0f);
  else
    gl::ClearColorx(c, 0, 0, 0, 0x10000);
  gl::Clear(c, gl::Enum(c, gl_enum::kColorBufferBit) | gl::Enum(c, gl_enum::kDepthBufferBit));
  return TMQ_GL_OK;
}

// The flush at the end issues GL calls, so the GL context still has to be current on the calling
// thread.
int tmq_gl_ReleaseContext(TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || c->state == nullptr) return TMQ_GL_MISSING;
  if (c->mode == kGlModeHooks && c->surfaceEnd != nullptr) c->surfaceEnd(c, 0, 0);
  tmq_gl_FlushContextDeletes(c);
  return TMQ_GL_OK;
}

// Queues the id only when there is room, the option bit is set and deferral is switched on;
// otherwise the texture is deleted at once. TMQ_GL_FULL reports that second path, not a failure.
// Both paths zero the caller's id, so a second call cannot delete a name that GL may have given
// out again.
int tmq_gl_DeleteTexture(TmqGlContext* c, uint32_t* id) {
  if (c == nullptr || c->state == nullptr || id == nullptr) return TMQ_GL_INVALID;
  TmqGlDeferredDeletes& q = c->state->deletes;
  if (q.pending < kGlDeferredTextures && (c->state->control.options & kGlOptDeferredDelete) != 0 && q.deferral != 0) {
    q.ids[q.pending++] = *id;
    *id = 0;
    return TMQ_GL_OK;
  }
  if (*id != 0) gl::DeleteTextures(c, 1, id);
  *id = 0;
  return TMQ_GL_FULL;
}

int tmq_gl_SetDeferredDelete(TmqGlContext* c, uint32_t on) {
  if (c == nullptr || c->state == nullptr) return TMQ_GL_INVALID;
  // Only the low byte counts: 0x100 switches deferral off. Without the option bit in the control
  // values the setting has no effect.
  c->state->deletes.deferral = static_cast<int16_t>(on & 0xFF);
  return TMQ_GL_OK;
}

int tmq_gl_FlushContextDeletes(TmqGlContext* c) {
  if (c == nullptr || c->state == nullptr) return TMQ_GL_INVALID;
  TmqGlDeferredDeletes& q = c->state->deletes;
  // A flush that deletes something also ends deferral, so it has to be switched on again for the
  // next batch; an empty queue leaves the setting alone.
  if (q.pending > 0) {
    gl::DeleteTextures(c, q.pending, q.ids);
    q.pending = 0;
    q.deferral = 0;
  }
  return TMQ_GL_OK;
}

int tmq_gl_FlushTextureDeletes(TmqEngine* engine) { return tmq_gl_FlushContextDeletes(tmq_gl_ContextOf(engine)); }

int tmq_gl_GetProfileStats(TmqEngine* engine, TmqGlStageTimer out[kGlStageTimers]) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr || out == nullptr) return TMQ_GL_MISSING;
  std::memcpy(out, s->timers, sizeof(s->timers));
  // Reading starts a new measuring period. The minimum needs a start value other than 0, or no
  // later run could replace it. A stage still running is dropped, since its end then finds the
  // running flag at 0.
  for (TmqGlStageTimer& t : s->timers) t = TmqGlStageTimer{0, 0, 0, kGlTimerMinimumReset, 0, 0};
  return TMQ_GL_OK;
}

int tmq_gl_GetInfoString(TmqEngine* engine, uint8_t* buffer, int32_t capacity) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr || buffer == nullptr) return TMQ_GL_MISSING;
  if (capacity <= 0) return TMQ_GL_OUT_OF_RANGE;
  // The clamp keeps the copy inside the record array; the result is a number of records, not of
  // bytes.
  const int count = std::clamp<int>(s->overPassCount, 0, kGlOverPassRecords);
  if (capacity < count) return TMQ_GL_FULL;
  std::memcpy(buffer, s->overPass, static_cast<size_t>(count) * kGlOverPassBytes);
  return count;
}
