// The file table over the user-data file layer.
#include "userdata/file/ud_file_api.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/api_tables.h"
#include "core/core_block.h"
#include "userdata/file/ud_file.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

struct Slot {
  TmqUdFile* file = nullptr;
  uint32_t flags = 0;
  TmqUdFileKind kind{};
};

// The slot table. Guarded, so that the table may also be used off the UI thread.
struct SlotTable {
  std::mutex mutex;
  Slot slots[kUdFileSlotCount];
};
SlotTable& table() {
  static SlotTable t;
  return t;
}

void (*g_folderChanged)(const char* folder) = nullptr;

constexpr size_t kDigestChunk = 1024;

Slot* find(void* file) {
  if (file == nullptr) return nullptr;
  for (Slot& s : table().slots)
    if ((s.flags & kUdSlotOpen) && s.file == file) return &s;
  return nullptr;
}

void fresh_header(uint8_t* h, const Slot& s, uint32_t covered) {
  std::memset(h, 0, kUdFileHeaderSize);
  wr_u32(h + kUdFileHeaderCovered, covered);
  wr_u32(h + kUdHeaderMagic, kUdMagic);
  std::memcpy(h + kUdHeaderKindName, s.kind.name, strnlen(s.kind.name, sizeof s.kind.name - 1));
  wr_u32(h + kUdHeaderVersionA, s.kind.versionA);
  wr_u32(h + kUdHeaderVersionB, s.kind.versionB);
  if (s.flags & kUdSlotCreated) tmq_ud_TimeText(h + kUdHeaderCreated);
  tmq_ud_TimeText(h + kUdHeaderWritten);
}

// MD5 of `length` file bytes from `offset`, read in chunks; false on a short read.
bool file_digest(TmqUdFile* f, int32_t offset, uint32_t length, uint8_t out[16]) {
  if (tmq_ud_Seek(f, offset, SEEK_SET) != 0) return false;
  TmqMd5Context md5;
  tmq_util_Md5Init(&md5);
  uint8_t chunk[kDigestChunk];
  while (length > 0) {
    const size_t want = length < kDigestChunk ? length : kDigestChunk;
    if (tmq_ud_Read(chunk, 1, want, f) != want) return false;
    tmq_util_Md5Update(&md5, chunk, static_cast<uint32_t>(want));
    length -= static_cast<uint32_t>(want);
  }
  tmq_util_Md5Final(out, &md5);
  return true;
}

void kind_from_header(TmqUdFileKind* kind, const uint8_t* h) {
  std::memset(kind, 0, sizeof *kind);
  std::memcpy(kind->name, h + kUdHeaderKindName, sizeof kind->name - 1);
  kind->versionA = rd_u32(h + kUdHeaderVersionA);
  kind->versionB = rd_u32(h + kUdHeaderVersionB);
}

using tmq_api::put;

}  // namespace

void* tmq_ud_FileOpen(const char* path, const char* mode, TmqUdFileKind* kind, int32_t* valid) {
  TmqCore* core = tmq_hc_GetCore();
  if (core == nullptr || core->state == nullptr || path == nullptr || mode == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(table().mutex);
  Slot* slot = nullptr;
  for (Slot& s : table().slots)
    if (!(s.flags & kUdSlotOpen)) {
      slot = &s;
      break;
    }
  if (slot == nullptr) return nullptr;
  char amended[16] = {};
  const size_t n = strnlen(mode, sizeof amended - 2);
  std::memcpy(amended, mode, n);
  uint32_t flags = kUdSlotOpen;
  if (std::strchr(amended, '+')) flags |= kUdSlotWritable;
  if (std::strchr(amended, 'w')) {
    flags |= kUdSlotCreated;
    if (!(flags & kUdSlotWritable)) {
      amended[n] = '+';
      flags |= kUdSlotWritable;
    }
  }
  TmqUdFile* f = tmq_ud_OpenPath(path, amended);
  if (f == nullptr) return nullptr;
  Slot fresh;
  fresh.file = f;
  fresh.flags = flags;
  if ((flags & kUdSlotCreated) || valid == nullptr) {
    if (kind) fresh.kind = *kind;
  } else {
    uint8_t h[kUdFileHeaderSize] = {};
    const bool read = tmq_ud_Seek(f, 0, SEEK_SET) == 0 && tmq_ud_Read(h, 1, sizeof h, f) == sizeof h;
    *valid = 0;
    if (read && rd_u32(h + kUdHeaderMagic) == kUdMagic) {
      const uint32_t covered = rd_u32(h + kUdFileHeaderCovered);
      const int32_t length = tmq_ud_Length(f);
      uint8_t digest[16];
      // The covered range must lie inside the file.
      if (length >= 0 && covered >= kUdFileHeaderEmptyCovered &&
          covered <= static_cast<uint32_t>(length) - kUdFileHeaderDigestFrom &&
          file_digest(f, kUdFileHeaderDigestFrom, covered, digest))
        *valid = std::memcmp(digest, h + kUdHeaderDigest, sizeof digest) == 0 ? 1 : 0;
    }
    if (read) {
      kind_from_header(&fresh.kind, h);
      if (kind) *kind = fresh.kind;
    } else if (kind) {
      std::memset(kind, 0, sizeof *kind);
    }
  }
  if (tmq_ud_Seek(f, kUdFileHeaderSize, SEEK_SET) != 0 && !(flags & kUdSlotCreated)) {
    // An existing file shorter than its header: reads give nothing.
    tmq_ud_Seek(f, 0, SEEK_END);
  }
  *slot = fresh;
  return f;
}

size_t tmq_ud_FileWrite(const void* data, size_t size, size_t count, void* file) {
  std::lock_guard<std::mutex> lock(table().mutex);
  Slot* s = find(file);
  if (s == nullptr || !(s->flags & kUdSlotWritable)) return 0;
  s->flags |= kUdSlotWritten;
  return tmq_ud_Write(data, size, count, s->file);
}

size_t tmq_ud_FileWriteWhole(const void* data, size_t size, size_t count, void* file) {
  std::lock_guard<std::mutex> lock(table().mutex);
  Slot* s = find(file);
  if (s == nullptr || !(s->flags & kUdSlotWritable)) return 0;
  if (data == nullptr && size * count != 0) return 0;
  s->flags &= ~kUdSlotWritten;
  const uint64_t body = uint64_t{size} * count;
  if (body > 0x7FFFFFFFu - kUdFileHeaderSize) return 0;
  uint8_t h[kUdFileHeaderSize];
  fresh_header(h, *s, static_cast<uint32_t>(body) + kUdFileHeaderEmptyCovered);
  const void* parts[2] = {h + kUdFileHeaderDigestFrom, data};
  const int32_t lengths[2] = {static_cast<int32_t>(kUdFileHeaderSize - kUdFileHeaderDigestFrom),
                              static_cast<int32_t>(body)};
  tmq_util_Md5Parts(parts, lengths, body ? 2 : 1, h + kUdHeaderDigest);
  if (tmq_ud_Seek(s->file, 0, SEEK_SET) != 0 || tmq_ud_Write(h, sizeof h, 1, s->file) != 1) return 0;
  return count ? tmq_ud_Write(data, size, count, s->file) : 0;
}

size_t tmq_ud_FileRead(void* buffer, size_t size, size_t count, void* file) {
  std::lock_guard<std::mutex> lock(table().mutex);
  Slot* s = find(file);
  return s ? tmq_ud_Read(buffer, size, count, s->file) : 0;
}

int tmq_ud_FileSeek(void* file, int32_t offset, int origin) {
  std::lock_guard<std::mutex> lock(table().mutex);
  Slot* s = find(file);
  if (s == nullptr) return -1;
  if (origin == SEEK_SET) {
    if (offset < 0 || offset > 0x7FFFFFFF - static_cast<int32_t>(kUdFileHeaderSize)) return -1;
    offset += static_cast<int32_t>(kUdFileHeaderSize);
  }
  return tmq_ud_Seek(s->file, offset, origin);
}

int tmq_ud_FileClose(void* file) {
  std::lock_guard<std::mutex> lock(table().mutex);
  Slot* s = find(file);
  if (s == nullptr) return kUdRefused;
  Slot closing = *s;
  *s = Slot{};
  if (closing.flags & kUdSlotWritten) {
    TmqUdFile* f = closing.file;
    const int32_t length = tmq_ud_Length(f);
    uint8_t h[kUdFileHeaderSize];
    if (length >= static_cast<int32_t>(kUdFileHeaderSize)) {
      fresh_header(h, closing, static_cast<uint32_t>(length) - kUdFileHeaderDigestFrom);
      uint8_t digest[16];
      const bool ok =
          tmq_ud_Seek(f, 0, SEEK_SET) == 0 && tmq_ud_Write(h, sizeof h, 1, f) == 1 &&
          file_digest(f, kUdFileHeaderDigestFrom, static_cast<uint32_t>(length) - kUdFileHeaderDigestFrom, digest);
      std::memcpy(h + kUdHeaderDigest, digest, sizeof digest);
      if (!ok || tmq_ud_Seek(f, 0, SEEK_SET) != 0 || tmq_ud_Write(h, kUdFileHeaderDigestFrom, 1, f) != 1) {
        tmq_ud_Abandon(f);
        return kUdWriteFailed;
      }
    } else {
      // Written, but not even a header long: nothing a reader could check.
      tmq_ud_Abandon(f);
      return kUdWriteFailed;
    }
  }
  return tmq_ud_Close(closing.file);
}

int32_t tmq_ud_FileSize(void* file) {
  std::lock_guard<std::mutex> lock(table().mutex);
  Slot* s = find(file);
  return s ? tmq_ud_Length(s->file) : -1;
}

int32_t tmq_ud_FileReadChecked(uint8_t** body, uint8_t* buffer, int32_t size, void* file) {
  std::lock_guard<std::mutex> lock(table().mutex);
  Slot* s = find(file);
  if (body) *body = nullptr;
  if (s == nullptr || buffer == nullptr || size < static_cast<int32_t>(kUdFileHeaderSize)) return 0;
  if (tmq_ud_Seek(s->file, 0, SEEK_SET) != 0) return 0;
  const size_t got = tmq_ud_Read(buffer, 1, static_cast<size_t>(size), s->file);
  if (got < kUdFileHeaderSize) return 0;
  const uint32_t covered = rd_u32(buffer + kUdFileHeaderCovered);
  // The digest must cover bytes actually read.
  if (covered > got - kUdFileHeaderDigestFrom) return 0;
  if (!tmq_util_Md5Check(buffer + kUdFileHeaderDigestFrom, static_cast<int32_t>(covered), buffer + kUdHeaderDigest))
    return 0;
  if (body) *body = buffer + kUdFileHeaderSize;
  return 1;
}

int tmq_ud_SetUserFolder(const char* path) {
  TmqCore* core = tmq_hc_GetCore();
  if (core == nullptr || core->state == nullptr) return kUdNotReady;
  if (path == nullptr || path[0] == 0) return kUdBadArgument;
  size_t n = strnlen(path, TMQ_PATH_FIELD);
  if (n > TMQ_PATH_FIELD - 1) return kUdFull;
  TmqHcState* s = core->state;
  tmq_port_LockObject(&core->sync);
  // No synchronisation job goes on over the old folder.
  for (TmqSyncJob* job : s->syncJobs) tmq_hc_ResetSyncJobState(job);
  std::memcpy(s->userDataFolder, path, n);
  s->userDataFolder[n] = 0;
  if (n > 0 && (s->userDataFolder[n - 1] == '\\' || s->userDataFolder[n - 1] == '/')) s->userDataFolder[--n] = 0;
  s->pathLengths[0] = (s->pathLengths[0] & ~(0x3FFu << 20)) | (static_cast<uint32_t>(n) & 0x3FF) << 20;
  if ((core->flags & TMQ_CORE_ONLINE) && g_folderChanged) g_folderChanged(s->userDataFolder);
  tmq_port_UnlockObject(&core->sync);
  return kUdOk;
}

void tmq_ud_SetFolderChangedHook(void (*hook)(const char* folder)) { g_folderChanged = hook; }

void tmq_ud_ResetFileSlots() {
  std::lock_guard<std::mutex> lock(table().mutex);
  for (Slot& s : table().slots) {
    if (s.flags & kUdSlotOpen) tmq_ud_Abandon(s.file);
    s = Slot{};
  }
}

void tmq_ud_InstallUdFileApi(TmqUdFileApi* t, int flag) {
  if (t == nullptr || flag != 1) return;
  put(t, kUdFileApiOpen, tmq_ud_FileOpen);
  put(t, kUdFileApiWrite, tmq_ud_FileWrite);
  put(t, kUdFileApiWriteWhole, tmq_ud_FileWriteWhole);
  put(t, kUdFileApiRead, tmq_ud_FileRead);
  put(t, kUdFileApiSeek, tmq_ud_FileSeek);
  put(t, kUdFileApiClose, tmq_ud_FileClose);
  put(t, kUdFileApiSize, tmq_ud_FileSize);
  put(t, kUdFileApiReadChecked, tmq_ud_FileReadChecked);
  put(t, kUdFileApiSetUserFolder, tmq_ud_SetUserFolder);
}
