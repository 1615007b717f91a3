// Helpers shared by the table store's files (not part of the public interface).
#pragma once

#include <cstring>

#include "util/byte_io.h"
#include "dal/table_store/table_store.h"

namespace cdt {

// Header page fields.
enum : int {
  kFormat = 0, kRowSize = 12, kCapacity = 16, kColumnCount = 20, kKeyLength = 24, kKeyOffset = 28, kName = 32,
  kGroupSize = 64, kPageEighth = 68, kWorkSize = 72, kOne = 76, kK = 80, kRoot = 84, kFirstGroup = 88,
  kSpare2 = 92, kDescending = 94, kMode = 95, kRows = 96, kPage = 100, kIndexSize = 104, kGroups = 108,
  kNodesFit = 112, kNodesUsed = 116, kCdtEnd = 120, kColumns = 128
};

inline int32_t hget(const TmqCdtTable* t, int off) { return rd_i32(t->header + off); }
inline void hset(TmqCdtTable* t, int off, int32_t v) {
  wr_i32(t->header + off, v);
  t->ch_header = 1;
}

// Node / directory page entries.
inline int node_count(const uint8_t* n) { return rd_i16(n + 2); }
inline void set_node_count(uint8_t* n, int c) { wr_i16(n + 2, static_cast<int16_t>(c)); }
inline uint8_t* entry(const TmqCdtTable* t, uint8_t* n, int i) { return n + 4 + static_cast<size_t>(i) * (t->L + 4); }
inline int32_t entry_child(const TmqCdtTable* t, uint8_t* n, int i) { return rd_i32(entry(t, n, i)); }
inline uint8_t* entry_key(const TmqCdtTable* t, uint8_t* n, int i) { return entry(t, n, i) + 4; }

// Directory trailer.
inline void set_dir_count(const TmqCdtTable* t, uint8_t* d, int c) {
  set_node_count(d, c);
  wr_i32(d + t->g - 8, c);
}
inline int32_t dir_next(const TmqCdtTable* t, const uint8_t* d) { return rd_i32(d + t->g - 8 + 4); }
inline void set_dir_next(const TmqCdtTable* t, uint8_t* d, int32_t next) { wr_i32(d + t->g - 8 + 4, next); }

// Row page trailer.
inline int page_rows(const TmqCdtTable* t, const uint8_t* p) { return rd_i16(p + t->g - 4); }
inline void set_page_rows(const TmqCdtTable* t, uint8_t* p, int rows) {
  wr_i32(p + t->g - 12, rows * t->W);
  wr_i32(p + t->g - 8, t->g - 12 - rows * t->W);
  wr_i16(p + t->g - 4, static_cast<int16_t>(rows));
  wr_i16(p + t->g - 2, 0);
}
inline int32_t page_free(const TmqCdtTable* t, const uint8_t* p) { return rd_i32(p + t->g - 8); }

inline int compare(const TmqCdtTable* t, const uint8_t* a, const uint8_t* b) {
  return tmq_cdt_compare_keys(a, b, t->L, t->mode, t->descending);
}
inline const uint8_t* row_key(const TmqCdtTable* t, const uint8_t* row) { return row + t->key_off; }

void init_dir(const TmqCdtTable* t, uint8_t* d, int32_t dir_offset);
void init_empty_page(const TmqCdtTable* t, uint8_t* p);
// Writes `count` empty row pages from `off` in one write.
bool write_empty_pages(TmqCdtTable* t, int64_t off, int count);
bool is_node_offset(const TmqCdtTable* t, int32_t off);
bool is_group_offset(const TmqCdtTable* t, int32_t off);
bool is_page_of_group(const TmqCdtTable* t, int32_t dir_offset, int32_t page_off);

bool read_cdx(TmqCdtTable* t, int64_t off, void* buf, int64_t n);
bool write_cdx(TmqCdtTable* t, int64_t off, const void* buf, int64_t n);
bool read_cdt(TmqCdtTable* t, int64_t off, void* buf, int64_t n);
bool write_cdt(TmqCdtTable* t, int64_t off, const void* buf, int64_t n);

int load_dir(TmqCdtTable* t, int32_t off);
int load_row(TmqCdtTable* t, int32_t off);
int write_back(TmqCdtTable* t);
bool valid_dir(const TmqCdtTable* t, const uint8_t* d);
bool valid_page(const TmqCdtTable* t, const uint8_t* p);
int32_t page_row_count_at(TmqCdtTable* t, int32_t off);  // -1 on read failure
void free_extent(TmqCdtTable* t, int32_t off, int32_t len);
void free_row_blobs(TmqCdtTable* t, const uint8_t* row);
void absent_clear(TmqCdtTable* t);

}  // namespace cdt
