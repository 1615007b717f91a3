// Cloud-sync jobs of the user-data stores and the stores' shared support.
#include "core/cloud_sync.h"

#include <cstring>

#include "core/core_block.h"
#include "core/module_hooks.h"
#include "platform/handle.h"

namespace {

// Indexed by slot, so the order must match TmqSyncSlot. The bits do not rise with the slots: slot
// 3 (itinerary 2) has 0x400, while slot 4 (itinerary 3) has 0x80.
constexpr uint32_t kSlotBits[TMQ_SYNC_SLOT_COUNT] = {
    TMQ_STORE_ADDRESS_BOOK, TMQ_STORE_ITINERARY0, TMQ_STORE_ITINERARY1, TMQ_STORE_ITINERARY2,
    TMQ_STORE_ITINERARY3,   TMQ_STORE_ITINERARY4, TMQ_STORE_ITINERARY5, TMQ_STORE_HIS_POS,
    TMQ_STORE_USER_CAMERA,  TMQ_STORE_HIS_TRACK,  TMQ_STORE_OFTEN_USED};

// The slot is not range-checked here; the callers loop from 0 to TMQ_SYNC_SLOT_COUNT - 1. Null
// also stands for a slot on which no store has hung a job.
TmqSyncJob* job_at(int slot) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->state) return nullptr;
  return core->state->syncJobs[slot];
}

// Both host functions must be present, because a successful sync leads on to a merge.
bool service_ready(const TmqSyncRecord* r) { return r && r->port && r->syncFn && r->mergeFn; }

// A message base of 1000 gives message 1012, with the store bit and the status as its two
// arguments.
void notice(TmqSyncRecord* r, uint32_t bit, int status) {
  if (r && r->port && r->port->postMessage)
    r->port->postMessage(r->notifyWindow, r->messageBase + TMQ_SYNC_MESSAGE_OFFSET, bit, status);
}

// Context handed to the host's sync function with the progress callback.
struct SyncContext {
  TmqSyncJob* job;
  // Last word[0] reported; it stays 0 when no progress arrives, and then the list call asks for
  // "all".
  int32_t count;
  // Last word[2] reported; any value but 0 turns the closing notice into JOB_END_CHANGED.
  int32_t changed;
};

}  // namespace

// Does nothing without a record, a lock or the port's operation; the unlock tests the same things,
// so the two stay paired.
void tmq_port_LockObject(TmqSyncRecord* r) {
  if (r && r->lock && r->port && r->port->enterLock) r->port->enterLock(r->lock);
}

void tmq_port_UnlockObject(TmqSyncRecord* r) {
  if (r && r->lock && r->port && r->port->leaveLock) r->port->leaveLock(r->lock);
}

void tmq_hc_SetSyncJob(int slot, TmqSyncJob* job) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->state || slot < 0 || slot >= TMQ_SYNC_SLOT_COUNT) return;
  // A job that brings no record of its own gets the core's, which the thread needs for its lock,
  // port and functions.
  if (job && !job->sync) job->sync = &core->sync;
  core->state->syncJobs[slot] = job;
}

// Job kinds and store bits have unrelated orders: kind 3 gives 0x4 (HIS_POS), kind 21 gives 0x40
// (ITINERARY1). An unknown kind gives 0, so clearing its bit changes nothing.
uint32_t tmq_hc_SyncKindBit(int32_t kind) {
  switch (kind) {
    case 1: return 0x1;
    case 2: return 0x10;
    case 3: return 0x4;
    case 4: return 0x2;
    case 5: return 0x20;
    case 6: return 0x200;
    case 7: return 0x8;
    case 8: return 0x80;
    case 21: return 0x40;
    case 22: return 0x100;
    case 23: return 0x400;
    default: return 0;
  }
}

TmqSyncRecord* tmq_hc_GetSyncService() {
  TmqCore* core = tmq_hc_GetCore();
  return core ? &core->sync : nullptr;
}

// Called by the host's sync function while it runs. The store's progressFn is entered with the
// record's lock held.
int tmq_hc_SyncProgress(const TmqSyncProgressRecord* record, void* context) {
  if (!record || !context) return 0;
  auto* sc = static_cast<SyncContext*>(context);
  TmqSyncJob* job = sc->job;
  TmqSyncRecord* r = job->sync;
  tmq_port_LockObject(r);
  if (job->jobState == TMQ_SYNC_RUNNING && job->progressFn) {
    // Words {5, 0, 1, 2, 7} call progressFn(store, 7, 2); with word[3] at 0 the call is
    // progressFn(store, 5, 0).
    int32_t code = (record->word[4] != 0 && record->word[3] >= 1)
                       ? job->progressFn(job->store, record->word[4], record->word[3])
                       : job->progressFn(job->store, record->word[0], 0);
    // Only the two stop codes change the state; any other answer from the store lets the job go
    // on.
    if (code == TMQ_SYNC_STOP || code == TMQ_SYNC_STOP2) job->jobState = code;
  }
  sc->count = record->word[0];
  sc->changed = record->word[2];
  // A reset that set the state to IDLE also ends the sync here, as does a cancel request.
  bool stop = job->jobState != TMQ_SYNC_RUNNING || job->cancel.load() != 0;
  tmq_port_UnlockObject(r);
  return stop ? -1 : 0;
}

// Runs one job: sync, then list the store into a buffer, then merge. The lock covers state changes
// and store callbacks but is released around the long host calls, so other threads can query,
// reset or cancel the job meanwhile.
uint32_t tmq_hc_SyncThread(void* arg) {
  auto* job = static_cast<TmqSyncJob*>(arg);
  TmqSyncRecord* r = job->sync;
  const uint32_t bit = tmq_hc_SyncKindBit(job->kind);
  tmq_port_LockObject(r);
  job->jobState = TMQ_SYNC_RUNNING;
  TmqSyncRequest request{job->kind, 1, job->progressCount};
  // Copied under the lock, so this run keeps one pair of functions even if the record's pointers
  // are cleared later.
  TmqSyncFn syncFn = r->syncFn;
  TmqMergeFn mergeFn = r->mergeFn;
  tmq_port_UnlockObject(r);

  notice(r, bit, TMQ_SYNC_NOTICE_SYNC_START);
  SyncContext sc{job, 0, 0};
  int status = syncFn ? syncFn(&request, tmq_hc_SyncProgress, &sc) : TMQ_ERR_NOT_READY;
  notice(r, bit, TMQ_SYNC_NOTICE_SYNC_END);

  int32_t outcome;
  tmq_port_LockObject(r);
  // Still RUNNING means that nobody stopped or reset the job, so the host's status becomes the
  // state, with -1 stored as FAILED. Otherwise the state set meanwhile is kept, and its nonzero
  // outcome skips the merge.
  if (job->jobState == TMQ_SYNC_RUNNING) {
    job->jobState = status == -1 ? TMQ_SYNC_FAILED : status;
    outcome = status;
  } else if (job->jobState == TMQ_SYNC_STOP || job->jobState == TMQ_SYNC_STOP2) {
    outcome = job->jobState;
  } else {
    outcome = TMQ_SYNC_IDLE;
  }
  tmq_port_UnlockObject(r);

  if (outcome == 0 && job->cancel.load() == 0) {
    TmqModuleHooks* hk = tmq_hc_Hooks();
    uint32_t size = job->sizeFn ? job->sizeFn(job->store, 1) : 0;
    void* buffer = size ? hk->dalAlloc(size) : nullptr;
    if (!buffer) {
      tmq_port_LockObject(r);
      job->resultState = TMQ_ERR_NO_MEMORY;
      tmq_port_UnlockObject(r);
    } else {
      int listStatus = -1;
      tmq_port_LockObject(r);
      // A reset during the sync turns QUEUED into IDLE; listStatus then stays -1 and the merge is
      // skipped.
      if (job->resultState == TMQ_SYNC_QUEUED) {
        // The list is capped at the store's limit: 30 reported with a limit of 20 lists 20.
        int32_t count = sc.count < job->limit ? sc.count : job->limit;
        uint32_t length = 0;
        listStatus = job->listFn ? job->listFn(job->store, count, count == 0 ? "all" : nullptr, buffer, &length)
                                 : TMQ_ERR_NOT_READY;
        job->resultState = listStatus == 0 ? TMQ_SYNC_MERGE : listStatus;
        // Nothing to list ends as success (0), yet listStatus stays nonzero, so no merge is
        // requested.
        if (listStatus == TMQ_ERR_NOTHING) job->resultState = 0;
      }
      tmq_port_UnlockObject(r);
      if (listStatus == 0) {
        notice(r, bit, TMQ_SYNC_NOTICE_MERGE_START);
        TmqMergeRequest merge{job->kind, 1, sc.count, job->requestWord, job->value ? *job->value : int16_t{0}};
        int mergeStatus = mergeFn ? mergeFn(&merge) : TMQ_ERR_NOT_READY;
        notice(r, bit, TMQ_SYNC_NOTICE_MERGE_END);
        tmq_port_LockObject(r);
        // If a reset left MERGE during the host call, it has already reported failure to
        // mergeDoneFn, and this test prevents a second report.
        if (job->resultState == TMQ_SYNC_MERGE) {
          job->resultState = mergeStatus == -1 ? TMQ_SYNC_FAILED : mergeStatus;
          if (job->mergeDoneFn) job->mergeDoneFn(job->store, mergeStatus == 0 ? 1 : 0);
        }
        tmq_port_UnlockObject(r);
      }
      hk->dalFree(buffer);
    }
  }

  tmq_port_LockObject(r);
  // Clears only this job's bit, under the lock, because other jobs' threads change the same word.
  r->activeBits &= ~bit;
  tmq_port_UnlockObject(r);
  notice(r, bit, sc.changed != 0 ? TMQ_SYNC_NOTICE_JOB_END_CHANGED : TMQ_SYNC_NOTICE_JOB_END);
  return 0;
}

void tmq_hc_StopSyncJob(TmqPortApi* port, TmqSyncJob* job) {
  if (!job || !job->thread) return;
  TmqPortApi* p = port ? port : (job->sync ? job->sync->port : nullptr);
  // Ask the job to finish and wait for its thread: the store and its buffers
  // stay valid until the thread has really ended.
  job->cancel.store(1);
  // Do not call this while holding the record's lock: the thread takes that lock on its way out,
  // and the wait has no time limit.
  if (p && p->wait) p->wait(job->thread, plat::kInfinite);
  if (p && p->closeThread) p->closeThread(job->thread);
  job->thread = nullptr;
  // Lowered only after the wait, so that the next start of this job does not see an old request.
  job->cancel.store(0);
}

void tmq_hc_StartSyncJob(TmqSyncJob* job) {
  if (!job || !job->sync) return;
  TmqSyncRecord* r = job->sync;
  // An earlier thread of this job is ended first, since both would share the job's state and
  // handle.
  tmq_hc_StopSyncJob(r->port, job);
  tmq_port_LockObject(r);
  job->jobState = TMQ_SYNC_QUEUED;
  job->resultState = TMQ_SYNC_QUEUED;
  // Created under the lock: the thread's first step takes the same lock, so it cannot set RUNNING
  // before the handle is stored.
  job->thread = r->port && r->port->createThread ? r->port->createThread(tmq_hc_SyncThread, job) : nullptr;
  tmq_port_UnlockObject(r);
}

// Nonzero bits start the matching jobs; 0 stops all jobs and shuts the service.
int tmq_hc_StartCloudSync(uint32_t bits) {
  TmqSyncRecord* r = tmq_hc_GetSyncService();
  if (!service_ready(r)) return TMQ_ERR_NOT_READY;
  if (bits != 0) {
    tmq_port_LockObject(r);
    // Set before any thread starts, so that a job which ends quickly clears its bit afterwards.
    // The new value replaces the old one.
    r->activeBits = bits;
    tmq_port_UnlockObject(r);
    for (int slot = 0; slot < TMQ_SYNC_SLOT_COUNT; ++slot) {
      if (!(bits & kSlotBits[slot])) continue;
      if (TmqSyncJob* job = job_at(slot)) {
        if (!job->sync) job->sync = r;
        tmq_hc_StartSyncJob(job);
      }
    }
    return 0;
  }
  for (int slot = 0; slot < TMQ_SYNC_SLOT_COUNT; ++slot)
    if (TmqSyncJob* job = job_at(slot)) tmq_hc_StopSyncJob(r->port, job);
  tmq_port_LockObject(r);
  // With these cleared, service_ready fails and later starts and queries answer NOT_READY until
  // the functions are set again.
  r->syncFn = nullptr;
  r->mergeFn = nullptr;
  tmq_port_UnlockObject(r);
  return 0;
}

// Stops every job whatever the service's state (destruction).
void tmq_hc_StopAllSyncJobs() {
  TmqSyncRecord* r = tmq_hc_GetSyncService();
  for (int slot = 0; slot < TMQ_SYNC_SLOT_COUNT; ++slot)
    if (TmqSyncJob* job = job_at(slot)) tmq_hc_StopSyncJob(r ? r->port : nullptr, job);
}

// Answers for one job only, the first match in slot order: bits 0x6 report HIS_POS (slot 7) before
// USER_CAMERA (slot 8).
int tmq_hc_GetSyncState(uint32_t bits, int32_t* state, int32_t* result) {
  TmqSyncRecord* r = tmq_hc_GetSyncService();
  if (!service_ready(r) || !state || !result) return TMQ_ERR_NOT_READY;
  for (int slot = 0; slot < TMQ_SYNC_SLOT_COUNT; ++slot) {
    if (!(bits & kSlotBits[slot])) continue;
    TmqSyncJob* job = job_at(slot);
    if (!job) continue;
    tmq_port_LockObject(r);
    *state = job->jobState;
    *result = job->resultState;
    tmq_port_UnlockObject(r);
    return 0;
  }
  return TMQ_ERR_BAD_ARGUMENT;
}

// Changes only unfinished states; finished results and stop codes stay readable. A running thread
// sees the change at its next check.
void tmq_hc_ResetSyncJobState(TmqSyncJob* job) {
  if (!job) return;
  TmqSyncRecord* r = job->sync;
  tmq_port_LockObject(r);
  if (job->jobState == TMQ_SYNC_QUEUED || job->jobState == TMQ_SYNC_RUNNING) job->jobState = TMQ_SYNC_IDLE;
  bool mergeDone = false;
  if (job->resultState == TMQ_SYNC_QUEUED) job->resultState = TMQ_SYNC_IDLE;
  else if (job->resultState == TMQ_SYNC_MERGE) {
    job->resultState = TMQ_SYNC_IDLE;
    mergeDone = true;
  }
  // A merge cut short is reported to the store as failed, still under the lock.
  if (mergeDone && job->mergeDoneFn) job->mergeDoneFn(job->store, 0);
  tmq_port_UnlockObject(r);
}

int tmq_hc_IsUserCatalogMode() {
  TmqCore* core = tmq_hc_GetCore();
  return core && (core->flags & TMQ_CORE_CATALOG_MODE) ? 1 : 0;
}

// limits needs at least three words; index 1 is not read. The result is 0 on both paths, so look
// at out for the answer.
int tmq_hc_GetStoreLimit(const uint32_t* limits, uint32_t* out) {
  if (!out || !limits) return 0;
  *out = tmq_hc_IsUserCatalogMode() ? limits[0] : limits[2];
  return 0;
}

// A non-empty name needs only a nonzero capacity, an empty one asks for the next free position,
// and null checks index. With count 3 and capacity 10, an empty name gives 3, and null with index
// 10 answers 0.
int tmq_hc_CheckStoreIndex(const TmqStoreCounts* store, uint32_t index, const char* name, uint32_t* out) {
  uint32_t dummy = 0;
  if (!out) out = &dummy;
  if (!store) {
    *out = 0;
    return 0;
  }
  if (name && name[0]) {
    *out = 0;
    return store->capacity != 0 ? 1 : 0;
  }
  if (name) {
    if (store->count < store->capacity) {
      *out = store->count;
      return 1;
    }
  } else if (index < store->capacity) {
    *out = index;
    return 1;
  }
  *out = 0;
  return 0;
}

// Names are terminated strings at fixed steps of stride bytes. The order is strcmp's, and the
// strict comparison keeps the first of equal names; -1 means there is none.
int tmq_hc_FindSmallestName(const char* names, int stride, int count) {
  if (count <= 0 || !names) return -1;
  if (count == 1) return 0;
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (std::strcmp(names + size_t(i) * size_t(stride), names + size_t(best) * size_t(stride)) < 0) best = i;
  return best;
}
