#include "dal/table_store/table_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dal/base/file_access.h"
#include "dal/table_store/table_internal.h"
#include "dal/table_store/table_layout.h"
#include "platform/handle.h"

using namespace cdt;

namespace {

constexpr int32_t kUnset = -1;

// ---- file access with the case fallback of the final path component ----

TmqFile* ops_open(const TmqCdtTable* t, const char* path, const char* mode) {
  if (t != nullptr && t->ops != nullptr && t->ops->open != nullptr) return t->ops->open(path, mode);
  return tmq_file_open(path, mode);
}

void ops_close(const TmqCdtTable* t, TmqFile* f) {
  if (f == nullptr) return;
  if (t != nullptr && t->ops != nullptr && t->ops->close != nullptr) t->ops->close(f);
  else tmq_file_close(f);
}

TmqFile* file_open(const TmqCdtTable* t, const char* path, const char* mode) {
  TmqFile* f = ops_open(t, path, mode);
  if (f != nullptr) return f;
  // The platform's open matches names without regard to case: when it found
  // no file of the name in any case (or no folder), neither form below can.
  const bool own_ops = t != nullptr && t->ops != nullptr && t->ops->open != nullptr;
  if (!own_ops && (plat::last_error() == plat::kErrorFileNotFound || plat::last_error() == plat::kErrorPathNotFound))
    return nullptr;
  size_t n = std::strlen(path);
  if (n > 255) return nullptr;
  char alt[256];
  std::memcpy(alt, path, n + 1);
  size_t start = 0;
  for (size_t i = 0; i < n; ++i)
    if (alt[i] == '/' || alt[i] == '\\') start = i + 1;
  for (size_t i = start; i < n; ++i)
    if (alt[i] >= 'A' && alt[i] <= 'Z') alt[i] = static_cast<char>(alt[i] - 'A' + 'a');
  f = ops_open(t, alt, mode);
  if (f != nullptr) return f;
  for (size_t i = start; i < n; ++i)
    if (alt[i] >= 'a' && alt[i] <= 'z') alt[i] = static_cast<char>(alt[i] - 'a' + 'A');
  return ops_open(t, alt, mode);
}

bool build_path(char* out, const char* base, const char* ext) {
  size_t a = std::strlen(base), b = std::strlen(ext);
  if (a + b >= 256) return false;
  std::memcpy(out, base, a);
  std::memcpy(out + a, ext, b + 1);
  return true;
}

// ---- locking ----

int take_lock(TmqCdtTable* t) {
  if (t->lock_obj != nullptr && t->lock_fn != nullptr) return t->lock_fn(t->lock_obj) != 0 ? kTmqCdtBusy : 0;
  int16_t expected = 0;
  if (!t->busy.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return kTmqCdtBusy;
  return 0;
}

int release_lock(TmqCdtTable* t) {
  if (t->lock_obj != nullptr && t->unlock_fn != nullptr) return t->unlock_fn(t->lock_obj) != 0 ? kTmqCdtNotFound : 0;
  t->busy.store(0, std::memory_order_release);
  return 0;
}

struct Locked {
  TmqCdtTable* t;
  int status;
  explicit Locked(TmqCdtTable* table) : t(table), status(table == nullptr ? kTmqCdtBadArgument : take_lock(table)) {}
  ~Locked() {
    if (status == 0) release_lock(t);
  }
  bool ok() const { return status == 0; }
};

bool valid_handle(const TmqCdtTable* t) { return t != nullptr && t->self == t && t->cdx != nullptr; }

// ---- free-space pages ----

bool valid_free_page(const TmqCdtTable* t, const uint8_t* p) {
  int32_t count = free_page::count(p), cap = free_page::capacity(p), high = free_page::highest(p);
  int32_t next = free_page::next(p);
  return count >= 0 && count <= 10000000 && count <= cap && cap >= 0 && cap <= free_page::capacity_for(t->g) &&
         next >= -1 && high > -2;
}

void init_free_page(const TmqCdtTable* t, uint8_t* p) {
  std::memset(p, 0, static_cast<size_t>(t->g));
  wr_i32(p + free_page::kCapacity, free_page::capacity_for(t->g));
  wr_i32(p + free_page::kNext, -1);
}

int32_t cur_free_off(const TmqCdtTable* t) { return t->free_off < 0 ? 0 : t->free_off; }

bool write_free(TmqCdtTable* t) {
  if (!t->ch_free) return true;
  if (!valid_free_page(t, t->freep)) return true;
  if (t->cdt == nullptr || !write_cdt(t, cur_free_off(t), t->freep, t->g)) return false;
  t->ch_free = 0;
  return true;
}

bool load_free(TmqCdtTable* t, int32_t off) {
  if (t->free_off == off && off >= 0) return true;
  if (t->free_off < 0 && off == 0 && t->ch_free) return true;  // the unset page is page 0
  if (!write_free(t)) return false;
  if (!read_cdt(t, off, t->freep, t->g) || !valid_free_page(t, t->freep)) {
    init_free_page(t, t->freep);
    t->ch_free = 1;
  }
  t->free_off = off;
  return true;
}

bool read_blob_ref(const TmqCdtTable* t, const uint8_t* cell, int32_t* off, int32_t* len) {
  *off = rd_i32(cell + blob_ref::kOffset);
  *len = rd_i32(cell + blob_ref::kLength);
  (void)t;
  return *off > 0 && *len > 0;
}

int32_t alloc_blob(TmqCdtTable* t, int32_t len) {
  int32_t page = 0;
  for (int walked = 0; walked < 100; ++walked) {
    if (!load_free(t, page)) return -1;
    uint8_t* p = t->freep;
    int32_t count = free_page::count(p);
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* e = free_page::extent(p, i);
      int32_t eo = rd_i32(e + free_page::kExtentOffset), el = rd_i32(e + free_page::kExtentLength);
      if (el >= len && eo > 0) {
        if (el > len) {
          wr_i32(e + free_page::kExtentOffset, eo + len);
          wr_i32(e + free_page::kExtentLength, el - len);
        } else {
          std::memmove(e, e + free_page::kExtentSize, static_cast<size_t>(count - i - 1) * free_page::kExtentSize);
          wr_i32(p + free_page::kCount, count - 1);
          wr_i32(p + free_page::kHighest,
                 count - 1 > 0 ? rd_i32(free_page::extent(p, count - 2) + free_page::kExtentOffset) : 0);
        }
        t->ch_free = 1;
        return eo;
      }
    }
    int32_t next = free_page::next(p);
    if (next <= 0 || next == page) break;
    page = next;
  }
  int32_t end = hget(t, kCdtEnd);
  if (end < t->g || static_cast<int64_t>(end) + len > INT32_MAX) return -1;
  hset(t, kCdtEnd, end + len);
  return end;
}

}  // namespace

// ---- helpers shared with the index code ----

namespace cdt {

// Whole reads and writes of one of the table's two files, through the table's
// own file operations when it has them; a read-only table writes nothing.
static bool read_file(const TmqCdtTable* t, TmqFile* f, int64_t off, void* buf, int64_t n) {
  if (f == nullptr) return false;
  int64_t got = (t->ops && t->ops->read_at) ? t->ops->read_at(f, off, buf, n) : tmq_file_read_at(f, off, buf, n);
  return got == n;
}
static bool write_file(const TmqCdtTable* t, TmqFile* f, int64_t off, const void* buf, int64_t n) {
  if (f == nullptr || t->read_only) return false;
  int64_t put = (t->ops && t->ops->write_at) ? t->ops->write_at(f, off, buf, n) : tmq_file_write_at(f, off, buf, n);
  return put == n;
}

bool read_cdx(TmqCdtTable* t, int64_t off, void* buf, int64_t n) { return read_file(t, t->cdx, off, buf, n); }
bool write_cdx(TmqCdtTable* t, int64_t off, const void* buf, int64_t n) { return write_file(t, t->cdx, off, buf, n); }
bool read_cdt(TmqCdtTable* t, int64_t off, void* buf, int64_t n) { return read_file(t, t->cdt, off, buf, n); }
bool write_cdt(TmqCdtTable* t, int64_t off, const void* buf, int64_t n) { return write_file(t, t->cdt, off, buf, n); }

void init_dir(const TmqCdtTable* t, uint8_t* d, int32_t dir_offset) {
  std::memset(d, 0, static_cast<size_t>(t->g));
  // All K slots get 0xFF keys and their page offsets, as far as they fit before the trailer.
  for (int i = 0; i < t->K; ++i) {
    size_t at = 4 + static_cast<size_t>(i) * (t->L + 4);
    if (at + t->L + 4 > static_cast<size_t>(t->g - 8)) break;
    wr_i32(d + at, dir_offset + t->g * (i + 1));
    std::memset(d + at + 4, 0xFF, static_cast<size_t>(t->L));
  }
  set_dir_count(t, d, 0);
  set_dir_next(t, d, -1);
}

void init_empty_page(const TmqCdtTable* t, uint8_t* p) {
  std::memset(p, 0, static_cast<size_t>(t->g));
  wr_i32(p + t->g - 8, t->g - 12);
}

bool write_empty_pages(TmqCdtTable* t, int64_t off, int count) {
  if (count <= 0) return true;
  const size_t page = static_cast<size_t>(t->g), n = page * static_cast<size_t>(count);
  // The run of empty pages is laid out again only for another page size or count.
  thread_local std::vector<uint8_t> pages;
  thread_local size_t laid_out_page = 0;
  if (laid_out_page != page || pages.size() != n) {
    pages.resize(n);
    init_empty_page(t, pages.data());
    for (int i = 1; i < count; ++i) std::memcpy(pages.data() + page * i, pages.data(), page);
    laid_out_page = page;
  }
  return write_cdx(t, off, pages.data(), static_cast<int64_t>(n));
}

bool is_node_offset(const TmqCdtTable* t, int32_t off) {
  if (off < kTmqCdtHeaderSize || off >= t->GB) return false;
  int64_t rel = off - kTmqCdtHeaderSize;
  if (rel % t->S != 0) return false;
  return rel / t->S < hget(t, kNodesUsed);
}

bool is_group_offset(const TmqCdtTable* t, int32_t off) {
  if (off < t->GB) return false;
  int64_t rel = static_cast<int64_t>(off) - t->GB;
  if (rel % t->G != 0) return false;
  return rel / t->G < hget(t, kGroups);
}

bool is_page_of_group(const TmqCdtTable* t, int32_t dir_offset, int32_t page_off) {
  int64_t rel = static_cast<int64_t>(page_off) - dir_offset;
  return rel >= t->g && rel < t->G && rel % t->g == 0;
}

bool valid_dir(const TmqCdtTable* t, const uint8_t* d) {
  int c = node_count(d);
  if (c < 0 || c > t->K - 1) return false;
  if (4 + static_cast<int64_t>(c) * (t->L + 4) > t->g - 8) return false;
  return rd_i32(d + t->g - 8) == c;
}

bool valid_page(const TmqCdtTable* t, const uint8_t* p) {
  int rows = page_rows(t, p);
  return rows >= 0 && static_cast<int64_t>(rows) * t->W <= t->g - 12;
}

int load_dir(TmqCdtTable* t, int32_t off) {
  if (t->dir_off == off) return 0;
  if (t->ch_dir) {
    if (t->dir_off < 0) {
      int rc = write_back(t);
      if (rc != 0) return rc;
    } else {
      if (!write_cdx(t, t->dir_off, t->dir, t->g)) return kTmqCdtNotFound;
      t->ch_dir = 0;
    }
  }
  if (!read_cdx(t, off, t->dir, t->g) || !valid_dir(t, t->dir)) {
    t->dir_off = kUnset - 1;  // nothing valid loaded
    return kTmqCdtNotFound;
  }
  t->dir_off = off;
  return 0;
}

int load_row(TmqCdtTable* t, int32_t off) {
  if (t->row_off == off) return 0;
  if (t->ch_row && t->row_off > t->GB) {
    if (!write_cdx(t, t->row_off, t->row, t->g)) return kTmqCdtNotFound;
    t->ch_row = 0;
  }
  t->cur_row = -1;
  if (!read_cdx(t, off, t->row, t->g) || !valid_page(t, t->row)) {
    t->row_off = kUnset - 1;
    return kTmqCdtNotFound;
  }
  t->row_off = off;
  return 0;
}

int32_t page_row_count_at(TmqCdtTable* t, int32_t off) {
  if (off == t->row_off) return page_rows(t, t->row);
  uint8_t tail[4];
  if (!read_cdx(t, static_cast<int64_t>(off) + t->g - 4, tail, 4)) return -1;
  int rows = rd_i16(tail);
  if (rows < 0 || static_cast<int64_t>(rows) * t->W > t->g - 12) return -1;
  return rows;
}

int write_back(TmqCdtTable* t) {
  if (t->cdx == nullptr || t->cdt == nullptr) return kTmqCdtOpenFailed;
  if (t->read_only) {
    t->ch_header = t->ch_index = t->ch_dir = t->ch_row = t->ch_free = 0;
    return 0;
  }
  bool ok = true;
  if (t->ch_header) {
    ok = write_cdx(t, 0, t->header, kTmqCdtHeaderSize) && ok;
    t->ch_header = 0;
  }
  if (t->ch_index) {
    ok = write_cdx(t, kTmqCdtHeaderSize, t->index, t->h) && ok;
    t->ch_index = 0;
  }
  if (t->ch_row && t->row_off > t->GB) {
    ok = write_cdx(t, t->row_off, t->row, t->g) && ok;
    t->ch_row = 0;
  }
  if (t->ch_dir) {
    if (t->dir_off >= t->GB) {
      ok = write_cdx(t, t->dir_off, t->dir, t->g) && ok;
    } else {
      // Group 0 whole: its directory and K - 1 empty row pages.
      ok = write_cdx(t, t->GB, t->dir, t->g) && ok;
      ok = write_empty_pages(t, static_cast<int64_t>(t->GB) + t->g, t->K - 1) && ok;
      t->dir_off = t->GB;
      if (t->row_off < 0) {
        init_empty_page(t, t->row);
        t->row_off = t->GB + t->g;
        t->ch_row = 0;
      }
    }
    t->ch_dir = 0;
  }
  if (t->ch_free) ok = write_free(t) && ok;
  return ok ? 0 : kTmqCdtNotFound;
}

void free_extent(TmqCdtTable* t, int32_t off, int32_t len) {
  if (off <= 0 || len <= 0 || t->read_only) return;
  int32_t page = cur_free_off(t);
  if (!load_free(t, page)) return;
  for (int walked = 0; walked < 100; ++walked) {
    uint8_t* p = t->freep;
    int32_t count = free_page::count(p), cap = free_page::capacity(p);
    if (count < cap) {
      uint8_t* e = free_page::extent(p, count);
      wr_i32(e + free_page::kExtentOffset, off);
      wr_i32(e + free_page::kExtentLength, len);
      wr_i32(p + free_page::kCount, count + 1);
      if (free_page::highest(p) < off) wr_i32(p + free_page::kHighest, off);
      t->ch_free = 1;
      return;
    }
    int32_t next = free_page::next(p);
    if (next > 0 && next != page) {
      if (!load_free(t, next)) return;
      page = next;
      continue;
    }
    // End of the chain: a new page at the CDT end, linked behind this one.
    int32_t end = hget(t, kCdtEnd);
    if (end < t->g || static_cast<int64_t>(end) + t->g > INT32_MAX) return;
    wr_i32(p + free_page::kNext, end);
    t->ch_free = 1;
    hset(t, kCdtEnd, end + t->g);
    if (!write_free(t)) return;
    init_free_page(t, t->freep);
    t->free_off = end;
    t->ch_free = 1;
    page = end;
  }
}

void free_row_blobs(TmqCdtTable* t, const uint8_t* row) {
  if (!t->has_blobs) return;
  int cols = hget(t, kColumnCount);
  for (int c = 0; c < cols; ++c) {
    const uint8_t* d = t->header + kColumns + c * column_field::kSize;
    if (column_field::type(d) == 5 || column_field::type(d) == 6) {
      int32_t off, len;
      if (read_blob_ref(t, row + column_field::offset(d), &off, &len)) free_extent(t, off, len);
    }
  }
}

void absent_clear(TmqCdtTable* t) {
  t->absent_count = 0;
  t->absent_next = 1;
}

}  // namespace cdt

// ---- plan and sizes ----

void tmq_cdt_plan_pages(int32_t capacity, int32_t row_size, int32_t key_length, int32_t* K, int32_t* h, int32_t* g) {
  (void)key_length;
  int32_t k, hh;
  if (capacity <= 30000) k = 32, hh = 16384;
  else if (capacity <= 200000) k = 64, hh = 32768;
  else if (capacity <= 1000000) k = 128, hh = 65536;
  else k = 256, hh = 131072;
  int64_t raw = static_cast<int64_t>(k) * std::max<int32_t>(row_size, 1);
  int64_t gg = raw < 2048 ? (raw + 2047) / 2048 * 2048 : (raw + 4095) / 4096 * 4096;
  if (gg > INT32_MAX / 512) gg = INT32_MAX / 512;
  if (K) *K = k;
  if (h) *h = hh;
  if (g) *g = static_cast<int32_t>(gg);
}

int32_t tmq_cdt_get_work_size(int32_t capacity, int32_t row_size, int32_t key_length) {
  if (capacity <= 0) capacity = 50000;
  if (row_size <= 0) row_size = 64;
  if (key_length <= 0) key_length = 8;
  int32_t K, h, g;
  tmq_cdt_plan_pages(capacity, row_size, key_length, &K, &h, &g);
  int64_t size = static_cast<int64_t>(key_length) + 4 * static_cast<int64_t>(g) + h + kTmqCdtHandleAllowance;
  size = (size + 4095) / 4096 * 4096;
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

int tmq_cdt_column_width(int type, int declared) {
  switch (type) {
    case 0: return 4;
    case 1: case 9: return declared;
    case 2: return 1;
    case 3: case 4: case 5: case 6: case 8: return 8;
    case 7: return 20;
    default: return 0;
  }
}

int tmq_cdt_compare_keys(const uint8_t* a, const uint8_t* b, int length, int mode, int descending) {
  int r = 0;
  auto bytewise = [&](int n) {
    for (int i = 0; i < n; ++i)
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
  };
  if (mode == 1) {
    r = bytewise(length);
  } else if (length == 2) {
    uint16_t x = rd_u16(a), y = rd_u16(b);
    r = x < y ? -1 : (x > y ? 1 : 0);
  } else if (length == 4 || length == 8 || length == 12) {
    for (int w = 0; w < length / 4 && r == 0; ++w) {
      uint32_t x = rd_u32(a + 4 * w), y = rd_u32(b + 4 * w);
      r = x < y ? -1 : (x > y ? 1 : 0);
    }
  } else {
    r = bytewise(length);
  }
  return descending ? -r : r;
}

// ---- handle set-up ----

TmqCdtTable* tmq_cdt_handle(void* work_area) {
  if (work_area == nullptr || reinterpret_cast<uintptr_t>(work_area) % alignof(TmqCdtTable) != 0) return nullptr;
  return static_cast<TmqCdtTable*>(work_area);
}

namespace {

// Zeroes the work area and lays the handle, its file functions and its buffers
// out; false when the area cannot hold them.
bool setup_handle(TmqCdtTable* t, int32_t work_size, const TmqCdtFileOps* ops, int32_t K, int32_t g, int32_t h,
                  int32_t L) {
  int64_t need = static_cast<int64_t>(sizeof(TmqCdtTable)) + h + 4 * static_cast<int64_t>(g) + L;
  if (need > work_size) return false;
  std::memset(static_cast<void*>(t), 0, static_cast<size_t>(work_size));
  new (&t->busy) std::atomic<int16_t>(0);
  t->self = t;
  t->work_size = work_size;
  t->ops = ops;
  uint8_t* base = reinterpret_cast<uint8_t*>(t) + sizeof(TmqCdtTable);
  t->index = base;
  t->dir = base + h;
  t->row = t->dir + g;
  t->scratch = t->row + g;
  t->freep = t->scratch + g;
  t->key = t->freep + g;
  t->K = K;
  t->g = g;
  t->h = h;
  t->L = L;
  t->dir_off = kUnset;
  t->row_off = kUnset;
  t->free_off = kUnset;
  t->cur_row = -1;
  t->iter = -1;
  t->absent_cap = static_cast<int16_t>(std::min(8, kTmqCdtAbsentBytes / std::max(L, 1)));
  t->absent_next = 1;
  return true;
}

// Derived values and consistency of a header page; false for a header that a
// table of this store could not have written, or whose buffers would not fit.
bool derive_from_header(TmqCdtTable* t) {
  int32_t K = hget(t, kK), g = hget(t, kPage), h = hget(t, kIndexSize), L = hget(t, kKeyLength);
  int32_t cols = hget(t, kColumnCount), koff = hget(t, kKeyOffset);
  if (K < 4 || K > 4096 || g < 64 || g % 8 != 0 || h < 0 || h % 4 != 0 || L < 1 || L > 256) return false;
  if (cols < 0 || cols > kTmqCdtMaxColumns) return false;
  int64_t S = static_cast<int64_t>(K) * (L + 4) + 4;
  if (S > h) return false;
  int64_t G = static_cast<int64_t>(K) * g;
  if (hget(t, kGroupSize) != G || G > INT32_MAX) return false;
  if (4 + static_cast<int64_t>(K - 2) * (L + 4) > g - 8) return false;
  int64_t W = 0;
  bool blobs = false;
  for (int c = 0; c < cols; ++c) {
    const uint8_t* d = t->header + kColumns + c * column_field::kSize;
    int type = column_field::type(d);
    int width = column_field::width(d), off = column_field::offset(d);
    int expect = tmq_cdt_column_width(type, width);
    if (width < 0 || expect != (type == 1 || type == 9 ? width : expect) || width != expect || off != W) return false;
    if (type == 5 || type == 6) blobs = true;
    W += width;
  }
  if (W <= 0 || W + 12 > g || koff < 0 || koff + static_cast<int64_t>(L) > W) return false;
  int32_t nodes_fit = hget(t, kNodesFit), nodes_used = hget(t, kNodesUsed);
  if (nodes_fit < 0 || nodes_fit > h / S || nodes_used < 0 || nodes_used > nodes_fit) return false;
  int32_t groups = hget(t, kGroups);
  if (groups < 1 || kTmqCdtHeaderSize + static_cast<int64_t>(h) + static_cast<int64_t>(groups) * G > INT32_MAX) return false;
  if (hget(t, kRows) < 0 || hget(t, kCdtEnd) < g) return false;
  t->S = static_cast<int32_t>(S);
  t->G = static_cast<int32_t>(G);
  t->GB = kTmqCdtHeaderSize + h;
  t->W = static_cast<int32_t>(W);
  t->key_off = koff;
  t->mode = t->header[kMode];
  t->descending = t->header[kDescending];
  t->has_blobs = blobs ? 1 : 0;
  t->key_col = -1;
  for (int c = 0; c < cols; ++c) {
    const uint8_t* d = t->header + kColumns + c * column_field::kSize;
    if (column_field::offset(d) == koff && column_field::width(d) == L) {
      t->key_col = static_cast<int16_t>(c);
      break;
    }
  }
  int32_t root = hget(t, kRoot), first = hget(t, kFirstGroup);
  if (root != -1 && !is_node_offset(t, root)) return false;
  if (first != -1 && !is_group_offset(t, first)) return false;
  return true;
}

void close_files(TmqCdtTable* t) {
  ops_close(t, t->cdx);
  ops_close(t, t->cdt);
  t->cdx = t->cdt = nullptr;
}

int create_impl(const TmqCdtCreateParams* p, void* work_area, int32_t work_size) {
  TmqCdtTable* t = tmq_cdt_handle(work_area);
  if (p == nullptr || t == nullptr || work_size < static_cast<int32_t>(sizeof(TmqCdtTable))) return kTmqCdtBadArgument;
  if (p->key_length < 1 || p->key_length > 256 || p->column_count < 0 || p->column_count > kTmqCdtMaxColumns ||
      (p->column_count > 0 && p->columns == nullptr))
    return kTmqCdtBadArgument;
  char name[128];
  size_t nlen = strnlen(p->name, sizeof p->name);
  if (nlen >= sizeof name) return kTmqCdtBadArgument;
  std::memcpy(name, p->name, nlen);
  name[nlen] = 0;
  if (nlen > 4 && (std::strcmp(name + nlen - 4, ".CDX") == 0 || std::strcmp(name + nlen - 4, ".CDT") == 0)) {
    nlen -= 4;
    name[nlen] = 0;
  }
  size_t flen = strnlen(p->folder, sizeof p->folder);
  if (flen >= sizeof p->folder || flen + nlen + 4 >= 256) return kTmqCdtBadArgument;
  char base[256];
  std::memcpy(base, p->folder, flen);
  std::memcpy(base + flen, name, nlen + 1);

  int32_t K, h, g;
  tmq_cdt_plan_pages(p->capacity, p->row_size, p->key_length, &K, &h, &g);
  const int32_t L = p->key_length;

  char cdx[256], cdt_path[256], lcdx[256], lcdt[256];
  build_path(cdx, base, ".CDX");
  build_path(cdt_path, base, ".CDT");
  build_path(lcdx, base, ".cdx");
  build_path(lcdt, base, ".cdt");
  bool exists = (tmq_file_exists(cdx) || tmq_file_exists(lcdx)) && (tmq_file_exists(cdt_path) || tmq_file_exists(lcdt));
  if (exists) {
    if (!p->overwrite) return kTmqCdtNotFound;
    TmqFile* a = tmq_file_open(tmq_file_exists(cdx) ? cdx : lcdx, "w+b");
    TmqFile* b = tmq_file_open(tmq_file_exists(cdt_path) ? cdt_path : lcdt, "w+b");
    bool ok = a != nullptr && b != nullptr;
    tmq_file_close(a);
    tmq_file_close(b);
    if (!ok) return kTmqCdtNotFound;
  }
  // Columns: widths and offsets laid out without gaps.
  int64_t W = 0;
  for (int c = 0; c < p->column_count; ++c) W += tmq_cdt_column_width(p->columns[c].type, p->columns[c].width);
  int64_t S = static_cast<int64_t>(K) * (L + 4) + 4;
  if (W <= 0 || W + 12 > g || p->key_offset < 0 || p->key_offset + static_cast<int64_t>(L) > W || S > h ||
      W > INT16_MAX || 4 + static_cast<int64_t>(K - 2) * (L + 4) > g - 8)
    return kTmqCdtBadArgument;
  if (!setup_handle(t, work_size, p->file_ops, K, g, h, L)) return kTmqCdtBadArgument;
  std::memcpy(t->cdx_path, cdx, sizeof cdx);
  std::memcpy(t->cdt_path, cdt_path, sizeof cdt_path);
  t->cdx = file_open(t, cdx, "w+bc");
  t->cdt = file_open(t, cdt_path, "w+bc");

  uint8_t* hd = t->header;
  wr_i32(hd + kFormat, 1);
  wr_i32(hd + kSpare1, p->spare1);
  wr_i32(hd + kRowSize, p->row_size);
  wr_i32(hd + kCapacity, p->capacity);
  wr_i32(hd + kColumnCount, p->column_count);
  wr_i32(hd + kKeyLength, L);
  wr_i32(hd + kKeyOffset, p->key_offset);
  std::memcpy(hd + kName, name, std::min<size_t>(nlen, 32));
  wr_i32(hd + kGroupSize, K * g);
  wr_i32(hd + kPageEighth, g / 8);
  wr_i32(hd + kWorkSize, tmq_cdt_get_work_size(p->capacity, p->row_size, L));
  wr_i32(hd + kOne, 1);
  wr_i32(hd + kK, K);
  wr_i32(hd + kRoot, -1);
  wr_i32(hd + kFirstGroup, -1);
  wr_i16(hd + kSpare2, p->spare2);
  hd[kDescending] = p->descending;
  hd[kMode] = p->compare_mode;
  wr_i32(hd + kRows, 0);
  wr_i32(hd + kPage, g);
  wr_i32(hd + kIndexSize, h);
  wr_i32(hd + kGroups, 1);
  wr_i32(hd + kNodesFit, static_cast<int32_t>(h / S));
  wr_i32(hd + kNodesUsed, 0);
  wr_i32(hd + kCdtEnd, g);
  int32_t off = 0;
  for (int c = 0; c < p->column_count; ++c) {
    uint8_t* d = hd + kColumns + c * column_field::kSize;
    int width = tmq_cdt_column_width(p->columns[c].type, p->columns[c].width);
    d[column_field::kType] = p->columns[c].type;
    wr_i16(d + column_field::kWidth, static_cast<int16_t>(width));
    wr_i16(d + column_field::kOffset, static_cast<int16_t>(off));
    std::memcpy(d + column_field::kName, p->columns[c].name, strnlen(p->columns[c].name, column_field::kNameSize));
    off += width;
  }
  if (!derive_from_header(t)) {
    close_files(t);
    return kTmqCdtBadArgument;
  }
  init_dir(t, t->dir, t->GB);
  init_empty_page(t, t->row);
  init_free_page(t, t->freep);
  t->ch_header = t->ch_index = t->ch_dir = t->ch_free = 1;
  t->ch_row = 0;
  if (t->cdx == nullptr || t->cdt == nullptr) {
    close_files(t);
    return kTmqCdtOpenFailed;
  }
  return write_back(t);
}

// The work size a table's header states (-1 when the header cannot be read).
// Callers allocate it, so more than the table can need is refused with 0: the
// handle, the index area, four pages and a key, the index area and a page each
// no larger than the file.
int32_t stated_work_size(TmqFile* f) {
  uint8_t head[kColumns];
  if (tmq_file_read_at(f, 0, head, sizeof head) != static_cast<int64_t>(sizeof head)) return -1;
  const int64_t file_size = tmq_file_size(f);
  const int32_t stated = rd_i32(head + kWorkSize), page = rd_i32(head + kPage), index = rd_i32(head + kIndexSize);
  if (page <= 0 || index < 0 || page > file_size || index > file_size) return 0;
  // A key is at most 256 bytes (a longer one fails the open, as it always did).
  const int64_t most = (256 + 4 * static_cast<int64_t>(page) + index + kTmqCdtHandleAllowance + 4095) / 4096 * 4096;
  return stated <= most ? stated : 0;
}

}  // namespace

int tmq_cdt_create_named(const TmqCdtCreateParams* params, void* work_area, int32_t work_size) {
  return create_impl(params, work_area, work_size);
}

int32_t tmq_cdt_exists(const char* path) {
  if (path == nullptr) return -1;
  char p[256];
  if (!build_path(p, path, ".CDT")) return -1;
  TmqFile* f = file_open(nullptr, p, "rb");
  if (f == nullptr) return -1;
  tmq_file_close(f);
  build_path(p, path, ".CDX");
  f = file_open(nullptr, p, "rb");
  if (f == nullptr) return -1;
  int32_t size = stated_work_size(f);
  tmq_file_close(f);
  return size;
}

int32_t tmq_cdt_exists_named(const char* path) {
  int32_t size = tmq_cdt_exists(path);
  if (size < 0) return size;
  char p[256];
  build_path(p, path, ".CDX");
  TmqFile* f = file_open(nullptr, p, "rb");
  if (f == nullptr) return -1;
  char name[33] = {};
  bool ok = tmq_file_read_at(f, kName, name, 32) == 32;
  tmq_file_close(f);
  if (!ok) return 0;
  std::string n(name, strnlen(name, 32));
  size_t sep = n.find_last_of("/\\");
  if (sep != std::string::npos) n = n.substr(sep + 1);
  size_t dot = n.rfind('.');
  if (dot != std::string::npos) n = n.substr(0, dot);
  return std::string(path).find(n) == std::string::npos ? 0 : size;
}

int tmq_cdt_open(const char* path, void* work_area, int32_t work_size, int read_only, const TmqCdtFileOps* ops) {
  TmqCdtTable* t = tmq_cdt_handle(work_area);
  if (path == nullptr || *path == 0 || t == nullptr || work_size < static_cast<int32_t>(sizeof(TmqCdtTable)))
    return kTmqCdtBadArgument;
  char cdx[256], cdt_path[256];
  if (!build_path(cdx, path, ".CDX") || !build_path(cdt_path, path, ".CDT")) return kTmqCdtOpenFailed;
  std::memset(static_cast<void*>(t), 0, sizeof(TmqCdtTable));
  t->ops = ops;
  TmqFile* fx = nullptr;
  TmqFile* ft = nullptr;
  bool ro = read_only != 0;
  if (!ro) {
    fx = file_open(t, cdx, "r+bc");
    ft = file_open(t, cdt_path, "r+bc");
    if (fx == nullptr || ft == nullptr) ro = true;  // read-only medium: both fall back to reading
    if (ro) {
      ops_close(t, fx);
      ops_close(t, ft);
      fx = ft = nullptr;
    }
  }
  if (ro) {
    fx = file_open(t, cdx, "rb");
    ft = file_open(t, cdt_path, "rb");
  }
  if (fx == nullptr || ft == nullptr) {
    ops_close(t, fx);
    ops_close(t, ft);
    return kTmqCdtOpenFailed;
  }
  t->cdx = fx;
  t->cdt = ft;
  if (!read_cdx(t, 0, t->header, kTmqCdtHeaderSize)) {
    close_files(t);
    return kTmqCdtBadHeader;
  }
  int32_t L = hget(t, kKeyLength);
  if (L < 1 || L > 256 || !derive_from_header(t)) {
    close_files(t);
    return kTmqCdtBadHeader;
  }
  uint8_t saved_header[kTmqCdtHeaderSize];
  std::memcpy(saved_header, t->header, sizeof saved_header);
  int32_t K = t->K = hget(t, kK), g = hget(t, kPage), h = hget(t, kIndexSize);
  t->K = K;
  t->g = g;
  t->h = h;
  t->L = L;
  if (static_cast<int64_t>(sizeof(TmqCdtTable)) + h + 4 * static_cast<int64_t>(g) + L > work_size) {
    close_files(t);
    return kTmqCdtBadArgument;
  }
  TmqFile* keep_x = t->cdx;
  TmqFile* keep_t = t->cdt;
  if (!setup_handle(t, work_size, ops, K, g, h, L)) {
    ops_close(t, keep_x);
    ops_close(t, keep_t);
    return kTmqCdtBadArgument;
  }
  t->ops = ops;
  t->cdx = keep_x;
  t->cdt = keep_t;
  t->read_only = ro ? 1 : 0;
  std::memcpy(t->header, saved_header, sizeof saved_header);
  derive_from_header(t);
  std::memcpy(t->cdx_path, cdx, sizeof cdx);
  std::memcpy(t->cdt_path, cdt_path, sizeof cdt_path);
  int64_t cdx_size = tmq_file_size(t->cdx);
  if (cdx_size >= 0 && cdx_size < static_cast<int64_t>(t->GB) + static_cast<int64_t>(hget(t, kGroups)) * t->G) {
    close_files(t);
    return kTmqCdtBadHeader;  // truncated: groups the header counts are missing
  }
  if (!read_cdx(t, kTmqCdtHeaderSize, t->index, h)) {
    close_files(t);
    return kTmqCdtBadHeader;
  }
  int32_t first = hget(t, kFirstGroup);
  if (first == -1) {
    first = t->GB;
    wr_i32(t->header + kFirstGroup, first);
  }
  bool empty = hget(t, kRoot) == -1;
  if (read_cdx(t, first, t->dir, g) && (empty || valid_dir(t, t->dir))) {
    t->dir_off = first;
  } else {
    close_files(t);
    return kTmqCdtBadHeader;
  }
  if (empty) init_dir(t, t->dir, first);
  if (read_cdx(t, static_cast<int64_t>(first) + g, t->row, g) && (empty || valid_page(t, t->row))) {
    t->row_off = first + g;
  } else {
    close_files(t);
    return kTmqCdtBadHeader;
  }
  if (empty) init_empty_page(t, t->row);
  if (!read_cdt(t, 0, t->freep, g) || !valid_free_page(t, t->freep)) init_free_page(t, t->freep);
  t->free_off = 0;
  t->ch_header = t->ch_index = t->ch_dir = t->ch_row = t->ch_free = 0;
  t->cur_row = -1;
  t->iter = -1;
  return 0;
}

int tmq_cdt_open_rw(const char* path, void* work_area, int32_t work_size) {
  return tmq_cdt_open(path, work_area, work_size, 0);
}
int tmq_cdt_open_ro(const char* path, void* work_area, int32_t work_size) {
  return tmq_cdt_open(path, work_area, work_size, 1);
}

// ---- absent-key cache ----

namespace {

bool absent_has(const TmqCdtTable* t, const uint8_t* key) {
  for (int i = 1; i <= t->absent_count && i < t->absent_cap; ++i)
    if (std::memcmp(t->absent + static_cast<size_t>(i) * t->L, key, static_cast<size_t>(t->L)) == 0) return true;
  return false;
}

void absent_add(TmqCdtTable* t, const uint8_t* key) {
  if (t->absent_cap < 2) return;
  if (t->absent_next >= t->absent_cap) t->absent_next = 1;
  std::memcpy(t->absent + static_cast<size_t>(t->absent_next) * t->L, key, static_cast<size_t>(t->L));
  if (t->absent_count < t->absent_next) t->absent_count = t->absent_next;
  ++t->absent_next;
}

uint8_t* cursor_row(TmqCdtTable* t) {
  if (t->cur_row < 0 || t->row_off <= t->GB || t->cur_row >= page_rows(t, t->row)) return nullptr;
  return t->row + static_cast<size_t>(t->cur_row) * t->W;
}

const uint8_t* column_desc(const TmqCdtTable* t, int column) {
  if (column < 0 || column >= hget(t, kColumnCount)) return nullptr;
  return t->header + kColumns + column * column_field::kSize;
}

bool is_blob(const uint8_t* d) { return column_field::type(d) == 5 || column_field::type(d) == 6; }

int32_t read_blob(TmqCdtTable* t, const uint8_t* cell, void* buffer, int32_t size) {
  int32_t off, len;
  if (!read_blob_ref(t, cell, &off, &len) || size <= 0) return 0;
  int32_t n = std::min(len, size);
  return read_cdt(t, off, buffer, n) ? n : 0;
}

// Writes a blob value for the cell's reference; false (reference {-1, 0}) on failure.
bool write_blob(TmqCdtTable* t, uint8_t* cell, const void* data, int32_t len) {
  int32_t off, old;
  int32_t at = -1;
  if (read_blob_ref(t, cell, &off, &old)) {
    if (old >= len) {
      at = off;
      if (old > len) free_extent(t, off + len, old - len);
    } else {
      free_extent(t, off, old);
    }
  }
  if (at < 0) at = alloc_blob(t, len);
  if (at <= 0 || !write_cdt(t, at, data, len)) {
    wr_i32(cell + blob_ref::kOffset, -1);
    wr_i32(cell + blob_ref::kLength, 0);
    return false;
  }
  wr_i32(cell + blob_ref::kOffset, at);
  wr_i32(cell + blob_ref::kLength, len);
  return true;
}

int32_t column_width(const uint8_t* d) { return column_field::width(d); }

}  // namespace

// ---- find / insert ----

uint8_t* tmq_cdt_find_key_unlocked(TmqCdtTable* t, const void* key) {
  if (!valid_handle(t) || key == nullptr) return nullptr;
  const uint8_t* k = static_cast<const uint8_t*>(key);
  uint8_t* cur = cursor_row(t);
  if (cur != nullptr && compare(t, row_key(t, cur), k) == 0) return cur;
  if (absent_has(t, k)) return nullptr;
  if (tmq_cdt_search(t, k, false) != 0) {
    absent_add(t, k);
    return nullptr;
  }
  return cursor_row(t);
}

uint8_t* tmq_cdt_find_key(TmqCdtTable* t, const void* key) {
  Locked l(t);
  if (!l.ok()) return nullptr;
  return tmq_cdt_find_key_unlocked(t, key);
}

uint8_t* tmq_cdt_find_or_insert_unlocked(TmqCdtTable* t, const void* key) {
  if (!valid_handle(t) || key == nullptr || t->read_only) return nullptr;
  absent_clear(t);
  const uint8_t* k = static_cast<const uint8_t*>(key);
  uint8_t* cur = cursor_row(t);
  if (cur != nullptr && compare(t, row_key(t, cur), k) == 0) return cur;
  if (tmq_cdt_search(t, k, true) != 0) return nullptr;
  return cursor_row(t);
}

uint8_t* tmq_cdt_find_or_insert(TmqCdtTable* t, const void* key) {
  Locked l(t);
  if (!l.ok()) return nullptr;
  return tmq_cdt_find_or_insert_unlocked(t, key);
}

// ---- columns ----

int32_t tmq_cdt_get_column_unlocked(TmqCdtTable* t, int column, void* buffer, int32_t size) {
  if (!valid_handle(t) || buffer == nullptr || size < 0) return -1;
  const uint8_t* d = column_desc(t, column);
  uint8_t* row = cursor_row(t);
  if (d == nullptr || row == nullptr) return -1;
  uint8_t* cell = row + column_field::offset(d);
  if (is_blob(d)) return read_blob(t, cell, buffer, size);
  int32_t n = std::min(column_width(d), size);
  std::memcpy(buffer, cell, static_cast<size_t>(n));
  return n;
}

int32_t tmq_cdt_get_column(TmqCdtTable* t, int column, void* buffer, int32_t size) {
  Locked l(t);
  if (!l.ok()) return -1;
  return tmq_cdt_get_column_unlocked(t, column, buffer, size);
}

int32_t tmq_cdt_set_column_unlocked(TmqCdtTable* t, int column, const void* data, int32_t size) {
  if (!valid_handle(t) || data == nullptr || size <= 0 || t->read_only) return -1;
  const uint8_t* d = column_desc(t, column);
  uint8_t* row = cursor_row(t);
  if (d == nullptr || row == nullptr) return -1;
  uint8_t* cell = row + column_field::offset(d);
  t->ch_row = 1;
  if (is_blob(d)) return write_blob(t, cell, data, size) ? size : -kTmqCdtNotFound;
  int32_t n = std::min(column_width(d), size);
  std::memcpy(cell, data, static_cast<size_t>(n));
  return n;
}

int32_t tmq_cdt_set_column(TmqCdtTable* t, int column, const void* data, int32_t size) {
  Locked l(t);
  if (!l.ok()) return -kTmqCdtBusy;
  return tmq_cdt_set_column_unlocked(t, column, data, size);
}

int32_t tmq_cdt_get_column_size_unlocked(TmqCdtTable* t, int column) {
  if (!valid_handle(t)) return -1;
  const uint8_t* d = column_desc(t, column);
  if (d == nullptr) return -1;
  if (!is_blob(d)) return column_width(d);
  uint8_t* row = cursor_row(t);
  if (row == nullptr) return 8;
  int32_t off, len;
  return read_blob_ref(t, row + column_field::offset(d), &off, &len) ? len : 0;
}

int32_t tmq_cdt_get_column_size(TmqCdtTable* t, int column) {
  Locked l(t);
  if (!l.ok()) return -1;
  return tmq_cdt_get_column_size_unlocked(t, column);
}

int32_t tmq_cdt_get_row_count_unlocked(TmqCdtTable* t) {
  if (t == nullptr || t->self != t) return 0;
  return hget(t, kRows);
}

int32_t tmq_cdt_get_row_count(TmqCdtTable* t) {
  Locked l(t);
  if (!l.ok()) return -1;
  return tmq_cdt_get_row_count_unlocked(t);
}

// ---- stepping ----

namespace {

// Places the cursor on the first row at or after directory position pos of the
// loaded directory, then of the following groups; false when none is left.
bool seek_rows_from(TmqCdtTable* t, int pos) {
  int32_t groups_left = hget(t, kGroups) + 1;
  while (groups_left-- > 0) {
    int e = node_count(t->dir);
    for (int i = pos; i < e; ++i) {
      int32_t page = entry_child(t, t->dir, i);
      if (!is_page_of_group(t, t->dir_off, page)) return false;
      if (load_row(t, page) != 0) return false;
      if (page_rows(t, t->row) > 0) {
        t->cur_dir_pos = i;
        t->cur_row = 0;
        return true;
      }
    }
    int32_t next = dir_next(t, t->dir);
    if (next == -1 || !is_group_offset(t, next)) return false;
    if (load_dir(t, next) != 0) return false;
    pos = 0;
  }
  return false;
}

}  // namespace

int tmq_cdt_rewind_unlocked(TmqCdtTable* t) {
  if (!valid_handle(t)) return kTmqCdtBadArgument;
  write_back(t);
  t->cur_row = -1;
  t->iter = -1;
  return hget(t, kRows) == 0 ? kTmqCdtNotFound : 0;
}

int tmq_cdt_rewind(TmqCdtTable* t) {
  Locked l(t);
  if (!l.ok()) return l.status;
  return tmq_cdt_rewind_unlocked(t);
}

uint8_t* tmq_cdt_next_row_unlocked(TmqCdtTable* t) {
  if (!valid_handle(t)) return nullptr;
  int32_t rows = hget(t, kRows);
  if (rows < 1) return nullptr;
  if (t->iter <= 0) {
    int32_t first = hget(t, kFirstGroup);
    if (first == -1) first = t->GB;
    if (!is_group_offset(t, first) || load_dir(t, first) != 0) return nullptr;
    if (!seek_rows_from(t, 0)) {
      t->cur_row = -1;
      return nullptr;
    }
    t->iter = 1;
    return cursor_row(t);
  }
  if (t->iter >= rows) return nullptr;
  if (t->cur_row < 0 || t->row_off <= t->GB) return nullptr;
  if (t->cur_row + 1 < page_rows(t, t->row)) {
    ++t->cur_row;
  } else if (!seek_rows_from(t, t->cur_dir_pos + 1)) {
    t->cur_row = -1;
    return nullptr;
  }
  ++t->iter;
  return cursor_row(t);
}

uint8_t* tmq_cdt_next_row(TmqCdtTable* t) {
  Locked l(t);
  if (!l.ok()) return nullptr;
  return tmq_cdt_next_row_unlocked(t);
}

int tmq_cdt_delete_current_unlocked(TmqCdtTable* t) {
  if (!valid_handle(t) || t->read_only || cursor_row(t) == nullptr) return kTmqCdtNotFound;
  return tmq_cdt_delete_current(t);
}

int tmq_cdt_delete_key(TmqCdtTable* t, const void* key) {
  Locked l(t);
  if (!l.ok()) return l.status;
  if (!valid_handle(t) || key == nullptr || t->read_only) return kTmqCdtNotFound;
  if (tmq_cdt_search(t, static_cast<const uint8_t*>(key), false) != 0) return kTmqCdtNotFound;
  return tmq_cdt_delete_current(t);
}

// ---- prefix search ----

namespace {

int prefix_cmp(const TmqCdtTable* t, const uint8_t* row, const uint8_t* key, int m) {
  return tmq_cdt_compare_keys(row_key(t, row), key, m, t->mode, t->descending);
}

}  // namespace

uint8_t* tmq_cdt_find_prefix(TmqCdtTable* t, const void* key, int m) {
  Locked l(t);
  if (!l.ok() || !valid_handle(t) || key == nullptr) return nullptr;
  if (m < 1 || m > t->L) return nullptr;
  std::memset(t->key, t->descending ? 0xFF : 0x00, static_cast<size_t>(t->L));
  std::memcpy(t->key, key, static_cast<size_t>(m));
  t->prefix_len = m;
  t->cur_row = -1;
  tmq_cdt_search_mode(t, t->key, 2);
  if (t->cur_dir_pos < 0 || t->dir_off < t->GB || t->row_off <= t->GB) return nullptr;
  // Search the landing page and the following pages of the directory.
  int e = node_count(t->dir);
  int pos = t->cur_dir_pos;
  while (pos < e) {
    int32_t page = entry_child(t, t->dir, pos);
    if (!is_page_of_group(t, t->dir_off, page) || load_row(t, page) != 0) return nullptr;
    int rows = page_rows(t, t->row);
    int lo = 0, hi = rows;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (prefix_cmp(t, t->row + static_cast<size_t>(mid) * t->W, t->key, m) < 0) lo = mid + 1;
      else hi = mid;
    }
    if (lo < rows) {
      uint8_t* r = t->row + static_cast<size_t>(lo) * t->W;
      if (prefix_cmp(t, r, t->key, m) != 0) return nullptr;
      t->cur_row = lo;
      t->cur_dir_pos = pos;
      t->iter = 1;
      return r;
    }
    ++pos;
  }
  return nullptr;
}

uint8_t* tmq_cdt_next_prefix(TmqCdtTable* t) {
  Locked l(t);
  if (!l.ok() || !valid_handle(t) || t->prefix_len < 1) return nullptr;
  uint8_t* r = tmq_cdt_next_row_unlocked(t);
  if (r == nullptr || prefix_cmp(t, r, t->key, t->prefix_len) != 0) return nullptr;
  return r;
}

// ---- column lists ----

int tmq_cdt_put_row_columns(TmqCdtTable* t, const TmqCdtPutItem* items, int count) {
  Locked l(t);
  if (!l.ok()) return l.status;
  if (!valid_handle(t) || items == nullptr || count <= 0) return kTmqCdtBadArgument;
  absent_clear(t);
  int key_item = -1;
  int cols = hget(t, kColumnCount);
  for (int i = 0; i < count; ++i) {
    if (items[i].column >= 0 && items[i].column < cols && items[i].value != nullptr && items[i].key_flag != 0 &&
        items[i].size == t->L) {
      key_item = i;
      break;
    }
  }
  if (key_item < 0) return kTmqCdtBadArgument;
  if (tmq_cdt_find_or_insert_unlocked(t, items[key_item].value) == nullptr) return kTmqCdtNotFound;
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    if (i == key_item || items[i].value == nullptr || items[i].column == items[key_item].column) continue;
    const uint8_t* d = column_desc(t, items[i].column);
    uint8_t* row = cursor_row(t);
    if (d == nullptr || row == nullptr || items[i].size <= 0) continue;
    uint8_t* cell = row + column_field::offset(d);
    t->ch_row = 1;
    if (is_blob(d)) {
      if (!write_blob(t, cell, items[i].value, items[i].size)) ++failures;
    } else {
      std::memset(cell, 0, static_cast<size_t>(column_width(d)));
      std::memcpy(cell, items[i].value, static_cast<size_t>(std::min(column_width(d), items[i].size)));
    }
  }
  int rc = write_back(t);
  if (failures > 0) return kTmqCdtNotFound;
  return rc;
}

namespace {

int position_on(TmqCdtTable* t, const void* key) {
  if (!valid_handle(t) || key == nullptr) return kTmqCdtBadArgument;
  uint8_t* cur = cursor_row(t);
  if (cur != nullptr && compare(t, row_key(t, cur), static_cast<const uint8_t*>(key)) == 0) return 0;
  return tmq_cdt_search(t, static_cast<const uint8_t*>(key), false);
}

}  // namespace

int tmq_cdt_get_fixed_columns(TmqCdtTable* t, const void* key, TmqCdtGetItem* items, int count) {
  Locked l(t);
  if (!l.ok()) return l.status;
  int rc = position_on(t, key);
  if (rc != 0) return rc;
  uint8_t* row = cursor_row(t);
  for (int i = 0; i < count && items != nullptr; ++i) {
    const uint8_t* d = column_desc(t, items[i].column);
    if (d == nullptr) {
      items[i].size = 0;
      continue;
    }
    if (column_field::type(d) == 1 || column_field::type(d) == 9) {
      items[i].size = column_width(d);
    } else if (is_blob(d)) {
      int32_t off, len;
      items[i].size = read_blob_ref(t, row + column_field::offset(d), &off, &len) ? len : 0;
    } else if (items[i].buffer != nullptr && items[i].size > 0) {
      std::memset(items[i].buffer, 0, static_cast<size_t>(items[i].size));
      int32_t n = std::min(column_width(d), items[i].size);
      std::memcpy(items[i].buffer, row + column_field::offset(d), static_cast<size_t>(n));
      items[i].size = n;
    }
  }
  return 0;
}

int tmq_cdt_get_blob_columns(TmqCdtTable* t, const void* key, TmqCdtGetItem* items, int count) {
  Locked l(t);
  if (!l.ok()) return l.status;
  int rc = position_on(t, key);
  if (rc != 0) return rc;
  for (int i = 0; i < count && items != nullptr; ++i) {
    const uint8_t* d = column_desc(t, items[i].column);
    if (d == nullptr || items[i].buffer == nullptr || items[i].size <= 0) continue;
    uint8_t* row = cursor_row(t);
    if (row == nullptr) break;
    if (is_blob(d)) {
      std::memset(items[i].buffer, 0, static_cast<size_t>(items[i].size));
      items[i].size = read_blob(t, row + column_field::offset(d), items[i].buffer, items[i].size);
    } else {
      items[i].size = column_width(d);
    }
  }
  return 0;
}

namespace {

// Column 2 of the key's row as a blob: its cell and length; false when the
// table is busy or damaged, the key has no row or column 2 is not a blob.
constexpr int kKeyBlobColumn = 2;
bool key_blob(TmqCdtTable* t, const void* key, uint8_t** cell, int32_t* len) {
  if (!valid_handle(t) || key == nullptr || position_on(t, key) != 0) return false;
  const uint8_t* d = column_desc(t, kKeyBlobColumn);
  uint8_t* row = cursor_row(t);
  if (d == nullptr || row == nullptr || !is_blob(d)) return false;
  *cell = row + column_field::offset(d);
  int32_t off = 0;
  if (!read_blob_ref(t, *cell, &off, len)) *len = 0;
  return true;
}

}  // namespace

int32_t tmq_cdt_get_blob_size_of_key(TmqCdtTable* t, const void* key) {
  Locked l(t);
  if (!l.ok()) return -1;
  uint8_t* cell = nullptr;
  int32_t len = 0;
  return key_blob(t, key, &cell, &len) ? len : -1;
}

int32_t tmq_cdt_get_blob_of_key(TmqCdtTable* t, const void* key, void* buffer, int32_t size) {
  Locked l(t);
  if (!l.ok()) return -1;
  uint8_t* cell = nullptr;
  int32_t len = 0;
  if (!key_blob(t, key, &cell, &len)) return -1;
  if (buffer != nullptr && len > 0 && size >= len) read_blob(t, cell, buffer, len);
  return len;
}

int tmq_cdt_get_description(TmqCdtTable* t, char* buffer, int size) {
  if (t == nullptr || t->self != t || buffer == nullptr || size <= 0) return kTmqCdtBadArgument;
  std::memset(buffer, 0, static_cast<size_t>(size));
  // The stored name may fill all 32 bytes without a terminator: never read past them.
  int n = size > 32 ? 32 : size - 2;
  if (n > 0) std::memcpy(buffer, t->header + kName, static_cast<size_t>(n));
  return 0;
}

// ---- empty, flush, close ----

int tmq_cdt_empty(TmqCdtTable* t) {
  Locked l(t);
  if (!l.ok()) return l.status;
  if (!valid_handle(t) || t->read_only) return kTmqCdtNotFound;
  std::memset(t->index, 0, static_cast<size_t>(t->h));
  std::memset(t->scratch, 0, static_cast<size_t>(t->g));
  wr_i32(t->header + kRows, 0);
  wr_i32(t->header + kRoot, -1);
  wr_i32(t->header + kGroups, 1);
  wr_i32(t->header + kNodesUsed, 0);
  // Reclaim the data file: old blobs are gone with their rows.
  wr_i32(t->header + kCdtEnd, t->g);
  wr_i32(t->header + kFirstGroup, t->GB);
  t->dir_off = kUnset;
  t->row_off = kUnset;
  t->free_off = kUnset;
  init_dir(t, t->dir, t->GB);
  init_empty_page(t, t->row);
  init_free_page(t, t->freep);
  t->cur_row = -1;
  t->iter = -1;
  t->path_len = 0;
  absent_clear(t);
  t->ch_header = t->ch_index = t->ch_dir = t->ch_free = 1;
  int rc = write_back(t);
  tmq_file_truncate(t->cdt, t->g);
  tmq_file_truncate(t->cdx, static_cast<int64_t>(t->GB) + t->G);
  return rc;
}

int tmq_cdt_flush_unlocked(TmqCdtTable* t) {
  if (!valid_handle(t)) return 0;
  write_back(t);
  if (!t->read_only) {
    tmq_file_sync(t->cdx);
    tmq_file_sync(t->cdt);
  }
  return 0;
}

int tmq_cdt_flush(TmqCdtTable* t) {
  Locked l(t);
  if (!l.ok()) return l.status;
  return tmq_cdt_flush_unlocked(t);
}

int tmq_cdt_close_unlocked(TmqCdtTable* t) {
  if (t == nullptr || t->self != t || (t->cdx == nullptr && t->cdt == nullptr)) return 0;
  int rc = 0;
  if (t->cdx != nullptr && t->cdt != nullptr) rc = write_back(t);
  if (!t->read_only) {
    tmq_file_sync(t->cdx);
    tmq_file_sync(t->cdt);
  }
  close_files(t);
  return rc;
}

int tmq_cdt_close(TmqCdtTable* t) {
  if (t == nullptr || t->self != t) return 0;
  Locked l(t);
  if (!l.ok()) return l.status;
  return tmq_cdt_close_unlocked(t);
}

int tmq_cdt_init_lock(TmqCdtTable* t, void* object, TmqCdtLockFn lock, TmqCdtLockFn unlock) {
  if (t == nullptr) return kTmqCdtBadArgument;
  t->lock_obj = object;
  t->lock_fn = lock;
  t->unlock_fn = unlock;
  return 0;
}

int tmq_cdt_set_lock(TmqCdtTable* t, void* object, TmqCdtLockFn lock, TmqCdtLockFn unlock) {
  if (t == nullptr) return kTmqCdtBadArgument;
  t->lock_obj = object;
  t->lock_fn = lock;
  t->unlock_fn = unlock;
  return release_lock(t);
}

int tmq_cdt_get_lock(TmqCdtTable* t, void** object, TmqCdtLockFn* lock, TmqCdtLockFn* unlock) {
  if (t == nullptr) return kTmqCdtBadArgument;
  int rc = take_lock(t);
  if (rc != 0) return rc;
  if (object) *object = t->lock_obj;
  if (lock) *lock = t->lock_fn;
  if (unlock) *unlock = t->unlock_fn;
  return 0;
}
