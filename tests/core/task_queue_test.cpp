// The task queue, the core worker, the core lock and the locking wrappers.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/base_api.h"
#include "core/task_api.h"
#include "core_fixture.h"
#include "platform/sync.h"

using namespace coretest;

namespace {

// The helpers read the queue's fields without taking its lock, which is sound only while no other
// thread uses the queue.
class TaskQueueTest : public CoreTest {
 protected:
  // The queue with its lock and event but no worker, so that the test alone
  // posts and takes.
  void QueueOnly() {
    InitCore();
    // Given as the second argument, the flag still leaves the engine with a task queue. Given as
    // the first argument of Create, it leaves none, as WithoutWorkerTheQueueAndLockDoNothing
    // shows.
    DefaultParams(0, TMQ_CF_NO_WORKER);
    ASSERT_EQ(tmq_hc_InitEngine(ctx_, &params_), 0);
    q_ = core_->state->taskQueue;
    ASSERT_NE(q_, nullptr);
    q_->lock = core_->portApi.createLock();
    q_->wakeEvent = core_->portApi.createEvent(0, 0);
    core_->state->coreLock = core_->portApi.createLock();
  }
  // Pending entries lie in one run from head, without wrapping round: head 3 and count 5 means
  // slots 3 to 7.
  std::vector<TmqTaskEntry> Live() const {
    std::vector<TmqTaskEntry> v;
    for (int i = 0; i < q_->count; ++i) v.push_back(q_->entries[q_->head + i]);
    return v;
  }
  std::vector<int32_t> Types() const {
    std::vector<int32_t> v;
    for (auto& e : Live()) v.push_back(e.type);
    return v;
  }
  TmqTaskQueue* q_ = nullptr;
};

// Polls about once a millisecond and returns as soon as the condition holds. The check after the
// loop covers a change during the last sleep.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  for (int i = 0; i < ms; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// Searches everything posted so far, so an old message can still match. A test must give each
// awaited result its own wParam.
bool PostedMessage(uint32_t message, uintptr_t wParam) {
  for (auto& p : PostedCopy())
    if (p.message == message && p.wParam == wParam && p.window == kNotifyWindow) return true;
  return false;
}

}  // namespace

// The queue holds one entry per type. Posting 1, 3, 1 leaves 3, 1, and the words 12 and 13 replace
// 10 and 11.
TEST_F(TaskQueueTest, RepeatedTypeMovesToTheEndWithItsNewWords) {
  QueueOnly();
  tmq_hc_PostTask(1, 10, 11);
  tmq_hc_PostTask(3, 30, 31);
  tmq_hc_PostTask(1, 12, 13);
  ASSERT_EQ(Types(), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(Live()[1].word1, 12u);
  EXPECT_EQ(Live()[1].word2, 13u);
}

// Here the repeated type is already last, so nothing changes place, yet its words must still be
// replaced.
TEST_F(TaskQueueTest, RepostOfTheLastEntryKeepsTheNewerWords) {
  QueueOnly();
  tmq_hc_PostTask(3, 0xA, 0xB);
  tmq_hc_PostTask(3, 0xC, 0xD);  // a newer destination
  ASSERT_EQ(q_->count, 1);
  EXPECT_EQ(Live()[0].word1, 0xCu);
  EXPECT_EQ(Live()[0].word2, 0xDu);
}

// The queue holds eight entries. The ninth post pushes out type 1, and the remaining entries start
// at slot 0 again.
TEST_F(TaskQueueTest, NinthTypeDropsTheOldest) {
  QueueOnly();
  for (int t = 1; t <= 9; ++t) tmq_hc_PostTask(t, uint32_t(t), 0);
  EXPECT_EQ(Types(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(q_->head, 0);
}

TEST_F(TaskQueueTest, TakeFollowsTheHeadAndCompactsWhenFull) {
  QueueOnly();
  uint32_t w1 = 99, w2 = 99;
  EXPECT_EQ(tmq_hc_TakeTask(&w1, &w2), 0);
  EXPECT_EQ(q_->runningType, 0);
  for (int t = 1; t <= 8; ++t) tmq_hc_PostTask(t, uint32_t(100 + t), 0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(tmq_hc_TakeTask(&w1, &w2), i);
    EXPECT_EQ(w1, uint32_t(100 + i));
    EXPECT_EQ(q_->runningType, i);
  }
  // Five entries are left after three takes. If they still lay in slots 3 to 7, type 20 would need
  // slot 8, past the end, so they have to move down first.
  tmq_hc_PostTask(20, 0, 0);
  EXPECT_EQ(Types(), (std::vector<int32_t>{4, 5, 6, 7, 8, 20}));
  EXPECT_LE(q_->head + q_->count, 8);
  tmq_hc_PostTask(21, 0, 0);
  tmq_hc_PostTask(22, 0, 0);
  tmq_hc_PostTask(23, 0, 0);  // full: oldest (4) dropped
  EXPECT_EQ(Types(), (std::vector<int32_t>{5, 6, 7, 8, 20, 21, 22, 23}));
  // Posting leaves runningType alone; it keeps the last type taken, 3, until this call.
  tmq_hc_ClearTaskBusy(q_);
  EXPECT_EQ(q_->runningType, 0);
}

namespace {
std::atomic<int> g_resets{0};
void CountReset() { ++g_resets; }
}  // namespace

TEST_F(TaskQueueTest, CancelStopsTheRunningSearchAndRemovesItsType) {
  QueueOnly();
  tmq_hc_Hooks()->poiResetResults = CountReset;
  tmq_hc_PostTask(7, 1, 0);
  ASSERT_EQ(tmq_hc_TakeTask(nullptr, nullptr), 7);  // the search runs
  tmq_hc_PostTask(1, 0, 0);
  // Type 7 can be queued again while a 7 is running, because a taken entry is no longer in the
  // queue. Cancelling removes this queued one and keeps 1 and 13 in order.
  tmq_hc_PostTask(7, 2, 0);
  tmq_hc_PostTask(13, 0, 0);
  EXPECT_EQ(tmq_hc_IsTaskBusy(), 7);
  EXPECT_EQ(tmq_hc_CancelTask(7), 0);
  EXPECT_EQ(g_resets.load(), 1);
  EXPECT_EQ(Types(), (std::vector<int32_t>{1, 13}));
  EXPECT_EQ(core_->taskApi.isTaskBusy(), 7) << "the running type clears when the job ends";
}

// With a null queue a post is dropped, and take, cancel and the busy queries answer 0 instead of
// failing.
TEST_F(CoreTest, WithoutWorkerTheQueueAndLockDoNothing) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  EXPECT_EQ(core_->state->taskQueue, nullptr);
  tmq_hc_PostTask(3, 1, 2);
  EXPECT_EQ(tmq_hc_TakeTask(nullptr, nullptr), 0);
  EXPECT_EQ(tmq_hc_CancelTask(3), 0);
  EXPECT_EQ(tmq_hc_IsTaskBusy(), 0);
  EXPECT_TRUE(WaitFor([] { return tmq_hc_IsTaskBusyFlush() == 0; }));
  tmq_hc_Lock(core_);  // no lock: returns at once
  tmq_hc_Unlock(core_);
}

// ---- the worker on its own thread ----

namespace {
int RouteSum(uint32_t a, uint32_t b) { return int(a + b); }
std::atomic<int> g_steps{0};
// Answers the delay on the first two calls and 0 on the third. A non-zero answer makes the worker
// queue the step again, and the 2 written to state comes back as the wParam of base + 1.
int Step(uint32_t delay, int* state) {
  *state = 2;
  return ++g_steps < 3 ? int(delay) : 0;
}
// Names the type to queue next. The worker passes the original words on, so 40 and 2 reach
// RouteSum and give 42.
int32_t FollowUpToRoute(uint32_t, uint32_t) { return TMQ_TASK_ROUTE; }
int SwapEnds(uint32_t type) { return int(100 + type); }
int32_t AvoidManeuver(uint32_t index) { return int32_t(200 + index); }
std::atomic<int> g_searches{0};
int Search(uint32_t) { return ++g_searches; }
int NotCurrent(uint32_t) { return 0; }
}  // namespace

// The route results 11, 42, 103, 204 and 2 all differ, so each wait can be met only by its own
// job.
TEST_F(CoreTest, WorkerRunsJobsAndPostsResults) {
  TmqModuleHooks* hk = tmq_hc_Hooks();
  hk->routeRequest = RouteSum;
  hk->simStep = Step;
  hk->routeFollowUp = FollowUpToRoute;
  hk->poiSearch = Search;
  hk->poiIsCurrentSearch = NotCurrent;
  ASSERT_EQ(Create(0, TMQ_CF_NO_WORKER), 0);

  tmq_hc_PostTask(TMQ_TASK_ROUTE, 5, 6);
  EXPECT_TRUE(WaitFor([] { return PostedMessage(1024 + 5, 11); })) << "route result as base + 5";

  tmq_hc_PostTask(TMQ_TASK_SIM_STEP, 3, 0);
  EXPECT_TRUE(WaitFor([] { return g_steps.load() >= 3; }));
  EXPECT_TRUE(WaitFor([] {
    int n = 0;
    for (auto& p : PostedCopy()) n += p.message == 1024 + 1 && p.wParam == 2;
    return n == 3;
  })) << "three steps, each reporting the drive state";
  // Gives a wrongly repeated step time to run before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(g_steps.load(), 3) << "a step answering 0 is not queued again";

  tmq_hc_PostTask(TMQ_TASK_ROUTE_FOLLOW_UP, 40, 2);
  EXPECT_TRUE(WaitFor([] { return PostedMessage(1024 + 5, 42); })) << "follow-up queued as a route request";

  // Task 6 swaps the route's ends, task 9 avoids the road of a maneuver.
  hk->routeOperation = SwapEnds;
  hk->routeAvoidManeuver = AvoidManeuver;
  tmq_hc_PostTask(TMQ_TASK_ROUTE_OP, 3, 0);
  EXPECT_TRUE(WaitFor([] { return PostedMessage(1024 + 5, 103); }));
  tmq_hc_PostTask(TMQ_TASK_ROUTE_OP2, 4, 0);
  EXPECT_TRUE(WaitFor([] { return PostedMessage(1024 + 5, 204); })) << "task 9 runs the avoid, not the swap";

  tmq_hc_PostTask(TMQ_TASK_POI_SEARCH, 77, 0);
  // Queued behind the search, so once its result 2 arrives the worker has already dealt with the
  // search and a count of 0 is conclusive.
  tmq_hc_PostTask(TMQ_TASK_ROUTE, 1, 1);
  EXPECT_TRUE(WaitFor([] { return PostedMessage(1024 + 5, 2); }));
  EXPECT_EQ(g_searches.load(), 0) << "a search record that is not current is dropped";
  EXPECT_TRUE(WaitFor([] { return tmq_hc_IsTaskBusyFlush() == 0; }));
}

// The locking wrappers and the worker's jobs never run at the same time.
namespace {
std::atomic<int> g_inFlight{0};
std::atomic<int> g_maxInFlight{0};
std::atomic<int> g_calls{0};
// Counts the callers inside at the same moment and keeps the highest count; two overlapping
// callers would raise it to 2.
void Enter() {
  int n = ++g_inFlight;
  int m = g_maxInFlight.load();
  // A failed exchange reloads m, so the loop ends once this thread's count is stored or another
  // has stored one at least as high.
  while (n > m && !g_maxInFlight.compare_exchange_weak(m, n)) {
  }
  // Gives other threads a chance to run while this one is inside, which makes a missing lock more
  // likely to show.
  std::this_thread::yield();
  ++g_calls;
  --g_inFlight;
}
int Probe(int v) {
  Enter();
  return v + 1;
}
int ProbeJob() {
  Enter();
  return 0;
}
int ProbeOption2(int, intptr_t) {
  Enter();
  return 0;
}
}  // namespace

TEST_F(CoreTest, LockingWrappersSerialiseConcurrentCallers) {
  tmq_hc_Hooks()->mapUpdateTick = ProbeJob;
  tmq_hc_Hooks()->moduleOption2 = ProbeOption2;
  ASSERT_EQ(Create(0, TMQ_CF_NO_WORKER), 0);
  // Confirms that the table holds the locking wrapper; otherwise the even-numbered threads would
  // be calling something else.
  ASSERT_EQ(core_->baseApi.setOption2, &TmqLocked<tmq_hc_SetOption2>::call);
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 2000; ++i) {
        if (t % 2) EXPECT_EQ(TmqLocked<Probe>::call(i), i + 1);
        else core_->baseApi.setOption2(1, i);  // through the registry's table
        if (i % 100 == 0) tmq_hc_PostTask(TMQ_TASK_MAP_UPDATE, 0, 0);
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_TRUE(WaitFor([] { return tmq_hc_IsTaskBusy() == 0; }));
  // Six threads make 2000 calls each, 12000 in all. Map updates add to that, but repeated posts of
  // one type merge, so their number varies and only a lower bound holds.
  EXPECT_GE(g_calls.load(), 12000);
  EXPECT_EQ(g_maxInFlight.load(), 1);
}

namespace {
void* NoBlock(uint32_t) { return nullptr; }
}  // namespace

TEST_F(CoreTest, CoreAllocReleasesTheLockWhenItFails) {
  ASSERT_EQ(Create(0, TMQ_CF_NO_WORKER), 0);
  auto* lock = static_cast<plat::CriticalSection*>(core_->state->coreLock);
  // Tries from a second thread because a critical section lets its owner enter again, so a try
  // from the test's own thread would succeed even with the lock held.
  auto otherThreadCanLock = [lock] {
    bool got = false;
    std::thread th([&] {
      got = plat::try_enter_critical_section(lock);
      if (got) plat::leave_critical_section(lock);
    });
    th.join();
    return got;
  };
  void* b = tmq_hc_CoreAlloc(64, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(otherThreadCanLock()) << "keep-lock 0 holds the core lock until the free";
  // The free is given the same 0 as the allocation and releases the lock that the allocation kept.
  tmq_hc_CoreFree(b, 0);
  EXPECT_TRUE(otherThreadCanLock());

  tmq_hc_Hooks()->dalAlloc = NoBlock;
  EXPECT_EQ(tmq_hc_CoreAlloc(64, 0), nullptr);
  EXPECT_TRUE(otherThreadCanLock()) << "a failed allocation leaves no lock held";
  core_->flags &= ~TMQ_CORE_DATA_OPEN;
  EXPECT_EQ(tmq_hc_CoreAlloc(64, 0), nullptr);
  EXPECT_TRUE(otherThreadCanLock());
}
