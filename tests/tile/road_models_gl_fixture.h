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

inline constexpr int kSize = gl_rig::kSquareSurface;  // the camera shows x and y 0..32 m

inline void LookDown(gl_rig::Rig& rig) { gl_rig::SetSquareCamera(rig, gl_rig::SquareCamera::kAbove); }

inline std::array<uint8_t, 4> At(gl_rig::Rig& rig, double x, double y) { return gl_rig::SquarePixel(rig, x, y); }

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
