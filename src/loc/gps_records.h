// The input records that cross from the head-unit plug-in into positioning: a GPS
// fix, a sensor sample, the satellites in view and the pushed input record. Their
// layouts are an interface format shared with another deliverable, so every field
// offset is pinned at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

// Fix flag bits.
inline constexpr uint32_t kFixSourceMask = 0x7;  // bits 0-2: source of the fix
inline constexpr uint32_t kFixNoValid = 0x8;     // receiver status other than "A"

// One GPS fix in map units (1/3,600,000 degree).
struct TmqGpsFix {
  int32_t x;           // longitude or map x, west negative
  int32_t y;           // latitude or map y, south negative
  int32_t altitude;    // whole metres
  int32_t utcTime;     // hhmmss
  int32_t speed;       // knots x 3600
  int16_t course;      // whole degrees as reported (compass sense)
  int16_t satellites;  // satellites in use
  int32_t stepWord1;   // written back by the positioning step
  int32_t stepWord2;   // written back by the positioning step
  uint32_t flags;      // kFixSourceMask, kFixNoValid
  int32_t rawX;        // position before coordinate conversion
  int32_t rawY;
  int32_t rawAltitude;
};
static_assert(sizeof(TmqGpsFix) == 48);
static_assert(offsetof(TmqGpsFix, utcTime) == 12 && offsetof(TmqGpsFix, course) == 20);
static_assert(offsetof(TmqGpsFix, flags) == 32 && offsetof(TmqGpsFix, rawX) == 36);

// One dead-reckoning sensor sample.
struct TmqSensorSample {
  int32_t gyro;          // gyroscope count (invalid with kSensorGyroInvalid)
  uint8_t unread1[8];
  int32_t pulses;        // odometer pulse count (invalid with kSensorPulsesInvalid)
  uint8_t unread2[4];
  uint32_t intervalMs;   // sample interval
  int16_t lastValue;     // the last one of a batch is kept
  int16_t flags;         // kSensor* bits
  int16_t mode;          // sensor mode
  uint8_t unread3[2];
};
static_assert(sizeof(TmqSensorSample) == 32);
static_assert(offsetof(TmqSensorSample, pulses) == 12 && offsetof(TmqSensorSample, intervalMs) == 20);
static_assert(offsetof(TmqSensorSample, flags) == 26 && offsetof(TmqSensorSample, mode) == 28);

inline constexpr int16_t kSensorGyroInvalid = 0x2;
inline constexpr int16_t kSensorPulsesInvalid = 0x8;
inline constexpr int16_t kSensorStartMark = 0x10;
inline constexpr int16_t kSensorModeFlag = 0x20;

// One satellite in view.
struct TmqSatEntry {
  uint8_t number;
  uint8_t unread;
  int16_t elevation;  // degrees
  int16_t azimuth;    // degrees
  int16_t snr;        // dB, 0 = not tracked
};
static_assert(sizeof(TmqSatEntry) == 8);

inline constexpr int kSatBlockEntries = 32;

// Satellites in view, filled GSV group by GSV group.
struct TmqSatBlock {
  int16_t messageCount;  // messages of the current group; -1 once it is complete
  int16_t lastNumber;    // number of the last message received
  int16_t inView;        // satellites in view, at most 32
  int16_t lastIndex;     // index of the last entry written, -1 at a group's start
  uint8_t unread[12];
  TmqSatEntry entries[kSatBlockEntries];
};
static_assert(sizeof(TmqSatBlock) == 276);
static_assert(offsetof(TmqSatBlock, entries) == 20);

// Input kinds of TmqLocInput.
inline constexpr uint32_t kLocInputGps = 0;
inline constexpr uint32_t kLocInputSensor = 1;

// One pushed input record: a GPS fix or a sensor sample.
struct TmqLocInput {
  int16_t satellites;    // satellites in use, valid 0..32
  int16_t valid;         // bit 0: the fix is valid
  plat::SystemTime time;  // local time of the sample
  uint32_t kind;         // kLocInputGps or kLocInputSensor
  uint8_t payload[48];   // TmqGpsFix, or TmqSensorSample and 16 bytes carried along
};
static_assert(sizeof(plat::SystemTime) == 16);
static_assert(sizeof(TmqLocInput) == 72);
static_assert(offsetof(TmqLocInput, time) == 4 && offsetof(TmqLocInput, kind) == 20 &&
              offsetof(TmqLocInput, payload) == 24);
