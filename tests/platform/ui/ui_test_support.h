// Helpers of the window and message tests: a private runtime folder per test
// process, forked peer processes with pipes, and bounded waits.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/ui.h"

namespace ui_test {

// Destroys the windows this thread still owns from an earlier test of the same
// process, so every test starts with none (as it does in a process of its own).
inline void destroy_own_windows() {
  std::vector<plat::HWND> own;
  plat::EnumWindows([](plat::HWND h, plat::LPARAM l) {
    uint32_t pid = 0;
    plat::GetWindowThreadProcessId(h, &pid);
    if (pid == static_cast<uint32_t>(getpid())) reinterpret_cast<std::vector<plat::HWND>*>(l)->push_back(h);
    return true;
  }, reinterpret_cast<plat::LPARAM>(&own));
  for (plat::HWND h : own) plat::DestroyWindow(h);
  // What was queued for them goes with them.
  plat::MSG m;
  while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
  }
}

// Points the platform at a fresh private runtime folder and the default headless
// screen. Call first in every test, before any platform use and before forking.
// The layer reads its folder once per process, so a later test of the same
// process hands the new folder over explicitly. The folder is removed when the
// test process ends.
inline std::string use_private_runtime() {
  char tmpl[] = "/tmp/navi-ui-test-XXXXXX";
  const char* d = mkdtemp(tmpl);
  if (!d) std::abort();
  setenv("NAVI_RUNTIME_DIR", d, 1);
  setenv("NAVI_DISPLAY", "headless", 1);
  plat::InitOptions options;
  options.runtime_dir = d;
  plat::init(&options);
  destroy_own_windows();
  // The default screen, also after an earlier test of the process chose another.
  plat::DisplayConfig screen;
  screen.backend = plat::DisplayBackend::headless;
  plat::display_configure(screen);
  plat::display_reset();
  plat::msgbox_set_answer(0);
  plat::msgbox_clear_records();
  static std::vector<std::string> made;
  static pid_t owner = 0;
  if (made.empty()) {
    owner = getpid();
    std::atexit([] {
      std::error_code ec;
      if (getpid() == owner)
        for (const auto& f : made) std::filesystem::remove_all(f, ec);
    });
  }
  made.push_back(d);
  return d;
}

// A forked peer process with a pipe each way.
struct Peer {
  pid_t pid = -1;
  int rd = -1;  // parent reads what the child writes
  int wr = -1;  // parent writes what the child reads
};

// Runs fn(read_fd, write_fd) in a child process; its answer is the exit code.
inline Peer fork_peer(const std::function<int(int, int)>& fn) {
  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) std::abort();
  Peer p;
  p.pid = fork();
  if (p.pid == 0) {
    close(up[0]);
    close(down[1]);
    int code = 99;
    try {
      code = fn(down[0], up[1]);
    } catch (...) {
      code = 98;
    }
    _exit(code);
  }
  close(up[1]);
  close(down[0]);
  p.rd = up[0];
  p.wr = down[1];
  return p;
}

// Reads exactly n bytes within timeout_ms.
inline bool read_exact(int fd, void* buf, size_t n, int timeout_ms) {
  auto* p = static_cast<char*>(buf);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

template <typename T>
bool read_value(int fd, T* v, int timeout_ms = 10000) {
  return read_exact(fd, v, sizeof *v, timeout_ms);
}

template <typename T>
bool write_value(int fd, const T& v) {
  return write(fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v);
}

// Waits for the child's exit code; kills it after timeout_ms and answers -1.
inline int wait_peer(Peer& p, int timeout_ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(p.pid, &status, WNOHANG);
    if (r == p.pid) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(p.pid, SIGKILL);
      waitpid(p.pid, &status, 0);
      close(p.rd);
      close(p.wr);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(p.rd);
  close(p.wr);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Pumps the calling thread's messages until pred() holds or timeout_ms passes.
inline bool pump_until(const std::function<bool()>& pred, int timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  plat::MSG m;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      plat::TranslateMessage(&m);
      plat::DispatchMessage(&m);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

// Registers a class with the given procedure; a class an earlier test of the
// same process registered with that procedure counts as registered.
inline bool register_class(const char16_t* name, plat::WNDPROC proc) {
  plat::WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  wc.hbrBackground = plat::GetStockObject(plat::WHITE_BRUSH);
  if (plat::RegisterClass(&wc) != 0) return true;
  plat::WNDCLASS known;
  return plat::GetClassInfo(nullptr, name, &known) && known.lpfnWndProc == proc;
}

}  // namespace ui_test
