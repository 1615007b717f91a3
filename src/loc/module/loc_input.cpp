// Input records pushed by the host into the location module.
#include "loc/module/loc_input.h"

#include <cstring>

namespace {

// Takes each host input, keeps a latest copy of its parts in the state and appends the payload to
// the GPS or sensor queue for the positioning step. Init must come first: it creates the queues
// and sets a flag bit for each, and pushes and release go by those bits. The location lock covers
// the copies and the flag word, while the published time has a lock of its own.
constexpr uintptr_t kGpsQueueOwner = 1;
constexpr uintptr_t kSensorQueueOwner = 2;
constexpr int kMaxSatellites = 32;

// The queues are guarded by their own lock; the owner callbacks have nothing to add.
int queue_lock(uintptr_t, TmqLocFifo*) { return 0; }
int queue_unlock(uintptr_t, TmqLocFifo*) { return 0; }

void prepare(TmqLocFifo* q, uint16_t capacity, uintptr_t owner) {
  q->capacity = capacity;
  q->recordSize = kLocQueueRecordSize;
  q->owner = owner;
  q->lock = queue_lock;
  q->unlock = queue_unlock;
}

// The record is built on the stack because the push copies it into the queue. A full queue drops
// its oldest record, so the newest payload still gets in.
void queue_payload(TmqLocFifo* q, const TmqLocInput* input) {
  uint8_t record[kLocQueueRecordSize];
  std::memcpy(record, &input->kind, sizeof(input->kind));
  std::memcpy(record + sizeof(input->kind), input->payload, sizeof(input->payload));
  tmq_loc_FifoPush(q, record);
}

}  // namespace

int tmq_hc_loc_InputInit(TmqLocInputState* s, bool with_sensor_queue) {
  if (s == nullptr) return kLocErrQueues;
  prepare(&s->gpsQueue, kLocGpsQueueCapacity, kGpsQueueOwner);
  if (tmq_loc_FifoCreate(&s->gpsQueue) != 0) return kLocErrQueues;
  s->flags |= kLocFlagGpsQueue;
  if (with_sensor_queue) {
    prepare(&s->sensorQueue, kLocSensorQueueCapacity, kSensorQueueOwner);
    if (tmq_loc_FifoCreate(&s->sensorQueue) != 0) {
      // The GPS flag is already set and the sensor flag is not, so this destroys just the GPS
      // queue.
      tmq_hc_loc_InputRelease(s);
      return kLocErrQueues;
    }
    s->flags |= kLocFlagSensorQueue;
  }
  return 0;
}

void tmq_hc_loc_InputRelease(TmqLocInputState* s) {
  if (s == nullptr) return;
  // Keeps out pushes that hold the same lock while the queues are freed; with the flags cleared,
  // later pushes skip them.
  std::lock_guard<std::recursive_mutex> lock(s->locationLock);
  if (s->flags & kLocFlagGpsQueue) tmq_loc_FifoDestroy(&s->gpsQueue);
  if (s->flags & kLocFlagSensorQueue) tmq_loc_FifoDestroy(&s->sensorQueue);
  s->flags &= ~(kLocFlagGpsQueue | kLocFlagSensorQueue);
}

int tmq_hc_loc_PushInputRaw(TmqLocInputState* s, const TmqLocInput* input, const TmqSatBlock* satellites) {
  if (s == nullptr || input == nullptr) return kLocErrNoInput;
  s->inputTime = input->time;
  if (input->kind == kLocInputGps) {
    // Cleared first because the new count is or-ed in: 2 over an old 5 would read as 7. A count
    // out of range leaves the field at 0.
    s->flags &= ~(kLocFlagValid | kLocFlagSatMask);
    if (input->valid & 1) s->flags |= kLocFlagValid;
    if (input->satellites >= 0 && input->satellites <= kMaxSatellites) {
      s->flags |= static_cast<uint32_t>(input->satellites) << kLocFlagSatShift;
    }
    std::memcpy(&s->lastFix, input->payload, sizeof(s->lastFix));
    if (s->flags & kLocFlagGpsQueue) queue_payload(&s->gpsQueue, input);
  } else if (input->kind == kLocInputSensor && (s->flags & kLocFlagSensorQueue)) {
    std::memcpy(&s->lastSensor, input->payload, sizeof(s->lastSensor));
    queue_payload(&s->sensorQueue, input);
  }
  if (satellites != nullptr) s->satellites = *satellites;
  return 0;
}

int tmq_hc_loc_PushInput(TmqLocInputState* s, const TmqLocInput* input, const TmqSatBlock* satellites) {
  if (s == nullptr || input == nullptr) return kLocErrNoInput;
  {
    // This lock is released before the location lock is requested, so the published time is
    // updated even while a long update holds the location lock, and the two are never nested here.
    std::lock_guard<std::mutex> lock(s->timeLock);
    s->publishedTime = input->time;
  }
  std::lock_guard<std::recursive_mutex> lock(s->locationLock);
  return tmq_hc_loc_PushInputRaw(s, input, satellites);
}

int tmq_hc_loc_GetRawInput(TmqLocInputState* s, int16_t* satellites, int16_t* valid, plat::SystemTime* time,
                           TmqSatBlock* sat_block, TmqGpsFix* fix, TmqSensorSample* sensor) {
  if (s == nullptr) return kLocErrNoInput;
  std::lock_guard<std::recursive_mutex> lock(s->locationLock);
  // A stored count of 7 sits in the flag word as 112, and the shift by 4 brings back 7.
  if (satellites) *satellites = static_cast<int16_t>((s->flags & kLocFlagSatMask) >> kLocFlagSatShift);
  if (valid) *valid = static_cast<int16_t>((s->flags & kLocFlagValid) ? 1 : 0);
  if (time) *time = s->inputTime;
  if (sat_block) *sat_block = s->satellites;
  if (fix) *fix = s->lastFix;
  if (sensor) *sensor = s->lastSensor;
  return 0;
}
