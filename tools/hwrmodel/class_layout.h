// The model's classes: which character each class index stands for, from
// the GB character sets (through iconv), Unihan's stroke counts and
// traditional variants, the kana blocks and the gestures; grouped and ordered
// by stroke-count bucket in the layout the recogniser reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hwr/hwr_model.h"

namespace hwrmodel {

// Synthetic gesture shapes (class indices 21379 to 21383).
inline constexpr int kGestureClasses = 5;
inline constexpr uint16_t kGestureCodes[kGestureClasses] = {16, 32, 8, 13, 13};
// The gesture's polyline in a 0..100 box (x right, y down), -1 ends.
std::vector<std::pair<int, int>> GestureShape(int gesture);

struct ClassLayout {
  std::vector<uint32_t> source;  // per class: the character trained from, 0 none (gestures: their code)
  std::vector<uint16_t> simplified, traditional, tradToSimplified;
  int16_t cumulative[hwr::kGroupCount][hwr::kMaxCumulative] = {};
  int16_t pairsFirst[hwr::kPairCount + 1] = {}, pairsSecond[hwr::kPairCount + 1] = {};
};

struct UnihanData {
  std::vector<uint8_t> strokes;         // by BMP code, 0 unknown
  std::vector<uint16_t> traditional;    // first traditional variant, 0 none
  std::vector<uint16_t> simplified;     // first simplified variant, 0 none
};
// Reads kTotalStrokes and the variants from the Unihan files in dir (.txt.bz2).
bool ReadUnihan(const std::string& dir, UnihanData& out);

// strokesOf(code): the number of strokes the training font's tracing gives
// (for the classes without Unihan counts); has(code): a training glyph exists.
ClassLayout BuildLayout(const UnihanData& unihan, const std::function<bool(uint32_t)>& has,
                        const std::function<int(uint32_t)>& strokesOf);
}  // namespace hwrmodel
