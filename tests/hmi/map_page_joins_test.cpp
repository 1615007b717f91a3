// The map pages' joins: the configured route-option strings as route
// following's options record, the point a page shows, the history track
// leaving the map, and the join keeping what the pages set themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/startup_links.h"
#include "hmi/commands/hardware_keys.h"
#include "hmi/debug/debug_tools.h"
#include "hmi/debug/screenshot_cases.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/services/map_page_joins.h"
#include "hmi/settings/settings_fields.h"
#include "rp/follow/follow_state.h"
#include "ui/shared.h"
#include "util/byte_io.h"

namespace {

// These tests plant values in process-wide records, call a join or an option function, and read
// the effect back from the same records. The route-option tests put digit strings into a config
// buffer and look at the follow state's flags. The join tests empty a service slot, run
// tmq_hmi_JoinMapPageSlots and then call through the slot it filled. Tests that point shared
// records at their own buffers or replace whole tables copy the old values first and write them
// back at the end, because the buffers die with the test.
constexpr int kConfigSize = 1648;
// Byte offsets of the three option strings in the config record. They lie 32 bytes apart, so an
// 18-character string never reaches the next one.
constexpr int kSet1 = 1024, kSet2 = 1056, kSet3 = 1088;

// Route following's state and the parameter record are globals, so the fixture lends them its own
// zeroed buffers for one test.
class RouteOptionStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both buffers get their full size before data() is taken below; resizing them later would
    // leave the parameter record with dangling pointers.
    config_.assign(kConfigSize, 0);
    settings_.assign(hmi_settings::kSize, 0);
    saved_ = tmq_hmi_Params();
    tmq_hmi_Params().config = config_.data();
    tmq_hmi_Params().settings = settings_.data();
    follow_ = std::make_unique<TmqHcFollowState>();
    tmq_hc_rp_SetFollowState(follow_.get());
  }
  void TearDown() override {
    // Detached first, because follow_ is freed together with the fixture and the global pointer
    // must not outlive it.
    tmq_hc_rp_SetFollowState(nullptr);
    tmq_hmi_Params().config = saved_.config;
    tmq_hmi_Params().settings = saved_.settings;
  }
  // Copies the characters without a terminator; the zero-filled buffer supplies the end. Writing a
  // shorter string over a longer one would leave the old tail in place.
  void SetString(int at, const char* text) { std::memcpy(config_.data() + at, text, std::strlen(text)); }
  void SetI16(int at, int16_t v) { std::memcpy(settings_.data() + at, &v, sizeof v); }
  const TmqRouteOptions& Options() const { return follow_->options; }

  std::vector<uint8_t> config_, settings_;
  TmqHmiParams saved_{};
  std::unique_ptr<TmqHcFollowState> follow_;
};

// Moves a single '1' through an otherwise '0' string, so the flags that appear belong to that
// position alone.
TEST_F(RouteOptionStrings, EveryPositionReachesItsBits) {
  struct Case {
    int position;
    uint32_t bits;
  };
  // Most positions map to one bit, but position 0 sets bits 0 and 1, and position 10 gives 2u <<
  // 23, which is bit 24. Position 8 also needs the settings record and has its own test below.
  const Case cases[] = {{0, 3u}, {1, 1u << 2}, {2, 1u << 3}, {3, 1u << 4}, {4, 1u << 6}, {5, 1u << 7},
                        {6, 1u << 8}, {7, 1u << 9}, {9, 1u << 13}, {10, 2u << 23}, {11, 1u << 14}, {17, 1u << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    std::string text(18, '0');
    text[c.position] = '1';
    SetString(kSet2, text.c_str());
    // Starts from cleared options, since the exact comparison below would otherwise also see bits
    // left by the previous position.
    follow_->options = TmqRouteOptions{};
    ASSERT_EQ(tmq_ui_ApplyRouteOptionString(2), 0);
    // Set 2: bit 5 and bit 27 set, whatever the string.
    EXPECT_EQ(Options().optFlags, c.bits | (1u << 5) | (1u << 27));
    EXPECT_EQ(Options().optPrompt & 7u, 3u);
  }
}

// The '1' stands at position 8. With it on, the three bytes from kOverspeedWarnings decide bits 10
// to 12 and the three limits are copied to the option values.
TEST_F(RouteOptionStrings, OverspeedTakesTheSettingsSwitchesAndLimits) {
  SetString(kSet1, "000000001000000000");
  settings_[hmi_settings::kOverspeedWarnings] = 1;
  settings_[hmi_settings::kOverspeedWarnings + 2] = 1;
  SetI16(hmi_settings::kHighwayLimit, 110);
  SetI16(hmi_settings::kExpresswayLimit, 80);
  SetI16(hmi_settings::kOrdinaryLimit, 50);
  settings_[hmi_settings::kBookReminder] = 1;
  SetI16(hmi_settings::kBookReminderDistance, 300);
  ASSERT_EQ(tmq_ui_ApplyRouteOptionString(1), 0);
  // Bytes 0 and 2 are on and byte 1 is off, so of the mask 0x1C00 just 0x1400 may remain; bit 11
  // must be clear.
  EXPECT_EQ(Options().optFlags & (7u << 10), (1u << 10) | (1u << 12));
  EXPECT_EQ(Options().optValue1, 110);
  EXPECT_EQ(Options().optValue2, 80);
  EXPECT_EQ(Options().optValue3, 50);
  EXPECT_EQ(settings_[hmi_settings::kByte14], 1);
  EXPECT_EQ(Options().reminderRadius, 300);
  EXPECT_NE(Options().optFlags & (1u << 22), 0u);
  EXPECT_NE(Options().optFlags & (1u << 5), 0u);
}

// Position 8 is the lone '0' here. The flags and the settings byte are set beforehand, so the test
// proves they are actively cleared and not merely left unset.
TEST_F(RouteOptionStrings, SetThreeClearsBitsFiveAndTwentySevenAndTheOverspeed) {
  SetString(kSet3, "111111110111111111");
  settings_[hmi_settings::kByte14] = 1;
  follow_->options.optFlags = (1u << 5) | (1u << 27) | (7u << 10);
  ASSERT_EQ(tmq_ui_ApplyRouteOptionString(3), 0);
  EXPECT_EQ(Options().optFlags & ((1u << 5) | (1u << 27) | (7u << 10)), 0u);
  EXPECT_EQ(settings_[hmi_settings::kByte14], 0);
}

// Set 7 must read the string at kSet2: its position 1 gives bit 2, while the string at kSet1 would
// give bit 3. Bit 5 starts at 0 and stays 0, unlike with set 2.
TEST_F(RouteOptionStrings, AnotherSetTakesTheSecondStringAndKeepsBitFive) {
  SetString(kSet2, "010000000000000000");
  SetString(kSet1, "001000000000000000");
  follow_->options.optFlags = 0;
  ASSERT_EQ(tmq_ui_ApplyRouteOptionString(7), 0);
  EXPECT_EQ(Options().optFlags, (1u << 2) | (1u << 27));
}

// Position 8 is '1' in this string, so a call that went on despite the null follow state could
// show up in the settings byte.
TEST_F(RouteOptionStrings, WithoutRouteFollowingNothingIsWritten) {
  tmq_hc_rp_SetFollowState(nullptr);
  SetString(kSet1, "111111111111111111");
  EXPECT_NE(tmq_ui_ApplyRouteOptionString(1), 0);
  EXPECT_EQ(settings_[hmi_settings::kByte14], 0);
}

TEST(PagePoint, OnlyThePointPagesAndTheMapPagesHaveOne) {
  TmqPoiResult out{};
  for (const char* page : {"M3", "S2", "", "B9"}) {
    SCOPED_TRACE(page);
    EXPECT_FALSE(tmq_hmi_GetPagePoint(page, &out));
  }
  EXPECT_FALSE(tmq_hmi_GetPagePoint(nullptr, &out));
  EXPECT_FALSE(tmq_hmi_GetPagePoint("B5", nullptr));
}

TEST(FinishTrack, ReleasesTheShownTrackOnce) {
  TmqMyDataState& my = tmq_hmi_MyDataState();
  my.trackDisplay = 1;
  tmq_hmi_FinishTrackAndShowMap();
  EXPECT_EQ(my.trackDisplay, 0);
  tmq_hmi_FinishTrackAndShowMap();  // nothing shown: nothing to do
  EXPECT_EQ(my.trackDisplay, 0);
}

// The join test compares this function's address; the returned 7 is not checked.
int32_t own_follow() { return 7; }

TEST(MapPageJoin, KeepsWhatThePagesSetAndFillsTheRest) {
  TmqSharedServices* s = tmq_ui_SharedServices();
  // The whole table is copied, then emptied, so that exactly one slot is occupied when the join
  // runs.
  const TmqSharedServices saved = *s;
  *s = TmqSharedServices{};
  s->mapFollow = own_follow;
  tmq_hmi_JoinMapPageSlots();
  EXPECT_EQ(s->mapFollow, &own_follow);
  EXPECT_NE(s->mapSetFollow, nullptr);
  EXPECT_NE(s->pagePoint, nullptr);
  EXPECT_NE(s->systemTimeHidden, nullptr);
  EXPECT_NE(s->updateReturnPoiButton, nullptr);
  *s = saved;
}

// The resumed route's start point and mark in the settings record: a start is
// stored only with both coordinates; dropping it clears both and asks for a
// save, as does the mark.
class ResumedRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.assign(hmi_settings::kSize, 0);
    saved_ = tmq_hmi_Params();
    savedServices_ = tmq_hmi_MapScreenNoticeServices();
    // Emptied before the join, which may keep a slot that is already set, as the shared services
    // test shows for mapFollow.
    tmq_hmi_MapScreenNoticeServices() = TmqMapScreenNoticeServices{};
    tmq_hmi_Params().settings = settings_.data();
    // Starts with no save request, so a bit seen later comes from the call under test.
    tmq_hmi_Params().pending = 0;
    tmq_hmi_JoinMapPageSlots();
  }
  void TearDown() override {
    tmq_hmi_MapScreenNoticeServices() = savedServices_;
    // Restores the whole record, including the settings pointer, before settings_ is destroyed.
    tmq_hmi_Params() = saved_;
  }
  void SetStart(int32_t x, int32_t y) {
    wr_i32(settings_.data() + hmi_settings::kStoredStart, x);
    wr_i32(settings_.data() + hmi_settings::kStoredStart + 4, y);
  }
  const TmqMapScreenNoticeServices& Services() const { return tmq_hmi_MapScreenNoticeServices(); }

  std::vector<uint8_t> settings_;
  TmqHmiParams saved_{};
  TmqMapScreenNoticeServices savedServices_{};
};

TEST_F(ResumedRoute, StoredStartNeedsBothCoordinates) {
  ASSERT_NE(Services().storedStart, nullptr);
  // Zero in either coordinate means no start is stored. The check is for non-zero, not positive,
  // so -5,7 counts as a point.
  const struct {
    int32_t x, y, found;
  } cases[] = {{0, 0, 0}, {820000000, 0, 0}, {0, 80000000, 0}, {411000000, 80600000, 1}, {-5, 7, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    SetStart(c.x, c.y);
    TmqPlanPoint p{};
    // No case uses x = 1, so a call that reports a point without writing it fails the comparison
    // below.
    p.x = 1;
    EXPECT_EQ(Services().storedStart(&p), c.found);
    if (c.found) {
      EXPECT_EQ(p.x, c.x);
      EXPECT_EQ(p.y, c.y);
    }
  }
  // The last case left a valid start in the record, so this 0 comes from the null pointer.
  EXPECT_EQ(Services().storedStart(nullptr), 0);
}

TEST_F(ResumedRoute, DropClearsTheStartAndMarkSetsTheByteBothForSaving) {
  ASSERT_NE(Services().dropStoredStart, nullptr);
  ASSERT_NE(Services().markResumed, nullptr);
  SetStart(411000000, 80600000);
  settings_[hmi_settings::kStopPoint] = 9;  // the neighbouring field stays
  Services().dropStoredStart();
  TmqPlanPoint p{};
  EXPECT_EQ(Services().storedStart(&p), 0);
  // storedStart already answers 0 when one coordinate is zero, so y is read from the record
  // directly to show that it was cleared too.
  EXPECT_EQ(ByteSpan(settings_.data(), settings_.size()).i32(hmi_settings::kStoredStart + 4), 0);
  EXPECT_EQ(settings_[hmi_settings::kStopPoint], 9);
  EXPECT_NE(tmq_hmi_Params().pending & kHmiSaveSettings, 0u);
  // Cleared between the two calls, so the second check sees the save request of markResumed and
  // not the one from the drop.
  tmq_hmi_Params().pending = 0;
  EXPECT_EQ(settings_[hmi_settings::kResumedGuidance], 0);
  Services().markResumed();
  EXPECT_EQ(settings_[hmi_settings::kResumedGuidance], 1);
  EXPECT_NE(tmq_hmi_Params().pending & kHmiSaveSettings, 0u);
}

// The message handler's screenshot hot spot reads the debug menu's record:
// nothing is taken without the record or with screenshots off.
TEST(MapPageJoin, HotspotTapTakesNothingWithScreenshotsOff) {
  TmqStartupLinks* links = tmq_sys_StartupLinks();
  const TmqStartupLinks savedLinks = *links;
  TmqMyDataServices& my = tmq_hmi_MyDataServices();
  const TmqMyDataServices savedMy = my;
  links->debugHotspotTap = nullptr;
  tmq_hmi_JoinMapPageSlots();
  ASSERT_NE(links->debugHotspotTap, nullptr);
  my.debugOptions = nullptr;
  EXPECT_EQ(links->debugHotspotTap(700, 120), 0);
  // Static, so that the captureless lambda below can return its address.
  static TmqDebugOptions table{};
  tmq_hmi_FillDebugOptions(&table);
  my.debugOptions = [] { return &table; };
  EXPECT_EQ(links->debugHotspotTap(700, 120), 0) << "screenshots are off by default";
  EXPECT_EQ(table.screenshotCounter, 0);
  my = savedMy;
  *links = savedLinks;
}

// Back on the map page in the other schemes asks the quit question; it shows
// nothing without the string resources.
TEST(MapPageJoin, QuitQuestionNeedsItsText) {
  TmqHmiKeyServices& keys = tmq_hmi_KeyServices();
  const TmqHmiKeyServices saved = keys;
  keys.askQuit = nullptr;
  tmq_hmi_JoinMapPageSlots();
  ASSERT_NE(keys.askQuit, nullptr);
  EXPECT_EQ(keys.askQuit(), 0);
  keys = saved;
}

// The screenshot runs' test-start reset drops the plan and the route (the
// parameter services' plan reset) and brings the settings back to their
// defaults; the record's save lock keeps the files as they are.
int g_planResets = 0;
TEST(MapPageJoin, TestStartResetDropsThePlanAndResetsTheSettings) {
  std::vector<uint8_t> config(kConfigSize, 0), settings(hmi_settings::kSize, 0);
  const TmqHmiParams saved = tmq_hmi_Params();
  TmqScreenshotCaseServices& shots = tmq_hmi_ScreenshotCaseServices();
  const TmqScreenshotCaseServices savedShots = shots;
  tmq_hmi_Params().config = config.data();
  tmq_hmi_Params().settings = settings.data();
  // The comma expression counts the call and then returns 0. The counter is global because a plain
  // function slot takes no capturing lambda.
  tmq_hmi_Params().services.resetPlan = [] { return ++g_planResets, 0; };
  // Set before the reset runs, and checked afterwards because the reset must leave the lock itself
  // standing.
  wr_u32(settings.data() + hmi_settings::kSaveLock, 1);
  // This and the counter below get values that differ from the expected defaults, so an untouched
  // field would fail.
  settings[hmi_settings::kRoutePreference] = 8;
  settings[hmi_settings::kBackupCounter] = 5;
  shots.resetForTest = nullptr;
  tmq_hmi_JoinMapPageSlots();
  ASSERT_NE(shots.resetForTest, nullptr);
  // Zeroed after the join, so the count covers the reset call alone.
  g_planResets = 0;
  shots.resetForTest();
  EXPECT_EQ(g_planResets, 1);
  EXPECT_EQ(settings[hmi_settings::kRoutePreference], 1) << "the default preference";
  EXPECT_EQ(settings[hmi_settings::kBackupCounter], 0);
  EXPECT_EQ(rd_u32(settings.data() + hmi_settings::kSaveLock), 1u);
  shots = savedShots;
  tmq_hmi_Params() = saved;
}

}  // namespace
