// The plug-in in front of the real engine: a recorded drive replayed through
// the plug-in reaches the positioning module's input with its fixes and the
// satellite view the log's GSV sentences list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/api_tables.h"
#include "core_fixture.h"
#include "loc/module/loc_module.h"
#include "platform/clock.h"
#include "plugin/plugin_records.h"
#include "plugin/sentence_parser.h"
#include "plugin_host.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);

using namespace coretest;
using namespace plugintest;

namespace {

using RawInputFn = int (*)(int16_t*, int16_t*, plat::SystemTime*, TmqSatBlock*, TmqGpsFix*, TmqSensorSample*);

}  // namespace

class PluginEngineTest : public CoreTest {};

TEST_F(PluginEngineTest, ReplayedDriveReachesThePositioningInput) {
  const std::string log = SharedLog("sirfstarv-nmea.log");
  if (log.empty()) GTEST_SKIP() << "shared NMEA logs absent";
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  const int threadsBefore = ThreadCount();

  PluginHost host;
  host.forwardTo(ctx_);
  const std::string folder = ReplayFolder("engine", log);
  ASSERT_FALSE(folder.empty());
  host.setText(plugin_cfg::kDataRoot, folder);
  host.setU8(plugin_cfg::kGpsInputMode, kGpsInputReplay);
  ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
  auto* state = static_cast<TmqPluginState*>(host.context()->pluginState);
  plat::install_fake_clock(1000, 1549332575000, true);
  state->table->op[TMQ_PLUGIN_OP_START]();

  auto* loc = static_cast<TmqHcLocApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_LOC));
  auto raw = reinterpret_cast<RawInputFn>(loc->slot[9]);
  int16_t satellites = 0, valid = 0;
  TmqSatBlock view{};
  TmqGpsFix fix{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    ASSERT_EQ(raw(&satellites, &valid, nullptr, &view, &fix, nullptr), 0);
    if (valid == 1 && tmq_plugin_SatWord(&view, kSatWordGpsInView) > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  state->table->op[TMQ_PLUGIN_OP_STOP]();
  plat::uninstall_fake_clock();
  tmq_plugin_Uninit(host.context());

  EXPECT_EQ(valid, 1);
  EXPECT_NEAR(fix.y, (44 + 4.1351 / 60) * 3600000.0, 2000.0);
  // The view is the log's: a GPS list of the SiRF receiver's eleven satellites
  // (the first group lists 15, 17, 30 and 28 first), with those heard in use.
  const int listed = tmq_plugin_SatWord(&view, kSatWordGpsInView);
  EXPECT_EQ(listed, 11);
  int heard = 0;
  for (int i = 0; i < listed; ++i) heard += view.entries[i].snr > 0;
  EXPECT_EQ(tmq_plugin_SatWord(&view, kSatWordGpsInUse), heard);
  EXPECT_EQ(satellites, heard);
  EXPECT_EQ(view.entries[0].number, 15);
  EXPECT_TRUE(ThreadsBackTo(threadsBefore)) << "a plug-in thread outlived its stop";
}
