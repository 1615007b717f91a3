/*
 * Wraps the POSIX file calls behind a small handle that owns one descriptor. Reads and writes name
 * their own offset through pread and pwrite, so callers share no file position. Failures come back
 * as null, -1 or false, and the handle lives from open until close deletes it.
 */
#include "dal/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

struct TmqFile {
  int fd;
};

namespace {

// Turns backslash separators into slashes, so paths written either way open the same file.
std::string native_path(const char* path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

}  // namespace

// Only the first letter of the mode and a plus sign anywhere in it count: "rb+" opens for reading
// and writing, the b is ignored.
TmqFile* tmq_file_open(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || *path == '\0') return nullptr;
  int flags;
  bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return nullptr;
  }
  std::string p = native_path(path);
  struct stat st;
  // A directory can be opened read-only without an error, so it is refused here before it becomes
  // a handle.
  if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
  int fd;
  do {
    fd = ::open(p.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  TmqFile* f = new (std::nothrow) TmqFile{fd};
  if (f == nullptr) ::close(fd);
  return f;
}

void tmq_file_close(TmqFile* file) {
  if (file == nullptr) return;
  ::close(file->fd);
  delete file;
}

// Returns fewer bytes than asked at the end of the file: 100 bytes wanted at offset 40 of a
// 100-byte file give 60. An error after some bytes were read returns those bytes, and -1 only when
// there are none.
int64_t tmq_file_read_at(TmqFile* file, int64_t offset, void* buffer, int64_t size) {
  if (file == nullptr || offset < 0 || size < 0) return -1;
  int64_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < size) {
    ssize_t n = ::pread(file->fd, out + done, static_cast<size_t>(size - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t tmq_file_write_at(TmqFile* file, int64_t offset, const void* buffer, int64_t size) {
  if (file == nullptr || offset < 0 || size < 0) return -1;
  int64_t done = 0;
  auto* in = static_cast<const char*>(buffer);
  while (done < size) {
    ssize_t n = ::pwrite(file->fd, in + done, static_cast<size_t>(size - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    // A write that makes no progress ends the loop, which would otherwise spin.
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t tmq_file_size(TmqFile* file) {
  if (file == nullptr) return -1;
  struct stat st;
  if (::fstat(file->fd, &st) != 0) return -1;
  return st.st_size;
}

int tmq_file_truncate(TmqFile* file, int64_t size) {
  if (file == nullptr) return -1;
  return ::ftruncate(file->fd, size) == 0 ? 0 : -1;
}

int tmq_file_sync(TmqFile* file) {
  if (file == nullptr) return -1;
  return ::fsync(file->fd) == 0 ? 0 : -1;
}

bool tmq_file_exists(const char* path) {
  if (path == nullptr) return false;
  struct stat st;
  return ::stat(native_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
