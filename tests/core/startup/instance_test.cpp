// The real launcher and engine library in separate processes: the headless run
// with its first frame and time limit, and the single-instance rule between two
// processes.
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
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/display.h"
#include "platform/window.h"
#include "support/launcher_run.h"

namespace fs = std::filesystem;

namespace {

using launcher_run::Child;
using launcher_run::kAcceptX;
using launcher_run::kAcceptY;
using launcher_run::kNoPromptX;
using launcher_run::kNoPromptY;
using launcher_run::LogShows;
using launcher_run::NaviWindow;
using launcher_run::Slurp;
using launcher_run::Spawn;
using launcher_run::Tap;
using launcher_run::WaitFor;

std::string PrivateDevice(const std::string& at) { return launcher_run::PrivateDevice(at, NAVI_DEVICE_DATA_DIR); }

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_ = std::string(NAVI_DEVICE_DIR) + "/Varnoth";
    if (!fs::exists(launcher_)) GTEST_SKIP() << "launcher not built: " << launcher_;
    char tmpl[] = "/tmp/varnoth-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    runtime_ = dir_ + "/run";
    launcher_run::UsePrivateRuntime(runtime_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  std::vector<std::string> Args(const std::string& snapshot, int seconds) {
    return {launcher_, "--device", MapFirstDevice(), "--snapshot", snapshot, "--run-seconds", std::to_string(seconds)};
  }
  // A device whose driver ticked off the safety warning in an earlier run, so
  // that a start opens the map page at once: one for the whole suite.
  std::string MapFirstDevice() {
    static struct Kept {
      std::string path;
      ~Kept() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
      }
    } kept;
    std::string& device = kept.path;
    if (!device.empty()) return device;
    char tmpl[] = "/tmp/varnoth-device-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return NAVI_DEVICE_DIR;
    const std::string at = PrivateDevice(tmpl);
    Child c = Spawn({launcher_, "--device", at, "--display", "headless", "--run-seconds", "60"}, at + "/tick.log");
    plat::HWND w = NaviWindow(30);
    if (w != nullptr && LogShows(c.log, "The start-up warning W is open", 30)) {
      Tap(w, kNoPromptX, kNoPromptY);
      Tap(w, kAcceptX, kAcceptY);
      plat::PostMessage(w, plat::WM_CLOSE, 0, 0);
    }
    WaitFor(c, 60);
    tickLog_ = Slurp(c.log);
    device = at;
    return device;
  }
  // The log of the run that ticked the warning off.
  static inline std::string tickLog_;
  std::string launcher_, dir_, runtime_;
};

std::vector<std::string>& Heard() {
  static std::vector<std::string> h;
  return h;
}
plat::LRESULT Listener(plat::HWND w, plat::UINT m, plat::WPARAM wp, plat::LPARAM lp) {
  static const char16_t* names[] = {u"ZMT_NAVI_START", u"ZMT_NAVI_INIT", u"ZMT_NAVI_END"};
  for (const char16_t* n : names)
    if (m == plat::RegisterWindowMessage(n)) Heard().push_back(plat::utf16_to_utf8(n));
  return plat::DefWindowProc(w, m, wp, lp);
}

TEST_F(Launcher, HeadlessRunWritesTheFirstFrameAndStopsAtTheTimeLimit) {
  const std::string device = MapFirstDevice();
  // A window of this process hears the engine's life-cycle broadcasts.
  plat::WNDCLASS wc;
  wc.lpfnWndProc = &Listener;
  wc.lpszClassName = u"HeadUnitListener";
  ASSERT_NE(plat::RegisterClass(&wc), 0);
  plat::HWND listener =
      plat::CreateWindowEx(0, u"HeadUnitListener", u"Listener", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(listener, nullptr);
  Child c = Spawn({launcher_, "--device", device, "--snapshot", dir_ + "/frame.png", "--run-seconds", "2"},
                  dir_ + "/run.log");
  EXPECT_EQ(WaitFor(c, 60), 0) << Slurp(c.log);
  std::string log = Slurp(c.log);
  EXPECT_NE(log.find("no display available; running headless"), std::string::npos) << log;
  EXPECT_NE(log.find("message loop ended"), std::string::npos) << log;
  EXPECT_NE(log.find("broadcast ZMT_NAVI_END"), std::string::npos) << log;
  int w = 0, h = 0;
  std::vector<uint16_t> pixels;
  ASSERT_TRUE(plat::load_png_rgb565((dir_ + "/frame.png").c_str(), &w, &h, &pixels)) << log;
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 480);
  // The map module's window fills the screen: with no feature drawing wired in yet,
  // the default style's land colour of the day palette.
  EXPECT_EQ(pixels[0], plat::rgb565(plat::RGB(0xF2, 0xEF, 0xE9)));
  // The last broadcast may still be on its way when the launcher has ended.
  for (int i = 0; i < 40 && Heard().size() < 3; ++i) {
    plat::MSG m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(Heard(), (std::vector<std::string>{"ZMT_NAVI_START", "ZMT_NAVI_INIT", "ZMT_NAVI_END"}));
  plat::DestroyWindow(listener);
}

TEST_F(Launcher, TheFirstFrameShowsTheTownsLabels) {
  // Road and POI names of the default town drawn with the unit's own bitmap text
  // font (the 16-pixel font the initial font mode loads): the default style's
  // label colour, which no other layer uses, appears in text-sized marks spread
  // over the map.
  Child c = Spawn(Args(dir_ + "/labels.png", 2), dir_ + "/run.log");
  ASSERT_EQ(WaitFor(c, 60), 0) << Slurp(c.log);
  int w = 0, h = 0;
  std::vector<uint16_t> pixels;
  ASSERT_TRUE(plat::load_png_rgb565((dir_ + "/labels.png").c_str(), &w, &h, &pixels)) << Slurp(c.log);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
  const uint16_t text = plat::rgb565(plat::RGB(0x33, 0x33, 0x33));
  constexpr int kTile = 40;
  const int columns = (w + kTile - 1) / kTile;
  std::vector<int> perTile(columns * ((h + kTile - 1) / kTile));
  int count = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[static_cast<size_t>(y) * w + x] == text) ++count, ++perTile[(y / kTile) * columns + x / kTile];
  int tiles = 0;
  for (int n : perTile) tiles += n >= 20 ? 1 : 0;
  EXPECT_GE(count, 2000) << "label text pixels in the first frame";
  EXPECT_GE(tiles, 20) << "40-pixel squares holding label text";
}

TEST_F(Launcher, TheFirstFrameShowsTheVehicleIcon) {
  // The HMI's overlays after the map frame: the day set's vehicle arrow (its
  // fill colour, which no map layer uses) drawn on the vehicle point, which the
  // view layout puts in the middle of the screen while following the vehicle.
  Child c = Spawn(Args(dir_ + "/vehicle.png", 2), dir_ + "/run.log");
  ASSERT_EQ(WaitFor(c, 60), 0) << Slurp(c.log);
  int w = 0, h = 0;
  std::vector<uint16_t> pixels;
  ASSERT_TRUE(plat::load_png_rgb565((dir_ + "/vehicle.png").c_str(), &w, &h, &pixels)) << Slurp(c.log);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
  const uint16_t arrow = plat::rgb565(plat::RGB(0x1E, 0x5A, 0xC8));
  int near = 0, far = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[static_cast<size_t>(y) * w + x] == arrow)
        ++(std::abs(x - w / 2) <= 20 && std::abs(y - h / 2) <= 20 ? near : far);
  EXPECT_GE(near, 80) << "arrow pixels around the middle";
  EXPECT_EQ(far, 0);
}

TEST_F(Launcher, TheFirstFrameShowsTheMapPageOverTheMap) {
  // A start after the driver ticked off the safety warning opens the map page:
  // its buttons are drawn over the map, which shows through everywhere else.
  // The earlier run kept the data versions with the settings, so no
  // data-update notice is raised again.
  Child c = Spawn(Args(dir_ + "/page.png", 2), dir_ + "/page.log");
  ASSERT_EQ(WaitFor(c, 60), 0) << Slurp(c.log);
  EXPECT_NE(Slurp(c.log).find("The map page A1 is open"), std::string::npos)
      << Slurp(c.log) << "\nthe run that ticked the warning off:\n" << tickLog_;
  int w = 0, h = 0;
  std::vector<uint16_t> pixels;
  ASSERT_TRUE(plat::load_png_rgb565((dir_ + "/page.png").c_str(), &w, &h, &pixels)) << Slurp(c.log);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; };
  const uint16_t button = plat::rgb565(plat::RGB(0x34, 0x49, 0x5E));  // the layout's button face
  EXPECT_EQ(at(160, 448), button) << "the menu button of the bottom toolbar";
  EXPECT_EQ(at(40, 144), button) << "the often-used button of the left toolbar";
  const uint16_t box = plat::rgb565(plat::RGB(0x2C, 0x3E, 0x50));  // the message box host's dialog
  EXPECT_NE(at(645, 100), box) << "no data-update notice at the second start";
  // The map shows through the page around its controls, the vehicle arrow in
  // the middle.
  const uint16_t arrow = plat::rgb565(plat::RGB(0x1E, 0x5A, 0xC8));
  int middle = 0;
  for (int y = h / 2 - 20; y <= h / 2 + 20; ++y)
    for (int x = w / 2 - 20; x <= w / 2 + 20; ++x) middle += at(x, y) == arrow ? 1 : 0;
  EXPECT_GE(middle, 80) << "the map with the vehicle arrow under the page";
}

TEST_F(Launcher, ANewUnitStartsWithTheSafetyWarning) {
  // No settings yet: the first page is the safety warning, its picture with
  // the words and the faces of its accept and exit buttons, and no map.
  const std::string device = PrivateDevice(dir_ + "/new");
  Child c = Spawn({launcher_, "--device", device, "--snapshot", dir_ + "/w.png", "--run-seconds", "2"},
                  dir_ + "/w.log");
  ASSERT_EQ(WaitFor(c, 60), 0) << Slurp(c.log);
  EXPECT_NE(Slurp(c.log).find("The start-up warning W is open"), std::string::npos) << Slurp(c.log);
  int w = 0, h = 0;
  std::vector<uint16_t> pixels;
  ASSERT_TRUE(plat::load_png_rgb565((dir_ + "/w.png").c_str(), &w, &h, &pixels)) << Slurp(c.log);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; };
  EXPECT_EQ(at(10, 10), plat::rgb565(plat::RGB(0x10, 0x28, 0x48))) << "the warning's background";
  EXPECT_EQ(at(204, 414), plat::rgb565(plat::RGB(0x2E, 0x7D, 0x32))) << "the accept button's face";
  EXPECT_EQ(at(464, 414), plat::rgb565(plat::RGB(0x8E, 0x2B, 0x2B))) << "the exit button's face";
  int words = 0;
  for (int y = 110; y < 260; ++y)
    for (int x = 80; x < 720; ++x) words += at(x, y) == plat::rgb565(plat::RGB(0xFF, 0xFF, 0xFF)) ? 1 : 0;
  EXPECT_GE(words, 500) << "the warning's words";
  const uint16_t arrow = plat::rgb565(plat::RGB(0x1E, 0x5A, 0xC8));
  EXPECT_NE(at(w / 2, h / 2), arrow) << "no map under the warning";
}

TEST_F(Launcher, ATimeLimitShorterThanStartUpStillWritesTheFirstFrame) {
  // The limit runs out long before the first frame is complete, as on a loaded
  // machine: the run waits for the frame, writes it and then closes.
  Child c = Spawn({launcher_, "--device", PrivateDevice(dir_ + "/device"), "--snapshot", dir_ + "/early.png",
                   "--run-seconds", "0.01"},
                  dir_ + "/early.log");
  EXPECT_EQ(WaitFor(c, 60), 0) << Slurp(c.log);
  int w = 0, h = 0;
  std::vector<uint16_t> pixels;
  ASSERT_TRUE(plat::load_png_rgb565((dir_ + "/early.png").c_str(), &w, &h, &pixels)) << Slurp(c.log);
  EXPECT_EQ(w, 800);
  EXPECT_NE(Slurp(c.log).find("time limit"), std::string::npos);
}

TEST_F(Launcher, EngineLibraryWithoutTheExportIsAClearFailure) {
  // A program folder whose engine library lacks TMQ_DLL_MAIN, then none at all.
  std::string program = dir_ + "/program";
  fs::create_directories(program);
  fs::copy_file(fs::path(STARTUP_PLUGIN_DIR) / "rec_scheme.so", fs::path(program) / "V5D003G004.so");
  setenv("NAVI_PROGRAM_DIR", program.c_str(), 1);
  Child c = Spawn({launcher_, "--device", dir_, "--display", "headless"}, dir_ + "/noexport.log");
  EXPECT_EQ(WaitFor(c, 30), 1);
  EXPECT_NE(Slurp(c.log).find("does not export TMQ_DLL_MAIN"), std::string::npos) << Slurp(c.log);
  fs::remove(fs::path(program) / "V5D003G004.so");
  Child d = Spawn({launcher_, "--device", dir_, "--display", "headless"}, dir_ + "/nolib.log");
  EXPECT_EQ(WaitFor(d, 30), 1);
  EXPECT_NE(Slurp(d.log).find("is missing"), std::string::npos) << Slurp(d.log);
  unsetenv("NAVI_PROGRAM_DIR");
}

// The default device tree starts through every stage on the files the data
// tool wrote: the engine answers each stage, and no failure box is shown.
TEST_F(Launcher, DefaultFilesStartThroughEveryStage) {
  Child c = Spawn({launcher_, "--device", PrivateDevice(dir_ + "/device"), "--display", "headless", "--run-seconds", "2"},
                  dir_ + "/stages.log");
  ASSERT_EQ(WaitFor(c, 60), 0) << Slurp(c.log);
  const std::string log = Slurp(c.log);
  EXPECT_NE(log.find("configuration: loaded; screen 800x480"), std::string::npos) << log;
  for (int stage : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
    EXPECT_NE(log.find("stage " + std::to_string(stage) + ": engine answers 1"), std::string::npos) << stage;
  for (const char* line : {"start-up resources: 0", "string resources: 0", "help layout: 0",
                           "Start-up complete: Varnoth", "shutdown: stage 22", "shutdown: done"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(log.find("message box"), std::string::npos) << log;
}

// A program folder whose configuration container is missing or damaged: the
// failure box, and the run ends at once with a clean shutdown.
TEST_F(Launcher, MissingOrDamagedConfigurationShowsTheFailureBoxAndEnds) {
  const std::string program = dir_ + "/program";
  fs::create_directories(program + "/NaviResFile");
  // The program and its libraries must lie in the program folder itself: hard
  // links, or copies where the folders are on different file systems.
  for (const char* f : {"Varnoth", "libplatform.so", "V5D003G004.so", "TMQFONT.BIN", "TMQFNSYM.BIN"}) {
    std::error_code ec;
    fs::create_hard_link(fs::path(NAVI_DEVICE_DIR) / f, fs::path(program) / f, ec);
    if (ec) fs::copy_file(fs::path(NAVI_DEVICE_DIR) / f, fs::path(program) / f);
  }
  for (const auto& entry : fs::directory_iterator(fs::path(NAVI_DEVICE_DIR) / "NaviResFile"))
    if (entry.path().filename() != "NaviConfig.dll")
      fs::copy_file(entry.path(), fs::path(program) / "NaviResFile" / entry.path().filename());
  PrivateDevice(dir_);
  std::vector<uint8_t> container;
  {
    std::ifstream in(std::string(NAVI_DEVICE_DIR) + "/NaviResFile/NaviConfig.dll", std::ios::binary);
    container.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(container.size(), 200u);
  container[container.size() / 2] ^= 0x5A;  // a payload byte: the digest no longer matches
  for (const bool damaged : {false, true}) {
    if (damaged)
      std::ofstream(program + "/NaviResFile/NaviConfig.dll", std::ios::binary)
          .write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
    Child c = Spawn({program + "/Varnoth", "--device", dir_, "--display", "headless", "--run-seconds", "2"},
                    dir_ + (damaged ? "/damaged.log" : "/missing.log"));
    EXPECT_EQ(WaitFor(c, 60), 5) << Slurp(c.log);  // the start-up was refused
    const std::string log = Slurp(c.log);
    EXPECT_NE(log.find("message box \"提示\": 配置文件不存在或被破坏！"), std::string::npos) << log;
    EXPECT_NE(log.find("stage 3: engine answers -1"), std::string::npos) << log;
    EXPECT_EQ(log.find("message loop runs"), std::string::npos) << log;
    EXPECT_EQ(log.find("stage 4:"), std::string::npos) << log;
  }
}

// A damaged map data set in the data folder: the start-up check shows the map
// file's failure box, logs the file and what is wrong with it, and the run ends
// refused; the intact set starts.
struct MapDataCase {
  const char* name;
  const char* file;                                  // the file of the data folder to damage
  std::function<bool(std::vector<uint8_t>*)> damage;  // false: remove the file
  const char* logged;                                // the check's log line; empty for the intact set
};

void PrintTo(const MapDataCase& c, std::ostream* os) { *os << c.name; }

class DamagedMapData : public Launcher, public ::testing::WithParamInterface<MapDataCase> {};

TEST_P(DamagedMapData, IsRefusedWithTheMapFileMessage) {
  const MapDataCase& c = GetParam();
  const std::string device = PrivateDevice(dir_ + "/device");
  const fs::path file = fs::path(device) / "NaviData" / c.file;
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(fs::path(NAVI_DEVICE_DATA_DIR) / c.file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 2048u) << c.file;
  // The linked file is replaced by a damaged copy, or removed.
  fs::remove(file);
  if (c.damage(&bytes))
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Child run = Spawn({launcher_, "--device", device, "--display", "headless", "--run-seconds", "2"},
                    dir_ + "/run.log");
  const int status = WaitFor(run, 60);
  const std::string log = Slurp(run.log);
  const std::string box = "message box \"提示\": 地图文件不匹配,系统不能正常运行！";
  if (c.logged[0] == 0) {
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("message loop runs"), std::string::npos) << log;
    EXPECT_EQ(log.find("map-file check: NAVIMAP.QVD"), std::string::npos) << log;
    EXPECT_EQ(log.find("message box"), std::string::npos) << log;
    return;
  }
  EXPECT_EQ(status, 5) << log;
  EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  EXPECT_NE(log.find(box), std::string::npos) << log;
  EXPECT_NE(log.find("stage 14: engine answers -1"), std::string::npos) << log;
  EXPECT_EQ(log.find("message loop runs"), std::string::npos) << log;
  EXPECT_NE(log.find("shutdown: done"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Sets, DamagedMapData,
    ::testing::Values(
        MapDataCase{"Intact", "NAVIMAP.QVD", [](std::vector<uint8_t>*) { return true; }, ""},
        MapDataCase{"EmptyMapFile", "NAVIMAP.QVD",
                    [](std::vector<uint8_t>* b) {
                      b->clear();
                      return true;
                    },
                    "map-file check: NAVIMAP.QVD: 0 bytes, shorter than its 2048-byte header"},
        MapDataCase{"MapFileOf100Bytes", "NAVIMAP.QVD",
                    [](std::vector<uint8_t>* b) {
                      b->resize(100);
                      return true;
                    },
                    "map-file check: NAVIMAP.QVD: 100 bytes, shorter than its 2048-byte header"},
        MapDataCase{"HalfAMapFile", "NAVIMAP.QVD",
                    [](std::vector<uint8_t>* b) {
                      b->resize(b->size() / 2);
                      return true;
                    },
                    "map-file check: NAVIMAP.QVD: cut short"},
        MapDataCase{"RandomMapFile", "NAVIMAP.QVD",
                    [](std::vector<uint8_t>* b) {
                      std::mt19937 random(20261227);
                      for (uint8_t& byte : *b) byte = static_cast<uint8_t>(random());
                      return true;
                    },
                    "map-file check: NAVIMAP.QVD: damaged: its header names no valid check block"},
        MapDataCase{"RoadFileMissing", "MAPROAD.QVD", [](std::vector<uint8_t>*) { return false; },
                    "map-file check: MAPROAD.QVD: missing (listed in NAVIMAP.QVD)"},
        MapDataCase{"RoadFileCut", "MAPROAD.QVD",
                    [](std::vector<uint8_t>* b) {
                      b->resize(b->size() * 2 / 3);
                      return true;
                    },
                    "map-file check: MAPROAD.QVD: cut short"}),
    [](const ::testing::TestParamInfo<MapDataCase>& info) { return std::string(info.param.name); });

TEST_F(Launcher, MachineSchemeChoosesTheEngineBuild) {
  const std::string device = dir_ + "/device";
  fs::create_directories(device + "/Windows");
  std::ofstream(device + "/Windows/SysInfo.txt") << "SID=D001G002\r\nother=1\r\n";
  // The start-up checks the data root for the map file: the default data set.
  PrivateDevice(device);
  plat::WNDCLASS wc;
  wc.lpfnWndProc = &plat::DefWindowProc;
  wc.lpszClassName = u"SchemeWatcher";
  ASSERT_NE(plat::RegisterClass(&wc), 0);
  plat::HWND peer =
      plat::CreateWindowEx(0, u"SchemeWatcher", u"Peer", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(peer, nullptr);
  Child c =
      Spawn({launcher_, "--device", device, "--snapshot", dir_ + "/s.png", "--run-seconds", "2"}, dir_ + "/scheme.log");
  EXPECT_EQ(WaitFor(c, 60), 0) << Slurp(c.log);
  EXPECT_NE(Slurp(c.log).find("[V5D001G002] start-up: complete"), std::string::npos) << Slurp(c.log);
  plat::DestroyWindow(peer);
}

TEST_F(Launcher, BadOptionsAreRefused) {
  Child c = Spawn({launcher_, "--display", "vga"}, dir_ + "/bad.log");
  EXPECT_EQ(WaitFor(c, 30), 2);
  EXPECT_NE(Slurp(c.log).find("usage: Varnoth"), std::string::npos);
}

TEST_F(Launcher, SecondInstanceBringsTheFirstForwardAndEnds) {
  Child first = Spawn(Args(dir_ + "/first.png", 60), dir_ + "/first.log");
  plat::HWND window = nullptr;
  for (int i = 0; i < 400 && !window; ++i) {
    window = plat::FindWindow(u"QUELVARD_NAVIGATION", u"Varnoth");
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(window, nullptr) << Slurp(first.log);

  // Something else is in front before the second start.
  plat::WNDCLASS wc;
  wc.lpfnWndProc = &plat::DefWindowProc;
  wc.lpszClassName = u"OtherProgram";
  ASSERT_NE(plat::RegisterClass(&wc), 0);
  plat::HWND other = plat::CreateWindowEx(0, u"OtherProgram", u"Other", plat::WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                          nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  plat::SetForegroundWindow(other);
  ASSERT_EQ(plat::GetForegroundWindow(), other);

  // The second run is headless and refused: a script tells by its exit status.
  Child second = Spawn(Args(dir_ + "/second.png", 60), dir_ + "/second.log");
  EXPECT_EQ(WaitFor(second, 30), 4) << Slurp(second.log);
  std::string log = Slurp(second.log);
  EXPECT_NE(log.find("no display available; running headless"), std::string::npos) << log;
  EXPECT_NE(log.find("another instance runs; brought its window to the front"), std::string::npos) << log;
  EXPECT_NE(log.find("start-up refused: another instance runs"), std::string::npos) << log;
  EXPECT_EQ(log.find("stage 3"), std::string::npos) << log;  // it created nothing
  EXPECT_FALSE(fs::exists(dir_ + "/second.png"));
  EXPECT_EQ(plat::GetForegroundWindow(), window);

  plat::DestroyWindow(other);
  plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitFor(first, 30), 0) << Slurp(first.log);
}

}  // namespace
