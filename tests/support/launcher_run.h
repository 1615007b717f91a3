// The real launcher run as a child process on a device of the test's own:
// starting it, waiting for it, reading its log, finding its window and
// touching its screen as the driver or the head unit does.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hmi/commands/ext_command.h"
#include "platform/config.h"
#include "platform/display.h"
#include "platform/window.h"
#include "util/byte_io.h"

namespace launcher_run {

struct Child {
  pid_t pid = -1;
  std::string log;
};

// Runs args[0] with its output in log.
inline Child Spawn(const std::vector<std::string>& args, const std::string& log) {
  Child c;
  c.log = log;
  c.pid = fork();
  if (c.pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return c;
}

// Exit code, or -1 when the child did not end in time (it is killed then).
// Messages to this thread's windows are delivered meanwhile.
inline int WaitFor(Child& c, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(c.pid, &status, WNOHANG) == c.pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    plat::MSG m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  return -1;
}

// Ends the child at once, as a power cut does.
inline void Kill(Child& c) {
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
}

inline std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Waits until the log holds text; false after the time-out.
inline bool LogShows(const std::string& log, const std::string& text, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (Slurp(log).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A device of the test's own at `at`: the data set's files of the build's
// device data folder linked (its upper-case files and packages), none of the
// user files (".qvd" files and folders) that earlier runs left there, so a
// run starts as a new unit does and writes its user files here.
// A private runtime folder (mode 0700) that this process and the launchers it
// starts share, so that nothing of other tests or sessions is found, and a
// headless display for this process.
inline void UsePrivateRuntime(const std::string& runtime) {
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  setenv("NAVI_RUNTIME_DIR", runtime.c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  plat::InitOptions o;
  o.runtime_dir = runtime.c_str();
  plat::init(&o);
  plat::DisplayConfig dc = plat::display_config();
  dc.backend = plat::DisplayBackend::headless;
  plat::display_configure(dc);
}

inline std::string PrivateDevice(const std::string& at, const std::string& dataFolder) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(at) / "NaviData";
  fs::create_directories(data);
  for (const auto& e : fs::directory_iterator(dataFolder)) {
    if (!e.is_regular_file() || e.path().extension() == ".qvd") continue;
    fs::create_symlink(e.path(), data / e.path().filename());
  }
  return at;
}

// The main window of the launcher run in this process's runtime folder, or
// null after the time-out.
inline plat::HWND NaviWindow(int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (plat::HWND w = plat::FindWindow(u"QUELVARD_NAVIGATION", u"Varnoth")) return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

// A tap on the screen at (x, y), as the touch screen gives it.
inline void Tap(plat::HWND w, int x, int y) {
  plat::PostMessage(w, plat::WM_LBUTTONDOWN, 1, plat::MAKELPARAM(x, y));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  plat::PostMessage(w, plat::WM_LBUTTONUP, 0, plat::MAKELPARAM(x, y));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// An external command of the head unit (the long record: version, type and
// two empty arguments); the command's answer.
inline plat::LRESULT SendCommand(plat::HWND w, uint32_t type) {
  uint8_t record[hmi_ext::kLongSize] = {};
  std::memcpy(record + hmi_ext::kVersion, "V2.0", hmi_ext::kVersionSize);
  wr_u32(record + hmi_ext::kType, type);
  plat::COPYDATASTRUCT cds;
  cds.dwData = 0;
  cds.cbData = sizeof record;
  cds.lpData = record;
  return plat::SendMessage(w, plat::WM_COPYDATA, kHmiCopyDataCommand, reinterpret_cast<plat::LPARAM>(&cds));
}

// Where the safety warning's controls are on the screen.
inline constexpr int kNoPromptX = 40, kNoPromptY = 440, kAcceptX = 270, kAcceptY = 435;
// The head unit's command that presses the safety warning's accept button.
inline constexpr uint32_t kAcceptWarningCommand = 77;

}  // namespace launcher_run
