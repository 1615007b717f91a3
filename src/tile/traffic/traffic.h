// Traffic drawing of the renderer: the overlay settings and traffic style rules
// (traffic_settings.h), the checked readers of traffic blocks (traffic_blocks.h)
// and the traffic line drawing of software windows (traffic_lines.h).
#pragma once

#include "tile/traffic/traffic_blocks.h"
#include "tile/traffic/traffic_lines.h"
#include "tile/traffic/traffic_settings.h"
#include "tile/traffic/vehicle_height.h"
#include "tile/traffic/traffic_picture.h"
#include "tile/traffic/traffic_tiles.h"
