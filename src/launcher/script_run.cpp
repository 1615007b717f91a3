// The script runner.
#include "launcher/script_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "launcher/journal_read.h"
#include "launcher/label_rules.h"
#include "launcher/watcher.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/script.h"
#include "platform/window.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using script::Command;
using script::Op;

// Also the longest slice Sleep takes at once, so a stop is noticed within about 50 ms even in the
// middle of a long wait.
constexpr int kPollMs = 50;
constexpr int kTapHoldMs = 100;   // a finger's tap
constexpr int kKeyHoldMs = 50;
constexpr int kPressTakenMs = 5000;  // how long a long press waits for the engine to take it
constexpr int kDragStepMs = 20;   // a touch screen reports movement about fifty times a second
// Running out of this time does not fail the snap: the frame is then taken as it is, with a line
// on stderr.
constexpr int kSnapSettleMs = 3000;
constexpr int kWindowWaitMs = 120000;

// The clock of a scripted run starts at one instant, so that a time shown on the
// screen is the same in every run of a script: 2024-06-03 12:00:00 local time
// at UTC+8, unless the environment fixes another zone.
constexpr plat::SystemTime kRunStart = {2024, 6, 1, 3, 4, 0, 0, 0};
// 8 * 60 minutes. kRunStart holds 04:00, and with this offset the local clock reads 12:00.
constexpr int32_t kRunZoneMinutes = 480;

// The haversine formula on a sphere, in degrees in and metres out. A step of 0.001 degrees of
// latitude alone gives about 111.2 m.
double DistanceMetres(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kEarth = 6371008.8, kRad = 3.14159265358979323846 / 180;
  const double dlat = (lat2 - lat1) * kRad, dlon = (lon2 - lon1) * kRad;
  const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                   std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dlon / 2) * std::sin(dlon / 2);
  // Rounding can lift the root a hair above 1 for points on opposite sides of the globe. asin
  // would then give NaN, and a NaN distance fails every comparison, hence the min.
  return 2 * kEarth * std::asin(std::min(1.0, std::sqrt(a)));
}

// A probe call on the engine's UI thread.
struct PageCall {
  // The functions handed to OnEngineThread are lambdas without captures, taking one void*. So this
  // struct and those below carry the probe, its arguments and its answer across the threads in one
  // object on the runner's stack.
  std::string (*probe)();
  std::string page;
};
// name points into the command's own string, which stays put while the call runs. found is the
// probe's answer, kept apart from whether the call reached the engine at all.
struct RectCall {
  bool (*probe)(const char*, plat::RECT*);
  const char* name;
  plat::RECT rect{};
  bool found = false;
};
struct VehicleCall {
  bool (*probe)(double*, double*);
  double lat = 0, lon = 0;
  bool known = false;
};
// Serves open_page and type_text, whose probes have the same shape; for type_text, name is the
// text to type.
struct OpenCall {
  bool (*probe)(const char*);
  const char* name;
  bool opened = false;
};
// A probe that switches something on (night colours, the traffic layer) or off.
struct SwitchCall {
  bool (*probe)(bool);
  bool on;
  bool done = false;
};
// answered tells a probe that gave no list from one that gave an empty list, which is a valid
// answer.
struct ControlsCall {
  bool (*probe)(std::vector<std::pair<std::string, plat::RECT>>*);
  std::vector<std::pair<std::string, plat::RECT>> controls{};
  bool answered = false;
};
struct TextsCall {
  bool (*probe)(std::vector<std::string>*);
  std::vector<std::string> texts;
  bool answered = false;
};
// Points at the command instead of copying its four coordinates; they are read on the UI thread
// while the runner waits.
struct PlanCall {
  bool (*probe)(double, double, double, double);
  const script::Command* command;
  bool planned = false;
};

struct RouteCall {
  bool (*probe)(double*);
  double length = 0;
  bool planned = false;
};

struct LabelsCall {
  bool (*probe)(std::vector<plat::ScriptMapLabel>*, int32_t*);
  std::vector<plat::ScriptMapLabel> labels;
  int32_t scale = 0;
  bool answered = false;
};
// frames and degrees go in, result comes out. played false means that no animation could be
// played, while a played one can still carry an error in result.result.
struct AnimationCall {
  bool (*probe)(int, int, plat::ScriptGlAnimation*);
  int frames = 0, degrees = 0;
  plat::ScriptGlAnimation result{};
  bool played = false;
};
struct GlHostCall {
  bool (*probe)(const plat::ScriptGlHostCall&, plat::ScriptGlHost*);
  plat::ScriptGlHostCall call;
  plat::ScriptGlHost result;
  bool called = false;
};
struct RouteWindowCall {
  bool (*probe)(bool, bool, int, plat::ScriptRouteWindow*);
  bool map = false, perspective = false;
  int scale = 0;
  plat::ScriptRouteWindow result{};
  bool drawn = false;
};
struct RenderModeCall {
  bool (*probe)(int, int*, int*);
  int mode = 0, before = -1, result = 0;
  bool written = false;
};
// Both start at -1, which ViewName turns into "unknown". known is cleared before each poll, so it
// speaks for the last answer.
struct MapViewCall {
  bool (*probe)(int*, int*);
  int scale = -1, view = -1;
  bool known = false;
};

// Takes the first journal entry of the kind from *from on that match
// accepts: *from then points after it, so that the next check waits for a
// later one. False when none matched yet.
template <typename Match>
bool TakeEntry(size_t* from, const char* kind, Match match) {
  // The indexes of events count from *from, not from the start of the journal: with *from at 4 and
  // a match at i = 2, *from becomes 7. Entries passed over on the way to a match are used up with
  // it, so checks must stand in the order of their entries. Without a match *from stays, and the
  // next poll looks at the same entries again.
  const auto events = plat::journal_events(*from);
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind != kind || !match(events[i])) continue;
    *from += i + 1;
    return true;
  }
  return false;
}

// The journal's fields of a route window picture: what was asked, the
// answer, the route ahead on the screen and the labels drawn.
std::string RouteWindowFields(bool map, bool perspective, int scale, const plat::ScriptRouteWindow& a) {
  // Gives the members without the braces around them, as the other callers of journal_event do.
  // Route points (1,2) and (3,4) become "route":[[1,2],[3,4]].
  std::string route, labels;
  for (const plat::POINT& p : a.route)
    route += std::string(route.empty() ? "[" : ",[") + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
  for (const plat::ScriptWindowLabel& l : a.labels) {
    // The separator goes in front of each element but the first, so an empty list comes out as []
    // and no comma is left at the end.
    labels += std::string(labels.empty() ? "{" : ",{");
    labels += "\"text\":" + plat::json_quote(l.text) + ",\"kinds\":" + std::to_string(l.kinds) + ",\"box\":[" +
              std::to_string(l.box.left) + "," + std::to_string(l.box.top) + "," + std::to_string(l.box.right) + "," +
              std::to_string(l.box.bottom) + "],\"colour\":" + std::to_string(l.colour) + "}";
  }
  return std::string("\"mode\":") + (map ? "\"map\"" : "\"ahead\"") + ",\"view\":" +
         (perspective ? "\"3d\"" : "\"flat\"") + ",\"scale\":" + std::to_string(scale) +
         ",\"result\":" + std::to_string(a.result) + ",\"width\":" + std::to_string(a.width) +
         ",\"height\":" + std::to_string(a.height) + ",\"listed\":" + std::to_string(a.listed) +
         ",\"route\":[" + route + "],\"labels\":[" + labels + "]";
}

const char* ViewName(int kind) {
  static const char* const kNames[] = {"north", "heading", "3d"};
  // The test covers negative kinds too, such as the -1 that MapViewCall starts with.
  return kind >= 0 && kind < 3 ? kNames[kind] : "unknown";
}

std::string RectText(const script::Rect& r) {
  return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " + std::to_string(r.h);
}

}  // namespace

// Null means that the script could not be used, and the reason is already on stderr. Nothing has
// been started or written to the output folder by then.
std::unique_ptr<ScriptRun> LoadScript(const std::string& path, const std::string& out) {
  std::vector<uint8_t> bytes;
  {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "Varnoth: the script %s cannot be read\n", path.c_str());
      return nullptr;
    }
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  script::Script s;
  std::string error;
  if (!script::parse(ByteSpan(bytes.data(), bytes.size()), &s, &error)) {
    // No blank after the colon: the parser's message begins with the line number, which gives
    // "file:12: what is wrong".
    std::fprintf(stderr, "%s:%s\n", path.c_str(), error.c_str());
    return nullptr;
  }
  return std::make_unique<ScriptRun>(std::move(s), path, out);
}

ScriptRun::ScriptRun(script::Script s, std::string path, std::string out)
    : script_(std::move(s)), path_(std::move(path)), out_(std::move(out)) {
  // The folder is made absolute here, once, so a later change of the working directory does not
  // move the files a script names. The error code keeps a failure of fs::absolute from throwing.
  std::error_code ec;
  folder_ = fs::absolute(fs::path(path_), ec).parent_path().string();
}

// Destroying a std::thread that is still joinable ends the process, so the runner has to be joined
// even when the owner never called Finish. A second Finish finds nothing to join and notes no
// second shutdown.
ScriptRun::~ScriptRun() { Finish(); }

// Relative names count from the script's folder, not from the working directory: in /runs/day,
// "../a.txt" becomes /runs/a.txt. The dots are resolved on the text alone, so links on the disk
// are not followed.
std::string ScriptRun::Resolve(const std::string& name) const {
  const fs::path p(name);
  return p.is_absolute() ? name : (fs::path(folder_) / p).lexically_normal().string();
}

// Does what must be in place before the engine runs: the output folder, the configuration, the
// replay files, the clock and the journal. On false, *error holds the whole message and the
// settings made so far stay.
bool ScriptRun::Prepare(std::string* error) {
  std::error_code ec;
  fs::create_directories(out_, ec);
  // The folder's existence decides, not the result of create_directories, which is also false when
  // the folder was there before.
  if (!fs::is_directory(out_)) {
    *error = "the output folder " + out_ + " cannot be made";
    return false;
  }
  // config and sensors lines take effect here, wherever they stand in the script. Step passes over
  // them later.
  for (const Command& c : script_.commands) {
    if (c.op == Op::config) {
      // A value given as text is in args, a number in notches.
      const std::string value = c.args.empty() ? std::to_string(c.notches) : c.args[0];
      plat::set_config_value(("config." + c.name).c_str(), value.c_str());
      continue;
    }
    if (c.op != Op::gps && c.op != Op::sensors) continue;
    const std::string file = Resolve(c.name);
    // A missing file is found before the engine starts, not minutes into the run. The message has
    // the same "file:line: command" form as a failed check.
    if (!fs::is_regular_file(file)) {
      *error = path_ + ":" + std::to_string(c.line) + ": " + c.text + ": no file " + file;
      return false;
    }
    if (c.op == Op::gps && !gps_.Open(error)) return false;
    if (c.op == Op::sensors) {
      plat::set_config_value("sensor.replay", file.c_str());
      plat::set_config_value("sensor.speed", "1");
    }
  }
  // The variable's presence is enough to leave the zone alone; its value is not looked at here.
  if (!std::getenv("NAVI_TZ_BIAS_MIN")) plat::set_time_zone_bias_minutes(kRunZoneMinutes);
  plat::SystemTime start = kRunStart;
  // The call takes a pointer to a value it may write, so it gets a copy of the constant.
  plat::set_system_time(&start);
  if (!plat::journal_start((fs::path(out_) / "journal.jsonl").string().c_str())) {
    *error = "the journal cannot be written in " + out_;
    return false;
  }
  return true;
}

// uiThread_ is stored before the thread is made, so the runner sees it without a lock. CloseWindow
// needs it.
void ScriptRun::Start(uint32_t uiThread) {
  uiThread_ = uiThread;
  thread_ = std::thread([this] { Run(); });
}

// Called on the engine's UI thread once its loop is over. Stops the runner, waits for it, and
// gives the exit code of the run: 0, or kExitFailed when a command failed.
int ScriptRun::Finish() {
  // The engine has returned: from the close to here is its shutdown.
  if (closed_.load() && !shutdownNoted_) {
    // Noted once, and only when the script closed the window; an engine that ended by itself gets
    // no shutdown entry.
    shutdownNoted_ = true;
    plat::journal_event("shutdown", "");
  }
  // Set before stop_: a check woken by stop_ then finds engineEnded_ set, and Fail can say that
  // the engine ended.
  engineEnded_ = true;
  stop_ = true;
  // The runner may be waiting for a call on this thread, the engine's UI
  // thread, whose loop has ended: calls sent meanwhile are taken (and refused).
  while (thread_.joinable() && !ran_) {
    // A bare join could hang for good: the runner may sit in call_on_window_thread waiting for
    // this thread, while this thread waits for the runner. PM_NOREMOVE leaves posted messages in
    // the queue.
    plat::MSG m;
    plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // ran_ is set as Run returns, so this join is short. failed_ is read after it and is final.
  if (thread_.joinable()) thread_.join();
  return failed_ ? kExitFailed : 0;
}

// The exchange lets one "close" entry into the journal however often this is called. closed_ also
// tells Finish that the engine's end was asked for.
void ScriptRun::CloseWindow() {
  if (!closed_.exchange(true)) plat::journal_event("close", "");
  CloseEngine(uiThread_);
}

// Runs fn(ctx) on the thread of the engine's window and waits for it, so ctx may live on the
// caller's stack. False means that fn did not run, because the window could not be reached or the
// engine had ended; the answer fields in ctx are then as they were.
bool ScriptRun::OnEngineThread(void (*fn)(void*), void* ctx) {
  struct Call {
    ScriptRun* run;
    void (*fn)(void*);
    void* ctx;
    bool ran;
  } call{this, fn, ctx, false};
  const bool sent = plat::call_on_window_thread(window_, [](void* p) {
    auto* c = static_cast<Call*>(p);
    // This test runs on the same thread that sets engineEnded_ in Finish, so the two cannot
    // overlap: no probe is called into an engine that has returned.
    if (c->run->engineEnded_) return;
    c->fn(c->ctx);
    c->ran = true;
  }, &call);
  return sent && call.ran;
}

// True after the full time, false as soon as the run is stopped. Callers pass the false on, which
// ends the script.
bool ScriptRun::Sleep(int ms) {
  const uint32_t start = plat::tick_count();
  for (;;) {
    if (stop_) return false;
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const uint32_t gone = plat::tick_count() - start;
    if (gone >= static_cast<uint32_t>(ms)) return true;
    // The last slice is cut to what is left: 120 ms are slept as about 50, 50 and 20.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(kPollMs, ms - gone)));
  }
}

// The body of the runner thread: waits for the engine's window, runs the commands in order until
// one fails, quit is reached or the engine ends, then closes the window if quit has not.
void ScriptRun::Run() {
  // Sets ran_ on every way out of this function, the early returns included. Finish loops until it
  // sees the flag.
  struct Ran {
    std::atomic<bool>& flag;
    ~Ran() { flag = true; }
  } ran{ran_};
  // Time is counted in polls, not read from a clock: 120000 / 50 is 2400 sleeps before the wait is
  // given up.
  for (int waited = 0; !window_; waited += kPollMs) {
    if (stop_) return;
    window_ = EngineWindow();
    if (!window_ && waited >= kWindowWaitMs) {
      std::fprintf(stderr, "%s: the engine showed no window within %d s\n", path_.c_str(), kWindowWaitMs / 1000);
      failed_ = true;
      return;
    }
    if (!window_) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  bool quit = false;
  // Declared outside the loop, because after a stop the search below goes on from the command that
  // was being run.
  size_t i = 0;
  for (; i < script_.commands.size() && !stop_; ++i) {
    const Command& c = script_.commands[i];
    // False means a failed command or a stopped run; failed_ and stop_ tell which below.
    if (!Step(c)) break;
    if (c.op == Op::quit) {
      quit = true;
      break;
    }
  }
  if (stop_) {
    // The engine ended by itself: a check it did not wait for has not held.
    if (failed_) return;
    for (; i < script_.commands.size(); ++i) {
      const Command& c = script_.commands[i];
      // Relies on the order of Op: a new check belongs between expect_page and expect_view, or an
      // engine that ends early would pass over it without a word. With only taps and waits left
      // the run still passes; with an expect_page left it fails.
      if (c.op >= Op::expect_page && c.op <= Op::expect_view) {
        std::fprintf(stderr, "%s:%d: %s\n  failed: the engine ended before this check\n", path_.c_str(), c.line,
                     c.text.c_str());
        failed_ = true;
        return;
      }
    }
    return;
  }
  // A script without quit, or one stopped by a failure, still has to close the window, since
  // Finish is reached only after the engine's loop returns.
  if (!quit || failed_) CloseWindow();
}

// Keeps a picture that a probe drew, as snap does with the screen: as NAME.png in the output
// folder and under its name in snaps_, where expect_changed finds it.
bool ScriptRun::KeepSnap(const Command& c, int width, int height, std::vector<uint16_t> pixels) {
  Frame f;
  f.width = width;
  f.height = height;
  f.pixels = std::move(pixels);
  if (!SaveFrame(f, (fs::path(out_) / (c.name + ".png")).string())) return Fail(c, "the snap cannot be written");
  // Stored only after the file is written, so a failed write leaves an earlier snap of that name
  // in place. A second snap of the same name replaces the first.
  snaps_[c.name] = std::move(f);
  return true;
}

// Returns false in every case, so that callers can write "return ok || Fail(...)". It reports the
// line, keeps a picture of the screen and marks the run as failed.
bool ScriptRun::Fail(const Command& c, const std::string& what) {
  const std::string seen = engineEnded_ ? "the engine ended before this check held (" + what + ")" : what;
  const std::string snap = "fail-" + std::to_string(c.line);
  Frame f;
  // The picture is a help, not a condition: without a frame, or when it cannot be saved, the
  // report says "none" and the failure stands.
  const bool shot = ReadFrame(&f) && SaveFrame(f, (fs::path(out_) / (snap + ".png")).string());
  std::fprintf(stderr, "%s:%d: %s\n  failed: %s\n  snap: %s\n", path_.c_str(), c.line, c.text.c_str(), seen.c_str(),
               shot ? (snap + ".png").c_str() : "(none: no frame)");
  std::fflush(stderr);
  failed_ = true;
  return false;
}

// Runs one command on the runner thread. True lets the script go on; false ends it, either through
// Fail or because the run was stopped.
bool ScriptRun::Step(const Command& c) {
  // The engine installs its probes while it starts: a check waits for them
  // within its time (a tap on a control within the default time of a check).
  const uint32_t begun = plat::tick_count();
  plat::ScriptProbes probes = plat::script_probes();
  // Takes a pointer to a member, so one loop serves each kind of probe. It refreshes the local
  // copy of the table, so a command must read probes.X after this call, not before; earlier the
  // pointer may still be null.
  auto wait_probe = [&](int ms, auto member) {
    while (!(probes.*member) && !stop_ && plat::tick_count() - begun < static_cast<uint32_t>(ms)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      probes = plat::script_probes();
    }
    return probes.*member != nullptr;
  };
  auto on_ui = [this](void (*fn)(void*), void* ctx) { return OnEngineThread(fn, ctx); };
  // Polls check() until it holds or ms pass; false at the time-out or when the run ends.
  // (The time counts from the start of the command, a wait for a probe included.)
  auto within = [this, begun](int ms, auto check) {
    for (;;) {
      // The check comes before the look at the clock, so a limit of 0 ms still gets one try. Of a
      // 2000 ms limit, 500 ms spent on the probe leave 1500 here.
      if (check()) return true;
      if (stop_ || plat::tick_count() - begun >= static_cast<uint32_t>(ms)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
  };
  auto missing = [&](const char* probe) {
    return Fail(c, std::string("the engine installs no ") + probe + " probe");
  };
  switch (c.op) {
    case Op::wait: return Sleep(c.ms);
    case Op::tap:
      plat::inject_touch(plat::TouchKind::press, c.x, c.y);
      if (!Sleep(kTapHoldMs)) return false;
      plat::inject_touch(plat::TouchKind::release, c.x, c.y);
      return true;
    // Asks the engine where the control is and taps the middle of it, so a script need not know
    // the layout. The place is looked up once, with no wait for a control that appears later.
    case Op::tap_control: {
      if (!wait_probe(script::kDefaultExpectMs, &plat::ScriptProbes::control_rect)) return missing("control_rect");
      RectCall call{probes.control_rect, c.name.c_str()};
      if (!on_ui([](void* p) {
            auto* k = static_cast<RectCall*>(p);
            k->found = k->probe(k->name, &k->rect);
          }, &call))
        return Fail(c, "the engine's window is gone");
      // The call went through, but the page has no such visible control. The page's name is
      // fetched just for the message, and its absence is no further error.
      if (!call.found) {
        std::string page = "(unknown)";
        if (probes.top_page) {
          PageCall pc{probes.top_page, {}};
          on_ui([](void* p) { static_cast<PageCall*>(p)->page = static_cast<PageCall*>(p)->probe(); }, &pc);
          page = pc.page.empty() ? "(none)" : pc.page;
        }
        return Fail(c, "the page on top, " + page + ", shows no control " + c.name + " (none by that name, or hidden)");
      }
      // The middle of the rectangle: edges 100 and 180 give 140.
      const int x = (call.rect.left + call.rect.right) / 2, y = (call.rect.top + call.rect.bottom) / 2;
      plat::inject_touch(plat::TouchKind::press, x, y);
      if (!Sleep(kTapHoldMs)) return false;
      plat::inject_touch(plat::TouchKind::release, x, y);
      return true;
    }
    case Op::press: plat::inject_touch(plat::TouchKind::press, c.x, c.y); return true;
    case Op::move: plat::inject_touch(plat::TouchKind::move, c.x, c.y); return true;
    case Op::release: plat::inject_touch(plat::TouchKind::release, c.x, c.y); return true;
    case Op::drag: {
      plat::inject_touch(plat::TouchKind::press, c.x, c.y);
      // One step for each 20 ms: the default 300 ms make 15. The max keeps a drag shorter than 20
      // ms at one step and the divisions below away from zero.
      const int steps = std::max(1, c.ms / kDragStepMs);
      for (int i = 1; i <= steps; ++i) {
        // Whole milliseconds: a drag of 310 ms has 15 steps of 20 ms, 300 in all.
        if (!Sleep(c.ms / steps)) return false;
        // Multiplying before dividing keeps the rounding error from adding up, and the last step
        // lands exactly on the target. From 100 to 200 in 15 steps, the first move goes to 106 and
        // the last to 200.
        plat::inject_touch(plat::TouchKind::move, c.x + (c.x2 - c.x) * i / steps, c.y + (c.y2 - c.y) * i / steps);
      }
      plat::inject_touch(plat::TouchKind::release, c.x2, c.y2);
      return true;
    }
    case Op::longpress:
      plat::inject_touch(plat::TouchKind::press, c.x, c.y);
      // The finger is held for the given time from when the engine takes the
      // press: an engine that reaches it late (a loaded machine) would see a
      // shorter hold, and take a long press for a tap.
      within(kPressTakenMs, [] { return !plat::message_posted(plat::WM_LBUTTONDOWN); });
      // The result of the wait above is not used: when the press is not taken within its time, the
      // hold starts all the same.
      if (!Sleep(c.ms)) return false;
      plat::inject_touch(plat::TouchKind::release, c.x, c.y);
      return true;
    case Op::wheel: plat::inject_wheel(c.x, c.y, c.notches); return true;
    case Op::key:
      plat::inject_key(c.vk, true);
      if (!Sleep(kKeyHoldMs)) return false;
      plat::inject_key(c.vk, false);
      return true;
    case Op::gps: {
      std::string error;
      if (!gps_.Play(Resolve(c.name), c.speed, &error)) return Fail(c, error);
      return true;
    }
    case Op::sensors: return true;  // named to the engine before it started
    case Op::config: return true;   // given to the engine before it started
    // Runs the program to its end while the engine goes on; its exit status decides the command.
    case Op::tool: {
      plat::Handle tool = plat::process_start(c.name.c_str(), c.args);
      if (!tool) return Fail(c, "there is no program " + c.name + " beside the launcher");
      // Waits in short slices, so that a stopped run can end the program instead of waiting for
      // it.
      while (plat::wait(tool, kPollMs) == plat::kWaitTimeout) {
        if (stop_) {
          plat::process_terminate(tool, 1);
          plat::close_handle(tool);
          return false;
        }
      }
      // Starts at 1, so a status that is not filled in counts as a failure.
      uint32_t code = 1;
      plat::process_exit_code(tool, &code);
      plat::close_handle(tool);
      return code == 0 || Fail(c, c.name + " ended with status " + std::to_string(code));
    }
    case Op::open_page: {
      if (!wait_probe(script::kDefaultExpectMs, &plat::ScriptProbes::open_page)) return missing("open_page");
      OpenCall call{probes.open_page, c.name.c_str()};
      if (!on_ui([](void* p) {
            auto* k = static_cast<OpenCall*>(p);
            k->opened = k->probe(k->name);
          }, &call))
        return Fail(c, "the engine's window is gone");
      return call.opened || Fail(c, "the page table has no page " + c.name);
    }
    case Op::clock: {
      // Taken apart by division: x = 20240603 gives year 2024, month 202406 % 100 = 6 and day 3,
      // and y = 750 gives 12:30. The third field, the day of the week, is left 0.
      plat::SystemTime t{static_cast<uint16_t>(c.x / 10000), static_cast<uint16_t>(c.x / 100 % 100), 0,
                         static_cast<uint16_t>(c.x % 100), static_cast<uint16_t>(c.y / 60),
                         static_cast<uint16_t>(c.y % 60), 0, 0};
      // The date is not checked before; a refusal by the platform is reported as a day that does
      // not exist.
      return plat::set_local_time(&t) || Fail(c, "there is no such day");
    }
    case Op::type_text: {
      if (!wait_probe(script::kDefaultExpectMs, &plat::ScriptProbes::type_text)) return missing("type_text");
      OpenCall call{probes.type_text, c.name.c_str()};
      if (!on_ui([](void* p) {
            auto* k = static_cast<OpenCall*>(p);
            k->opened = k->probe(k->name);
          }, &call))
        return Fail(c, "the engine's window is gone");
      return call.opened || Fail(c, "the page on top has no input box to type into");
    }
    case Op::night:
    case Op::traffic:
    case Op::road_numbers:
    case Op::road_names:
    case Op::poi_names:
    case Op::gl_stand_in: {
      // The switches a host makes, each through its probe.
      struct Switch {
        // op is the key of the row, member the probe to wait for and call, probe its name for the
        // message when it is not installed. refused is null for night, whose message is worded
        // differently.
        Op op;
        bool (*plat::ScriptProbes::*member)(bool);
        const char* probe;
        const char* refused;  // followed by "on" or "off"
      };
      // Each case label above needs a row here, because the result of the search below is used
      // without a test for "not found".
      static const Switch kSwitches[] = {
          {Op::night, &plat::ScriptProbes::set_night, "set_night", nullptr},
          {Op::traffic, &plat::ScriptProbes::set_traffic_layer, "set_traffic_layer",
           "the engine did not switch its traffic layer "},
          {Op::road_numbers, &plat::ScriptProbes::set_road_numbers, "set_road_numbers",
           "the map module did not switch its road numbers "},
          {Op::road_names, &plat::ScriptProbes::set_road_names, "set_road_names",
           "the map module did not switch its road names "},
          {Op::poi_names, &plat::ScriptProbes::set_poi_names, "set_poi_names",
           "the map module did not switch its POI names "},
          {Op::gl_stand_in, &plat::ScriptProbes::set_gl_stand_in, "set_gl_stand_in",
           "GL is off: no GL frame to hold back for gl_stand_in "},
      };
      const Switch& s = *std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                      [&](const Switch& k) { return k.op == c.op; });
      // Made up before the call but shown only on refusal: "night 0" gives "the engine did not
      // change to day colours".
      const std::string refused =
          s.refused != nullptr ? s.refused + std::string(c.x ? "on" : "off")
                               : "the engine did not change to " + std::string(c.x ? "night" : "day") + " colours";
      if (!wait_probe(script::kDefaultExpectMs, s.member)) return missing(s.probe);
      SwitchCall call{probes.*s.member, c.x != 0};
      if (!on_ui([](void* p) {
            auto* k = static_cast<SwitchCall*>(p);
            k->done = k->probe(k->on);
          }, &call))
        return Fail(c, "the engine's window is gone");
      return call.done || Fail(c, refused);
    }
    case Op::plan: {
      // Both probes have the same signature, so choosing the member is all that separates a walk
      // from a drive.
      const auto probe = c.x == 1 ? &plat::ScriptProbes::plan_walk : &plat::ScriptProbes::plan_route;
      if (!wait_probe(script::kDefaultExpectMs, probe)) return missing("route-planning");
      PlanCall call{probes.*probe, &c};
      if (!on_ui([](void* p) {
            auto* k = static_cast<PlanCall*>(p);
            k->planned = k->probe(k->command->lat, k->command->lon, k->command->lat2, k->command->lon2);
          }, &call))
        return Fail(c, "the main window went away");
      return call.planned || Fail(c, "no route between the two points");
    }
    case Op::snap: {
      // A frame still being painted would differ from run to run.
      if (!WaitSettled(window_, kSnapSettleMs))
        std::fprintf(stderr, "%s:%d: %s: the frame did not settle within %d ms; taken as it is\n", path_.c_str(),
                     c.line, c.text.c_str(), kSnapSettleMs);
      Frame f;
      if (!ReadFrame(&f)) return Fail(c, "no frame to read");
      if (!SaveFrame(f, (fs::path(out_) / (c.name + ".png")).string())) return Fail(c, "the snap cannot be written");
      // From here on expect_changed can compare with this frame. The file was written first, so
      // the two hold the same picture.
      snaps_[c.name] = std::move(f);
      return true;
    }
    case Op::gl_animation: {
      if (!wait_probe(script::kDefaultExpectMs, &plat::ScriptProbes::gl_animation)) return missing("gl_animation");
      AnimationCall call{probes.gl_animation, c.x, c.y};
      if (!on_ui([](void* p) {
            auto* k = static_cast<AnimationCall*>(p);
            k->played = k->probe(k->frames, k->degrees, &k->result);
          }, &call))
        return Fail(c, "the engine's window is gone");
      if (!call.played) return Fail(c, "GL is off: no 3-D UI animation can be played");
      const plat::ScriptGlAnimation& a = call.result;
      // The entry and the picture of the last frame are kept before the result is judged, so a
      // failed animation can still be looked at.
      plat::journal_event("ui_animation", "\"result\":" + std::to_string(a.result) + ",\"frames\":" +
                                              std::to_string(c.x) + ",\"shown\":" + std::to_string(a.frames_shown) +
                                              ",\"ms\":" + std::to_string(a.elapsed_ms));
      if (!KeepSnap(c, a.width, a.height, a.last)) return false;
      if (a.result != 0) return Fail(c, "the GL facade answered " + std::to_string(a.result));
      // An answer of 0 is not enough: each frame asked for must have been shown.
      return a.frames_shown == c.x ||
             Fail(c, std::to_string(a.frames_shown) + " of " + std::to_string(c.x) + " frames were shown");
    }
    case Op::gl_host: {
      if (!wait_probe(script::kDefaultExpectMs, &plat::ScriptProbes::gl_host)) return missing("gl_host");
      GlHostCall call{probes.gl_host, {}, {}, false};
      call.call.op = c.pattern;
      // The arguments must be whole numbers that fit an int; std::stoi throws on others.
      for (const std::string& a : c.args) call.call.values.push_back(std::stoi(a));
      // From position and size to edges: x 10 with w 20 becomes left 10, right 30.
      call.call.rect = plat::RECT{c.rect.x, c.rect.y, c.rect.x + c.rect.w, c.rect.y + c.rect.h};
      call.call.rgb = c.rgb;
      if (!on_ui([](void* p) {
            auto* k = static_cast<GlHostCall*>(p);
            k->called = k->probe(k->call, &k->result);
          }, &call))
        return Fail(c, "the engine's window is gone");
      if (!call.called) return Fail(c, "GL is off, or the GL facade has no operation \"" + c.pattern + "\"");
      const plat::ScriptGlHost& a = call.result;
      // a.fields is added without a separator, so it has to bring its own leading comma when it is
      // not empty. The result is only written down here and does not fail the command; a script
      // judges it with expect_journal.
      plat::journal_event("gl_host", "\"op\":\"" + c.pattern + "\",\"result\":" + std::to_string(a.result) + a.fields);
      // Without a snap name the script wants no picture.
      if (c.name.empty()) return true;
      if (!KeepSnap(c, a.width, a.height, a.pixels)) return false;
      return true;
    }
    case Op::route_window: {
      if (!wait_probe(script::kDefaultExpectMs, &plat::ScriptProbes::route_window)) return missing("route_window");
      RouteWindowCall call{probes.route_window, c.x != 0, c.y != 0, c.notches};
      if (!on_ui([](void* p) {
            auto* k = static_cast<RouteWindowCall*>(p);
            k->drawn = k->probe(k->map, k->perspective, k->scale, &k->result);
          }, &call))
        return Fail(c, "the engine's window is gone");
      if (!call.drawn) return Fail(c, "no route window: no map module or no screen");
      const plat::ScriptRouteWindow& a = call.result;
      // As with gl_animation, the journal and the picture come before the verdict on the result.
      plat::journal_event("route_window", RouteWindowFields(call.map, call.perspective, call.scale, a));
      if (!KeepSnap(c, a.width, a.height, a.pixels)) return false;
      return a.result == 0 || Fail(c, "the map module answered " + std::to_string(a.result));
    }
    case Op::map_state: {
      if (!wait_probe(script::kDefaultExpectMs, &plat::ScriptProbes::map_render_mode))
        return missing("map_render_mode");
      RenderModeCall call{probes.map_render_mode, c.x};
      if (!on_ui([](void* p) {
            auto* k = static_cast<RenderModeCall*>(p);
            k->written = k->probe(k->mode, &k->before, &k->result);
          }, &call))
        return Fail(c, "the engine's window is gone");
      // Two kinds of failure: here nothing was written at all, below the map module took the
      // record and answered with an error.
      if (!call.written) return Fail(c, "no map-state record to write: no map module, or GL is off");
      return call.result == 0 || Fail(c, "the map module answered " + std::to_string(call.result));
    }
    case Op::expect_page: {
      if (!wait_probe(c.ms, &plat::ScriptProbes::top_page)) return missing("top_page");
      PageCall call{probes.top_page, {}};
      // call.page keeps the last answer, which the message names after a time-out. The names must
      // be equal, letter case included.
      const bool ok = within(c.ms, [&] {
        return on_ui([](void* p) { static_cast<PageCall*>(p)->page = static_cast<PageCall*>(p)->probe(); }, &call) &&
               call.page == c.name;
      });
      return ok || Fail(c, "the page on top is " + (call.page.empty() ? std::string("(none)") : call.page));
    }
    case Op::expect_prompt: {
      // Built once, outside the polling. regex_search is satisfied with a part of the text; a
      // pattern for the whole needs ^ and $.
      const std::regex re(c.pattern, std::regex::ECMAScript);
      std::string last;
      const bool ok = within(c.ms, [&] {
        // Prompts have a place of their own in the journal, so expect_prompt and expect_journal do
        // not use up each other's entries.
        return TakeEntry(&promptFrom_, "prompt", [&](const plat::JournalEvent& e) {
          std::string text;
          // An entry without a text is passed over and does not become the "last prompt" of the
          // message.
          if (!JsonStringMember(e.fields, "text", &text)) return false;
          last = text;
          return std::regex_search(text, re);
        });
      });
      return ok || Fail(c, last.empty() ? "no prompt was queued" : "the last prompt queued was \"" + last + "\"");
    }
    case Op::expect_journal: {
      const std::regex re(c.pattern, std::regex::ECMAScript);
      std::string last;
      // Kept apart from last, because an entry may have no fields at all, as "close" has none.
      bool seen = false;
      const bool ok = within(c.ms, [&] {
        return TakeEntry(&journalFrom_, c.name.c_str(), [&](const plat::JournalEvent& e) {
          seen = true;
          last = e.fields;
          // The pattern is matched in the raw JSON members, so it can name a field and its value
          // together, such as "result":0.
          return std::regex_search(e.fields, re);
        });
      });
      return ok || Fail(c, seen ? "the last " + c.name + " entry was {" + last + "}" : "no new " + c.name + " entry was written");
    }
    case Op::expect_changed: {
      // The frame kept by the latest command that made a snap of this name: snap, gl_animation,
      // gl_host or route_window.
      const Frame& before = snaps_[c.name];
      Frame now;
      const bool ok = within(c.ms, [&] { return ReadFrame(&now) && Differs(before, now, c.has_rect ? &c.rect : nullptr); });
      return ok || Fail(c, std::string("the frame is the same as snap ") + c.name +
                               (c.has_rect ? " in " + RectText(c.rect) : ""));
    }
    case Op::expect_drawn: {
      // Looks at a single frame and does not poll, unlike most checks: what should be drawn must
      // be there when the script reaches this line.
      Frame now;
      if (!ReadFrame(&now)) return Fail(c, "no frame to read");
      // A copy, as Clip works on the rectangle through a pointer and the command is const.
      script::Rect r = c.rect;
      if (!Clip(now, &r)) return Fail(c, "the rectangle lies outside the " + std::to_string(now.width) + "x" +
                                             std::to_string(now.height) + " screen");
      std::string colour;
      return !SingleColour(now, r, &colour) || Fail(c, "the rectangle is all " + colour);
    }
    case Op::expect_controls: {
      if (!wait_probe(c.ms, &plat::ScriptProbes::controls)) return missing("controls");
      ControlsCall call{probes.controls};
      std::string blank;
      const bool ok = within(c.ms, [&] {
        // Each poll starts with an empty list and a fresh frame, so a control that is drawn late
        // passes on a later try.
        call.controls.clear();
        Frame now;
        if (!on_ui([](void* p) {
              auto* k = static_cast<ControlsCall*>(p);
              k->answered = k->probe(&k->controls);
            }, &call) || !call.answered || !ReadFrame(&now))
          return false;
        // A page meant to cover the map: the same screen without the page's
        // controls; a control whose rectangle shows there what it shows with
        // them (the map left under it) draws nothing of its own either.
        Frame bare;
        bool hasBare = false;
        if (c.covering && probes.bare_frame != nullptr) {
          // The page's controls are taken off, the screen is read, and the controls are put back.
          // The second call is made even if the first failed, so that the page is not left
          // stripped.
          SwitchCall strip{probes.bare_frame, true};
          auto run = [](void* p) {
            auto* k = static_cast<SwitchCall*>(p);
            k->done = k->probe(k->on);
          };
          hasBare = on_ui(run, &strip) && strip.done && ReadFrame(&bare);
          SwitchCall whole{probes.bare_frame, false};
          if (!on_ui(run, &whole) || !whole.done || !ReadFrame(&now)) return false;
          // Frames of different sizes cannot be compared point by point; the check then rests on
          // the one-colour test alone.
          hasBare = hasBare && bare.width == now.width && bare.height == now.height;
        }
        // A control whose whole rectangle is one colour shows nothing of itself.
        blank.clear();
        for (const auto& [name, r] : call.controls) {
          script::Rect box{r.left, r.top, r.right - r.left, r.bottom - r.top};
          std::string colour;
          // A box less than two pixels wide or high, or one outside the screen, is not judged.
          if (box.w < 2 || box.h < 2 || !Clip(now, &box)) continue;
          if (SingleColour(now, box, &colour))
            blank += (blank.empty() ? "" : ", ") + name + " (all " + colour + ")";
          else if (hasBare && !Differs(bare, now, &box))
            blank += (blank.empty() ? "" : ", ") + name + " (only what lies under it)";
        }
        // A page that names no controls passes too, as nothing on it is blank.
        return blank.empty();
      });
      if (ok) return true;
      if (!call.answered) return Fail(c, "the engine names no controls of the page on top");
      return Fail(c, "controls not drawn: " + blank);
    }
    case Op::expect_labels: {
      if (!wait_probe(c.ms, &plat::ScriptProbes::map_labels)) return missing("map_labels");
      LabelsCall call{probes.map_labels, {}, 0, false};
      // What the message says if no poll gets as far as judging the labels.
      std::string broken = "no frame to read";
      const bool ok = within(c.ms, [&] {
        Frame now;
        if (!on_ui([](void* p) {
              auto* k = static_cast<LabelsCall*>(p);
              k->answered = k->probe(&k->labels, &k->scale);
            }, &call) || !call.answered || !ReadFrame(&now))
          return false;
        // The rules are tried in turn and the first one broken gives the message: the labels among
        // themselves, then labels under controls, then the number of road names.
        broken = BrokenLabelRule(call.labels, now.width, now.height);
        // None under the page's buttons and panels, where a driver cannot read it.
        if (broken.empty() && probes.controls != nullptr) {
          // This rule applies only when the engine has a controls probe; without one it is left
          // out and the check can still pass.
          ControlsCall shown{probes.controls};
          if (!on_ui([](void* p) {
                auto* k = static_cast<ControlsCall*>(p);
                k->answered = k->probe(&k->controls);
              }, &shown) || !shown.answered)
            return false;
          broken = LabelUnderControl(call.labels, shown.controls, now.width, now.height);
        }
        // Labels of kind 1 are counted as road names. With notches at 0 any number is enough.
        const auto roads = std::count_if(call.labels.begin(), call.labels.end(),
                                         [](const plat::ScriptMapLabel& l) { return l.kind == 1; });
        if (broken.empty() && roads < c.notches)
          broken = "only " + std::to_string(roads) + " road names are drawn, " + std::to_string(c.notches) +
                   " asked for";
        return broken.empty();
      });
      // One entry for the whole check, from the last poll, not one for each try. It is written on
      // failure too, with "kept" false.
      if (plat::journal_active() && call.answered) {
        const auto roads = std::count_if(call.labels.begin(), call.labels.end(),
                                         [](const plat::ScriptMapLabel& l) { return l.kind == 1; });
        std::string names;  // the names drawn, for checks of what the map holds
        for (const plat::ScriptMapLabel& l : call.labels) names += (names.empty() ? "" : ",") + plat::json_quote(l.text);
        plat::journal_event("map_labels", "\"scale\":" + std::to_string(call.scale) +
                                              ",\"count\":" + std::to_string(call.labels.size()) +
                                              ",\"road_names\":" + std::to_string(roads) +
                                              ",\"names\":[" + names + "]" +
                                              ",\"kept\":" + (ok ? "true" : "false"));
      }
      if (ok) return true;
      if (!call.answered) return Fail(c, "no map is drawn");
      return Fail(c, "at 1:" + std::to_string(call.scale) + " " + broken);
    }
    case Op::expect_colour: {
      Frame now;
      std::string seen = "no frame to read";
      const bool ok = within(c.ms, [&] { return ReadFrame(&now) && AllColour(now, c.rect, c.rgb, &seen); });
      // Room for '#', six hex digits and the closing zero. The leading zeros are kept: 0x00ff00
      // prints as #00ff00.
      char want[8];
      std::snprintf(want, sizeof want, "#%06x", static_cast<unsigned>(c.rgb));
      return ok || Fail(c, RectText(c.rect) + " is not all " + want + ": " + seen);
    }
    case Op::expect_near: {
      if (!wait_probe(c.ms, &plat::ScriptProbes::vehicle)) return missing("vehicle");
      VehicleCall call{probes.vehicle};
      // Stays at -1 until a position has been read, which tells "no vehicle" from "too far away"
      // below.
      double distance = -1;
      const bool ok = within(c.ms, [&] {
        call.known = false;
        if (!on_ui([](void* p) {
              auto* k = static_cast<VehicleCall*>(p);
              k->known = k->probe(&k->lat, &k->lon);
            }, &call) || !call.known)
          return false;
        distance = DistanceMetres(call.lat, call.lon, c.lat, c.lon);
        // The limit itself still counts as near.
        return distance <= c.metres;
      });
      if (ok) return true;
      if (distance < 0) return Fail(c, "the map shows no vehicle position");
      char buf[160];
      std::snprintf(buf, sizeof buf, "the vehicle is at %.6f %.6f, %.0f m away", call.lat, call.lon, distance);
      return Fail(c, buf);
    }
    case Op::expect_route: {
      if (!wait_probe(c.ms, &plat::ScriptProbes::route)) return missing("route");
      RouteCall call{probes.route};
      const bool ok = within(c.ms, [&] {
        // Cleared before each poll, so that the message goes by the last answer and not by a route
        // that has since gone.
        call.planned = false;
        return on_ui([](void* p) {
                 auto* k = static_cast<RouteCall*>(p);
                 k->planned = k->probe(&k->length);
               }, &call) &&
               call.planned && call.length >= c.min_m && call.length <= c.max_m;
      });
      if (ok) return true;
      if (!call.planned) return Fail(c, "no route is planned");
      // Rounded to whole metres for the message, 1234.6 to 1235; the comparison above uses the
      // exact length, both limits included.
      return Fail(c, "the route is " + std::to_string(static_cast<long long>(std::llround(call.length))) + " m long");
    }
    case Op::expect_text: {
      if (!wait_probe(c.ms, &plat::ScriptProbes::texts)) return missing("texts");
      TextsCall call{probes.texts, {}, false};
      const bool ok = within(c.ms, [&] {
        call.texts.clear();
        if (!on_ui([](void* p) {
              auto* k = static_cast<TextsCall*>(p);
              k->answered = k->probe(&k->texts);
            }, &call) || !call.answered)
          return false;
        for (const std::string& t : call.texts)
          if (t.find(c.pattern) != std::string::npos) return true;
        return false;
      });
      if (ok) return true;
      if (!call.answered) return Fail(c, "the engine names no texts of the page on top");
      std::string seen;
      for (const std::string& t : call.texts) {
        // Keeps the message readable on a page full of text. The length is looked at before a text
        // is added, so the last one is shown whole.
        if (seen.size() > 400) {
          seen += ", ...";
          break;
        }
        seen += (seen.empty() ? "\"" : ", \"") + t + "\"";
      }
      return Fail(c, "no control shows it; the page on top shows " + (seen.empty() ? std::string("no text") : seen));
    }
    case Op::expect_scale:
    // One probe answers both checks, and notches holds the wanted value of either.
    case Op::expect_view: {
      if (!wait_probe(c.ms, &plat::ScriptProbes::map_view)) return missing("map_view");
      MapViewCall call{probes.map_view};
      const bool ok = within(c.ms, [&] {
        call.known = false;
        if (!on_ui([](void* p) {
              auto* k = static_cast<MapViewCall*>(p);
              k->known = k->probe(&k->scale, &k->view);
            }, &call) || !call.known)
          return false;
        // Equality, not a limit: a map still zooming passes once it reaches the level.
        return (c.op == Op::expect_scale ? call.scale : call.view) == c.notches;
      });
      if (ok) return true;
      if (!call.known) return Fail(c, "no map is shown");
      return Fail(c, c.op == Op::expect_scale ? "the scale level is " + std::to_string(call.scale)
                                              : std::string("the view is ") + ViewName(call.view));
    }
    // Run sees the quit after this returns and leaves its loop; commands that follow it are not
    // run.
    case Op::quit: CloseWindow(); return true;
  }
  // Each Op has a case that returns. A new one without a case would end up here and count as done.
  return true;
}

}  // namespace launcher
