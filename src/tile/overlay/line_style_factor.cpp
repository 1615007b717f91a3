#include "tile/overlay/line_style_factor.h"

namespace {

constexpr uint32_t kCodeMask = 0x3F;          // bits 0-5
constexpr uint32_t kWidenA = 0x70;            // bits 4-6
constexpr uint32_t kWidenB = 0x380;           // bits 7-9
constexpr uint32_t kWidenAll = 0x3F0;         // bits 4-9
constexpr uint32_t kDashMarks = 0x124;        // bits 2, 5, 8
constexpr uint32_t kBit16 = 1u << 16;
constexpr uint32_t kBit17 = 1u << 17;
constexpr uint32_t kPatterned = 1u << 18;
constexpr uint32_t kFormA = kBit16 | kPatterned;  // 0x50000
constexpr uint32_t kFormB = kBit17 | kPatterned;  // 0x60000

}  // namespace

float tmq_tile_GetStyleWidthFactor(const void*, uint32_t flags, float factor, int32_t percent) {
  if (flags == 0) return 0.2f;
  if ((flags & kFormB) == kFormB) {
    float f = 0.2f;
    if ((flags & kWidenA) != 0) f += 0.35f;
    if ((flags & kWidenB) != 0) f += 0.35f;
    return f;
  }
  if (factor >= 1e-7f) return factor;
  int32_t code;
  if ((flags & kPatterned) == 0) {
    code = -1;
  } else if ((flags & kFormA) == kFormA) {
    code = 1;
  } else {
    code = static_cast<int32_t>(flags & kCodeMask);
  }
  switch (code) {
    case 1: return 30.0f;
    case 4: return 0.2f;
    case 5: return 4.5f;
    case 7:
    case 14: return 0.15f;
    default: return static_cast<float>(percent) * 0.01f;
  }
}

int tmq_tile_GetStyleDash(const void*, uint32_t flags, float* dash, float* gap) {
  if ((flags & kPatterned) == 0) return 0;
  const uint32_t code = flags & kCodeMask;
  if ((flags & kFormB) == kFormB || code == 19) {
    if ((flags & kDashMarks) == 0) return 0;
    const bool shortDash = (flags & 1u) != 0;
    if (dash != nullptr) *dash = shortDash ? 4.0f + 6.0f : 6.0f + 9.0f;
    if (gap != nullptr && (flags & kWidenAll) == 0) *gap = shortDash ? 4.0f : 6.0f;
    return 2;
  }
  if ((flags & kFormA) == kFormA) return 0;
  if (code == 5) {
    if (dash != nullptr) *dash = 0.6f + 0.4f;
    if (gap != nullptr) *gap = 0.4f;
    return 2;
  }
  if (code == 7) {
    // The values are prepared but the line is reported solid.
    if (dash != nullptr) *dash = 4.0f;
    if (gap != nullptr) *gap = 2.0f;
    return 0;
  }
  return 0;
}
