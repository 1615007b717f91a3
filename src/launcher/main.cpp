// Varnoth: the outside launcher. Loads the engine library of the unit's machine
// scheme from the program folder, builds the launch record and calls the
// engine's one export, which runs the whole application.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/census_run.h"
#include "launcher/options.h"
#include "launcher/script_run.h"
#include "launcher/watcher.h"
#include "platform/config.h"
#include "platform/display.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/module.h"
#include "platform/thread.h"
#include "platform/window.h"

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

}  // namespace

int main(int argc, char** argv) {
  launcher::Options opts;
  if (!launcher::Parse(argc, argv, &opts)) {
    launcher::Usage(stderr);
    return 2;
  }
  // A script that does not parse ends the run before the engine starts.
  std::unique_ptr<launcher::ScriptRun> run;
  if (!opts.script.empty()) {
    run = launcher::LoadScript(opts.script, opts.out);
    if (!run) return 2;
    // Scripts run headless unless a window is asked for.
    if (opts.display.empty()) opts.display = "headless";
    if (opts.timeoutSeconds <= 0) opts.timeoutSeconds = launcher::kScriptTimeoutSeconds;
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
  } else if (dc.backend == plat::DisplayBackend::headless && opts.snapshot.empty() && !run && !opts.census) {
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

  std::string error;
  if (run && !run->Prepare(&error)) {
    std::fprintf(stderr, "Varnoth: %s\n", error.c_str());
    plat::free_module(engine);
    return 2;
  }
  int result = 0;
  if (opts.census) {
    result = launcher::RunCensus([&] { return engineMain(&record); });
  } else {
    launcher::Watchdog watchdog(opts.timeoutSeconds, plat::message_thread_id());
    launcher::Watcher watcher(opts, plat::message_thread_id(), run ? "" : plat::device_root() + "/first-frame.png");
    if (run) run->Start(plat::message_thread_id());
    result = engineMain(&record);
    if (run && run->Finish() != 0) result = launcher::ScriptRun::kExitFailed;
    if (watchdog.fired()) result = launcher::Watchdog::kExitHung;
  }
  plat::display_reset();
  return result;
}
