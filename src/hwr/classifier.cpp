// The recognition pipeline: geometry, normalisation, stroke-count range,
// direction features, projection, coarse-to-fine prototype matching,
// re-ranking, codes and the fallbacks.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hwr/hwr_context.h"

namespace hwr {

namespace {
// Eight coarse bytes plus five stages of eight cover packed bytes 0 to 47, each holding two 4-bit
// values.
constexpr int32_t kCoarseBytes = 8, kStageBytes = 8, kStages = 5;
// Eight bytes of two nibbles differ by at most 8 * 2 * 15 = 240, so distances 0 to 240 need 241
// bins.
constexpr int32_t kHistogramBins = 241;
constexpr int32_t kQuotaTotal = 2048;
constexpr int32_t kRankedCandidates = 10;
constexpr int32_t kBestFloor = 250;
constexpr int16_t kDefaultScore = 1000;
// The fixed sequence of a scribble of very many strokes (second to eighth).
constexpr uint16_t kScribbleCodes[7] = {0x4E71, 0x9ED1, 0x58A8, 0x7EBF, 0x56E2, 0x6DC2, 0x6D82};

struct Range {
  int32_t from, to;
};

// A fixed handicap of 8 on the matching key of the classes 4108 to 20987.
int32_t SecondGroupKey(int32_t cls) { return cls >= 4108 && cls <= 20987 ? 8 : 0; }

// Added after the key has been doubled, so an offset of 16 weighs as much as a distance of 8.
int32_t RankOffset(int32_t cls) {
  if (cls < 4108) return 0;
  if (cls < 7197) return 16;
  if (cls < 9974) return 4;
  if (cls < 16275) return 32;
  if (cls < 20988) return 40;
  return 0;
}

// Nibble distances of one query byte to every prototype byte.
void DistanceTable(uint8_t q, uint8_t* table) {
  const int32_t qh = q >> 4, ql = q & 15;
  // For q = 0x3A and b = 0x51 the entry is |3 - 5| + |10 - 1| = 11. The largest entry is 30, so
  // eight of them still fit in a byte.
  for (int32_t b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(std::abs(qh - (b >> 4)) + std::abs(ql - (b & 15)));
}

// The first distance at which the running count reaches target (241 when never).
int32_t HistogramCut(const uint16_t* hist, int32_t target) {
  int32_t running = 0;
  for (int32_t d = 0; d < kHistogramBins; ++d) {
    running += hist[d];
    if (running >= target) return d;
  }
  return kHistogramBins;
}
}  // namespace

// Narrows the classes in steps: a coarse distance over eight bytes picks survivors per chunk, five
// stages add the remaining bytes and thin them out, and the best few enter the candidate list with
// a class but no code yet. Needs work.packed and the stroke-count bounds to be set beforehand.
void tmq_hwr_MatchClasses(TmqHwrContext& x) {
  WorkArea& w = x.work;
  const TmqHwrTrained& t = *x.model->trained;
  w.survivorCount = 0;
  // Candidate class ranges of the stroke-count range.
  constexpr int32_t kMaxRanges = kGroupCount * 6;  // a group spans at most six chunks
  Range ranges[kMaxRanges];
  int32_t rangeCount = 0, total = 0;
  for (int32_t g = 0; g < kGroupCount; ++g) {
    if ((static_cast<uint16_t>(t.groupMask[g]) & x.classMask) == 0) continue;
    const int32_t buckets = std::min<int32_t>(t.bucketCount[g], kMaxCumulative);
    if (buckets <= x.lowerBound) continue;
    // The range runs from the cumulative count before bucket lowerBound to the one at upperBound,
    // so both end buckets are included. lowerBound must be at least 1 for this index.
    const int32_t from = t.cumulative[g][x.lowerBound - 1];
    const int32_t to = t.cumulative[g][std::min(x.upperBound, buckets - 1)];
    for (int32_t a = std::max(from, 0); a < std::min(to, kClassCount) && rangeCount < kMaxRanges; a += kChunk) {
      ranges[rangeCount++] = Range{a, std::min({a + kChunk, to, kClassCount})};
      total += ranges[rangeCount - 1].to - a;
    }
  }
  if (total == 0) return;
  // Rounded up, and at least 1 because an empty total has already returned. Three blocks give each
  // chunk a quota of 2048 / 3 = 682.
  const int32_t blocks = (total + kChunk - 1) / kChunk;
  const int32_t quota = kQuotaTotal / blocks;
  uint8_t table[kCoarseBytes][256];
  for (int32_t k = 0; k < kCoarseBytes; ++k) DistanceTable(w.packed[k], table[k]);
  // Above the largest coarse distance of 240, so the first chunk is limited by its own histogram
  // alone.
  int32_t threshold = 255;
  for (int32_t r = 0; r < rangeCount; ++r) {
    const int32_t from = ranges[r].from, n = ranges[r].to - from;
    std::memset(w.coarse, 0, static_cast<size_t>(n));
    for (int32_t k = 0; k < kCoarseBytes; ++k) {
      const uint8_t* proto = t.prototypes[k] + from;
      for (int32_t c = 0; c < n; ++c) w.coarse[c] = static_cast<uint8_t>(w.coarse[c] + table[k][proto[c]]);
    }
    std::memset(w.histogram, 0, sizeof w.histogram);
    for (int32_t c = 0; c < n; ++c) ++w.histogram[w.coarse[c]];
    // One less than the distance at which the quota is reached, so a chunk keeps fewer classes
    // than its quota. If the counts reach 500 at distance 40 and 700 at 41 with a quota of 682,
    // the cut is 40. A chunk that never reaches the quota gets 240, unless an earlier chunk set a
    // tighter bound.
    const int32_t cut = std::min(HistogramCut(w.histogram, quota) - 1, threshold);
    for (int32_t c = 0; c < n && w.survivorCount < kMaxSurvivors; ++c)
      if (w.coarse[c] <= cut)
        w.survivors[w.survivorCount++] = MatchEntry{static_cast<int16_t>(from + c),
                                                    static_cast<int16_t>(w.coarse[c] + SecondGroupKey(from + c))};
    // The bound only tightens from chunk to chunk, so later chunks compete with the best cut found
    // so far. It also seeds the thresholds of the refinement stages.
    threshold = cut;
  }
  // Refinement over the remaining dimension pairs.
  for (int32_t stage = 0; stage < kStages; ++stage) {
    uint8_t st[kStageBytes][256];
    const int32_t first = kCoarseBytes + stage * kStageBytes;
    for (int32_t k = 0; k < kStageBytes; ++k) DistanceTable(w.packed[first + k], st[k]);
    auto stageDistance = [&](int32_t cls) {
      int32_t d = 0;
      for (int32_t k = 0; k < kStageBytes; ++k) d += st[k][t.prototypes[first + k][cls]];
      return d;
    };
    // With this few left nothing is dropped, only the keys grow. The count cannot rise again, so
    // the threshold is no longer needed in later stages.
    if (w.survivorCount <= kRefineKeep) {
      for (int32_t i = 0; i < w.survivorCount; ++i)
        w.survivors[i].key = static_cast<int16_t>(w.survivors[i].key + stageDistance(w.survivors[i].cls));
      continue;
    }
    // The coarse buffer holds the stage distances of the survivors (at most 240 each).
    std::memset(w.histogram, 0, sizeof w.histogram);
    for (int32_t i = 0; i < w.survivorCount; ++i) {
      const int32_t d = stageDistance(w.survivors[i].cls);
      w.coarse[i] = static_cast<uint8_t>(d);
      ++w.histogram[d];
    }
    // The stage distance by which half of the survivors, but at least kRefineKeep, are counted.
    const int32_t m = HistogramCut(w.histogram, std::max(kRefineKeep, w.survivorCount / 2));
    // The threshold follows the summed keys. From 60 with m = 45 it becomes 104: a survivor with
    // key 58 and stage distance 40 stays at 98, one with 60 and 50 goes at 110.
    threshold += m - 1;
    int32_t kept = 0;
    for (int32_t i = 0; i < w.survivorCount; ++i) {
      const int32_t key = w.survivors[i].key + w.coarse[i];
      if (key <= threshold) w.survivors[kept++] = MatchEntry{w.survivors[i].cls, static_cast<int16_t>(key)};
    }
    w.survivorCount = kept;
  }
  // The class index breaks ties, since std::sort does not keep the order of equal keys. Sorting
  // must come before the cut to kRefineKeep so that the lowest keys are the ones kept.
  std::sort(w.survivors, w.survivors + w.survivorCount,
            [](const MatchEntry& a, const MatchEntry& b) { return a.key != b.key ? a.key < b.key : a.cls < b.cls; });
  w.survivorCount = std::min(w.survivorCount, kRefineKeep);
  // Re-ranking.
  for (int32_t i = 0; i < w.survivorCount; ++i)
    w.survivors[i].key = static_cast<int16_t>(2 * w.survivors[i].key + RankOffset(w.survivors[i].cls));
  std::sort(w.survivors, w.survivors + w.survivorCount,
            [](const MatchEntry& a, const MatchEntry& b) { return a.key != b.key ? a.key < b.key : a.cls < b.cls; });
  if (w.survivorCount == 0) return;
  // Raises the best key to at least 250 and moves the others by the same amount, so the gaps stay:
  // 180 and 200 become 250 and 270.
  const int32_t lift = std::max(0, kBestFloor - w.survivors[0].key);
  for (int32_t i = 0; i < std::min(w.survivorCount, kRankedCandidates); ++i) {
    const int32_t cls = w.survivors[i].cls;
    // AddCandidate stores curCls with the entry. As the code passed is 0 for all of them, the
    // class is what keeps these candidates from counting as repeats; AssignCodes turns it into a
    // code later.
    x.curCls = static_cast<int16_t>(cls);
    x.curLearned = -1;
    tmq_hwr_AddCandidate(x, 0, tmq_hwr_ClassBits(cls), w.survivors[i].key + lift, false);
  }
  x.curCls = -1;
}

namespace {
// Returns 0 for a class out of range, which AssignCodes treats as no character. Classes from
// kFirstNonHan on have the same code in every variant, so they are settled before the variant is
// looked at.
uint16_t CodeOf(const TmqHwrContext& x, int32_t cls) {
  const TmqHwrTrained& t = *x.model->trained;
  if (cls < 0 || cls >= kClassCount) return 0;
  if (cls >= kFirstNonHan) return t.simplifiedCodes[cls];
  if (x.variant == 4 && cls >= kTradFirst && cls < kTradFirst + kTradCount) return t.tradToSimplified[cls - kTradFirst];
  if (x.variant == 0) return cls < kTradTableCount ? t.traditionalCodes[cls] : t.simplifiedCodes[cls];
  return t.simplifiedCodes[cls];
}

// Class indices become codes; classes without a character and repeated codes go.
void AssignCodes(TmqHwrContext& x) {
  int32_t out = 0;
  for (int32_t i = 0; i < x.count; ++i) {
    Candidate c = x.list[i];
    // Rule candidates (class -1) and learned ones already carry their code.
    if (c.cls >= 0 && c.learned < 0) c.code = CodeOf(x, c.cls);
    if (c.code == 0) continue;
    bool repeated = false;
    // The list ascends by score, so the copy that stays is the better one. Compacting in place
    // works because out never passes i.
    for (int32_t j = 0; j < out && !repeated; ++j) repeated = x.list[j].code == c.code;
    if (repeated) continue;
    x.list[out++] = c;
  }
  x.count = std::min(out, int32_t{kListSize});
  x.worstScore = x.count == kListSize ? x.list[kListSize - 1].score : kOpenScore;
}

bool HasInk(const TmqHwrContext& x) {
  for (int32_t i = 0; i < x.inputCount; ++i)
    if (x.input[2 * i] != kStrokeEnd) return true;
  return false;
}
}  // namespace

// Runs the steps in dependency order: measurements, then punctuation rules, then features and
// matching, then codes and the rules that work on codes. The list is not left empty by a failed
// match, because a fallback candidate is added.
void tmq_hwr_Classify(TmqHwrContext& x) {
  tmq_hwr_ResetList(x);
  x.rulesReady = false;
  x.ruleStrokeCount = 0;
  x.runCount = 0;
  x.simplifiedKept = 0;
  x.simplifiedTotal = 0;
  const bool ink = HasInk(x);
  if (ink) {
    // Geometry.
    tmq_hwr_MeasureInk(x.input, x.inputCount, x.ink);
    x.strokeCount = x.ink.strokes;
    const int32_t w = x.ink.width, h = x.ink.height;
    // Small needs both sides under their limits, while one side over its limit is enough for
    // large.
    x.sizeClass = (w < x.th.c05 && h < x.th.c06) ? 0 : (w > x.th.c07 || h > x.th.c084) ? 2 : 1;
    const bool narrow = w < x.th.c03, low = h < x.th.c036;
    x.shapeClass = !narrow && !low ? 0 : narrow && low ? 1 : narrow ? 2 : 3;
    bool skip = false;
    if (x.strokeCount <= 3) {
      tmq_hwr_StrokeGeometry(x);
      tmq_hwr_PunctuationRules(x);
      // A tiny mark that a punctuation rule has already matched skips the features and the
      // matcher.
      skip = x.count > 0 && w <= 5 && x.ink.length2 <= 10 && x.strokeCount <= 2;
    }
    if (!skip) {
      tmq_hwr_Normalise(x.input, x.inputCount, x.ink, x.work.feat);
      if ((x.classMask & 0x00FF) != 0 && x.strokeCount <= kRuleStrokes) tmq_hwr_RuleStrokeFeatures(x);
      tmq_hwr_StrokeCountRange(x);
      tmq_hwr_ExtractFeatures(*x.model, x.work.feat);
      tmq_hwr_Project(*x.model->trained, x.work.feat.features, x.work.acc, x.work.sample);
      // Moves the signed sample to an unsigned scale with zero at 128, so -5 becomes 123.
      for (int32_t j = 0; j < kSampleDims; ++j) x.work.learnedSample[j] = static_cast<uint8_t>(x.work.sample[j] + 128);
      // MatchClasses reads only the packed form, so packing has to come first.
      tmq_hwr_PackSample(x.work.sample, x.work.packed);
      tmq_hwr_MatchClasses(x);
      tmq_hwr_PairRule(x);
      tmq_hwr_MatchLearned(x);
    }
    AssignCodes(x);
    tmq_hwr_LookAlikeRules(x);
  }
  if (x.count == 0) {
    const bool han = (x.classMask & kHanMain) != 0;
    x.curCls = -1;
    x.curLearned = -1;
    // Added unchecked, so the fallback enters whatever the class mask says.
    tmq_hwr_AddCandidate(x, han ? kNoMatchHan : kNoMatchOther, han ? kHanCommon : kPunctuation, kDefaultScore, false);
  } else {
    tmq_hwr_BestCandidateRules(x);
    tmq_hwr_DropRepeatedCodes(x);
    // Cut after repeats are gone, so that they do not use up places within the limit.
    x.count = std::min(x.count, x.limit);
  }
  if (ink && x.strokeCount >= kFixedSequenceStrokes) {
    // Codes are written to entries 1 to 7 below, so the list is filled up to eight first, even
    // when the limit is lower. Entry 0 keeps the best candidate.
    if (x.count < 8) {
      for (int32_t i = x.count; i < 8; ++i) x.list[i] = Candidate{0, kDefaultScore, -1, kHanCommon, -1};
      x.count = 8;
    }
    for (int32_t i = 0; i < 7; ++i) {
      x.list[1 + i].code = kScribbleCodes[i];
      x.list[1 + i].learned = -1;
    }
  }
}
}  // namespace hwr
