// The 3-D model index "NAVI3DI.QVD": the records and items of the active 3-D set
// loaded into an area of the data engine, and the block reference handed to the
// renderer.
#pragma once

#include <cstdint>

#include "dal/base/dal_state.h"
#include "dal/base/records.h"
#include "dal/data_path/unit_sources.h"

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

// The engine services the 3-D area uses (its state, TmqDal3dState, is in unit_sources.h).
struct TmqDal3dHooks {
  void* context = nullptr;
  int navists_open = 0;        // partition form: 3-D sets are not switched
  int map_open = 0;            // a map set is open
  int package_open = 0;        // the engine's package file is open
  int32_t package_word14 = 0;  // word 14 of the package file's 64-byte header
  const char* map_folder = "";
  // Frees the cached blocks of the 3-D layers.
  void (*drop_blocks)(void* context) = nullptr;
  // The unit loader: the held block of (cell, layer); 0 or a status.
  int (*load_unit)(void* context, int32_t id, int32_t layer, const uint8_t** data, int32_t* size) = nullptr;
  // Gives one hold of (cell, layer) back.
  int (*unhold)(void* context, int32_t id, int32_t layer) = nullptr;
};

// Sets the active 3-D set and subset; (-1, -1) closes an open 3-D area and is
// nothing to do for a closed one.
int tmq_dal_set_3d_area(TmqDalState* state, TmqDal3dState* s3, const TmqDal3dHooks* hooks, int set, int subset);
int32_t tmq_dal_get_3d_info(const TmqDal3dHooks* hooks);
// Word 14 of the 3-D index's header ("NAVI3DI.QVD" of map set 3, else 0):
// the readiness of the data set's 3-D data, or -1 without a readable index.
// Read once when the data set opens.
int32_t tmq_dal_read_3d_readiness(TmqDalState* state);
int tmq_dal_get_3d_block(TmqDalState* state, TmqDal3dState* s3, const TmqDal3dHooks* hooks, int32_t id, int kind,
                         int from_index, TmqDalBlockRef* ref);
int tmq_dal_put_3d_block(TmqDalState* state, TmqDal3dState* s3, const TmqDal3dHooks* hooks, const TmqDalBlockRef* ref);

// Additional map folders: each with its path and partition numbers, the room a
// table needs, and table slots reused least recently stamped first.
struct TmqDalTableSlot {
  int32_t partition = -1;
  uint32_t stamp = 0;
  int32_t type = 0;  // 7 for "P%dU"
  TmqCdtTable* table = nullptr;
  uint8_t* area = nullptr;  // 8-byte aligned work area of room bytes
  int32_t room = 0;
};

struct TmqDalMapFolder {
  const char* path = nullptr;
  const int32_t* partitions = nullptr;
  int partition_count = 0;
};

struct TmqDalFolderDirectory {
  const TmqDalMapFolder* folders = nullptr;
  int folder_count = 0;
  const char* subfolder = "";
  int32_t table_room = 0;  // room a table needs
  TmqDalTableSlot* slots = nullptr;
  int slot_count = 0;
};

// Opens (or reuses) the "P%dU" table of a partition of folder i in a slot; the
// slot index, or -1.
int tmq_dal_open_part_dir_table(TmqDalBlockCache* cache, TmqDalFolderDirectory* dir, int folder, int32_t partition);

// Engine services for kind-3 blocks: the partition's own unit table ("P%dU",
// else "P%dR") opened by the engine, or null.
using TmqDalPartTableFn = TmqCdtTable* (*)(void* context, int32_t partition, int kind);

// Kind-3 block of a partition: from the partition's tables, else from the first
// additional map folder that lists the partition; 0, 205, or the lock's status.
int tmq_dal_get_block(TmqDalState* state, TmqDalBlockCache* cache, TmqDalFolderDirectory* dir,
                      TmqDalPartTableFn part_table, void* context, int active_set, int32_t partition, int32_t id,
                      int sub_kind, int value, TmqDalBlockRef* ref);
int tmq_dal_put_block_locked(TmqDalState* state, TmqDalBlockCache* cache, const TmqDalBlockRef* ref);

// ---- the 3-D area of the current work area ----
// The public entries: the engine's state, block cache and unit loader behind
// the operations above. While the area is open, the unit loader reads layers
// 25, 26, 27 and 31 from its "NAVI3DML" with the variant of the active set and
// subset, and layer 43 from the layer-43 table beside it (formats/model_parts.h);
// switching it to another set drops the cached blocks of those layers (held
// ones when their last holder gives them back), closing it also hangs the
// tables off again.
int tmq_dal_set_3d_area(int set, int subset);
int32_t tmq_dal_get_3d_info(int unused1, int unused2);
int tmq_dal_get_3d_block(int32_t id, int kind, int from_index, TmqDalBlockRef* ref);
int tmq_dal_put_3d_block(const TmqDalBlockRef* ref, int selector);
struct TmqDalWork;
// Closes the 3-D area of a work area and gives its heap room back; the data
// set's close calls it before the heap goes.
void tmq_dal_close_3d_area(TmqDalWork* work);
