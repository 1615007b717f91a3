// The data engine's work area and the cell descriptor, the types every part of
// the data path shares: the path table, file objects and subfile slots, the
// partition form's open files, the callbacks installed by the road and drawing
// readers, the online data-service object, the work area itself, and the
// descriptor of a fetched cell with its record-group iterator.
//
// The work area lies at the start of a block the engine instance owns; the rest
// of the block is carved into work regions by the data-set open and ends in the
// heap from which every loaded unit is allocated.
#pragma once

#include <atomic>
#include <cstdint>

#include "dal/data_path/block_cache.h"
#include "dal/base/dal_state.h"
#include "dal/status.h"
#include "dal/data_path/level_index.h"
#include "dal/base/records.h"
#include "dal/data_path/unit_sources.h"

struct TmqFile;
struct TmqDalPool;


inline constexpr int64_t kTmqDalFixedSize = 119152;
inline constexpr int64_t kTmqDalMinHeap = 0x80000;

// ---- path table ----
struct TmqDalPathTable {
  const char* root;
  const char* set_folder[3];
  const char* extra[3];
  const char* second_root;
  const char* strings[8];
  char separator[4];
  char pool[768];
  uint32_t control;  // multi-set marker, slot bits, string count, free bytes
};

inline int tmq_dal_path_count(const TmqDalPathTable* t) { return static_cast<int>((t->control >> 16) & 0xF); }
inline int tmq_dal_path_free(const TmqDalPathTable* t) { return static_cast<int>(t->control >> 20); }

// ---- file objects ----
struct TmqDalFileObject {
  uint8_t source;  // 1..3 map set, 0 single folder, 255 a file found by name
  uint8_t kind;    // kind code
  int8_t set;      // map set whose header it uses (0 single folder)
  const uint8_t* header;
  TmqFile* handle;
  uint8_t owns_handle;
  TmqDalLevelIndex* index;  // unit-index header and level-index cache
};

inline constexpr int kTmqDalMaxFileObjects = 24;
inline constexpr int kTmqDalSubfileSlots = 50;

struct TmqDalSubfileSlot {
  int32_t id;
  int32_t length;
  TmqFile* handle;
};

enum TmqDalForm : uint8_t { kTmqFormNone = 0, kTmqFormMapFile = 1, kTmqFormPartition = 2, kTmqFormPackageStore = 3 };

// ---- partition form ----
inline constexpr int kTmqPartitionRecordSize = 260;
inline constexpr int kTmqPartitionRecordMax = 4096;

struct TmqDalPartitionIndex;  // the partition index region (unit_index.cpp)

struct TmqDalOpenPartition {
  TmqFile* handle;
  int32_t partition;
  uint32_t stamp;
  int16_t type;
  int16_t spare;
};

// ---- callbacks installed by the road and drawing readers ----
struct TmqDalCell;
using TmqDalRecordSizeFn = int32_t (*)(int32_t kind, int32_t group_type, const uint8_t* record);
using TmqDalCellPrepareFn = void (*)(int32_t kind, TmqDalCell* cell);
using TmqDalSublayerMarkFn = void (*)(TmqDalCell* cell, int32_t layer, int absent);
using TmqDalSublayerQueryFn = int (*)(const TmqDalCell* cell, int32_t layer);  // 1: known absent
using TmqDalUnitSizeFn = int32_t (*)(int32_t cell_id, int32_t layer);
using TmqDalUnitFetchFn = int (*)(int32_t cell_id, int32_t layer, uint8_t* out, int32_t size);

// The online data-service object the host installs.
struct TmqDalDataService {
  void* self;
  int (*prefetch)(void* self, int32_t value, int32_t code, const uint8_t* records, int count);
  int (*send)(void* self, const uint8_t* records, int count);  // 41004: refused
  // 0 the cached block is current, 1 outdated (ask again), 2 outdated (drop it).
  int (*check)(void* self, int32_t id, int sub_kind, const uint8_t* data, int32_t size);
  int (*decode)(void* self, int32_t sub_code, const uint8_t* in, int32_t in_size, uint8_t* out, int32_t* out_size);
  // The ages in seconds after which the host's received tiles lose their
  // texture or are asked for again, handed on by the core's options 19 and
  // 20 together with the renderer's own; optional (null: not wanted).
  int (*texture_age)(void* self, int32_t seconds);
  int (*refresh_age)(void* self, int32_t seconds);
};

struct TmqCdtTable;
inline constexpr int kTmqDalPendingMax = 1024;
// Pool tag of the work areas of partition tables and partition update tables.
inline constexpr int32_t kTmqPartitionTableTag = 20099;

// The work area.
struct TmqDalWork {
  int64_t pool_size;  // the whole block
  TmqDalPathTable paths;
  TmqDalState state;  // lock, folders, headers, level table, updates, index objects
  std::atomic<uint8_t> open_flag;
  uint8_t form;
  uint8_t package_store;
  uint8_t refused;
  uint8_t assembly_marker;
  uint8_t update_switch[3];  // C/D, A/B, E/F
  uint8_t startup[5];
  int8_t scale_variant;
  uint8_t file_settings[8];
  uint8_t availability[8];
  uint8_t label_variant;  // which label file was found (0..3)
  uint8_t rdex_short;     // only NAVIRD_S.QVD was found
  uint8_t marker;
  int8_t letter;
  int32_t wanted_sublayers;

  TmqDalBlockCache cache;
  uint8_t* block;
  uint8_t* block_end;
  uint8_t* carve;  // next free byte of the block while the open lays out regions
  uint8_t* scratch;
  uint8_t* work_buffer[2];

  TmqDalSubfileSlot subfiles[4][kTmqDalSubfileSlots];
  TmqDalFileObject objects[kTmqDalMaxFileObjects];
  int32_t object_count;
  TmqFile* rd1;      // "NAVIRD1.QVD"
  TmqFile* navists;  // partition form
  int8_t slot_by_kind[64][4];  // file object by kind code and requesting map set, -1 none

  // Partition form.
  uint8_t* partition_records;
  int32_t partition_record_count;
  int32_t partitions_with_updates;
  TmqDalPartitionIndex* partition_index;
  TmqDalOpenPartition open_partitions[8];
  struct PartitionUpdate {
    int32_t partition;  // 0: free
    uint32_t stamp;
    TmqCdtTable* table;
    void* area;
  } partition_updates[8];
  struct PartitionTable {
    int32_t partition;  // 0: free; -1 the tile tables
    uint32_t stamp;
    int16_t type;       // 6 "P%dR", 7 "P%dU", 8 "P%dT"
    TmqCdtTable* table;
    void* area;
  } partition_tables[8];

  // Callbacks.
  TmqDalRecordSizeFn record_size[3];
  TmqDalCellPrepareFn prepare;
  TmqDalSublayerMarkFn sublayer_mark;
  TmqDalSublayerQueryFn sublayer_query;
  TmqDalUnitSizeFn outside_size;
  TmqDalUnitFetchFn outside_fetch;

  // Online data path and the received-block table "NaviDBuf".
  TmqDalDataService* service;
  TmqCdtTable* dbuf;
  void* dbuf_area;
  int32_t request_count;
  int32_t pending_count;  // 0 or less: nothing pending
  TmqFeatureKey pending[kTmqDalPendingMax];
  TmqFeatureKey drop_keys[64];
  int32_t drop_count;
  int16_t client_value;
  int64_t not_stored;  // bytes of received data that were refused or misdirected
  uint8_t avail_count;
  uint8_t avail_flags[8];

  TmqCdtTable* trex;  // road-event table "DEVEVADE"
  TmqDalUnitTables unit_tables;  // layer-43 and 3-D model tables
  void* trex_area;
  uint8_t map_kind_cache;  // 0 not probed, 1, or 255 for 0
  uint8_t map_file_cache;  // 0 not probed, 1 absent, 2 present
  char update_folders[8][256];
  int32_t update_folder_count;
  TmqCdtTable* pron;  // "NAVIPRON"
  void* pron_area;
  uint8_t pron_missing;  // the open failed: not looked for again until the files close
  TmqCdtTable* coor;  // "NAVICOOR"
  void* coor_area;
  TmqCdtTable* named_table;
  void* named_area;
  char picture_version[64];
  int16_t picture_version_match;

  // State of the picture file and of the extra data set (registered update
  // folders): each owned by its own source file, taken from the heap when
  // first needed and given back when the data set closes; null until then.
  struct TmqDalPictureFile* picture_file;
  struct TmqDalExtraSet* extra_set;

  uint8_t general_availability;
  int8_t update_numbers[16];  // number of each open update table
  int32_t ifb_size;

  // Statistics for tests and the pool dump.
  int64_t unit_reads;
};

// ---- cells ----
struct TmqDalGroupIterator {
  int32_t word;
  int16_t type;
  uint16_t attrs16;
  int32_t count;
  int32_t value;
  int32_t first;
  int32_t attrs32;
  int32_t extra;
  int32_t index;
  const uint8_t* record;
};

// The descriptor of a fetched cell: pointers into the cached blocks.
struct TmqDalCell {
  int32_t cell_id;
  int32_t kind;
  const uint8_t* data;
  int32_t size;
  int32_t x0, y0, x1, y1;
  int32_t x_step, y_step;
  int16_t group_count;
  int16_t item_count;
  int16_t ext_counts[4];
  int32_t ext_values[4];
  int16_t ext_counts2[4];
  const uint8_t* second_table;
  const uint8_t* first_table;
  const uint8_t* third_table;
  const uint8_t* fourth_table;
  const uint8_t* value_table;
  int16_t shift;
  int32_t flags;
  const uint8_t* sub39_end;
  const uint8_t* sub39_start;
  const uint8_t* second_data;
  int32_t second_size;
  const uint8_t* sub42_end;
  const uint8_t* sub42_start;
  const uint8_t* third_data;
  int32_t third_size;
  const uint8_t* points;
  const uint8_t* text;
  const uint8_t* items;
  int16_t node_count;
  const uint8_t* node_table;
  const uint8_t* node_links;
  const uint8_t* topology_table;  // kind 6: topology block (layer 5), extended header 0
  const uint8_t* extra_table;     // kind 6: topology block, extended header 16
  const uint8_t* fixed_table;
  const uint8_t* fixed_end;
  const uint8_t* last_table;
  uint8_t ext_bytes[4];
  int16_t ext_values2[4];
  int32_t kind9_count;
  const uint8_t* kind9_table;
  const uint8_t* kind9_tail;
  TmqDalGroupIterator group;
  TmqDalBlock* held[3];
  int32_t level;
  int32_t kind17_count;
  const uint8_t* kind17_table;
  int32_t unit_flag;
  int32_t key[2];
  int32_t block_source;
  int32_t wanted;
  TmqDalBlock* held47;
  const uint8_t* sub47_data;
  int32_t sub47_size;
  const uint8_t* sub47_start;
  const uint8_t* sub47_end;
};
