// Track-point rings: sampled vehicle positions collected for the host's track
// upload. Each ring overwrites its oldest points when the upload falls behind and
// has a sender thread that hands the points over in batches of up to 42.
//
// Sampling intervals are compared in seconds (across minutes and midnight), and an
// interval of 0 is taken as 1 second.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// One point handed to the host (24 bytes).
struct TmqTrackPoint {
  int32_t x;
  int32_t y;
  int32_t speed;       // ring A: metres per hour
  int16_t outputWord;  // ring A: the output's 16-bit word after its cell id
  int16_t bearing;     // compass degrees
  uint32_t time;       // seconds
  int32_t lastWord;    // ring A: the output's last 32-bit word
};
static_assert(sizeof(TmqTrackPoint) == 24);

inline constexpr int kTrackRingMax = 7200;
inline constexpr int kTrackBatch = 42;
inline constexpr int kTrackRingMin = 42;
inline constexpr int32_t kTrackPeriodMinMs = 5000;
inline constexpr int kTrackUploadKindA = 13;
inline constexpr int kTrackUploadKindB = 21;

// State-word bits.
inline constexpr uint32_t kTrackStop = 1u << 0;
inline constexpr uint32_t kTrackEmpty = 1u << 27;
inline constexpr uint32_t kTrackOverrun = 1u << 28;

// The host's upload: 0 means the batch was taken.
using TmqTrackUploadFn = int (*)(const TmqTrackPoint* points, int count, int kind);

struct TmqTrackRing {
  TmqTrackPoint* points = nullptr;  // capacity points, then the sender's batch area
  int64_t lastSample = -1;          // seconds of the last recorded point; -1: none yet
  uint32_t state = kTrackEmpty;
  int32_t readIndex = 0;
  int32_t writeIndex = 0;
  int32_t capacity = kTrackRingMin;
  int32_t periodMs = kTrackPeriodMinMs;
  int16_t interval = 0;
  int kind = kTrackUploadKindA;
  TmqTrackUploadFn upload = nullptr;
  std::mutex lock;
  std::condition_variable wake;
  std::thread sender;
};

// Capacity 7200 / interval (at least 42) and period interval x factor x 1000 ms (at
// least 5000). Empties the ring.
void tmq_hc_loc_TrackRingConfigure(TmqTrackRing* ring, int16_t interval, int16_t factor);
// Allocates the points and starts the sender thread (when start_sender). 0, or 3 when
// the points cannot be allocated.
int tmq_hc_loc_TrackRingStart(TmqTrackRing* ring, int kind, TmqTrackUploadFn upload, bool start_sender);
// Stops the sender (waking it and joining it) and frees the points.
void tmq_hc_loc_TrackRingStop(TmqTrackRing* ring);
// Appends a point, dropping the oldest when full.
void tmq_hc_loc_TrackRingAppend(TmqTrackRing* ring, const TmqTrackPoint& point);
// Replaces the upload; the sender takes it with each batch.
void tmq_hc_loc_TrackRingSetUpload(TmqTrackRing* ring, TmqTrackUploadFn upload);
int tmq_hc_loc_TrackRingCount(TmqTrackRing* ring);
// Appends the point when at least the interval has passed since the last sample
// (seconds of the day, so midnight is crossed); true when it was appended.
bool tmq_hc_loc_TrackRingSample(TmqTrackRing* ring, const TmqTrackPoint& point, int64_t seconds);
// One pass of the sender: takes a batch and offers it once. The number of points
// offered; the batch is dropped when the upload refuses it while the ring overran.
int tmq_hc_loc_TrackRingSendOnce(TmqTrackRing* ring);
