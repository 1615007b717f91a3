// The positioning engine's records other folders read: the per-fix output and
// the positioning state.
#pragma once

// The per-fix output record: position, road, heading, status, speed, calibration.
#include "loc/engine/loc_output.h"

// The positioning state and its engine-side interface.
#include "loc/engine/loc_state.h"
