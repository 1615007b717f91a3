// Named objects shared between processes: POSIX shared memory segments whose life
// follows their holders. Every holder keeps a shared flock on its descriptor; a
// segment nobody holds any more is stale (its last holder closed it or died) and
// is re-initialised by the next creator. Creation and removal are serialised by a
// lock file in the runtime folder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "plat_internal.h"
#include "platform/config.h"

namespace plat {
namespace {

std::mutex g_named_mutex;

// Holds the process-wide and the cross-process creation lock.
class CreationLock {
 public:
  CreationLock() : guard_(g_named_mutex) {
    std::string path = runtime_dir() + "/named-objects.lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~CreationLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the flock
  }

 private:
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
};

}  // namespace

std::string shm_object_name(const char* kind, const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string enc;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-') {
      enc += static_cast<char>(c);
    } else {
      enc += '%';
      enc += kHex[c >> 4];
      enc += kHex[c & 15];
    }
  }
  if (enc.size() > 160) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the full name
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
    enc = enc.substr(0, 120) + "~" + digest;
  }
  // Every runtime folder is a unit of its own: its named objects are apart
  // from those of another unit run by the same user (as its creation lock is).
  uint64_t unit = 1469598103934665603ull;
  for (unsigned char c : runtime_dir()) unit = (unit ^ c) * 1099511628211ull;
  char folder[9];
  std::snprintf(folder, sizeof folder, "%08x", static_cast<unsigned>(unit & 0xFFFFFFFFu));
  return "/navi-" + std::to_string(getuid()) + "-" + folder + "-" + kind + "-" + enc;
}

bool open_named_segment(const char* kind, const std::string& name, size_t size, SegmentOpen how, bool* existed,
                        NamedSegment* out, void (*init)(void* base, void* arg), void* arg) {
  *existed = false;
  if (size == 0 && how == SegmentOpen::kCreate) {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  const std::string shm_name = shm_object_name(kind, name);
  CreationLock creation;
  int flags = O_RDWR | O_CLOEXEC | (how == SegmentOpen::kCreate ? O_CREAT : 0);
  int fd = shm_open(shm_name.c_str(), flags, 0600);
  if (fd < 0) {
    set_last_error(errno == ENOENT ? kErrorFileNotFound : errno == EACCES ? kErrorAccessDenied : kErrorInvalidParameter);
    return false;
  }
  // The name space of shared memory is open to every user: an object planted
  // under our name by someone else is never used.
  struct stat owner {};
  if (fstat(fd, &owner) != 0 || owner.st_uid != getuid() || (owner.st_mode & 077) != 0) {
    close(fd);
    set_last_error(kErrorAccessDenied);
    return false;
  }
  bool fresh = flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fresh && how == SegmentOpen::kOpenExisting) {
    // Nobody holds it: a left-over of a dead process; it does not exist.
    shm_unlink(shm_name.c_str());
    close(fd);
    set_last_error(kErrorFileNotFound);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  size_t have = static_cast<size_t>(st.st_size);
  size_t want = size;
  if (fresh) {
    // Start from zeroed contents of the requested size.
    if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(want)) != 0) {
      shm_unlink(shm_name.c_str());
      close(fd);
      set_last_error(kErrorNotEnoughMemory);
      return false;
    }
  } else {
    if (want > have) {
      if (ftruncate(fd, static_cast<off_t>(want)) != 0) {
        close(fd);
        set_last_error(kErrorNotEnoughMemory);
        return false;
      }
    } else {
      want = have;
    }
  }
  if (want == 0) {
    close(fd);
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  void* base = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    if (fresh) shm_unlink(shm_name.c_str());
    close(fd);
    set_last_error(kErrorNotEnoughMemory);
    return false;
  }
  if (fresh && init != nullptr) init(base, arg);
  flock(fd, LOCK_SH);  // from exclusive (fresh) or none to shared
  out->fd = fd;
  out->base = base;
  out->size = want;
  out->shm_name = shm_name;
  *existed = !fresh;
  set_last_error(fresh ? kErrorSuccess : kErrorAlreadyExists);
  return true;
}

void close_named_segment(NamedSegment* seg) {
  if (seg == nullptr || seg->fd < 0) return;
  CreationLock creation;
  if (seg->base != nullptr) munmap(seg->base, seg->size);
  // Last holder anywhere: remove the name.
  if (flock(seg->fd, LOCK_EX | LOCK_NB) == 0) shm_unlink(seg->shm_name.c_str());
  close(seg->fd);
  seg->fd = -1;
  seg->base = nullptr;
}

}  // namespace plat
