// The per-fix fusion step: initialises the GPS fusion filter after three good fixes,
// updates it with every usable fix, gives the fix the filter's values once it has
// settled (or at once while dead reckoning runs beside it), carries the last good
// fix forward over a short dropout at speed, and lets dead reckoning take over in
// the sensor modes.
#pragma once

#include "loc/gps_records.h"

struct TmqLocState;

// Fixes from this update on take the filter's values.
inline constexpr int kFuseSettledUpdates = 60;

// kFuseOk, or kFuseOutsideRegion when a usable fix lay outside the positioning region
// (the fix is used all the same; a log line says so).
int tmq_loc_FuseStep(TmqLocState* s, TmqGpsFix* fix);
