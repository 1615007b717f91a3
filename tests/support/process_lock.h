// A lock shared by every test process of this user: tests that meet through
// one of the system's named objects (a fixed shared-memory name) hold it, so
// that ctest running them in parallel processes does not let one overwrite
// what another reads.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace navi_test {

class ProcessLock {
 public:
  explicit ProcessLock(const std::string& name) {
    const std::string path = "/tmp/navi-test-" + std::to_string(::getuid()) + "-" + name + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ProcessLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace navi_test
