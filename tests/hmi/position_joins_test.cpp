// The position event's joined services: the pause flag of the run state, the
// stop point in the settings record, the clock options of the configuration,
// and the location module's track settings of core option 9.
#include <vector>

#include "core/module_hooks.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/routes/route_services.h"
#include "hmi/settings/settings_fields.h"
#include "hmi_fixture.h"
#include "plugin/plugin_records.h"
#include "plugin/plugin_state.h"
#include "util/byte_io.h"

using namespace hmitest;

namespace {

class PositionJoins : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    tmq_hmi_ResetEventServices();
    settings_.assign(hmi_settings::kSize, 0);
    tmq_hmi_Params().settings = settings_.data();
    tmq_hmi_JoinPositionServices();
  }
  void TearDown() override {
    tmq_hmi_RunState().positionPaused = 0;
    tmq_hmi_ResetEventServices();
    HmiTest::TearDown();
  }
  std::vector<uint8_t> settings_;
};

TEST_F(PositionJoins, PauseFlagOfTheRunState) {
  const TmqHmiEventServices& e = tmq_hmi_EventServices();
  ASSERT_NE(e.positionPaused, nullptr);
  EXPECT_EQ(e.positionPaused(), 0);
  tmq_hmi_RunState().positionPaused = 1;
  EXPECT_EQ(e.positionPaused(), 1);
}

TEST_F(PositionJoins, StopPointIsKeptInTheSettingsRecord) {
  const TmqHmiEventServices& e = tmq_hmi_EventServices();
  int32_t x = 1, y = 1;
  EXPECT_EQ(e.stopPoint(&x, &y), 0);  // none stored
  e.setStopPoint(1, 411000000, 80600000);
  EXPECT_EQ(rd_i32(settings_.data() + hmi_settings::kStopPoint), 411000000);
  EXPECT_EQ(rd_i32(settings_.data() + hmi_settings::kStopPoint + 4), 80600000);
  EXPECT_EQ(e.stopPoint(&x, &y), 1);
  EXPECT_EQ(x, 411000000);
  EXPECT_EQ(y, 80600000);
  e.setStopPoint(0, 411000000, 80600000);
  EXPECT_EQ(e.stopPoint(&x, &y), 0);
  EXPECT_EQ(e.distance(411000000, 80600000, 411000000, 80600000), 0);
}

TEST_F(PositionJoins, ClockOptionsFollowTheGpsTimeMode) {
  const TmqHmiEventServices& e = tmq_hmi_EventServices();
  struct Case {
    uint8_t mode;
    int follows;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 0}, Case{12, 1}, Case{10, 0}}) {
    config_[hmi_cfg::kGpsTimeMode] = c.mode;
    EXPECT_EQ(e.clockFromFix(), c.follows) << int(c.mode);
    EXPECT_EQ(e.clockRepeated(), c.follows) << int(c.mode);
  }
}

// Without a location module the track settings are refused, not taken.
TEST_F(PositionJoins, TrackSettingsNeedTheLocationModule) {
  TmqModuleHooks* h = tmq_hc_Hooks();
  ASSERT_NE(h->locSetRecord, nullptr);
  const uint8_t record[8] = {5, 0, 1, 0, 10, 0, 2, 0};
  EXPECT_NE(h->locSetRecord(record), 0);
  h->locReset(1);  // nothing to reset: no crash
}

// A navigation request of another program, pending from its intake until its
// hand-over, holds the fix's page work back.
TEST_F(PositionJoins, CommandBusyWhileARequestIsPending) {
  const TmqHmiEventServices& e = tmq_hmi_EventServices();
  ASSERT_NE(e.commandBusy, nullptr);
  EXPECT_EQ(e.commandBusy(), 0);  // no plug-in
  TmqPluginWork work;
  TmqPluginState state{};
  state.work = &work;
  ctx_->pluginState = &state;
  EXPECT_EQ(e.commandBusy(), 0);
  work.requestPending.store(1);
  EXPECT_EQ(e.commandBusy(), 1);
  work.requestPending.store(0);
  EXPECT_EQ(e.commandBusy(), 0);
  ctx_->pluginState = nullptr;
}

// The satellite page's frozen fix time: once captured, the fixes stop redrawing
// the page (its flag) and the HMI timer runs its clock, with the configuration's
// frozen-time flag set.
TEST_F(PositionJoins, SatelliteClockRunsWhileTheFixTimeIsFrozen) {
  const TmqHmiEventServices& e = tmq_hmi_EventServices();
  TmqHmiRefreshServices& r = tmq_hmi_RefreshServices();
  ASSERT_NE(e.satelliteClockOn, nullptr);
  ASSERT_NE(r.satellitePageFlag, nullptr);
  const auto saved = r.config;
  r.config = [] { return static_cast<const uint8_t*>(tmq_hmi_Params().config); };
  TmqMyDataState& my = tmq_hmi_MyDataState();
  struct Case {
    uint8_t frozen_flag, captured;
    int clock_on, page_flag;
  };
  for (const Case c : {Case{0, 0, 0, 0}, Case{1, 0, 0, 0}, Case{1, 1, 1, 1}, Case{0, 1, 0, 1}}) {
    config_[mydata_field::kFrozenTime] = c.frozen_flag;
    my.frozenCaptured = c.captured;
    EXPECT_EQ(e.satelliteClockOn(), c.clock_on) << int(c.frozen_flag) << int(c.captured);
    EXPECT_EQ(r.satellitePageFlag(), c.page_flag) << int(c.frozen_flag) << int(c.captured);
  }
  // Page M3 takes the per-fix redraw bit only while nothing is captured.
  config_[mydata_field::kFrozenTime] = 1;
  my.frozenCaptured = 1;
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("M3"), kHmiRefreshFixes);
  my.frozenCaptured = 0;
  EXPECT_EQ(tmq_ui_GetPageRefreshMask("M3"), kHmiRefreshFixes | kHmiRefreshRedraw);
  r.config = saved;
}

}  // namespace
