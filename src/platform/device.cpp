// Volume notifications from the mounts file, polled by a watcher thread.
#include "platform/device.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "plat_internal.h"
#include "platform/config.h"
#include "platform/file.h"

namespace plat {

// Reports volumes that come and go by reading a text file of "name=folder" lines at intervals and
// comparing each result with the one before. A watch owns one thread, which scans without the
// lock, registers new volumes as mounts and then calls the client's function with the mutex held.
// Stopping sets a flag under that mutex, wakes the thread, joins it and frees the watch, so the
// pointer is dead afterwards.
struct DeviceWatch {
  DeviceNotifyFn fn = nullptr;
  void* user = nullptr;
  uint32_t poll_ms = 250;
  std::mutex mutex;
  std::condition_variable cv;
  bool stop = false;
  std::thread thread;
};

namespace {

// Dropping '\r' as well lets files with CRLF line ends parse like others.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Present volumes with their host folders.
std::vector<std::pair<std::string, std::string>> PresentVolumes() {
  std::vector<std::pair<std::string, std::string>> present;
  std::ifstream in(device_mounts_file(), std::ios::binary);
  // A file that cannot be opened counts as no volumes, so the watcher then reports the known ones
  // as removed.
  if (!in) return present;
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  for (auto& m : device_parse_mounts(s.data(), s.size()))
    if (IsFolder(m.second)) present.push_back(std::move(m));
  return present;
}

void Run(DeviceWatch* w) {
  // Starts empty, so volumes present at the first scan are reported as arrived.
  std::vector<std::pair<std::string, std::string>> known;
  std::unique_lock<std::mutex> lock(w->mutex);
  while (!w->stop) {
    // The scan touches the file system and may be slow; without the lock a stop request need not
    // wait for it.
    lock.unlock();
    auto now = PresentVolumes();
    std::vector<std::pair<DeviceEvent, std::string>> events;
    for (const auto& k : known) {
      bool still = false;
      // Name and folder must both match: a volume that moves to another folder is reported as
      // removed and then as arrived.
      for (const auto& n : now) still = still || (same_name_ignoring_case(n.first, k.first) && n.second == k.second);
      if (!still) events.emplace_back(DeviceEvent::kVolumeRemoved, k.first);
    }
    for (const auto& n : now) {
      bool had = false;
      for (const auto& k : known) had = had || (same_name_ignoring_case(n.first, k.first) && n.second == k.second);
      if (!had) {
        // Done before the event is delivered, so the client can already open paths on the new
        // volume.
        add_mount(n.first.c_str(), n.second.c_str());
        events.emplace_back(DeviceEvent::kVolumeArrived, n.first);
      }
    }
    known = std::move(now);
    lock.lock();
    for (const auto& e : events) {
      // Catches a stop that came during the scan. The mutex is held through the callbacks, so
      // device_watch_stop waits for them, and a callback must not stop its own watch.
      if (w->stop) break;
      w->fn(e.first, e.second, w->user);
    }
    // The predicate ends the wait at once when stop is already set, so a wake-up sent before the
    // wait is not lost.
    w->cv.wait_for(lock, std::chrono::milliseconds(w->poll_ms), [w] { return w->stop; });
  }
}

}  // namespace

std::string device_mounts_file() {
  std::string f = config_value("mounts.file");
  return f.empty() ? runtime_dir() + "/mounts" : f;
}

// Text needs no terminating zero. A line "\SDCard = /media/card" gives the pair "SDCard",
// "/media/card"; blank lines, lines starting with '#' and malformed ones are skipped.
std::vector<std::pair<std::string, std::string>> device_parse_mounts(const char* text, size_t size) {
  std::vector<std::pair<std::string, std::string>> out;
  if (text == nullptr) return out;
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    std::string line = Trim(std::string(text + start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // Splits at the first '=', so a folder may contain that character itself.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = Trim(line.substr(0, eq));
    std::string folder = Trim(line.substr(eq + 1));
    while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.erase(name.begin());
    if (name.empty() || folder.empty() || folder[0] != '/' || name.find('\0') != std::string::npos ||
        folder.find('\0') != std::string::npos)
      continue;
    bool seen = false;
    // The first line for a name wins; later ones differing only in ASCII case are dropped.
    for (const auto& m : out) seen = seen || same_name_ignoring_case(m.first, name);
    if (!seen) out.emplace_back(std::move(name), std::move(folder));
  }
  return out;
}

std::vector<std::string> device_present_volumes() {
  std::vector<std::string> names;
  for (auto& m : PresentVolumes()) names.push_back(std::move(m.first));
  return names;
}

DeviceWatch* device_watch_start(DeviceNotifyFn fn, void* user, uint32_t poll_ms) {
  if (fn == nullptr) return nullptr;
  auto* w = new DeviceWatch;
  w->fn = fn;
  w->user = user;
  // At least 10 ms, so that a poll time of 0 does not make the thread spin.
  w->poll_ms = poll_ms < 10 ? 10 : poll_ms;
  // Started last, because Run reads the fields set above.
  w->thread = std::thread(Run, w);
  return w;
}

void device_watch_stop(DeviceWatch* watch) {
  if (watch == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(watch->mutex);
    watch->stop = true;
  }
  watch->cv.notify_all();
  // The thread uses the watch until it ends, so the join has to come before the delete.
  if (watch->thread.joinable()) watch->thread.join();
  delete watch;
}

}  // namespace plat
