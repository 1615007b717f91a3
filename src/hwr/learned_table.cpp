// Learned-character table: attach, compaction and matching.
#include "hwr/learned_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hwr/hwr_context.h"
#include "util/byte_io.h"

namespace hwr {
namespace L = hwr_learned;

namespace {
// Keeps the caller's byte table of learned characters consistent with the context and offers its
// close entries as candidates. Attaching comes first: it resets a table with a wrong mark or
// impossible sizes, takes over the count and drops worn entries. Matching then reads the header
// again but goes no further than the length set at attachment.
void WriteEmpty(uint8_t* table) {
  std::memcpy(table + L::kMagicAt, L::kMagic, sizeof L::kMagic);
  wr_u16(table + L::kCountAt, 0);
  wr_u16(table + L::kLengthAt, 0);
}

void WriteHeader(TmqHwrContext& x) {
  wr_u16(x.learned + L::kCountAt, static_cast<uint16_t>(x.learnedCount));
  wr_u16(x.learned + L::kLengthAt, static_cast<uint16_t>(x.learnedLength));
}

uint8_t* Entry(const TmqHwrContext& x, int32_t i) { return x.learned + L::kHeaderSize + i * L::kEntrySize; }

// The usable entry count of the header: within the limits and the stated length.
int32_t UsableCount(const uint8_t* table) {
  // A result of -1 rejects the whole table. Otherwise the shorter claim wins: a count of 10 with a
  // length of 530 gives 5 entries.
  const int32_t count = rd_u16(table + L::kCountAt), length = rd_u16(table + L::kLengthAt);
  if (count > L::kMaxEntries || length > L::kMaxLength) return -1;
  return std::min(count, length / L::kEntrySize);
}
}  // namespace

int32_t tmq_hwr_CompactLearnedTable(TmqHwrContext& x) {
  if (x.learned == nullptr) return 0;
  const int32_t before = x.learnedCount;
  // Each pass works on what the last one kept and stops below 300 entries. A pass can remove many
  // at once: 400 entries with 3 hits and 3 misses all survive limits 5 and 4, then all go at 3.
  for (int32_t limit = L::kMaxMisses; limit >= 1; --limit) {
    int32_t kept = 0;
    for (int32_t i = 0; i < x.learnedCount; ++i) {
      const uint8_t* e = Entry(x, i);
      if (e[L::kHitsAt] >= e[L::kMissesAt] && e[L::kMissesAt] < limit) {
        // Since kept never exceeds i, the move cannot overwrite an entry still to be examined, and
        // order is preserved.
        if (kept != i) std::memmove(Entry(x, kept), e, L::kEntrySize);
        ++kept;
      }
    }
    x.learnedCount = kept;
    x.learnedLength = kept * L::kEntrySize;
    if (kept < L::kCompactKeep) break;
  }
  WriteHeader(x);
  return before - x.learnedCount;
}

void tmq_hwr_MatchLearned(TmqHwrContext& x) {
  if (x.learned == nullptr) return;
  // The count is read again at every recognition (the caller owns the table).
  const int32_t count = std::min(UsableCount(x.learned), x.learnedLength / L::kEntrySize);
  x.worstScore = x.count > 0 ? x.list[x.count - 1].score : kOpenScore;
  // The abandon bound: eight times the worst score, within 16 bits.
  const int32_t bound = std::min(8 * x.worstScore, 32767);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = Entry(x, i);
    if (e[L::kMissesAt] > L::kMaxMisses || rd_u16(e + L::kCodeAt) == 0) continue;
    const uint16_t bits = static_cast<uint16_t>(rd_i16(e + L::kClassBitsAt));
    const uint16_t variants = rd_u16(e + L::kVariantMaskAt);
    // All of the entry's variant bits must be in the mask: variants 3 against mask 1 is skipped.
    if ((bits & x.classMask) == 0 || (variants & x.learnedMask) != variants) continue;
    int32_t d = 0;
    for (int32_t j = 0; j < kSampleDims && d < bound; ++j) d += std::abs(e[L::kVectorAt + j] - x.work.learnedSample[j]);
    // An abandoned entry cannot get in: 32767 / 8 is 4095, and even 255 hits leave 3585, while
    // stopping early needs a worst score of 3060 or less.
    if (d >= bound) d = 32767;
    const int32_t score = std::max(4 * e[L::kMissesAt] - 2 * e[L::kHitsAt] + d / 8, L::kLearnedFloor);
    if (score < x.worstScore) {
      x.curCls = -1;
      x.curLearned = static_cast<int16_t>(i);
      tmq_hwr_AddCandidate(x, rd_u16(e + L::kCodeAt), bits, score);
    }
  }
  x.curLearned = -1;
}
}  // namespace hwr

using namespace hwr;

int32_t tmq_hwr_AttachLearnedTable(void* context) {
  if (context == nullptr) return 0;
  TmqHwrContext& x = *Ctx(context);
  if (x.learned == nullptr) {
    x.learnedCount = 0;
    x.learnedLength = 0;
    return 0;
  }
  if (std::memcmp(x.learned + L::kMagicAt, L::kMagic, sizeof L::kMagic) != 0) WriteEmpty(x.learned);
  const int32_t count = UsableCount(x.learned);
  if (count < 0) {
    WriteEmpty(x.learned);
    x.learnedCount = 0;
  } else {
    x.learnedCount = count;
  }
  // The length is rebuilt from the accepted count, so header and context agree even if the stored
  // length had a remainder.
  x.learnedLength = x.learnedCount * L::kEntrySize;
  WriteHeader(x);
  if (x.learnedCount > 0) tmq_hwr_CompactLearnedTable(x);
  return 0;
}
