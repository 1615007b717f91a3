// Tile jobs of the GL map: four job slots, each drawing into its own tile window,
// filled by requests of the UI thread and run by one or two worker threads, with
// release and cancel of queued and running jobs, the redraw timer a finished job
// arms, and the clock offset of traffic time stamps. Everything here goes through
// the host's lock, event and thread services; the job lock guards every slot field
// and is never held while a job runs or while a thread waits.
#pragma once

#include <atomic>
#include <cstdint>

#include "tile/renderer.h"

inline constexpr int kTileJobSlotCount = 4;
inline constexpr int kTileWorkerCapacity = 2;

// Job states (bits 0-3 of a slot's state word).
inline constexpr uint32_t kTileJobFree = 0;
inline constexpr uint32_t kTileJobPending = 1;
inline constexpr uint32_t kTileJobRunning = 2;
inline constexpr uint32_t kTileJobDone = 3;
inline constexpr uint32_t kTileJobCancelled = 4;
inline constexpr uint32_t kTileJobStateMask = 0xF;
inline constexpr int kTileJobKindShift = 4;  // bits 4-13
inline constexpr uint32_t kTileJobKindMask = 0x3FFu << kTileJobKindShift;
inline constexpr uint32_t kTileJobWanted = 1u << 14;

// Job kinds, one bit each.
inline constexpr uint32_t kTileJobMapTile = 1;
inline constexpr uint32_t kTileJobTrafficTile = 2;
inline constexpr uint32_t kTileJobLabels = 4;
inline constexpr uint32_t kTileJobBuildings = 8;
inline constexpr uint32_t kTileJobDataBlock = 16;
inline constexpr uint32_t kTileJobLayerKinds = 0x20 | 0x40 | 0x80 | 0x100;
inline constexpr uint32_t kTileJobExclusiveDefault = kTileJobLabels | kTileJobBuildings;

// tileState bits.
inline constexpr uint32_t kTileStateStop = 1u << 16;
inline constexpr uint32_t kTileStateClockKnown = 1u << 17;
inline constexpr int kTileStateWorkerShift = 18;  // bits 18-20: worker count
inline constexpr uint32_t kTileStateOverflow = 1u << 31;

// Results.
inline constexpr int kTileJobsBusy = -204;
inline constexpr int kTileJobPendingData = -202;
inline constexpr int kTileJobNoData = -203;
inline constexpr int kTileJobNoMemory = 3;
inline constexpr uint32_t kTileRedrawTimer = 75893;
inline constexpr int kTileJobDataBytes = 392;  // a whole view record (label jobs)
inline constexpr int kTileJobKeyText = 32;

// A job as requested and as a worker hands it to the runner.
struct TmqTileJobRequest {
  int32_t column = 0;
  int32_t row = 0;
  int32_t zoom = 0;
  char quadKey[kTileJobKeyText] = {};
  int32_t dataId = 0;      // kind 16
  uint32_t sizeWord = 0;   // kind 16
  int32_t layerIdA = 0;    // layer-mesh kinds
  int32_t layerIdB = 0;
  const void* data = nullptr;  // kinds 4 and 8: the record copied into the slot
  int32_t dataBytes = 0;
};

struct TmqTileJobSlot {
  TmqMapWindow* window = nullptr;  // the slot's own tile window
  int32_t keyA = 0;
  int32_t keyB = 0;
  uint32_t params = 0;    // bits 0-9 zoom, bits 10-11 result marks
  uint32_t dataInfo = 0;  // bit 0 result data present, bits 1-31 result size (kind 16)
  char keyText[kTileJobKeyText] = {};
  void* result = nullptr;  // kind 16 and layer kinds: the result buffer from the tile pool
  int32_t resultBytes = 0;
  uint8_t jobData[kTileJobDataBytes] = {};
  void* scratch = nullptr;
  uint8_t scratchFlag = 0;
  uint32_t state = 0;
  uint32_t generation = 0;  // changes whenever the slot is freed or given a new job

  uint32_t State() const { return state & kTileJobStateMask; }
  uint32_t Kind() const { return (state & kTileJobKindMask) >> kTileJobKindShift; }
};

struct TmqTileJobState;

// What a job leaves for its slot: published under the job lock only when the
// slot still holds that job, else the buffer goes straight back to the tile pool.
struct TmqTileJobOutput {
  void* buffer = nullptr;  // from the tile pool
  int32_t bytes = 0;
  uint32_t dataInfo = 0;
  uint32_t paramMarks = 0;  // bits 10-11 of params
};

struct TmqTileJobWorker {
  TmqTileJobState* jobs = nullptr;
  void* idleEvent = nullptr;
  TmqDrawWorkArea workArea;
  void* rowTables = nullptr;
  uint8_t* meshScratch = nullptr;
  int32_t index = 0;
  // The job being run: its slot, the slot's generation when taken, its data and output.
  int32_t slot = -1;
  uint32_t generation = 0;
  uint32_t kind = 0;
  TmqTileJobRequest job;
  TmqTileJobOutput output;
};

// Runs one job (outside the job lock) into the slot's window; the result decides
// the slot's fate. The slot's fields other than its window are not to be written.
using TmqTileJobRunner = int (*)(void* user, TmqTileJobSlot* slot, int slotIndex, TmqTileJobWorker* worker,
                                 const TmqTileJobRequest* job, TmqTileJobOutput* out);

struct TmqTileJobState {
  const TmqTileHostServices* services = nullptr;
  void* jobLock = nullptr;
  void* poolLock = nullptr;
  void* workEvent = nullptr;
  void* retryTimer = nullptr;
  TmqTileJobSlot slots[kTileJobSlotCount];
  TmqTileJobWorker workers[kTileWorkerCapacity];
  void* workerThreads[kTileWorkerCapacity] = {};
  uint32_t exclusiveKinds = kTileJobExclusiveDefault;
  std::atomic<uint32_t> tileState{0};
  int32_t clockOffset = 0;
  uint32_t now = 0;
  const std::atomic<uint8_t>* abort = nullptr;  // the renderer's abort request

  // Seams the renderer wires: the job runner by kind, the tile pool's give-back of
  // result buffers, and the one-shot redraw timer (arm returns its handle).
  TmqTileJobRunner runJob = nullptr;
  void* runUser = nullptr;
  void (*releaseResult)(void* user, void* buffer, int32_t bytes) = nullptr;
  void* (*armTimer)(void* user, uint32_t timerId, int32_t delayMs) = nullptr;
  void (*killTimer)(void* user, void* timer) = nullptr;
  void* hostUser = nullptr;

  int32_t WorkerCount() const {
    return static_cast<int32_t>((tileState.load(std::memory_order_acquire) >> kTileStateWorkerShift) & 7u);
  }
  bool Aborting() const { return abort != nullptr && abort->load(std::memory_order_relaxed) != 0; }
};

// Creates the locks and events and starts workerCount (1 or 2) workers. 0; -1 when
// the host services are incomplete or a lock, event or thread cannot be made
// (everything made is taken down again). The slot windows are the caller's.
int tmq_tile_StartTileJobs(TmqTileJobState* jobs, const TmqTileHostServices* services, int32_t workerCount);
// Stops and waits for the workers and takes down the locks and events.
void tmq_tile_StopTileJobs(TmqTileJobState* jobs);

int tmq_tile_RequestTiles(TmqTileJobState* jobs, const TmqTileJobRequest* job, uint32_t kind);
int tmq_tile_ReleaseTileJobs(TmqTileJobState* jobs, uint32_t kindMask);
int tmq_tile_CancelTileJobs(TmqTileJobState* jobs, uint32_t kindMask);
// Clears the overflow flag and bits 0-2 of tileState: the start of a GL frame.
void tmq_tile_BeginTileFrame(TmqTileJobState* jobs);

// The worker's thread procedure: 0 when the stop request is seen, -1 without a job state.
int tmq_tile_TileWorkerMain(TmqTileJobWorker* worker);
// The worker procedure's steps, for a runner that drives them itself: take the
// first pending slot (its index, or -1), run it, and settle its slot.
int tmq_tile_TakeTileJob(TmqTileJobWorker* worker);
int tmq_tile_RunTileJob(TmqTileJobWorker* worker, int slotIndex);
void tmq_tile_FinishTileJob(TmqTileJobWorker* worker, int slotIndex, int result);

// Offset between traffic time stamps and the host clock (hostNow in seconds).
void tmq_tile_SetClockOffset(TmqTileJobState* jobs, uint32_t stampSeconds, uint32_t hostNow);
