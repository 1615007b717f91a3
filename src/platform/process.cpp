// Child processes through posix_spawn; a process handle is signalled once the
// child has ended (polled with waitpid, since the child is another process).
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "plat_internal.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/process_list.h"

// Starts child programs and gives each a handle whose state is refreshed on demand. A start
// resolves the program to a host file, spawns it and registers an object holding the pid. Waits,
// exit code queries and termination then go through Poll(), which reaps the child and keeps the
// result. That state is shared between threads, so Poll() has to run under wait_mutex().
extern char** environ;

namespace plat {
namespace {

struct ProcessObject : Object {
  ProcessObject() : Object(ObjectKind::kProcess) {}
  ~ProcessObject() override {
    // A child still running when its last handle goes is reaped once it ends,
    // so it leaves no zombie behind.
    if (!finished) {
      // The thread works on a copy of the pid, because the object is gone by the time waitpid
      // returns.
      const pid_t p = pid;
      std::thread([p] {
        int status = 0;
        while (::waitpid(p, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    }
  }
  bool waitable() const override { return true; }
  bool shared_state() const override { return true; }
  bool try_acquire(uint64_t) override { return Poll(); }
  // Under wait_mutex(): reaps the child when it has ended.
  bool Poll() {
    // Once reaped, the pid may be given to another process, so waitpid must not be called for it
    // again.
    if (finished) return true;
    int status = 0;
    pid_t r;
    do {
      // With WNOHANG the call returns 0 while the child still runs, and finished then stays false.
      r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid) {
      finished = true;
      if (terminated) {
        // The code asked for in process_terminate wins over the status, which would just show the
        // SIGKILL.
        exit_code = terminate_code;
      } else if (WIFEXITED(status)) {
        exit_code = static_cast<uint32_t>(WEXITSTATUS(status));
      } else if (WIFSIGNALED(status)) {
        // A child ended by a signal gets the shell's form of exit code: signal 9 gives 128 + 9 =
        // 137.
        exit_code = 128u + static_cast<uint32_t>(WTERMSIG(status));
      }
    } else if (r < 0) {
      finished = true;  // not our child any more: nothing to wait for
    }
    return finished;
  }
  pid_t pid = 0;
  bool finished = false;
  bool terminated = false;
  uint32_t terminate_code = 0;
  uint32_t exit_code = kStillActive;
};

bool IsFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithExe(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".exe";
}

std::string ResolveProgram(const char* program) {
  std::string name = program;
  const bool bare = name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
  // A bare name is looked up in program_dir() alone, without a search of PATH; a name with either
  // kind of slash is converted as a path.
  std::string path = bare ? program_dir() + "/" + name : to_host_path(program);
  if (IsFile(path)) return path;
  // The host program may lack the suffix: "Tool.exe" falls back to "Tool" in the same folder.
  if (EndsWithExe(path) && IsFile(path.substr(0, path.size() - 4))) return path.substr(0, path.size() - 4);
  return std::string();
}

}  // namespace

std::string process_program_path(const char* program) {
  return program != nullptr && program[0] != '\0' ? ResolveProgram(program) : std::string();
}

Handle process_start(const char* program, const std::vector<std::string>& arguments, uint32_t* process_id) {
  if (program == nullptr || program[0] == '\0') {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  const std::string path = ResolveProgram(program);
  if (path.empty()) {
    set_last_error(kErrorFileNotFound);
    return nullptr;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  // The pointers refer to the strings in path and arguments, which outlive the spawn call.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so rc is tested and not errno.
  const int rc = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    set_last_error(rc == ENOENT ? kErrorFileNotFound : rc == EACCES ? kErrorAccessDenied : kErrorNotEnoughMemory);
    return nullptr;
  }
  auto* p = new ProcessObject();
  p->pid = pid;
  if (process_id) *process_id = static_cast<uint32_t>(pid);
  return register_object(p);
}

bool process_exit_code(Handle process, uint32_t* code) {
  Object* o = acquire_object(process, ObjectKind::kProcess);
  if (o == nullptr) return false;
  auto* p = static_cast<ProcessObject*>(o);
  {
    std::lock_guard<std::mutex> lock(wait_mutex());
    // Without this poll a child that has ended, but that nobody waited for, would still read as
    // kStillActive.
    p->Poll();
    if (code) *code = p->exit_code;
  }
  release_object(o);
  return true;
}

bool process_terminate(Handle process, uint32_t exit_code) {
  Object* o = acquire_object(process, ObjectKind::kProcess);
  if (o == nullptr) return false;
  auto* p = static_cast<ProcessObject*>(o);
  bool ended = false;
  {
    std::lock_guard<std::mutex> lock(wait_mutex());
    if (!p->Poll()) {
      // Set under the same lock as the kill, so whichever thread reaps the child finds the
      // requested code.
      p->terminated = true;
      p->terminate_code = exit_code;
      ::kill(p->pid, SIGKILL);
    }
  }
  // The child goes at once after SIGKILL; reap it so that its exit code is known.
  for (int i = 0; i < 2000 && !ended; ++i) {
    {
      std::lock_guard<std::mutex> lock(wait_mutex());
      ended = p->Poll();
      if (ended) notify_waiters_locked();
    }
    // Sleeps with the lock released so that other waiters can go on. 2000 rounds of 1 ms bound the
    // wait to a little over two seconds, after which the call returns false.
    if (!ended) ::usleep(1000);
  }
  release_object(o);
  return ended;
}

uint32_t process_id(Handle process) {
  Object* o = acquire_object(process, ObjectKind::kProcess);
  if (o == nullptr) return 0;
  // Read without the lock: the pid is set before the handle is registered and does not change
  // afterwards.
  const uint32_t id = static_cast<uint32_t>(static_cast<ProcessObject*>(o)->pid);
  release_object(o);
  return id;
}

}  // namespace plat
