/*
 * Reads data files through a one-buffer cache, opens unit tables inside a caller's record, and
 * keeps a table of two-word values under five-word keys. Both ways of reading the cache go through
 * tmq_dal_window_fill, which makes the file reads and checks the range. The two kinds of table
 * share the path splitting and rest on the keyed store, whose handle lives in memory the caller
 * supplies. Unit lookups wait a while for a busy table, whereas tmq_hc_KvPut returns the failure
 * at once. Opening clears the caller's memory, so a table already open there must be closed first.
 */
#include "dal/table_store/unit_tables.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "util/byte_io.h"
#include "dal/table_store/row_layout.h"
#include "dal/base/file_access.h"

namespace {

// One count for all windows of the process, atomic because windows on different threads may add to
// it.
std::atomic<int64_t> g_fills{0};

}  // namespace

// ---- read window ----

int tmq_dal_init_read_window(TmqFile* file, uint8_t* buffer, int32_t size, TmqDalReadWindow* w) {
  if (w == nullptr) return 0;
  if (file == nullptr || buffer == nullptr || size <= 0) return 0;
  // The window borrows the file and the buffer, so both must stay valid for as long as it is used.
  w->file = file;
  w->buffer = buffer;
  w->size = size;
  // A start of -1 fails the hit test in tmq_dal_window_fill, so the first request goes to the
  // file.
  w->start = -1;
  w->bytes = -1;
  w->end = -1;
  w->file_end = -1;
  return 1;
}

TmqDalReadWindow* tmq_dal_reset_read_window(TmqDalReadWindow* w) {
  if (w == nullptr) return nullptr;
  // Buffer and size stay as they were, but the null file makes later fills fail until the window
  // is initialised again.
  w->file = nullptr;
  w->start = -1;
  w->bytes = -1;
  w->end = -1;
  w->file_end = -1;
  return w;
}

int tmq_dal_window_fill(TmqDalReadWindow* w, int64_t offset, int32_t length) {
  if (w == nullptr || w->file == nullptr || offset < 0 || length < 0) return 0;
  if (w->start >= 0 && offset >= w->start && offset + length <= w->start + w->bytes) return 1;
  if (w->size <= 0 || w->size < length) return 0;
  // Damaged offsets often point past the end: each would cost a read and the
  // window's good bytes, which the next record then reads again.
  if (w->file_end >= 0 && offset + length > w->file_end) return 0;
  // Reads begin at multiples of the window size so that neighbouring requests find their bytes
  // loaded. With a size of 4096, offset 5000 and length 100 load bytes 4096 to 8191. Offset 8000
  // and length 500 would cross 8192, so just those 500 bytes are loaded.
  int64_t start = offset / w->size * w->size;
  int64_t want = w->size;
  if (offset + length > start + w->size) {
    start = offset;
    want = length;
  }
  // The read overwrites the buffer, so the old range is dropped first; a failed read then leaves
  // an empty window and not bounds that describe lost bytes.
  w->start = -1;
  w->bytes = -1;
  w->end = -1;
  ++g_fills;
  int64_t got = tmq_file_read_at(w->file, start, w->buffer, want);
  // A short read shows where the file ends. A negative result is an error and tells nothing about
  // the length.
  if (got >= 0 && got < want) w->file_end = start + got;
  if (got <= 0) return 0;
  // The bytes of a short read are kept even if this request fails, and a later request that lies
  // within them is served from the buffer.
  w->start = start;
  w->bytes = static_cast<int32_t>(got);
  w->end = start + got;
  // Only bytes actually read count: a range past the end of the file is not there.
  return offset + length <= w->end ? 1 : 0;
}

// Copies through the window in pieces no larger than its buffer, so the range may be longer than
// the window. On failure the destination may already hold the earlier pieces; a length of 0
// succeeds without a read.
int tmq_dal_window_read(void* destination, TmqDalReadWindow* w, int64_t offset, int32_t length) {
  if (w == nullptr || destination == nullptr || length < 0) return 0;
  auto* out = static_cast<uint8_t*>(destination);
  int32_t done = 0;
  while (done < length) {
    // With a window of 4096, 10000 bytes from offset 100 are taken as 4096, 4096 and 1808.
    int32_t piece = length - done < w->size ? length - done : w->size;
    if (!tmq_dal_window_fill(w, offset + done, piece)) return 0;
    std::memcpy(out + done, w->buffer + (offset + done - w->start), static_cast<size_t>(piece));
    done += piece;
  }
  return 1;
}

const uint8_t* tmq_dal_window_peek(TmqDalReadWindow* w, int64_t offset, int32_t length) {
  // The result points into the window's own buffer, so it holds only until a later fill reads the
  // file again.
  if (w == nullptr || length > w->size || !tmq_dal_window_fill(w, offset, length)) return nullptr;
  return w->buffer + (offset - w->start);
}

int64_t tmq_dal_window_fill_count() { return g_fills.load(); }

// ---- table paths ----

bool tmq_cdt_split_table_path(const char* path, char out[256], int* name_start) {
  if (path == nullptr) return false;
  size_t n = strnlen(path, 256);
  if (n >= 256) return false;
  std::memcpy(out, path, n + 1);
  int sep = -1, dot = -1;
  for (size_t i = 0; i < n; ++i) {
    if (out[i] == '/' || out[i] == '\\') sep = static_cast<int>(i);
    if (out[i] == '.') dot = static_cast<int>(i);
  }
  // A dot before the last separator belongs to a folder name, so "a.b/c" is left whole.
  // "maps/NVCELL.CDX" becomes "maps/NVCELL" with a name start of 5. Endings in mixed case are not
  // cut.
  if (dot > sep) {
    const char* ext = out + dot;
    if (std::strstr(ext, ".cdx") || std::strstr(ext, ".cdt") || std::strstr(ext, ".CDX") || std::strstr(ext, ".CDT"))
      out[dot] = 0;
  }
  if (name_start) *name_start = sep + 1;
  return true;
}

// ---- unit tables ----

namespace {

TmqUnitTable* unit_record(void* record) {
  // The record holds pointers, and its work area begins at byte 304, a multiple of 8, so an
  // aligned record gives the store the aligned area it needs.
  if (record == nullptr || reinterpret_cast<uintptr_t>(record) % 8 != 0) return nullptr;
  return static_cast<TmqUnitTable*>(record);
}

}  // namespace

int32_t tmq_unit_table_size(const char* path, int32_t extra_room) {
  char p[256];
  int ns;
  if (!tmq_cdt_split_table_path(path, p, &ns)) return -1;
  int32_t work = tmq_cdt_exists(p);
  // Without a usable header to ask, the size is reckoned for a capacity of 1000000 rows of 64
  // bytes with 8-byte keys.
  if (work <= 0) work = tmq_cdt_get_work_size(1000000, 64, 8);
  // Summed in 64 bits so that a total above INT32_MAX is noticed and reported as -1. A negative
  // extra_room selects the default room, while 0 adds none.
  int64_t size = static_cast<int64_t>(work) + kTmqUnitTableReserved + (extra_room < 0 ? 10544 : extra_room);
  return size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

int tmq_unit_table_open_ro(const char* path, void* record, int32_t size) {
  TmqUnitTable* r = unit_record(record);
  if (r == nullptr || size < kTmqUnitTableReserved) return -1;
  char p[256];
  int ns;
  if (!tmq_cdt_split_table_path(path, p, &ns)) return -1;
  // Clearing the record also ends the copied name with a zero and leaves table null on the
  // failures below, so that tmq_unit_table_close then does nothing.
  std::memset(record, 0, static_cast<size_t>(size));
  r->record_size = size;
  r->table = nullptr;
  std::strncpy(r->name, p + ns, sizeof r->name - 1);
  int32_t work = tmq_cdt_exists(p);
  // A missing table gives -1 and a damaged header 0; both are refused, as is a table that needs
  // more than the record has left.
  if (work <= 0 || work > size - kTmqUnitTableReserved) return -1;
  void* area = static_cast<uint8_t*>(record) + kTmqUnitTableReserved;
  int rc = tmq_cdt_open_ro(p, area, work);
  if (rc != 0) return rc;
  r->table = tmq_cdt_handle(area);
  r->work_size = work;
  r->room_size = size - work - kTmqUnitTableReserved;
  r->room = static_cast<uint8_t*>(area) + work;
  return 0;
}

int tmq_unit_table_close(void* record) {
  TmqUnitTable* r = unit_record(record);
  if (r == nullptr || r->table == nullptr) return 0;
  tmq_cdt_close(r->table);
  // The null pointer turns a second close into a no-op.
  r->table = nullptr;
  return 0;
}

namespace {

// Takes the table for a two-step lookup; a busy table is waited for a short while
// (its holder is inside one lookup) rather than taken as "no unit".
bool take_table(TmqCdtTable* t, void** obj, TmqCdtLockFn* lf, TmqCdtLockFn* uf) {
  // Up to 2000 tries with a sleep of 1 ms after each, so about two seconds or more before giving
  // up. After a success the caller must hand the same three values back through tmq_cdt_set_lock.
  for (int tries = 0; tries < 2000; ++tries) {
    if (tmq_cdt_get_lock(t, obj, lf, uf) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

int32_t tmq_unit_table_get_size(void* record, const void* key) {
  TmqUnitTable* r = unit_record(record);
  if (r == nullptr || r->table == nullptr || key == nullptr) return 0;
  void* obj;
  TmqCdtLockFn lf, uf;
  if (!take_table(r->table, &obj, &lf, &uf)) return -1;
  int32_t size = 0;
  // The table is already held here, so the unlocked calls are used; one hold covers both steps
  // because the size is that of the row just found.
  if (tmq_cdt_find_key_unlocked(r->table, key) != nullptr) size = tmq_cdt_get_column_size_unlocked(r->table, 1);
  tmq_cdt_set_lock(r->table, obj, lf, uf);
  // A negative column size becomes 0, which keeps -1 for a busy table alone.
  return size < 0 ? 0 : size;
}

// Returns the table row as a sign that the key was found, not the unit's data, which goes to
// buffer. Null means an absent key, a closed table or one that stayed busy.
const uint8_t* tmq_unit_table_read(void* record, const void* key, int32_t size, void* buffer) {
  TmqUnitTable* r = unit_record(record);
  if (r == nullptr || r->table == nullptr || key == nullptr) return nullptr;
  void* obj;
  TmqCdtLockFn lf, uf;
  if (!take_table(r->table, &obj, &lf, &uf)) return nullptr;
  const uint8_t* row = tmq_cdt_find_key_unlocked(r->table, key);
  if (row != nullptr && buffer != nullptr && size > 0) tmq_cdt_get_column_unlocked(r->table, 1, buffer, size);
  tmq_cdt_set_lock(r->table, obj, lf, uf);
  return row;
}

// ---- key-value table ----

namespace {

TmqCdtTable* kv_table(void* handle) { return tmq_cdt_handle(handle); }

int kv_open(const char* path, void* handle, int32_t size, bool read_only) {
  if (handle == nullptr || size < kTmqKvWorkSize || tmq_cdt_handle(handle) == nullptr) return kTmqDalNoMemory;
  char p[256];
  int ns;
  if (!tmq_cdt_split_table_path(path, p, &ns)) return kTmqDalNoMemory;
  std::memset(handle, 0, static_cast<size_t>(size));
  int32_t work = tmq_cdt_exists(p);
  if (work >= 0) {  // a table that is there is never created over, even when damaged
    // A damaged header gives a work size of 0, which passes this test and leaves the verdict to
    // tmq_cdt_open.
    if (size < work) return kTmqDalNoMemory;
    return tmq_cdt_open(p, handle, size, read_only ? 1 : 0);
  }
  if (read_only) return kTmqDalRefused;
  TmqCdtColumn cols[2];
  cols[0].type = 9;
  cols[0].width = 20;
  std::strcpy(cols[0].name, "KEY(20 bytes)");
  cols[1].type = 9;
  cols[1].width = 8;
  std::strcpy(cols[1].name, "Value");
  TmqCdtCreateParams cp;
  cp.capacity = 1110000;
  cp.row_size = 28;
  // The name start lies just past the separator, so the folder keeps it as the store requires:
  // "data/kv.cdx" gives folder "data/" and name "kv".
  std::memcpy(cp.folder, p, static_cast<size_t>(ns));
  cp.folder[ns] = 0;
  std::strncpy(cp.name, p + ns, sizeof cp.name - 1);
  cp.column_count = 2;
  cp.key_offset = 0;
  cp.key_length = 20;
  cp.overwrite = 1;
  cp.compare_mode = 1;
  cp.columns = cols;
  return tmq_cdt_create_named(&cp, handle, size);
}

void put_words(uint8_t* key, std::initializer_list<int32_t> words) {
  int i = 0;
  for (int32_t w : words) wr_i32(key + 4 * i++, w);
}

void out(int32_t* p, int32_t v) {
  if (p) *p = v;
}

// A key-value row's key words 1 to 4 and its two value words, each where asked.
void out_row(const uint8_t* r, int32_t* k1, int32_t* k2, int32_t* k3, int32_t* k4, int32_t* d0, int32_t* d1) {
  out(k1, kv_row::key_word(r, 1));
  out(k2, kv_row::key_word(r, 2));
  out(k3, kv_row::key_word(r, 3));
  out(k4, kv_row::key_word(r, 4));
  out(d0, kv_row::value_word(r, 0));
  out(d1, kv_row::value_word(r, 1));
}

}  // namespace

int32_t tmq_hc_KvGetWorkSize() { return kTmqKvWorkSize; }

int tmq_hc_KvOpen(const char* path, void* handle, int32_t size) { return kv_open(path, handle, size, false); }
int tmq_hc_KvOpenReadOnly(const char* path, void* handle, int32_t size) { return kv_open(path, handle, size, true); }

int tmq_hc_KvClose(void* handle) {
  if (handle != nullptr) tmq_cdt_close(kv_table(handle));
  return 0;
}

// The value words stand between the first key word and the others in the argument list; the stored
// key is k0, k1, k2, k3, k4. Storing under an existing key replaces its value.
int tmq_hc_KvPut(void* handle, int32_t k0, int32_t d0, int32_t d1, int32_t k1, int32_t k2, int32_t k3, int32_t k4) {
  TmqCdtTable* t = kv_table(handle);
  if (t == nullptr) return kTmqDalNoMemory;
  uint8_t key[kv_row::kKeySize];
  put_words(key, {k0, k1, k2, k3, k4});
  void* obj;
  TmqCdtLockFn lf, uf;
  int rc = tmq_cdt_get_lock(t, &obj, &lf, &uf);
  if (rc != 0) return rc;
  uint8_t value[kv_row::kValueSize];
  put_words(value, {d0, d1});
  // Inserting the row makes it the current one, and the value is then set on that row, so both
  // steps must run under the same hold.
  if (tmq_cdt_find_or_insert_unlocked(t, key) == nullptr) rc = kTmqCdtNotFound;
  else if (tmq_cdt_set_column_unlocked(t, 1, value, 8) != 8) rc = kTmqCdtNotFound;
  tmq_cdt_set_lock(t, obj, lf, uf);
  return rc;
}

int32_t tmq_hc_KvCount(void* handle, int32_t k0) {
  TmqCdtTable* t = kv_table(handle);
  if (t == nullptr) return 0;
  uint8_t key[20] = {};
  wr_i32(key, k0);
  int32_t n = 0;
  // Only the first 4 key bytes are compared, so the zero words after k0 play no part.
  for (uint8_t* r = tmq_cdt_find_prefix(t, key, 4); r != nullptr; r = tmq_cdt_next_prefix(t)) ++n;
  return n;
}

// Gives the row at zero-based position j among those whose key starts with k0. On failure d0 and
// d1 are 0 and the key outputs are left untouched.
int tmq_hc_KvGet(void* handle, int32_t k0, int32_t j, int32_t* d0, int32_t* d1, int32_t* k1, int32_t* k2, int32_t* k3,
                 int32_t* k4) {
  out(d0, 0);
  out(d1, 0);
  TmqCdtTable* t = kv_table(handle);
  if (t == nullptr || j < 0) return kTmqDalRefused;
  uint8_t key[20] = {};
  wr_i32(key, k0);
  int32_t i = 0;
  // Each call walks from the first match, so j = 2 passes three rows; reading a long group by
  // rising j grows with the square of its length.
  for (uint8_t* r = tmq_cdt_find_prefix(t, key, 4); r != nullptr; r = tmq_cdt_next_prefix(t), ++i) {
    if (i == j) {
      out_row(r, k1, k2, k3, k4, d0, d1);
      return 0;
    }
  }
  return kTmqDalRefused;
}

// Starts a walk that tmq_hc_KvNext continues, and returns the number of rows in the table.
int32_t tmq_hc_KvRewind(void* handle) {
  TmqCdtTable* t = kv_table(handle);
  if (t == nullptr) return 0;
  tmq_cdt_rewind(t);
  return tmq_cdt_get_row_count(t);
}

int tmq_hc_KvNext(void* handle, int32_t* k0, int32_t* d0, int32_t* d1, int32_t* k1, int32_t* k2, int32_t* k3,
                  int32_t* k4) {
  // At the end of the walk k0 is -1 and the other outputs keep their old values; the return value
  // is the reliable end mark, since -1 can also be a stored key word.
  out(k0, -1);
  TmqCdtTable* t = kv_table(handle);
  if (t == nullptr) return kTmqDalRefused;
  uint8_t* r = tmq_cdt_next_row(t);
  if (r == nullptr) return kTmqDalRefused;
  out(k0, kv_row::key_word(r, 0));
  out_row(r, k1, k2, k3, k4, d0, d1);
  return 0;
}
