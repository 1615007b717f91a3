// Tile jobs: the job-slot state machine under a deterministic fake host (locks
// that record their holder, events as flags, a wait that runs the worker steps
// it is waiting for), and the same requests, releases and cancels with one and
// two real worker threads (also built with ThreadSanitizer, see tests/tile/CMakeLists.txt).
#include "tile/jobs/tile_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// ---- deterministic fake host ----

struct FakeHost {
  // Counts holds of the single job lock; FakeEnter and FakeWait both expect it to be 0, so a
  // nested lock or a wait under the lock fails the test.
  int lockDepth = 0;
  std::map<void*, bool> events;  // signalled state
  // Handles in the order they were waited on, recorded even when the event was already set.
  std::vector<void*> waited;
  std::vector<int32_t> timers;
  // Buffer and byte count of each result handed back through releaseResult.
  std::vector<std::pair<void*, int32_t>> released;
  std::function<void()> onBlockedWait;  // runs worker steps while the UI thread would wait
  int eventCounter = 0;
  char lockObject = 0;
};
// The fake service functions get no user pointer, so they reach the host through this global.
// Start sets it and TearDown clears it after the stop has made its last calls.
FakeHost* g_fake = nullptr;

void* FakeCreateLock() { return &g_fake->lockObject; }
void FakeDeleteLock(void*) {}
void FakeEnter(void*) {
  EXPECT_EQ(g_fake->lockDepth, 0) << "the job lock is not re-entered";
  ++g_fake->lockDepth;
}
void FakeLeave(void*) { --g_fake->lockDepth; }
// Makes distinct handles that are never dereferenced: the first counter value gives 0x1000 + 16 =
// 0x1010. The second argument is ignored and FakeWait never clears a flag, so every fake event
// behaves as manual-reset.
void* FakeCreateEvent(int initial, int) {
  void* e = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + 16 * ++g_fake->eventCounter));
  g_fake->events[e] = initial != 0;
  return e;
}
int FakeReset(void* e) {
  g_fake->events.at(e) = false;
  return 0;
}
// The lookup throws for a handle that was not created or is already deleted, so a stale handle
// fails the test instead of adding an entry to the map.
int FakeSet(void* e) {
  g_fake->events.at(e) = true;
  return 0;
}
void FakeDeleteEvent(void* e) { g_fake->events.erase(e); }
// Stands in for blocking. If the event is clear, the hook gets one chance to make progress, and
// the event must be set afterwards. An unknown handle is a failure and returns 2, as RWait does.
int FakeWait(void* h, int32_t) {
  EXPECT_EQ(g_fake->lockDepth, 0) << "no wait under the job lock";
  g_fake->waited.push_back(h);
  auto it = g_fake->events.find(h);
  if (it == g_fake->events.end()) {
    ADD_FAILURE() << "wait on a handle that was never created";
    return 2;
  }
  if (!it->second && g_fake->onBlockedWait) g_fake->onBlockedWait();
  EXPECT_TRUE(g_fake->events.at(h)) << "the wait would never end";
  return 0;
}
// Fake threads never run on their own: the tests drive the worker steps. Waiting
// for one (at stop) finds it ended.
void* FakeCreateThread(uint32_t (*)(void*), void*) {
  void* t = reinterpret_cast<void*>(static_cast<uintptr_t>(0x9000 + 16 * ++g_fake->eventCounter));
  g_fake->events[t] = true;
  return t;
}
int FakeCloseThread(void*, uint32_t*) { return 0; }

TmqTileHostServices FakeServices() {
  TmqTileHostServices s{};
  s.createThread = FakeCreateThread;
  s.closeThread = FakeCloseThread;
  s.createLock = FakeCreateLock;
  s.deleteLock = FakeDeleteLock;
  s.enterLock = FakeEnter;
  s.leaveLock = FakeLeave;
  s.createEvent = FakeCreateEvent;
  s.resetEvent = FakeReset;
  s.setEvent = FakeSet;
  s.deleteEvent = FakeDeleteEvent;
  s.wait = FakeWait;
  return s;
}

// Column, row and zoom are what the tests vary. The key text is just the column in decimal, so
// Tile(5, 7) gets "5"; it is not a real quad key.
TmqTileJobRequest Tile(int32_t column, int32_t row, int32_t zoom = 12) {
  TmqTileJobRequest j;
  j.column = column;
  j.row = row;
  j.zoom = zoom;
  std::snprintf(j.quadKey, sizeof(j.quadKey), "%d", column);
  return j;
}

// Drives the job state from one thread: a test plays the UI thread through the tmq_tile calls and
// the workers through Step or its three separate parts, so every interleaving is chosen by the
// test.
class TileJobsFake : public ::testing::Test {
 protected:
  void SetUp() override { Start(2); }
  void TearDown() override {
    // A stopped state has a null jobLock, which keeps a test that already stopped from stopping
    // twice. The stop still calls the fake services, so g_fake must be valid until it returns.
    if (jobs_.jobLock != nullptr) tmq_tile_StopTileJobs(&jobs_);
    g_fake = nullptr;
  }
  // Builds a fresh host and job state. A test that calls it again must stop the old state first,
  // because that state's handles belong to the host being replaced here.
  void Start(int workers) {
    fake_ = std::make_unique<FakeHost>();
    g_fake = fake_.get();
    services_ = FakeServices();
    // Rebuilds the state in place, so every field returns to its default while the address stays
    // the same. The explicit destructor call has to come before the placement new.
    jobs_.~TmqTileJobState();
    new (&jobs_) TmqTileJobState();
    jobs_.hostUser = this;
    jobs_.runUser = this;
    // The callback captures nothing, because it is stored as a plain function; the fixture comes
    // in through runUser. Its return value is the job result that the test chose in result_.
    jobs_.runJob = [](void* user, TmqTileJobSlot*, int, TmqTileJobWorker*, const TmqTileJobRequest* job, TmqTileJobOutput* out) {
      auto* self = static_cast<TileJobsFake*>(user);
      self->ran_.push_back(job->column);
      if (self->giveBuffer_) {
        // The buffer is a fixture member, not a heap block, so the release callback below may only
        // record it and must not free it.
        out->buffer = &self->buffer_;
        out->bytes = 64;
      }
      return self->result_;
    };
    jobs_.releaseResult = [](void*, void* buffer, int32_t bytes) { g_fake->released.push_back({buffer, bytes}); };
    jobs_.armTimer = [](void*, uint32_t id, int32_t delay) -> void* {
      EXPECT_EQ(id, kTileRedrawTimer);
      g_fake->timers.push_back(delay);
      // A non-null handle tells the job state that the timer is armed, which holds back further
      // arming until retryTimer is null again.
      return reinterpret_cast<void*>(0x7000);
    };
    ASSERT_EQ(tmq_tile_StartTileJobs(&jobs_, &services_, workers), 0);
    ASSERT_EQ(jobs_.WorkerCount(), workers);
  }
  // One worker step: take, run and settle the first pending job; its slot or -1.
  int Step(int worker = 0) {
    TmqTileJobWorker* w = &jobs_.workers[worker];
    const int slot = tmq_tile_TakeTileJob(w);
    // The result of the run is passed on to the finish step. Tests that need a release or cancel
    // in the middle call take, run and finish themselves.
    if (slot >= 0) tmq_tile_FinishTileJob(w, slot, tmq_tile_RunTileJob(w, slot));
    return slot;
  }
  uint32_t State(int i) const { return jobs_.slots[i].State(); }

  std::unique_ptr<FakeHost> fake_;
  TmqTileHostServices services_{};
  TmqTileJobState jobs_;
  std::vector<int32_t> ran_;
  int result_ = 0;
  // When false, jobs finish without a buffer, so nothing reaches the released list.
  bool giveBuffer_ = false;
  int buffer_ = 0;
};

TEST_F(TileJobsFake, SameTileTwiceIsOneJobMarkedWanted) {
  const TmqTileJobRequest first = Tile(5, 7);
  EXPECT_EQ(tmq_tile_RequestTiles(&jobs_, &first, kTileJobTrafficTile), 0);
  const TmqTileJobRequest again = Tile(5, 7);
  jobs_.slots[3].state &= ~kTileJobWanted;  // as a GL frame would clear it
  EXPECT_EQ(tmq_tile_RequestTiles(&jobs_, &again, kTileJobTrafficTile), 0);
  int queued = 0;
  // Each comparison adds 0 or 1, so the sum is the number of pending slots; a duplicate job would
  // make it 2.
  for (int i = 0; i < kTileJobSlotCount; ++i) queued += State(i) == kTileJobPending;
  EXPECT_EQ(queued, 1);
  // The last free slot takes a new job; the match set its wanted bit again.
  EXPECT_EQ(State(3), kTileJobPending);
  EXPECT_NE(jobs_.slots[3].state & kTileJobWanted, 0u);
  EXPECT_EQ(jobs_.slots[3].keyA, 5);
  // The low ten bits of params hold the zoom, here the default 12 from Tile.
  EXPECT_EQ(jobs_.slots[3].params & 0x3FF, 12u);
  // A request sets the work event, which is what a sleeping worker would be woken by.
  EXPECT_TRUE(fake_->events.at(jobs_.workEvent));
  // The same column and row of another kind is another job.
  EXPECT_EQ(tmq_tile_RequestTiles(&jobs_, &again, kTileJobMapTile), 0);
  EXPECT_EQ(State(2), kTileJobPending);
}

// Columns 0 to 3 go into slots 3, 2, 1 and 0 in that order, which explains the slot contents
// checked at the end.
TEST_F(TileJobsFake, FullSlotsOverwriteAnUnwantedPendingJobOrOverflow) {
  for (int i = 0; i < 4; ++i) {
    const TmqTileJobRequest j = Tile(i, 0);
    ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &j, kTileJobMapTile), 0);
  }
  // All wanted: the fifth distinct request overflows, and so does every later one.
  const TmqTileJobRequest fifth = Tile(9, 9);
  EXPECT_EQ(tmq_tile_RequestTiles(&jobs_, &fifth, kTileJobMapTile), kTileJobsBusy);
  // This tile is already queued in slot 3, yet it is refused too: once a request has overflowed,
  // even a match is turned down until BeginTileFrame starts the next frame.
  const TmqTileJobRequest sixth = Tile(0, 0);
  EXPECT_EQ(tmq_tile_RequestTiles(&jobs_, &sixth, kTileJobMapTile), kTileJobsBusy);
  tmq_tile_BeginTileFrame(&jobs_);
  // None wanted any more: the new job overwrites the first pending slot.
  for (TmqTileJobSlot& s : jobs_.slots) s.state &= ~kTileJobWanted;
  EXPECT_EQ(tmq_tile_RequestTiles(&jobs_, &fifth, kTileJobMapTile), 0);
  // Slot 0 held column 3 and now holds the new column 9; the jobs in the other slots are kept.
  EXPECT_EQ(jobs_.slots[0].keyA, 9);
  EXPECT_EQ(jobs_.slots[1].keyA, 2);  // slots fill from the last free one
}

TEST_F(TileJobsFake, ExclusiveJobsRunAloneInSlotZero) {
  const TmqTileJobRequest tile = Tile(1, 1);
  const TmqTileJobRequest labels;
  ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &tile, kTileJobTrafficTile), 0);
  // A label job needs all slots empty. This refusal is -1 rather than kTileJobsBusy, and it does
  // not count as an overflow: the later label request succeeds with no new frame begun.
  EXPECT_EQ(tmq_tile_RequestTiles(&jobs_, &labels, kTileJobLabels), -1);
  ASSERT_EQ(Step(), 3);
  // The finished tile is done but still occupies slot 3, so it must be released before the
  // exclusive job can be accepted.
  ASSERT_EQ(tmq_tile_ReleaseTileJobs(&jobs_, kTileJobTrafficTile), 0);
  ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &labels, kTileJobLabels), 0);
  EXPECT_EQ(jobs_.slots[0].Kind(), kTileJobLabels);
  // While slot 0 holds an exclusive job every request overflows.
  EXPECT_EQ(tmq_tile_RequestTiles(&jobs_, &tile, kTileJobTrafficTile), kTileJobsBusy);
  // Ends the overflow caused by the refused tile request above.
  tmq_tile_BeginTileFrame(&jobs_);
  // A finished label job frees its slot.
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(State(0), kTileJobFree);
}

TEST_F(TileJobsFake, JobResultsSettleTheSlotAndArmTheRedrawTimerOnce) {
  // One row gives the job kind, the code returned by the run, the slot state expected afterwards
  // and the delay passed to the timer.
  struct Case {
    uint32_t kind;
    int result;
    uint32_t state;
    int32_t delay;
  } cases[] = {
      {kTileJobTrafficTile, 0, kTileJobDone, 7},
      {kTileJobTrafficTile, kTileJobPendingData, kTileJobFree, 1000},
      {kTileJobTrafficTile, kTileJobNoData, kTileJobFree, 2000},
      {kTileJobTrafficTile, kTileJobNoMemory, kTileJobFree, 250},
      {kTileJobDataBlock, 216, kTileJobFree, 1000},  // data-engine codes become -202/-203 for kinds 1 and 16
      {kTileJobMapTile, 218, kTileJobFree, 2000},
      {kTileJobTrafficTile, 216, kTileJobDone, 7},  // passed through for other kinds
  };
  for (const Case& c : cases) {
    // Without this the timer armed by the previous row would still count as armed and this row
    // would record no delay.
    jobs_.retryTimer = nullptr;
    fake_->timers.clear();
    result_ = c.result;
    TmqTileJobRequest j = Tile(3, 4);
    j.dataId = 3;
    ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &j, c.kind), 0);
    const int slot = Step();
    ASSERT_GE(slot, 0);
    EXPECT_EQ(State(slot), c.state) << c.result;
    EXPECT_EQ(fake_->timers, std::vector<int32_t>({c.delay})) << c.result;
    EXPECT_TRUE(fake_->events.at(jobs_.workers[0].idleEvent));
    // The mask selects every kind. Rows that end in the done state keep their slot until this
    // call, so each row starts with free slots.
    tmq_tile_ReleaseTileJobs(&jobs_, ~0u);
  }
  // An armed timer is not armed again.
  result_ = 0;
  const TmqTileJobRequest j = Tile(8, 8);
  ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &j, kTileJobTrafficTile), 0);
  Step();
  // The single entry was recorded by the last table row; finishing this job added none.
  EXPECT_EQ(fake_->timers.size(), 1u);
}

// The job is taken and run but not finished when the release comes, so the slot cannot be freed
// yet. It is marked cancelled, and the finish step then frees it, returns the buffer and arms no
// timer.
TEST_F(TileJobsFake, ReleaseMarksARunningJobCancelledAndItsResultIsDropped) {
  giveBuffer_ = true;
  const TmqTileJobRequest j = Tile(2, 2);
  ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &j, kTileJobDataBlock), 0);
  TmqTileJobWorker* w = &jobs_.workers[0];
  const int slot = tmq_tile_TakeTileJob(w);
  ASSERT_EQ(slot, 3);
  // Taking a job clears the worker's idle event; CancelTileJobs waits on that event.
  EXPECT_FALSE(fake_->events.at(w->idleEvent));
  const int r = tmq_tile_RunTileJob(w, slot);
  EXPECT_EQ(tmq_tile_ReleaseTileJobs(&jobs_, kTileJobDataBlock), 0);
  EXPECT_EQ(State(slot), kTileJobCancelled);
  tmq_tile_FinishTileJob(w, slot, r);
  EXPECT_EQ(State(slot), kTileJobFree);
  ASSERT_EQ(fake_->released.size(), 1u);
  EXPECT_EQ(fake_->released[0].first, &buffer_);
  EXPECT_TRUE(fake_->timers.empty());
  // A finished result is harvested from the slot until a release gives it back.
  ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &j, kTileJobDataBlock), 0);
  ASSERT_EQ(Step(), 3);
  EXPECT_EQ(jobs_.slots[3].result, &buffer_);
  // Bit 0 of dataInfo is set once a data block has its result.
  EXPECT_EQ(jobs_.slots[3].dataInfo & 1u, 1u);
  tmq_tile_ReleaseTileJobs(&jobs_, kTileJobDataBlock);
  // One release is the dropped result of the cancelled run, the other the finished result given
  // back here.
  EXPECT_EQ(fake_->released.size(), 2u);
}

TEST_F(TileJobsFake, CancelWaitsForTheRunningJobAndDropsItsResult) {
  giveBuffer_ = true;
  const TmqTileJobRequest a = Tile(1, 0), b = Tile(2, 0);
  ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &a, kTileJobTrafficTile), 0);
  ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &b, kTileJobTrafficTile), 0);
  TmqTileJobWorker* w = &jobs_.workers[1];
  const int slot = tmq_tile_TakeTileJob(w);
  ASSERT_GE(slot, 0);
  // The UI thread's wait lets the worker finish its job.
  fake_->onBlockedWait = [&] { tmq_tile_FinishTileJob(w, slot, tmq_tile_RunTileJob(w, slot)); };
  EXPECT_EQ(tmq_tile_CancelTileJobs(&jobs_, ~0u), 0);
  for (int i = 0; i < kTileJobSlotCount; ++i) EXPECT_EQ(State(i), kTileJobFree) << i;
  // Two jobs were queued but only one had been taken; the other was dropped before it ran and so
  // had no buffer to return.
  EXPECT_EQ(fake_->released.size(), 1u);
  EXPECT_FALSE(fake_->events.at(jobs_.workEvent));
  // Both workers are waited for in order, even the one that was idle.
  EXPECT_EQ(fake_->waited, std::vector<void*>({jobs_.workers[0].idleEvent, jobs_.workers[1].idleEvent}));
}

TEST_F(TileJobsFake, CancelWithOneWorkerWaitsOnlyForThatWorker) {
  tmq_tile_StopTileJobs(&jobs_);
  Start(1);
  const TmqTileJobRequest a = Tile(1, 0);
  ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &a, kTileJobTrafficTile), 0);
  TmqTileJobWorker* w = &jobs_.workers[0];
  const int slot = tmq_tile_TakeTileJob(w);
  fake_->onBlockedWait = [&] { tmq_tile_FinishTileJob(w, slot, tmq_tile_RunTileJob(w, slot)); };
  EXPECT_EQ(tmq_tile_CancelTileJobs(&jobs_, kTileJobTrafficTile), 0);
  // Start made a new host, so waits from stopping the first pair of workers are not in this list.
  EXPECT_EQ(fake_->waited, std::vector<void*>({w->idleEvent}));
  EXPECT_EQ(State(slot), kTileJobFree);
}

TEST_F(TileJobsFake, AWorkerFinishingLateLeavesAReusedSlotAlone) {
  giveBuffer_ = true;
  const TmqTileJobRequest a = Tile(1, 0), b = Tile(6, 6);
  ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &a, kTileJobTrafficTile), 0);
  TmqTileJobWorker* w = &jobs_.workers[0];
  const int slot = tmq_tile_TakeTileJob(w);
  const int r = tmq_tile_RunTileJob(w, slot);
  // The job's worker has set its idle event but not yet settled the slot.
  fake_->onBlockedWait = [&] { g_fake->events.at(w->idleEvent) = true; };
  ASSERT_EQ(tmq_tile_CancelTileJobs(&jobs_, ~0u), 0);
  ASSERT_EQ(tmq_tile_RequestTiles(&jobs_, &b, kTileJobTrafficTile), 0);
  ASSERT_EQ(State(slot), kTileJobPending);
  // The slot now belongs to the second job. The late finish must neither store its result there
  // nor change the pending state, or the new request would be lost or show the wrong tile.
  tmq_tile_FinishTileJob(w, slot, r);
  EXPECT_EQ(State(slot), kTileJobPending);
  EXPECT_EQ(jobs_.slots[slot].keyA, 6);
  EXPECT_EQ(jobs_.slots[slot].result, nullptr);
  EXPECT_EQ(fake_->released.size(), 1u);  // the late result went back to the pool
}

TEST_F(TileJobsFake, ClockOffsetOfTrafficStamps) {
  // A difference of up to 7200 either way gives no offset; one more gives 28800 with the sign of
  // the difference. With 7201 the stamps are 1007201 and 1000000, and now goes from 100000 to
  // 128800; with -7201 it goes to 71200.
  struct Case {
    int64_t ahead;
    int32_t offset;
  } cases[] = {{7200, 0}, {-7200, 0}, {7201, 28800}, {-7201, -28800}, {0, 0}};
  for (const Case& c : cases) {
    // The call adds the offset to now, so it is reset for each case to keep the offsets from
    // piling up.
    jobs_.now = 100000;
    tmq_tile_SetClockOffset(&jobs_, static_cast<uint32_t>(1000000 + c.ahead), 1000000);
    EXPECT_EQ(jobs_.clockOffset, c.offset) << c.ahead;
    EXPECT_EQ(jobs_.now, static_cast<uint32_t>(100000 + c.offset));
    // The flag is set even when the offset is 0, so a known clock can be told from one not yet
    // compared.
    EXPECT_NE(jobs_.tileState.load() & kTileStateClockKnown, 0u);
  }
}

// A state that was never started refuses requests with -1, while release and cancel succeed with
// nothing to do. Starting also fails when a host service is null or when three workers are asked
// for.
TEST_F(TileJobsFake, WithoutWorkersEveryOperationReturnsAtOnce) {
  TmqTileJobState none;
  const TmqTileJobRequest a = Tile(1, 0);
  EXPECT_EQ(tmq_tile_RequestTiles(&none, &a, kTileJobTrafficTile), -1);
  EXPECT_EQ(tmq_tile_ReleaseTileJobs(&none, ~0u), 0);
  EXPECT_EQ(tmq_tile_CancelTileJobs(&none, ~0u), 0);
  EXPECT_EQ(tmq_tile_TileWorkerMain(nullptr), -1);
  TmqTileHostServices partial = FakeServices();
  partial.wait = nullptr;
  EXPECT_EQ(tmq_tile_StartTileJobs(&none, &partial, 1), -1);
  EXPECT_EQ(tmq_tile_StartTileJobs(&none, &services_, 3), -1);
}

// ---- real threads ----

struct Event {
  std::mutex m;
  std::condition_variable cv;
  // Read and written under m once the event exists; manual is fixed at creation.
  bool signalled;
  bool manual;
};
struct Thread {
  std::thread t;
  // Written by the thread itself and read after the join, which orders the two without a lock.
  uint32_t code = 0;
};
// Guards g_kinds. RWait receives an untyped handle and needs the map to know whether to cast it to
// an event or a thread.
std::mutex g_handles;
std::map<void*, int> g_kinds;  // 1 event, 2 thread

// A plain mutex is not recursive, so code that entered the job lock twice on one thread would hang
// here.
void* RCreateLock() { return new std::mutex; }
void RDeleteLock(void* l) { delete static_cast<std::mutex*>(l); }
void REnter(void* l) { static_cast<std::mutex*>(l)->lock(); }
void RLeave(void* l) { static_cast<std::mutex*>(l)->unlock(); }
void* RCreateEvent(int initial, int manual) {
  // The braces construct the mutex and condition variable in place, since neither can be copied or
  // moved.
  auto* e = new Event{{}, {}, initial != 0, manual != 0};
  std::lock_guard<std::mutex> g(g_handles);
  g_kinds[e] = 1;
  return e;
}
int RSet(void* h) {
  auto* e = static_cast<Event*>(h);
  {
    std::lock_guard<std::mutex> g(e->m);
    // Changed under the mutex so that a waiter cannot check the flag, miss the change and then
    // sleep through the notification.
    e->signalled = true;
  }
  e->cv.notify_all();
  return 0;
}
int RReset(void* h) {
  auto* e = static_cast<Event*>(h);
  std::lock_guard<std::mutex> g(e->m);
  e->signalled = false;
  return 0;
}
void RDeleteEvent(void* h) {
  {
    std::lock_guard<std::mutex> g(g_handles);
    // Removed before the delete, because a later allocation may get the same address and must not
    // find an old kind.
    g_kinds.erase(h);
  }
  delete static_cast<Event*>(h);
}
void* RCreateThread(uint32_t (*procedure)(void*), void* argument) {
  auto* t = new Thread;
  {
    std::lock_guard<std::mutex> g(g_handles);
    // Registered before the thread starts, so the handle is known by the time anyone can wait on
    // it.
    g_kinds[t] = 2;
  }
  t->t = std::thread([t, procedure, argument] { t->code = procedure(argument); });
  return t;
}
int RCloseThread(void* h, uint32_t* code) {
  auto* t = static_cast<Thread*>(h);
  // RWait may have joined the thread already, and a second join would throw. After this line the
  // exit code can be read and the object deleted.
  if (t->t.joinable()) t->t.join();
  *code = t->code;
  {
    std::lock_guard<std::mutex> g(g_handles);
    g_kinds.erase(h);
  }
  delete t;
  return 0;
}
// Ignores the timeout and waits without limit. The map lock is dropped before blocking; holding it
// would stop other threads from creating, deleting or waiting on handles.
int RWait(void* h, int32_t) {
  int kind;
  {
    std::lock_guard<std::mutex> g(g_handles);
    auto it = g_kinds.find(h);
    if (it == g_kinds.end()) return 2;
    kind = it->second;
  }
  if (kind == 2) {
    auto* t = static_cast<Thread*>(h);
    if (t->t.joinable()) t->t.join();
    return 0;
  }
  auto* e = static_cast<Event*>(h);
  std::unique_lock<std::mutex> lock(e->m);
  // The predicate covers an event that was set before the wait as well as spurious wake-ups.
  e->cv.wait(lock, [e] { return e->signalled; });
  // An auto-reset event is cleared under the same lock, so one set lets a single waiter through
  // even though notify_all wakes them all.
  if (!e->manual) e->signalled = false;
  return 0;
}

TmqTileHostServices RealServices() {
  TmqTileHostServices s{};
  s.createThread = RCreateThread;
  s.closeThread = RCloseThread;
  s.createLock = RCreateLock;
  s.deleteLock = RDeleteLock;
  s.enterLock = REnter;
  s.leaveLock = RLeave;
  s.createEvent = RCreateEvent;
  s.resetEvent = RReset;
  s.setEvent = RSet;
  s.deleteEvent = RDeleteEvent;
  s.wait = RWait;
  return s;
}

// Each slot window has its own pixels; a job paints its window with its column.
struct ThreadedRig {
  TmqTileHostServices services = RealServices();
  TmqTileJobState jobs;
  TmqMapWindow windows[kTileJobSlotCount];
  std::vector<uint32_t> pixels[kTileJobSlotCount];
  std::atomic<int> runs{0};
  // Goes up for each buffer allocated by a job and down for each one released: above zero at the
  // end means a leak.
  std::atomic<int> buffersOut{0};
  // The timer callback can run on several worker threads, so the count needs its own lock.
  std::mutex timerMutex;
  int timersArmed = 0;

  ThreadedRig() {
    for (int i = 0; i < kTileJobSlotCount; ++i) {
      pixels[i].assign(256, 0);
      // The window borrows the vector's storage, so the vector must not be resized after this.
      windows[i].pixelBuffer = reinterpret_cast<uint8_t*>(pixels[i].data());
      jobs.slots[i].window = &windows[i];
    }
    jobs.runUser = this;
    jobs.hostUser = this;
    jobs.runJob = [](void* user, TmqTileJobSlot* slot, int, TmqTileJobWorker* worker, const TmqTileJobRequest* job,
                     TmqTileJobOutput* out) {
      auto* rig = static_cast<ThreadedRig*>(user);
      // The slot's window must use the work area of the worker running the job, so two workers
      // never share scratch data.
      EXPECT_EQ(slot->window->workArea, &worker->workArea);
      auto* px = reinterpret_cast<uint32_t*>(slot->window->pixelBuffer);
      // These writes take no lock on purpose: if two workers ran the same slot at once,
      // ThreadSanitizer would report the race.
      for (int k = 0; k < 256; ++k) px[k] = static_cast<uint32_t>(job->column);
      // Stretches the job so that releases and cancels from the UI thread also hit jobs that are
      // running.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      // The buffer carries the column, which the harvest compares with the slot's keyA to catch a
      // result stored in the wrong slot.
      out->buffer = new int(job->column);
      out->bytes = 4;
      rig->buffersOut.fetch_add(1);
      rig->runs.fetch_add(1);
      return 0;
    };
    jobs.releaseResult = [](void* user, void* buffer, int32_t) {
      delete static_cast<int*>(buffer);
      static_cast<ThreadedRig*>(user)->buffersOut.fetch_sub(1);
    };
    jobs.armTimer = [](void* user, uint32_t, int32_t) -> void* {
      auto* rig = static_cast<ThreadedRig*>(user);
      std::lock_guard<std::mutex> g(rig->timerMutex);
      ++rig->timersArmed;
      return nullptr;  // the UI's next pass would clear it; keep re-arming
    };
  }
};

class TileJobsThreaded : public ::testing::TestWithParam<int> {};

TEST_P(TileJobsThreaded, RequestsReleasesAndCancelsWithRealWorkers) {
  ThreadedRig rig;
  ASSERT_EQ(tmq_tile_StartTileJobs(&rig.jobs, &rig.services, GetParam()), 0);
  EXPECT_EQ(rig.jobs.WorkerCount(), GetParam());
  int cancels = 0;
  for (int frame = 0; frame < 300; ++frame) {
    tmq_tile_BeginTileFrame(&rig.jobs);
    for (int k = 0; k < 3; ++k) {
      // Columns do not repeat: frame 2 asks for 6, 7 and 8. No request can match an earlier one,
      // so the slots stay under pressure and busy is a normal answer.
      const TmqTileJobRequest j = Tile(frame * 3 + k, frame);
      const int r = tmq_tile_RequestTiles(&rig.jobs, &j, k == 2 ? kTileJobDataBlock : kTileJobTrafficTile);
      EXPECT_TRUE(r == 0 || r == kTileJobsBusy) << r;
    }
    // Frames 3, 10, 17 and so on also try a label job, which is refused with -1 when tile jobs
    // hold slots.
    if (frame % 7 == 3) {
      const TmqTileJobRequest labels;
      const int r = tmq_tile_RequestTiles(&rig.jobs, &labels, kTileJobLabels);
      EXPECT_TRUE(r == 0 || r == -1 || r == kTileJobsBusy) << r;
    }
    // Harvest finished results as the GL scene would: under the job lock.
    rig.services.enterLock(rig.jobs.jobLock);
    for (TmqTileJobSlot& s : rig.jobs.slots) {
      if (s.State() == kTileJobDone && s.result != nullptr) {
        EXPECT_EQ(*static_cast<int*>(s.result), s.keyA);
      }
    }
    rig.services.leaveLock(rig.jobs.jobLock);
    // A frame's time: the workers get to run while the UI thread does other work.
    std::this_thread::sleep_for(std::chrono::microseconds(150));
    if (frame % 5 == 0) tmq_tile_ReleaseTileJobs(&rig.jobs, kTileJobDataBlock | kTileJobTrafficTile);
    // True for frames 0, 11, up to 297, which makes 28 cancels; frame 0 releases and cancels in
    // the same pass.
    if (frame % 11 == 0) {
      EXPECT_EQ(tmq_tile_CancelTileJobs(&rig.jobs, ~0u), 0);
      ++cancels;
      // After a cancel no slot is busy and no job runs.
      rig.services.enterLock(rig.jobs.jobLock);
      // This thread is the only one making requests, so the slots cannot fill again between the
      // cancel and this check.
      for (const TmqTileJobSlot& s : rig.jobs.slots) EXPECT_EQ(s.State(), kTileJobFree);
      rig.services.leaveLock(rig.jobs.jobLock);
    }
  }
  // Waits for running jobs and returns finished results, so the buffer count can be checked once
  // the workers have stopped.
  EXPECT_EQ(tmq_tile_CancelTileJobs(&rig.jobs, ~0u), 0);
  tmq_tile_StopTileJobs(&rig.jobs);
  EXPECT_GT(rig.runs.load(), 0);
  EXPECT_GT(cancels, 0);
  EXPECT_EQ(rig.buffersOut.load(), 0);  // every result went back to the pool
  EXPECT_EQ(rig.jobs.jobLock, nullptr);
}

// Runs the same frames with one worker and with two, where jobs can overlap.
INSTANTIATE_TEST_SUITE_P(Workers, TileJobsThreaded, ::testing::Values(1, 2));

}  // namespace
