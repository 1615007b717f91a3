// Route display as route planning hands it a route to draw.
#pragma once

// Route display.
#include "tile/route/route.h"

// A route handed in by its owner drawn into one map window, by the window's render kind.
#include "tile/route/route_in_window.h"
