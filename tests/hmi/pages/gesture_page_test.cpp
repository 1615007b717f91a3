// The gesture page A0 on its layout: the volume steps, the spoken texts and
// clicks, the picture over the frozen map and the command a second later.
#include "hmi/pages/map_pages/gesture_page.h"

#include <gtest/gtest.h>

#include "map_pages_fixture.h"

namespace mappages {
namespace {

TEST(GestureVolume, StepsATenthOfTheRangeAndSnapsTheLastStepToTheEnd) {
  struct Case {
    int32_t current, minimum, maximum;
    bool up;
    int32_t expected;
  };
  // A step is a tenth of the range in whole numbers, but at least 1: 95 gives 9, and 5 gives 0,
  // raised to 1. Ten steps of 9 cover only 90 of 95, so a step that lands on the leftover edge
  // goes on to the limit: 81 + 9 = 90 becomes 95, and 14 - 9 = 5 becomes 0. In between nothing
  // snaps: 40 - 9 stays 31.
  const Case cases[] = {
      {95, 0, 100, true, 100},                                                // clamped
      {90, 0, 100, true, 100},                                                // 0 + 10 x 10
      {50, 0, 100, true, 60},  {5, 0, 100, false, 0}, {81, 0, 95, true, 95},  // 81 + 9 = 90 = 0 + 10 x 9
      {14, 0, 95, false, 0},                                                  // 14 - 9 = 5 = 0 + 95 - 90
      {40, 0, 95, false, 31},  {2, 0, 5, true, 3},                            // a range under ten still moves
      {7, 10, 10, true, 10},                                                  // no range: kept inside it
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_hmi_A0_NextVolume(c.current, c.minimum, c.maximum, c.up), c.expected)
        << c.current << " in " << c.minimum << ".." << c.maximum << (c.up ? " up" : " down");
}

// The arguments are kind, mirror and daylight. For volume up, mirroring moves the picture from
// 4105000 to 4109000.
TEST(GesturePicture, ByKindMirrorAndDaylight) {
  EXPECT_EQ(tmq_hmi_A0_Picture(kGestureVolumeUp, false, true), 4105000);
  EXPECT_EQ(tmq_hmi_A0_Picture(kGestureVolumeUp, true, true), 4109000);
  EXPECT_EQ(tmq_hmi_A0_Picture(kGestureHome, true, false), 4106010);
  EXPECT_EQ(tmq_hmi_A0_Picture(kGestureNone, false, true), 4112000);
  EXPECT_EQ(tmq_hmi_A0_Picture(42, false, true), 4112000) << "an unknown kind is drawn as none";
  // A negative kind also falls back to none, and mirroring does not change that picture.
  EXPECT_EQ(tmq_hmi_A0_Picture(-3, true, true), 4112000);
}

class GesturePage : public MapPages {
 protected:
  // The kind must be stored before the page is opened, because the gesture is spoken and acted on
  // during opening. It is kept in one byte, so values outside 0 to 255 would wrap.
  void Gesture(int32_t kind) {
    tmq_hmi_MapScreenPage().gestureKind = static_cast<uint8_t>(kind);
    OpenEntry(TMQ_A0_PAGE_ENTRY);
  }
};

TEST_F(GesturePage, AVolumeGestureWhileMutedUnmutesFirstThenChangesTheVolumeAtOnce) {
  settings_[shared_set::kMute] = 1;
  g_fake.volume = 40;
  Gesture(kGestureVolumeUp);
  EXPECT_EQ(TopName(), "A0.lay");
  EXPECT_EQ(Count("unmute"), 1);
  EXPECT_EQ(settings_[shared_set::kMute], 0);
  // One step of the 0 to 100 range: 40 + 10. The new value must reach both the device and the
  // stored setting.
  EXPECT_EQ(g_fake.volume, 50);
  EXPECT_EQ(SettingI16(shared_set::kVolume), 50);
  EXPECT_EQ(g_fake.spoken, std::vector<int32_t>{4});
  // Set because the volume change was already done on opening, which leaves only the closing for
  // the timer.
  EXPECT_EQ(tmq_hmi_GesturePage().handled, 1);
  Elapse(1000);
  EXPECT_EQ(TopName(), "A1.lay") << "the page closes after one second";
}

TEST_F(GesturePage, AtTheEndOfTheRangeItOnlyClicks) {
  g_fake.volume = 100;
  Gesture(kGestureVolumeUp);
  EXPECT_EQ(Count("click"), 1);
  EXPECT_TRUE(g_fake.spoken.empty());
  EXPECT_EQ(g_fake.volume, 100);
  EXPECT_EQ(tmq_hmi_GesturePage().handled, 0);
}

TEST_F(GesturePage, ZoomInAtLevelZeroOnlyClicksAndTheLevelIsStoredAfterTheSecond) {
  g_fake.viewKind = 2;
  // The level is indexed by the view kind, so the entry must match viewKind.
  g_fake.level[2] = 0;
  Gesture(kGestureZoomIn);
  EXPECT_EQ(Count("click"), 1);
  EXPECT_TRUE(g_fake.spoken.empty());
  EXPECT_EQ(Count("zoom in"), 0) << "the zoom waits for the command step";
  Elapse(900);
  EXPECT_EQ(TopName(), "A0.lay");
  // 900 + 200 passes the one-second mark, so the command runs once and the page closes with it.
  Elapse(200);
  EXPECT_EQ(Count("zoom in"), 1);
  EXPECT_EQ(TopName(), "A1.lay");

  // Zoom out from level 5 of the 2-D view: text 7, level 6 stored in the 2-D byte.
  g_fake.viewKind = 0;
  g_fake.level[0] = 5;
  Gesture(kGestureZoomOut);
  // The whole list is compared: the click-only zoom before left nothing in it.
  EXPECT_EQ(g_fake.spoken, std::vector<int32_t>{7});
  Elapse(1000);
  EXPECT_EQ(settings_[shared_set::kZoom2d], 6);
}

TEST_F(GesturePage, AnUnrecognisedGestureSpeaksTextFourteenAndShowsItsPictureCentred) {
  Gesture(kGestureNone);
  EXPECT_EQ(g_fake.spoken, std::vector<int32_t>{14});
  Draw();
  // Half of the free space on each side: (800 - 100) / 2 = 350 and (480 - 80) / 2 = 200.
  ASSERT_EQ(g_fake.drawn, std::vector<std::string>{"4112000@350,200"}) << "100 x 80 centred on 800 x 480";
  Draw();
  EXPECT_EQ(g_fake.drawn.size(), 1u) << "the picture is drawn on the first draw only";
  Elapse(1000);
  EXPECT_EQ(TopName(), "A1.lay");
}

TEST_F(GesturePage, HomeAndOfficeAskTheirPlaceAndLeaveTheClosingToTheNavigation) {
  g_fake.placeHome = 1;
  Gesture(kGestureHome);
  EXPECT_EQ(g_fake.spoken, std::vector<int32_t>{8});
  Elapse(1000);
  EXPECT_EQ(Count("go home"), 1);
  EXPECT_EQ(TopName(), "A0.lay") << "the home command closes the page itself";
  // The recorded home command does not close the page, so the test does it before opening the next
  // gesture.
  tmq_ui_Back(m_);

  g_fake.spoken.clear();
  Gesture(kGestureOffice);
  EXPECT_EQ(g_fake.spoken, std::vector<int32_t>{11}) << "the office is not set";
  Elapse(1000);
  // The command is still issued for an unset office; only the spoken text differs.
  EXPECT_EQ(Count("go office"), 1);
}

TEST_F(GesturePage, AReturnTripIsPlannedOnlyBetweenTwoSetPoints) {
  g_fake.start[0] = 100, g_fake.start[1] = 200;
  g_fake.destination[0] = 300, g_fake.destination[1] = 400;
  Gesture(kGestureReturnTrip);
  EXPECT_EQ(g_fake.spoken, std::vector<int32_t>{12});
  Elapse(1000);
  EXPECT_EQ(Count("busy 63"), 1);
  EXPECT_EQ(Count("return trip"), 1);
  EXPECT_EQ(TopName(), "A1.lay");

  g_fake.calls.clear();
  g_fake.spoken.clear();
  // One zero coordinate is enough for the point to count as not set, although the other is still
  // 300. Text 13 replaces 12, and the page closes without planning.
  g_fake.destination[1] = 0;
  Gesture(kGestureReturnTrip);
  EXPECT_EQ(g_fake.spoken, std::vector<int32_t>{13});
  Elapse(1000);
  EXPECT_EQ(Count("return trip"), 0);
  EXPECT_EQ(TopName(), "A1.lay");
}

TEST_F(GesturePage, ThePlugInHookTakesTheGestureAndTheConfiguredDelayFollowsTheCommand) {
  // With hook result 0 the page neither speaks nor changes the volume, which stays at 50, but its
  // one-second timer still runs.
  g_fake.gestureHookResult = 0;
  tmq_hmi_MapPagesConfig().gestureDelayMs = 250;
  Gesture(kGestureVolumeDown);
  EXPECT_TRUE(g_fake.spoken.empty());
  EXPECT_EQ(g_fake.volume, 50);
  Elapse(1000);
  EXPECT_EQ(Count("sleep 250"), 1);
  EXPECT_EQ(TopName(), "A1.lay");
}

}  // namespace
}  // namespace mappages
