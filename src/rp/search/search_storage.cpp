// Node pool, search cell table and the open list.
#include "rp/search/search_storage.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr int32_t kInitialHeapItems = 4096;

}  // namespace

void tmq_rp_HeapInit(TmqSearchHeap* heap, int32_t capacity, int32_t pool_nodes) {
  heap->capacity = std::max(capacity, 0);
  // The list grows as nodes are pushed (up to its capacity): a search that
  // touches a few thousand nodes does not pay for a list the size of the pool.
  heap->items.clear();
  heap->items.reserve(static_cast<size_t>(std::min(heap->capacity, kInitialHeapItems)) + 1);
  // With `pool_nodes` 0 the table stays empty, and that emptiness is what makes look-ups fall back
  // to a scan.
  heap->position.assign(static_cast<size_t>(std::max(pool_nodes, 0)), -1);
  heap->position.shrink_to_fit();
  heap->count = 0;
  heap->dropped = 0;
  tmq_rp_HeapMarkPastLast(heap);
}

void tmq_rp_HeapClear(TmqSearchHeap* heap) {
  // Only queued nodes need their place erased, since a pop already sets its node's to -1. This
  // must run before the count drops to 0.
  if (!heap->position.empty())
    for (int32_t i = 0; i < heap->count; ++i) heap->position[heap->items[i].node] = -1;
  heap->count = 0;
  tmq_rp_HeapMarkPastLast(heap);
}

uint32_t tmq_rp_AllocNodePool(TmqSearchStorage* s, int64_t heap_bytes, uint32_t request_flags) {
  tmq_rp_FreeNodePool(s);
  int64_t size = (heap_bytes / 5) & ~int64_t{3};
  // The class is taken before the cap below. For example, 10,000,000 heap bytes give a size of
  // 2,000,000: class 0 and 250,000 nodes.
  s->memoryClass = size <= 0x6E000 ? 2 : size <= 0x96000 ? 1 : 0;
  size = std::min<int64_t>(size, (request_flags & 0x20) ? 0x400000 : 0x300000);
  if (size < 8) return 0;
  const int32_t nodes = static_cast<int32_t>(size / 8);
  s->pool.assign(static_cast<size_t>(nodes), TmqSearchNode{});
  tmq_rp_HeapInit(&s->heap, s->heapCapacity > 0 ? s->heapCapacity : nodes, nodes);
  tmq_rp_HeapInit(&s->heapB, kRpHeapBCapacity, 0);  // small: found by a scan
  s->used = 0;
  s->touched.clear();
  s->touchedComplete = false;
  return static_cast<uint32_t>(size);
}

void tmq_rp_FreeNodePool(TmqSearchStorage* s) {
  // Swapping with an empty vector gives the memory back, which clear() would not.
  std::vector<TmqSearchNode>().swap(s->pool);
  s->heap = TmqSearchHeap{};
  s->heapB = TmqSearchHeap{};
  s->used = 0;
}

void tmq_rp_ResetSearch(TmqSearchStorage* s) {
  // The list of touched nodes is used only when it is complete and shorter than half the nodes
  // handed out; otherwise the whole handed-out front of the pool is refilled.
  if (s->touchedComplete && s->touched.size() < s->used / 2) {
    for (uint32_t i : s->touched)
      if (i < s->pool.size()) s->pool[i] = TmqSearchNode{};
  } else {
    std::fill(s->pool.begin(), s->pool.begin() + s->used, TmqSearchNode{});
  }
  s->touched.clear();
  s->touchedComplete = false;
  s->used = 0;
  tmq_rp_HeapClear(&s->heap);
  tmq_rp_HeapClear(&s->heapB);
  s->heap.dropped = 0;
  s->heapB.dropped = 0;
  // Only the registered cells' slots are in use.
  for (int32_t i = 0; i < s->cellCount && i < kRpMaxCells; ++i) s->cells[s->slotOf[i]] = TmqSearchCell{};
  // Zeroed only after the loop above, which needs the count to find the occupied slots.
  s->cellCount = 0;
  s->overflowCount = 0;
}

TmqSearchCell* tmq_rp_FindSearchCell(TmqSearchStorage* s, uint32_t id) {
  // 0 marks a free slot, so looking it up would match an empty entry.
  if (id == 0 || id == 0xFFFFFFFFu) return nullptr;
  TmqSearchCell* slot = &s->cells[id & 0x1FF];
  if (slot->cellId == id) return slot;
  for (int32_t i = 0; i < s->overflowCount; ++i)
    if (s->cells[512 + i].cellId == id) return &s->cells[512 + i];
  return nullptr;
}

TmqSearchCell* tmq_rp_AddSearchCell(TmqSearchStorage* s, uint32_t id, int32_t node_count) {
  if (id == 0 || id == 0xFFFFFFFFu || node_count <= 0) return nullptr;
  // Checked before the limits, so a cell already registered is found even when the table or pool
  // is full.
  if (TmqSearchCell* c = tmq_rp_FindSearchCell(s, id)) {
    c->reused = 1;
    return c;
  }
  if (s->cellCount >= kRpMaxCells) return nullptr;
  if (static_cast<uint64_t>(s->used) + static_cast<uint64_t>(node_count) > s->pool.size()) return nullptr;
  TmqSearchCell* slot = &s->cells[id & 0x1FF];
  // Ids 5 and 517 share slot 5: the first to come keeps it, the other goes to the overflow entries
  // from 512 on.
  if (slot->cellId != 0) {
    if (s->overflowCount >= kRpCellSlots - 512) return nullptr;
    slot = &s->cells[512 + s->overflowCount++];
  }
  *slot = TmqSearchCell{id, node_count, 0, s->used};
  slot->order = s->cellCount;
  s->slotOf[s->cellCount] = static_cast<int16_t>(slot - s->cells);
  s->used += static_cast<uint32_t>(node_count);
  ++s->cellCount;
  return slot;
}

// With f = 20, type 3 gives 90, 60 or 40 cells for classes 0, 1 and 2, and type 7 gives 22 (180 /
// 8, rounded down). Flag 0x20 outranks the small budget.
int16_t tmq_rp_CellBudget(const TmqSearchStorage* s, int32_t type, int32_t f, uint32_t request_flags,
                          bool small_budget) {
  if (request_flags & 0x20) return 512;
  if (small_budget) return 256;
  const int m = s->memoryClass;
  int32_t b = 0;
  switch (type) {
    case 0:
    case 1:
      b = m == 0 ? 6 * f : m == 1 ? 3 * f : 2 * f;
      break;
    case 2:
      b = 8 * f;
      break;
    case 3:
    case 4:
      b = m == 0 ? (36 * f) >> 3 : m == 1 ? 3 * f : 2 * f;
      break;
    case 5:
    case 6:
      b = m == 0 ? 2 * f : (12 * f) >> 3;
      break;
    case 7:
    case 8:
      b = (9 * f) >> 3;
      break;
    default:
      b = 2 * f;
      break;
  }
  return static_cast<int16_t>(b);
}
