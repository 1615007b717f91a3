// Road notices ahead: the ranking tables, merging searches into the
// candidates, and the announcement text, checked as text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "voice/objects_ahead.h"

namespace {

// Narrows each unit to one byte, so it suits ASCII texts; a null text gives an empty string, the
// same as an empty one.
std::string ascii(const char16_t* t) {
  std::string s;
  for (; t != nullptr && *t != 0; ++t) s += static_cast<char>(*t);
  return s;
}

// A phrase number is the notice type less 713, so type 1001 asks for phrase 288. Each text has
// three parts divided by [W], from which the announcement is put together.
const char16_t* PhraseText(int32_t phrase) {
  switch (phrase) {
    case 1001 - 713:
      return u"Ahead[W]sharp left[W]x";
    case 1002 - 713:
      return u"Ahead[W]sharp right[W]y";
    case 1005 - 713:
      return u"Ahead[W]bend[W]slow down";
    case 1010 - 713:
      return u"Ahead[W]narrow road[W]take care";
    default:
      return nullptr;
  }
}
int Playable(int, int) { return 1; }
int Busy(int, int) { return 0; }

std::unique_ptr<TmqAheadArea> area() {
  auto a = std::make_unique<TmqAheadArea>();
  tmq_voice_ResetAheadArea(a.get());
  a->phraseText = PhraseText;
  a->canPlay = Playable;
  return a;
}

// Hits made here share y, road_cell and value12, so two of one type can differ in x and distance
// alone.
TmqNoticeHit hit(int32_t type, int32_t x, int32_t distance) {
  TmqNoticeHit h{};
  notice_hit::set_type(h, type);
  h.x = x;
  h.y = 7;
  h.road_cell = 3;
  h.value12 = 9;
  h.distance = distance;
  return h;
}

TEST(ObjectsAhead, TablesBySpeedAndType) {
  auto a = area();
  EXPECT_EQ(tmq_voice_AheadLimitBySpeed(a.get(), 49), 100);
  EXPECT_EQ(tmq_voice_AheadLimitBySpeed(a.get(), 50), 150);
  EXPECT_EQ(tmq_voice_AheadLimitBySpeed(a.get(), 100), 150);
  EXPECT_EQ(tmq_voice_AheadLimitBySpeed(a.get(), 101), 200);
  EXPECT_EQ(tmq_voice_AheadTypeClass(a.get(), 1007), 255);
  EXPECT_EQ(tmq_voice_AheadTypeClass(a.get(), 1020), 3);
  EXPECT_EQ(tmq_voice_AheadTypeClass(a.get(), 2010), 2);
  EXPECT_EQ(tmq_voice_AheadSortKey(a.get(), 1003), 0);
  EXPECT_EQ(tmq_voice_AheadSortKey(a.get(), 1008), 4);
  EXPECT_EQ(tmq_voice_AheadWeight(a.get(), 1007), 15);
  EXPECT_EQ(tmq_voice_IsAheadTypeGroup2(2009), 1);
  EXPECT_EQ(tmq_voice_IsAheadTypeGroup2(2003), 0);
  // Host settings: a weight table of another length is refused.
  const int32_t weights[20] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1};
  // With 19 weights the call answers 22 and type 1020 keeps its built-in weight of 2, yet the
  // speed limit hook is taken over and gives 42. With 20, type 1020 reads the last entry, 1.
  TmqAheadSettings s{weights, 19, [](int32_t) { return 42; }, nullptr};
  EXPECT_EQ(tmq_voice_SetAheadSettings(a.get(), &s), 22);
  EXPECT_EQ(tmq_voice_AheadWeight(a.get(), 1020), 2);
  EXPECT_EQ(tmq_voice_AheadLimitBySpeed(a.get(), 10), 42);
  s.weightCount = 20;
  EXPECT_EQ(tmq_voice_SetAheadSettings(a.get(), &s), 0);
  EXPECT_EQ(tmq_voice_AheadWeight(a.get(), 1020), 1);
}

// A [W] belongs to the part that follows it, so part 1 ends before the first mark and is empty
// when the text starts with one. A part beyond the last gives an empty text.
TEST(ObjectsAhead, TextParts) {
  const struct {
    const char16_t* text;
    int part;
    std::string want;
  } cases[] = {{u"A[W]B[W]C", 1, "A"},
               {u"A[W]B[W]C", 2, "[W]B"},
               {u"A[W]B[W]C", 3, "[W]C"},
               {u"A[W]B[W]C", 4, ""},
               {u"X", 1, "X"},
               {u"X", 2, ""},
               {u"[W]Y", 1, ""},
               {u"[W]Y", 2, "[W]Y"}};
  for (const auto& c : cases) {
    char16_t out[64];
    tmq_voice_AheadTextPart(c.text, c.part, out, 64);
    EXPECT_EQ(ascii(out), c.want) << ascii(c.text) << " part " << c.part;
  }
}

TEST(ObjectsAhead, MergeAndPurge) {
  auto a = area();
  const TmqNoticeHit hits[] = {hit(1900, 10, 80), hit(999, 11, 90), hit(1021, 12, 95), hit(1005, 13, 120)};
  tmq_voice_MergeAheadHits(a.get(), nullptr, false, hits, 4);
  // Types 999 and 1021 are left out. 1900 is stored as type 1001 with its own number kept as the
  // mark, which leaves two candidates.
  ASSERT_EQ(a->count, 2);
  EXPECT_EQ(notice_hit::type(a->candidates[0].notice), 1001);
  EXPECT_EQ(notice_hit::mark(a->candidates[0].notice), 1900);
  EXPECT_EQ(a->candidates[1].firstDistance, 120);
  // Found again nearer: the same candidate, its first distance kept.
  const TmqNoticeHit again[] = {hit(1005, 13, 60), hit(1010, 14, 70), hit(1010, 15, 75)};
  a->selected = 1;
  tmq_voice_MergeAheadHits(a.get(), nullptr, false, again, 3);
  // The 1005 at x 13 matches its candidate; the two 1010 hits differ in x, so both are new: 2 + 2.
  ASSERT_EQ(a->count, 4);
  EXPECT_EQ(a->candidates[1].distance, 60);
  EXPECT_EQ(a->candidates[1].firstDistance, 120);
  // The first one was not seen: it goes, and the selection follows its candidate.
  tmq_voice_PurgeAheadCandidates(a.get());
  ASSERT_EQ(a->count, 3);
  EXPECT_EQ(a->selected, 0);
  // Two unseen candidates in a row both go in one purge.
  const TmqNoticeHit last[] = {hit(1010, 15, 50)};
  tmq_voice_MergeAheadHits(a.get(), nullptr, false, last, 1);
  tmq_voice_PurgeAheadCandidates(a.get());
  ASSERT_EQ(a->count, 1);
  EXPECT_EQ(a->candidates[0].notice.x, 15);
  EXPECT_EQ(a->selected, -1);
  // At 200 candidates new hits wait.
  auto full = area();
  TmqNoticeHit many[kTmqAheadCandidates + 5];
  // A different x for each keeps the 205 hits from merging, so the count stops because of the
  // limit.
  for (int i = 0; i < kTmqAheadCandidates + 5; ++i) many[i] = hit(1008, 100 + i, 300);
  tmq_voice_MergeAheadHits(full.get(), nullptr, false, many, kTmqAheadCandidates + 5);
  EXPECT_EQ(full->count, kTmqAheadCandidates);
}

TEST(ObjectsAhead, AnnouncementTexts) {
  auto a = area();
  const TmqNoticeHit hits[] = {hit(1005, 1, 40), hit(1010, 2, 55)};
  tmq_voice_MergeAheadHits(a.get(), nullptr, false, hits, 2);
  EXPECT_EQ(tmq_voice_ComposeAheadText(a.get()), nullptr);  // nothing chosen
  a->candidates[0].state = a->candidates[1].state = TMQ_AHEAD_CHOSEN;
  a->selected = 0;
  // The first candidate gives "Ahead" and its second part without the mark, the next one its
  // second part with the mark and then the closing advice. The first one's own "slow down" is left
  // out.
  EXPECT_EQ(ascii(tmq_voice_ComposeAheadText(a.get())), "Aheadbend[W]narrow road[W]take care");
  EXPECT_EQ(a->candidates[0].state, TMQ_AHEAD_DONE);
  EXPECT_EQ(a->candidates[1].state, TMQ_AHEAD_DONE);
  // Curves left and right are one warning: 1002 counts as 1001.
  auto curves = area();
  const TmqNoticeHit pair[] = {hit(1001, 1, 30), hit(1002, 2, 40)};
  tmq_voice_MergeAheadHits(curves.get(), nullptr, false, pair, 2);
  curves->candidates[0].state = curves->candidates[1].state = TMQ_AHEAD_CHOSEN;
  curves->selected = 0;
  EXPECT_EQ(ascii(tmq_voice_ComposeAheadText(curves.get())), "Aheadsharp left");
  // Speech not possible: the chosen ones are dropped.
  auto busy = area();
  busy->canPlay = Busy;
  tmq_voice_MergeAheadHits(busy.get(), nullptr, false, hits, 2);
  busy->candidates[0].state = TMQ_AHEAD_CHOSEN;
  busy->selected = 0;
  // No text comes back, but the state still moves to done, so the notice does not stay chosen
  // until speech is possible.
  EXPECT_EQ(tmq_voice_ComposeAheadText(busy.get()), nullptr);
  EXPECT_EQ(busy->candidates[0].state, TMQ_AHEAD_DONE);
}

}  // namespace
