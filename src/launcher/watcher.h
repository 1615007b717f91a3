// Watchers of an unattended run, on threads of their own: the first frame and
// the time limit (--snapshot, --run-seconds), and the whole-run watchdog.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/options.h"

namespace launcher {

// Writes the first complete frame and closes the window at the time limit. When
// the window back-end could not open, the first frame goes to fallbackSnapshot
// (none when empty).
class Watcher {
 public:
  Watcher(const Options& o, uint32_t uiThread, std::string fallbackSnapshot);
  ~Watcher();

 private:
  bool WaitFor(std::chrono::milliseconds d);
  void Run();

  static constexpr std::chrono::seconds kFrameGrace{30};
  Options opts_;
  uint32_t uiThread_;
  std::string fallbackSnapshot_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

// Ends a run that takes longer than its limit: closes the window, and ends the
// process with kExitHung when the engine has not ended kGrace later.
class Watchdog {
 public:
  static constexpr int kExitHung = 6;
  static constexpr std::chrono::seconds kGrace{30};
  Watchdog(double seconds, uint32_t uiThread);
  ~Watchdog();
  // Whether the limit passed (the run then ends with kExitHung too).
  bool fired() const { return fired_; }

 private:
  void Run();

  std::chrono::duration<double> limit_;
  uint32_t uiThread_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// Asks the engine to close its main window (or its UI thread to quit, before
// there is a window): the engine then shuts down in order.
void CloseEngine(uint32_t uiThread);

}  // namespace launcher
