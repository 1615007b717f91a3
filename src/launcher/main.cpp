// Varnoth: the outside launcher. Loads the engine library of the unit's machine
// scheme from the program folder, builds the launch record and calls the
// engine's one export, which runs the whole application.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/display.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/module.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "launcher/census_run.h"

namespace {

// The launch record as the engine reads it: sixteen words.
struct LaunchRecord {
  void* coordTransform;   // 0: the launcher's coordinate conversion (none)
  void* instance;         // 1
  uintptr_t value;        // 2
  const uint8_t* block;   // 3: 62-byte launcher block
  void* callback;         // 4
  uintptr_t unused[9];    // 5-13
  void* presetBuffer1;    // 14
  void* presetBuffer2;    // 15
};
static_assert(sizeof(LaunchRecord) == 16 * sizeof(void*), "sixteen words");

constexpr size_t kPresetHalf = 0x80000;  // the engine's preset buffer length
using EngineMain = int (*)(const LaunchRecord*);

struct Options {
  std::string device;
  std::string display;  // "", "sdl" or "headless"
  std::string snapshot;
  double runSeconds = 0;
  bool census = false;  // list the empty slots once the map page is up
};

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: Varnoth [--device DIR] [--display sdl|headless] [--snapshot FILE.png]\n"
               "               [--run-seconds N] [--census]\n"
               "  --device DIR        root of the unit's storage (default: the program folder)\n"
               "  --display KIND      sdl: a window; headless: memory only (default: sdl when a\n"
               "                      display is reachable, else headless)\n"
               "  --snapshot FILE     write the first frame as PNG (headless default:\n"
               "                      <device>/first-frame.png)\n"
               "  --run-seconds N     close the window after N seconds (unattended runs)\n"
               "  --census            headless: list the slots still empty once the map page is up\n"
               "exit status: 0 after a run, 1 engine library or its export missing, 2 bad\n"
               "  options, 3 start-up refused or aborted (its message box was shown, or only an\n"
               "  exit dialog ran), 4 another instance runs (its window was brought to the front)\n");
}

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--device") {
      if (!value(&o->device)) return false;
    } else if (a == "--display") {
      if (!value(&o->display) || (o->display != "sdl" && o->display != "headless")) return false;
    } else if (a == "--snapshot") {
      if (!value(&o->snapshot)) return false;
    } else if (a == "--run-seconds") {
      if (!value(&v)) return false;
      char* end = nullptr;
      o->runSeconds = std::strtod(v.c_str(), &end);
      if (!end || *end || o->runSeconds <= 0) return false;
    } else if (a == "--census") {
      o->census = true;
      o->display = "headless";
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      std::exit(0);
    } else {
      return false;
    }
  }
  return true;
}

// The machine scheme: the first line of "\WINDOWS\SYSINFO.TXT" ("SID=<scheme>")
// when present, else the default scheme.
std::string MachineScheme() {
  std::vector<uint8_t> text;
  if (plat::read_file("\\WINDOWS\\SYSINFO.TXT", &text) && !text.empty()) {
    std::string line(text.begin(), text.end());
    line = line.substr(0, line.find_first_of("\r\n"));
    size_t eq = line.find('=');
    if (eq != std::string::npos && line.substr(0, eq) == "SID") {
      std::string scheme = line.substr(eq + 1);
      bool ok = !scheme.empty() && scheme.size() <= 16;
      for (char c : scheme) ok = ok && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
      if (ok) return scheme;
    }
  }
  return "D003G004";
}

int LauncherCallback() { return 0; }

// The engine's main window: the top-level window of this process.
plat::HWND g_found = nullptr;
bool FindOwn(plat::HWND w, plat::LPARAM) {
  uint32_t pid = 0;
  plat::GetWindowThreadProcessId(w, &pid);
  if (pid == plat::current_process_id()) {
    g_found = w;
    return false;
  }
  return true;
}
plat::HWND OwnWindow() {
  g_found = nullptr;
  plat::EnumWindows(&FindOwn, 0);
  return g_found;
}

// Watches the run from a second thread: writes the first frame and ends the run
// at the time limit.
class Watcher {
 public:
  Watcher(const Options& o, uint32_t uiThread, std::string fallbackSnapshot)
      : opts_(o), uiThread_(uiThread), fallbackSnapshot_(std::move(fallbackSnapshot)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Watcher() {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  bool WaitFor(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, d, [this] { return stop_; });
  }

  void Run() {
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::duration<double>(opts_.runSeconds);
    bool shot = opts_.snapshot.empty();
    plat::HWND w = nullptr;
    int paintedFor = 0;
    int checkedBackend = 0;  // turns spent watching whether the window back-end opened
    for (;;) {
      if (WaitFor(std::chrono::milliseconds(50))) return;
      if (!w || !plat::IsWindow(w)) w = OwnWindow();
      if (w && checkedBackend < 40) {
        ++checkedBackend;
        // The window back-end could not open: say so and keep the first frame.
        if (shot && opts_.snapshot.empty() &&
            plat::display_backend() == plat::DisplayBackend::headless) {
          opts_.snapshot = fallbackSnapshot_;
          shot = false;
          std::fprintf(stderr, "Varnoth: no display could be opened; running headless (first frame: %s)\n",
                       opts_.snapshot.c_str());
        }
      }
      if (!shot && w) {
        plat::RECT r;
        // The frame is complete once the window has no pending paint for a while.
        paintedFor = plat::GetUpdateRect(w, &r, false) ? 0 : paintedFor + 1;
        if (paintedFor >= 6) {
          shot = true;
          if (plat::display_save_png(opts_.snapshot.c_str()))
            std::fprintf(stderr, "Varnoth: first frame written to %s\n", opts_.snapshot.c_str());
          else
            std::fprintf(stderr, "Varnoth: could not write %s\n", opts_.snapshot.c_str());
        }
      }
      const auto now = std::chrono::steady_clock::now();
      // A slow start-up must not cost the run its first frame: the time limit
      // waits for it, for at most kFrameGrace more.
      if (opts_.runSeconds > 0 && now >= deadline && !shot && now < deadline + kFrameGrace) continue;
      if (opts_.runSeconds > 0 && now >= deadline) {
        if (!shot) std::fprintf(stderr, "Varnoth: no complete frame to write to %s\n", opts_.snapshot.c_str());
        std::fprintf(stderr, "Varnoth: time limit of %g s reached; closing\n", opts_.runSeconds);
        if (w && plat::IsWindow(w))
          plat::PostMessage(w, plat::WM_CLOSE, 0, 0);
        else
          plat::PostThreadMessage(uiThread_, plat::WM_QUIT, 0, 0);
        return;
      }
      if (shot && checkedBackend >= 40 && opts_.runSeconds <= 0) return;
    }
  }

  static constexpr std::chrono::seconds kFrameGrace{30};
  Options opts_;
  uint32_t uiThread_;
  std::string fallbackSnapshot_;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options opts;
  if (!Parse(argc, argv, &opts)) {
    Usage(stderr);
    return 2;
  }
  plat::InitOptions init;
  if (!opts.device.empty()) init.device_root = opts.device.c_str();
  plat::init(&init);

  // The display: the option, else NAVI_DISPLAY, else a window when a display
  // server is reachable.
  plat::DisplayConfig dc = plat::display_config();
  dc.title = "Varnoth";
  if (opts.display == "headless") dc.backend = plat::DisplayBackend::headless;
  if (opts.display == "sdl") dc.backend = plat::DisplayBackend::sdl;
  const bool haveDisplay = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
                           (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
  if (dc.backend == plat::DisplayBackend::automatic && !haveDisplay) {
    dc.backend = plat::DisplayBackend::headless;
    if (opts.snapshot.empty()) opts.snapshot = plat::device_root() + "/first-frame.png";
    std::fprintf(stderr, "Varnoth: no display available; running headless (first frame: %s)\n",
                 opts.snapshot.c_str());
  } else if (dc.backend == plat::DisplayBackend::headless && opts.snapshot.empty() && !opts.census) {
    opts.snapshot = plat::device_root() + "/first-frame.png";
    std::fprintf(stderr, "Varnoth: running headless (first frame: %s)\n", opts.snapshot.c_str());
  }
  plat::display_configure(dc);

  const std::string library = "V5" + MachineScheme() + ".DLL";
  plat::Module engine = plat::load_module(library.c_str());
  if (!engine && library != "V5D003G004.DLL") {
    std::fprintf(stderr, "Varnoth: %s not found; using V5D003G004\n", library.c_str());
    engine = plat::load_module("V5D003G004.DLL");
  }
  if (!engine) {
    std::fprintf(stderr, "Varnoth: the engine library %s is missing from %s\n", library.c_str(),
                 plat::program_dir().c_str());
    return 1;
  }
  auto engineMain = reinterpret_cast<EngineMain>(plat::get_proc_address(engine, "TMQ_DLL_MAIN"));
  if (!engineMain) {
    std::fprintf(stderr, "Varnoth: %s does not export TMQ_DLL_MAIN\n", library.c_str());
    plat::free_module(engine);
    return 1;
  }

  // One launch block, handed over as two adjacent halves.
  std::vector<uint8_t> presetBlock(2 * kPresetHalf);
  static const uint8_t kLauncherBlock[62] = {};
  LaunchRecord record{};
  record.instance = plat::get_module(nullptr);
  record.block = kLauncherBlock;
  record.callback = reinterpret_cast<void*>(&LauncherCallback);
  record.presetBuffer1 = presetBlock.data();
  record.presetBuffer2 = presetBlock.data() + kPresetHalf;

  int result = 0;
  if (opts.census) {
    result = launcher::RunCensus([&] { return engineMain(&record); });
  } else {
    Watcher watcher(opts, plat::message_thread_id(), plat::device_root() + "/first-frame.png");
    result = engineMain(&record);
  }
  plat::display_reset();
  return result;
}
