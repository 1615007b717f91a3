// Integer square roots for inner loops: the same results as the distance
// routines' root (tmq_geo_RootU32), formed with one root of the floating-point
// unit instead of a 64-bit integer division.
#pragma once

#include <cmath>
#include <cstdint>

// (s + v / s) / 2 with s = floor(sqrt(v)), 0 for 0: tmq_geo_RootU32's value.
// With v = s * s + r (0 <= r <= 2s) the quotient v / s is s + r / s, so the
// value is s, or s + 1 just when r = 2s, that is v + 1 = (s + 1)^2: it is
// floor(sqrt(v + 1)). For v + 1 up to 2^32 the double root rounds correctly
// and no integer root lies close enough above a non-square for its root to
// round up to it, so the conversion's floor is exact.
inline uint32_t tmq_util_RootRounded(uint32_t v) {
  if (v == 0) return 0;
  return static_cast<uint32_t>(__builtin_sqrt(static_cast<double>(v) + 1.0));
}
