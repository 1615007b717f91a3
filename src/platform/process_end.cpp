// The own process's immediate end, with its test seam.
#include "platform/process_end.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/file.h"

namespace plat {
namespace {

struct EndHook {
  ProcessEndHook fn;
  void* user;
};
std::atomic<const EndHook*> g_hook{nullptr};
std::mutex g_hooksMutex;
// Every record ever installed stays here, so that a thread still inside
// process_end_self never reads freed memory.
std::deque<EndHook>& hooks() {
  static auto* all = new std::deque<EndHook>();
  return *all;
}

// How long the end waits for a file being written to be complete on disk.
constexpr uint32_t kWriteWaitMs = 3000;

}  // namespace

bool process_end_self(uint32_t exit_code) {
  // A file being replaced is finished first, so what the user saved last is
  // not lost (the old file would be kept, the new contents gone).
  wait_for_file_writes(kWriteWaitMs);
  if (const EndHook* hook = g_hook.load()) return hook->fn(exit_code, hook->user);
  // Buffered output of the run (its log) still goes out; nothing else runs.
  std::fflush(nullptr);
  std::_Exit(static_cast<int>(exit_code & 0xFF));
}

void process_set_end_hook(ProcessEndHook hook, void* user) {
  if (hook == nullptr) {
    g_hook.store(nullptr);
    return;
  }
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  hooks().push_back(EndHook{hook, user});
  g_hook.store(&hooks().back());
}

}  // namespace plat
