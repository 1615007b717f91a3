// The data-engine state: the fields that the grid, lock, file, level-index,
// part-table and update-table services read. The data-set opener fills it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct TmqFile;
struct TmqDalPool;
struct TmqNvRange;
struct TmqCdtTable;
struct TmqDalLevelIndex;
struct TmqDalState;

// A cell index object: its file and its level-index record.
struct TmqDalIndexObject {
  TmqFile* file = nullptr;
  TmqDalLevelIndex* record = nullptr;
};

// An open update table with its letter ('A'..'F'), newest last.
struct TmqDalUpdateSlot {
  TmqCdtTable* table = nullptr;
  char letter = 0;
};

// Size of the unit of (cell, layer) that the data set holds; 0 or less when none.
using TmqDalFindUnitFn = int32_t (*)(TmqDalState* state, int32_t cell_id, int32_t layer);
// Whether the block table ("NaviDBuf") holds (cell, layer): -1 no row, 0 an empty
// second column, 1 a non-empty one.
using TmqDalBufferRowFn = int (*)(TmqDalState* state, int32_t cell_id, int32_t layer);

using TmqDalOutsideLockFn = int (*)(void* context);
// Cell provider: (cell id, layer, &block, &size); null or size <= 0 means no block.
using TmqDalCellProviderFn = void (*)(int32_t cell_id, int32_t layer, const uint8_t** block, int32_t* size);
// Descriptor store: (cell id, kind + 108, &slot, slot size); 0 when a slot of that size is handed out.
using TmqDalDescriptorStoreFn = int (*)(int32_t cell_id, int32_t code, uint8_t** slot, int32_t size);

inline constexpr int kTmqDalHeaderSize = 2048;
inline constexpr int kTmqDalRecentCells = 24;

struct TmqDalLevelStep {
  int32_t x_step;
  int32_t y_step;
  int32_t shift;
};

struct TmqDalState {
  // Engine lock: the busy flag, guarded by a mutex; waiters sleep on the
  // condition variable and an unlock hands the flag straight to one of the
  // threads waiting at that moment (lock_handoffs: hand-overs not yet claimed;
  // a waiter's arrival number up to lock_horizon makes it eligible). The
  // outside lock installed by the core replaces all of it.
  std::atomic<uint8_t> busy{0};  // written under lock_mutex, read freely
  std::mutex lock_mutex;
  std::condition_variable lock_released;
  int32_t lock_waiters = 0;    // under lock_mutex
  int32_t lock_handoffs = 0;   // under lock_mutex
  uint32_t lock_arrivals = 0;  // under lock_mutex
  uint32_t lock_horizon = 0;   // under lock_mutex
  void* outside_lock_context = nullptr;
  TmqDalOutsideLockFn outside_lock = nullptr;
  TmqDalOutsideLockFn outside_unlock = nullptr;

  // Folders (null when absent) and the text put between a folder and a file name.
  const char* base_folder = nullptr;
  const char* set_folder[3] = {nullptr, nullptr, nullptr};
  const char* search_folder[3] = {nullptr, nullptr, nullptr};
  const char* subfolder = "";

  uint8_t multi_set = 0;
  uint8_t headers_loaded[3] = {0, 0, 0};
  uint8_t header[3][kTmqDalHeaderSize] = {};
  int8_t set_char = 0;  // 0 none, 1..9 numbered set, else a letter

  TmqDalPool* pool = nullptr;
  TmqNvRange* nv = nullptr;
  TmqDalLevelStep level_table[8] = {};

  // Update tables in use: the flags of letters A/B, C/D, E/F.
  uint8_t update_flags[3] = {0, 0, 0};
  TmqDalUpdateSlot updates[16];
  int32_t update_count = 0;

  // Cell index objects: 0 general, 1 first detailed, 2 second detailed, then the
  // indexes of list kinds 2, 6, 7, 8, 9.
  TmqDalIndexObject index_general, index_detail1, index_detail2;
  TmqDalIndexObject index_kind2, index_kind6, index_kind7, index_kind8, index_kind9;
  int8_t has_cell_index = -1;  // -1 until computed
  uint8_t navipoly_present = 0;
  uint8_t navipoly_off = 0;
  uint8_t partition_files_open = 0;
  TmqDalFindUnitFn find_cell_unit = nullptr;
  TmqDalBufferRowFn buffer_row = nullptr;

  // Recent answers of the level-index rule (cell id, answer), newest first.
  int32_t recent_count = 0;
  int32_t recent_ids[kTmqDalRecentCells] = {};
  uint8_t recent_answers[kTmqDalRecentCells] = {};

  // Part table.
  int32_t part_count = 0;
  int32_t part_ids[32] = {};
  uint8_t part_missing = 0;

  // Outside cell provider.
  TmqDalCellProviderFn cell_provider = nullptr;
  TmqDalDescriptorStoreFn descriptor_store = nullptr;
};
