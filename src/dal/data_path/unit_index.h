// Where a cell's unit of a layer lies: the update overlay tables and the level
// index of the layer's file object (map-file form).
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"

int32_t tmq_dal_find_cell_unit(TmqDalWork* work, int32_t cell_id, int32_t layer);
int32_t tmq_dal_find_unit_in_updates(TmqDalWork* work, int32_t cell_id, int32_t layer);
TmqDalFileObject* tmq_dal_layer_file(TmqDalWork* work, int32_t layer);
// The file-object kind that holds a layer (its number without the set), -1 none.
int tmq_dal_layer_kind(int32_t base);
int tmq_dal_layer_in_second_file(int32_t layer);
// Level-index entry of a cell in a file object: 0 with the entry; *via_parent set
// when a level-0/1 cell's parent has no sub-level part and answers for it.
int tmq_dal_lookup_unit_entry(TmqDalWork* work, TmqDalFileObject* object, int32_t cell_id, TmqDalIndexResult* result,
                              int* via_parent, int32_t* parent_id);
