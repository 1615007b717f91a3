// Feature group filters: visibility by scale band, by the user's display switches,
// by hidden class and suffix lists and by per-window class lists.
#include <algorithm>

#include "dal/data_path.h"
#include "tile/draw/draw.h"

namespace {

// Decides whether a feature group or class is shown, from the scale, the display settings and the
// class code. The scale filters find the first bound not below the scale and use its position as a
// bit number in the group's mask. The class filters read the renderer's draw settings and change
// nothing. Answers are not uniform: some functions also return -1 or a raw mask bit, so read each
// one's rule before comparing with 1.
constexpr int32_t kBandBounds[31] = {200,      500,      1194,     2388,      5000,      10000,     20000,    30000,
                                     40000,    50000,    80000,    100000,    152874,    200000,    305748,   611496,
                                     800000,   1222992,  2445984,  3000000,   5000000,   8000000,   10000000, 20000000,
                                     40000000, 80000000, 100000000, 200000000, 313086067, 626172135, 1000000000};

// Bound i belongs to mask bit i + 1, unlike the other tables, where the position is the bit or
// band itself.
constexpr int32_t kRoundBounds[14] = {2500,    5000,    10000,    20000,    50000,    100000,   200000,
                                      500000,  1000000, 2000000,  5000000,  10000000, 20000000, 50000000};

constexpr int32_t kZoomBounds[16] = {1194,   2388,   4777,    9554,    19109,   38218,   76437,    152874,
                                     305748, 611496, 1222992, 2445984, 4891969, 9783939, 19567879, 39135758};

constexpr int32_t kTrafficZoomBounds[22] = {200,     500,     1194,     2388,     4777,     9554,      19109,     38218,
                                            76437,   152874,  305748,   611496,   1222992,  2445984,   4891969,   9783939,
                                            19567879, 39135758, 78271516, 156543033, 313086067, 626172135};

struct FixedRange {
  int32_t low;   // exclusive; INT32_MIN none
  int32_t high;  // inclusive
};

// Classes listed here ignore their group's mask. Class 84, for example, is hidden at scale 1000
// and shown from 1001 up to 4777.
bool FixedRangeOf(int32_t classCode, FixedRange* out) {
  switch (classCode) {
    case 70: *out = {9783939, 78271516}; return true;
    case 71: *out = {9783939, 39135758}; return true;
    case 72: *out = {9783939, 19567879}; return true;
    case 81: *out = {1000, 38218}; return true;
    case 82: *out = {1000, 19109}; return true;
    case 83: *out = {1000, 9554}; return true;
    case 84: *out = {1000, 4777}; return true;
    case 85: *out = {1000, 2388}; return true;
    case 86: *out = {1000, 1194}; return true;
    case 87: case 88: case 89: *out = {INT32_MIN, 592}; return true;
    case 90: *out = {9783939, 626172135}; return true;
    case 91: *out = {9783939, 313086067}; return true;
    case 92: *out = {9783939, 156543033}; return true;
    default: return false;
  }
}

// The last two decimal digits: 1022 gives 22. A negative code gives a negative remainder.
int32_t Suffix(int32_t classCode) { return classCode % 100; }

}  // namespace

// Scale 1194 tests bit 2 and 1195 tests bit 3. Bit 31 stands for scales above the last bound and
// for negative ones.
int tmq_tile_IsInScaleBand(uint32_t mask32, int32_t scale) {
  int bit = 31;
  if (scale >= 0) {
    for (int i = 0; i < 31; ++i)
      if (scale <= kBandBounds[i]) {
        bit = i;
        break;
      }
  }
  return ((mask32 >> bit) & 1u) != 0 ? 1 : 0;
}

// The first branch returns the mask bit in place, up to 32768, so test for nonzero rather than for
// 1. In the other branch a scale of 0 or less gives -1, which a nonzero test, as in the label
// pass, takes as visible.
int tmq_tile_IsVisibleAtZoom(uint16_t mask16, int32_t scale, int32_t classCode) {
  if (tmq_dal_get_scale_variant() == 0) {
    // Scale 2500 tests bit 1 and 2501 tests bit 2; above the last bound bit 15 stays selected.
    int bit = 15;
    for (int i = 0; i < 14; ++i)
      if (scale <= kRoundBounds[i]) {
        bit = i + 1;
        break;
      }
    return mask16 & (1u << bit);
  }
  FixedRange range;
  // Comes before the test for scales of 0 or less, so classes 87 to 89, which have no lower limit,
  // are still shown there.
  if (FixedRangeOf(classCode, &range)) return (scale > range.low && scale <= range.high) ? 1 : 0;
  if (scale <= 0) return -1;
  for (int i = 0; i < 16; ++i)
    if (scale <= kZoomBounds[i]) return (mask16 >> i) & 1u;
  return 0;
}

// The hidden list is checked first and overrules the layer switches. A geometry kind without a
// switch is shown.
int tmq_tile_IsClassShown(const TmqTileRenderer* r, int geometryKind, int32_t classCode) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if (s.hiddenClasses != nullptr) {
    for (int i = 0; i < s.hiddenClassCount; ++i)
      if (s.hiddenClasses[i] == classCode) return 0;
  }
  switch (geometryKind) {
    case 1: case 14: return (s.layerFlags & kLayerHideAreas) != 0 ? 0 : 1;
    case 3: return (s.layerFlags & kLayerHideKind3) != 0 ? 0 : 1;
    case 4: return (s.layerFlags & kLayerNoPointNames) != 0 ? 0 : 1;
    case 5: case 17: return (s.layerFlags & kLayerHideRoads) != 0 ? 0 : 1;
    default: return 1;
  }
}

int tmq_tile_IsClassSuffixShown(const TmqTileRenderer* r, int32_t classCode) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if (s.excludedSuffixes == nullptr) return 1;
  for (int i = 0; i < s.excludedSuffixCount; ++i)
    if (s.excludedSuffixes[i] == Suffix(classCode)) return 0;
  return 1;
}

// The sign of count picks the meaning: positive hides the listed suffixes, negative shows only
// them. With the list {22, 41}, class 1022 gives 0 for count 2 and 1 for count -2. -1 means that
// no list applies.
int tmq_tile_CheckWindowClassList(const TmqTileRenderer* r, int32_t classCode, int windowIndex) {
  if (windowIndex < 0 || windowIndex >= kMapWindowCount) return -1;
  const TmqWindowClassList& list = tmq_tile_DrawSettings(r).classLists[windowIndex];
  if (list.count == 0 || list.list == nullptr) return -1;
  const int n = list.count > 0 ? list.count : -list.count;
  const bool listed = std::find(list.list, list.list + n, Suffix(classCode)) != list.list + n;
  if (list.count > 0) return listed ? 0 : 1;
  return listed ? 1 : 0;
}

// Modes 1 and 4 show every class and mode 2 none; other modes ask the list, where an empty one
// hides everything. The binary search needs the list in ascending order.
int tmq_tile_IsPointClassShown(const TmqTileRenderer* r, int32_t classCode) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const uint32_t mode = s.layerFlags & kLayerPointClassMask;
  if (mode == 1 || mode == 4) return 1;
  if (mode == 2) return 0;
  if (s.pointClasses == nullptr || s.pointClassCount <= 0) return 0;
  return std::binary_search(s.pointClasses, s.pointClasses + s.pointClassCount, classCode) ? 1 : 0;
}

// Scale 4777 gives band 4 and 4778 band 5; 22 means above the last bound, and 0 or negative scales
// fall into band 0.
int tmq_tile_ScaleToZoomBand(int32_t scale) {
  for (int i = 0; i < 22; ++i)
    if (kTrafficZoomBounds[i] >= scale) return i;
  return 22;
}

// The sense is opposite to the shown-filters above: class 22 gets 0, other classes get 1.
int tmq_tile_SkipAllButClass22(TmqTileFeatureQuery*, TmqTileRenderer*, int32_t classCode) {
  return classCode == 22 ? 0 : 1;
}
