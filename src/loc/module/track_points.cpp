// Track-point rings and their sender threads.
#include "loc/module/track_points.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSecondsPerDay = 86400;

// The caller holds the lock, as for the other _locked helpers. The assignment replaces the whole
// state word, so the stop and overrun bits go too.
void reset_locked(TmqTrackRing* r) {
  r->state = kTrackEmpty;
  r->readIndex = 0;
  r->writeIndex = 0;
}

// Both indices name held points, so equal indices mean one point and only the flag tells an empty
// ring. With capacity 42, read 40 and write 1 the count is 4.
int count_locked(const TmqTrackRing* r) {
  if (r->state & kTrackEmpty) return 0;
  return r->writeIndex >= r->readIndex ? r->writeIndex - r->readIndex + 1
                                       : r->writeIndex + r->capacity - r->readIndex + 1;
}

// Takes up to one batch into the batch area; its size.
int take_batch_locked(TmqTrackRing* r) {
  int k = 0;
  // The batch area begins after kTrackRingMax points whatever the capacity, so appends never touch
  // it.
  TmqTrackPoint* batch = r->points + kTrackRingMax;
  while (!(r->state & kTrackEmpty) && k < kTrackBatch) {
    batch[k++] = r->points[r->readIndex];
    if (r->readIndex == r->writeIndex) {
      r->state |= kTrackEmpty;
    } else {
      r->readIndex = (r->readIndex + 1) % r->capacity;
    }
  }
  if (r->state & kTrackEmpty) r->writeIndex = r->readIndex;
  // From here on, a set overrun bit means that points were lost after this batch was taken; sender
  // relies on this when an upload is refused.
  r->state &= ~kTrackOverrun;
  return k;
}

// Waits a period or until the stop request; true when stopping.
bool wait_period(TmqTrackRing* r) {
  std::unique_lock<std::mutex> lock(r->lock);
  // The wait releases the lock, so points can be appended meanwhile, and the predicate ignores
  // wake-ups without a stop request.
  return r->wake.wait_for(lock, std::chrono::milliseconds(r->periodMs), [r] { return (r->state & kTrackStop) != 0; });
}

bool stopping(TmqTrackRing* r) {
  std::lock_guard<std::mutex> lock(r->lock);
  return (r->state & kTrackStop) != 0;
}

void sender(TmqTrackRing* r) {
  if (wait_period(r)) return;
  while (!stopping(r)) {
    int k = 0;
    TmqTrackUploadFn upload = nullptr;
    {
      std::lock_guard<std::mutex> lock(r->lock);
      k = take_batch_locked(r);
      // Copied with the batch, so that the upload runs without the lock and appends are not held
      // up. A function set during retries takes effect from the next batch.
      upload = r->upload;
    }
    while (k > 0 && upload != nullptr && !stopping(r)) {
      if (upload(r->points + kTrackRingMax, k, r->kind) == 0) break;
      {
        std::lock_guard<std::mutex> lock(r->lock);
        if (!(r->state & kTrackEmpty) && (r->state & kTrackOverrun)) break;  // newer points push it out
      }
      if (wait_period(r)) return;
    }
    int waiting = 0;
    {
      std::lock_guard<std::mutex> lock(r->lock);
      if (r->state & kTrackStop) return;
      waiting = count_locked(r);
    }
    // A backlog of a full batch is sent without a pause: of 100 points, 42 and 42 go at once and
    // the other 16 wait a period.
    if (waiting < kTrackBatch && wait_period(r)) return;
  }
}

}  // namespace

void tmq_hc_loc_TrackRingConfigure(TmqTrackRing* r, int16_t interval, int16_t factor) {
  if (r == nullptr) return;
  std::lock_guard<std::mutex> lock(r->lock);
  reset_locked(r);
  r->interval = interval < 1 ? 1 : interval;  // 0 would divide by zero
  // Interval 10 gives 720 points; interval 200 gives 36, raised to 42.
  r->capacity = kTrackRingMax / r->interval;
  if (r->capacity < kTrackRingMin) r->capacity = kTrackRingMin;
  // Computed in 64 bits because two large 16-bit factors times 1000 exceed 32 bits. Interval 2
  // with factor 1 gives 2000 ms, raised to 5000.
  const int64_t period = static_cast<int64_t>(r->interval) * (factor < 0 ? 0 : factor) * 1000;
  r->periodMs =
      static_cast<int32_t>(period < kTrackPeriodMinMs ? kTrackPeriodMinMs : (period > INT32_MAX ? INT32_MAX : period));
}

int tmq_hc_loc_TrackRingStart(TmqTrackRing* r, int kind, TmqTrackUploadFn upload, bool start_sender) {
  if (r == nullptr) return 3;
  if (r->points == nullptr) {
    r->points = static_cast<TmqTrackPoint*>(std::calloc(kTrackRingMax + kTrackBatch, sizeof(TmqTrackPoint)));
    if (r->points == nullptr) return 3;
  }
  {
    std::lock_guard<std::mutex> lock(r->lock);
    r->kind = kind;
    r->upload = upload;
    r->state &= ~kTrackStop;
  }
  // A second call keeps the running thread and only replaces kind and upload.
  if (start_sender && !r->sender.joinable()) r->sender = std::thread(sender, r);
  return 0;
}

void tmq_hc_loc_TrackRingStop(TmqTrackRing* r) {
  if (r == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(r->lock);
    // Set under the lock so that the sender cannot miss it between testing the state and going to
    // sleep.
    r->state |= kTrackStop;
  }
  r->wake.notify_all();
  // The join must precede the free, as the sender still reads the batch area during an upload.
  if (r->sender.joinable()) r->sender.join();
  std::free(r->points);
  r->points = nullptr;
}

void tmq_hc_loc_TrackRingAppend(TmqTrackRing* r, const TmqTrackPoint& point) {
  if (r == nullptr || r->points == nullptr) return;
  std::lock_guard<std::mutex> lock(r->lock);
  // An empty ring writes at writeIndex without advancing. In a full ring of 42 with read 0 and
  // write 41, write wraps to 0 and read moves to 1, dropping the oldest point.
  if (!(r->state & kTrackEmpty)) {
    r->writeIndex = (r->writeIndex + 1) % r->capacity;
    if (r->writeIndex == r->readIndex) {
      r->state |= kTrackOverrun;
      r->readIndex = (r->readIndex + 1) % r->capacity;
    } else {
      r->state &= ~kTrackOverrun;
    }
  }
  r->points[r->writeIndex] = point;
  r->state &= ~kTrackEmpty;
}

void tmq_hc_loc_TrackRingSetUpload(TmqTrackRing* r, TmqTrackUploadFn upload) {
  if (r == nullptr) return;
  std::lock_guard<std::mutex> lock(r->lock);
  r->upload = upload;
}

int tmq_hc_loc_TrackRingCount(TmqTrackRing* r) {
  if (r == nullptr) return 0;
  std::lock_guard<std::mutex> lock(r->lock);
  return count_locked(r);
}

bool tmq_hc_loc_TrackRingSample(TmqTrackRing* r, const TmqTrackPoint& point, int64_t seconds) {
  if (r == nullptr) return false;
  if (r->lastSample >= 0) {
    // From 86395 to 5 the difference is -86390, which becomes 10 seconds across midnight.
    int64_t d = (seconds - r->lastSample) % kSecondsPerDay;
    if (d < 0) d += kSecondsPerDay;
    if (d > kSecondsPerDay / 2) d = kSecondsPerDay - d;  // a clock stepping back counts as its distance
    // A refused point leaves lastSample alone, so the interval runs from the last recorded one.
    if (d < r->interval) return false;
  }
  r->lastSample = seconds;
  tmq_hc_loc_TrackRingAppend(r, point);
  return true;
}

// The batch leaves the ring whatever the upload returns. It uses the sender's batch area outside
// the lock, so do not call it while the sender runs.
int tmq_hc_loc_TrackRingSendOnce(TmqTrackRing* r) {
  if (r == nullptr || r->points == nullptr) return 0;
  int k = 0;
  TmqTrackUploadFn upload = nullptr;
  {
    std::lock_guard<std::mutex> lock(r->lock);
    k = take_batch_locked(r);
    upload = r->upload;
  }
  if (k > 0 && upload != nullptr) upload(r->points + kTrackRingMax, k, r->kind);
  return k;
}
