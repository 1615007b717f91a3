// Private records of the resource layer, shared by its source files only.
#pragma once

#include <cstdio>
#include <mutex>

#include "hml/hml_context.h"
#include "hml/hml_file.h"
#include "hml/hml_sysfile.h"

struct HmlBufferState {
  TmqHmlAllocator* parent;
  uint8_t* data;
  uint32_t capacity;
  uint32_t used;
  uint32_t last;
};

// Bookkeeping for one pooled object; hml_pool_size counts one such header, rounded up, for each
// object.
struct HmlPoolSlot {
  HmlPoolSlot* next;
  int32_t in_use;
  void* data;
};

struct HmlPoolState {
  uint32_t reserved;
  HmlPoolSlot* free_head;
  TmqHmlAllocator* parent;
  uint8_t* first;
  uint32_t object_size;
  uint32_t rounded;
  uint32_t stride;
  uint32_t capacity;
  uint32_t in_use;
};

// Recursive, so the owning thread may lock it again, and must unlock it as many times.
struct TmqHmlMutex {
  std::recursive_mutex cs;
};

// With head as the first member, the record and its TmqHmlFile share one address; keep it first.
struct HmlPlainFile {
  TmqHmlFile head;
  FILE* handle;
};

struct HmlSubFile {
  TmqHmlFile head;
  FILE* handle;
  // 64-bit, unlike position and size: a member may begin far into a large container, but its own
  // length has to fit an int32_t.
  uint64_t start;
  int32_t position;
  int32_t size;
  int32_t positioned;
};

// Archive reader ("BR").
struct TmqHmlReader {
  FILE* handle;
  int32_t has_read;
  int64_t size;
  int64_t pos;
  int64_t pos2;
  uint32_t buffer_size;
  TmqHmlAllocator* allocator;
  uint8_t* buffer;
};

constexpr uint32_t kHmlBufferHead = tmq_hml_RoundUp(sizeof(TmqHmlAllocator) + sizeof(HmlBufferState));
constexpr uint32_t kHmlPoolHead = tmq_hml_RoundUp(sizeof(TmqHmlAllocator) + sizeof(HmlPoolState));
constexpr uint32_t kHmlSlotHeader = tmq_hml_RoundUp(sizeof(HmlPoolSlot));

// A zero capacity still reserves kHmlAlign bytes behind the head, so the result is larger than the
// head alone.
constexpr uint32_t hml_buffer_size(uint32_t capacity) {
  return capacity == 0 ? kHmlBufferHead + kHmlAlign : tmq_hml_RoundUp(capacity) + kHmlBufferHead;
}
// One head plus count slots, each a rounded object with its header. The arithmetic is 32-bit, so
// the total must stay below 4 GiB.
constexpr uint32_t hml_pool_size(uint32_t object_size, uint32_t count) {
  return (tmq_hml_RoundUp(object_size) + kHmlSlotHeader) * count + kHmlPoolHead;
}

constexpr uint32_t kHmlReaderDefaultBuffer = 8192;
// Room for the read buffer and the reader record, rounded separately because each is a separate
// piece.
constexpr uint32_t kHmlZipScratch = hml_buffer_size(tmq_hml_RoundUp(kHmlReaderDefaultBuffer) +
                                                    tmq_hml_RoundUp(sizeof(TmqHmlReader)));

// Reserved pools (no operation draws from them; they are part of the budget).
constexpr uint32_t kHmlSocketObject = 16, kHmlThreadObject = 20, kHmlSemaphoreObject = 4;
constexpr uint32_t kHmlTimerObjectA = 16, kHmlTimerObjectB = 32;
constexpr uint32_t kHmlPoolCount = 50;

constexpr uint32_t kHmlBudgetJpeg = kHmlImageAreaSize;
constexpr uint32_t kHmlBudgetSubfile = hml_pool_size(sizeof(HmlSubFile), kHmlPoolCount);
constexpr uint32_t kHmlBudgetRawfile = hml_pool_size(sizeof(HmlPlainFile), kHmlPoolCount);
// kHmlZipScratch already includes one buffer head; this adds a second around it, as for a buffer
// nested in another.
constexpr uint32_t kHmlBudgetZip = hml_buffer_size(kHmlZipScratch);
constexpr uint32_t kHmlBudgetSocket = hml_pool_size(kHmlSocketObject, kHmlPoolCount);
constexpr uint32_t kHmlBudgetThread = hml_pool_size(kHmlThreadObject, kHmlPoolCount);
constexpr uint32_t kHmlBudgetMutex = hml_pool_size(sizeof(TmqHmlMutex), kHmlPoolCount);
constexpr uint32_t kHmlBudgetSemaphore = hml_pool_size(kHmlSemaphoreObject, kHmlPoolCount);
constexpr uint32_t kHmlBudgetTimer = hml_pool_size(kHmlTimerObjectA, 10) + hml_pool_size(kHmlTimerObjectB, 200);
// The sizeof terms make this total depend on the platform and on the records: a field added to
// HmlSubFile is paid for kHmlPoolCount times.
constexpr uint32_t kHmlBudget = kHmlBudgetJpeg + kHmlBudgetSubfile + kHmlBudgetRawfile + kHmlBudgetZip +
                                kHmlBudgetSocket + kHmlBudgetThread + kHmlBudgetMutex + kHmlBudgetSemaphore +
                                kHmlBudgetTimer;

// Internal: initialisation only when needed, without the public entry's cost.
inline void hml_ensure_init() { tmq_hml_init(); }
