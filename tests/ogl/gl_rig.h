// A GL context on the machine's EGL through the wrapper library (Mesa's
// software driver runs it headless), an engine record with a renderer, and
// pixel reads of the GL surface. Tests that need GL skip when EGL gives no
// context.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/core/gl_start.h"
#include "tile/renderer.h"

extern "C" int qgl_enable(TmqGlContext* context, void* hostRecord);
extern "C" int qgl_EnableOffSurface(int on, void* glRecord);
extern "C" int qgl_SetSurface(TmqGlContext* context, int32_t width, int32_t height);

namespace gl_rig {

inline constexpr int kEs1 = 1;
inline constexpr int kEs2 = 2;

struct Options {
  int api = kEs2;
  int16_t width = 64, height = 64;
  uint32_t renderMode = 1;     // GL drawn layer by layer: the 2-D UI shares the surface
  uint8_t forceMode = 0;       // non-zero: the context mode after the wrapper's fill
  bool binaryShaders = false;  // build from (broken) binaries instead of the sources
  TmqGlTranslateFn translate = nullptr;
  bool noHostImages = false;  // the wrapper's option bit 0 cleared, as on a display without them
};

inline Options& Pending() {
  static Options o;
  return o;
}

inline int Fill(TmqGlContext* c, void*) {
  const Options& o = Pending();
  c->configValue = o.api == kEs1 ? 1 : 0;
  c->surfaceWidth = o.width;
  c->surfaceHeight = o.height;
  qgl_enable(c, nullptr);
  if (c->mode == 0) return -100;  // EGL gave no context
  if (o.forceMode != 0) c->mode = o.forceMode;
  if (o.noHostImages) c->options &= ~kGlOptionSharedImages;
  if (o.binaryShaders) {
    static const uint8_t kJunk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    c->binaryShaders = 1;
    c->vertexBinary = c->fragmentBinary = kJunk;
    c->vertexBinaryLength = c->fragmentBinaryLength = sizeof(kJunk);
  }
  if (o.translate != nullptr) c->funcs.slot[kGlSlotTranslate] = reinterpret_cast<TmqGlProc>(o.translate);
  return 0;
}

struct Rig {
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  TmqEngine engine{};
  int started = -1;

  // Starts GL; 1 when EGL has no context to give (the caller skips).
  int Start(const Options& o = Options{}) {
    renderer->screenWidth = o.width;
    renderer->screenHeight = o.height;
    renderer->renderMode = o.renderMode;
    engine.rendererRecord = renderer.get();
    Pending() = o;
    started = tmq_ui_StartGl(&engine, &Fill, nullptr);
    return started == -100 ? 1 : 0;
  }
  ~Rig() { tmq_ui_GlTeardown(&engine); }
  TmqGlContext* C() { return engine.glContext; }
  TmqGlState* S() { return engine.glContext->state; }

  // The RGBA bytes of the surface pixel at (x, y), y counted from the top.
  std::array<uint8_t, 4> Pixel(int x, int y) {
    std::array<uint8_t, 4> p{};
    TmqGlContext* c = C();
    gl::Finish(c);
    gl::ReadPixels(c, x, S()->surfaceHeight - 1 - y, 1, 1, gl_enum::kRgba, gl_enum::kUnsignedByte, p.data());
    return p;
  }
  void ClearTo(float r, float g, float b, float a) {
    gl::ClearColor(C(), r, g, b, a);
    gl::Clear(C(), gl_enum::kColorBufferBit | gl_enum::kDepthBufferBit);
  }
};

#define GL_RIG_START(rig, ...)                                                                \
  do {                                                                                        \
    if ((rig).Start(__VA_ARGS__) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here"; \
    ASSERT_EQ((rig).started, 0);                                                              \
  } while (0)

// On the fixed-function path: the state's projection and model-view matrices
// loaded into GL.
inline void LoadFixedMatrices(Rig& rig) {
  TmqGlContext* c = rig.C();
  gl::MatrixMode(c, gl_enum::kProjection);
  gl::LoadIdentity(c);
  gl::MultMatrixf(c, rig.S()->projection);
  gl::MatrixMode(c, gl_enum::kModelview);
  gl::LoadIdentity(c);
  gl::MultMatrixf(c, rig.S()->modelView);
}

// The state's projection and model-view matrices to GL with texturing off:
// the shader's matrix (ES 2) or the fixed-function stacks (ES 1).
inline void LoadUntexturedCamera(Rig& rig) {
  TmqGlContext* c = rig.C();
  TmqGlState* s = rig.S();
  if (tmq_gl_IsEs2(c)) {
    float mvp[16];
    tmq_gl_MatrixCopy(s->projection, mvp);
    tmq_gl_MatrixMultiply(s->modelView, mvp);
    gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, mvp);
    gl::Uniform1i(c, s->shader.useTexture, 0);
  } else {
    LoadFixedMatrices(rig);
    gl::Disable(c, gl_enum::kTexture2D);
  }
}

// A square of 32 scene metres on a 64 x 64 surface: scene units are metres
// with the map point (0, 0) at the scene origin, seen straight from 100 m away
// from above (x east, y north) or from the south (x east, z up), without
// lighting or depth test.
inline constexpr int kSquareSurface = 64;
enum class SquareCamera { kAbove, kSide };
inline void SetSquareCamera(Rig& rig, SquareCamera camera) {
  TmqGlState* s = rig.S();
  s->display.coordinateMode = 0;
  s->display.centreX = s->display.centreY = 0;
  s->display.worldUnitsPerMapUnit[0] = s->display.worldUnitsPerMapUnit[1] = 1;
  s->control.options &= ~kGlOptLightingMask;
  tmq_gl_MatrixIdentity(s->projection);
  tmq_gl_MatrixOrtho(s->projection, 0, 32, 0, 32, 1, 200);
  tmq_gl_MatrixIdentity(s->modelView);
  if (camera == SquareCamera::kAbove)
    tmq_gl_MatrixLookAt(s->modelView, 0, 0, 100, 0, 0, 0, 0, 1, 0);
  else
    tmq_gl_MatrixLookAt(s->modelView, 0, -100, 0, 0, 0, 0, 0, 0, 1);
  if (!tmq_gl_IsEs2(rig.C())) LoadFixedMatrices(rig);
  gl::Disable(rig.C(), gl_enum::kDepthTest);
}

// The surface pixel under point (a, b) of the square camera's plane.
inline std::array<uint8_t, 4> SquarePixel(Rig& rig, double a, double b) {
  constexpr int n = kSquareSurface;
  return rig.Pixel(static_cast<int>(a * n / 32), n - 1 - static_cast<int>(b * n / 32));
}

// Label tests draw outside a GL frame, where the GL map scene the start made
// reports its frame budget spent: give them a budget that never runs out.
inline int NeverSpent(void*, int) { return 0; }
inline void UnlimitedFrameTime(Rig& rig) {
  if (TmqGlSceneParts* scene = tmq_gl_SceneOf(&rig.engine)) scene->services.frameTimeElapsed = &NeverSpent;
}

inline void ExpectNear(std::array<uint8_t, 4> got, std::array<int, 4> want, int tolerance = 3) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

// A width x height RGBA image of one colour.
inline std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) p[i] = r, p[i + 1] = g, p[i + 2] = b, p[i + 3] = a;
  return p;
}

// Red, green and blue only (blending also mixes the surface's alpha).
inline void ExpectRgb(std::array<uint8_t, 4> got, std::array<int, 3> want, int tolerance = 3) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

}  // namespace gl_rig
