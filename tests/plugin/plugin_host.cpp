/*
 * Assembles a fake engine context from the members of one PluginHost, and adds helpers for logs,
 * temporary folders, thread counts and a replayed serial port. The tables it hands out hold plain
 * function pointers, so the callbacks find their object through g_current, which the constructor
 * sets and the destructor clears; one host at a time can be in use. Positions pushed through slot
 * 8 of the location table land in a vector under a mutex, where the tests read them.
 */
#include "plugin_host.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/clock.h"
#include "platform/config.h"
#include "platform/handle.h"
#include "platform/serial.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "support/scratch_dir.h"

namespace plugintest {

namespace {

PluginHost* g_current = nullptr;

TmqHandle CreateThread(TmqThreadProc proc, void* parameter) { return plat::create_thread(proc, parameter); }
int CloseHandle(TmqHandle h) { return plat::close_handle(static_cast<plat::Handle>(h)) ? 1 : 0; }
// The two flags change places here: the port passes the initial state first, the platform layer
// takes the manual-reset choice first.
TmqHandle CreateEvent(int signalled, int manual) { return plat::create_event(manual != 0, signalled != 0); }
int ResetEvent(TmqHandle e) { return plat::reset_event(static_cast<plat::Handle>(e)) ? 1 : 0; }
int SetEvent(TmqHandle e) { return plat::set_event(static_cast<plat::Handle>(e)) ? 1 : 0; }
// Folds the platform's result into the port's three codes: 0 signalled, 1 timed out, 2 for any
// other outcome.
int Wait(TmqHandle h, uint32_t ms) {
  const uint32_t r = plat::wait(static_cast<plat::Handle>(h), ms);
  return r == plat::kWaitObject0 ? 0 : r == plat::kWaitTimeout ? 1 : 2;
}
void Sleep(uint32_t ms) { plat::sleep_ms(ms); }
uint32_t Ticks() { return plat::tick_count(); }

}  // namespace

PluginHost::PluginHost() {
  g_current = this;
  context_.getModule = &PluginHost::GetModule;
  blocks_.accessor = &PluginHost::GetBlock;
  context_.hmiBlocks = &blocks_;
  port_.createThread = CreateThread;
  port_.closeThread = CloseHandle;
  port_.createEvent = CreateEvent;
  port_.resetEvent = ResetEvent;
  port_.setEvent = SetEvent;
  port_.closeEvent = CloseHandle;
  port_.wait = Wait;
  port_.sleep = Sleep;
  port_.tickCount = Ticks;
  // The count lets a test see that Uninit gave back what Init took; free returns on null before
  // counting, so freeing nothing leaves it unchanged.
  port_.alloc = [](size_t n) -> void* {
    ++g_current->liveBlocks_;
    return std::malloc(n);
  };
  port_.free = [](void* p) {
    if (!p) return;
    --g_current->liveBlocks_;
    std::free(p);
  };
  loc_.slot[8] = reinterpret_cast<TmqProc>(&PluginHost::RecordPush);
  // The head unit's registry values live in a store of the test's own.
  plat::set_config_value("registry.dir", TempFolder("registry").c_str());
  stateEntries_[TMQ_HMI_ENTRY_PAGE_10] = runState_;
  stateEntries_[7] = inputRecord_;
}

PluginHost::~PluginHost() {
  plat::set_config_value("registry.dir", nullptr);
  // From here GetModule and GetBlock answer null and RecordPush 29, but the alloc and free
  // callbacks use the pointer unchecked, so Uninit has to run first.
  g_current = nullptr;
}

PluginHost* PluginHost::current() { return g_current; }

void PluginHost::setText(int at, const std::string& text) {
  // Clearing the 128-byte field first removes the tail of a longer earlier text and leaves a
  // terminating zero, provided text has at most 127 bytes and at + 128 stays within config_.
  std::memset(config_ + at, 0, 128);
  std::memcpy(config_ + at, text.data(), text.size());
}

void* PluginHost::GetModule(TmqContext*, uint32_t id) {
  PluginHost* h = g_current;
  if (!h) return nullptr;
  // Order decides who wins: setModule cannot replace the port, a set object beats the engine, and
  // an engine's answer is final even when null, so loc_ is reached only when no engine registry is
  // set. Ids from 32 up skip modules_, which has 32 entries.
  if (id == TMQ_ID_PORT) return &h->port_;
  if (id < 32 && h->modules_[id]) return h->modules_[id];
  if (h->engine_ && h->engine_->getModule) return h->engine_->getModule(h->engine_, id);
  if (id == TMQ_ID_LOC) return &h->loc_;
  return nullptr;
}

void* PluginHost::GetBlock(TmqContext* context, int number) {
  PluginHost* h = g_current;
  if (!h) return nullptr;
  switch (number) {
    case TMQ_HMI_BLOCK_CONFIG:
      return h->config_;
    case TMQ_HMI_BLOCK_HOOKS:
      return &h->hooks_;
    case TMQ_HMI_BLOCK_SERVICES:
      return &h->services_;
    case TMQ_HMI_BLOCK_STATE:
      return h->stateEntries_;
    case TMQ_HMI_BLOCK_OUTSIDE:
      return h->outside_;
    case TMQ_HMI_BLOCK_PLUGIN_STATE:
      return context->pluginState;
    default:
      return nullptr;
  }
}

int PluginHost::RecordPush(const TmqLocInput* input, const TmqSatBlock* view) {
  PluginHost* h = g_current;
  if (!h || !input) return 29;
  // A push can arrive on a plug-in thread while the test is polling; without a view the copy keeps
  // a zeroed one.
  std::lock_guard<std::mutex> lock(h->mutex_);
  Pushed p{};
  p.input = *input;
  if (view) p.view = *view;
  h->pushed_.push_back(p);
  return 0;
}

std::vector<Pushed> PluginHost::pushed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pushed_;
}

size_t PluginHost::pushedCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pushed_.size();
}

std::string SharedLog(const char* name) {
#ifdef NAVI_SHARED_DATA_DIR
  const std::string path = std::string(NAVI_SHARED_DATA_DIR) + "/nmea/" + name;
#else
  const std::string path = std::string("../shared/data/nmea/") + name;
#endif
  std::ifstream f(path);
  return f.good() ? path : std::string();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

int ThreadCount() {
  // A sanitizer's runtime starts a helper thread of its own with the first
  // thread the process makes; one made and ended here first keeps it out of
  // the difference between two counts.
  static const bool started = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)started;
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

bool ThreadsBackTo(int n) {
  for (int i = 0; i < 200; ++i) {
    if (ThreadCount() <= n) return true;
    usleep(10000);
  }
  return ThreadCount() <= n;
}

std::string TempFolder(const char* name) {
  const char* base = std::getenv("TMPDIR");
  // The process id keeps parallel test runs apart. A name used twice in one process gives the same
  // path, emptied again, so each new PluginHost starts with an empty registry folder.
  std::string dir =
      std::string(base && *base ? base : "/tmp") + "/plugin-test-" + std::to_string(getpid()) + "-" + name;
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) return std::string();
  mkdir(dir.c_str(), 0755);
  navi_test::ScratchDirs::Get().Add(dir);  // removed when the test ends
  return dir;
}

std::string ReplayFolder(const char* name, const std::string& log) {
  const std::string folder = TempFolder(name);
  if (folder.empty() ||
      std::system(("mkdir -p '" + folder + "/GPS_LOG' && cp '" + log + "' '" + folder + "/GPS_LOG/'").c_str()) != 0)
    return std::string();
  return folder;
}

PtyReceiver::PtyReceiver(const std::string& log) {
  plat::SerialReplay* replay = plat::serial_replay_start(log.c_str(), 0);
  // On failure replay_ stays null and the environment untouched, so the destructor does not unset
  // a variable this object never set.
  if (!replay) return;
  replay_ = replay;
  setenv("NAVI_SERIAL_COM2", plat::serial_replay_path(replay).c_str(), 1);
}

PtyReceiver::~PtyReceiver() {
  if (!replay_) return;
  plat::serial_replay_stop(static_cast<plat::SerialReplay*>(replay_));
  unsetenv("NAVI_SERIAL_COM2");
}

}  // namespace plugintest
