// The GPS fusion filter: a six-state Kalman filter (position, rate and acceleration
// per axis, map units and seconds) on the GPS fixes, a partner copy that takes in
// the dead-reckoning pose, their information fusion, and the carry-forward of the
// last good fix over a short GPS dropout at speed.
#pragma once

#include <cstdint>

#include "loc/filter/matrix.h"
#include "loc/gps_records.h"

struct TmqKfFilter {
  TmqMatrix x, p, l, k, phiS, phiCA, h, q, qBase, r;
  double sigmaQ = 0, sigmaR = 0;
  int32_t updates = 0;
};

// Flag bits of TmqLocKf::flags.
inline constexpr uint32_t kKfPartner = 1u << 0;
inline constexpr uint32_t kKfGpsUpdates = 1u << 1;
inline constexpr uint32_t kKfEnabled = 1u << 4;
inline constexpr uint32_t kKfInfoFusion = 1u << 6;
inline constexpr int kKfBlendShift = 11;
inline constexpr uint32_t kKfBlendMask = 0xFFu << kKfBlendShift;

// Results of tmq_loc_FuseStep.
inline constexpr int kFuseOk = 0;
inline constexpr int kFuseOutsideRegion = 1;  // a usable fix lay outside the positioning region

struct TmqLocKf {
  TmqKfFilter gpsFilter, partner;
  TmqMatrix xFused, pFused, qFused;
  int32_t outX = 0, outY = 0, outSpeed = 0;
  double outHeading = 0;
  double shareA = 0.5, shareB = 0.5;
  double dtA = 1, dtB = 1;
  uint32_t flags = 0;
  double ux = 1, uy = 1;  // map units per metre along x and y
  // Kept across fixes by the fusion step.
  int16_t initCount = 0, holdCount = 0;
  double lastRate = 0;      // speed of the last good fix, map units per second (mean scale)
  double lastSpeedMps = 0;  // the same in metres per second
  int32_t lastCourse = 0, lastX = 0, lastY = 0, lastTime = 0;
  int32_t prevCourse = -1, turnHold = 0;
  int32_t badFixes = 0, poorFixes = 0, fixSource = 0;
};

void tmq_loc_KfSetup(TmqLocKf* kf);
// -1 when neither the partner nor the GPS updates are flagged.
int tmq_loc_KfInit(TmqLocKf* kf, const double* x0, int n, const double* p0, int side);
void tmq_loc_KfSetNoise(TmqLocKf* kf, const TmqGpsFix* fix);
void tmq_loc_KfAdaptQ(TmqLocKf* kf, TmqKfFilter* f, double ax, double ay);
void tmq_loc_KfPredictUpdate(TmqLocKf* kf, const TmqMatrix& z);
// dr_x, dr_y, dr_heading (degrees), dr_speed (metres per hour): the dead-reckoned
// pose blended in while the partner runs; sensor_bit5 keeps it out. 1 when the
// fused covariance cannot be inverted.
int tmq_loc_KfFuseOutput(TmqLocKf* kf, double dr_x, double dr_y, double dr_heading, int32_t dr_speed,
                         bool sensor_bit5);
void tmq_loc_KfSyncPartner(TmqLocKf* kf);
// Direction of motion of a state, degrees in [0, 360).
double tmq_loc_KfHeading(const TmqLocKf* kf, const TmqMatrix& x);
// The measurement of a fix: x, x-rate, y, y-rate; course in degrees, mathematical sense.
TmqMatrix tmq_loc_KfMeasurement(const TmqLocKf* kf, const TmqGpsFix* fix);
