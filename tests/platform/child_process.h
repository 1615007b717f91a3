// Runs roles of the platform tests in a second real process: the test program
// starts itself again with NAVI_PLATFORM_CHILD set, and the child runs the role
// before any test starts.
#pragma once

#include <sys/types.h>

#include <string>

namespace plat_test {

// Starts this test program as a child running role with the argument; returns
// its process id (the child inherits the environment, so NAVI_RUNTIME_DIR and
// the device root set by the parent apply to it too).
pid_t start_child(const std::string& role, const std::string& arg);
// Waits for the child; its exit code, or 128 + signal when killed, -1 on
// time-out (the child is then killed).
int wait_child(pid_t pid, int timeout_ms = 10000);
// Starts and waits.
int run_child(const std::string& role, const std::string& arg, int timeout_ms = 10000);
// Waits until the file exists (a child's "ready" mark); false on time-out.
bool wait_for_file(const std::string& path, int timeout_ms = 10000);

// A fresh private folder (removed with its contents by the destructor).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A name unique to this test process, for named objects.
std::string unique_name(const std::string& stem);

}  // namespace plat_test
