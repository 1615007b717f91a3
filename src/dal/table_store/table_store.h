// The system's own keyed tables: a ".CDX" file holding the header page, the index
// area and the groups of sorted fixed-width rows, and a ".CDT" file holding the
// variable-length column values (blobs) with their free-space chain.
//
// Every table lives in one work area the caller supplies (aligned to 8 bytes),
// sized by tmq_cdt_get_work_size; the handle sits at its start. No memory is
// allocated after create or open. Rows returned are pointers into the handle's
// row page buffer, valid until the next operation on the same handle.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dal/status.h"

struct TmqFile;

inline constexpr int kTmqCdtOk = 0;

inline constexpr int kTmqCdtHeaderSize = 4096;
inline constexpr int kTmqCdtMaxColumns = 124;
inline constexpr int kTmqCdtHandleAllowance = 5812;

struct TmqCdtColumn {
  uint8_t type = 0;
  int16_t width = 0;   // declared width (types 1 and 9); computed for the others
  int16_t offset = 0;  // computed
  char name[20] = {};
};

// Optional file functions of a handle; null members use the engine's own.
struct TmqCdtFileOps {
  TmqFile* (*open)(const char* path, const char* mode);
  void (*close)(TmqFile* file);
  int64_t (*read_at)(TmqFile* file, int64_t offset, void* buffer, int64_t size);
  int64_t (*write_at)(TmqFile* file, int64_t offset, const void* buffer, int64_t size);
};

struct TmqCdtCreateParams {
  int32_t capacity = 0;
  int32_t row_size = 0;
  char folder[384] = {};  // ends with its separator (or empty)
  char name[128] = {};
  int16_t column_count = 0;
  int8_t spare1 = 0;
  int8_t spare2 = 0;
  int32_t key_offset = 0;
  int32_t key_length = 0;
  int16_t overwrite = 0;
  uint8_t descending = 0;
  uint8_t compare_mode = 1;
  const TmqCdtColumn* columns = nullptr;
  const TmqCdtFileOps* file_ops = nullptr;  // null: the engine's own file functions
};

struct TmqCdtPutItem {
  int16_t column;
  int16_t key_flag;
  const void* value;
  int32_t size;
};

struct TmqCdtGetItem {
  int16_t column;
  int16_t unused;
  void* buffer;
  int32_t size;
};

using TmqCdtLockFn = int (*)(void* object);

inline constexpr int kTmqCdtMaxDepth = 12;
inline constexpr int kTmqCdtAbsentBytes = 896;

// The handle. Its fields are the store's own; callers use the functions below.
struct TmqCdtTable {
  TmqCdtTable* self;
  int32_t work_size;
  char cdx_path[256];
  char cdt_path[256];
  TmqFile* cdx;
  TmqFile* cdt;
  uint8_t header[kTmqCdtHeaderSize];
  uint8_t* index;
  uint8_t* dir;
  uint8_t* row;
  uint8_t* scratch;
  uint8_t* freep;
  uint8_t* key;
  int32_t dir_off;   // -1: unset
  int32_t row_off;   // -1: unset
  int32_t free_off;  // -1: unset (CDT offset 0)
  int32_t prefix_len;
  int32_t W;
  int32_t S;
  int32_t K, g, h, L, key_off, GB, G;
  int16_t key_col;
  uint8_t has_blobs, read_only, mode, descending;
  uint8_t ch_header, ch_index, ch_dir, ch_row, ch_free;
  int32_t cur_row;  // -1: no cursor
  int32_t cur_dir_pos;
  int32_t iter;
  int32_t path_node[kTmqCdtMaxDepth];
  int16_t path_pos[kTmqCdtMaxDepth];
  int16_t path_len;
  int16_t absent_cap, absent_count, absent_next;
  uint8_t absent[kTmqCdtAbsentBytes];
  void* lock_obj;
  TmqCdtLockFn lock_fn;
  TmqCdtLockFn unlock_fn;
  std::atomic<int16_t> busy;
  const TmqCdtFileOps* ops;
};
static_assert(sizeof(TmqCdtTable) <= kTmqCdtHandleAllowance, "the handle must fit its documented allowance");

// Page plan and sizes.
void tmq_cdt_plan_pages(int32_t capacity, int32_t row_size, int32_t key_length, int32_t* K, int32_t* h, int32_t* g);
int32_t tmq_cdt_get_work_size(int32_t capacity, int32_t row_size, int32_t key_length);
int tmq_cdt_column_width(int type, int declared);
int tmq_cdt_compare_keys(const uint8_t* a, const uint8_t* b, int length, int mode, int descending);

// The handle at the start of a work area (null when the area is misaligned).
TmqCdtTable* tmq_cdt_handle(void* work_area);

int tmq_cdt_create_named(const TmqCdtCreateParams* params, void* work_area, int32_t work_size);
// The work size the header of table `path` states; 0 when that is more than the
// table can need (a damaged header: the table is there but unusable); -1 when
// the table is missing or its header cannot be read.
int32_t tmq_cdt_exists(const char* path);
int32_t tmq_cdt_exists_named(const char* path);
// Opens a table into a work area, which need not be initialised; ops (optional)
// replaces the engine's file functions for this handle.
int tmq_cdt_open(const char* path, void* work_area, int32_t work_size, int read_only,
                 const TmqCdtFileOps* ops = nullptr);
int tmq_cdt_open_rw(const char* path, void* work_area, int32_t work_size);
int tmq_cdt_open_ro(const char* path, void* work_area, int32_t work_size);

uint8_t* tmq_cdt_find_or_insert(TmqCdtTable* t, const void* key);
uint8_t* tmq_cdt_find_key(TmqCdtTable* t, const void* key);
int32_t tmq_cdt_get_column(TmqCdtTable* t, int column, void* buffer, int32_t size);
int32_t tmq_cdt_set_column(TmqCdtTable* t, int column, const void* data, int32_t size);
int32_t tmq_cdt_get_column_size(TmqCdtTable* t, int column);
int32_t tmq_cdt_get_row_count(TmqCdtTable* t);
int tmq_cdt_rewind(TmqCdtTable* t);
uint8_t* tmq_cdt_next_row(TmqCdtTable* t);
int tmq_cdt_delete_key(TmqCdtTable* t, const void* key);
uint8_t* tmq_cdt_find_prefix(TmqCdtTable* t, const void* key, int prefix_length);
uint8_t* tmq_cdt_next_prefix(TmqCdtTable* t);
int tmq_cdt_put_row_columns(TmqCdtTable* t, const TmqCdtPutItem* items, int count);
int tmq_cdt_get_fixed_columns(TmqCdtTable* t, const void* key, TmqCdtGetItem* items, int count);
int tmq_cdt_get_blob_columns(TmqCdtTable* t, const void* key, TmqCdtGetItem* items, int count);
// For a table whose column 2 is a blob: the blob length of the key's row, or
// -1 when the key has no row (or the table is busy or damaged). The second
// copies the blob when the buffer holds at least that many bytes; it returns
// the length either way.
int32_t tmq_cdt_get_blob_size_of_key(TmqCdtTable* t, const void* key);
int32_t tmq_cdt_get_blob_of_key(TmqCdtTable* t, const void* key, void* buffer, int32_t size);
int tmq_cdt_get_description(TmqCdtTable* t, char* buffer, int size);
int tmq_cdt_empty(TmqCdtTable* t);
int tmq_cdt_flush(TmqCdtTable* t);
int tmq_cdt_close(TmqCdtTable* t);
int tmq_cdt_init_lock(TmqCdtTable* t, void* object, TmqCdtLockFn lock, TmqCdtLockFn unlock);
int tmq_cdt_set_lock(TmqCdtTable* t, void* object, TmqCdtLockFn lock, TmqCdtLockFn unlock);
int tmq_cdt_get_lock(TmqCdtTable* t, void** object, TmqCdtLockFn* lock, TmqCdtLockFn* unlock);

int tmq_cdt_rewind_unlocked(TmqCdtTable* t);
uint8_t* tmq_cdt_next_row_unlocked(TmqCdtTable* t);
uint8_t* tmq_cdt_find_key_unlocked(TmqCdtTable* t, const void* key);
uint8_t* tmq_cdt_find_or_insert_unlocked(TmqCdtTable* t, const void* key);
int32_t tmq_cdt_set_column_unlocked(TmqCdtTable* t, int column, const void* data, int32_t size);
int32_t tmq_cdt_get_column_size_unlocked(TmqCdtTable* t, int column);
int32_t tmq_cdt_get_column_unlocked(TmqCdtTable* t, int column, void* buffer, int32_t size);
int32_t tmq_cdt_get_row_count_unlocked(TmqCdtTable* t);
int tmq_cdt_flush_unlocked(TmqCdtTable* t);
int tmq_cdt_close_unlocked(TmqCdtTable* t);
int tmq_cdt_delete_current_unlocked(TmqCdtTable* t);

// Index internals shared by the store's operations (table_index.cpp).
int tmq_cdt_search(TmqCdtTable* t, const uint8_t* key, bool insert);
// mode 0 reading, 1 inserting, 2 reading for a prefix (skips emptied subtrees).
int tmq_cdt_search_mode(TmqCdtTable* t, const uint8_t* key, int mode);
int tmq_cdt_delete_current(TmqCdtTable* t);
