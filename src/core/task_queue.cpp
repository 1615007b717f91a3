// The core lock, the task queue and the core worker thread.
#include "core/task_api.h"

#include <cstring>

#include "core/core_block.h"
#include "core/module_hooks.h"
#include "platform/handle.h"

void tmq_hc_Lock(TmqCore* core) {
  if (!core || !core->state || !core->state->coreLock || !core->portApi.enterLock) return;
  core->portApi.enterLock(core->state->coreLock);
}

void tmq_hc_Unlock(TmqCore* core) {
  if (!core || !core->state || !core->state->coreLock || !core->portApi.leaveLock) return;
  core->portApi.leaveLock(core->state->coreLock);
}

int tmq_hc_LockCallback(TmqLock lock) {
  TmqCore* core = tmq_hc_GetCore();
  if (core && lock && core->portApi.enterLock) core->portApi.enterLock(lock);
  return 0;
}

int tmq_hc_UnlockCallback(TmqLock lock) {
  TmqCore* core = tmq_hc_GetCore();
  if (core && lock && core->portApi.leaveLock) core->portApi.leaveLock(lock);
  return 0;
}

namespace {

// The queue with its lock and event, or null when the worker is not set up.
TmqTaskQueue* live_queue(TmqCore** coreOut = nullptr) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->state) return nullptr;
  TmqTaskQueue* q = core->state->taskQueue;
  if (!q || !q->lock || !q->wakeEvent) return nullptr;
  if (coreOut) *coreOut = core;
  return q;
}

void compact(TmqTaskQueue* q) {
  if (q->head > 0 && q->count > 0) {
    std::memmove(&q->entries[0], &q->entries[q->head], sizeof(TmqTaskEntry) * size_t(q->count));
  }
  q->head = 0;
}

}  // namespace

void tmq_hc_PostTask(int32_t type, uint32_t word1, uint32_t word2) {
  TmqCore* core = nullptr;
  TmqTaskQueue* q = live_queue(&core);
  if (!q) return;
  core->portApi.enterLock(q->lock);
  const TmqTaskEntry request{type, word1, word2};
  if (q->count <= 0) {
    q->head = 0;
    q->entries[0] = request;
    q->count = 1;
  } else {
    int found = -1;
    for (int i = 0; i < q->count; ++i) {
      if (q->entries[q->head + i].type == type) {
        found = i;
        break;
      }
    }
    if (found >= 0) {
      // A repeated request moves to the end of the queue with its new words;
      // when it already is the last entry only its words are renewed, so the
      // newer request (a new destination) is the one that runs.
      int last = q->count - 1;
      for (int i = found; i < last; ++i) q->entries[q->head + i] = q->entries[q->head + i + 1];
      q->entries[q->head + last] = request;
    } else if (q->count < TMQ_TASK_QUEUE_LENGTH) {
      if (q->head + q->count >= TMQ_TASK_QUEUE_LENGTH) compact(q);
      q->entries[q->head + q->count] = request;
      ++q->count;
    } else {
      compact(q);
      std::memmove(&q->entries[0], &q->entries[1], sizeof(TmqTaskEntry) * (TMQ_TASK_QUEUE_LENGTH - 1));
      q->entries[TMQ_TASK_QUEUE_LENGTH - 1] = request;
    }
  }
  if (q->head > 0 && q->head + q->count >= TMQ_TASK_QUEUE_LENGTH) compact(q);
  core->portApi.leaveLock(q->lock);
  core->portApi.setEvent(q->wakeEvent);
}

int32_t tmq_hc_TakeTask(uint32_t* word1, uint32_t* word2) {
  TmqCore* core = nullptr;
  TmqTaskQueue* q = live_queue(&core);
  if (!q) return 0;
  core->portApi.enterLock(q->lock);
  int32_t type = 0;
  if (q->count >= 1) {
    const TmqTaskEntry& e = q->entries[q->head];
    type = e.type;
    if (word1) *word1 = e.word1;
    if (word2) *word2 = e.word2;
    ++q->head;
    --q->count;
  }
  q->runningType = static_cast<uint8_t>(type);
  core->portApi.leaveLock(q->lock);
  return type;
}

void tmq_hc_ClearTaskBusy(TmqTaskQueue* q) {
  TmqCore* core = tmq_hc_GetCore();
  if (!q || !core || !q->lock) return;
  core->portApi.enterLock(q->lock);
  q->runningType = 0;
  core->portApi.leaveLock(q->lock);
}

namespace {

bool shutting_down(const TmqCore* core) { return (core->flags & TMQ_CORE_SHUTTING_DOWN) != 0; }

// Runs one request under the core lock. Returns true when the request is to be
// queued again (type and words updated in place).
bool run_job(TmqCore* core, int32_t* type, uint32_t* w1, uint32_t* w2, bool* sleepAfter) {
  TmqModuleHooks* hk = tmq_hc_Hooks();
  int offset = -1;  // message offset; -1 none
  intptr_t result = 0;
  bool repost = false;
  *sleepAfter = false;
  tmq_hc_Lock(core);
  switch (*type) {
    case TMQ_TASK_MAP_UPDATE: result = hk->mapUpdateTick(); offset = 4; break;
    case TMQ_TASK_ROUTE: result = hk->routeRequest(*w1, *w2); offset = 5; break;
    case TMQ_TASK_ROUTE_OP: result = hk->routeOperation(*w1); offset = 5; break;
    case TMQ_TASK_ROUTE_OP2:
      result = hk->routeAvoidManeuver != nullptr ? hk->routeAvoidManeuver(*w1) : -1;
      offset = 5;
      break;
    case TMQ_TASK_POI_SEARCH:
      if (hk->poiIsCurrentSearch(*w1)) {
        result = hk->poiSearch(*w1);
        offset = 7;
      }
      break;
    case TMQ_TASK_ROUTE_FOLLOW_UP: {
      int32_t next = hk->routeFollowUp(*w1, *w2);
      if (next != 0) {
        *type = next;
        repost = true;
      }
      break;
    }
    case TMQ_TASK_SIM_STEP: {
      int state = 0;
      int r = hk->simStep(*w1, &state);
      result = state & 3;
      offset = 1;
      if (r > 0) {
        *w1 = static_cast<uint32_t>(r);
        repost = true;
        *sleepAfter = true;
      }
      break;
    }
    case TMQ_TASK_LOC_UPDATE: result = hk->locUpdate(); offset = 6; break;
    case TMQ_TASK_MAP_SIZE: result = hk->mapScreenSize(*w1 & 0xFFFF, *w2 & 0xFFFF); offset = 4; break;
    default: break;  // types 0, 2, 4, 5, 10, 11 and unknown ones: nothing
  }
  if (offset >= 0) {
    if (core->portApi.postMessage && core->state)
      core->portApi.postMessage(core->notifyWindow, core->state->messageBase + uint32_t(offset),
                                static_cast<uintptr_t>(result), 0);
    if (*type != TMQ_TASK_SIM_STEP && hk->simRunning()) {
      // The simulated drive takes over: keep stepping with these words.
      *type = TMQ_TASK_SIM_STEP;
      repost = true;
    }
  }
  tmq_hc_Unlock(core);
  return repost;
}

}  // namespace

uint32_t tmq_hc_TaskThread(void* context) {
  TmqContext* ctx = static_cast<TmqContext*>(context);
  TmqCore* core = ctx ? ctx->core : tmq_hc_GetCore();
  if (!core || shutting_down(core)) return 0;
  TmqTaskQueue* q = core->state ? core->state->taskQueue : nullptr;
  if (!q) return 0;
  for (;;) {
    core->portApi.wait(q->wakeEvent, plat::kInfinite);
    for (;;) {
      uint32_t w1 = 0, w2 = 0;
      int32_t type = tmq_hc_TakeTask(&w1, &w2);
      if (type == 0) break;
      if (shutting_down(core)) break;
      bool sleepAfter = false;
      bool repost = run_job(core, &type, &w1, &w2, &sleepAfter);
      tmq_hc_ClearTaskBusy(q);
      if (repost && type != 0) tmq_hc_PostTask(type, w1, w2);
      if (sleepAfter && !shutting_down(core)) core->portApi.sleep(w1);
    }
    if (shutting_down(core)) return 0;
  }
}

namespace {

// The live queue locked after a short pause, null (nothing locked) before the
// core and its lock exist; the caller leaves the lock.
TmqTaskQueue* lock_queue(TmqCore** coreOut) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->state || !core->state->coreLock) return nullptr;
  TmqTaskQueue* q = live_queue();
  if (!q) return nullptr;
  core->portApi.sleep(10);
  core->portApi.enterLock(q->lock);
  *coreOut = core;
  return q;
}

}  // namespace

int tmq_hc_CancelTask(int32_t type) {
  TmqCore* core = nullptr;
  TmqTaskQueue* q = lock_queue(&core);
  if (!q) return 0;
  if (q->runningType == static_cast<uint8_t>(type) && type != 0) {
    if (type == TMQ_TASK_ROUTE || type == TMQ_TASK_ROUTE_OP || type == TMQ_TASK_ROUTE_OP2)
      tmq_hc_Hooks()->routeRequestCancel();
    else if (type == TMQ_TASK_POI_SEARCH)
      tmq_hc_Hooks()->poiResetResults();
  }
  int kept = 0;
  for (int i = 0; i < q->count; ++i) {
    const TmqTaskEntry e = q->entries[q->head + i];
    if (e.type != type) q->entries[q->head + kept++] = e;
  }
  q->count = static_cast<int16_t>(kept);
  core->portApi.leaveLock(q->lock);
  return 0;
}

namespace {

int busy_query(bool flush) {
  TmqCore* core = nullptr;
  TmqTaskQueue* q = lock_queue(&core);
  if (!q) return 0;
  int running = q->runningType;
  core->portApi.leaveLock(q->lock);
  if (flush && running != 0) {
    // Waits until the worker has finished its current job.
    tmq_hc_Lock(core);
    tmq_hc_Unlock(core);
  }
  return running;
}

}  // namespace

int tmq_hc_IsTaskBusy() { return busy_query(false); }
int tmq_hc_IsTaskBusyFlush() { return busy_query(true); }

void tmq_hc_task_InstallApi(TmqHcTaskApi* t, int flag) {
  if (!t || flag != 1) return;
  t->cancelTask = tmq_hc_CancelTask;
  t->isTaskBusyFlush = tmq_hc_IsTaskBusyFlush;
  t->isTaskBusy = tmq_hc_IsTaskBusy;
}
