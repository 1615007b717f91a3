// The data engine's memory pool: one heap carved out of its work area with a
// block table sorted by address. Cell data grows from the low end, user memory
// from the high end, the free gap lies between them. Memory handed out for the
// first time since the pool was laid out reads as zeros; it is cleared as it
// is first handed out rather than all at once when the pool is laid out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct TmqFile;

inline constexpr int kTmqPoolBadInit = 101;
inline constexpr int kTmqPoolUnknown = 102;
inline constexpr int kTmqPoolNoRoom = 103;
inline constexpr int kTmqPoolBusy = 104;

struct TmqDalPoolEntry {
  uint8_t* start;
  int32_t size;
  int16_t func_id;
  int16_t state;  // 0 gap, 1 in use, 2 freed
};

// The pool's busy flag: a lock whose taker waits a bounded time. Made of a
// mutex and a condition variable rather than std::timed_mutex, whose timed wait
// (pthread_mutex_clocklock) ThreadSanitizer does not follow, so that every
// later unlock would be reported as one of an unlocked mutex.
class TmqPoolBusyLock {
 public:
  bool try_lock_for(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!released_.wait_for(lock, timeout, [this] { return !held_; })) return false;
    held_ = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    released_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};

struct TmqDalPool {
  uint8_t* area;
  int64_t area_size;
  int32_t capacity;
  int32_t count;
  TmqDalPoolEntry* entries;
  int32_t gap_index;
  // The busy flag is a real mutex: callers on the UI thread, the core worker and
  // sync threads wait for it for at most 2000 ms, whatever their function id.
  TmqPoolBusyLock busy;
  int32_t last_id;
  uint8_t* low_end;
  uint8_t* high_end;
  int64_t gap_bytes;
  // The part of the gap never handed out since the pool was laid out, not
  // cleared yet: it lies inside the gap, and each hand-out from the gap clears
  // what it takes of it.
  uint8_t* unused_low;
  uint8_t* unused_high;
};

// Bytes an area needs for the pool's fields and a table of m entries.
int64_t tmq_pool_overhead(int32_t m);
int tmq_pool_init(void* area, int64_t size, int32_t m);
TmqDalPool* tmq_pool_from_area(void* area);
void* tmq_pool_alloc(TmqDalPool* pool, int32_t size, int high, int32_t id, int* status);
int tmq_pool_free(TmqDalPool* pool, void* pointer, int32_t id);
void* tmq_pool_split(TmqDalPool* pool, void* pointer, int32_t length, int32_t id, int32_t* rest);
int tmq_pool_merge(TmqDalPool* pool, void* p, void* q, int32_t id, void** start, int32_t* size);
int64_t tmq_pool_gap_size(const TmqDalPool* pool);
int64_t tmq_pool_low_size(const TmqDalPool* pool, int64_t* gap);
int tmq_pool_find(const TmqDalPool* pool, const void* pointer);
// The dump text; tmq_pool_dump appends it to an open file and returns the entry count.
std::string tmq_pool_dump_text(const TmqDalPool* pool);
int tmq_pool_dump(TmqFile* file, const TmqDalPool* pool);
// Takes and gives back the pool's busy flag (0, or 104 after 2000 ms).
int tmq_pool_lock(TmqDalPool* pool, int32_t id);
void tmq_pool_unlock(TmqDalPool* pool, int32_t id);
