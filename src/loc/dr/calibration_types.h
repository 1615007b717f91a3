// Records of the odometer and gyro calibration and of the match history kept in the
// positioning state.
#pragma once

#include <cstdint>

inline constexpr int kStraightWindowSamples = 1000;
inline constexpr int kAnchorWindowSamples = 10;

// One sample of a calibration window.
struct TmqLocCalSample {
  int32_t x, y;    // map units
  int32_t time;    // hhmmss x 1000
  int32_t pulses;
  int32_t gyro;
  int32_t speed;   // metres per hour
  int32_t course;  // degrees, mathematical sense
};

// Slots of TmqLocState::odo_stats: the totals over all accepted odometer windows.
inline constexpr int kOdoSumMetres = 0;
inline constexpr int kOdoSumUnits = 1;
inline constexpr int kOdoSumPulses = 2;
inline constexpr int kOdoCalCount = 3;

// The match before the last commit.
struct TmqLocPrevMatch {
  int32_t x, y, cell;
  int16_t link, dir, segment, seg_value;
  int32_t heading;
};

// The dead-reckoning poses of the fusion record by role.
inline constexpr int kPoseDr = 0;      // the dead-reckoned pose
inline constexpr int kPoseCorr = 1;    // corrected against GPS and the roads
inline constexpr int kPoseBak = 2;     // backup of the corrected pose
inline constexpr int kPoseFree = 3;    // runs free of corrections
inline constexpr int kPoseSmooth = 4;  // smoothed
