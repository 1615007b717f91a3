// The first-frame writer, the time limit and the watchdog.
#include "launcher/watcher.h"

#include <cstdio>
#include <cstdlib>

#include "launcher/frames.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/window.h"

namespace launcher {

void CloseEngine(uint32_t uiThread) {
  plat::HWND w = EngineWindow();
  if (w && plat::IsWindow(w))
    plat::PostMessage(w, plat::WM_CLOSE, 0, 0);
  else
    plat::PostThreadMessage(uiThread, plat::WM_QUIT, 0, 0);
}

Watcher::Watcher(const Options& o, uint32_t uiThread, std::string fallbackSnapshot)
    : opts_(o), uiThread_(uiThread), fallbackSnapshot_(std::move(fallbackSnapshot)) {
  thread_ = std::thread([this] { Run(); });
}

Watcher::~Watcher() {
  {
    std::lock_guard<std::mutex> l(m_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool Watcher::WaitFor(std::chrono::milliseconds d) {
  std::unique_lock<std::mutex> l(m_);
  return cv_.wait_for(l, d, [this] { return stop_; });
}

void Watcher::Run() {
  auto start = std::chrono::steady_clock::now();
  auto deadline = start + std::chrono::duration<double>(opts_.runSeconds);
  bool shot = opts_.snapshot.empty();
  plat::HWND w = nullptr;
  int paintedFor = 0;
  int checkedBackend = 0;  // turns spent watching whether the window back-end opened
  for (;;) {
    if (WaitFor(std::chrono::milliseconds(50))) return;
    if (!w || !plat::IsWindow(w)) w = EngineWindow();
    if (w && checkedBackend < 40) {
      ++checkedBackend;
      // The window back-end could not open: say so and keep the first frame.
      if (shot && opts_.snapshot.empty() && !fallbackSnapshot_.empty() &&
          plat::display_backend() == plat::DisplayBackend::headless) {
        opts_.snapshot = fallbackSnapshot_;
        shot = false;
        std::fprintf(stderr, "Varnoth: no display could be opened; running headless (first frame: %s)\n",
                     opts_.snapshot.c_str());
      }
    }
    if (!shot && w) {
      plat::RECT r;
      // The frame is complete once the window has no pending paint for a while.
      paintedFor = plat::GetUpdateRect(w, &r, false) ? 0 : paintedFor + 1;
      if (paintedFor >= 6) {
        shot = true;
        if (plat::display_save_png(opts_.snapshot.c_str()))
          std::fprintf(stderr, "Varnoth: first frame written to %s\n", opts_.snapshot.c_str());
        else
          std::fprintf(stderr, "Varnoth: could not write %s\n", opts_.snapshot.c_str());
      }
    }
    const auto now = std::chrono::steady_clock::now();
    // A slow start-up must not cost the run its first frame: the time limit
    // waits for it, for at most kFrameGrace more.
    if (opts_.runSeconds > 0 && now >= deadline && !shot && now < deadline + kFrameGrace) continue;
    if (opts_.runSeconds > 0 && now >= deadline) {
      if (!shot) std::fprintf(stderr, "Varnoth: no complete frame to write to %s\n", opts_.snapshot.c_str());
      std::fprintf(stderr, "Varnoth: time limit of %g s reached; closing\n", opts_.runSeconds);
      CloseEngine(uiThread_);
      return;
    }
    if (shot && checkedBackend >= 40 && opts_.runSeconds <= 0) return;
  }
}

Watchdog::Watchdog(double seconds, uint32_t uiThread) : limit_(seconds), uiThread_(uiThread) {
  if (seconds > 0) thread_ = std::thread([this] { Run(); });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> l(m_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Watchdog::Run() {
  std::unique_lock<std::mutex> l(m_);
  if (cv_.wait_for(l, limit_, [this] { return stop_; })) return;
  fired_ = true;
  std::fprintf(stderr, "Varnoth: the run took longer than its limit of %g s; closing\n", limit_.count());
  CloseEngine(uiThread_);
  if (cv_.wait_for(l, kGrace, [this] { return stop_; })) return;
  // The engine does not end: what it holds open is lost either way, and a test
  // must not wait for ever.
  std::fprintf(stderr, "Varnoth: the engine did not end %lld s after the close; exiting\n",
               static_cast<long long>(kGrace.count()));
  std::fflush(stderr);
  std::_Exit(kExitHung);
}

}  // namespace launcher
