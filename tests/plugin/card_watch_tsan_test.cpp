// The storage-card watcher thread under ThreadSanitizer: started at Init,
// woken by device records and by its stop, handling a loss on its own thread
// while the UI thread reads the lost count, and joined at every Uninit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/block_device.h"
#include "platform/config.h"
#include "platform/process_end.h"
#include "plugin/card_watch.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_records.h"
#include "plugin_host.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);

using namespace plugintest;

namespace {

std::atomic<int> g_ends{0};
std::atomic<int> g_endsBefore{0};
bool CountEnd(uint32_t, void*) {
  ++g_ends;
  return true;
}

bool WaitUntil(bool (*done)(), int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool WatcherListens() { return tmq_plugin_Work()->watcherQueue.load() != nullptr; }

}  // namespace

TEST(CardWatchThreads, WatcherStartsHandlesALossAndStopsWithoutRaces) {
  std::thread([] {}).join();  // the sanitizer's helper thread runs from here on
  const int before = ThreadCount();
  const std::string runtime = TempFolder("card-tsan-runtime");
  plat::InitOptions options;
  options.runtime_dir = runtime.c_str();
  plat::init(&options);
  plat::set_config_value("mounts.file", (runtime + "/no-mounts").c_str());
  plat::process_set_end_hook(&CountEnd, nullptr);
  const std::string root = TempFolder("card-tsan-data");
  std::ofstream(root + "/NAVIMAP.QVD") << "map";
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    PluginHost host;
    host.setText(plugin_cfg::kDataRoot, root);
    // Mode 3, units 2: a detach ends navigation at once.
    const int32_t word = 3002;
    std::memcpy(host.config() + plugin_cfg::kSettingWord, &word, sizeof word);
    ASSERT_EQ(1, tmq_plugin_Init(host.context()));
    ASSERT_TRUE(WaitUntil(&WatcherListens));
    // Records of other devices coming: nothing happens.
    plat::block_device_inject("DSK3:", true);
    EXPECT_EQ(0, tmq_plugin_Work()->cardLostCount.load());
    if (round % 2 == 0) {
      g_endsBefore = g_ends.load();
      plat::block_device_inject("DSK2:", false);
      ASSERT_TRUE(WaitUntil([] { return tmq_plugin_Work()->cardLostCount.load() == 1; }));
      EXPECT_TRUE(WaitUntil([] { return g_ends.load() > g_endsBefore.load(); })) << "the loss ends navigation";
      plat::block_device_inject("DSK2:", true);
    }
    // Uninit stops the thread, also right after a record arrives.
    plat::block_device_inject("DSK4:", false);
    tmq_plugin_Uninit(host.context());
    plat::block_device_clear_injected();
  }
  plat::process_set_end_hook(nullptr, nullptr);
  plat::set_config_value("mounts.file", nullptr);
  EXPECT_TRUE(ThreadsBackTo(before));
}
