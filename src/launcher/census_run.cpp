// The census run: a watcher thread asks the engine's probes for the page on
// top, presses the safety notice's accept control, and once the map page is up
// calls the census probe on the engine's UI thread.
#include "launcher/census_run.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "launcher/frames.h"
#include "platform/message.h"
#include "platform/script.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace launcher {
namespace {

struct TopPageCall {
  std::string (*probe)();
  std::string page;
};
void CallTopPage(void* p) {
  auto* c = static_cast<TopPageCall*>(p);
  c->page = c->probe();
}

struct RectCall {
  bool (*probe)(const char*, plat::RECT*);
  const char* name;
  plat::RECT rect{};
  bool found = false;
};
void CallControlRect(void* p) {
  auto* c = static_cast<RectCall*>(p);
  c->found = c->probe(c->name, &c->rect);
}

struct CensusCall {
  int (*probe)(FILE*);
  FILE* out;
  int count = 0;
};
void CallCensus(void* p) {
  auto* c = static_cast<CensusCall*>(p);
  c->count = c->probe(c->out);
}

// The page on top ("" while there is none or no probe).
std::string TopPage(plat::HWND w) {
  TopPageCall call{plat::script_probes().top_page, {}};
  if (!call.probe || !plat::call_on_window_thread(w, &CallTopPage, &call)) return {};
  return call.page;
}

// The message box host pages, which a box opens over the page below.
bool IsMessageBoxPage(const std::string& page) { return page == "D1" || page == "D2" || page == "D21" || page == "D3"; }

// Presses and releases a control of the page on top: by the probe's rectangle,
// else by the rectangle of the page's layout.
void Press(plat::HWND w, const char* control, plat::RECT r) {
  RectCall call{plat::script_probes().control_rect, control};
  if (call.probe && plat::call_on_window_thread(w, &CallControlRect, &call) && call.found) r = call.rect;
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  plat::inject_touch(plat::TouchKind::press, x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  plat::inject_touch(plat::TouchKind::release, x, y);
}

// Runs the census probe on the UI thread and prints its lines and the count.
bool PrintCensus(plat::HWND w) {
  CensusCall call{plat::script_probes().census, nullptr};
  if (!call.probe) {
    std::fprintf(stderr, "Varnoth: the engine offers no census\n");
    return false;
  }
  char* text = nullptr;
  size_t size = 0;
  call.out = open_memstream(&text, &size);
  if (!call.out) return false;
  const bool ran = plat::call_on_window_thread(w, &CallCensus, &call);
  std::fclose(call.out);
  if (ran) {
    std::fwrite(text, 1, size, stdout);
    std::printf("%d empty slots\n", call.count);
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "Varnoth: the main window went away before the census\n");
  }
  std::free(text);
  return ran;
}

void Close(plat::HWND w, uint32_t uiThread) {
  if (w && plat::IsWindow(w))
    plat::PostMessage(w, plat::WM_CLOSE, 0, 0);
  else
    plat::PostThreadMessage(uiThread, plat::WM_QUIT, 0, 0);
}

}  // namespace

int RunCensus(const std::function<int()>& runEngine, double timeLimitSeconds) {
  std::atomic<bool> engineEnded{false};
  int result = 3;
  const uint32_t uiThread = plat::message_thread_id();
  std::thread watcher([&] {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeLimitSeconds);
    auto lastPress = Clock::time_point{};
    std::string top;
    plat::HWND w = nullptr;
    while (!engineEnded.load()) {
      if (Clock::now() >= deadline) {
        std::fprintf(stderr, "Varnoth: the map page A1 was not reached within %g s (page on top: \"%s\")\n",
                     timeLimitSeconds, top.c_str());
        Close(w, uiThread);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!w || !plat::IsWindow(w)) w = EngineWindow();
      if (!w) continue;
      top = TopPage(w);
      if (top == "A1") {
        if (PrintCensus(w)) result = 0;
        Close(w, uiThread);
        return;
      }
      // A press is made again only when the last one did not take the page away.
      if (Clock::now() - lastPress < std::chrono::seconds(2)) continue;
      if (top == "W") {
        // The safety notice: its accept control.
        lastPress = Clock::now();
        Press(w, "btnAccept", plat::RECT{200, 410, 340, 460});
      } else if (IsMessageBoxPage(top)) {
        // A notice box over the map page (a data update found, a route to
        // resume): its first button, the one its countdown presses.
        lastPress = Clock::now();
        Press(w, "b1", plat::RECT{160, 164, 272, 202});
      }
    }
    std::fprintf(stderr, "Varnoth: the engine ended before the map page A1 was reached\n");
  });
  runEngine();
  engineEnded = true;
  watcher.join();
  return result;
}

}  // namespace launcher
