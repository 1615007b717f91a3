// Route planning: what the folder offers to the rest of the system.
//
// record/route_record.h   the route store, its segments and link entries, the
//                         export buffer and the route block
#pragma once

#include "rp/record/route_record.h"
