// Node pool, search cell table and the open list.
#include "rp/search/search_storage.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr int32_t kInitialHeapItems = 4096;

// The list keeps an item past its last one with the largest key, so that the
// sift down compares two children without asking whether the second exists:
// the stand-in never passes a real item, as only a smaller key moves up.
constexpr int64_t kPastLastKey = INT64_MAX;

void mark_past_last(TmqSearchHeap* h) {
  if (static_cast<size_t>(h->count) >= h->items.size()) h->items.resize(static_cast<size_t>(h->count) + 1);
  h->items[static_cast<size_t>(h->count)] = TmqSearchHeapItem{0, kPastLastKey, 0, 0};
}

// The place of a queued node, -1 when it is not queued: from the position
// table, or by a scan in a list kept without one.
int32_t queued_at(const TmqSearchHeap* h, uint32_t node) {
  if (!h->position.empty()) return node < h->position.size() ? h->position[node] : -1;
  for (int32_t i = 0; i < h->count; ++i)
    if (h->items[i].node == node) return i;
  return -1;
}

void sift_up(TmqSearchHeap* h, int32_t i) {
  TmqSearchHeapItem* items = h->items.data();
  int32_t* pos = h->position.empty() ? nullptr : h->position.data();
  const TmqSearchHeapItem item = items[i];
  while (i > 0) {
    const int32_t parent = (i - 1) >> 1;
    if (!(item.key < items[parent].key)) break;
    items[i] = items[parent];
    if (pos != nullptr) pos[items[i].node] = i;
    i = parent;
  }
  items[i] = item;
  if (pos != nullptr) pos[item.node] = i;
}

// Sifts `item` down from place i (the list's items past the last one hold
// the stand-in).
void sift_down(TmqSearchHeap* h, int32_t i, const TmqSearchHeapItem& item) {
  TmqSearchHeapItem* items = h->items.data();
  int32_t* pos = h->position.empty() ? nullptr : h->position.data();
  const int32_t count = h->count;
  const int64_t key = item.key;
  for (;;) {
    int32_t child = 2 * i + 1;
    if (child >= count) break;
    child += items[child + 1].key < items[child].key ? 1 : 0;
    if (!(items[child].key < key)) break;
    items[i] = items[child];
    if (pos != nullptr) pos[items[i].node] = i;
    i = child;
  }
  items[i] = item;
  if (pos != nullptr) pos[item.node] = i;
}

}  // namespace

void tmq_rp_HeapInit(TmqSearchHeap* heap, int32_t capacity, int32_t pool_nodes) {
  heap->capacity = std::max(capacity, 0);
  // The list grows as nodes are pushed (up to its capacity): a search that
  // touches a few thousand nodes does not pay for a list the size of the pool.
  heap->items.clear();
  heap->items.reserve(static_cast<size_t>(std::min(heap->capacity, kInitialHeapItems)) + 1);
  heap->position.assign(static_cast<size_t>(std::max(pool_nodes, 0)), -1);
  heap->position.shrink_to_fit();
  heap->count = 0;
  heap->dropped = 0;
  mark_past_last(heap);
}

void tmq_rp_HeapClear(TmqSearchHeap* heap) {
  if (!heap->position.empty())
    for (int32_t i = 0; i < heap->count; ++i) heap->position[heap->items[i].node] = -1;
  heap->count = 0;
  mark_past_last(heap);
}

int32_t tmq_rp_HeapPush(TmqSearchHeap* heap, uint32_t node, int64_t key, uint32_t cell_id, int32_t tag) {
  if (!heap->position.empty() && node >= heap->position.size()) return kRpOpenListFull;
  if (queued_at(heap, node) >= 0) {
    tmq_rp_HeapDecreaseKey(heap, node, key);
    return 0;
  }
  if (heap->count >= heap->capacity) {
    ++heap->dropped;
    return kRpOpenListFull;
  }
  const int32_t i = heap->count++;
  mark_past_last(heap);
  heap->items[static_cast<size_t>(i)] = TmqSearchHeapItem{node, key, cell_id, tag};
  sift_up(heap, i);
  return 0;
}

int32_t tmq_rp_HeapPop(TmqSearchHeap* heap, TmqSearchHeapItem* out) {
  if (heap->count <= 0) return -1;
  *out = heap->items[0];
  if (!heap->position.empty()) heap->position[out->node] = -1;
  const int32_t last = --heap->count;
  if (last > 0) {
    const TmqSearchHeapItem item = heap->items[static_cast<size_t>(last)];
    heap->items[static_cast<size_t>(last)].key = kPastLastKey;
    sift_down(heap, 0, item);
  } else {
    heap->items[0].key = kPastLastKey;
  }
  return 0;
}

void tmq_rp_HeapDecreaseKey(TmqSearchHeap* heap, uint32_t node, int64_t key) {
  const int32_t i = queued_at(heap, node);
  if (i < 0) return;
  heap->items[i].key = key;
  sift_up(heap, i);
}

uint32_t tmq_rp_AllocNodePool(TmqSearchStorage* s, int64_t heap_bytes, uint32_t request_flags) {
  tmq_rp_FreeNodePool(s);
  int64_t size = (heap_bytes / 5) & ~int64_t{3};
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
  std::vector<TmqSearchNode>().swap(s->pool);
  s->heap = TmqSearchHeap{};
  s->heapB = TmqSearchHeap{};
  s->used = 0;
}

void tmq_rp_ResetSearch(TmqSearchStorage* s) {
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
  s->cellCount = 0;
  s->overflowCount = 0;
}

TmqSearchCell* tmq_rp_FindSearchCell(TmqSearchStorage* s, uint32_t id) {
  if (id == 0 || id == 0xFFFFFFFFu) return nullptr;
  TmqSearchCell* slot = &s->cells[id & 0x1FF];
  if (slot->cellId == id) return slot;
  for (int32_t i = 0; i < s->overflowCount; ++i)
    if (s->cells[512 + i].cellId == id) return &s->cells[512 + i];
  return nullptr;
}

TmqSearchCell* tmq_rp_AddSearchCell(TmqSearchStorage* s, uint32_t id, int32_t node_count) {
  if (id == 0 || id == 0xFFFFFFFFu || node_count <= 0) return nullptr;
  if (TmqSearchCell* c = tmq_rp_FindSearchCell(s, id)) {
    c->reused = 1;
    return c;
  }
  if (s->cellCount >= kRpMaxCells) return nullptr;
  if (static_cast<uint64_t>(s->used) + static_cast<uint64_t>(node_count) > s->pool.size()) return nullptr;
  TmqSearchCell* slot = &s->cells[id & 0x1FF];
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

TmqSearchNode* tmq_rp_SearchNodeAt(TmqSearchStorage* s, const TmqSearchCell* cell, int32_t own) {
  if (cell == nullptr || own <= 0 || own >= cell->nodeCount) return nullptr;
  return &s->pool[cell->firstNode + static_cast<uint32_t>(own)];
}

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
