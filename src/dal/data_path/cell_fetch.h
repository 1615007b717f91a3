// Fetching and releasing cells: the blocks of a request kind found or loaded
// through the unit cache, held, and described by pointers into them; decoding
// the cell-relative points.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"

// Main block layer of a request kind (-1: none), and whether it is shifted per map set.
int32_t tmq_dal_kind_layer(int32_t kind, int* shifted);
int tmq_dal_get_cell(int32_t cell_id, int32_t kind, TmqDalCell* cell);
int tmq_dal_release_cell(TmqDalCell* cell);
int tmq_dal_free_cell(TmqDalCell* cell);
int tmq_dal_get_cell_in(TmqDalWork* work, int32_t cell_id, int32_t kind, TmqDalCell* cell);
int tmq_dal_release_cell_in(TmqDalWork* work, TmqDalCell* cell);
// The contents stamp (tmq_dal_block_stamp) of the block a held cell's main
// data lies in, for readers that keep tables read from it across fetches; 0
// when there is none to give (blocks of the outside cell provider, a cell
// not held): such readers compare the bytes instead.
uint64_t tmq_dal_cell_stamp(const TmqDalCell* cell);
// Fills a descriptor by the fetch's rules from blocks outside the cache (the
// outside cell provider): the main block, then the kind's further blocks in
// the provider's order (kinds 4, 29: layers 39, 42, 47; kind 6: layers 2, 5).
void tmq_dal_fill_cell_from_blocks(TmqDalCell* cell, int32_t kind, const uint8_t* const data[4],
                                   const int32_t size[4]);
void tmq_dal_decode_point(const TmqDalCell* cell, uint16_t u, uint16_t v, int32_t* x, int32_t* y);
void tmq_dal_decode_level_point(uint16_t u, uint16_t v, int level, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                int32_t* x, int32_t* y);
