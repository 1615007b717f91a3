// Files go through the platform layer, which maps the unit's paths (backslashes,
// drive-less roots) into the device tree and matches names without regard to
// case; reads and writes at offsets use the descriptor underneath.
#include "dal/base/file_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/file.h"

struct TmqFile {
  FILE* stream;
  int fd;
};

TmqFile* tmq_file_open(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || *path == '\0') return nullptr;
  // A folder, which opens for reading on the host, is no file here: the
  // platform's open refuses it already, checked on the open stream.
  FILE* stream = plat::file_open(path, mode);
  if (stream == nullptr) return nullptr;
  TmqFile* f = new (std::nothrow) TmqFile{stream, fileno(stream)};
  if (f == nullptr) std::fclose(stream);
  return f;
}

void tmq_file_close(TmqFile* file) {
  if (file == nullptr) return;
  std::fclose(file->stream);
  delete file;
}

namespace {

// Moves `size` bytes at `offset` through pread or pwrite, resuming after an
// interrupt and stopping at the end of the file: the bytes moved, or -1 when
// the first call fails.
template <typename Buffer, typename Move>
int64_t transfer_at(TmqFile* file, int64_t offset, Buffer* buffer, int64_t size, Move move) {
  if (file == nullptr || offset < 0 || size < 0) return -1;
  int64_t done = 0;
  while (done < size) {
    ssize_t n = move(file->fd, buffer + done, static_cast<size_t>(size - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace

int64_t tmq_file_read_at(TmqFile* file, int64_t offset, void* buffer, int64_t size) {
  return transfer_at(file, offset, static_cast<char*>(buffer), size, ::pread);
}

int64_t tmq_file_write_at(TmqFile* file, int64_t offset, const void* buffer, int64_t size) {
  return transfer_at(file, offset, static_cast<const char*>(buffer), size, ::pwrite);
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
  if (path == nullptr || *path == '\0') return false;
  return plat::file_exists(path) && !plat::directory_exists(path);
}

std::string tmq_file_held_name(const char* path) {
  if (path == nullptr) return {};
  auto last = [](const std::string& p) {
    const size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? p : p.substr(cut + 1);
  };
  if (!tmq_file_exists(path)) return last(path);
  return last(plat::to_host_path(path));
}

namespace {
enum class Entries { kFiles, kFolders, kBoth };

std::vector<std::string> list_entries(const char* pattern, Entries which) {
  std::vector<std::string> names;
  if (pattern == nullptr || *pattern == '\0') return names;
  for (const plat::FindData& e : plat::list_directory(pattern)) {
    const bool folder = (e.attributes & plat::kAttributeDirectory) != 0;
    if (which == Entries::kBoth || folder == (which == Entries::kFolders)) names.push_back(e.name);
  }
  return names;
}
}  // namespace

std::vector<std::string> tmq_file_list(const char* pattern) { return list_entries(pattern, Entries::kFiles); }

std::vector<std::string> tmq_folder_list(const char* pattern) { return list_entries(pattern, Entries::kFolders); }

std::vector<std::string> tmq_entry_list(const char* pattern) { return list_entries(pattern, Entries::kBoth); }
