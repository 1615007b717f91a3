// Junction analysis: the roads that meet at the junction at the end of a
// ring entry (and at the nodes of a composite junction joined by short
// connectors), each as a road stretch with its turn angle and class, the
// branch the route takes and the class it is announced with.
#pragma once

#include <cstdint>

#include "guide/road_stretch.h"

inline constexpr int32_t kJunctionMaxBranches = 32;
inline constexpr int32_t kJunctionMaxNodes = 48;

// Results besides 0 and -1.
inline constexpr int kJunctionNotOnRoute = 7;  // no branch holds the arriving link
inline constexpr int kJunctionNoExit = 9;      // no usable branch holds the route's exit
inline constexpr int kJunctionRouteEnds = 12;  // the destination lies inside the junction

// Analyses the junction at the end of ring entry `entry`: afterwards branch
// 0 is the arriving road and the chosen branch has index 0 or 1; *exitOut is
// the last ring entry inside the chosen branch's stretch and *competeOut
// whether the turn needs its own announcement (each when not null).
int tmq_gd_AnalyseJunction(TmqGuideEngine* engine, TmqRouteRingEntry* entry, int32_t maxBranches,
                           TmqRoadStretch* branches, int32_t* countOut, int32_t* chosenOut, TmqRouteRingEntry** exitOut,
                           int* competeOut);
