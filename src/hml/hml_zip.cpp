// Zip archives: mounting, the archive reader and the string hash table.
#include "hml/hml_zip.h"

#include <cstring>
#include <new>

#include "hml/hml_internal.h"
#include "hml/hml_sysfile.h"
#include "util/byte_io.h"

using namespace hml_zip;

// Mounts zip archives by reading their central directory into a hash table of names, and supplies
// the file reader and the table used for it. Mounting finds the end record, checks it, then lets
// read_directory add one member per file entry. Names, members and table of an archive live in one
// arena owned by its slot in the context. The directory may instead come from a companion, a
// smaller file standing in for the end of the archive. A slot counts as mounted only once its
// whole directory has been read.
struct TmqHmlHashNode {
  const char* key;
  void* value;
  TmqHmlHashNode* next;
};

// The table, its bucket array and its nodes all come from allocator, while keys and values belong
// to the caller. buckets must be a power of two because indices are made with a mask.
struct TmqHmlHashTable {
  TmqHmlAllocator* allocator;
  uint32_t buckets;
  TmqHmlHashNode** table;
  TmqHmlCompare compare;
  TmqHmlHash hash;
  uint32_t count;
};

namespace {

constexpr uint32_t kTableHead = tmq_hml_RoundUp(sizeof(TmqHmlHashTable));
constexpr uint32_t kNodeSize = tmq_hml_RoundUp(sizeof(TmqHmlHashNode));
// An entry and two copies of a name of up to 63 bytes.
constexpr uint32_t kBytesPerEntry = tmq_hml_RoundUp(sizeof(TmqHmlMember)) + 2 * 64;

// Folds the high bits into the low ones, which are all that the bucket mask looks at. Insert and
// find must both use it, or entries are not found.
uint32_t spread(uint32_t h) {
  uint32_t x = h ^ (h >> 12) ^ (h >> 20);
  return x ^ (x >> 7) ^ (x >> 4);
}

// The reader is open on the companion if there is one, otherwise on the archive; the two header
// sizes mean something only when companion is true.
struct MountSource {
  TmqHmlReader* reader = nullptr;
  bool companion = false;
  uint32_t header_archive_size = 0;
  uint32_t header_companion_size = 0;
};

// correction is what must be taken off an archive offset to get a position in the file behind r;
// it is 0 when that is the archive itself. On failure the entries already inserted stay, and the
// caller drops the whole arena.
int32_t read_directory(TmqHmlArchiveSlot& slot, TmqHmlReader* r, uint64_t correction, int32_t lazy) {
  const ByteSpan end(slot.end_record, sizeof slot.end_record);
  uint32_t total = end.u16(kEndEntries);
  uint32_t dir_offset = end.u32(kEndDirectoryOffset);
  int64_t pos = int64_t(dir_offset) - int64_t(correction);
  if (pos < 0) return TQHML_ERR_ARCHIVE_BAD;
  for (uint32_t i = 0; i < total; ++i) {
    // Seeks for each entry because the non-lazy path below moves the reader away to a local
    // header.
    int32_t rc = tmq_hml_BrSeek(r, pos, 0);
    if (rc != 0) return rc;
    uint8_t h[kCentralHeaderSize];
    if (tmq_hml_BrRead(r, h, sizeof h) < sizeof h) return TQHML_ERR_ARCHIVE_BAD;
    if (std::memcmp(h, kCentralSignature, 4) != 0) return TQHML_ERR_ARCHIVE_BAD;
    const ByteSpan entry(h, sizeof h);
    uint16_t method = entry.u16(kCentralMethod);
    uint32_t crc = entry.u32(kCentralCrc);
    uint32_t csize = entry.u32(kCentralCompressedSize);
    uint32_t usize = entry.u32(kCentralSize);
    uint16_t nlen = entry.u16(kCentralNameLength);
    uint32_t lho = entry.u32(kCentralLocalHeader);
    // Moves pos on at once, so the folder entries skipped below cannot stall the walk.
    pos += kCentralHeaderSize + int64_t(nlen) + entry.u16(kCentralExtraLength) + entry.u16(kCentralCommentLength);
    // All ones in the size field means that the real size is in a Zip64 record.
    if (usize == 0xFFFFFFFFu) return TQHML_ERR_ZIP64;
    // Two copies of the name: key is normalised and used for lookups, stored keeps the archive's
    // spelling for the member.
    auto* key = static_cast<char*>(tmq_hml_AllocFrom(slot.arena, nlen + 1u));
    auto* stored = key ? static_cast<char*>(tmq_hml_AllocFrom(slot.arena, nlen + 1u)) : nullptr;
    auto* m = stored ? static_cast<TmqHmlMember*>(tmq_hml_AllocFrom(slot.arena, sizeof(TmqHmlMember))) : nullptr;
    auto release = [&] {
      if (m) tmq_hml_FreeTo(slot.arena, m);
      if (stored) tmq_hml_FreeTo(slot.arena, stored);
      if (key) tmq_hml_FreeTo(slot.arena, key);
    };
    // m is null if any of the three allocations failed, so one test covers them all.
    if (m == nullptr) {
      release();
      return TQHML_ERR_ARCHIVE_BAD;
    }
    if (nlen > 0 && tmq_hml_BrRead(r, key, nlen) < nlen) {
      release();
      return TQHML_ERR_ARCHIVE_BAD;
    }
    key[nlen] = 0;
    if (std::strlen(key) != nlen) {  // a name with an embedded zero byte
      release();
      return TQHML_ERR_ARCHIVE_BAD;
    }
    if (nlen > 0 && key[nlen - 1] == '/') continue;  // a folder entry: what it took stays taken
    // Must run before tmq_hml_NormalizePath changes key in place.
    std::memcpy(stored, key, nlen + 1u);
    tmq_hml_NormalizePath(key);
    // Only stored entries are accepted, so a member's bytes can be read straight from the archive.
    if (method != 0 || csize != usize) {
      release();
      return TQHML_ERR_ARCHIVE_COMPRESSED;
    }
    std::memset(m, 0, sizeof *m);
    m->name = stored;
    // Lazy mounting leaves data_offset at 0 and keeps just the local header's offset; otherwise
    // the local header is read and checked now.
    if (lazy) {
      m->data_offset = 0;
      m->local_header_offset = lho;
    } else {
      uint8_t lh[kLocalHeaderSize];
      int64_t at = int64_t(lho) - int64_t(correction);
      uint64_t data = 0;
      if (at < 0 || tmq_hml_BrSeek(r, at, 0) != 0 || tmq_hml_BrRead(r, lh, sizeof lh) < sizeof lh ||
          !tmq_hml_LocalDataOffset(lh, lho, &data)) {
        release();
        return TQHML_ERR_ARCHIVE_BAD;
      }
      // The data must end inside the archive, and its start must fit the 32-bit field. The sum is
      // 64-bit and cannot wrap.
      if (data + usize > slot.archive_size || data > 0xFFFFFFFFull) {
        release();
        return TQHML_ERR_ARCHIVE_BAD;
      }
      m->data_offset = uint32_t(data);
      m->local_header_offset = lho;
    }
    m->size = usize;
    m->crc32 = crc;
    if (tmq_hml_HashInsert(slot.names, key, m) != 0) return TQHML_ERR_ARCHIVE_BAD;
  }
  return 0;
}

}  // namespace

// The lengths are taken from the local header because its extra field may differ from the one in
// the central directory. With zip's 30-byte header at 1000, a 9-byte name and no extra field, the
// data starts at 1039.
bool tmq_hml_LocalDataOffset(const uint8_t (&local_header)[kLocalHeaderSize], uint32_t local_header_offset,
                             uint64_t* data_offset) {
  if (std::memcmp(local_header, kLocalSignature, 4) != 0) return false;
  const ByteSpan h(local_header, kLocalHeaderSize);
  *data_offset = uint64_t(local_header_offset) + kLocalHeaderSize + h.u16(kLocalNameLength) + h.u16(kLocalExtraLength);
  return true;
}

// ---- archive reader ----

TmqHmlReader* tmq_hml_BrOpen(TmqHmlAllocator* parent, const char* path, uint32_t buffer_size) {
  uint32_t bs = buffer_size == 0 ? kHmlReaderDefaultBuffer : tmq_hml_RoundUp(buffer_size);
  if (path == nullptr || bs > 0x10000000u) {
    tmq_hml_SetLastError(TQHML_ERR_BAD_PARAMETERS);
    return nullptr;
  }
  // Sized for exactly the reader record and its buffer, so both go away with this one allocator.
  TmqHmlAllocator* a = tmq_hml_NewBufferAllocator(parent, bs + tmq_hml_RoundUp(sizeof(TmqHmlReader)));
  if (a == nullptr) return nullptr;
  void* rec = tmq_hml_AllocFrom(a, sizeof(TmqHmlReader));
  if (rec == nullptr) {
    tmq_hml_DestroyAllocator(a);
    tmq_hml_SetLastError(TQHML_ERR_NO_MEMORY);
    return nullptr;
  }
  auto* r = new (rec) TmqHmlReader{};
  r->allocator = a;
  r->buffer_size = bs;
  r->handle = tmq_hml_FileOpen(path, "rb");
  // From here on each failure undoes the earlier steps in reverse order and leaves the reason in
  // the last error.
  if (r->handle == nullptr) {
    tmq_hml_FreeTo(a, rec);
    tmq_hml_DestroyAllocator(a);
    tmq_hml_SetLastError(TQHML_ERR_OPEN);
    return nullptr;
  }
  r->size = tmq_hml_SysSize(r->handle);
  if (r->size < 0) {
    tmq_hml_FileClose(r->handle);
    tmq_hml_FreeTo(a, rec);
    tmq_hml_DestroyAllocator(a);
    tmq_hml_SetLastError(TQHML_ERR_BR_SIZE);
    return nullptr;
  }
  fseeko(r->handle, 0, SEEK_SET);
  r->buffer = static_cast<uint8_t*>(tmq_hml_AllocFrom(a, bs));
  if (r->buffer == nullptr) {
    tmq_hml_FileClose(r->handle);
    tmq_hml_FreeTo(a, rec);
    tmq_hml_DestroyAllocator(a);
    tmq_hml_SetLastError(TQHML_ERR_NO_MEMORY);
    return nullptr;
  }
  return r;
}

int32_t tmq_hml_BrClose(TmqHmlReader* r) {
  if (r == nullptr) return 0;
  // The reader lives inside its own allocator, so the pointer is saved before the reader is freed.
  TmqHmlAllocator* a = r->allocator;
  tmq_hml_FileClose(r->handle);
  r->handle = nullptr;
  tmq_hml_FreeTo(a, r->buffer);
  tmq_hml_FreeTo(a, r);
  tmq_hml_DestroyAllocator(a);
  return 0;
}

// Moves to an absolute position worked out here. A negative offset from the start or the current
// position, or a nonzero one from the end, is a fatal error, not a return code.
int32_t tmq_hml_BrSeek(TmqHmlReader* r, int64_t offset, int32_t origin) {
  if (r == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  int64_t target = offset;
  if (origin == 0) {
    if (offset < 0) tmq_hml_FatalError("BR doesn't support SEEK_SET and pos < 0");
  } else if (origin == 1) {
    if (offset < 0) tmq_hml_FatalError("BR doesn't support flag SEEK_CUR and pos < 0");
    target = r->pos + offset;
  } else if (origin == 2) {
    if (offset != 0) tmq_hml_FatalError("BR doesn't support SEEK_END and pos != 0");
    target = r->size + offset;
  } else {
    return TQHML_ERR_BAD_PARAMETERS;
  }
  int rc = target < 0 ? -1 : fseeko(r->handle, off_t(target), SEEK_SET);
  // The position is read back even after a failed seek, so pos tells where the file really stands.
  off_t now = ftello(r->handle);
  r->pos = r->pos2 = now < 0 ? 0 : int64_t(now);
  return rc != 0 ? int32_t(TQHML_ERR_BR_SEEK) : 0;
}

// May return fewer bytes than asked without setting an error; only a result of 0 sets one. Callers
// therefore compare the result with count.
uint32_t tmq_hml_BrRead(TmqHmlReader* r, void* buffer, uint32_t count) {
  tmq_hml_ClearLastError();
  if (r == nullptr || buffer == nullptr) return 0;
  r->has_read = 1;
  uint32_t got = count ? uint32_t(std::fread(buffer, 1, count, r->handle)) : 0;
  if (got == 0) tmq_hml_SetLastError(TQHML_ERR_BR_READ);
  return got;
}

int64_t tmq_hml_BrSize(TmqHmlReader* r) { return r ? r->size : 0; }

// ---- string hash table ----

uint32_t tmq_hml_HashBuckets(uint32_t expected) {
  if (expected == 0) expected = 1;
  // Keeps the table at most three quarters full at the expected count: 12 entries need 16 buckets,
  // 13 need 17 and get 32.
  uint32_t need = uint32_t(uint64_t(expected) * 4 / 3);
  uint32_t b = 16;
  while (b < need) b <<= 1;
  return b;
}

// Has to cover what tmq_hml_NewHashTable and the expected number of inserts allocate; a change to
// the node or table layout must show up here.
uint32_t tmq_hml_HashTableBytes(uint32_t expected) {
  if (expected == 0) expected = 1;
  return uint32_t(sizeof(void*)) * tmq_hml_HashBuckets(expected) + kNodeSize * expected + kTableHead;
}

uint32_t tmq_hml_ArchiveBytesPerEntry() { return kBytesPerEntry; }

// The memory is fixed at creation for the expected number of entries and the buckets never grow,
// so expected should be an upper bound.
TmqHmlHashTable* tmq_hml_NewHashTable(TmqHmlAllocator* parent, uint32_t expected, TmqHmlCompare compare,
                                      TmqHmlHash hash) {
  if (parent == nullptr || compare == nullptr || hash == nullptr || expected > 0x100000u) {
    tmq_hml_SetLastError(TQHML_ERR_BAD_PARAMETERS);
    return nullptr;
  }
  if (expected == 0) expected = 1;
  TmqHmlAllocator* a = tmq_hml_NewBufferAllocator(parent, tmq_hml_HashTableBytes(expected));
  if (a == nullptr) return nullptr;
  auto* t = static_cast<TmqHmlHashTable*>(tmq_hml_AllocFrom(a, sizeof(TmqHmlHashTable)));
  uint32_t buckets = tmq_hml_HashBuckets(expected);
  auto* arr = t ? static_cast<TmqHmlHashNode**>(tmq_hml_AllocFrom(a, uint32_t(sizeof(void*)) * buckets)) : nullptr;
  if (arr == nullptr) {
    tmq_hml_DestroyAllocator(a);
    tmq_hml_SetLastError(TQHML_ERR_NO_MEMORY);
    return nullptr;
  }
  for (uint32_t i = 0; i < buckets; ++i) arr[i] = nullptr;
  t->allocator = a;
  t->buckets = buckets;
  t->table = arr;
  t->compare = compare;
  t->hash = hash;
  t->count = 0;
  return t;
}

// Stores the key pointer without copying, so the text must outlive the table. Duplicates are not
// looked for; a new node goes to the front of its chain and hides an older one with the same key.
int32_t tmq_hml_HashInsert(TmqHmlHashTable* t, const char* key, void* value) {
  if (t == nullptr || key == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  uint32_t idx = spread(t->hash(key)) & (t->buckets - 1);
  auto* n = static_cast<TmqHmlHashNode*>(tmq_hml_AllocFrom(t->allocator, sizeof(TmqHmlHashNode)));
  if (n == nullptr) return TQHML_ERR_NO_MEMORY;
  n->key = key;
  n->value = value;
  n->next = t->table[idx];
  t->table[idx] = n;
  t->count++;
  return 0;
}

// hash is the plain result of the table's hash function for key, before spreading; a value from
// another function would search the wrong bucket.
void* tmq_hml_HashFind(TmqHmlHashTable* t, const char* key, uint32_t hash) {
  if (t == nullptr || key == nullptr) return nullptr;
  for (TmqHmlHashNode* n = t->table[spread(hash) & (t->buckets - 1)]; n; n = n->next)
    if (t->compare(n->key, key) == 0) return n->value;
  return nullptr;
}

// Visits bucket by bucket, newest first within a chain. A nonzero result from cb ends the walk and
// is returned. The next link is read after cb, so cb must not free the node.
int32_t tmq_hml_HashForEach(TmqHmlHashTable* t, int32_t (*cb)(TmqHmlHashTable*, const char*, void*, void*),
                            void* user) {
  if (t == nullptr || cb == nullptr) return 0;
  for (uint32_t i = 0; i < t->buckets; ++i)
    for (TmqHmlHashNode* n = t->table[i]; n; n = n->next) {
      int32_t rc = cb(t, n->key, n->value, user);
      if (rc != 0) return rc;
    }
  return 0;
}

uint32_t tmq_hml_HashCount(const TmqHmlHashTable* t) { return t ? t->count : 0; }

int32_t tmq_hml_FreeHashTable(TmqHmlHashTable* t) {
  if (t == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  // Saved first because the table itself lies in this allocator. Keys and values are left alone.
  TmqHmlAllocator* a = t->allocator;
  for (uint32_t i = 0; i < t->buckets; ++i) {
    TmqHmlHashNode* n = t->table[i];
    while (n) {
      TmqHmlHashNode* next = n->next;
      tmq_hml_FreeTo(a, n);
      n = next;
    }
  }
  tmq_hml_FreeTo(a, t->table);
  tmq_hml_FreeTo(a, t);
  return tmq_hml_DestroyAllocator(a);
}

uint32_t tmq_hml_StrHash(const char* text) {
  uint32_t h = 0;
  if (text == nullptr) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // Keeps a 28-bit value and folds whatever reaches the top four bits back in at the bottom:
    // "ab" gives 0x61 * 16 + 0x62 = 0x672. Null hashes to 0 like an empty string.
    h = (h << 4) + *p;
    uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~0xF0000000u;
  }
  return h;
}

int32_t tmq_hml_StrCompare(const char* a, const char* b) {
  int c = std::strcmp(a, b);  // strcmp compares as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- mounting ----

int32_t tmq_hml_MountArchive(const char* path, const char* companion, int32_t lazy) {
  if (path == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  hml_ensure_init();
  TmqHmlContext* c = tmq_hml_GetContext();
  size_t plen = std::strlen(path);
  // Mounting the same path again succeeds without doing anything; the comparison is exact, so
  // another spelling counts as another archive.
  for (int32_t i = 0; i < c->archive_count; ++i)
    if (std::strcmp(c->archives[i].path, path) == 0) return 0;
  if (plen >= size_t(kHmlPathMax)) return TQHML_ERR_BAD_PARAMETERS;  // refused, never truncated

  // The archive's folder becomes a search prefix before the archive is opened, and nothing below
  // takes it back if mounting fails.
  char folder[kHmlPathMax];
  std::memcpy(folder, path, plen + 1);
  tmq_hml_NormalizePath(folder);
  if (char* cut = std::strrchr(folder, '/')) *cut = 0;
  tmq_hml_AddPrefix(folder);

  if (c->archive_count >= kHmlMaxArchives) return TQHML_ERR_TOO_MANY_ARCHIVES;
  TmqHmlArchiveSlot& slot = c->archives[c->archive_count];
  // The scratch allocator must be entirely free here, so only one mount can be under way at a
  // time.
  if (tmq_hml_Available(c->zip_scratch) != int32_t(kHmlZipScratch)) tmq_hml_FatalError("aa");

  MountSource src;
  if (companion != nullptr) {
    src.reader = tmq_hml_BrOpen(c->zip_scratch, companion, 0);
    if (src.reader != nullptr) {
      src.companion = true;
      uint8_t hdr[kCompanionHeaderSize];
      if (tmq_hml_BrRead(src.reader, hdr, sizeof hdr) < sizeof hdr) {
        tmq_hml_BrClose(src.reader);
        return TQHML_ERR_ARCHIVE_BAD;
      }
      src.header_archive_size = ByteSpan(hdr, sizeof hdr).u32(kCompanionArchiveSize);
      src.header_companion_size = ByteSpan(hdr, sizeof hdr).u32(kCompanionSize);
    }
  }
  // A companion that cannot be opened is not an error; the directory is then read from the archive
  // itself.
  if (src.reader == nullptr) src.reader = tmq_hml_BrOpen(c->zip_scratch, path, 0);
  if (src.reader == nullptr) return TQHML_ERR_OPEN;
  // One reader has to use up the scratch exactly. Changing the default buffer size or TmqHmlReader
  // means adjusting kHmlZipScratch as well.
  if (tmq_hml_Available(c->zip_scratch) != 0) tmq_hml_FatalError("bb");

  // Once the reader is open, the returns below go through this. On failure the table is freed
  // before the arena it lies in, and the slot is cleared.
  auto finish = [&](int32_t status) {
    tmq_hml_BrClose(src.reader);
    if (tmq_hml_Available(c->zip_scratch) != int32_t(kHmlZipScratch)) tmq_hml_FatalError("aa");
    if (status != 0) {
      if (slot.names) tmq_hml_FreeHashTable(slot.names);
      if (slot.arena) tmq_hml_DestroyAllocator(slot.arena);
      std::memset(&slot, 0, sizeof slot);
    }
    return status;
  };

  // Must come before the first call of finish, which would otherwise free stale pointers in the
  // slot.
  std::memset(&slot, 0, sizeof slot);
  int64_t source_size = tmq_hml_BrSize(src.reader);
  if (src.companion && source_size != int64_t(src.header_companion_size)) return finish(TQHML_ERR_ARCHIVE_BAD);
  uint32_t window = source_size <= kHmlScratchSize ? uint32_t(source_size) : uint32_t(kHmlScratchSize);
  bool found = false;
  if (window >= kEndSize && tmq_hml_BrSeek(src.reader, source_size - window, 0) == 0 &&
      tmq_hml_BrRead(src.reader, c->scratch, window) == window) {
    // The end record can be followed by a comment, so the search runs backwards from the last
    // place where a whole record fits: with zip's 22-byte record and a window of 100, from 78
    // down.
    for (int64_t i = int64_t(window) - kEndSize; i >= 0; --i) {
      const uint8_t* p = c->scratch + i;
      if (std::memcmp(p, kEndSignature, 4) == 0) {
        std::memcpy(slot.end_record, p, kEndSize);
        found = true;
        break;
      }
    }
  }
  if (!found) return finish(TQHML_ERR_ARCHIVE_BAD);

  const ByteSpan e(slot.end_record, sizeof slot.end_record);
  // Fields filled with ones mean that the real values are in Zip64 records.
  if (e.u16(kEndDisk) == 0xFFFF || e.u16(kEndDirectoryDisk) == 0xFFFF || e.u16(kEndDiskEntries) == 0xFFFF ||
      e.u16(kEndEntries) == 0xFFFF || e.u32(kEndDirectorySize) == 0xFFFFFFFFu ||
      e.u32(kEndDirectoryOffset) == 0xFFFFFFFFu)
    return finish(TQHML_ERR_ZIP64);
  if (e.u16(kEndDisk) != 0 || e.u16(kEndDirectoryDisk) != 0 || e.u16(kEndDiskEntries) != e.u16(kEndEntries))
    return finish(TQHML_ERR_ARCHIVE_MULTIDISK);

  std::memcpy(slot.path, path, plen + 1);
  // The reader is on the companion, so the archive is opened briefly just to measure it. A size
  // other than the one noted in the companion means that the two do not belong together.
  if (src.companion) {
    TmqHmlFile* f = tmq_hml_OpenRawFileLocked(path, "rb");
    if (f == nullptr) return finish(TQHML_ERR_OPEN);
    int64_t real = tmq_hml_SysSize(reinterpret_cast<HmlPlainFile*>(f)->handle);
    tmq_hml_CloseLocked(f);
    if (real < 0 || uint64_t(real) != src.header_archive_size) return finish(TQHML_ERR_COMPANION_STALE);
    slot.archive_size = uint64_t(real);
  } else {
    slot.archive_size = uint64_t(source_size);
  }

  uint32_t total = e.u16(kEndEntries);
  if (total >= 4096) return finish(TQHML_ERR_ARCHIVE_TOO_MANY_ENTRIES);
  // The table's allocator is carved out of the arena, so its own overhead is counted along with
  // the names and members.
  uint32_t table_bytes = tmq_hml_BufferAllocatorSize(tmq_hml_HashTableBytes(total));
  slot.arena = tmq_hml_NewBufferAllocator(tmq_hml_DefaultAllocator(), table_bytes + kBytesPerEntry * total);
  if (slot.arena == nullptr) return finish(TQHML_ERR_NO_MEMORY);
  slot.names = tmq_hml_NewHashTable(slot.arena, total, tmq_hml_StrCompare, tmq_hml_StrHash);
  if (slot.names == nullptr) return finish(TQHML_ERR_NO_MEMORY);

  uint32_t dir_offset = e.u32(kEndDirectoryOffset);
  if (slot.archive_size < 0x100000000ull && dir_offset >= slot.archive_size) return finish(TQHML_ERR_ARCHIVE_BAD);
  // The ends of archive and companion line up. For an archive of 1000000 bytes and a companion of
  // 20000 the correction is 980000, so a directory at 985000 is found at 5000. If the archive is
  // the smaller one this wraps, and the next test refuses it.
  uint64_t correction = src.companion ? slot.archive_size - src.header_companion_size : 0;
  if (src.companion && (slot.archive_size < src.header_companion_size ||
                        int64_t(dir_offset) - int64_t(correction) < int64_t(kCompanionHeaderSize)))
    return finish(TQHML_ERR_ARCHIVE_BAD);  // the companion does not hold the directory
  int32_t status = read_directory(slot, src.reader, correction, lazy);
  // Counting the slot is the last step, so a half-read archive never becomes part of the mounted
  // list.
  if (status == 0 && &slot == &c->archives[c->archive_count]) c->archive_count++;
  return finish(status);
}

// Uses lazy mounting because the companion covers only the archive's tail, so local headers cannot
// be expected in it.
int32_t tmq_hml_MountArchiveWithCompanion(const char* path, const char* companion) {
  return tmq_hml_MountArchive(path, companion, 1);
}

// Reads every file entry's local header during the mount, so a damaged one is reported here and
// not at first use.
int32_t tmq_hml_MountArchiveFile(const char* path) { return tmq_hml_MountArchive(path, nullptr, 0); }

void hml_release_archives() {
  TmqHmlContext* c = tmq_hml_GetContext();
  for (int32_t i = 0; i < c->archive_count; ++i) {
    // The table goes first because its memory is part of the arena. The slots keep their old
    // contents, which the next mount clears before use.
    if (c->archives[i].names) tmq_hml_FreeHashTable(c->archives[i].names);
    if (c->archives[i].arena) tmq_hml_DestroyAllocator(c->archives[i].arena);
  }
  c->archive_count = 0;
}
