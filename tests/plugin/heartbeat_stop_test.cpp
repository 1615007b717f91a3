// Stopping the dead-reckoning heartbeat from the main window's own thread
// while the heartbeat is sending that thread a position step: the send ends
// at once, so the stop (and with it the program's close) never waits for the
// send's 3.5-s time-out.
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

plat::HWND g_window = nullptr;
std::atomic<int> g_steps{0};
TmqWnd MainWindow() { return g_window; }

plat::LRESULT StepProc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  if (m == kMsgPositionStep) {
    ++g_steps;
    return 1;
  }
  return plat::DefWindowProc(h, m, w, l);
}

TEST(HeartbeatStop, TheStopFromTheWindowThreadNeverWaitsForAPendingSend) {
  plugintest::PluginHost host;
  TmqHostApp app{};
  app.getMainWindow = &MainWindow;
  host.setModule(TMQ_ID_HOST_APP, &app);
  tmq_plugin_SetContext(host.context());
  plat::WNDCLASS wc;
  wc.lpfnWndProc = StepProc;
  wc.lpszClassName = u"HeartbeatStopWindow";
  plat::RegisterClass(&wc);
  g_window = plat::CreateWindow(u"HeartbeatStopWindow", u"beat", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, g_window);
  tmq_plugin_SetHeartbeatPeriod(kPeriodMs);
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    tmq_plugin_StartHeartbeat();
    // This thread takes no message meanwhile: the heartbeat's send is under
    // way when the stop comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kPeriodMs));
    const auto start = std::chrono::steady_clock::now();
    tmq_plugin_StopHeartbeat();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_LT(took, kStopLimit) << "the stop waited for the heartbeat's send";
    EXPECT_FALSE(tmq_plugin_HeartbeatRunning());
  }
  // The heartbeat did reach the window between the stops.
  plat::MSG m;
  while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
  tmq_plugin_StartHeartbeat();
  for (int i = 0; i < 100 && g_steps.load() == 0; ++i) {
    plat::WaitMessage(10);
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
  }
  tmq_plugin_StopHeartbeat();
  EXPECT_GT(g_steps.load(), 0);
  tmq_plugin_SetHeartbeatPeriod(0);
  plat::DestroyWindow(g_window);
  g_window = nullptr;
  tmq_plugin_SetContext(nullptr);
}

}  // namespace
