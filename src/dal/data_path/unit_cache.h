// The unit cache: the cached block of a (cell, layer) pair with its holders,
// loading on a miss, giving holds back, the sorted block order and dropping
// blocks nobody holds.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"

// The cached block of (cell, layer) with one more holder; 0 or a status.
int tmq_dal_load_unit(TmqDalWork* work, int32_t cell_id, int32_t layer, TmqDalBlock** block);
// Gives one hold of (cell, layer) back: 0, 1 when not cached, 211 inconsistent.
int tmq_dal_give_back(TmqDalWork* work, int32_t cell_id, int32_t layer);
// Rebuilds the sorted order of the block table from its entries.
void tmq_dal_sort_blocks(TmqDalWork* work);
// Drops every cached block nobody holds; held blocks stay until released.
int tmq_dal_drop_unheld(TmqDalWork* work);
// Gives the tail of a block that inflated more than threshold bytes smaller than
// its room back as a fragment entry right behind it (newest entry only).
void tmq_dal_trim_block(TmqDalWork* work, TmqDalBlock* block, int32_t length, int32_t threshold);
// A freshly inflated block of `length` bytes kept: its flags cleared, its
// tail beyond threshold given back, and committed with the stamp.
void tmq_dal_keep_inflated_block(TmqDalWork* work, TmqDalBlock* block, int32_t length, int32_t threshold,
                                 uint32_t stamp);
int tmq_dal_compare_keys(int32_t cell_a, int32_t layer_a, int32_t cell_b, int32_t layer_b);
