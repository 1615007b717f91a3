/*
 * Drives the pool calls on private heap areas and compares the results with the pool's own entry
 * table. Cell data is taken from the low end and user memory from the high end, with one gap entry
 * between them, and freed blocks join the gap once they touch it. Each test lays a pool over a
 * PoolArea and works through the returned pointer, so the area has to outlive that pointer.
 * check_invariants reads the table without taking the busy flag, so it may run only while no other
 * thread uses the pool. The last three tests bring in threads that compete for that flag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "dal/base/memory_pool.h"

namespace {

// Owns the memory of one pool. The uint64_t array gives 8-byte alignment, and the trailing () sets
// it to zero. n has to be a multiple of 8: the array gets n / 8 words while size keeps n, so n =
// 20 would give 16 bytes with a size of 20.
struct PoolArea {
  std::unique_ptr<uint64_t[]> mem;
  int64_t size;
  explicit PoolArea(int64_t n) : mem(new uint64_t[n / 8]()), size(n) {}
  TmqDalPool* init(int32_t m) {
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function returning void
    // and this one returns the pool.
    EXPECT_EQ(tmq_pool_init(mem.get(), size, m), 0);
    return tmq_pool_from_area(mem.get());
  }
};

// Sorted, no holes, the gap entry in its place, cell data below and user memory above.
void check_invariants(const TmqDalPool* p) {
  // The gap has an entry of its own, so a pool without any blocks still counts 1.
  ASSERT_GE(p->count, 1);
  ASSERT_LE(p->count, p->capacity);
  for (int i = 0; i + 1 < p->count; ++i)
    ASSERT_EQ(p->entries[i].start + p->entries[i].size, p->entries[i + 1].start) << "hole after " << i;
  const TmqDalPoolEntry& gap = p->entries[p->gap_index];
  // The gap is described twice, by its entry and by low_end, gap_bytes and high_end. Code that
  // moves one border has to update both, or these checks part.
  ASSERT_EQ(gap.state, 0);
  ASSERT_EQ(gap.start, p->low_end);
  ASSERT_EQ(gap.size, p->gap_bytes);
  ASSERT_EQ(p->low_end + p->gap_bytes, p->high_end);
  for (int i = 0; i < p->count; ++i) {
    ASSERT_EQ(p->entries[i].size % 4, 0);
    // State 0 belongs to the gap alone; a block in use has 1 and a freed one 2. A second entry
    // with 0 would be free room that was never joined to the gap.
    if (i != p->gap_index) {
      ASSERT_NE(p->entries[i].state, 0) << i;
    }
  }
}

TEST(MemoryPool, InitAndBadArguments) {
  PoolArea a(1 << 16);
  EXPECT_EQ(tmq_pool_init(a.mem.get(), a.size, 0), kTmqPoolBadInit);
  // An area of exactly the overhead for 10 entries leaves nothing for the gap, so it is refused
  // even though the array behind it is larger.
  EXPECT_EQ(tmq_pool_init(a.mem.get(), tmq_pool_overhead(10), 10), kTmqPoolBadInit);
  TmqDalPool* p = a.init(16);
  check_invariants(p);
  EXPECT_EQ(p->count, 1);
  EXPECT_EQ(tmq_pool_gap_size(p), p->gap_bytes);
  EXPECT_EQ(tmq_pool_gap_size(nullptr), -1);
}

TEST(MemoryPool, DocumentedBehaviour) {
  PoolArea a(1 << 16);
  TmqDalPool* p = a.init(8);
  int st = -1;
  int64_t gap0 = p->gap_bytes;
  void* c1 = tmq_pool_alloc(p, 5, 0, 20094, &st);
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(p->entries[0].size, 8);  // 5 bytes take 8
  void* c2 = tmq_pool_alloc(p, 100, 0, 20096, &st);
  EXPECT_EQ(tmq_pool_alloc(p, 0, 0, 1, &st), nullptr);
  // Freeing the older cell block leaves a freed entry; the newest returns to the gap.
  EXPECT_EQ(tmq_pool_free(p, c1, 1), 0);
  // c2 lies between c1 and the gap, so c1 cannot join the gap yet and keeps its entry with state
  // 2.
  EXPECT_EQ(p->entries[0].state, 2);
  EXPECT_EQ(tmq_pool_free(p, c2, 1), 0);
  EXPECT_EQ(p->count, 1);  // both joined the gap
  EXPECT_EQ(p->gap_bytes, gap0);
  check_invariants(p);
  // User memory reuses a freed block whole.
  void* u1 = tmq_pool_alloc(p, 4000, 1, 20200, &st);
  void* u2 = tmq_pool_alloc(p, 64, 1, 20201, &st);
  ASSERT_NE(u2, nullptr);
  // User memory grows downwards: u2 was requested after u1 and ends where u1 starts.
  EXPECT_EQ(static_cast<uint8_t*>(u2) + 64, u1);
  EXPECT_EQ(tmq_pool_free(p, u1, 1), 0);
  EXPECT_EQ(p->entries[p->count - 1].state, 2);
  void* u3 = tmq_pool_alloc(p, 16, 1, 20202, &st);
  EXPECT_EQ(u3, u1);
  // Only 16 bytes were requested, but the entry keeps all 4000. The remainder is not split off, so
  // it stays out of reach until u3 is freed.
  EXPECT_EQ(p->entries[p->count - 1].size, 4000);
  // Not the start of a block: 102 and nothing changes.
  int count = p->count;
  EXPECT_EQ(tmq_pool_free(p, static_cast<uint8_t*>(u3) + 4, 1), kTmqPoolUnknown);
  EXPECT_EQ(p->count, count);
  EXPECT_EQ(tmq_pool_find(p, u3), p->count - 1);
  EXPECT_EQ(tmq_pool_find(p, static_cast<uint8_t*>(u3) + 1), -1);
  check_invariants(p);
}

TEST(MemoryPool, FullTableRefusesEvenWithRoom) {
  PoolArea a(1 << 16);
  // The capacity of 3 includes the gap entry, so two blocks fill the table and the third request
  // fails with almost the whole area free.
  TmqDalPool* p = a.init(3);
  int st = 0;
  ASSERT_NE(tmq_pool_alloc(p, 16, 0, 1, &st), nullptr);
  ASSERT_NE(tmq_pool_alloc(p, 16, 1, 1, &st), nullptr);
  EXPECT_EQ(tmq_pool_alloc(p, 16, 0, 1, &st), nullptr);
  EXPECT_EQ(st, kTmqPoolNoRoom);
  // A request of 16 times the area gets the same status as a full table, so a caller cannot tell
  // the two apart by the status.
  EXPECT_EQ(tmq_pool_alloc(p, 1 << 20, 1, 1, &st), nullptr);
  EXPECT_EQ(st, kTmqPoolNoRoom);
}

TEST(MemoryPool, SplitAndMerge) {
  PoolArea a(1 << 16);
  TmqDalPool* p = a.init(16);
  int st;
  auto* c = static_cast<uint8_t*>(tmq_pool_alloc(p, 100, 0, 1, &st));
  int32_t rest = 0;
  // The length of 30 is rounded up to 32, so the second part starts at c + 32 and 100 - 32 = 68
  // bytes are left for it.
  auto* second = static_cast<uint8_t*>(tmq_pool_split(p, c, 30, 7, &rest));
  ASSERT_EQ(second, c + 32);
  EXPECT_EQ(rest, 68);
  // The new entry goes in below the gap, which moves from index 1 to 2. An entry index kept across
  // a split or merge may therefore be stale.
  EXPECT_EQ(p->gap_index, 2);
  check_invariants(p);
  EXPECT_EQ(tmq_pool_split(p, c, 32, 7, &rest), nullptr);  // not longer than the length
  void* start = nullptr;
  int32_t size = 0;
  EXPECT_EQ(tmq_pool_merge(p, second, c, 9, &start, &size), 0);
  EXPECT_EQ(start, c);
  EXPECT_EQ(size, 100);
  EXPECT_EQ(p->gap_index, 1);
  void* u = tmq_pool_alloc(p, 8, 1, 1, &st);
  EXPECT_EQ(tmq_pool_merge(p, u, c, 9, &start, &size), kTmqPoolBadInit);  // user memory
  EXPECT_EQ(tmq_pool_merge(p, c + 4, c, 9, &start, &size), kTmqPoolUnknown);
  check_invariants(p);
}

TEST(MemoryPool, RandomAllocationKeepsInvariants) {
  PoolArea a(1 << 20);
  TmqDalPool* p = a.init(200);
  std::mt19937 rng(5);
  std::vector<std::pair<uint8_t*, int32_t>> live;
  for (int op = 0; op < 20000; ++op) {
    // With 55 allocations in 100 steps the number of blocks drifts upwards, by far more than 200
    // over the run, so the refusal branch is reached too.
    if (live.empty() || rng() % 100 < 55) {
      int st = 0;
      int32_t size = 1 + static_cast<int32_t>(rng() % 3000);
      auto* b = static_cast<uint8_t*>(tmq_pool_alloc(p, size, static_cast<int>(rng() % 2), 20000 + op % 100, &st));
      if (b != nullptr) {
        std::fill(b, b + size, static_cast<uint8_t>(op));
        live.emplace_back(b, size);
      } else {
        ASSERT_EQ(st, kTmqPoolNoRoom);
      }
    } else {
      size_t i = rng() % live.size();
      ASSERT_EQ(tmq_pool_free(p, live[i].first, 1), 0);
      live.erase(live.begin() + static_cast<long>(i));
    }
    check_invariants(p);
    // A failed ASSERT inside check_invariants returns only from that function, so the test has to
    // stop itself here.
    if (HasFatalFailure()) return;
  }
  // Blocks never overlap: each block still holds its own fill.
  std::sort(live.begin(), live.end());
  // After sorting by address it is enough to compare neighbours. The requested sizes are used, so
  // a few bytes of rounding between two blocks are allowed.
  for (size_t i = 0; i + 1 < live.size(); ++i) ASSERT_LE(live[i].first + live[i].second, live[i + 1].first);
  for (auto& [b, size] : live) ASSERT_GE(tmq_pool_find(p, b), 0);
}

// A pool laid out over an area that held other bytes: every byte that a
// block hands out for the first time reads as zero, at either end, across
// frees that give room back to the gap.
TEST(MemoryPool, MemoryHandedOutTheFirstTimeReadsAsZero) {
  PoolArea a(1 << 18);
  // The fill comes before init, so zeros read later are the pool's work and not left from the new
  // array.
  std::fill_n(reinterpret_cast<uint8_t*>(a.mem.get()), a.size, uint8_t{0xA5});
  TmqDalPool* p = a.init(64);
  uint8_t* const base = reinterpret_cast<uint8_t*>(a.mem.get());
  std::vector<bool> used(static_cast<size_t>(a.size), false);
  std::mt19937 rng(11);
  std::vector<uint8_t*> live;
  for (int op = 0; op < 4000; ++op) {
    if (live.empty() || rng() % 100 < 60) {
      int st = 0;
      const int32_t size = 1 + static_cast<int32_t>(rng() % 9000);
      auto* b = static_cast<uint8_t*>(tmq_pool_alloc(p, size, static_cast<int>(rng() % 2), 1, &st));
      if (b == nullptr) continue;
      for (int32_t i = 0; i < size; ++i) {
        const size_t at = static_cast<size_t>(b - base) + static_cast<size_t>(i);
        if (!used[at]) {
          ASSERT_EQ(b[i], 0) << "op " << op << " byte " << i;
        }
        // Only requested bytes are marked. A request of 5 takes 8, and the 3 bytes behind it stay
        // unmarked, so a later block that covers them must still find them zero.
        used[at] = true;
      }
      std::fill(b, b + size, uint8_t{0x5A});
      live.push_back(b);
    } else {
      const size_t i = rng() % live.size();
      ASSERT_EQ(tmq_pool_free(p, live[i], 1), 0);
      live.erase(live.begin() + static_cast<long>(i));
    }
    check_invariants(p);
    if (HasFatalFailure()) return;
  }
}

TEST(MemoryPool, DumpText) {
  PoolArea a(1 << 16);
  TmqDalPool* p = a.init(8);
  int st;
  void* c = tmq_pool_alloc(p, 40, 0, 20094, &st);
  tmq_pool_alloc(p, 12, 1, 20201, &st);
  std::string text = tmq_pool_dump_text(p);
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0], "[MEM_DEBUG]PtrCount:3");
  const char* kinds[] = {"Cell data", "Free block", "User memory"};
  for (int i = 0; i < 3; ++i) {
    const TmqDalPoolEntry& e = p->entries[i];
    char want[200];
    std::snprintf(want, sizeof want, "%d)%s [%016llX-->%016llX], Size:%d,PtrState:%d,FuncID:%d", i, kinds[i],
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(e.start)),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(e.start) + e.size), e.size, e.state,
                  e.func_id);
    EXPECT_EQ(lines[i + 1], want);
  }
  // The lines above were compared with text built from the same entries; these fixed values also
  // catch a table that is itself wrong.
  EXPECT_NE(lines[1].find("Size:40,PtrState:1,FuncID:20094"), std::string::npos);
  EXPECT_NE(lines[2].find(",PtrState:0,FuncID:-1"), std::string::npos);
  EXPECT_NE(lines[3].find("Size:12,PtrState:1,FuncID:20201"), std::string::npos);
  char first[17];
  std::snprintf(first, sizeof first, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(c)));
  EXPECT_NE(text.find(first), std::string::npos);
}

TEST(MemoryPool, BusyFlagTimesOutForEveryId) {
  PoolArea a(1 << 16);
  TmqDalPool* p = a.init(8);
  // Ids that are 97 modulo 200 would never advance a sleep-based back-off.
  ASSERT_EQ(tmq_pool_lock(p, 1), 0);
  int st = 0;
  // Starts non-null, so the nullptr expected below can only have been written by the call.
  void* r = reinterpret_cast<void*>(1);
  std::thread other([&] { r = tmq_pool_alloc(p, 16, 0, 297, &st); });
  other.join();
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(st, kTmqPoolBusy);
  // The unlock has to follow the join; any earlier and the waiting call could get the pool and
  // succeed.
  tmq_pool_unlock(p, 1);
  EXPECT_NE(tmq_pool_alloc(p, 16, 0, 297, &st), nullptr);
}

TEST(MemoryPool, AWaitingCallerTakesThePoolWhenItIsFreed) {
  PoolArea a(1 << 16);
  TmqDalPool* p = a.init(8);
  ASSERT_EQ(tmq_pool_lock(p, 1), 0);
  int st = -1;
  void* r = nullptr;
  std::thread other([&] { r = tmq_pool_alloc(p, 16, 0, 2, &st); });
  // Well within the caller's wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  tmq_pool_unlock(p, 1);
  other.join();
  EXPECT_NE(r, nullptr);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(tmq_pool_lock(p, 3), 0);  // the caller let it go
  tmq_pool_unlock(p, 3);
}

TEST(MemoryPool, ConcurrentCallersDoNotCorruptTheTable) {
  PoolArea a(1 << 22);
  TmqDalPool* p = a.init(768);
  // Each thread frees only its own blocks, newest first, while the others' requests fall in
  // between. The seed doubles as the caller's id.
  auto worker = [p](int seed) {
    std::mt19937 rng(seed);
    std::vector<void*> mine;
    for (int i = 0; i < 3000; ++i) {
      if (mine.empty() || rng() % 2) {
        int st;
        void* b = tmq_pool_alloc(p, 1 + rng() % 500, rng() % 2, seed, &st);
        if (b) mine.push_back(b);
      } else {
        tmq_pool_free(p, mine.back(), seed);
        mine.pop_back();
      }
    }
    for (void* b : mine) tmq_pool_free(p, b, seed);
  };
  std::thread t1(worker, 1), t2(worker, 2), t3(worker, 3);
  t1.join();
  t2.join();
  t3.join();
  check_invariants(p);
  // The workers ignore what free returns, but a block whose free failed would keep its entry and
  // show up in this count.
  EXPECT_EQ(p->count, 1);
}

}  // namespace
