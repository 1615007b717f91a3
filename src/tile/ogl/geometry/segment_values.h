// Lengths and interpolated values along integer segments, shared by the clipped
// wide line and the nearest point with a value.
#pragma once

#include <cstdint>

// Integer length of (dx, dy) by the shared square root of the float sum of
// squares, truncated. Sums past the 32-bit range take the exact 64-bit root.
int32_t tmq_gl_SegmentLength(int64_t dx, int64_t dy);
// v0 + (v1 - v0) * d / length, rounded half away from zero.
int32_t tmq_gl_InterpolateValue(int32_t v0, int32_t v1, int32_t d, int32_t length);
