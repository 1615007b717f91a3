// The default device (the engine with the dead-reckoning plug-in) run by the
// real launcher three times on a copy of the device: the first start's
// data-update notice comes once, a setting changed in a run survives a restart
// even when that run ends without a close (the power of a head unit goes with
// the ignition), and an orderly close writes the parameters again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hmi/commands/ext_command.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "platform/config.h"
#include "platform/display.h"
#include "platform/window.h"
#include "util/byte_io.h"

namespace fs = std::filesystem;

namespace {

// The command that chooses route option set 3 and saves it in the settings.
constexpr uint32_t kCommandOptionSet3 = 33;
constexpr int kOptionSet3 = 3;
constexpr char kUpdateNotice[] = "data update comparison: update code";

pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
  const pid_t pid = fork();
  if (pid == 0) {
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
  return pid;
}

// Exit code, or -1 when the child did not end in time (it is killed then).
int WaitFor(pid_t pid, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class DrDeviceRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path device(NAVI_DEVICE_DIR);
    if (!fs::exists(device / "Varnoth") || !fs::exists(device / "VarnothSCH.so") ||
        !fs::exists(device / "NaviData" / "NAVIMAP.QVD"))
      GTEST_SKIP() << "device not built: " << device;
    char tmpl[] = "/tmp/dr-restart-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // A copy of the device whose data folder the runs may write: the data
    // set's files, none of the folders that other runs saved into.
    for (const auto& entry : fs::directory_iterator(device)) {
      const fs::path to = dir_ / entry.path().filename();
      if (entry.path().filename() == "NaviData") {
        fs::create_directories(to);
        for (const auto& file : fs::directory_iterator(entry.path()))
          if (file.is_regular_file()) fs::copy_file(file.path(), to / file.path().filename());
      } else if (entry.is_directory()) {
        fs::copy(entry.path(), to, fs::copy_options::recursive);
      } else {
        fs::copy_file(entry.path(), to);
      }
    }
    runtime_ = dir_ / "run";
    fs::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    setenv("NAVI_RUNTIME_DIR", runtime_.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    plat::InitOptions o;
    const std::string runtime = runtime_.string();
    o.runtime_dir = runtime.c_str();
    plat::init(&o);
    plat::DisplayConfig dc = plat::display_config();
    dc.backend = plat::DisplayBackend::headless;
    plat::display_configure(dc);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  std::vector<std::string> Args(int seconds) const {
    return {(dir_ / "Varnoth").string(), "--device", dir_.string(), "--display", "headless", "--run-seconds",
            std::to_string(seconds)};
  }
  fs::path ParamsFile() const { return dir_ / "NaviData" / kHmiParamFolder / kHmiNaviParamsFile; }
  // The settings record's route option set in "NaviParams.qvd" (the body
  // follows the user-data header); -1 without a whole file.
  int StoredOptionSet() const {
    const std::string bytes = Slurp(ParamsFile().string());
    if (bytes.size() < static_cast<size_t>(hmi_params_body::kSize)) return -1;
    const size_t body = bytes.size() - static_cast<size_t>(hmi_params_body::kSize);
    return static_cast<uint8_t>(bytes[body + hmi_params_body::kSettings + hmi_settings::kRouteOptionSet]);
  }
  // Waits until the log says the message loop runs.
  static bool WaitForLoop(const std::string& log, pid_t pid) {
    for (int i = 0; i < 1200; ++i) {
      if (Slurp(log).find("message loop runs") != std::string::npos) return true;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  fs::path dir_, runtime_;
};

TEST_F(DrDeviceRestart, SettingsSurviveARestartAndTheUpdateNoticeComesOnce) {
  // First run, closed in order: the first start finds new data and tells so.
  const std::string first = (dir_ / "first.log").string();
  EXPECT_EQ(WaitFor(Spawn(Args(3), first), 120), 0) << Slurp(first);
  const std::string firstLog = Slurp(first);
  EXPECT_NE(firstLog.find("plug-in VarnothSCH.so loaded"), std::string::npos) << firstLog;
  EXPECT_NE(firstLog.find(kUpdateNotice), std::string::npos) << firstLog;
  const int before = StoredOptionSet();
  EXPECT_GE(before, 0) << "the first start's defaults are saved";
  EXPECT_NE(before, kOptionSet3);

  // Second run: no notice; the route option command changes a setting, then the power goes.
  const std::string second = (dir_ / "second.log").string();
  const pid_t b = Spawn(Args(120), second);
  ASSERT_TRUE(WaitForLoop(second, b)) << Slurp(second);
  EXPECT_EQ(Slurp(second).find(kUpdateNotice), std::string::npos) << Slurp(second);
  plat::HWND window = nullptr;
  for (int i = 0; i < 200 && !window; ++i) {
    window = plat::FindWindow(u"QUELVARD_NAVIGATION", u"Varnoth");
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(window, nullptr) << Slurp(second);
  uint8_t record[hmi_ext::kLongSize] = {};
  std::memcpy(record + hmi_ext::kVersion, "V2.0", hmi_ext::kVersionSize);
  wr_u32(record + hmi_ext::kType, kCommandOptionSet3);
  plat::COPYDATASTRUCT cds;
  cds.dwData = 0;
  cds.cbData = sizeof record;
  cds.lpData = record;
  plat::SendMessage(window, plat::WM_COPYDATA, kHmiCopyDataCommand, reinterpret_cast<plat::LPARAM>(&cds));
  EXPECT_EQ(StoredOptionSet(), kOptionSet3) << "the change is saved as it is made\n" << Slurp(second);
  kill(b, SIGKILL);
  waitpid(b, nullptr, 0);

  // Third run, closed in order: the setting is there, the notice is not, and
  // the close writes the parameters once more.
  const auto written = fs::last_write_time(ParamsFile());
  const std::string third = (dir_ / "third.log").string();
  EXPECT_EQ(WaitFor(Spawn(Args(3), third), 120), 0) << Slurp(third);
  const std::string thirdLog = Slurp(third);
  EXPECT_EQ(thirdLog.find(kUpdateNotice), std::string::npos) << thirdLog;
  EXPECT_GT(fs::last_write_time(ParamsFile()), written);
  EXPECT_EQ(StoredOptionSet(), kOptionSet3);
}

}  // namespace
