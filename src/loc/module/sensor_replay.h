// Dead-reckoning sensor input from a replay file: gyroscope counts, odometer pulses
// and the reverse signal, played into the location module's sensor queue at their
// recorded pace or faster.
//
// The file is text, one sample a line:
//
//   NAVISENSOR 1
//   # time_ms gyro pulses interval_ms reverse [flags]
//   0     2048 0 100 0
//   100   2051 3 100 0
//   200   2049 4 100 1 0x10
//
// The first line is the header. Blank lines and lines starting with '#' are skipped.
// Fields are decimal integers (flags may be hexadecimal with "0x") separated by
// spaces or tabs: the time in milliseconds from the start of the recording (never
// decreasing), the gyroscope count, the odometer pulses of the interval (0 or more),
// the sample interval in milliseconds (1 to 60000), the reverse signal (0 forward,
// 1 reverse) and optionally the sample flags (bits 1 gyroscope invalid, 3 odometer
// invalid, 4 start mark, 5 mode flag). Lines end in LF or CR LF and hold at most 127
// characters.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "loc/gps_records.h"
#include "loc/module/loc_input.h"
#include "util/byte_io.h"

inline constexpr char kSensorReplayHeader[] = "NAVISENSOR 1";
inline constexpr int kSensorReplayLineMax = 127;
inline constexpr size_t kSensorReplayMaxSamples = 1u << 20;
inline constexpr int32_t kSensorIntervalMaxMs = 60000;
inline constexpr int16_t kSensorReplayFlagMask = 0x3A;

// Results of the parser.
inline constexpr int kSensorReplayOk = 0;
inline constexpr int kSensorReplayBadHeader = 1;
inline constexpr int kSensorReplayBadLine = 2;
inline constexpr int kSensorReplayTooLong = 3;  // more than kSensorReplayMaxSamples
inline constexpr int kSensorReplayNoFile = 201;

struct TmqSensorReplaySample {
  uint32_t timeMs;
  TmqSensorSample sample;  // gyro, pulses, interval, reverse (lastValue), flags
};

// Parses a replay file's bytes. On a bad line *bad_line (may be null) receives its
// number (1 = the header) and samples holds the lines before it.
int tmq_hc_loc_ParseSensorReplay(ByteSpan text, std::vector<TmqSensorReplaySample>* samples, int* bad_line);
int tmq_hc_loc_LoadSensorReplay(const std::string& path, std::vector<TmqSensorReplaySample>* samples, int* bad_line);
// Writes samples in the replay format (the inverse of the parser).
std::string tmq_hc_loc_FormatSensorReplay(const std::vector<TmqSensorReplaySample>& samples);

// The input record of a sensor sample (kind 1).
TmqLocInput tmq_hc_loc_SensorInput(const TmqSensorSample& sample, const plat::SystemTime& time);

// A player thread pushing samples into an input state.
struct TmqSensorPlayer {
  std::vector<TmqSensorReplaySample> samples;
  TmqLocInputState* input = nullptr;
  double speed = 1.0;  // 1 recorded pace, 10 ten times faster, 0 as fast as possible
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<int32_t> pushed{0};
  std::atomic<bool> done{false};
};

// Starts playing; false when there is nothing to play or it already runs.
bool tmq_hc_loc_SensorPlayerStart(TmqSensorPlayer* player, TmqLocInputState* input);
// Stops the thread and waits for it.
void tmq_hc_loc_SensorPlayerStop(TmqSensorPlayer* player);
