// Screen and camera projections of a GL window.
#include "tile/ogl/view/window_projection.h"

#include <algorithm>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"

void tmq_gl_Begin2DProjection(TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr) return;
  float ortho[16];
  tmq_gl_MatrixIdentity(ortho);
  tmq_gl_MatrixOrtho(ortho, 0.0f, s->surfaceWidth, 0.0f, s->surfaceHeight, 0.0f, 100.0f);
  if (tmq_gl_IsEs2(c)) {
    gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, ortho);
    return;
  }
  gl::Enable(c, gl::Enum(c, gl_enum::kTexture2D));
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kProjection));
  gl::LoadIdentity(c);
  gl::MultMatrixf(c, ortho);
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kModelview));
  gl::LoadIdentity(c);
}

void tmq_gl_Begin3DProjection(TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr) return;
  if (tmq_gl_IsEs2(c)) {
    float mvp[16];
    tmq_gl_MatrixCopy(s->projection, mvp);
    tmq_gl_MatrixMultiply(s->modelView, mvp);
    tmq_gl_MatrixCopy(mvp, s->mvp);
    gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, mvp);
    return;
  }
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kProjection));
  gl::LoadIdentity(c);
  gl::MultMatrixf(c, s->projection);
  gl::MatrixMode(c, gl::Enum(c, gl_enum::kModelview));
  gl::LoadIdentity(c);
  gl::MultMatrixf(c, s->modelView);
}

int tmq_gl_ProjectLabelRect(TmqEngine* engine, float x, float y, float z, float w, float h, int32_t out[4]) {
  const TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr || out == nullptr) return -1;
  const float corners[4][2] = {
      {x - w / 2, y - h / 2}, {x + w / 2, y - h / 2}, {x + w / 2, y + h / 2}, {x - w / 2, y + h / 2}};
  int outside = 0;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    int16_t sx = 0, sy = 0, depth = 0;
    const float clipZ = tmq_gl_ProjectPoint(corners[i][0], corners[i][1], z, s->modelView, s->projection, &s->viewport,
                                            &sx, &sy, &depth);
    if (5.0f * clipZ < s->camera.eye[1] || clipZ > s->camera.eye[2]) ++outside;
    if (i == 0) minX = maxX = sx, minY = maxY = sy;
    minX = std::min<int32_t>(minX, sx), maxX = std::max<int32_t>(maxX, sx);
    minY = std::min<int32_t>(minY, sy), maxY = std::max<int32_t>(maxY, sy);
  }
  out[0] = minX;
  out[2] = maxX;
  out[1] = s->surfaceHeight - maxY;
  out[3] = s->surfaceHeight - minY;
  return outside == 4 ? -1 : outside;
}
