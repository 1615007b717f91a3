// Chain block lookups.
#include "loc/match/chain_lookups.h"

namespace {

bool Is(const TmqLocChainEntry& e, int32_t cell, int16_t link) { return e.cellId == cell && e.linkIndex == link; }

}  // namespace

int tmq_loc_BlockHasLink(int32_t cell, int16_t link, const TmqLocChainBlock* block) {
  if (block == nullptr) return 0;
  // The second bound keeps the index inside the entry array whatever count holds.
  for (int i = 0; i < block->count && i < kLocChainEntries; ++i)
    if (Is(block->entries[i], cell, link)) return 1;
  return 0;
}

int tmq_loc_FindBlockEndingWith(int32_t cell, int16_t link, uint8_t reversed, const TmqLocChainBlock* blocks,
                                int32_t count) {
  if (blocks == nullptr) return kLocNoBlock;
  for (int32_t b = 0; b < count; ++b) {
    const int n = blocks[b].count;
    // Such a block has no last entry that could be read at n - 1, so it is passed over, not cut to
    // size.
    if (n <= 0 || n > kLocChainEntries) continue;
    const TmqLocChainEntry& e = blocks[b].entries[n - 1];
    if (Is(e, cell, link) && e.reversed == reversed) return b;
  }
  return kLocNoBlock;
}

int tmq_loc_FindInChainBlock(const TmqLocChainBlock* block, int16_t link, int32_t cell) {
  if (block == nullptr) return -1;
  for (int i = 0; i < block->count && i < kLocChainEntries; ++i)
    if (Is(block->entries[i], cell, link)) return i;
  return -1;
}

int tmq_loc_InAllChains(const TmqLocChainBlock* blocks, int32_t count, int16_t link, int32_t cell) {
  if (blocks == nullptr || count <= 0) return 1;
  // The first block adds a hit for each occurrence, a later block at most one. With three blocks,
  // a link at entry 2 of all of them scores 1 + 2 = 3 and passes.
  int index = -1, hits = 0;
  for (int i = 0; i < blocks[0].count && i < kLocChainEntries; ++i) {
    if (Is(blocks[0].entries[i], cell, link)) {
      if (index < 0) index = i;
      ++hits;
    }
  }
  if (index < 0) return 0;
  // Only the same index is looked at: a link at entry 2 here and at entry 3 there is not common,
  // even though both blocks hold it.
  for (int32_t b = 1; b < count; ++b)
    if (index < blocks[b].count && Is(blocks[b].entries[index], cell, link)) ++hits;
  return hits == count ? 1 : 0;
}

int tmq_loc_ChainOrder(const TmqLocChainBlock* blocks, int32_t count, int16_t link_a, int32_t cell_a, int16_t link_b,
                       int32_t cell_b) {
  if (blocks == nullptr) return -1;
  for (int32_t b = 0; b < count; ++b) {
    const int ia = tmq_loc_FindInChainBlock(&blocks[b], link_a, cell_a);
    const int ib = tmq_loc_FindInChainBlock(&blocks[b], link_b, cell_b);
    // Equal indices mean A and B are the same link, which gives 1.
    if (ia >= 0 && ib >= 0) return ib >= ia ? 1 : 0;
  }
  return -1;
}
