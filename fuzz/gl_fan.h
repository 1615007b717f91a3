// The footprint targets' triangulator: a fan from a ring's first point, so that
// every index the extrusion writes comes from a known rule.
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/float_point.h"

namespace fuzz {

inline int32_t FanTriangles(void*, const TmqGlFloatPoint*, int32_t n, int32_t first, uint16_t* out, int32_t room,
                            uint16_t*, int32_t) {
  if (n < 3 || 3 * (n - 2) > room) return 0;
  for (int32_t i = 1; i + 1 < n; ++i) {
    *out++ = static_cast<uint16_t>(first), *out++ = static_cast<uint16_t>(first + i);
    *out++ = static_cast<uint16_t>(first + i + 1);
  }
  return 3 * (n - 2);
}

}  // namespace fuzz
