// Fixed-size record queues between the pushing thread (the GPS reader) and the
// per-fix update. Every operation holds the queue's own lock, so producer and
// consumer never touch the records at the same time, whatever the engine's locking;
// the owner's lock and unlock callbacks are taken around it as a hook.
//
// A full queue makes room by dropping its oldest record: the newest fix is the one
// the update wants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

struct TmqLocFifo;
using TmqLocFifoLockFn = int (*)(uintptr_t owner, TmqLocFifo* queue);

struct TmqLocFifo {
  uint16_t capacity = 0;    // records the data block holds
  uint16_t recordSize = 0;  // bytes per record
  uint16_t count = 0;       // records held; record i (0 = oldest) at i x recordSize
  int32_t id = 0;           // 100 + queues existing at creation
  uintptr_t owner = 0;      // handed to the callbacks; non-zero
  TmqLocFifoLockFn lock = nullptr;
  TmqLocFifoLockFn unlock = nullptr;
  uint8_t* data = nullptr;
  std::mutex* guard = nullptr;  // the queue's own lock, made at creation
};

// Queues existing now.
int32_t tmq_loc_FifoCount();

int tmq_loc_FifoLock(TmqLocFifo* queue);
int tmq_loc_FifoUnlock(TmqLocFifo* queue);
// The caller fills capacity, record size, owner and callbacks. 0, or -1 for a
// missing callback or owner, a zero size, or a failed allocation.
int tmq_loc_FifoCreate(TmqLocFifo* queue);
// Appends a record; when the queue is full its oldest record is dropped first.
int tmq_loc_FifoPush(TmqLocFifo* queue, const void* record);
// Copies the newest record; clear 1 empties the queue (zeroing it), else removes
// only the newest. -1 when empty.
int tmq_loc_FifoPop(TmqLocFifo* queue, void* dst, int clear);
// Picks one record under the queue's lock: choose gets the records, oldest first,
// and answers an index (out of range means the newest). The record is copied and
// it and all older ones are removed; newer ones stay queued. -1 when empty.
using TmqLocFifoChooser = int (*)(const uint8_t* records, int count, size_t record_size);
int tmq_loc_FifoTake(TmqLocFifo* queue, void* dst, TmqLocFifoChooser choose);
// Copies the min(*wanted, count) newest records, oldest of them first, and sets
// *wanted to their number; clear 1 empties the queue. -1 when empty or *wanted <= 0.
int tmq_loc_FifoPopAll(TmqLocFifo* queue, void* buffer, int* wanted, int clear);
void tmq_loc_FifoDestroy(TmqLocFifo* queue);
