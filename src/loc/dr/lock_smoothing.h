// Three small dead-reckoning adjustments: the GPS heading adjustment (GPS updates
// without dead reckoning: keep the dead-reckoned pose on the road and on the GPS
// track, and feed the straight-window heading anchor while the sensors calibrate),
// the unlocked track (the pose dead reckoning follows without a road) and the
// smoothing of the first fixes after a road lock.
#pragma once

#include <cstdint>

struct TmqLocState;

void DRGPSAngleAdjust(TmqLocState* s);
// Unlocked: eases the free pose toward the dead-reckoned pose for two fixes after a
// first counting fix, then follows it; 0. Locked: pins the free pose to the matched
// point; -1. Also -1 in GPS-only mode or without dead reckoning.
int tmq_loc_getUnLockRoadDR(TmqLocState* s);
// For at most three fixes after a lock, moves the smoothed pose toward the matched
// point; 0 with its position (map units) and heading (whole degrees) when the match
// lies on its segment, else -1 and the outputs untouched.
int tmq_loc_getLockRoadSmooth(TmqLocState* s, int32_t* x, int32_t* y, int32_t* heading);
