// Names of the guidance objects ahead: the list built on demand from what
// guidance collects (a recording fake), handed out as road-name entries and
// as phrase pairs, and dropped again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rp/follow/follow_state.h"
#include "rp/follow/names_ahead.h"
#include "voice/voice_types.h"

namespace {

// Drives the ahead-name functions with a fake guidance that records how often it is collected from
// and released. The fixture points g at its own Guidance, installs the fake services and a fresh
// follow state, and a test then fills the objects, calls ready() and asks for entries or phrases.
// Every fake works through g, so g has to be set before the first request and must outlive the
// last release.
struct Guidance {
  std::vector<TmqNamedAhead> objects;
  std::vector<int32_t> unreadable;
  int collects = 0, releases = 0;
  int32_t answer = 0;  // a negative answer: not on such a road
};
Guidance* g = nullptr;

const char16_t kText[] = u"前方";

// The lambdas capture nothing and find the running test's data through g.
TmqAheadNameServices fake_services() {
  TmqAheadNameServices s;
  s.collect = [](TmqGuideEngine*, int32_t limit) {
    ++g->collects;
    EXPECT_EQ(limit, 3);
    // A negative answer is passed on unchanged; otherwise the count is capped by the limit, so
    // four objects with limit 3 give 3.
    return g->answer < 0 ? g->answer : std::min<int32_t>(static_cast<int32_t>(g->objects.size()), limit);
  };
  s.get = [](TmqGuideEngine*, int32_t i, TmqNamedAhead* out) {
    for (int32_t u : g->unreadable)
      if (u == i) return -1;
    *out = g->objects[static_cast<size_t>(i)];
    return 0;
  };
  s.release = [](TmqGuideEngine*) { ++g->releases; };
  // Alternates the code 265 at even places with a text at odd ones. It would go on to 40 codes, so
  // a result of 32 can only come from the capacity the caller passes in.
  s.buildPhrase = [](TmqGuideEngine*, int32_t capacity, TmqPhraseCode* codes) {
    int32_t n = 0;
    for (; n < capacity && n < 40; ++n) {
      codes[n] = TmqPhraseCode{};
      if (n % 2 == 1) {
        codes[n].mode = 1;
        codes[n].itemKind = 1;
        // The text travels as an address inside an integer, which stays valid because kText has
        // static storage.
        codes[n].value = reinterpret_cast<intptr_t>(kText);
      } else {
        codes[n].value = 265;
      }
    }
    return n;
  };
  s.engine = [] { return static_cast<TmqGuideEngine*>(nullptr); };
  return s;
}

TmqNamedAhead object(int32_t x, const std::u16string& name, int32_t distance) {
  TmqNamedAhead o{};
  o.x = x;
  o.y = -x;
  o.distance = distance;
  // Copies no terminator: the zeroed object supplies it, so a name has to be shorter than the
  // field.
  std::copy(name.begin(), name.end(), o.name);
  return o;
}

class NamesAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    g = &guidance;
    state = std::make_unique<TmqHcFollowState>();
    tmq_hc_rp_SetFollowState(state.get());
    const TmqAheadNameServices s = fake_services();
    tmq_hc_rp_SetAheadNameServices(&s);
  }
  void TearDown() override {
    // The list goes first, while the fake services and g are still in place, because the fake
    // release counts through g.
    tmq_hc_rp_ReleaseAheadNames();
    tmq_hc_rp_SetAheadNameServices(nullptr);
    tmq_hc_rp_SetFollowState(nullptr);
    g = nullptr;
  }
  void ready() { state->guide.infoWord |= guide_word::kAheadNamesReady; }
  Guidance guidance;
  std::unique_ptr<TmqHcFollowState> state;
};

TEST_F(NamesAhead, EntriesAreBuiltOnceAndCutToTheCallersCount) {
  // The second object holds both edge cases: 40 units of name, and a negative distance that must
  // come out as 0.
  guidance.objects = {object(10, u"大埔", 1200), object(20, std::u16string(40, u'长'), -5)};
  TmqRoadNameEntry out[5] = {};
  int32_t count = 5;
  // Before the guidance state reports named objects: -1, even with good arguments.
  EXPECT_EQ(tmq_hc_rp_GetAheadNameEntries(out, &count), -1);
  ready();
  EXPECT_EQ(tmq_hc_rp_GetAheadNameEntries(nullptr, &count), 22);
  count = 0;
  EXPECT_EQ(tmq_hc_rp_GetAheadNameEntries(out, &count), 22);
  count = 5;
  ASSERT_EQ(tmq_hc_rp_GetAheadNameEntries(out, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::u16string(out[0].name), u"大埔");
  EXPECT_EQ(out[0].x, 10);
  EXPECT_EQ(out[0].distance, 1200);
  EXPECT_EQ(out[0].flags, 8u);
  EXPECT_EQ(std::u16string(out[1].name), std::u16string(31, u'长'));  // cut to 31 units
  EXPECT_EQ(out[1].distance, 0);                                      // guidance had no distance
  // The count is room on entry and entries written on return; asking for one does not shorten the
  // kept list or collect again.
  count = 1;
  ASSERT_EQ(tmq_hc_rp_GetAheadNameEntries(out, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(guidance.collects, 1);  // kept until dropped

  tmq_hc_rp_FreeAheadNames(nullptr, state.get());
  EXPECT_EQ(state->aheadNames, nullptr);
  EXPECT_EQ(state->moduleFlags & follow_flag::kAheadNameCountMask, 0u);
  EXPECT_EQ(guidance.releases, 1);
  count = 5;
  ASSERT_EQ(tmq_hc_rp_GetAheadNameEntries(out, &count), 0);
  EXPECT_EQ(guidance.collects, 2);
}

TEST_F(NamesAhead, UnreadableObjectsAreSkippedAndARefusalLeavesNoList) {
  ready();
  // With limit 3 only indexes 0 to 2 are asked for, so D never appears; index 0 fails, which
  // leaves B and C.
  guidance.objects = {object(1, u"A", 1), object(2, u"B", 2), object(3, u"C", 3), object(4, u"D", 4)};
  guidance.unreadable = {0};
  TmqRoadNameEntry out[5] = {};
  int32_t count = 5;
  ASSERT_EQ(tmq_hc_rp_GetAheadNameEntries(out, &count), 0);
  ASSERT_EQ(count, 2);  // at most three collected, the first unreadable
  EXPECT_EQ(std::u16string(out[0].name), u"B");
  EXPECT_EQ(std::u16string(out[1].name), u"C");
  tmq_hc_rp_FreeAheadNames(nullptr, state.get());
  // A refusal by guidance is still a successful call with zero entries, and no empty list is kept.
  guidance.answer = -1;
  count = 5;
  ASSERT_EQ(tmq_hc_rp_GetAheadNameEntries(out, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(state->aheadNames, nullptr);
}

TEST_F(NamesAhead, PhrasePairsNeverExceedThirtyTwo) {
  TmqPhraseItem pairs[64] = {};
  int32_t count = 64;
  EXPECT_EQ(tmq_hc_rp_GetAheadNamePhrases(pairs, &count), -1);
  ready();
  guidance.objects = {object(1, u"A", 1)};
  ASSERT_EQ(tmq_hc_rp_GetAheadNamePhrases(pairs, &count), 0);
  EXPECT_EQ(count, 32);
  EXPECT_EQ(pairs[0].textFlag, 0);
  EXPECT_EQ(pairs[0].value, 265);
  EXPECT_EQ(pairs[1].textFlag, 1);
  EXPECT_EQ(pairs[1].value, reinterpret_cast<intptr_t>(kText));
  // A smaller count from the caller wins over the ceiling of 32.
  count = 3;
  ASSERT_EQ(tmq_hc_rp_GetAheadNamePhrases(pairs, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(tmq_hc_rp_GetAheadNamePhrases(nullptr, &count), 22);
}

}  // namespace
