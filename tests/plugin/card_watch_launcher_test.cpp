// The default device run by the real launcher with the card watcher on (its
// configuration asks for the watcher thread and no notice): pulling the card
// (its volume's folder goes away) ends the run long before its time is up,
// the dead-reckoning locator is kept, and the head unit's windows hear the end
// of navigation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/shell/hmi_config.h"
#include "platform/config.h"
#include "platform/display.h"
#include "platform/message.h"
#include "platform/window.h"
#include "plugin/plugin_records.h"
#include "shelldata.h"
#include "support/launcher_run.h"

namespace fs = std::filesystem;

namespace {

using launcher_run::Child;
using launcher_run::Slurp;
using launcher_run::Spawn;

// Mode 3 (watcher thread), units 2 (no notice), shell 0.
constexpr int32_t kWatchWord = 3002;

std::vector<plat::UINT> g_heard;
plat::LRESULT ShellProc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  g_heard.push_back(m);
  return plat::DefWindowProc(h, m, w, l);
}

// A hard link: the folder lies beside the built device, on its file system.
bool Link(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  return !ec;
}

class CardWatchDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path device(NAVI_DEVICE_DIR);
    if (!fs::exists(device / "Varnoth") || !fs::exists(device / "VarnothSCH.so") ||
        !fs::exists(device / "NaviResFile" / "NaviConfig.dll"))
      GTEST_SKIP() << "device not built: " << device;
    std::string tmpl = (device.parent_path() / "card-watch-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    launcher_run::PrivateDevice(dir_.string(), NAVI_DEVICE_DATA_DIR);
    // The program folder: the built one, but for a configuration of the test's own.
    program_ = dir_ / "program";
    fs::create_directories(program_ / "NaviResFile");
    // Libraries are loaded only from inside the program folder: the files are
    // linked in, not pointed to.
    bool linked = true;
    for (const auto& e : fs::directory_iterator(device))
      if (e.is_regular_file()) linked = Link(e.path(), program_ / e.path().filename()) && linked;
    for (const auto& e : fs::directory_iterator(device / "NaviResFile"))
      if (e.is_regular_file() && e.path().filename() != "NaviConfig.dll")
        linked = Link(e.path(), program_ / "NaviResFile" / e.path().filename()) && linked;
    if (!linked) GTEST_SKIP() << "the device's files cannot be linked beside it";
    const std::string container = Slurp((device / "NaviResFile" / "NaviConfig.dll").string());
    std::vector<uint8_t> record(shelldata::kConfigSize);
    ASSERT_EQ(0, tmq_hmi_ParseConfigContainer(reinterpret_cast<const uint8_t*>(container.data()), container.size(),
                                              record.data()));
    std::memcpy(record.data() + plugin_cfg::kSettingWord, &kWatchWord, sizeof kWatchWord);
    const std::vector<uint8_t> bytes = shelldata::write_config_container(record);
    std::ofstream(program_ / "NaviResFile" / "NaviConfig.dll", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    runtime_ = dir_ / "run";
    fs::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    // The card: a volume of the mounts file, the unit's first block device.
    card_ = dir_ / "card";
    fs::create_directories(card_);
    std::ofstream(runtime_ / "mounts") << "StorageCard=" << card_.string() << "\n";
    setenv("NAVI_PROGRAM_DIR", program_.c_str(), 1);
    unsetenv("NAVI_MOUNTS_FILE");
    unsetenv("NAVI_BLOCK_DEVICES");
    launcher_run::UsePrivateRuntime(runtime_.string());
  }
  void TearDown() override {
    unsetenv("NAVI_PROGRAM_DIR");
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  fs::path dir_, program_, runtime_, card_;
};

TEST_F(CardWatchDevice, PullingTheCardEndsTheRun) {
  // A head-unit window of the test's own hears the broadcasts.
  plat::WNDCLASS wc;
  wc.lpfnWndProc = ShellProc;
  wc.lpszClassName = u"HeadUnitShell";
  plat::RegisterClass(&wc);
  plat::HWND shell = plat::CreateWindow(u"HeadUnitShell", u"shell", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, shell);

  Child c = Spawn({(program_ / "Varnoth").string(), "--device", dir_.string(), "--display", "headless",
                   "--run-seconds", "240"},
                  (dir_ / "run.log").string());
  bool looping = false;
  for (int i = 0; i < 2400 && !looping; ++i) {
    looping = Slurp(c.log).find("message loop runs") != std::string::npos;
    int status = 0;
    ASSERT_NE(waitpid(c.pid, &status, WNOHANG), c.pid) << "ended before the card went\n" << Slurp(c.log);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(looping) << Slurp(c.log);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  const auto pulled = std::chrono::steady_clock::now();
  fs::remove_all(card_);
  EXPECT_EQ(0, launcher_run::WaitFor(c, 60)) << Slurp(c.log);
  EXPECT_LT(std::chrono::steady_clock::now() - pulled, std::chrono::seconds(60));
  EXPECT_EQ(std::string::npos, Slurp(c.log).find("shutdown: stage 21")) << "no orderly close: the process just ends";
  EXPECT_TRUE(fs::exists(dir_ / "ResidentFlash" / "DR" / "NaviDRLocatorInfo.qvd"))
      << "the dead-reckoning locator is kept in the resident flash before the exit";

  const plat::UINT end = plat::RegisterWindowMessage(u"ZMT_NAVI_END");
  plat::MSG m;
  while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
  EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), end), g_heard.end()) << "the end of navigation is broadcast";
  plat::DestroyWindow(shell);
}

}  // namespace
