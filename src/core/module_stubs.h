// The core's stand-ins for modules not built yet, as seen from outside: the
// helpers a store uses to fill its table's slots with stand-ins.
#pragma once

// Helpers of the stand-ins for modules that are not built yet.
#include "core/module_stubs/stub_table.h"
