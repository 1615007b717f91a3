/*
 * Queues map jobs in a fixed table of slots and runs them on worker threads. A request fills a
 * slot and sets the shared work event; a woken worker marks the slot running under the job lock,
 * runs the job without the lock, then takes the lock again to file or drop the result. Each fill
 * and each free raises the slot's generation, so a worker can tell whether the slot is still the
 * one it took. Starting must succeed before requests are accepted, and stopping joins the threads
 * before it deletes the locks and events they use.
 */
#include "tile/jobs/tile_jobs.h"

#include <cstring>

#include "tile/view/view.h"

namespace {

// Low ten bits of a slot's params hold the zoom, and the two bits above them hold marks that come
// back with a job's output.
constexpr uint32_t kZoomMask = 0x3FF;
constexpr uint32_t kParamMarks = 3u << 10;
// Delays passed to the redraw timer when a job ends, chosen by its result in
// tmq_tile_FinishTileJob.
constexpr int32_t kDelayNoData = 2000;
constexpr int32_t kDelayPending = 1000;
constexpr int32_t kDelayNoMemory = 250;
constexpr int32_t kDelayDone = 7;
constexpr int32_t kClockTolerance = 7200;
constexpr int32_t kClockShift = 28800;
constexpr int32_t kDalRequested = 216;
constexpr int32_t kDalServiceRefused = 218;

// Checked once at start, so the rest of the code calls these hooks without testing them.
bool ServicesComplete(const TmqTileHostServices* s) {
  return s != nullptr && s->createThread != nullptr && s->closeThread != nullptr && s->createLock != nullptr &&
         s->deleteLock != nullptr && s->enterLock != nullptr && s->leaveLock != nullptr &&
         s->createEvent != nullptr && s->resetEvent != nullptr && s->setEvent != nullptr &&
         s->deleteEvent != nullptr && s->wait != nullptr;
}

// Holds the job lock for one scope, so early returns release it too. The services and the lock
// must already exist.
class JobLock {
 public:
  explicit JobLock(TmqTileJobState* jobs) : jobs_(jobs) { jobs_->services->enterLock(jobs_->jobLock); }
  ~JobLock() { jobs_->services->leaveLock(jobs_->jobLock); }

 private:
  TmqTileJobState* jobs_;
};

bool IsExclusive(const TmqTileJobState* jobs, uint32_t kind) { return (kind & jobs->exclusiveKinds) != 0; }

// Whether a queued slot holds the same job as the request (exclusive kinds have no identity).
bool SameJob(const TmqTileJobSlot& slot, uint32_t kind, const TmqTileJobRequest& job) {
  // Kinds must be equal before the keys are compared, because the same two key words mean
  // different things for different kinds.
  if (slot.Kind() != kind) return false;
  if (kind == kTileJobMapTile || kind == kTileJobTrafficTile) return slot.keyA == job.column && slot.keyB == job.row;
  if (kind == kTileJobDataBlock) return slot.keyA == job.dataId;
  if ((kind & kTileJobLayerKinds) != 0) return slot.keyA == job.layerIdA && slot.keyB == job.layerIdB;
  return false;
}

void SetState(TmqTileJobSlot* slot, uint32_t state) { slot->state = (slot->state & ~kTileJobStateMask) | state; }

// Gives the slot's result buffer back to the tile pool (job lock held).
void ReleaseSlotResult(TmqTileJobState* jobs, TmqTileJobSlot* slot) {
  // Clearing the pointer afterwards makes a second call harmless. Bit 0 of dataInfo says that a
  // result is present, so it is cleared along with it.
  if (slot->result != nullptr && jobs->releaseResult != nullptr) {
    jobs->releaseResult(jobs->hostUser, slot->result, slot->resultBytes);
  }
  slot->result = nullptr;
  slot->resultBytes = 0;
  slot->dataInfo &= ~1u;
}

// A result must be given back before this call, since the next FillSlot overwrites the pointer.
// Kind and keys stay behind in the freed slot.
void FreeSlot(TmqTileJobSlot* slot) {
  SetState(slot, kTileJobFree);
  slot->state &= ~kTileJobWanted;
  // A worker still running this slot will find another generation than it remembered and leave the
  // slot alone.
  ++slot->generation;
}

void FillSlot(TmqTileJobSlot* slot, uint32_t kind, const TmqTileJobRequest& job) {
  if (kind == kTileJobDataBlock) {
    slot->keyA = job.dataId;
    slot->keyB = 3;  // a kind-3 feature key: id word, then the kind
    slot->params = job.sizeWord;
    slot->dataInfo = 0;
  } else if ((kind & kTileJobLayerKinds) != 0) {
    slot->keyA = job.layerIdA;
    slot->keyB = job.layerIdB;
    slot->params &= ~kParamMarks;
    slot->dataInfo = 0;
  } else {
    slot->keyA = job.column;
    slot->keyB = job.row;
    // Replaces the low twelve bits and keeps the rest: params 0x1C05 with zoom 7 becomes 0x1007.
    slot->params = (slot->params & ~(kZoomMask | kParamMarks)) | (static_cast<uint32_t>(job.zoom) & kZoomMask);
    slot->dataInfo = 0;
  }
  std::memcpy(slot->keyText, job.quadKey, sizeof(slot->keyText));
  slot->keyText[kTileJobKeyText - 1] = 0;
  // Zeroed first, so job data shorter than the buffer is padded with zeros; longer data is cut at
  // kTileJobDataBytes.
  std::memset(slot->jobData, 0, sizeof(slot->jobData));
  if (job.data != nullptr && job.dataBytes > 0) {
    const int32_t n = job.dataBytes < kTileJobDataBytes ? job.dataBytes : kTileJobDataBytes;
    std::memcpy(slot->jobData, job.data, static_cast<size_t>(n));
  }
  slot->result = nullptr;
  slot->resultBytes = 0;
  slot->scratchFlag = 0;
  ++slot->generation;
  // Kind, wanted mark and pending state are set in one assignment; the other bits of the word are
  // kept.
  slot->state = (slot->state & ~(kTileJobStateMask | kTileJobKindMask | kTileJobWanted)) |
                kind << kTileJobKindShift | kTileJobWanted | kTileJobPending;
}

}  // namespace

int tmq_tile_StartTileJobs(TmqTileJobState* jobs, const TmqTileHostServices* services, int32_t workerCount) {
  if (jobs == nullptr || !ServicesComplete(services) || workerCount < 1 || workerCount > kTileWorkerCapacity) {
    return -1;
  }
  // Stored before anything is created, because the job lock, the workers and the cleanup after a
  // failure all reach the services through it.
  jobs->services = services;
  jobs->jobLock = services->createLock();
  jobs->poolLock = services->createLock();
  jobs->workEvent = services->createEvent(0, 1);
  bool ok = jobs->jobLock != nullptr && jobs->poolLock != nullptr && jobs->workEvent != nullptr;
  int32_t made = 0;
  for (int32_t i = 0; ok && i < workerCount; ++i) {
    TmqTileJobWorker& w = jobs->workers[i];
    w.jobs = jobs;
    w.index = i;
    // Every worker gets its idle event before the first thread is created, since a thread may take
    // a job at once and reset that event.
    w.idleEvent = services->createEvent(1, 1);
    ok = w.idleEvent != nullptr;
    if (ok) made = i + 1;
  }
  uint32_t state = jobs->tileState.load() & ~(7u << kTileStateWorkerShift);
  // The count goes into a three-bit field of the state word, where tmq_tile_CancelTileJobs reads
  // how many workers to wait for.
  jobs->tileState.store(state | static_cast<uint32_t>(made) << kTileStateWorkerShift, std::memory_order_release);
  for (int32_t i = 0; ok && i < made; ++i) {
    jobs->workerThreads[i] = services->createThread(
        [](void* arg) -> uint32_t {
          return static_cast<uint32_t>(tmq_tile_TileWorkerMain(static_cast<TmqTileJobWorker*>(arg)));
        },
        &jobs->workers[i]);
    ok = jobs->workerThreads[i] != nullptr;
  }
  if (!ok) {
    // Stopping tests each handle for null, so it can also take down a start that got only part of
    // the way.
    tmq_tile_StopTileJobs(jobs);
    return -1;
  }
  return 0;
}

void tmq_tile_StopTileJobs(TmqTileJobState* jobs) {
  if (jobs == nullptr || jobs->services == nullptr) return;
  const TmqTileHostServices* s = jobs->services;
  // The stop bit must be set before the work event, otherwise a woken worker could miss it and go
  // back to waiting.
  jobs->tileState.fetch_or(kTileStateStop, std::memory_order_acq_rel);
  if (jobs->jobLock != nullptr) {
    JobLock lock(jobs);
    // Done under the job lock after the stop bit is set: a finishing worker arms its timer under
    // the same lock and tests the bit first, so no new timer can follow this one.
    if (jobs->retryTimer != nullptr && jobs->killTimer != nullptr) jobs->killTimer(jobs->hostUser, jobs->retryTimer);
    jobs->retryTimer = nullptr;
    if (jobs->workEvent != nullptr) s->setEvent(jobs->workEvent);
  }
  for (int i = 0; i < kTileWorkerCapacity; ++i) {
    if (jobs->workerThreads[i] != nullptr) {
      // Joining comes before the deletions below, because a worker may still use the job lock and
      // the events until its thread ends.
      s->wait(jobs->workerThreads[i], -1);
      uint32_t code = 0;
      s->closeThread(jobs->workerThreads[i], &code);
      jobs->workerThreads[i] = nullptr;
    }
    if (jobs->workers[i].idleEvent != nullptr) {
      s->deleteEvent(jobs->workers[i].idleEvent);
      jobs->workers[i].idleEvent = nullptr;
    }
  }
  if (jobs->workEvent != nullptr) s->deleteEvent(jobs->workEvent);
  if (jobs->jobLock != nullptr) s->deleteLock(jobs->jobLock);
  if (jobs->poolLock != nullptr) s->deleteLock(jobs->poolLock);
  jobs->workEvent = nullptr;
  jobs->jobLock = nullptr;
  jobs->poolLock = nullptr;
  jobs->tileState.fetch_and(~(7u << kTileStateWorkerShift), std::memory_order_acq_rel);
}

// Lifts the overflow bit that tmq_tile_RequestTiles leaves set once the table is full; until then
// further requests are turned away as busy. The low three bits of the state word are cleared too.
void tmq_tile_BeginTileFrame(TmqTileJobState* jobs) {
  if (jobs != nullptr) jobs->tileState.fetch_and(~(kTileStateOverflow | 7u), std::memory_order_acq_rel);
}

int tmq_tile_RequestTiles(TmqTileJobState* jobs, const TmqTileJobRequest* job, uint32_t kind) {
  if (jobs == nullptr || job == nullptr || jobs->jobLock == nullptr) return -1;
  // After an overflow the remaining requests return here without taking the lock.
  if ((jobs->tileState.load(std::memory_order_acquire) & kTileStateOverflow) != 0) return kTileJobsBusy;
  int result = 0;
  {
    JobLock lock(jobs);
    TmqTileJobSlot* slots = jobs->slots;
    // Looking at slot 0 is enough, because an exclusive job is placed there and nowhere else.
    if (slots[0].State() != kTileJobFree && IsExclusive(jobs, slots[0].Kind())) {
      jobs->tileState.fetch_or(kTileStateOverflow, std::memory_order_acq_rel);
      result = kTileJobsBusy;
    } else if (IsExclusive(jobs, kind)) {
      bool allFree = true;
      // An exclusive job needs the whole table empty; even a finished job whose slot has not been
      // released blocks it, and the request returns -1 without setting the overflow bit.
      for (const TmqTileJobSlot& s : jobs->slots) allFree = allFree && s.State() == kTileJobFree;
      if (!allFree) {
        result = -1;
      } else {
        FillSlot(&slots[0], kind, *job);
        jobs->services->setEvent(jobs->workEvent);
      }
    } else {
      TmqTileJobSlot* candidate = nullptr;
      bool sawFree = false;
      bool matched = false;
      // The scan goes on after a candidate is found, because a later slot may already hold the
      // same job. With slots 2 and 5 free and no match, slot 5 is filled; an unwanted pending slot
      // is used only if no slot is free.
      for (TmqTileJobSlot& s : jobs->slots) {
        if (s.State() == kTileJobFree) {
          candidate = &s;  // the last free slot
          sawFree = true;
        } else if (!sawFree && candidate == nullptr && s.State() == kTileJobPending && (s.state & kTileJobWanted) == 0) {
          candidate = &s;  // a pending job nobody asked for again
        }
        // The test for a free slot matters: freed slots keep their old kind and keys and would
        // otherwise match a job that is gone.
        if (s.State() != kTileJobFree && SameJob(s, kind, *job)) {
          s.state |= kTileJobWanted;
          matched = true;
          break;
        }
      }
      if (!matched) {
        if (candidate == nullptr) {
          jobs->tileState.fetch_or(kTileStateOverflow, std::memory_order_acq_rel);
        } else {
          // Overwriting a pending candidate loses no result, since a buffer is attached only when
          // a job finishes.
          FillSlot(candidate, kind, *job);
          jobs->services->setEvent(jobs->workEvent);
        }
      }
    }
  }
  if ((jobs->tileState.load(std::memory_order_acquire) & kTileStateOverflow) != 0) return kTileJobsBusy;
  return result;
}

// Drops all jobs whose kind is in the mask without waiting. A running job is only marked cancelled
// and keeps its slot until its worker finishes and frees it.
int tmq_tile_ReleaseTileJobs(TmqTileJobState* jobs, uint32_t kindMask) {
  if (jobs == nullptr || jobs->jobLock == nullptr) return 0;
  JobLock lock(jobs);
  for (TmqTileJobSlot& s : jobs->slots) {
    if ((s.Kind() & kindMask) == 0 || s.State() == kTileJobCancelled || s.State() == kTileJobFree) continue;
    if (s.State() == kTileJobRunning) {
      SetState(&s, kTileJobCancelled);
    } else {
      ReleaseSlotResult(jobs, &s);
      FreeSlot(&s);
    }
  }
  return 0;
}

// Unlike a release, this frees running slots at once and then waits for the workers. It must not
// be called from inside a job, whose own idle event is not set until that job finishes.
int tmq_tile_CancelTileJobs(TmqTileJobState* jobs, uint32_t kindMask) {
  if (jobs == nullptr || jobs->jobLock == nullptr) return 0;
  bool busy = false;
  {
    JobLock lock(jobs);
    jobs->services->resetEvent(jobs->workEvent);
    for (TmqTileJobSlot& s : jobs->slots) {
      if ((s.Kind() & kindMask) == 0 || s.State() == kTileJobFree) continue;
      // A cancelled slot counts as busy as well, because its worker has not finished yet.
      if (s.State() == kTileJobRunning || s.State() == kTileJobCancelled) {
        busy = true;
      } else {
        ReleaseSlotResult(jobs, &s);
      }
      FreeSlot(&s);
    }
  }
  if (busy) {
    // Only the workers that were started have an idle event to wait on.
    const int32_t count = jobs->WorkerCount();
    // The wait covers all started workers, including those busy with kinds outside the mask.
    for (int32_t i = 0; i < count && i < kTileWorkerCapacity; ++i) {
      if (jobs->workers[i].idleEvent != nullptr) jobs->services->wait(jobs->workers[i].idleEvent, -1);
    }
  }
  return 0;
}

// Claims the pending slot with the lowest index for this worker and copies its request; returns
// the index, or -1 when nothing is pending.
int tmq_tile_TakeTileJob(TmqTileJobWorker* worker) {
  TmqTileJobState* jobs = worker->jobs;
  JobLock lock(jobs);
  for (int i = 0; i < kTileJobSlotCount; ++i) {
    TmqTileJobSlot& s = jobs->slots[i];
    if (s.State() != kTileJobPending) continue;
    SetState(&s, kTileJobRunning);
    // Reset under the job lock, so a cancel that sees the slot running also finds this worker's
    // idle event already reset.
    jobs->services->resetEvent(worker->idleEvent);
    worker->slot = i;
    // Remembered so that tmq_tile_FinishTileJob can tell whether the slot was freed or refilled in
    // the meantime.
    worker->generation = s.generation;
    worker->kind = s.Kind();
    TmqTileJobRequest& job = worker->job;
    job = TmqTileJobRequest{};
    // The two keys are copied under all their names, and the kind decides which apply: keyA 12
    // arrives as column, dataId and layerIdA alike.
    job.column = s.keyA;
    job.row = s.keyB;
    job.zoom = static_cast<int32_t>(s.params & kZoomMask);
    std::memcpy(job.quadKey, s.keyText, sizeof(job.quadKey));
    job.dataId = s.keyA;
    job.sizeWord = s.params;
    job.layerIdA = s.keyA;
    job.layerIdB = s.keyB;
    // Points into the slot rather than to a copy. The requested length is not stored, so the full
    // buffer size is passed on.
    job.data = s.jobData;
    job.dataBytes = kTileJobDataBytes;
    worker->output = TmqTileJobOutput{};
    return i;
  }
  // Only a take that finds nothing pending resets the event. While stopping it must stay set, so
  // that the other workers wake and leave too.
  if ((jobs->tileState.load(std::memory_order_acquire) & kTileStateStop) == 0) jobs->services->resetEvent(jobs->workEvent);
  return -1;
}

// Called without the job lock, so requests and releases can go on while the job runs.
int tmq_tile_RunTileJob(TmqTileJobWorker* worker, int slotIndex) {
  TmqTileJobState* jobs = worker->jobs;
  if (slotIndex < 0 || slotIndex >= kTileJobSlotCount) return -1;
  TmqTileJobSlot* slot = &jobs->slots[slotIndex];
  // The slot window is this job's alone while it runs: it draws with the worker's lists and buffers.
  if (slot->window != nullptr) {
    slot->window->workArea = &worker->workArea;
    if (slot->window->view != nullptr) slot->window->view->flags &= ~(7u << kViewStripCountShift);
  }
  int r = jobs->runJob != nullptr
              ? jobs->runJob(jobs->runUser, slot, slotIndex, worker, &worker->job, &worker->output)
              : -1;
  // For these two kinds the data codes 216 and 218 are turned into job results, which lets the
  // finish step free the slot and choose a retry delay.
  if (worker->kind == kTileJobMapTile || worker->kind == kTileJobDataBlock) {
    if (r == kDalRequested) r = kTileJobPendingData;
    if (r == kDalServiceRefused) r = kTileJobNoData;
  }
  return r;
}

void tmq_tile_FinishTileJob(TmqTileJobWorker* worker, int slotIndex, int result) {
  TmqTileJobState* jobs = worker->jobs;
  jobs->services->setEvent(worker->idleEvent);
  // While stopping, the output is given back and the slot is left as it is, without taking the job
  // lock.
  if ((jobs->tileState.load(std::memory_order_acquire) & kTileStateStop) != 0) {
    if (worker->output.buffer != nullptr && jobs->releaseResult != nullptr) {
      jobs->releaseResult(jobs->hostUser, worker->output.buffer, worker->output.bytes);
    }
    worker->output = TmqTileJobOutput{};
    worker->slot = -1;
    return;
  }
  JobLock lock(jobs);
  TmqTileJobSlot* slot = slotIndex >= 0 && slotIndex < kTileJobSlotCount ? &jobs->slots[slotIndex] : nullptr;
  // False when a cancel freed the slot during the job, even if a new request has since filled it.
  const bool ours = slot != nullptr && slot->generation == worker->generation;
  int32_t delay = 0;
  if (ours && slot->State() == kTileJobRunning && !jobs->Aborting()) {
    if (result == kTileJobNoData || result == kTileJobPendingData || result == kTileJobNoMemory) {
      delay = result == kTileJobNoData ? kDelayNoData : result == kTileJobPendingData ? kDelayPending : kDelayNoMemory;
      if (worker->output.buffer != nullptr && jobs->releaseResult != nullptr) {
        jobs->releaseResult(jobs->hostUser, worker->output.buffer, worker->output.bytes);
      }
      // Freed rather than marked done, so the next request for the same tile queues it again
      // instead of matching this slot.
      FreeSlot(slot);
    } else {
      // The buffer now belongs to the slot and is given back when the slot is released or
      // cancelled.
      slot->result = worker->output.buffer;
      slot->resultBytes = worker->output.bytes;
      slot->dataInfo = worker->output.dataInfo | (worker->output.buffer != nullptr ? 1u : 0u);
      slot->params = (slot->params & ~kParamMarks) | (worker->output.paramMarks & kParamMarks);
      // A label job keeps no result in the table: its buffer goes back at once and the slot is
      // free again.
      if (worker->kind == kTileJobLabels) {
        ReleaseSlotResult(jobs, slot);
        FreeSlot(slot);
      } else {
        SetState(slot, kTileJobDone);
      }
      delay = kDelayDone;
    }
  } else {
    // Cancelled, released, or the renderer aborts: the result is dropped. A slot
    // freed under the job and already given a new one is left alone.
    if (worker->output.buffer != nullptr && jobs->releaseResult != nullptr) {
      jobs->releaseResult(jobs->hostUser, worker->output.buffer, worker->output.bytes);
    }
    // Reached with a matching generation after a release marked the slot cancelled; this is where
    // that slot becomes free.
    if (ours && slot->State() != kTileJobFree) FreeSlot(slot);
  }
  worker->output = TmqTileJobOutput{};
  worker->slot = -1;
  // One timer serves all workers, so a new one is armed only when none is held.
  if (jobs->retryTimer == nullptr && delay > 0 && jobs->armTimer != nullptr &&
      (jobs->tileState.load(std::memory_order_acquire) & kTileStateStop) == 0) {
    jobs->retryTimer = jobs->armTimer(jobs->hostUser, kTileRedrawTimer, delay);
  }
}

int tmq_tile_TileWorkerMain(TmqTileJobWorker* worker) {
  if (worker == nullptr || worker->jobs == nullptr || worker->jobs->services == nullptr) return -1;
  TmqTileJobState* jobs = worker->jobs;
  for (;;) {
    jobs->services->wait(jobs->workEvent, -1);
    if ((jobs->tileState.load(std::memory_order_acquire) & kTileStateStop) != 0) return 0;
    const int slot = tmq_tile_TakeTileJob(worker);
    // Another worker may have taken the job first, so waking up with nothing to do is normal.
    if (slot < 0) continue;
    const int r = tmq_tile_RunTileJob(worker, slot);
    tmq_tile_FinishTileJob(worker, slot, r);
    if ((jobs->tileState.load(std::memory_order_acquire) & kTileStateStop) != 0) return 0;
  }
}

// Chooses a clock correction from a time stamp and the host's time. A difference of up to 7200
// seconds either way counts as none; anything larger becomes a fixed 28800 with its sign. Stamp
// 100000 against host 72000 differs by 28000 and gives +28800.
void tmq_tile_SetClockOffset(TmqTileJobState* jobs, uint32_t stampSeconds, uint32_t hostNow) {
  if (jobs == nullptr) return;
  // Widened to 64 bits first, because unsigned subtraction would wrap when the host clock is
  // ahead.
  const int64_t d = static_cast<int64_t>(stampSeconds) - static_cast<int64_t>(hostNow);
  if (d >= -kClockTolerance && d <= kClockTolerance) {
    jobs->clockOffset = 0;
  } else {
    jobs->clockOffset = d < 1 ? -kClockShift : kClockShift;
  }
  jobs->tileState.fetch_or(kTileStateClockKnown, std::memory_order_acq_rel);
  jobs->now = static_cast<uint32_t>(static_cast<int64_t>(jobs->now) + jobs->clockOffset);
}
