// The location module's input side: the latest copies of what the host pushed (time,
// GPS fix, sensor sample, satellites in view) and the two record queues from which
// the positioning step takes its input on the next per-fix update.
#pragma once

#include <cstdint>
#include <mutex>

#include "loc/gps_records.h"
#include "loc/module/loc_fifo.h"

// Flag-word bits of the input state.
inline constexpr uint32_t kLocFlagGpsQueue = 1u << 1;
inline constexpr uint32_t kLocFlagSensorQueue = 1u << 2;
inline constexpr uint32_t kLocFlagValid = 1u << 3;
inline constexpr int kLocFlagSatShift = 4;
inline constexpr uint32_t kLocFlagSatMask = 0x1Fu << kLocFlagSatShift;

inline constexpr uint16_t kLocGpsQueueCapacity = 50;
inline constexpr uint16_t kLocSensorQueueCapacity = 600;
// Queue record: the 32-bit kind followed by the 48 payload bytes.
inline constexpr uint16_t kLocQueueRecordSize = 52;

// Result of a push without an input record.
inline constexpr int kLocErrNoInput = 29;
// Result of an initialisation whose queues could not be made.
inline constexpr int kLocErrQueues = 48;

struct TmqLocInputState {
  TmqLocFifo gpsQueue;
  TmqLocFifo sensorQueue;
  plat::SystemTime inputTime = {};      // under the location lock
  plat::SystemTime publishedTime = {};  // under the time lock
  TmqSensorSample lastSensor = {};
  TmqSatBlock satellites = {};
  TmqGpsFix lastFix = {};
  uint32_t flags = 0;
  std::recursive_mutex locationLock;  // the location lock: recursive, like the platform lock
  std::mutex timeLock;
};

// Creates the GPS queue and, with sensors, the sensor queue. 0 or 48.
int tmq_hc_loc_InputInit(TmqLocInputState* state, bool with_sensor_queue);
void tmq_hc_loc_InputRelease(TmqLocInputState* state);

// Copies the input into the state and queues its payload; the caller holds the
// location lock. 0.
int tmq_hc_loc_PushInputRaw(TmqLocInputState* state, const TmqLocInput* input, const TmqSatBlock* satellites);
// The host's push: 29 for a null input; the time under the time lock, the rest under
// the location lock.
int tmq_hc_loc_PushInput(TmqLocInputState* state, const TmqLocInput* input, const TmqSatBlock* satellites);
// Reads back the latest input; each non-null pointer receives its part. 0.
int tmq_hc_loc_GetRawInput(TmqLocInputState* state, int16_t* satellites, int16_t* valid, plat::SystemTime* time,
                           TmqSatBlock* sat_block, TmqGpsFix* fix, TmqSensorSample* sensor);
