// How long the close of the program waits for the dead-reckoning heartbeat:
// the heartbeat runs at its real period, and the main window's thread, taking
// no messages meanwhile as it does while it closes, stops it at a random
// point of the period. Prints the distribution of the stop times.
//
//   heartbeat_stop_bench [RUNS]   (default 50)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "core/startup/host_app.h"
#include "platform/message.h"
#include "platform/window.h"
#include "plugin/dead_reckoning/ins_input.h"
#include "plugin/plugin_access.h"
#include "plugin_host.h"

namespace {

plat::HWND g_window = nullptr;
TmqWnd MainWindow() { return g_window; }
plat::LRESULT Proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  return m == kMsgPositionStep ? 1 : plat::DefWindowProc(h, m, w, l);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  plugintest::PluginHost host;
  TmqHostApp app{};
  app.getMainWindow = &MainWindow;
  host.setModule(TMQ_ID_HOST_APP, &app);
  tmq_plugin_SetContext(host.context());
  plat::WNDCLASS wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"HeartbeatStopBench";
  plat::RegisterClass(&wc);
  g_window = plat::CreateWindow(u"HeartbeatStopBench", u"bench", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::mt19937 random(20261228);
  std::uniform_int_distribution<int> phase(0, 1999);
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    tmq_plugin_StartHeartbeat();
    std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
    const auto start = std::chrono::steady_clock::now();
    tmq_plugin_StopHeartbeat();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    plat::MSG m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
  }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) { return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))]; };
  const long over = std::count_if(ms.begin(), ms.end(), [](double v) { return v >= 300.0; });
  std::printf("heartbeat stop, %d runs: min %.1f ms, median %.1f ms, p90 %.1f ms, max %.1f ms; %ld of %d at 300 ms or more\n",
              runs, sorted.front(), at(0.5), at(0.9), sorted.back(), over, runs);
  int buckets[6] = {};  // <1, <10, <100, <300, <1000, more (ms)
  for (double v : ms) buckets[v < 1 ? 0 : v < 10 ? 1 : v < 100 ? 2 : v < 300 ? 3 : v < 1000 ? 4 : 5]++;
  const char* names[] = {"< 1 ms", "1-10 ms", "10-100 ms", "100-300 ms", "300-1000 ms", ">= 1 s"};
  for (int i = 0; i < 6; ++i) std::printf("  %-12s %d\n", names[i], buckets[i]);
  plat::DestroyWindow(g_window);
  tmq_plugin_SetContext(nullptr);
  return over == 0 ? 0 : 1;
}
