// Record queues of the positioning input.
#include "loc/module/loc_fifo.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Holds records in one flat block, oldest at slot 0, and shifts the rest down when old ones leave,
// so the held records always form one run from the start. Create allocates the block and the guard
// mutex; push, pop, take and pop-all then work inside a FifoSection, which keeps both locks until
// return. Destroy frees both, and a null data pointer makes later operations fail.
std::atomic<int32_t> g_queues{0};
constexpr int32_t kFifoIdBase = 100;

// Holds the owner's callbacks and the queue's own lock for one operation.
class FifoSection {
 public:
  // The callback comes first and the guard second; the destructor releases them in reverse. A
  // non-zero status means neither is held, so the destructor then does nothing.
  explicit FifoSection(TmqLocFifo* q) : q_(q) {
    if (q_ == nullptr || q_->lock == nullptr || q_->unlock == nullptr || q_->owner == 0) {
      status_ = -1;
      return;
    }
    status_ = q_->lock(q_->owner, q_);
    if (status_ == 0 && q_->guard != nullptr) q_->guard->lock();
  }
  ~FifoSection() {
    if (status_ != 0) return;
    if (q_->guard != nullptr) q_->guard->unlock();
    q_->unlock(q_->owner, q_);
  }
  FifoSection(const FifoSection&) = delete;
  FifoSection& operator=(const FifoSection&) = delete;
  int status() const { return status_; }

 private:
  TmqLocFifo* q_;
  int status_ = -1;
};

uint8_t* slot(TmqLocFifo* q, int i) { return q->data + static_cast<size_t>(i) * q->recordSize; }

}  // namespace

int32_t tmq_loc_FifoCount() { return g_queues.load(); }

int tmq_loc_FifoLock(TmqLocFifo* q) {
  if (q == nullptr || q->lock == nullptr || q->owner == 0) return -1;
  return q->lock(q->owner, q);
}

int tmq_loc_FifoUnlock(TmqLocFifo* q) {
  if (q == nullptr || q->unlock == nullptr || q->owner == 0) return -1;
  return q->unlock(q->owner, q);
}

int tmq_loc_FifoCreate(TmqLocFifo* q) {
  if (q == nullptr || q->lock == nullptr || q->unlock == nullptr || q->owner == 0 || q->capacity == 0 ||
      q->recordSize == 0) {
    return -1;
  }
  // The guard does not exist yet, so only the owner's callback covers creation.
  const int r = tmq_loc_FifoLock(q);
  if (r != 0) return r;
  q->data = static_cast<uint8_t*>(std::calloc(q->capacity, q->recordSize));
  if (q->data != nullptr) q->guard = new std::mutex;
  const int result = q->data != nullptr ? 0 : -1;
  if (result == 0) {
    q->count = 0;
    // fetch_add returns the count before this queue: with none existing the id is 100, with one it
    // is 101.
    q->id = kFifoIdBase + g_queues.fetch_add(1);
  }
  tmq_loc_FifoUnlock(q);
  return result;
}

int tmq_loc_FifoPush(TmqLocFifo* q, const void* record) {
  FifoSection s(q);
  if (s.status() != 0) return s.status();
  if (record == nullptr || q->data == nullptr) return -1;
  if (q->count >= q->capacity) {
    // Full: the oldest record makes room for the newest.
    std::memmove(q->data, slot(q, 1), static_cast<size_t>(q->capacity - 1) * q->recordSize);
    // With 50 slots, 49 records have moved down and count becomes 49, so the new record lands in
    // slot 49 and count returns to 50.
    q->count = static_cast<uint16_t>(q->capacity - 1);
  }
  std::memcpy(slot(q, q->count), record, q->recordSize);
  q->count++;
  return 0;
}

int tmq_loc_FifoPop(TmqLocFifo* q, void* dst, int clear) {
  FifoSection s(q);
  if (s.status() != 0) return s.status();
  if (dst == nullptr || q->data == nullptr || q->count == 0) return -1;
  std::memcpy(dst, slot(q, q->count - 1), q->recordSize);
  if (clear == 1) {
    q->count = 0;
    std::memset(q->data, 0, static_cast<size_t>(q->capacity) * q->recordSize);
  } else {
    q->count--;
  }
  return 0;
}

int tmq_loc_FifoTake(TmqLocFifo* q, void* dst, TmqLocFifoChooser choose) {
  FifoSection s(q);
  if (s.status() != 0) return s.status();
  if (dst == nullptr || q->data == nullptr || q->count == 0) return -1;
  // The chooser runs with the guard held, and std::mutex is not recursive, so it must not call
  // back into this queue.
  int i = choose != nullptr ? choose(q->data, q->count, q->recordSize) : q->count - 1;
  if (i < 0 || i >= q->count) i = q->count - 1;
  std::memcpy(dst, slot(q, i), q->recordSize);
  // With 5 records and i = 2, kept is 2: slots 3 and 4 move to 0 and 1, then slots 2 to 4 are
  // zeroed.
  const int kept = q->count - i - 1;
  if (kept > 0) std::memmove(q->data, slot(q, i + 1), static_cast<size_t>(kept) * q->recordSize);
  std::memset(slot(q, kept), 0, static_cast<size_t>(q->count - kept) * q->recordSize);
  q->count = static_cast<uint16_t>(kept);
  return 0;
}

int tmq_loc_FifoPopAll(TmqLocFifo* q, void* buffer, int* wanted, int clear) {
  if (wanted != nullptr) {
    const int asked = *wanted;
    *wanted = 0;
    FifoSection s(q);
    if (s.status() != 0) return s.status();
    if (buffer == nullptr || q->data == nullptr || q->count == 0 || asked <= 0) return -1;
    const int n = asked < q->count ? asked : q->count;
    // Holding 5 and asked for 3, the copy starts at slot 2.
    std::memcpy(buffer, slot(q, q->count - n), static_cast<size_t>(n) * q->recordSize);
    *wanted = n;
    if (clear == 1) q->count = 0;
    return 0;
  }
  return -1;
}

void tmq_loc_FifoDestroy(TmqLocFifo* q) {
  if (q == nullptr || q->data == nullptr) return;
  {
    FifoSection s(q);
    std::free(q->data);
    q->data = nullptr;
    q->count = 0;
  }
  // The section has ended by now, so the mutex is unlocked before it is deleted.
  delete q->guard;
  q->guard = nullptr;
  g_queues.fetch_sub(1);
}
