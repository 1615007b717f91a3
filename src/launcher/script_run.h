// A scripted run: the runner feeds the script's input into the engine on a
// thread of its own and checks what the engine shows, while the engine runs on
// the launcher's main thread.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcher/frames.h"
#include "launcher/gps_player.h"
#include "launcher/script_parse.h"

namespace launcher {

inline constexpr double kScriptTimeoutSeconds = 600;

class ScriptRun;
// Reads and parses a script; null after printing "FILE:LINE: what is wrong".
std::unique_ptr<ScriptRun> LoadScript(const std::string& path, const std::string& out);

class ScriptRun {
 public:
  static constexpr int kExitFailed = 3;  // an expect failed (or a tap found no control)

  // path: the script file (names in it are relative to its folder); out: the
  // folder of the journal and the snaps.
  ScriptRun(script::Script s, std::string path, std::string out);
  ~ScriptRun();

  // Before the engine starts: the output folder, the journal, the GPS port, the
  // sensor file and the fixed clock. False with *error.
  bool Prepare(std::string* error);
  // Starts the runner; uiThread is the engine's UI thread.
  void Start(uint32_t uiThread);
  // After the engine has returned: stops the runner; 0 or kExitFailed.
  int Finish();

 private:
  void Run();
  // One command; false when it failed (the message is printed).
  bool Step(const script::Command& c);
  bool Fail(const script::Command& c, const std::string& what);
  // Writes a picture a probe handed back (RGB565, top row first) as the
  // command's snap DIR/NAME.png and keeps it for later checks.
  bool KeepSnap(const script::Command& c, int width, int height, std::vector<uint16_t> pixels);
  // Sleeps ms, or less when the run ends; false then.
  bool Sleep(int ms);
  // Runs fn(ctx) on the engine's UI thread while the engine runs.
  bool OnEngineThread(void (*fn)(void*), void* ctx);
  std::string Resolve(const std::string& name) const;
  // Closes the engine's window; the journal notes it (event close, once).
  void CloseWindow();

  script::Script script_;
  std::string path_, folder_, out_;
  GpsPlayer gps_;
  std::map<std::string, Frame> snaps_;
  size_t promptFrom_ = 0;   // journal index after the last prompt an expect took
  size_t journalFrom_ = 0;  // journal index after the last entry an expect journal took
  plat::HWND window_ = nullptr;
  uint32_t uiThread_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> engineEnded_{false};  // the engine returned: probes are not called any more
  std::atomic<bool> ran_{false};          // the runner's thread has finished
  std::atomic<bool> closed_{false};       // the runner closed the window
  bool shutdownNoted_ = false;
  std::thread thread_;
};

}  // namespace launcher
