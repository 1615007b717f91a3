// A GL state whose window view is a real 800 x 480 view of Sha Tin at
// 1:10,000: flat, turned or tilted.
#pragma once

#include <memory>

#include "tile/ogl/core/gl_state.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"

namespace window_view {

constexpr int kWidth = 800, kHeight = 480;
constexpr int32_t kCentreX = 114 * 3600000 + 700000;  // about 114.19 E
constexpr int32_t kCentreY = 22 * 3600000 + 1380000;  // about 22.38 N

struct Fixture {
  std::unique_ptr<TmqTileRenderer> r = std::make_unique<TmqTileRenderer>();
  TmqTileView v;
  float levels[5] = {};
  std::unique_ptr<TmqGlState> s = std::make_unique<TmqGlState>();

  Fixture(int32_t rotation, int32_t pitch) {
    TmqMapWindow& w = r->windows[0];
    w.flags = kWindowInUse | (2u << kWindowPixelTypeShift);
    w.width = kWidth;
    w.height = kHeight;
    w.levelHeights = levels;
    tmq_tile_SetDrawSize(r.get(), kWidth, kHeight, 0);
    TmqTileViewRect rect{0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2};
    tmq_tile_InitViewRecord(r.get(), kCentreX, kCentreY, &rect, 10000, rotation, pitch > 0 ? 1 : 0, pitch, &v,
                            nullptr);
    s->currentView = &v;
    s->display.projectionKind = static_cast<uint8_t>(v.Kind());
    s->display.worldUnitsPerPixel[0] = static_cast<float>(v.metresPerPixelX);
    const int16_t clip[4] = {0, 0, kWidth - 1, kHeight - 1};
    for (int i = 0; i < 4; ++i) s->display.clip[i] = clip[i];
  }
};

}  // namespace window_view
