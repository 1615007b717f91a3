// The sea from coastline ways. A coastline way (`natural=coastline`, line class
// 205) runs with the land on its left and the sea on its right. The ways are
// joined end to start into chains; a chain that does not close is carried on
// from each end to the nearest side of the box the source's data fill and
// closed along that box, keeping the sea on its right; a chain that closes
// anticlockwise is an island, cut out of the sea around it; one that closes
// clockwise encloses sea. The sea becomes areas of the water class (101), so
// that the drawing fills it in the water colour.
#pragma once

#include <cstddef>

#include "mapc/map_model.h"

namespace mapc {

inline constexpr int kSeaAreaClass = 101;       // drawn as water
inline constexpr int kCoastlineLineClass = 205;  // `natural=coastline`

struct SeaStats {
  std::size_t chains = 0;        // coastline chains after joining the ways
  std::size_t open_chains = 0;   // chains closed along the data's box
  std::size_t islands = 0;       // closed anticlockwise chains
  std::size_t sea_areas = 0;     // areas added
  std::size_t unplaced = 0;      // chains or islands that fit no sea (inconsistent directions)
};

// Adds the sea areas the model's coastline lines bound, within the box of all
// the model's points. The lines stay as they are (the coast is still drawn as
// a line). A model without coastline gets nothing.
SeaStats add_sea_areas(MapModel& model);

}  // namespace mapc
