/*
 * Starts the running test program again as a child process and, inside that child, runs one named
 * role in place of the tests. The role and its argument travel in environment variables; an
 * initialiser at the end reads them before main, calls run_role and exits with its result. The
 * parent gets that result from wait_child, or uses wait_for_file to learn that a role has its
 * object ready. Roles that hold an object never return and have to be killed.
 */
#include "child_process.h"

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace plat_test {

// The child gets the parent's environment with the role variables and ASAN_OPTIONS taken out and
// added anew, so none of these names appears twice.
pid_t start_child(const std::string& role, const std::string& arg) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    // The first 19 characters are shared by NAVI_PLATFORM_CHILD and NAVI_PLATFORM_CHILD_ARG, so
    // one comparison drops both.
    if (std::strncmp(*e, "NAVI_PLATFORM_CHILD", 19) != 0 && std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
      env_strings.emplace_back(*e);
  }
  // Children end with std::exit or a kill while holding objects on purpose.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The parent's own options are kept and the leak setting goes last, so that it prevails:
  // "abort_on_error=1" becomes "abort_on_error=1:detect_leaks=0".
  env_strings.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                        "detect_leaks=0");
  env_strings.push_back("NAVI_PLATFORM_CHILD=" + role);
  env_strings.push_back("NAVI_PLATFORM_CHILD_ARG=" + arg);
  // Pointers are taken only when env_strings is complete, because a later push_back could move the
  // strings and leave them dangling. The list must end with a null pointer.
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // This Linux link names the running program, whatever path or folder it was started from.
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

// Polls every 2 ms, since waitpid has no time-out of its own.
int wait_child(pid_t pid, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A child killed by SIGKILL, signal 9, gives 137, which cannot be confused with the small
      // codes that the roles return.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends, and it collects the child so that no
      // zombie process stays behind.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int run_child(const std::string& role, const std::string& arg, int timeout_ms) {
  pid_t pid = start_child(role, arg);
  if (pid < 0) return -1;
  return wait_child(pid, timeout_ms);
}

// The file is looked for before the deadline is checked, so one that already exists gives true
// even with a time-out of 0.
bool wait_for_file(const std::string& path, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  struct stat st {};
  while (stat(path.c_str(), &st) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "navi-plat-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so it needs the string's own buffer. On
  // failure the path stays empty, and the destructor then removes nothing.
  char* p = mkdtemp(tmpl.data());
  path_ = p != nullptr ? p : "";
}

TempDir::~TempDir() {
  if (!path_.empty()) {
    std::error_code ec;
    // With an error code argument a failed removal is not thrown out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
}

std::string unique_name(const std::string& stem) {
  return stem + "-" + std::to_string(getpid()) + "-" + std::to_string(plat::tick_count());
}

// ---- roles run by the child ----------------------------------------------

namespace {

void touch(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f != nullptr) std::fclose(f);
}

// arg holds fields separated by '|'.
std::vector<std::string> fields(const std::string& arg) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (;;) {
    size_t bar = arg.find('|', pos);
    // Empty fields are kept: "a||b" gives "a", "" and "b". An empty argument gives one empty
    // field, so f[0] exists in every role.
    out.push_back(arg.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return out;
}

// The returned number becomes the child's exit code. 3 means that a role could not get its object
// or file, and 99 that the role is unknown.
int run_role(const std::string& role, const std::string& arg) {
  std::vector<std::string> f = fields(arg);
  if (role == "set-event") {  // name
    plat::Handle h = plat::open_event(f[0].c_str());
    if (h == nullptr) return 3;
    plat::set_event(h);
    plat::close_handle(h);
    return 0;
  }
  if (role == "wait-event") {  // name|timeout|ready file
    bool existed = false;
    plat::Handle h = plat::create_event(false, false, f[0].c_str(), &existed);
    if (h == nullptr) return 3;
    // The ready file comes after the event is created, so a parent that sees the file can count on
    // the name being there.
    touch(f[2]);
    uint32_t r = plat::wait(h, static_cast<uint32_t>(std::stoul(f[1])));
    plat::close_handle(h);
    return r == plat::kWaitObject0 ? 0 : r == plat::kWaitTimeout ? 1 : 2;
  }
  if (role == "hold-event") {  // name|ready file: create and hold until killed
    plat::Handle h = plat::create_event(true, true, f[0].c_str());
    if (h == nullptr) return 3;
    touch(f[1]);
    // pause returns after a handled signal, hence the loop.
    for (;;) pause();
  }
  if (role == "mapping-write") {  // name|size|text: exit 0 when the mapping existed
    bool existed = false;
    plat::Handle m = plat::create_shared_mapping(f[0].c_str(), std::stoul(f[1]), &existed);
    if (m == nullptr) return 3;
    auto* view = static_cast<char*>(plat::map_view(m));
    if (view == nullptr) return 4;
    // The closing null is copied too, so the size field must be at least the text length plus one.
    std::memcpy(view, f[2].c_str(), f[2].size() + 1);
    plat::unmap_view(view);
    plat::close_handle(m);
    return existed ? 0 : 5;
  }
  if (role == "hold-mapping") {  // name|ready file
    plat::Handle m = plat::create_shared_mapping(f[0].c_str(), 4096);
    if (m == nullptr) return 3;
    static_cast<char*>(plat::map_view(m))[0] = 'Z';
    touch(f[1]);
    for (;;) pause();
  }
  if (role == "hold-instance") {  // name|ready file
    plat::InstanceLock* lock = plat::acquire_instance_lock(f[0].c_str());
    if (lock == nullptr) return 3;
    touch(f[1]);
    for (;;) pause();
  }
  if (role == "try-instance") {  // name: 0 when the lock was taken
    plat::InstanceLock* lock = plat::acquire_instance_lock(f[0].c_str());
    if (lock == nullptr) return 1;
    plat::release_instance_lock(lock);
    return 0;
  }
  if (role == "registry-write-loop") {  // registry dir|ack file: writes until killed
    plat::set_config_value("registry.dir", f[0].c_str());
    int ack = ::open(f[1].c_str(), O_WRONLY | O_CREAT, 0600);
    if (ack < 0) return 3;
    std::vector<uint32_t> blob(1024);
    for (uint32_t i = 1;; ++i) {
      // Every word of the value holds the number of the round, so a value mixed from two writes
      // would show unequal words. The acknowledgement file is overwritten at offset 0 and holds
      // the last round that was stored.
      for (uint32_t& w : blob) w = i;
      if (!plat::reg_set_value(plat::RegRoot::kCurrentUser, "Software\\Test\\Loop", "counter", plat::kRegBinary,
                               blob.data(), blob.size() * sizeof(uint32_t)))
        return 4;
      // Acknowledged only once the store holds it.
      if (::pwrite(ack, &i, sizeof(i), 0) != static_cast<ssize_t>(sizeof(i))) return 5;
    }
  }
  return 99;
}

// Runs before main: a child process runs its role and ends without starting the
// tests.
[[maybe_unused]] const int g_child = [] {
  // In an ordinary run the variable is not set, and the program goes on to main and its tests.
  const char* role = std::getenv("NAVI_PLATFORM_CHILD");
  if (role == nullptr) return 0;
  const char* arg = std::getenv("NAVI_PLATFORM_CHILD_ARG");
  std::exit(run_role(role, arg != nullptr ? arg : ""));
}();

}  // namespace
}  // namespace plat_test
