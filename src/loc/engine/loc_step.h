// The per-fix positioning step and the sensor step that folds in the dead-reckoning
// samples that arrived since the last fix. Map matching is not part of this step yet:
// the position that the run mode or dead reckoning produces is published unmatched.
#pragma once

#include <cstdint>

#include "loc/gps_records.h"

struct TmqLocState;
struct TmqLocOutput;

// Results of tmq_loc_Step.
inline constexpr int kLocStepNoFix = -1;
inline constexpr int kLocStepDone = 0;
inline constexpr int kLocStepNoMatch = 1;
inline constexpr int kLocStepRedelivered = 2;
inline constexpr int kLocStepFollowed = 3;  // road following produced the position

// Takes the newest fix from the GPS queue into *fix and publishes the step's output
// record into *output (may be null).
int tmq_loc_Step(TmqLocState* s, TmqGpsFix* fix, TmqLocOutput* output);
// 1 when sensor samples were taken.
int tmq_loc_SensorStep(TmqLocState* s, const TmqGpsFix* fix);
// No GPS fix this step: the sensor samples waiting are grouped by their flag word
// and, group by group, the matched position is carried along the locked road by
// three quarters of the distance the wheels turned. 0 when a position was
// published, else -1.
int tmq_loc_SensorOnlyStep(TmqLocState* s);
void tmq_loc_UpdateSensorUse(TmqLocState* s);
int tmq_loc_PrepareFix(TmqLocState* s, TmqGpsFix* fix);
// Dead-reckoning start before the odometer is calibrated: moves the pose by the
// fix's pulses at the start factor. 1 when it moved.
int tmq_loc_DrStartAdvance(TmqLocState* s, const TmqGpsFix* fix);
// The recovery of a lost position, for a fix the run mode refused once matching
// has started: the reference fix joins the cluster of refused fixes it lies in
// (within 100 m of the cluster, 500 m while a road is matched; a new cluster
// otherwise); once a cluster other than the one of the current position holds
// more than 9 fixes (or 3 when the fusion filter asked for a restart), the
// unmatched position and the poses move to it. 1 when it ran, 0 when it did not
// apply (a slow fix, fewer than 3 satellites, no usable reference fix).
int tmq_loc_ClusterRecover(TmqLocState* s, const TmqGpsFix* fix);
void tmq_loc_ClearClusters(TmqLocState* s);
