// The read window over a data file, unit tables (map units by 8-byte key in a
// table of the table store) and the key-value table of the base service table.
#pragma once

#include <cstdint>

#include "dal/table_store/table_store.h"

struct TmqFile;

struct TmqDalReadWindow {
  TmqFile* file;
  int32_t size;
  uint8_t* buffer;
  int64_t start;  // -1: empty
  int32_t bytes;  // bytes the last fill read; -1: empty
  int64_t end;    // file offset after the last byte read; -1: empty
  // The file's length once a read came up short (data files do not grow while
  // open); -1: not known. A range past it fails without a read and keeps what
  // the window holds.
  int64_t file_end;
};

int tmq_dal_init_read_window(TmqFile* file, uint8_t* buffer, int32_t size, TmqDalReadWindow* window);
TmqDalReadWindow* tmq_dal_reset_read_window(TmqDalReadWindow* window);
int tmq_dal_window_fill(TmqDalReadWindow* window, int64_t offset, int32_t length);
// 1 when the whole range was read; a range running past the end of the file is a failure.
int tmq_dal_window_read(void* destination, TmqDalReadWindow* window, int64_t offset, int32_t length);
const uint8_t* tmq_dal_window_peek(TmqDalReadWindow* window, int64_t offset, int32_t length);
// Number of file reads the window made (for tests of its caching).
int64_t tmq_dal_window_fill_count();

inline constexpr int32_t kTmqUnitTableReserved = 304;

// A unit table opened inside a caller's record: these fields, then (from byte 304)
// the table's work area, then the room left for the record's user.
struct TmqUnitTable {
  int32_t record_size;
  int32_t work_size;
  TmqCdtTable* table;
  uint8_t* room;
  int32_t room_size;
  char name[256];
};
static_assert(sizeof(TmqUnitTable) <= kTmqUnitTableReserved, "unit-table fields must fit their reserved bytes");

int32_t tmq_unit_table_size(const char* path, int32_t extra_room);
int tmq_unit_table_open_ro(const char* path, void* record, int32_t size);
int tmq_unit_table_close(void* record);
// Length of the key's "UnitData" blob; 0 when absent; -1 when the table is busy
// (the caller retries rather than taking the unit as absent).
int32_t tmq_unit_table_get_size(void* record, const void* key);
const uint8_t* tmq_unit_table_read(void* record, const void* key, int32_t size, void* buffer);

// Key-value table (base service table slots 89..97).
inline constexpr int32_t kTmqKvWorkSize = 172032;
int32_t tmq_hc_KvGetWorkSize();
int tmq_hc_KvOpen(const char* path, void* handle, int32_t size);
int tmq_hc_KvClose(void* handle);
// 0, or the table's failure (busy 290, no room 289) when the row could not be stored.
int tmq_hc_KvPut(void* handle, int32_t k0, int32_t d0, int32_t d1, int32_t k1, int32_t k2, int32_t k3, int32_t k4);
int tmq_hc_KvOpenReadOnly(const char* path, void* handle, int32_t size);
int32_t tmq_hc_KvCount(void* handle, int32_t k0);
int tmq_hc_KvGet(void* handle, int32_t k0, int32_t j, int32_t* d0, int32_t* d1, int32_t* k1, int32_t* k2, int32_t* k3,
                 int32_t* k4);
int32_t tmq_hc_KvRewind(void* handle);
int tmq_hc_KvNext(void* handle, int32_t* k0, int32_t* d0, int32_t* d1, int32_t* k1, int32_t* k2, int32_t* k3,
                  int32_t* k4);

// Splits a table path: cuts a ".cdx"/".cdt" ending, gives the index where the
// file name starts; false for paths of 256 characters or more.
bool tmq_cdt_split_table_path(const char* path, char out[256], int* name_start);
