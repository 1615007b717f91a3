// The single-instance rule: an flock-held lock file per program name.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "plat_internal.h"
#include "platform/config.h"
#include "platform/instance.h"

namespace plat {

// Lets one process at a time own a program name by holding an exclusive flock on a file whose path
// is derived from that name. acquire_instance_lock takes the flock without waiting and returns an
// object that owns the descriptor; release_instance_lock closes it. instance_lock_held opens the
// same path and only probes. The lock file stays on disk after release, so its presence does not
// tell whether the name is taken.
struct InstanceLock {
  int fd = -1;
};

namespace {

// Bytes outside the plain set become %XX, so a slash in the name cannot change the folder; "My
// App" gives instance-My%20App.lock.
std::string lock_path(const char* name) {
  std::string enc;
  static const char kHex[] = "0123456789ABCDEF";
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
        (c == '.' && p != name)) {
      enc += static_cast<char>(c);
    } else {
      enc += '%';
      enc += kHex[c >> 4];
      enc += kHex[c & 15];
    }
  }
  return runtime_dir() + "/instance-" + enc + ".lock";
}

int open_lock(const char* name) {
  return open(lock_path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

InstanceLock* acquire_instance_lock(const char* name) {
  if (name == nullptr || *name == '\0') {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  int fd = open_lock(name);
  if (fd < 0) {
    set_last_error(kErrorAccessDenied);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    set_last_error(kErrorAlreadyExists);
    return nullptr;
  }
  // The holder's process id, for people looking at the folder.
  if (ftruncate(fd, 0) == 0) {
    std::string pid = std::to_string(getpid()) + "\n";
    ssize_t ignored = pwrite(fd, pid.data(), pid.size(), 0);
    (void)ignored;
  }
  auto* lock = new InstanceLock();
  lock->fd = fd;
  set_last_error(kErrorSuccess);
  return lock;
}

void release_instance_lock(InstanceLock* lock) {
  if (lock == nullptr) return;
  if (lock->fd >= 0) close(lock->fd);  // closing drops the flock
  delete lock;
}

bool instance_lock_held(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  int fd = open_lock(name);
  if (fd < 0) return false;
  // The owner's exclusive flock makes this attempt fail with EWOULDBLOCK; any other failure counts
  // as not held.
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

}  // namespace plat
