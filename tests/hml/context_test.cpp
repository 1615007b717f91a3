// Resource-layer context, budgets, buffer allocators and object pools.
#include <gtest/gtest.h>

#include <vector>

#include "hml/porting.h"
#include "hml_test_util.h"

using hmltest::HmlTest;
using hmltest::PopupLog;

TEST_F(HmlTest, InitialisationUsesTheWholeBudgetExactly) {
  EXPECT_EQ(tmq_hml_init(), 0);
  TmqHmlContext* c = tmq_hml_GetContext();
  ASSERT_NE(c->main_allocator, nullptr);
  // The budgets and the allocations agree to the byte: nothing is left.
  EXPECT_EQ(tmq_hml_Available(c->main_allocator), 0);
  EXPECT_FALSE(PopupLog::saw("HML INIT MEMORY SIZE INVALID"));
  EXPECT_TRUE(PopupLog::texts().empty());
  // The budget is derived from this build's record sizes.
  const uint32_t expected = 0x28000 + tmq_hml_PoolSize(tmq_hml_SubFileObjectSize(), 50) +
                            tmq_hml_PoolSize(tmq_hml_PlainFileObjectSize(), 50) +
                            tmq_hml_BufferAllocatorSize(tmq_hml_ZipScratchCapacity()) + tmq_hml_PoolSize(16, 50) +
                            tmq_hml_PoolSize(20, 50) + tmq_hml_PoolSize(tmq_hml_MutexObjectSize(), 50) +
                            tmq_hml_PoolSize(4, 50) + tmq_hml_PoolSize(16, 10) + tmq_hml_PoolSize(32, 200);
  EXPECT_EQ(tmq_hml_InitBudget(), expected);
  // The same 0x28000 is the first term of the expected sum, so this figure still stands at its
  // full amount once start-up has finished.
  EXPECT_EQ(c->image_left, 0x28000);
  EXPECT_EQ(c->socket_started, 1);
  EXPECT_NE(c->timer_lock, nullptr);
  // The zip scratch allocator holds exactly one reader with the default buffer.
  EXPECT_EQ(tmq_hml_Available(c->zip_scratch), int32_t(tmq_hml_ZipScratchCapacity()));
}

// 1234 is planted as a marker: a second run that cleared or set the last error would lose it, and
// one that built the layer again would be likely to show up as changed allocator pointers.
TEST_F(HmlTest, SecondInitialisationChangesNothing) {
  tmq_hml_init();
  TmqHmlContext* c = tmq_hml_GetContext();
  TmqHmlAllocator* main = c->main_allocator;
  TmqHmlAllocator* pool = c->subfile_pool;
  tmq_hml_SetLastError(1234);
  EXPECT_EQ(tmq_hml_init(), 0);
  EXPECT_EQ(c->main_allocator, main);
  EXPECT_EQ(c->subfile_pool, pool);
  EXPECT_EQ(tmq_hml_GetLastError(), 1234u);
}

TEST_F(HmlTest, PoolGivesItsObjectsThenRefusesAndTakesThemBack) {
  tmq_hml_init();
  TmqHmlAllocator* pool = tmq_hml_NewPool(tmq_hml_DefaultAllocator(), 40, 50);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->tag, 5999u);
  // Availability counts object bytes alone: 50 slots of 40 bytes give 2000, although the stride
  // between slots also includes a header and rounding.
  EXPECT_EQ(tmq_hml_Available(pool), 50 * 40);
  std::vector<void*> got;
  for (int i = 0; i < 50; ++i) {
    void* p = tmq_hml_AllocFrom(pool, 40);
    ASSERT_NE(p, nullptr) << i;
    got.push_back(p);
  }
  // Slots come out in address order, one stride apart.
  EXPECT_EQ(static_cast<uint8_t*>(got[1]) - static_cast<uint8_t*>(got[0]),
            int64_t(tmq_hml_RoundUp(40) + tmq_hml_PoolSlotHeaderSize()));
  // Cleared first, so that the 1004 below must come from the refused 51st allocation.
  tmq_hml_ClearLastError();
  EXPECT_EQ(tmq_hml_AllocFrom(pool, 40), nullptr);
  EXPECT_EQ(tmq_hml_GetLastError(), 1004u);
  EXPECT_EQ(tmq_hml_Available(pool), 0);
  EXPECT_EQ(tmq_hml_FreeTo(pool, got[17]), 0);
  EXPECT_EQ(tmq_hml_Available(pool), 40);
  // With the other 49 objects still out, slot 17 is the one free slot, so the pool has to hand
  // back that address.
  EXPECT_EQ(tmq_hml_AllocFrom(pool, 40), got[17]);
  // All 50 objects are out again at this point; destroying the pool does not require them to be
  // freed first.
  EXPECT_EQ(tmq_hml_DestroyAllocator(pool), 0);
}

TEST_F(HmlTest, PoolRefusesWrongSizesForeignPointersAndDoubleFrees) {
  tmq_hml_init();
  TmqHmlAllocator* pool = tmq_hml_NewPool(tmq_hml_DefaultAllocator(), 24, 4);
  ASSERT_NE(pool, nullptr);
  tmq_hml_ClearLastError();
  // A pool serves its exact object size: 23 bytes would fit in a 24-byte slot and are refused all
  // the same, with 1003 (bad argument) rather than 1004 (nothing left).
  EXPECT_EQ(tmq_hml_AllocFrom(pool, 23), nullptr);
  EXPECT_EQ(tmq_hml_GetLastError(), 1003u);
  auto* a = static_cast<uint8_t*>(tmq_hml_AllocFrom(pool, 24));
  auto* b = static_cast<uint8_t*>(tmq_hml_AllocFrom(pool, 24));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(tmq_hml_FreeTo(pool, a + 4), 1003);  // inside the pool, off a slot boundary
  int outside = 0;
  EXPECT_EQ(tmq_hml_FreeTo(pool, &outside), 1003);
  // This also shows that the refused free at a + 4 left the slot in use; had it released the slot,
  // this first proper free would not return 0.
  EXPECT_EQ(tmq_hml_FreeTo(pool, a), 0);
  EXPECT_EQ(tmq_hml_FreeTo(pool, a), 1021);
  EXPECT_EQ(tmq_hml_FreeTo(pool, b), 0);
  tmq_hml_DestroyAllocator(pool);
}

// An allocation checks the in-use flag of the slot it is about to hand out, and reports 1020
// instead of giving the same memory to two owners.
TEST_F(HmlTest, DamagedFreeListIsReported) {
  tmq_hml_init();
  TmqHmlAllocator* pool = tmq_hml_NewPool(tmq_hml_DefaultAllocator(), 16, 3);
  auto* a = static_cast<uint8_t*>(tmq_hml_AllocFrom(pool, 16));
  ASSERT_NE(a, nullptr);
  // Mark the next free slot in use behind the pool's back.
  auto* next_slot = a + tmq_hml_RoundUp(16) + tmq_hml_PoolSlotHeaderSize();
  // Step back from the object to its slot header, then past one pointer to the in-use flag; with
  // 8-byte pointers the flag is 8 bytes into the header. This mirrors the header layout by hand,
  // so a change to that layout must be made here too.
  int32_t* in_use = reinterpret_cast<int32_t*>(next_slot - tmq_hml_PoolSlotHeaderSize() + sizeof(void*));
  *in_use = 1;
  tmq_hml_ClearLastError();
  EXPECT_EQ(tmq_hml_AllocFrom(pool, 16), nullptr);
  EXPECT_EQ(tmq_hml_GetLastError(), 1020u);
  *in_use = 0;
  tmq_hml_DestroyAllocator(pool);
}

TEST_F(HmlTest, BufferAllocatorFreesOnlyItsMostRecentBlock) {
  tmq_hml_init();
  // The 8 spare bytes leave room to move the start up to an 8-byte boundary, which skips at most
  // 7: an address ending in 3 becomes 3 + 7 = 10, masked down to 8.
  std::vector<uint8_t> block(tmq_hml_BufferAllocatorSize(256) + 8);
  auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block.data()) + 7) & ~uintptr_t(7));
  TmqHmlAllocator* a = tmq_hml_InitBufferAllocator(base, tmq_hml_BufferAllocatorSize(256), 256);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag, 3999u);
  // The allocator lives in memory the caller supplied, so it has no destroy function and the
  // vector releases the storage.
  EXPECT_EQ(a->destroy, nullptr);
  void* x = tmq_hml_AllocFrom(a, 10);
  void* y = tmq_hml_AllocFrom(a, 30);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  const int32_t after_two = tmq_hml_Available(a);
  // Blocks are charged at their rounded size with no header of their own.
  EXPECT_EQ(after_two, 256 - int32_t(tmq_hml_RoundUp(10) + tmq_hml_RoundUp(30)));
  // The result is 0 even though nothing is reclaimed, so a caller cannot tell from it whether the
  // space came back.
  EXPECT_EQ(tmq_hml_FreeTo(a, x), 0);
  EXPECT_EQ(tmq_hml_Available(a), after_two);  // not the most recent: ignored
  EXPECT_EQ(tmq_hml_FreeTo(a, y), 0);
  // Just y's rounded 30 bytes return. The earlier free of x was not remembered, so its space stays
  // taken.
  EXPECT_EQ(tmq_hml_Available(a), after_two + int32_t(tmq_hml_RoundUp(30)));
  tmq_hml_ClearLastError();
  EXPECT_EQ(tmq_hml_AllocFrom(a, 1000), nullptr);
  EXPECT_EQ(tmq_hml_GetLastError(), 1004u);
}

TEST_F(HmlTest, BufferAllocatorNeedsItsWholeSize) {
  tmq_hml_init();
  const uint32_t need = tmq_hml_BufferAllocatorSize(100);
  EXPECT_EQ(need, tmq_hml_RoundUp(100) + tmq_hml_BufferHeadSize());
  // A capacity of zero is sized as one alignment unit, yet initialising with zero is refused at
  // the end of this test.
  EXPECT_EQ(tmq_hml_BufferAllocatorSize(0), tmq_hml_BufferHeadSize() + kHmlAlign);
  // 64-bit words keep the storage aligned, and the extra word covers the remainder of the
  // division: a need of 137 bytes would give 18 words, or 144 bytes.
  std::vector<uint64_t> storage(need / 8 + 1);
  tmq_hml_ClearLastError();
  EXPECT_EQ(tmq_hml_InitBufferAllocator(storage.data(), need - 1, 100), nullptr);
  EXPECT_EQ(tmq_hml_GetLastError(), 1003u);
  EXPECT_TRUE(PopupLog::saw("INIT BUFFER SIZE INVALID"));
  TmqHmlAllocator* a = tmq_hml_InitBufferAllocator(storage.data(), need, 100);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(tmq_hml_Available(a), 100);
  EXPECT_EQ(tmq_hml_InitBufferAllocator(storage.data(), need, 0), nullptr);
}

TEST_F(HmlTest, NestedAllocatorsGiveTheirBlocksBack) {
  tmq_hml_init();
  TmqHmlAllocator* parent = tmq_hml_NewBufferAllocator(tmq_hml_DefaultAllocator(), 4096);
  ASSERT_NE(parent, nullptr);
  TmqHmlAllocator* child = tmq_hml_NewBufferAllocator(parent, 1000);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(tmq_hml_Available(parent), 4096 - int32_t(tmq_hml_BufferAllocatorSize(1000)));
  // The parent takes back just its most recent block, so the child has to go before the pool is
  // made; in the other order its space would stay taken.
  EXPECT_EQ(tmq_hml_DestroyAllocator(child), 0);
  EXPECT_EQ(tmq_hml_Available(parent), 4096);
  TmqHmlAllocator* pool = tmq_hml_NewPool(parent, 12, 10);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(tmq_hml_Available(parent), 4096 - int32_t(tmq_hml_PoolSize(12, 10)));
  tmq_hml_DestroyAllocator(pool);
  EXPECT_EQ(tmq_hml_Available(parent), 4096);
  tmq_hml_DestroyAllocator(parent);
}

TEST_F(HmlTest, DefaultAllocatorAndMutexes) {
  // The default allocator is used here before this test initialises the layer.
  TmqHmlAllocator* d = tmq_hml_DefaultAllocator();
  EXPECT_EQ(d->tag, 1999u);
  // The largest 32-bit signed value: this allocator reports no real limit.
  EXPECT_EQ(tmq_hml_Available(d), 2147483647);
  tmq_hml_ClearLastError();
  EXPECT_EQ(tmq_hml_AllocFrom(d, 0), nullptr);
  // A zero-size request returns null without setting an error, so null together with error 0 is a
  // possible outcome.
  EXPECT_EQ(tmq_hml_GetLastError(), 0u);
  void* p = tmq_hml_AllocFrom(d, 5);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tmq_hml_FreeTo(d, p), 0);
  EXPECT_EQ(tmq_hml_DestroyAllocator(d), 0);

  tmq_hml_init();
  EXPECT_EQ(tmq_hml_EnterCritical(nullptr), 1003);
  EXPECT_EQ(tmq_hml_LeaveCritical(nullptr), 1003);
  TmqHmlMutex* m = tmq_hml_CreateMutex();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(tmq_hml_EnterCritical(m), 0);
  EXPECT_EQ(tmq_hml_EnterCritical(m), 0);  // critical sections nest
  EXPECT_EQ(tmq_hml_LeaveCritical(m), 0);
  EXPECT_EQ(tmq_hml_LeaveCritical(m), 0);
  // The pool of 50 mutex objects: the layer lock and the timer lock are taken.
  int made = 2;
  while (tmq_hml_CreateMutex() != nullptr) ++made;
  // The mutex m is the extra one: 2 locks from start-up, 47 made by the loop and m add up to 50.
  EXPECT_EQ(made + 1, 50);
  EXPECT_EQ(tmq_hml_GetLastError(), 1004u);
  // The layer lock already holds its mutex object, so it still works with the pool empty.
  EXPECT_EQ(tmq_hml_Lock(), 0);
  EXPECT_EQ(tmq_hml_Unlock(), 0);
}

TEST_F(HmlTest, FatalErrorShowsTextAndCountsFiles) {
  tmq_hml_FatalError(nullptr);
  EXPECT_TRUE(PopupLog::saw("(null)"));
  EXPECT_STREQ(tmq_port_LastPopup(), "(null)");
  // Starting at -1 makes the checks fail if the call writes nothing.
  int32_t now = -1, peak = -1;
  const std::string p = Path("f.txt");
  ASSERT_TRUE(hmltest::WriteText(p, "x"));
  FILE* a = tmq_hml_FileOpen(p.c_str(), "rb");
  FILE* b = tmq_hml_FileOpen(p.c_str(), "rb");
  tmq_hml_FileClose(a);
  tmq_hml_OpenFileCounts(&now, &peak);
  EXPECT_EQ(now, 1);
  // The peak keeps the two files that were open together, although one has been closed since.
  EXPECT_EQ(peak, 2);
  tmq_hml_FileClose(b);
  EXPECT_EQ(tmq_hml_FileOpen(Path("missing").c_str(), "rb"), nullptr);
  tmq_hml_OpenFileCounts(&now, &peak);
  // The failed open was not counted; otherwise this would be 1.
  EXPECT_EQ(now, 0);
}

// The porting layer's settings live with the context: a reset restores every
// default, so nothing one user set leaks into the next.
TEST_F(HmlTest, ResetRestoresThePortingLayersDefaults) {
  int surfaces = 0;
  static int* made = nullptr;
  // The callback captures nothing, so it reaches the local counter through this static pointer,
  // which is set again on every run.
  made = &surfaces;
  TmqPortUiOps ui{};
  ui.create_surface_set = [](int32_t, int32_t) { ++*made; return 0; };
  tmq_port_SetUiOps(&ui);
  // This and the next few calls move settings away from their defaults (5 against 3, "0000"
  // against "2110"), so that the checks after the reset cannot pass by accident.
  tmq_port_SetFontMode(5);
  tmq_port_SetSurfaceConfig("0000");
  tmq_port_SetFontFolder(dir_.c_str());
  tmq_port_DebugPopup("stale");
  ASSERT_EQ(tmq_port_Init(), 0);
  // Proves that the callback was in use before the reset; without this, the unchanged count at the
  // end would mean nothing.
  ASSERT_EQ(surfaces, 1);
  tmq_port_Release();

  tmq_hml_ResetForTests();
  EXPECT_EQ(tmq_port_GetFontMode(), 3);
  EXPECT_STREQ(tmq_port_GetSurfaceConfig(), "2110");
  EXPECT_STREQ(tmq_port_LastPopup(), "");
  EXPECT_EQ(tmq_port_TextFont(12), nullptr);
  tmq_port_Init();
  EXPECT_EQ(surfaces, 1) << "the UI forwards were forgotten";
  tmq_port_Release();
}
