// The part table "NAVIPART.QVD" (the parts a data set carries, each with a data
// area) and the outside cell provider that can stand in for the engine's files.
#pragma once

#include <cstdint>

#include "dal/dal_state.h"

inline constexpr int32_t kTmqPartHeaderSize = 1192;
inline constexpr int kTmqPartIdsKept = 32;

int32_t tmq_dal_load_part_table(TmqDalState* state, char* name_buffer, int size);
int tmq_dal_get_part_entry(TmqDalState* state, int i, int32_t* id, int32_t* size);
int tmq_dal_read_part_data(TmqDalState* state, int i, void* buffer, int32_t size);

// The cell descriptor the provider fills (the fields the engine's readers use
// from a provider block).
struct TmqDalCellBlock {
  const uint8_t* data;
  int32_t size;
};
struct TmqDalCell {
  int32_t cell_id;
  int32_t kind;
  TmqDalCellBlock main;
  TmqDalCellBlock secondary[3];
  int32_t minx, miny, maxx, maxy;
  int32_t x_step, y_step, shift;
  int32_t level;
  int32_t item_count;
};
static_assert(sizeof(TmqDalCell) <= 304, "a stored descriptor fits the store's 304-byte slot");

using TmqDalLayerPrepareFn = void (*)(int32_t kind, TmqDalCell* cell);

int tmq_dal_get_cell_from_provider(TmqDalState* state, int32_t cell_id, int32_t kind, TmqDalCell* cell,
                                   TmqDalLayerPrepareFn prepare = nullptr);
