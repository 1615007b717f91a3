// Road names longer than a guidance name field (19 characters and the
// terminator): the object ahead, the current road and the maneuver list hold
// them cut at a word's end, so a prompt or a label never ends in a broken
// word; names in scripts without spaces and single long words are cut at the
// field.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "guide/guide_update.h"
#include "guide/guide_work.h"
#include "guide/maneuver_list.h"
#include "guide/link_info.h"
#include "guide/object_upkeep.h"
#include "guide/road_names_ahead.h"

namespace {

TEST(LongRoadNames, FitIntoANameFieldAtAWordEnd) {
  struct Case {
    const char* what;
    const char16_t* name;
    const char16_t* fitted;
  } cases[] = {
      {"a short name stays whole", u"Rue Grimaldi", u"Rue Grimaldi"},
      {"a name of 19 characters fills the field", u"Avenue des Anémones", u"Avenue des Anémones"},
      {"a cut on a space keeps the words before it", u"Boulevard Princesse Charlotte", u"Boulevard Princesse"},
      {"a cut inside a word drops the word", u"Avenue Princesse Grace", u"Avenue Princesse"},
      {"a word joined by an apostrophe is one word", u"Avenue de l'Annonciade", u"Avenue de"},
      {"a comma left at the end goes too", u"Quai Antoine, Premier", u"Quai Antoine"},
      {"a single word longer than the field is cut at it", u"Aaaaaaaaaaaaaaaaaaaaaaaa", u"Aaaaaaaaaaaaaaaaaaa"},
      {"a name without spaces is cut at the field", u"沙田正街沙田正街沙田正街沙田正街沙田正街沙田",
       u"沙田正街沙田正街沙田正街沙田正街沙田正"},
      {"a Latin word after an ideograph is a word of its own", u"沙田正街沙田正街沙田正街沙田正街Avenue",
       u"沙田正街沙田正街沙田正街沙田正街"},
      {"a surrogate pair is never split", u"xxxxxxxxxxxxxxxxxx\U00020000yz", u"xxxxxxxxxxxxxxxxxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char16_t field[kGuideNameBytes / 2];
    std::fill(std::begin(field), std::end(field), u'#');
    char16_t* end = tmq_gd_FitRoadName(field, c.name, kGuideNameBytes / 2);
    EXPECT_EQ(std::u16string(field), c.fitted);
    EXPECT_EQ(end, field + std::u16string(c.fitted).size());
  }
  // A field of one unit holds only the terminator; a null name is empty.
  char16_t one[1] = {u'#'};
  tmq_gd_FitRoadName(one, u"Rue", 1);
  EXPECT_EQ(one[0], 0);
  char16_t field[kGuideNameBytes / 2] = {u'#'};
  tmq_gd_FitRoadName(field, nullptr, kGuideNameBytes / 2);
  EXPECT_EQ(field[0], 0);
}

}  // namespace

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

// The route runs from w along the long-named main road and turns left at x
// into the long-named cross road up to n.
const char* kCross = R"(
        n
        |
        |
    w---x---e
        |
        s
)";
const char* kLongRoads =
    "| nodes | name |\n| wxe | Avenue de l'Annonciade |\n| nxs | Avenue Princesse Grace |\n";

TEST(LongRoadNames, ObjectCurrentRoadAndManeuverCutAtAWordEnd) {
  GuideRig g{drawn::DrawnMap(kCross, kLongRoads)};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("wn"));
  g.matched.output.status = 0;  // no fix yet: guidance starts at the route's start
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_GE(g.work->objects.routeCount, 1);
  // The left turn at x names the road it turns into, cut before "Grace".
  const TmqGuideObject& turn = g.work->objects.slots[0];
  EXPECT_EQ(turn.common.direction, kTurnLeft);
  EXPECT_EQ(std::u16string(turn.common.roadName), u"Avenue Princesse");

  // On the main road the current road name is cut before "l'Annonciade".
  g.place('w', 'x', 10);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  EXPECT_EQ(std::u16string(g.work->roadName), u"Avenue de");

  // The maneuver list's turn names the road the same way, so it still
  // matches the object at the same junction.
  auto list = std::make_unique<TmqManeuverList>();
  ASSERT_EQ(tmq_gd_InitManeuverList(&g.engine, 1, list.get()), 0);
  TmqManeuverItem item;
  ASSERT_EQ(tmq_gd_GetManeuverItem(list.get(), 1, &item), 0);
  EXPECT_EQ(item.type, kManeuverPlain);
  EXPECT_EQ(item.turn, kTurnLeft);
  EXPECT_EQ(std::u16string(item.name), u"Avenue Princesse");
}

// The route runs from a along an unnamed link, then along a road whose name
// is longer than the guidance name field.
TEST(LongRoadNames, CurrentRoadNameAheadIsWhole) {
  const char* map = R"(
    a---b-----c-----d
  )";
  GuideRig g{drawn::DrawnMap(map, "| nodes | name |\n| ab | |\n| bcd | Boulevard Princesse Charlotte |\n")};
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ad"));
  g.place('a', 'b', 5);
  ASSERT_EQ(g.step(), 0);
  // The first named road ahead, whole; the caller's length still bounds it.
  char16_t name[80] = {u'x'};
  ASSERT_EQ(tmq_gd_GetCurrentRoadName(&g.engine, name, 80), 0);
  EXPECT_EQ(std::u16string(name), u"Boulevard Princesse Charlotte");
  ASSERT_EQ(tmq_gd_GetCurrentRoadName(&g.engine, name, 10), 0);
  EXPECT_EQ(std::u16string(name), u"Boulevard");
  EXPECT_EQ(tmq_gd_GetCurrentRoadName(&g.engine, nullptr, 10), -1);
}

TEST(LongRoadNames, NoCurrentRoadNameWithoutARoute) {
  GuideRig g{drawn::DrawnMap(kCross, kLongRoads)};
  char16_t name[8] = {u'x'};
  EXPECT_EQ(tmq_gd_GetCurrentRoadName(&g.engine, name, 8), -1);
  EXPECT_EQ(name[0], 0);
}

}  // namespace
#endif
