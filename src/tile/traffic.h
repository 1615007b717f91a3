// What other folders use of tile/traffic/, one include each.
#pragma once

// Traffic drawing of the renderer.
#include "tile/traffic/traffic.h"

// The traffic layer of the map.
#include "tile/traffic/traffic_layer.h"

// Link levels of the traffic provider by road-network cell, as the map and the route planner read them.
#include "tile/traffic/traffic_source.h"
