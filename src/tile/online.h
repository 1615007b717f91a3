// What other folders use of the map's online layers: the online raster tiles
// (drawn over the areas where the host switched them on) and the overlay
// feature layer (map layer 32) with its tappable labels.
#pragma once

#include "tile/overlay/online_layers.h"
