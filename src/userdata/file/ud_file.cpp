// The user-data file layer over the platform table's file slots, with safe
// replacement of every file it writes.
#include "userdata/file/ud_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "core/core_block.h"
#include "core/module_hooks.h"
#include "core/port_api.h"
#include "platform/file.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

// Gives the user-data stores a stdio-like file whose writes cannot leave a half-written target. A
// writable open works on a temporary copy next to the real path; Write, Seek and Length note
// failures in the handle, and Close moves the copy over the target only if none occurred. Abandon
// drops the copy and keeps the old file. Both end the handle, as do the header writers, which
// close after putting the header at the start. Path joining, backups, whole-file reads and
// old-header checks are built on these calls.
struct TmqUdFile {
  void* stream = nullptr;
  std::string target;  // host path of the file
  std::string temp;    // host path of the copy being written; empty for a read-only open
  // Once set it stays set, so a caller that ignores one failed write still cannot commit the file.
  bool failed = false;
  // Also true when a "w" mode starts an existing file afresh: in both cases the copy begins empty.
  bool created = false;
};

namespace {

// Bits 25 to 30 of the core's flag word: the kind of the backup in the shared file.
constexpr uint32_t kOwnerShift = 25;
// Six bits from bit 25 on, 0x7E000000, so a kind from 0 to 63 fits.
constexpr uint32_t kOwnerMask = 0x3Fu << kOwnerShift;
constexpr size_t kDigestChunk = 1024;

bool writable_mode(const char* mode) {
  return std::strchr(mode, '+') != nullptr || std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr;
}

// Tests existence only; a file that is there but cannot be read counts as existing.
bool host_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The copies writers killed before their commit left in the folder of a file
// about to be written, removed at the folder's first writable open of the run
// (every file's, as the start-up does). Later opens need not look again: a
// writer of this run removes its own copy when it fails.
void remove_stale_temporaries_once(const std::string& target_host) {
  const size_t slash = target_host.rfind('/');
  // "/a/b.qvd" gives "/a", "/b.qvd" gives "/" and a bare "b.qvd" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_host.substr(0, slash);
  static std::mutex mutex;
  static std::set<std::string> cleaned;
  {
    // The lock covers only the set of folders and is released before the folder itself is
    // searched, so other opens do not wait for the disk.
    std::lock_guard<std::mutex> hold(mutex);
    // Keeps the set from growing without end. A folder forgotten this way is merely searched again
    // at its next writable open.
    if (cleaned.size() >= 256) cleaned.clear();
    if (!cleaned.insert(folder).second) return;
  }
  plat::remove_stale_temporaries(folder.c_str());
}

void stamp(uint8_t* header, size_t at) { tmq_ud_TimeText(header + at); }

// Takes over the file: whatever the outcome, a non-null handle is gone afterwards, abandoned on
// bad arguments and closed otherwise.
int write_header_and_close(TmqUdFile* file, uint8_t* header, const char* kindName, uint32_t length, uint32_t versionA,
                           uint32_t versionB) {
  if (file == nullptr) return kUdRefused;
  if (header == nullptr || length < kUdHeaderOwnFields) {
    tmq_ud_Abandon(file);
    return kUdBadArgument;
  }
  tmq_ud_BuildHeader(header, kindName, length, versionA, versionB);
  // A failure is only noted here; Close then drops the copy and reports the failed write.
  if (tmq_ud_Seek(file, 0, SEEK_SET) != 0 || tmq_ud_Write(header, length, 1, file) != 1) file->failed = true;
  return tmq_ud_Close(file);
}

void* data_alloc(size_t size) {
  TmqModuleHooks* hk = tmq_hc_Hooks();
  return hk->dalAlloc ? hk->dalAlloc(static_cast<uint32_t>(size)) : nullptr;
}

}  // namespace

// On failure with a usable buffer, out holds an empty string unless the name was null. The
// separator is a backslash, which plat::to_host_path deals with when the file is opened.
bool tmq_ud_JoinPath(char* out, const char* folder, size_t folderLength, const char* name) {
  if (out == nullptr || name == nullptr) return false;
  out[0] = 0;
  if (folder == nullptr) folderLength = 0;
  const size_t nameLength = std::strlen(name);
  // The equal case is refused as well, to leave room for the terminator. A 5-character folder and
  // "CustomCamera.qvd" make 5 + 1 + 16 = 22 characters and need 23 bytes.
  if (folderLength + 1 + nameLength >= kUdPathCapacity) return false;
  if (folderLength) std::memcpy(out, folder, folderLength);
  out[folderLength] = '\\';
  std::memcpy(out + folderLength + 1, name, nameLength + 1);
  return true;
}

// Returns a pointer into the core state, not a copy, so it is good only as long as that state is.
const char* tmq_ud_UserFolder(size_t* length) {
  TmqCore* core = tmq_hc_GetCore();
  if (core == nullptr || core->state == nullptr) return nullptr;
  const char* folder = core->state->userDataFolder;
  // Without a folder there is no user data: "\\name" would reach the device root.
  if (folder[0] == 0) return nullptr;
  if (length) *length = strnlen(folder, TMQ_PATH_FIELD - 1);
  return folder;
}

// Writing is allowed unless a hook is installed and answers -1; a missing core or hook does not
// forbid it.
bool tmq_ud_MayWrite() {
  TmqCore* core = tmq_hc_GetCore();
  if (core == nullptr || core->portApi.reserved27 == nullptr) return true;
  auto hook = reinterpret_cast<TmqUdWriteHookFn>(core->portApi.reserved27);
  return hook(core) != -1;
}

TmqUdFile* tmq_ud_OpenPath(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || path[0] == 0 || mode[0] == 0) return nullptr;
  const bool writable = writable_mode(mode);
  // Asked before anything is touched, so a refused open creates no copy and removes no leftovers.
  if (writable && !tmq_ud_MayWrite()) return nullptr;
  auto* f = new (std::nothrow) TmqUdFile;
  if (f == nullptr) return nullptr;
  f->target = plat::to_host_path(path);
  if (!writable) {
    // A read-only open uses the target itself and leaves temp empty, which the other functions
    // take as the sign of a file that cannot be written.
    f->stream = tmq_port_FileOpen(f->target.c_str(), mode);
  } else {
    // Must come before this open makes its own copy, which the search could otherwise take for a
    // leftover.
    remove_stale_temporaries_once(f->target);
    f->temp = plat::temporary_path_for(f->target);
    // Modes other than "w" build on the old content, so "rb+" on an existing file copies it first,
    // while "wb+" starts empty and needs no copy.
    const bool keep = mode[0] != 'w';
    const bool exists = host_exists(f->target);
    f->created = !keep || !exists;
    bool ready = true;
    if (keep && exists)
      ready = plat::copy_to_temporary(f->target, f->temp);  // no room for the copy: the open fails
    else if (mode[0] == 'r')
      ready = false;  // "r+" of a missing file fails as it would in place
    // The caller's mode is applied to the copy; the target is not opened for writing.
    if (ready) f->stream = tmq_port_FileOpen(f->temp.c_str(), mode);
    // Also clears away a copy that was only partly made.
    if (f->stream == nullptr) ::unlink(f->temp.c_str());
  }
  if (f->stream == nullptr) {
    delete f;
    return nullptr;
  }
  return f;
}

TmqUdFile* tmq_ud_OpenInFolder(const char* folder, size_t folderLength, const char* name, const char* mode) {
  char path[kUdPathCapacity];
  if (!tmq_ud_JoinPath(path, folder, folderLength, name)) return nullptr;
  return tmq_ud_OpenPath(path, mode);
}

TmqUdFile* tmq_ud_Open(const char* name, const char* mode) {
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  return folder ? tmq_ud_OpenInFolder(folder, n, name, mode) : nullptr;
}

TmqUdFile* tmq_ud_OpenOrCreateInFolder(const char* folder, size_t folderLength, const char* name, uint8_t* header) {
  if (!tmq_ud_MayWrite()) return nullptr;
  char path[kUdPathCapacity];
  if (!tmq_ud_JoinPath(path, folder, folderLength, name)) return nullptr;
  TmqUdFile* f = tmq_ud_OpenPath(path, "rb+");
  // Cleared before the creation time may be stamped into it, so header must have room for at least
  // kUdFileHeaderSize bytes.
  if (header) std::memset(header, 0, kUdFileHeaderSize);
  // Only a missing file is created: a file that could not be opened for
  // update (no room for its copy, a read failure) is never replaced by a new
  // one holding just what the caller writes now.
  if (f == nullptr && host_exists(plat::to_host_path(path))) return nullptr;
  if (f == nullptr) {
    f = tmq_ud_OpenInFolder(folder, folderLength, name, "wb+");
    if (f != nullptr && header) stamp(header, kUdHeaderCreated);
  }
  return f;
}

TmqUdFile* tmq_ud_OpenOrCreate(const char* name, uint8_t* header) {
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  return folder ? tmq_ud_OpenOrCreateInFolder(folder, n, name, header) : nullptr;
}

// The count returned is in items of `size` bytes. A short read does not mark the file as failed,
// so callers compare the count themselves.
size_t tmq_ud_Read(void* buffer, size_t size, size_t count, TmqUdFile* file) {
  if (file == nullptr || buffer == nullptr) return 0;
  return tmq_port_FileRead(buffer, size, count, file->stream);
}

size_t tmq_ud_Write(const void* buffer, size_t size, size_t count, TmqUdFile* file) {
  // An empty temp means a read-only open; the write is refused here and the target stays
  // untouched.
  if (file == nullptr || file->temp.empty() || buffer == nullptr) return 0;
  if (plat::safe_write_fault(plat::SafeWriteStep::kWrite, file->target) != 0) {
    file->failed = true;
    return 0;
  }
  const size_t n = tmq_port_FileWrite(buffer, size, count, file->stream);
  // A short write, such as on a full disk, condemns the copy even if the caller does not look at
  // the count.
  if (n != count) file->failed = true;
  return n;
}

int tmq_ud_Seek(TmqUdFile* file, int32_t offset, int origin) {
  if (file == nullptr) return -1;
  const int r = tmq_port_FileSeek(file->stream, offset, origin);
  // A write after a failed seek would land in the wrong place, so the copy must not be committed.
  if (r != 0 && !file->temp.empty()) file->failed = true;
  return r;
}

int32_t tmq_ud_Tell(TmqUdFile* file) { return file ? tmq_port_FileTell(file->stream) : -1; }

// Leaves the position at the end of the file; callers that read afterwards seek back to the start.
int32_t tmq_ud_Length(TmqUdFile* file) {
  if (file == nullptr) return -1;
  // The seek flushes what is buffered: on a written file its failure is a
  // failed write.
  if (tmq_port_FileSeek(file->stream, 0, SEEK_END) != 0) {
    if (!file->temp.empty()) file->failed = true;
    return -1;
  }
  return tmq_port_FileTell(file->stream);
}

bool tmq_ud_IsWritable(const TmqUdFile* file) { return file && !file->temp.empty(); }
bool tmq_ud_WasCreated(const TmqUdFile* file) { return file && file->created; }

int tmq_ud_Close(TmqUdFile* file) {
  if (file == nullptr) return kUdRefused;
  // Closing flushes the last buffered bytes: a failure there is a failed write.
  const bool flushFault =
      !file->temp.empty() && plat::safe_write_fault(plat::SafeWriteStep::kFlush, file->target) != 0;
  // Closed before the commit, so the bytes still buffered are in the copy when it takes the place
  // of the target.
  const int closed = tmq_port_FileClose(file->stream);
  int result = closed;
  if (!file->temp.empty()) {
    // The commit is tried last and only when nothing failed before it. On failure the copy is
    // removed and the target keeps its former content.
    if (closed != 0 || flushFault || file->failed || !plat::commit_temporary(file->temp, file->target)) {
      ::unlink(file->temp.c_str());
      result = kUdWriteFailed;
    }
  }
  delete file;
  return result;
}

void tmq_ud_Abandon(TmqUdFile* file) {
  if (file == nullptr) return;
  tmq_port_FileClose(file->stream);
  if (!file->temp.empty()) ::unlink(file->temp.c_str());
  delete file;
}

int tmq_ud_WriteHeaderStamped(TmqUdFile* file, uint8_t* header, const char* kindName, uint32_t length,
                              uint32_t versionA, uint32_t versionB) {
  // The same test as in write_header_and_close, needed here because stamping writes into the
  // header before that check runs.
  if (file != nullptr && header != nullptr && length >= kUdHeaderOwnFields) {
    // An existing creation time is kept; a zero first byte marks it as not set. The time of
    // writing is renewed on each call.
    if (header[kUdHeaderCreated] == 0) stamp(header, kUdHeaderCreated);
    stamp(header, kUdHeaderWritten);
  }
  return write_header_and_close(file, header, kindName, length, versionA, versionB);
}

int tmq_ud_WriteHeader(TmqUdFile* file, uint8_t* header, const char* kindName, uint32_t length, uint32_t versionA,
                       uint32_t versionB) {
  return write_header_and_close(file, header, kindName, length, versionA, versionB);
}

// Returns 1 only if magic, kind name and digest all agree. The buffer holds the bytes read from
// the start of the file even when the result is 0 for a mismatch.
int tmq_ud_ReadOldHeader(TmqUdFile* file, uint8_t* buffer, size_t length, const TmqUdOldExpected* expected) {
  if (file == nullptr || buffer == nullptr || expected == nullptr || expected->name == nullptr) return 0;
  const int32_t fileLength = tmq_ud_Length(file);
  // Bytes beyond the end of a short file stay 0, so the fields checked below never hold leftovers
  // of the caller.
  std::memset(buffer, 0, length);
  if (fileLength < 0 || tmq_ud_Seek(file, 0, SEEK_SET) != 0) return 0;
  tmq_ud_Read(buffer, 1, length, file);
  if (length < kUdOldHeaderSize) return 0;
  const ByteSpan head(buffer, length);
  if (head.u32(kUdOldHeaderMagic) != kUdOldMagic) return 0;
  const uint32_t covered = head.u32(kUdOldHeaderCovered);
  // Keeps the digest range non-empty and inside the file, so the subtractions below cannot wrap
  // around.
  if (covered <= kUdOldHeaderCovered || covered > static_cast<uint32_t>(fileLength)) return 0;
  const uint8_t* name = buffer + kUdOldHeaderKindName;
  const size_t n = strnlen(expected->name, kUdOldHeaderKindNameSize - 1);
  // The terminator is compared too; otherwise a longer stored name that merely starts with the
  // expected one would pass.
  if (std::memcmp(name, expected->name, n) != 0 || name[n] != 0) return 0;
  if (covered <= length)
    return tmq_util_Md5Check(buffer + kUdOldHeaderCovered, static_cast<int32_t>(covered - kUdOldHeaderCovered),
                             buffer + kUdOldHeaderDigest) != 0
               ? 1
               : 0;
  // The digest reaches beyond the caller's buffer: read the range in chunks.
  if (tmq_ud_Seek(file, kUdOldHeaderCovered, SEEK_SET) != 0) return 0;
  TmqMd5Context md5;
  tmq_util_Md5Init(&md5);
  uint8_t chunk[kDigestChunk];
  uint32_t left = covered - kUdOldHeaderCovered;
  while (left > 0) {
    // With 2500 bytes left the reads are 1024, 1024 and 452; a short one ends the check as a
    // mismatch.
    const size_t want = left < kDigestChunk ? left : kDigestChunk;
    if (tmq_ud_Read(chunk, 1, want, file) != want) return 0;
    tmq_util_Md5Update(&md5, chunk, static_cast<uint32_t>(want));
    left -= static_cast<uint32_t>(want);
  }
  uint8_t digest[16];
  tmq_util_Md5Final(digest, &md5);
  return std::memcmp(digest, buffer + kUdOldHeaderDigest, sizeof digest) == 0 ? 1 : 0;
}

int tmq_ud_CopyFile(const char* source, const char* destination) {
  if (!tmq_ud_MayWrite()) return kUdRefused;
  TmqUdFile* in = tmq_ud_OpenPath(source, "rb");
  if (in == nullptr) return kUdOpenFailed;
  const int32_t length = tmq_ud_Length(in);
  if (length < 0) {
    tmq_ud_Close(in);
    return kUdSeekFailed;
  }
  // An empty source counts as a failed read, so it does not replace the destination with an empty
  // file.
  if (length < 1) {
    tmq_ud_Close(in);
    return kUdReadFailed;
  }
  void* buffer = tmq_port_Alloc(static_cast<size_t>(length));
  if (buffer == nullptr) {
    tmq_ud_Close(in);
    return kUdNoMemory;
  }
  int result = kUdOk;
  TmqUdFile* out = tmq_ud_OpenPath(destination, "wb");
  if (out == nullptr)
    result = kUdOpenFailed;
  else if (tmq_ud_Seek(in, 0, SEEK_SET) != 0)
    result = kUdSeekFailed;
  else if (tmq_ud_Read(buffer, static_cast<size_t>(length), 1, in) != 1)
    result = kUdReadFailed;
  else if (tmq_ud_Write(buffer, static_cast<size_t>(length), 1, out) != 1)
    result = kUdWriteFailed;
  // The destination is replaced only by a complete copy.
  if (out != nullptr) {
    if (result == kUdOk)
      result = tmq_ud_Close(out) == 0 ? kUdOk : kUdWriteFailed;
    else
      tmq_ud_Abandon(out);
  }
  tmq_port_Free(buffer);
  tmq_ud_Close(in);
  return result;
}

int tmq_ud_SharedBackupOwner() {
  TmqCore* core = tmq_hc_GetCore();
  return core ? static_cast<int>((core->flags & kOwnerMask) >> kOwnerShift) : 0;
}

// Route planning and avoided roads have a backup file each. The other kinds share one, so the
// core's flag word remembers whose data it holds.
int tmq_ud_BackupOrRestore(const char* name, int kind, int backup) {
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  if (folder == nullptr || name == nullptr) return kUdRefused;
  char file[kUdPathCapacity], copy[kUdPathCapacity];
  if (!tmq_ud_JoinPath(file, folder, n, name)) return kUdOpenFailed;
  bool shared = false;
  if (kind == kUdBackupRoutePlanning) {
    const std::string backupName = std::string("BK_") + name;
    if (!tmq_ud_JoinPath(copy, folder, n, backupName.c_str())) return kUdOpenFailed;
  } else if (kind == kUdBackupAvoidedRoads) {
    tmq_ud_JoinPath(copy, folder, n, kUdAvoidedRoadsBackupName);
  } else {
    shared = true;
    if (!tmq_ud_JoinPath(copy, folder, n, kUdSharedBackupName)) return kUdOpenFailed;
  }
  if (backup) {
    const int r = tmq_ud_CopyFile(file, copy);
    // The owner changes only after a successful copy, because a failed one leaves the earlier
    // backup, and its owner, in place.
    if (r == kUdOk && shared) {
      // Not null here: tmq_ud_UserFolder gives no folder without a core.
      TmqCore* core = tmq_hc_GetCore();
      // Replaces the six owner bits and keeps the rest: kind 3 becomes 0x06000000.
      core->flags = (core->flags & ~kOwnerMask) | ((static_cast<uint32_t>(kind) << kOwnerShift) & kOwnerMask);
    }
    return r;
  }
  // Restoring a shared backup made by another kind would put that kind's data into this file.
  if (shared && tmq_ud_SharedBackupOwner() != kind) return kUdRefused;
  return tmq_ud_CopyFile(copy, file);
}

// On success the caller owns the buffer and must hand it back to tmq_ud_FreeWholeFile with the
// same heap value. On failure buffer stays null and length 0, where given.
int tmq_ud_ReadWholeFile(const char* path, uint8_t** buffer, int32_t* length, int* heap) {
  if (buffer) *buffer = nullptr;
  if (length) *length = 0;
  if (path == nullptr || buffer == nullptr || length == nullptr || heap == nullptr) return kUdBadArgument;
  TmqUdFile* f = tmq_ud_OpenPath(path, "rb");
  if (f == nullptr) return kUdOpenFailed;
  const int32_t n = tmq_ud_Length(f);
  if (n < 0) {
    tmq_ud_Close(f);
    return kUdSeekFailed;
  }
  if (n == 0) {
    tmq_ud_Close(f);
    return kUdEmptyFile;
  }
  // The data heap is tried first and the platform heap second; heap records which one supplied the
  // block.
  void* block = data_alloc(static_cast<size_t>(n));
  *heap = kUdHeapData;
  if (block == nullptr) {
    block = tmq_port_Alloc(static_cast<size_t>(n));
    *heap = kUdHeapPlatform;
  }
  if (block == nullptr) {
    tmq_ud_Close(f);
    return kUdNoMemory;
  }
  auto* bytes = static_cast<uint8_t*>(block);
  int result = kUdOk;
  if (tmq_ud_Seek(f, 0, SEEK_SET) != 0)
    result = kUdSeekFailed;
  else if (tmq_ud_Read(bytes, static_cast<size_t>(n), 1, f) != 1)
    result = kUdReadFailed;
  tmq_ud_Close(f);
  if (result != kUdOk) {
    // The block is released before it was ever stored in the caller's pointer, so no dangling
    // address gets out.
    tmq_ud_FreeWholeFile(bytes, *heap);
    return result;
  }
  *buffer = bytes;
  *length = n;
  return kUdOk;
}

// The heap value must be the one ReadWholeFile reported, since the two heaps have different
// release functions.
void tmq_ud_FreeWholeFile(uint8_t* buffer, int heap) {
  if (buffer == nullptr) return;
  if (heap == kUdHeapData) {
    TmqModuleHooks* hk = tmq_hc_Hooks();
    if (hk->dalFree) hk->dalFree(buffer);
  } else {
    tmq_port_Free(buffer);
  }
}

bool tmq_ud_SetAside(const char* path) { return path != nullptr && plat::set_aside_corrupt_file(path); }

bool tmq_ud_SetAsideInUserFolder(const char* name) {
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  char path[kUdPathCapacity];
  // The order of the tests matters: path is filled only once a folder is known and the join
  // succeeded.
  return folder != nullptr && tmq_ud_JoinPath(path, folder, n, name) && tmq_ud_SetAside(path);
}
