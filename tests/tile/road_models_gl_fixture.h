// The GL side of the road-model tests: a camera looking straight down on
// scene metres 0..32 of a 64 x 64 surface, the pixel under a scene point, and
// a host that hands out the arrow picture.
#pragma once

#include <array>
#include <vector>

#include "ogl/gl_rig.h"
#include "road_models_fixture.h"
#include "tile/ogl/road_models/road_arrows.h"
#include "tile/ogl/texture/ui_textures.h"

namespace road_models {

inline constexpr int kSize = 64;  // pixels; the camera shows x and y 0..32 m

inline void LookDown(gl_rig::Rig& rig) {
  TmqGlState* s = rig.S();
  s->display.coordinateMode = 0;
  s->display.centreX = s->display.centreY = 0;
  s->display.worldUnitsPerMapUnit[0] = s->display.worldUnitsPerMapUnit[1] = 1;
  s->control.options &= ~kGlOptLightingMask;
  tmq_gl_MatrixIdentity(s->projection);
  tmq_gl_MatrixOrtho(s->projection, 0, 32, 0, 32, 1, 200);
  tmq_gl_MatrixIdentity(s->modelView);
  tmq_gl_MatrixLookAt(s->modelView, 0, 0, 100, 0, 0, 0, 0, 1, 0);
  TmqGlContext* c = rig.C();
  if (!tmq_gl_IsEs2(c)) {
    gl::MatrixMode(c, gl_enum::kProjection);
    gl::LoadIdentity(c);
    gl::MultMatrixf(c, s->projection);
    gl::MatrixMode(c, gl_enum::kModelview);
    gl::LoadIdentity(c);
    gl::MultMatrixf(c, s->modelView);
  }
  gl::Disable(c, gl_enum::kDepthTest);
}

inline std::array<uint8_t, 4> At(gl_rig::Rig& rig, double x, double y) {
  return rig.Pixel(static_cast<int>(x * kSize / 32), kSize - 1 - static_cast<int>(y * kSize / 32));
}

// The host's arrow picture: 64 x 128 blue.
struct ArrowHost {
  std::vector<uint8_t> pixels = gl_rig::Solid(64, 128, 0, 0, 255, 255);
  static int Hook(void* host, const TmqGlUserTexRequest* request, TmqGlUIImage* picture) {
    if (request->textureId != kTmqArrowTextureId) return -1;
    auto* h = static_cast<ArrowHost*>(host);
    *picture = TmqGlUIImage{1, 0, 64, 128, -1, static_cast<int32_t>(h->pixels.size()), h->pixels.data()};
    return 0;
  }
};

}  // namespace road_models
