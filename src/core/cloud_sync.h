// Cloud-sync jobs of the user-data stores and the small support operations the
// stores share.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/engine_creation.h"

struct TmqPortApi;

// Job and result states (32-bit character codes).
enum : int32_t {
  TMQ_SYNC_QUEUED = ')',
  TMQ_SYNC_RUNNING = '<',
  TMQ_SYNC_STOP = '%',
  TMQ_SYNC_STOP2 = 'O',
  TMQ_SYNC_IDLE = 'I',
  TMQ_SYNC_MERGE = 'M',
  TMQ_SYNC_FAILED = 78,
};

// Notice statuses posted as (window, base + 12, store bit, status).
enum : int {
  TMQ_SYNC_NOTICE_SYNC_START = 2,
  TMQ_SYNC_NOTICE_SYNC_END = 4,
  TMQ_SYNC_NOTICE_MERGE_START = 8,
  TMQ_SYNC_NOTICE_MERGE_END = 16,
  TMQ_SYNC_NOTICE_JOB_END = 32,
  TMQ_SYNC_NOTICE_JOB_END_CHANGED = 33,
};
inline constexpr uint32_t TMQ_SYNC_MESSAGE_OFFSET = 12;

// Store bits.
enum : uint32_t {
  TMQ_STORE_ADDRESS_BOOK = 0x1,
  TMQ_STORE_USER_CAMERA = 0x2,
  TMQ_STORE_HIS_POS = 0x4,
  TMQ_STORE_HIS_TRACK = 0x8,
  TMQ_STORE_OFTEN_USED = 0x10,
  TMQ_STORE_ITINERARY0 = 0x20,
  TMQ_STORE_ITINERARY1 = 0x40,
  TMQ_STORE_ITINERARY2 = 0x400,
  TMQ_STORE_ITINERARY3 = 0x80,
  TMQ_STORE_ITINERARY4 = 0x100,
  TMQ_STORE_ITINERARY5 = 0x200,
};

// Request handed to the host's sync function: {job kind, 1, progress count}.
struct TmqSyncRequest {
  int32_t kind;
  int32_t one;
  int32_t count;
};
// Request handed to the merge function.
struct TmqMergeRequest {
  int32_t kind;
  int32_t one;
  int32_t count;
  int32_t requestWord;
  int16_t value;
};
// Progress record that the sync function reports (five words).
struct TmqSyncProgressRecord {
  int32_t word[5];
};

// The progress callback answers 0 to go on and -1 when the job was asked to
// stop (a stopping store or a job being stopped): the sync function should then
// return soon.
using TmqSyncProgressFn = int (*)(const TmqSyncProgressRecord* record, void* context);
using TmqSyncFn = int (*)(const TmqSyncRequest* request, TmqSyncProgressFn progress, void* context);
using TmqMergeFn = int (*)(const TmqMergeRequest* request);
using TmqSyncNoticeFn = void (*)(uint32_t storeBit, int status);

// Cloud-sync record inside the core.
struct TmqSyncRecord {
  TmqWnd notifyWindow;
  uint32_t messageBase;
  TmqSyncFn syncFn;
  TmqMergeFn mergeFn;
  uint32_t optionWord;
  // The host's two traffic-request functions and its further word of the
  // transport record (option 10), kept for the route-following events module.
  void (*trafficRequest[2])();
  intptr_t transportWord;
  TmqLock lock;
  uint32_t activeBits;
  TmqPortApi* port;
};

struct TmqSyncJob;
using TmqStoreSizeFn = uint32_t (*)(void* store, int which);
using TmqStoreListFn = int (*)(void* store, int32_t count, const char* name, void* buffer,
                               uint32_t* lengthOut);
using TmqStoreMergeDoneFn = void (*)(void* store, int success);
using TmqStoreProgressFn = int32_t (*)(void* store, int32_t a, int32_t b);

// Sync job record (one inside each store's state).
struct TmqSyncJob {
  int32_t progressCount;
  int32_t limit;
  int32_t requestWord;
  int32_t reserved;
  int32_t jobState;
  int32_t resultState;
  TmqHandle thread;
  TmqSyncRecord* sync;
  void* store;
  TmqStoreSizeFn sizeFn;
  TmqStoreListFn listFn;
  TmqStoreMergeDoneFn mergeDoneFn;
  TmqStoreProgressFn progressFn;
  int16_t* value;
  int32_t kind;
  std::atomic<int32_t> cancel;  // set by a stop; the thread is joined afterwards
};

// Store slots of the HMI-core state, in the order the stop runs.
enum TmqSyncSlot : int {
  TMQ_SYNC_SLOT_ADDRESS_BOOK = 0,
  TMQ_SYNC_SLOT_ITINERARY0,  // 1..6: itinerary kinds 0 to 5
  TMQ_SYNC_SLOT_HIS_POS = 7,
  TMQ_SYNC_SLOT_USER_CAMERA,
  TMQ_SYNC_SLOT_HIS_TRACK,
  TMQ_SYNC_SLOT_OFTEN_USED,
  TMQ_SYNC_SLOT_COUNT,
};

// A store hangs its job on the HMI-core state (null removes it).
void tmq_hc_SetSyncJob(int slot, TmqSyncJob* job);
uint32_t tmq_hc_SyncKindBit(int32_t kind);

TmqSyncRecord* tmq_hc_GetSyncService();
int tmq_hc_StartCloudSync(uint32_t storeBits);
int tmq_hc_GetSyncState(uint32_t storeBits, int32_t* state, int32_t* result);
void tmq_hc_StartSyncJob(TmqSyncJob* job);
void tmq_hc_StopSyncJob(TmqPortApi* port, TmqSyncJob* job);
uint32_t tmq_hc_SyncThread(void* job);
int tmq_hc_SyncProgress(const TmqSyncProgressRecord* record, void* context);
void tmq_hc_ResetSyncJobState(TmqSyncJob* job);
// Stops every job whatever the service's state (destruction).
void tmq_hc_StopAllSyncJobs();

void tmq_port_LockObject(TmqSyncRecord* record);
void tmq_port_UnlockObject(TmqSyncRecord* record);
int tmq_hc_IsUserCatalogMode();
int tmq_hc_GetStoreLimit(const uint32_t* limits, uint32_t* out);
struct TmqStoreCounts {
  uint32_t firstLimit;
  uint32_t count;
  uint32_t capacity;
};
int tmq_hc_CheckStoreIndex(const TmqStoreCounts* store, uint32_t index, const char* name,
                           uint32_t* out);
int tmq_hc_FindSmallestName(const char* names, int stride, int count);
