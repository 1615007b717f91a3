// The synthetic town: a small map generated deterministically from a seed, so
// that a machine without downloaded data still has a default data set. It
// holds a grid of streets with Chinese and English names (primary avenues,
// secondary and residential streets, some of them one-way), a ring road, a
// motorway with ramps (an exit node where each ramp leaves it) that crosses
// several level-2 cells, a river with its water area, a park, POIs of several
// classes, place names and two speed cameras. The same seed always gives the
// same model, byte for byte the same data set.
#pragma once

#include <cstdint>

#include "mapc/map_model.h"

namespace mapc {

struct SynthTownLayout {
  int32_t centre_x = 407700000;  // 113.25 E, a corner shared by four level-2 cells
  int32_t centre_y = 83100000;   // 23.0833 N
  int streets = 12;              // streets each way
  int32_t spacing_x = 10545;     // about 300 m
  int32_t spacing_y = 9702;
};

MapModel make_synthetic_town(uint32_t seed, const SynthTownLayout& layout = {});

}  // namespace mapc
