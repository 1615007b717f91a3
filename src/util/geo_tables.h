// Constant tables behind the integer trigonometry and the metre scale.
#pragma once

#include <cstdint>

namespace util_detail {
extern const int32_t kSinTable[91];    // sin(d) x 1024, truncated
extern const int32_t kTanTable[90];    // tan(d) x 1024, truncated
extern const int16_t kLatScale[181][2];  // per half degree: {x, y} metres per unit x 2^17
}  // namespace util_detail
