// Read-only lookups over road chain blocks (paths grown from a junction): whether a
// block holds a link, which block ends with a link, whether a link lies on every
// chain and in which order two links come. Links are compared by cell id and
// link index only.
#pragma once

#include <cstdint>

#include "loc/geometry/branch_turns.h"

inline constexpr int kLocNoBlock = -1;

// 1 when an entry of the block has that cell and link.
int tmq_loc_BlockHasLink(int32_t cell, int16_t link, const TmqLocChainBlock* block);
// Index of the first block whose last entry has that cell, link and reversed flag;
// kLocNoBlock when none (block 0 is a real answer).
int tmq_loc_FindBlockEndingWith(int32_t cell, int16_t link, uint8_t reversed, const TmqLocChainBlock* blocks,
                                int32_t count);
// Index of the first entry of the block with that link, -1 none.
int tmq_loc_FindInChainBlock(const TmqLocChainBlock* block, int16_t link, int32_t cell);
// 1 when the link occurs in every block at the entry index of its first occurrence
// in the first block; every occurrence there counts too, so a link met twice in
// the first block is never on all chains. 1 also without blocks.
int tmq_loc_InAllChains(const TmqLocChainBlock* blocks, int32_t count, int16_t link, int32_t cell);
// The first block holding both links decides: 1 when B's entry index is not below
// A's, 0 when it is; -1 when no block holds both.
int tmq_loc_ChainOrder(const TmqLocChainBlock* blocks, int32_t count, int16_t link_a, int32_t cell_a, int16_t link_b,
                       int32_t cell_b);
