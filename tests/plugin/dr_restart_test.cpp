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
#include "support/launcher_run.h"
#include "util/byte_io.h"

namespace fs = std::filesystem;

namespace {

// The command that chooses route option set 3 and saves it in the settings.
constexpr uint32_t kCommandOptionSet3 = 33;
constexpr int kOptionSet3 = 3;
constexpr char kUpdateNotice[] = "data update comparison: update code";

using launcher_run::Child;
using launcher_run::Slurp;
using launcher_run::Spawn;
using launcher_run::WaitFor;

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
    launcher_run::PrivateDevice(dir_.string(), NAVI_DEVICE_DATA_DIR);
    runtime_ = dir_ / "run";
    launcher_run::UsePrivateRuntime(runtime_.string());
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  std::vector<std::string> Args(int seconds) const {
    return {std::string(NAVI_DEVICE_DIR) + "/Varnoth", "--device", dir_.string(), "--display", "headless",
            "--run-seconds", std::to_string(seconds)};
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
  static bool WaitForLoop(const Child& c) {
    for (int i = 0; i < 1200; ++i) {
      if (Slurp(c.log).find("message loop runs") != std::string::npos) return true;
      int status = 0;
      if (waitpid(c.pid, &status, WNOHANG) == c.pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  fs::path dir_, runtime_;
};

TEST_F(DrDeviceRestart, SettingsSurviveARestartAndTheUpdateNoticeComesOnce) {
  // First run, closed in order: the first start finds new data and tells so.
  Child a = Spawn(Args(3), (dir_ / "first.log").string());
  EXPECT_EQ(WaitFor(a, 120), 0) << Slurp(a.log);
  const std::string firstLog = Slurp(a.log);
  EXPECT_NE(firstLog.find("plug-in VarnothSCH.so loaded"), std::string::npos) << firstLog;
  EXPECT_NE(firstLog.find(kUpdateNotice), std::string::npos) << firstLog;
  const int before = StoredOptionSet();
  EXPECT_GE(before, 0) << "the first start's defaults are saved";
  EXPECT_NE(before, kOptionSet3);

  // Second run: no notice; the head unit accepts the safety warning, the
  // route option command changes a setting, then the power goes.
  Child b = Spawn(Args(120), (dir_ / "second.log").string());
  ASSERT_TRUE(WaitForLoop(b)) << Slurp(b.log);
  EXPECT_EQ(Slurp(b.log).find(kUpdateNotice), std::string::npos) << Slurp(b.log);
  plat::HWND window = launcher_run::NaviWindow(10);
  ASSERT_NE(window, nullptr) << Slurp(b.log);
  EXPECT_EQ(launcher_run::SendCommand(window, launcher_run::kAcceptWarningCommand), 1) << Slurp(b.log);
  launcher_run::SendCommand(window, kCommandOptionSet3);
  EXPECT_EQ(StoredOptionSet(), kOptionSet3) << "the change is saved as it is made\n" << Slurp(b.log);
  launcher_run::Kill(b);

  // Third run, closed in order: the setting is there, the notice is not, and
  // the close writes the parameters once more.
  const auto written = fs::last_write_time(ParamsFile());
  Child c = Spawn(Args(3), (dir_ / "third.log").string());
  EXPECT_EQ(WaitFor(c, 120), 0) << Slurp(c.log);
  const std::string thirdLog = Slurp(c.log);
  EXPECT_EQ(thirdLog.find(kUpdateNotice), std::string::npos) << thirdLog;
  EXPECT_GT(fs::last_write_time(ParamsFile()), written);
  EXPECT_EQ(StoredOptionSet(), kOptionSet3);
}

}  // namespace
