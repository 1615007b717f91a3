// The scored candidate list: at most 40 candidates, ascending by score.
#include <algorithm>

#include "hwr/hwr_context.h"

namespace hwr {

void tmq_hwr_ResetList(TmqHwrContext& x) {
  // worstScore equals the last entry's score only while the list is full; at any other count it is
  // kOpenScore.
  x.worstScore = kOpenScore;
  x.count = 0;
  x.curCls = -1;
  x.curLearned = -1;
  x.curBits = 0;
}

// Keeps one entry per pair of code and class, the one with the lowest score. With checked false
// the class mask and the score bound are skipped, but a repeat or a place past the end is still
// refused.
void tmq_hwr_AddCandidate(TmqHwrContext& x, uint16_t code, uint16_t bits, int32_t score, bool checked) {
  if (checked && ((bits & x.classMask) == 0 || score >= x.worstScore)) return;
  score = std::clamp(score, -32768, 32767);
  int32_t pos = 0;
  // Equal scores are passed over, so a newcomer lands after earlier entries: 200 added to 100,
  // 200, 300 goes to index 2. Meeting the same pair on the way means the held entry is at least as
  // good.
  for (; pos < x.count && x.list[pos].score <= score; ++pos)
    if (x.list[pos].code == code && x.list[pos].cls == x.curCls) return;
  if (pos >= kListSize) return;
  int32_t later = -1;
  // The same pair with a worse score gives up its slot, so count stays the same. With pos 1 and
  // later 3, entries 1 and 2 move to 2 and 3 over the old entry.
  for (int32_t j = pos; j < x.count; ++j)
    if (x.list[j].code == code && x.list[j].cls == x.curCls) {
      later = j;
      break;
    }
  int32_t last;  // the entry that is overwritten by the shift
  if (later >= 0) {
    last = later;
  } else if (x.count < kListSize) {
    last = x.count++;
  } else {
    last = kListSize - 1;
  }
  for (int32_t j = last; j > pos; --j) x.list[j] = x.list[j - 1];
  x.list[pos] = Candidate{code, static_cast<int16_t>(score), x.curCls, static_cast<int16_t>(bits), x.curLearned};
  x.worstScore = x.count == kListSize ? x.list[kListSize - 1].score : kOpenScore;
}

void tmq_hwr_AddRuleCandidate(TmqHwrContext& x, uint16_t code, uint16_t bits, int32_t score) {
  x.curCls = -1;
  x.curLearned = -1;
  tmq_hwr_AddCandidate(x, code, bits, score);
}

// Compares by code alone, so the first and best-scored entry of each code survives. Classes are
// cleared because they no longer tell entries apart.
void tmq_hwr_DropRepeatedCodes(TmqHwrContext& x) {
  for (int32_t i = 0; i < x.count; ++i) x.list[i].cls = -1;
  for (int32_t i = 0; i < x.count; ++i) {
    int32_t out = i + 1;
    for (int32_t j = i + 1; j < x.count; ++j)
      if (x.list[j].code != x.list[i].code) x.list[out++] = x.list[j];
    x.count = out;
  }
  x.worstScore = x.count == kListSize ? x.list[kListSize - 1].score : kOpenScore;
}

// Position i may equal count, which appends. A code already in the list is moved instead of being
// added twice.
void tmq_hwr_PutAt(TmqHwrContext& x, int32_t i, uint16_t code, uint16_t bits) {
  if (i < 0 || i >= kCleanupSize || i > x.count) return;
  int32_t existing = -1;
  for (int32_t j = 0; j < x.count; ++j)
    if (x.list[j].code == code) {
      existing = j;
      break;
    }
  // An entry already held moves at most to the end of the list.
  if (existing >= 0 && i >= x.count) i = x.count - 1;
  // Read before any shift: the entry takes over the score of the place it enters, which keeps the
  // list ascending.
  const int16_t score = i < x.count ? x.list[i].score : (x.count > 0 ? x.list[x.count - 1].score : 0);
  if (existing == i) {
    x.list[i].bits = static_cast<int16_t>(bits);
    x.list[i].cls = -1;
    x.list[i].learned = -1;
    return;
  }
  if (existing >= 0) {
    // The entry moves to position i.
    if (existing > i)
      for (int32_t j = existing; j > i; --j) x.list[j] = x.list[j - 1];
    else
      for (int32_t j = existing; j < i; ++j) x.list[j] = x.list[j + 1];
  } else {
    // A new entry: the rest moves down (the list holds at most 29 here).
    const int32_t last = std::min(x.count, kCleanupSize - 1);
    for (int32_t j = last; j > i; --j) x.list[j] = x.list[j - 1];
    x.count = std::min(x.count + 1, int32_t{kCleanupSize});
  }
  x.list[i] = Candidate{code, score, -1, static_cast<int16_t>(bits), -1};
}

void tmq_hwr_RaiseScores(TmqHwrContext& x, int32_t by) {
  for (int32_t i = 0; i < x.count; ++i) x.list[i].score = static_cast<int16_t>(std::min(x.list[i].score + by, 32767));
}
}  // namespace hwr
