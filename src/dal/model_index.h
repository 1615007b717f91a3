// The 3-D model index "NAVI3DI.QVD": the records and items of the active 3-D set
// loaded into an area of the data engine, and the block reference handed to the
// renderer.
#pragma once

#include <cstdint>

#include "dal/dal_state.h"
#include "dal/records.h"

struct TmqFile;

struct TmqDalBlockRef {
  int32_t id;
  int32_t layer;
  const uint8_t* data;
  int32_t size;
  int16_t value;
  int16_t in_index;  // 1: the data lies in the in-memory 3-D index
};

// Layer of a 3-D kind (1 -> 25, 2 -> 26, 3 -> 31, 5 -> 27); -1 for any other kind.
int32_t tmq_dal_3d_kind_layer(int kind);
// Header words 4 + 12 of the index file; 0 when it cannot be read or is not sound.
int32_t tmq_dal_3d_index_size_of(TmqFile* file);
int32_t tmq_dal_get_3d_index_size(TmqDalState* state);
// Loads the records of the set into the area; the bytes read, or -1 when the
// file does not fit the area or does not hold together.
int64_t tmq_dal_load_3d_index(TmqFile* file, int set, uint8_t* area, int64_t area_size);
// Size and data of an item of the loaded set; 0 and null when absent.
int32_t tmq_dal_find_3d_item(const uint8_t* area, int32_t id, int subset, const uint8_t** data);
// Serves a block from the loaded index (in-index flag 1); 210 for a bad kind, 205 when absent.
int tmq_dal_get_3d_index_block(const uint8_t* area, int32_t id, int kind, int subset, int value, TmqDalBlockRef* ref);

struct TmqCdtTable;
struct TmqDalBlockCache;

// The kind-3 feature key of a 3-D block: id, then 3 in the low 16 bits of the
// second word, the active set in bits 16..23 and the sub-kind in bits 24..31.
TmqFeatureKey tmq_dal_make_3d_block_key(int32_t id, int set, int sub_kind);

// Loads the block of a key from a partition unit table (rows keyed by the 8 key
// bytes; column 1 the unzipped size, column 2 the stored data) into the block
// cache under (id, packed code), or takes it from the cache: 0 with the held
// block, 205 when absent or not inflatable, 208 without room.
int tmq_dal_load_table_block(TmqDalBlockCache* cache, TmqCdtTable* table, const TmqFeatureKey* key, int scramble_type,
                             int32_t temp_id, TmqDalBlockRef* ref);
// Gives back a block taken from the cache (a block from the index needs nothing).
int tmq_dal_put_block(TmqDalBlockCache* cache, const TmqDalBlockRef* ref);
