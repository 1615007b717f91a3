// Route following's tables: the prompt-kind priorities, the views chosen for
// guidance objects and junction patterns, the view switches, the walking
// direction window and the parenthesised part of a sign text.
#include <gtest/gtest.h>

#include <string>

#include "guide/guide_objects.h"
#include "rp/follow/follow_state.h"
#include "rp/follow/next_object.h"
#include "rp/follow/prompt_priority.h"
#include "rp/follow/road_names.h"
#include "rp/follow/route_prompts.h"

namespace {

// The priority table belongs to the process, not to a state object, so it is reset on both sides
// of a test: before, so that the built-in table is the starting point, and after, so that a table
// set by one test does not reach the next.
class PromptKinds : public ::testing::Test {
 protected:
  void SetUp() override { tmq_hc_rp_ResetPromptPriorities(); }
  void TearDown() override { tmq_hc_rp_ResetPromptPriorities(); }
};

TEST_F(PromptKinds, BuiltInTableIsBuiltOnFirstRead) {
  uint32_t entries[32] = {};
  int32_t n = 32;
  // No build call comes first; the read itself has to fill the table.
  ASSERT_EQ(tmq_hc_rp_GetPromptKinds(entries, &n), 0);
  EXPECT_EQ(n, 15);
  for (int i = 0; i < n; ++i) EXPECT_EQ(static_cast<int>(entries[i] & 0x1F), i);
  // Kind 4 yields to playing and waiting prompts and names kind 2 without a
  // relation; kinds 5-7 are related to kind 2; kind 11 has one suppress bit.
  EXPECT_EQ(entries[4], 4u | (2u << 7) | (1u << 12) | (1u << 13));
  EXPECT_EQ(entries[5], 5u | (1u << 5) | (2u << 7) | (1u << 13));
  EXPECT_EQ(entries[11], 11u | (1u << 14));
  EXPECT_EQ(entries[3], 3u | (1u << 12));
}

TEST_F(PromptKinds, IndexFlagsAndCompare) {
  tmq_hc_rp_BuildPromptKinds();
  // A kind that is not in the table comes back unchanged as its own index. That index lies past
  // the entries, so the flags lookup answers null and the comparison 0.
  EXPECT_EQ(tmq_hc_rp_PromptKindIndex(20), 20);
  EXPECT_EQ(tmq_hc_rp_PromptKindFlags(20), nullptr);
  EXPECT_EQ(tmq_hc_rp_PromptKindFlags(-1), nullptr);
  EXPECT_EQ(tmq_hc_rp_PromptKindIndex(7), 7);
  struct Case {
    int index, other, related;
  } cases[] = {{5, 2, 1}, {5, 3, 0}, {4, 2, 0}, {6, 2, 1}, {7, 2, 1}, {5, 20, 0}, {20, 2, 0}, {-1, 2, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(tmq_hc_rp_PromptKindCompare(c.index, c.other), c.related) << c.index << " " << c.other;
  // A relation to every kind.
  const uint32_t all[2] = {9u | (2u << 5), 1u};
  ASSERT_EQ(tmq_hc_rp_SetPromptKinds(all, 2), 0);
  EXPECT_EQ(tmq_hc_rp_PromptKindCompare(0, 1), 1);
  EXPECT_EQ(tmq_hc_rp_PromptKindIndex(9), 0);
  EXPECT_EQ(tmq_hc_rp_PromptKindIndex(1), 1);
}

TEST_F(PromptKinds, SetAndGetCheckTheirArguments) {
  // The kinds stand in reverse order, so that index and kind differ: kind 2 is found at index 0.
  const uint32_t three[3] = {2, 1, 0};
  ASSERT_EQ(tmq_hc_rp_SetPromptKinds(three, 3), 0);
  uint32_t out[32] = {};
  int32_t n = 10;
  ASSERT_EQ(tmq_hc_rp_GetPromptKinds(out, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(out[0], 2u);
  EXPECT_EQ(tmq_hc_rp_PromptKindIndex(2), 0);
  n = 0;
  EXPECT_EQ(tmq_hc_rp_GetPromptKinds(out, &n), 22);
  EXPECT_EQ(tmq_hc_rp_GetPromptKinds(nullptr, &n), 22);
  EXPECT_EQ(tmq_hc_rp_GetPromptKinds(out, nullptr), 22);
  EXPECT_EQ(tmq_hc_rp_SetPromptKinds(three, 0), 22);
  // The array has only three entries, so a count of 33 must be refused before any entry is read.
  EXPECT_EQ(tmq_hc_rp_SetPromptKinds(three, 33), 22);
  EXPECT_EQ(tmq_hc_rp_SetPromptKinds(nullptr, 3), 22);
  n = 10;
  ASSERT_EQ(tmq_hc_rp_GetPromptKinds(out, &n), 0);
  EXPECT_EQ(n, 3) << "refused sets change nothing";
}

// Packs the head as sub-kind from bit 0, second from bit 16 and pattern from bit 23: (0, 8, 60, 2)
// gives 0x1E020008. Nothing is masked, so second must stay below 128 or it would run into the
// pattern.
TmqGuideCommon Object(int type, int subKind, uint32_t pattern = 0, uint32_t second = 0) {
  TmqGuideCommon c{};
  c.type = static_cast<uint8_t>(type);
  c.head = static_cast<uint32_t>(subKind) | (second << 16) | (pattern << 23);
  return c;
}

// The first three rows differ only in pattern and flag: the built-in pictures need both pattern 1
// and the flag, and if either is missing the other pair is used, with the mode 12 throughout. For
// type 0, sub-kind 8, second and pattern together choose among modes 17 to 20.
TEST(FollowViews, ObjectTable) {
  struct Case {
    int type, subKind;
    uint32_t pattern, second, flags;
    uint32_t mode;
    int32_t picA, picB, arrowA, arrowB;
  } cases[] = {
      {4, 3, 1, 0, follow_flag::kBuiltInPictures, 12, 110100023, 110100026, 1, 1},
      {4, 3, 1, 0, 0, 12, 110100009, 110100022, 1, 2},
      {4, 3, 0, 0, follow_flag::kBuiltInPictures, 12, 110100009, 110100022, 1, 2},
      {5, 3, 1, 0, follow_flag::kBuiltInPictures, 11, 110100025, 110100024, 2, 1},
      {5, 3, 1, 0, 0, 11, 110100019, 110100012, 2, 1},
      {10, 4, 0, 0, 0, 13, 110100016, 110100016, 1, 1},
      {6, 1, 0, 0, 0, 14, 110100015, 110100018, 2, 1},
      {6, 0, 0, 0, 0, 15, 110100015, 110100018, 1, 1},
      {3, 7, 0, 0, 0, 16, 110100014, 110100014, 1, 1},
      {8, 6, 0, 0, 0, 21, 110100017, 110100017, 0, 0},
      {0, 8, 60, 2, 0, 19, 110100001, 110100003, 1, 1},
      {0, 8, 61, 2, 0, 17, 110100002, 110100004, 1, 1},
      {0, 8, 66, 3, 0, 20, 110100005, 110100007, 1, 2},
      {0, 8, 5, 3, 0, 18, 110100006, 110100008, 1, 2},
  };
  for (const Case& c : cases) {
    TmqFollowPicture v{};
    EXPECT_EQ(tmq_hc_rp_ViewModeForObject(Object(c.type, c.subKind, c.pattern, c.second), c.flags, &v), c.mode)
        << c.type << "/" << c.subKind;
    EXPECT_EQ(v.viewPicA, c.picA) << c.type << "/" << c.subKind;
    EXPECT_EQ(v.viewPicB, c.picB);
    EXPECT_EQ(v.viewArrowA, c.arrowA);
    EXPECT_EQ(v.viewArrowB, c.arrowB);
  }
  // A compound object shows its sub-entries and writes no pictures; others
  // get the plain arrow.
  TmqFollowPicture v{};
  // The same picture is passed to all three calls without being cleared, so the zero at the end
  // shows that none of them wrote to it.
  EXPECT_EQ(tmq_hc_rp_ViewModeForObject(Object(8, 1), 0, &v), 2u);
  EXPECT_EQ(v.viewPicA, 0);
  EXPECT_EQ(tmq_hc_rp_ViewModeForObject(Object(0, 1), 0, &v), 1u);
  EXPECT_EQ(tmq_hc_rp_ViewModeForObject(Object(4, 4), 0, &v), 1u);
  EXPECT_EQ(v.viewPicA, 0);
}

// Codes 0 to 5 give the mode code + 5, with the same picture and arrow on both sides. Codes that
// add up to 5 share a picture and differ in the arrow, such as 1 and 4. Anything outside the range
// gives mode 0 and leaves the picture as it was.
TEST(FollowViews, PatternTable) {
  struct Case {
    int32_t code;
    uint32_t mode;
    int32_t pic, arrow;
  } cases[] = {{0, 5, 110100021, 1}, {1, 6, 110100011, 2},  {2, 7, 110100013, 1}, {3, 8, 110100013, 2},
               {4, 9, 110100011, 1}, {5, 10, 110100021, 2}, {6, 0, 0, 0},         {-1, 0, 0, 0}};
  for (const Case& c : cases) {
    TmqFollowPicture v{};
    EXPECT_EQ(tmq_hc_rp_ViewModeForPattern(c.code, &v), c.mode) << c.code;
    EXPECT_EQ(v.viewPicA, c.pic) << c.code;
    EXPECT_EQ(v.viewPicB, c.pic) << c.code;
    EXPECT_EQ(v.viewArrowA, c.arrow) << c.code;
    EXPECT_EQ(v.viewArrowB, c.arrow) << c.code;
  }
}

// A mode is shown when the switch of its group is on. Otherwise it falls back to mode 1 if the
// basic views are on, as 3 and 21 do, and to 0 if they are not. Mode 0 stays 0 even with every
// switch on.
TEST(FollowViews, ViewSwitches) {
  using namespace follow_flag;
  struct Case {
    uint32_t mode, flags, shown;
  } cases[] = {
      {1, kBasicViews, 1},       {2, kBasicViews, 2},  {1, kJunctionPictures, 0},
      {3, kJunctionPictures, 3}, {3, kBasicViews, 1},  {4, 0, 0},
      {5, kPatternViews, 5},     {21, kBasicViews, 1}, {12, kJunctionPictures, 0},
      {0, kViewSwitches, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_hc_rp_ApplyViewSwitches(c.mode, c.flags), c.shown) << c.mode << " " << c.flags;
}

// Both edges belong to the window, and it wraps at 360: 10 ± 30 runs from 340 to 40, and 350 ± 20
// ends at 10, so 11 is outside. A half width of 180 takes in every heading.
TEST(FollowWalking, DirectionWindow) {
  struct Case {
    int32_t bearing, half, heading, inside;
  } cases[] = {
      {90, 90, 0, 1},  {90, 90, 180, 1}, {90, 90, 181, 0}, {90, 90, 359, 0}, {10, 30, 340, 1}, {10, 30, 339, 0},
      {10, 30, 40, 1}, {10, 30, 41, 0},  {350, 20, 5, 1},  {350, 20, 10, 1}, {350, 20, 11, 0}, {0, 180, 200, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_hc_rp_InDirectionWindow(c.bearing, c.half, c.heading), c.inside)
        << c.bearing << " ± " << c.half << " @ " << c.heading;
}

// The part runs from the first opening parenthesis to the one that matches it, so inner pairs are
// kept whole; without a match it runs to the end of the sign. Commas become semicolons, and a
// space after one stays.
TEST(FollowRoadNames, ParenthesisedPartOfASign) {
  struct Case {
    const char16_t* sign;
    const char16_t* part;
  } cases[] = {
      {u"Exit 3 (Sha Tin, Tai Po)", u"Sha Tin; Tai Po"},
      {u"出口(沙田,大埔)", u"沙田;大埔"},
      {u"A (B (C) D) E", u"B (C) D"},
      {u"No parentheses", u""},
      {u"Open (never closed", u"never closed"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    // Left uninitialised, so a sign without parentheses must still get a terminator written for
    // the empty result.
    char16_t out[32];
    tmq_hc_rp_ParenthesisedPart(c.sign, out, 32);
    EXPECT_EQ(std::u16string(out), std::u16string(c.part));
  }
  // The part is cut at the capacity.
  char16_t small[4];
  // The capacity includes the terminator: 4 units hold three letters.
  tmq_hc_rp_ParenthesisedPart(u"x(abcdef)", small, 4);
  EXPECT_EQ(std::u16string(small), u"abc");
}

TEST(FollowRoadNames, AFourthEntryIsRefused) {
  TmqGuideState g{};
  TmqFollowObjectHead place{};
  place.common = Object(6, 0);
  place.common.distanceAhead = 300;
  place.common.x = 11;
  place.common.y = 22;
  place.classByte = 3;
  // The same place is entered three times and takes three entries, so duplicates are not merged.
  // The fourth call fails and the count stays at 3.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tmq_hc_rp_FillRoadNames(nullptr, place, &g, -1), 0) << i;
  EXPECT_EQ(tmq_hc_rp_FillRoadNames(nullptr, place, &g, -1), -1);
  EXPECT_EQ(tmq_hc_rp_RoadNameCount(g), 3u);
  const TmqRoadNameEntry& e = g.roadNames[0];
  EXPECT_EQ(e.distance, 300);
  EXPECT_EQ(e.x, 11);
  EXPECT_EQ((e.flags & road_name::kSubtypeMask) >> road_name::kSubtypeShift, 1u) << "a type-6 place";
  EXPECT_EQ((e.flags & road_name::kClassMask) >> road_name::kClassShift, 3u);
  // A road object without a ring reference is refused.
  TmqGuideState h{};
  TmqFollowObjectHead road{};
  road.common = Object(0, 1);
  // The place above was accepted with the same -1; a road object is not, and the refused call
  // leaves the count at 0.
  EXPECT_EQ(tmq_hc_rp_FillRoadNames(nullptr, road, &h, -1), -1);
  EXPECT_EQ(tmq_hc_rp_RoadNameCount(h), 0u);
}

}  // namespace
