// Creation parameters, core initialisation and the memory models.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "core/port_api.h"
#include "core_fixture.h"
#include "platform/memory.h"

using namespace coretest;

// Checks the creation parameters' defaults, then where the core's memory comes from: host
// callbacks, the built-in heap and reserve-and-commit models, a preset buffer, and a named arena
// shared between processes. The core's own record is allocated from the chosen source, so it
// counts as a live block itself. The tests read g_liveBlocks for host memory and arenaUseCount for
// the arena to prove who served a request and that it went back there. Releasing the core comes
// last, after the engine is destroyed.
TEST(CreateParams, DefaultsOverwriteEverything) {
  TmqCreateParams p;
  // With every byte at 0xFF, a field the initialiser skips shows up as -1 or 0xFFFFFFFF instead of
  // passing by a chance zero.
  std::memset(static_cast<void*>(&p), 0xFF, sizeof p);
  tmq_hc_InitCreateParams(&p);
  EXPECT_EQ(p.createFlags, 0x9000904u);
  EXPECT_EQ(p.dataHeapSize, 0xD00000u);
  const int16_t expect16[] = {20, 8, 20, 500, 500, 20, 5, 0, 10, 500, 2, 1, 32};
  const int16_t got16[] = {p.hisTrackCapacity, p.oftenUsedCapacity, p.hisPosCapacity, p.userCameraCapacity,
                           p.addressBookCapacity, p.countC, p.countD, p.avoidRoadCapacity, p.countE,
                           p.countF, p.countG, p.countH, p.countI};
  for (size_t i = 0; i < std::size(expect16); ++i) EXPECT_EQ(got16[i], expect16[i]) << i;
  EXPECT_EQ(p.colorDepth, 16);
  EXPECT_EQ(p.mainWindow, nullptr);
  EXPECT_EQ(p.unitIdText, nullptr);
  EXPECT_EQ(p.messageBase, 0u);
  EXPECT_EQ(p.presetLength, 0u);
  EXPECT_EQ(p.screenWidth, 0);
  EXPECT_EQ(p.displayFlags, 0u);
  tmq_hc_InitCreateParams(nullptr);  // ignored
}

TEST_F(CoreTest, InitCoreChecksAndUsesHostServices) {
  EXPECT_EQ(tmq_hc_InitCore(nullptr, 1, nullptr), 22);
  TmqHostServices failing{};
  // Both alloc and free are set, so the record is accepted and the failure comes from the
  // allocation itself. That gives 3 and leaves ctx_->core null, while a null context gives 22.
  failing.alloc = [](size_t) -> void* { return nullptr; };
  failing.free = CountingFree;
  EXPECT_EQ(tmq_hc_InitCore(ctx_, 1, &failing), 3);
  EXPECT_EQ(ctx_->core, nullptr);

  InitCore();
  // The single live block is the core record, which is why the count drops to 0 after
  // tmq_hc_ReleaseCore.
  EXPECT_EQ(g_liveBlocks.load(), 1);
  EXPECT_EQ(core_->portApi.alloc, &CountingAlloc);
  EXPECT_EQ(core_->portApi.free, &CountingFree);
  // The lock part points at the table inside the core, not at the host's record.
  EXPECT_EQ(core_->sync.port, &core_->portApi);
  tmq_hc_ReleaseCore(ctx_);
  EXPECT_EQ(ctx_->core, nullptr);
  EXPECT_EQ(g_liveBlocks.load(), 0);
  tmq_hc_ReleaseCore(ctx_);  // nothing to do
}

TEST_F(CoreTest, RecordWithoutFreeFallsBackToTheModel) {
  TmqHostServices half{};
  half.alloc = CountingAlloc;  // no free: the record is ignored, files included
  half.open = [](const char*, const char*) -> void* { return nullptr; };
  ASSERT_EQ(tmq_hc_InitCore(ctx_, TMQ_MEM_HEAP, &half), 0);
  // Zero although the core now exists: its block came from the heap model and CountingAlloc was
  // not called.
  EXPECT_EQ(g_liveBlocks.load(), 0);
  EXPECT_EQ(ctx_->core->portApi.alloc, &tmq_port_HeapAlloc);
  EXPECT_NE(ctx_->core->portApi.open, half.open);
  tmq_hc_ReleaseCore(ctx_);
  ASSERT_EQ(tmq_hc_InitCore(ctx_, 7, nullptr), 0);  // any other model: reserve-and-commit
  EXPECT_EQ(ctx_->core->portApi.alloc, &tmq_port_VirtualAlloc);
}

TEST_F(CoreTest, FileSlotsReplacedOnlyWhenAllSixGiven) {
  TmqHostServices hs{};
  hs.alloc = CountingAlloc;
  hs.free = CountingFree;
  hs.open = [](const char*, const char*) -> void* { return nullptr; };
  hs.read = [](void*, size_t, size_t, void*) -> size_t { return 0; };
  hs.write = [](const void*, size_t, size_t, void*) -> size_t { return 0; };
  hs.seek = [](void*, int32_t, int) { return 0; };
  hs.tell = [](void*) -> int32_t { return 0; };
  hs.close = [](void*) { return 0; };
  ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
  EXPECT_EQ(ctx_->core->portApi.open, hs.open);
  EXPECT_EQ(ctx_->core->portApi.close, hs.close);
  tmq_hc_ReleaseCore(ctx_);
  // Clearing tell alone sends open back to a built-in function as well, so host streams are not
  // handed to built-in file calls or the reverse.
  hs.tell = nullptr;
  ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
  EXPECT_NE(ctx_->core->portApi.open, hs.open);
  EXPECT_NE(ctx_->core->portApi.open, nullptr);
}

TEST_F(CoreTest, PresetArenaServesUntilExhausted) {
  InitCore();
  // Two halves of 0x80000 bytes that touch, so they can join into one arena of 0x100000. Being
  // static, the buffer stays valid for as long as the core points into it.
  static uint8_t buffer[2 * 0x80000];
  // Off without the core flag, with a zero length or non-adjacent buffers.
  tmq_hc_SetPresetArena(core_, buffer, buffer + 0x80000, 0x80000);
  EXPECT_EQ(core_->presetSize, 0u);
  core_->flags |= TMQ_CORE_PRESET_ALLOWED;
  tmq_hc_SetPresetArena(core_, buffer, buffer + 0x80000, 0);
  EXPECT_EQ(core_->presetSize, 0u);
  // The second half starts one byte too late, which leaves a gap and would also end one byte past
  // the buffer, so the arena must stay off.
  tmq_hc_SetPresetArena(core_, buffer, buffer + 0x80001, 0x80000);
  EXPECT_EQ(core_->presetSize, 0u);
  tmq_hc_SetPresetArena(core_, buffer, buffer + 0x80000, 0x80000);
  ASSERT_EQ(core_->presetSize, 0x100000u);

  // The core already counts as a host block, so the checks below compare against this value and
  // not against zero.
  const int before = g_liveBlocks.load();
  void* a = tmq_hc_Alloc(0x100000 - 16);  // leaves 16 bytes
  EXPECT_EQ(a, buffer);
  void* big = tmq_hc_Alloc(17);  // rounds to 20: does not fit, comes from the host
  EXPECT_TRUE(big < static_cast<void*>(buffer) || big >= static_cast<void*>(buffer + sizeof buffer));
  EXPECT_EQ(g_liveBlocks.load(), before + 1);
  // The refused request for 17 bytes must not have moved the arena's position: the last 16 bytes
  // are still free, and this block starts at offset 0xFFFF0.
  void* small = tmq_hc_Alloc(13);  // rounds to 16: exactly fills the arena
  EXPECT_EQ(small, buffer + 0x100000 - 16);
  // Free goes by address. A pointer into the arena must not reach the host's free, which did not
  // allocate it.
  tmq_hc_Free(a);  // inside the arena: ignored
  EXPECT_EQ(g_liveBlocks.load(), before + 1);
  tmq_hc_Free(big);
  EXPECT_EQ(g_liveBlocks.load(), before);
}

TEST(MemoryModels, HeapAndVirtualPairs) {
  void* h = tmq_port_HeapAlloc(100);
  ASSERT_NE(h, nullptr);
  std::memset(h, 1, 100);
  tmq_port_HeapFree(h);
  tmq_port_HeapFree(nullptr);
  // 12293 bytes are three 4096-byte pages and 5 bytes of a fourth. The memset below writes into
  // that last part, so it faults if the size was rounded down.
  void* v = tmq_port_VirtualAlloc(3 * 4096 + 5);
  ASSERT_NE(v, nullptr);
  std::memset(v, 2, 3 * 4096 + 5);
  tmq_port_VirtualFree(v);
  tmq_port_VirtualFree(nullptr);
}

TEST_F(CoreTest, SharedArenaBoundsAndUseCount) {
  uint8_t* a = static_cast<uint8_t*>(tmq_port_ArenaAlloc(10));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, ctx_->arenaView);
  EXPECT_EQ(ctx_->arenaUseCount, 1);
  // The first block of 10 bytes takes 12, which leaves TMQ_SHARED_ARENA_SIZE - 12. One byte more
  // is refused and, as the count of 2 further down shows, a refusal does not add to the use count.
  uint8_t* b = static_cast<uint8_t*>(tmq_port_ArenaAlloc(TMQ_SHARED_ARENA_SIZE - 12 + 1));
  EXPECT_EQ(b, nullptr) << "one byte past the end";
  b = static_cast<uint8_t*>(tmq_port_ArenaAlloc(TMQ_SHARED_ARENA_SIZE - 12));
  ASSERT_NE(b, nullptr) << "ending exactly at the end";
  EXPECT_EQ(b, a + 12);
  // Block b starts at offset 12, so this index is the arena's very last byte. The write proves
  // that the mapping reaches that far.
  b[TMQ_SHARED_ARENA_SIZE - 13] = 7;
  EXPECT_EQ(tmq_port_ArenaAlloc(1), nullptr);
  EXPECT_EQ(ctx_->arenaUseCount, 2);
  // A release only lowers the count. The view stays mapped because b still lies in it, and the
  // last release unmaps it.
  tmq_port_ArenaRelease(a);
  EXPECT_NE(ctx_->arenaMapping, nullptr);
  tmq_port_ArenaRelease(b);
  EXPECT_EQ(ctx_->arenaUseCount, 0);
  EXPECT_EQ(ctx_->arenaMapping, nullptr);
  EXPECT_EQ(ctx_->arenaView, nullptr);
  tmq_port_ArenaRelease(nullptr);  // nothing live: no change
  EXPECT_EQ(ctx_->arenaUseCount, 0);
  // A new mapping starts again at its own base.
  uint8_t* c = static_cast<uint8_t*>(tmq_port_ArenaAlloc(4));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c, ctx_->arenaView);
  tmq_port_ArenaRelease(c);
}

TEST_F(CoreTest, SharedArenaIsOneMappingAcrossProcesses) {
  uint8_t* mine = static_cast<uint8_t*>(tmq_port_ArenaAlloc(64));
  ASSERT_NE(mine, nullptr);
  std::memcpy(mine, "parent", 7);
  // The pipes fix the order: the child looks while the parent still holds its block, and lets go
  // only after the parent has released and checked the name.
  int pipeToChild[2], pipeToParent[2];
  ASSERT_EQ(pipe(pipeToChild), 0);
  ASSERT_EQ(pipe(pipeToParent), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A second process: its own context, the same named mapping.
    tmq_hc_ResetContextForTests();
    // The fresh context starts at the arena's base, so this block covers the parent's bytes. The
    // use count is kept per process and is 1 here, not 2.
    uint8_t* theirs = static_cast<uint8_t*>(tmq_port_ArenaAlloc(64));
    int ok = theirs && std::memcmp(theirs, "parent", 7) == 0 && tmq_hc_GetContext()->arenaUseCount == 1;
    char c = ok ? 'y' : 'n';
    (void)!write(pipeToParent[1], &c, 1);
    (void)!read(pipeToChild[0], &c, 1);  // parent has released its block
    tmq_port_ArenaRelease(theirs);
    // The exit status carries the result, since a failed EXPECT in the child would not reach the
    // parent. _exit also skips the exit handlers and stream flushes inherited through fork.
    _exit(tmq_hc_GetContext()->arenaMapping == nullptr ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(read(pipeToParent[0], &c, 1), 1);
  EXPECT_EQ(c, 'y') << "the child sees the parent's bytes at the base of the same mapping";
  tmq_port_ArenaRelease(mine);
  EXPECT_EQ(ctx_->arenaMapping, nullptr);
  // The child still holds the mapping: the name still resolves.
  plat::Handle h = plat::open_shared_mapping(tmq_port_SharedArenaName());
  EXPECT_NE(h, nullptr);
  // This handle must be closed, or it would itself keep the name alive and fail the last check.
  if (h) plat::close_handle(h);
  ASSERT_EQ(write(pipeToChild[1], &c, 1), 1);
  int status = 0;
  // Only once the child has ended is its hold on the mapping certain to be gone, so the name is
  // looked up after this wait.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(plat::open_shared_mapping(tmq_port_SharedArenaName()), nullptr) << "gone after both released";
}

TEST_F(CoreTest, CoreInsideTheSharedArenaSurvivesCreation) {
  ASSERT_EQ(tmq_hc_InitCore(ctx_, TMQ_MEM_SHARED_ARENA, nullptr), 0);
  core_ = ctx_->core;
  core_->portApi.postMessage = FakePost;
  // The core is the arena's first block and therefore sits at its base.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(core_), ctx_->arenaView);
  const int32_t live = ctx_->arenaUseCount;
  EXPECT_EQ(live, 1);
  DefaultParams(0);
  ASSERT_EQ(tmq_hc_Create(ctx_, &params_, RecordProgress, RecordStage), 0);
  // If creation cleared the context's arena fields, the core would still lie in the mapping but
  // nothing could count it down or unmap it.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(core_), ctx_->arenaView) << "creation kept the live arena record";
  EXPECT_GT(ctx_->arenaUseCount, live);
  tmq_hc_Destroy(ctx_);
  // Destroy gives back the engine's blocks but not the core's, so the count returns to 1 and the
  // mapping lives until tmq_hc_ReleaseCore.
  EXPECT_EQ(ctx_->arenaUseCount, live);
  tmq_hc_ReleaseCore(ctx_);
  EXPECT_EQ(ctx_->arenaUseCount, 0);
  EXPECT_EQ(ctx_->arenaMapping, nullptr);
  EXPECT_EQ(plat::open_shared_mapping(tmq_port_SharedArenaName()), nullptr);
}
