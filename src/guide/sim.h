// The simulated-drive module (registry id 4) as the HMI pages drive it.
#pragma once

// The simulated-drive module (registry id 4, TmqSimDriveApi).
#include "guide/sim/sim_drive_module.h"
