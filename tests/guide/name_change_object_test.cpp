// The name-change object of slot 6 on drawn maps: where the road the route
// follows takes a new name more than 100 m ahead, slot 6 holds it while a
// text-to-speech voice speaks; when it is passed the next change is found.
#include "guide/name_change_object.h"

#include <gtest/gtest.h>

#include <string>

#include "guide/guide_update.h"
#include "guide/prompt_events.h"

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

constexpr uint32_t kNameChangeOn = 1u << 13;

int& text_voice() {
  static int on = 1;
  return on;
}
std::string& told() {
  static std::string log;
  return log;
}

// Three streets in a row, 200 m each, and a side road at c, where the
// route turns right onto South Street.
const char* const kStreets = R"(
    a-------------------b-------------------c-------------------d
                                            |
                                            |
                                            |
                                            |
                                            |
                                            |
                                            |
                                            |
                                            |
                                            |
                                            e
)";
const char* const kStreetNames =
    "| nodes | name | class |\n| ab | Long Road | primary |\n| bcd | Short Road | primary |\n"
    "| ce | South Street | primary |\n";

struct NameRig : GuideRig {
  explicit NameRig(int voice = 1) : GuideRig(drawn::DrawnMap(kStreets, kStreetNames)) {
    text_voice() = voice;
    told().clear();
    TmqGuidePromptEvents ev;
    ev.isTextMode = [] { return text_voice(); };
    ev.schedule = [](int slot, int) { told() += "s" + std::to_string(slot) + " "; };
    ev.retire = [](int slot) { told() += "r" + std::to_string(slot) + " "; };
    tmq_gd_SetPromptEvents(&ev);
    matched.output.status = 0;
    work->params.flags |= kNameChangeOn;
  }
  ~NameRig() { tmq_gd_SetPromptEvents(nullptr); }
  const TmqGuideObject& slot6() const { return work->objects.slots[kGuideNameChangeSlot]; }
  std::u16string name() const { return std::u16string(slot6().common.roadName); }
};

TEST(NameChange, TheNextNewRoadNameAhead) {
  struct Case {
    const char* what;
    const char* route;
    int voice;
    bool found;
    int32_t ahead;
    const char16_t* name;
  } cases[] = {
      {"straight on: Short Road begins at b", "ad", 1, true, 200, u"Short Road"},
      {"without a text-to-speech voice nothing is built", "ad", 0, false, 0, u""},
      {"the turn at c onto South Street is the junction's own prompt", "ae", 1, true, 200, u"Short Road"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameRig g(c.voice);
    ASSERT_TRUE(g.d.engine);
    ASSERT_TRUE(g.plan(c.route));
    ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
    EXPECT_EQ(g.slot6().common.type, 8);
    EXPECT_EQ(guide_object::sub_kind(g.slot6().common), 2);
    EXPECT_EQ(g.slot6().common.valid, c.found ? 1 : 0);
    if (!c.found) continue;
    EXPECT_NEAR(g.slot6().common.distanceAhead, c.ahead, 3);
    EXPECT_EQ(g.name(), c.name);
    EXPECT_EQ(g.slot6().common.maneuver, 1);
    // At b, the end of Long Road (within the map's rounding).
    EXPECT_NEAR(g.slot6().common.x, g.d.set.at('b').x, 2);
    EXPECT_NEAR(g.slot6().common.y, g.d.set.at('b').y, 2);
    EXPECT_NE(told().find("s6"), std::string::npos);
  }
}

TEST(NameChange, CloserThan100MetresIsNotAnnounced) {
  // Rebuilt at each place: 150 m before b is announced, 80 m is not.
  for (auto [along, found] : {std::pair{50.0, true}, {120.0, false}}) {
    NameRig g;
    ASSERT_TRUE(g.d.engine);
    ASSERT_TRUE(g.plan("ad"));
    ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
    g.place('a', 'b', along);
    ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
    TmqGuideObject o = g.slot6();
    o.common.type = kGuideEmptyType;
    EXPECT_EQ(tmq_gd_BuildNameChange(&g.engine, &o) == 0, found) << along;
    if (found) {
      EXPECT_NEAR(o.common.distanceAhead, 200 - along, 3);
    }
  }
}

TEST(NameChange, AChangeInsideAJunctionIsNotReported) {
  NameRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ae"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_EQ(g.slot6().common.valid, 1);
  g.place('a', 'b', 100);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  EXPECT_EQ(g.slot6().common.valid, 1);
  EXPECT_NEAR(g.slot6().common.distanceAhead, 100, 3);
  // Past b: the change is retired; the next one, onto South Street at c, is
  // the right turn's and is left to its prompt.
  told().clear();
  g.place('b', 'c', 20);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  EXPECT_NE(told().find("r6"), std::string::npos);
  EXPECT_EQ(g.slot6().common.valid, 0);
}

}  // namespace
#endif
