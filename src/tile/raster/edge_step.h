// The fixed-point step shared by every edge walk: the minor coordinate of an edge
// moves by `slope` (1/1024 pixel per major step, at most one pixel) and carries
// its sub-pixel fraction in 0..1023. Walks that begin outside the clip jump ahead
// with the same arithmetic, so a skipped stretch ends where single steps would.
#pragma once

#include <cstdint>

namespace tile_px {

// Coordinates beyond this are refused by the perspective writers: the span table
// holds 16-bit bounds and no walk may run for billions of steps.
inline constexpr int64_t kMaxRasterCoord = 16383;

inline bool InRasterRange(int64_t v) { return v >= -kMaxRasterCoord && v <= kMaxRasterCoord; }

// One major step: fraction += slope, carrying into the minor coordinate.
template <class T>
inline void EdgeStep(int64_t slope, int64_t* fraction, T* minor) {
  *fraction += slope;
  if (slope > 0 && *fraction >= 1024) {
    *fraction -= 1024;
    *minor += 1;
  } else if (slope < 0 && *fraction < 0) {
    *fraction += 1024;
    *minor -= 1;
  }
}

// n major steps at once (n >= 0, |slope| <= 1024), equal to n calls of EdgeStep.
template <class T>
inline void EdgeSkip(int64_t n, int64_t slope, int64_t* fraction, T* minor) {
  const int64_t total = *fraction + n * slope;
  const int64_t carry = total >= 0 ? total / 1024 : -((-total + 1023) / 1024);
  *minor += static_cast<T>(carry);
  *fraction = total - carry * 1024;
}

}  // namespace tile_px
