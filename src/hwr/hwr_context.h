// The recogniser's context: everything a recognition works on, in the
// caller's memory. Laid out by tmq_hwr_Init.
#pragma once

#include <cstdint>

#include "hwr/hwr.h"
#include "hwr/hwr_model.h"
#include "hwr/direction_codes.h"
#include "hwr/ink_features.h"

namespace hwr {
inline constexpr uint32_t kContextMagic = 0x31525748;  // "HWR1"
inline constexpr int kListSize = 40;
inline constexpr int kCleanupSize = 29;
inline constexpr int16_t kOpenScore = 20000;
inline constexpr int kMaxSurvivors = 4096;
inline constexpr int kChunk = 4096;
inline constexpr int kRefineKeep = 60;
inline constexpr int kSimplifiedKeep = 30, kSimplifiedTotal = 127;
inline constexpr int kMaxRuns = 100, kRuleStrokes = 6;
inline constexpr int kFixedSequenceStrokes = 54;

struct Candidate {
  uint16_t code;
  int16_t score;
  int16_t cls;  // model class index, -1 once final or learned
  int16_t bits;
  int16_t learned;  // learned-entry index, -1 from the model
};

// Geometry of one of the first three strokes (input units, relative to the ink box).
struct StrokeGeometry {
  int32_t minX, maxX, minY, maxY;
  int32_t left, right, up, down;
  int32_t nearLeft, nearRight, nearUp, nearDown;  // up to c/5 from the start
  int32_t path;
  int32_t chordDir;  // 64 sectors
  int32_t firstX, firstY, lastX, lastY;
};

// A stroke in the rules frame (x 0..80, y 0..120, y down).
struct RuleStroke {
  int32_t minX, maxX, minY, maxY;
  int32_t left, right, up, down;
  int32_t penDir, penLength;
  int32_t chordDir, chordLength;
  int32_t path;
  int32_t firstX, firstY, lastX, lastY;
  int32_t firstPoint, pointCount;  // in rulePoints
  int32_t firstRun, runCount;      // in runs
};

struct DirectionRun {
  uint8_t cls;  // 0 right .. 7 down-right
  int16_t units;
};

struct Thresholds {
  int32_t c, c12, c03, c036, c05, c06, c07, c084, c5;  // 1.2c, 0.3c, ... c/5
  int32_t c25, c006, c012;                             // c/25, 0.06c, 0.12c, each at least 1
};

struct MatchEntry {
  int16_t cls;
  int16_t key;
};

struct WorkArea {
  uint16_t result[kResultElements];
  FeatureWork feat;
  int32_t acc[kSampleDims];
  int8_t sample[kSampleDims];
  uint8_t learnedSample[kSampleDims];  // projection + 128
  uint8_t packed[kProtoTables];
  uint8_t coarse[kChunk];
  uint16_t histogram[256];
  MatchEntry survivors[kMaxSurvivors];
  int32_t survivorCount;
};

struct TmqHwrContext {
  uint32_t magic;
  // The first three strokes.
  StrokeGeometry geo[3];
  int32_t strokeCount, sizeClass, shapeClass;
  Thresholds th;
  InkGeometry ink;
  // The call's settings.
  uint16_t options, callMask, classMask;
  uint8_t halfWidth, variant, learnedMask;
  int32_t worstScore, count;
  int16_t curBits, curCls, curLearned;
  uint16_t previousHan;
  Candidate list[kListSize];
  int32_t limit;
  const TmqHwrModel* model;
  int32_t lowerBound, upperBound;
  WorkArea work;
  uint8_t simplified[kSimplifiedKeep][2];
  int32_t simplifiedKept, simplifiedTotal;
  int16_t input[2 * kMaxInputPairs];
  int32_t inputCount;
  // Stroke features of the rules.
  bool rulesReady;
  uint8_t rulePoints[kMaxNormPoints][2];
  int32_t rulePointCount;
  RuleStroke ruleStroke[kRuleStrokes];
  int32_t ruleStrokeCount;
  DirectionRun runs[kMaxRuns];
  int32_t runCount;
  // The learned-character table.
  uint8_t* learned;
  int32_t learnedCount, learnedLength;
};

inline TmqHwrContext* Ctx(void* p) { return static_cast<TmqHwrContext*>(p); }

// ---- candidate list ----
void tmq_hwr_ResetList(TmqHwrContext& x);
// Adds a candidate through the mask and worst-score test (checked) or not.
void tmq_hwr_AddCandidate(TmqHwrContext& x, uint16_t code, uint16_t bits, int32_t score, bool checked = true);
// Rules add with no class index and no learned index.
void tmq_hwr_AddRuleCandidate(TmqHwrContext& x, uint16_t code, uint16_t bits, int32_t score);
void tmq_hwr_DropRepeatedCodes(TmqHwrContext& x);
// Puts code at position i (cleanup), keeping that position's score.
void tmq_hwr_PutAt(TmqHwrContext& x, int32_t i, uint16_t code, uint16_t bits);
void tmq_hwr_RaiseScores(TmqHwrContext& x, int32_t by);

// ---- pipeline stages ----
void tmq_hwr_Classify(TmqHwrContext& x);
void tmq_hwr_StrokeCountRange(TmqHwrContext& x);
void tmq_hwr_MatchClasses(TmqHwrContext& x);
void tmq_hwr_StrokeGeometry(TmqHwrContext& x);
void tmq_hwr_PunctuationRules(TmqHwrContext& x);
void tmq_hwr_PairRule(TmqHwrContext& x);
void tmq_hwr_MatchLearned(TmqHwrContext& x);
void tmq_hwr_RuleStrokeFeatures(TmqHwrContext& x);
void tmq_hwr_LookAlikeRules(TmqHwrContext& x);
void tmq_hwr_BestCandidateRules(TmqHwrContext& x);
void tmq_hwr_FinalCleanup(TmqHwrContext& x);

// ---- shared measures (direction_codes.h) ----
}  // namespace hwr

namespace hwr {
// Sets the reference size c and its thresholds (initialisation reads it
// from the screen width).
void tmq_hwr_SetReferenceSize(TmqHwrContext& x, int32_t c);
}  // namespace hwr
