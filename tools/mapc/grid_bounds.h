// What of a map model the map grid can hold. The grid spans every longitude and
// the latitudes from 80 degrees south to 80 degrees north; a feature with a
// point beyond them cannot be written and is left out whole.
#pragma once

#include <cstddef>
#include <string>

#include "mapc/map_model.h"

namespace mapc {

struct GridReport {
  std::size_t inside = 0;                               // roads, areas, lines, POIs and places it holds
  std::size_t roads = 0, areas = 0, lines = 0, points = 0;  // left out (points: POIs and places)
  std::size_t outside() const { return roads + areas + lines + points; }
};

GridReport check_grid(const MapModel& model);

// The message for a report with features left out: the cause and the counts.
std::string grid_message(const GridReport& report);

}  // namespace mapc
