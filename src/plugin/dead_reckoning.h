// The plug-in's dead reckoning as the HMI pages read it: its state and the
// sensor frames of the head unit's box.
#pragma once

// The dead-reckoning side of the plug-in.
#include "plugin/dead_reckoning/dr_state.h"

// Dead-reckoning sensor frames of the head unit's gyroscope and odometer box.
#include "plugin/dead_reckoning/ins_frames.h"
