// Level index of a map file: for every cell of a level, where its data lies
// (a data offset and up to three slots of size and value).
#pragma once

#include <cstdint>

#include "dal/base/dal_state.h"

struct TmqFile;

inline constexpr int32_t kTmqLevelTableMax = 13824;
inline constexpr int32_t kTmqCellTableMax = 24832;
inline constexpr int32_t kTmqSubTableSize = 392;

struct TmqDalGridEntry {
  int32_t key;
  int32_t origin_x;
  int32_t origin_y;
  int16_t columns;
  int16_t rows;
  int8_t slots;
  int32_t offset;
  int32_t size;
};

struct TmqDalLevelIndex {
  uint8_t header[256];
  uint8_t level_table[kTmqLevelTableMax];  // grid table (levels 3+) or coarse table (levels 0..2)
  int32_t level_table_bytes;
  int32_t level_entries;  // entry count of the level entry (grid tables of levels 3+)
  uint8_t grid_table[kTmqLevelTableMax];  // grid table of the loaded coarse cell (levels 0..2)
  int32_t grid_table_bytes;
  uint8_t cell_table[kTmqCellTableMax];
  int32_t cell_table_bytes;
  int32_t loaded_level;   // -1 none
  int32_t loaded_coarse;  // coarse number + 1; 0 none
  int32_t loaded_key;     // -1 none
  int32_t has_entry;
  TmqDalGridEntry entry;
  uint8_t sub[5][kTmqSubTableSize];  // [0] current, [1..4] older
  int32_t sub_offset[5];             // -1 empty
};

// 12 words: row word, data offset, slot sizes 1..3, slot values 1..3, flag of the
// last slot, its data offset, its value and its size.
struct TmqDalIndexResult {
  int32_t row_word;
  int32_t data_offset;
  int32_t size[3];
  int32_t value[3];
  int32_t last_flag;
  int32_t last_offset;
  int32_t last_value;
  int32_t last_size;
};

void tmq_dal_level_index_reset(TmqDalLevelIndex* record);
// Reads the 256-byte index header at offset; false when it cannot be read whole.
bool tmq_dal_level_index_read_header(TmqDalLevelIndex* record, TmqFile* file, int64_t offset);
int tmq_dal_load_level_index(const TmqDalState* state, int32_t cell_id, TmqFile* file, TmqDalLevelIndex* record);
int tmq_dal_lookup_level_index(const TmqDalLevelIndex* record, int column, int row, TmqDalIndexResult* result);
int tmq_dal_lookup_level_index_ex(TmqDalLevelIndex* record, TmqFile* file, int32_t offset, int32_t size, int column,
                                  int row, TmqDalIndexResult* result);
void tmq_dal_split_slot_word(int32_t slot, int32_t* flag, int32_t* size);
int tmq_dal_add_unique_cell(int32_t id, int32_t* list, int capacity, int* count);
int tmq_dal_recent_cell_get(TmqDalState* state, int32_t id, int* answer);
void tmq_dal_recent_cell_put(TmqDalState* state, int32_t id, int answer);
int tmq_dal_external_has_cell(const TmqDalState* state, int32_t cell_id);
// Column and row of a cell in the current grid entry; false without one.
bool tmq_dal_level_index_cell_position(const TmqDalLevelIndex* record, const TmqDalState* state, int32_t cell_id,
                                       int* column, int* row);

// Cell ids and rectangles in the numbering of the active map set (grid flag byte
// 380 of its package header; the shifted numbering when no header is loaded).
int32_t tmq_dal_get_cell_id(const TmqDalState* state, int level, int32_t x, int32_t y, int32_t* out);
int tmq_dal_get_cell_rect(const TmqDalState* state, int32_t id, int32_t* minx, int32_t* miny, int32_t* maxx,
                          int32_t* maxy);

// Which cell holds the detailed data of its area (levels 1 and 2).
int tmq_dal_cell_holds_detail(TmqDalState* state, int32_t cell_id, int second_index, int* answer);
int tmq_dal_cell_holds_detail_by_units(TmqDalState* state, int32_t cell_id);
int tmq_dal_cell_in_updates(TmqDalState* state, int32_t cell_id, int kind);
int tmq_dal_add_listed_cells(TmqDalState* state, int32_t fine_cell, int32_t level2_cell, int32_t* list, int capacity,
                             int* count, int kind);
int tmq_dal_cell_has_layer13(TmqDalState* state, int32_t cell_id);
int tmq_dal_cell_has_layer16(TmqDalState* state, int32_t cell_id);
