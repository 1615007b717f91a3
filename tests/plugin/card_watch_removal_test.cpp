// The storage-card watch over the stand-in engine: the three detectors (the
// device-change messages of the main window, the notifications armed per
// message, the watcher thread), the delayed re-check, the removal steps and
// the exit to the head unit's shell. The process end is the platform's test
// seam; broadcasts reach a window of the test through a runtime folder of its
// own, so no other program on the machine sees them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/startup/host_app.h"
#include "platform/block_device.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/process_end.h"
#include "platform/window.h"
#include "plugin/card_watch.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/plugin_access.h"
#include "plugin/shell_exit.h"
#include "plugin_host.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);
extern "C" int tmq_plugin_OnInitTask(int stage, TmqContext* context, void* argument);

using namespace plugintest;

namespace {

constexpr uint32_t kDeviceChange = 537;
constexpr uintptr_t kArrival = 0x8000;
constexpr uintptr_t kRemoveComplete = 0x8004;

// What the process end saw.
std::atomic<int> g_ends{0};
std::atomic<int> g_failingEnds{0};      // the first n attempts fail
std::atomic<int> g_boxesAtEnd{-1};      // message boxes shown before the first end
std::atomic<uint32_t> g_tickAtEnd{0};
std::atomic<int> g_savesAtEnd{-1};
std::atomic<int> g_saves{0};
bool RecordEnd(uint32_t, void*) {
  const int n = ++g_ends;
  if (n == 1) {
    g_boxesAtEnd = static_cast<int>(plat::msgbox_records().size());
    g_tickAtEnd = plat::tick_count();
    g_savesAtEnd = g_saves.load();
  }
  return n > g_failingEnds.load();
}
int RecordSave(uint32_t) {
  ++g_saves;
  return 0;
}

// The simulated drive and the map view's navigation state.
std::atomic<int> g_naviState{0};
std::atomic<int> g_simPaused{0};
std::vector<int>* g_pauseCalls = nullptr;  // written on the watch's thread, read after it
std::mutex g_pauseMutex;
int SimPause(int pause) {
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  g_pauseCalls->push_back(pause);
  g_simPaused = pause;
  return 0;
}
int SimIsPaused() { return g_simPaused.load(); }
int NaviState() { return g_naviState.load(); }
TmqFn g_mapTable[64] = {};
TmqFn* MapTable() { return g_mapTable; }

plat::HWND g_window = nullptr;
TmqWnd MainWindow() { return g_window; }
std::vector<uintptr_t> g_killed;
int KillTimer(TmqWnd, uintptr_t, uintptr_t id) {
  g_killed.push_back(id);
  return 1;
}

plat::LRESULT PlainProc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  return plat::DefWindowProc(h, m, w, l);
}

struct Seen {
  uint32_t message;
  uintptr_t wParam;
};

class CardWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = TempFolder("card-runtime");
    plat::InitOptions options;
    options.runtime_dir = runtime_.c_str();
    plat::init(&options);
    root_ = TempFolder("card-data");
    volume_ = TempFolder("card-volume");
    PutCard(true);
    host_.setText(plugin_cfg::kDataRoot, root_);
    plat::WNDCLASS wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"CardWatchWindow";
    plat::RegisterClass(&wc);
    g_window = plat::CreateWindow(u"CardWatchWindow", u"card", 0, 0, 0, 80, 48, nullptr, nullptr, nullptr, nullptr);
    hostApp_.getMainWindow = &MainWindow;
    hostApp_.getMapTable = &MapTable;
    g_mapTable[10] = reinterpret_cast<TmqFn>(&NaviState);
    sim_.slot[7] = reinterpret_cast<TmqProc>(&SimPause);
    sim_.slot[8] = reinterpret_cast<TmqProc>(&SimIsPaused);
    host_.setModule(TMQ_ID_HOST_APP, &hostApp_);
    host_.setModule(TMQ_ID_SIMDRIVE, &sim_);
    host_.setModule(TMQ_ID_PAGE_MANAGER, &pageManager_);
    host_.port()->killTimer = &KillTimer;
    host_.services()->slot[kServiceSlotSaveNaviParams] = reinterpret_cast<TmqFn>(&RecordSave);
    g_pauseCalls = &pauses_;
    g_ends = 0;
    g_failingEnds = 0;
    g_boxesAtEnd = -1;
    g_saves = 0;
    g_savesAtEnd = -1;
    g_naviState = 0;
    g_simPaused = 0;
    g_killed.clear();
    plat::process_set_end_hook(&RecordEnd, nullptr);
    plat::msgbox_set_headless(true);
    plat::msgbox_set_answer(0);
    plat::msgbox_clear_records();
    plat::set_config_value("volumes", ("StorageCard=" + volume_).c_str());
    plat::set_config_value("mounts.file", (runtime_ + "/no-mounts").c_str());
  }

  void TearDown() override {
    tmq_plugin_Uninit(host_.context());
    plat::uninstall_fake_clock();
    plat::process_set_end_hook(nullptr, nullptr);
    plat::block_device_clear_injected();
    plat::set_config_value("volumes", nullptr);
    plat::set_config_value("mounts.file", nullptr);
    plat::DestroyWindow(g_window);
    g_window = nullptr;
    g_pauseCalls = nullptr;
  }

  void Start(int32_t settingWord) {
    std::memcpy(host_.config() + plugin_cfg::kSettingWord, &settingWord, sizeof settingWord);
    ASSERT_EQ(1, tmq_plugin_Init(host_.context()));
    TmqWindowInfo info{};
    tmq_plugin_OnInitTask(8, host_.context(), &info);
    task_ = info.hook1;
    ASSERT_NE(nullptr, task_);
  }

  // The card: a file in the data root and the shell's card volume.
  void PutCard(bool present) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (present) {
      fs::create_directories(volume_, ec);
      std::ofstream(root_ + "/NAVIMAP.QVD") << "map";
    } else {
      fs::remove(root_ + "/NAVIMAP.QVD", ec);
      fs::remove_all(volume_, ec);
    }
  }

  // The watcher thread listens once its queue is there.
  void WaitForWatcher() {
    ASSERT_TRUE(WaitUntil([] { return tmq_plugin_Work()->watcherQueue.load() != nullptr; }));
  }

  void DeviceChange(uintptr_t event) { EXPECT_EQ(0, task_(g_window, kDeviceChange, event, 0)); }
  int32_t Lost() { return tmq_plugin_Work()->cardLostCount.load(); }

  // The messages posted to the test's window so far.
  std::vector<Seen> Posted() {
    std::vector<Seen> seen;
    plat::MSG m;
    while (plat::PeekMessage(&m, g_window, 0, 0, plat::PM_REMOVE))
      if (m.message != plat::WM_PAINT && m.message != plat::WM_TIMER) seen.push_back({m.message, m.wParam});
    return seen;
  }

  static bool WaitUntil(const std::function<bool()>& done, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  PluginHost host_;
  TmqHostApp hostApp_{};
  TmqSimDriveApi sim_{};
  int pageManager_[64] = {};
  std::vector<int> pauses_;
  std::string runtime_, root_, volume_;
  TmqWndProcFn task_ = nullptr;
};

uint32_t Registered(const char16_t* name) { return plat::RegisterWindowMessage(name); }

bool HasMessage(const std::vector<Seen>& seen, uint32_t message, uintptr_t wParam) {
  for (const Seen& s : seen)
    if (s.message == message && s.wParam == wParam) return true;
  return false;
}

TEST_F(CardWatch, SettingWordMinusOneLeavesEveryDetectorQuiet) {
  Start(-1);
  PutCard(false);
  DeviceChange(kRemoveComplete);
  DeviceChange(kRemoveComplete);
  plat::block_device_inject("DSK2:", false);
  plat::block_device_inject("DSK1:", false);
  tmq_plugin_SetCardWatch(1);  // no watcher for a watch that is off
  tmq_plugin_SetCardWatch(0);
  EXPECT_EQ(0, Lost());
  EXPECT_EQ(0, g_ends.load());
  EXPECT_TRUE(Posted().empty());
}

TEST_F(CardWatch, CountedMessagesIgnoreAllUntilAProbeFindsTheCard) {
  // Mode 0, units 0 (no notice), tens 1 (probe again after the pause).
  Start(10);
  DeviceChange(kArrival);
  EXPECT_EQ(0, Lost()) << "an arrival with the card there stays at 0";

  // A loose contact: the card is there again at the re-probe.
  DeviceChange(kRemoveComplete);
  EXPECT_EQ(0, Lost());
  EXPECT_TRUE(Posted().empty()) << "nothing is announced when the card is back";

  // Gone for good: the end of navigation is announced, the count stays.
  PutCard(false);
  DeviceChange(kRemoveComplete);
  EXPECT_EQ(1, Lost());
  EXPECT_TRUE(HasMessage(Posted(), Registered(u"ZMT_NAVI_END"), 0));
  DeviceChange(kArrival);
  DeviceChange(kRemoveComplete);
  DeviceChange(kArrival);
  EXPECT_EQ(1, Lost()) << "further messages, arrivals too, are ignored";
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(0, g_ends.load()) << "units digit 0: nothing after the checks";
  // While the card is lost the task callback swallows every message.
  EXPECT_EQ(0, task_(g_window, plat::WM_PAINT, 0, 0));
}

TEST_F(CardWatch, UnitsDigitChoosesTheNoticeAndTheEnd) {
  const struct {
    int32_t word;
    int boxes;  // shown before the end
    const char16_t* text;
    const char16_t* caption;
    bool ends;
  } cases[] = {
      {3, 1, u"Card Removed!", u"INFO", true},
      {1, 1, u"存储卡被弹出,导航系统将关闭。", u"提示", true},
      {2, 0, nullptr, nullptr, true},
      {4, 0, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Start(c.word);
    g_ends = 0;
    g_boxesAtEnd = -1;
    g_killed.clear();
    plat::msgbox_clear_records();
    PutCard(false);
    DeviceChange(kRemoveComplete);
    EXPECT_EQ(c.ends ? 1 : 0, g_ends.load());
    const auto boxes = plat::msgbox_records();
    ASSERT_EQ(static_cast<size_t>(c.boxes), boxes.size());
    if (c.boxes) {
      EXPECT_EQ(c.text, boxes[0].text);
      EXPECT_EQ(c.caption, boxes[0].caption);
      EXPECT_EQ(plat::MB_OK, boxes[0].type & 0xF);
      EXPECT_EQ(1, g_boxesAtEnd.load()) << "the process ends only once the box is closed";
      EXPECT_EQ(18u, g_killed.size()) << "the engine's timers 1 to 18 stop before the box";
    }
    tmq_plugin_Uninit(host_.context());
    PutCard(true);
    Posted();
  }
}

TEST_F(CardWatch, UnitsDigitThreeEndsOnlyAfterOkEvenFromTheWatcherThread) {
  // Mode 3 with the map page up: the watcher sees a detach of any device.
  host_.runState()[0] = 2;
  Start(3003);
  WaitForWatcher();
  PutCard(false);
  plat::block_device_inject("DSK9:", false);
  ASSERT_TRUE(WaitUntil([] { return g_ends.load() > 0; }));
  EXPECT_EQ(1, g_boxesAtEnd.load());
  const auto boxes = plat::msgbox_records();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(u"Card Removed!", boxes[0].text);
  EXPECT_EQ(g_window, boxes[0].owner) << "over the main window";
  EXPECT_EQ(1, Lost());
}

TEST_F(CardWatch, DelayedRecheckGoesOnWhenTheCardIsBackWithinASecond) {
  // 12001: shell 1 (its card volume counts), mode 2 (watcher), units 1.
  host_.runState()[0] = 2;
  g_naviState = 2;  // a simulated drive runs
  Start(12001);
  WaitForWatcher();
  PutCard(false);
  const auto before = std::chrono::steady_clock::now();
  plat::block_device_inject("DSK1:", false);
  ASSERT_TRUE(WaitUntil([this] { return Lost() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  PutCard(true);
  ASSERT_TRUE(WaitUntil([this] { return Lost() == 0; }));
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000)) << "probed after 1 s";
  EXPECT_EQ(0, g_ends.load());
  EXPECT_TRUE(plat::msgbox_records().empty());
  tmq_plugin_SetCardWatch(0);  // the watcher has finished with the drive
  EXPECT_EQ((std::vector<int>{1, 0}), pauses_) << "the simulated drive paused and resumed";
  EXPECT_EQ(0, tmq_plugin_Work()->demoState.load());
}

TEST_F(CardWatch, DelayedRecheckEndsWhenTheCardStaysAway) {
  host_.runState()[0] = 2;
  g_naviState = 2;
  g_simPaused = 1;  // the driver had paused the simulated drive
  g_failingEnds = 3;
  Start(12001);
  WaitForWatcher();
  PutCard(false);
  plat::block_device_inject("DSK1:", false);
  ASSERT_TRUE(WaitUntil([] { return g_ends.load() >= 4; }));
  tmq_plugin_SetCardWatch(0);
  EXPECT_EQ(4, g_ends.load()) << "a failed end is tried again";
  ASSERT_EQ(1u, plat::msgbox_records().size());
  EXPECT_EQ(u"提示", plat::msgbox_records()[0].caption);
  EXPECT_TRUE(pauses_.empty()) << "a paused drive is left alone";
  EXPECT_EQ(2, tmq_plugin_Work()->demoState.load());
}

TEST_F(CardWatch, ArmedNotificationsWaitForTheCardsDevice) {
  // Mode 1, units 2, shell 0: the card is "DSK2:".
  Start(1002);
  plat::block_device_inject("DSK1:", false);
  plat::block_device_inject("DSK2:", true);
  DeviceChange(kRemoveComplete);
  tmq_plugin_SetCardWatch(0);  // waits for the evaluation
  EXPECT_EQ(0, Lost()) << "the card's device announced itself";
  EXPECT_EQ(0, g_ends.load());

  // Detached: no record of it comes, and after three wake-ups it is lost.
  plat::block_device_inject("DSK2:", false);
  DeviceChange(kArrival);
  ASSERT_TRUE(WaitUntil([] { return g_ends.load() > 0; }));
  EXPECT_EQ(1, Lost());
  DeviceChange(kArrival);  // ignored while lost
  EXPECT_EQ(1, Lost());

  EXPECT_STREQ("DSK1:", tmq_plugin_CardDeviceName(25));
  EXPECT_STREQ("DSK1:", tmq_plugin_CardDeviceName(45));
  EXPECT_STREQ("DSK2:", tmq_plugin_CardDeviceName(43));
}

TEST_F(CardWatch, ExitToShellByShellCode) {
  const uint32_t notice = Registered(u"CAR_NAVI_REQ_SHELL_EXIT_SUCCESS:");
  const struct {
    int shell;
    std::vector<Seen> posted;
  } cases[] = {
      {18, {{notice, 1}, {plat::WM_QUIT, 0}}}, {27, {{notice, 1}, {plat::WM_QUIT, 0}}},
      {32, {{notice, 1}, {plat::WM_QUIT, 0}}}, {22, {{notice, 1}}},
      {26, {{2128, 2}}},                       {31, {{1167, 0}}},
      {33, {{2026, 2}}},                       {47, {{2161, 0}, {2156, 0}}},
      {0, {}},                                 {11, {}},
  };
  host_.port()->postMessage = [](TmqWnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return plat::PostMessage(static_cast<plat::HWND>(w), m, wp, lp) ? 1 : 0;
  };
  Start(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shell);
    g_ends = 0;
    tmq_plugin_ExitToShell(c.shell);
    EXPECT_EQ(1, g_ends.load());
    const std::vector<Seen> seen = Posted();
    ASSERT_EQ(c.posted.size(), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(c.posted[i].message, seen[i].message) << i;
      EXPECT_EQ(c.posted[i].wParam, seen[i].wParam) << i;
    }
  }
}

TEST_F(CardWatch, Shell22EndsEvenWhenTheFirstEndFails) {
  Start(0);
  g_failingEnds = 1;
  tmq_plugin_ExitToShell(22);
  EXPECT_EQ(2, g_ends.load());
  // Never more than eleven tries; other shells try once.
  g_ends = 0;
  g_failingEnds = 100;
  tmq_plugin_ExitToShell(22);
  EXPECT_EQ(11, g_ends.load());
  g_ends = 0;
  tmq_plugin_ExitToShell(31);
  EXPECT_EQ(1, g_ends.load());
}

TEST_F(CardWatch, RemovalStepsByShellCode) {
  // Units 2 in mode 0: the removal goes straight to the exit after its
  // shell's step. The fake clock measures the waits.
  const uint32_t end = Registered(u"ZMT_NAVI_END");
  const uint32_t notice = Registered(u"CAR_NAVI_REQ_SHELL_EXIT_SUCCESS:");
  const struct {
    int shell;
    uint32_t waitMs;
    std::vector<Seen> posted;
  } cases[] = {
      {0, 0, {{end, 0}}},
      {14, 0, {{end, 0}, {2161, 0}, {2156, 0}}},
      {15, 0, {{end, 0}, {2156, 0}}},
      {47, 0, {{end, 0}, {2168, 0}, {2161, 0}, {2156, 0}}},
      {16, 2000, {{end, 0}}},
      {19, 2000, {{end, 0}}},
      {20, 3000, {{end, 0}}},
      {24, 3000, {{end, 0}}},
      {22, 3000, {{end, 0}, {notice, 1}}},
      {26, 6000, {{end, 0}, {2128, 2}}},
      {27, 3500, {{end, 0}, {notice, 1}}},
      {12, 0, {{end, 0}}},
  };
  PutCard(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shell);
    Start(c.shell * 10000 + 2);
    g_ends = 0;
    plat::install_fake_clock(1000, 1549332575000, true);
    DeviceChange(kRemoveComplete);
    EXPECT_EQ(1, g_ends.load());
    EXPECT_EQ(1000 + c.waitMs + 10, g_tickAtEnd.load()) << "the shell's wait and the 10 ms before the exit";
    plat::uninstall_fake_clock();
    const std::vector<Seen> seen = Posted();
    ASSERT_EQ(c.posted.size(), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(c.posted[i].message, seen[i].message) << i;
    tmq_plugin_Uninit(host_.context());
  }
}

TEST_F(CardWatch, ReprobePauseFollowsTheBuild) {
  // Hundreds digit 1 asks for a re-probe; the dead-reckoning build pauses 200 ms.
  Start(102);
  plat::install_fake_clock(1000, 1549332575000, true);
  DeviceChange(kRemoveComplete);
  EXPECT_EQ(0, Lost()) << "the card was there at the re-probe";
  EXPECT_EQ(1000u + 200u + 10u, plat::tick_count()) << "the pause, and 10 ms before going on";
  PutCard(false);
  DeviceChange(kRemoveComplete);
  EXPECT_EQ(1, g_ends.load());
  EXPECT_EQ(1210u + 200u + 10u, g_tickAtEnd.load());
}

TEST_F(CardWatch, ShellElevenTrustsItsOwnVolumeAndExitsAtOnce) {
  plat::set_config_value("volumes", ("SDMMC=" + volume_).c_str());
  Start(110002);
  PutCard(false);
  std::filesystem::create_directories(volume_);
  DeviceChange(kRemoveComplete);
  EXPECT_EQ(0, Lost()) << "its volume is there: no loss";
  std::filesystem::remove_all(volume_);
  DeviceChange(kRemoveComplete);
  EXPECT_EQ(1, g_ends.load());
  EXPECT_TRUE(Posted().empty()) << "shell 11 leaves without the end-of-navigation broadcast";
}

TEST_F(CardWatch, WakingWithoutAWritableCardSavesAndLeaves) {
  Start(0);
  host_.setText(plugin_cfg::kDataRoot, root_ + "/gone");
  EXPECT_EQ(1, tmq_plugin_OnStandbyTopmost(plat::RegisterWindowMessage(u"QZ_STANDBY_STATE"), 0, 0));
  EXPECT_EQ(1, g_ends.load());
  EXPECT_EQ(1, g_savesAtEnd.load()) << "the navigation parameters are saved before the process ends";
}

// A card taken out a moment after the driver changed a setting: the engine
// would save it only seconds later, so the removal saves the parameters
// before the process ends, on each of its ways out.
TEST_F(CardWatch, RemovalSavesTheParametersBeforeTheEnd) {
  for (const int32_t word : {2, 110002}) {
    SCOPED_TRACE(word);
    if (word == 110002) plat::set_config_value("volumes", ("SDMMC=" + volume_).c_str());
    Start(word);
    PutCard(false);
    g_ends = 0;
    g_saves = 0;
    g_savesAtEnd = -1;
    DeviceChange(kRemoveComplete);
    EXPECT_EQ(1, g_ends.load());
    EXPECT_EQ(1, g_savesAtEnd.load()) << "the settings changed last are lost with the process";
    tmq_plugin_Uninit(host_.context());
  }
}

TEST_F(CardWatch, WatcherEndsAtUninitWithNoDeviceToWakeIt) {
  const int before = ThreadCount();
  Start(2000);
  WaitForWatcher();
  EXPECT_GT(ThreadCount(), before);
  tmq_plugin_Uninit(host_.context());
  EXPECT_TRUE(ThreadsBackTo(before)) << "the watcher and the volume poll have ended";
  plat::block_device_inject("DSK1:", false);
  EXPECT_EQ(0, g_ends.load());
}

}  // namespace
