// The data engine's block cache and its upkeep: entries in heap order over the
// low end of the memory pool, a sorted order by (cell id, layer), age-ordered
// eviction, compaction, and the fetch of blocks named by kind-18 feature keys.
#pragma once

#include <cstdint>
#include <functional>

#include "dal/base/dal_state.h"
#include "dal/base/records.h"

struct TmqDalPool;

inline constexpr int kTmqBlockCapacity = 384;
// Units whose load failed, remembered until the data set is opened again.
inline constexpr int kTmqFailedUnitCapacity = 64;

struct TmqDalFailedUnit {
  int32_t cell_id;
  int32_t layer;
  int32_t status;
};

struct TmqDalBlock {
  int32_t cell_id;
  int32_t layer;
  int16_t is_fragment;  // 1: only free room
  int16_t ref_count;
  int32_t size;    // bytes of memory the entry covers (a multiple of 4)
  int32_t length;  // bytes of data in it
  uint8_t* data;
  uint32_t load_stamp;  // contents stamp within the cache's generation (tmq_dal_block_stamp)
  uint32_t last_use;
  uint32_t flags;  // bits 0..6 flags, hits from bit 7
  int32_t age;
  int32_t order;  // position in the sorted order, -1 when not in it
  int32_t origin;
};

struct TmqDalBlockCache {
  TmqDalBlock entries[kTmqBlockCapacity];
  int32_t count = 0;
  int32_t order[kTmqBlockCapacity];
  int32_t order_count = 0;
  int32_t scratch[kTmqBlockCapacity];
  uint32_t use_counter = 0;
  int32_t compaction_limit = 1 << 30;
  uint8_t table_changed = 0;
  TmqDalPool* pool = nullptr;
  // Counter of the entries' contents stamps, and the generation they count
  // in: each cache takes a generation of its own from one process-wide count,
  // and the next when the counter wraps.
  uint32_t contents_counter = 0;
  uint32_t generation = 0;
  // The last failed loads, in a ring: a request for one of them answers its
  // status without looking through the sources again.
  TmqDalFailedUnit failed[kTmqFailedUnitCapacity];
  int32_t failed_count = 0;
  int32_t failed_next = 0;
  // A bit per (cell, layer) hash of the remembered failures: a request whose
  // bit is clear was not among them, and the ring is not searched. 512 bits
  // for the ring's 64 entries: a full ring still lets most other units by.
  uint64_t failed_bits[8] = {};
};

// The bit of a (cell, layer) in TmqDalBlockCache::failed_bits: bit h % 64 of
// word h / 64, for a 9-bit hash h.
inline uint32_t tmq_dal_failed_unit_hash(int32_t cell, int32_t layer) {
  return ((static_cast<uint32_t>(cell) * 0x9E3779B1u) ^ (static_cast<uint32_t>(layer) * 0x85EBCA77u)) >> 23;
}

void tmq_dal_cache_init(TmqDalBlockCache* cache, TmqDalPool* pool);
uint32_t tmq_dal_next_stamp(TmqDalBlockCache* cache);
// Forgets every remembered failed load (the data set is opened anew).
void tmq_dal_forget_failed_units(TmqDalBlockCache* cache);
// A stamp of an entry's contents for readers that keep what they read from it
// across fetches: it changes whenever the bytes may have changed (the entry
// loaded, evicted and filled again, rewritten in place, or a cache set up
// anew, as for another data set), and no two contents of any cache in the
// process share one. 0 for no entry.
uint64_t tmq_dal_block_stamp(const TmqDalBlockCache* cache, const TmqDalBlock* block);
// A new contents stamp for an entry whose bytes were rewritten in place.
void tmq_dal_restamp_block(TmqDalBlockCache* cache, TmqDalBlock* block);
int tmq_dal_search_block(const TmqDalBlockCache* cache, int32_t cell_id, int32_t layer, int want_insert);
TmqDalBlock* tmq_dal_find_block(TmqDalBlockCache* cache, int32_t cell_id, int32_t layer);
void tmq_dal_order_insert(TmqDalBlockCache* cache, int32_t entry);
void tmq_dal_order_remove(TmqDalBlockCache* cache, int32_t position);
int32_t tmq_dal_block_age(const TmqDalBlockCache* cache, const TmqDalBlock* entry, uint32_t now);
void tmq_dal_sort_blocks_by_age(TmqDalBlockCache* cache, uint32_t now);
int tmq_dal_make_room(TmqDalBlockCache* cache, int32_t bytes);
void tmq_dal_compact_heap(TmqDalBlockCache* cache, int32_t limit);
int tmq_dal_compact_blocks(TmqDalBlockCache* cache);
void* tmq_dal_try_alloc(TmqDalBlockCache* cache, int32_t bytes);
int tmq_dal_free_block_mem(TmqDalBlockCache* cache, void* pointer);
// A cache entry with room for size bytes (making room first); null when none.
// The entry is loading (not in the sorted order) until tmq_dal_commit_block.
TmqDalBlock* tmq_dal_alloc_block(TmqDalBlockCache* cache, int32_t cell_id, int32_t layer, int32_t size);
void tmq_dal_commit_block(TmqDalBlockCache* cache, TmqDalBlock* block, uint32_t stamp);
// Turns an entry into free room (out of the sorted order).
void tmq_dal_fragment_block(TmqDalBlockCache* cache, TmqDalBlock* block);
int tmq_dal_unhold_block(TmqDalBlockCache* cache, int32_t cell_id, int32_t layer);
void tmq_dal_drop_blocks(TmqDalBlockCache* cache);
// Checks the invariants (heap order, sorted order, positions); for tests.
bool tmq_dal_cache_consistent(const TmqDalBlockCache* cache);

// Sources and the online service behind kind-18 keys.
struct TmqDalKeySources {
  // Received-data table: blob size of the key (< 1: none) and its bytes.
  std::function<int32_t(int32_t id, uint32_t code)> received_size;
  std::function<bool(int32_t id, uint32_t code, uint8_t* out, int32_t size)> received_read;
  // NaviDBuf block table: stored size (-1 without the key) and its bytes.
  std::function<int32_t(int32_t id, uint32_t code)> dbuf_size;
  std::function<bool(int32_t id, uint32_t code, uint8_t* out, int32_t size)> dbuf_read;
  // Online service object (absent when has_service is false).
  bool has_service = false;
  bool service_usable = true;
  std::function<int(const int32_t record[11])> request;  // 41004 when queued
  std::function<int(int kind, const uint8_t* src, int32_t src_size, uint8_t* dst, int32_t* dst_size)> convert;
  std::function<int(int32_t id, int p5, int p7, const uint8_t* block, int32_t size)> check;
};

struct TmqDalKeyBlock {
  int32_t cell_id;
  uint32_t kind;
  const uint8_t* data;
  int32_t size;
};

int tmq_dal_fetch_key_block(TmqDalState* state, TmqDalBlockCache* cache, const TmqFeatureKey* key,
                            const TmqDalKeySources* sources, TmqDalKeyBlock* out, int32_t caller_value = 0,
                            int32_t request_tag = 0);

// Reorders a list of cell ids so that cells with a block in the cache (any
// layer) come first, each group in its former order.
void tmq_dal_order_cells_cached_first(const TmqDalBlockCache* cache, int32_t* ids, int count);
