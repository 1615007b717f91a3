// The global context, the registry and the two installer passes.
#include <cstring>
#include <set>
#include <vector>

#include "core/base_api.h"
#include "core_fixture.h"

using namespace coretest;

namespace {

// Kept at file scope because the trace callback receives only the id and the flag, with no pointer
// through which a test could hand in its own container.
std::vector<std::pair<uint32_t, int>> g_trace;
void Trace(uint32_t id, int flag) { g_trace.push_back({id, flag}); }

}  // namespace

TEST_F(CoreTest, LoadKeyIsPresentAndMagicFollowsCreation) {
  EXPECT_EQ(ctx_->loadKey, TMQ_CONTEXT_LOAD_KEY);
  // The load key is there before creation, while magic stays 0 until Create succeeds and then
  // takes the same value.
  EXPECT_EQ(ctx_->magic, 0u);
  EXPECT_EQ(tmq_hc_GetCore(), nullptr);
  EXPECT_EQ(tmq_hc_GetEngine(), nullptr);
  ASSERT_EQ(Create(0), 0);
  EXPECT_EQ(ctx_->magic, TMQ_CONTEXT_LOAD_KEY);
  EXPECT_EQ(ctx_->getModule, &tmq_hc_GetModule);
  EXPECT_NE(tmq_hc_GetEngine(), nullptr);
}

TEST_F(CoreTest, RegistryAnswersTablesNothingAndObjects) {
  EXPECT_EQ(tmq_hc_GetModule(nullptr, 0), nullptr);
  InitCore();
  // These 25 ids must resolve to addresses inside TmqCore. Id 31 is left out because it is
  // expected exactly at the end of the core, and 25 to 27 because their pointers are held by the
  // context.
  const std::set<uint32_t> tables = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 24, 28, 29, 30};
  const auto* lo = reinterpret_cast<const uint8_t*>(core_);
  const auto* hi = lo + sizeof(TmqCore);
  std::set<void*> distinct;
  // Running to 39 goes past the highest known id, 31, so ids 32 to 39 prove that out-of-range
  // lookups give null.
  for (uint32_t id = 0; id < 40; ++id) {
    void* p = tmq_hc_GetModule(ctx_, id);
    if (tables.count(id)) {
      ASSERT_NE(p, nullptr) << id;
      EXPECT_GE(static_cast<uint8_t*>(p), lo) << id;
      EXPECT_LT(static_cast<uint8_t*>(p), hi) << id;
      distinct.insert(p);
    } else if (id == 31) {
      EXPECT_EQ(p, static_cast<const void*>(hi)) << "OS services lie right behind the core";
    } else {
      EXPECT_EQ(p, nullptr) << id;  // 16, 22, 23, 25-27 unset, >31
    }
  }
  // The set drops equal addresses, so matching sizes mean that no two ids share one table.
  EXPECT_EQ(distinct.size(), tables.size());
  // 25, 26 and 27 come from the context.
  int host = 0, pages = 0, pics = 0;
  // The addresses of local ints serve as distinct markers; the checks compare only the pointers.
  ctx_->hostApp = reinterpret_cast<TmqHostApp*>(&host);
  ctx_->pageManager = reinterpret_cast<TmqPageManager*>(&pages);
  ctx_->pictureApi = reinterpret_cast<TmqPictureApi*>(&pics);
  EXPECT_EQ(tmq_hc_GetModule(ctx_, 25), &host);
  EXPECT_EQ(tmq_hc_GetModule(ctx_, 26), &pages);
  EXPECT_EQ(tmq_hc_GetModule(ctx_, 27), &pics);
  EXPECT_EQ(tmq_hc_GetModule(ctx_, 17), &core_->portApi);
  EXPECT_EQ(tmq_hc_GetModule(ctx_, 20), &core_->baseApi);
  EXPECT_EQ(tmq_hc_GetModule(ctx_, 21), &core_->taskApi);
  // The markers die with this test body, so the context must drop them before the fixture is torn
  // down.
  ctx_->hostApp = nullptr;
  ctx_->pageManager = nullptr;
  ctx_->pictureApi = nullptr;
}

TEST_F(CoreTest, InstallersRunInTheFixedOrderInBothPasses) {
  tmq_hc_SetInstallTrace(Trace);
  // With the flag passed second the core gets a worker, as WorkerModeHasWrappersWorkerAndLocks
  // checks with this same call. The trace must be set beforehand, since the installers run during
  // creation.
  ASSERT_EQ(Create(0, TMQ_CF_NO_WORKER), 0);
  tmq_hc_SetInstallTrace(nullptr);
  const std::vector<uint32_t> order = {7, 20, 9, 4, 11, 1, 19, 2, 13, 8, 3, 0, 15, 17, 12, 6, 5, 21, 10, 14, 18, 24, 28, 29, 30};
  // The 25 ids appear twice, giving 50 entries: 0 to 24 carry flag 1 and 25 to 49 carry flag 0. Id
  // 7, for example, is expected at entry 0 and again at entry 25.
  ASSERT_EQ(g_trace.size(), 2 * order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(g_trace[i].first, order[i]);
    EXPECT_EQ(g_trace[i].second, 1);
    EXPECT_EQ(g_trace[order.size() + i].first, order[i]);
    EXPECT_EQ(g_trace[order.size() + i].second, 0);
  }
  // The tables lie in the core in the same order.
  uintptr_t last = 0;
  for (uint32_t id : order) {
    auto a = reinterpret_cast<uintptr_t>(tmq_hc_GetModule(ctx_, id));
    // Strictly rising addresses tie the member order of the core to the installer order, so moving
    // a table in one means moving it in the other.
    EXPECT_GT(a, last) << id;
    last = a;
  }
}

TEST_F(CoreTest, LockingPassWrapsOnlyChosenSlots) {
  InitCore();
  // Taken by value, because the second pass rewrites the tables in place and a reference would
  // show the new slots.
  const TmqHcBaseApi direct = core_->baseApi;
  const TmqPortApi directPort = core_->portApi;
  const TmqAddressBookApi book = core_->addressBookApi;
  // Tables whose installers take no flag: copies before the second pass.
  const uint32_t unflagged[] = {7, 8, 9, 11, 13, 15, 30};
  // Paired with unflagged by index: id 7 goes with TmqAddressBookApi, id 30 with TmqItineraryApi.
  // Change both lists together.
  const size_t sizes[] = {sizeof(TmqAddressBookApi), sizeof(TmqHisTrackApi), sizeof(TmqUserCameraApi),
                          sizeof(TmqGestureApi), sizeof(TmqHisPosApi), sizeof(TmqOftenUsedApi),
                          sizeof(TmqItineraryApi)};
  std::vector<std::vector<uint8_t>> copies;
  for (size_t i = 0; i < std::size(unflagged); ++i) {
    auto* p = static_cast<const uint8_t*>(tmq_hc_GetModule(ctx_, unflagged[i]));
    copies.emplace_back(p, p + sizes[i]);
  }
  tmq_hc_InitApiTables(core_, 0);
  for (size_t i = 0; i < std::size(unflagged); ++i)
    EXPECT_EQ(0, std::memcmp(copies[i].data(), tmq_hc_GetModule(ctx_, unflagged[i]), sizes[i])) << unflagged[i];
  // Treats the table as a plain array of function pointers, so index i is slot i. This holds only
  // while the struct has nothing but pointer-sized function members.
  const auto* before = reinterpret_cast<const TmqProc*>(&direct);
  const auto* after = reinterpret_cast<const TmqProc*>(&core_->baseApi);
  const std::set<int> locked(std::begin(TMQ_BASE_LOCKED_SLOTS), std::end(TMQ_BASE_LOCKED_SLOTS));
  for (int i = 0; i < 102; ++i) {
    // Checks both directions: a listed slot left direct fails, and so does an unlisted slot that
    // was replaced.
    if (locked.count(i)) EXPECT_NE(after[i], before[i]) << "slot " << i << " should hold its wrapper";
    else EXPECT_EQ(after[i], before[i]) << "slot " << i << " should keep its direct operation";
  }
  // The loop shows only that a slot changed; these lines pin down which function it now holds.
  EXPECT_EQ(core_->baseApi.setOption2, &TmqLocked<tmq_hc_SetOption2>::call);
  EXPECT_EQ(core_->baseApi.setOption, &tmq_hc_SetOption);
  EXPECT_EQ(core_->portApi.updateHostParams, &TmqLocked<tmq_hc_UpdateHostParams>::call);
  EXPECT_EQ(core_->portApi.open, directPort.open);
  EXPECT_EQ(0, std::memcmp(&book, &core_->addressBookApi, sizeof book));
  EXPECT_EQ(core_->taskApi.cancelTask, &tmq_hc_CancelTask);
}

TEST_F(CoreTest, NoWrappersWithoutWorker) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  EXPECT_EQ(core_->baseApi.setOption2, &tmq_hc_SetOption2);
  EXPECT_EQ(core_->baseApi.isPositionInData, &tmq_hc_IsPositionInData);
  EXPECT_EQ(core_->portApi.updateHostParams, &tmq_hc_UpdateHostParams);
  // Worker mode expects the same function here, so this slot does not depend on the mode.
  EXPECT_EQ(core_->baseApi.uncompress, &tmq_hc_UncompressLocked);
  EXPECT_EQ(core_->workerThread, nullptr);
  // Without a worker coreLock stays null, yet the other two locks must still exist.
  EXPECT_EQ(core_->state->coreLock, nullptr);
  EXPECT_NE(core_->state->coreLock2, nullptr);
  EXPECT_NE(core_->sync.lock, nullptr);
}

TEST_F(CoreTest, WorkerModeHasWrappersWorkerAndLocks) {
  ASSERT_EQ(Create(0, TMQ_CF_NO_WORKER), 0);
  EXPECT_EQ(core_->baseApi.setOption2, &TmqLocked<tmq_hc_SetOption2>::call);
  EXPECT_EQ(core_->baseApi.uncompress, &tmq_hc_UncompressLocked);
  EXPECT_NE(core_->workerThread, nullptr);
  EXPECT_NE(core_->state->coreLock, nullptr);
  EXPECT_NE(core_->state->taskQueue->lock, nullptr);
  EXPECT_NE(core_->state->taskQueue->wakeEvent, nullptr);
}

TEST_F(CoreTest, EveryTableIsFilledAfterCreation) {
  ASSERT_EQ(Create(0, TMQ_CF_NO_WORKER), 0);
  struct Table {
    uint32_t id;
    size_t slots;
    std::set<size_t> empty;  // slots left empty (2 and 14: the host's callbacks; 6: never filled; 7: its slot 43; 10: slots 8-10 stay null)
  };
  std::set<size_t> poi_unfilled;
  for (size_t i = 50; i < 70; ++i) poi_unfilled.insert(i);
  // A slot count must not exceed the table's real size, or the walk would run on into whatever
  // follows it in the core.
  const Table tables[] = {
      {1, 22, {}},  {2, 55, {16, 17, 18, 19, 20}},   {3, 36, {11}},{4, 12, {}},  {5, 114, {53, 54, 55}}, {6, 94, poi_unfilled},
      {7, 56, {43}}, {8, 32, {}},   {9, 17, {}},  {10, 13, {8, 9, 10}}, {11, 1, {}},  {12, 9, {}},
      {13, 26, {}}, {14, 37, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
      {15, 20, {}}, {17, 36, {27, 28, 32, 33, 34}},
      {19, 66, {33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 63}},  // the drawing hooks and 63
      {20, 102, {30}},            {21, 3, {}},  {24, 31, {}},
      {28, 15, {}}, {29, 19, {}},  {30, 20, {}}};
  for (const Table& t : tables) {
    auto* slots = static_cast<TmqProc*>(tmq_hc_GetModule(ctx_, t.id));
    ASSERT_NE(slots, nullptr) << t.id;
    for (size_t i = 0; i < t.slots; ++i) {
      // Listed slots are skipped, not required to be null, so filling one later does not break
      // this test.
      if (t.empty.count(i)) continue;
      EXPECT_NE(slots[i], nullptr) << "id " << t.id << " slot " << i;
    }
  }
  // Id 0 is walked through its two array members, slot and slotHigh, instead of a row with a slot
  // count.
  auto* map = static_cast<TmqHcMapApi*>(tmq_hc_GetModule(ctx_, 0));
  for (TmqProc p : map->slot) EXPECT_NE(p, nullptr);
  for (TmqProc p : map->slotHigh) EXPECT_NE(p, nullptr);
}
