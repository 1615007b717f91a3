// Conversions of computed floating-point values to integers that hold for any
// value: beyond the integer's range the nearest end of it, NaN 0. A plain cast
// of such a value is undefined, and values made from file data can be anything.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

template <class Int>
inline Int tmq_util_ClampedInt(double v) {
  static_assert(std::is_integral_v<Int> && std::is_signed_v<Int> && sizeof(Int) <= 8);
  // Both ends are powers of two, exact as doubles: the range is [lo, hi).
  constexpr double hi = -static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  if (v != v) return 0;
  if (v >= hi) return std::numeric_limits<Int>::max();
  if (v <= lo) return std::numeric_limits<Int>::min();
  return static_cast<Int>(v);
}

// A 64-bit integer brought into the int32_t range, the nearest end beyond it.
inline int32_t tmq_util_Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
