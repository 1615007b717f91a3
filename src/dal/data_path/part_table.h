// The part table "NAVIPART.QVD" (the parts a data set carries, each with a data
// area) and the outside cell provider that can stand in for the engine's files.
#pragma once

#include <cstdint>

#include "dal/base/dal_state.h"
#include "dal/data_path/work_area.h"

inline constexpr int32_t kTmqPartHeaderSize = 1192;
inline constexpr int kTmqPartIdsKept = 32;

int32_t tmq_dal_load_part_table(TmqDalState* state, char* name_buffer, int size);
int tmq_dal_get_part_entry(TmqDalState* state, int i, int32_t* id, int32_t* size);
int tmq_dal_read_part_data(TmqDalState* state, int i, void* buffer, int32_t size);

// The outside cell provider fills the engine's own cell descriptor. The
// descriptor store hands out slots of kTmqDalCellSlotSize bytes, room for a
// whole descriptor.
inline constexpr int32_t kTmqDalCellSlotSize = static_cast<int32_t>(sizeof(TmqDalCell));

int tmq_dal_get_cell_from_provider(TmqDalState* state, int32_t cell_id, int32_t kind, TmqDalCell* cell,
                                   TmqDalCellPrepareFn prepare = nullptr);
