// The step history (one entry per positioning step, the last 120 steps) that the
// dead-reckoning corrections look back over, and the reference fix they compare
// the dead-reckoned track with: the latest GPS fix or, once the fusion filter has
// settled, the filter's estimate.
#pragma once

#include <cstdint>

inline constexpr int kStepHistoryMax = 120;
inline constexpr int kStepMarks = 8;

struct TmqLocStepEntry {
  double gyroTurn;   // degrees
  double sensorA;    // heading of the step, tenths of a degree
  double sensorB;
  int16_t pulses;
  int16_t heading;   // whole degrees
  int32_t x, y;      // map units
  int32_t refX, refY;
  int16_t refHeading;
};

// Indices of the step marks that follow their entries when the history moves.
enum TmqLocStepMark : int {
  kMarkGpsAnchor, kMarkAdjustFrom, kMarkAdjustTo, kMarkHeadingRef,
  kMarkMatchFrom, kMarkMatchTo, kMarkPullFrom, kMarkLockedRoad,
};

struct TmqLocStepHistory {
  TmqLocStepEntry entries[kStepHistoryMax + 1] = {};  // slots 1..120; slot 0 unused
  int16_t stepCount = 1;
  int16_t marks[kStepMarks] = {};
};

void tmq_loc_StepInit(TmqLocStepHistory* h);
// Opens a new step; at 120 steps the window slides and the marks follow.
void tmq_loc_StepPush(TmqLocStepHistory* h);
void tmq_loc_StepRecord(TmqLocStepHistory* h, int32_t x, int32_t y, double heading, int32_t ref_x, int32_t ref_y,
                        double ref_heading, double gyro_turn, int16_t pulses, double sensor_a, double sensor_b);
void tmq_loc_StepMatchUpdate(TmqLocStepHistory* h, int32_t x, int32_t y, double heading, int32_t ref_x,
                             int32_t ref_y, double ref_heading, double turn_add, int16_t pulses_add,
                             double sensor_a);

// What the reference fix is made from.
struct TmqLocRefInputs {
  bool gpsReady;
  int32_t gpsX, gpsY;
  int32_t gpsSpeed;        // knots x 3600
  int32_t gpsHeading;      // degrees
  bool fusionActive;
  int32_t fusionFixCount;
  double filter[4];        // x, x-rate, y, y-rate (map units, map units per second)
  double unitsPerMetreX;   // map units per metre along x
  double unitsPerMetreY;   // and along y
};

struct TmqLocRefFix {
  int32_t x, y;
  int32_t speed;    // metres per hour
  int32_t heading;  // whole degrees, 0..359
};

// 0, or -1 (out untouched) without a GPS fix.
int tmq_loc_GetRefFix(const TmqLocRefInputs& in, TmqLocRefFix* out);
