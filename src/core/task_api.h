// The core worker's task queue (registry id 21) and its request types.
#pragma once

#include <cstdint>

#include "core/engine_creation.h"

// Request types the worker runs.
enum : int32_t {
  TMQ_TASK_WAKE = 0,          // posted by destruction to wake the worker
  TMQ_TASK_MAP_UPDATE = 1,
  TMQ_TASK_ROUTE = 3,
  TMQ_TASK_ROUTE_OP = 6,
  TMQ_TASK_POI_SEARCH = 7,
  TMQ_TASK_ROUTE_FOLLOW_UP = 8,
  TMQ_TASK_ROUTE_OP2 = 9,
  TMQ_TASK_SIM_STEP = 12,
  TMQ_TASK_LOC_UPDATE = 13,
  TMQ_TASK_MAP_SIZE = 14,
};

inline constexpr int TMQ_TASK_QUEUE_LENGTH = 8;

struct TmqTaskEntry {
  int32_t type;
  uint32_t word1;
  uint32_t word2;
};

// The queue record hung on the HMI-core state.
struct TmqTaskQueue {
  TmqTaskEntry entries[TMQ_TASK_QUEUE_LENGTH];
  uint8_t head;
  uint8_t runningType;
  int16_t count;
  TmqLock lock;
  TmqHandle wakeEvent;
};

struct TmqHcTaskApi {
  int (*cancelTask)(int32_t type);  // 0
  int (*isTaskBusyFlush)();         // 1: running type
  int (*isTaskBusy)();              // 2: running type
};

void tmq_hc_task_InstallApi(TmqHcTaskApi* table, int flag);

void tmq_hc_PostTask(int32_t type, uint32_t word1, uint32_t word2);
int32_t tmq_hc_TakeTask(uint32_t* word1, uint32_t* word2);
void tmq_hc_ClearTaskBusy(TmqTaskQueue* queue);
uint32_t tmq_hc_TaskThread(void* context);
int tmq_hc_CancelTask(int32_t type);
int tmq_hc_IsTaskBusyFlush();
int tmq_hc_IsTaskBusy();
