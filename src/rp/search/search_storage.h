// Storage of the route search: a search node per directed link end of every
// cell the search touched, the table of search cells, the node pool their
// blocks are carved from, and the open lists (binary min-heaps: heap A for
// ordinary nodes, heap B for nodes reached over special links).
//
// Node costs are full 32-bit words of their own (saturating, see costs.h)
// rather than bits packed above the state. The open list keeps each node's
// heap position, so lowering a key is a sift from that position, and it is
// sized to hold every node of the pool: a push can only fail when the list was
// given a smaller capacity, and a failed push is counted so that the run
// reports it instead of ending with a silently worse route.
#pragma once

#include <cstdint>
#include <vector>

#include "rp/search/routing_cell.h"

inline constexpr int32_t kRpEntryNotFound = static_cast<int32_t>(0x80041101u);
inline constexpr int32_t kRpSearchFull = static_cast<int32_t>(0x80041102u);
inline constexpr int32_t kRpNoRequest = static_cast<int32_t>(0x80041103u);
inline constexpr int32_t kRpNoRoute = static_cast<int32_t>(0x80041104u);
inline constexpr int32_t kRpOpenListFull = static_cast<int32_t>(0x80041105u);
inline constexpr int32_t kRpCancelled = 26;

// Node states.
inline constexpr uint32_t kRpNodeUntouched = 0, kRpNodeOpen = 1, kRpNodeClosed = 2;

struct TmqSearchNode {
  uint32_t word0 = 0;  // 0-1 state, 2 end node on a border, 3-4 its side, 5-6 start node's side
  uint32_t word1 = 0;  // 0 predecessor across the border, 1-14 predecessor, 15-28 own index, 29-31 mark
  uint32_t cost = 0;   // cost from the origin to the end of this link end
};
inline uint32_t tmq_rp_NodeState(const TmqSearchNode& n) { return n.word0 & 3; }
inline void tmq_rp_SetNodeState(TmqSearchNode& n, uint32_t s) { n.word0 = (n.word0 & ~3u) | (s & 3); }
inline bool tmq_rp_NodePredAcross(const TmqSearchNode& n) { return n.word1 & 1; }
inline int32_t tmq_rp_NodePred(const TmqSearchNode& n) { return static_cast<int32_t>((n.word1 >> 1) & 0x3FFF); }
inline int32_t tmq_rp_NodeOwn(const TmqSearchNode& n) { return static_cast<int32_t>((n.word1 >> 15) & 0x3FFF); }
inline int tmq_rp_NodeMark(const TmqSearchNode& n) { return static_cast<int>(n.word1 >> 29); }
inline void tmq_rp_SetNodeMark(TmqSearchNode& n, int mark) {
  n.word1 = (n.word1 & 0x1FFFFFFFu) | (static_cast<uint32_t>(mark & 7) << 29);
}
inline void tmq_rp_SetNodeLinks(TmqSearchNode& n, int32_t pred, bool across, int32_t own) {
  n.word1 = (n.word1 & 0xE0000000u) | (across ? 1u : 0u) | ((static_cast<uint32_t>(pred) & 0x3FFF) << 1) |
            ((static_cast<uint32_t>(own) & 0x3FFF) << 15);
}
// The largest link-end index a search node can name.
inline constexpr int32_t kRpMaxLinkEnds = 0x3FFF;

struct TmqSearchCell {
  uint32_t cellId = 0;  // 0: free slot
  int32_t nodeCount = 0;
  uint8_t reused = 0;
  uint32_t firstNode = 0;  // index of the cell's block in the node pool
  int32_t trafficAt = -1;  // first of the cell's traffic words in the search's copy, -1 without
  int32_t trafficCount = 0;
  int16_t order = -1;  // registration order in the run (0 for the first cell)
};

// Keys are node costs plus estimates, both saturating at kRpCostMax, so that
// 32 bits hold them: an item fills 16 bytes, four to a cache line.
struct TmqSearchHeapItem {
  uint32_t node = 0;  // pool index
  uint32_t key = 0;
  uint32_t cellId = 0;
  int32_t tag = 0;
};

// Binary min-heap over pool nodes; equal keys never pass each other.
struct TmqSearchHeap {
  std::vector<TmqSearchHeapItem> items;
  // By pool index: place in items, -1 when not queued; empty for a small
  // list, whose nodes are found by a scan.
  std::vector<int32_t> position;
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t dropped = 0;  // pushes refused because the heap was full
};

// `pool_nodes` sizes the position table; 0 keeps none (a small list).
void tmq_rp_HeapInit(TmqSearchHeap* heap, int32_t capacity, int32_t pool_nodes);
void tmq_rp_HeapClear(TmqSearchHeap* heap);

// The list's operations are inline: the search loop calls them for every
// node it touches.
//
// The list keeps an item past its last one with the largest key, so that the
// sift down compares two children without asking whether the second exists:
// the stand-in never passes a real item, as only a smaller key moves up.
inline constexpr uint32_t kRpHeapPastLastKey = UINT32_MAX;
// A key as the list keeps it: below the stand-in's.
inline uint32_t tmq_rp_HeapKey(int64_t key) {
  return key <= 0 ? 0u : key >= int64_t{kRpHeapPastLastKey} ? kRpHeapPastLastKey - 1 : static_cast<uint32_t>(key);
}

inline void tmq_rp_HeapMarkPastLast(TmqSearchHeap* h) {
  if (static_cast<size_t>(h->count) >= h->items.size()) h->items.resize(static_cast<size_t>(h->count) + 1);
  h->items[static_cast<size_t>(h->count)] = TmqSearchHeapItem{0, kRpHeapPastLastKey, 0, 0};
}

// The place of a queued node, -1 when it is not queued: from the position
// table, or by a scan in a list kept without one.
inline int32_t tmq_rp_HeapQueuedAt(const TmqSearchHeap* h, uint32_t node) {
  if (!h->position.empty()) return node < h->position.size() ? h->position[node] : -1;
  for (int32_t i = 0; i < h->count; ++i)
    if (h->items[static_cast<size_t>(i)].node == node) return i;
  return -1;
}

inline void tmq_rp_HeapSiftUp(TmqSearchHeap* h, int32_t i) {
  TmqSearchHeapItem* items = h->items.data();
  int32_t* pos = h->position.empty() ? nullptr : h->position.data();
  const TmqSearchHeapItem item = items[i];
  while (i > 0) {
    const int32_t parent = (i - 1) >> 1;
    const TmqSearchHeapItem up = items[parent];
    if (!(item.key < up.key)) break;
    items[i] = up;
    if (pos != nullptr) pos[up.node] = i;
    i = parent;
  }
  items[i] = item;
  if (pos != nullptr) pos[item.node] = i;
}

// Sifts `item` down from place i (the items past the last one hold the
// stand-in). The hole at i first runs down the smaller children to the
// bottom, and `item` then rises from there past the items whose keys are not
// below its own: the items of the path whose keys are below it end one place
// up, those not below it where they were, as when `item` is sifted down by
// comparing it at every step, with half the tests (it came from the bottom
// and seldom rises far). Kept out of line: inlined into the search loop, its
// place and child were kept in memory rather than in registers.
[[gnu::noinline]] inline void tmq_rp_HeapSiftDown(TmqSearchHeap* h, int32_t i, const TmqSearchHeapItem& item) {
  TmqSearchHeapItem* items = h->items.data();
  int32_t* pos = h->position.empty() ? nullptr : h->position.data();
  const int32_t count = h->count, top = i;
  for (;;) {
    int32_t child = 2 * i + 1;
    if (child >= count) break;
    child += items[child + 1].key < items[child].key ? 1 : 0;
    items[i] = items[child];
    if (pos != nullptr) pos[items[i].node] = i;
    i = child;
  }
  while (i > top) {
    const int32_t parent = (i - 1) >> 1;
    if (items[parent].key < item.key) break;
    items[i] = items[parent];
    if (pos != nullptr) pos[items[i].node] = i;
    i = parent;
  }
  items[i] = item;
  if (pos != nullptr) pos[item.node] = i;
}

// Lowers (or sets) the key of a queued node; nothing when it is not queued.
inline void tmq_rp_HeapDecreaseKey(TmqSearchHeap* heap, uint32_t node, int64_t key) {
  const int32_t i = tmq_rp_HeapQueuedAt(heap, node);
  if (i < 0) return;
  heap->items[static_cast<size_t>(i)].key = tmq_rp_HeapKey(key);
  tmq_rp_HeapSiftUp(heap, i);
}

// 0, or 0x80041105 when full (counted in `dropped`; nothing else changes).
[[gnu::always_inline]] inline int32_t tmq_rp_HeapPush(TmqSearchHeap* heap, uint32_t node, int64_t key, uint32_t cell_id,
                                                      int32_t tag) {
  if (!heap->position.empty() && node >= heap->position.size()) return kRpOpenListFull;
  if (tmq_rp_HeapQueuedAt(heap, node) >= 0) {
    tmq_rp_HeapDecreaseKey(heap, node, key);
    return 0;
  }
  if (heap->count >= heap->capacity) {
    ++heap->dropped;
    return kRpOpenListFull;
  }
  const int32_t i = heap->count++;
  tmq_rp_HeapMarkPastLast(heap);
  heap->items[static_cast<size_t>(i)] = TmqSearchHeapItem{node, tmq_rp_HeapKey(key), cell_id, tag};
  tmq_rp_HeapSiftUp(heap, i);
  return 0;
}

// 0, or -1 when empty.
inline int32_t tmq_rp_HeapPop(TmqSearchHeap* heap, TmqSearchHeapItem* out) {
  if (heap->count <= 0) return -1;
  *out = heap->items[0];
  if (!heap->position.empty()) heap->position[out->node] = -1;
  const int32_t last = --heap->count;
  if (last > 0) {
    const TmqSearchHeapItem item = heap->items[static_cast<size_t>(last)];
    heap->items[static_cast<size_t>(last)].key = kRpHeapPastLastKey;
    tmq_rp_HeapSiftDown(heap, 0, item);
  } else {
    heap->items[0].key = kRpHeapPastLastKey;
  }
  return 0;
}

inline constexpr int32_t kRpHeapBCapacity = 256;

// Search cell table: 512 hash slots by cell id & 0x1FF, 512 overflow entries,
// at most 512 cells registered.
inline constexpr int32_t kRpCellSlots = 1024;
inline constexpr int32_t kRpMaxCells = 512;

struct TmqSearchStorage {
  std::vector<TmqSearchNode> pool;
  uint32_t used = 0;  // nodes handed out
  TmqSearchCell cells[kRpCellSlots];
  int16_t slotOf[kRpMaxCells] = {};  // the slot of each registered cell, by registration order
  int16_t cellCount = 0;
  int16_t overflowCount = 0;
  uint8_t memoryClass = 0;  // 0 large, 1 medium, 2 small
  TmqSearchHeap heap;
  int32_t heapCapacity = 0;  // 0: the whole pool
  // Heap B: the nodes reached over special links while a special-link run is
  // on; popped before heap A.
  TmqSearchHeap heapB;
  // Pool nodes written since the last reset, when every writer noted its
  // nodes (`touchedComplete`): the reset then clears only those instead of
  // every node of the registered cells.
  std::vector<uint32_t> touched;
  bool touchedComplete = false;
};

// Sizes the pool from the byte budget (a fifth of the data engine heap, capped
// at 0x300000 or 0x400000 with request flag 0x20) and sets the memory class.
// The pool size in bytes; 0 on failure.
uint32_t tmq_rp_AllocNodePool(TmqSearchStorage* s, int64_t heap_bytes, uint32_t request_flags);
void tmq_rp_FreeNodePool(TmqSearchStorage* s);
void tmq_rp_ResetSearch(TmqSearchStorage* s);
// Notes a pool node about to be written for the first time since the reset.
inline void tmq_rp_NoteTouched(TmqSearchStorage* s, uint32_t index) { s->touched.push_back(index); }
TmqSearchCell* tmq_rp_FindSearchCell(TmqSearchStorage* s, uint32_t cell_id);
inline const TmqSearchCell* tmq_rp_FindSearchCell(const TmqSearchStorage* s, uint32_t cell_id) {
  return tmq_rp_FindSearchCell(const_cast<TmqSearchStorage*>(s), cell_id);  // a look-up changes nothing
}
TmqSearchCell* tmq_rp_AddSearchCell(TmqSearchStorage* s, uint32_t cell_id, int32_t node_count);
// The node of a link end of a registered cell, or null.
inline TmqSearchNode* tmq_rp_SearchNodeAt(TmqSearchStorage* s, const TmqSearchCell* cell, int32_t own) {
  if (cell == nullptr || own <= 0 || own >= cell->nodeCount) return nullptr;
  return &s->pool[cell->firstNode + static_cast<uint32_t>(own)];
}
int16_t tmq_rp_CellBudget(const TmqSearchStorage* s, int32_t search_type, int32_t factor, uint32_t request_flags,
                          bool small_budget);
