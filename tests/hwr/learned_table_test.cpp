// The learned-character table: attach checks, compaction and matching.
#include <gtest/gtest.h>

#include <cstring>

#include "hwr/learned_table.h"
#include "hwr_fixture.h"
#include "util/byte_io.h"

namespace {
namespace L = hwr_learned;
using hwr_test::Draw;
using hwr_test::Recogniser;

// One table entry as a test states it. The class bits are matched against the mask of the call,
// and the variants against the bits its options select: 4, 8 or both as 12.
struct Entry {
  uint8_t hits, misses;
  uint16_t code;
  uint16_t bits, variants;
  const uint8_t* vector;  // 96 bytes, or null for all 128
};

// A count or length of -1 is worked out from the entries; another value goes into the header as it
// is, so a test can state a header that disagrees with its contents.
std::vector<uint8_t> Table(const std::vector<Entry>& entries, int count = -1, int length = -1) {
  // The size comes from kMaxLength, not from the entries, so a header may state more than was
  // filled in and the rest reads as zeros.
  std::vector<uint8_t> t(L::kMaxLength + 16, 0);
  std::memcpy(t.data(), L::kMagic, sizeof L::kMagic);
  wr_u16(t.data() + L::kCountAt, static_cast<uint16_t>(count >= 0 ? count : static_cast<int>(entries.size())));
  wr_u16(t.data() + L::kLengthAt,
         static_cast<uint16_t>(length >= 0 ? length : static_cast<int>(entries.size()) * L::kEntrySize));
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = t.data() + L::kHeaderSize + i * L::kEntrySize;
    e[L::kHitsAt] = entries[i].hits;
    e[L::kMissesAt] = entries[i].misses;
    wr_u16(e + L::kCodeAt, entries[i].code);
    wr_u16(e + L::kClassBitsAt, entries[i].bits);
    wr_u16(e + L::kVariantMaskAt, entries[i].variants);
    if (entries[i].vector != nullptr) std::memcpy(e + L::kVectorAt, entries[i].vector, hwr::kSampleDims);
    else std::memset(e + L::kVectorAt, 128, hwr::kSampleDims);
  }
  return t;
}

int Count(const std::vector<uint8_t>& t) { return rd_u16(t.data() + L::kCountAt); }
int Length(const std::vector<uint8_t>& t) { return rd_u16(t.data() + L::kLengthAt); }

TEST(HwrLearned, AttachChecksTheHeader) {
  struct Case {
    const char* what;
    std::vector<uint8_t> table;
    int count;
  };
  // The entry itself would be kept, so only the magic can be the reason for the empty table.
  std::vector<uint8_t> foreign = Table({{1, 0, u'A', 6, 12, nullptr}});
  std::memcpy(foreign.data(), "XXXXXX", 6);
  // Neither entry has more misses than hits or reaches five misses, so compaction leaves both
  // alone and the counts below come from the header checks.
  const std::vector<Entry> two = {{0, 0, u'A', 6, 12, nullptr}, {3, 1, u'B', 6, 12, nullptr}};
  Case cases[] = {
      {"another magic: an empty valid table", foreign, 0},
      {"more than 600 entries: reset", Table(two, 601), 0},
      {"a length above 63,610: reset", Table(two, 2, 63611), 0},
      {"used entries are kept", Table(two), 2},
      {"a count beyond the stated length is cut to it", Table(two, 2, L::kEntrySize), 1},
  };
  for (Case& c : cases) {
    // Opening the context attaches the table and rewrites it in place, which is why the checks
    // below read c.table again. The vector must outlive the context.
    Recogniser r(c.table.data());
    EXPECT_EQ(std::memcmp(c.table.data(), L::kMagic, 6), 0) << c.what;
    EXPECT_EQ(Count(c.table), c.count) << c.what;
    EXPECT_EQ(Length(c.table), c.count * L::kEntrySize) << c.what;
    EXPECT_EQ(r.x().learnedCount, c.count) << c.what;
  }
  Recogniser none;
  EXPECT_EQ(tmq_hwr_AttachLearnedTable(none.context()), 0);
  EXPECT_EQ(none.x().learnedCount, 0);
}

TEST(HwrLearned, CompactionDropsWornEntries) {
  // Misses above hits, or five misses, go; the rest keep their order.
  std::vector<uint8_t> t = Table({{2, 1, u'A', 6, 12, nullptr},
                                  {0, 1, u'B', 6, 12, nullptr},
                                  {9, 5, u'C', 6, 12, nullptr},
                                  {4, 4, u'D', 6, 12, nullptr}});
  Recogniser r(t.data());
  // B goes with 1 miss against 0 hits and C with 5 misses in spite of 9 hits. A stays, and so does
  // D, as 4 misses against 4 hits break neither rule; D moves up to the second slot.
  ASSERT_EQ(Count(t), 2);
  EXPECT_EQ(rd_u16(t.data() + L::kHeaderSize + L::kCodeAt), u'A');
  EXPECT_EQ(rd_u16(t.data() + L::kHeaderSize + L::kEntrySize + L::kCodeAt), u'D');
  // With 300 or more left, the next pass lowers the miss limit.
  std::vector<Entry> many(320, Entry{4, 4, u'E', 6, 12, nullptr});
  // All 320 entries survive the first pass, which is still 300 or more. The lowered limit then
  // removes the 310 with four misses and leaves these ten.
  for (int i = 0; i < 10; ++i) many[static_cast<size_t>(i)].misses = 0;
  std::vector<uint8_t> big = Table(many);
  Recogniser r2(big.data());
  EXPECT_EQ(Count(big), 10);
}

TEST(HwrLearned, MatchingScoresAndMasks) {
  const std::vector<int16_t> written = Draw({{{0, 0}, {100, 20}, {30, 100}}, {{60, 40}, {60, 110}}});
  uint8_t sample[hwr::kSampleDims];
  {
    // A run without a table yields the vector the recogniser itself computes for this ink, so an
    // entry can equal it exactly. It is copied out before the probe and its memory go away.
    Recogniser probe;
    probe.Run(written);
    std::memcpy(sample, probe.x().work.learnedSample, sizeof sample);
  }
  struct Case {
    const char* what;
    Entry entry;
    uint16_t options;
    bool found;
    int16_t score;
  };
  // Code 0x2603 has to be one the built-in model does not answer for this ink, or the cases that
  // expect no match would fail. The class case fails on 0x0008 & 0x0007 = 0, the simplified call
  // on variants 4 & 8 = 0, while option 0x10 selects 12 and lets 4 through.
  const Case cases[] = {
      {"an equal vector without misses scores 250", {0, 0, 0x2603, 0x0001, 12, sample}, 0x11, true, 250},
      {"hits lower nothing below 250", {9, 0, 0x2603, 0x0001, 12, sample}, 0x11, true, 250},
      {"six misses are never matched", {9, 6, 0x2603, 0x0001, 12, sample}, 0x11, false, 0},
      {"a class outside the mask", {0, 0, 0x2603, 0x0008, 12, sample}, 0x11, false, 0},
      {"traditional entry, simplified call", {0, 0, 0x2603, 0x0001, 4, sample}, 0x08, false, 0},
      {"both, variant 3", {0, 0, 0x2603, 0x0001, 4, sample}, 0x10, true, 250},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> t = Table({c.entry});
    Recogniser r(t.data());
    const std::vector<uint16_t> got = r.Run(written, 0x0007, c.options);
    int at = -1;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] == 0x2603) at = static_cast<int>(i);
    EXPECT_EQ(at >= 0, c.found) << c.what << ": " << hwr_test::Utf8(got);
    if (at < 0) continue;
    // Codes, scores and learned marks are parallel lists in one result, so the position found
    // among the codes indexes the others too. The words are unsigned and the scores signed, hence
    // the cast.
    EXPECT_EQ(static_cast<int16_t>(r.last[hwr::kResultScoreAt + at]), c.score) << c.what;
    EXPECT_EQ(static_cast<int16_t>(r.last[hwr::kResultLearnedAt + at]), 0) << c.what;
  }
}
}  // namespace
