// Stopping the dead-reckoning heartbeat while it is sending the main window
// a position step that the window's thread does not take, as at the
// program's close: the stop ends the send at once, wherever it comes from, so
// the close never waits for the send's 3.5-s time-out; and the stop runs no
// message of another thread on the closing window thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/startup/host_app.h"
#include "platform/message.h"
#include "platform/window.h"
#include "plugin/dead_reckoning/ins_input.h"
#include "plugin/plugin_access.h"
#include "plugin_host.h"

namespace {

constexpr int kRuns = 50;
constexpr uint32_t kPeriodMs = 20;
constexpr auto kStopLimit = std::chrono::milliseconds(300);
constexpr plat::UINT kOtherMessage = plat::WM_USER + 77;

plat::HWND g_window = nullptr;
std::atomic<int> g_steps{0};
std::atomic<bool> g_stopping{false};
std::atomic<int> g_otherRanInStop{0};
TmqWnd MainWindow() { return g_window; }

plat::LRESULT StepProc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  if (m == kMsgPositionStep) {
    ++g_steps;
    return 1;
  }
  if (m == kOtherMessage) {
    if (g_stopping.load()) ++g_otherRanInStop;
    return 1;
  }
  return plat::DefWindowProc(h, m, w, l);
}

void Drain() {
  plat::MSG m;
  while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
}

class HeartbeatStop : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.getMainWindow = &MainWindow;
    host_.setModule(TMQ_ID_HOST_APP, &app_);
    tmq_plugin_SetContext(host_.context());
    plat::WNDCLASS wc;
    wc.lpfnWndProc = StepProc;
    wc.lpszClassName = u"HeartbeatStopWindow";
    plat::RegisterClass(&wc);
    g_window =
        plat::CreateWindow(u"HeartbeatStopWindow", u"beat", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, g_window);
    tmq_plugin_SetHeartbeatPeriod(kPeriodMs);
    g_steps = 0;
    g_otherRanInStop = 0;
  }
  void TearDown() override {
    tmq_plugin_StopHeartbeat();
    tmq_plugin_SetHeartbeatPeriod(0);
    Drain();
    plat::DestroyWindow(g_window);
    g_window = nullptr;
    tmq_plugin_SetContext(nullptr);
  }
  // Starts the heartbeat and lets it send while this thread, the window's,
  // takes no message: a send is under way when the stop comes.
  static void StartAndLetItSend() {
    tmq_plugin_StartHeartbeat();
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kPeriodMs));
  }

  plugintest::PluginHost host_;
  TmqHostApp app_{};
};

TEST_F(HeartbeatStop, TheStopFromTheWindowThreadNeverWaitsForAPendingSend) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    StartAndLetItSend();
    const auto start = std::chrono::steady_clock::now();
    tmq_plugin_StopHeartbeat();
    ASSERT_LT(std::chrono::steady_clock::now() - start, kStopLimit) << "the stop waited for the heartbeat's send";
    EXPECT_FALSE(tmq_plugin_HeartbeatRunning());
  }
  // Between the stops the heartbeat does reach a window that takes messages.
  Drain();
  tmq_plugin_StartHeartbeat();
  for (int i = 0; i < 100 && g_steps.load() == 0; ++i) {
    plat::WaitMessage(10);
    Drain();
  }
  EXPECT_GT(g_steps.load(), 0);
}

// The window's thread is busy elsewhere (closing the engine) while another
// thread stops the heartbeat: nothing would take the send before its time-out.
TEST_F(HeartbeatStop, TheStopFromAnotherThreadEndsTheSendAtOnce) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    StartAndLetItSend();
    std::chrono::steady_clock::duration took{};
    std::thread stopper([&] {
      const auto start = std::chrono::steady_clock::now();
      tmq_plugin_StopHeartbeat();
      took = std::chrono::steady_clock::now() - start;
    });
    stopper.join();
    ASSERT_LT(took, kStopLimit) << "the stop waited for the heartbeat's send";
  }
  // A step given up was never delivered afterwards.
  Drain();
  EXPECT_EQ(0, g_steps.load());
}

// A message another thread sends the window while the window's thread stops
// the heartbeat waits for the window's next message loop: the closing thread
// runs nothing else meanwhile.
TEST_F(HeartbeatStop, TheStopRunsNoOtherThreadsMessage) {
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE(run);
    StartAndLetItSend();
    std::atomic<bool> sent{false};
    std::thread other([&] {
      plat::LRESULT r = 0;
      sent = true;
      plat::SendMessageTimeout(g_window, kOtherMessage, 0, 0, plat::SMTO_NORMAL, 2000, &r);
    });
    while (!sent.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    g_stopping = true;
    tmq_plugin_StopHeartbeat();
    g_stopping = false;
    Drain();
    other.join();
  }
  EXPECT_EQ(0, g_otherRanInStop.load());
}

}  // namespace
