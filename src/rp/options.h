// The route options records on their own: what route planning reads and the
// pages set, without the planning module or route following behind them.
#pragma once

// Route following's options as route planning reads them.
#include "rp/module/route_options.h"

// Route options as pages set them.
#include "rp/follow/follow_options.h"
