// A GL state whose window view is a real 800 x 480 view of Sha Tin at
// 1:10,000: flat, turned or tilted.
#pragma once

#include <memory>

#include "tile/dyna_fixture.h"
#include "tile/ogl/core/gl_state.h"

namespace window_view {

constexpr int32_t kCentreX = dyna_fixture::kShaTinX;
constexpr int32_t kCentreY = dyna_fixture::kShaTinY;

struct Fixture {
  dyna_fixture::Rig rig;
  TmqTileView& v = rig.view;
  std::unique_ptr<TmqGlState> s = std::make_unique<TmqGlState>();

  Fixture(int32_t rotation, int32_t pitch) {
    rig.Build(10000, rotation, pitch > 0 ? 1 : 0, pitch);
    s->currentView = &v;
    s->display.projectionKind = static_cast<uint8_t>(v.Kind());
    s->display.worldUnitsPerPixel[0] = static_cast<float>(v.metresPerPixelX);
    const int16_t clip[4] = {0, 0, dyna_fixture::kWidth - 1, dyna_fixture::kHeight - 1};
    for (int i = 0; i < 4; ++i) s->display.clip[i] = clip[i];
  }
};

}  // namespace window_view
