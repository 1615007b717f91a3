// Pixels of software map window 1 (32-bit) as the route drawing tests read
// them: at a window point, and at a map point that must lie in the window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tile/render/render.h"
#include "tile/view/view.h"

namespace route_test {

inline uint32_t WindowPixel(TmqTileRenderer* r, int32_t sx, int32_t sy) {
  TmqMapWindowInfo info{};
  tmq_tile_GetWindowInfo(r, 1, &info);
  uint32_t v = 0;
  std::memcpy(&v, info.pixels + static_cast<size_t>(sy) * info.stride + static_cast<size_t>(sx) * 4, 4);
  return v;
}

inline uint32_t MapPixel(TmqTileRenderer* r, TmqMapPoint p, int width, int height) {
  int32_t sx = 0, sy = 0;
  EXPECT_EQ(tmq_tile_MapToScreenSimple(r, p.x, p.y, &sx, &sy, 1), 0);
  EXPECT_TRUE(sx >= 0 && sy >= 0 && sx < width && sy < height) << sx << "," << sy;
  if (sx < 0 || sy < 0 || sx >= width || sy >= height) return 0;
  return WindowPixel(r, sx, sy);
}

}  // namespace route_test
