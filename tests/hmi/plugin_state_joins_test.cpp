// What the HMI reads of the head-unit plug-in's state block: the satellite
// system the receiver used last (the GPS icon's, per fix), the plug-in's mode
// word (the map page's resumed route), and the safety code of the engine
// library and the plug-in (page M01).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/module_hooks.h"
#include "hmi/events/position_event.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/services/shared_page_services.h"
#include "hmi_fixture.h"
#include "platform/config.h"
#include "platform/module.h"
#include "plugin/plugin_records.h"
#include "plugin/plugin_state.h"
#include "ui/shared/shared_widgets.h"
#include "util/md5.h"

using namespace hmitest;

namespace {

const char* build_stamp() { return "stamp"; }

class PluginStateJoins : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    state_.receiver = &receiver_;
    state_.table = &table_;
    ctx_->pluginState = &state_;
  }
  void TearDown() override {
    ctx_->pluginState = nullptr;
    tmq_ui_SetSharedServices(nullptr);
    tmq_hmi_ResetSysPages();
    HmiTest::TearDown();
  }
  TmqPluginReceiver receiver_{};
  TmqPluginTable table_{};
  TmqPluginState state_{};
};

TEST_F(PluginStateJoins, EachFixTheGpsIconTakesTheReceiversSatelliteSystem) {
  tmq_hmi_InstallSharedServices();
  const auto copy = tmq_hmi_EventServices().copyPluginState;
  ASSERT_NE(copy, nullptr);
  uint8_t& inUse = *tmq_ui_SharedServices()->satelliteInUse;
  struct Case {
    uint8_t variant, system, expected;
  };
  // Variant 2 shows the settings' choice: the receiver's system is not copied.
  const Case cases[] = {{1, kSystemBoth, 2}, {1, kSystemBeidou, 1}, {0, kSystemGps, 0}, {2, kSystemBoth, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.variant) * 10 + c.system);
    inUse = 7;
    config_[shared_cfg::kSatelliteVariant] = c.variant;
    receiver_.system = c.system;
    copy();
    EXPECT_EQ(inUse, c.expected);
  }
  // Without the plug-in's state nothing changes.
  ctx_->pluginState = nullptr;
  config_[shared_cfg::kSatelliteVariant] = 1;
  inUse = 7;
  copy();
  EXPECT_EQ(inUse, 7);
}

TEST_F(PluginStateJoins, TheMapPageReadsThePlugInsModeWord) {
  tmq_hmi_JoinSystemPages();
  const auto mode = tmq_hmi_MapScreenNoticeServices().pluginMode;
  ASSERT_NE(mode, nullptr);
  state_.mode = 3;
  EXPECT_EQ(mode(), 3);
  ctx_->pluginState = nullptr;
  EXPECT_EQ(mode(), 0);
}

// The safety code: eight digits from the digest of the engine library and
// the plug-in (here both are this test program).
TEST_F(PluginStateJoins, TheSafetyCodeIsTheDigestOfTheEngineAndThePlugIn) {
  TmqModuleHooks* hooks = tmq_hc_Hooks();
  const auto saved = hooks->pluginOperation;
  hooks->pluginOperation = &tmq_plugin_StateOperation;
  tmq_hmi_JoinSystemPages();
  const auto code = tmq_hmi_SysPagesServices().safetyCode;
  ASSERT_NE(code, nullptr);
  char small[8] = {};
  EXPECT_EQ(code(small, sizeof small), 0) << "no room for eight digits and the end";

  table_.op[TMQ_PLUGIN_OP_BUILD_STAMP] = reinterpret_cast<TmqPluginFn>(&build_stamp);
  const std::vector<uint8_t> program = Read(plat::module_path_of_address(reinterpret_cast<const void*>(&build_stamp)));
  ASSERT_FALSE(program.empty());
  std::vector<uint8_t> both = program;
  both.insert(both.end(), program.begin(), program.end());
  uint8_t digest[16];
  tmq_util_Md5(both.data(), static_cast<int32_t>(both.size()), digest);
  std::string digits;
  for (uint8_t b : digest) digits += std::to_string(b);

  char out[16] = {};
  ASSERT_EQ(code(out, sizeof out), 1);
  EXPECT_EQ(std::string(out), digits.substr(0, 8));
  hooks->pluginOperation = saved;
}

}  // namespace

namespace {

// The share links' host: the setting, else the default host.
TEST_F(PluginStateJoins, TheShareLinksHostIsTheSetting) {
  plat::set_config_value("share.host", "qr.varnoth.example");
  tmq_hmi_JoinSystemPages();
  ASSERT_NE(tmq_hmi_SysPagesServices().linkHost, nullptr);
  EXPECT_STREQ(tmq_hmi_SysPagesServices().linkHost, "qr.varnoth.example");
  plat::set_config_value("share.host", "");
  tmq_hmi_JoinSystemPages();
  EXPECT_STREQ(tmq_hmi_SysPagesServices().linkHost, "share.varnoth.example");
}

}  // namespace
