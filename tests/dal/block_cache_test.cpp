/*
 * Drives the block cache over a real memory pool, first directly and then through the key-block
 * fetch built on it. The direct tests follow one life cycle: allocate a block, fill it, commit it
 * with a use stamp, and unhold it once the user is done. Seeded random runs push the pool into
 * eviction and compaction, while small hand-built tables check ordering and widening. The fetch
 * tests replace the block table, online service and converter with callbacks, so each result code
 * can be provoked by changing one field.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "dal/data_path/block_cache.h"
#include "dal/base/memory_pool.h"

namespace {

// Owns the zeroed memory that the pool lives in, as 64-bit words so the area is 8-byte aligned.
// `pool` is obtained from that memory, so a Heap must outlive each cache set up on it; the tests
// declare it first for that reason.
struct Heap {
  std::unique_ptr<uint64_t[]> mem;
  TmqDalPool* pool;
  explicit Heap(int64_t size) : mem(new uint64_t[size / 8]()) {
    EXPECT_EQ(tmq_pool_init(mem.get(), size, 768), 0);
    pool = tmq_pool_from_area(mem.get());
  }
};

// Byte i of a block depends on its key, so bytes moved to the wrong place or left by another block
// show up. The sum wraps at 256: cell 10, layer 1, byte 0 gives 317, stored as 61.
uint8_t pattern(int32_t cell, int32_t layer, int i) { return static_cast<uint8_t>(cell * 31 + layer * 7 + i); }

TEST(BlockCache, EvictionAndCompactionKeepHeldBlocksIntact) {
  Heap heap(1 << 20);
  auto cache = std::make_unique<TmqDalBlockCache>();
  tmq_dal_cache_init(cache.get(), heap.pool);
  EXPECT_EQ(tmq_dal_make_room(cache.get(), 0), 0);
  std::mt19937 rng(21);
  // One entry per hold, not per block: a key found twice is listed twice and needs two unholds.
  std::vector<std::pair<int32_t, int32_t>> held;
  for (int op = 0; op < 4000; ++op) {
    int32_t cell = static_cast<int32_t>(rng() % 500), layer = static_cast<int32_t>(rng() % 4);
    if (rng() % 3 != 0) {
      uint32_t now = tmq_dal_next_stamp(cache.get());
      if (TmqDalBlock* b = tmq_dal_find_block(cache.get(), cell, layer)) {
        // Finding a block takes no hold, so the hit path counts its own and refreshes the age by
        // hand. The load path below adds none, because a newly committed block already carries
        // one.
        ++b->ref_count;
        b->last_use = now;
        held.emplace_back(cell, layer);
      } else {
        int32_t size = 1 + static_cast<int32_t>(rng() % 20000);
        TmqDalBlock* nb = tmq_dal_alloc_block(cache.get(), cell, layer, size);
        // A null block means no room could be made for this size; the run accepts that and carries
        // on.
        if (nb != nullptr) {
          for (int i = 0; i < size; ++i) nb->data[i] = pattern(cell, layer, i);
          tmq_dal_commit_block(cache.get(), nb, now);
          held.emplace_back(cell, layer);
        }
      }
    } else if (!held.empty()) {
      size_t k = rng() % held.size();
      ASSERT_EQ(tmq_dal_unhold_block(cache.get(), held[k].first, held[k].second), 0);
      held.erase(held.begin() + static_cast<long>(k));
    }
    // Each step adds at most one hold, so one release restores the limit. Twenty blocks of at most
    // 20000 bytes pin 400000 of the 1048576 bytes, which leaves the cache something to evict.
    if (held.size() > 20) {
      tmq_dal_unhold_block(cache.get(), held.front().first, held.front().second);
      held.erase(held.begin());
    }
    ASSERT_TRUE(tmq_dal_cache_consistent(cache.get())) << op;
  }
  // Every cached block still holds its own bytes after all the moves.
  for (int i = 0; i < cache->count; ++i) {
    const TmqDalBlock& b = cache->entries[i];
    if (b.is_fragment) continue;
    for (int k = 0; k < b.length; k += 97) ASSERT_EQ(b.data[k], pattern(b.cell_id, b.layer, k));
  }
  // Blocks with an outstanding hold must have survived every eviction, though their addresses may
  // have changed.
  for (auto& [cell, layer] : held) EXPECT_NE(tmq_dal_find_block(cache.get(), cell, layer), nullptr);
  EXPECT_EQ(cache->table_changed, 1);  // compaction moved blocks
  EXPECT_EQ(tmq_dal_unhold_block(cache.get(), 99999, 1), 211);
  tmq_dal_drop_blocks(cache.get());
  EXPECT_EQ(cache->count, 0);
}

// Contents stamps: a block keeps its stamp while it stays (through the
// cache's moves), and every load, refill after eviction, rewrite in place,
// other cache and wrap of the counter gives a stamp never seen before.
TEST(BlockCache, ContentsStampsAreNeverGivenTwice) {
  // Sixty cells averaging about 4500 bytes come to roughly 270000, more than the 262144 here, so
  // cells get evicted and loaded again during the run.
  Heap heap(1 << 18);
  std::set<uint64_t> seen;
  // insert().second is false for a stamp already in the set, so this both tests and records. Zero
  // is refused before the insert, as it is the answer for a null block.
  const auto fresh = [&](uint64_t stamp) { return stamp != 0 && seen.insert(stamp).second; };
  const auto load = [&](TmqDalBlockCache* c, int32_t cell, int32_t size) {
    TmqDalBlock* b = tmq_dal_alloc_block(c, cell, 3, size);
    if (b != nullptr) tmq_dal_commit_block(c, b, tmq_dal_next_stamp(c));
    return b;
  };
  auto cache = std::make_unique<TmqDalBlockCache>();
  tmq_dal_cache_init(cache.get(), heap.pool);
  EXPECT_EQ(tmq_dal_block_stamp(cache.get(), nullptr), 0u);
  std::mt19937 rng(5);
  for (int op = 0; op < 3000; ++op) {
    const int32_t cell = static_cast<int32_t>(rng() % 60);
    if (TmqDalBlock* b = tmq_dal_find_block(cache.get(), cell, 3)) {
      const uint64_t before = tmq_dal_block_stamp(cache.get(), b);
      if (rng() % 4 == 0) {
        tmq_dal_restamp_block(cache.get(), b);  // rewritten in place
        ASSERT_TRUE(fresh(tmq_dal_block_stamp(cache.get(), b))) << op;
      } else {
        // A move that changed the stamp would produce a value never recorded in `seen`.
        ASSERT_TRUE(seen.count(before)) << op << ": the block kept its stamp through the moves";
      }
      tmq_dal_unhold_block(cache.get(), cell, 3);
    } else if (TmqDalBlock* nb = load(cache.get(), cell, 1 + static_cast<int32_t>(rng() % 9000))) {
      ASSERT_TRUE(fresh(tmq_dal_block_stamp(cache.get(), nb))) << op;  // loaded, or filled again after eviction
      tmq_dal_unhold_block(cache.get(), cell, 3);
    }
  }
  // A cache set up anew over the same memory (another data set) counts in a
  // generation of its own.
  tmq_dal_drop_blocks(cache.get());
  // `seen` is deliberately kept across the new set-up: numbering that started over would collide
  // with stamps from the first run.
  tmq_dal_cache_init(cache.get(), heap.pool);
  for (int32_t cell = 0; cell < 10; ++cell)
    ASSERT_TRUE(fresh(tmq_dal_block_stamp(cache.get(), load(cache.get(), cell, 64))));
  // The counter wrapping moves the cache to a new generation and restamps the
  // blocks it holds.
  cache->contents_counter = UINT32_MAX - 2;
  // With the counter two short of its maximum, four loads are enough to carry it past the wrap.
  for (int32_t cell = 10; cell < 14; ++cell)
    ASSERT_TRUE(fresh(tmq_dal_block_stamp(cache.get(), load(cache.get(), cell, 64))));
  // Cells 0 to 9 were loaded before the wrap and are still held, so they must now show new stamps.
  // Cells 10 to 13 are left out because the loop above has already recorded theirs.
  for (int i = 0; i < cache->count; ++i) {
    if (!cache->entries[i].is_fragment && cache->entries[i].cell_id < 10) {
      EXPECT_TRUE(fresh(tmq_dal_block_stamp(cache.get(), &cache->entries[i]))) << cache->entries[i].cell_id;
    }
  }
}

TEST(BlockCache, AgeOrderAndWidening) {
  Heap heap(1 << 18);
  auto cache = std::make_unique<TmqDalBlockCache>();
  tmq_dal_cache_init(cache.get(), heap.pool);
  for (int i = 0; i < 4; ++i) {
    TmqDalBlock* b = tmq_dal_alloc_block(cache.get(), 10 + i, 0, 100);
    tmq_dal_commit_block(cache.get(), b, tmq_dal_next_stamp(cache.get()));
  }
  std::vector<int32_t> ids = {5, 11, 7, 13, 10};
  // Cells 10 to 13 are cached, so 11, 13 and 10 move to the front and 5 and 7 follow; both groups
  // keep their given order.
  tmq_dal_order_cells_cached_first(cache.get(), ids.data(), 5);
  EXPECT_EQ(ids, (std::vector<int32_t>{11, 13, 10, 5, 7}));
  cache->entries[2].last_use = 0;  // the oldest
  tmq_dal_fragment_block(cache.get(), &cache->entries[3]);
  // `scratch` receives entry indexes, not cell ids. Entry 3 is a fragment with the largest
  // possible age, which puts it ahead even of entry 2 with its use stamp of 0.
  tmq_dal_sort_blocks_by_age(cache.get(), 100);
  EXPECT_EQ(cache->scratch[0], 3);  // free entries count as oldest
  EXPECT_EQ(cache->scratch[1], 2);
  EXPECT_EQ(tmq_dal_block_age(cache.get(), &cache->entries[3], 100), 0x7FFFFFFF);
  // Widening: an unused middle entry covers the gap up to its neighbour.
  cache->entries[1].ref_count = 0;
  // Entry 2 still starts 100 bytes after entry 1, so shrinking entry 1 to 40 opens a gap of 60
  // that compaction must give back to it.
  cache->entries[1].size = 40;
  EXPECT_EQ(tmq_dal_compact_blocks(cache.get()), 1);
  EXPECT_EQ(cache->entries[1].size, 100);
  EXPECT_EQ(cache->entries[1].is_fragment, 1);
  EXPECT_TRUE(tmq_dal_cache_consistent(cache.get()));
}

struct Sources {
  TmqDalKeySources src;
  std::atomic<int> dbuf_reads{0};
  std::atomic<int> requests{0};
  int32_t stored = 100;
  Sources() {
    // The delay keeps the first fetch busy long enough for a second thread to arrive while the
    // block is still missing. A negative `stored` reports that the table lacks the key.
    src.dbuf_size = [this](int32_t, uint32_t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      return stored;
    };
    src.dbuf_read = [this](int32_t, uint32_t, uint8_t* out, int32_t size) {
      ++dbuf_reads;
      std::memset(out, 0x5A, static_cast<size_t>(size));
      return true;
    };
    src.has_service = true;
    src.request = [this](const int32_t rec[11]) {
      ++requests;
      EXPECT_EQ(rec[0], 2008);
      return 41004;
    };
  }
};

TmqFeatureKey key18(int32_t id, uint8_t service_kind) { return TmqFeatureKey{id, 18, 1, service_kind, 2}; }

TEST(KeyBlocks, SizesServiceAndConversion) {
  Heap heap(4 << 20);
  auto cache = std::make_unique<TmqDalBlockCache>();
  tmq_dal_cache_init(cache.get(), heap.pool);
  TmqDalState state;
  Sources s;
  TmqDalKeyBlock out;
  auto k = key18(7, 3);
  s.stored = 4;
  EXPECT_EQ(tmq_dal_fetch_key_block(&state, cache.get(), &k, &s.src, &out), 205);
  s.stored = 4096001;
  EXPECT_EQ(tmq_dal_fetch_key_block(&state, cache.get(), &k, &s.src, &out), 211);
  s.stored = -1;  // not in the table: an online request, queued
  EXPECT_EQ(tmq_dal_fetch_key_block(&state, cache.get(), &k, &s.src, &out), 218);
  EXPECT_EQ(s.requests.load(), 1);
  auto k12 = key18(7, 12);
  EXPECT_EQ(tmq_dal_fetch_key_block(&state, cache.get(), &k12, &s.src, &out), 211);  // no record for kind 12
  s.src.has_service = false;
  EXPECT_EQ(tmq_dal_fetch_key_block(&state, cache.get(), &k, &s.src, &out), 218);
  s.src.has_service = true;
  // Loaded from the block table, then a hit.
  s.stored = 100;
  ASSERT_EQ(tmq_dal_fetch_key_block(&state, cache.get(), &k, &s.src, &out), 0);
  EXPECT_EQ(out.size, 100);
  EXPECT_EQ(out.data[99], 0x5A);
  ASSERT_EQ(tmq_dal_fetch_key_block(&state, cache.get(), &k, &s.src, &out), 0);
  // Counted from the start of the test, so the refused sizes and the online requests above never
  // reached the read either, and the second fetch was served from the cache.
  EXPECT_EQ(s.dbuf_reads.load(), 1);
  // A conversion of 10000 bytes in a 655360-byte buffer leaves its tail as free room.
  s.src.convert = [](int, const uint8_t*, int32_t, uint8_t* dst, int32_t* size) {
    std::memset(dst, 1, 10000);
    *size = 10000;
    return 0;
  };
  // A new id is needed, since key 7 is cached and would return without reaching the converter.
  auto k2 = key18(8, 3);
  int before = cache->count;
  ASSERT_EQ(tmq_dal_fetch_key_block(&state, cache.get(), &k2, &s.src, &out), 0);
  EXPECT_EQ(out.size, 10000);
  // Two entries appear: the 10000-byte block and a fragment of 645360 bytes behind it.
  ASSERT_EQ(cache->count, before + 2);
  EXPECT_EQ(cache->entries[cache->count - 1].is_fragment, 1);
  EXPECT_EQ(cache->entries[cache->count - 1].size, 655360 - 10000);
  EXPECT_TRUE(tmq_dal_cache_consistent(cache.get()));
  // A failed conversion: 204 and the entry left as free room.
  s.src.convert = [](int, const uint8_t*, int32_t, uint8_t*, int32_t*) { return 1; };
  auto k3 = key18(9, 3);
  // The read reports success without writing anything, leaving the converter as the step that
  // fails.
  s.src.dbuf_read = [](int32_t, uint32_t, uint8_t*, int32_t) { return true; };
  EXPECT_NE(tmq_dal_fetch_key_block(&state, cache.get(), &k3, &s.src, &out), 0);
  EXPECT_EQ(tmq_dal_find_block(cache.get(), 9, static_cast<int32_t>(out.kind)), nullptr);
  // The failing fetches must bring `busy` back to 0 just as the successful ones do.
  EXPECT_EQ(state.busy.load(), 0);
}

TEST(KeyBlocks, ConcurrentFetchesShareOneEntry) {
  Heap heap(4 << 20);
  auto cache = std::make_unique<TmqDalBlockCache>();
  tmq_dal_cache_init(cache.get(), heap.pool);
  TmqDalState state;
  Sources s;
  auto k = key18(42, 3);
  TmqDalKeyBlock a{}, b{};
  int ra = -1, rb = -1;
  // The outcome does not depend on timing: if the threads fail to overlap, the later one simply
  // finds the finished block.
  std::thread t1([&] { ra = tmq_dal_fetch_key_block(&state, cache.get(), &k, &s.src, &a); });
  std::thread t2([&] { rb = tmq_dal_fetch_key_block(&state, cache.get(), &k, &s.src, &b); });
  t1.join();
  t2.join();
  ASSERT_EQ(ra, 0);
  ASSERT_EQ(rb, 0);
  EXPECT_EQ(a.data, b.data);
  int entries = 0;
  for (int i = 0; i < cache->count; ++i)
    if (!cache->entries[i].is_fragment && cache->entries[i].cell_id == 42) ++entries;
  EXPECT_EQ(entries, 1);
  // Each fetch leaves its caller one hold, so two callers make 2; the lookup here adds none.
  EXPECT_EQ(tmq_dal_find_block(cache.get(), 42, static_cast<int32_t>(a.kind))->ref_count, 2);
}

}  // namespace
