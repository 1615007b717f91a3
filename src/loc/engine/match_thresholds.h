// The limits map matching works with at each fix: the search radius, the distance
// limit and heading tolerance of an acceptable road and the two lock requirements,
// which follow the kind of road the vehicle is on, the sensors in use and the drift
// dead reckoning has accumulated; and the small tests that start matching and watch
// how far the vehicle moved.
#pragma once

#include <cstdint>

#include "loc/gps_records.h"

struct TmqLocState;

// Road environments of the matched road.
inline constexpr int kLocEnvNone = -1;
inline constexpr int kLocEnvKindTen = 0;
inline constexpr int kLocEnvAttributeOne = 1;
inline constexpr int kLocEnvThree = 3;
inline constexpr int kLocEnvKindSeven = 4;

// Metres added to the distance limit by road class: 15 for classes 0..2, 10 for 3,
// 8 for the others.
int32_t tmq_loc_ClassDistanceBonus(int32_t road_class);
// -1 without a readable link; link kind 10: 0; attribute field 1: 1; kind 7: 4.
int tmq_loc_RoadEnvironment(const TmqLocState* s, int32_t cell, int16_t link);
// Per fix, before the candidate selection (not while guidance runs the position).
void tmq_loc_SetMatchThresholds(TmqLocState* s);
// Starts matching (state 4): with usable sensors always; on GPS alone only with a
// valid fused heading, more than 2 satellites and matching not yet started. 1 when
// it started.
int tmq_loc_StartMatching(TmqLocState* s, const TmqGpsFix* fix, int heading_valid);
// After a GPS gap: 1 while matching is to pause (the fix is not usable, or fewer
// than 30 m have been driven since GPS returned), else 0. While the fix is missing
// at speed the dead-reckoned pose is saved and put on the matched road; once the
// hold ends after such a gap, the pose is pulled for 10 fixes toward the saved one.
// Runs once per fix: its answer stays in gap_hold for the later adjustments.
int tmq_loc_HoldAfterGpsGap(TmqLocState* s);
// Releases a locked road (state 2, branch lock set by the size of the
// disagreement) when the road's shape over the distance just driven turns
// differently from the gyro. 1 when it did.
int tmq_loc_CheckTurnAway(TmqLocState* s);
// 1 when the vehicle moved more than 5 m since the search window (or the lock
// window) began, or when the sensors cannot tell.
int tmq_loc_MovedSinceWindow(const TmqLocState* s);
int tmq_loc_MovedSinceLockWindow(const TmqLocState* s);
// Adds this step's distance: 1 while the sum stays below 15 m, 0 (and the sum back
// to 0) when it reaches it.
int tmq_loc_AccumulateSignalDist(TmqLocState* s);
