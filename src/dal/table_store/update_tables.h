// Map update tables: the district table "NVRANGE", the cell table "NVCELL" and
// one unit table "NV%c_%d" per district and letter, all in the map data folder.
// The data engine's unit loader asks which districts cover a cell and reads the
// first district's newer copy of a unit.
#pragma once

#include <cstdint>

#include "dal/table_store/table_store.h"
#include "dal/table_store/unit_tables.h"

// Hash of 32-bit keys to 32-bit values, laid out in a caller's area.
struct TmqIntHashEntry {
  int32_t key;
  int32_t value;
  int32_t next;
  int16_t in_use;
  int16_t removed;
  int32_t bucket;
};
static_assert(sizeof(TmqIntHashEntry) == 20, "hash entries are 20 bytes");

struct TmqIntHash {
  int32_t area_size;
  int32_t entries_offset;  // from the start of this header
  int32_t total;
  int32_t buckets;
  int32_t next_free;
  int32_t overflow_left;
};
static_assert(sizeof(TmqIntHash) == 24, "the hash header is 24 bytes");

int32_t tmq_hash_bucket_count(int32_t keys);
int32_t tmq_hash_overflow_count(int32_t keys);
int32_t tmq_hash_get_size(int32_t keys);
TmqIntHash* tmq_hash_init(void* area, int32_t size, int32_t keys);
// 1 when stored (an existing key gets the new value in place), 0 when the pool is exhausted.
int tmq_hash_put(TmqIntHash* hash, int32_t key, int32_t value);
int tmq_hash_get(const TmqIntHash* hash, int32_t key, int32_t* value);

struct TmqNvUnitKey {
  int32_t cell_id;
  int16_t order;
  uint8_t kind;
  int8_t layer;
};

inline constexpr int kTmqNvSlots = 8;
inline constexpr int kTmqNvCacheEntries = 8;
inline constexpr int kTmqNvCacheIds = 96;
inline constexpr int32_t kTmqNvFixedSize = 1084;

struct TmqNvSlot {
  int32_t district_id;
  int32_t stamp;
  int32_t order;
  int32_t record_size;
  uint8_t* record;  // a unit-table record
  char letter;      // 0: free
};

struct TmqNvRange {
  int32_t area_size;
  char folder[257];
  char separator;
  uint8_t read_only;
  TmqIntHash* hash;
  struct {
    int32_t cell_id;
    int32_t start;
    int32_t count;
  } cache[kTmqNvCacheEntries];
  int32_t ids[kTmqNvCacheIds];
  int32_t ids_used;
  TmqCdtTable* range;  // "NVRANGE", null when closed
  TmqCdtTable* cells;  // "NVCELL", null when closed
  TmqNvSlot slots[kTmqNvSlots];
  int32_t counter;
};
static_assert(sizeof(TmqNvRange) <= kTmqNvFixedSize, "the state must fit its documented allowance");

int32_t tmq_nv_cell_table_size();
int32_t tmq_nv_district_table_size();
int32_t tmq_nv_get_work_size();
int tmq_nv_init(void* area, int32_t size, const char* folder, int read_only);
int tmq_nv_load(TmqNvRange* state);
void tmq_nv_close(TmqNvRange* state);
int tmq_nv_get_cell_districts(TmqNvRange* state, int32_t cell_id, int32_t* out, int capacity);
// The district's order; -1 when the district is unknown (never another district's order).
int32_t tmq_nv_get_district_order(TmqNvRange* state, int32_t district_id);
int32_t tmq_nv_get_district_id(TmqNvRange* state, int32_t order);
int tmq_nv_make_unit_key(int32_t cell_id, int32_t order, int32_t layer, uint8_t key[8]);
int tmq_nv_split_unit_key(const uint8_t key[8], int32_t* cell_id, int32_t* order, int32_t* layer);
char tmq_nv_table_letter(int32_t layer);
int tmq_nv_get_unit_table(TmqNvRange* state, int32_t district_id, char letter);
int32_t tmq_nv_get_unit_size(TmqNvRange* state, const uint8_t key[8]);
int32_t tmq_nv_read_unit(TmqNvRange* state, const uint8_t key[8], void* buffer, int32_t size);
// The unit loader's sequence: the first covering district that holds the unit of
// (cell, layer); its size (0 when none) and district order out.
int32_t tmq_nv_find_unit(TmqNvRange* state, int32_t cell_id, int32_t layer, uint8_t key_out[8]);
