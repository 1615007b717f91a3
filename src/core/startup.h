// The start-up driver as other folders see it: the host application record,
// the host file functions, the machine scheme, the road to the platform and the
// display resource sets. The links to the modules (startup_links.h) stand apart:
// they bring the module tables with them.
#pragma once

// The host application record and the start-up's shared records.
#include "core/startup/host_app.h"

// The six host file functions that start-up stage 5 puts into the platform service table.
#include "core/startup/host_files.h"

// The unit's machine scheme.
#include "core/startup/machine_scheme.h"

// The start-up's road to the platform.
#include "core/startup/port_access.h"

// Display resource sets.
#include "core/startup/resource_sets.h"

// The start-up driver behind the engine's one export.
#include "core/startup/startup.h"
