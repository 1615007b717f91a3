// Picture service: packages, picture lookup, read window and cache.
#include <climits>
#include <cstring>
#include <zlib.h>

#include "hml/hml_host.h"
#include "hml/picture.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

// Points into the caller's buffer given to tmq_pic_Init, so that buffer must outlive it. The entry
// points that use the service test it for null; tmq_pic_Detach clears it without freeing anything.
TmqPictureApi* g_pic = nullptr;
// tmq_pic_Init has no cache parameter and lays out the buffer by this value, so tmq_pic_BufferSize
// has to run first with the size that is wanted.
uint32_t g_cache_bytes = 0;  // remembered by tmq_pic_BufferSize for tmq_pic_Init

// Picture package: an 80-byte header (MD5 digest first), an index of 24-byte
// records (id, offset of the picture record) and 16-byte picture records.
constexpr uint32_t kPackageHeaderSize = 80, kPackageIndexOffset = 60, kPackageCount = 64, kPackageExtra = 68;
constexpr uint32_t kIndexRecordSize = 24, kIndexId = 0, kIndexPicture = 4;
constexpr uint32_t kPictureRecordSize = 16, kPictureWidth = 0, kPictureHeight = 2, kPictureOffset = 4,
                   kPictureSize = 8, kPictureF0 = 12, kPictureF1 = 13, kPictureF2 = 14;
constexpr uint32_t kDigestSize = 16;

const TmqHmlHostOps& H() { return tmq_hml_Host(); }

// Reads n bytes as a single item, so a short read counts as failure. With n = 0 a successful seek
// is enough.
bool read_at(void* file, uint32_t offset, void* dst, uint32_t n) {
  if (H().file_seek(file, int32_t(offset), 0) != 0) return false;
  return n == 0 || H().file_read(dst, n, 1, file) == 1;
}

// Forgets all cached pictures and the read window. Neither records which package its bytes came
// from, so this has to run whenever the current package changes. The cache pointers are null when
// the service was set up without a cache.
void reset_cache(TmqPictureApi* s) {
  s->cache_items = 0;
  s->cache_words_used = 0;
  if (s->cache_data) std::memset(s->cache_data, 0, s->cache_size);
  if (s->cache_index) std::memset(s->cache_index, 0, sizeof(TmqPicCacheItem) * kPicCacheItems);
  s->window_loaded = 0;
  s->window_offset = -1;
}

// Checks the header, the ranges and the digest before it allocates, and enters the package in the
// service only after every record has been converted. A failure therefore closes the file and
// leaves package_count as it was; on success the service owns the file and the index until
// tmq_pic_Close.
int32_t open_package(TmqPictureApi* s, const char* path) {
  if (s->package_count >= kPicMaxPackages) return -2;
  void* f = path ? H().file_open(path, "rb") : nullptr;
  if (f == nullptr) return TQPIC_ERR_OPEN;
  int32_t size = -1;
  if (H().file_seek(f, 0, 2) == 0) size = H().file_tell(f);
  uint8_t hdr[kPackageHeaderSize];
  // A failed seek leaves size at -1, which this test rejects together with files shorter than the
  // header.
  if (size < int32_t(kPackageHeaderSize) || !read_at(f, 0, hdr, sizeof hdr)) {
    H().file_close(f);
    return TQPIC_ERR_OPEN;
  }
  const ByteSpan header(hdr, sizeof hdr);
  const uint32_t index_offset = header.u32(kPackageIndexOffset), count = header.u32(kPackageCount),
                 extra = header.u32(kPackageExtra);
  // The products and sums are formed in 64 bits, so a huge count cannot wrap around and pass the
  // range tests.
  const uint64_t raw_bytes = uint64_t(count) * kIndexRecordSize;
  if (count == 0 || index_offset + raw_bytes > uint64_t(size)) {
    H().file_close(f);
    return TQPIC_ERR_OPEN;
  }
  // The digest range must lie in the file; otherwise the check cannot pass.
  const uint64_t digest_len = uint64_t(extra) + uint64_t(count) * kDigestSize;
  if (index_offset + digest_len > uint64_t(size)) {
    H().file_close(f);
    return TQPIC_ERR_DIGEST;
  }
  TmqMd5Context md5;
  tmq_util_Md5Init(&md5);
  uint8_t piece[1024];
  bool ok = H().file_seek(f, int32_t(index_offset), 0) == 0;
  // Hashes the range in pieces of up to 1024 bytes, so no buffer of the range's size is needed.
  // For 2500 bytes the pieces are 1024, 1024 and 452. A failed read ends the loop and is reported
  // as a digest error below.
  for (uint64_t left = digest_len; ok && left > 0;) {
    uint32_t n = left < sizeof piece ? uint32_t(left) : uint32_t(sizeof piece);
    ok = H().file_read(piece, n, 1, f) == 1;
    tmq_util_Md5Update(&md5, piece, n);
    left -= n;
  }
  uint8_t digest[16];
  tmq_util_Md5Final(digest, &md5);
  if (!ok || std::memcmp(digest, hdr, kDigestSize) != 0) {
    H().file_close(f);
    return TQPIC_ERR_DIGEST;
  }
  auto* index = static_cast<TmqPicIndexEntry*>(H().alloc(uint32_t(sizeof(TmqPicIndexEntry) * count)));
  auto* raw = static_cast<uint8_t*>(H().alloc(uint32_t(raw_bytes)));
  // Either allocation may have succeeded alone, so each is released separately.
  if (index == nullptr || raw == nullptr) {
    if (index) H().free(index);
    if (raw) H().free(raw);
    H().file_close(f);
    return TQPIC_ERR_BUFFER;
  }
  reset_cache(s);
  if (!read_at(f, index_offset, raw, uint32_t(raw_bytes))) {
    H().free(index);
    H().free(raw);
    H().file_close(f);
    return TQPIC_ERR_OPEN;
  }
  const ByteSpan records(raw, size_t(raw_bytes));
  for (uint32_t i = 0; i < count; ++i) {
    const ByteSpan r = records.sub(int64_t(i) * kIndexRecordSize, kIndexRecordSize);
    // The offset counts from the start of the file, while records starts at index_offset. The
    // comparison comes first because the unsigned subtraction would wrap for a smaller offset.
    // With index_offset 80 and two records, the span covers bytes 80 to 127, so 112 is the last
    // offset that fits.
    const uint32_t rec = r.u32(kIndexPicture);
    // The picture record must lie inside the index.
    const ByteSpan p = rec < index_offset ? ByteSpan() : records.sub(rec - index_offset, kPictureRecordSize);
    if (p.size != kPictureRecordSize) {
      H().free(index);
      H().free(raw);
      H().file_close(f);
      return TQPIC_ERR_OPEN;
    }
    // Entries keep the order of the file. The binary search in tmq_pic_GetPicture relies on
    // ascending ids.
    TmqPicIndexEntry& e = index[i];
    e.id = r.u32(kIndexId);
    e.width = p.i16(kPictureWidth);
    e.height = p.i16(kPictureHeight);
    e.offset = p.u32(kPictureOffset);
    e.size = p.u32(kPictureSize);
    e.f0 = p.u8(kPictureF0);
    e.f1 = p.u8(kPictureF1);
    e.f2 = p.u8(kPictureF2);
  }
  H().free(raw);
  const int32_t k = s->package_count;
  s->entry_counts[k] = int32_t(count);
  s->files[k] = f;
  s->sizes[k] = uint32_t(size);
  s->indexes[k] = index;
  s->package_count++;
  return 0;
}

// Reads through the 64 KB window.
bool window_read(TmqPictureApi* s, void* file, uint32_t file_size, uint32_t o, uint32_t n, uint8_t* dst) {
  // Summed in 64 bits so that a large offset cannot wrap past the size check.
  if (uint64_t(o) + n > file_size) return false;
  // The window is used only when a whole window fits between o and the end of the file. Larger
  // requests and those near the end are read directly and leave the window as it is.
  if (n < kPicWindowBytes && uint64_t(o) + kPicWindowBytes <= file_size) {
    // The comparison is strict, so a request ending exactly at the window's end loads a new
    // window. With a window at 1000 holding 65536 bytes, 500 bytes at 2000 end at 1500 within it
    // and are copied without file access.
    if (s->window_offset >= 0 && o >= s->window_offset && o + uint64_t(n) - uint64_t(s->window_offset) < s->window_loaded) {
      std::memcpy(dst, s->window + (o - s->window_offset), n);
      return true;
    }
    if (H().file_seek(file, int32_t(o), 0) != 0) return false;
    size_t got = H().file_read(s->window, 1, kPicWindowBytes, file);
    s->window_loaded = uint32_t(got);
    // The new window starts at the requested offset, so it serves later requests that lie further
    // on in the file.
    s->window_offset = o;
    // Too few bytes arrived for the request, so the window is marked empty to keep later calls
    // from using it.
    if (got < n) {
      s->window_offset = -1;
      s->window_loaded = 0;
      return false;
    }
    std::memcpy(dst, s->window, n);
    return true;
  }
  return read_at(file, o, dst, n);
}

// Removes item k and closes the gaps in both the data area and the index, so free space is always
// one run at the end. k must be below cache_items.
void cache_remove(TmqPictureApi* s, uint32_t k) {
  TmqPicCacheItem& it = s->cache_index[k];
  // Must match the size computed in cache_add. The division plus one leaves at least one spare
  // byte: 10 bytes take 3 words, and 8 bytes also take 3.
  const uint32_t words = it.size / 4 + 1;
  uint8_t* start = it.data;
  uint8_t* end = s->cache_data + size_t(s->cache_words_used) * 4;
  std::memmove(start, start + size_t(words) * 4, size_t(end - (start + size_t(words) * 4)));
  // Only data behind the removed block has moved, so only those pointers are lowered. This comes
  // before the index itself is shifted, while the entries are still in place.
  for (uint32_t j = 0; j < s->cache_items; ++j)
    if (s->cache_index[j].data > start) s->cache_index[j].data -= size_t(words) * 4;
  s->cache_words_used -= words;
  std::memmove(&s->cache_index[k], &s->cache_index[k + 1], sizeof(TmqPicCacheItem) * (s->cache_items - k - 1));
  s->cache_items--;
  std::memset(&s->cache_index[s->cache_items], 0, sizeof(TmqPicCacheItem));
}

// Appends a copy of the stored bytes, evicting old items if space or index slots run out. It
// returns without caching when the item cannot be placed. load_picture calls it only after a
// failed search for the id, which keeps ids unique in the cache.
void cache_add(TmqPictureApi* s, uint32_t id, const uint8_t* data, uint32_t size) {
  if (s->cache_data == nullptr) return;
  const uint32_t need = size / 4 + 1;
  if (need > s->cache_size / 4) return;
  const uint32_t free_words = s->cache_size / 4 - s->cache_words_used;
  // True when the free words are too few for the new item.
  const bool room = free_words < need;
  if (room || s->cache_items >= uint32_t(kPicCacheItems)) {
    // The 20 oldest items are the candidates, oldest first.
    uint32_t cand[20];
    uint32_t n = 0;
    bool taken[kPicCacheItems] = {};
    for (; n < 20 && n < s->cache_items; ++n) {
      int32_t best = -1;
      // Picks the greatest age not yet taken. Among equal ages the lowest position wins, which is
      // the item added first, because new items go to the end.
      for (uint32_t j = 0; j < s->cache_items; ++j)
        if (!taken[j] && (best < 0 || s->cache_index[j].age > s->cache_index[best].age)) best = int32_t(j);
      taken[best] = true;
      // Ids are kept instead of positions, since each cache_remove shifts the entries behind the
      // removed one.
      cand[n] = s->cache_index[best].id;
    }
    auto find = [&](uint32_t cid) -> int32_t {
      for (uint32_t j = 0; j < s->cache_items; ++j)
        if (s->cache_index[j].id == cid) return int32_t(j);
      return -1;
    };
    if (room) {
      uint64_t total = 0;
      for (uint32_t i = 0; i < n; ++i) {
        int32_t j = find(cand[i]);
        if (j >= 0) total += s->cache_index[j].size / 4 + 1;
      }
      // Gives up before evicting anything if removing all candidates would not free more than the
      // needed words.
      if (total + free_words <= need) return;  // not cached
      uint64_t freed = 0;
      // Evicts until the free space exceeds the need. With 10 words free, 30 needed and candidates
      // of 15 and 12 words, the first gives 25 and the second 37, where the loop stops.
      for (uint32_t i = 0; i < n && freed + free_words <= need; ++i) {
        int32_t j = find(cand[i]);
        if (j < 0) continue;
        freed += s->cache_index[j].size / 4 + 1;
        cache_remove(s, uint32_t(j));
      }
    }
    // Evicting for space may already have freed a slot. If the index is still full, the oldest
    // item goes.
    if (s->cache_items >= uint32_t(kPicCacheItems) && n > 0) {
      int32_t j = find(cand[0]);
      if (j >= 0) cache_remove(s, uint32_t(j));
    }
  }
  if (s->cache_size / 4 - s->cache_words_used < need || s->cache_items >= uint32_t(kPicCacheItems)) return;
  uint8_t* at = s->cache_data + size_t(s->cache_words_used) * 4;
  std::memcpy(at, data, size);
  TmqPicCacheItem& it = s->cache_index[s->cache_items++];
  it.id = id;
  it.age = 0;
  it.data = at;
  it.size = size;
  s->cache_words_used += need;
}

// uncompress_locked receives the capacity through out as the limit for dst. The inflated length is
// not passed back to the caller.
int32_t inflate_into(const uint8_t* src, uint32_t src_len, uint8_t* dst, uint32_t capacity) {
  uint32_t out = capacity;
  int32_t rc = H().uncompress_locked(dst, &out, src, src_len);
  return rc == Z_OK ? 0 : TQPIC_ERR_INFLATE;
}

// Brings the picture's bytes into a target buffer, from the cache if possible and otherwise from
// the file. The cache is searched by s->current_id, which tmq_pic_GetPicture sets before the call.
// out->data is written only on success and points into a shared buffer, so a later load can
// overwrite the picture.
int32_t load_picture(TmqPictureApi* s, const TmqPicIndexEntry& e, TmqPicDescriptor* out) {
  const bool compressed = e.f0 == 1;
  uint8_t* target;
  uint32_t capacity;
  // Compressed data always goes to the large buffer and is inflated into
  // the picture buffer; stored data larger than the picture buffer goes to
  // the large buffer when it fits there.
  if (!compressed && e.size > s->picture_buffer_size - 16) {
    target = s->large_buffer;
    capacity = s->large_capacity;
  } else {
    target = s->picture_buffer[0];
    capacity = s->picture_buffer_size;
  }
  const int32_t pk = s->current_package;
  if (out == nullptr || target == nullptr || pk < 0 || pk >= s->package_count || s->files[pk] == nullptr)
    return TQPIC_ERR_NO_TARGET;
  if (e.size == 0) return TQPIC_ERR_OPEN;
  if (compressed && (s->large_buffer == nullptr || e.size > s->large_capacity)) return TQPIC_ERR_LOAD;
  // Stored data in the large buffer must leave 20 bytes unused.
  if (!compressed && uint64_t(e.size) + (target == s->large_buffer ? 20 : 0) > capacity) return TQPIC_ERR_LOAD;

  for (uint32_t i = 0; i < s->cache_items; ++i) {
    if (s->cache_index[i].id != s->current_id) continue;
    // A hit resets its own age to 0 and makes every other item one older, which gives cache_add
    // its eviction order.
    for (uint32_t j = 0; j < s->cache_items; ++j) s->cache_index[j].age = j == i ? 0 : s->cache_index[j].age + 1;
    const TmqPicCacheItem& it = s->cache_index[i];
    if (!compressed) {
      std::memcpy(target, it.data, it.size);
    } else {
      // The cache keeps compressed pictures in compressed form, so a hit saves the file read but
      // still inflates.
      std::memcpy(s->large_buffer, it.data, it.size);
      int32_t rc = inflate_into(s->large_buffer, it.size, target, capacity);
      if (rc != 0) return rc;
    }
    out->data = target;
    return 0;
  }
  if (!compressed) {
    if (!window_read(s, s->files[pk], s->sizes[pk], e.offset, e.size, target)) return TQPIC_ERR_LOAD;
    cache_add(s, s->current_id, target, e.size);
  } else {
    uint32_t zero = s->picture_buffer_size < s->large_capacity ? s->picture_buffer_size : s->large_capacity;
    std::memset(s->large_buffer, 0, zero);
    if (!window_read(s, s->files[pk], s->sizes[pk], e.offset, e.size, s->large_buffer)) return TQPIC_ERR_LOAD;
    cache_add(s, s->current_id, s->large_buffer, e.size);
    int32_t rc = inflate_into(s->large_buffer, e.size, target, capacity);
    if (rc != 0) return rc;
  }
  out->data = target;
  return 0;
}

// Leaves out->data alone, so a caller that asks for no data finds its old pointer there.
void fill_descriptor(const TmqPicIndexEntry& e, TmqPicDescriptor* out) {
  out->width = e.width;
  out->height = e.height;
  out->offset = e.offset;
  out->size = e.size;
  out->f0 = e.f0;
  out->f1 = e.f1;
  out->f2 = e.f2;
  out->reserved = 0;
}

int32_t empty_op() { return 0; }

}  // namespace

// Gives the bytes tmq_pic_Init needs: the service structure, half a byte per pixel and, if wanted,
// the cache with its index. A 480 by 800 picture takes 192000 bytes for pixels. The cache size is
// rounded down to a multiple of 4, and 0 is returned when the sum is too large for the result.
uint32_t tmq_pic_BufferSize(int32_t w, int32_t h, uint32_t cache_bytes) {
  g_cache_bytes = cache_bytes & ~3u;
  uint64_t n = sizeof(TmqPictureApi) + uint64_t(uint32_t(w)) * uint32_t(h) / 2;
  if (g_cache_bytes > 0) n += g_cache_bytes + sizeof(TmqPicCacheItem) * kPicCacheItems;
  return n > 0xFFFFFFF0u ? 0 : uint32_t(n);
}

int32_t tmq_pic_Init(int32_t w, int32_t h, const char* first, uint8_t* buffer, uint32_t length, uint8_t* large,
                     uint32_t large_capacity) {
  if (buffer == nullptr || length < 1 || w <= 0 || h <= 0) return TQPIC_ERR_BUFFER;
  const uint32_t pbsize = uint32_t(uint64_t(w) * uint64_t(h) / 2);
  uint64_t need = sizeof(TmqPictureApi) + uint64_t(pbsize);
  const uint32_t cache = g_cache_bytes;
  if (cache > 0) need += cache + sizeof(TmqPicCacheItem) * kPicCacheItems;
  // load_picture subtracts 16 from the picture buffer size, hence the lower limit. The structure
  // is placed at the start of the buffer, hence the 8-byte alignment.
  if (length < need || pbsize <= 16 || (reinterpret_cast<uintptr_t>(buffer) & 7) != 0) return TQPIC_ERR_BUFFER;
  std::memset(buffer, 0, need);
  auto* s = reinterpret_cast<TmqPictureApi*>(buffer);
  // The service is set and published before the first package is opened. If opening fails, it
  // stays in place without packages, and tmq_pic_OpenAnotherPackage can still add one.
  g_pic = s;
  if (H().publish_picture_service) H().publish_picture_service(s);
  s->ops.get_info = tmq_pic_GetInfo;
  s->ops.get_picture = tmq_pic_GetPicture;
  s->ops.get_picture_by_desc = tmq_pic_GetPictureByDesc;
  s->ops.empty = empty_op;
  s->ops.add_item = tmq_pic_AddItem;
  // Both entries name the same memory, which follows the structure. The cache data and then the
  // cache index come after it.
  s->picture_buffer[0] = s->picture_buffer[1] = buffer + sizeof(TmqPictureApi);
  s->picture_buffer_size = pbsize;
  s->large_buffer = large;
  s->large_capacity = large ? large_capacity : 0;
  s->window_capacity = kPicWindowBytes;
  s->window_offset = -1;
  if (cache > 0) {
    s->cache_data = s->picture_buffer[0] + pbsize;
    s->cache_size = cache;
    s->cache_index = reinterpret_cast<TmqPicCacheItem*>(s->cache_data + cache);
  }
  s->coded.picture_buffer[0] = s->coded.picture_buffer[1] = s->picture_buffer[0];
  s->coded.capacity = pbsize;
  int32_t rc = open_package(s, first);
  s->registered_count = 0;
  return rc;
}

// Returns the new package's index but does not select it; tmq_pic_SelectPackage does that. Every
// error from open_package becomes -2.
int32_t tmq_pic_OpenAnotherPackage(const char* path) {
  if (g_pic == nullptr) return -1;
  if (g_pic->package_count >= kPicMaxPackages) return -2;
  int32_t k = g_pic->package_count;
  return open_package(g_pic, path) == 0 ? k : -2;
}

int32_t tmq_pic_SelectPackage(int32_t index) {
  if (g_pic == nullptr) return -1;
  if (g_pic->package_count == 0) return -2;
  if (index < 0 || index > g_pic->package_count) return -3;
  g_pic->current_package = index;
  reset_cache(g_pic);
  return index;
}

// Releases files and indexes but neither the caller's buffer nor g_pic. It must run before
// tmq_pic_Detach, after which it finds no service and returns at once.
void tmq_pic_Close() {
  if (g_pic == nullptr) return;
  tmq_pic_CloseCoded(&g_pic->coded);
  for (int32_t i = 0; i < g_pic->package_count; ++i) {
    if (g_pic->files[i]) H().file_close(g_pic->files[i]);
    if (g_pic->indexes[i]) H().free(g_pic->indexes[i]);
    g_pic->files[i] = nullptr;
    g_pic->indexes[i] = nullptr;
    g_pic->entry_counts[i] = 0;
  }
  g_pic->package_count = 0;
}

uint8_t* tmq_pic_GetBuffer() { return g_pic ? g_pic->picture_buffer[0] : nullptr; }
TmqPictureApi* tmq_pic_GetService() { return g_pic; }
void tmq_pic_Detach() {
  g_pic = nullptr;
  if (H().publish_picture_service) H().publish_picture_service(nullptr);
}

int32_t tmq_pic_GetInfo(uint8_t** a, uint8_t** b, uint32_t* size) {
  if (g_pic == nullptr || a == nullptr || b == nullptr || size == nullptr) return -1;
  *a = g_pic->picture_buffer[0];
  *b = g_pic->picture_buffer[1];
  *size = g_pic->picture_buffer_size;
  return 0;
}

// Looks up an id in the current package and loads its data on request. A null or negative index
// starts a binary search, and the position found is stored through index. A position of 0 or more
// is only checked against the id, and a mismatch gives -1 without a search.
int32_t tmq_pic_GetPicture(int32_t id, int32_t* index, int32_t want_data, TmqPicDescriptor* out) {
  if (g_pic == nullptr) return -1;
  TmqPictureApi* s = g_pic;
  // The last digit is dropped: 1234567891 is looked up as 1234567 with the digits 8 and 9.
  if (id >= 1000000000) {
    return tmq_pic_LookupCoded(&s->coded, id / 1000, 1, int8_t((id / 100) % 10), int8_t((id / 10) % 10), want_data,
                               out);
  }
  if (id >= 600000000) return -1;
  const int32_t pk = s->current_package;
  if (pk < 0 || pk >= s->package_count || s->indexes[pk] == nullptr) return -1;
  const TmqPicIndexEntry* idx = s->indexes[pk];
  const int32_t count = s->entry_counts[pk];
  bool searched = false;
  int32_t at;
  if (index == nullptr || *index < 0) {
    int32_t lo = 0, hi = count - 1;
    at = -1;
    while (lo <= hi) {
      int32_t mid = lo + (hi - lo) / 2;
      if (idx[mid].id == uint32_t(id)) { at = mid; break; }
      if (idx[mid].id < uint32_t(id)) lo = mid + 1; else hi = mid - 1;
    }
    if (at < 0) return -1;
    if (index) *index = at;
    searched = true;
  } else {
    at = *index;
    if (at >= count || idx[at].id != uint32_t(id)) return -1;
  }
  // Without a descriptor only a search succeeds, so a caller can ask for the position alone.
  if (out == nullptr) return searched ? 0 : -1;
  s->current_id = uint32_t(id);
  fill_descriptor(idx[at], out);
  if (!want_data) return 0;
  return load_picture(s, idx[at], out);
}

// Turns a request into a picture id by rules that depend on kind, then hands over to
// tmq_pic_GetPicture. Kinds without a rule go to the coded lookup.
int32_t tmq_pic_GetPictureByDesc(const TmqPicRequest* r, int32_t* id_out, int32_t* index, int32_t want_data,
                                 TmqPicDescriptor* out) {
  if (g_pic == nullptr || r == nullptr) return -1;
  // Widened to 64 bits so that the range test after the switch can catch ids that do not fit in 32
  // bits.
  const int64_t code = r->code, a = r->a;
  int32_t b = r->b;
  const int64_t c = r->c;
  int64_t id = -1;
  switch (r->kind) {
    case 0:
      id = code * 1000 + a * 100 + b * 10 + c;
      break;
    case 3: {
      // The double remainder brings negative angles into 0 to 359. Code 0 becomes 90, halved to
      // 45, which gives id 24600000; code 1 becomes 91 and gives the same id.
      int64_t heading = ((code + 90) % 360 + 360) % 360;
      id = (heading / 2) * 100000 + 20100000;
      break;
    }
    case 5: {
      bool done = false;
      // For b other than 0 and 1, some codes have no picture and others share one series: code 14
      // with b = 3 gives 2108000 + 30 - 20 = 2108010.
      if (b != 0 && b != 1) {
        switch (code) {
          case 3: case 5: case 43: case 2105: case 2124: case 2125: case 2126: case 2127: case 2128: case 2143:
            id = -1; done = true; break;
          case 14: case 15: case 18: case 2114: case 2115: case 2117: case 2118: case 2120: case 2123:
            id = 2108000 + b * 10 - 20; done = true; break;
          case 113: case 2111: case 2113: case 2116:
            id = 2106000 + b * 10 - 20; done = true; break;
          default: break;
        }
      }
      if (!done) {
        if (code == 11) id = 2102000 + b * 10;
        else if (code == 12) id = 2104000 + b * 10;
        else if (code == 510) id = 2100000 + b * 10;
        else id = -1;
      }
      break;
    }
    case 9:
      // Values above 1 are replaced through the pairs from tmq_pic_AddItem, where the first match
      // wins; the result must be at most 1. With the pair (5, 0), code 12, a 3, b 5 and c 4 give
      // 2312304.
      if (b > 1) {
        for (int32_t i = 0; i < g_pic->registered_count; ++i)
          if (g_pic->registered[i][0] == b) { b = g_pic->registered[i][1]; break; }
        if (b > 1) return -1;
      }
      id = code * 1000 + a * 100 + (b < 0 ? 1 : b) * 10 + c + 2300000;
      break;
    case 10:
      // With a 3 and c 4, code 7 gives 2503004 for b = 0 and 2503024 for b = 1. Other codes need b
      // = 1 and give 2503014.
      if (b == 0 && code == 7) id = a * 1000 + c + 2500000;
      else if (b == 1) id = a * 1000 + c + (code == 7 ? 2500020 : 2500010);
      else id = -1;
      break;
    default:
      return tmq_pic_LookupCoded(&g_pic->coded, r->code, r->kind, b, r->c, want_data, out);
  }
  if (id == -1 || id < INT32_MIN || id > INT32_MAX) return -1;
  // Written before the lookup, so the caller gets the id even when the picture is not found.
  if (id_out && r->kind != 3) *id_out = int32_t(id);
  return tmq_pic_GetPicture(int32_t(id), index, want_data, out);
}

// Adds a replacement pair for requests of kind 9, up to 16. A second pair with the same first
// value is stored but never reached by the search.
int32_t tmq_pic_AddItem(const int32_t* pair) {
  if (pair == nullptr || g_pic == nullptr) return -1;
  if (g_pic->registered_count >= 16) return -2;
  g_pic->registered[g_pic->registered_count][0] = pair[0];
  g_pic->registered[g_pic->registered_count][1] = pair[1];
  g_pic->registered_count++;
  return 0;
}
