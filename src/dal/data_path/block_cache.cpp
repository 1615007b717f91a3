/*
 * Keeps loaded units as entries over one memory pool and finds them by binary search on cell id
 * and layer. Two arrays work together: entries stands in address order, and order lists the
 * indexes of committed entries sorted by key, so a change to one must be carried into the other. A
 * block is allocated, filled and then committed, which holds it for the caller and makes it
 * findable. When room runs short, the oldest unheld entries become fragments and compaction slides
 * others down, so a data pointer can be relied on only while its block is held. The last part
 * loads blocks for feature keys from the sources it is given, taking the engine lock around cache
 * access.
 */
#include "dal/data_path/block_cache.h"

#include <atomic>
#include <cstring>

#include "dal/base/data_files.h"
#include "dal/base/grid.h"
#include "dal/base/memory_pool.h"

namespace {

constexpr int32_t kCellDataId = 20083;
constexpr int32_t kCompactId = 20086;
constexpr int32_t kTempId = 20200;

int compare_key(const TmqDalBlock& e, int32_t cell, int32_t layer) {
  if (e.cell_id != cell) return e.cell_id < cell ? -1 : 1;
  if (e.layer != layer) return e.layer < layer ? -1 : 1;
  return 0;
}

// Restores the entries' back links after order has shifted; positions below from have not moved
// and are left alone.
void renumber(TmqDalBlockCache* c, int from) {
  for (int k = from; k < c->order_count; ++k) c->entries[c->order[k]].order = k;
}

// Drops entry r from the table only; its pool memory is the caller's concern. It leaves the sorted
// order first, while its index is still valid, and then every index above r falls by one because
// those entries moved down. With r = 2, an order of 4, 1, 3 becomes 3, 1, 2. The back links travel
// with the entries and need no repair.
void remove_entry(TmqDalBlockCache* c, int r) {
  if (c->entries[r].order >= 0) tmq_dal_order_remove(c, c->entries[r].order);
  std::memmove(&c->entries[r], &c->entries[r + 1], sizeof(TmqDalBlock) * static_cast<size_t>(c->count - r - 1));
  --c->count;
  for (int k = 0; k < c->order_count; ++k)
    if (c->order[k] > r) --c->order[k];
}

// The generations of the caches set up in this process.
std::atomic<uint32_t> g_cache_generations{0};

// Zero is skipped when the count wraps, because tmq_dal_block_stamp reads generation 0 as having
// no stamp.
uint32_t next_generation() {
  uint32_t g = ++g_cache_generations;
  while (g == 0) g = ++g_cache_generations;
  return g;
}

// The next contents stamp. When the counter wraps the cache moves to a new
// generation and restamps its entries, so that no stamp comes back.
uint32_t next_contents_stamp(TmqDalBlockCache* c) {
  // The restamping uses 1 to count, so a cache with 10 entries returns 11 as its first new stamp
  // in the next generation.
  if (c->contents_counter == UINT32_MAX) {
    c->generation = next_generation();
    c->contents_counter = 0;
    for (int i = 0; i < c->count; ++i) c->entries[i].load_stamp = ++c->contents_counter;
  }
  return ++c->contents_counter;
}

// Exchanges neighbours i and i + 1 and points the sorted order at their new indexes. Fragments
// have order -1 and no place there to update.
void swap_entries(TmqDalBlockCache* c, int i) {
  TmqDalBlock t = c->entries[i];
  c->entries[i] = c->entries[i + 1];
  c->entries[i + 1] = t;
  if (c->entries[i].order >= 0) c->order[c->entries[i].order] = i;
  if (c->entries[i + 1].order >= 0) c->order[c->entries[i + 1].order] = i + 1;
}

}  // namespace

void tmq_dal_cache_init(TmqDalBlockCache* c, TmqDalPool* pool) {
  std::memset(c->entries, 0, sizeof c->entries);
  c->count = 0;
  c->order_count = 0;
  c->use_counter = 0;
  // A hole of at least this size stops tmq_dal_compact_heap, so with this value smaller holes are
  // always worked on.
  c->compaction_limit = 1 << 30;
  c->table_changed = 0;
  c->pool = pool;
  c->contents_counter = 0;
  // The counter restarts at 0, so only a new generation keeps stamps handed out before this call
  // from matching blocks loaded after it.
  c->generation = next_generation();
  tmq_dal_forget_failed_units(c);
}

void tmq_dal_forget_failed_units(TmqDalBlockCache* c) {
  c->failed_count = 0;
  c->failed_next = 0;
  for (uint64_t& word : c->failed_bits) word = 0;
}

uint32_t tmq_dal_next_stamp(TmqDalBlockCache* c) { return ++c->use_counter; }

uint64_t tmq_dal_block_stamp(const TmqDalBlockCache* c, const TmqDalBlock* b) {
  if (c == nullptr || b == nullptr || c->generation == 0 || b->load_stamp == 0) return 0;
  return uint64_t{c->generation} << 32 | b->load_stamp;
}

void tmq_dal_restamp_block(TmqDalBlockCache* c, TmqDalBlock* b) {
  if (c != nullptr && b != nullptr) b->load_stamp = next_contents_stamp(c);
}

// Lower-bound search: returns a position in order, not an index into entries. Without a match it
// gives -1, or with want_insert the place where the key belongs, which is order_count when the key
// is greater than all others.
int tmq_dal_search_block(const TmqDalBlockCache* c, int32_t cell, int32_t layer, int want_insert) {
  int lo = 0, hi = c->order_count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (compare_key(c->entries[c->order[mid]], cell, layer) < 0) lo = mid + 1;
    else hi = mid;
  }
  if (lo < c->order_count && compare_key(c->entries[c->order[lo]], cell, layer) == 0) return lo;
  return want_insert ? lo : -1;
}

TmqDalBlock* tmq_dal_find_block(TmqDalBlockCache* c, int32_t cell, int32_t layer) {
  int pos = tmq_dal_search_block(c, cell, layer, 0);
  if (pos < 0) return nullptr;
  TmqDalBlock* b = &c->entries[c->order[pos]];
  return b->is_fragment ? nullptr : b;
}

// The entry must already carry its cell id and layer, since they decide its place. Everything from
// that place on shifts up by one and is renumbered.
void tmq_dal_order_insert(TmqDalBlockCache* c, int32_t entry) {
  if (c->order_count >= kTmqBlockCapacity) return;
  int pos = tmq_dal_search_block(c, c->entries[entry].cell_id, c->entries[entry].layer, 1);
  std::memmove(&c->order[pos + 1], &c->order[pos], sizeof(int32_t) * static_cast<size_t>(c->order_count - pos));
  c->order[pos] = entry;
  ++c->order_count;
  renumber(c, pos);
}

void tmq_dal_order_remove(TmqDalBlockCache* c, int32_t position) {
  if (position < 0 || position >= c->order_count) return;
  // The back link is cleared before the shift overwrites the slot that leads to the entry.
  c->entries[c->order[position]].order = -1;
  std::memmove(&c->order[position], &c->order[position + 1],
               sizeof(int32_t) * static_cast<size_t>(c->order_count - position - 1));
  --c->order_count;
  renumber(c, position);
}

// Fragments count as oldest, so they come first in the eviction order. The unsigned subtraction
// stays right when the use counter wraps: now = 5 and last_use = 0xFFFFFFFE give an age of 7.
int32_t tmq_dal_block_age(const TmqDalBlockCache*, const TmqDalBlock* e, uint32_t now) {
  if (e->is_fragment) return 0x7FFFFFFF;
  return static_cast<int32_t>(now - e->last_use);
}

// Sorts indexes in scratch, oldest first, and leaves the entries where they are, because their
// order in the table is address order. Only strictly greater ages are swapped; swapping equal ones
// would keep the loop running for ever.
void tmq_dal_sort_blocks_by_age(TmqDalBlockCache* c, uint32_t now) {
  for (int i = 0; i < c->count; ++i) {
    c->scratch[i] = i;
    c->entries[i].age = tmq_dal_block_age(c, &c->entries[i], now);
  }
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 0; i + 1 < c->count; ++i) {
      if (c->entries[c->scratch[i + 1]].age > c->entries[c->scratch[i]].age) {
        std::swap(c->scratch[i], c->scratch[i + 1]);
        swapped = true;
      }
    }
  }
}

// The memory stays with the entry until compaction joins it to other holes or returns it to the
// pool. Any hold is dropped as well, so callers must be sure that nobody still reads the block.
void tmq_dal_fragment_block(TmqDalBlockCache* c, TmqDalBlock* b) {
  if (b->order >= 0) tmq_dal_order_remove(c, b->order);
  b->is_fragment = 1;
  b->ref_count = 0;
}

// Returns 1 when the pool's gap can take the bytes, evicting if it must. With a gap of 1000, a
// request for 5000 and old unheld blocks of 3000 and 2000, both go, as the estimate passes 4000
// and reaches 6000. The estimate only decides how much to evict: holes caught below a held block
// do not widen the gap, so the gap is measured again after compaction.
int tmq_dal_make_room(TmqDalBlockCache* c, int32_t bytes) {
  if (bytes <= 0 || c->pool == nullptr) return 0;
  if (bytes < tmq_pool_gap_size(c->pool)) return 1;
  tmq_dal_sort_blocks_by_age(c, c->use_counter);
  int64_t estimate = tmq_pool_gap_size(c->pool);
  for (int i = 0; i < c->count && estimate <= bytes; ++i) {
    TmqDalBlock* e = &c->entries[c->scratch[i]];
    if (e->ref_count > 0) continue;
    if (!e->is_fragment) tmq_dal_fragment_block(c, e);
    estimate += e->size;
  }
  tmq_dal_compact_heap(c, c->compaction_limit);
  return tmq_pool_gap_size(c->pool) >= bytes ? 1 : 0;
}

// Moves holes towards the end of the table by exchanging them with the unheld blocks above them,
// joining holes that meet. Held blocks never move, so a hole below one stays there. A break ends
// only the sliding; the clean-up after the loop still runs.
void tmq_dal_compact_heap(TmqDalBlockCache* c, int32_t limit) {
  for (int i = 0; i < c->count; ++i)
    if (c->entries[i].is_fragment && c->entries[i].cell_id == -1 && c->entries[i].ref_count > 0)
      c->entries[i].ref_count = 0;
  int i = 0;
  while (i + 1 < c->count) {
    TmqDalBlock* q = &c->entries[i];
    TmqDalBlock* r = &c->entries[i + 1];
    if (q->data == nullptr) {
      remove_entry(c, i);
      continue;
    }
    if (q->is_fragment && q->size >= limit) break;
    // A neighbour that starts inside this entry means the table and the memory disagree, and
    // moving bytes on that basis would overwrite data.
    if (r->data != nullptr && r->data >= q->data && r->data < q->data + q->size) break;
    if (q->is_fragment && r->data != nullptr && r->ref_count <= 0) {
      void* start = nullptr;
      int32_t joined = 0;
      if (tmq_pool_merge(c->pool, q->data, r->data, kCompactId, &start, &joined) != 0) break;
      if (r->is_fragment) {
        q->size = joined;
        remove_entry(c, i + 1);
      } else {
        uint8_t* base = q->data;
        int32_t free_size = q->size, used_size = r->size;
        // The two areas may overlap when the hole is smaller than the block, hence memmove. A hole
        // of 400 bytes followed by a block of 100 becomes the block at the same start and a hole
        // of 400 beginning 100 bytes later. The contents stamp stays, since the bytes are the
        // same.
        std::memmove(base, r->data, static_cast<size_t>(used_size));
        swap_entries(c, i);
        TmqDalBlock* used = &c->entries[i];
        TmqDalBlock* hole = &c->entries[i + 1];
        used->data = base;
        used->size = used_size;
        hole->data = base + used_size;
        hole->size = free_size;
        int32_t rest = 0;
        if (tmq_pool_split(c->pool, base, used_size, kCompactId, &rest) == nullptr) break;
        ++i;
      }
      // Tells callers that entries or data have moved, so that block pointers taken earlier in the
      // same request must be fetched again.
      c->table_changed = 1;
      continue;
    }
    ++i;
  }
  // Entries without data go; trailing free room returns to the pool's gap.
  for (int k = c->count - 1; k >= 0; --k)
    if (c->entries[k].data == nullptr) remove_entry(c, k);
  // Only holes at the end of the table border the gap, so this step is what makes the gap grow
  // after an eviction.
  while (c->count > 0 && c->entries[c->count - 1].is_fragment) {
    tmq_pool_free(c->pool, c->entries[c->count - 1].data, kCompactId);
    remove_entry(c, c->count - 1);
  }
}

// Stretches each unheld inner entry over the space between its neighbours. If the one before ends
// at 400, the entry starts at 404 and the next starts at 600, it becomes 400 to 600. A changed
// entry turns into a fragment, as its bytes no longer begin at its data pointer. The first and
// last entries are not touched; the result is the number changed.
int tmq_dal_compact_blocks(TmqDalBlockCache* c) {
  int changed = 0;
  bool prev_changed = false;
  for (int i = 1; i + 1 < c->count; ++i) {
    TmqDalBlock* e = &c->entries[i];
    if (e->ref_count > 0 || prev_changed) {
      prev_changed = false;
      continue;
    }
    bool did = false;
    uint8_t* start = c->entries[i - 1].data + c->entries[i - 1].size;
    if (e->data != start) {
      e->data = start;
      did = true;
    }
    int32_t span = static_cast<int32_t>(c->entries[i + 1].data - e->data);
    if (e->size != span) {
      e->size = span;
      did = true;
    }
    if (did) {
      tmq_dal_fragment_block(c, e);
      ++changed;
    }
    prev_changed = did;
  }
  return changed;
}

// Gives memory outside the entry table, so it is never evicted and must go back through
// tmq_dal_free_block_mem, which uses the same id of -1.
void* tmq_dal_try_alloc(TmqDalBlockCache* c, int32_t bytes) {
  if (!tmq_dal_make_room(c, bytes)) return nullptr;
  int status = 0;
  return tmq_pool_alloc(c->pool, bytes, 0, -1, &status);
}

int tmq_dal_free_block_mem(TmqDalBlockCache* c, void* pointer) { return tmq_pool_free(c->pool, pointer, -1); }

TmqDalBlock* tmq_dal_alloc_block(TmqDalBlockCache* c, int32_t cell, int32_t layer, int32_t size) {
  if (c == nullptr || c->pool == nullptr || size <= 0) return nullptr;
  // Rounded up to a multiple of 4, so 10 bytes take 12; size keeps the 12 and length the 10.
  int32_t need = (size + 3) & ~3;
  // With a full table the lack is of entries, not bytes. Asking for one byte more than the gap
  // keeps tmq_dal_make_room from returning early, so it evicts and compacts, which can free table
  // slots.
  if (c->count >= kTmqBlockCapacity) tmq_dal_make_room(c, tmq_pool_gap_size(c->pool) + 1);
  if (c->count >= kTmqBlockCapacity) return nullptr;
  if (tmq_pool_gap_size(c->pool) < need) tmq_dal_make_room(c, need);
  int status = 0;
  auto* data = static_cast<uint8_t*>(tmq_pool_alloc(c->pool, need, 0, kCellDataId, &status));
  if (data == nullptr) return nullptr;
  // The new entry goes last, which keeps address order as long as its memory lies above the
  // others. Until the commit it has no hold, so another tmq_dal_make_room could evict it while it
  // is being filled.
  TmqDalBlock* b = &c->entries[c->count++];
  *b = TmqDalBlock{cell, layer, 0, 0, need, size, data, next_contents_stamp(c), c->use_counter, 0, 0, -1, 0};
  return b;
}

void tmq_dal_commit_block(TmqDalBlockCache* c, TmqDalBlock* b, uint32_t stamp) {
  b->is_fragment = 0;
  b->ref_count = 1;
  // The bytes were written after the allocation gave its stamp, so the finished contents get a new
  // one.
  b->load_stamp = next_contents_stamp(c);
  b->last_use = stamp;
  // Keeps the flags in bits 0 to 6 and starts the hit count at one.
  b->flags = (b->flags & 0x7F) | (1u << 7);
  tmq_dal_order_insert(c, static_cast<int32_t>(b - c->entries));
}

// Releases one hold by key, not by pointer, as entries may have moved since the fetch. The count
// stops at 0, and an unknown or evicted key gives kTmqDalBadData.
int tmq_dal_unhold_block(TmqDalBlockCache* c, int32_t cell, int32_t layer) {
  TmqDalBlock* b = tmq_dal_find_block(c, cell, layer);
  if (b == nullptr) return kTmqDalBadData;
  if (b->ref_count > 0) --b->ref_count;
  return 0;
}

// Empties the cache whatever is held, so all pointers into it become invalid. The contents counter
// goes on, which keeps later blocks from repeating an old stamp.
void tmq_dal_drop_blocks(TmqDalBlockCache* c) {
  for (int i = c->count - 1; i >= 0; --i)
    if (c->entries[i].data != nullptr) tmq_pool_free(c->pool, c->entries[i].data, kCompactId);
  c->count = 0;
  c->order_count = 0;
}

bool tmq_dal_cache_consistent(const TmqDalBlockCache* c) {
  for (int i = 0; i + 1 < c->count; ++i)
    if (c->entries[i].data + c->entries[i].size > c->entries[i + 1].data) return false;
  int in_order = 0;
  for (int i = 0; i < c->count; ++i) {
    const TmqDalBlock& e = c->entries[i];
    if (e.order >= 0) {
      // The link must hold in both directions, and a fragment must not be findable. Together with
      // the count below, this proves that order has no stray positions.
      if (e.order >= c->order_count || c->order[e.order] != i || e.is_fragment) return false;
      ++in_order;
    }
  }
  if (in_order != c->order_count) return false;
  for (int k = 0; k + 1 < c->order_count; ++k)
    if (compare_key(c->entries[c->order[k]], c->entries[c->order[k + 1]].cell_id, c->entries[c->order[k + 1]].layer) >= 0)
      return false;
  return true;
}

// ---- kind-18 key blocks ----

namespace {

// Kind 8 stands apart with 30101, so the kinds after it run one lower: 9 gives 30008. Anything
// else, including the -1 used for keys that are not of kind 18, gives 0, for which no request is
// built.
int32_t sub_code(int kind) {
  switch (kind) {
    case 1: return 30001;
    case 2: return 30002;
    case 3: return 30003;
    case 4: return 30004;
    case 5: return 30005;
    case 6: return 30006;
    case 7: return 30007;
    case 8: return 30101;
    case 9: return 30008;
    case 10: return 30009;
    case 11: return 30010;
    default: return 0;
  }
}

bool build_record(int32_t code, int32_t id, int p5, int p7, int32_t value, int32_t tag, int32_t rec[11]) {
  // Words of the request record.
  enum : int { kRequest = 0, kCode = 1, kValue = 2, kTag = 5, kId = 8, kKeyBytes = 9, kSubCode = 10, kWords = 11 };
  // Cleared before the code is tested, so even a refused record is all zero, and so are the words
  // that a code does not use.
  std::memset(rec, 0, sizeof(int32_t) * kWords);
  if (code == 0) return false;
  rec[kRequest] = 2008;
  rec[kCode] = code;
  rec[kValue] = value;
  rec[kTag] = static_cast<int16_t>(tag);
  if (code != 30010) rec[kId] = id;
  // Packs both key parts into one word: p5 = 3 and p7 = 2 give 0x20003.
  if ((code >= 30001 && code <= 30007) || code == 30101) rec[kKeyBytes] = p5 | (p7 << 16);
  if (code == 30009) rec[kSubCode] = p7;
  return true;
}

// Loads size bytes from a source into a new cache entry, converting when the
// service can; 0, 204 (conversion failed), 208 (no room).
int load_entry(TmqDalBlockCache* c, const TmqDalKeySources* src, int kind, int32_t id, uint32_t code, int32_t size,
               const std::function<bool(int32_t, uint32_t, uint8_t*, int32_t)>& read, uint32_t now,
               TmqDalBlock** out) {
  *out = nullptr;
  if (src->convert) {
    int32_t room = tmq_dal_unit_buffer_size(size);
    TmqDalBlock* b = tmq_dal_alloc_block(c, id, static_cast<int32_t>(code), room);
    if (b == nullptr) return kTmqDalNoMemory;
    int status = 0;
    // Taken straight from the pool and not through tmq_dal_make_room, which could evict the block
    // just allocated, as it is not held yet.
    auto* temp = static_cast<uint8_t*>(tmq_pool_alloc(c->pool, size, 1, kTempId, &status));
    if (temp == nullptr) {
      tmq_dal_fragment_block(c, b);
      return kTmqDalNoMemory;
    }
    // Passes the capacity in and takes the produced length out; a length outside 0 to room counts
    // as a failed conversion.
    int32_t produced = room;
    bool ok = read(id, code, temp, size) && src->convert(kind, temp, size, b->data, &produced) == 0 && produced >= 0 &&
              produced <= room;
    tmq_pool_free(c->pool, temp, kTempId);
    if (!ok) {
      tmq_dal_fragment_block(c, b);
      return kTmqDalInvalidRecord;
    }
    b->length = produced;
    int32_t keep = (produced + 3) & ~3;
    // Returns a large unused tail. With room for 20000 bytes and 9001 produced, 9004 are kept and
    // the remaining 10996 become a fragment entry directly behind. That needs a free table slot,
    // and indexes above the block move up by one to make way for it.
    if (b->size - keep > 4096 && c->count < kTmqBlockCapacity) {
      int32_t rest = 0;
      auto* tail = static_cast<uint8_t*>(tmq_pool_split(c->pool, b->data, keep, kCompactId, &rest));
      if (tail != nullptr) {
        int idx = static_cast<int>(b - c->entries);
        std::memmove(&c->entries[idx + 2], &c->entries[idx + 1], sizeof(TmqDalBlock) * static_cast<size_t>(c->count - idx - 1));
        ++c->count;
        for (int k = 0; k < c->order_count; ++k)
          if (c->order[k] > idx) ++c->order[k];
        b->size = keep;
        c->entries[idx + 1] = TmqDalBlock{-1, -1, 1, 0, rest, 0, tail, now, now, 0, 0, -1, 0};
      }
    }
    tmq_dal_commit_block(c, b, now);
    *out = b;
    return 0;
  }
  TmqDalBlock* b = tmq_dal_alloc_block(c, id, static_cast<int32_t>(code), size);
  if (b == nullptr) return kTmqDalNoMemory;
  if (!read(id, code, b->data, size)) {
    tmq_dal_fragment_block(c, b);
    return kTmqDalReadFailed;
  }
  tmq_dal_commit_block(c, b, now);
  *out = b;
  return 0;
}

}  // namespace

int tmq_dal_fetch_key_block(TmqDalState* state, TmqDalBlockCache* c, const TmqFeatureKey* key,
                            const TmqDalKeySources* src, TmqDalKeyBlock* out, int32_t caller_value,
                            int32_t request_tag) {
  // On success the block is held for the caller and out points into the cache. The sources are
  // tried in turn: cache, received data, block table, online service. Every path out after the
  // lock must release it.
  if (out == nullptr || key == nullptr || c == nullptr || src == nullptr) return kTmqDalBadArgument;
  std::memset(out, 0, sizeof *out);
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(key, &id, &code);
  out->cell_id = id;
  out->kind = code;
  int rc = tmq_dal_lock(state);
  if (rc != 0) return rc;
  int service_kind = key->kind == 18 ? key->p6 : -1;
  int p5 = key->p5, p7 = key->p7;
  uint32_t now = tmq_dal_next_stamp(c);
  int32_t record[11];
  auto send = [&](int32_t sub) {
    if (build_record(sub, id, p5, p7, caller_value, request_tag, record) && src->request) return src->request(record);
    return 0;
  };
  auto finish = [&](TmqDalBlock* b) {
    out->data = b->data;
    out->size = b->length;
    tmq_dal_unlock(state);
    return 0;
  };
  // Stale-data check of service kind 8: 0 use, 1 use and refresh, else stale.
  auto checked = [&](TmqDalBlock* b) -> int {
    if (!(src->check && service_kind == 8)) return 0;
    // An answer of 0 uses the block as it is. Otherwise a refresh is requested: with 1 the old
    // block still serves meanwhile, and with any other answer the caller gets kTmqDalRequested and
    // no data.
    int answer = src->check(id, p5, p7, b->data, b->length);
    if (answer == 0) return 0;
    if (!src->service_usable) return kTmqDalBadData;
    send(30101);
    return answer == 1 ? 0 : kTmqDalRequested;
  };
  auto hit = [&](TmqDalBlock* b) -> int {
    int verdict = checked(b);
    if (verdict != 0) {
      tmq_dal_unlock(state);
      return verdict;
    }
    // Adds one to the hit count, which begins at bit 7, without disturbing the flags below it.
    b->flags += 128;
    b->last_use = now;
    ++b->ref_count;
    return finish(b);
  };
  if (TmqDalBlock* b = tmq_dal_find_block(c, id, static_cast<int32_t>(code))) return hit(b);
  // When this table is present it decides alone for every kind but 8: a missing key ends the fetch
  // here, without a look at the block table or the service.
  if (src->received_size && service_kind != 8) {
    int32_t size = src->received_size(id, code);
    if (size < 1) {
      tmq_dal_unlock(state);
      return kTmqDalNoData;
    }
    TmqDalBlock* b = nullptr;
    rc = load_entry(c, src, service_kind, id, code, size, src->received_read, now, &b);
    if (rc != 0) {
      tmq_dal_unlock(state);
      return rc;
    }
    return finish(b);
  }
  // The block table is consulted without the engine lock.
  tmq_dal_unlock(state);
  int32_t stored = src->dbuf_size ? src->dbuf_size(id, code) : -1;
  bool request_online = true;
  if (src->dbuf_size && stored != -1) {
    if (stored == 4) return kTmqDalNoData;
    if (stored < 0 || stored > 4096000) return kTmqDalBadData;
    rc = tmq_dal_lock(state);
    if (rc != 0) return rc;
    // Another caller may have loaded the key while the lock was free: use its block.
    if (TmqDalBlock* b = tmq_dal_find_block(c, id, static_cast<int32_t>(code))) return hit(b);
    TmqDalBlock* b = nullptr;
    rc = load_entry(c, src, service_kind, id, code, stored, src->dbuf_read, now, &b);
    if (rc == 0) {
      int verdict = checked(b);
      if (verdict == kTmqDalRequested) {
        // The loaded block is stale and its replacement is on the way, so it is made free room;
        // otherwise the next fetch would find it as a hit.
        tmq_dal_fragment_block(c, b);
        tmq_dal_unlock(state);
        return kTmqDalRequested;
      }
      if (verdict != 0) {
        tmq_dal_unlock(state);
        return verdict;
      }
      return finish(b);
    }
    tmq_dal_unlock(state);
    // Lack of memory is final, but a block that could not be read or converted may still be had
    // from the online service below.
    if (rc == kTmqDalNoMemory) return rc;
    request_online = true;
  }
  (void)request_online;
  if (!src->has_service) return kTmqDalServiceRefused;
  int32_t sub = sub_code(service_kind);
  if (src->service_usable && sub != 0) {
    int answer = send(sub);
    return answer == 41004 ? kTmqDalServiceRefused : kTmqDalRequested;
  }
  return kTmqDalBadData;
}

void tmq_dal_order_cells_cached_first(const TmqDalBlockCache* cache, int32_t* ids, int count) {
  if (cache == nullptr || cache->order_count == 0) return;
  // A cell counts as cached with a block of any layer, held or not. The ids are only rearranged,
  // and an empty cache leaves them as they are.
  tmq_dal_order_cells_cached_first(
      [cache](int32_t id) {
        for (int i = 0; i < cache->count; ++i)
          if (!cache->entries[i].is_fragment && cache->entries[i].cell_id == id) return true;
        return false;
      },
      ids, count);
}
