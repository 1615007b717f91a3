// The plug-in's flag block across restarts of the default device: the real
// launcher runs twice on a private copy of the built device, and the
// customer parameter file "CustomParams.qvd" carries the plug-in's flags from
// one run into the next.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hmi/params/param_files.h"
#include "platform/config.h"
#include "platform/display.h"
#include "plugin/plugin_records.h"
#include "support/launcher_run.h"
#include "userdata/file/ud_header.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace fs = std::filesystem;

namespace {

using launcher_run::Child;
using launcher_run::Slurp;
using launcher_run::Spawn;
using launcher_run::WaitFor;

constexpr int kReservedByte = kPluginFlagBytes - 1;

class CustomParamsRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path device(NAVI_DEVICE_DIR);
    if (!fs::exists(device / "Varnoth") || !fs::exists(device / "VarnothSCH.so") ||
        !fs::exists(device / "NaviData" / "NAVIMAP.QVD"))
      GTEST_SKIP() << "device not built: " << device;
    char tmpl[] = "/tmp/custom-params-XXXXXX";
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
    return {std::string(NAVI_DEVICE_DIR) + "/Varnoth",
            "--device",
            dir_.string(),
            "--display",
            "headless",
            "--run-seconds",
            std::to_string(seconds)};
  }
  std::string CustomFile() const { return (dir_ / "NaviData" / kHmiParamFolder / kHmiCustomParamsFile).string(); }
  std::vector<uint8_t> ReadCustom() const {
    const std::string s = Slurp(CustomFile());
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  // Writes the file back with its digest over the changed bytes.
  void WriteCustom(std::vector<uint8_t> f) const {
    wr_u32(f.data() + kUdFileHeaderCovered, static_cast<uint32_t>(f.size() - kUdFileHeaderDigestFrom));
    tmq_util_Md5(f.data() + kUdFileHeaderDigestFrom, static_cast<int32_t>(f.size() - kUdFileHeaderDigestFrom),
                 f.data());
    std::ofstream(CustomFile(), std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
  }

  fs::path dir_, runtime_;
};

TEST_F(CustomParamsRestart, ThePluginsFlagsSurviveARestart) {
  // First start, closed in order: the customer file is the plug-in's block,
  // with the dead-reckoning flag the plug-in set at its start.
  Child a = Spawn(Args(3), (dir_ / "first.log").string());
  ASSERT_EQ(WaitFor(a, 120), 0) << Slurp(a.log);
  std::vector<uint8_t> f = ReadCustom();
  ASSERT_EQ(f.size(), kUdFileHeaderSize + kHmiCustomBlockSize) << Slurp(a.log);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.data() + kUdHeaderKindName), "CustomParams");
  EXPECT_EQ(rd_u32(f.data() + kUdHeaderVersionA), 201306u);
  EXPECT_EQ(rd_u32(f.data() + kUdHeaderVersionB), 1u);
  const size_t body = kUdFileHeaderSize;
  EXPECT_EQ(f[body + kFlagDeadReckoning], 1);

  // Flags as a run leaves them: the no-prompt choice, a reserved byte, and the
  // voice-off word a machine re-selection sets before the program closes.
  f[body + kFlagNoPrompt] = 1;
  f[body + kReservedByte] = 0x5A;
  f[body + kFlagVoiceOff] = 1;
  WriteCustom(f);

  // Second run: the head unit accepts the safety warning, then the run ends in
  // order and saves every part once more.
  Child b = Spawn(Args(12), (dir_ / "second.log").string());
  plat::HWND window = launcher_run::NaviWindow(60);
  ASSERT_NE(window, nullptr) << Slurp(b.log);
  ASSERT_TRUE(launcher_run::LogShows(b.log, "message loop runs", 60)) << Slurp(b.log);
  launcher_run::SendCommand(window, launcher_run::kAcceptWarningCommand);
  ASSERT_EQ(WaitFor(b, 120), 0) << Slurp(b.log);
  const std::vector<uint8_t> after = ReadCustom();
  ASSERT_EQ(after.size(), kUdFileHeaderSize + kHmiCustomBlockSize);
  EXPECT_EQ(after[body + kFlagNoPrompt], 1) << "loaded into the plug-in's block and saved from it";
  EXPECT_EQ(after[body + kReservedByte], 0x5A);
  EXPECT_EQ(after[body + kFlagDeadReckoning], 1);
  // The plug-in cleared the voice-off word at its start: the file holds the
  // block the plug-in works on, not a copy of its own.
  EXPECT_EQ(after[body + kFlagVoiceOff], 0);
  EXPECT_EQ(after[body + kFlagVoiceOff + 1], 0);
}

}  // namespace
