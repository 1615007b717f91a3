// The avoid-road confirmation page B02 on its layout: the detour's figures and
// sentence, Avoid, Return (over the road list and elsewhere), and leaving the
// page another way.
#include <gtest/gtest.h>

#include "route_pages_fixture.h"
#include "ui/pages/page_manager.h"
#include "ui/shared/shared_widgets.h"

namespace routepages {
namespace {

// Pins the texts B02 makes of a change in seconds and in metres, which the page tests below read
// back from its labels and its spoken sentence. Both tables run over the edges between two
// wordings and end with INT32_MIN, whose magnitude does not fit in int32_t, so the formatters must
// not negate the value in 32 bits. Seconds are cut, not rounded: -3599 s holds 59 whole minutes
// and gives -59分钟, and 7325 s gives 2 hours 2 minutes with 5 s dropped.
TEST(DetourTexts, TimeAndLengthChanges) {
  const struct {
    int32_t seconds;
    const char16_t* text;
  } times[] = {{0, u"+<1分钟"},        {-59, u"-<1分钟"},       {59, u"+<1分钟"},
               {60, u"+1分钟"},        {-3599, u"-59分钟"},     {3600, u"+1小时"},
               {3660, u"+1小时1分钟"}, {-7325, u"-2小时2分钟"}, {INT32_MIN, u"-596523小时14分钟"}};
  for (const auto& c : times) EXPECT_EQ(tmq_hmi_B02_FormatTimeChange(c.seconds), c.text) << c.seconds;

  const struct {
    int32_t metres;
    const char16_t* label;
    const char16_t* sentence;
  } lengths[] = {
      {0, u"+<1公里", u"本次回避将增加不到一公里，请确认是否要回避。"},
      {1000, u"+<1公里", u"本次回避将增加不到一公里，请确认是否要回避。"},
      {1001, u"+1公里", u"本次回避将增加1公里，请确认是否要回避。"},
      {-1500, u"-1.5公里", u"本次回避将减少1.5公里，请确认是否要回避。"},
      {2050, u"+2公里", u"本次回避将增加2公里，请确认是否要回避。"},
      {2100, u"+2公里", u"本次回避将增加2公里，请确认是否要回避。"},
      {2101, u"+2.1公里", u"本次回避将增加2.1公里，请确认是否要回避。"},
      {INT32_MIN, u"-2147483.6公里", u"本次回避将减少2147483.6公里，请确认是否要回避。"},
  };
  // The label carries a sign, the sentence a verb instead (增加 or 减少). One decimal is cut from the
  // metres past the whole kilometre and is left out up to 100 of them: 2100 m reads 2公里, 2101 m
  // reads 2.1公里. From 0 to 1000 m both texts take the wording for less than a kilometre.
  for (const auto& c : lengths) {
    std::u16string label, sentence;
    tmq_hmi_B02_FormatLengthChange(c.metres, &label, &sentence);
    EXPECT_EQ(label, c.label) << c.metres;
    EXPECT_EQ(sentence, c.sentence) << c.metres;
  }
}

class AvoidConfirm : public RoutePagesTest {
 protected:
  // ASSERT_* returns from this helper alone, so a test goes on after a failed opening. Tests set
  // g_world before calling it, because the page takes up the view and the differences as it opens.
  void OpenAvoid() {
    ASSERT_NE(OpenEntry(TMQ_B02_PAGE_ENTRY), nullptr);
    ASSERT_EQ(TopName(), "B02.lay");
  }
  int32_t Click(const char* name) { return tmq_hmi_B02_OnCommand(Named(name)); }
  void SetUp() override {
    RoutePagesTest::SetUp();
    g_world.avoided = {11, 12};
    g_world.pendingRoad = 13;
    g_world.lengthDiff = -1500;
    g_world.timeDiff = 3660;
    g_world.viewKind = 1;
    g_world.scaleLevel = 9;
  }
};

TEST_F(AvoidConfirm, ShowsTheDetourOnANorthUpMapAndSpeaksTheChange) {
  OpenAvoid();
  EXPECT_EQ(Text("lblTotalMileage"), u"-1.5公里");
  EXPECT_EQ(Text("lblTotalTime"), u"+1小时1分钟");
  ASSERT_EQ(g_world.spoken.size(), 1u);
  EXPECT_EQ(g_world.spoken[0], u"本次回避将减少1.5公里，请确认是否要回避。");
  EXPECT_EQ(g_world.viewKind, 0);
  EXPECT_EQ(Setting(shared_set::kViewMode), 0);
  EXPECT_EQ(g_world.centre[1][0], 150) << "the detour's centre is the browse centre";
  EXPECT_EQ(g_world.fittedWidth, 500) << "fitted beside the panel";
  EXPECT_EQ(Setting(shared_set::kZoom2d), 4);
  EXPECT_EQ(g_world.detourSwitches, std::vector<int32_t>{1});
  EXPECT_EQ(FocusedId(), 1);
}

TEST_F(AvoidConfirm, WithoutAKeptRouteTheMapStaysWhereItIs) {
  g_world.detourResult = 64;
  // Starts away from 0, 0 so that a move to the origin would show.
  g_world.centre[1][0] = 700, g_world.centre[1][1] = 800;
  OpenAvoid();
  EXPECT_EQ(g_world.centre[1][0], 700) << "not moved to the origin";
  EXPECT_EQ(g_world.centre[1][1], 800);
  EXPECT_EQ(g_world.fittedWidth, 0) << "no box to fit";
  EXPECT_EQ(g_world.viewKind, 0) << "still north up";
}

TEST_F(AvoidConfirm, AvoidKeepsTheRoadAndRestoresTheMapOnExit) {
  OpenAvoid();
  Click("btnAvoid");
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
  EXPECT_EQ(g_world.avoided, (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(g_world.applies, 1);
  EXPECT_EQ(g_world.homes, 1);
  EXPECT_EQ(tmq_hmi_RoutePagesState().roadQuestionSuppressed, 1);
  EXPECT_EQ(tmq_hmi_RoutePagesState().roadNameHint, 1);
  tmq_ui_GoBack();
  EXPECT_EQ(g_world.commits, 1) << "the exit does not commit again";
  EXPECT_EQ(g_world.detourSwitches.back(), 0);
  EXPECT_EQ(g_world.viewKind, 1);
  EXPECT_EQ(g_world.scaleLevel, 9);
  EXPECT_EQ(Setting(shared_set::kZoom2d), 9);
  EXPECT_GE(g_world.saves, 1);
}

TEST_F(AvoidConfirm, ReturnOverTheRoadListTakesTheLastRoadBack) {
  g_world.below = {"R2", "A1"};
  OpenAvoid();
  Click("btnReturn");
  EXPECT_EQ(g_world.restored, 1);
  // Index 1 is the last of the two roads set up (2 - 1), so road 12 goes and road 11 stays.
  EXPECT_EQ(g_world.deletedRoads, std::vector<int32_t>{1});
  EXPECT_EQ(g_world.avoided, std::vector<int32_t>{11});
  EXPECT_EQ(g_world.backs, 1);
  tmq_ui_GoBack();
  EXPECT_EQ(g_world.commits, 0) << "Return dropped the avoidance";
}

TEST_F(AvoidConfirm, ReturnOverAnEmptyListDeletesNothing) {
  g_world.avoided.clear();
  g_world.below = {"R2", "A1"};
  OpenAvoid();
  Click("btnReturn");
  EXPECT_TRUE(g_world.deletedRoads.empty());
  EXPECT_EQ(g_world.restored, 1);
}

TEST_F(AvoidConfirm, ReturnOverAnotherPageOnlyDropsTheDetour) {
  // The page directly below decides: with B9 there in place of R2, Return deletes no road.
  g_world.below = {"B9", "A1"};
  OpenAvoid();
  Click("btnReturn");
  EXPECT_TRUE(g_world.deletedRoads.empty());
  EXPECT_EQ(g_world.avoided.size(), 2u);
}

TEST_F(AvoidConfirm, LeavingAnotherWayKeepsTheAvoidanceAndA3dViewKeepsItsScale) {
  g_world.viewKind = 2;
  OpenAvoid();
  // Changed while the page is open, so that a scale put back on exit would show. Level 3 has to
  // survive here, while a start in view 1 gets its level 9 back.
  g_world.scaleLevel = 3;
  tmq_ui_GoBack();
  EXPECT_EQ(g_world.avoided, (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(g_world.viewKind, 2);
  EXPECT_EQ(Setting(shared_set::kViewMode), 2);
  EXPECT_EQ(g_world.scaleLevel, 3) << "the 3-D view's scale is not the saved 2-D level";
}

}  // namespace
}  // namespace routepages
