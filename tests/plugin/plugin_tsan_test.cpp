// The plug-in's threads under ThreadSanitizer: the log-replay thread, the
// serial reader over a pseudo-terminal and the position sender share the
// state block with the starting and stopping thread; every start is matched
// by a stop that leaves no thread behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/api_tables.h"
#include "loc/nmea/nmea_sentences.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "platform/serial.h"
#include "plugin/gps_input.h"
#include "plugin/plugin_records.h"
#include "plugin/voice_output.h"
#include "plugin_host.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);
extern "C" int tmq_plugin_OnInitTask(int stage, TmqContext* context, void* argument);

using namespace plugintest;

namespace {

// The positioning module's NMEA parsers in the location table; the push stays
// the host's recorder.
void InstallParsers(PluginHost& host) {
  auto* loc = static_cast<TmqHcLocApi*>(host.context()->getModule(host.context(), TMQ_ID_LOC));
  loc->slot[1] = reinterpret_cast<TmqProc>(&tmq_hc_loc_ResetNmeaState);
  loc->slot[3] = reinterpret_cast<TmqProc>(&tmq_hc_loc_ParseRmc);
  loc->slot[5] = reinterpret_cast<TmqProc>(&tmq_hc_loc_ParseGga);
  loc->slot[6] = reinterpret_cast<TmqProc>(&tmq_hc_loc_ParseGsa);
}

bool WaitForPushes(PluginHost& host, size_t n) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end && host.pushedCount() < n)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return host.pushedCount() >= n;
}

// The thread count before a test, once the sanitizer's own helper thread
// (started with the first thread of the process) runs.
int BaselineThreads() {
  std::thread([] {}).join();
  return ThreadCount();
}

TmqPluginTable* Table(PluginHost& host) { return static_cast<TmqPluginState*>(host.context()->pluginState)->table; }

}  // namespace

TEST(PluginThreads, ReplayStartsAndStopsWithoutRacesOrLeftoverThreads) {
  const std::string log = SharedLog("sirfstarv-nmea.log");
  if (log.empty()) GTEST_SKIP() << "shared NMEA logs absent";
  const std::string folder = ReplayFolder("tsan-replay", log);
  ASSERT_FALSE(folder.empty());
  const int before = BaselineThreads();
  PluginHost host;
  host.setText(plugin_cfg::kDataRoot, folder);
  host.setU8(plugin_cfg::kGpsInputMode, kGpsInputReplay);
  ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
  InstallParsers(host);
  plat::install_fake_clock(1000, 1549332575000, true);
  for (int round = 1; round <= 3; ++round) {
    Table(host)->op[round == 1 ? TMQ_PLUGIN_OP_START_GPS : TMQ_PLUGIN_OP_RESTART]();
    EXPECT_TRUE(WaitForPushes(host, 30u * round)) << round;
  }
  Table(host)->op[TMQ_PLUGIN_OP_STOP_GPS]();
  plat::uninstall_fake_clock();
  tmq_plugin_Uninit(host.context());
  EXPECT_TRUE(ThreadsBackTo(before));
}

// Sender mode: the replay parses under the position lock and the sender
// thread hands the positions over.
TEST(PluginThreads, SenderModeHandsPositionsOverUnderTheLock) {
  const std::string log = SharedLog("sirfstarv-nmea.log");
  if (log.empty()) GTEST_SKIP() << "shared NMEA logs absent";
  const std::string folder = ReplayFolder("tsan-sender", log);
  ASSERT_FALSE(folder.empty());
  const int before = BaselineThreads();
  PluginHost host;
  host.setText(plugin_cfg::kDataRoot, folder);
  host.setU8(plugin_cfg::kGpsInputMode, kGpsInputReplay);
  host.setU8(plugin_cfg::kProtocolFlags, 31);  // sender mode, three positions a step
  ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
  InstallParsers(host);
  plat::install_fake_clock(1000, 1549332575000, true);
  Table(host)->op[TMQ_PLUGIN_OP_START]();
  EXPECT_TRUE(WaitForPushes(host, 10));
  Table(host)->op[TMQ_PLUGIN_OP_STOP]();
  tmq_plugin_OnInitTask(21, host.context(), nullptr);
  plat::uninstall_fake_clock();
  tmq_plugin_Uninit(host.context());
  EXPECT_TRUE(ThreadsBackTo(before));
}

TEST(PluginThreads, SerialReaderStartsAndStopsWithoutRacesOrLeftoverThreads) {
  const std::string log = SharedLog("sirfstarv-nmea.log");
  if (log.empty()) GTEST_SKIP() << "shared NMEA logs absent";
  const int before = BaselineThreads();
  {
    PtyReceiver receiver(log);
    if (!receiver.ready()) GTEST_SKIP() << "no pseudo-terminal";
    PluginHost host;
    ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
    InstallParsers(host);
    Table(host)->op[TMQ_PLUGIN_OP_START_GPS]();
    EXPECT_TRUE(WaitForPushes(host, 10));
    Table(host)->op[TMQ_PLUGIN_OP_RESTART]();
    Table(host)->op[TMQ_PLUGIN_OP_STOP_GPS]();
    EXPECT_FALSE(tmq_plugin_GpsReaderRunning());
    tmq_plugin_Uninit(host.context());
  }
  EXPECT_TRUE(ThreadsBackTo(before));
}

// The engine's speech thread plays prompts while its other threads ask
// whether one still plays and set the volume; a stop closes the devices.
TEST(PluginThreads, PromptsPlayWhileOtherThreadsAskAndSetTheVolume) {
  PluginHost host;
  const int32_t mode = 4;
  std::memcpy(host.config() + plugin_cfg::kVoiceMode, &mode, 4);
  plat::set_config_value("audio", "none");
  ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
  std::atomic<bool> done{false};
  std::thread speech([&] {
    std::vector<uint8_t> image(44 + 3200, 0);
    std::memcpy(image.data(), "RIFF", 4);
    std::memcpy(image.data() + 8, "WAVEfmt ", 8);
    const uint8_t format[16] = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0};
    std::memcpy(image.data() + 20, format, sizeof format);
    std::memcpy(image.data() + 36, "data", 4);
    for (int i = 0; i < 50; ++i) {
      const uint32_t size = 3200;
      std::memcpy(image.data() + 40, &size, 4);
      tmq_plugin_OnVoiceData(image.data(), static_cast<int32_t>(image.size()), i % 2);
    }
    done = true;
  });
  int answers = 0;
  while (!done) {
    answers += tmq_plugin_IsPromptPlaying();
    tmq_plugin_OnVoiceVolume(0x4000);
    tmq_plugin_GetVoiceVolume();
  }
  speech.join();
  (void)answers;
  tmq_plugin_Uninit(host.context());
  plat::set_config_value("audio", nullptr);
}
