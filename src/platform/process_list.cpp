// Process snapshots and handles on running processes, read from /proc.
#include "platform/process_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat_internal.h"
#include "platform/file.h"

namespace plat {
namespace {

// State letter and start time (clock ticks since boot) of a process from
// /proc/<pid>/stat; false when it is gone.
bool ReadStat(uint32_t pid, char* state, unsigned long long* start) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char buf[1024];
  // One byte is kept back for the terminator, which the string searches below rely on.
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // The command name is in parentheses and may hold blanks: fields follow the last ')'.
  const char* p = std::strrchr(buf, ')');
  if (p == nullptr || p[1] != ' ') return false;
  // Steps over ") " to the state letter, which is field 3.
  p += 2;
  *state = *p;
  // Field 22 (start time) is the 20th after the state.
  for (int field = 0; field < 19; ++field) {
    // Each round moves to the start of the next field, so 19 rounds lead from field 3 to field 22.
    p = std::strchr(p, ' ');
    if (p == nullptr) return false;
    ++p;
  }
  *start = std::strtoull(p, nullptr, 10);
  return true;
}

// A handle on a process that need not be a child, so waitpid cannot be used and /proc is read at
// each check. The pid alone is not enough, since the system may reuse it: a different start time
// means that the process opened here has ended. A zombie counts as ended too.
struct RunningProcessObject : Object {
  RunningProcessObject() : Object(ObjectKind::kRunningProcess) {}
  bool waitable() const override { return true; }
  bool shared_state() const override { return true; }
  bool try_acquire(uint64_t) override {
    char state = 0;
    unsigned long long start = 0;
    return !ReadStat(pid, &state, &start) || start != start_time || state == 'Z' || state == 'X';
  }
  uint32_t pid = 0;
  unsigned long long start_time = 0;
};

}  // namespace

std::vector<ProcessEntry> process_snapshot() {
  std::vector<ProcessEntry> out;
  DIR* d = ::opendir("/proc");
  if (d == nullptr) return out;
  const uid_t me = ::getuid();
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    const unsigned long pid = std::strtoul(e->d_name, &end, 10);
    // Keeps the numeric folders: "self" gives no digits, and a name such as "12ab" leaves a rest
    // after the number.
    if (end == e->d_name || *end != '\0' || pid == 0) continue;
    const std::string dir = std::string("/proc/") + e->d_name;
    struct stat st;
    // Processes of other users are left out, as is one that ended after readdir returned its name.
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid != me) continue;
    char target[4096];
    const ssize_t n = ::readlink((dir + "/exe").c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    // readlink writes no terminator, hence the byte kept back in the size above.
    target[n] = '\0';
    ProcessEntry entry;
    entry.pid = static_cast<uint32_t>(pid);
    entry.host_path = target;
    // A program replaced while it runs reads as "<path> (deleted)".
    static const char kDeleted[] = " (deleted)";
    // sizeof counts the terminator, so the suffix is 10 characters long: "/opt/nav/app (deleted)"
    // is cut from 22 to 12.
    if (entry.host_path.size() > sizeof kDeleted - 1 &&
        entry.host_path.compare(entry.host_path.size() - (sizeof kDeleted - 1), std::string::npos, kDeleted) == 0) {
      entry.host_path.resize(entry.host_path.size() - (sizeof kDeleted - 1));
    }
    const size_t slash = entry.host_path.find_last_of('/');
    entry.exe_name = slash == std::string::npos ? entry.host_path : entry.host_path.substr(slash + 1);
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  // readdir promises no order, so sorting gives callers a stable list.
  std::sort(out.begin(), out.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
  return out;
}

Handle process_open(uint32_t pid) {
  char state = 0;
  unsigned long long start = 0;
  if (pid == 0 || !ReadStat(pid, &state, &start) || state == 'Z' || state == 'X') {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  auto* p = new RunningProcessObject();
  p->pid = pid;
  // Together with the pid this identifies the process for as long as the handle lives.
  p->start_time = start;
  return register_object(p);
}

bool process_name_matches(const std::string& exe_name, const char* unit_name) {
  if (unit_name == nullptr) return false;
  const std::string unit = unit_name;
  if (same_name_ignoring_case(exe_name, unit)) return true;
  // The unit name's suffix may be missing from the running program: "Nav.exe" matches "nav". It
  // does not work the other way, so "nav" does not match "nav.exe". A unit name of just ".exe" is
  // not shortened.
  return unit.size() > 4 && same_name_ignoring_case(unit.substr(unit.size() - 4), ".exe") &&
         same_name_ignoring_case(exe_name, unit.substr(0, unit.size() - 4));
}

}  // namespace plat
