// Cloud-sync jobs with fake sync and merge functions, and the stores' support.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/cloud_sync.h"
#include "core_fixture.h"

using namespace coretest;

namespace {

// Runs cloud-sync jobs on real threads against fake sync, merge and store functions. The atomics
// steer the fakes and record what they did, because job threads and the test thread both touch
// them. SetUp resets them, creates an engine without a worker and then puts the fakes into the
// core's tables. A test starts jobs by bit mask, waits for the active bits to clear, and stops the
// job before it reads the job's fields. The last test checks the store helpers without an engine.
std::atomic<int> g_syncResult{0};
std::atomic<int> g_mergeResult{0};
std::atomic<int> g_listResult{0};
std::atomic<int> g_lists{0};
std::atomic<int> g_merges{0};
// Starts at -1 so that "never called" differs from a reported failure (0) and success (1).
std::atomic<int> g_mergeDone{-1};
std::atomic<bool> g_reportStop{false};
std::atomic<bool> g_loopUntilStopped{false};
std::atomic<bool> g_syncRunning{false};
std::atomic<bool> g_syncReturned{false};
// Both jobs of a run merge at once, on their own threads.
std::mutex g_lastMergeLock;
// Holds the request of whichever job merged last, so with two jobs a test can rely just on values
// both share, such as request word 9 and value 3.
TmqMergeRequest g_lastMerge{};

TmqMergeRequest LastMerge() {
  std::lock_guard<std::mutex> hold(g_lastMergeLock);
  return g_lastMerge;
}

// Has three courses: report once and return g_syncResult; report an extra time first when the
// store asks to stop; or keep reporting until progress answers nonzero.
int FakeSync(const TmqSyncRequest* req, TmqSyncProgressFn progress, void* ctx) {
  g_syncRunning = true;
  TmqSyncProgressRecord rec{{7, 0, 1, 0, 0}};  // 7 records, changes reported
  // The answer is dropped on purpose: the function carries on and returns g_syncResult, so the
  // stop has to reach the job's state through the progress call itself.
  if (g_reportStop) progress(&rec, ctx);
  if (g_loopUntilStopped) {
    while (progress(&rec, ctx) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Reached only after progress answered nonzero, so a true value proves that the stop request
    // got through to the running thread.
    g_syncReturned = true;
    return 0;
  }
  progress(&rec, ctx);
  (void)req;
  return g_syncResult;
}
int FakeMerge(const TmqMergeRequest* req) {
  {
    std::lock_guard<std::mutex> hold(g_lastMergeLock);
    g_lastMerge = *req;
  }
  ++g_merges;
  return g_mergeResult;
}
uint32_t StoreSize(void*, int) { return 256; }
// Reports a length of 10, well inside the 256 that StoreSize() offers. The result decides what
// follows: 0 leads on to the merge, 43 skips it.
int StoreList(void*, int32_t, const char*, void*, uint32_t* length) {
  ++g_lists;
  *length = 10;
  return g_listResult;
}
void StoreMergeDone(void*, int success) { g_mergeDone = success; }
int32_t StoreProgress(void*, int32_t, int32_t) { return g_reportStop ? TMQ_SYNC_STOP : 0; }

std::vector<void*> g_threadsFor;
TmqHandle (*g_realCreateThread)(TmqThreadProc, void*) = nullptr;
TmqHandle RecordingCreateThread(TmqThreadProc proc, void* param) {
  // Noted before the real thread is created, so the entries keep the order of the calls. The
  // parameter is the job itself.
  g_threadsFor.push_back(param);
  return g_realCreateThread(proc, param);
}

class SyncTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    g_syncResult = 0;
    g_mergeResult = 0;
    g_listResult = 0;
    g_lists = 0;
    g_merges = 0;
    g_mergeDone = -1;
    g_reportStop = false;
    g_loopUntilStopped = false;
    g_syncRunning = false;
    g_syncReturned = false;
    g_threadsFor.clear();
    ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
    // The real function must be saved before the slot is replaced; the other way round,
    // RecordingCreateThread() would call itself without end.
    g_realCreateThread = core_->portApi.createThread;
    core_->portApi.createThread = RecordingCreateThread;
    core_->sync.syncFn = FakeSync;
    core_->sync.mergeFn = FakeMerge;
    MakeJob(&book_, 1, TMQ_SYNC_SLOT_ADDRESS_BOOK);
    MakeJob(&trip_, 5, TMQ_SYNC_SLOT_ITINERARY0);
  }
  void TearDown() override {
    // Jobs end before the core goes: their threads use the core's sync block and the job records,
    // which are members of this fixture.
    tmq_hc_StopAllSyncJobs();
    CoreTest::TearDown();
  }
  void MakeJob(TmqSyncJob* job, int32_t kind, int slot) {
    job->kind = kind;
    job->limit = 5;
    job->requestWord = 9;
    job->value = &value_;
    // The store callbacks ignore this pointer, so the job itself serves as the store.
    job->store = job;
    job->sizeFn = StoreSize;
    job->listFn = StoreList;
    job->mergeDoneFn = StoreMergeDone;
    job->progressFn = StoreProgress;
    tmq_hc_SetSyncJob(slot, job);
  }
  // Polls up to 5000 times with a 1 ms sleep, so a hung job fails the test after some seconds
  // instead of blocking it. The bits are read under the sync block's lock because job threads
  // clear them.
  bool WaitActiveClear() {
    for (int i = 0; i < 5000; ++i) {
      tmq_port_LockObject(&core_->sync);
      uint32_t bits = core_->sync.activeBits;
      tmq_port_UnlockObject(&core_->sync);
      if (bits == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Picks the posted values of one job: the message number is the base 1024 plus 12, and wParam
  // carries the job's bit.
  std::vector<int> Notices(uint32_t bit) {
    std::vector<int> v;
    for (auto& p : PostedCopy())
      if (p.message == 1024 + 12 && p.wParam == bit) v.push_back(int(p.lParam));
    return v;
  }
  TmqSyncJob book_{};
  TmqSyncJob trip_{};
  int16_t value_ = 3;
};

}  // namespace

TEST_F(SyncTest, StartsSelectedJobsInOrderAndClearsTheirBits) {
  // 0x21 is 0x1 for kind 1 (the address book) plus 0x20 for kind 5 (the itinerary).
  ASSERT_EQ(tmq_hc_StartCloudSync(0x21), 0);
  ASSERT_EQ(g_threadsFor.size(), 2u);
  EXPECT_EQ(g_threadsFor[0], &book_);
  EXPECT_EQ(g_threadsFor[1], &trip_);
  ASSERT_TRUE(WaitActiveClear());
  tmq_hc_StopSyncJob(nullptr, &book_);
  tmq_hc_StopSyncJob(nullptr, &trip_);
  EXPECT_EQ(book_.resultState, 0);
  EXPECT_EQ(g_merges.load(), 2);
  EXPECT_EQ(g_mergeDone.load(), 1);
  const TmqMergeRequest last = LastMerge();
  EXPECT_EQ(last.one, 1);
  EXPECT_EQ(last.count, 7);
  EXPECT_EQ(last.requestWord, 9);
  EXPECT_EQ(last.value, 3);
  // The full sequence of one job. A failed sync posts just 2, 4 and 33, so 8 and 16 belong to the
  // list and merge part.
  EXPECT_EQ(Notices(0x1), (std::vector<int>{2, 4, 8, 16, 33}));
}

TEST_F(SyncTest, FailedSyncSkipsListAndMerge) {
  g_syncResult = -1;
  ASSERT_EQ(tmq_hc_StartCloudSync(0x1), 0);
  ASSERT_TRUE(WaitActiveClear());
  tmq_hc_StopSyncJob(nullptr, &book_);
  EXPECT_EQ(book_.jobState, TMQ_SYNC_FAILED);
  EXPECT_EQ(g_lists.load(), 0);
  EXPECT_EQ(g_merges.load(), 0);
  EXPECT_EQ(Notices(0x1), (std::vector<int>{2, 4, 33}));
}

TEST_F(SyncTest, StoreAskingToStopEndsTheJob) {
  g_reportStop = true;
  ASSERT_EQ(tmq_hc_StartCloudSync(0x1), 0);
  ASSERT_TRUE(WaitActiveClear());
  tmq_hc_StopSyncJob(nullptr, &book_);
  EXPECT_EQ(book_.jobState, TMQ_SYNC_STOP);
  EXPECT_EQ(g_lists.load(), 0);
  auto n = Notices(0x1);
  ASSERT_FALSE(n.empty());
  // Masking out the lowest bit accepts either 32 or 33 as the closing notice.
  EXPECT_EQ(n.back() & ~1, 32);
}

TEST_F(SyncTest, NothingToSendSkipsTheMerge) {
  g_listResult = 43;
  ASSERT_EQ(tmq_hc_StartCloudSync(0x1), 0);
  ASSERT_TRUE(WaitActiveClear());
  tmq_hc_StopSyncJob(nullptr, &book_);
  EXPECT_EQ(g_lists.load(), 1);
  // An empty list is no failure: the result state ends at 0, as after a completed merge.
  EXPECT_EQ(book_.resultState, 0);
  EXPECT_EQ(g_merges.load(), 0);
}

TEST_F(SyncTest, StoppingJoinsARunningJobAndClearsTheService) {
  g_loopUntilStopped = true;
  ASSERT_EQ(tmq_hc_StartCloudSync(0x1), 0);
  // Waits until the thread is inside FakeSync(), otherwise the state read below could still be the
  // one before running.
  for (int i = 0; i < 5000 && !g_syncRunning; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(g_syncRunning);
  int32_t state = 0, result = 0;
  EXPECT_EQ(tmq_hc_GetSyncState(0x1, &state, &result), 0);
  EXPECT_EQ(state, TMQ_SYNC_RUNNING);
  EXPECT_EQ(result, TMQ_SYNC_QUEUED);
  EXPECT_EQ(tmq_hc_GetSyncState(0x800, &state, &result), 22) << "no such job";
  const auto t0 = std::chrono::steady_clock::now();
  // A mask of 0 starts nothing; it stops the running job, joins its thread and clears the sync and
  // merge functions. Later calls therefore answer 33.
  ASSERT_EQ(tmq_hc_StartCloudSync(0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_TRUE(g_syncReturned) << "the thread ended before the stop returned";
  EXPECT_EQ(book_.thread, nullptr);
  EXPECT_EQ(core_->sync.syncFn, nullptr);
  EXPECT_EQ(core_->sync.mergeFn, nullptr);
  EXPECT_EQ(tmq_hc_GetSyncState(0x1, &state, &result), 33);
  EXPECT_EQ(tmq_hc_StartCloudSync(0x1), 33);
}

TEST_F(SyncTest, ResetOfStatesAfterReload) {
  book_.jobState = TMQ_SYNC_RUNNING;
  book_.resultState = TMQ_SYNC_MERGE;
  tmq_hc_ResetSyncJobState(&book_);
  EXPECT_EQ(book_.jobState, TMQ_SYNC_IDLE);
  EXPECT_EQ(book_.resultState, TMQ_SYNC_IDLE);
  // The result state stood at merge, so the reset also tells the store that its merge did not
  // succeed.
  EXPECT_EQ(g_mergeDone.load(), 0);
  book_.jobState = 78;
  book_.resultState = TMQ_SYNC_QUEUED;
  tmq_hc_ResetSyncJobState(&book_);
  // A job state of 78 survives the reset, unlike the running state above, while the queued result
  // still goes back to idle.
  EXPECT_EQ(book_.jobState, 78);
  EXPECT_EQ(book_.resultState, TMQ_SYNC_IDLE);
}

TEST(StoreSupport, IndexCheckSmallestNameAndKinds) {
  // Starts at 99 to show that a refused check also writes the output, as 0.
  uint32_t out = 99;
  TmqStoreCounts none{0, 0, 0};
  EXPECT_EQ(tmq_hc_CheckStoreIndex(&none, 0, "name", &out), 0);
  EXPECT_EQ(out, 0u);
  // With {10, 3, 5}, an empty name yields the second count, 3, as its index; without a name, index
  // 4 passes and 5 is refused. Once the second count has reached the third, as in {10, 5, 5}, an
  // empty name is refused too.
  TmqStoreCounts s{10, 3, 5};
  EXPECT_EQ(tmq_hc_CheckStoreIndex(&s, 0, "name", &out), 1);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(tmq_hc_CheckStoreIndex(&s, 0, "", &out), 1);
  EXPECT_EQ(out, 3u);
  EXPECT_EQ(tmq_hc_CheckStoreIndex(&s, 4, nullptr, &out), 1);
  EXPECT_EQ(out, 4u);
  EXPECT_EQ(tmq_hc_CheckStoreIndex(&s, 5, nullptr, &out), 0);
  EXPECT_EQ(out, 0u);
  TmqStoreCounts full{10, 5, 5};
  EXPECT_EQ(tmq_hc_CheckStoreIndex(&full, 0, "", &out), 0);

  // Rows are 4 bytes apart. Of the two equal names "a" the first wins, giving index 1; a count of
  // 0 gives -1.
  const char names[3][4] = {"b", "a", "a"};
  EXPECT_EQ(tmq_hc_FindSmallestName(&names[0][0], 4, 3), 1);
  EXPECT_EQ(tmq_hc_FindSmallestName(&names[0][0], 4, 1), 0);
  EXPECT_EQ(tmq_hc_FindSmallestName(&names[0][0], 4, 0), -1);

  const int32_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 21, 22, 23, 9};
  // Bits follow no order of the kinds, so each pair is spelled out; the last kind, 9, has no bit
  // and gives 0.
  const uint32_t bits[] = {0x1, 0x10, 0x4, 0x2, 0x20, 0x200, 0x8, 0x80, 0x40, 0x100, 0x400, 0};
  for (size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(tmq_hc_SyncKindBit(kinds[i]), bits[i]) << kinds[i];
}
