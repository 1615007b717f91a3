// Resource-layer files: plain files, sub-files, archive members, paths.
#include "hml/hml_file.h"

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "hml/hml_internal.h"
#include <new>
#include "hml/hml_zip.h"
#include "hml/porting.h"
#include "platform/file.h"

namespace {

// ---- plain files ----
FILE* plain_handle(TmqHmlFile* f) { return reinterpret_cast<HmlPlainFile*>(f)->handle; }

size_t plain_read(void* buffer, size_t item, size_t count, TmqHmlFile* f) {
  return std::fread(buffer, item, count, plain_handle(f));
}
size_t plain_write(const void* buffer, size_t item, size_t count, TmqHmlFile* f) {
  return std::fwrite(buffer, item, count, plain_handle(f));
}
int32_t plain_seek(TmqHmlFile* f, int32_t offset, int32_t origin) {
  if (origin < 0 || origin > 2) return -1;
  return std::fseek(plain_handle(f), long(offset), origin) == 0 ? 0 : -1;
}
int32_t plain_tell(TmqHmlFile* f) {
  long p = std::ftell(plain_handle(f));
  return p > INT32_MAX ? INT32_MAX : int32_t(p);
}
int32_t plain_size(TmqHmlFile* f) {
  int64_t s = tmq_hml_SysSize(plain_handle(f));
  return s > INT32_MAX ? INT32_MAX : int32_t(s);
}
int32_t plain_flush(TmqHmlFile* f) { return std::fflush(plain_handle(f)) == 0 ? 0 : -1; }
int32_t plain_close(TmqHmlFile* f) {
  TmqHmlContext* c = tmq_hml_GetContext();
  int32_t rc = tmq_hml_FileClose(plain_handle(f));
  reinterpret_cast<HmlPlainFile*>(f)->handle = nullptr;
  if (tmq_hml_FreeTo(c->plainfile_pool, f) == 0) c->open_plainfiles--;
  return rc;
}

// ---- sub-files ----
HmlSubFile* sub(TmqHmlFile* f) { return reinterpret_cast<HmlSubFile*>(f); }

size_t sub_read(void* buffer, size_t item, size_t count, TmqHmlFile* f) {
  HmlSubFile* s = sub(f);
  if (s->position >= s->size || item == 0 || count == 0) return 0;
  if (!s->positioned) {
    s->positioned = 1;
    fseeko(s->handle, off_t(s->start + uint64_t(s->position)), SEEK_SET);
  }
  uint64_t left = uint64_t(s->size - s->position);
  if (left / item < count) {
    size_t items = size_t(left / item);
    size_t got = items ? std::fread(buffer, item, items, s->handle) : 0;
    s->position = s->size;
    s->positioned = 0;
    return got;
  }
  size_t got = std::fread(buffer, item, count, s->handle);
  s->position += int32_t(got * item);
  if (got != count) s->positioned = 0;
  return got;
}
int32_t sub_seek(TmqHmlFile* f, int32_t offset, int32_t origin) {
  HmlSubFile* s = sub(f);
  int64_t target = offset;
  if (origin == 1) target += s->position;
  else if (origin == 2) target += s->size;
  else if (origin != 0) return -1;
  if (target < 0 || target > INT32_MAX) return -1;
  if (target < s->size) fseeko(s->handle, off_t(s->start + uint64_t(target)), SEEK_SET);
  s->positioned = target < s->size ? 1 : 0;
  s->position = int32_t(target);
  return 0;
}
int32_t sub_tell(TmqHmlFile* f) { return sub(f)->position; }
int32_t sub_size(TmqHmlFile* f) { return sub(f)->size; }
int32_t sub_close(TmqHmlFile* f) {
  TmqHmlContext* c = tmq_hml_GetContext();
  int32_t rc = tmq_hml_FileClose(sub(f)->handle);
  sub(f)->handle = nullptr;
  if (tmq_hml_FreeTo(c->subfile_pool, f) == 0) c->open_subfiles--;
  return rc;
}

bool read_exact_at(FILE* fh, uint64_t offset, uint8_t* buf, size_t n) {
  if (fseeko(fh, off_t(offset), SEEK_SET) != 0) return false;
  return std::fread(buf, 1, n, fh) == n;
}

// Opens the file behind a file object and takes the object's room from its
// pool: the room, with the open handle in *fh, or null with the last error set.
void* open_with_object(const char* path, const char* mode, TmqHmlAllocator* pool, uint32_t size, FILE** fh) {
  *fh = tmq_hml_FileOpen(path, mode);
  if (*fh == nullptr) {
    tmq_hml_SetLastError(TQHML_ERR_OPEN);
    return nullptr;
  }
  void* obj = tmq_hml_AllocFrom(pool, size);
  if (obj == nullptr) {
    tmq_hml_FileClose(*fh);
    tmq_hml_SetLastError(TQHML_ERR_NO_FILE_OBJECT);
  }
  return obj;
}

}  // namespace

TmqHmlFile* tmq_hml_OpenRawFile(const char* path, const char* mode) {
  hml_ensure_init();
  tmq_hml_ClearLastError();
  TmqHmlContext* c = tmq_hml_GetContext();
  if (path == nullptr || mode == nullptr) {
    tmq_hml_SetLastError(TQHML_ERR_OPEN);
    return nullptr;
  }
  FILE* fh = nullptr;
  void* obj = open_with_object(path, mode, c->plainfile_pool, sizeof(HmlPlainFile), &fh);
  if (obj == nullptr) return nullptr;
  auto* p = new (obj) HmlPlainFile{};
  p->head.kind = TQHML_FILE_PLAIN;
  p->head.read = plain_read;
  p->head.close = plain_close;
  p->head.seek = plain_seek;
  p->head.tell = plain_tell;
  p->head.size = plain_size;
  p->head.write = plain_write;
  p->head.flush = plain_flush;
  p->head.priv = &p->handle;
  p->handle = fh;
  c->open_plainfiles++;
  return &p->head;
}

TmqHmlFile* tmq_hml_OpenRawFileLocked(const char* path, const char* mode) {
  hml_ensure_init();
  tmq_hml_Lock();
  TmqHmlFile* f = tmq_hml_OpenRawFile(path, mode);
  tmq_hml_Unlock();
  return f;
}

TmqHmlFile* tmq_hml_OpenSubFile(const char* container, uint64_t start, int32_t size) {
  hml_ensure_init();
  tmq_hml_ClearLastError();
  TmqHmlContext* c = tmq_hml_GetContext();
  if (container == nullptr || size < 0) {
    tmq_hml_SetLastError(TQHML_ERR_BAD_PARAMETERS);
    return nullptr;
  }
  FILE* fh = nullptr;
  void* obj = open_with_object(container, "rb", c->subfile_pool, sizeof(HmlSubFile), &fh);
  if (obj == nullptr) return nullptr;
  fseeko(fh, off_t(start), SEEK_SET);
  auto* s = new (obj) HmlSubFile{};
  s->head.kind = TQHML_FILE_SUB;
  s->head.read = sub_read;
  s->head.close = sub_close;
  s->head.seek = sub_seek;
  s->head.tell = sub_tell;
  s->head.size = sub_size;
  s->head.write = nullptr;
  s->head.flush = nullptr;
  s->head.priv = &s->handle;
  s->handle = fh;
  s->start = start;
  s->size = size;
  s->position = 0;
  s->positioned = 0;
  c->open_subfiles++;
  return &s->head;
}

TmqHmlFile* tmq_hml_Open(const char* path) {
  hml_ensure_init();
  tmq_hml_ClearLastError();
  TmqHmlContext* c = tmq_hml_GetContext();
  if (c->archive_count == 0 || path == nullptr) return nullptr;
  size_t len = std::strlen(path);
  if (len >= size_t(kHmlPathMax)) {
    // Longer than the path buffers: refused rather than truncated.
    tmq_hml_SetLastError(TQHML_ERR_BAD_PARAMETERS);
    return nullptr;
  }
  char name[kHmlPathMax];
  std::memcpy(name, path, len + 1);
  tmq_hml_NormalizePath(name);
  tmq_hml_StripPrefix(name);
  uint32_t h = tmq_hml_StrHash(name);
  for (int32_t i = c->archive_count - 1; i >= 0; --i) {
    TmqHmlArchiveSlot& a = c->archives[i];
    if (a.names == nullptr) continue;
    auto* m = static_cast<TmqHmlMember*>(tmq_hml_HashFind(a.names, name, h));
    if (m == nullptr) continue;
    if (m->size > uint32_t(INT32_MAX)) {
      tmq_hml_SetLastError(TQHML_ERR_ARCHIVE_BAD);
      return nullptr;
    }
    if (m->data_offset == 0) {
      FILE* fh = tmq_hml_FileOpen(a.path, "rb");
      if (fh == nullptr) {
        tmq_hml_SetLastError(TQHML_ERR_OPEN);
        return nullptr;
      }
      uint8_t lh[hml_zip::kLocalHeaderSize];
      bool ok = read_exact_at(fh, m->local_header_offset, lh, sizeof lh);
      tmq_hml_FileClose(fh);
      uint64_t data = 0;
      if (!ok || !tmq_hml_LocalDataOffset(lh, m->local_header_offset, &data)) {
        tmq_hml_SetLastError(TQHML_ERR_ARCHIVE_BAD);
        return nullptr;
      }
      if ((a.archive_size != 0 && data + m->size > a.archive_size) || data > 0xFFFFFFFFull) {
        tmq_hml_SetLastError(TQHML_ERR_ARCHIVE_BAD);
        return nullptr;
      }
      m->data_offset = uint32_t(data);
    }
    return tmq_hml_OpenSubFile(a.path, m->data_offset, int32_t(m->size));
  }
  return nullptr;
}

TmqHmlFile* tmq_hml_OpenLocked(const char* path) {
  hml_ensure_init();
  tmq_hml_Lock();
  TmqHmlFile* f = tmq_hml_Open(path);
  tmq_hml_Unlock();
  return f;
}

int32_t tmq_hml_IsWriteMode(const char* mode) {
  if (mode == nullptr) return 1;
  return (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) ? 1 : 0;
}

size_t tmq_hml_Read(void* buffer, size_t item_size, size_t count, TmqHmlFile* f) {
  if (item_size == 0 || count == 0 || f == nullptr || buffer == nullptr || f->read == nullptr) return 0;
  return f->read(buffer, item_size, count, f);
}

size_t tmq_hml_Write(const void* buffer, size_t item_size, size_t count, TmqHmlFile* f) {
  if (f == nullptr || buffer == nullptr) return 0;
  if (f->kind == TQHML_FILE_SUB) {
    if (f->write != nullptr) tmq_hml_FatalError("sub file can't write");
    return 0;
  }
  if (f->write == nullptr || item_size == 0 || count == 0) return 0;
  return f->write(buffer, item_size, count, f);
}

int32_t tmq_hml_Seek(TmqHmlFile* f, int32_t offset, int32_t origin) {
  if (f == nullptr || f->seek == nullptr) return -1;
  return f->seek(f, offset, origin);
}
int32_t tmq_hml_Tell(TmqHmlFile* f) { return (f && f->tell) ? f->tell(f) : -1; }
int32_t tmq_hml_GetSize(TmqHmlFile* f) { return (f && f->size) ? f->size(f) : -1; }
int32_t tmq_hml_Flush(TmqHmlFile* f) { return (f && f->flush) ? f->flush(f) : -1; }

int32_t tmq_hml_CloseLocked(TmqHmlFile* f) {
  if (f == nullptr || f->close == nullptr) return -1;
  tmq_hml_Lock();
  int32_t rc = f->close(f);
  tmq_hml_Unlock();
  return rc;
}

char* tmq_hml_ReadLine(char* buffer, int32_t capacity, TmqHmlFile* f) {
  if (buffer == nullptr || capacity < 1) return nullptr;
  if (capacity == 1) {
    buffer[0] = 0;
    return buffer;
  }
  int32_t n = 0;
  while (n < capacity - 1) {
    char ch;
    if (tmq_hml_Read(&ch, 1, 1, f) != 1) {
      if (n == 0) return nullptr;
      break;
    }
    if (ch == '\r') {
      char lf;
      tmq_hml_Read(&lf, 1, 1, f);
      break;
    }
    if (ch == '\n') break;
    buffer[n++] = ch;
  }
  buffer[n] = 0;
  return buffer;
}

char* tmq_hml_NormalizePath(char* text) {
  if (text == nullptr) return nullptr;
  char* out = text;
  bool last_sep = false;
  for (char* in = text; *in; ++in) {
    char ch = *in;
    if (ch == '\\' || ch == '/') {
      if (last_sep) continue;
      last_sep = true;
      *out++ = '/';
      continue;
    }
    last_sep = false;
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    *out++ = ch;
  }
  *out = 0;
  return text;
}

int32_t tmq_hml_AddPrefix(const char* folder) {
  TmqHmlContext* c = tmq_hml_GetContext();
  if (folder == nullptr || c->prefix_count >= kHmlMaxPrefixes) return 0;
  size_t len = std::strlen(folder);
  if (len == 0) return 0;  // an empty prefix would strip every path's first separator
  if (len >= size_t(kHmlPathMax)) return 0;  // refused, never truncated
  char copy[kHmlPathMax];
  std::memcpy(copy, folder, len + 1);
  tmq_hml_NormalizePath(copy);
  size_t nlen = std::strlen(copy);  // the normalised length is what gets compared
  for (int32_t i = 0; i < c->prefix_count; ++i)
    if (std::strcmp(c->prefixes[i], copy) == 0) return 0;
  std::memcpy(c->prefixes[c->prefix_count], copy, nlen + 1);
  c->prefix_lengths[c->prefix_count] = int32_t(nlen);
  c->prefix_count++;
  return 0;
}

int32_t tmq_hml_StripPrefix(char* path) {
  TmqHmlContext* c = tmq_hml_GetContext();
  if (path == nullptr) return 0;
  if (!c->program_folder_registered) {
    c->program_folder_registered = 1;
    tmq_hml_AddPrefix(tmq_port_GetProgramFolder());
  }
  int32_t plen = int32_t(std::strlen(path));
  for (int32_t i = 0; i < c->prefix_count; ++i) {
    int32_t l = c->prefix_lengths[i];
    if (l >= plen) continue;
    if (std::memcmp(c->prefixes[i], path, size_t(l)) != 0) continue;
    if (path[l] != '/') return 0;
    std::memmove(path, path + l + 1, size_t(plen - l));  // includes the terminator
    return 1;
  }
  return 0;
}

int32_t tmq_hml_ForEachMember(int32_t index, int32_t (*callback)(const char*, uint32_t, void*), void* user) {
  TmqHmlContext* c = tmq_hml_GetContext();
  if (index < 0 || index >= c->archive_count || callback == nullptr || c->archives[index].names == nullptr)
    return -1;
  struct Ctx {
    int32_t (*cb)(const char*, uint32_t, void*);
    void* user;
  } ctx{callback, user};
  return tmq_hml_HashForEach(
      c->archives[index].names,
      [](TmqHmlHashTable*, const char*, void* value, void* u) -> int32_t {
        auto* x = static_cast<Ctx*>(u);
        auto* m = static_cast<TmqHmlMember*>(value);
        return x->cb(m->name, m->size, x->user);
      },
      &ctx);
}

int32_t tmq_hml_FindMembers(const char* folder, const char* pattern,
                            int32_t (*callback)(const char* name, uint32_t size, void* user), void* user) {
  hml_ensure_init();
  TmqHmlContext* c = tmq_hml_GetContext();
  if (folder == nullptr || callback == nullptr) return 0;
  const size_t len = std::strlen(folder);
  if (len >= size_t(kHmlPathMax)) return 0;
  char dir[kHmlPathMax];
  std::memcpy(dir, folder, len + 1);
  tmq_hml_NormalizePath(dir);
  size_t dlen = std::strlen(dir);
  if (dlen > 0 && dir[dlen - 1] == '/') dir[--dlen] = 0;
  // A folder equal to a prefix is the archive's root.
  char probe[kHmlPathMax + 2];
  std::memcpy(probe, dir, dlen);
  std::memcpy(probe + dlen, "/x", 3);
  if (tmq_hml_StripPrefix(probe)) {
    dlen = std::strlen(probe) - 1;
    probe[dlen] = 0;
    if (dlen > 0) probe[--dlen] = 0;  // drop the separator before the probe
    std::memcpy(dir, probe, dlen + 1);
  }
  struct Ctx {
    const char* dir;
    size_t dlen;
    const char* pattern;
    std::set<std::string> seen;
    int32_t (*cb)(const char*, uint32_t, void*);
    void* user;
    int32_t count;
    bool stop;
  } ctx{dir, dlen, pattern, {}, callback, user, 0, false};
  for (int32_t i = c->archive_count - 1; i >= 0 && !ctx.stop; --i) {
    if (c->archives[i].names == nullptr) continue;
    tmq_hml_HashForEach(
        c->archives[i].names,
        [](TmqHmlHashTable*, const char* key, void* value, void* u) -> int32_t {
          auto* x = static_cast<Ctx*>(u);
          const size_t klen = std::strlen(key);
          size_t skip = 0;
          if (x->dlen > 0) {
            if (klen <= x->dlen + 1 || std::memcmp(key, x->dir, x->dlen) != 0 || key[x->dlen] != '/') return 0;
            skip = x->dlen + 1;
          }
          if (std::strchr(key + skip, '/') != nullptr) return 0;  // deeper folders
          if (!x->seen.insert(key).second) return 0;                // hidden by a later archive
          auto* m = static_cast<TmqHmlMember*>(value);
          const char* name = m->name;  // the last component, as stored
          for (const char* q = m->name; *q; ++q)
            if (*q == '/' || *q == '\\') name = q + 1;
          if (x->pattern != nullptr && !plat::wildcard_match(x->pattern, name)) return 0;
          x->count++;
          if (x->cb(name, m->size, x->user) != 0) {
            x->stop = true;
            return 1;
          }
          return 0;
        },
        &ctx);
  }
  return ctx.count;
}
