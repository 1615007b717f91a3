// Whole-file reads of host paths for the small files the modules keep.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace plat {

bool read_whole_host_file(const std::string& host_path, std::vector<uint8_t>* out, bool* missing, size_t max_bytes) {
  *missing = false;
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    return false;
  }
  uint8_t buf[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    out->insert(out->end(), buf, buf + n);
    if (out->size() > max_bytes) break;
  }
  ::close(fd);
  return ok;
}

}  // namespace plat
