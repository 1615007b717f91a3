// Cell geometry, the listing of cells in a rectangle, the record-group iterator
// of a fetched cell and the record lookups of layers 47 and 43.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"

int tmq_dal_scale_to_level(int32_t scale, int* level);
int32_t tmq_dal_cell_id_at(int level, int32_t x, int32_t y, int32_t* id);
int tmq_dal_cell_rect(int32_t cell_id, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
int32_t tmq_dal_get_cell_neighbours(int level, int32_t x, int32_t y, int32_t* cell, int32_t* n1, int32_t* n2,
                                    int32_t* n3);
int tmq_dal_list_cells(int kind, int level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int* count, int32_t* ids,
                       int keep_order);
// Adds to ids[0..*count) the cells the data lists for the grid cell of (x, y)
// at the level (as tmq_dal_list_cells lists each grid cell of its rectangle),
// each id once, up to the capacity; *count grows by the ids added, the result.
// -1 for a bad argument or a refused lock.
int tmq_dal_add_cells_at(int kind, int level, int32_t x, int32_t y, int32_t* ids, int capacity, int* count);
int tmq_dal_list_cells_in_rect(int kind, int level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int* count,
                               int32_t* ids);
int tmq_dal_cell_has_data(int32_t cell_id, int* flag);
int tmq_dal_get_group_count(const uint8_t* block, int* count);
int tmq_dal_select_group(int index, TmqDalCell* cell);
const uint8_t* tmq_dal_next_record(TmqDalCell* cell);
int tmq_dal_get_chain_record(int32_t cell_id, int entry, int position, uint8_t record[28]);
const uint8_t* tmq_dal_get_plus_block_part1(const TmqDalCell* cell);
const uint8_t* tmq_dal_get_plus_block_part2(const TmqDalCell* cell);
